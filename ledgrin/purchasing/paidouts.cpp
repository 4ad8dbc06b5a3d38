// "Ledgrin.Paidouts": members of a few lines over the paid-out writer
// (paidout_writer.h), which does the work.
#include "ledgrin/purchasing/paidouts.h"

#include "ledgrin/base/variant_helpers.h"
#include "ledgrin/purchasing/purchase_internal.h"
#include "ledgrin/xmldata/zov_xml.h"

namespace zov {

using purchase::kPaidoutsSource;

CPaidouts::CPaidouts(IUnknown* outer) : GenericZovSite(outer, kPaidoutsSource, IID_IZovPaidouts) {}

// The release finishes an open paid-out (the Close slot does).
CPaidouts::~CPaidouts() { CZovStationData::CloseStation(); }

// ---- Opening and closing ------------------------------------------------------------

HRESULT CPaidouts::OnOpen(IZovStation* station) {
  writer_.Open(station, Version(), *StationDatabase());
  return S_OK;
}

void CPaidouts::OnReset() { ClearStationNumber(); }

HRESULT CPaidouts::Close() {
  // A finish that fails is reported as any failure is; the object closes all
  // the same.
  const HRESULT finished = GuardMember(kPaidoutsSource, [&] {
    writer_.Close();
    return S_OK;
  });
  const HRESULT flagged = GuardMember(kPaidoutsSource, [&] {
    if (StationDatabase())
      FlagTotalsForUpdate(*StationDatabase(), kUpdateTotalAssets | kUpdateTotalLiab | kUpdateTotalOverShort);
    return S_OK;
  });
  CZovStationData::Close();
  return FAILED(finished) ? finished : flagged;
}

// ---- The members ------------------------------------------------------------------------

HRESULT CPaidouts::Member(const std::function<void()>& body) {
  if (!writer_.HasInvoice()) return ReportStationNotSetup();
  return GuardMember(kPaidoutsSource, [&] {
    body();
    return S_OK;
  });
}

HRESULT CPaidouts::CreateMember(const PaidoutHeader& header) {
  if (!writer_.IsOpen()) return ReportStationNotSetup();
  return GuardMember(kPaidoutsSource, [&] {
    writer_.CreatePaidout(header);
    return S_OK;
  });
}

HRESULT CPaidouts::CreateInvoice(BSTR InvoiceNum, DATE InvoiceDate, DATE DueDate, BSTR VendorID,
                                 LONG ReferenceNumber, BOOL PrintCheck, BSTR Remark) {
  PaidoutHeader header;
  header.invoiceNum = purchase::Text(InvoiceNum);
  header.invoiceDate = InvoiceDate;
  header.dueDate = DueDate;
  header.vendorId = purchase::Text(VendorID);
  header.referenceNumber = ReferenceNumber;
  header.printCheck = PrintCheck != FALSE;
  header.remark = purchase::Text(Remark);
  return CreateMember(header);
}

HRESULT CPaidouts::CreateInvoice2(BSTR InvoiceNum, DATE InvoiceDate, DATE DueDate, BSTR VendorID,
                                  BSTR ReferenceNumber, BOOL PrintCheck, BSTR Remark) {
  PaidoutHeader header;
  header.invoiceNum = purchase::Text(InvoiceNum);
  header.invoiceDate = InvoiceDate;
  header.dueDate = DueDate;
  header.vendorId = purchase::Text(VendorID);
  header.referenceText = purchase::Text(ReferenceNumber);
  header.printCheck = PrintCheck != FALSE;
  header.remark = purchase::Text(Remark);
  return CreateMember(header);
}

HRESULT CPaidouts::CreateInvoice3(BSTR InvoiceNum, DATE InvoiceDate, DATE DueDate, BSTR VendorID,
                                  BSTR ReferenceNumber, BSTR Remark) {
  PaidoutHeader header;
  header.invoiceNum = purchase::Text(InvoiceNum);
  header.invoiceDate = InvoiceDate;
  header.dueDate = DueDate;
  header.vendorId = purchase::Text(VendorID);
  header.referenceText = purchase::Text(ReferenceNumber);
  header.remark = purchase::Text(Remark);
  return CreateMember(header);
}

HRESULT CPaidouts::get_ID(LONG* pID) {
  if (!pID) return E_POINTER;
  *pID = writer_.InvoiceId();
  return S_OK;
}

HRESULT CPaidouts::AddExpense(BSTR Account, DOUBLE Amount) {
  return Member([&] { writer_.PostAccountAmount(purchase::Text(Account), Amount, true); });
}

HRESULT CPaidouts::AddLiability(BSTR Account, DOUBLE Amount) {
  return Member([&] { writer_.PostAccountAmount(purchase::Text(Account), Amount, false); });
}

HRESULT CPaidouts::AddPayment(BSTR Account, DOUBLE PayAmount, BSTR CheckNumber) {
  return Member([&] { writer_.PostPayment(purchase::Text(Account), PayAmount, purchase::Text(CheckNumber)); });
}

HRESULT CPaidouts::AddNonStock(DOUBLE Qty, DOUBLE Cost, DOUBLE List, SHORT Dept, BSTR Description) {
  return Member([&] { writer_.PostNonStock(Qty, Cost, List, Dept, purchase::Text(Description)); });
}

HRESULT CPaidouts::TotalInvoice() {
  return Member([&] { writer_.TotalPaidout(); });
}

HRESULT CPaidouts::get_Total(DOUBLE* pTotal) {
  if (!pTotal) return E_POINTER;
  if (!writer_.HasInvoice()) return ReportStationNotSetup();
  *pTotal = writer_.Total();
  return S_OK;
}

HRESULT CPaidouts::CloseInvoice(BOOL Reserved) {
  if (!writer_.HasInvoice()) return purchase::HeaderNotSetup(kPaidoutsSource);
  return GuardMember(kPaidoutsSource, [&] {
    writer_.FinishPaidout(Reserved != FALSE);
    return S_OK;
  });
}

HRESULT CPaidouts::get_AdjustmentType(BSTR* Data) {
  if (!writer_.HasInvoice()) return purchase::HeaderNotSetup(kPaidoutsSource);
  if (!Data) return E_POINTER;
  *Data = nullptr;
  return GuardMember(kPaidoutsSource, [&] { return GetStringProperty(writer_.AdjustmentType(), Data); });
}

HRESULT CPaidouts::put_AdjustmentType(BSTR Data) {
  if (!writer_.HasInvoice()) return purchase::HeaderNotSetup(kPaidoutsSource);
  return GuardMember(kPaidoutsSource, [&] {
    writer_.SetAdjustmentType(purchase::Text(Data));
    return S_OK;
  });
}

HRESULT CPaidouts::get_ExpandLinkedItems(BOOL* Expand) {
  if (!Expand) return E_POINTER;
  *Expand = writer_.ExpandLinkedItems() ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

HRESULT CPaidouts::put_ExpandLinkedItems(BOOL newVal) {
  writer_.SetExpandLinkedItems(newVal != FALSE);
  return S_OK;
}

// ---- The item purchases -----------------------------------------------------------------

HRESULT CPaidouts::ItemMember(BSTR InvID, SHORT PackSize, const std::string* account, const std::string* type,
                              double qty, double cost, BSTR location) {
  if (!writer_.Inventory()) return ReportStationNotSetup();
  return Member([&] {
    writer_.PostItemPurchase(purchase::Text(InvID), PackSize, account, type, qty, cost, purchase::Text(location));
  });
}

HRESULT CPaidouts::AddItemPurchase(BSTR InvID, SHORT PackSize, DOUBLE Qty, DOUBLE Cost) {
  return ItemMember(InvID, PackSize, nullptr, nullptr, Qty, Cost, nullptr);
}

HRESULT CPaidouts::AddItemPurchase2(BSTR InvID, SHORT PackSize, DOUBLE Qty, DOUBLE Cost, BSTR LocationID) {
  return ItemMember(InvID, PackSize, nullptr, nullptr, Qty, Cost, LocationID);
}

HRESULT CPaidouts::AddItemAccountPurchase(BSTR InvID, SHORT PackSize, BSTR Account, BSTR Type, DOUBLE Qty,
                                          DOUBLE Cost) {
  // A null text is no account (or type); an empty one replaces the item's.
  const std::string account = purchase::Text(Account), type = purchase::Text(Type);
  return ItemMember(InvID, PackSize, Account ? &account : nullptr, Type ? &type : nullptr, Qty, Cost, nullptr);
}

HRESULT CPaidouts::AddNewItemPurchase(BSTR InvID, SHORT PackSize, DOUBLE Qty, DOUBLE Cost) {
  if (!writer_.Inventory()) return ReportStationNotSetup();
  return Member([&] { writer_.PostNewItemPurchase(purchase::Text(InvID), PackSize, Qty, Cost); });
}

HRESULT CPaidouts::AddInvItem(BSTR InvID, SHORT PackSize, BSTR UPCCode, SHORT UPCPackSize, DOUBLE List,
                              DOUBLE Cost, SHORT Dept, SHORT SubDept, BSTR Description) {
  IZovInventory* inventory = writer_.Inventory();
  if (!inventory) return ReportStationNotSetup();
  return inventory->AddInvItem(InvID, PackSize, UPCCode, UPCPackSize, List, Cost, Dept, SubDept, Description);
}

HRESULT CPaidouts::get_Object(BSTR ObjectName, IDispatch** Unknown) {
  if (!Unknown) return E_POINTER;
  *Unknown = nullptr;
  if (FoldedKey(purchase::Text(ObjectName)) != FoldedKey("Ledgrin.Inventory")) return S_OK;
  IZovInventory* inventory = writer_.ShareInventory();
  if (!inventory) return S_OK;
  return inventory->QueryInterface(IID_IZovInventory, reinterpret_cast<void**>(Unknown));
}

HRESULT CreatePaidouts(IUnknown* outer, CUnknown** object) { return CreateObject<CPaidouts>(outer, object); }

}  // namespace zov
