// "Ledgrin.Collections": A/R collection invoices. A client opens one
// invoice at a time (a tx_sales row of type "C" in the station database),
// applies a customer's money to the customer's open A/R charges (a given
// charge, the oldest unpaid ones, or those of a reference number, credits
// included), records the payments, totals the invoice and closes it,
// optionally into the station's current shift. The charge side (tx_ar,
// tx_ar_collections, txd_ar_collections) lives in the corporate database,
// which is the station database when the station has none of its own.
//
// Every writing member is one unit over both databases: a nested level on
// each, inside whatever the client has open; a failure rolls both back and
// puts the invoice's totals back as they were. Only the collection row that
// ties an invoice to its applications is written outside (it may stay).
#pragma once

#include <memory>
#include <string>

#include "ledgrin/base/money.h"
#include "ledgrin/station/station_data.h"
#include "masterdata_idl.h"
#include "posting_idl.h"

namespace zov {

class CCollections final : public GenericZovSite<IZovCollections> {
 public:
  explicit CCollections(IUnknown* outer);
  ~CCollections() override;

  HRESULT STDMETHODCALLTYPE CreateInvoice(BSTR RefNo, DATE InvoiceDate, BSTR CustID, BSTR CheckNumber) override;
  HRESULT STDMETHODCALLTYPE get_ID(LONG* pID) override;
  HRESULT STDMETHODCALLTYPE AddCharge(LONG ChargeID, DOUBLE Amount) override;
  HRESULT STDMETHODCALLTYPE TotalInvoice() override;
  HRESULT STDMETHODCALLTYPE get_Total(DOUBLE* pTotal) override;
  HRESULT STDMETHODCALLTYPE CloseInvoice(BOOL Reserved) override;
  HRESULT STDMETHODCALLTYPE put_ID(LONG newVal) override;
  HRESULT STDMETHODCALLTYPE get_CustID(BSTR* CustID) override;
  HRESULT STDMETHODCALLTYPE AddPayment(SHORT SalePayID, DOUBLE PayAmount) override;
  HRESULT STDMETHODCALLTYPE AddChargeReferenceNumber(BSTR ReferenceNumber, DOUBLE Amount) override;
  HRESULT STDMETHODCALLTYPE put_RequireUnpaidReferenceNumberMatch(BOOL newVal) override;
  HRESULT STDMETHODCALLTYPE get_RequireUnpaidReferenceNumberMatch(BOOL* Value) override;
  HRESULT STDMETHODCALLTYPE get_ChargeAmountOwed(BSTR ReferenceNumber, DOUBLE* Amount) override;

  // ---- The work beneath the members (database failures and refusals are
  // thrown) -------------------------------------------------------------------
  // The collection row of the open invoice at this station, added when there
  // is none; 0 without the sets, an open invoice or a customer.
  LONG EnsureCollectionRow();
  // Applies x (stored rounded to cents) to the charge: a second application
  // to the same charge in one collection adds to the first. Raises the
  // invoice total and recomputes the charge's paid flag (-1 exactly when
  // what was collected on it equals its amount in cents).
  void ApplyToCharge(LONG collectionRow, LONG chargeId, double x);
  // Applies *remaining to the open amounts of the charges the query gave,
  // oldest first (credits raise what is left for later charges); *remaining
  // is what is left.
  void SpreadOverCharges(LONG collectionRow, dao::Recordset& charges, double* remaining);
  // A new charge of amount 0, code "L", for the customer (with the reference
  // when not empty), dated as the invoice; its id.
  LONG AddCreditCharge(const std::string& custId, const std::string& reference);
  // The customer's unpaid charges (id, dttm, Charged, Collected), oldest
  // first; with a reference (already cut to 20), those whose ref_no is its
  // first 12 characters or, from TableVersion 17 with 13 or more, the whole.
  std::unique_ptr<dao::Recordset> UnpaidChargesQuery(const std::string* reference);
  // Stamps the collection row of (site, collection id) with the shift and the
  // day (Null for date 0 with isNull).
  void StampCollection(LONG site, LONG collectionId, LONG seq, DATE date, bool isNull);
  // The customers object, created and opened on the station at first need;
  // null when that fails.
  IZovCustomers* GetCustomers();

 protected:
  HRESULT OnOpen(IZovStation* station) override;
  void OnReset() override;
  HRESULT Close() override;

 private:
  // What a failed unit puts back.
  struct InvoiceState {
    LONG id = 0;
    std::string custId;
    DATE dateIn = 0;
    double total = 0;  // the applied amounts, rounded to cents
    Money payments;    // the payments taken, without drift
  };

  // Runs body as one unit over both databases (see the head of the file).
  HRESULT Unit(const std::function<HRESULT()>& body);
  // The open invoice's row made current in the invoice set (3021 when gone).
  dao::Recordset& InvoiceRow();
  // The members that apply money: the sets and an open invoice.
  bool CanApply() const { return collections_ && applications_ && invoice_.id != 0; }
  // AddCharge's work inside a unit.
  void AddChargeWork(LONG row, LONG chargeId, double amount);
  // CloseInvoice's work; the state is cleared only when it succeeds.
  HRESULT CloseInvoiceWork(bool reserved);

  std::unique_ptr<dao::Recordset> invoices_;      // tx_sales of type "C"
  std::unique_ptr<dao::Recordset> collections_;   // tx_ar_collections
  std::unique_ptr<dao::Recordset> applications_;  // txd_ar_collections
  ComPtr<IZovCustomers> customers_;
  InvoiceState invoice_;
  bool requireMatch_ = false;
};

HRESULT CreateCollections(IUnknown* outer, CUnknown** object);

}  // namespace zov
