// "Ledgrin.Paidouts": opening and closing, the paid-out's header, account
// rows, payments, purchase lines, totals and close, and the members over
// them (the item purchases are in paidout_items.cpp).
#include "ledgrin/purchasing/paidouts.h"

#include <cmath>

#include "ledgrin/calc/calc.h"
#include "ledgrin/base/write_level.h"
#include "ledgrin/purchasing/purchase_internal.h"
#include "ledgrin/base/variant_helpers.h"
#include "ledgrin/xmldata/zov_xml.h"

namespace zov {

using purchase::kPaidoutsSource;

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
// The first of the invoice's rows of an account of the chart.
constexpr char kAccountRowSql[] =
    "SELECT tx_invoice_accounts.rowid FROM tx_invoice_accounts INNER JOIN t_accounts ON "
    "tx_invoice_accounts.account_no = t_accounts.account_no WHERE tx_invoice_accounts.id = ? AND "
    "tx_invoice_accounts.account_no = ? ORDER BY tx_invoice_accounts.rowid";
constexpr char kSetAccountAmountSql[] = "UPDATE tx_invoice_accounts SET amount = ? WHERE rowid = ?";
constexpr char kInsertAccountSql[] = "INSERT INTO tx_invoice_accounts (id, account_no, amount) VALUES (?, ?, ?)";
// The cost of the invoice's lines per department account.
constexpr char kDepartmentSumsSql[] =
    "SELECT sum(ex_cost) as total_cost, sum(qty * list) as total_list, t_accounts.account_no FROM "
    "tx_purchases_line_items INNER JOIN (t_accounts INNER JOIN td_department_accounts ON t_accounts.account_no = "
    "td_department_accounts.account_no) ON tx_purchases_line_items.dept_no = td_department_accounts.dept_no WHERE "
    "[purchase_id] = ? GROUP BY [t_accounts.account_no]";
// The cost per expense account: expense lines by their inv_id, account-item
// lines ("X") by the number in their dept_no.
constexpr char kExpenseSumsSql[] =
    "SELECT SUM(tot_cost) AS total_cost, SUM(tot_list) AS total_list, account_no FROM (SELECT sum(ex_cost) as "
    "tot_cost, sum(qty*list) as tot_list, account_no FROM tx_purchases_line_items INNER JOIN t_accounts ON "
    "tx_purchases_line_items.inv_id = t_accounts.account_no WHERE t_accounts.type = 'EX' AND [purchase_id] = ? AND "
    "tx_purchases_line_items.type = 'E' GROUP BY [account_no] UNION ALL SELECT sum(ex_cost) as tot_cost, "
    "sum(qty*list) as tot_list, account_no FROM tx_purchases_line_items INNER JOIN t_accounts ON "
    "tx_purchases_line_items.dept_no = Val(t_accounts.account_no) WHERE t_accounts.type = 'EX' AND [purchase_id] = "
    "? AND tx_purchases_line_items.type = 'X' GROUP BY [account_no])  GROUP BY [account_no]";

// Column widths of a purchase line.
constexpr size_t kLineTypeWidth = 1;
constexpr size_t kInvIdWidth = 19;
constexpr size_t kDescriptionWidth = 35;
constexpr size_t kVendorItemWidth = 12;
constexpr size_t kLocationWidth = 10;

long long Cents(const Money& amount) { return std::llround(amount.Stored() * 100.0); }

}  // namespace

double PaidoutMargin(double cost, double list) {
  if (list == 0) return calc::RoundTo(0, 2);
  double m = (1 - cost / list) * 100;
  if (m < -100) m = -100;
  if (m > 100) m = 100;
  return calc::RoundTo(m, 2);
}

CPaidouts::CPaidouts(IUnknown* outer) : GenericZovSite(outer, kPaidoutsSource, IID_IZovPaidouts) {}

// The release finishes an open paid-out (the Close slot does).
CPaidouts::~CPaidouts() { CZovStationData::CloseStation(); }

// ---- Opening and closing ------------------------------------------------------------

HRESULT CPaidouts::OnOpen(IZovStation* station) {
  vendors_.Bind(station, Version());
  invoices_ = StationDatabase()->OpenRecordset(kInvoicesSql, dao::RecordsetType::Dynaset);
  kept_.Bind(StationDatabase());
  return S_OK;
}

void CPaidouts::OnReset() {
  ClearStationNumber();
  state_ = PaidoutState{};
}

HRESULT CPaidouts::Close() {
  // An open paid-out is finished, not dropped: its header would keep a total
  // of 0 that its rows do not carry. When that fails (the client rolled the
  // paid-out back) there is nothing to finish.
  if (HasInvoice() && invoices_) {
    try {
      FinishPaidout(false);
    } catch (const std::exception&) {
      state_ = PaidoutState{};
    }
  }
  const HRESULT hr = GuardMember(kPaidoutsSource, [&] {
    CloseRecordset(&invoices_);
    if (StationDatabase())
      FlagTotalsForUpdate(*StationDatabase(), kUpdateTotalAssets | kUpdateTotalLiab | kUpdateTotalOverShort);
    return S_OK;
  });
  invoices_.reset();
  kept_.Release();
  kits_.Release();
  if (inventory_) inventory_->CloseStation();
  if (links_) links_->CloseStation();
  inventory_.Reset();
  links_.Reset();
  inventoryOpen_ = inventoryShared_ = false;
  vendors_.Release();
  vendors_.Bind(nullptr, 0);
  CZovStationData::Close();
  return hr;
}

