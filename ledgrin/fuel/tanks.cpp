// The tanks' stick readings, chart volumes and "PRODUCTS" collections.
#include "ledgrin/fuel/tanks.h"

#include <cmath>
#include <iterator>
#include <string>

#include "ledgrin/calc/calc.h"
#include "ledgrin/calc/fuel.h"
#include "ledgrin/base/error_boundary.h"
#include "ledgrin/base/list_finds.h"
#include "ledgrin/base/db_helpers.h"
#include "ledgrin/base/shift_replacer.h"
#include "ledgrin/base/variant_helpers.h"
#include "ledgrin/xmldata/xml_column_maps.h"
#include "ledgrin/xmldata/xml_process.h"
#include "platform/dao/dao.h"

namespace zov {
namespace {


constexpr char kChartSql[] = "SELECT chart_no, increment FROM t_charts WHERE chart_no = ?";
constexpr char kChartRowsSql[] = "SELECT * FROM td_charts WHERE chart_no = ? AND increment = ? ORDER BY depth";
constexpr char kShiftReadingsSql[] =
    "SELECT tank_no, fuel_depth, fuel_depth2, fuel_vol, water_depth, water_depth2, water_vol, inv_dttm "
    "FROM tx_fuel_inventory WHERE seq_no = ? ORDER BY tank_no";
constexpr char kShiftTotalsSql[] =
    "SELECT tank_no, open_volume AS [open], sale_volume AS sales, sale_money, sale_cost, open_ave_cost, ave_cost, "
    "gross_add_volume, net_add_volume, add_cost, net_pay_volume FROM tx_product_totals WHERE seq_no = ? "
    "ORDER BY tank_no";
constexpr char kDeleteTotalsSql[] = "DELETE FROM tx_product_totals WHERE seq_no = ?";
constexpr char kDeleteReadingsSql[] = "DELETE FROM tx_fuel_inventory WHERE seq_no = ?";
constexpr char kUpdateReadingSql[] =
    "UPDATE tx_fuel_inventory SET fuel_depth = ?, fuel_depth2 = ?, fuel_vol = ?, water_depth = ?, "
    "water_depth2 = ?, water_vol = ?, inv_dttm = ? WHERE seq_no = ? AND tank_no = ?";
constexpr char kInsertReadingSql[] =
    "INSERT INTO tx_fuel_inventory (fuel_depth, fuel_depth2, fuel_vol, water_depth, water_depth2, water_vol, "
    "inv_dttm, seq_no, tank_no) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)";
constexpr char kUpdateTotalsSql[] =
    "UPDATE tx_product_totals SET open_volume = ?, sale_volume = ?, sale_money = ?, sale_cost = ?, "
    "open_ave_cost = ?, ave_cost = ?, gross_add_volume = ?, net_add_volume = ?, add_cost = ?, net_pay_volume = ? "
    "WHERE seq_no = ? AND tank_no = ?";
constexpr char kInsertTotalsSql[] =
    "INSERT INTO tx_product_totals (open_volume, sale_volume, sale_money, sale_cost, open_ave_cost, ave_cost, "
    "gross_add_volume, net_add_volume, add_cost, net_pay_volume, seq_no, tank_no) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

const char* Name(Zd id) { return ZovName(id); }

// The variance limits of a tank, by their type word.
struct VarianceColumns {
  const char* type;
  const char* volume;
  const char* percent;
};
constexpr VarianceColumns kVariances[] = {
    {"DAILY", "daily_vol", "daily_percent"},
    {"FED", "fed_vol_variance", "fed_percent_variance"},
    {"OIL", "oilco_vol_variance", "oilco_percent_variance"},
    {"LOCAL", "local_vol_variance", "local_percent_variance"},
};

SHORT TankNumber(LONG value) {
  if (value < -32768 || value > 32767) throw InputError("Tank " + std::to_string(value) + " is out of range.");
  return static_cast<SHORT>(value);
}

double Number(const XMLFieldTable& fields, Zd tag) { return VariantToDouble(fields.Value(Name(tag))); }

// Writes the rows of one tank of the shift: its stick readings, then its
// product totals, each edited or added.
void SaveTankShift(dao::Database& db, LONG seq, SHORT tank, const XMLFieldTable& readings,
                   const XMLFieldTable& totals) {
  const OleDateTime when = VariantToDate(readings.Value(Name(Zd::kDATETIME)));
  if (!when.valid()) throw InputError("The stick reading time of tank " + std::to_string(tank) + " is not a date.");
  const Variant reading[] = {Variant::FromDouble(Number(readings, Zd::kSTICKDEPTH)),
                             Variant::FromDouble(Number(readings, Zd::kSTICKDEPTH2)),
                             Variant::FromDouble(Number(readings, Zd::kSTICKVOLUME)),
                             Variant::FromDouble(Number(readings, Zd::kWATERDEPTH)),
                             Variant::FromDouble(Number(readings, Zd::kWATERDEPTH2)),
                             Variant::FromDouble(Number(readings, Zd::kWATERVOLUME)),
                             Variant::FromDate(when.date),
                             Variant::FromLong(seq),
                             Variant::FromShort(tank)};
  if (db.Execute(kUpdateReadingSql, reading) == 0) db.Execute(kInsertReadingSql, reading);
  const Variant book[] = {Variant::FromDouble(Number(totals, Zd::kOPENVOLUME)),
                          Variant::FromDouble(Number(totals, Zd::kSALESVOLUME)),
                          Variant::FromDouble(Number(totals, Zd::kSALESMONEY)),
                          Variant::FromDouble(Number(totals, Zd::kSALESCOST)),
                          Variant::FromDouble(Number(totals, Zd::kOPENAVERAGECOST)),
                          Variant::FromDouble(Number(totals, Zd::kAVERAGECOST)),
                          Variant::FromDouble(Number(totals, Zd::kGROSSADDVOLUME)),
                          Variant::FromDouble(Number(totals, Zd::kNETADDVOLUME)),
                          Variant::FromDouble(Number(totals, Zd::kADDCOST)),
                          Variant::FromDouble(Number(totals, Zd::kPAYVOLUME)),
                          Variant::FromLong(seq),
                          Variant::FromShort(tank)};
  if (db.Execute(kUpdateTotalsSql, book) == 0) db.Execute(kInsertTotalsSql, book);
}

// Saves one setup PRODUCT into products.
void SaveTank(dao::Recordset& products, IXMLDOMNode* item, XMLFieldTable& fields) {
  fields.LoadFromNode(item);
  const SHORT tank = TankNumber(VariantToLong(fields.Value(Name(Zd::kID))));
  if (tank == 0) return;
  // Each type's first VARIANCE child.
  double variances[std::size(kVariances)][2] = {};
  for (size_t v = 0; v < std::size(kVariances); ++v) {
    for (ComPtr<IXMLDOMNode> variance = SelectChild(item, Name(Zd::kVARIANCE)); variance;
         variance = NextSiblingNamed(variance.Get(), Name(Zd::kVARIANCE))) {
      if (FoldedKey(GetChildText(variance.Get(), Name(Zd::kTYPE))) != kVariances[v].type) continue;
      variances[v][0] = GetChildDouble(variance.Get(), Name(Zd::kVOLUME));
      variances[v][1] = GetChildDouble(variance.Get(), Name(Zd::kPERCENT));
      break;
    }
  }
  if (FindFirstValue(products, "tank_no = ?", Variant::FromShort(tank))) {
    products.Edit();
  } else {
    products.AddNew();
    products.SetField("tank_no", Variant::FromShort(tank));
    products.SetField("product_no", Variant::FromShort(tank));
    // A new tank has no water limits or depth yet; a tank that has them
    // keeps them (the document carries none).
    products.SetField("oilco_max_water_vol", Variant::FromDouble(0.0));
    products.SetField("oilco_max_water_depth", Variant::FromDouble(0.0));
    products.SetField("depth", Variant::FromDouble(0.0));
  }
  SetTextField(products, "description", VariantToString(fields.Value(Name(Zd::kNAME))));
  products.SetField("position_no", Variant::FromShort(TankNumber(VariantToLong(fields.Value(Name(Zd::kSORT))))));
  SetTextField(products, "gl_sales", VariantToString(fields.Value(Name(Zd::kGLACCOUNTSALES))));
  SetTextField(products, "gl_cogs", VariantToString(fields.Value(Name(Zd::kGLACCOUNTCOGS))));
  SetTextField(products, "gl_inventory", VariantToString(fields.Value(Name(Zd::kGLACCOUNTINVENTORY))));
  for (size_t v = 0; v < std::size(kVariances); ++v) {
    products.SetField(kVariances[v].volume, Variant::FromDouble(variances[v][0]));
    products.SetField(kVariances[v].percent, Variant::FromDouble(variances[v][1]));
  }
  products.SetField("vol", Variant::FromDouble(Number(fields, Zd::kVOLUME)));
  products.Update();
}

}  // namespace

double ChartVolume(dao::Database& db, LONG chartNo, double depth) {
  if (chartNo == 0) return 0.0;
  const Variant chart[] = {Variant::FromLong(chartNo)};
  auto setup = db.OpenRecordset(kChartSql, dao::RecordsetType::Snapshot, dao::kForwardOnly, chart);
  if (setup->IsEOF()) return 0.0;
  const Variant step = setup->GetField("increment");
  setup->Close();
  const Variant key[] = {chart[0], Variant::FromDouble(VariantToDouble(step))};
  // A read-only dynaset: its finds go to the index, nothing is read whole.
  auto rows = db.OpenRecordset(kChartRowsSql, dao::RecordsetType::Dynaset, dao::kReadOnly, key);
  return calc::TankChartVolume(*rows, depth, VariantToDouble(step));
}

void PostFuelDepth(dao::Database& db, dao::Recordset& products, dao::Recordset& readings, int stick, double depth) {
  if (!std::isfinite(depth)) throw InputError("The fuel depth is not a number.");
  readings.Edit();
  readings.SetField(stick == 2 ? "fuel_depth2" : "fuel_depth", Variant::FromDouble(depth));
  const LONG chart = VariantToLong(products.GetField("chart_no"));
  const LONG chart2 = VariantToLong(products.GetField("chart_no2"));
  if (chart != 0 || chart2 != 0) {
    // Both sticks' depths as the row now holds them, the new one included.
    const double first = ChartVolume(db, chart, VariantToDouble(readings.GetField("fuel_depth")));
    const double second = ChartVolume(db, chart2, VariantToDouble(readings.GetField("fuel_depth2")));
    readings.SetField("fuel_vol", Variant::FromDouble(second + first));
  }
  readings.Update();
}

void AppendTankSetup(IXMLDOMDocument* document, dao::Database& db, dao::Recordset& products) {
  ComPtr<IXMLDOMNode> collection = AppendSiteCollection(document, Name(Zd::kPRODUCTS));
  if (!collection || (products.IsBOF() && products.IsEOF())) return;
  const bool gross = VariantToLong(LookupSingleValue(db, "use_gross", "t_fuel_setup", "")) != 0;
  for (products.MoveFirst(); !products.IsEOF(); products.MoveNext()) {
    ComPtr<IXMLDOMNode> tank = AppendElement(document, collection.Get(), Name(Zd::kPRODUCT));
    AppendRecordsetFields(document, tank.Get(), products, XMLMapTankSetup);
    AppendTextElement(document, tank.Get(), Name(Zd::kGROSSORNET), gross ? "G" : "N");
    for (const VarianceColumns& v : kVariances) {
      const double volume = VariantToDouble(products.GetField(v.volume));
      const double percent = VariantToDouble(products.GetField(v.percent));
      if (volume == 0.0 && percent == 0.0) continue;
      ComPtr<IXMLDOMNode> variance = AppendElement(document, tank.Get(), Name(Zd::kVARIANCE));
      AppendTextElement(document, variance.Get(), Name(Zd::kTYPE), v.type);
      AppendDoubleElement(document, variance.Get(), Name(Zd::kVOLUME), volume, 1);
      AppendDoubleElement(document, variance.Get(), Name(Zd::kPERCENT), percent, 1);
    }
  }
}

void AppendTankShift(IXMLDOMDocument* document, dao::Database& db, LONG seq) {
  ComPtr<IXMLDOMNode> collection = AppendShiftCollection(document, Name(Zd::kPRODUCTS));
  if (!collection) return;
  const Variant key[] = {Variant::FromLong(seq)};
  auto readings = db.OpenRecordset(kShiftReadingsSql, dao::RecordsetType::Snapshot, dao::kForwardOnly, key);
  auto totals = db.OpenRecordset(kShiftTotalsSql, dao::RecordsetType::Snapshot, dao::kForwardOnly, key);
  // Both by tank: a reading without totals is left out.
  for (; !readings->IsEOF(); readings->MoveNext()) {
    const LONG tank = VariantToLong(readings->GetField("tank_no"));
    while (!totals->IsEOF() && VariantToLong(totals->GetField("tank_no")) < tank) totals->MoveNext();
    if (totals->IsEOF() || VariantToLong(totals->GetField("tank_no")) != tank) continue;
    ComPtr<IXMLDOMNode> item = AppendElement(document, collection.Get(), Name(Zd::kPRODUCT));
    AppendRecordsetFields(document, item.Get(), *readings, XMLMapTankStick);
    AppendRecordsetFields(document, item.Get(), *totals, XMLMapProductTotals);
  }
}

bool ImportTanks(ZovXMLProcess& walk, dao::Database& db, dao::Recordset& products) {
  XMLFieldTable setup(XMLMapTankSetup);
  for (ComPtr<IXMLDOMNode> item = walk.FirstSetupItem(Name(Zd::kPRODUCTS), Name(Zd::kPRODUCT)); item;
       item = walk.NextSetupItem()) {
    if (!walk.EmptyCollection()) SaveTank(products, item.Get(), setup);
  }

  XMLFieldTable readings(XMLMapTankStick), totals(XMLMapProductTotals);
  bool any = false;
  ShiftReplacer replacer;
  for (ComPtr<IXMLDOMNode> item = walk.FirstShiftItem(Name(Zd::kPRODUCTS), Name(Zd::kPRODUCT)); item;
       item = walk.NextShiftItem()) {
    const LONG seq = walk.ShiftSequence();
    // The shift's tanks are replaced whole: tanks missing from the document
    // lose their rows.
    replacer.Replace(seq, [&](LONG shift) {
      const Variant key[] = {Variant::FromLong(shift)};
      db.Execute(kDeleteTotalsSql, key);
      db.Execute(kDeleteReadingsSql, key);
    });
    any = true;
    if (walk.EmptyCollection()) continue;
    readings.LoadFromNode(item.Get());
    totals.LoadFromNode(item.Get());
    const SHORT tank = TankNumber(VariantToLong(readings.Value(Name(Zd::kID))));
    if (seq > 0 && tank > 0) SaveTankShift(db, seq, tank, readings, totals);
  }
  return any || walk.LastCollectionFileSequence() == 0;
}

}  // namespace zov
