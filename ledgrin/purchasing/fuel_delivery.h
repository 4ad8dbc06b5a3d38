// "Ledgrin.FuelDelivery" (CFuelDelivery): one fuel vendor's delivery invoice
// at a time. A client creates the invoice (tx_invoices of type "F", due date
// and gross or net volume by the vendor), adds a product line per tank
// delivered into (txd_fuel_delivery, with the tank's extra charges in
// txd_fuel_delivery_taxes), then in any order an additional cost spread over
// the product lines, the sales tax on the products, expenses and payments,
// and closes it (its total, and its adjustment row in
// tx_fuel_delivery_adjust). The payables side closes the invoice into a
// shift later; the XML members write the fuel invoices a shift closed as
// the "FUELDELIVERIES" collection (nothing is read back).
//
// The work is the fuel delivery writer's (fuel_delivery_writer.h), whose
// states the object's are: the members that add to an invoice need one
// open ("Station not setup." otherwise), CloseInvoice too ("Header not
// setup."). CloseStation, a new Open and the release close the writer,
// which finishes an open invoice first.
#pragma once

#include "ledgrin/purchasing/fuel_delivery_writer.h"
#include "ledgrin/station/station_data.h"
#include "ledgrin/xmldata/zov_xml.h"
#include "xmldom_idl.h"
#include "purchasing_idl.h"

namespace zov {

class CFuelDelivery final : public ZovXMLMembers<GenericZovSite<IZovFuelDelivery>> {
 public:
  explicit CFuelDelivery(IUnknown* outer);
  ~CFuelDelivery() override;

  HRESULT STDMETHODCALLTYPE CreateFuelDeliveryInvoice(BSTR InvoiceNum, DATE InvoiceDate, BSTR VendorID,
                                                      BOOL PrintCheck) override;
  HRESULT STDMETHODCALLTYPE get_ID(LONG* pID) override;
  HRESULT STDMETHODCALLTYPE AddExpense(BSTR Account, DOUBLE Amount) override;
  HRESULT STDMETHODCALLTYPE AddAdditionalCost(DOUBLE Amount) override;
  HRESULT STDMETHODCALLTYPE get_Total(DOUBLE* pTotal) override;
  HRESULT STDMETHODCALLTYPE CloseInvoice() override;
  HRESULT STDMETHODCALLTYPE AddPayment(BSTR Account, DOUBLE PayAmount, BSTR CheckNumber) override;
  HRESULT STDMETHODCALLTYPE AddProductPurchase(SHORT Tank, DOUBLE Gross, DOUBLE Net, DOUBLE UnitCost) override;
  HRESULT STDMETHODCALLTYPE AddSalesTax(BSTR Account, DOUBLE Rate) override;
  // The XML members without the IZovXML part; what is put is not read.
  HRESULT STDMETHODCALLTYPE put_XMLText(BSTR Data) override;
  HRESULT STDMETHODCALLTYPE get_XML(IDispatch** Data) override;
  HRESULT STDMETHODCALLTYPE putref_XML(IUnknown* Data) override;

 protected:
  HRESULT OnOpen(IZovStation* station) override;
  void OnReset() override;
  HRESULT Close() override;

 private:
  // Runs body when an invoice is open, "Station not setup." otherwise.
  template <class F>
  HRESULT WithInvoice(F&& body);

  FuelDeliveryWriter writer_;
};

HRESULT CreateFuelDelivery(IUnknown* outer, CUnknown** object);

// Appends "FUELDELIVERIES" under the document's SHIFTDATA: one
// "FUELDELIVERY" per fuel invoice closed in shift seq, in id order.
void AppendFuelDeliveries(dao::Database& db, IXMLDOMDocument* document, LONG seq);

}  // namespace zov
