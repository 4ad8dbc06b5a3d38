// A paid-out's account rows on the README's worked example: the invoice's
// rows read through the join with the chart of accounts (as the paid-outs
// pass them), department and expense sums as small tables; rows replaced or
// added, liabilities and other invoices left alone, and a second run that
// replaces rather than adds.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "ledgrin/calc/calc.h"
#include "ledgrin/calc/calc_test_support.h"

namespace zov::calc {
namespace {

constexpr const char* kPaidout = R"sql(
CREATE TABLE t_accounts (
  account_no TEXT(16) COLLATE NOCASE,
  type TEXT(2) COLLATE NOCASE
);
CREATE TABLE tx_invoice_accounts (
  id LONG,
  account_no TEXT(16) COLLATE NOCASE,
  amount DOUBLE
);
CREATE TABLE dept_sums (
  account_no TEXT(16) COLLATE NOCASE,
  total_cost DOUBLE,
  total_list DOUBLE
);
CREATE TABLE expense_sums (
  account_no TEXT(16) COLLATE NOCASE,
  total_cost DOUBLE,
  total_list DOUBLE
);

INSERT INTO t_accounts VALUES ('2', 'DE');
INSERT INTO t_accounts VALUES ('3', 'DE');
INSERT INTO t_accounts VALUES ('6010', 'EX');
INSERT INTO t_accounts VALUES ('6100', 'EX');
INSERT INTO t_accounts VALUES ('2400', 'LL');

-- Invoice 5 before totalling: a liability, an expense written by AddExpense
-- and a department row of an earlier total; invoice 6 is another's.
INSERT INTO tx_invoice_accounts VALUES (5, '2400', 20.00);
INSERT INTO tx_invoice_accounts VALUES (5, '6010', 12.50);
INSERT INTO tx_invoice_accounts VALUES (5, '3', 99.99);
INSERT INTO tx_invoice_accounts VALUES (6, '2', 40.00);

INSERT INTO dept_sums VALUES ('2', 15.005, 24.00);
INSERT INTO dept_sums VALUES ('3', 7.50, 10.00);
INSERT INTO expense_sums VALUES ('6010', 12.50, 0);
INSERT INTO expense_sums VALUES ('6100', NULL, 0);
)sql";

class PaidoutAccounts : public testing::CalcTest {
 protected:
  void SetUp() override { Make(kPaidout); }

  double Post(long invoice) {
    auto accounts = Open(
        "SELECT t_accounts.type, tx_invoice_accounts.* FROM tx_invoice_accounts INNER JOIN t_accounts ON "
        "tx_invoice_accounts.account_no = t_accounts.account_no WHERE id = " +
        std::to_string(invoice));
    auto depts = Open("SELECT * FROM dept_sums", dao::RecordsetType::Snapshot);
    auto expenses = Open("SELECT * FROM expense_sums", dao::RecordsetType::Snapshot);
    return PostPaidoutAccounts(*accounts, *depts, *expenses, invoice);
  }
  // amount by account of an invoice; a second row of an account fails.
  std::map<std::string, double> Rows(long invoice) {
    auto rs = Open("SELECT * FROM tx_invoice_accounts WHERE id = " + std::to_string(invoice),
                   dao::RecordsetType::Snapshot);
    std::map<std::string, double> out;
    for (; !rs->IsEOF(); rs->MoveNext()) {
      const std::string key = Text(*rs, "account_no");
      EXPECT_EQ(out.count(key), 0u) << "two rows for " << key;
      out[key] = Number(*rs, "amount");
    }
    return out;
  }
};

TEST_F(PaidoutAccounts, ReplacesOrAddsDepartmentAndExpenseRowsAndLeavesTheRest) {
  EXPECT_EQ(Post(5), 35.01);  // 15.01 + 7.50 + 12.50 + 0
  const std::map<std::string, double> expected = {
      {"2", 15.01}, {"3", 7.50}, {"6010", 12.50}, {"6100", 0.0}, {"2400", 20.00}};
  EXPECT_EQ(Rows(5), expected);
  EXPECT_EQ(Rows(6), (std::map<std::string, double>{{"2", 40.00}}));

  // Totalled again after more lines: the rows follow the new sums.
  db().Execute("UPDATE dept_sums SET total_cost = 9.994 WHERE account_no = '3'");
  EXPECT_EQ(Post(5), 37.50);
  EXPECT_EQ(Rows(5)["3"], 9.99);
  EXPECT_EQ(Rows(5).size(), 5u);
}

TEST_F(PaidoutAccounts, WithoutSumsNothingIsWritten) {
  db().Execute("DELETE FROM dept_sums");
  db().Execute("DELETE FROM expense_sums");
  EXPECT_EQ(Post(5), 0.0);
  EXPECT_EQ(Rows(5), (std::map<std::string, double>{{"2400", 20.00}, {"6010", 12.50}, {"3", 99.99}}));
}

}  // namespace
}  // namespace zov::calc
