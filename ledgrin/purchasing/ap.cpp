// "Ledgrin.AP": the list, the shift and corporate-merge exports, the import
// of A/P transactions, and the ADD export member.
#include "ledgrin/purchasing/ap.h"

#include <unordered_map>

#include "ledgrin/base/db_helpers.h"
#include "ledgrin/base/error_boundary.h"
#include "ledgrin/base/money.h"
#include "ledgrin/base/shift_replacer.h"
#include "ledgrin/base/variant_helpers.h"
#include "ledgrin/masterdata/contact_lists.h"
#include "ledgrin/posting/transaction_xml.h"
#include "ledgrin/purchasing/add_export.h"
#include "ledgrin/purchasing/payables_rows.h"
#include "ledgrin/purchasing/purchase_internal.h"
#include "ledgrin/xmldata/xml_column_maps.h"
#include "ledgrin/xmldata/zovdata_names.h"

namespace zov {
namespace {

constexpr char16_t kAPSource[] = u"Ledgrin.AP";

constexpr char kListSql[] = "SELECT * FROM tx_ap";
// The site's charges of the shift that a payment invoice pays.
constexpr char kPaidChargesSql[] =
    "SELECT COUNT(txd_charge_payments.ap_id) AS TotalPaidCharges FROM tx_ap INNER JOIN txd_charge_payments ON "
    "tx_ap.id = txd_charge_payments.ap_id WHERE tx_ap.stat_no = ? AND tx_ap.seq_no = ?";
constexpr char kDeleteShiftSql[] = "DELETE FROM tx_ap WHERE stat_no = ? AND seq_no = ?";

// "AP" and "APPAYMENT" items are read by their exact names, the first child
// of a name counting.
TransactionItem ReadItem(IXMLDOMNode* item) { return TransactionItem(item, TransactionItem::Names::kExact); }

}  // namespace

CAP::CAP(IUnknown* outer) : ZovXMLObject(outer, kAPSource, IID_IZovAP) {}

CAP::~CAP() { CZovStationData::CloseStation(); }

HRESULT CAP::OnOpen(IZovStation*) {
  list_ = CorporateDatabase()->OpenRecordset(kListSql, dao::RecordsetType::Dynaset);
  return S_OK;
}

HRESULT CAP::Close() {
  const HRESULT hr = GuardMember(kAPSource, [&] {
    CloseRecordset(&list_);
    return S_OK;
  });
  list_.reset();
  CZovStationData::Close();
  return hr;
}

// ---- The shared XML members -----------------------------------------------------------

// ---- Export ------------------------------------------------------------------------------

void CAP::AppendTransactions(IXMLDOMDocument* document, IXMLDOMNode* apTrans, LONG seq, bool merge) {
  std::vector<Variant> params = {Variant::FromLong(StationNumber())};
  std::string sql = "SELECT * FROM tx_ap WHERE stat_no = ?";
  if (!merge) {
    sql += " AND seq_no = ?";
    params.push_back(Variant::FromLong(seq));
  }
  sql += " ORDER BY id";
  auto rows = CorporateDatabase()->OpenRecordset(sql, dao::RecordsetType::ForwardOnly, 0, params);
  for (; !rows->IsEOF(); rows->MoveNext()) {
    ComPtr<IXMLDOMNode> item = AppendElement(document, apTrans, ZovName(Zd::kAP));
    AppendColumnElements(document, item.Get(), *rows, XMLMapAPInvoice);
  }
  rows->Close();
}

void CAP::AppendChargePayments(IXMLDOMDocument* document, IXMLDOMNode* apTrans) {
  const Variant station[] = {Variant::FromLong(StationNumber())};
  auto rows = CorporateDatabase()->OpenRecordset("SELECT * FROM txd_charge_payments WHERE stat_no = ?",
                                                 dao::RecordsetType::ForwardOnly, 0, station);
  for (; !rows->IsEOF(); rows->MoveNext()) {
    ComPtr<IXMLDOMNode> item = AppendElement(document, apTrans, ZovName(Zd::kAPPAYMENT));
    AppendColumnElements(document, item.Get(), *rows, XMLMapAPPayment);
  }
  rows->Close();
}

HRESULT CAP::get_XML(IDispatch** Data) {
  // The out pointer holds nothing on entry: it is only written.
  if (!Data) return E_POINTER;
  *Data = nullptr;
  if (!list_ || !Station()) return ReportStationNotSetup();
  return GuardMember(kAPSource, [&]() -> HRESULT {
    ComPtr<IXMLDOMDocument> document;
    LONG seq = 0;
    const HRESULT hr = OpenShiftDocument(kAPSource, Station(), Version(), Options(), &document, &seq);
    if (FAILED(hr)) return hr;
    if (XMLOptionBool(Options(), kXmlOptionTotals, true)) {
      const bool merge = XMLOptionBool(Options(), kXmlOptionCorporateMerge, false);
      ComPtr<IXMLDOMNode> apTrans = merge ? AppendSiteCollection(document.Get(), ZovName(Zd::kAPTRANS))
                                          : AppendShiftCollection(document.Get(), ZovName(Zd::kAPTRANS));
      if (apTrans) {
        AppendTransactions(document.Get(), apTrans.Get(), seq, merge);
        if (merge) AppendChargePayments(document.Get(), apTrans.Get());
      }
    }
    return document->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(Data));
  });
}

// ---- Import ------------------------------------------------------------------------------

