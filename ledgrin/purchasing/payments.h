// "Ledgrin.Payments" (CPayments): vendor payments, one payment invoice at a
// time. A client opens the object on a station, creates a payment invoice
// (tx_payment_invoices of type "A", station database) or makes an open one
// current again by its id, names the A/P transactions it pays with their
// amounts (txd_charge_payments, corporate database), adds the payments
// (tx_payments of type "A") and closes it: the total is written, and when
// the payments equal the charges to the cent both closing shifts of the
// invoice and the pay_dttm of its charge rows take the current shift.
//
// States of the object:
//
//   CLOSED  --Open-->                         OPEN     [OnOpen]
//   OPEN    --CreateInvoice, ID put-->        INVOICE  [CreateInvoice, put_ID]
//   INVOICE --CloseInvoice-->                 OPEN     [FinishInvoice]
//   INVOICE --CreateInvoice, ID put-->        INVOICE  [FinishInvoice, then as from OPEN]
//   INVOICE --CloseStation, Open, release-->  CLOSED   [Close: FinishInvoice first]
//   INVOICE --its header gone (a client's rollback)--> OPEN [EndCurrentInvoice, Close]
//
// Go is the only way to change state and asserts the transition. OPEN and
// INVOICE hold the invoices set; in INVOICE the invoice id is not 0, in the
// others the invoice's state is empty (AssertState). A failure of the end
// in Close is reported as any other; the object closes. An invoice is never left with its
// charges counted but its total unwritten: whatever ends it writes the
// total. The close is one unit over both databases, and the totals are kept
// in the currency type, without drift.
#pragma once

#include <memory>
#include <string>

#include "ledgrin/base/money.h"
#include "ledgrin/purchasing/invoice_phase.h"
#include "ledgrin/station/station_data.h"
#include "purchasing_idl.h"

namespace zov {

class CPayments final : public GenericZovSite<IZovPayments> {
 public:
  explicit CPayments(IUnknown* outer);
  ~CPayments() override;

  HRESULT STDMETHODCALLTYPE CreateInvoice(BSTR InvoiceNumber, DATE InvoiceDate, BSTR VendorID, BSTR RefNum,
                                          BOOL PrintCheck, BSTR Remark) override;
  HRESULT STDMETHODCALLTYPE get_ID(LONG* pID) override;
  HRESULT STDMETHODCALLTYPE AddCharge(LONG APID, DOUBLE Amount) override;
  HRESULT STDMETHODCALLTYPE TotalInvoice() override;
  HRESULT STDMETHODCALLTYPE get_Total(DOUBLE* pTotal) override;
  HRESULT STDMETHODCALLTYPE CloseInvoice(BOOL Reserved) override;
  HRESULT STDMETHODCALLTYPE put_ID(LONG newVal) override;
  HRESULT STDMETHODCALLTYPE get_VendorID(BSTR* VendorID) override;
  HRESULT STDMETHODCALLTYPE AddPayment(BSTR Account, DOUBLE PayAmount) override;

  // ---- The work beneath the members (failures are thrown) ----------------
  bool HasInvoice() const { return phase_ == Phase::kInvoice; }
  // Writes the total of the current invoice and, when its payments equal its
  // charges to the cent, the current shift into its closing columns and the
  // shift's start into its charge rows' pay_dttm; then no invoice is
  // current. When the current shift cannot be read for a paid invoice:
  // with needShift its failure is returned and nothing changes; without,
  // the invoice is written open (its total only) and ends.
  HRESULT FinishInvoice(bool needShift);

 protected:
  HRESULT OnOpen(IZovStation* station) override;
  void OnReset() override;
  HRESULT Close() override;

 private:
  struct InvoiceState {
    LONG invoiceId = 0;
    std::string vendorId;  // as the header stores it
    Money charges;
    Money payments;
  };

  // The states drawn above.
  using Phase = InvoicePhase;
  // The only way to change state: asserts the transition is one drawn
  // above; leaving INVOICE forgets the invoice, and entering it needs its
  // id in state_ first.
  void Go(Phase next);
  // Asserts the invariants of the current state.
  void AssertState() const;

  // Ends a current invoice first (FinishInvoice); one whose header a
  // client's rollback took is only forgotten.
  void EndCurrentInvoice();

  std::unique_ptr<dao::Recordset> invoices_;  // tx_payment_invoices of type "A"
  InvoiceState state_;
  Phase phase_ = Phase::kClosed;
};

HRESULT CreatePayments(IUnknown* outer, CUnknown** object);

}  // namespace zov
