// "Ledgrin.Paidouts" (CPaidouts): purchases paid on the spot at the station,
// one at a time. A client opens the object on a station, creates a paid-out
// (tx_invoices of type "P"), adds expenses and liabilities (account rows),
// payments, non-stock lines and item purchases (tx_purchases_line_items,
// kits optionally bought as their components), totals the invoice (the
// department and expense account rows from its lines) and closes it: the
// total, and the closing shifts when it is paid in full and has no purchase
// lines.
//
// States of the object:
//
//   CLOSED  --Open-->                      OPEN     [OnOpen]
//   OPEN    --CreateInvoice, 2, 3-->       INVOICE  [CreatePaidout]
//   INVOICE --CloseInvoice-->              OPEN     [FinishPaidout]
//   INVOICE --CreateInvoice, 2, 3-->       INVOICE  [FinishPaidout(false), CreatePaidout]
//   INVOICE --CloseStation, Open, release--> CLOSED [Close: FinishPaidout(false) first]
//
// In INVOICE the invoice id is not 0; the add members need it ("Station not
// setup."), CloseInvoice and the adjustment type too ("Header not setup.").
//
// Writing members are all or nothing: each writes in a nested level of its
// own inside the client's (an expense's account row and line, a kit's
// component lines), and a failure puts the rows, the running totals and the
// next line id back. Totals are kept in the currency type, without drift,
// and a paid-out counts as paid in full when its payments equal its total to
// the cent.
//
// The work beneath the members is plain C++ (CreatePaidout, WritePurchaseLine
// and the rest below), which the day-data import calls directly; it throws
// database failures, InputError for amounts that are no number, and
// CodedError with the program's code for the refusals (an unknown
// item 8195, a failed expansion 8207).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ledgrin/base/kept_statements.h"
#include "ledgrin/base/money.h"
#include "ledgrin/masterdata/linked_item_expander.h"
#include "ledgrin/purchasing/vendor_invoices.h"
#include "ledgrin/station/station_data.h"
#include "masterdata_idl.h"
#include "purchasing_idl.h"

namespace zov {

// The margin of a purchase line, in percent of its list price: 0 for a list
// of 0, else (1 - cost / list) x 100 held to -100 .. 100, RoundTo 2 places.
// PaidoutMargin(1.50, 2.00) is 25.
double PaidoutMargin(double cost, double list);

// One paid-out header as CPaidouts::CreatePaidout writes it.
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

// One purchase line as CPaidouts::WritePurchaseLine writes it.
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

  // ---- The work beneath the members --------------------------------------
  bool IsOpen() const { return invoices_ != nullptr; }
  bool HasInvoice() const { return state_.invoiceId != 0; }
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
  // The department and expense account rows from the lines (nothing
  // without purchase lines).
  void TotalPaidout();
  // Writes the total and the closing shifts (the current shift when reserved,
  // paid to the cent and without purchase lines; Null otherwise) and ends
  // the paid-out.
  void FinishPaidout(bool reserved);

 protected:
  HRESULT OnOpen(IZovStation* station) override;
  void OnReset() override;
  HRESULT Close() override;

 private:
  // The open paid-out, as a failing member puts it back.
  struct PaidoutState {
    LONG invoiceId = 0;
    std::string vendorId;  // as the header stores it
    LONG nextLine = 1;
    Money total;
    Money payments;
    bool hasPurchaseLines = false;
    bool hasExpenseLines = false;  // lines of type "E" or "X", which expense accounts sum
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

  // An account's sum of the paid-out's lines, as its row stores it.
  struct AccountSum {
    std::string account;
    double amount = 0;  // RoundTo 2 places
  };

  // How many rows a unit writes: one row is written or not by itself;
  // several go in a level of their own.
  enum class Rows { kOne, kSeveral };
  // Runs body as one unit (a level of its own for several rows); when it
  // throws, the level is rolled back, the state put back and the sets'
  // edits dropped, and it rethrows.
  void Unit(Rows rows, const std::function<void()>& body);
  // The members' shared check (an open paid-out) and boundary.
  HRESULT Member(const std::function<void()>& body);
  HRESULT CreateMember(const PaidoutHeader& header);
  HRESULT ItemMember(BSTR InvID, SHORT PackSize, const std::string* account, const std::string* type, double qty,
                     double cost, BSTR location);
  // The inventory object, made and opened on first use; null when it
  // cannot be.
  IZovInventory* Inventory();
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
  // Appends the rows of a sums query of the open paid-out (its id bound to
  // each of its parameters).
  void ReadAccountSums(const char* sql, int parameters, std::vector<AccountSum>* sums);
  // Replaces the amount of the paid-out's first row of the account, or adds
  // the row.
  void WriteAccountSum(const AccountSum& sum);

  std::unique_ptr<dao::Recordset> invoices_;  // tx_invoices of type "P"
  KeptStatements kept_;                       // the statements run for every paid-out
  ComPtr<IZovInventory> inventory_;
  ComPtr<IZovInventoryLinks> links_;
  VendorDirectory vendors_;
  PaidoutState state_;
  bool expandLinkedItems_ = false;
  bool inventoryOpen_ = false;    // the inventory object opened on the station
  bool inventoryShared_ = false;  // get_Object gave it to a client
  LinkedItemReader kits_;         // kits read in SQL while no client holds the inventory
};

HRESULT CreatePaidouts(IUnknown* outer, CUnknown** object);

}  // namespace zov
