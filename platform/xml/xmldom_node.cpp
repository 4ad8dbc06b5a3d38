// The node classes of the DOM server (element, attribute, text, CDATA,
// comment, processing instruction, fragment), the wrapper look-up that keeps
// one COM object per node, the node list, the attribute map, the parse
// error, typed values, and the shared type information and error reporting.
#include <map>
#include <mutex>

#include "platform/xml/xmldom_node.h"

namespace zov::xmlcom {

namespace {

// MSXML's data type names that may be set on an element.
constexpr const char* kDataTypes[] = {
    "bin.base64", "bin.hex", "boolean", "char", "date", "dateTime", "dateTime.tz", "fixed.14.4", "float",
    "i1",         "i2",      "i4",      "i8",   "int",  "number",   "r4",          "r8",         "string",
    "time",       "time.tz", "ui1",     "ui2",  "ui4",  "ui8",      "uri",         "uuid",
};
}  // namespace

// ---- Shared helpers -----------------------------------------------------------------

HRESULT ReportError(HRESULT hr, const std::string& description) {
  ComPtr<ICreateErrorInfo> create;
  if (SUCCEEDED(CreateErrorInfo(create.Put()))) {
    Bstr source(kDomErrorSource), text(description);
    create->SetSource(source.Get());
    create->SetDescription(text.Get());
    ComPtr<IErrorInfo> info;
    if (SUCCEEDED(create.As(IID_IErrorInfo, &info))) SetErrorInfo(0, info.Get());
  }
  return hr;
}

HRESULT ReportDomError(const xml::DomError& e) { return ReportError(DomErrorResult(e), e.what()); }

HRESULT OutText(std::string_view text, BSTR* out) {
  if (!out) return E_POINTER;
  *out = BstrFromUtf8(text);
  return *out ? S_OK : E_OUTOFMEMORY;
}

bool IsNothing(const VARIANT& value) {
  const VARIANT* v = value.vt == (VT_BYREF | VT_VARIANT) ? value.pvarVal : &value;
  switch (v->vt) {
    case VT_EMPTY:
    case VT_NULL: return true;
    case VT_ERROR: return v->scode == DISP_E_PARAMNOTFOUND;
    case VT_DISPATCH:
    case VT_UNKNOWN: return v->punkVal == nullptr;
    default: return false;
  }
}

bool VariantText(const VARIANT& value, std::string* text) {
  text->clear();
  if (IsNothing(value)) return true;
  Variant converted;
  if (FAILED(VariantChangeType(converted.Get(), &value, 0, VT_BSTR))) return false;
  *text = Utf8FromBstr(converted.Get()->bstrVal);
  return true;
}

xml::Node VariantNode(const VARIANT& value) {
  const VARIANT* v = value.vt == (VT_BYREF | VT_VARIANT) ? value.pvarVal : &value;
  if (v->vt == VT_DISPATCH || v->vt == VT_UNKNOWN) return NodeOf(v->punkVal);
  if (v->vt == (VT_BYREF | VT_DISPATCH) || v->vt == (VT_BYREF | VT_UNKNOWN)) return NodeOf(*v->ppunkVal);
  return xml::Node();
}

HRESULT OutNode(xml::Node node, REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!node) return S_FALSE;
  ComPtr<IXMLDOMNode> wrapper = WrapNode(std::move(node));
  if (!wrapper) return E_OUTOFMEMORY;
  // Every node answers IXMLDOMNode: its reference is handed over as it is.
  if (IsEqualIID(iid, IID_IXMLDOMNode)) {
    *out = wrapper.Detach();
    return S_OK;
  }
  return wrapper->QueryInterface(iid, out);
}

// ---- Typed values -----------------------------------------------------------------

