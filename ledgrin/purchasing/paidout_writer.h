// The paid-out writer: the work of "Ledgrin.Paidouts" in plain C++, which
// the object's members and the Marlix day-data import call. It posts
// paid-outs (tx_invoices of type "P") one at a time on a station: the
// header, expenses and liabilities (account rows), payments, non-stock lines
// and item purchases (tx_purchases_line_items, kits optionally bought as
// their components), the total (the department and expense account rows
// from its lines, calc::PostPaidoutAccounts) and the close: the total, and
// the closing shifts when it is paid in full and has no purchase lines.
//
// States:
//
//   CLOSED  --Open-->                          OPEN     [Open]
//   OPEN    --a header-->                      INVOICE  [CreatePaidout]
//   INVOICE --the close-->                     OPEN     [FinishPaidout]
//   INVOICE --a header-->                      INVOICE  [FinishPaidout(false), then as from OPEN]
//   INVOICE --its header gone (a client's rollback)--> OPEN [CreatePaidout, Close]
//   OPEN, INVOICE --Close-->                   CLOSED   [Close: FinishPaidout(false) first]
//
// Go is the only way to change state and asserts the transition. OPEN and
// INVOICE hold the invoices set; in INVOICE the invoice id is not 0, in the
// others the paid-out's state is empty (AssertState); the work on a paid-out
// asserts INVOICE, which its callers check first.
//
// Each unit of work is all or nothing: several rows go in a nested level of
// their own inside the client's (an expense's account row and line, a kit's
// component lines), and a failure puts the rows, the running totals and the
// next line id back. Totals are kept in the currency type, without drift,
// and a paid-out counts as paid in full when its payments equal its total to
// the cent. Failures are thrown: database failures, InputError for amounts
// that are no number, and CodedError with the program's code for the
// refusals (an unknown item 8195, a failed expansion 8207).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ledgrin/base/db_helpers.h"
#include "ledgrin/base/kept_statements.h"
#include "ledgrin/base/money.h"
#include "ledgrin/masterdata/linked_item_expander.h"
#include "ledgrin/purchasing/invoice_phase.h"
#include "ledgrin/purchasing/vendor_invoices.h"
#include "masterdata_idl.h"
#include "purchasing_idl.h"

namespace zov {

// The margin of a purchase line, in percent of its list price: 0 for a list
// of 0, else (1 - cost / list) x 100 held to -100 .. 100, RoundTo 2 places.
// PaidoutMargin(1.50, 2.00) is 25.
double PaidoutMargin(double cost, double list);

// One paid-out header as PaidoutWriter::CreatePaidout writes it.
struct PaidoutHeader {
  std::string invoiceNum;  // cut to 25
  DATE invoiceDate = 0;    // its day is written
  DATE dueDate = 0;        // its day is written
  std::string vendorId;    // cut to 10
  // ref_no: a number (0: not written), or a text (cut to 20; empty: Null).
  std::optional<LONG> referenceNumber;
  std::string referenceText;
  // print_check as given; unset: the vendor's (not written for a vendor
  // that is not found).
  std::optional<bool> printCheck;
  std::string remark;  // written when not empty
};

// One purchase line as PaidoutWriter::WritePurchaseLine writes it.
struct PurchaseLineRow {
  LONG lineId = 0;  // 0: the invoice's next line id, which then grows
  std::string type;
  std::string invId;
  SHORT packSize = 0;
  double qty = 0;
  double list = 0;
  LONG dept = 0;
  LONG subdept = 0;
  std::string description;
  std::string vendorItem;  // Null when empty
  std::string location;    // Null when empty
  double cost = 0;
  std::string change;  // the cost-change mark; not written when empty or a blank
};

class PaidoutWriter {
 public:
  PaidoutWriter() = default;
  // Releases what it holds without finishing a paid-out: the owner closes
  // it first.
  ~PaidoutWriter();
  PaidoutWriter(const PaidoutWriter&) = delete;
  PaidoutWriter& operator=(const PaidoutWriter&) = delete;

  // CLOSED -> OPEN on the station's database db; the station (for its
  // inventory, vendors and shifts) and version are borrowed until Close.
  void Open(IZovStation* station, LONG version, dao::Database& db);
  // -> CLOSED: an open paid-out is finished first (FinishPaidout(false); one
  // whose header a client's rollback took is only forgotten), then the sets
  // and objects are released; the finish's failure is thrown after that.
  void Close();

  bool IsOpen() const { return phase_ != Phase::kClosed; }
  bool HasInvoice() const { return phase_ == Phase::kInvoice; }
  LONG InvoiceId() const { return state_.invoiceId; }
  // The sum of the amounts added to the open paid-out.
  double Total() const { return state_.total.ToDouble(); }
  bool HasPurchaseLines() const { return state_.hasPurchaseLines; }

