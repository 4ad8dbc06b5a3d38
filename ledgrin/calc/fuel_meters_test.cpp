// The meter arithmetic on the README's worked examples: roll-over at 8 and
// 11 digits, two shifts of one grade, a grade-sales level, the sales money
// and volume of a blend, taxes and the cost of a unit; and a shift's first
// closing readings written beside the rows it already has.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ledgrin/calc/calc_test_support.h"
#include "ledgrin/calc/fuel.h"

namespace zov::calc {
namespace {

MeterReading Pump(short pump, const char* money, const char* volume, short level = 1, short grade = 1) {
  return MeterReading{level, grade, pump, money, volume};
}

struct RollOverCase {
  const char* opening;
  const char* closing;
  bool rolled;
  double advance;  // hundredths
};

TEST(FuelMeterReadings, RollOverAndAdvance) {
  const RollOverCase cases[] = {
      {"00012345", "00012400", false, 55},
      {"99999950", "00000120", true, 170},              // 8 digits: 10^8 - 99999950 + 120
      {"99999999990", "00000000005", true, 15},         // 11 digits
      {"99999990", "100000010", false, 20},             // the base text widened to 9
      {"00000000000", "00000000000", false, 0},         // no reading: nothing sold
      {"00000500", "00000400", true, 100000000 - 100},  // a lower closing counts as a roll-over
  };
  for (const RollOverCase& c : cases) {
    EXPECT_EQ(MeterRollOver(c.opening, c.closing), c.rolled) << c.opening << " " << c.closing;
    const MeterReading opening[] = {Pump(1, c.opening, "0")};
    const MeterReading closing[] = {Pump(1, c.closing, "0")};
    EXPECT_DOUBLE_EQ(ReadingDifference(opening, closing, Meter::Money, -1), c.advance) << c.opening;
  }
  EXPECT_EQ(ReadingValue("abc"), 0.0);
  EXPECT_EQ(ReadingValue(""), 0.0);
  EXPECT_EQ(ReadingValue("00123"), 123.0);
}

TEST(FuelMeterReadings, TwoShiftsOfOneGrade) {
  // Divisor 1000: "00500000" is 500.000 units.
  const std::vector<MeterReading> base = {Pump(1, "00100000", "00500000"), Pump(2, "00200000", "01000000")};
  // Shift 1: pump 2 was given no reading (its closing is its opening).
  const std::vector<MeterReading> first = {Pump(1, "00130000", "00650000"), Pump(2, "00200000", "01000000")};
  const std::vector<MeterReading> second = {Pump(1, "00145000", "00725000"), Pump(2, "00210000", "01050000")};

  const double m0 = SumReadings(base, Meter::Money);
  EXPECT_EQ(m0, 300000.0);
  EXPECT_DOUBLE_EQ(MeterMoney(m0, ReadingDifference(base, first, Meter::Money, -1)), 300.00);
  EXPECT_DOUBLE_EQ(MeterVolume(0, ReadingDifference(base, first, Meter::Volume, -1), 1000), 150.0);
  EXPECT_DOUBLE_EQ(ReadingDifference(base, first, Meter::Money, 2), 0.0);
  // The second shift counts from the first one's closing readings.
  const double dM = ReadingDifference(first, second, Meter::Money, -1);
  const double dV = ReadingDifference(first, second, Meter::Volume, -1);
  EXPECT_DOUBLE_EQ(MeterMoney(0, dM), 250.00);
  EXPECT_DOUBLE_EQ(MeterVolume(0, dV, 1000), 125.0);
  EXPECT_DOUBLE_EQ(ReadingDifference(first, second, Meter::Money, 1), 15000.0);
  // A grade-sales level has no opening readings: its readings are its sales.
  EXPECT_DOUBLE_EQ(MeterMoney(0, ReadingDifference({}, second, Meter::Money, -1)), 3550.00);
  // Rows of another level or grade are not an opening of these pumps.
  const std::vector<MeterReading> other = {Pump(1, "00145000", "0", 2, 1)};
  EXPECT_DOUBLE_EQ(ReadingDifference(other, second, Meter::Money, 1), 145000.0);
}

struct FigureCase {
  const char* what;
  double got;
  double expected;
};

TEST(FuelMeterReadings, SalesTaxesAndCost) {
  const GradeBlend regular{1, 1, 1, 100};
  const GradeBlend mid{3, 1, 2, 60};
  const TankCost tanks[] = {{1, 1.50, 1.40}, {2, 0, 1.80}};
  const FigureCase cases[] = {
      // Sales money: meter money less discounts (and pump tests, off-road).
      {"sales money", SalesMoney(0, 25000, 0, 2.50, 0, 100), 247.50},
      {"sales money, pump test", SalesMoney(0, 25000, 10, 0, 0, 100), 240.00},
      {"sales money to the cent", SalesMoney(0, 1, 0, 0.001, 0, 100), 0.01},
      {"sales volume", SalesVolume(0, 125000, 0, 1000), 125.0},
      {"sales volume less pump test", SalesVolume(0, 125000, 5, 1000), 120.0},
      // Blends: one tank is never adjusted; two are weighted by share.
      {"unblended", BlendFactor(0.98, 0.98, 100), 1.0},
      {"all from the high tank", BlendFactor(0.98, 1.02, 0), 1.0},
      {"60/40", BlendFactor(0.99, 1.01, 60), 0.998},
      // Sales tax included in the money, the exempt share left out.
      {"7 % included", GradeSalesTax(107.00, 0.07, 50, 0), 7.00},
      {"half exempt", GradeSalesTax(107.00, 0.07, 50, 0.5), 3.50},
      {"no rate", GradeSalesTax(107.00, 0, 50, 0), 0.0},
      {"road tax", RoadTax(100, 0.184, 0), 18.40},
      {"road tax, exempt volume", RoadTax(100, 0.184, 50), 9.20},
      // Cost of a unit: the tank's average, its opening average when the
      // shift has none, the blend's weighted, or price less commission.
      {"unblended cost", GradeUnitCost(regular, 2.00, 0, tanks, false), 1.50},
      {"blended cost", GradeUnitCost(mid, 2.00, 0, tanks, false), 0.6 * 1.50 + 0.4 * 1.80},
      {"commission", GradeUnitCost(regular, 2.00, 0.05, tanks, true), 1.95},
      {"unknown tank", GradeUnitCost(GradeBlend{4, 9, 9, 100}, 2.00, 0, tanks, false), 0.0},
  };
  for (const FigureCase& c : cases) EXPECT_NEAR(c.got, c.expected, 1e-9) << c.what;
  // Price = (sales money + discounts) / sales volume is the pump price.
  const double sales = SalesMoney(0, 25000, 0, 2.50, 0, 100);
  EXPECT_DOUBLE_EQ((sales + 2.50) / SalesVolume(0, 125000, 0, 1000), 2.00);
}

constexpr const char* kMeterRows = R"sql(
CREATE TABLE tx_meter (
  seq_no LONG,
  level_no SHORT,
  grade_no SHORT,
  pump_no SHORT,
  money TEXT(11) COLLATE NOCASE,
  volume TEXT(11) COLLATE NOCASE
);
INSERT INTO tx_meter VALUES (0, 1, 1, 1, '00000100', '00000050');
INSERT INTO tx_meter VALUES (0, 1, 1, 2, '00000200', '00000070');
INSERT INTO tx_meter VALUES (0, 1, 2, 1, '00000300', '00000090');
INSERT INTO tx_meter VALUES (9, 1, 1, 2, '00000777', '00000333');
)sql";

class FuelClosingReadings : public testing::CalcTest {};

TEST_F(FuelClosingReadings, EveryBasePumpGetsItsLastReading) {
  Make(kMeterRows);
  auto base = Open("SELECT * FROM tx_meter WHERE seq_no = 0 ORDER BY level_no, grade_no, pump_no");
  auto shift = Open("SELECT * FROM tx_meter WHERE seq_no = 9 ORDER BY level_no, grade_no, pump_no");
  const MeterReading previous[] = {Pump(1, "00000150", "00000060")};
  EXPECT_EQ(InitialClosingReadings(9, *base, *shift, previous), 0);
  // Run again: nothing more to add.
  EXPECT_EQ(InitialClosingReadings(9, *base, *shift, previous), 0);
  EXPECT_EQ(InitialClosingReadings(-1, *base, *shift, previous), 1);
  auto rows = Open(
      "SELECT level_no, grade_no, pump_no, money, volume FROM tx_meter WHERE seq_no = 9 "
      "ORDER BY level_no, grade_no, pump_no",
      dao::RecordsetType::Snapshot);
  std::vector<std::string> got;
  for (; !rows->IsEOF(); rows->MoveNext())
    got.push_back(Text(*rows, "level_no") + "/" + Text(*rows, "grade_no") + "/" + Text(*rows, "pump_no") + " " +
                  Text(*rows, "money") + " " + Text(*rows, "volume"));
  // Pump 1: the earlier shift's reading; pump 2: kept; grade 2: its base.
  EXPECT_EQ(
      got, (std::vector<std::string>{"1/1/1 00000150 00000060", "1/1/2 00000777 00000333", "1/2/1 00000300 00000090"}));
}

}  // namespace
}  // namespace zov::calc
