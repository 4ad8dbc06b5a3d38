// The paid-out writer: opening and closing, its states, the paid-out's
// header, account rows, payments, purchase lines, totals and close (the item
// purchases are in paidout_items.cpp).
#include "ledgrin/purchasing/paidout_writer.h"

#include <cassert>
#include <exception>

#include "ledgrin/base/variant_helpers.h"
#include "ledgrin/base/write_level.h"
#include "ledgrin/calc/calc.h"
#include "ledgrin/purchasing/purchase_internal.h"
#include "ledgrin/xmldata/zov_xml.h"

namespace zov {

namespace {

constexpr char kInvoicesSql[] = "SELECT * FROM tx_invoices WHERE [type] = 'P'";
// Lines are only ever appended (and an expense line rewritten in place).
constexpr char kInsertLineSql[] =
    "INSERT INTO tx_purchases_line_items (purchase_id, line_id, type, inv_id, pack_size, qty, list, dept_no, "
    "subdepartment, description, vendor_item, inv_location_id, cost, ex_cost, margin, change) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
constexpr char kExpenseLineSql[] =
    "SELECT line_id, ex_cost FROM tx_purchases_line_items WHERE purchase_id = ? AND type = 'E' AND inv_id = ? "
    "ORDER BY line_id";
constexpr char kRewriteExpenseLineSql[] =
    "UPDATE tx_purchases_line_items SET qty = 1, cost = ?, ex_cost = ?, list = 0, margin = 0 "
    "WHERE purchase_id = ? AND line_id = ?";

}  // namespace

double PaidoutMargin(double cost, double list) {
  if (list == 0) return calc::RoundTo(0, 2);
  double m = (1 - cost / list) * 100;
  if (m < -100) m = -100;
  if (m > 100) m = 100;
  return calc::RoundTo(m, 2);
}

PaidoutWriter::~PaidoutWriter() {
  // Whatever the owner left open goes without a finish.
  if (inventory_) inventory_->CloseStation();
  if (links_) links_->CloseStation();
}

// ---- Opening and closing ------------------------------------------------------------

void PaidoutWriter::Open(IZovStation* station, LONG version, dao::Database& db) {
  assert(!IsOpen() && "a writer is closed before it opens again");
  station_ = station;
  version_ = version;
  db_ = &db;
  vendors_.Bind(station, version);
  invoices_ = db.OpenRecordset(kInvoicesSql, dao::RecordsetType::Dynaset);
  kept_.Bind(&db);
  lineWidths_ = TextWidths(db, "tx_purchases_line_items");
  Go(Phase::kOpen);
}

void PaidoutWriter::Close() {
  // An open paid-out is finished, not dropped: its header would keep a total
  // of 0 that its rows do not carry. One the client rolled back is only
  // forgotten. Whatever fails, everything is released.
  std::exception_ptr failure;
  if (HasInvoice()) {
    try {
      if (InvoiceStillThere()) FinishPaidout(false);
    } catch (...) {
      failure = std::current_exception();
    }
    if (HasInvoice()) Go(Phase::kOpen);
  }
  try {
    CloseRecordset(&invoices_);
  } catch (...) {
    if (!failure) failure = std::current_exception();
  }
  invoices_.reset();
  kept_.Release();
  lineWidths_ = TextWidths();
  kits_.Release();
  if (inventory_) inventory_->CloseStation();
  if (links_) links_->CloseStation();
  inventory_.Reset();
  links_.Reset();
  inventoryOpen_ = inventoryShared_ = false;
  vendors_.Release();
  vendors_.Bind(nullptr, 0);
  station_ = nullptr;
  version_ = 0;
  db_ = nullptr;
  Go(Phase::kClosed);
  if (failure) std::rethrow_exception(failure);
}

// ---- The states -------------------------------------------------------------------------

void PaidoutWriter::Go(Phase next) {
  // CLOSED is reached from anywhere (Close); otherwise only the arrows
  // drawn in the header.
  assert(IsInvoicePhaseArrow(phase_, next) && "a paid-out state change that is not drawn");
  if (next != Phase::kInvoice) state_ = PaidoutState{};
  phase_ = next;
  AssertState();
}

void PaidoutWriter::AssertState() const {
  assert((phase_ == Phase::kInvoice) == (state_.invoiceId != 0) && "INVOICE, and only INVOICE, has an invoice");
  assert((phase_ == Phase::kClosed || invoices_) && "OPEN and INVOICE hold the invoices set");
  assert(state_.nextLine >= 1);
}

void PaidoutWriter::AssertInvoice() const {
  assert(phase_ == Phase::kInvoice && "the work on a paid-out needs one open");
  AssertState();
}

bool PaidoutWriter::InvoiceStillThere() {
  AssertInvoice();
  if (InvoiceExists(kept_, state_.invoiceId, "P")) return true;
  Go(Phase::kOpen);
  return false;
}

// ---- Units of work ---------------------------------------------------------------------

void PaidoutWriter::Unit(Rows rows, const std::function<void()>& body) {
  const PaidoutState saved = state_;
  std::unique_ptr<WriteLevel> level;
  if (rows == Rows::kSeveral) level = std::make_unique<WriteLevel>(*db_);
  try {
    body();
    if (level) level->Commit();
  } catch (...) {
    if (level) purchase::RollbackQuietly(*level);
    state_ = saved;
    if (invoices_) {
      CancelPendingEdit(invoices_.get());
      try {
        invoices_->Requery();
      } catch (const std::exception&) {
      }
    }
    throw;
  }
}

// ---- The work ---------------------------------------------------------------------------

LONG PaidoutWriter::CreatePaidout(const PaidoutHeader& header) {
  if (!IsOpen()) throw CodedError(kErrBuilder, msg::kStationNotSetup);
  VendorInvoiceHeader row;
  row.type = "P";
  row.invoice = header.invoiceNum;
  row.date = purchase::DayOf(header.invoiceDate, "InvoiceDate");
  row.dueDate = purchase::DayOf(header.dueDate, "DueDate");
  row.vendorId = header.vendorId;
  if (header.referenceNumber) {
    if (*header.referenceNumber != 0) row.reference = std::to_string(*header.referenceNumber);
  } else {
    row.reference = header.referenceText;
  }
  row.remark = header.remark;
  // The open paid-out is finished first; when that fails, nothing new is
  // written. One whose header a client's rollback took is only forgotten.
  if (HasInvoice() && InvoiceStillThere()) FinishPaidout(false);
  if (header.printCheck) {
    row.printCheck = *header.printCheck ? -1 : 0;
  } else if (!header.vendorId.empty()) {
    VendorTerms terms;
    if (vendors_.Find(header.vendorId, header.invoiceDate, &terms)) row.printCheck = terms.printCheck ? -1 : 0;
  }
  const LONG id = WriteVendorInvoiceHeader(kept_, *invoices_, row);
  state_.invoiceId = id;
  state_.vendorId = CutToField(*invoices_, "vendor_id", header.vendorId);  // as the header stores it
  Go(Phase::kInvoice);
  return id;
}

double PaidoutWriter::WritePurchaseLine(const PurchaseLineRow& line) {
  AssertInvoice();
  CheckFinite(line.qty, "Qty");
  CheckFinite(line.cost, "Cost");
  CheckFinite(line.list, "List");
  const double exCost = calc::RoundTo(line.qty * line.cost, 2);
  Money::Of(exCost, "The line's cost");
  const LONG lineId = line.lineId != 0 ? line.lineId : state_.nextLine;
  const bool marked = !line.change.empty() && line.change != " ";
  KeptRun insert(kept_, kInsertLineSql);
  insert.Long(1, state_.invoiceId);
  insert.Long(2, lineId);
  insert.TextOrNull(3, line.type, lineWidths_["type"]);
  insert.TextOrNull(4, line.invId, lineWidths_["inv_id"]);
  insert.Long(5, line.packSize);
  insert.Double(6, line.qty);
  insert.Double(7, line.list);
  insert.Long(8, line.dept);
  insert.Long(9, line.subdept);
  insert.TextOrNull(10, line.description, lineWidths_["description"]);
  insert.TextOrNull(11, line.vendorItem, lineWidths_["vendor_item"]);
  insert.TextOrNull(12, line.location, lineWidths_["inv_location_id"]);
  insert.Double(13, line.cost);
  insert.Double(14, exCost);
  insert.Double(15, PaidoutMargin(line.cost, line.list));
  if (marked)
    insert.TextOrNull(16, line.change, lineWidths_["change"]);
  else
    insert.Null(16);
  insert.Run();
  if (line.lineId == 0) ++state_.nextLine;
  state_.hasPurchaseLines = true;
  return exCost;
}

void PaidoutWriter::PostAccountAmount(std::string_view account, double amount, bool expense) {
  AssertInvoice();
  const Money money = Money::Of(amount, "Amount");
  dao::Database& db = *db_;
  // An expense's account row and its line go together.
  Unit(expense ? Rows::kSeveral : Rows::kOne, [&] {
    AddInvoiceAccountAmount(db, state_.invoiceId, account, amount);
    state_.total += money;
    if (!expense) return;
    const std::string invId = lineWidths_.Cut("inv_id", account);
    const Variant key[] = {Variant::FromLong(state_.invoiceId), Variant::FromString(invId)};
    auto existing = db.OpenRecordset(kExpenseLineSql, dao::RecordsetType::Snapshot, 0, key);
    if (existing->IsEOF()) {
      PurchaseLineRow line;
      line.type = "E";
      line.invId = std::string(account);
      line.description = std::string(account);
      line.qty = 1.0;
      line.cost = amount;
      WritePurchaseLine(line);
      return;
    }
    // One expense line per account: it carries the account's expenses.
    const Money sum = Money::Of(VariantToDouble(existing->GetField("ex_cost"))) + money;
    const double cost = sum.Stored();
    const Variant values[] = {Variant::FromDouble(cost), Variant::FromDouble(cost), key[0],
                              existing->GetField("line_id")};
    db.Execute(kRewriteExpenseLineSql, values);
    state_.hasPurchaseLines = true;
  });
}

void PaidoutWriter::PostPayment(std::string_view account, double amount, std::string_view checkNumber) {
  AssertInvoice();
  const Money money = Money::Of(amount, "PayAmount");
  Unit(Rows::kOne, [&] {
    AddInvoicePayment(kept_, state_.invoiceId, "P", account, amount, checkNumber);
    state_.payments += money;
  });
}

void PaidoutWriter::PostNonStock(double qty, double cost, double list, SHORT dept, std::string_view description) {
  Unit(Rows::kOne, [&] {
    PurchaseLineRow line;
    line.type = "N";
    line.invId = "NON STOCK";
    line.description = std::string(description);
    line.dept = dept;
    line.qty = qty;
    line.list = list;
    line.cost = cost;
    state_.total += Money::Of(WritePurchaseLine(line), "The line's cost");
  });
}

void PaidoutWriter::TotalPaidout() {
  AssertInvoice();
  // Expense and liability rows are written as they are added.
  if (!state_.hasPurchaseLines) return;
  Unit(Rows::kSeveral, [&] { calc::PostPaidoutAccounts(*db_, state_.invoiceId); });
}

void PaidoutWriter::FinishPaidout(bool reserved) {
  AssertInvoice();
  ClosingShift stamp = ClosingShift::Null();
  // Paid in full, to the cent, and nothing bought into the inventory.
  if (reserved && Cents(state_.payments) == Cents(state_.total) && !state_.hasPurchaseLines) {
    ComPtr<IZovSequence> sequence;
    LONG seq = 0;
    if (SUCCEEDED(OpenSequenceObject(station_, version_, &sequence)) && SUCCEEDED(sequence->get_CurrentSeq(&seq)))
      stamp = ClosingShift::Of(seq);
    else
      stamp = ClosingShift::Keep();
    if (sequence) sequence->CloseStation();
  }
  Unit(Rows::kOne, [&] { CloseVendorInvoice(kept_, state_.invoiceId, state_.total.ToDouble(), stamp); });
  Go(Phase::kOpen);
}

// ---- The header's adjustment type -------------------------------------------------------

std::string PaidoutWriter::AdjustmentType() {
  AssertInvoice();
  MoveToInvoice(*invoices_, state_.invoiceId);
  return VariantToString(invoices_->GetField("adjust_type"));
}

void PaidoutWriter::SetAdjustmentType(std::string_view type) {
  AssertInvoice();
  MoveToInvoice(*invoices_, state_.invoiceId);
  invoices_->Edit();
  try {
    SetTextField(*invoices_, "adjust_type", type, -1);
    invoices_->Update();
  } catch (...) {
    CancelPendingEdit(invoices_.get());
    throw;
  }
}

}  // namespace zov