HRESULT NodeTypedValue(const xml::Node& node, VARIANT* value) {
  if (!value) return E_POINTER;
  VariantInit(value);
  std::string type;
  node.DataType(&type);
  std::string text = node.Text();
  if (type == "bin.base64" || type == "bin.hex") {
    std::vector<uint8_t> bytes;
    bool ok = true;
    if (type == "bin.base64") {
      ok = xml::Base64Decode(text, &bytes);
    } else {
      auto nibble = [](char c) {
        return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
      };
      ok = text.size() % 2 == 0;
      for (size_t i = 0; ok && i < text.size(); i += 2) {
        int hi = nibble(text[i]), lo = nibble(text[i + 1]);
        ok = hi >= 0 && lo >= 0;
        if (ok) bytes.push_back(static_cast<uint8_t>(hi * 16 + lo));
      }
    }
    if (!ok) return ReportError(E_FAIL, "The text of the node is not valid " + type + ".");
    SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(bytes.size()));
    if (!array) return E_OUTOFMEMORY;
    void* data = nullptr;
    SafeArrayAccessData(array, &data);
    if (!bytes.empty()) std::copy(bytes.begin(), bytes.end(), static_cast<uint8_t*>(data));
    SafeArrayUnaccessData(array);
    value->vt = VT_ARRAY | VT_UI1;
    value->parray = array;
    return S_OK;
  }
  value->vt = VT_BSTR;
  value->bstrVal = BstrFromUtf8(text);
  return value->bstrVal ? S_OK : E_OUTOFMEMORY;
}

HRESULT PutNodeTypedValue(xml::Node& node, const VARIANT& value) {
  const VARIANT* v = value.vt == (VT_BYREF | VT_VARIANT) ? value.pvarVal : &value;
  SAFEARRAY* array = v->vt == (VT_ARRAY | VT_UI1)             ? v->parray
                     : v->vt == (VT_BYREF | VT_ARRAY | VT_UI1) ? *v->pparray
                                                               : nullptr;
  std::string type;
  node.DataType(&type);
  if (array && (type == "bin.base64" || type == "bin.hex")) {
    LONG lower = 0, upper = -1;
    SafeArrayGetLBound(array, 1, &lower);
    SafeArrayGetUBound(array, 1, &upper);
    void* data = nullptr;
    if (FAILED(SafeArrayAccessData(array, &data))) return E_INVALIDARG;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    std::vector<uint8_t> copy(bytes, bytes + (upper >= lower ? upper - lower + 1 : 0));
    SafeArrayUnaccessData(array);
    std::string text;
    if (type == "bin.base64") {
      text = xml::Base64Encode(copy);
    } else {
      static const char kHex[] = "0123456789abcdef";
      for (uint8_t b : copy) {
        text += kHex[b >> 4];
        text += kHex[b & 15];
      }
    }
    node.SetText(text);
    return S_OK;
  }
  std::string text;
  if (!VariantText(value, &text)) return ReportError(DISP_E_TYPEMISMATCH, "The value cannot be read as text.");
  node.SetText(text);
  return S_OK;
}

HRESULT PutDataType(xml::Node& node, BSTR type) {
  std::string name = Utf8FromBstr(type);
  if (node.Type() != xml::NodeType::kElement)
    return ReportError(E_FAIL, "A data type can only be set on an element.");
  for (const char* known : kDataTypes) {
    if (name != known) continue;
    node.SetDataType(name);
    return S_OK;
  }
  return ReportError(E_FAIL, "Datatype '" + name + "' is not supported.");
}

// ---- Node classes -------------------------------------------------------------------

namespace {

// The interfaces of each class besides IXMLDOMNode.
const IID* const kFragmentIids[] = {&IID_IXMLDOMDocumentFragment};
const IID* const kElementIids[] = {&IID_IXMLDOMElement};
const IID* const kAttributeIids[] = {&IID_IXMLDOMAttribute};
const IID* const kTextIids[] = {&IID_IXMLDOMText, &IID_IXMLDOMCharacterData};
const IID* const kCDataIids[] = {&IID_IXMLDOMCDATASection, &IID_IXMLDOMText, &IID_IXMLDOMCharacterData};
const IID* const kCommentIids[] = {&IID_IXMLDOMComment, &IID_IXMLDOMCharacterData};
const IID* const kInstructionIids[] = {&IID_IXMLDOMProcessingInstruction};

class CDOMNode final : public NodeObject<IXMLDOMNode> {
 public:
  explicit CDOMNode(xml::Node node) : NodeObject(nullptr, std::move(node), IID_IXMLDOMNode, {}) {}
};

class CDOMDocumentFragment final : public NodeObject<IXMLDOMDocumentFragment> {
 public:
  explicit CDOMDocumentFragment(xml::Node node)
      : NodeObject(nullptr, std::move(node), IID_IXMLDOMDocumentFragment, kFragmentIids) {}
};

class CDOMElement final : public NodeObject<IXMLDOMElement> {
 public:
  explicit CDOMElement(xml::Node node) : NodeObject(nullptr, std::move(node), IID_IXMLDOMElement, kElementIids) {}

