// The fuel side of the calculation library: pump meter readings and what a
// shift's readings come to (meter money and volume, sales money and volume,
// blends, taxes, cost), the shift's sales per tank, a shift's tank rows and
// tank-chart volumes. The formulas, with worked examples, are in README.md
// beside this file.
//
// A meter reading is text: a whole number in decimal with leading zeros,
// money in hundredths and volume in units of the grade's divisor, as
// tx_meter keeps it. The functions that only read rows take them as values
// (the caller reads a shift's readings in one pass); those that write rows
// take the caller's writable record set. No state of their own.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zov::dao {
class Recordset;
}

namespace zov::calc {

// ---- Meter readings -----------------------------------------------------------

// One pump's readings as stored.
struct MeterReading {
  short level = 0;
  short grade = 0;
  short pump = 0;
  std::string money;   // hundredths: "00000123456" is 1,234.56
  std::string volume;  // divisor units
};

// Which meter of a pump.
enum class Meter { Money, Volume };

// The number a reading text starts with, as strtod reads it (blanks, sign,
// digits); 0 for a text that starts with none.
double ReadingValue(std::string_view text);

// Gives the shift seq a row for every pump of baseRows (the writable
// sequence-0 rows) that shiftRows (the writable rows of seq) lacks: its
// closing readings start at the pump's reading in previous (the latest
// earlier shift's readings, matched by level, grade and pump), else at its
// base readings, so a pump given no reading sold nothing. Rows shiftRows
// holds are left as they are. Returns 0 when done, 1 for a sequence below 0
// (nothing written). Database errors are thrown.
int InitialClosingReadings(long seq, dao::Recordset& baseRows, dao::Recordset& shiftRows,
                           std::span<const MeterReading> previous);

// Whether a meter passed its last digit between two readings: the closing
// number is below the opening one.
bool MeterRollOver(std::string_view opening, std::string_view closing);

// The sum of the rows' readings of one meter, in stored units (hundredths
// or divisor units): the meters' opening total.
double SumReadings(std::span<const MeterReading> rows, Meter meter);

// What the meters of closing advanced since opening, in stored units, over
// the closing rows of pump (-1: every pump). Each closing row is matched to
// the opening row of its level, grade and pump; one without an opening row
// counts from 0. A meter that rolled over (MeterRollOver) advanced
// 10^n - opening + closing, n being the opening text's length. Both spans
// are in (level, grade, pump) order, as tx_meter is read.
double ReadingDifference(std::span<const MeterReading> opening, std::span<const MeterReading> closing, Meter meter,
                         int pump);

// The money the meters advanced: difference / 100, to the cent. base, the
// meters' opening total, does not enter it.
double MeterMoney(double base, double difference);
// The volume the meters advanced: difference / divisor (a divisor of 0
// counts 1).
double MeterVolume(double base, double difference, double divisor);

// The money sold: the meter money (difference / unit) less the pump tests,
// the off-road money and the discounts, to the cent.
double SalesMoney(double base, double difference, double pumpTestMoney, double discountMoney, double offRoadMoney,
                  double unit);
// The volume sold before any blend adjustment: the meter volume less the
// pump tests.
double SalesVolume(double base, double difference, double pumpTestVolume, double divisor);

// The factor a blended grade's volume is adjusted by: the tanks' sales_adj
// weighted by their shares (lowPercent from the low tank, the rest from the
// high one). A grade drawn from one tank (lowPercent 0 or 100) is not
// adjusted: 1.
double BlendFactor(double lowAdjust, double highAdjust, double lowPercent);

// The sales tax at rate (a fraction) included in a grade's sales money
// (quantity taxes already taken out), on its taxable part: exemptShare of
// the amount and of the volume is exempt. Not rounded.
double GradeSalesTax(double amount, double rate, double volume, double exemptShare);

// The road tax of a volume at rate per unit, the exempt volume left out; to
// the cent.
double RoadTax(double volume, double rate, double exemptVolume);

// ---- Cost and the shift's sales per tank ----------------------------------------

// How a grade is drawn from the tanks: lowPercent from lowTank, the rest
// from highTank (the same tank for a grade that is not blended).
struct GradeBlend {
  short grade = 0;
  short lowTank = 0;
  short highTank = 0;
  double lowPercent = 100.0;
};

// A tank's costs in the shift being totalled.
struct TankCost {
  short tank = 0;
  double aveCost = 0.0;      // average cost after the shift's deliveries
  double openAveCost = 0.0;  // at the shift's opening
};

// The cost of a unit of the grade sold. On commission (the fuel belongs to
// the supplier) the station's cost is the price less its commission per
// unit; otherwise the tanks' average costs weighted by the blend (a tank's
// aveCost, its openAveCost when that is 0, 0 for a tank not in tanks).
double GradeUnitCost(const GradeBlend& grade, double price, double commission, std::span<const TankCost> tanks,
                     bool commissionApplies);

// One level and grade's totals of the shift, as the tanks share them.
struct GradeSales {
  short level = 0;
  short grade = 0;
  double salesVolume = 0.0;
  double salesMoney = 0.0;
  double discountMoney = 0.0;
  double salesCost = 0.0;
  double commission = 0.0;  // per unit
  bool commissionApplies = false;
};

// A tank's sales in the shift (tx_product_totals).
struct TankTotals {
  short tank = 0;
  double saleVolume = 0.0;
  double saleMoney = 0.0;
  double saleCost = 0.0;
  double commission = 0.0;    // money earned on commission
  double productPrice = 0.0;  // average pump price of a unit
};

// The four steps that make the shift's tank totals from its grade totals;
// each grade's figures go to its tanks by the blend of its grade in blends
// (a grade missing there goes nowhere). Each step sets its own figures of
// every tank in tanks afresh, so a step run twice gives the same result.
// Step 1: saleVolume. Step 2: commission and productPrice. Step 3: saleMoney
// and saleCost, to the cent. Step 4: every tank of products missing from
// tanks is added (in products' order) with steps 1 to 3 worked out for it.
void ProductTotalsStep1(std::span<TankTotals> tanks, std::span<const GradeBlend> blends,
                        std::span<const GradeSales> totals);
void ProductTotalsStep2(std::span<TankTotals> tanks, std::span<const GradeBlend> blends,
                        std::span<const GradeSales> totals);
void ProductTotalsStep3(std::span<TankTotals> tanks, std::span<const GradeBlend> blends,
                        std::span<const GradeSales> totals);
void ProductTotalsStep4(std::vector<TankTotals>& tanks, std::span<const short> products,
                        std::span<const GradeBlend> blends, std::span<const GradeSales> totals);

// ---- Tanks ----------------------------------------------------------------------

// Gives the shift seq a row for every tank of products (`tank_no`, walked
// from its first row) that shiftRows (the writable rows of seq: stick
// readings or product totals) lacks: `seq_no`, `tank_no` and 0 in every
// other number column of the set. Database errors are thrown.
void CreateSequenceTankRows(dao::Recordset& products, dao::Recordset& shiftRows, long seq);

// The volume at a depth from a tank chart: chartRows holds the chart's rows
// (`depth`, `volume`), one per step of increment, ordered by depth and not
// yet moved (a dynaset, so that finds go to the database's index). The row
// of the step below the depth and the next row above are found by two
// indexed finds, never by walking the rows, and the volume is interpolated
// between them; from (0, 0) below the first row; past the deepest row that
// row's volume. A depth of 0 or less, a NaN, an increment of 0 or less, or
// a chart without rows give 0.
double TankChartVolume(dao::Recordset& chartRows, double depth, double increment);

}  // namespace zov::calc
