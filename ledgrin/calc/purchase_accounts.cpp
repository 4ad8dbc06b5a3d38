// A paid-out's account rows from the sums of its purchase lines. Like the
// sale's department totals, it may run again on the same invoice after more
// lines: each account's row is replaced, not added to, because the sums
// already cover every line of the invoice.
#include "ledgrin/calc/calc.h"
#include "ledgrin/calc/field_values.h"
#include "platform/dao/dao.h"

namespace zov::calc {

namespace {

constexpr int kMoneyDecimals = 2;

// The invoice's rows of accounts of the chart, the first of an account
// first.
constexpr char kAccountsSql[] =
    "SELECT tx_invoice_accounts.* FROM tx_invoice_accounts INNER JOIN t_accounts ON "
    "tx_invoice_accounts.account_no = t_accounts.account_no WHERE tx_invoice_accounts.id = ? ORDER BY "
    "tx_invoice_accounts.rowid";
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

// Replaces the invoice's row of each account of sums; the sum written.
double WriteAccountSums(dao::Recordset& accounts, dao::Recordset& sums, long invoiceId) {
  double written = 0.0;
  if (!internal::MoveToFirstRow(sums)) return written;
  for (; !sums.IsEOF(); sums.MoveNext()) {
    const std::string account = internal::TextField(sums, "account_no");
    const double amount = RoundTo(internal::NumberField(sums, "total_cost"), kMoneyDecimals);
    const Variant key[] = {Variant::FromLong(invoiceId), Variant::FromString(account)};
    // Qualified: the set may join the chart of accounts, which has an
    // account_no of its own.
    if (accounts.FindFirst("tx_invoice_accounts.id = ? AND tx_invoice_accounts.account_no = ?", key)) {
      accounts.Edit();
    } else {
      accounts.AddNew();
      accounts.SetField("id", key[0]);
      accounts.SetField("account_no", key[1]);
    }
    accounts.SetField("amount", Variant::FromDouble(amount));
    accounts.Update();
    written += amount;
  }
  return written;
}

}  // namespace

double PostPaidoutAccounts(dao::Recordset& accounts, dao::Recordset& deptSums, dao::Recordset& expenseSums,
                           long invoiceId) {
  const double departments = WriteAccountSums(accounts, deptSums, invoiceId);
  const double expenses = WriteAccountSums(accounts, expenseSums, invoiceId);
  return RoundTo(departments + expenses, kMoneyDecimals);
}

double PostPaidoutAccounts(dao::Database& station, long invoiceId) {
  const Variant id = Variant::FromLong(invoiceId);
  const Variant one[] = {id};
  const Variant two[] = {id, id};
  auto accounts = station.OpenRecordset(kAccountsSql, dao::RecordsetType::Dynaset, 0, one);
  auto deptSums = station.OpenRecordset(kDepartmentSumsSql, dao::RecordsetType::Snapshot, 0, one);
  auto expenseSums = station.OpenRecordset(kExpenseSumsSql, dao::RecordsetType::Snapshot, 0, two);
  return PostPaidoutAccounts(*accounts, *deptSums, *expenseSums, invoiceId);
}

}  // namespace zov::calc
