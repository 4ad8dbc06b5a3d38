// The ZOVDATA document helpers over the DOM document's COM interfaces.
#include "ledgrin/xmldata/xml_document.h"

#include <charconv>
#include <unordered_map>
#include <cstdio>

#include "ledgrin/base/round_to.h"
#include "platform/comserver/com_error.h"
#include "platform/dao/dao.h"

namespace zov {
namespace {

// A DOM call's failure, with the DOM's error text.
void Check(HRESULT hr) {
  if (FAILED(hr)) ThrowIfFailed(hr);
}

[[noreturn]] void ThrowMissingNode(const char* what) { throw ComError(E_POINTER, "", what); }

char AsciiUpper(char16_t c) { return static_cast<char>(c >= u'a' && c <= u'z' ? c - (u'a' - u'A') : c); }

}  // namespace

// The vocabulary is ASCII, compared unit by unit; other names compare by
// their UTF-8 bytes with ASCII letters folded.
bool ElementNameEquals(BSTR nodeName, std::string_view name, bool ignoreCase) {
  std::u16string_view have = BstrView(nodeName);
  // UTF-8 takes at least a byte for each UTF-16 unit: a shorter name never
  // matches.
  if (have.size() > name.size()) return false;
  bool ascii = true;
  for (char c : name) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (ascii) {
    if (have.size() != name.size()) return false;
    for (size_t i = 0; i < name.size(); ++i) {
      if (have[i] == static_cast<unsigned char>(name[i])) continue;
      if (!ignoreCase || have[i] >= 0x80 || AsciiUpper(have[i]) != AsciiUpper(static_cast<unsigned char>(name[i])))
        return false;
    }
    return true;
  }
  std::string text = Utf16ToUtf8(have);
  if (text.size() != name.size()) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    if (text[i] == name[i]) continue;
    if (!ignoreCase || AsciiUpper(static_cast<unsigned char>(text[i])) != AsciiUpper(static_cast<unsigned char>(name[i])))
      return false;
  }
  return true;
}

namespace {

bool IsElement(IXMLDOMNode* node) {
  LONG type = 0;
  Check(node->get_nodeType(&type));
  return type == 1;  // NODE_ELEMENT
}

bool ElementNamed(IXMLDOMNode* node, std::string_view name, bool ignoreCase) {
  if (!node || !IsElement(node)) return false;
  Bstr nodeName;
  Check(node->get_nodeName(nodeName.Put()));
  return ElementNameEquals(nodeName.Get(), name, ignoreCase);
}

ComPtr<IXMLDOMNode> FirstChild(IXMLDOMNode* node) {
  ComPtr<IXMLDOMNode> child;
  Check(node->get_firstChild(child.Put()));
  return child;
}

ComPtr<IXMLDOMNode> NextSibling(IXMLDOMNode* node) {
  ComPtr<IXMLDOMNode> next;
  Check(node->get_nextSibling(next.Put()));
  return next;
}

ComPtr<IXMLDOMNode> DocumentElementOf(IXMLDOMDocument* document) {
  if (!document) ThrowMissingNode("The XML document is missing.");
  ComPtr<IXMLDOMElement> element;
  Check(document->get_documentElement(element.Put()));
  return ComPtr<IXMLDOMNode>(element.Get());
}

// The vocabulary's names as BSTRs, made once per thread: elements are made
// by the hundred thousand, nearly always named by an entry of
// ZovDataNameTable, which is recognised by its address.
BSTR NameBstr(std::string_view name, Bstr* scratch) {
  struct Cache {
    std::unordered_map<const char*, Bstr> names;
    Cache() {
      for (const char* entry : ZovDataNameTable) names.emplace(entry, Bstr(entry));
    }
  };
  static thread_local Cache cache;
  auto it = cache.names.find(name.data());
  if (it != cache.names.end() && name.size() == it->second.Length()) return it->second.Get();
  *scratch = Bstr(name);
  return scratch->Get();
}

ComPtr<IXMLDOMElement> NewElement(IXMLDOMDocument* document, std::string_view name) {
  if (!document) ThrowMissingNode("The XML document is missing.");
  Bstr scratch;
  ComPtr<IXMLDOMElement> element;
  Check(document->createElement(NameBstr(name, &scratch), element.Put()));
  return element;
}

// The node itself when it is named name, else its next sibling of that
// name, else its first child of that name: how a document's root, site and
// shift elements are found from wherever a caller stands.
ComPtr<IXMLDOMNode> FindAtBesideOrUnder(IXMLDOMNode* node, std::string_view name) {
  if (!node) return {};
  if (NodeNameIs(node, name)) return ComPtr<IXMLDOMNode>(node);
  if (ComPtr<IXMLDOMNode> sibling = NextSiblingNamed(node, name)) return sibling;
  return SelectChild(node, name);
}

Variant DereferencedCopy(const VARIANT& value) {
  Variant copy;
  if (FAILED(VariantCopyInd(copy.Put(), &value))) throw VariantConversionError(DISP_E_TYPEMISMATCH);
  return copy;
}

}  // namespace