bool CAP::RemoveImportedShift(LONG site, LONG seq) {
  dao::Database& corp = *CorporateDatabase();
  const Variant shift[] = {Variant::FromLong(site), Variant::FromLong(seq)};
  auto paid = corp.OpenRecordset(kPaidChargesSql, dao::RecordsetType::Snapshot, 0, shift);
  const LONG paidCharges = paid->IsEOF() ? 0 : VariantToLong(paid->GetField("TotalPaidCharges"));
  paid->Close();
  if (paidCharges != 0) return false;
  corp.Execute(kDeleteShiftSql, shift);
  return true;
}

void CAP::ImportCollection(IXMLDOMNode* apTrans, LONG site, DATE start, LONG seq, bool merge) {
  dao::Database& corp = *CorporateDatabase();
  std::unordered_map<LONG, LONG> newIds;  // source id -> new id, when merging
  if (merge) newIds.reserve(10000);
  APTransactionRow row;
  ForEachChildNamed(apTrans, ZovName(Zd::kAP), [&](IXMLDOMNode* item) {
    const TransactionItem values = ReadItem(item);
    row.vendorId = values.Text("VENDORID");
    row.seqDttm = values.Date("DATETIME", start);
    // A shift's rows go under the site and shift that the next import of
    // it deletes by; only a merge keeps what an item says of them.
    const LONG itemSite = values.Long("SITE");
    row.statNo = merge && itemSite != 0 ? itemSite : site;
    row.invoiceId = values.Long("INVOICEID");
    row.invoice = values.Text("INVOICENUM");
    const DATE date = values.Date("DATE", row.seqDttm);
    row.date = purchase::DayOf(date, "DATE");
    row.dueDate = purchase::DayOf(values.Date("DUEDATE", date), "DUEDATE");
    row.total = CheckFinite(values.Double("TOTAL"), "TOTAL");
    row.charges = CheckFinite(values.Double("CHARGES"), "CHARGES");
    // "ACCOUNT" is not read: every transaction is the vendor's A/P.
    const LONG itemSeq = values.Long("SEQ");
    row.seqNo = merge && itemSeq != 0 ? itemSeq : seq;
    const LONG newId = WriteAPTransaction(corp, row);
    const LONG sourceId = values.Long("ID");
    if (merge && sourceId != 0 && newId != 0) newIds[sourceId] = newId;
  });
  if (!merge) return;
  // A payment of a transaction that was not in the collection is dropped.
  ForEachChildNamed(apTrans, ZovName(Zd::kAPPAYMENT), [&](IXMLDOMNode* item) {
    const TransactionItem values = ReadItem(item);
    const LONG apId = values.Long("APID");
    const auto mapped = newIds.find(apId);
    if (apId == 0 || mapped == newIds.end()) return;
    ChargePaymentRow payment;
    const LONG itemSite = values.Long("SITE");
    payment.statNo = itemSite != 0 ? itemSite : site;
    payment.payId = values.Long("INVOICEID");
    payment.apId = mapped->second;
    payment.payDttm = Variant::FromDate(values.Date("DATETIME", start));
    payment.amount = CheckFinite(values.Double("AMOUNT"), "AMOUNT");
    WriteChargePayment(corp, payment);
  });
}

std::string CAP::Import(IXMLDOMDocument* document) {
  TransactionImport import;
  import.collection = ZovName(Zd::kAPTRANS);
  import.refusalFormat = msg::kAPAlreadyImportedAndPaid;
  // A shift in several blocks is removed once, at its first block.
  ShiftReplacer replacer;
  import.replaceShift = [&](const ImportedShift& shift) {
    const OleDateTime start = GetChildDate(shift.shiftData, ZovName(Zd::kSTARTDATETIME), OleDateTime{});
    if (start.date == 0.0) return true;  // a shift without a start is not read
    const auto remove = [&](LONG site, LONG seq) { return RemoveImportedShift(site, seq); };
    if (!replacer.ReplaceOrRefuse(shift.site, shift.seq, remove)) return false;
    ImportCollection(shift.collection, shift.site, start.date, shift.seq, false);
    return true;
  };
  import.mergeSite = [&](LONG site, IXMLDOMNode* apTrans) {
    ImportCollection(apTrans, site, DateFromParts(1980, 1, 1).date, 0, true);
  };
  return WalkTransactionImport(document, Options(), StationNumber(), Station(), import);
}

HRESULT CAP::putref_XML(IUnknown* Data) {
  if (!list_ || !CorporateDatabase()) return ReportStationNotSetup();
  if (!Data) return E_POINTER;
  // Anything but a document imports nothing.
  ComPtr<IXMLDOMDocument> document;
  if (FAILED(Data->QueryInterface(IID_IXMLDOMDocument, document.PutVoid())) || !document) return S_OK;
  return RunTransactionImport(kAPSource, *StationDatabase(), *CorporateDatabase(), list_.get(),
                              [&] { return Import(document.Get()); });
}

// ---- The ADD export file -------------------------------------------------------------------

HRESULT CAP::ExportADD(BSTR Filename, LONG Seq) {
  if (!list_ || !Station()) return ReportStationNotSetup();
  return GuardMember(kAPSource, [&]() -> HRESULT {
    const std::string target = purchase::Text(Filename);
    if (IsFtpTarget(target))
      return ExportADDOverFtp(*CorporateDatabase(), Station(), Version(), StationNumber(), Seq, target);
    return WriteADDFile(*CorporateDatabase(), Station(), Version(), StationNumber(), Seq, target);
  });
}

HRESULT CreateAP(IUnknown* outer, CUnknown** object) { return CreateObject<CAP>(outer, object); }

}  // namespace zov
