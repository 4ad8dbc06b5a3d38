// A sale's department totals and tax totals on worked examples, through the
// tables and queries the sale posting uses: the line sums per department,
// the department totals set, and the tax input joining each department total
// with the department's four taxes.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "ledgrin/calc/calc.h"
#include "ledgrin/calc/calc_test_support.h"

namespace zov::calc {
namespace {

// Taxes: STATE TAX 6 % and a second state levy of 0.5 % on the same
// account, CITY TAX 1.5 %, EXCISE 0.50 a unit, ZERO TAX with no rate.
// Departments ("A" added, "I" included):
//   10 A: state, city     20 I: state, excise     30 A: none
//   40 A: state levy      50 A: zero tax          60 A: state levy
//   70 i: state           80 A: tax 9 (none such), city
constexpr const char* kSale = R"sql(
CREATE TABLE t_accounts (
  account_no TEXT(16) COLLATE NOCASE,
  type TEXT(2) COLLATE NOCASE
);
CREATE TABLE td_department_accounts (
  account_no TEXT(16) COLLATE NOCASE,
  dept_no SHORT,
  added_included TEXT(1) COLLATE NOCASE,
  tax1_no SHORT,
  tax2_no SHORT,
  tax3_no SHORT,
  tax4_no SHORT
);
CREATE TABLE t_taxes (
  tax_no SHORT,
  unit_tax DOUBLE,
  amount DOUBLE,
  account_no TEXT(16) COLLATE NOCASE
);
CREATE TABLE tx_sales_line_items (
  sale_id LONG,
  qty DOUBLE,
  cost DOUBLE,
  ex_list DOUBLE,
  dept_no SHORT
);
CREATE TABLE tx_sales_invoice_accounts (
  id LONG,
  dept_no SHORT,
  amount DOUBLE,
  cost DOUBLE
);
CREATE TABLE tx_sales_invoice_taxes (
  id LONG,
  account_no TEXT(16) COLLATE NOCASE,
  amount DOUBLE
);

INSERT INTO t_taxes VALUES (1, 0.06, 0, 'STATE TAX');
INSERT INTO t_taxes VALUES (2, 0.015, 0, 'CITY TAX');
INSERT INTO t_taxes VALUES (3, 0, 0.5, 'EXCISE');
INSERT INTO t_taxes VALUES (4, 0.005, 0, 'State Tax');
INSERT INTO t_taxes VALUES (5, 0, 0, 'ZERO TAX');

INSERT INTO t_accounts VALUES ('10', 'DE');
INSERT INTO t_accounts VALUES ('20', 'DE');
INSERT INTO t_accounts VALUES ('30', 'DE');
INSERT INTO t_accounts VALUES ('40', 'DE');
INSERT INTO t_accounts VALUES ('50', 'DE');
INSERT INTO t_accounts VALUES ('60', 'DE');
INSERT INTO t_accounts VALUES ('70', 'DE');
INSERT INTO t_accounts VALUES ('80', 'DE');
INSERT INTO td_department_accounts VALUES ('10', 10, 'A', 1, 2, 0, 0);
INSERT INTO td_department_accounts VALUES ('20', 20, 'I', 1, 0, 3, 0);
INSERT INTO td_department_accounts VALUES ('30', 30, 'A', 0, 0, 0, 0);
INSERT INTO td_department_accounts VALUES ('40', 40, 'A', 4, 0, 0, 0);
INSERT INTO td_department_accounts VALUES ('50', 50, 'A', 5, 0, 0, 0);
INSERT INTO td_department_accounts VALUES ('60', 60, 'A', 4, NULL, NULL, NULL);
INSERT INTO td_department_accounts VALUES ('70', 70, 'i', 1, 0, 0, 0);
INSERT INTO td_department_accounts VALUES ('80', 80, 'A', 9, 2, 0, 0);
)sql";

// The line sums per department of a sale, as the sale posting selects them.
std::string LineSumsSql(long sale) {
  return "SELECT SUM(ex_list) as total_list, sum(qty*cost) as total_cost, dept_no FROM tx_sales_line_items "
         "WHERE sale_id = " + std::to_string(sale) + " GROUP BY dept_no";
}

// The tax input of a sale: each department total of the sale with its
// department's taxes and the quantity sold in it.
std::string TaxInputSql(long sale) {
  std::string sql =
      "SELECT tx_sales_invoice_accounts.dept_no, tx_sales_invoice_accounts.id, tx_sales_invoice_accounts.amount, "
      "td_department_accounts.tax1_no, td_department_accounts.tax2_no, td_department_accounts.tax3_no, "
      "td_department_accounts.tax4_no, td_department_accounts.added_included";
  for (const char* column : {"account_no", "unit_tax", "amount"})
    for (int n = 1; n <= 4; ++n)
      sql += ", t" + std::to_string(n) + "." + column + " AS tax" + std::to_string(n) + "_" + column;
  sql +=
      ", (SELECT SUM(qty) FROM tx_sales_line_items WHERE tx_sales_line_items.sale_id = tx_sales_invoice_accounts.id "
      "AND tx_sales_line_items.dept_no = tx_sales_invoice_accounts.dept_no) AS qty "
      "FROM ((((((t_accounts INNER JOIN td_department_accounts ON t_accounts.account_no = "
      "td_department_accounts.account_no) INNER JOIN tx_sales_invoice_accounts ON td_department_accounts.dept_no = "
      "tx_sales_invoice_accounts.dept_no)";
  for (int n = 1; n <= 4; ++n) {
    const std::string t = "t" + std::to_string(n);
    sql += " LEFT JOIN t_taxes AS " + t + " ON td_department_accounts.tax" + std::to_string(n) + "_no = " + t +
           ".tax_no)";
  }
  sql += " WHERE (((t_accounts.type)='DE')";
  if (sale) sql += " AND ((tx_sales_invoice_accounts.id)=" + std::to_string(sale) + ")";
  return sql + ")";
}

// One department total of a sale.
struct DeptTotal {
  long dept;
  double amount;
  double qty;
};

using Rows = std::map<std::string, double>;  // account or department -> amount

class SaleTotals : public testing::CalcTest {
 protected:
  static constexpr long kSaleId = 7;

