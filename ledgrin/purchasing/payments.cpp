// "Ledgrin.Payments": the payment invoice's header, the charges it pays, its
// payments, and the close with the shift's stamps.
#include "ledgrin/purchasing/payments.h"

#include <cassert>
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

// The remark's column has no width: it is kept to 1024 characters.
constexpr int kRemarkWidth = 1024;


}  // namespace

CPayments::CPayments(IUnknown* outer) : GenericZovSite(outer, kPaymentsSource, IID_IZovPayments) {}

// The release ends a current invoice (the Close slot does).
CPayments::~CPayments() { CZovStationData::CloseStation(); }

// ---- Opening and closing ------------------------------------------------------------

HRESULT CPayments::OnOpen(IZovStation*) {
  invoices_ = StationDatabase()->OpenRecordset(kInvoicesSql, dao::RecordsetType::Dynaset);
  Go(Phase::kOpen);
  return S_OK;
}

void CPayments::OnReset() {
  ClearStationNumber();
  Go(Phase::kClosed);
}

HRESULT CPayments::Close() {
  // A current invoice is ended, not dropped: its header would keep a total
  // of 0 that its charge rows do not carry. One the client rolled back is
  // only forgotten; an end that fails is reported, and the object closes
  // all the same.
  HRESULT ended = S_OK;
  if (HasInvoice()) {
    ended = GuardMember(kPaymentsSource, [&] {
      EndCurrentInvoice();
      return S_OK;
    });
    if (HasInvoice()) Go(Phase::kOpen);
  }
  const HRESULT hr = GuardMember(kPaymentsSource, [&] {
    CloseRecordset(&invoices_);
    if (StationDatabase())
      FlagTotalsForUpdate(*StationDatabase(), kUpdateTotalAssets | kUpdateTotalLiab | kUpdateTotalOverShort);
    return S_OK;
  });
  invoices_.reset();
  CZovStationData::Close();
  Go(Phase::kClosed);
  return FAILED(ended) ? ended : hr;
}

// ---- The states -------------------------------------------------------------------------

void CPayments::Go(Phase next) {
  // CLOSED is reached from anywhere (Open and CloseStation reset first);
  // otherwise only the arrows drawn in the header.
  assert(IsInvoicePhaseArrow(phase_, next) && "a payment invoice state change that is not drawn");
  if (next != Phase::kInvoice) state_ = InvoiceState{};
  phase_ = next;
  AssertState();
}

void CPayments::AssertState() const {
  assert((phase_ == Phase::kInvoice) == (state_.invoiceId != 0) && "INVOICE, and only INVOICE, has an invoice");
  assert((phase_ == Phase::kClosed || invoices_) && "OPEN and INVOICE hold the invoices set");
}

// ---- The work ---------------------------------------------------------------------------

HRESULT CPayments::FinishInvoice(bool needShift) {
  assert(HasInvoice() && "only a current invoice is finished");
  AssertState();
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
  Go(Phase::kOpen);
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
    Go(Phase::kOpen);
}

// ---- The members ------------------------------------------------------------------------

HRESULT CPayments::CreateInvoice(BSTR InvoiceNumber, DATE InvoiceDate, BSTR VendorID, BSTR RefNum, BOOL PrintCheck,
                                 BSTR Remark) {
  if (!invoices_) return ReportStationNotSetup();
  return GuardMember(kPaymentsSource, [&] {
    // Refused input leaves the current invoice as it is.
    const DATE day = purchase::DayOf(InvoiceDate, "InvoiceDate");
    EndCurrentInvoice();
    // The vendor id is cut to its column before it is kept.
    const std::string vendor = CutToField(*invoices_, "vendor_id", purchase::Text(VendorID));
    invoices_->AddNew();
    try {
      invoices_->SetField("type", Variant::FromString("A"));
      SetTextField(*invoices_, "invoice", purchase::Text(InvoiceNumber));
      invoices_->SetField("date", Variant::FromDate(day));
      SetTextField(*invoices_, "vendor_id", vendor);
      invoices_->SetField("print_check", Variant::FromShort(static_cast<SHORT>(PrintCheck)));
      SetTextField(*invoices_, "ref_no", purchase::Text(RefNum));
      SetTextField(*invoices_, "remark", purchase::Text(Remark), kRemarkWidth);
      invoices_->SetField("total", Variant::FromDouble(0.0));
      const LONG id = VariantToLong(invoices_->GetField("id"));
      invoices_->Update();
      state_.invoiceId = id;
      state_.vendorId = vendor;
      Go(Phase::kInvoice);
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
    Go(Phase::kInvoice);
  });
}

HRESULT CPayments::AddCharge(LONG APID, DOUBLE Amount) {
  if (!HasInvoice()) return ReportStationNotSetup();
  return GuardMember(kPaymentsSource, [&] {
    const Money amount = Money::Of(Amount, "Amount");
    const Money charges = state_.charges + amount;
    WriteChargePayment(*CorporateDatabase(), {StationNumber(), state_.invoiceId, APID, Variant::Null(), Amount});
    state_.charges = charges;
  });
}

HRESULT CPayments::AddPayment(BSTR Account, DOUBLE PayAmount) {
  if (!HasInvoice()) return ReportStationNotSetup();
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
  if (!HasInvoice()) return ReportStationNotSetup();
  return S_OK;
}

HRESULT CPayments::get_Total(DOUBLE* pTotal) {
  if (!pTotal) return E_POINTER;
  if (!HasInvoice()) return ReportStationNotSetup();
  *pTotal = state_.charges.ToDouble();
  return S_OK;
}

HRESULT CPayments::CloseInvoice(BOOL) {
  if (!HasInvoice()) return purchase::HeaderNotSetup(kPaymentsSource);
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
