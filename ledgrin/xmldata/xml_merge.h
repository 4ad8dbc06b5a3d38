// "Ledgrin.XMLMerge": joins the ZOVDATA documents of several objects and
// stations into one. Sites are merged by site number, shifts by sequence
// number within a site, and everything else by element name: an incoming
// element replaces the first element of the same name in the merge, and
// elements the merge lacks are added at the end. The object needs no
// station; AddObject creates an object by ProgID, opens it on a station,
// hands it the merge's options and merges its document.
#pragma once

#include <string_view>

#include "ledgrin/xmldata/zov_xml.h"

namespace zov {

// Merges the children of source into target, in document order, skipping
// nodes that are not elements and the elements named excluded (ignoring
// case; empty for none): a deep copy of each replaces the first child of
// target with exactly its name, or is appended when there is none (with
// keepExisting, an existing child is kept instead). A null source or target
// throws ComError(E_POINTER).
void MergeChildren(IXMLDOMNode* source, IXMLDOMNode* target, bool keepExisting, std::string_view excluded);

// Merges incoming into target (both documents): a target without "ZOVDATA"
// takes a copy of the incoming one; otherwise each incoming site is added
// or merged as above. An incoming document without "ZOVDATA" changes
// nothing. The incoming document is left as it was. DOM failures throw
// ComError; a "SITE" or "SEQ" that is no number throws XMLValueError.
void MergeXMLDocument(IXMLDOMDocument* target, IXMLDOMDocument* incoming);

class CXMLMerge final : public ZovXMLObject<GenericDispatchObject<IZovXMLMerge>> {
 public:
  explicit CXMLMerge(IUnknown* outer);

  // Loads the type information, then makes the empty merge document.
  HRESULT Init() override;

  HRESULT STDMETHODCALLTYPE get_XML(IDispatch** Data) override;
  HRESULT STDMETHODCALLTYPE putref_XML(IUnknown* Data) override;
  HRESULT STDMETHODCALLTYPE Clear() override;
  HRESULT STDMETHODCALLTYPE AddObject(IUnknown* StationUnknown, BSTR ProgID) override;

 private:
  ComPtr<IXMLDOMDocument> document_;  // null only when it could not be made
};

HRESULT CreateXMLMerge(IUnknown* outer, CUnknown** object);

}  // namespace zov
