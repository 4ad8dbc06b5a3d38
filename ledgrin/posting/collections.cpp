// "Ledgrin.Collections": the members, and the application of money to a
// customer's A/R charges beneath them.
#include "ledgrin/posting/collections.h"

#include <cmath>
#include <cstdlib>

#include "ledgrin/base/db_helpers.h"
#include "ledgrin/base/error_boundary.h"
#include "ledgrin/base/money.h"
#include "ledgrin/base/variant_helpers.h"
#include "ledgrin/calc/calc.h"
#include "ledgrin/masterdata/contact_lists.h"
#include "ledgrin/posting/receivables_level.h"
#include "ledgrin/posting/sale_internal.h"
#include "ledgrin/xmldata/zov_xml.h"

namespace zov {
namespace {

constexpr char16_t kCollectionsSource[] = u"Ledgrin.Collections";

constexpr char kInvoicesSql[] = "SELECT * FROM tx_sales WHERE [type] = 'C'";
constexpr char kCollectionsSql[] = "SELECT * FROM tx_ar_collections";
constexpr char kApplicationsSql[] = "SELECT * FROM txd_ar_collections";
constexpr char kPaymentsSql[] = "SELECT * FROM tx_customer_payments WHERE 1 = 0";
constexpr char kCreditChargeSql[] =
    "SELECT type, stat_no, dttm, code, ar_statement_id, id, cust_id, amount, ref_no FROM tx_ar WHERE 1 = 0";
// A customer's unpaid charges with what was collected on each, oldest first
// (equal dates in the order the charges were written).
constexpr char kUnpaidChargesSql[] =
    "SELECT tx_ar.id, tx_ar.dttm, FIRST(tx_ar.amount) AS Charged, SUM(txd_ar_collections.amount) AS Collected "
    "FROM tx_ar LEFT JOIN txd_ar_collections ON tx_ar.id = txd_ar_collections.charge_id "
    "WHERE tx_ar.type = 'C' AND tx_ar.paid = False AND tx_ar.cust_id = ?";
constexpr char kUnpaidChargesOrder[] = " GROUP BY tx_ar.id, tx_ar.dttm ORDER BY tx_ar.dttm, tx_ar.id";

// Amounts within half a cent of zero count as none.
constexpr double kHalfCent = 0.005;

// A client's amount: a finite number, else refused before anything is written.
double CheckedAmount(double value) { return CheckFinite(value, "Amount"); }

}  // namespace

CCollections::CCollections(IUnknown* outer) : GenericZovSite(outer, kCollectionsSource, IID_IZovCollections) {}

CCollections::~CCollections() {
  // An invoice still open stays open in the database (not into a shift).
  if (invoice_.id != 0 && invoices_) CloseInvoiceWork(false);
  CZovStationData::CloseStation();
}

// ---- Opening and closing ----------------------------------------------------------

HRESULT CCollections::OnOpen(IZovStation*) {
  customers_.Reset();
  invoices_ = StationDatabase()->OpenRecordset(kInvoicesSql, dao::RecordsetType::Dynaset);
  collections_ = CorporateDatabase()->OpenRecordset(kCollectionsSql, dao::RecordsetType::Dynaset);
  applications_ = CorporateDatabase()->OpenRecordset(kApplicationsSql, dao::RecordsetType::Dynaset);
  return S_OK;
}

void CCollections::OnReset() {
  ClearStationNumber();
  invoice_ = InvoiceState{};
}

HRESULT CCollections::Close() {
  HRESULT hr = GuardMember(kCollectionsSource, [&] {
    CloseRecordset(&invoices_);
    CloseRecordset(&collections_);
    CloseRecordset(&applications_);
    if (StationDatabase())
      FlagTotalsForUpdate(*StationDatabase(), kUpdateTotalAssets | kUpdateTotalLiab | kUpdateTotalOverShort);
    return S_OK;
  });
  for (auto* set : {&invoices_, &collections_, &applications_}) set->reset();
  if (customers_) customers_->CloseStation();
  customers_.Reset();
  CZovStationData::Close();
  return hr;
}

IZovCustomers* CCollections::GetCustomers() {
  if (customers_) return customers_.Get();
  ComPtr<IZovCustomers> customers;
  if (FAILED(CreateLedgrinObject(CLSID_ZovCustomers, IID_IZovCustomers, customers.PutVoid())) || !customers)
    return nullptr;
  customers->put_Version(Version());
  if (FAILED(customers->Open(Station()))) return nullptr;
  customers_ = std::move(customers);
  return customers_.Get();
}

// ---- Units of work --------------------------------------------------------------------

HRESULT CCollections::Unit(const std::function<HRESULT()>& body) {
  const InvoiceState saved = invoice_;
  const HRESULT hr = GuardMember(kCollectionsSource, [&] {
    BothDatabasesLevel level(*StationDatabase(), *CorporateDatabase());
    const HRESULT result = body();
    if (SUCCEEDED(result)) level.Commit();
    return result;
  });
  if (FAILED(hr)) {
    invoice_ = saved;
    // Rows taken back may stay listed in the sets they were added through.
    for (auto* set : {&invoices_, &collections_, &applications_}) {
      if (!*set) continue;
      CancelPendingEdit(set->get());
      try {
        (*set)->Requery();
      } catch (const std::exception&) {
      }
    }
  }
  return hr;
}

dao::Recordset& CCollections::InvoiceRow() {
  const Variant params[] = {Variant::FromLong(invoice_.id)};
  if (!invoices_->FindFirst("id = ?", params))
    throw dao::DaoException(dao::kJetNoCurrentRecord, "The collection invoice is gone.");
  return *invoices_;
}

// ---- The charge side ---------------------------------------------------------------------

LONG CCollections::EnsureCollectionRow() {
  if (!invoices_ || !collections_ || invoice_.id == 0 || invoice_.custId.empty()) return 0;
  const Variant params[] = {Variant::FromLong(invoice_.id), Variant::FromLong(StationNumber())};
  if (collections_->FindFirst("collection_id = ? AND site_no = ?", params))
    return VariantToLong(collections_->GetField("id"));
  dao::Recordset& invoice = InvoiceRow();
  const Variant refNo = invoice.GetField("ref_no");
  const Variant checkNo = invoice.GetField("check_no");
  collections_->AddNew();
  const LONG id = VariantToLong(collections_->GetField("id"));
  collections_->SetField("cust_id", Variant::FromString(invoice_.custId));
  collections_->SetField("ref_no", refNo);
  collections_->SetField("check_no", checkNo);
  collections_->SetField("site_no", Variant::FromShort(StationNumber()));
  collections_->SetField("seq_no", Variant::FromLong(0));
  collections_->SetField("collection_id", Variant::FromLong(invoice_.id));
  collections_->Update();
  collections_->SetBookmark(collections_->LastModified());
  return id;
}

void CCollections::ApplyToCharge(LONG collectionRow, LONG chargeId, double x) {
  dao::Database& corp = *CorporateDatabase();
  const Variant key[] = {Variant::FromLong(collectionRow), Variant::FromLong(chargeId)};
  applications_->AddNew();
  applications_->SetField("id", Variant::FromLong(collectionRow));
  applications_->SetField("charge_id", Variant::FromLong(chargeId));
  applications_->SetField("amount", Variant::FromDouble(calc::RoundTo(x, 2)));
  try {
    applications_->Update();
  } catch (const dao::DaoException& e) {
    if (e.jetError() != dao::kJetDuplicateKey) throw;
    // The charge already has money of this collection: the amounts are added.
    applications_->CancelUpdate();
    if (!applications_->FindFirst("id = ? AND charge_id = ?", key)) throw;
    const double before = VariantToDouble(applications_->GetField("amount"));
    applications_->Edit();
    applications_->SetField("amount", Variant::FromDouble(calc::RoundTo(before + x, 2)));
    applications_->Update();
  }
  invoice_.total = calc::RoundTo(invoice_.total + x, 2);

  // Paid exactly when what was collected on the charge is its amount, to the cent.
  const Variant charge[] = {Variant::FromLong(chargeId)};
  const double collected = VariantToDouble(
      LookupSingleValue(corp, "SUM(amount)", "txd_ar_collections", "charge_id = " + std::to_string(chargeId)));
  const double amount = VariantToDouble(LookupSingleValue(corp, "amount", "tx_ar", "id = " + std::to_string(chargeId)));
  const Variant paid[] = {Variant::FromLong(Cents(amount) == Cents(collected) ? -1 : 0), charge[0]};
  corp.Execute("UPDATE tx_ar SET paid = ? WHERE id = ?", paid);
}

std::unique_ptr<dao::Recordset> CCollections::UnpaidChargesQuery(const std::string* reference) {
  std::vector<Variant> params = {Variant::FromString(invoice_.custId)};
  std::string sql = kUnpaidChargesSql;
  if (reference) {
    const std::string first12 = CutToCharacters(*reference, 12);
    params.push_back(Variant::FromString(first12));
    if (GetTableVersion() > 16 && first12.size() < reference->size()) {
      sql += " AND (tx_ar.ref_no = ? OR tx_ar.ref_no = ?)";
      params.push_back(Variant::FromString(*reference));
    } else {
      sql += " AND tx_ar.ref_no = ?";
    }
  }
  sql += kUnpaidChargesOrder;
  return CorporateDatabase()->OpenRecordset(sql, dao::RecordsetType::Snapshot, 0, params);
}

void CCollections::SpreadOverCharges(LONG collectionRow, dao::Recordset& charges, double* remaining) {
  double r = *remaining;
  for (; std::fabs(r) >= kHalfCent && !charges.IsEOF(); charges.MoveNext()) {
    const double o = VariantToDouble(charges.GetField("Charged")) - VariantToDouble(charges.GetField("Collected"));
    if (std::fabs(o) < kHalfCent) continue;
    double applied;
    if (r > 0) {
      applied = o <= r ? o : r;
    } else if (o > 0) {
      applied = r;
    } else {
      applied = o >= r ? o : r;
    }
    ApplyToCharge(collectionRow, VariantToLong(charges.GetField("id")), applied);
    r -= applied;
  }
  *remaining = r;
}

LONG CCollections::AddCreditCharge(const std::string& custId, const std::string& reference) {
  auto charges = CorporateDatabase()->OpenRecordset(kCreditChargeSql, dao::RecordsetType::Dynaset);
  charges->AddNew();
  const LONG id = VariantToLong(charges->GetField("id"));
  charges->SetField("type", Variant::FromString("C"));
  charges->SetField("stat_no", Variant::FromShort(StationNumber()));
  SetTextField(*charges, "cust_id", custId);
  if (!reference.empty()) SetTextField(*charges, "ref_no", reference, GetTableVersion() >= 17 ? 20 : 12);
  charges->SetField("dttm", Variant::FromDate(invoice_.dateIn));
  charges->SetField("amount", Variant::FromDouble(0.0));
  charges->SetField("code", Variant::FromString("L"));
  charges->SetField("ar_statement_id", Variant::FromLong(0));
  charges->Update();
  charges->Close();
  return id;
}

void CCollections::StampCollection(LONG site, LONG collectionId, LONG seq, DATE date, bool isNull) {
  const std::string when = isNull ? std::string("NULL") : JetDateTimeLiteral(DatePart({date}).date);
  const Variant params[] = {Variant::FromLong(seq), Variant::FromLong(site), Variant::FromLong(collectionId)};
  CorporateDatabase()->Execute(
      "UPDATE tx_ar_collections SET dttm = " + when + ", seq_no = ? WHERE site_no = ? AND collection_id = ?", params);
}

// ---- The invoice ---------------------------------------------------------------------------

HRESULT CCollections::CreateInvoice(BSTR RefNo, DATE InvoiceDate, BSTR CustID, BSTR CheckNumber) {
  if (invoice_.id != 0 && invoices_) {
    const HRESULT closed = CloseInvoice(FALSE);
    if (FAILED(closed)) return closed;
  }
  if (!invoices_) return ReportStationNotSetup();
  SYSTEMTIME day{};
  const HRESULT checked = GuardMember(kCollectionsSource, [&] {
    day = SaleDateParts(InvoiceDate, "InvoiceDate");
    return S_OK;
  });
  if (FAILED(checked)) return checked;
  const DATE dateIn = DateFromParts(day.wYear, day.wMonth, day.wDay).date;
  const std::string custId = CutToCharacters(sale::Text(CustID), 10);
  const long check = std::atol(sale::Text(CheckNumber).c_str());
  std::string name;
  if (!custId.empty()) name = ContactDisplayName(GetCustomers(), custId);
  LONG id = 0;
  const HRESULT hr = Unit([&] {
    invoices_->AddNew();
    id = VariantToLong(invoices_->GetField("id"));
    invoices_->SetField("type", Variant::FromString("C"));
    if (check != 0) invoices_->SetField("check_no", Variant::FromLong(check));
    SetTextField(*invoices_, "ref_no", sale::Text(RefNo), GetTableVersion() >= 17 ? 20 : 12);
    invoices_->SetField("date_in", Variant::FromDate(dateIn));
    invoices_->SetField("date_out", Variant::FromDate(dateIn));
    SetTextField(*invoices_, "cust_id", custId);
    SetTextField(*invoices_, "cust_name", name);
    invoices_->SetField("total", Variant::FromDouble(0.0));
    invoices_->Update();
    return S_OK;
  });
  if (FAILED(hr)) return hr;
  invoice_ = InvoiceState{};
  invoice_.id = id;
  invoice_.custId = custId;
  invoice_.dateIn = dateIn;
  return S_OK;
}

HRESULT CCollections::get_ID(LONG* pID) {
  if (!pID) return E_POINTER;
  *pID = invoice_.id;
  return S_OK;
}

HRESULT CCollections::put_ID(LONG newVal) {
  if (invoice_.id != 0 && invoices_) {
    const HRESULT closed = CloseInvoice(FALSE);
    if (FAILED(closed)) return closed;
  }
  if (!invoices_) return ReportStationNotSetup();
  return GuardMember(kCollectionsSource, [&]() -> HRESULT {
    const Variant params[] = {Variant::FromLong(newVal)};
    if (!invoices_->FindFirst("id = ? AND sale_closed_seq_no is null", params))
      return SetComErrorInfoFormat(kCollectionsSource, kErrNotFound, msg::kOpenCollectionInvoiceNotFound,
                                   static_cast<long>(newVal));
    InvoiceState state;
    state.id = newVal;
    state.total = calc::RoundTo(VariantToDouble(invoices_->GetField("total")), 2);
    state.custId = VariantToString(invoices_->GetField("cust_id"));
    state.dateIn = VariantToDate(invoices_->GetField("date_in")).date;
    // The payments are summed in currency, so the total keeps no drift.
    auto payments = StationDatabase()->OpenRecordset("SELECT payment FROM tx_customer_payments WHERE id = ?",
                                                     dao::RecordsetType::ForwardOnly, 0, params);
    for (; !payments->IsEOF(); payments->MoveNext())
      state.payments += Money::Of(VariantToDouble(payments->GetField("payment")));
    payments->Close();
    invoice_ = std::move(state);
    return S_OK;
  });
}

HRESULT CCollections::get_CustID(BSTR* CustID) {
  if (!CustID) return E_POINTER;
  *CustID = nullptr;
  if (!invoices_) return ReportStationNotSetup();
  return GetStringProperty(invoice_.id != 0 ? invoice_.custId : std::string(), CustID);
}

HRESULT CCollections::get_Total(DOUBLE* pTotal) {
  if (!pTotal) return E_POINTER;
  *pTotal = 0;
  if (invoice_.id == 0) return ReportStationNotSetup();
  *pTotal = invoice_.total;
  return S_OK;
}

HRESULT CCollections::TotalInvoice() {
  if (!StationDatabase() || invoice_.id == 0) return ReportStationNotSetup();
  return GuardMember(kCollectionsSource, [&] {
    const LONG row = EnsureCollectionRow();
    const Variant sum =
        LookupSingleValue(*CorporateDatabase(), "SUM(amount)", "txd_ar_collections", "id = " + std::to_string(row));
    invoice_.total = sum.Type() == VT_NULL || sum.Type() == VT_EMPTY ? 0.0 : calc::RoundTo(VariantToDouble(sum), 2);
    return S_OK;
  });
}

HRESULT CCollections::AddPayment(SHORT SalePayID, DOUBLE PayAmount) {
  if (!StationDatabase() || invoice_.id == 0) return ReportStationNotSetup();
  return Unit([&] {
    invoice_.payments += Money::Of(PayAmount, "PayAmount");
    auto payments = StationDatabase()->OpenRecordset(kPaymentsSql, dao::RecordsetType::Dynaset);
    payments->AddNew();
    payments->SetField("id", Variant::FromLong(invoice_.id));
    payments->SetField("pay_id", Variant::FromShort(SalePayID));
    payments->SetField("payment", Variant::FromDouble(PayAmount));
    payments->Update();
    payments->Close();
    return S_OK;
  });
}

HRESULT CCollections::CloseInvoice(BOOL Reserved) {
  if (!invoices_ || invoice_.id == 0) {
    SetComErrorInfoText(kCollectionsSource, msg::kHeaderNotSetup, kErrGeneral);
    return E_POINTER;
  }
  return CloseInvoiceWork(Reserved != 0);
}

HRESULT CCollections::CloseInvoiceWork(bool reserved) {
  const HRESULT hr = Unit([&]() -> HRESULT {
    dao::Recordset& invoice = InvoiceRow();
    invoice.Edit();
    invoice.SetField("total", Variant::FromDouble(invoice_.total));
    // Paid in full to the cent: 0.10 + 0.20 pays an invoice of 0.30.
    if (reserved && Cents(invoice_.payments.ToDouble()) == Cents(invoice_.total)) {
      ComPtr<IZovSequence> sequence;
      HRESULT result = OpenSequenceObject(Station(), Version(), &sequence);
      if (FAILED(result)) return result;
      LONG seq = 0;
      Variant start;
      Bstr column("seq_dttm");
      if (FAILED(result = sequence->get_CurrentSeq(&seq))) return result;
      if (FAILED(result = sequence->GetFieldValue(column.Get(), start.Put()))) return result;
      sequence->CloseStation();
      const OleDateTime day = DatePart(VariantToDate(start));
      invoice.SetField("sale_closed_seq_no", Variant::FromLong(seq));
      StampCollection(StationNumber(), invoice_.id, seq, day.date, !day.valid());
    } else {
      StampCollection(StationNumber(), invoice_.id, 0, 0, true);
    }
    invoice.Update();
    return S_OK;
  });
  if (SUCCEEDED(hr)) invoice_ = InvoiceState{};
  return hr;
}

// ---- Money applied to charges ---------------------------------------------------------------

void CCollections::AddChargeWork(LONG row, LONG chargeId, double amount) {
  if (chargeId != 0) {
    // Money goes only to a charge of the invoice's own customer.
    const Variant params[] = {Variant::FromLong(chargeId), Variant::FromString(invoice_.custId)};
    auto found = CorporateDatabase()->OpenRecordset("SELECT id FROM tx_ar WHERE id = ? AND type = 'C' AND cust_id = ?",
                                                    dao::RecordsetType::ForwardOnly, 0, params);
    const bool exists = !found->IsEOF();
    found->Close();
    if (!exists) {
      char text[96];
      std::snprintf(text, sizeof text, msg::kChargeWithOpenAmountNotFound, std::to_string(chargeId).c_str());
      throw CodedError(kErrChargeNotFound, text);
    }
    ApplyToCharge(row, chargeId, amount);
    return;
  }
  if (std::fabs(amount) < kHalfCent) return;
  double remaining = amount;
  auto charges = UnpaidChargesQuery(nullptr);
  SpreadOverCharges(row, *charges, &remaining);
  charges->Close();
  if (std::fabs(remaining) >= kHalfCent) ApplyToCharge(row, AddCreditCharge(invoice_.custId, ""), remaining);
}

HRESULT CCollections::AddCharge(LONG ChargeID, DOUBLE Amount) {
  if (!CanApply()) return ReportStationNotSetup();
  const HRESULT checked = GuardMember(kCollectionsSource, [&] {
    CheckedAmount(Amount);
    return S_OK;
  });
  if (FAILED(checked)) return checked;
  LONG row = 0;
  const HRESULT made = GuardMember(kCollectionsSource, [&] {
    row = EnsureCollectionRow();
    return S_OK;
  });
  if (FAILED(made) || row == 0) return made;
  return Unit([&] {
    AddChargeWork(row, ChargeID, Amount);
    return S_OK;
  });
}

HRESULT CCollections::AddChargeReferenceNumber(BSTR ReferenceNumber, DOUBLE Amount) {
  if (!CanApply()) return ReportStationNotSetup();
  const HRESULT checked = GuardMember(kCollectionsSource, [&] {
    CheckedAmount(Amount);
    return S_OK;
  });
  if (FAILED(checked)) return checked;
  LONG row = 0;
  const HRESULT made = GuardMember(kCollectionsSource, [&] {
    row = EnsureCollectionRow();
    return S_OK;
  });
  if (FAILED(made) || row == 0 || std::fabs(Amount) < kHalfCent) return made;
  const std::string reference = CutToCharacters(sale::Text(ReferenceNumber), 20);
  return Unit([&]() -> HRESULT {
    double r = Amount;
    {
      auto charges = UnpaidChargesQuery(&reference);
      SpreadOverCharges(row, *charges, &r);
      charges->Close();
    }
    if (std::fabs(r) < kHalfCent) return S_OK;
    if (requireMatch_) {
      char text[160];
      if (r < Amount) {
        std::snprintf(text, sizeof text, msg::kChargeOverpaid, reference.c_str(), r);
        throw CodedError(kErrOverpaid, text);
      }
      std::snprintf(text, sizeof text, msg::kChargeWithOpenAmountNotFound, reference.c_str());
      throw CodedError(kErrChargeNotFound, text);
    }
    IZovCustomers* customers = GetCustomers();
    VARIANT_BOOL found = VARIANT_FALSE, autoLink = VARIANT_FALSE;
    Bstr id(invoice_.custId);
    if (customers && SUCCEEDED(customers->FindID(id.Get(), &found)) && found == VARIANT_TRUE &&
        SUCCEEDED(customers->get_AutoLinkCredits(&autoLink)) && autoLink != VARIANT_FALSE) {
      // The rest goes to the customer's other unpaid charges, oldest first.
      AddChargeWork(row, 0, r);
      return S_OK;
    }
    ApplyToCharge(row, AddCreditCharge(invoice_.custId, reference), r);
    return S_OK;
  });
}

HRESULT CCollections::put_RequireUnpaidReferenceNumberMatch(BOOL newVal) {
  requireMatch_ = newVal != 0;
  return S_OK;
}

HRESULT CCollections::get_RequireUnpaidReferenceNumberMatch(BOOL* Value) {
  if (!Value) return E_POINTER;
  *Value = requireMatch_ ? -1 : 0;
  return S_OK;
}

HRESULT CCollections::get_ChargeAmountOwed(BSTR ReferenceNumber, DOUBLE* Amount) {
  if (!CanApply()) return ReportStationNotSetup();
  if (!Amount) return E_POINTER;
  *Amount = 0;
  const std::string reference = CutToCharacters(sale::Text(ReferenceNumber), 20);
  return GuardMember(kCollectionsSource, [&] {
    Money owed;
    auto charges = UnpaidChargesQuery(&reference);
    for (; !charges->IsEOF(); charges->MoveNext())
      owed += Money::Of(VariantToDouble(charges->GetField("Charged"))) -
              Money::Of(VariantToDouble(charges->GetField("Collected")));
    charges->Close();
    *Amount = owed.ToDouble();
    return S_OK;
  });
}

HRESULT CreateCollections(IUnknown* outer, CUnknown** object) { return CreateObject<CCollections>(outer, object); }

}  // namespace zov
