// "Ledgrin.FuelDelivery": the members over the fuel delivery writer.
#include "ledgrin/purchasing/fuel_delivery.h"

#include "ledgrin/purchasing/purchase_internal.h"

namespace zov {

using purchase::kFuelDeliverySource;

CFuelDelivery::CFuelDelivery(IUnknown* outer) : ZovXMLMembers(outer, kFuelDeliverySource, IID_IZovFuelDelivery) {}

// The release finishes an open invoice (the Close slot does).
CFuelDelivery::~CFuelDelivery() { CZovStationData::CloseStation(); }

template <class F>
HRESULT CFuelDelivery::WithInvoice(F&& body) {
  if (!writer_.HasInvoice()) return ReportStationNotSetup();
  return GuardMember(kFuelDeliverySource, std::forward<F>(body));
}

// ---- Opening and closing ----------------------------------------------------------

HRESULT CFuelDelivery::OnOpen(IZovStation* station) {
  writer_.Open(station, *StationDatabase(), Version());
  return S_OK;
}

void CFuelDelivery::OnReset() { ClearStationNumber(); }

HRESULT CFuelDelivery::Close() {
  const HRESULT hr = GuardMember(kFuelDeliverySource, [&] {
    writer_.Close();
    return S_OK;
  });
  CZovStationData::Close();
  return hr;
}

// ---- The members ----------------------------------------------------------------------

HRESULT CFuelDelivery::CreateFuelDeliveryInvoice(BSTR InvoiceNum, DATE InvoiceDate, BSTR VendorID,
                                                 BOOL PrintCheck) {
  if (!writer_.IsOpen()) return ReportStationNotSetup();
  return GuardMember(kFuelDeliverySource, [&] {
    writer_.StartInvoice(purchase::Text(InvoiceNum), InvoiceDate, purchase::Text(VendorID), PrintCheck != FALSE);
    return S_OK;
  });
}

HRESULT CFuelDelivery::get_ID(LONG* pID) {
  if (!pID) return E_POINTER;
  *pID = writer_.InvoiceId();
  return S_OK;
}

HRESULT CFuelDelivery::AddExpense(BSTR Account, DOUBLE Amount) {
  return WithInvoice([&] {
    writer_.PostExpense(purchase::Text(Account), Amount);
    return S_OK;
  });
}

HRESULT CFuelDelivery::AddAdditionalCost(DOUBLE Amount) {
  return WithInvoice([&] {
    if (writer_.SpreadAdditionalCost(Amount)) return S_OK;
    SetComErrorInfoText(kFuelDeliverySource, msg::kNoProductsForAdditionalCost, kErrGeneral);
    return E_POINTER;
  });
}

HRESULT CFuelDelivery::get_Total(DOUBLE* pTotal) {
  if (!pTotal) return E_POINTER;
  if (!writer_.HasInvoice()) return ReportStationNotSetup();
  *pTotal = writer_.Total();
  return S_OK;
}

HRESULT CFuelDelivery::CloseInvoice() {
  if (!writer_.HasInvoice()) return purchase::HeaderNotSetup(kFuelDeliverySource);
  return GuardMember(kFuelDeliverySource, [&] {
    writer_.FinishInvoice();
    return S_OK;
  });
}

HRESULT CFuelDelivery::AddPayment(BSTR Account, DOUBLE PayAmount, BSTR CheckNumber) {
  return WithInvoice([&] {
    writer_.PostPayment(purchase::Text(Account), PayAmount, purchase::Text(CheckNumber));
    return S_OK;
  });
}

HRESULT CFuelDelivery::AddProductPurchase(SHORT Tank, DOUBLE Gross, DOUBLE Net, DOUBLE UnitCost) {
  return WithInvoice([&] {
    writer_.PostProductLine(Tank, Gross, Net, UnitCost);
    return S_OK;
  });
}

HRESULT CFuelDelivery::AddSalesTax(BSTR Account, DOUBLE Rate) {
  return WithInvoice([&] {
    if (writer_.PostSalesTax(purchase::Text(Account), Rate)) return S_OK;
    SetComErrorInfoText(kFuelDeliverySource, msg::kNoProductsForSalesTax, kErrGeneral);
    return E_POINTER;
  });
}

HRESULT CreateFuelDelivery(IUnknown* outer, CUnknown** object) {
  return CreateObject<CFuelDelivery>(outer, object);
}

}  // namespace zov
