// "Ledgrin.Payments": the payment invoice's header, the charges it pays, its
// payments, and the close with the shift's stamps.
#include "ledgrin/purchasing/payments.h"

#include <cmath>
#include <cstdio>

#include "ledgrin/base/db_helpers.h"
#include "ledgrin/base/variant_helpers.h"
#include "ledgrin/base/write_level.h"
#include "ledgrin/posting/receivables_level.h"
#include "ledgrin/purchasing/payables_rows.h"
#include "ledgrin/purchasing/purchase_internal.h"
#include "ledgrin/xmldata/zov_xml.h"

namespace zov {
namespace {

constexpr char16_t kPaymentsSource[] = u"Ledgrin.Payments";

constexpr char kInvoicesSql[] = "SELECT * FROM tx_payment_invoices WHERE [type] = 'A'";
constexpr char kOpenInvoiceSql[] =
    "SELECT id, vendor_id, total FROM tx_payment_invoices WHERE [type] = 'A' AND id = ? AND pay_closed_seq_no "
    "IS NULL";
constexpr char kInsertPaymentSql[] = "INSERT INTO tx_payments (account_no, pymnt, [type], id) VALUES (?, ?, 'A', ?)";
constexpr char kWriteTotalSql[] = "UPDATE tx_payment_invoices SET total = ? WHERE id = ?";
constexpr char kCloseSql[] =
    "UPDATE tx_payment_invoices SET total = ?, pay_closed_seq_no = ?, inv_closed_seq_no = ? WHERE id = ?";
constexpr char kStampChargesSql[] = "UPDATE txd_charge_payments SET pay_dttm = ? WHERE stat_no = ? AND pay_id = ?";

// Column widths of the header.
constexpr int kInvoiceWidth = 25;
constexpr int kVendorWidth = 10;
constexpr int kReferenceWidth = 20;
constexpr int kRemarkWidth = 1024;

long long Cents(const Money& amount) { return std::llround(amount.Stored() * 100.0); }

}  // namespace

CPayments::CPayments(IUnknown* outer) : GenericZovSite(outer, kPaymentsSource, IID_IZovPayments) {}

// The release ends a current invoice (the Close slot does).
CPayments::~CPayments() { CZovStationData::CloseStation(); }

// ---- Opening and closing ------------------------------------------------------------

HRESULT CPayments::OnOpen(IZovStation*) {
  invoices_ = StationDatabase()->OpenRecordset(kInvoicesSql, dao::RecordsetType::Dynaset);
  return S_OK;
}

void CPayments::OnReset() {
  ClearStationNumber();
  state_ = InvoiceState{};
}

HRESULT CPayments::Close() {
  // A current invoice is ended, not dropped: its header would keep a total
  // of 0 that its charge rows do not carry. When that fails (the client
  // rolled the invoice back) there is nothing to end.
  if (HasInvoice() && invoices_) {
    try {
      FinishInvoice(false);
    } catch (const std::exception&) {
      state_ = InvoiceState{};
    }
  }
  const HRESULT hr = GuardMember(kPaymentsSource, [&] {
    CloseRecordset(&invoices_);
    if (StationDatabase())
      FlagTotalsForUpdate(*StationDatabase(), kUpdateTotalAssets | kUpdateTotalLiab | kUpdateTotalOverShort);
    return S_OK;
  });
  invoices_.reset();
  CZovStationData::Close();
  return hr;
}

// ---- The work ---------------------------------------------------------------------------

HRESULT CPayments::FinishInvoice(bool needShift) {
  // Paid to the cent: the invoice closes into the current shift.
  const bool paid = Cents(state_.payments) == Cents(state_.charges);
  LONG seq = 0;
  Variant started;
  bool stamp = false;
  if (paid) {
    ComPtr<IZovSequence> sequence;
    HRESULT hr = OpenSequenceObject(Station(), Version(), &sequence);
    if (SUCCEEDED(hr)) hr = sequence->get_CurrentSeq(&seq);
    Bstr column("seq_dttm");
    if (SUCCEEDED(hr)) hr = sequence->GetFieldValue(column.Get(), started.Put());
    if (sequence) sequence->CloseStation();
    // Without its shift a close leaves the invoice current and unwritten;
    // an invoice that must end is written open, to be closed later.
    if (FAILED(hr) && needShift) return hr;
    stamp = SUCCEEDED(hr);
  }
  const Variant total = Variant::FromDouble(state_.charges.ToDouble());
  const Variant id = Variant::FromLong(state_.invoiceId);
  // The invoice and its charge rows are written together or not at all.
  BothDatabasesLevel level(*StationDatabase(), *CorporateDatabase());
  long changed;
  if (stamp) {
    const Variant values[] = {total, Variant::FromLong(seq), Variant::FromLong(seq), id};
    changed = StationDatabase()->Execute(kCloseSql, values);
    const bool noStart = started.Type() == VT_NULL || started.Type() == VT_EMPTY;
    const Variant charges[] = {noStart ? Variant::Null() : Variant::FromDate(VariantToDate(started).date),
                               Variant::FromLong(StationNumber()), id};
    CorporateDatabase()->Execute(kStampChargesSql, charges);
  } else {
    const Variant values[] = {total, id};
    changed = StationDatabase()->Execute(kWriteTotalSql, values);
  }
  if (changed != 1) throw dao::DaoException(dao::kJetNoCurrentRecord, "The payment invoice is gone.");
  level.Commit();
  state_ = InvoiceState{};
  return S_OK;
}

void CPayments::EndCurrentInvoice() {
  if (!HasInvoice()) return;
  const Variant id[] = {Variant::FromLong(state_.invoiceId)};
  auto row = StationDatabase()->OpenRecordset("SELECT id FROM tx_payment_invoices WHERE id = ?",
                                              dao::RecordsetType::Snapshot, 0, id);
  const bool there = !row->IsEOF();
  row->Close();
  if (there)
    FinishInvoice(false);
  else
    state_ = InvoiceState{};
}

// ---- The members ------------------------------------------------------------------------

HRESULT CPayments::CreateInvoice(BSTR InvoiceNumber, DATE InvoiceDate, BSTR VendorID, BSTR RefNum, BOOL PrintCheck,
                                 BSTR Remark) {
  if (!invoices_) return ReportStationNotSetup();
  return GuardMember(kPaymentsSource, [&] {
    // Refused input leaves the current invoice as it is.
    const DATE day = purchase::DayOf(InvoiceDate, "InvoiceDate");
    EndCurrentInvoice();
    const std::string vendor = purchase::Text(VendorID, kVendorWidth);
    invoices_->AddNew();
    try {
      invoices_->SetField("type", Variant::FromString("A"));
      SetTextField(*invoices_, "invoice", purchase::Text(InvoiceNumber), kInvoiceWidth);
      invoices_->SetField("date", Variant::FromDate(day));
      SetTextField(*invoices_, "vendor_id", vendor, kVendorWidth);
      invoices_->SetField("print_check", Variant::FromShort(static_cast<SHORT>(PrintCheck)));
      SetTextField(*invoices_, "ref_no", purchase::Text(RefNum), kReferenceWidth);
      SetTextField(*invoices_, "remark", purchase::Text(Remark), kRemarkWidth);
      invoices_->SetField("total", Variant::FromDouble(0.0));
      const LONG id = VariantToLong(invoices_->GetField("id"));
      invoices_->Update();
      state_ = InvoiceState{};
      state_.invoiceId = id;
      state_.vendorId = vendor;
    } catch (...) {
      CancelPendingEdit(invoices_.get());
      throw;
    }
  });
}

HRESULT CPayments::get_ID(LONG* pID) {
  if (!pID) return E_POINTER;
  *pID = state_.invoiceId;
  return S_OK;
}

HRESULT CPayments::put_ID(LONG newVal) {
  if (!invoices_) return ReportStationNotSetup();
  return GuardMember(kPaymentsSource, [&] {
    EndCurrentInvoice();
    const Variant id[] = {Variant::FromLong(newVal)};
    auto row = StationDatabase()->OpenRecordset(kOpenInvoiceSql, dao::RecordsetType::Snapshot, 0, id);
    if (row->IsEOF()) {
      char text[128];
      std::snprintf(text, sizeof text, msg::kOpenPaymentInvoiceNotFound, static_cast<long>(newVal));
      throw CodedError(kErrNotFound, text);
    }
    InvoiceState reopened;
    reopened.invoiceId = newVal;
    reopened.vendorId = VariantToString(row->GetField("vendor_id"));
    reopened.charges = Money::Of(VariantToDouble(row->GetField("total")), "The invoice's total");
    row->Close();
    // The payments made before are not counted: the ones added now must
    // cover the whole total for the invoice to close.
    state_ = reopened;
  });
}

HRESULT CPayments::AddCharge(LONG APID, DOUBLE Amount) {
  if (!invoices_ || !HasInvoice()) return ReportStationNotSetup();
  return GuardMember(kPaymentsSource, [&] {
    const Money amount = Money::Of(Amount, "Amount");
    const Money charges = state_.charges + amount;
    WriteChargePayment(*CorporateDatabase(), {StationNumber(), state_.invoiceId, APID, Variant::Null(), Amount});
    state_.charges = charges;
  });
}

HRESULT CPayments::AddPayment(BSTR Account, DOUBLE PayAmount) {
  if (!StationDatabase() || !HasInvoice()) return ReportStationNotSetup();
  return GuardMember(kPaymentsSource, [&] {
    const Money payments = state_.payments + Money::Of(PayAmount, "PayAmount");
    const std::string account = purchase::Text(Account);
    const Variant values[] = {account.empty() ? Variant::Null() : Variant::FromString(account),
                              Variant::FromDouble(PayAmount), Variant::FromLong(state_.invoiceId)};
    StationDatabase()->Execute(kInsertPaymentSql, values);
    state_.payments = payments;
  });
}

HRESULT CPayments::TotalInvoice() {
  if (!StationDatabase() || !HasInvoice()) return ReportStationNotSetup();
  return S_OK;
}

HRESULT CPayments::get_Total(DOUBLE* pTotal) {
  if (!pTotal) return E_POINTER;
  if (!HasInvoice()) return ReportStationNotSetup();
  *pTotal = state_.charges.ToDouble();
  return S_OK;
}

HRESULT CPayments::CloseInvoice(BOOL) {
  if (!invoices_ || !HasInvoice()) return purchase::HeaderNotSetup(kPaymentsSource);
  return GuardMember(kPaymentsSource, [&] { return FinishInvoice(true); });
}

HRESULT CPayments::get_VendorID(BSTR* VendorID) {
  if (!VendorID) return E_POINTER;
  *VendorID = nullptr;
  if (!invoices_) return ReportStationNotSetup();
  return GetStringProperty(HasInvoice() ? state_.vendorId : std::string(), VendorID);
}

HRESULT CreatePayments(IUnknown* outer, CUnknown** object) { return CreateObject<CPayments>(outer, object); }

}  // namespace zov
