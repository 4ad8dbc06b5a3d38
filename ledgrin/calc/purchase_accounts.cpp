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

}  // namespace zov::calc