  HRESULT STDMETHODCALLTYPE get_tagName(BSTR* tagName) override {
    return Guard([&] { return OutText(node_.Name(), tagName); });
  }
  HRESULT STDMETHODCALLTYPE getAttribute(BSTR name, VARIANT* value) override {
    if (!value) return E_POINTER;
    VariantInit(value);
    return Guard([&] {
      std::string text;
      if (!node_.GetAttribute(Utf8FromBstr(name), &text)) {
        value->vt = VT_NULL;
        return S_FALSE;
      }
      value->vt = VT_BSTR;
      value->bstrVal = BstrFromUtf8(text);
      return S_OK;
    });
  }
  HRESULT STDMETHODCALLTYPE setAttribute(BSTR name, VARIANT value) override {
    return Guard([&] {
      std::string text;
      if (!VariantText(value, &text)) return ReportError(DISP_E_TYPEMISMATCH, "The value cannot be read as text.");
      node_.SetAttribute(Utf8FromBstr(name), text);
      return S_OK;
    });
  }
  HRESULT STDMETHODCALLTYPE removeAttribute(BSTR name) override {
    return Guard([&] {
      node_.RemoveAttribute(Utf8FromBstr(name));
      return S_OK;
    });
  }
  HRESULT STDMETHODCALLTYPE getAttributeNode(BSTR name, IXMLDOMAttribute** attributeNode) override {
    return Guard([&] {
      return OutNode(node_.GetAttributeNode(Utf8FromBstr(name)), IID_IXMLDOMAttribute,
                     reinterpret_cast<void**>(attributeNode));
    });
  }
  HRESULT STDMETHODCALLTYPE setAttributeNode(IXMLDOMAttribute* attribute, IXMLDOMAttribute** attributeNode) override {
    if (attributeNode) *attributeNode = nullptr;
    return Guard([&] {
      xml::Node attr = NodeOf(attribute);
      if (!attr) return ReportError(E_INVALIDARG, "The attribute is not a node of this implementation.");
      xml::Node replaced = node_.SetAttributeNode(attr);
      return attributeNode ? OutNode(replaced, IID_IXMLDOMAttribute, reinterpret_cast<void**>(attributeNode)) : S_OK;
    });
  }
  HRESULT STDMETHODCALLTYPE removeAttributeNode(IXMLDOMAttribute* attribute, IXMLDOMAttribute** attributeNode) override {
    if (attributeNode) *attributeNode = nullptr;
    return Guard([&] {
      xml::Node attr = NodeOf(attribute);
      if (!attr) return ReportError(E_INVALIDARG, "The attribute is not a node of this implementation.");
      xml::Node removed = node_.RemoveAttributeNode(attr);
      return attributeNode ? OutNode(removed, IID_IXMLDOMAttribute, reinterpret_cast<void**>(attributeNode)) : S_OK;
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
  // Joins neighbouring text nodes below the element.
  HRESULT STDMETHODCALLTYPE normalize() override {
    return Guard([&] {
      std::vector<xml::Node> pending = {node_};
      while (!pending.empty()) {
        xml::Node parent = std::move(pending.back());
        pending.pop_back();
        for (xml::Node c = parent.FirstChild(); c;) {
          xml::Node next = c.NextSibling();
          if (c.Type() == xml::NodeType::kText && next && next.Type() == xml::NodeType::kText) {
            c.SetText(c.Text() + next.Text());
            parent.RemoveChild(next);
            continue;
          }
          if (c.Type() == xml::NodeType::kElement) pending.push_back(c);
          c = next;
        }
      }
      return S_OK;
    });
  }
};

class CDOMAttribute final : public NodeObject<IXMLDOMAttribute> {
 public:
  explicit CDOMAttribute(xml::Node node)
      : NodeObject(nullptr, std::move(node), IID_IXMLDOMAttribute, kAttributeIids) {}

  HRESULT STDMETHODCALLTYPE get_name(BSTR* attributeName) override {
    return Guard([&] { return OutText(node_.Name(), attributeName); });
  }
  HRESULT STDMETHODCALLTYPE get_value(VARIANT* attributeValue) override { return get_nodeValue(attributeValue); }
  HRESULT STDMETHODCALLTYPE put_value(VARIANT attributeValue) override { return put_nodeValue(attributeValue); }
};

// The IXMLDOMCharacterData members; offsets and counts in UTF-16 units.
template <class I>
class CharacterDataObject : public NodeObject<I> {
 public:
  using NodeObject<I>::NodeObject;

  HRESULT STDMETHODCALLTYPE get_data(BSTR* data) override { return this->get_text(data); }
  HRESULT STDMETHODCALLTYPE put_data(BSTR data) override { return this->put_text(data); }
  HRESULT STDMETHODCALLTYPE get_length(LONG* dataLength) override {
    if (!dataLength) return E_POINTER;
    return Guard([&] {
      *dataLength = static_cast<LONG>(this->node_.Data16().size());
      return S_OK;
    });
  }
  HRESULT STDMETHODCALLTYPE substringData(LONG offset, LONG count, BSTR* data) override {
    if (!data) return E_POINTER;
    *data = nullptr;
    return Guard([&] {
      std::u16string text = this->node_.Data16();
      if (offset < 0 || count < 0 || static_cast<size_t>(offset) > text.size()) return E_INVALIDARG;
      std::u16string part = text.substr(offset, count);
      *data = SysAllocStringLen(part.data(), static_cast<UINT>(part.size()));
      return *data ? S_OK : E_OUTOFMEMORY;
    });
  }
  HRESULT STDMETHODCALLTYPE appendData(BSTR data) override {
    return Guard([&] {
      this->node_.SetData16(this->node_.Data16() + std::u16string(BstrView(data)));
      return S_OK;
    });
  }
  HRESULT STDMETHODCALLTYPE insertData(LONG offset, BSTR data) override { return replaceData(offset, 0, data); }
  HRESULT STDMETHODCALLTYPE deleteData(LONG offset, LONG count) override { return replaceData(offset, count, nullptr); }
  HRESULT STDMETHODCALLTYPE replaceData(LONG offset, LONG count, BSTR data) override {
    return Guard([&] {
      std::u16string text = this->node_.Data16();
      if (offset < 0 || count < 0 || static_cast<size_t>(offset) > text.size()) return E_INVALIDARG;
      text.replace(offset, count, BstrView(data));
      this->node_.SetData16(text);
      return S_OK;
    });
  }
};

template <class I>
class TextObject : public CharacterDataObject<I> {
 public:
  using CharacterDataObject<I>::CharacterDataObject;

  HRESULT STDMETHODCALLTYPE splitText(LONG offset, IXMLDOMText** rightHandTextNode) override {
    if (rightHandTextNode) *rightHandTextNode = nullptr;
    return Guard([&] {
      if (offset < 0) return E_INVALIDARG;
      xml::Node tail = this->node_.SplitText(static_cast<size_t>(offset));
      return rightHandTextNode ? OutNode(tail, IID_IXMLDOMText, reinterpret_cast<void**>(rightHandTextNode)) : S_OK;
    });
  }
};

class CDOMText final : public TextObject<IXMLDOMText> {
 public:
  explicit CDOMText(xml::Node node)
      : TextObject(nullptr, std::move(node), IID_IXMLDOMText, kTextIids) {}
};

class CDOMCDATASection final : public TextObject<IXMLDOMCDATASection> {
 public:
  explicit CDOMCDATASection(xml::Node node)
      : TextObject(nullptr, std::move(node), IID_IXMLDOMCDATASection,
                   kCDataIids) {}
};

class CDOMComment final : public CharacterDataObject<IXMLDOMComment> {
 public:
  explicit CDOMComment(xml::Node node)
      : CharacterDataObject(nullptr, std::move(node), IID_IXMLDOMComment,
                            kCommentIids) {}
};

class CDOMProcessingInstruction final : public NodeObject<IXMLDOMProcessingInstruction> {
 public:
  explicit CDOMProcessingInstruction(xml::Node node)
      : NodeObject(nullptr, std::move(node), IID_IXMLDOMProcessingInstruction, kInstructionIids) {}

  HRESULT STDMETHODCALLTYPE get_target(BSTR* name) override { return get_nodeName(name); }
  HRESULT STDMETHODCALLTYPE get_data(BSTR* value) override { return get_text(value); }
  HRESULT STDMETHODCALLTYPE put_data(BSTR value) override { return put_text(value); }
};

}  // namespace

ComPtr<IXMLDOMNode> MakeDocumentWrapper(const xml::Node& document);  // xmldom_document.cpp

ComPtr<IXMLDOMNode> WrapNode(xml::Node node) {
  if (!node) return ComPtr<IXMLDOMNode>();
  if (void* client = node.Client()) {
    auto* wrapper = static_cast<NodeBase*>(client);
    if (node.ClientKept()) wrapper->Resume(std::move(node));
    return ComPtr<IXMLDOMNode>(wrapper->NodeInterface());
  }
  switch (node.Type()) {
    case xml::NodeType::kElement: return MakeObject<IXMLDOMNode, CDOMElement>(IID_IXMLDOMNode, std::move(node));
    case xml::NodeType::kAttribute: return MakeObject<IXMLDOMNode, CDOMAttribute>(IID_IXMLDOMNode, std::move(node));
    case xml::NodeType::kText: return MakeObject<IXMLDOMNode, CDOMText>(IID_IXMLDOMNode, std::move(node));
    case xml::NodeType::kCData: return MakeObject<IXMLDOMNode, CDOMCDATASection>(IID_IXMLDOMNode, std::move(node));
    case xml::NodeType::kComment: return MakeObject<IXMLDOMNode, CDOMComment>(IID_IXMLDOMNode, std::move(node));
    case xml::NodeType::kProcessingInstruction:
      return MakeObject<IXMLDOMNode, CDOMProcessingInstruction>(IID_IXMLDOMNode, std::move(node));
    case xml::NodeType::kDocumentFragment: return MakeObject<IXMLDOMNode, CDOMDocumentFragment>(IID_IXMLDOMNode, std::move(node));
    case xml::NodeType::kDocument: return MakeDocumentWrapper(std::move(node));
    default: return MakeObject<IXMLDOMNode, CDOMNode>(IID_IXMLDOMNode, std::move(node));
  }
}

// ---- Node list ----------------------------------------------------------------------

CDOMNodeList::CDOMNodeList(xml::Node parent)
    : DispatchObject(nullptr, IID_IXMLDOMNodeList), live_(true), parent_(std::move(parent)) {}

CDOMNodeList::CDOMNodeList(std::vector<xml::Node> nodes)
    : DispatchObject(nullptr, IID_IXMLDOMNodeList), live_(false), nodes_(std::move(nodes)) {}

xml::Node CDOMNodeList::At(LONG index) {
  if (index < 0) return xml::Node();
  if (!live_) return static_cast<size_t>(index) < nodes_.size() ? nodes_[index] : xml::Node();
  uint64_t version = parent_.DocumentVersion();
  xml::Node found;
  if (cached_ && cachedVersion_ == version && index == cachedIndex_)
    found = cached_;
  else if (cached_ && cachedVersion_ == version && index == cachedIndex_ + 1)
    found = cached_.NextSibling();
  else
    found = parent_.ChildAt(static_cast<size_t>(index));
  if (found) {
    cached_ = found;
    cachedIndex_ = index;
    cachedVersion_ = version;
  }
  return found;
}

HRESULT CDOMNodeList::get_item(LONG index, IXMLDOMNode** listItem) {
  return Guard([&] { return OutNode(At(index), IID_IXMLDOMNode, reinterpret_cast<void**>(listItem)); });
}

HRESULT CDOMNodeList::get_length(LONG* listLength) {
  if (!listLength) return E_POINTER;
  if (!live_) {
    *listLength = static_cast<LONG>(nodes_.size());
    return S_OK;
  }
  uint64_t version = parent_.DocumentVersion();
  if (cachedLength_ < 0 || lengthVersion_ != version) {
    cachedLength_ = static_cast<LONG>(parent_.ChildCount());
    lengthVersion_ = version;
  }
  *listLength = cachedLength_;
  return S_OK;
}

HRESULT CDOMNodeList::nextNode(IXMLDOMNode** nextItem) {
  return Guard([&] {
    xml::Node node = At(iterator_);
    if (node) ++iterator_;
    return OutNode(node, IID_IXMLDOMNode, reinterpret_cast<void**>(nextItem));
  });
}

HRESULT CDOMNodeList::reset() {
  iterator_ = 0;
  return S_OK;
}

// ---- Attribute map --------------------------------------------------------------------

CDOMNamedNodeMap::CDOMNamedNodeMap(xml::Node element)
    : DispatchObject(nullptr, IID_IXMLDOMNamedNodeMap), element_(std::move(element)) {}

HRESULT CDOMNamedNodeMap::getNamedItem(BSTR name, IXMLDOMNode** namedItem) {
  return Guard([&] {
    return OutNode(element_.GetAttributeNode(Utf8FromBstr(name)), IID_IXMLDOMNode, reinterpret_cast<void**>(namedItem));
  });
}

HRESULT CDOMNamedNodeMap::setNamedItem(IXMLDOMNode* newItem, IXMLDOMNode** nameItem) {
  if (nameItem) *nameItem = nullptr;
  return Guard([&] {
    xml::Node attr = NodeOf(newItem);
    if (!attr) return ReportError(E_INVALIDARG, "The item is not a node of this implementation.");
    element_.SetAttributeNode(attr);
    return nameItem ? OutNode(attr, IID_IXMLDOMNode, reinterpret_cast<void**>(nameItem)) : S_OK;
  });
}

HRESULT CDOMNamedNodeMap::removeNamedItem(BSTR name, IXMLDOMNode** namedItem) {
  if (namedItem) *namedItem = nullptr;
  return Guard([&] {
    xml::Node attr = element_.GetAttributeNode(Utf8FromBstr(name));
    if (!attr) return S_FALSE;
    xml::Node removed = element_.RemoveAttributeNode(attr);
    return namedItem ? OutNode(removed, IID_IXMLDOMNode, reinterpret_cast<void**>(namedItem)) : S_OK;
  });
}

HRESULT CDOMNamedNodeMap::get_item(LONG index, IXMLDOMNode** listItem) {
  return Guard([&] {
    xml::Node attr = index < 0 ? xml::Node() : element_.AttributeAt(static_cast<size_t>(index));
    return OutNode(attr, IID_IXMLDOMNode, reinterpret_cast<void**>(listItem));
  });
}

HRESULT CDOMNamedNodeMap::get_length(LONG* listLength) {
  if (!listLength) return E_POINTER;
  *listLength = static_cast<LONG>(element_.AttributeCount());
  return S_OK;
}

HRESULT CDOMNamedNodeMap::nextNode(IXMLDOMNode** nextItem) {
  return Guard([&] {
    xml::Node attr = element_.AttributeAt(static_cast<size_t>(iterator_));
    if (attr) ++iterator_;
    return OutNode(attr, IID_IXMLDOMNode, reinterpret_cast<void**>(nextItem));
  });
}

HRESULT CDOMNamedNodeMap::reset() {
  iterator_ = 0;
  return S_OK;
}

// ---- Parse error ------------------------------------------------------------------------

CDOMParseError::CDOMParseError(const xml::ParseError& error)
    : DispatchObject(nullptr, IID_IXMLDOMParseError), error_(error) {}

// 0 after a successful load; a file that could not be read gives MSXML's
// "object not found" code; a parse failure 0xC00CE000 plus libxml2's number.
HRESULT CDOMParseError::get_errorCode(LONG* errorCode) {
  if (!errorCode) return E_POINTER;
  if (error_.code == 0)
    *errorCode = 0;
  else if (error_.code < 0)
    *errorCode = static_cast<LONG>(0x800C0006u);
  else
    *errorCode = static_cast<LONG>(0xC00CE000u + (static_cast<uint32_t>(error_.code) & 0xFFFu));
  return S_OK;
}
HRESULT CDOMParseError::get_url(BSTR* urlString) { return OutText(error_.url, urlString); }
HRESULT CDOMParseError::get_reason(BSTR* reasonString) { return OutText(error_.reason, reasonString); }
HRESULT CDOMParseError::get_srcText(BSTR* sourceString) { return OutText(error_.srcText, sourceString); }
HRESULT CDOMParseError::get_line(LONG* lineNumber) {
  if (!lineNumber) return E_POINTER;
  *lineNumber = error_.line;
  return S_OK;
}
HRESULT CDOMParseError::get_linepos(LONG* linePosition) {
  if (!linePosition) return E_POINTER;
  *linePosition = error_.column;
  return S_OK;
}
HRESULT CDOMParseError::get_filepos(LONG* filePosition) {
  if (!filePosition) return E_POINTER;
  *filePosition = static_cast<LONG>(error_.filePos);
  return S_OK;
}

}  // namespace zov::xmlcom
