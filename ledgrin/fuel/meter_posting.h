// The fuel-meter posting: a shift's pump meter readings (tx_meter), their
// totals per level and grade (tx_meter_totals) and per tank
// (tx_product_totals), the grade price of a shift, and the shift as the
// "FUELMETERS" collection of ZOVDATA. Plain C++ over the station database,
// under "Ledgrin.FuelMeters" and called directly by the imports; failures
// are thrown (CodedError, InputError, the database's and the DOM's).
//
//   MeterPosting posting;
//   posting.Open(db);                         // the current shift, its closing readings made
//   posting.AddReading(1, 2, 1234.56, 617.28, 0, 0);
//   posting.Total(posting.SeqNumber(), false);
//
// States: closed (no database) -> open [Open] -> closed [Close, or a shift
// whose closing readings cannot be made]. While open, the posting holds the
// fuel setup, the base pumps of each level and grade (sequence 0) and the
// pump map: the last pump of each level and grade given a reading in the
// shift, so that the n-th reading of a level and grade in a shift goes to
// its n-th pump. Discounts collected since the last totals are kept across
// Open and Close, as the object keeps them.
//
// Every writing member is all or nothing: the rows of one call go in a
// nested level of the database (or one statement), and the maps change only
// once they are written.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "ledgrin/calc/fuel.h"
#include "ledgrin/fuel/fuel_setup.h"
#include "ledgrin/base/db_helpers.h"
#include "ledgrin/base/money.h"
#include "platform/com/types.h"
#include "xmldom_idl.h"

namespace zov::dao {
class Database;
}

namespace zov {

class ZovXMLProcess;

// The text a reading is stored as: value rounded to a whole number, zero
// padded on the left to width. Throws InputError naming what when it is
// not a finite number or its text would pass limit characters (the width
// of the reading's column, as the schema gives it).
std::string ReadingText(double value, size_t width, size_t limit, const char* what);

// The discounts collected for one level and grade since the last totals.
struct CollectedDiscount {
  Money money;
  double volume = 0.0;
  bool hasMoney = false;
  bool hasVolume = false;
};
using GradeKey = std::pair<SHORT, SHORT>;  // level, grade
using DiscountMap = std::map<GradeKey, CollectedDiscount>;

// Totals the shift seq with the fuel setup (which must hold at least one
// level and grade) and the discounts: one tx_meter_totals row per level and
// grade, then the shift's tank totals, then the totals flagged for update.
// With keepStoredDiscounts, a level and grade without collected discounts
// keeps the discounts its row holds. One nested level of db. Database
// errors are thrown.
void TotalMeterShift(dao::Database& db, const FuelSetup& setup, LONG seq, const DiscountMap& discounts,
                     bool keepStoredDiscounts);

// The shift that a shift's readings count from: the latest earlier shift
// (by start) that has readings, 0 (the base readings) when none.
LONG PreviousReadingShift(dao::Database& db, LONG seq);
// The readings of shift seq (0: the base readings) in (level, grade, pump)
// order.
std::vector<calc::MeterReading> ReadShiftReadings(dao::Database& db, LONG seq);

class MeterPosting {
 public:
  MeterPosting() = default;
  MeterPosting(const MeterPosting&) = delete;
  MeterPosting& operator=(const MeterPosting&) = delete;

  // Opens on the station database: the shift is the current one, its
  // closing readings are made (8200 "Unable to create initial closing
  // readings." and closed when they cannot be), the setup and the base
  // pumps are read. The pump map starts empty.
  void Open(dao::Database& db);
  // Forgets the database, the setup and the pump map; not the discounts.
  void Close();
  bool IsOpen() const { return db_ != nullptr; }
  // The shift readings are posted into.
  LONG SeqNumber() const { return seq_; }
  // Moves to shift seq. Changing shift (from the last shift moved to) with
  // readings posted totals the old shift first, keeping the stored
  // discounts of the levels and grades that collected none (a failure of
  // that total is left aside), and empties the pump map. Then the shift's
  // closing readings are made: 8200 closes the posting.
  void ChangeSeqNumber(LONG seq);
  // Posts a reading to the next pump of the level and grade (8203 unknown
  // level, 8202 unknown grade or a divisor of 0, 8201 a pump of the map
  // that has no base row; InputError for a reading that is no number
  // or would pass its column's width). Discounts other than 0 are collected.
  void AddReading(SHORT level, SHORT grade, double money, double volume, double discountMoney, double discountVolume);
  void ZeroDiscounts() { discounts_.clear(); }
  // Totals shift seq (which becomes SeqNumber), consuming the discounts
  // (8203 "No levels to total.", 8202 "No grades to total."). A failed run
  // writes nothing and keeps the discounts.
  void Total(LONG seq) { Total(seq, false); }
  // The price of the level and grade in the shift's totals; 0 without a row.
  double Price(SHORT level, SHORT grade);
  // Sets it (to 3 decimals) in the shift's totals row; nothing without one.
  void SetPrice(SHORT level, SHORT grade, double price);

  // Appends "FUELMETERS" (one LEVEL per level, one GRADE per totals row,
  // with the pumps' readings as METER when readings is true) under the
  // document's SHIFTDATA, for shift seq.
  void AppendShift(IXMLDOMDocument* document, LONG seq, bool readings);
  // Imports the FUELMETERS items of the walk, each shift replacing that
  // shift's readings and totals, in one nested level. False when nothing was
  // found although a shift with the collection started at a time unknown
  // here (8217 for the caller).
  bool Import(ZovXMLProcess& walk);

  const DiscountMap& Discounts() const { return discounts_; }

 private:
  // A pump of sequence 0 and the widths of its base texts.
  struct BasePump {
    SHORT pump = 0;
    size_t moneyWidth = 0;
    size_t volumeWidth = 0;
  };

  void Total(LONG seq, bool keepStoredDiscounts);
  // Makes the shift's closing readings; false when they cannot be made.
  bool InitShift(LONG seq);
  void LoadBasePumps();
  std::vector<BasePump> ReadBasePumps(const GradeKey& key);
  const FuelLevel& LevelOf(SHORT level);
  const FuelGrade& GradeOf(SHORT grade);

  dao::Database* db_ = nullptr;
  FuelSetup setup_;
  LONG seq_ = 0;
  LONG initialised_ = -1;                           // the shift ChangeSeqNumber last moved to
  std::map<GradeKey, std::vector<BasePump>> base_;  // by pump number
  std::map<GradeKey, SHORT> pumpMap_;
  DiscountMap discounts_;
  TextWidths meterWidths_;  // of tx_meter, read at Open: the readings' columns
};

}  // namespace zov