  // Finishes an open paid-out first (FinishPaidout(false); its failure is
  // thrown and nothing new is written), then writes the header; its id.
  LONG CreatePaidout(const PaidoutHeader& header);
  // Adds amount to the paid-out's row of the account and, for an expense,
  // to its expense line ("E", inv_id and description the account): a first
  // expense writes the line with qty 1 and cost amount; a later one rewrites
  // it with qty 1, cost and ex_cost its ex_cost + amount, list and margin 0.
  void PostAccountAmount(std::string_view account, double amount, bool expense);
  void PostPayment(std::string_view account, double amount, std::string_view checkNumber);
  // Appends a line of the open paid-out: ex_cost = RoundTo(qty x cost, 2),
  // margin = PaidoutMargin(cost, list), texts cut to their columns; returns
  // ex_cost. Does not add to the total.
  double WritePurchaseLine(const PurchaseLineRow& line);
  // A non-stock line ("N", "NON STOCK"), its ex_cost added to the total.
  void PostNonStock(double qty, double cost, double list, SHORT dept, std::string_view description);
  // An item bought: found by UPC, then by id (8195 when neither finds it);
  // account and type replace the item's department and inventory type when
  // given; with ExpandLinkedItems a kit is bought as its components of
  // inventory type "I". The line (or the lines) and the total, all or none.
  void PostItemPurchase(std::string_view invId, SHORT packSize, const std::string* account, const std::string* type,
                        double qty, double cost, std::string_view location);
  // A just-added item bought: one line marked "*", never expanded.
  void PostNewItemPurchase(std::string_view invId, SHORT packSize, double qty, double cost);
  // The department and expense account rows from the lines, as
  // calc::PostPaidoutAccounts writes them (nothing without purchase lines).
  void TotalPaidout();
  // Writes the total and the closing shifts (the current shift when reserved,
  // paid to the cent and without purchase lines; Null otherwise) and ends
  // the paid-out.
  void FinishPaidout(bool reserved);


  // The adjustment type of the open paid-out's header, and its change.
  std::string AdjustmentType();
  void SetAdjustmentType(std::string_view type);
  // With it set, a kit is bought as its components.
  bool ExpandLinkedItems() const { return expandLinkedItems_; }
  void SetExpandLinkedItems(bool expand) { expandLinkedItems_ = expand; }
  // The inventory object, made and opened on first use; null when it
  // cannot be (CLOSED).
  IZovInventory* Inventory();
  // The inventory object for a client, null when none was made: from then
  // on the purchases find their items through it, since the client may read
  // its current item.
  IZovInventory* ShareInventory();

 private:
  // The states drawn in the header.
  using Phase = InvoicePhase;
  // The only way to change state: asserts the transition is one drawn
  // in the header; leaving INVOICE forgets the paid-out, and entering it needs its
  // id in state_ first.
  void Go(Phase next);
  // Asserts the invariants of the current state.
  void AssertState() const;
  // Asserts INVOICE, which the work on the open paid-out relies on.
  void AssertInvoice() const;
  // Forgets an open paid-out whose header a client's rollback took; true
  // when there was one and it is still there (to be finished).
  bool InvoiceStillThere();

  // The open paid-out, as a failing unit puts it back.
  struct PaidoutState {
    LONG invoiceId = 0;
    std::string vendorId;  // as the header stores it
    LONG nextLine = 1;
    Money total;
    Money payments;
    bool hasPurchaseLines = false;
  };
  // What a purchase reads of the item it found.
  struct FoundItem {
    std::string id;
    SHORT packSize = 0;
    std::string department;
    LONG subdepartment = 0;
    std::string description;
    double unitList = 0;
    double unitCost = 0;
    std::string invType;
    std::string vendorItem;
  };

  // How many rows a unit writes: one row is written or not by itself;
  // several go in a level of their own.
  enum class Rows { kOne, kSeveral };
  // Runs body as one unit (a level of its own for several rows); when it
  // throws, the level is rolled back, the state put back and the sets'
  // edits dropped, and it rethrows.
  void Unit(Rows rows, const std::function<void()>& body);
  IZovInventoryLinks* Links();
  // Finds the item by UPC, then by id, and reads it (the vendor item of the
  // open paid-out's vendor included); 8195 when neither finds it.
  FoundItem FindItem(std::string_view id, SHORT packSize);
  // Reads the first item of sql's key and pack size (and its vendor item)
  // into item; false when there is none.
  bool ReadItem(const char* sql, std::string_view key, SHORT packSize, FoundItem* item);
  // The components of a kit bought with ExpandLinkedItems, written on the
  // line ids after master; false when the item is bought as itself.
  bool ExpandLinkedPurchase(const FoundItem& item, double qty, LONG master);

  IZovStation* station_ = nullptr;  // borrowed from the owner, as its Version
  LONG version_ = 0;
  dao::Database* db_ = nullptr;  // the station database
  std::unique_ptr<dao::Recordset> invoices_;  // tx_invoices of type "P"
  KeptStatements kept_;                       // the statements run for every paid-out
  TextWidths lineWidths_;                     // of tx_purchases_line_items, cut to on every line
  ComPtr<IZovInventory> inventory_;
  ComPtr<IZovInventoryLinks> links_;
  VendorDirectory vendors_;
  PaidoutState state_;
  Phase phase_ = Phase::kClosed;
  bool expandLinkedItems_ = false;
  bool inventoryOpen_ = false;    // the inventory object opened on the station
  bool inventoryShared_ = false;  // ShareInventory gave it to a client
  LinkedItemReader kits_;         // kits read in SQL while no client holds the inventory
};


}  // namespace zov
