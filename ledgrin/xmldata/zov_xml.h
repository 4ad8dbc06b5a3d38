// The IZovXML part of the objects that serialise as the ZOVDATA document,
// and what their XML members share: the XMLText members over the object's
// own XML members, the option members, the choice of the shift to write,
// and the common writing of an object's document (the sequence's skeleton
// of site and shift, then the object's collections).
//
// A serialising class derives from ZovXMLObject<its base>: the seven XML
// members of its dual interface, defined once in the class, then also serve
// IZovXML, which QueryInterface answers and ISupportErrorInfo names.
//
//   class CXMLMerge final : public ZovXMLObject<GenericDispatchObject<IZovXMLMerge>> { ... };
//   HRESULT CXMLMerge::get_XMLText(BSTR* Data) { return GetXMLTextOf(this, Data); }
#pragma once

#include <functional>

#include "ledgrin/xmldata/xml_document.h"
#include "ledgrin/xmldata/xml_options.h"
#include "platform/comserver/com_frame.h"
#include "station_idl.h"
#include "xmldata_idl.h"

namespace zov {

template <class Base>
class ZovXMLObject : public Base, public IZovXML {
 public:
  using Base::Base;

  // IUnknown of every interface part: delegate to the outer unknown.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    return this->GetOuterUnknown()->QueryInterface(riid, ppv);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return this->GetOuterUnknown()->AddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return this->GetOuterUnknown()->Release(); }

  HRESULT NondelegatingQueryInterface(REFIID riid, void** ppv) override {
    if (ppv && IsEqualIID(riid, IID_IZovXML)) return this->FinishQI(static_cast<IZovXML*>(this), ppv);
    return Base::NondelegatingQueryInterface(riid, ppv);
  }

 protected:
  bool IsOwnInterface(REFIID riid) const override {
    return Base::IsOwnInterface(riid) || IsEqualIID(riid, IID_IZovXML);
  }
};

// ---- Member bodies shared by the serialising classes --------------------------

// XMLText get: the object's own XML get, then the document's text. A failure
// of XML get is returned unchanged; no document gives an empty text and S_OK.
HRESULT XMLTextFromDocument(HRESULT getResult, IDispatch* document, BSTR* data);
template <class T>
HRESULT GetXMLTextOf(T* object, BSTR* data) {
  if (!data) return E_POINTER;
  *data = nullptr;
  ComPtr<IDispatch> document;
  const HRESULT hr = object->get_XML(document.Put());
  return XMLTextFromDocument(hr, document.Get(), data);
}

// XMLText put: the text loaded into a new document (an error with the
// parser's reason when it does not parse), then the object's own XML putref.
template <class T>
HRESULT PutXMLTextOf(T* object, const char16_t* source, BSTR data) {
  ComPtr<IUnknown> document;
  const HRESULT hr = LoadXMLDocument(source, data, document.Put());
  if (FAILED(hr)) return hr;
  return object->putref_XML(document.Get());
}

// XMLOption get / put on an object's options (the name is taken as UTF-8).
HRESULT GetXMLOptionMember(XMLOptions& options, BSTR option, VARIANT* value);
HRESULT PutXMLOptionMember(XMLOptions& options, BSTR option, const VARIANT& value);

// ---- Choosing and writing the shift -------------------------------------------

// The sequence number of the shift to write: the option "Seq" when that
// sequence exists, else the current sequence when it exists, else 0. The
// sequence object is left standing on the returned shift.
LONG ResolveSeqOption(const XMLOptions& options, IZovSequence* sequence);

// The sequence object's document (its skeleton of the shift it stands on).
// A failing XML get reports "Could not get XML data: %x" (code 0); no
// document, or one that is no IXMLDOMDocument, gives E_POINTER.
HRESULT GetSequenceXMLDocument(const char16_t* source, IZovSequence* sequence, ComPtr<IXMLDOMDocument>* out);

// A new "Ledgrin.Sequence" of this server, with the Version put and opened
// on the station; its failures are returned with the sequence's error info.
HRESULT OpenSequenceObject(IZovStation* station, LONG version, ComPtr<IZovSequence>* out);

// What an object appends to the skeleton: its setup collection (under
// "SITEDATA") and its per-shift collection of the shift written (under
// "SHIFTDATA"). An empty function stands for no such data.
struct ObjectXMLWriter {
  std::function<void(IXMLDOMDocument* document)> appendSetup;
  std::function<void(IXMLDOMDocument* document, LONG seq)> appendShift;
};

// The XML get of a serialising object: without a station "Station not
// setup." (E_POINTER); a sequence object opened on the station and
// positioned by ResolveSeqOption (no shift: 8210 "Unable to find seq #.");
// its document; then the setup collection when the option "Setup" is on and
// the shift collection when "Totals" is on (both default on). Failures
// inside become error info with source: a database exception with the
// engine's code, a COM error its description with code 0, another
// exception its text with code 0.
HRESULT WriteObjectXML(const char16_t* source, IZovStation* station, LONG version, const XMLOptions& options,
                       const ObjectXMLWriter& writer, IDispatch** out);

}  // namespace zov
