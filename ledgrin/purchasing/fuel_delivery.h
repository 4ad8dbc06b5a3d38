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
// States of the object:
//
//   CLOSED  --Open-->                               OPEN     [OnOpen]
//   OPEN    --CreateFuelDeliveryInvoice-->          INVOICE  [StartInvoice]
//   INVOICE --CloseInvoice-->                       OPEN     [FinishInvoice]
//   INVOICE --CreateFuelDeliveryInvoice-->          INVOICE  [FinishInvoice, StartInvoice]
//   INVOICE --CloseStation, Open, the release-->    CLOSED   [Close: FinishInvoice first]
//
// In INVOICE the invoice id is not 0 and the invoice set is open; the add
// members need INVOICE ("Station not setup." otherwise), CloseInvoice too
// ("Header not setup.").
//
// Writing members are all or nothing: each writes in a nested level of its
// own inside the client's, and a failure puts the rows and the running
// totals back (the refusals "No Products for ..." excepted: sales tax keeps
// the rate it wrote, as clients expect). The running total and the paid
// total are kept in the currency type, without drift.
//
// The work beneath the members is plain C++ (StartInvoice, PostProductLine
// and the rest below), which the fuel-invoice builder and the day-data
// import call directly; it throws database failures, InputError for
// amounts that are no number, and CodedError for the preconditions.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "ledgrin/base/money.h"
#include "ledgrin/purchasing/vendor_invoices.h"
#include "ledgrin/station/station_data.h"
#include "ledgrin/xmldata/xml_options.h"
#include "xmldom_idl.h"
#include "purchasing_idl.h"

namespace zov {

class CFuelDelivery final : public GenericZovSite<IZovFuelDelivery> {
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
  HRESULT STDMETHODCALLTYPE get_XMLText(BSTR* Data) override;
  HRESULT STDMETHODCALLTYPE put_XMLText(BSTR Data) override;
  HRESULT STDMETHODCALLTYPE get_XML(IDispatch** Data) override;
  HRESULT STDMETHODCALLTYPE putref_XML(IUnknown* Data) override;
  HRESULT STDMETHODCALLTYPE get_XMLOption(BSTR Option, VARIANT* Value) override;
  HRESULT STDMETHODCALLTYPE put_XMLOption(BSTR Option, VARIANT Value) override;
  HRESULT STDMETHODCALLTYPE ClearXMLOptions() override;

  // ---- The work beneath the members --------------------------------------
  // Open on a station (the invoice set is open).
  bool IsOpen() const { return invoices_ != nullptr; }
  bool HasInvoice() const { return state_.invoiceId != 0; }
  LONG InvoiceId() const { return state_.invoiceId; }
  // The running total: product lines, extra charges, additional cost, sales
  // tax and expenses of the open invoice.
  double Total() const { return state_.total.ToDouble(); }

  // Closes an open invoice first (its failure is thrown and nothing new is
  // written), then writes the header: the number cut to 25 characters, the
  // day of invoiceDate, the due date and gross or net basis by the vendor
  // (a vendor not found: due on invoiceDate, net), the vendor cut to 10.
  // Returns the new invoice's id.
  LONG StartInvoice(std::string_view invoiceNum, DATE invoiceDate, std::string_view vendorId, bool printCheck);
  // A product line of the tank with its extra charges (each RoundTo(rate x
  // base, 2), the base by the charge's calculate_using), in one level.
  void PostProductLine(SHORT tank, double gross, double net, double unitCost);
  // Spreads RoundTo(amount, 2) over the product lines by volume, the
  // rounding remainder on the first line; replaces an earlier additional
  // cost of the invoice (also in the total). False, with nothing written,
  // when the lines' volume is 0.
  bool SpreadAdditionalCost(double amount);
  // Writes the rate to the adjustment row and books RoundTo(rate x the
  // product lines' total, 2) to the account. False when the invoice has no
  // product line (the rate stays written).
  bool PostSalesTax(std::string_view account, double rate);
  void PostExpense(std::string_view account, double amount);
  void PostPayment(std::string_view account, double amount, std::string_view checkNumber);
  // Writes the total and the adjustment row, and ends the invoice.
  void FinishInvoice();
  // Ends the open invoice in memory only, writing nothing (after a caller's
  // rollback took its rows).
  void ForgetInvoice() { state_ = InvoiceState{}; }

 protected:
  HRESULT OnOpen(IZovStation* station) override;
  void OnReset() override;
  HRESULT Close() override;

 private:
  // The open invoice, as a failing member puts it back.
  struct InvoiceState {
    LONG invoiceId = 0;
    Money total;
    Money paid;
    Money additionalCost;  // the invoice's additional cost counted in total
    bool paysOnGross = false;
  };

  // Runs body in a level of its own: committed when it returns true; when it
  // throws, the level is rolled back, the state put back and the sets' edits
  // dropped. keepOnFalse: a body that returns false keeps what it wrote.
  template <class Body>
  bool Unit(Body&& body, bool keepOnFalse = false);
  // The invoice's adjustment row made current in adjust_ (Edit), or a new one
  // started (AddNew with id).
  void EditAdjustment();
  // The closed fuel invoices of a shift under "FUELDELIVERIES".
  void AppendDeliveries(IXMLDOMDocument* document, LONG seq);
  void CloseSets();

  std::unique_ptr<dao::Recordset> invoices_;  // tx_invoices of type "F"
  std::unique_ptr<dao::Recordset> details_;   // txd_fuel_delivery
  std::unique_ptr<dao::Recordset> charges_;   // txd_fuel_delivery_taxes
  std::unique_ptr<dao::Recordset> adjust_;    // tx_fuel_delivery_adjust
  KeptStatements kept_;                       // the header, the payments and the close
  VendorDirectory vendors_;
  InvoiceState state_;
  XMLOptions xmlOptions_;
};

HRESULT CreateFuelDelivery(IUnknown* outer, CUnknown** object);

// A new fuel delivery object of this module with its C++ face, for the
// objects that post through one: *object holds the reference, *local is
// the same object. Fails as a creation by the class factory would.
HRESULT MakeFuelDelivery(ComPtr<IZovFuelDelivery>* object, CFuelDelivery** local);

}  // namespace zov
