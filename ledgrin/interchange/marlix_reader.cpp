// The Marlix export's frame: process types, the build with its root
// values, the setup (items through the inventory object, fuel grades
// through the levels, grades and fuel meters objects), the choice of
// periods and the period header. The period sections are in
// marlix_reader_sections.cpp.
#include "ledgrin/interchange/marlix_reader.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "fuel_idl.h"
#include "ledgrin/base/db_helpers.h"
#include "ledgrin/base/module.h"
#include "ledgrin/base/message_exception.h"
#include "masterdata_idl.h"
#include "platform/comserver/com_error.h"

namespace zov {

// ---- Value forms ------------------------------------------------------------------------

namespace marlix_export {

std::string DateTimeText(DATE date) {
  SYSTEMTIME t{};
  if (!DateToParts(date, &t)) DateToParts(0.0, &t);
  char text[64];
  std::snprintf(text, sizeof text, "%02d/%02d/%04d %02d:%02d:%02d", t.wMonth, t.wDay, t.wYear, t.wHour, t.wMinute,
                t.wSecond);
  return text;
}

std::string DateText(const Variant& value) {
  DATE date = 0.0;
  try {
    date = VariantToDate(value).date;
  } catch (const VariantConversionError&) {
    date = 0.0;  // a text that is no date reads as the zero date
  }
  return DateTimeText(date).substr(0, 10);
}

std::string Fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%0.*f", decimals, value);
  return text;
}

std::string Long(LONG value) { return std::to_string(value); }

long LeadingInteger(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long value = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > 100000000L) break;  // enough to tell 0 from not 0, and 1 from the rest
  }
  return negative ? -value : value;
}

}  // namespace marlix_export

using namespace marlix_export;