// ---- Documents --------------------------------------------------------------

ComPtr<IXMLDOMDocument> NewXMLDocument() {
  ComPtr<IUnknown> unknown;
  HRESULT hr = CoCreateInstance(CLSID_DOMDocument, nullptr, CLSCTX_ALL, IID_IUnknown, unknown.PutVoid());
  if (FAILED(hr) || !unknown) throw ComError(FAILED(hr) ? hr : E_POINTER, "", "Unable to create the XML document object.");
  Check(OleRun(unknown.Get()));
  ComPtr<IXMLDOMDocument> document;
  Check(unknown.As(IID_IXMLDOMDocument, &document));
  return document;
}

HRESULT DocumentXMLText(IUnknown* object, BSTR* out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  ComPtr<IXMLDOMDocument> document;
  const HRESULT hr = object ? object->QueryInterface(IID_IXMLDOMDocument, document.PutVoid()) : E_POINTER;
  if (FAILED(hr) || !document) {
    *out = SysAllocStringLen(u"", 0);
    return FAILED(hr) ? hr : E_NOINTERFACE;
  }
  return document->get_xml(out);
}

HRESULT LoadXMLDocument(const char16_t* source, BSTR text, IUnknown** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  ComPtr<IXMLDOMDocument> document;
  try {
    document = NewXMLDocument();
  } catch (const ComError& e) {
    SetComErrorInfoText(source, e.description(), kErrGeneral);
    return E_POINTER;
  }
  VARIANT_BOOL loaded = VARIANT_FALSE;
  const HRESULT hr = document->loadXML(text, &loaded);
  if (FAILED(hr)) return SetComErrorInfoText(source, GetLastComErrorText(), kErrGeneral);
  if (loaded == VARIANT_FALSE) {
    // Text that does not parse is refused with the parser's reason rather
    // than read as a document without data.
    std::string reason = "The XML text could not be parsed";
    ComPtr<IXMLDOMParseError> error;
    if (SUCCEEDED(document->get_parseError(error.Put())) && error) {
      Bstr why;
      LONG line = 0, column = 0;
      error->get_reason(why.Put());
      error->get_line(&line);
      error->get_linepos(&column);
      if (why.Length()) reason += ": " + why.Utf8();
      char where[64];
      std::snprintf(where, sizeof where, " (line %d, column %d)", static_cast<int>(line), static_cast<int>(column));
      reason += where;
    }
    return SetComErrorInfoText(source, reason + ".", kErrGeneral);
  }
  return document->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(out));
}

// ---- Finding ------------------------------------------------------------------

bool NodeNameIs(IXMLDOMNode* node, std::string_view name) { return ElementNamed(node, name, true); }

ComPtr<IXMLDOMNode> SelectChild(IXMLDOMNode* node, std::string_view name) {
  if (!node) return {};
  for (ComPtr<IXMLDOMNode> child = FirstChild(node); child; child = NextSibling(child.Get()))
    if (ElementNamed(child.Get(), name, false)) return child;
  return {};
}

