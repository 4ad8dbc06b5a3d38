// The DOM document class: the node members of its document node, the
// factory members, and loading and saving. Loading replaces the document the
// object stands for; nodes of the old one keep it alive for as long as they
// are held. A failed load leaves an empty document and the parser's reason
// in parseError, as MSXML does.
#include "platform/xml/xmldom_node.h"

namespace zov::xmlcom {

namespace {

const IID* const kDocumentIids[] = {&IID_IXMLDOMDocument};

class CDOMDocument final : public NodeObject<IXMLDOMDocument> {
 public:
  // Made by the class factory: a new, empty document.
  explicit CDOMDocument(IUnknown* outer)
      : NodeObject(outer, xml::NewDocument(), IID_IXMLDOMDocument, kDocumentIids) {}
  // The wrapper of a document reached through one of its nodes.
  explicit CDOMDocument(xml::Node document)
      : NodeObject(nullptr, std::move(document), IID_IXMLDOMDocument, kDocumentIids) {}

  HRESULT STDMETHODCALLTYPE get_documentElement(IXMLDOMElement** element) override {
    return Guard([&] { return OutNode(node_.DocumentElement(), IID_IXMLDOMElement, reinterpret_cast<void**>(element)); });
  }
  HRESULT STDMETHODCALLTYPE putref_documentElement(IXMLDOMElement* element) override {
    return Guard([&] {
      xml::Node e = NodeOf(element);
      if (!e) return ReportError(E_INVALIDARG, "The element is not a node of this implementation.");
      node_.SetDocumentElement(e);
      return S_OK;
    });
  }
  HRESULT STDMETHODCALLTYPE createElement(BSTR tagName, IXMLDOMElement** element) override {
    return Guard([&] {
      return OutNode(node_.CreateElement(Utf8FromBstr(tagName)), IID_IXMLDOMElement, reinterpret_cast<void**>(element));
    });
  }
  HRESULT STDMETHODCALLTYPE createDocumentFragment(IXMLDOMDocumentFragment** fragment) override {
    return Guard([&] {
      return OutNode(node_.CreateDocumentFragment(), IID_IXMLDOMDocumentFragment, reinterpret_cast<void**>(fragment));
    });
  }
  HRESULT STDMETHODCALLTYPE createTextNode(BSTR data, IXMLDOMText** text) override {
    return Guard([&] {
      return OutNode(node_.CreateTextNode(Utf8FromBstr(data)), IID_IXMLDOMText, reinterpret_cast<void**>(text));
    });
  }
  HRESULT STDMETHODCALLTYPE createComment(BSTR data, IXMLDOMComment** comment) override {
    return Guard([&] {
      return OutNode(node_.CreateComment(Utf8FromBstr(data)), IID_IXMLDOMComment, reinterpret_cast<void**>(comment));
    });
  }
  HRESULT STDMETHODCALLTYPE createCDATASection(BSTR data, IXMLDOMCDATASection** cdata) override {
    return Guard([&] {
      return OutNode(node_.CreateCDataSection(Utf8FromBstr(data)), IID_IXMLDOMCDATASection,
                     reinterpret_cast<void**>(cdata));
    });
  }
  HRESULT STDMETHODCALLTYPE createProcessingInstruction(BSTR target, BSTR data,
                                                        IXMLDOMProcessingInstruction** pi) override {
    return Guard([&] {
      return OutNode(node_.CreateProcessingInstruction(Utf8FromBstr(target), Utf8FromBstr(data)),
                     IID_IXMLDOMProcessingInstruction, reinterpret_cast<void**>(pi));
    });
  }
  HRESULT STDMETHODCALLTYPE createAttribute(BSTR name, IXMLDOMAttribute** attribute) override {
    return Guard([&] {
      return OutNode(node_.CreateAttribute(Utf8FromBstr(name)), IID_IXMLDOMAttribute,
                     reinterpret_cast<void**>(attribute));
    });
  }
  HRESULT STDMETHODCALLTYPE getElementsByTagName(BSTR tagName, IXMLDOMNodeList** resultList) override {
    if (!resultList) return E_POINTER;
    return Guard([&] {
      *resultList = MakeObject<IXMLDOMNodeList, CDOMNodeList>(IID_IXMLDOMNodeList,
                                                              node_.GetElementsByTagName(Utf8FromBstr(tagName)))
                        .Detach();
      return *resultList ? S_OK : E_OUTOFMEMORY;
    });
  }
  // Type by number (1 element, 2 attribute, 3 text, 4 CDATA, 7 processing
  // instruction, 8 comment, 11 fragment) or by its type string. A namespace
  // URI is declared on a new element or attribute's element as xmlns.
  HRESULT STDMETHODCALLTYPE createNode(VARIANT type, BSTR name, BSTR namespaceURI, IXMLDOMNode** node) override {
    if (!node) return E_POINTER;
    *node = nullptr;
    return Guard([&] {
      LONG kind = 0;
      Variant number;
      std::string text;
      if (SUCCEEDED(VariantChangeType(number.Get(), &type, 0, VT_I4))) {
        kind = number.Get()->lVal;
      } else if (VariantText(type, &text)) {
        const std::pair<const char*, LONG> names[] = {{"element", 1}, {"attribute", 2}, {"text", 3},
                                                      {"cdatasection", 4}, {"processinginstruction", 7},
                                                      {"comment", 8}, {"documentfragment", 11}};
        for (const auto& [word, value] : names)
          if (text == word) kind = value;
      }
      std::string nodeName = Utf8FromBstr(name);
      std::string uri = Utf8FromBstr(namespaceURI);
      xml::Node made;
      switch (kind) {
        case 1:
          made = node_.CreateElement(nodeName);
          if (!uri.empty()) {
            size_t colon = nodeName.find(':');
            made.SetAttribute(colon == std::string::npos ? "xmlns" : "xmlns:" + nodeName.substr(0, colon), uri);
          }
          break;
        case 2: made = node_.CreateAttribute(nodeName); break;
        case 3: made = node_.CreateTextNode(""); break;
        case 4: made = node_.CreateCDataSection(""); break;
        case 7: made = node_.CreateProcessingInstruction(nodeName, ""); break;
        case 8: made = node_.CreateComment(""); break;
        case 11: made = node_.CreateDocumentFragment(); break;
        default: return ReportError(E_INVALIDARG, "The node type is not supported.");
      }
      return OutNode(made, IID_IXMLDOMNode, reinterpret_cast<void**>(node));
    });
  }
  // Loads a file named by a path (the text of the argument).
  HRESULT STDMETHODCALLTYPE load(VARIANT xmlSource, VARIANT_BOOL* isSuccessful) override {
    if (isSuccessful) *isSuccessful = VARIANT_FALSE;
    return Guard([&] {
      std::string path;
      if (!VariantText(xmlSource, &path) || path.empty())
        return ReportError(E_INVALIDARG, "The source to load must be a file name.");
      if (path.compare(0, 7, "file://") == 0) path.erase(0, 7);
      url_ = path;
      return Finish(xml::LoadDocumentFile(path, Options(), &error_), isSuccessful);
    });
  }
  HRESULT STDMETHODCALLTYPE get_readyState(LONG* value) override {
    if (!value) return E_POINTER;
    *value = 4;  // loading is synchronous: always complete
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_parseError(IXMLDOMParseError** errorObj) override {
    if (!errorObj) return E_POINTER;
    *errorObj = MakeObject<IXMLDOMParseError, CDOMParseError>(IID_IXMLDOMParseError, error_).Detach();
    return *errorObj ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT STDMETHODCALLTYPE get_url(BSTR* urlString) override {
    if (!urlString) return E_POINTER;
    *urlString = nullptr;
    return url_.empty() ? S_FALSE : OutText(url_, urlString);
  }
  HRESULT STDMETHODCALLTYPE get_async(VARIANT_BOOL* isAsync) override { return Get(async_, isAsync); }
  HRESULT STDMETHODCALLTYPE put_async(VARIANT_BOOL isAsync) override { return Put(&async_, isAsync); }
  HRESULT STDMETHODCALLTYPE abort() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE loadXML(BSTR bstrXML, VARIANT_BOOL* isSuccessful) override {
    if (isSuccessful) *isSuccessful = VARIANT_FALSE;
    return Guard([&] {
      url_.clear();
      return Finish(xml::ParseDocument(Utf8FromBstr(bstrXML), Options(), &error_), isSuccessful);
    });
  }
  HRESULT STDMETHODCALLTYPE save(VARIANT destination) override {
    return Guard([&] {
      std::string path;
      if (!VariantText(destination, &path) || path.empty())
        return ReportError(E_INVALIDARG, "The destination must be a file name.");
      node_.Save(path);
      return S_OK;
    });
  }
  HRESULT STDMETHODCALLTYPE get_validateOnParse(VARIANT_BOOL* value) override { return Get(validateOnParse_, value); }
  HRESULT STDMETHODCALLTYPE put_validateOnParse(VARIANT_BOOL value) override { return Put(&validateOnParse_, value); }
  // Kept for callers that set it; external resources are never resolved.
  HRESULT STDMETHODCALLTYPE get_resolveExternals(VARIANT_BOOL* value) override { return Get(resolveExternals_, value); }
  HRESULT STDMETHODCALLTYPE put_resolveExternals(VARIANT_BOOL value) override { return Put(&resolveExternals_, value); }
  HRESULT STDMETHODCALLTYPE get_preserveWhiteSpace(VARIANT_BOOL* value) override { return Get(preserveWhiteSpace_, value); }
  HRESULT STDMETHODCALLTYPE put_preserveWhiteSpace(VARIANT_BOOL value) override { return Put(&preserveWhiteSpace_, value); }
  HRESULT STDMETHODCALLTYPE importNode(IXMLDOMNode* node, VARIANT_BOOL deep, IXMLDOMNode** clone) override {
    return Guard([&] {
      xml::Node source = NodeOf(node);
      if (!source) return ReportError(E_INVALIDARG, "The node is not a node of this implementation.");
      return OutNode(node_.ImportNode(source, deep != VARIANT_FALSE), IID_IXMLDOMNode, reinterpret_cast<void**>(clone));
    });
  }

 private:
  static HRESULT Get(VARIANT_BOOL flag, VARIANT_BOOL* out) {
    if (!out) return E_POINTER;
    *out = flag;
    return S_OK;
  }
  static HRESULT Put(VARIANT_BOOL* flag, VARIANT_BOOL value) {
    *flag = value ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }

  xml::LoadOptions Options() const {
    xml::LoadOptions options;
    options.preserveWhiteSpace = preserveWhiteSpace_ != VARIANT_FALSE;
    return options;
  }

  // The object stands for the loaded document from now on, or for a new
  // empty one when the load failed. S_FALSE for a failed load.
  HRESULT Finish(xml::Node loaded, VARIANT_BOOL* isSuccessful) {
    bool ok = static_cast<bool>(loaded);
    Become(ok ? std::move(loaded) : xml::NewDocument());
    if (isSuccessful) *isSuccessful = ok ? VARIANT_TRUE : VARIANT_FALSE;
    return ok ? S_OK : S_FALSE;
  }

  void Become(xml::Node document) {
    node_.SetClient(nullptr);
    node_ = std::move(document);
    node_.SetClient(static_cast<NodeBase*>(this));
  }

  xml::ParseError error_;
  std::string url_;
  VARIANT_BOOL async_ = VARIANT_TRUE;
  VARIANT_BOOL validateOnParse_ = VARIANT_TRUE;
  VARIANT_BOOL resolveExternals_ = VARIANT_FALSE;
  VARIANT_BOOL preserveWhiteSpace_ = VARIANT_FALSE;
};

}  // namespace

ComPtr<IXMLDOMNode> MakeDocumentWrapper(const xml::Node& document) {
  return MakeObject<IXMLDOMNode, CDOMDocument>(IID_IXMLDOMNode, document);
}

HRESULT CreateDocument(IUnknown* outer, CUnknown** object) {
  if (!object) return E_POINTER;
  try {
    *object = new (std::nothrow) CDOMDocument(outer);
  } catch (const std::bad_alloc&) {
    *object = nullptr;
  }
  return *object ? S_OK : E_OUTOFMEMORY;
}

}  // namespace zov::xmlcom
