// NodeObject<I>: the IXMLDOMNode members shared by every node class of the
// server, over the DOM layer's Node. Each member is thin: check pointers,
// call the layer, wrap what comes back; failures become error info.
#pragma once

#include <span>

#include "platform/xml/xmldom_object.h"

namespace zov::xmlcom {

// A BSTR out value from UTF-8.
HRESULT OutText(std::string_view text, BSTR* out);
// The text of a VARIANT argument (VT_NULL, VT_EMPTY and a missing argument
// give ""); false when it does not convert.
bool VariantText(const VARIANT& value, std::string* text);
// True for an omitted optional, VT_EMPTY, VT_NULL or a null interface.
bool IsNothing(const VARIANT& value);
// The node of a VARIANT holding one of this server's nodes.
xml::Node VariantNode(const VARIANT& value);

HRESULT NodeTypedValue(const xml::Node& node, VARIANT* value);
HRESULT PutNodeTypedValue(xml::Node& node, const VARIANT& value);
HRESULT PutDataType(xml::Node& node, BSTR type);

// The wrapper of a node records itself as the node's client while it lives.
// An element's wrapper released by its last client stays with the element
// (the layer keeps it, see xml::Node::KeepClient) while the document lives,
// so that walking the same elements again finds their wrappers instead of
// making new ones; the same node keeps giving the same object.
class NodeBase {
 public:
  virtual ~NodeBase() = default;
  // The wrapper's IXMLDOMNode, without a reference added.
  virtual IXMLDOMNode* NodeInterface() = 0;
  // A kept wrapper takes a handle to its node again, before its first
  // reference.
  virtual void Resume(xml::Node node) = 0;
};

template <class I>
class NodeObject : public DispatchObject<I>, public INodeAccess, public NodeBase {
 public:
  // `iids`: the interface and its bases up to (not including) IXMLDOMNode,
  // in an array that lives as long as the program.
  NodeObject(IUnknown* outer, xml::Node node, const IID& iid, std::span<const IID* const> iids)
      : DispatchObject<I>(outer, iid), node_(std::move(node)), iids_(iids) {
    node_.SetClient(static_cast<NodeBase*>(this));
  }
  // A kept wrapper has no handle left: the layer has forgotten it already.
  ~NodeObject() override {
    if (node_) node_.SetClient(nullptr);
  }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    return DispatchObject<I>::QueryInterface(riid, ppv);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return DispatchObject<I>::AddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return DispatchObject<I>::Release(); }

  HRESULT NondelegatingQueryInterface(REFIID riid, void** ppv) override {
    if (ppv && IsEqualIID(riid, IID_INodeAccess)) return this->FinishQI(static_cast<INodeAccess*>(this), ppv);
    return DispatchObject<I>::NondelegatingQueryInterface(riid, ppv);
  }

  const xml::Node* STDMETHODCALLTYPE DomNode() override { return &node_; }
  IXMLDOMNode* NodeInterface() override { return static_cast<I*>(this); }
  void Resume(xml::Node node) override {
    node_ = std::move(node);
    node_.ResumeClient();
  }
  bool KeepOnLastRelease() override { return node_.KeepClient(&DeleteKept); }

