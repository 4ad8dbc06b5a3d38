// The totals of a shift's meter readings: one tx_meter_totals row per level
// and grade (meter and sales money and volume, discounts, taxes, price,
// cost), then the shift's sales per tank. The shift's rows are read in one
// pass per table and worked out in memory by the calculation library; each
// row is then written with one statement.
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "ledgrin/calc/calc.h"
#include "ledgrin/calc/fuel.h"
#include "ledgrin/base/error_boundary.h"
#include "ledgrin/fuel/meter_posting.h"
#include "ledgrin/base/write_level.h"
#include "ledgrin/base/db_helpers.h"
#include "ledgrin/base/variant_helpers.h"
#include "platform/dao/dao.h"

namespace zov {
namespace {

using calc::MeterReading;

constexpr char kSalesTaxAccount[] = "SALES TAX";  // when the grade's tax is not found
constexpr double kPriceVolumeFloor = 0.00001;

constexpr char kTaxesSql[] = "SELECT tax_no, unit_tax, amount, account_no FROM t_taxes";
constexpr char kProductsSql[] = "SELECT tank_no, sales_adj FROM t_products ORDER BY tank_no";
constexpr char kCommissionSql[] = "SELECT level_no, grade_no, commission, commission_applies FROM t_level_grade_setup";
constexpr char kStoredSql[] =
    "SELECT level_no, grade_no, discount_money, discount_volume FROM tx_meter_totals WHERE seq_no = ?";
// The shift's own tank rows: its costs are the ones sold at.
constexpr char kTankCostsSql[] =
    "SELECT tx_product_totals.tank_no, ave_cost, open_ave_cost FROM t_products INNER JOIN tx_product_totals ON "
    "t_products.tank_no = tx_product_totals.tank_no WHERE seq_no = ? ORDER BY tx_product_totals.tank_no";
constexpr char kUpdateTotalsSql[] =
    "UPDATE tx_meter_totals SET meter_money = ?, meter_volume = ?, discount_money = ?, discount_volume = ?, "
    "sales_money = ?, sales_volume = ?, sales_adjust_volume = ?, sales_tax_account_no = ?, sales_tax = ?, "
    "road_tax = ?, price = ?, sales_cost = ? WHERE seq_no = ? AND level_no = ? AND grade_no = ?";
constexpr char kInsertTotalsSql[] =
    "INSERT INTO tx_meter_totals (meter_money, meter_volume, discount_money, discount_volume, sales_money, "
    "sales_volume, sales_adjust_volume, sales_tax_account_no, sales_tax, road_tax, price, sales_cost, seq_no, "
    "level_no, grade_no) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
constexpr char kUpdateTankSql[] =
    "UPDATE tx_product_totals SET sale_volume = ?, sale_money = ?, sale_cost = ?, commission = ?, "
    "product_price = ? WHERE seq_no = ? AND tank_no = ?";
constexpr char kInsertTankSql[] =
    "INSERT INTO tx_product_totals (sale_volume, sale_money, sale_cost, commission, product_price, seq_no, tank_no, "
    "open_volume, open_ave_cost, ave_cost, gross_add_volume, net_add_volume, add_cost, net_pay_volume) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, 0, 0, 0, 0, 0, 0, 0)";

struct Tax {
  double rate = 0.0;     // unit_tax
  double perUnit = 0.0;  // amount
  std::string account;
};

struct Commission {
  double perUnit = 0.0;
  bool applies = false;
};

struct StoredDiscount {
  double money = 0.0;
  double volume = 0.0;
};

// Everything a shift's totals read, besides the fuel setup.
struct ShiftInput {
  std::vector<MeterReading> opening;  // each pump's opening readings, in key order
  std::vector<MeterReading> closing;  // the shift's readings
  std::map<LONG, Tax> taxes;
  std::map<SHORT, double> salesAdjust;  // by tank
  std::vector<SHORT> products;
  std::map<GradeKey, Commission> commissions;
  std::map<GradeKey, StoredDiscount> stored;
  std::vector<calc::TankCost> tankCosts;
};

// Each pump's opening readings: the previous shift's, else its base ones.
std::vector<MeterReading> OpeningReadings(dao::Database& db, LONG seq) {
  std::map<std::tuple<short, short, short>, MeterReading> byPump;
  for (MeterReading& r : ReadShiftReadings(db, 0)) byPump[{r.level, r.grade, r.pump}] = std::move(r);
  const LONG previous = PreviousReadingShift(db, seq);
  if (previous > 0)
    for (MeterReading& r : ReadShiftReadings(db, previous)) byPump[{r.level, r.grade, r.pump}] = std::move(r);
  std::vector<MeterReading> rows;
  rows.reserve(byPump.size());
  for (auto& [key, r] : byPump) rows.push_back(std::move(r));
  return rows;
}

std::unique_ptr<dao::Recordset> Rows(dao::Database& db, const char* sql, std::span<const Variant> params = {}) {
  return db.OpenRecordset(sql, dao::RecordsetType::Snapshot, dao::kForwardOnly, params);
}

ShiftInput ReadShiftInput(dao::Database& db, LONG seq, bool needsOpening) {
  ShiftInput in;
  if (needsOpening) in.opening = OpeningReadings(db, seq);
  in.closing = ReadShiftReadings(db, seq);
  for (auto rs = Rows(db, kTaxesSql); !rs->IsEOF(); rs->MoveNext())
    in.taxes[VariantToLong(rs->GetField(0))] = {VariantToDouble(rs->GetField(1)), VariantToDouble(rs->GetField(2)),
                                                VariantToString(rs->GetField(3))};
  for (auto rs = Rows(db, kProductsSql); !rs->IsEOF(); rs->MoveNext()) {
    const SHORT tank = static_cast<SHORT>(VariantToLong(rs->GetField(0)));
    const Variant adjust = rs->GetField(1);
    // A tank whose adjustment was never set is not adjusted.
    in.salesAdjust[tank] = adjust.Type() == VT_NULL ? 1.0 : VariantToDouble(adjust);
    in.products.push_back(tank);
  }
  for (auto rs = Rows(db, kCommissionSql); !rs->IsEOF(); rs->MoveNext())
    in.commissions[{static_cast<SHORT>(VariantToLong(rs->GetField(0))),
                    static_cast<SHORT>(VariantToLong(rs->GetField(1)))}] = {VariantToDouble(rs->GetField(2)),
                                                                            VariantToLong(rs->GetField(3)) != 0};
  const Variant key[] = {Variant::FromLong(seq)};
  for (auto rs = Rows(db, kStoredSql, key); !rs->IsEOF(); rs->MoveNext())
    in.stored[{static_cast<SHORT>(VariantToLong(rs->GetField(0))),
               static_cast<SHORT>(VariantToLong(rs->GetField(1)))}] = {VariantToDouble(rs->GetField(2)),
                                                                       VariantToDouble(rs->GetField(3))};
  for (auto rs = Rows(db, kTankCostsSql, key); !rs->IsEOF(); rs->MoveNext())
    in.tankCosts.push_back({static_cast<short>(VariantToLong(rs->GetField(0))), VariantToDouble(rs->GetField(1)),
                            VariantToDouble(rs->GetField(2))});
  return in;
}

// The rows of one level and grade within rows in key order.
std::span<const MeterReading> GradeRows(const std::vector<MeterReading>& rows, SHORT level, SHORT grade) {
  const auto before = [](const MeterReading& r, const GradeKey& k) {
    return r.level < k.first || (r.level == k.first && r.grade < k.second);
  };
  const auto after = [](const GradeKey& k, const MeterReading& r) {
    return k.first < r.level || (k.first == r.level && k.second < r.grade);
  };
  const GradeKey key{level, grade};
  const auto first = std::lower_bound(rows.begin(), rows.end(), key, before);
  const auto last = std::upper_bound(first, rows.end(), key, after);
  return {first, last};
}

// One totals row as written.
struct GradeTotal {
  double meterMoney = 0, meterVolume = 0, discountMoney = 0, discountVolume = 0, salesMoney = 0, salesVolume = 0,
         adjustVolume = 0, salesTax = 0, roadTax = 0, price = 0, salesCost = 0;
  std::string taxAccount;
  double unadjustedVolume = 0;
};

GradeTotal TotalGrade(const FuelLevel& level, const FuelGrade& grade, const ShiftInput& in,
                      const DiscountMap& discounts, bool keepStoredDiscounts) {
  GradeTotal t;
  const GradeKey key{level.no, grade.no};
  // On a grade-sales level the readings are the sales: no opening.
  const std::span<const MeterReading> opening =
      level.gradeSales ? std::span<const MeterReading>() : GradeRows(in.opening, level.no, grade.no);
  const std::span<const MeterReading> closing = GradeRows(in.closing, level.no, grade.no);
  const double m0 = calc::SumReadings(opening, calc::Meter::Money);
  const double v0 = calc::SumReadings(opening, calc::Meter::Volume);
  const double dM = calc::ReadingDifference(opening, closing, calc::Meter::Money, -1);
  const double dV = calc::ReadingDifference(opening, closing, calc::Meter::Volume, -1);
  t.meterMoney = calc::MeterMoney(m0, dM);
  t.meterVolume = calc::MeterVolume(v0, dV, grade.divisor);

  const auto collected = discounts.find(key);
  if (collected != discounts.end()) {
    t.discountMoney = collected->second.money.Stored();
    t.discountVolume = collected->second.volume;
  } else if (keepStoredDiscounts) {
    if (const auto stored = in.stored.find(key); stored != in.stored.end()) {
      t.discountMoney = stored->second.money;
      t.discountVolume = stored->second.volume;
    }
  }

  t.salesMoney = calc::SalesMoney(m0, dM, 0.0, t.discountMoney, 0.0, 100.0);
  const double v = calc::SalesVolume(v0, dV, 0.0, grade.divisor);
  t.unadjustedVolume = v;
  const auto adjustOf = [&](SHORT tank) {
    const auto found = in.salesAdjust.find(tank);
    return found == in.salesAdjust.end() ? 1.0 : found->second;
  };
  const double factor = calc::BlendFactor(adjustOf(grade.lowProduct), adjustOf(grade.highProduct), grade.lowPercent);
  t.salesVolume = factor * v;
  t.adjustVolume = factor * v - v;

  Tax tax;
  tax.account = kSalesTaxAccount;
  if (const auto found = in.taxes.find(grade.salesTaxNo); found != in.taxes.end()) tax = found->second;
  t.taxAccount = tax.account;
  const double e = grade.exemptAmount;
  const double quantityTax = (v - e * v) * tax.perUnit;
  t.salesTax = calc::RoundTo(calc::GradeSalesTax(t.salesMoney - quantityTax, tax.rate, v, e) + quantityTax, 2);
  t.roadTax = calc::RoadTax(v, grade.roadTax, 0.0);
  t.price = std::fabs(t.salesVolume) >= kPriceVolumeFloor ? (t.salesMoney + t.discountMoney) / t.salesVolume : 0.0;

  const auto commission = in.commissions.find(key);
  const bool onCommission = commission != in.commissions.end() && commission->second.applies;
  const calc::GradeBlend blend{grade.no, grade.lowProduct, grade.highProduct, grade.lowPercent};
  const double unitCost =
      calc::GradeUnitCost(blend, t.price, onCommission ? commission->second.perUnit : 0.0, in.tankCosts, onCommission);
  t.salesCost = calc::RoundTo(unitCost * v, 2);
  return t;
}

void WriteGradeTotal(dao::Database& db, LONG seq, SHORT level, SHORT grade, const GradeTotal& t) {
  const Variant params[] = {Variant::FromDouble(t.meterMoney),
                            Variant::FromDouble(t.meterVolume),
                            Variant::FromDouble(t.discountMoney),
                            Variant::FromDouble(t.discountVolume),
                            Variant::FromDouble(t.salesMoney),
                            Variant::FromDouble(t.salesVolume),
                            Variant::FromDouble(t.adjustVolume),
                            Variant::FromString(t.taxAccount),
                            Variant::FromDouble(t.salesTax),
                            Variant::FromDouble(t.roadTax),
                            Variant::FromDouble(t.price),
                            Variant::FromDouble(t.salesCost),
                            Variant::FromLong(seq),
                            Variant::FromShort(level),
                            Variant::FromShort(grade)};
  if (db.Execute(kUpdateTotalsSql, params) == 0) db.Execute(kInsertTotalsSql, params);
}

void WriteTankTotals(dao::Database& db, LONG seq, const calc::TankTotals& t) {
  const Variant params[] = {Variant::FromDouble(t.saleVolume),   Variant::FromDouble(t.saleMoney),
                            Variant::FromDouble(t.saleCost),     Variant::FromDouble(t.commission),
                            Variant::FromDouble(t.productPrice), Variant::FromLong(seq),
                            Variant::FromShort(t.tank)};
  if (db.Execute(kUpdateTankSql, params) == 0) db.Execute(kInsertTankSql, params);
}

}  // namespace

void TotalMeterShift(dao::Database& db, const FuelSetup& setup, LONG seq, const DiscountMap& discounts,
                     bool keepStoredDiscounts) {
  bool needsOpening = false;
  for (const FuelLevel& level : setup.Levels()) needsOpening = needsOpening || !level.gradeSales;
  WriteLevel write(db);
  const ShiftInput in = ReadShiftInput(db, seq, needsOpening);

  // Every level and grade gets its row, with readings or without.
  std::vector<calc::GradeSales> sales;
  for (const FuelLevel& level : setup.Levels()) {
    for (const FuelGrade& grade : setup.Grades()) {
      const GradeTotal t = TotalGrade(level, grade, in, discounts, keepStoredDiscounts);
      WriteGradeTotal(db, seq, level.no, grade.no, t);
      const auto commission = in.commissions.find({level.no, grade.no});
      const bool onCommission = commission != in.commissions.end() && commission->second.applies;
      sales.push_back({level.no, grade.no, t.salesVolume, t.salesMoney, t.discountMoney, t.salesCost,
                       onCommission ? commission->second.perUnit : 0.0, onCommission});
    }
  }

  // The shift's sales per tank: the tanks that have the shift's row, then
  // every other tank of the station.
  std::vector<calc::GradeBlend> blends;
  for (const FuelGrade& g : setup.Grades()) blends.push_back({g.no, g.lowProduct, g.highProduct, g.lowPercent});
  std::vector<calc::TankTotals> tanks;
  for (const calc::TankCost& c : in.tankCosts) tanks.push_back({c.tank});
  calc::ProductTotalsStep1(tanks, blends, sales);
  calc::ProductTotalsStep2(tanks, blends, sales);
  calc::ProductTotalsStep3(tanks, blends, sales);
  calc::ProductTotalsStep4(tanks, in.products, blends, sales);
  for (const calc::TankTotals& t : tanks) WriteTankTotals(db, seq, t);

  FlagTotalsForUpdate(db, kUpdateTotalLiab | kUpdateTotalOverShort);
  write.Commit();
}

void MeterPosting::Total(LONG seq, bool keepStoredDiscounts) {
  setup_.Load(*db_);
  if (setup_.Levels().empty()) throw CodedError(kErrLevel, msg::kNoLevelsToTotal);
  if (setup_.Grades().empty()) throw CodedError(kErrGrade, msg::kNoGradesToTotal);
  seq_ = seq;
  TotalMeterShift(*db_, setup_, seq, discounts_, keepStoredDiscounts);
  // Consumed by the run; a failed run wrote nothing and keeps them.
  discounts_.clear();
}

}  // namespace zov
