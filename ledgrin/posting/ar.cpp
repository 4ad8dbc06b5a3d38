// "Ledgrin.AR": the list, the shift and corporate-merge exports, and the
// import of A/R transactions with its row writers.
#include "ledgrin/posting/ar.h"

#include <sqlite3.h>

#include <cctype>
#include <cstdio>
#include <map>

#include "ledgrin/base/db_helpers.h"
#include "ledgrin/base/error_boundary.h"
#include "ledgrin/base/list_finds.h"
#include "ledgrin/base/variant_helpers.h"
#include "ledgrin/masterdata/contact_lists.h"
#include "ledgrin/posting/receivables_level.h"
#include "ledgrin/xmldata/xml_column_maps.h"
#include "ledgrin/xmldata/xml_document.h"
#include "ledgrin/xmldata/xml_process.h"

namespace zov {
namespace {

constexpr char16_t kARSource[] = u"Ledgrin.AR";

constexpr char kListSql[] = "SELECT * FROM tx_ar WHERE type = 'C'";
constexpr char kInsertCharge[] =
    "INSERT INTO tx_ar (type, stat_no, cust_id, dttm, amount, ref_no, discount, po_number, ve_id, odometer, code, "
    "qty, description, eos_seq, ar_statement_id, card_number, paid) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
constexpr char kInsertCollection[] =
    "INSERT INTO tx_ar_collections (cust_id, ref_no, ar_statement_id, site_no, dttm, seq_no, collection_id, "
    "check_no) VALUES (?, ?, ?, ?, ?, ?, ?, ?)";
constexpr char kInsertApplication[] = "INSERT INTO txd_ar_collections (id, charge_id, amount) VALUES (?, ?, ?)";

// The site's charges of the shift that a collection of another site or
// shift has paid (this station's own collections count too: their money was
// taken here and must not vanish with a re-import).
constexpr char kPaidElsewhereSql[] =
    "SELECT COUNT(tx_ar.id) AS NumPayments FROM tx_ar WHERE tx_ar.type = 'C' AND stat_no = ? AND eos_seq = ? "
    "AND EXISTS (SELECT tx_ar_collections.id FROM tx_ar_collections INNER JOIN txd_ar_collections "
    "ON tx_ar_collections.id = txd_ar_collections.id WHERE txd_ar_collections.charge_id = tx_ar.id "
    "AND NOT (tx_ar_collections.seq_no = ? AND tx_ar_collections.site_no = ?))";

// A/R "AR" and "ARCOLLECTION" items are read by name without regard to case;
// a later child of the same name wins. Names are kept upper-cased.
using ItemValues = std::vector<std::pair<std::string, std::string>>;

ItemValues ReadItem(IXMLDOMNode* item) {
  ItemValues values;
  values.reserve(20);
  ComPtr<IXMLDOMNode> child;
  item->get_firstChild(child.Put());
  while (child) {
    Bstr name;
    child->get_nodeName(name.Put());
    // Elements only: text, comments and the like are named "#...".
    if (name.Get() && name.Get()[0] != u'#') {
      Bstr text;
      child->get_text(text.Put());
      std::string key = name.Utf8();
      for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      values.emplace_back(std::move(key), text.Utf8());
    }
    ComPtr<IXMLDOMNode> next;
    child->get_nextSibling(next.Put());
    child = std::move(next);
  }
  return values;
}

std::string TextOf(const ItemValues& values, const char* name) {
  for (auto it = values.rbegin(); it != values.rend(); ++it)
    if (it->first == name) return it->second;
  return {};
}
bool Has(const ItemValues& values, const char* name) { return !TextOf(values, name).empty(); }
double DoubleOf(const ItemValues& values, const char* name) {
  const std::string text = TextOf(values, name);
  return text.empty() ? 0.0 : VariantToDouble(Variant::FromString(text));
}
LONG LongOf(const ItemValues& values, const char* name) {
  const std::string text = TextOf(values, name);
  return text.empty() ? 0 : VariantToLong(Variant::FromString(text));
}
DATE DateOf(const ItemValues& values, const char* name, DATE defaultDate) {
  const std::string text = TextOf(values, name);
  if (text.empty()) return defaultDate;
  const OleDateTime date = VariantToDate(Variant::FromString(text));
  return date.valid() ? date.date : defaultDate;
}
// "STATEMENTID": Null when missing.
Variant StatementOf(const ItemValues& values) {
  return Has(values, "STATEMENTID") ? Variant::FromLong(LongOf(values, "STATEMENTID")) : Variant::Null();
}

Variant TextValue(std::string_view text, size_t width) {
  return text.empty() ? Variant::Null() : Variant::FromString(CutToCharacters(text, width));
}

// The items named name under parent, in document order.
template <class F>
void ForEachChild(IXMLDOMNode* parent, const char* name, F&& f) {
  for (ComPtr<IXMLDOMNode> item = SelectChild(parent, name); item; item = NextSiblingNamed(item.Get(), name))
    f(item.Get());
}

// One element per map row of the current row; a Null value is written as an
// empty element, so every element of an item is there.
void AppendAllFields(IXMLDOMDocument* document, IXMLDOMNode* parent, dao::Recordset& rs, XMLColumnMap map) {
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

}  // namespace

CAR::CAR(IUnknown* outer) : ZovXMLObject(outer, kARSource, IID_IZovAR) {}

CAR::~CAR() { CZovStationData::CloseStation(); }

HRESULT CAR::OnOpen(IZovStation*) {
  list_ = CorporateDatabase()->OpenRecordset(kListSql, dao::RecordsetType::Dynaset);
  return S_OK;
}

HRESULT CAR::Close() {
  const HRESULT hr = GuardMember(kARSource, [&] {
    CloseRecordset(&list_);
    return S_OK;
  });
  list_.reset();
  CZovStationData::Close();
  return hr;
}

// ---- The shared XML members -----------------------------------------------------------

HRESULT CAR::get_XMLText(BSTR* Data) { return GetXMLTextOf(this, Data); }
HRESULT CAR::put_XMLText(BSTR Data) { return PutXMLTextOf(this, kARSource, Data); }
HRESULT CAR::get_XMLOption(BSTR Option, VARIANT* Value) { return GetXMLOptionMember(options_, Option, Value); }
HRESULT CAR::put_XMLOption(BSTR Option, VARIANT Value) { return PutXMLOptionMember(options_, Option, Value); }
HRESULT CAR::ClearXMLOptions() { return options_.Clear(); }

// ---- Export ------------------------------------------------------------------------------

void CAR::AppendCharges(IXMLDOMDocument* document, IXMLDOMNode* arTrans, LONG seq, bool merge) {
  std::vector<Variant> params = {Variant::FromLong(StationNumber())};
  std::string sql = "SELECT * FROM tx_ar WHERE type = 'C' AND stat_no = ?";
  if (!merge) {
    sql += " AND eos_seq = ?";
    params.push_back(Variant::FromLong(seq));
  }
  sql += " ORDER BY id";
  auto charges = CorporateDatabase()->OpenRecordset(sql, dao::RecordsetType::ForwardOnly, 0, params);
  for (; !charges->IsEOF(); charges->MoveNext()) {
    ComPtr<IXMLDOMNode> item = AppendElement(document, arTrans, ZovName(Zd::kAR));
    AppendAllFields(document, item.Get(), *charges, XMLMapARTransaction);
  }
  charges->Close();
}

void CAR::AppendCollections(IXMLDOMDocument* document, IXMLDOMNode* arTrans) {
  dao::Database& corp = *CorporateDatabase();
  auto collections = corp.OpenRecordset("SELECT * FROM tx_ar_collections ORDER BY id", dao::RecordsetType::Snapshot);
  auto applications =
      corp.OpenRecordset("SELECT * FROM txd_ar_collections ORDER BY id, charge_id", dao::RecordsetType::Snapshot);
  for (; !collections->IsEOF(); collections->MoveNext()) {
    ComPtr<IXMLDOMNode> item = CreateTextElement(document, ZovName(Zd::kARCOLLECTION), "");
    AppendAllFields(document, item.Get(), *collections, XMLMapARPayment);
    // The collection's own site travels with it, so a merge keeps it.
    AppendLongElement(document, item.Get(), "SITE", VariantToLong(collections->GetField("site_no")));
    const Variant id[] = {collections->GetField("id")};
    for (bool found = applications->FindFirst("id = ?", id); found; found = applications->FindNext("id = ?", id)) {
      ComPtr<IXMLDOMNode> payment = AppendElement(document, item.Get(), "PAYMENT");
      AppendAllFields(document, payment.Get(), *applications, XMLMapARChargePayment);
    }
    ComPtr<IXMLDOMNode> appended;
    if (FAILED(arTrans->appendChild(item.Get(), appended.Put())))
      throw ComError(E_FAIL, "", "The collection could not be appended.");
  }
  collections->Close();
  applications->Close();
}

void CAR::AppendPayments(IXMLDOMDocument* document, IXMLDOMNode* arTrans, LONG seq) {
  const Variant params[] = {Variant::FromLong(seq)};
  auto invoices = StationDatabase()->OpenRecordset(
      "SELECT id, cust_id, date_in, total, ref_no, sale_closed_seq_no, check_no FROM tx_sales "
      "WHERE sale_closed_seq_no = ? AND tx_sales.type = 'C' ORDER BY id",
      dao::RecordsetType::ForwardOnly, 0, params);
  for (; !invoices->IsEOF(); invoices->MoveNext()) {
    ComPtr<IXMLDOMNode> item = AppendElement(document, arTrans, ZovName(Zd::kAR));
    AppendTextElement(document, item.Get(), ZovName(Zd::kTYPE), "P");
    AppendAllFields(document, item.Get(), *invoices, XMLMapARCollection);
    AppendTextElement(document, item.Get(), "PRINTED", "FALSE");
    AppendTextElement(document, item.Get(), ZovName(Zd::kCODE), "N");
  }
  invoices->Close();
}

HRESULT CAR::get_XML(IDispatch** Data) {
  // The out pointer holds nothing on entry: it is only written.
  if (!Data) return E_POINTER;
  *Data = nullptr;
  if (!list_ || !Station()) return ReportStationNotSetup();
  return GuardMember(kARSource, [&]() -> HRESULT {
    ComPtr<IXMLDOMDocument> document;
    LONG seq = 0;
    const HRESULT hr = OpenShiftDocument(kARSource, Station(), Version(), options_, &document, &seq);
    if (FAILED(hr)) return hr;
    if (XMLOptionBool(options_, kXmlOptionTotals, true)) {
      const bool merge = XMLOptionBool(options_, kXmlOptionCorporateMerge, false);
      ComPtr<IXMLDOMNode> arTrans = merge ? AppendSiteCollection(document.Get(), ZovName(Zd::kARTRANS))
                                          : AppendShiftCollection(document.Get(), ZovName(Zd::kARTRANS));
      if (arTrans) {
        AppendCharges(document.Get(), arTrans.Get(), seq, merge);
        if (merge)
          AppendCollections(document.Get(), arTrans.Get());
        else
          AppendPayments(document.Get(), arTrans.Get(), seq);
      }
    }
    return document->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(Data));
  });
}

// ---- Import ------------------------------------------------------------------------------

LONG CAR::WriteCharge(const ARChargeRow& row) {
  const int refWidth = GetTableVersion() >= 17 ? 20 : 12;
  const Variant values[] = {
      TextValue(row.type, 1),
      Variant::FromShort(static_cast<SHORT>(row.statNo)),
      TextValue(row.custId, 10),
      Variant::FromDate(row.dttm),
      Variant::FromDouble(row.amount),
      TextValue(row.refNo, refWidth),
      Variant::FromDouble(row.discount),
      TextValue(row.poNumber, 20),
      TextValue(row.vehicleId, 10),
      Variant::FromLong(row.odometer),
      TextValue(row.code, 1),
      Variant::FromShort(row.qty),
      TextValue(row.description, 35),
      Variant::FromLong(row.eosSeq),
      row.statementId,
      GetTableVersion() > 7 ? TextValue(row.cardNumber, 20) : Variant::Null(),
      Variant::FromShort(row.paid ? -1 : 0),
  };
  dao::Database& corp = *CorporateDatabase();
  corp.Execute(kInsertCharge, values);
  return static_cast<LONG>(sqlite3_last_insert_rowid(corp.Handle()));
}

LONG CAR::WriteCollection(const ARCollectionRow& row) {
  const Variant values[] = {
      TextValue(row.custId, 10),
      TextValue(row.refNo, GetTableVersion() >= 17 ? 20 : 12),
      row.statementId,
      Variant::FromShort(static_cast<SHORT>(row.siteNo)),
      Variant::FromDate(row.dttm),
      Variant::FromLong(row.seqNo),
      Variant::FromLong(row.collectionId),
      row.checkNo != 0 ? Variant::FromLong(row.checkNo) : Variant::Null(),
  };
  dao::Database& corp = *CorporateDatabase();
  corp.Execute(kInsertCollection, values);
  return static_cast<LONG>(sqlite3_last_insert_rowid(corp.Handle()));
}

void CAR::WriteApplication(LONG collectionRow, LONG chargeId, double amount) {
  const Variant values[] = {Variant::FromLong(collectionRow), Variant::FromLong(chargeId), Variant::FromDouble(amount)};
  CorporateDatabase()->Execute(kInsertApplication, values);
}

void CAR::ImportPayment(LONG site, const std::string& custId, DATE date, double total, const std::string& refNo,
                        LONG shift, const Variant& statementId, LONG collectionId, LONG checkNo) {
  ARChargeRow charge;
  charge.type = "C";
  charge.statNo = site;
  charge.custId = custId;
  charge.dttm = date;
  charge.refNo = refNo;
  charge.code = "L";
  charge.eosSeq = shift;
  charge.statementId = Variant::FromLong(0);
  const LONG chargeId = WriteCharge(charge);
  ARCollectionRow collection;
  collection.custId = custId;
  collection.refNo = refNo;
  collection.statementId = statementId;
  collection.siteNo = site;
  collection.dttm = date;
  collection.seqNo = shift;
  collection.collectionId = collectionId;
  collection.checkNo = checkNo;
  WriteApplication(WriteCollection(collection), chargeId, total);
}

bool CAR::RemoveImportedShift(LONG site, LONG shift) {
  dao::Database& corp = *CorporateDatabase();
  const Variant count[] = {Variant::FromLong(site), Variant::FromLong(shift), Variant::FromLong(shift),
                           Variant::FromLong(site)};
  auto paid = corp.OpenRecordset(kPaidElsewhereSql, dao::RecordsetType::Snapshot, 0, count);
  const LONG paidElsewhere = paid->IsEOF() ? 0 : VariantToLong(paid->GetField("NumPayments"));
  paid->Close();
  if (paidElsewhere > 0) return false;
  const Variant charges[] = {Variant::FromLong(site), Variant::FromLong(shift)};
  corp.Execute("DELETE FROM tx_ar WHERE type = 'C' AND stat_no = ? AND eos_seq = ?", charges);
  const Variant collections[] = {Variant::FromLong(shift), Variant::FromLong(site)};
  corp.Execute(
      "DELETE FROM txd_ar_collections WHERE EXISTS (SELECT tx_ar_collections.id FROM tx_ar_collections "
      "WHERE tx_ar_collections.id = txd_ar_collections.id AND seq_no = ? AND site_no = ?)",
      collections);
  corp.Execute("DELETE FROM tx_ar_collections WHERE seq_no = ? AND site_no = ?", collections);
  return true;
}

void CAR::ImportTransactions(IXMLDOMNode* arTrans, LONG site, DATE defaultDate, LONG shift, bool elementSeq,
                             bool merge) {
  std::unordered_map<LONG, LONG> chargeIds;  // old charge id -> new, when merging
  if (merge) chargeIds.reserve(10000);
  const auto seqOf = [&](const ItemValues& values) {
    const LONG seq = LongOf(values, "SEQ");
    return elementSeq && seq != 0 ? seq : shift;
  };
  ForEachChild(arTrans, "AR", [&](IXMLDOMNode* item) {
    const ItemValues values = ReadItem(item);
    const std::string type = TextOf(values, "TYPE");
    const std::string custId = TextOf(values, "CUSTID");
    if (type.empty() || custId.empty()) return;
    const LONG itemSite = LongOf(values, "SITE") != 0 ? LongOf(values, "SITE") : site;
    const DATE date = DateOf(values, "DATETIME", defaultDate);
    if (type == "P") {
      ImportPayment(itemSite, custId, date, DoubleOf(values, "TOTAL"), TextOf(values, "REFNUMBER"), seqOf(values),
                    StatementOf(values), LongOf(values, "COLLECTIONID"), LongOf(values, "CHECKNUMBER"));
      return;
    }
    ARChargeRow row;
    row.type = type;
    row.statNo = itemSite;
    row.custId = custId;
    row.dttm = date;
    row.amount = DoubleOf(values, "TOTAL");
    row.refNo = TextOf(values, "REFNUMBER");
    row.discount = DoubleOf(values, "DISCOUNT");
    row.poNumber = TextOf(values, "PONUMBER");
    row.vehicleId = TextOf(values, "VEHICLEID");
    row.odometer = LongOf(values, "ODOMETER");
    row.code = TextOf(values, "CODE");
    row.qty = static_cast<SHORT>(LongOf(values, "QTY"));
    row.description = TextOf(values, "DESCRIPTION");
    row.eosSeq = seqOf(values);
    row.statementId = StatementOf(values);
    row.cardNumber = TextOf(values, "CARDNUMBER");
    const std::string paid = TextOf(values, "PAID");
    row.paid = !paid.empty() && std::toupper(static_cast<unsigned char>(paid[0])) == 'T';
    const LONG newId = WriteCharge(row);
    const LONG oldId = LongOf(values, "ID");
    if (merge && oldId != 0 && newId != 0) chargeIds[oldId] = newId;
  });
  if (merge) {
    ForEachChild(arTrans, "ARCOLLECTION", [&](IXMLDOMNode* item) {
      const ItemValues values = ReadItem(item);
      ARCollectionRow row;
      row.custId = TextOf(values, "CUSTID");
      row.refNo = TextOf(values, "REFNUMBER");
      row.statementId = StatementOf(values);
      // Older documents carry no "SITE": the collection is the sender's.
      row.siteNo = LongOf(values, "SITE") != 0 ? LongOf(values, "SITE") : site;
      row.dttm = DateOf(values, "DATETIME", defaultDate);
      row.seqNo = seqOf(values);
      row.collectionId = LongOf(values, "COLLECTIONID");
      row.checkNo = LongOf(values, "CHECKNUMBER");
      const LONG collectionRow = WriteCollection(row);
      if (collectionRow == 0) return;
      ForEachChild(item, "PAYMENT", [&](IXMLDOMNode* payment) {
        const ItemValues applied = ReadItem(payment);
        const LONG chargeId = LongOf(applied, "CHARGEID");
        const auto mapped = chargeIds.find(chargeId);
        if (chargeId == 0 || mapped == chargeIds.end()) return;  // a charge not in the document
        WriteApplication(collectionRow, mapped->second, DoubleOf(applied, "TOTAL"));
      });
    });
  }
  FlagTotalsForUpdate(*StationDatabase(), kUpdateTotalAssets | kUpdateTotalOverShort);
}

void CAR::Import(IXMLDOMDocument* document, std::string* refused) {
  const bool corpImport = XMLOptionBool(options_, kXmlOptionCorpImport, false);
  const bool corporateMerge = XMLOptionBool(options_, kXmlOptionCorporateMerge, false);
  const DATE mergeDate = DateFromParts(1980, 1, 1).date;
  for (ComPtr<IXMLDOMNode> siteData = DocumentSiteData(document); siteData;
       siteData = NextSiblingNamed(siteData.Get(), ZovName(Zd::kSITEDATA))) {
    const LONG site = GetChildLong(siteData.Get(), ZovName(Zd::kSITE));
    if (site > 0 && (corpImport || site == StationNumber())) {
      for (ComPtr<IXMLDOMNode> shiftData = FindShiftData(siteData.Get()); shiftData;
           shiftData = NextSiblingNamed(shiftData.Get(), ZovName(Zd::kSHIFTDATA))) {
        const LONG shift = corpImport ? GetChildLong(shiftData.Get(), ZovName(Zd::kSEQ))
                                      : SeqForShiftStart(shiftData.Get(), Station());
        ComPtr<IXMLDOMNode> start = SelectChild(shiftData.Get(), ZovName(Zd::kSTARTDATETIME));
        ComPtr<IXMLDOMNode> arTrans = SelectChild(shiftData.Get(), ZovName(Zd::kARTRANS));
        if (!start || shift <= 0 || !arTrans) continue;
        if (!RemoveImportedShift(site, shift)) {
          char text[160];
          std::snprintf(text, sizeof text, msg::kARAlreadyImportedAndPaid, static_cast<int>(site),
                        static_cast<int>(shift));
          *refused += text;
          continue;
        }
        const OleDateTime startDate = GetChildDate(shiftData.Get(), ZovName(Zd::kSTARTDATETIME), OleDateTime{});
        ImportTransactions(arTrans.Get(), site, startDate.date, shift, corpImport, false);
      }
      continue;
    }
    if (!corporateMerge) continue;
    ComPtr<IXMLDOMNode> arTrans = SelectChild(siteData.Get(), ZovName(Zd::kARTRANS));
    if (arTrans) ImportTransactions(arTrans.Get(), site, mergeDate, 0, true, true);
  }
}

HRESULT CAR::putref_XML(IUnknown* Data) {
  if (!list_ || !CorporateDatabase()) return ReportStationNotSetup();
  if (!Data) return E_POINTER;
  ComPtr<IXMLDOMDocument> document;
  if (FAILED(Data->QueryInterface(IID_IXMLDOMDocument, document.PutVoid())) || !document) return E_NOINTERFACE;
  std::string refused;
  const HRESULT hr = GuardMember(kARSource, [&]() -> HRESULT {
    BothDatabasesLevel level(*StationDatabase(), *CorporateDatabase());
    Import(document.Get(), &refused);
    level.Commit();
    return S_OK;
  });
  try {
    list_->Requery();
  } catch (const std::exception&) {
  }
  if (FAILED(hr)) return hr;
  if (!refused.empty()) return SetComErrorInfoText(kARSource, refused, kErrAlreadyImportedAndPaid);
  return S_OK;
}

HRESULT CreateAR(IUnknown* outer, CUnknown** object) { return CreateObject<CAR>(outer, object); }

}  // namespace zov