  void SetUp() override { Make(kSale); }

  void AddLine(long sale, long dept, double qty, double exList, double cost) {
    const Variant values[] = {Variant::FromLong(sale), Variant::FromDouble(qty), Variant::FromDouble(cost),
                              Variant::FromDouble(exList), Variant::FromLong(dept)};
    db().Execute("INSERT INTO tx_sales_line_items (sale_id, qty, cost, ex_list, dept_no) VALUES (?, ?, ?, ?, ?)",
                 values);
  }
  void AddRow(const char* table, long id, const Variant& key, double amount) {
    const Variant values[] = {Variant::FromLong(id), key, Variant::FromDouble(amount)};
    const std::string column = std::string(table) == "tx_sales_invoice_taxes" ? "account_no" : "dept_no";
    db().Execute(std::string("INSERT INTO ") + table + " (id, " + column + ", amount) VALUES (?, ?, ?)", values);
  }
  // Department totals of the sale, with a line per department for its qty.
  void SetDepartmentTotals(const std::vector<DeptTotal>& totals) {
    for (const DeptTotal& t : totals) {
      AddRow("tx_sales_invoice_accounts", kSaleId, Variant::FromLong(t.dept), t.amount);
      AddLine(kSaleId, t.dept, t.qty, t.amount, 0);
    }
  }

  // SaleDepartmentTotals as the sale posting calls it.
  double TotalLines(long sale = kSaleId) {
    auto accounts = Open("SELECT * from tx_sales_invoice_accounts WHERE id = " + std::to_string(sale) +
                         " ORDER BY id, dept_no");
    auto sums = Open(LineSumsSql(sale), dao::RecordsetType::Snapshot);
    return SaleDepartmentTotals(*accounts, *sums, sale);
  }
  // SaleTaxTotals as the sale posting calls it.
  int TotalTaxes(double& taxTotal, double& includedTax, int mode = kSaleTaxPerAccount, long inputSale = kSaleId) {
    auto taxes = Open("SELECT * FROM tx_sales_invoice_taxes WHERE id = " + std::to_string(kSaleId));
    auto input = Open(TaxInputSql(inputSale), dao::RecordsetType::Snapshot);
    return SaleTaxTotals(*taxes, *input, kSaleId, taxTotal, includedTax, mode);
  }