namespace {

// Jet literal of a date-time, without leading zeros, as the period queries write it.
std::string PeriodLiteral(DATE date) {
  SYSTEMTIME t{};
  if (!DateToParts(date, &t)) return "#-1/-1/-1 -1:-1:-1#";  // the engine refuses it
  char text[48];
  std::snprintf(text, sizeof text, "#%d/%d/%d %d:%d:%d#", t.wMonth, t.wDay, t.wYear, t.wHour, t.wMinute, t.wSecond);
  return text;
}

std::string DayLiteral(DATE date) {
  SYSTEMTIME t{};
  if (!DateToParts(date, &t)) return "#-1/-1/-1#";
  char text[32];
  std::snprintf(text, sizeof text, "#%d/%d/%d#", t.wMonth, t.wDay, t.wYear);
  return text;
}

bool AllDigits(const std::string& text) {
  if (text.empty()) return false;
  for (char c : text)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

bool SameTextIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// A column of a list object's current row.
Variant ListField(IZovList* list, const char* column) {
  Variant value;
  if (FAILED(list->GetFieldValue(Bstr(column).Get(), value.Put()))) throw MessageException(GetLastComErrorText());
  return value;
}

void Value(HierarchyDataBuilder& b, const char* name, const std::string& value) { b.AddValue(name, value.c_str()); }

// A list object made for one step: created by class ID, given the reader's
// Version and opened on its station. A failing Open ends the build with the
// object's own error text.
template <class I>
ComPtr<I> OpenStepObject(const CLSID& clsid, const IID& iid, const char* creationText, LONG version,
                         IUnknown* station) {
  ComPtr<I> object;
  if (FAILED(CreateLedgrinObject(clsid, iid, object.PutVoid())) || !object) throw MessageException(creationText);
  object->put_Version(version);
  if (FAILED(object->Open(station))) throw MessageException(GetLastComErrorText());
  return object;
}

// The station's transaction level around the change-flag edits: committed
// by Commit, rolled back when the build fails.
class StationLevel {
 public:
  explicit StationLevel(IZovStation* station) : station_(station) {
    if (FAILED(station_->BeginTrans())) throw MessageException(GetLastComErrorText());
  }
  ~StationLevel() {
    if (station_) station_->Rollback();
  }
  StationLevel(const StationLevel&) = delete;
  StationLevel& operator=(const StationLevel&) = delete;
  void Commit() {
    IZovStation* station = station_;
    station_ = nullptr;
    if (FAILED(station->CommitTrans())) throw MessageException(GetLastComErrorText());
  }

 private:
  IZovStation* station_;
};

}  // namespace

// ---- BaseReader ------------------------------------------------------------------------

void BaseReader::SetProcessType(const std::string& name, const std::string& text) { processTypes_[name] = text; }

void BaseReader::ClearProcessTypes() { processTypes_.clear(); }

bool BaseReader::IsProcessTypeSet(const std::string& name) const {
  auto it = processTypes_.find(name);
  if (it == processTypes_.end()) return false;
  const std::string& text = it->second;
  if (SameTextIgnoringCase(text, "TRUE") || SameTextIgnoringCase(text, "YES")) return true;
  return LeadingInteger(text) != 0;
}

// ---- MarlixReader ----------------------------------------------------------------------

MarlixReader::MarlixReader() = default;
MarlixReader::~MarlixReader() = default;

void MarlixReader::SetStation(ComPtr<IZovStation> station) { station_ = std::move(station); }

void MarlixReader::SetDatabases(dao::Database* stationDb, dao::Database* corpDb) {
  stationDb_ = stationDb;
  corpDb_ = corpDb;
}

dao::Database& MarlixReader::Db() const {
  if (!stationDb_) throw MessageException(msg::kStationNotSetup);
  return *stationDb_;
}

ComPtr<IUnknown> MarlixReader::StationUnknown() const {
  ComPtr<IUnknown> unknown;
  if (FAILED(station_->QueryInterface(IID_IUnknown, unknown.PutVoid())) || !unknown)
    throw MessageException(msg::kUnableToGetStation);
  return unknown;
}

void MarlixReader::Build(HierarchyDataBuilder& builder) {
  if (!station_) throw MessageException(msg::kStationObjectNotSet);
  Db();
  SHORT number = 0;
  if (FAILED(station_->get_Station(&number))) throw MessageException(GetLastComErrorText());
  // Only the inventory walk writes; its edits stay undone unless the whole
  // build succeeds, so items a failed build offered are offered again.
  std::unique_ptr<StationLevel> level;
  if (IsProcessTypeSet("InventoryItems")) level = std::make_unique<StationLevel>(station_.Get());
  Value(builder, "StoreLocationID", std::to_string(number));
  Value(builder, "VendorName", "VORN");
  Value(builder, "VendorModelVersion", "7.3.6");
  BuildSetup(builder);
  BuildPeriods(builder);
  if (level) level->Commit();
}

// ---- Setup -----------------------------------------------------------------------------

void MarlixReader::BuildSetup(HierarchyDataBuilder& builder) {
  const bool items = IsProcessTypeSet("InventoryItems");
  const bool grades = IsProcessTypeSet("FuelGrades");
  if (!items && !grades) return;
  if (!builder.Create("Setup")) return;
  if (items) BuildInventoryItems(builder, IsProcessTypeSet("ModifiedOnly"));
  if (grades) BuildFuelGrades(builder);
  builder.Done();
}

void MarlixReader::BuildInventoryItems(HierarchyDataBuilder& builder, bool modifiedOnly) {
  ComPtr<IZovInventory> inventory;
  if (FAILED(CreateLedgrinObject(CLSID_ZovInventory, IID_IZovInventory, inventory.PutVoid())) || !inventory)
    throw MessageException("Unable to create ZovInventory.");
  inventory->put_Version(version_);
  inventory->put_UseUPCOrder(VARIANT_TRUE);
  if (FAILED(inventory->Open(StationUnknown().Get()))) throw MessageException(GetLastComErrorText());
  if (!builder.Create("Inventory")) return;

  VARIANT_BOOL found = VARIANT_FALSE;
  const HRESULT first = modifiedOnly ? inventory->FindFirstModified(&found) : inventory->MoveFirst(&found);
  bool more = SUCCEEDED(first) && found != VARIANT_FALSE;
  const Bstr cleared("0");
  while (more) {
    const std::string upc = VariantToString(ListField(inventory.Get(), "UPC_code"));
    if (AllDigits(upc) && builder.Create("Item")) {
      Value(builder, "POSCode", upc);
      Value(builder, "PackSize", VariantToString(ListField(inventory.Get(), "UPC_pack_size")));
      AddItemValues(inventory.Get(), builder);
      inventory->put_ModifiedFlag(cleared.Get());
      builder.Done();
    }
    const std::string id = VariantToString(ListField(inventory.Get(), "id"));
    if (AllDigits(id) && !SameTextIgnoringCase(id, upc) && builder.Create("Item")) {
      Value(builder, "POSCode", id);
      Value(builder, "PackSize", VariantToString(ListField(inventory.Get(), "pack_size")));
      AddItemValues(inventory.Get(), builder);
      inventory->put_ModifiedFlag(cleared.Get());
      builder.Done();
    }
    found = VARIANT_FALSE;
    const HRESULT next = modifiedOnly ? inventory->FindNextModified(&found) : inventory->MoveNext(&found);
    if (FAILED(next)) throw MessageException(GetLastComErrorText());
    more = found != VARIANT_FALSE;
  }
  builder.Done();
}

void MarlixReader::AddItemValues(IZovInventory* inventory, HierarchyDataBuilder& builder) {
  Value(builder, "MerchandiseCode", VariantToString(ListField(inventory, "department")));
  const std::string description = VariantToString(ListField(inventory, "description"));
  if (!description.empty()) Value(builder, "Description", description);
  Value(builder, "ItemID", VariantToString(ListField(inventory, "vendor_item")));
  Value(builder, "RegularSellPrice", VariantToString(ListField(inventory, "unit_list")));
  Value(builder, "ActiveFlag", "TRUE");
}

void MarlixReader::BuildFuelGrades(HierarchyDataBuilder& builder) {
  const ComPtr<IUnknown> station = StationUnknown();
  auto grades = OpenStepObject<IZovGrades>(CLSID_ZovGrades, IID_IZovGrades, "Unable to create ZovGrades.", version_,
                                           station.Get());
  auto levels = OpenStepObject<IZovLevels>(CLSID_ZovLevels, IID_IZovLevels, "Unable to create ZovLevels.", version_,
                                           station.Get());
  auto meters = OpenStepObject<ILedgrinFuelMeters>(CLSID_LedgrinFuelMeters, IID_ILedgrinFuelMeters,
                                                   "Unable to create ZovFuelMeters.", version_, station.Get());
  VARIANT_BOOL level = VARIANT_FALSE;
  bool moreLevels = SUCCEEDED(levels->MoveFirst(&level)) && level != VARIANT_FALSE;
  while (moreLevels) {
    const LONG levelNo = VariantToLong(ListField(levels.Get(), "level_no"));
    VARIANT_BOOL grade = VARIANT_FALSE;
    bool moreGrades = SUCCEEDED(grades->MoveFirst(&grade)) && grade != VARIANT_FALSE;
    while (moreGrades) {
      if (builder.Create("FuelGrade")) {
        const Variant gradeNo = ListField(grades.Get(), "grade_no");
        Value(builder, "FuelGradeID", VariantToString(gradeNo));
        Value(builder, "Description", VariantToString(ListField(grades.Get(), "description")));
        Value(builder, "FuelProductID", VariantToString(ListField(grades.Get(), "low_product")));
        Value(builder, "FuelProductBlendPercent", VariantToString(ListField(grades.Get(), "low_percent")));
        double price = 0.0;
        if (FAILED(meters->get_Price(static_cast<SHORT>(levelNo), static_cast<SHORT>(VariantToLong(gradeNo)), &price)))
          price = 0.0;
        Value(builder, "RegularSellPrice", Fixed(price, 3));
        Value(builder, "FuelGradeActiveFlag", "TRUE");
        builder.Done();
      }
      grade = VARIANT_FALSE;
      if (FAILED(grades->MoveNext(&grade))) throw MessageException(GetLastComErrorText());
      moreGrades = grade != VARIANT_FALSE;
    }
    level = VARIANT_FALSE;
    if (FAILED(levels->MoveNext(&level))) throw MessageException(GetLastComErrorText());
    moreLevels = level != VARIANT_FALSE;
  }
}

// ---- Periods ---------------------------------------------------------------------------

std::unique_ptr<dao::Recordset> MarlixReader::OpenPeriodRecordset() {
  const std::string sql = "SELECT seq_no, seq_dttm, shift_no FROM t_sequence WHERE t_sequence.seq_dttm >= " +
                          PeriodLiteral(begin_.date) + " AND t_sequence.seq_dttm <= " + PeriodLiteral(end_.date) +
                          " AND eos_date_time is not null ORDER BY t_sequence.seq_dttm";
  return Db().OpenRecordset(sql, dao::RecordsetType::ForwardOnly);
}

LONG MarlixReader::CountShiftsBeforeInDay(DATE t) {
  const std::string sql = "SELECT COUNT(seq_dttm) as shifts FROM t_sequence WHERE t_sequence.seq_dttm < " +
                          PeriodLiteral(t) + " AND t_sequence.seq_dttm >= " + DayLiteral(t);
  auto rs = Db().OpenRecordset(sql, dao::RecordsetType::ForwardOnly);
  return rs->IsEOF() ? 0 : VariantToLong(rs->GetField(0));
}

void MarlixReader::BuildPeriods(HierarchyDataBuilder& builder) {
  const bool sales = IsProcessTypeSet("Sales"), deposits = IsProcessTypeSet("Deposits"),
             fuelSales = IsProcessTypeSet("FuelSales"), fuelInventory = IsProcessTypeSet("FuelInventory"),
             deliveries = IsProcessTypeSet("FuelDeliveries"), purchases = IsProcessTypeSet("Purchases"),
             payments = IsProcessTypeSet("Payments"), misc = IsProcessTypeSet("MiscTotals");
  if (!(sales || deposits || fuelSales || fuelInventory || deliveries || purchases || payments || misc)) return;
  auto periods = OpenPeriodRecordset();
  for (; !periods->IsEOF(); periods->MoveNext()) {
    const LONG seq = VariantToLong(periods->GetField(0));
    if (!builder.Create("Period")) continue;
    AddPeriodHeader(builder, *periods);
    if (sales) BuildSales(builder, seq);
    if (deposits) BuildDeposits(builder, seq);
    if (fuelSales) BuildFuelSales(builder, seq);
    if (fuelInventory) BuildFuelProducts(builder, seq);
    if (deliveries) BuildFuelDeliveries(builder, seq);
    if (purchases) BuildPurchases(builder, seq);
    if (payments) BuildPayments(builder, seq);
    if (misc) BuildMiscTotals(builder, seq);
    builder.Done();
  }
}

void MarlixReader::AddPeriodHeader(HierarchyDataBuilder& builder, dao::Recordset& period) {
  const DATE when = VariantToDate(period.GetField(1)).date;
  Value(builder, "BookDateTime", DateTimeText(when));
  Value(builder, "ShiftNumber", Long(VariantToLong(period.GetField(2))));
  Value(builder, "ShiftNumberInDay", Long(1 + CountShiftsBeforeInDay(when)));

  auto latest = Db().OpenRecordset(
      "SELECT MAX(seq_dttm) as max_dttm FROM t_sequence WHERE t_sequence.seq_dttm < " + PeriodLiteral(when),
      dao::RecordsetType::ForwardOnly);
  if (latest->IsEOF()) return;
  const Variant max = latest->GetField(0);
  if (max.Get()->vt == VT_NULL || max.Get()->vt == VT_EMPTY) return;
  const DATE previous = VariantToDate(max).date;
  auto row = Db().OpenRecordset(
      "SELECT shift_no FROM t_sequence WHERE t_sequence.seq_dttm = " + PeriodLiteral(previous),
      dao::RecordsetType::ForwardOnly);
  if (row->IsEOF()) return;
  Value(builder, "PreviousBookDateTime", DateTimeText(previous));
  Value(builder, "PreviousShiftNumber", Long(VariantToLong(row->GetField(0))));
  Value(builder, "PreviousShiftNumberInDay", Long(1 + CountShiftsBeforeInDay(previous)));
}

}  // namespace zov
