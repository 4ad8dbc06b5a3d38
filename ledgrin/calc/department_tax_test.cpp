// A department's included tax and the cost from its margin, on worked
// examples: one tax, two taxes, a per-unit tax with a quantity, and the
// department rows a tax table does not fully answer.
#include <gtest/gtest.h>

#include "ledgrin/calc/calc.h"
#include "ledgrin/calc/calc_test_support.h"

namespace zov::calc {
namespace {

// Taxes: 1 state 8 %, 2 city 2 %, 3 an excise of 0.50 a unit, 4 a rate of 0.
// Departments name them in their four slots.
constexpr const char* kDepartments = R"sql(
CREATE TABLE t_taxes (
  tax_no SHORT,
  unit_tax DOUBLE,
  amount DOUBLE
);
INSERT INTO t_taxes VALUES (1, 0.08, 0);
INSERT INTO t_taxes VALUES (2, 0.02, 0);
INSERT INTO t_taxes VALUES (3, 0, 0.5);
INSERT INTO t_taxes VALUES (4, NULL, NULL);

CREATE TABLE td_department_accounts (
  dept_no SHORT,
  added_included TEXT(1) COLLATE NOCASE,
  margin DOUBLE,
  tax1_no SHORT,
  tax2_no SHORT,
  tax3_no SHORT,
  tax4_no SHORT
);
INSERT INTO td_department_accounts VALUES (10, 'I', 25, 1, 0, 0, 0);
INSERT INTO td_department_accounts VALUES (11, 'I', 40, 0, 1, 0, 2);
INSERT INTO td_department_accounts VALUES (12, 'I', 30, 1, 3, NULL, NULL);
INSERT INTO td_department_accounts VALUES (13, 'I', 30, NULL, NULL, NULL, NULL);
INSERT INTO td_department_accounts VALUES (14, 'I', 30, 1, 1, 0, 0);
INSERT INTO td_department_accounts VALUES (15, 'I', 30, 9, 1, 4, 0);
)sql";

class DepartmentTax : public testing::CalcTest {
 protected:
  void SetUp() override {
    Make(kDepartments);
    // As the departments object holds them.
    departments_ = Open("SELECT * FROM td_department_accounts ORDER BY dept_no");
    taxes_ = Open("SELECT * FROM t_taxes", dao::RecordsetType::Dynaset);
  }
  dao::Recordset& On(long dept) {
    const Variant key[] = {Variant::FromLong(dept)};
    EXPECT_TRUE(departments_->FindFirst("dept_no = ?", key)) << dept;
    return *departments_;
  }

  std::unique_ptr<dao::Recordset> departments_;
  std::unique_ptr<dao::Recordset> taxes_;
};

struct IncludedCase {
  long dept;
  double list;
  double qty;
  double expected;
  const char* why;
};

TEST_F(DepartmentTax, IncludedTaxWorkedExamples) {
  const IncludedCase cases[] = {
      // 10.80 is 10.00 and 8 % of it.
      {10, 10.80, 0, 0.80, "one tax"},
      {10, -10.80, 0, -0.80, "a refund"},
      // 11.00 is 10.00 and 8 % + 2 % of it.
      {11, 11.00, 0, 1.00, "two taxes"},
      {11, 5.50, 0, 0.50, "two taxes"},
      // 11.80 for two units is 10.00, 8 % of it and 2 x 0.50.
      {12, 11.80, 2, 1.80, "rate and per-unit tax for two units"},
      {12, 11.80, 0, 0.8740740740740, "per-unit tax left out without a quantity"},
      {13, 10.00, 3, 0.0, "no taxes"},
      {14, 10.80, 0, 0.80, "a tax named twice counts once"},
      {15, 10.80, 0, 0.80, "an unknown tax and a tax without rates add nothing"},
      {10, 0.0, 0, 0.0, "nothing to tax"},
  };
  for (const IncludedCase& c : cases) {
    EXPECT_NEAR(DeptIncludedTaxQty(On(c.dept), *taxes_, c.list, c.qty), c.expected, 1e-9) << c.why;
    if (c.qty == 0) {
      EXPECT_EQ(DeptIncludedTax(On(c.dept), *taxes_, c.list), DeptIncludedTaxQty(On(c.dept), *taxes_, c.list, 0))
          << c.why;
    }
  }
}

TEST_F(DepartmentTax, IncludedTaxIsNotRounded) {
  // 1.00 at 8 %: 0.0740740..., left for the caller to round where stored.
  EXPECT_NEAR(DeptIncludedTax(On(10), *taxes_, 1.00), 0.08 / 1.08, 1e-15);
}

TEST_F(DepartmentTax, IncludedTaxMatchesASaleLine) {
  // A sale line of two units at 5.50 in a department with taxes of 8 % and
  // 2 % holds 1.00 of tax, as the sale's own line arithmetic says.
  EXPECT_EQ(RoundTo(DeptIncludedTaxQty(On(11), *taxes_, 2 * 5.50, 2), 3), 1.0);
}

struct CostCase {
  double list;
  double includedTax;
  double margin;
  double expected;
};

TEST(CostFromMargin, WorkedExamples) {
  const CostCase cases[] = {
      {10.80, 0.80, 0.25, 7.50},  // a 25 % margin on the 10.00 net of tax
      {10.00, 0.00, 0.30, 7.00},  // no tax
      {10.00, 0.00, 0.00, 10.00},
      {10.00, 0.00, 1.00, 0.00},
      {-10.80, -0.80, 0.25, -7.50},  // a refund
      {4.99, 0.00, 0.35, 3.2435},    // not rounded
  };
  for (const CostCase& c : cases)
    EXPECT_NEAR(CostFromMargin(c.list, c.includedTax, c.margin), c.expected, 1e-12)
        << c.list << " " << c.includedTax << " " << c.margin;
}

TEST_F(DepartmentTax, CostOfAListAmountAsTheDepartmentsObjectComposesIt) {
  // 11.00 in department 11 (taxes of 8 % and 2 % included, margin 40 %):
  // included tax 1.00, net 10.00, cost 6.00.
  const double included = DeptIncludedTax(On(11), *taxes_, 11.00);
  EXPECT_NEAR(CostFromMargin(11.00, included, 40 / 100.0), 6.00, 1e-12);
}

}  // namespace
}  // namespace zov::calc
