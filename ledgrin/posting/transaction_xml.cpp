// The shared pieces of the transaction carriers' XML: items read once,
// rows written as elements, the import's walk and its one unit.
#include "ledgrin/posting/transaction_xml.h"

#include <cctype>
#include <cstdio>

#include "ledgrin/base/error_boundary.h"
#include "ledgrin/base/variant_helpers.h"
#include "ledgrin/posting/receivables_level.h"
#include "ledgrin/xmldata/xml_process.h"
#include "ledgrin/xmldata/zovdata_names.h"
#include "platform/comserver/com_error.h"

namespace zov {
namespace {

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// A child's text converted, naming the element and its text on failure.
template <class F>
auto Convert(std::string_view name, const std::string& text, F convert) {
  try {
    return convert(Variant::FromString(text));
  } catch (const VariantConversionError& e) {
    std::string shown = text.size() > 64 ? text.substr(0, 64) + "..." : text;
    throw XMLValueError(e.hr(), std::string(e.what()) + " in element " + std::string(name) + ": \"" + shown + "\"");
  }
}

}  // namespace

TransactionItem::TransactionItem(IXMLDOMNode* item, Names names) : names_(names) {
  values_.reserve(20);
  ComPtr<IXMLDOMNode> child;
  item->get_firstChild(child.Put());
  while (child) {
    Bstr name;
    child->get_nodeName(name.Put());
    // Elements only: text, comments and the like are named "#...".
    if (name.Get() && name.Get()[0] != u'#') {
      Bstr text;
      child->get_text(text.Put());
      values_.emplace_back(names_ == Names::kAnyCase ? Upper(name.Utf8()) : name.Utf8(), text.Utf8());
    }
    ComPtr<IXMLDOMNode> next;
    child->get_nextSibling(next.Put());
    child = std::move(next);
  }
}

const std::string* TransactionItem::Find(std::string_view name) const {
  if (names_ == Names::kExact) {
    for (const auto& [key, text] : values_)
      if (key == name) return &text;
    return nullptr;
  }
  const std::string key = Upper(std::string(name));
  for (auto it = values_.rbegin(); it != values_.rend(); ++it)
    if (it->first == key) return &it->second;
  return nullptr;
}

std::string TransactionItem::Text(std::string_view name) const {
  const std::string* text = Find(name);
  return text ? *text : std::string();
}

LONG TransactionItem::Long(std::string_view name) const {
  const std::string* text = Find(name);
  if (!text || text->empty()) return 0;
  return Convert(name, *text, [](const Variant& v) { return VariantToLong(v); });
}

double TransactionItem::Double(std::string_view name) const {
  const std::string* text = Find(name);
  if (!text || text->empty()) return 0.0;
  return Convert(name, *text, [](const Variant& v) { return VariantToDouble(v); });
}

DATE TransactionItem::Date(std::string_view name, DATE defaultDate) const {
  const std::string* text = Find(name);
  if (!text || text->empty()) return defaultDate;
  const OleDateTime date = Convert(name, *text, [](const Variant& v) { return VariantToDate(v); });
  return date.valid() ? date.date : defaultDate;
}

void AppendColumnElements(IXMLDOMDocument* document, IXMLDOMNode* parent, dao::Recordset& rs, XMLColumnMap map) {
  for (const XMLColumnMapEntry& entry : map) {
    if (entry.kind == kXmlFlag) {
      AppendTextElement(document, parent, entry.element, RecordsetBoolText(rs, entry.column));
      continue;
    }
    const Variant value = rs.GetField(entry.column);
    if (value.Type() == VT_NULL || value.Type() == VT_EMPTY)
      AppendTextElement(document, parent, entry.element, "");
    else
      AppendVariantElement(document, parent, entry.element, *value.Get(), kDatabaseTextHint, false);
  }
}

std::string WalkTransactionImport(IXMLDOMDocument* document, const XMLOptions& options, SHORT stationNumber,
                                  IZovStation* station, const TransactionImport& import) {
  const bool corpImport = XMLOptionBool(options, kXmlOptionCorpImport, false);
  const bool corporateMerge = XMLOptionBool(options, kXmlOptionCorporateMerge, false);
  std::string refused;
  for (ComPtr<IXMLDOMNode> siteData = DocumentSiteData(document); siteData;
       siteData = NextSiblingNamed(siteData.Get(), ZovName(Zd::kSITEDATA))) {
    const LONG site = GetChildLong(siteData.Get(), ZovName(Zd::kSITE));
    if (site > 0 && (corpImport || site == stationNumber)) {
      for (ComPtr<IXMLDOMNode> shiftData = FindShiftData(siteData.Get()); shiftData;
           shiftData = NextSiblingNamed(shiftData.Get(), ZovName(Zd::kSHIFTDATA))) {
        const LONG seq = corpImport ? GetChildLong(shiftData.Get(), ZovName(Zd::kSEQ))
                                    : SeqForShiftStart(shiftData.Get(), station);
        ComPtr<IXMLDOMNode> start = SelectChild(shiftData.Get(), ZovName(Zd::kSTARTDATETIME));
        ComPtr<IXMLDOMNode> collection = SelectChild(shiftData.Get(), import.collection);
        if (!start || seq <= 0 || !collection) continue;
        if (import.replaceShift({site, seq, shiftData.Get(), collection.Get()})) continue;
        char text[200];
        std::snprintf(text, sizeof text, import.refusalFormat, static_cast<int>(site), static_cast<int>(seq));
        refused += text;
      }
      continue;
    }
    // The station's own site is never merged.
    if (!corporateMerge) continue;
    ComPtr<IXMLDOMNode> collection = SelectChild(siteData.Get(), import.collection);
    if (collection) import.mergeSite(site, collection.Get());
  }
  return refused;
}

HRESULT RunTransactionImport(const char16_t* source, dao::Database& station, dao::Database& corporate,
                             dao::Recordset* list, const std::function<std::string()>& import) {
  std::string refused;
  const HRESULT hr = GuardMember(source, [&]() -> HRESULT {
    BothDatabasesLevel level(station, corporate);
    refused = import();
    level.Commit();
    return S_OK;
  });
  // The list shows what the books hold now, whichever way the unit ended.
  if (list) {
    try {
      list->Requery();
    } catch (const std::exception&) {
    }
  }
  if (FAILED(hr)) return hr;
  if (!refused.empty()) return SetComErrorInfoText(source, refused, kErrAlreadyImportedAndPaid);
  return S_OK;
}

}  // namespace zov