  // amount by account_no (taxes) or dept_no (department totals) of a sale.
  Rows Read(const char* table, long sale = kSaleId) {
    const bool taxes = std::string(table) == "tx_sales_invoice_taxes";
    auto rs = Open(std::string("SELECT * FROM ") + table + " WHERE id = " + std::to_string(sale),
                   dao::RecordsetType::Snapshot);
    Rows out;
    for (; !rs->IsEOF(); rs->MoveNext()) {
      std::string key = taxes ? Text(*rs, "account_no") : Text(*rs, "dept_no");
      EXPECT_EQ(out.count(key), 0u) << "two rows for " << key;
      out[key] = Number(*rs, "amount");
    }
    return out;
  }
  double Cost(long dept, long sale = kSaleId) {
    auto rs = Open("SELECT cost FROM tx_sales_invoice_accounts WHERE id = " + std::to_string(sale) +
                       " AND dept_no = " + std::to_string(dept),
                   dao::RecordsetType::Snapshot);
    return rs->IsEOF() ? -1 : Number(*rs, "cost");
  }
};

// ---- Department totals ---------------------------------------------------------------

TEST_F(SaleTotals, DepartmentTotalsAreAddedRoundedToCents) {
  AddLine(kSaleId, 10, 2, 2.50, 0.80);
  AddLine(kSaleId, 10, 1, 4.99, 3.333);
  AddLine(kSaleId, 20, 3, 1.01, 0.335);  // cost 1.005: half a cent up
  AddLine(8, 10, 1, 100.00, 50.00);      // another sale
  AddRow("tx_sales_invoice_accounts", 8, Variant::FromLong(10), 55.00);

  EXPECT_EQ(TotalLines(), 8.50);
  EXPECT_EQ(Read("tx_sales_invoice_accounts"), (Rows{{"10", 7.49}, {"20", 1.01}}));
  EXPECT_EQ(Cost(10), 4.93);
  EXPECT_EQ(Cost(20), 1.01);
  EXPECT_EQ(Read("tx_sales_invoice_accounts", 8), (Rows{{"10", 55.00}}));
}

TEST_F(SaleTotals, DepartmentRowTheSaleHasIsReplaced) {
  AddLine(kSaleId, 10, 1, 4.99, 3.00);
  AddLine(kSaleId, 20, 1, 1.01, 0.50);
  AddRow("tx_sales_invoice_accounts", kSaleId, Variant::FromLong(30), 12.00);  // no lines in 30
  EXPECT_EQ(TotalLines(), 6.00);

  // More lines, totalled again: each department's row holds the new sums.
  AddLine(kSaleId, 20, 2, 2.00, 0.75);
  EXPECT_EQ(TotalLines(), 8.00);
  EXPECT_EQ(Read("tx_sales_invoice_accounts"), (Rows{{"10", 4.99}, {"20", 3.01}, {"30", 12.00}}));
  EXPECT_EQ(Cost(20), 2.00);
  // Run once more without changes: the same rows.
  EXPECT_EQ(TotalLines(), 8.00);
  EXPECT_EQ(Read("tx_sales_invoice_accounts").size(), 3u);
}

TEST_F(SaleTotals, SaleWithoutLinesWritesNothing) {
  EXPECT_EQ(TotalLines(), 0.0);
  EXPECT_TRUE(Read("tx_sales_invoice_accounts").empty());
}

TEST_F(SaleTotals, LinesWithoutDepartmentGoToDepartmentZero) {
  const Variant values[] = {Variant::FromLong(kSaleId)};
  db().Execute("INSERT INTO tx_sales_line_items (sale_id, qty, cost, ex_list) VALUES (?, 1, NULL, 3.25)", values);
  EXPECT_EQ(TotalLines(), 3.25);
  EXPECT_EQ(Read("tx_sales_invoice_accounts"), (Rows{{"0", 3.25}}));
  EXPECT_EQ(Cost(0), 0.0);
}

// ---- Tax totals ------------------------------------------------------------------------

struct TaxCase {
  const char* why;
  std::vector<DeptTotal> departments;
  Rows expected;  // by tax account
  double taxTotal;
  double included;
};

void PrintTo(const TaxCase& c, std::ostream* os) { *os << c.why; }

class SaleTaxCases : public SaleTotals, public ::testing::WithParamInterface<TaxCase> {};

TEST_P(SaleTaxCases, WorkedExample) {
  const TaxCase& c = GetParam();
  SetDepartmentTotals(c.departments);
  double taxTotal = -1;
  double includedTax = 0.50;  // the sale's included tax so far
  EXPECT_EQ(TotalTaxes(taxTotal, includedTax), kSaleTaxOk);
  EXPECT_EQ(Read("tx_sales_invoice_taxes"), c.expected);
  EXPECT_EQ(taxTotal, c.taxTotal);
  EXPECT_DOUBLE_EQ(includedTax, 0.50 + c.included);
}

INSTANTIATE_TEST_SUITE_P(
    Taxes, SaleTaxCases,
    ::testing::Values(
        // 6 % and 1.5 % of 100.00.
        TaxCase{"added taxes", {{10, 100.00, 3}}, {{"CITY TAX", 1.50}, {"STATE TAX", 6.00}}, 7.50, 0.0},
        // 22.20 for two units is a net of 20.00, 6 % of it and 2 x 0.50.
        TaxCase{"included taxes", {{20, 22.20, 2}}, {{"EXCISE", 1.00}, {"STATE TAX", 1.20}}, 2.20, 2.20},
        // The state account gathers 6.00 and 0.05 added and 1.20 included.
        TaxCase{"added and included on one account",
                {{10, 100.00, 3}, {20, 22.20, 2}, {30, 5.00, 1}, {40, 10.00, 1}},
                {{"CITY TAX", 1.50}, {"EXCISE", 1.00}, {"STATE TAX", 7.25}},
                9.75,
                2.20},
        // 6 % of 10.25 is 0.615: half a cent, up; 1.5 % is 0.15375.
        TaxCase{"half a cent", {{10, 10.25, 1}}, {{"CITY TAX", 0.15}, {"STATE TAX", 0.62}}, 0.77, 0.0},
        TaxCase{"a refund", {{10, -10.25, -1}}, {{"CITY TAX", -0.15}, {"STATE TAX", -0.62}}, -0.77, 0.0},
        // 0.5 % of 1.00 in two departments: 0.005 + 0.005, rounded once.
        TaxCase{"rounded per account", {{40, 1.00, 1}, {60, 1.00, 1}}, {{"State Tax", 0.01}}, 0.01, 0.0},
        TaxCase{"no tax, no row", {{30, 5.00, 1}, {50, 5.00, 1}}, {}, 0.0, 0.0},
        TaxCase{"included in either case", {{70, 10.60, 1}}, {{"STATE TAX", 0.60}}, 0.60, 0.60}),
    [](const ::testing::TestParamInfo<TaxCase>& info) {
      std::string name = info.param.why;
      for (char& ch : name)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return name;
    });

TEST_F(SaleTotals, TaxWithoutAnAccountFailsAndTheOthersAreWritten) {
  SetDepartmentTotals({{80, 100.00, 1}, {10, 10.00, 1}});
  double taxTotal = 0;
  double includedTax = 0;
  EXPECT_EQ(TotalTaxes(taxTotal, includedTax), kSaleTaxUnknownTax);
  EXPECT_EQ(Read("tx_sales_invoice_taxes"), (Rows{{"CITY TAX", 1.65}, {"STATE TAX", 0.60}}));
  EXPECT_EQ(taxTotal, 2.25);
}

TEST_F(SaleTotals, UnknownModeWritesNothing) {
  SetDepartmentTotals({{10, 100.00, 1}});
  double taxTotal = 3.00;
  double includedTax = 0.25;
  for (int mode : {0, 2, -1}) {
    EXPECT_EQ(TotalTaxes(taxTotal, includedTax, mode), kSaleTaxBadMode) << mode;
    EXPECT_TRUE(Read("tx_sales_invoice_taxes").empty());
    EXPECT_EQ(taxTotal, 3.00);
    EXPECT_EQ(includedTax, 0.25);
  }
}

TEST_F(SaleTotals, TaxRowsAreReplacedWhenTotalledAgain) {
  SetDepartmentTotals({{10, 100.00, 1}, {20, 22.20, 2}});
  AddRow("tx_sales_invoice_taxes", kSaleId, Variant::FromString("zero tax"), 3.00);  // from an earlier total
  AddRow("tx_sales_invoice_taxes", 8, Variant::FromString("STATE TAX"), 9.99);       // another sale
  double taxTotal = 0;
  double includedTax = 0;
  ASSERT_EQ(TotalTaxes(taxTotal, includedTax), kSaleTaxOk);
  db().Execute("UPDATE tx_sales_invoice_accounts SET amount = 200 WHERE id = 7 AND dept_no = 10");
  db().Execute("INSERT INTO tx_sales_invoice_accounts (id, dept_no, amount) VALUES (7, 50, 4.00)");
  ASSERT_EQ(TotalTaxes(taxTotal, includedTax), kSaleTaxOk);

  // STATE: 12.00 added and 1.20 included; the zero tax now rounds to 0.
  EXPECT_EQ(Read("tx_sales_invoice_taxes"),
            (Rows{{"CITY TAX", 3.00}, {"EXCISE", 1.00}, {"STATE TAX", 13.20}, {"zero tax", 0.0}}));
  EXPECT_EQ(taxTotal, 17.20);
  // The included tax grows on each call, as callers expect of it.
  EXPECT_DOUBLE_EQ(includedTax, 4.40);
  EXPECT_EQ(Read("tx_sales_invoice_taxes", 8), (Rows{{"STATE TAX", 9.99}}));
}

TEST_F(SaleTotals, InputRowsOfOtherSalesAreSkipped) {
  SetDepartmentTotals({{10, 100.00, 1}});
  AddRow("tx_sales_invoice_accounts", 8, Variant::FromLong(20), 50.00);
  double taxTotal = 0;
  double includedTax = 0;
  EXPECT_EQ(TotalTaxes(taxTotal, includedTax, kSaleTaxPerAccount, /*inputSale=*/0), kSaleTaxOk);
  EXPECT_EQ(Read("tx_sales_invoice_taxes"), (Rows{{"CITY TAX", 1.50}, {"STATE TAX", 6.00}}));
  EXPECT_EQ(includedTax, 0.0);
}

TEST_F(SaleTotals, WholeSaleFromLinesToTotal) {
  // The sale posting's road: lines, department totals, taxes; then its total
  // is the line total less the included tax, plus the tax total.
  AddLine(kSaleId, 10, 4, 100.00, 15.00);
  AddLine(kSaleId, 20, 2, 22.20, 8.00);
  AddLine(kSaleId, 30, 1, 5.00, 2.00);
  AddLine(kSaleId, 40, 1, 10.00, 6.00);
  double lineTotal = TotalLines();
  EXPECT_EQ(lineTotal, 137.20);

  double taxTotal = 0;
  double includedTax = 0;
  const double includedBefore = includedTax;
  ASSERT_EQ(TotalTaxes(taxTotal, includedTax), kSaleTaxOk);
  lineTotal -= includedTax - includedBefore;
  // 137.20 of prices, of which 2.20 is tax already, plus 7.55 of added tax.
  EXPECT_NEAR(lineTotal, 135.00, 1e-9);
  EXPECT_EQ(taxTotal, 9.75);
  EXPECT_NEAR(lineTotal + taxTotal, 137.20 + 7.55, 1e-9);
}

}  // namespace
}  // namespace zov::calc