// ---- Units of work ---------------------------------------------------------------------

void CPaidouts::Unit(Rows rows, const std::function<void()>& body) {
  const PaidoutState saved = state_;
  std::unique_ptr<WriteLevel> level;
  if (rows == Rows::kSeveral) level = std::make_unique<WriteLevel>(*StationDatabase());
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

HRESULT CPaidouts::Member(const std::function<void()>& body) {
  if (!invoices_ || !HasInvoice()) return ReportStationNotSetup();
  return GuardMember(kPaidoutsSource, [&] {
    body();
    return S_OK;
  });
}

// ---- The work ---------------------------------------------------------------------------

LONG CPaidouts::CreatePaidout(const PaidoutHeader& header) {
  if (!invoices_) throw CodedError(kErrBuilder, msg::kStationNotSetup);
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
  if (HasInvoice()) {
    if (InvoiceExists(kept_, state_.invoiceId, "P"))
      FinishPaidout(false);
    else
      state_ = PaidoutState{};
  }
  if (header.printCheck) {
    row.printCheck = *header.printCheck ? -1 : 0;
  } else if (!header.vendorId.empty()) {
    VendorTerms terms;
    if (vendors_.Find(header.vendorId, header.invoiceDate, &terms)) row.printCheck = terms.printCheck ? -1 : 0;
  }
  const LONG id = WriteVendorInvoiceHeader(kept_, *invoices_, row);
  state_ = PaidoutState{};
  state_.invoiceId = id;
  state_.vendorId = CutToCharacters(header.vendorId, kInvoiceVendorWidth);
  return id;
}

double CPaidouts::WritePurchaseLine(const PurchaseLineRow& line) {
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
  insert.TextOrNull(3, line.type, kLineTypeWidth);
  insert.TextOrNull(4, line.invId, kInvIdWidth);
  insert.Long(5, line.packSize);
  insert.Double(6, line.qty);
  insert.Double(7, line.list);
  insert.Long(8, line.dept);
  insert.Long(9, line.subdept);
  insert.TextOrNull(10, line.description, kDescriptionWidth);
  insert.TextOrNull(11, line.vendorItem, kVendorItemWidth);
  insert.TextOrNull(12, line.location, kLocationWidth);
  insert.Double(13, line.cost);
  insert.Double(14, exCost);
  insert.Double(15, PaidoutMargin(line.cost, line.list));
  if (marked)
    insert.TextOrNull(16, line.change, kLineTypeWidth);
  else
    insert.Null(16);
  insert.Run();
  if (line.lineId == 0) ++state_.nextLine;
  state_.hasPurchaseLines = true;
  const std::string type = FoldedKey(line.type);
  if (type == "E" || type == "X") state_.hasExpenseLines = true;
  return exCost;
}

void CPaidouts::PostAccountAmount(std::string_view account, double amount, bool expense) {
  const Money money = Money::Of(amount, "Amount");
  dao::Database& db = *StationDatabase();
  // An expense's account row and its line go together.
  Unit(expense ? Rows::kSeveral : Rows::kOne, [&] {
    AddInvoiceAccountAmount(db, state_.invoiceId, account, amount);
    state_.total += money;
    if (!expense) return;
    const std::string invId = CutToCharacters(account, kInvIdWidth);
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

void CPaidouts::PostPayment(std::string_view account, double amount, std::string_view checkNumber) {
  const Money money = Money::Of(amount, "PayAmount");
  Unit(Rows::kOne, [&] {
    AddInvoicePayment(kept_, state_.invoiceId, "P", account, amount, checkNumber);
    state_.payments += money;
  });
}

void CPaidouts::PostNonStock(double qty, double cost, double list, SHORT dept, std::string_view description) {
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

void CPaidouts::TotalPaidout() {
  // Expense and liability rows are written as they are added.
  if (!state_.hasPurchaseLines) return;
  Unit(Rows::kSeveral, [&] {
    // The sums first (department accounts, then expense accounts), then
    // each account's row replaced or added, as PostPaidoutAccounts writes
    // them from record sets of the same queries.
    std::vector<AccountSum> sums;
    ReadAccountSums(kDepartmentSumsSql, 1, &sums);
    // Without expense or account-item lines the expense sums have no row.
    if (state_.hasExpenseLines) ReadAccountSums(kExpenseSumsSql, 2, &sums);
    for (const AccountSum& sum : sums) WriteAccountSum(sum);
  });
}

void CPaidouts::ReadAccountSums(const char* sql, int parameters, std::vector<AccountSum>* sums) {
  KeptRun query(kept_, sql);
  for (int i = 1; i <= parameters; ++i) query.Long(i, state_.invoiceId);
  // Columns: total_cost, total_list, account_no.
  while (query.Step()) sums->push_back({query.TextAt(2), calc::RoundTo(query.NumberAt(0), 2)});
}

void CPaidouts::WriteAccountSum(const AccountSum& sum) {
  int64_t row = 0;
  {
    KeptRun find(kept_, kAccountRowSql);
    find.Long(1, state_.invoiceId);
    find.Text(2, sum.account);
    if (find.Step()) row = find.RowIdAt(0);
  }
  if (row != 0) {
    KeptRun update(kept_, kSetAccountAmountSql);
    update.Double(1, sum.amount);
    update.Long(2, row);
    update.Run();
    return;
  }
  KeptRun insert(kept_, kInsertAccountSql);
  insert.Long(1, state_.invoiceId);
  insert.Text(2, sum.account);
  insert.Double(3, sum.amount);
  insert.Run();
}

void CPaidouts::FinishPaidout(bool reserved) {
  ClosingShift stamp = ClosingShift::Null();
  // Paid in full, to the cent, and nothing bought into the inventory.
  if (reserved && Cents(state_.payments) == Cents(state_.total) && !state_.hasPurchaseLines) {
    ComPtr<IZovSequence> sequence;
    LONG seq = 0;
    if (SUCCEEDED(OpenSequenceObject(Station(), Version(), &sequence)) && SUCCEEDED(sequence->get_CurrentSeq(&seq)))
      stamp = ClosingShift::Of(seq);
    else
      stamp = ClosingShift::Keep();
    if (sequence) sequence->CloseStation();
  }
  Unit(Rows::kOne, [&] {
    CloseVendorInvoice(kept_, state_.invoiceId, state_.total.ToDouble(), stamp);
    state_ = PaidoutState{};
  });
}

// ---- The members ------------------------------------------------------------------------

HRESULT CPaidouts::CreateMember(const PaidoutHeader& header) {
  if (!invoices_) return ReportStationNotSetup();
  return GuardMember(kPaidoutsSource, [&] {
    CreatePaidout(header);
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
  *pID = state_.invoiceId;
  return S_OK;
}

HRESULT CPaidouts::AddExpense(BSTR Account, DOUBLE Amount) {
  return Member([&] { PostAccountAmount(purchase::Text(Account), Amount, true); });
}

HRESULT CPaidouts::AddLiability(BSTR Account, DOUBLE Amount) {
  return Member([&] { PostAccountAmount(purchase::Text(Account), Amount, false); });
}

HRESULT CPaidouts::AddPayment(BSTR Account, DOUBLE PayAmount, BSTR CheckNumber) {
  return Member([&] { PostPayment(purchase::Text(Account), PayAmount, purchase::Text(CheckNumber)); });
}

HRESULT CPaidouts::AddNonStock(DOUBLE Qty, DOUBLE Cost, DOUBLE List, SHORT Dept, BSTR Description) {
  return Member([&] { PostNonStock(Qty, Cost, List, Dept, purchase::Text(Description)); });
}

HRESULT CPaidouts::TotalInvoice() {
  return Member([&] { TotalPaidout(); });
}

HRESULT CPaidouts::get_Total(DOUBLE* pTotal) {
  if (!pTotal) return E_POINTER;
  if (!HasInvoice()) return ReportStationNotSetup();
  *pTotal = Total();
  return S_OK;
}

HRESULT CPaidouts::CloseInvoice(BOOL Reserved) {
  if (!invoices_ || !HasInvoice()) return purchase::HeaderNotSetup(kPaidoutsSource);
  return GuardMember(kPaidoutsSource, [&] {
    FinishPaidout(Reserved != FALSE);
    return S_OK;
  });
}

HRESULT CPaidouts::get_AdjustmentType(BSTR* Data) {
  if (!invoices_ || !HasInvoice()) return purchase::HeaderNotSetup(kPaidoutsSource);
  if (!Data) return E_POINTER;
  *Data = nullptr;
  return GuardMember(kPaidoutsSource, [&] {
    MoveToInvoice(*invoices_, state_.invoiceId);
    return GetStringProperty(VariantToString(invoices_->GetField("adjust_type")), Data);
  });
}

HRESULT CPaidouts::put_AdjustmentType(BSTR Data) {
  if (!invoices_ || !HasInvoice()) return purchase::HeaderNotSetup(kPaidoutsSource);
  return GuardMember(kPaidoutsSource, [&] {
    MoveToInvoice(*invoices_, state_.invoiceId);
    invoices_->Edit();
    try {
      SetTextField(*invoices_, "adjust_type", purchase::Text(Data), -1);
      invoices_->Update();
    } catch (...) {
      CancelPendingEdit(invoices_.get());
      throw;
    }
    return S_OK;
  });
}

HRESULT CPaidouts::get_ExpandLinkedItems(BOOL* Expand) {
  if (!Expand) return E_POINTER;
  *Expand = expandLinkedItems_ ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

HRESULT CPaidouts::put_ExpandLinkedItems(BOOL newVal) {
  expandLinkedItems_ = newVal != FALSE;
  return S_OK;
}

HRESULT CreatePaidouts(IUnknown* outer, CUnknown** object) { return CreateObject<CPaidouts>(outer, object); }

}  // namespace zov