ComPtr<IXMLDOMNode> NextSiblingNamed(IXMLDOMNode* node, std::string_view name) {
  if (!node) return {};
  for (ComPtr<IXMLDOMNode> next = NextSibling(node); next; next = NextSibling(next.Get()))
    if (NodeNameIs(next.Get(), name)) return next;
  return {};
}

ComPtr<IXMLDOMNode> FindZovData(IXMLDOMNode* node) { return FindAtBesideOrUnder(node, ZovName(Zd::kZOVDATA)); }

ComPtr<IXMLDOMNode> FindSiteDataFrom(IXMLDOMNode* node) { return FindAtBesideOrUnder(node, ZovName(Zd::kSITEDATA)); }

ComPtr<IXMLDOMNode> FindSiteData(IXMLDOMNode* node, SHORT site) {
  for (ComPtr<IXMLDOMNode> s = FindSiteDataFrom(node); s; s = NextSiblingNamed(s.Get(), ZovName(Zd::kSITEDATA))) {
    // Site numbers are short integers: only the low 16 bits count.
    if (static_cast<SHORT>(GetChildLong(s.Get(), ZovName(Zd::kSITE))) == site) return s;
  }
  return {};
}

ComPtr<IXMLDOMNode> FindShiftData(IXMLDOMNode* node) {
  if (ComPtr<IXMLDOMNode> site = FindSiteDataFrom(node)) return SelectChild(site.Get(), ZovName(Zd::kSHIFTDATA));
  return FindAtBesideOrUnder(node, ZovName(Zd::kSHIFTDATA));
}

ComPtr<IXMLDOMNode> FindSiteShiftData(IXMLDOMNode* node, SHORT site) {
  if (ComPtr<IXMLDOMNode> s = FindSiteData(node, site)) return SelectChild(s.Get(), ZovName(Zd::kSHIFTDATA));
  return FindAtBesideOrUnder(node, ZovName(Zd::kSHIFTDATA));
}

ComPtr<IXMLDOMNode> FindShiftDataBySeq(IXMLDOMNode* node, SHORT site, LONG seq) {
  for (ComPtr<IXMLDOMNode> s = FindSiteShiftData(node, site); s;
       s = NextSiblingNamed(s.Get(), ZovName(Zd::kSHIFTDATA))) {
    if (GetChildLong(s.Get(), ZovName(Zd::kSEQ)) == seq) return s;
  }
  return {};
}

ComPtr<IXMLDOMNode> DocumentZovData(IXMLDOMDocument* document) {
  return FindZovData(DocumentElementOf(document).Get());
}

ComPtr<IXMLDOMNode> DocumentSiteData(IXMLDOMDocument* document) {
  return FindSiteDataFrom(DocumentElementOf(document).Get());
}

ComPtr<IXMLDOMNode> DocumentSiteDataBySite(IXMLDOMDocument* document, SHORT site) {
  return FindSiteData(DocumentElementOf(document).Get(), site);
}

ComPtr<IXMLDOMNode> DocumentShiftDataBySite(IXMLDOMDocument* document, SHORT site) {
  return FindSiteShiftData(DocumentElementOf(document).Get(), site);
}

// ---- Creating and appending --------------------------------------------------

void AddXMLDeclaration(IXMLDOMDocument* document, bool bare) {
  if (!document) ThrowMissingNode("The XML document is missing.");
  Bstr target(u"xml");
  Bstr data(bare ? u"version=\"1.0\"" : u"version=\"1.0\" standalone=\"no\"");
  ComPtr<IXMLDOMProcessingInstruction> declaration;
  Check(document->createProcessingInstruction(target.Get(), data.Get(), declaration.Put()));
  Check(document->appendChild(declaration.Get(), nullptr));
}

ComPtr<IXMLDOMNode> AppendElement(IXMLDOMDocument* document, IXMLDOMNode* parent, std::string_view name) {
  if (!parent) ThrowMissingNode("The parent XML element is missing.");
  ComPtr<IXMLDOMElement> element = NewElement(document, name);
  Check(parent->appendChild(element.Get(), nullptr));
  return ComPtr<IXMLDOMNode>(element.Get());
}

