// The fuel delivery writer: one fuel vendor's delivery invoice at a time on
// the station database. It writes the header (tx_invoices of type "F", due
// date and gross or net volume by the vendor), a product line per tank
// delivered into (txd_fuel_delivery, with the tank's extra charges in
// txd_fuel_delivery_taxes), then in any order an additional cost spread
// over the product lines, the sales tax on the products, expenses and
// payments, and the close (its total, and its adjustment row in
// tx_fuel_delivery_adjust). The payables side closes the invoice into a
// shift later.
//
// Plain C++ under "Ledgrin.FuelDelivery" and called directly by the
// fuel-invoice builder; failures are thrown (the database's, InputError for
// amounts that are no number, CodedError for the preconditions).
//
//   FuelDeliveryWriter writer;
//   writer.Open(station, db, version);
//   writer.StartInvoice("D-1", date, "FUELCO", true);
//   writer.PostProductLine(3, 1000, 995, 1.2);
//   writer.FinishInvoice();
//   writer.Close();                    // also what the destructor does
//
// States, changed only through Go, which asserts the transition:
//
//   kClosed  --Open-->                       kOpen
//   kOpen    --StartInvoice-->               kInvoice
//   kInvoice --FinishInvoice, ForgetInvoice-> kOpen
//   kOpen    --Close-->                      kClosed
//
// StartInvoice in kInvoice finishes the open invoice first (kInvoice ->
// kOpen -> kInvoice); Close in kInvoice finishes it too. kClosed: no
// database, no set, invoice id 0. kOpen: the database and the invoice set,
// invoice id 0. kInvoice: also an invoice id other than 0; the Post members
// need it.
//
// Writing members are all or nothing: each writes in a nested level of its
// own inside the caller's, and a failure puts the rows and the running
// totals back (the sales tax's "no products" answer excepted: the rate it
// wrote stays). The running total and the paid total are kept in the
// currency type, without drift.
#pragma once

#include <memory>
#include <string_view>

#include "ledgrin/base/kept_statements.h"
#include "ledgrin/base/money.h"
#include "ledgrin/purchasing/vendor_invoices.h"
#include "platform/com/ptr.h"
#include "platform/dao/dao.h"
#include "station_idl.h"

namespace zov {

class FuelDeliveryWriter {
 public:
  enum class State { kClosed, kOpen, kInvoice };

  FuelDeliveryWriter() = default;
  // Closes as Close does; a failure there is left aside.
  ~FuelDeliveryWriter();
  FuelDeliveryWriter(const FuelDeliveryWriter&) = delete;
  FuelDeliveryWriter& operator=(const FuelDeliveryWriter&) = delete;

  // Opens on the station database db of station (held until Close, so its
  // handles stay valid): the invoice set. Vendors are looked up through a
  // "Ledgrin.Vendors" given version. Needs kClosed; a failure is thrown and
  // leaves the writer closed.
  void Open(IZovStation* station, dao::Database& db, LONG version);
  // Finishes an open invoice (a failure there forgets it), closes the sets,
  // flags the totals for recalculation and releases the vendor object. The
  // writer is closed afterwards, also when the flagging fails (thrown).
  // Nothing when closed.
  void Close();

  State Current() const { return state_; }
  bool IsOpen() const { return state_ != State::kClosed; }
  bool HasInvoice() const { return state_ == State::kInvoice; }
  // The open invoice's id; 0 when none.
  LONG InvoiceId() const { return invoice_.invoiceId; }
  // The running total of the open invoice: product lines, extra charges,
  // additional cost, sales tax and expenses.
  double Total() const { return invoice_.total.ToDouble(); }
  // The database written; needs IsOpen.
  dao::Database& Database() const;

  // Needs IsOpen (8213 "Station not setup." otherwise). Finishes an open
  // invoice first (its failure is thrown and nothing new is written; one
  // whose header a caller's rollback took is only forgotten), then writes
  // the header: the number cut to its column, the day of invoiceDate, the
  // due date and gross or net basis by the vendor (a vendor not found: due
  // on invoiceDate, net), the vendor cut to its column. Returns the id.
  LONG StartInvoice(std::string_view invoiceNum, DATE invoiceDate, std::string_view vendorId, bool printCheck);
  // The Post members need HasInvoice.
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
  // Writes the total and the adjustment row, and ends the invoice. Needs
  // HasInvoice; a failure keeps the invoice open.
  void FinishInvoice();
  // Ends the open invoice in memory only, writing nothing (after a caller's
  // rollback took its rows); nothing without one.
  void ForgetInvoice();

 private:
  // The open invoice, as a failing unit puts it back.
  struct InvoiceState {
    LONG invoiceId = 0;
    Money total;
    Money paid;
    Money additionalCost;  // the invoice's additional cost counted in total
    bool paysOnGross = false;
  };

  // The only way to change state; asserts the transition and the new
  // state's invariants.
  void Go(State next);
  // Runs body in a level of its own: committed when it returns true; when it
  // throws, the level is rolled back, the invoice put back and the sets'
  // edits dropped. keepOnFalse: a body that returns false keeps what it wrote.
  template <class Body>
  bool Unit(Body&& body, bool keepOnFalse = false);
  // The invoice's adjustment row made current in adjust_ (Edit), or a new one
  // started (AddNew with id).
  void EditAdjustment();
  void CloseSets();

  State state_ = State::kClosed;
  ComPtr<IZovStation> station_;
  dao::Database* db_ = nullptr;
  std::unique_ptr<dao::Recordset> invoices_;  // tx_invoices of type "F"
  std::unique_ptr<dao::Recordset> details_;   // txd_fuel_delivery, on first need
  std::unique_ptr<dao::Recordset> charges_;   // txd_fuel_delivery_taxes, on first need
  std::unique_ptr<dao::Recordset> adjust_;    // tx_fuel_delivery_adjust, on first need
  KeptStatements kept_;                       // the header, the payments and the close
  VendorDirectory vendors_;
  InvoiceState invoice_;
};

}  // namespace zov
