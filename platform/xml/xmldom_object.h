// The COM classes of the DOM document server (libzovxml.so): one class per
// node type over the DOM layer's Node, the node list, the attribute map and
// the parse error. Only this server's files include this header; clients use
// the interfaces of xmldom_idl.h.
//
// Identity: a node has at most one live wrapper, found through the Node's
// client pointer, so the same node always gives the same COM object. A
// wrapper holds a Node, which keeps the node (and its document) alive.
#pragma once

#include <string>
#include <vector>

#include "platform/comserver/com_frame.h"
#include "platform/com/ptr.h"
#include "platform/xml/dom.h"
#include "platform/xml/dom_access.h"
#include "xmldom_idl.h"

namespace zov::xmlcom {

extern const ServerModule g_xmlModule;

// Error info (source "MSXML2.DOMDocument") and the HRESULT for a failure.
HRESULT ReportError(HRESULT hr, const std::string& description);
HRESULT ReportDomError(const xml::DomError& e);

// Runs a member's body, turning exceptions into HRESULTs with error info.
template <class F>
HRESULT Guard(F&& body) {
  try {
    return body();
  } catch (const xml::DomError& e) {
    return ReportDomError(e);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (const std::exception& e) {
    return ReportError(E_FAIL, e.what());
  }
}

// The wrapper of a node (made when it has none), as IXMLDOMNode; null for a
// null node.
ComPtr<IXMLDOMNode> WrapNode(xml::Node node);

// Writes the wrapper of a node, asked for `iid`, into *out: S_OK, or S_FALSE
// with null when the node is null.
HRESULT OutNode(xml::Node node, REFIID iid, void** out);

// CUnknown + ISupportErrorInfo + one dual interface I of this server, with
// IDispatch answered from the frame's shared type information.
template <class I>
class DispatchObject : public GenericDispatchObject<I> {
 public:
  DispatchObject(IUnknown* outer, const IID& iid) : GenericDispatchObject<I>(outer, g_xmlModule, nullptr, iid) {}
};

// A live list of a node's children, or a fixed list (a selection).
class CDOMNodeList final : public DispatchObject<IXMLDOMNodeList> {
 public:
  CDOMNodeList(xml::Node parent);
  CDOMNodeList(std::vector<xml::Node> nodes);

  HRESULT STDMETHODCALLTYPE get_item(LONG index, IXMLDOMNode** listItem) override;
  HRESULT STDMETHODCALLTYPE get_length(LONG* listLength) override;
  HRESULT STDMETHODCALLTYPE nextNode(IXMLDOMNode** nextItem) override;
  HRESULT STDMETHODCALLTYPE reset() override;

 private:
  xml::Node At(LONG index);

  bool live_;
  xml::Node parent_;
  std::vector<xml::Node> nodes_;
  // Last position reached in a live list, valid while the document's
  // version is unchanged: walking item(0..n-1) stays linear.
  xml::Node cached_;
  LONG cachedIndex_ = -1;
  uint64_t cachedVersion_ = 0;
  LONG cachedLength_ = -1;  // valid under the same version
  uint64_t lengthVersion_ = 0;
  LONG iterator_ = 0;
};

// The attributes of an element.
class CDOMNamedNodeMap final : public DispatchObject<IXMLDOMNamedNodeMap> {
 public:
  explicit CDOMNamedNodeMap(xml::Node element);

  HRESULT STDMETHODCALLTYPE getNamedItem(BSTR name, IXMLDOMNode** namedItem) override;
  HRESULT STDMETHODCALLTYPE setNamedItem(IXMLDOMNode* newItem, IXMLDOMNode** nameItem) override;
  HRESULT STDMETHODCALLTYPE removeNamedItem(BSTR name, IXMLDOMNode** namedItem) override;
  HRESULT STDMETHODCALLTYPE get_item(LONG index, IXMLDOMNode** listItem) override;
  HRESULT STDMETHODCALLTYPE get_length(LONG* listLength) override;
  HRESULT STDMETHODCALLTYPE nextNode(IXMLDOMNode** nextItem) override;
  HRESULT STDMETHODCALLTYPE reset() override;

 private:
  xml::Node element_;
  LONG iterator_ = 0;
};

class CDOMParseError final : public DispatchObject<IXMLDOMParseError> {
 public:
  explicit CDOMParseError(const xml::ParseError& error);

  HRESULT STDMETHODCALLTYPE get_errorCode(LONG* errorCode) override;
  HRESULT STDMETHODCALLTYPE get_url(BSTR* urlString) override;
  HRESULT STDMETHODCALLTYPE get_reason(BSTR* reasonString) override;
  HRESULT STDMETHODCALLTYPE get_srcText(BSTR* sourceString) override;
  HRESULT STDMETHODCALLTYPE get_line(LONG* lineNumber) override;
  HRESULT STDMETHODCALLTYPE get_linepos(LONG* linePosition) override;
  HRESULT STDMETHODCALLTYPE get_filepos(LONG* filePosition) override;

 private:
  xml::ParseError error_;
};

// Makes a COM object of class T (refcount handed to the result) and returns
// it as interface Q; null when memory runs out.
template <class Q, class T, class... Args>
ComPtr<Q> MakeObject(const IID& iid, Args&&... args) {
  T* object = new (std::nothrow) T(std::forward<Args>(args)...);
  if (!object) return ComPtr<Q>();
  ComPtr<Q> result;
  object->NondelegatingQueryInterface(iid, result.PutVoid());
  object->NondelegatingRelease();
  return result;
}

// The class factory's creator for the document class.
HRESULT CreateDocument(IUnknown* outer, CUnknown** object);

}  // namespace zov::xmlcom
