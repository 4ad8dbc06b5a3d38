// "Ledgrin.ProductData": a tank's stick reading and product totals per shift
// of the period, sent when its stock moved since the tank's last record.
#include <cstdio>
#include <unordered_map>
#include <vector>

#include "ledgrin/base/variant_helpers.h"
#include "ledgrin/interchange/export_values.h"
#include "ledgrin/interchange/product_readers.h"

namespace zov {

namespace {

constexpr char16_t kSource[] = u"Ledgrin.ProductData";

constexpr char kRowsSql[] =
    "SELECT tx_fuel_inventory.seq_no, t_sequence.seq_dttm, tx_fuel_inventory.tank_no, t_products.product_no, "
    "t_products.description, fuel_depth, fuel_vol, water_depth, water_vol, inv_dttm, fuel_depth2, water_depth2, "
    "t_products.gl_inventory, open_ave_cost, ave_cost, open_volume, gross_add_volume, net_add_volume, sale_volume, "
    "sale_money, sale_cost, add_cost, net_pay_volume, paid_money FROM ((tx_fuel_inventory INNER JOIN "
    "tx_product_totals ON (tx_fuel_inventory.tank_no = tx_product_totals.tank_no) AND (tx_fuel_inventory.seq_no = "
    "tx_product_totals.seq_no)) INNER JOIN t_sequence ON tx_fuel_inventory.seq_no = t_sequence.seq_no) INNER JOIN "
    "t_products ON tx_fuel_inventory.tank_no = t_products.tank_no WHERE ";

// The number columns sent as "%f", in sending order after "gl_inventory".
constexpr const char* kTotals[] = {"open_ave_cost",  "ave_cost",  "open_volume", "gross_add_volume",
                                   "net_add_volume", "sale_volume", "sale_money", "sale_cost",
                                   "add_cost",       "net_pay_volume", "paid_money"};

// What was last sent of each tank during one Build: the tanks 1 to N in a
// table, any other tank number (possible only when t_products holds one
// below 1) in a map, so that every tank is treated alike.
class TankMemory {
 public:
  explicit TankMemory(long highest) : table_(static_cast<size_t>(highest > 0 ? highest : 0) + 1) {}
  // The last fuel volume sent of the tank; null when none was sent yet.
  const long* LastSent(long tank) const {
    const Slot* slot = Find(tank);
    return slot && slot->sent ? &slot->volume : nullptr;
  }
  void Sent(long tank, long volume) {
    Slot& slot = tank >= 1 && static_cast<size_t>(tank) < table_.size() ? table_[static_cast<size_t>(tank)]
                                                                         : others_[tank];
    slot = {volume, true};
  }

 private:
  struct Slot {
    long volume = 0;
    bool sent = false;
  };
  const Slot* Find(long tank) const {
    if (tank >= 1 && static_cast<size_t>(tank) < table_.size()) return &table_[static_cast<size_t>(tank)];
    auto it = others_.find(tank);
    return it == others_.end() ? nullptr : &it->second;
  }
  std::vector<Slot> table_;
  std::unordered_map<long, Slot> others_;
};

std::string Format(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// "%02d/%02d/%04d" and "%02d:%02d:%02d" of a date-time (Null: the zero date).
void DateAndTime(const Variant& value, std::string* date, std::string* time) {
  SYSTEMTIME parts{};
  if (!DateToParts(VariantToDate(value).date, &parts)) parts = SYSTEMTIME{1899, 12, 0, 30, 0, 0, 0, 0};
  char text[32];
  std::snprintf(text, sizeof text, "%02d/%02d/%04d", parts.wMonth, parts.wDay, parts.wYear);
  *date = text;
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", parts.wHour, parts.wMinute, parts.wSecond);
  *time = text;
}

}  // namespace

CProductData::CProductData(IUnknown* outer) : PeriodExportReader(outer, kSource, IID_IZovProductData) {}

HRESULT CProductData::Build(IUnknown* Builder) {
  return RunBuild(Builder, nullptr, [&](ExportWalk& walk) { Walk(walk); });
}

void CProductData::Walk(ExportWalk& walk) {
  long highest = 0;
  {
    auto tanks = OpenSnapshot(walk.station, "SELECT MAX(tank_no) AS tank FROM t_products");
    if (!tanks->IsEOF()) highest = VariantToLong(tanks->GetField("tank"));
  }
  if (highest == 0) return;
  TankMemory memory(highest);

  const PeriodConditions period = Period();
  auto rows = OpenForwardOnly(walk.station, std::string(kRowsSql) + period.begin + " AND " + period.end +
                                                " ORDER BY seq_dttm, tx_fuel_inventory.tank_no;");
  const std::string station = StationText(siteReference_.Text(), StationNumber());
  const std::string siteNumber = std::to_string(StationNumber());
  HierarchyDataBuilder& out = walk.builder;
  std::string date, time;
  for (; !rows->IsEOF(); rows->MoveNext()) {
    const long tank = VariantToLong(rows->GetField("tank_no"));
    const long volume = VariantToLong(rows->GetField("fuel_vol"));  // rounded to a whole number
    const double sale = VariantToDouble(rows->GetField("sale_volume"));
    const double netAdd = VariantToDouble(rows->GetField("net_add_volume"));
    const long* last = memory.LastSent(tank);
    if (last && *last == volume && !(sale > 0) && !(netAdd > 0)) continue;

    out.Create("Product");
    out.AddValueString("seq_no", std::to_string(VariantToLong(rows->GetField("seq_no"))));
    DateAndTime(rows->GetField("seq_dttm"), &date, &time);
    out.AddValueString("date", date);
    out.AddValueString("time", time);
    out.AddValueString("station", station);
    out.AddValueString("site_number", siteNumber);
    out.AddValueString("tank_no", std::to_string(tank));
    out.AddValueString("product_no", std::to_string(VariantToLong(rows->GetField("product_no"))));
    out.AddValueString("description", ColumnText(rows->GetField("description")));
    out.AddValueString("fuel_vol", std::to_string(volume));
    for (const char* depth : {"fuel_depth", "water_depth", "fuel_depth2", "water_depth2"})
      out.AddValueString(depth, Format("%f", VariantToDouble(rows->GetField(depth))));
    DateAndTime(rows->GetField("inv_dttm"), &date, &time);
    out.AddValueString("inv_date", date);
    out.AddValueString("inv_time", time);
    out.AddValueString("gl_inventory", ColumnText(rows->GetField("gl_inventory")));
    for (const char* total : kTotals) out.AddValueString(total, Format("%f", VariantToDouble(rows->GetField(total))));
    out.Done();
    memory.Sent(tank, volume);
  }
}

HRESULT CreateProductData(IUnknown* outer, CUnknown** object) { return CreateObject<CProductData>(outer, object); }

}  // namespace zov