namespace {
ComPtr<IXMLDOMNode> AppendCollection(IXMLDOMDocument* document, IXMLDOMNode* parent, std::string_view name) {
  return parent ? AppendElement(document, parent, name) : ComPtr<IXMLDOMNode>();
}
}  // namespace

ComPtr<IXMLDOMNode> AppendSiteCollection(IXMLDOMDocument* document, std::string_view name) {
  return AppendCollection(document, DocumentSiteData(document).Get(), name);
}

ComPtr<IXMLDOMNode> AppendShiftCollection(IXMLDOMDocument* document, std::string_view name) {
  ComPtr<IXMLDOMNode> site = DocumentSiteData(document);
  return site ? AppendCollection(document, FindShiftData(site.Get()).Get(), name) : ComPtr<IXMLDOMNode>();
}

std::string LongText(LONG value) {
  char text[24];
  auto end = std::to_chars(text, text + sizeof text, static_cast<long>(value)).ptr;
  return std::string(text, end);
}

std::string DoubleText(double value, int decimals) {
  int precision = 6;
  if (decimals != -1) {
    value = RoundTo(value, decimals);
    if (decimals >= 0) precision = decimals;
  }
  // Fixed notation of the largest double needs 309 digits before the point.
  char text[400];
  auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, precision);
  if (result.ec != std::errc()) return "0";
  return std::string(text, result.ptr);
}

const char* BoolText(bool flag) { return ZovName(flag ? Zd::kTRUE : Zd::kFALSE); }

namespace {
// An element holding the text of a BSTR as its one text child. Values reach
// the DOM as the BSTRs they already are, without a round through UTF-8.
ComPtr<IXMLDOMNode> CreateBstrElement(IXMLDOMDocument* document, std::string_view name, BSTR text) {
  ComPtr<IXMLDOMElement> element = NewElement(document, name);
  if (SysStringLen(text) == 0) {
    // The text property makes no node for empty text; the element still
    // gets its one (empty) text child, so it is written <NAME></NAME>.
    Bstr empty(u"");
    ComPtr<IXMLDOMText> node;
    Check(document->createTextNode(empty.Get(), node.Put()));
    Check(element->appendChild(node.Get(), nullptr));
  } else {
    // One text child, made without a node object of its own.
    Check(element->put_text(text));
  }
  return ComPtr<IXMLDOMNode>(element.Get());
}
}  // namespace

ComPtr<IXMLDOMNode> CreateTextElement(IXMLDOMDocument* document, std::string_view name, std::string_view text) {
  Bstr content(text);
  return CreateBstrElement(document, name, content.Get());
}

ComPtr<IXMLDOMNode> CreateLongElement(IXMLDOMDocument* document, std::string_view name, LONG value) {
  return CreateTextElement(document, name, LongText(value));
}

ComPtr<IXMLDOMNode> CreateDoubleElement(IXMLDOMDocument* document, std::string_view name, double value,
                                        int decimals) {
  return CreateTextElement(document, name, DoubleText(value, decimals));
}

ComPtr<IXMLDOMNode> CreateVariantElement(IXMLDOMDocument* document, std::string_view name, const VARIANT& value,
                                         VARTYPE /*hint*/) {
  if (value.vt & VT_BYREF) return CreateVariantElement(document, name, *DereferencedCopy(value).Get());
  if (value.vt == VT_NULL) return {};
  if (value.vt == VT_EMPTY) return ComPtr<IXMLDOMNode>(NewElement(document, name).Get());
  if (value.vt == VT_BSTR) return CreateBstrElement(document, name, value.bstrVal);
  // The platform's fixed text forms (VariantToString's).
  Variant text;
  const HRESULT hr = VariantChangeType(text.Get(), &value, 0, VT_BSTR);
  if (FAILED(hr)) throw VariantConversionError(hr);
  return CreateBstrElement(document, name, text.Get()->bstrVal);
}