  // ---- IXMLDOMNode ----
  HRESULT STDMETHODCALLTYPE get_nodeName(BSTR* name) override {
    return Guard([&] {
      std::string scratch;
      return OutText(node_.NameView(&scratch), name);
    });
  }
  HRESULT STDMETHODCALLTYPE get_nodeValue(VARIANT* value) override {
    if (!value) return E_POINTER;
    VariantInit(value);
    return Guard([&] {
      std::string text;
      if (!node_.Value(&text)) {
        value->vt = VT_NULL;
        return S_FALSE;
      }
      value->vt = VT_BSTR;
      value->bstrVal = BstrFromUtf8(text);
      return S_OK;
    });
  }
  HRESULT STDMETHODCALLTYPE put_nodeValue(VARIANT value) override {
    return Guard([&] {
      std::string text;
      if (!VariantText(value, &text)) return ReportError(DISP_E_TYPEMISMATCH, "The value cannot be read as text.");
      node_.SetValue(text);
      return S_OK;
    });
  }
  HRESULT STDMETHODCALLTYPE get_nodeType(LONG* type) override {
    if (!type) return E_POINTER;
    *type = static_cast<LONG>(node_.Type());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_parentNode(IXMLDOMNode** parent) override {
    return Guard([&] { return OutNode(node_.Parent(), IID_IXMLDOMNode, reinterpret_cast<void**>(parent)); });
  }
  HRESULT STDMETHODCALLTYPE get_childNodes(IXMLDOMNodeList** childList) override {
    if (!childList) return E_POINTER;
    *childList = MakeObject<IXMLDOMNodeList, CDOMNodeList>(IID_IXMLDOMNodeList, node_).Detach();
    return *childList ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT STDMETHODCALLTYPE get_firstChild(IXMLDOMNode** child) override {
    return Guard([&] { return OutNode(node_.FirstChild(), IID_IXMLDOMNode, reinterpret_cast<void**>(child)); });
  }
  HRESULT STDMETHODCALLTYPE get_lastChild(IXMLDOMNode** child) override {
    return Guard([&] { return OutNode(node_.LastChild(), IID_IXMLDOMNode, reinterpret_cast<void**>(child)); });
  }
  HRESULT STDMETHODCALLTYPE get_previousSibling(IXMLDOMNode** sibling) override {
    return Guard([&] { return OutNode(node_.PreviousSibling(), IID_IXMLDOMNode, reinterpret_cast<void**>(sibling)); });
  }
  HRESULT STDMETHODCALLTYPE get_nextSibling(IXMLDOMNode** sibling) override {
    return Guard([&] { return OutNode(node_.NextSibling(), IID_IXMLDOMNode, reinterpret_cast<void**>(sibling)); });
  }
  HRESULT STDMETHODCALLTYPE get_attributes(IXMLDOMNamedNodeMap** attributeMap) override {
    if (!attributeMap) return E_POINTER;
    *attributeMap = nullptr;
    if (node_.Type() != xml::NodeType::kElement) return S_FALSE;
    *attributeMap = MakeObject<IXMLDOMNamedNodeMap, CDOMNamedNodeMap>(IID_IXMLDOMNamedNodeMap, node_).Detach();
    return *attributeMap ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT STDMETHODCALLTYPE insertBefore(IXMLDOMNode* newChild, VARIANT refChild, IXMLDOMNode** outNewChild) override {
    if (outNewChild) *outNewChild = nullptr;
    return Guard([&] {
      xml::Node child = NodeOf(newChild);
      if (!child) return ReportError(E_INVALIDARG, "The new child is not a node of this implementation.");
      xml::Node reference;
      if (!IsNothing(refChild)) {
        reference = VariantNode(refChild);
        if (!reference) return ReportError(E_INVALIDARG, "The reference child is not a node.");
      }
      xml::Node inserted = node_.InsertBefore(child, reference);
      return outNewChild ? OutNode(inserted, IID_IXMLDOMNode, reinterpret_cast<void**>(outNewChild)) : S_OK;
    });
  }
  HRESULT STDMETHODCALLTYPE replaceChild(IXMLDOMNode* newChild, IXMLDOMNode* oldChild,
                                         IXMLDOMNode** outOldChild) override {
    if (outOldChild) *outOldChild = nullptr;
    return Guard([&] {
      xml::Node fresh = NodeOf(newChild), old = NodeOf(oldChild);
      if (!fresh || !old) return ReportError(E_INVALIDARG, "Both children must be nodes of this implementation.");
      xml::Node removed = node_.ReplaceChild(fresh, old);
      return outOldChild ? OutNode(removed, IID_IXMLDOMNode, reinterpret_cast<void**>(outOldChild)) : S_OK;
    });
  }
  HRESULT STDMETHODCALLTYPE removeChild(IXMLDOMNode* childNode, IXMLDOMNode** oldChild) override {
    if (oldChild) *oldChild = nullptr;
    return Guard([&] {
      xml::Node child = NodeOf(childNode);
      if (!child) return ReportError(E_INVALIDARG, "The child is not a node of this implementation.");
      xml::Node removed = node_.RemoveChild(child);
      return oldChild ? OutNode(removed, IID_IXMLDOMNode, reinterpret_cast<void**>(oldChild)) : S_OK;
    });
  }
  HRESULT STDMETHODCALLTYPE appendChild(IXMLDOMNode* newChild, IXMLDOMNode** outNewChild) override {
    if (outNewChild) *outNewChild = nullptr;
    return Guard([&] {
      xml::Node child = NodeOf(newChild);
      if (!child) return ReportError(E_INVALIDARG, "The new child is not a node of this implementation.");
      xml::Node appended = node_.AppendChild(child);
      return outNewChild ? OutNode(appended, IID_IXMLDOMNode, reinterpret_cast<void**>(outNewChild)) : S_OK;
    });
  }
  HRESULT STDMETHODCALLTYPE hasChildNodes(VARIANT_BOOL* hasChild) override {
    if (!hasChild) return E_POINTER;
    bool has = node_.HasChildNodes();
    *hasChild = has ? VARIANT_TRUE : VARIANT_FALSE;
    return has ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE get_ownerDocument(IXMLDOMDocument** document) override {
    return Guard([&] { return OutNode(node_.OwnerDocument(), IID_IXMLDOMDocument, reinterpret_cast<void**>(document)); });
  }
  HRESULT STDMETHODCALLTYPE cloneNode(VARIANT_BOOL deep, IXMLDOMNode** cloneRoot) override {
    return Guard([&] { return OutNode(node_.Clone(deep != VARIANT_FALSE), IID_IXMLDOMNode, reinterpret_cast<void**>(cloneRoot)); });
  }
  HRESULT STDMETHODCALLTYPE get_nodeTypeString(BSTR* nodeType) override { return OutText(node_.TypeString(), nodeType); }
  HRESULT STDMETHODCALLTYPE get_text(BSTR* text) override {
    return Guard([&] {
      std::string scratch;
      return OutText(node_.TextView(&scratch), text);
    });
  }
  HRESULT STDMETHODCALLTYPE put_text(BSTR text) override {
    return Guard([&] {
      node_.SetText(Utf8FromBstr(text));
      return S_OK;
    });
  }
  HRESULT STDMETHODCALLTYPE get_specified(VARIANT_BOOL* isSpecified) override {
    if (!isSpecified) return E_POINTER;
    *isSpecified = VARIANT_TRUE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_nodeTypedValue(VARIANT* typedValue) override {
    return Guard([&] { return NodeTypedValue(node_, typedValue); });
  }
  HRESULT STDMETHODCALLTYPE put_nodeTypedValue(VARIANT typedValue) override {
    return Guard([&] { return PutNodeTypedValue(node_, typedValue); });
  }
  HRESULT STDMETHODCALLTYPE get_dataType(VARIANT* dataTypeName) override {
    if (!dataTypeName) return E_POINTER;
    VariantInit(dataTypeName);
    return Guard([&] {
      std::string type;
      if (!node_.DataType(&type)) {
        dataTypeName->vt = VT_NULL;
        return S_FALSE;
      }
      dataTypeName->vt = VT_BSTR;
      dataTypeName->bstrVal = BstrFromUtf8(type);
      return S_OK;
    });
  }
  HRESULT STDMETHODCALLTYPE put_dataType(BSTR dataTypeName) override {
    return Guard([&] { return PutDataType(node_, dataTypeName); });
  }
  HRESULT STDMETHODCALLTYPE get_xml(BSTR* xmlString) override {
    return Guard([&] { return OutText(node_.Xml(), xmlString); });
  }
  HRESULT STDMETHODCALLTYPE selectNodes(BSTR queryString, IXMLDOMNodeList** resultList) override {
    if (!resultList) return E_POINTER;
    *resultList = nullptr;
    return Guard([&] {
      std::vector<xml::Node> found = node_.SelectNodes(Utf8FromBstr(queryString));
      *resultList = MakeObject<IXMLDOMNodeList, CDOMNodeList>(IID_IXMLDOMNodeList, std::move(found)).Detach();
      return *resultList ? S_OK : E_OUTOFMEMORY;
    });
  }
  HRESULT STDMETHODCALLTYPE selectSingleNode(BSTR queryString, IXMLDOMNode** resultNode) override {
    return Guard([&] {
      return OutNode(node_.SelectSingleNode(Utf8FromBstr(queryString)), IID_IXMLDOMNode,
                     reinterpret_cast<void**>(resultNode));
    });
  }
  HRESULT STDMETHODCALLTYPE get_parsed(VARIANT_BOOL* isParsed) override {
    if (!isParsed) return E_POINTER;
    *isParsed = VARIANT_TRUE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_namespaceURI(BSTR* namespaceURI) override {
    return Guard([&] { return OutText(node_.NamespaceUri(), namespaceURI); });
  }
  HRESULT STDMETHODCALLTYPE get_prefix(BSTR* prefixString) override {
    return Guard([&] { return OutText(node_.Prefix(), prefixString); });
  }
  HRESULT STDMETHODCALLTYPE get_baseName(BSTR* nameString) override {
    return Guard([&] { return OutText(node_.BaseName(), nameString); });
  }

 protected:
  bool IsOwnInterface(REFIID riid) const override {
    if (IsEqualIID(riid, IID_IXMLDOMNode)) return true;
    for (const IID* iid : iids_)
      if (IsEqualIID(riid, *iid)) return true;
    return false;
  }

  xml::Node node_;

 private:
  static void DeleteKept(void* client) { delete static_cast<NodeBase*>(client); }

  std::span<const IID* const> iids_;
};

}  // namespace zov::xmlcom
