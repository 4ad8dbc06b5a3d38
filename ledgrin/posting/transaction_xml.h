// What the carriers of a site's transactions in the ZOVDATA document share
// ("Ledgrin.AR" here, "Ledgrin.AP" in the purchase folder): an item's
// children read once, a row's columns written as elements (empty ones
// included), the walk of an import over the document's sites and shifts
// with its refusals, and the import as one unit over the station's two
// databases.
//
//   std::string refused;
//   HRESULT hr = RunTransactionImport(kSource, *StationDatabase(), *CorporateDatabase(), list_.get(),
//                                     [&] { return WalkTransactionImport(document, Options(), ..., import); });
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ledgrin/xmldata/xml_column_maps.h"
#include "ledgrin/xmldata/xml_document.h"
#include "ledgrin/xmldata/xml_options.h"
#include "platform/dao/dao.h"
#include "station_idl.h"

namespace zov {

// The child elements of one item ("AR", "AP", ...), read in one pass, so
// that a row of many values costs one walk of its children.
class TransactionItem {
 public:
  enum class Names {
    kExact,    // a name matches exactly; the first child of a name counts
    kAnyCase,  // a name matches in any case; the last child of a name counts
  };
  TransactionItem(IXMLDOMNode* item, Names names);

  // The child's text; "" when there is none.
  std::string Text(std::string_view name) const;
  // A child with a text that is not empty.
  bool Has(std::string_view name) const { return !Text(name).empty(); }
  // The child's text as a number (0 when missing or empty) or date
  // (defaultDate then); text that does not convert throws XMLValueError
  // naming the element.
  LONG Long(std::string_view name) const;
  double Double(std::string_view name) const;
  DATE Date(std::string_view name, DATE defaultDate) const;

 private:
  const std::string* Find(std::string_view name) const;

  Names names_;
  std::vector<std::pair<std::string, std::string>> values_;  // name (upper-cased for kAnyCase), text
};

// Calls f(child) for every child element named name under parent, in
// document order: the first by its exact name, the next ones by a sibling
// walk that ignores case.
template <class F>
void ForEachChildNamed(IXMLDOMNode* parent, std::string_view name, F&& f) {
  for (ComPtr<IXMLDOMNode> item = SelectChild(parent, name); item; item = NextSiblingNamed(item.Get(), name))
    f(item.Get());
}

// One element per map row with the current row's value of its column; a
// Null value is written as an empty element, so every element of an item
// is there.
void AppendColumnElements(IXMLDOMDocument* document, IXMLDOMNode* parent, dao::Recordset& rs, XMLColumnMap map);

// One "SHIFTDATA" an import replaces: the site, the shift the rows belong to
// (the element's "SEQ" with the option "CorpImport", else the station's
// shift that began at its "STARTDATETIME"), and the collection.
struct ImportedShift {
  LONG site = 0;
  LONG seq = 0;
  IXMLDOMNode* shiftData = nullptr;
  IXMLDOMNode* collection = nullptr;
};

struct TransactionImport {
  std::string_view collection;  // "ARTRANS", "APTRANS"
  const char* refusalFormat;    // printf text with the site and the shift (two %d)
  // Replaces what an earlier import wrote for the shift with its
  // collection; false when the shift is refused (nothing of it changed).
  std::function<bool(const ImportedShift&)> replaceShift;
  // Adds another site's collection to the books ("CorporateMerge").
  std::function<void(LONG site, IXMLDOMNode* collection)> mergeSite;
};

// Walks every "SITEDATA" of the document. The station's own site (or any
// site above 0 with "CorpImport") is read shift by shift: a "SHIFTDATA"
// with a "STARTDATETIME", a shift above 0 and the collection goes to
// replaceShift. Any other "SITEDATA" with the collection goes to mergeSite
// when "CorporateMerge" is on. Returns the refusals' text, one
// refusalFormat text per refused shift.
std::string WalkTransactionImport(IXMLDOMDocument* document, const XMLOptions& options, SHORT stationNumber,
                                  IZovStation* station, const TransactionImport& import);

// Runs import as one unit over both databases (a level of its own on each,
// inside the client's): a failure leaves nothing of it. The list is read
// again either way. A refusal text returned by import is reported with
// 8219; S_OK otherwise.
HRESULT RunTransactionImport(const char16_t* source, dao::Database& station, dao::Database& corporate,
                             dao::Recordset* list, const std::function<std::string()>& import);

}  // namespace zov