ComPtr<IXMLDOMAttribute> CreateTextAttribute(IXMLDOMDocument* document, std::string_view name,
                                             std::string_view text) {
  if (!document) ThrowMissingNode("The XML document is missing.");
  Bstr attributeName(name);
  ComPtr<IXMLDOMAttribute> attribute;
  Check(document->createAttribute(attributeName.Get(), attribute.Put()));
  Variant value = Variant::FromString(text);
  Check(attribute->put_value(*value.Get()));
  return attribute;
}

void SetAttribute(IXMLDOMDocument* document, IXMLDOMNode* element, std::string_view name, std::string_view text) {
  if (!element) ThrowMissingNode("The XML element is missing.");
  ComPtr<IXMLDOMAttribute> attribute = CreateTextAttribute(document, name, text);
  ComPtr<IXMLDOMElement> target;
  Check(element->QueryInterface(IID_IXMLDOMElement, target.PutVoid()));
  ComPtr<IXMLDOMAttribute> replaced;
  Check(target->setAttributeNode(attribute.Get(), replaced.Put()));
}

namespace {
ComPtr<IXMLDOMNode> AppendTo(IXMLDOMNode* parent, ComPtr<IXMLDOMNode> child) {
  if (!parent) ThrowMissingNode("The parent XML element is missing.");
  Check(parent->appendChild(child.Get(), nullptr));
  return child;
}
}  // namespace

ComPtr<IXMLDOMNode> AppendTextElement(IXMLDOMDocument* document, IXMLDOMNode* parent, std::string_view name,
                                      std::string_view text) {
  return AppendTo(parent, CreateTextElement(document, name, text));
}

ComPtr<IXMLDOMNode> AppendLongElement(IXMLDOMDocument* document, IXMLDOMNode* parent, std::string_view name,
                                      LONG value) {
  return AppendTo(parent, CreateLongElement(document, name, value));
}

ComPtr<IXMLDOMNode> AppendDoubleElement(IXMLDOMDocument* document, IXMLDOMNode* parent, std::string_view name,
                                        double value, int decimals) {
  return AppendTo(parent, CreateDoubleElement(document, name, value, decimals));
}

bool IsSkippedWhenEmpty(const VARIANT& value) {
  const VARIANT& v = (value.vt == (VT_BYREF | VT_VARIANT) && value.pvarVal) ? *value.pvarVal : value;
  switch (v.vt) {
    case VT_EMPTY:
    case VT_NULL: return true;
    case VT_I1: return v.cVal == 0;
    case VT_I2: return v.iVal == 0;
    case VT_I4: return v.lVal == 0;
    case VT_UI1: return v.bVal == 0;
    case VT_UI2: return v.uiVal == 0;
    case VT_UI4: return v.ulVal == 0;
    case VT_INT: return v.intVal == 0;
    case VT_UINT: return v.uintVal == 0;
    case VT_R4: return v.fltVal == 0.0f;
    case VT_R8: return v.dblVal == 0.0;
    case VT_BSTR: return SysStringLen(v.bstrVal) == 0;
    default: return false;
  }
}

ComPtr<IXMLDOMNode> AppendVariantElement(IXMLDOMDocument* document, IXMLDOMNode* parent, std::string_view name,
                                         const VARIANT& value, VARTYPE hint, bool skipEmpty) {
  if (skipEmpty && IsSkippedWhenEmpty(value)) return {};
  ComPtr<IXMLDOMNode> element = CreateVariantElement(document, name, value, hint);
  if (!element) return {};
  return AppendTo(parent, std::move(element));
}

ComPtr<IXMLDOMNode> AppendFieldElement(IXMLDOMDocument* document, IXMLDOMNode* parent, std::string_view name,
                                       dao::Recordset& rs, std::string_view column, bool skipEmpty) {
  Variant value = rs.GetField(column);
  return AppendVariantElement(document, parent, name, *value.Get(), kDatabaseTextHint, skipEmpty);
}

const char* RecordsetBoolText(dao::Recordset& rs, std::string_view column) {
  return BoolText(VariantToLong(rs.GetField(column)) != 0);
}

