// The tanks: a shift's sales per tank from its grade totals, a shift's tank
// rows, and volumes read from tank charts. See fuel.h and README.md.
#include <algorithm>
#include <cmath>
#include <set>

#include "ledgrin/calc/calc.h"
#include "ledgrin/calc/field_values.h"
#include "ledgrin/calc/fuel.h"
#include "platform/dao/dao.h"

namespace zov::calc {

namespace {

using internal::MoveToFirstRow;
using internal::NumberField;
using internal::WholeField;

constexpr int kMoneyDecimals = 2;
constexpr double kPriceVolumeFloor = 0.00001;  // below it a volume prices nothing

const GradeBlend* BlendOf(std::span<const GradeBlend> blends, short grade) {
  for (const GradeBlend& b : blends)
    if (b.grade == grade) return &b;
  return nullptr;
}

// The share of a grade that a tank gives: lowPercent for the low tank, the
// rest for the high one, both for a grade whose two tanks are one.
double ShareOf(const GradeBlend& blend, short tank) {
  const double low = blend.lowPercent / 100.0;
  double share = 0.0;
  if (blend.lowTank == tank) share += low;
  if (blend.highTank == tank) share += 1.0 - low;
  return share;
}

// Calls add(tank, grade total, share) for every grade total that the tank
// has a share of.
template <class F>
void EachShare(const TankTotals& tank, std::span<const GradeBlend> blends, std::span<const GradeSales> totals,
               F&& add) {
  for (const GradeSales& g : totals) {
    const GradeBlend* blend = BlendOf(blends, g.grade);
    if (!blend) continue;
    const double share = ShareOf(*blend, tank.tank);
    if (share != 0.0) add(g, share);
  }
}

void Volumes(TankTotals& t, std::span<const GradeBlend> blends, std::span<const GradeSales> totals) {
  t.saleVolume = 0.0;
  EachShare(t, blends, totals, [&](const GradeSales& g, double share) { t.saleVolume += share * g.salesVolume; });
}

void Commissions(TankTotals& t, std::span<const GradeBlend> blends, std::span<const GradeSales> totals) {
  double commission = 0.0, paid = 0.0, volume = 0.0;
  EachShare(t, blends, totals, [&](const GradeSales& g, double share) {
    if (g.commissionApplies) commission += share * g.salesVolume * g.commission;
    paid += share * (g.salesMoney + g.discountMoney);
    volume += share * g.salesVolume;
  });
  t.commission = RoundTo(commission, kMoneyDecimals);
  t.productPrice = std::fabs(volume) >= kPriceVolumeFloor ? paid / volume : 0.0;
}

void Amounts(TankTotals& t, std::span<const GradeBlend> blends, std::span<const GradeSales> totals) {
  double money = 0.0, cost = 0.0;
  EachShare(t, blends, totals, [&](const GradeSales& g, double share) {
    money += share * g.salesMoney;
    cost += share * g.salesCost;
  });
  t.saleMoney = RoundTo(money, kMoneyDecimals);
  t.saleCost = RoundTo(cost, kMoneyDecimals);
}

// The step row of the chart whose depth lies in (from, to], or the first
// row deeper than from when to is NaN; found through the set's index.
bool FindChartRow(dao::Recordset& rows, double from, double to) {
  if (std::isnan(to)) {
    const Variant above[] = {Variant::FromDouble(from)};
    return rows.FindFirst("depth > ?", above);
  }
  const Variant window[] = {Variant::FromDouble(from), Variant::FromDouble(to)};
  return rows.FindFirst("depth > ? AND depth <= ?", window);
}

}  // namespace

void ProductTotalsStep1(std::span<TankTotals> tanks, std::span<const GradeBlend> blends,
                        std::span<const GradeSales> totals) {
  for (TankTotals& t : tanks) Volumes(t, blends, totals);
}

void ProductTotalsStep2(std::span<TankTotals> tanks, std::span<const GradeBlend> blends,
                        std::span<const GradeSales> totals) {
  for (TankTotals& t : tanks) Commissions(t, blends, totals);
}

void ProductTotalsStep3(std::span<TankTotals> tanks, std::span<const GradeBlend> blends,
                        std::span<const GradeSales> totals) {
  for (TankTotals& t : tanks) Amounts(t, blends, totals);
}

void ProductTotalsStep4(std::vector<TankTotals>& tanks, std::span<const short> products,
                        std::span<const GradeBlend> blends, std::span<const GradeSales> totals) {
  std::set<short> have;
  for (const TankTotals& t : tanks) have.insert(t.tank);
  for (short product : products) {
    if (!have.insert(product).second) continue;
    TankTotals t;
    t.tank = product;
    Volumes(t, blends, totals);
    Commissions(t, blends, totals);
    Amounts(t, blends, totals);
    tanks.push_back(t);
  }
}

void CreateSequenceTankRows(dao::Recordset& products, dao::Recordset& shiftRows, long seq) {
  if (!MoveToFirstRow(products)) return;
  for (; !products.IsEOF(); products.MoveNext()) {
    const Variant tank[] = {Variant::FromShort(static_cast<short>(WholeField(products, "tank_no")))};
    if (shiftRows.FindFirst("tank_no = ?", tank)) continue;
    shiftRows.AddNew();
    for (int i = 0; i < shiftRows.FieldCount(); ++i) {
      const dao::FieldInfo& field = shiftRows.Field(i);
      if ((field.type == VT_R8 || field.type == VT_R4) && field.updatable)
        shiftRows.SetField(i, *Variant::FromDouble(0.0).Get());
    }
    shiftRows.SetField("seq_no", Variant::FromLong(seq));
    shiftRows.SetField("tank_no", tank[0]);
    shiftRows.Update();
  }
}

double TankChartVolume(dao::Recordset& chartRows, double depth, double increment) {
  if (!(depth > 0.0) || !(increment > 0.0) || !std::isfinite(depth) || !std::isfinite(increment)) return 0.0;
  // The step row below the depth lies within one increment of it (a hair
  // less, so that the step before is never taken for it); the row above is
  // the first deeper one. Both finds go to the index.
  double lowDepth = 0.0, lowVolume = 0.0;
  const bool low = FindChartRow(chartRows, depth - increment * (1.0 - 1e-9), depth);
  if (low) {
    lowDepth = NumberField(chartRows, "depth");
    lowVolume = NumberField(chartRows, "volume");
  }
  if (!FindChartRow(chartRows, depth, std::nan(""))) {
    if (low) return lowVolume;
    // Past the deepest row (the one way that walks the set).
    if (!MoveToFirstRow(chartRows)) return 0.0;
    chartRows.MoveLast();
    return NumberField(chartRows, "volume");
  }
  const double highDepth = NumberField(chartRows, "depth");
  const double highVolume = NumberField(chartRows, "volume");
  if (highDepth <= lowDepth) return lowVolume;
  return lowVolume + (depth - lowDepth) * (highVolume - lowVolume) / (highDepth - lowDepth);
}

}  // namespace zov::calc
