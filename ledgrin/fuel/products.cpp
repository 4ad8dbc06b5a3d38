// "Ledgrin.Products": the tanks, the target shift's stick readings and
// product totals, and their ZOVDATA collections.
#include "ledgrin/fuel/products.h"

#include <cmath>

#include "ledgrin/calc/fuel.h"
#include "ledgrin/base/error_boundary.h"
#include "ledgrin/fuel/tanks.h"
#include "ledgrin/base/list_finds.h"
#include "ledgrin/base/write_level.h"
#include "ledgrin/base/db_helpers.h"
#include "ledgrin/base/variant_helpers.h"
#include "ledgrin/xmldata/xml_process.h"

namespace zov {
namespace {

constexpr char16_t kSource[] = u"Ledgrin.Products";
constexpr char kProductsSql[] = "SELECT * FROM t_products ORDER BY tank_no";
constexpr char kReadingsSql[] =
    "SELECT tx_fuel_inventory.seq_no, tx_fuel_inventory.tank_no, tx_fuel_inventory.fuel_depth, "
    "tx_fuel_inventory.fuel_depth2, tx_fuel_inventory.fuel_vol, tx_fuel_inventory.water_depth, "
    "tx_fuel_inventory.water_depth2, tx_fuel_inventory.water_vol, tx_fuel_inventory.inv_dttm FROM "
    "tx_fuel_inventory WHERE tx_fuel_inventory.seq_no = ?";
constexpr char kTotalsSql[] =
    "SELECT tx_product_totals.open_volume AS [open], tx_product_totals.sale_volume AS sales, "
    "tx_product_totals.seq_no, tx_product_totals.tank_no, tx_product_totals.open_ave_cost, "
    "tx_product_totals.ave_cost, tx_product_totals.gross_add_volume, tx_product_totals.net_add_volume, "
    "tx_product_totals.sale_money, tx_product_totals.sale_cost, tx_product_totals.add_cost, "
    "tx_product_totals.net_pay_volume FROM tx_product_totals WHERE tx_product_totals.seq_no = ?";
constexpr char kTankCriteria[] = "tank_no = ?";

double Finite(double value, const char* what) {
  if (!std::isfinite(value)) throw InputError(std::string(what) + " is not a number.");
  return value;
}

}  // namespace

CProducts::CProducts(IUnknown* outer) : ZovXMLObject(outer, kSource, IID_IZovProducts) {}

CProducts::~CProducts() { CZovStationData::CloseStation(); }

// ---- Opening and closing ---------------------------------------------------------

HRESULT CProducts::OnOpen(IZovStation*) {
  const HRESULT hr = GuardMember(kSource, [&] {
    products_ = StationDatabase()->OpenRecordset(kProductsSql, dao::RecordsetType::Dynaset);
    seq_ = GetCurrentSeqNo(*StationDatabase());
    OpenShift(seq_);
    return S_OK;
  });
  // Half open is not open: without a current shift the object stays closed.
  if (FAILED(hr)) Close();
  return hr;
}

void CProducts::OpenShift(LONG seq) {
  const Variant key[] = {Variant::FromLong(seq)};
  dao::Database& db = *StationDatabase();
  auto readings = db.OpenRecordset(kReadingsSql, dao::RecordsetType::Dynaset, 0, key);
  auto totals = db.OpenRecordset(kTotalsSql, dao::RecordsetType::Dynaset, 0, key);
  CloseRecordset(&readings_);
  CloseRecordset(&totals_);
  readings_ = std::move(readings);
  totals_ = std::move(totals);
}

HRESULT CProducts::Close() {
  const HRESULT hr = GuardMember(kSource, [&] {
    CloseRecordset(&products_);
    CloseRecordset(&totals_);
    CloseRecordset(&readings_);
    return S_OK;
  });
  products_.reset();
  totals_.reset();
  readings_.reset();
  CZovStationData::Close();
  return hr;
}

void CProducts::AfterFailedWrite() {
  for (auto* set : {&products_, &readings_, &totals_}) CancelPendingEdit(set->get());
  try {
    products_->Requery();
    OpenShift(seq_);
  } catch (const std::exception&) {
    // The failure already reported is the one the client sees.
  }
}

// ---- Positioning ------------------------------------------------------------------

HRESULT CProducts::InitInventory() {
  if (!products_ || !readings_ || !totals_) return ReportStationNotSetup();
  const HRESULT hr = GuardMember(kSource, [&] {
    WriteLevel level(*StationDatabase());
    calc::CreateSequenceTankRows(*products_, *readings_, seq_);
    calc::CreateSequenceTankRows(*products_, *totals_, seq_);
    level.Commit();
    return S_OK;
  });
  if (FAILED(hr)) AfterFailedWrite();
  return hr;
}

HRESULT CProducts::FindFirst(SHORT Product, BOOL* Success) {
  if (!Success) return E_POINTER;
  *Success = FALSE;
  if (!products_ || !readings_ || !totals_) return ReportStationNotSetup();
  return GuardMember(kSource, [&] {
    const Variant tank = Variant::FromShort(Product);
    // Each set is searched only when the one before found the tank.
    *Success = FindFirstValue(*products_, kTankCriteria, tank) && FindFirstValue(*readings_, kTankCriteria, tank) &&
                       FindFirstValue(*totals_, kTankCriteria, tank)
                   ? TRUE
                   : FALSE;
    return S_OK;
  });
}

HRESULT CProducts::FindNext(SHORT Product, BOOL* Success) {
  if (!Success) return E_POINTER;
  *Success = FALSE;
  if (!products_) return ReportStationNotSetup();
  return GuardMember(kSource, [&] {
    *Success = FindNextValue(*products_, kTankCriteria, Variant::FromShort(Product)) ? TRUE : FALSE;
    return S_OK;
  });
}

HRESULT CProducts::UseTankChart(BOOL* DepthOnly) {
  if (!DepthOnly) return E_POINTER;
  *DepthOnly = FALSE;
  if (!products_) return ReportStationNotSetup();
  return GuardMember(kSource, [&] {
    *DepthOnly = VariantToLong(products_->GetField("chart_no")) != 0 ? TRUE : FALSE;
    return S_OK;
  });
}

// ---- Stick readings -----------------------------------------------------------------

HRESULT CProducts::put_Depth(double newVal) { return put_TankFuelDepth(1, newVal); }

HRESULT CProducts::put_TankFuelDepth(SHORT Tank, double newVal) {
  if (!products_ || !readings_) return ReportStationNotSetup();
  const HRESULT hr = GuardMember(kSource, [&] {
    PostFuelDepth(*StationDatabase(), *products_, *readings_, Tank == 2 ? 2 : 1, newVal);
    return S_OK;
  });
  if (FAILED(hr)) CancelPendingEdit(readings_.get());
  return hr;
}

HRESULT CProducts::WriteReading(const char* column, double value, const char* what, bool date) {
  if (!readings_) return ReportStationNotSetup();
  const HRESULT hr = GuardMember(kSource, [&] {
    const double checked = Finite(value, what);
    readings_->Edit();
    readings_->SetField(column, date ? Variant::FromDate(checked) : Variant::FromDouble(checked));
    readings_->Update();
    return S_OK;
  });
  if (FAILED(hr)) CancelPendingEdit(readings_.get());
  return hr;
}

// A whole number, cut toward zero: 1234.9 is 1234, -2.5 is -2.
HRESULT CProducts::put_Volume(double newVal) { return WriteReading("fuel_vol", std::trunc(newVal), "The volume"); }

HRESULT CProducts::put_WaterDepth(double newVal) { return put_TankWaterDepth(1, newVal); }

HRESULT CProducts::put_TankWaterDepth(SHORT Tank, double newVal) {
  return WriteReading(Tank == 2 ? "water_depth2" : "water_depth", newVal, "The water depth");
}

HRESULT CProducts::put_WaterVolume(double newVal) { return WriteReading("water_vol", newVal, "The water volume"); }

HRESULT CProducts::put_StickDateTime(DATE newVal) {
  return WriteReading("inv_dttm", newVal, "The stick reading time", true);
}

HRESULT CProducts::get_SeqNumber(LONG* Data) {
  if (!Data) return E_POINTER;
  *Data = seq_;
  return S_OK;
}

HRESULT CProducts::put_SeqNumber(LONG Data) {
  if (!products_) return ReportStationNotSetup();
  return GuardMember(kSource, [&] {
    seq_ = Data;
    OpenShift(seq_);
    return S_OK;
  });
}

// ---- XML ----------------------------------------------------------------------------

HRESULT CProducts::get_XML(IDispatch** Data) {
  if (!Data) return E_POINTER;
  *Data = nullptr;
  if (!products_ || !Station()) return ReportStationNotSetup();
  dao::Database& db = *StationDatabase();
  ObjectXMLWriter writer;
  writer.appendSetup = [&](IXMLDOMDocument* document) { AppendTankSetup(document, db, *products_); };
  writer.appendShift = [&](IXMLDOMDocument* document, LONG seq) { AppendTankShift(document, db, seq); };
  return GuardMember(kSource, [&] { return WriteObjectXML(kSource, Station(), Version(), Options(), writer, Data); });
}

HRESULT CProducts::putref_XML(IUnknown* Data) {
  if (!products_ || !Station()) return ReportStationNotSetup();
  if (!Data) return E_POINTER;
  ComPtr<IXMLDOMDocument> document;
  if (FAILED(Data->QueryInterface(IID_IXMLDOMDocument, document.PutVoid())) || !document) return S_OK;
  const HRESULT hr = GuardMember(kSource, [&] {
    WriteLevel level(*StationDatabase());
    ZovXMLProcess walk(document.Get(), Options(), StationNumber(), Station());
    if (!ImportTanks(walk, *StationDatabase(), *products_))
      return SetComErrorInfoText(kSource, msg::kSequenceForDateMissing, kErrSequenceForDate);
    level.Commit();
    return S_OK;
  });
  if (FAILED(hr)) {
    AfterFailedWrite();
    return hr;
  }
  // The readings and totals stand on the target shift again, the tanks
  // show what was imported.
  return GuardMember(kSource, [&] {
    products_->Requery();
    OpenShift(seq_);
    return S_OK;
  });
}

HRESULT CreateProducts(IUnknown* outer, CUnknown** object) { return CreateObject<CProducts>(outer, object); }

}  // namespace zov