void RemoveChildren(IXMLDOMNode* node, std::string_view name) {
  while (ComPtr<IXMLDOMNode> child = SelectChild(node, name)) {
    ComPtr<IXMLDOMNode> removed;
    Check(node->removeChild(child.Get(), removed.Put()));
  }
}

// ---- Reading -----------------------------------------------------------------

Variant GetNodeText(IXMLDOMNode* node) {
  Variant value;
  if (!node) return value;
  Bstr text;
  Check(node->get_text(text.Put()));
  if (text.Length() == 0) return value;
  value.Put()->vt = VT_BSTR;
  value.Get()->bstrVal = text.Detach();
  return value;
}

Variant GetChildValue(IXMLDOMNode* node, std::string_view name) { return GetNodeText(SelectChild(node, name).Get()); }

std::string GetChildText(IXMLDOMNode* node, std::string_view name) {
  return VariantToString(GetChildValue(node, name));
}

namespace {
// Converts a child's value, naming the element and its text on failure.
template <class F>
auto ConvertChild(std::string_view name, const Variant& value, F convert) {
  try {
    return convert(value);
  } catch (const VariantConversionError& e) {
    std::string text = VariantToString(value);
    if (text.size() > 64) text = text.substr(0, 64) + "...";
    throw XMLValueError(e.hr(), std::string(e.what()) + " in element " + std::string(name) + ": \"" + text + "\"");
  }
}
}  // namespace

LONG GetChildLong(IXMLDOMNode* node, std::string_view name) {
  return ConvertChild(name, GetChildValue(node, name), [](const Variant& v) { return VariantToLong(v); });
}

double GetChildDouble(IXMLDOMNode* node, std::string_view name) {
  return ConvertChild(name, GetChildValue(node, name), [](const Variant& v) { return VariantToDouble(v); });
}

OleDateTime GetChildDateValue(IXMLDOMNode* node, std::string_view name) {
  return ConvertChild(name, GetChildValue(node, name), [](const Variant& v) { return VariantToDate(v); });
}

OleDateTime GetChildDate(IXMLDOMNode* node, std::string_view name, const OleDateTime& defaultValue) {
  Variant value = GetChildValue(node, name);
  if (value.Type() == VT_EMPTY) return defaultValue;
  return ConvertChild(name, value, [](const Variant& v) { return VariantToDate(v); });
}

bool GetChildBool(IXMLDOMNode* node, std::string_view name, bool defaultValue) {
  return VariantToBool(GetChildValue(node, name), defaultValue);
}

// ---- Late-bound members ----------------------------------------------------------

namespace {
HRESULT LookUp(IDispatch* object, const char16_t* name, DISPID* id) {
  if (!object) return E_POINTER;
  std::u16string text(name);
  LPOLESTR names[] = {text.data()};
  return object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_SYSTEM_DEFAULT, id);
}
}  // namespace

HRESULT PutXMLOptionProperty(IDispatch* object, std::string_view name, const VARIANT& value) {
  DISPID id = DISPID_UNKNOWN;
  const HRESULT hr = LookUp(object, u"XMLOption", &id);
  if (FAILED(hr)) return hr;
  Variant option = Variant::FromString(name);
  VARIANT args[] = {*option.Get(), value};
  DispatchDriver(object).Invoke(id, DISPATCH_PROPERTYPUT, args, 2);
  return S_OK;
}

HRESULT GetXMLProperty(IDispatch* object, ComPtr<IUnknown>* out) {
  if (!out) return E_POINTER;
  out->Reset();
  DISPID id = DISPID_UNKNOWN;
  const HRESULT hr = LookUp(object, u"XML", &id);
  if (FAILED(hr)) return hr;
  Variant result = DispatchDriver(object).Invoke(id, DISPATCH_PROPERTYGET, nullptr, 0);
  const VARIANT* v = result.Get();
  if ((v->vt == VT_DISPATCH || v->vt == VT_UNKNOWN) && v->punkVal)
    return v->punkVal->QueryInterface(IID_IUnknown, out->PutVoid());
  return S_OK;
}

}  // namespace zov
