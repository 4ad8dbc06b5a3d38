// "Ledgrin.Paidouts" (CPaidouts): purchases paid on the spot at the station,
// one at a time. A client opens the object on a station, creates a paid-out,
// adds expenses and liabilities, payments, non-stock lines and item
// purchases, totals the invoice and closes it. Every member is a few lines
// over the paid-out writer (paidout_writer.h), whose states it follows:
//
//   CLOSED  --Open-->                      OPEN     [OnOpen]
//   OPEN    --CreateInvoice, 2, 3-->       INVOICE
//   INVOICE --CloseInvoice-->              OPEN
//   INVOICE --CreateInvoice, 2, 3-->       INVOICE  [the open paid-out finished first]
//   INVOICE --CloseStation, Open, release--> CLOSED [Close: the open paid-out finished first]
//
// The add members need INVOICE ("Station not setup."), CloseInvoice and the
// adjustment type too ("Header not setup."). A finish that fails in Close is
// reported as any failure is (the Close slot's HRESULT and error info), and
// the object closes all the same.
#pragma once

#include <functional>
#include <string>

#include "ledgrin/purchasing/paidout_writer.h"
#include "ledgrin/station/station_data.h"
#include "purchasing_idl.h"

namespace zov {

class CPaidouts final : public GenericZovSite<IZovPaidouts> {
 public:
  explicit CPaidouts(IUnknown* outer);
  ~CPaidouts() override;

  HRESULT STDMETHODCALLTYPE CreateInvoice(BSTR InvoiceNum, DATE InvoiceDate, DATE DueDate, BSTR VendorID,
                                          LONG ReferenceNumber, BOOL PrintCheck, BSTR Remark) override;
  HRESULT STDMETHODCALLTYPE get_ID(LONG* pID) override;
  HRESULT STDMETHODCALLTYPE AddExpense(BSTR Account, DOUBLE Amount) override;
  HRESULT STDMETHODCALLTYPE AddLiability(BSTR Account, DOUBLE Amount) override;
  HRESULT STDMETHODCALLTYPE TotalInvoice() override;
  HRESULT STDMETHODCALLTYPE get_Total(DOUBLE* pTotal) override;
  HRESULT STDMETHODCALLTYPE CloseInvoice(BOOL Reserved) override;
  HRESULT STDMETHODCALLTYPE AddPayment(BSTR Account, DOUBLE PayAmount, BSTR CheckNumber) override;
  HRESULT STDMETHODCALLTYPE AddItemPurchase(BSTR InvID, SHORT PackSize, DOUBLE Qty, DOUBLE Cost) override;
  HRESULT STDMETHODCALLTYPE AddInvItem(BSTR InvID, SHORT PackSize, BSTR UPCCode, SHORT UPCPackSize, DOUBLE List,
                                       DOUBLE Cost, SHORT Dept, SHORT SubDept, BSTR Description) override;
  HRESULT STDMETHODCALLTYPE CreateInvoice2(BSTR InvoiceNum, DATE InvoiceDate, DATE DueDate, BSTR VendorID,
                                           BSTR ReferenceNumber, BOOL PrintCheck, BSTR Remark) override;
  HRESULT STDMETHODCALLTYPE AddNonStock(DOUBLE Qty, DOUBLE Cost, DOUBLE List, SHORT Dept, BSTR Description) override;
  HRESULT STDMETHODCALLTYPE get_Object(BSTR ObjectName, IDispatch** Unknown) override;
  HRESULT STDMETHODCALLTYPE AddNewItemPurchase(BSTR InvID, SHORT PackSize, DOUBLE Qty, DOUBLE Cost) override;
  HRESULT STDMETHODCALLTYPE AddItemAccountPurchase(BSTR InvID, SHORT PackSize, BSTR Account, BSTR Type, DOUBLE Qty,
                                                   DOUBLE Cost) override;
  HRESULT STDMETHODCALLTYPE AddItemPurchase2(BSTR InvID, SHORT PackSize, DOUBLE Qty, DOUBLE Cost,
                                             BSTR LocationID) override;
  HRESULT STDMETHODCALLTYPE CreateInvoice3(BSTR InvoiceNum, DATE InvoiceDate, DATE DueDate, BSTR VendorID,
                                           BSTR ReferenceNumber, BSTR Remark) override;
  HRESULT STDMETHODCALLTYPE get_AdjustmentType(BSTR* Data) override;
  HRESULT STDMETHODCALLTYPE put_AdjustmentType(BSTR Data) override;
  HRESULT STDMETHODCALLTYPE get_ExpandLinkedItems(BOOL* Expand) override;
  HRESULT STDMETHODCALLTYPE put_ExpandLinkedItems(BOOL newVal) override;

 protected:
  HRESULT OnOpen(IZovStation* station) override;
  void OnReset() override;
  HRESULT Close() override;

 private:
  // The members' shared check (an open paid-out) and boundary.
  HRESULT Member(const std::function<void()>& body);
  HRESULT CreateMember(const PaidoutHeader& header);
  HRESULT ItemMember(BSTR InvID, SHORT PackSize, const std::string* account, const std::string* type, double qty,
                     double cost, BSTR location);

  PaidoutWriter writer_;
};

HRESULT CreatePaidouts(IUnknown* outer, CUnknown** object);

}  // namespace zov
