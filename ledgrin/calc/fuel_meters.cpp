// Meter readings and what a shift's readings come to: opening and closing
// readings, roll-over, meter and sales money and volume, blends, taxes and
// the cost of a unit sold. See fuel.h and README.md.
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <tuple>

#include "ledgrin/calc/calc.h"
#include "ledgrin/calc/field_values.h"
#include "ledgrin/calc/fuel.h"
#include "ledgrin/calc/tax_math.h"
#include "platform/dao/dao.h"

namespace zov::calc {

namespace {

using internal::MoveToFirstRow;
using internal::TextField;
using internal::WholeField;

constexpr int kMoneyDecimals = 2;
constexpr double kMoneyUnit = 100.0;  // readings of money are in hundredths

using PumpKey = std::tuple<short, short, short>;

PumpKey KeyOf(const MeterReading& r) { return {r.level, r.grade, r.pump}; }

const std::string& TextOf(const MeterReading& r, Meter meter) { return meter == Meter::Money ? r.money : r.volume; }

// What one meter advanced from its opening text to its closing text.
double Advance(std::string_view opening, std::string_view closing) {
  const double from = ReadingValue(opening);
  const double to = ReadingValue(closing);
  if (!MeterRollOver(opening, closing)) return to - from;
  // Past its last digit the meter starts again from 0: it ran up to
  // 10^n (n digits) and on to the closing number.
  return std::pow(10.0, static_cast<double>(opening.size())) - from + to;
}

}  // namespace

double ReadingValue(std::string_view text) {
  // strtod needs a terminated text; readings are short.
  const std::string copy(text);
  const double value = std::strtod(copy.c_str(), nullptr);
  return std::isfinite(value) ? value : 0.0;
}

int InitialClosingReadings(long seq, dao::Recordset& baseRows, dao::Recordset& shiftRows,
                           std::span<const MeterReading> previous) {
  if (seq < 0) return 1;
  std::map<PumpKey, const MeterReading*> earlier;
  for (const MeterReading& r : previous) earlier.emplace(KeyOf(r), &r);
  std::map<PumpKey, bool> present;
  if (MoveToFirstRow(shiftRows)) {
    for (; !shiftRows.IsEOF(); shiftRows.MoveNext()) {
      const PumpKey key{static_cast<short>(WholeField(shiftRows, "level_no")),
                        static_cast<short>(WholeField(shiftRows, "grade_no")),
                        static_cast<short>(WholeField(shiftRows, "pump_no"))};
      present[key] = true;
    }
  }
  if (!MoveToFirstRow(baseRows)) return 0;
  for (; !baseRows.IsEOF(); baseRows.MoveNext()) {
    MeterReading base;
    base.level = static_cast<short>(WholeField(baseRows, "level_no"));
    base.grade = static_cast<short>(WholeField(baseRows, "grade_no"));
    base.pump = static_cast<short>(WholeField(baseRows, "pump_no"));
    if (present.count(KeyOf(base))) continue;
    base.money = TextField(baseRows, "money");
    base.volume = TextField(baseRows, "volume");
    const auto found = earlier.find(KeyOf(base));
    const MeterReading& from = found == earlier.end() ? base : *found->second;
    shiftRows.AddNew();
    shiftRows.SetField("seq_no", Variant::FromLong(seq));
    shiftRows.SetField("level_no", Variant::FromShort(base.level));
    shiftRows.SetField("grade_no", Variant::FromShort(base.grade));
    shiftRows.SetField("pump_no", Variant::FromShort(base.pump));
    shiftRows.SetField("money", Variant::FromString(from.money));
    shiftRows.SetField("volume", Variant::FromString(from.volume));
    shiftRows.Update();
    present[KeyOf(base)] = true;
  }
  return 0;
}

bool MeterRollOver(std::string_view opening, std::string_view closing) {
  return ReadingValue(closing) < ReadingValue(opening);
}

double SumReadings(std::span<const MeterReading> rows, Meter meter) {
  double sum = 0.0;  // whole numbers below 2^53: exact
  for (const MeterReading& r : rows) sum += ReadingValue(TextOf(r, meter));
  return sum;
}

double ReadingDifference(std::span<const MeterReading> opening, std::span<const MeterReading> closing, Meter meter,
                         int pump) {
  double sum = 0.0;
  size_t o = 0;
  for (const MeterReading& c : closing) {
    // Both in (level, grade, pump) order: the opening row of c, if any, is
    // at or after o.
    while (o < opening.size() && KeyOf(opening[o]) < KeyOf(c)) ++o;
    if (pump >= 0 && c.pump != pump) continue;
    const bool matched = o < opening.size() && KeyOf(opening[o]) == KeyOf(c);
    sum += matched ? Advance(TextOf(opening[o], meter), TextOf(c, meter)) : ReadingValue(TextOf(c, meter));
  }
  return sum;
}

double MeterMoney(double /*base*/, double difference) { return RoundTo(difference / kMoneyUnit, kMoneyDecimals); }

double MeterVolume(double /*base*/, double difference, double divisor) {
  return difference / (divisor == 0.0 ? 1.0 : divisor);
}

double SalesMoney(double /*base*/, double difference, double pumpTestMoney, double discountMoney, double offRoadMoney,
                  double unit) {
  const double meter = difference / (unit == 0.0 ? 1.0 : unit);
  return RoundTo(meter - pumpTestMoney - offRoadMoney - discountMoney, kMoneyDecimals);
}

double SalesVolume(double base, double difference, double pumpTestVolume, double divisor) {
  return MeterVolume(base, difference, divisor) - pumpTestVolume;
}

double BlendFactor(double lowAdjust, double highAdjust, double lowPercent) {
  // Drawn from one tank: nothing to adjust.
  if (lowPercent <= 0.0 || lowPercent >= 100.0) return 1.0;
  const double low = lowPercent / 100.0;
  return low * lowAdjust + (1.0 - low) * highAdjust;
}

double GradeSalesTax(double amount, double rate, double volume, double exemptShare) {
  const double taxable = 1.0 - exemptShare;
  // The quantity taxes are out already: only the rate is left to take out.
  return internal::IncludedTax(amount * taxable, volume * taxable, internal::TaxRates{rate, 0.0});
}

double RoadTax(double volume, double rate, double exemptVolume) {
  return RoundTo((volume - exemptVolume) * rate, kMoneyDecimals);
}

double GradeUnitCost(const GradeBlend& grade, double price, double commission, std::span<const TankCost> tanks,
                     bool commissionApplies) {
  if (commissionApplies) return price - commission;
  const auto costOf = [&](short tank) {
    for (const TankCost& t : tanks)
      if (t.tank == tank) return t.aveCost != 0.0 ? t.aveCost : t.openAveCost;
    return 0.0;
  };
  const double low = grade.lowPercent / 100.0;
  return low * costOf(grade.lowTank) + (1.0 - low) * costOf(grade.highTank);
}

}  // namespace zov::calc
