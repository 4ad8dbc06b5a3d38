// The Marlix day-data export: BaseReader (named process types read as
// switches) and MarlixReader, which walks a station's books and drives any
// hierarchy builder with three root values, an optional "Setup" (items and
// fuel grades) and one "Period" per closed shift between two date-times,
// each with the sections its switches turn on. Plain C++ under the
// "Ledgrin.MarlixReader" object (marlix_reader_object.h).
//
//   MarlixReader reader;
//   reader.SetStation(station);
//   reader.SetDatabases(stationDb, corpDb);
//   reader.SetProcessType("Sales", "TRUE");
//   reader.SetBeginDateTime(begin); reader.SetEndDateTime(end);
//   reader.Build(builder);   // throws MessageException or DaoException
//
// The refusal rule: an element the builder refuses (Create false) gets
// nothing more, not even its Done; an accepted element is always closed.
// The only write is the change flag of each inventory item sent; those
// edits go in one level of the station's transaction that is committed
// only when the build ends normally, so a failed build leaves every flag
// as it was and the items are offered again.
#pragma once

#include <map>
#include <string>

#include "interchange_idl.h"
#include "ledgrin/base/variant_helpers.h"
#include "ledgrin/builders/hierarchy_builder.h"
#include "platform/com/ptr.h"
#include "platform/dao/dao.h"
#include "station_idl.h"

struct IZovInventory;
struct IZovPOSData;

namespace zov {

class BaseReader {
 public:
  BaseReader() = default;
  BaseReader(const BaseReader&) = delete;
  BaseReader& operator=(const BaseReader&) = delete;
  virtual ~BaseReader() = default;

  // Stores the text under the name (exact); a later call replaces it.
  virtual void SetProcessType(const std::string& name, const std::string& text);
  virtual void ClearProcessTypes();
  virtual void Build(HierarchyDataBuilder& builder) = 0;

  // "TRUE" or "YES" in any case, or a leading decimal integer that is not
  // 0 ("2nd" is on); an absent name is off.
  bool IsProcessTypeSet(const std::string& name) const;

 private:
  std::map<std::string, std::string> processTypes_;
};

class MarlixReader : public BaseReader {
 public:
  MarlixReader();
  ~MarlixReader() override;

  // Replaces the station (null forgets it).
  void SetStation(ComPtr<IZovStation> station);
  IZovStation* Station() const { return station_.Get(); }
  // The station's open databases, borrowed; null for none.
  void SetDatabases(dao::Database* stationDb, dao::Database* corpDb);
  dao::Database* StationDatabase() const { return stationDb_; }
  void SetVersion(LONG version) { version_ = version; }

  OleDateTime BeginDateTime() const { return begin_; }
  OleDateTime EndDateTime() const { return end_; }
  void SetBeginDateTime(DATE date) { begin_ = OleDateTime{date, OleDateTime::Status::Valid}; }
  void SetEndDateTime(DATE date) { end_ = OleDateTime{date, OleDateTime::Status::Valid}; }

  // "Station object not set." without a station, "Station not setup."
  // without its databases; then the root values, the setup and the periods.
  void Build(HierarchyDataBuilder& builder) override;

  virtual void BuildSetup(HierarchyDataBuilder& builder);
  virtual void BuildPeriods(HierarchyDataBuilder& builder);
  virtual void BuildInventoryItems(HierarchyDataBuilder& builder, bool modifiedOnly);
  virtual void BuildFuelGrades(HierarchyDataBuilder& builder);
  virtual void AddItemValues(IZovInventory* inventory, HierarchyDataBuilder& builder);
  virtual void BuildSales(HierarchyDataBuilder& builder, LONG seq);
  virtual void BuildDeposits(HierarchyDataBuilder& builder, LONG seq);
  virtual void BuildFuelSales(HierarchyDataBuilder& builder, LONG seq);
  virtual void BuildFuelProducts(HierarchyDataBuilder& builder, LONG seq);
  virtual void BuildFuelDeliveries(HierarchyDataBuilder& builder, LONG seq);
  virtual void BuildPurchases(HierarchyDataBuilder& builder, LONG seq);
  virtual void BuildPayments(HierarchyDataBuilder& builder, LONG seq);
  virtual void BuildMiscTotals(HierarchyDataBuilder& builder, LONG seq);
  virtual void AddPeriodHeader(HierarchyDataBuilder& builder, dao::Recordset& period);

  // The closed shifts (eos_date_time set) stamped between the two
  // date-times, both inclusive, in seq_dttm order.
  std::unique_ptr<dao::Recordset> OpenPeriodRecordset();
  // Sequence rows (closed or not) before `t` on t's day.
  LONG CountShiftsBeforeInDay(DATE t);
  // The sum of the amounts of the POS data rows of that type name; 0 when
  // the first find fails.
  static LONG SumPOSDataType(IZovPOSData* posData, const char* typeName);

 private:
  dao::Database& Db() const;
  // The station as IUnknown, for the Open of the objects made for a step.
  ComPtr<IUnknown> StationUnknown() const;
  // Purchases and payments share their walk.
  void BuildVendorInvoices(HierarchyDataBuilder& builder, LONG seq, const char* section, const char* element,
                           const char* sql);

  ComPtr<IZovStation> station_;
  OleDateTime begin_;
  OleDateTime end_;
  dao::Database* stationDb_ = nullptr;
  dao::Database* corpDb_ = nullptr;
  LONG version_ = 0x0601;
};

// ---- Value forms of the export (exposed for the tests) -----------------------------

namespace marlix_export {
// "MM/DD/YYYY"; the zero date for a null or unreadable one.
std::string DateText(const Variant& value);
// "MM/DD/YYYY HH:MM:SS".
std::string DateTimeText(DATE date);
// "%lf" / "%0.2lf" / "%0.3lf" of a double.
std::string Fixed(double value, int decimals = 6);
// "%ld".
std::string Long(LONG value);
// The leading decimal integer of a text (blanks, a sign, digits); 0 without digits.
long LeadingInteger(const std::string& text);
}  // namespace marlix_export

}  // namespace zov
