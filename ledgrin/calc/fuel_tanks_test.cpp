// The tanks on the README's worked examples: volumes read from a chart
// between its rows, below the first and past the last; a shift's tank rows;
// the shift's sales per tank of an unblended and a 60/40 grade.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ledgrin/calc/calc_test_support.h"
#include "ledgrin/calc/fuel.h"

namespace zov::calc {
namespace {

// Chart 1 in steps of 1.0 (and the same chart in steps of 0.5, which the
// finds must not mix in); chart 2 has no rows.
constexpr const char* kCharts = R"sql(
CREATE TABLE td_charts (
  chart_no SHORT,
  increment DOUBLE,
  depth DOUBLE,
  volume DOUBLE
);
CREATE INDEX ix_charts ON td_charts (chart_no, increment, depth);
INSERT INTO td_charts VALUES (1, 1.0, 0, 0);
INSERT INTO td_charts VALUES (1, 1.0, 1, 100);
INSERT INTO td_charts VALUES (1, 1.0, 2, 250);
INSERT INTO td_charts VALUES (1, 1.0, 3, 450);
INSERT INTO td_charts VALUES (1, 0.5, 0.5, 7);
INSERT INTO td_charts VALUES (3, 1.0, 1, 80);
INSERT INTO td_charts VALUES (3, 1.0, 2, 200);
)sql";

struct ChartCase {
  int chart;
  double increment;
  double depth;
  double volume;
};

class FuelTankChart : public testing::CalcTest {
 protected:
  double VolumeAt(const ChartCase& c) {
    const Variant key[] = {Variant::FromShort(static_cast<short>(c.chart)), Variant::FromDouble(c.increment)};
    auto rows = db().OpenRecordset("SELECT * FROM td_charts WHERE chart_no = ? AND increment = ? ORDER BY depth",
                                   dao::RecordsetType::Dynaset, dao::kReadOnly, key);
    return TankChartVolume(*rows, c.depth, c.increment);
  }
};

TEST_F(FuelTankChart, InterpolatesBetweenTheStepRows) {
  Make(kCharts);
  const ChartCase cases[] = {
      {1, 1.0, 1.5, 175},                                       // halfway from 100 to 250
      {1, 1.0, 2.0, 250},                                       // on a row
      {1, 1.0, 0.25, 25},                                       // from the row at 0
      {1, 1.0, 2.75, 400},                                      // 250 + 0.75 x 200
      {1, 1.0, 3.5, 450},                                       // past the deepest row: full
      {1, 1.0, 40, 450},                                        // far past it
      {1, 1.0, 0, 0},                                           // nothing in the tank
      {1, 1.0, -3, 0},     {1, 1.0, NAN, 0}, {1, 0.0, 1.5, 0},  // a chart without steps
      {2, 1.0, 1.5, 0},                                         // a chart without rows
      {3, 1.0, 0.5, 40},                                        // below the first row: from (0, 0)
      {3, 1.0, 1.25, 110},
  };
  for (const ChartCase& c : cases) EXPECT_DOUBLE_EQ(VolumeAt(c), c.volume) << c.chart << " at " << c.depth;
}

constexpr const char* kTankRows = R"sql(
CREATE TABLE t_products (tank_no SHORT, description TEXT(25) COLLATE NOCASE);
INSERT INTO t_products VALUES (1, 'Regular');
INSERT INTO t_products VALUES (2, 'Premium');
INSERT INTO t_products VALUES (4, 'Diesel');
CREATE TABLE tx_product_totals (
  seq_no LONG,
  tank_no SHORT,
  open_volume DOUBLE,
  sale_volume DOUBLE,
  note TEXT(10) COLLATE NOCASE
);
INSERT INTO tx_product_totals VALUES (5, 2, 900, 12, 'kept');
INSERT INTO tx_product_totals VALUES (6, 1, 1, 1, 'other');
)sql";

class FuelTankRows : public testing::CalcTest {};

TEST_F(FuelTankRows, EveryTankGetsARowOfTheShift) {
  Make(kTankRows);
  auto products = Open("SELECT * FROM t_products ORDER BY tank_no");
  auto shift = Open("SELECT * FROM tx_product_totals WHERE seq_no = 5");
  CreateSequenceTankRows(*products, *shift, 5);
  CreateSequenceTankRows(*products, *shift, 5);  // again: nothing more
  auto rows = Open("SELECT * FROM tx_product_totals WHERE seq_no = 5 ORDER BY tank_no", dao::RecordsetType::Snapshot);
  std::vector<std::string> got;
  for (; !rows->IsEOF(); rows->MoveNext())
    got.push_back(Text(*rows, "tank_no") + " " + Text(*rows, "open_volume") + " " + Text(*rows, "sale_volume") + " " +
                  Text(*rows, "note"));
  EXPECT_EQ(got, (std::vector<std::string>{"1 0 0 <null>", "2 900 12 kept", "4 0 0 <null>"}));
}

TEST(FuelProductTotals, GradesGoToTheirTanksByTheBlend) {
  const GradeBlend blends[] = {{1, 1, 1, 100}, {3, 1, 2, 60}};
  // Regular 150 units for 300.00 costing 225.00; mid-grade 100 units for
  // 250.00 with 5.00 discounts, costing 162.00 and on commission at 0.05.
  const GradeSales totals[] = {{1, 1, 150, 300, 0, 225, 0, false},
                               {1, 3, 100, 250, 5, 162, 0.05, true},
                               {2, 7, 10, 20, 0, 15, 0, false}};  // a grade without a blend
  std::vector<TankTotals> tanks = {{2}, {1}};
  ProductTotalsStep1(tanks, blends, totals);
  ProductTotalsStep2(tanks, blends, totals);
  ProductTotalsStep3(tanks, blends, totals);
  ProductTotalsStep3(tanks, blends, totals);  // a step run again: the same
  const short products[] = {1, 2, 4};
  ProductTotalsStep4(tanks, products, blends, totals);
  ASSERT_EQ(tanks.size(), 3u);
  const TankTotals& premium = tanks[0];
  const TankTotals& regular = tanks[1];
  EXPECT_EQ(premium.tank, 2);
  EXPECT_DOUBLE_EQ(premium.saleVolume, 40);
  EXPECT_DOUBLE_EQ(premium.saleMoney, 100.00);
  EXPECT_DOUBLE_EQ(premium.saleCost, 64.80);
  EXPECT_DOUBLE_EQ(premium.commission, 2.00);  // 40 x 0.05
  EXPECT_DOUBLE_EQ(premium.productPrice, 102.0 / 40);
  EXPECT_DOUBLE_EQ(regular.saleVolume, 210);
  EXPECT_DOUBLE_EQ(regular.saleMoney, 450.00);
  EXPECT_DOUBLE_EQ(regular.saleCost, 322.20);
  EXPECT_DOUBLE_EQ(regular.commission, 3.00);
  EXPECT_DOUBLE_EQ(regular.productPrice, 453.0 / 210);
  // The diesel tank sold nothing; it still has its entry.
  EXPECT_EQ(tanks[2].tank, 4);
  EXPECT_EQ(tanks[2].saleVolume, 0.0);
  EXPECT_EQ(tanks[2].productPrice, 0.0);
}

}  // namespace
}  // namespace zov::calc
