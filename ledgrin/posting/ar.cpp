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
#include "ledgrin/base/shift_replacer.h"
#include "ledgrin/base/variant_helpers.h"
#include "ledgrin/masterdata/contact_lists.h"
#include "ledgrin/posting/transaction_xml.h"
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
// a later child of the same name wins.
TransactionItem ReadItem(IXMLDOMNode* item) { return TransactionItem(item, TransactionItem::Names::kAnyCase); }

// "STATEMENTID": Null when missing.
Variant StatementOf(const TransactionItem& values) {
  return values.Has("STATEMENTID") ? Variant::FromLong(values.Long("STATEMENTID")) : Variant::Null();
}

Variant TextValue(std::string_view text, size_t width) {
  return text.empty() ? Variant::Null() : Variant::FromString(CutToCharacters(text, width));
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
    AppendColumnElements(document, item.Get(), *charges, XMLMapARTransaction);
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
    AppendColumnElements(document, item.Get(), *collections, XMLMapARPayment);
    // The collection's own site travels with it, so a merge keeps it.
    AppendLongElement(document, item.Get(), "SITE", VariantToLong(collections->GetField("site_no")));
    const Variant id[] = {collections->GetField("id")};
    for (bool found = applications->FindFirst("id = ?", id); found; found = applications->FindNext("id = ?", id)) {
      ComPtr<IXMLDOMNode> payment = AppendElement(document, item.Get(), "PAYMENT");
      AppendColumnElements(document, payment.Get(), *applications, XMLMapARChargePayment);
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
    AppendColumnElements(document, item.Get(), *invoices, XMLMapARCollection);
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
    const HRESULT hr = OpenShiftDocument(kARSource, Station(), Version(), Options(), &document, &seq);
    if (FAILED(hr)) return hr;
    if (XMLOptionBool(Options(), kXmlOptionTotals, true)) {
      const bool merge = XMLOptionBool(Options(), kXmlOptionCorporateMerge, false);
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
  const auto seqOf = [&](const TransactionItem& values) {
    const LONG seq = values.Long("SEQ");
    return elementSeq && seq != 0 ? seq : shift;
  };
  ForEachChildNamed(arTrans, "AR", [&](IXMLDOMNode* item) {
    const TransactionItem values = ReadItem(item);
    const std::string type = values.Text("TYPE");
    const std::string custId = values.Text("CUSTID");
    if (type.empty() || custId.empty()) return;
    const LONG itemSite = values.Long("SITE") != 0 ? values.Long("SITE") : site;
    const DATE date = values.Date("DATETIME", defaultDate);
    if (type == "P") {
      ImportPayment(itemSite, custId, date, values.Double("TOTAL"), values.Text("REFNUMBER"), seqOf(values),
                    StatementOf(values), values.Long("COLLECTIONID"), values.Long("CHECKNUMBER"));
      return;
    }
    ARChargeRow row;
    row.type = type;
    row.statNo = itemSite;
    row.custId = custId;
    row.dttm = date;
    row.amount = values.Double("TOTAL");
    row.refNo = values.Text("REFNUMBER");
    row.discount = values.Double("DISCOUNT");
    row.poNumber = values.Text("PONUMBER");
    row.vehicleId = values.Text("VEHICLEID");
    row.odometer = values.Long("ODOMETER");
    row.code = values.Text("CODE");
    row.qty = static_cast<SHORT>(values.Long("QTY"));
    row.description = values.Text("DESCRIPTION");
    row.eosSeq = seqOf(values);
    row.statementId = StatementOf(values);
    row.cardNumber = values.Text("CARDNUMBER");
    const std::string paid = values.Text("PAID");
    row.paid = !paid.empty() && std::toupper(static_cast<unsigned char>(paid[0])) == 'T';
    const LONG newId = WriteCharge(row);
    const LONG oldId = values.Long("ID");
    if (merge && oldId != 0 && newId != 0) chargeIds[oldId] = newId;
  });
  if (merge) {
    ForEachChildNamed(arTrans, "ARCOLLECTION", [&](IXMLDOMNode* item) {
      const TransactionItem values = ReadItem(item);
      ARCollectionRow row;
      row.custId = values.Text("CUSTID");
      row.refNo = values.Text("REFNUMBER");
      row.statementId = StatementOf(values);
      // Older documents carry no "SITE": the collection is the sender's.
      row.siteNo = values.Long("SITE") != 0 ? values.Long("SITE") : site;
      row.dttm = values.Date("DATETIME", defaultDate);
      row.seqNo = seqOf(values);
      row.collectionId = values.Long("COLLECTIONID");
      row.checkNo = values.Long("CHECKNUMBER");
      const LONG collectionRow = WriteCollection(row);
      if (collectionRow == 0) return;
      ForEachChildNamed(item, "PAYMENT", [&](IXMLDOMNode* payment) {
        const TransactionItem applied = ReadItem(payment);
        const LONG chargeId = applied.Long("CHARGEID");
        const auto mapped = chargeIds.find(chargeId);
        if (chargeId == 0 || mapped == chargeIds.end()) return;  // a charge not in the document
        WriteApplication(collectionRow, mapped->second, applied.Double("TOTAL"));
      });
    });
  }
  FlagTotalsForUpdate(*StationDatabase(), kUpdateTotalAssets | kUpdateTotalOverShort);
}

std::string CAR::Import(IXMLDOMDocument* document) {
  const bool corpImport = XMLOptionBool(Options(), kXmlOptionCorpImport, false);
  const DATE mergeDate = DateFromParts(1980, 1, 1).date;
  TransactionImport import;
  import.collection = ZovName(Zd::kARTRANS);
  import.refusalFormat = msg::kARAlreadyImportedAndPaid;
  // A shift in several blocks is removed once, at its first block.
  ShiftReplacer replacer;
  import.replaceShift = [&](const ImportedShift& shift) {
    const auto remove = [&](LONG site, LONG seq) { return RemoveImportedShift(site, seq); };
    if (!replacer.ReplaceOrRefuse(shift.site, shift.seq, remove)) return false;
    const OleDateTime start = GetChildDate(shift.shiftData, ZovName(Zd::kSTARTDATETIME), OleDateTime{});
    ImportTransactions(shift.collection, shift.site, start.date, shift.seq, corpImport, false);
    return true;
  };
  import.mergeSite = [&](LONG site, IXMLDOMNode* arTrans) {
    ImportTransactions(arTrans, site, mergeDate, 0, true, true);
  };
  return WalkTransactionImport(document, Options(), StationNumber(), Station(), import);
}

HRESULT CAR::putref_XML(IUnknown* Data) {
  if (!list_ || !CorporateDatabase()) return ReportStationNotSetup();
  if (!Data) return E_POINTER;
  ComPtr<IXMLDOMDocument> document;
  if (FAILED(Data->QueryInterface(IID_IXMLDOMDocument, document.PutVoid())) || !document) return E_NOINTERFACE;
  return RunTransactionImport(kARSource, *StationDatabase(), *CorporateDatabase(), list_.get(),
                              [&] { return Import(document.Get()); });
}

HRESULT CreateAR(IUnknown* outer, CUnknown** object) { return CreateObject<CAR>(outer, object); }

}  // namespace zov
