// The meter posting's shifts and readings: opening on the current shift,
// moving to another, posting a reading to the next pump, and the grade price
// of a shift.
#include <cmath>
#include <cstdio>
#include <string>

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

constexpr char kShiftRowsSql[] = "SELECT * FROM tx_meter WHERE seq_no = ? ORDER BY level_no, grade_no, pump_no";
constexpr char kReadingsSql[] =
    "SELECT level_no, grade_no, pump_no, money, volume FROM tx_meter WHERE seq_no = ? "
    "ORDER BY level_no, grade_no, pump_no";
constexpr char kGradeBaseSql[] =
    "SELECT pump_no, money, volume FROM tx_meter WHERE seq_no = 0 AND level_no = ? AND grade_no = ? ORDER BY pump_no";
constexpr char kBaseTextsSql[] =
    "SELECT money, volume FROM tx_meter WHERE seq_no = 0 AND level_no = ? AND grade_no = ? AND pump_no = ?";
constexpr char kUpdateReadingSql[] =
    "UPDATE tx_meter SET money = ?, volume = ? WHERE seq_no = ? AND level_no = ? AND grade_no = ? AND pump_no = ?";
constexpr char kInsertReadingSql[] =
    "INSERT INTO tx_meter (money, volume, seq_no, level_no, grade_no, pump_no) VALUES (?, ?, ?, ?, ?, ?)";
constexpr char kWidenBaseSql[] =
    "UPDATE tx_meter SET money = ?, volume = ? WHERE seq_no = 0 AND level_no = ? AND grade_no = ? AND pump_no = ?";
constexpr char kPreviousShiftSql[] =
    "SELECT TOP 1 t_sequence.seq_no FROM t_sequence INNER JOIN tx_meter ON t_sequence.seq_no = tx_meter.seq_no "
    "WHERE t_sequence.seq_dttm < ? ORDER BY t_sequence.seq_dttm DESC";
constexpr char kPriceSql[] = "SELECT price FROM tx_meter_totals WHERE seq_no = ? AND level_no = ? AND grade_no = ?";
constexpr char kSetPriceSql[] =
    "UPDATE tx_meter_totals SET price = ? WHERE seq_no = ? AND level_no = ? AND grade_no = ?";

// Writes the reading of one pump of the shift, adding its row when the
// shift has none (only this pump's row is touched).
void WriteReading(dao::Database& db, LONG seq, SHORT level, SHORT grade, SHORT pump, const std::string& money,
                  const std::string& volume) {
  const Variant params[] = {Variant::FromString(money), Variant::FromString(volume), Variant::FromLong(seq),
                            Variant::FromShort(level),  Variant::FromShort(grade),   Variant::FromShort(pump)};
  if (db.Execute(kUpdateReadingSql, params) == 0) db.Execute(kInsertReadingSql, params);
}

}  // namespace

std::string ReadingText(double value, size_t width, size_t limit, const char* what) {
  const std::string digits = std::to_string(limit) + " digits.";
  const double whole = std::isfinite(value) ? calc::RoundTo(value, 0) : value;
  if (!std::isfinite(whole) || std::fabs(whole) >= 1e15)
    throw InputError(std::string(what) + " reading is not a meter reading of at most " + digits);
  char text[32];
  std::snprintf(text, sizeof text, "%0*.0f", static_cast<int>(width), whole);
  if (std::string_view(text).size() > limit)
    throw InputError(std::string(what) + " reading " + text + " is longer than " + digits);
  return text;
}

LONG PreviousReadingShift(dao::Database& db, LONG seq) {
  const Variant key[] = {Variant::FromLong(seq)};
  auto own = db.OpenRecordset("SELECT seq_dttm FROM t_sequence WHERE seq_no = ?", dao::RecordsetType::Snapshot,
                              dao::kForwardOnly, key);
  if (own->IsEOF()) return 0;
  const Variant start = own->GetField(0);
  if (start.Type() == VT_NULL) return 0;
  const Variant before[] = {start};
  auto earlier = db.OpenRecordset(kPreviousShiftSql, dao::RecordsetType::Snapshot, dao::kForwardOnly, before);
  return earlier->IsEOF() ? 0 : VariantToLong(earlier->GetField(0));
}

std::vector<calc::MeterReading> ReadShiftReadings(dao::Database& db, LONG seq) {
  std::vector<calc::MeterReading> rows;
  const Variant params[] = {Variant::FromLong(seq)};
  auto rs = db.OpenRecordset(kReadingsSql, dao::RecordsetType::Snapshot, dao::kForwardOnly, params);
  for (; !rs->IsEOF(); rs->MoveNext())
    rows.push_back({static_cast<short>(VariantToLong(rs->GetField(0))),
                    static_cast<short>(VariantToLong(rs->GetField(1))),
                    static_cast<short>(VariantToLong(rs->GetField(2))), VariantToString(rs->GetField(3)),
                    VariantToString(rs->GetField(4))});
  return rows;
}

// ---- Opening and shifts -------------------------------------------------------------

void MeterPosting::Open(dao::Database& db) {
  Close();
  db_ = &db;
  try {
    meterWidths_ = TextWidths(db, "tx_meter");
    seq_ = GetCurrentSeqNo(db);
    setup_.Load(db);
    if (!InitShift(seq_)) throw CodedError(kErrInitialClosingReadings, msg::kInitialClosingReadings);
    LoadBasePumps();
  } catch (...) {
    Close();
    throw;
  }
}

void MeterPosting::Close() {
  db_ = nullptr;
  setup_.Clear();
  base_.clear();
  pumpMap_.clear();
  seq_ = 0;
}

bool MeterPosting::InitShift(LONG seq) {
  dao::Database& db = *db_;
  WriteLevel level(db);
  const Variant baseKey[] = {Variant::FromLong(0)};
  const Variant shiftKey[] = {Variant::FromLong(seq)};
  auto base = db.OpenRecordset(kShiftRowsSql, dao::RecordsetType::Dynaset, 0, baseKey);
  auto shift = db.OpenRecordset(kShiftRowsSql, dao::RecordsetType::Dynaset, 0, shiftKey);
  const LONG previous = seq > 0 ? PreviousReadingShift(db, seq) : 0;
  const std::vector<calc::MeterReading> earlier =
      previous > 0 ? ReadShiftReadings(db, previous) : std::vector<calc::MeterReading>{};
  const int result = calc::InitialClosingReadings(seq, *base, *shift, earlier);
  shift->Close();
  base->Close();
  if (result != 0) return false;
  level.Commit();
  return true;
}

void MeterPosting::LoadBasePumps() {
  std::map<GradeKey, std::vector<BasePump>> pumps;
  for (const calc::MeterReading& r : ReadShiftReadings(*db_, 0))
    pumps[{r.level, r.grade}].push_back({r.pump, r.money.size(), r.volume.size()});
  base_ = std::move(pumps);
}

std::vector<MeterPosting::BasePump> MeterPosting::ReadBasePumps(const GradeKey& key) {
  std::vector<BasePump> pumps;
  const Variant params[] = {Variant::FromShort(key.first), Variant::FromShort(key.second)};
  auto rs = db_->OpenRecordset(kGradeBaseSql, dao::RecordsetType::Snapshot, dao::kForwardOnly, params);
  for (; !rs->IsEOF(); rs->MoveNext())
    pumps.push_back({static_cast<SHORT>(VariantToLong(rs->GetField(0))), VariantToString(rs->GetField(1)).size(),
                     VariantToString(rs->GetField(2)).size()});
  return pumps;
}

void MeterPosting::ChangeSeqNumber(LONG seq) {
  if (seq != initialised_) {
    // The shift being left is totalled with what was posted into it; the
    // levels and grades that collected no discounts since keep theirs.
    if (!pumpMap_.empty()) {
      try {
        Total(seq_, true);
      } catch (const std::exception&) {
        // Left aside: the readings stay posted and can be totalled again.
      }
    }
    pumpMap_.clear();
  }
  seq_ = seq;
  initialised_ = seq;
  if (!InitShift(seq)) {
    Close();
    throw CodedError(kErrInitialClosingReadings, msg::kInitialClosingReadings);
  }
}

// ---- Readings -----------------------------------------------------------------------

const FuelLevel& MeterPosting::LevelOf(SHORT level) {
  const FuelLevel* found = setup_.FindLevel(level);
  if (!found) {
    // A level added since the setup was read.
    setup_.Load(*db_);
    found = setup_.FindLevel(level);
  }
  if (!found) throw CodedError(kErrLevel, msg::kUnknownLevel);
  return *found;
}

const FuelGrade& MeterPosting::GradeOf(SHORT grade) {
  const FuelGrade* found = setup_.FindGrade(grade);
  if (!found) {
    setup_.Load(*db_);
    found = setup_.FindGrade(grade);
  }
  if (!found) throw CodedError(kErrGrade, msg::kUnknownGrade);
  return *found;
}

void MeterPosting::AddReading(SHORT level, SHORT grade, double money, double volume, double discountMoney,
                              double discountVolume) {
  if (!std::isfinite(money) || !std::isfinite(volume) || !std::isfinite(discountVolume))
    throw InputError("A meter reading or discount volume is not a number.");
  const Money discount = discountMoney != 0.0 ? Money::Of(discountMoney, "DiscountMoney") : Money();
  LevelOf(level);
  const double divisor = GradeOf(grade).divisor;
  if (divisor == 0.0) throw CodedError(kErrGrade, msg::kInvalidGradeDivisor);

  // The pump: the one after the last pump given a reading in the shift, a
  // new one past the last pump known.
  const GradeKey key{level, grade};
  std::vector<BasePump>& known = base_[key];
  const auto entry = pumpMap_.find(key);
  const bool mapped = entry != pumpMap_.end();
  const SHORT last = mapped ? entry->second : 0;
  const auto after = [&](const std::vector<BasePump>& pumps) {
    size_t at = 0;
    while (at < pumps.size() && pumps[at].pump < last) ++at;
    if (mapped && (at == pumps.size() || pumps[at].pump != last))
      throw CodedError(kErrPumpNoMissing, msg::kPumpNoMissing);
    return mapped ? at + 1 : at;
  };
  size_t next = after(known);
  if (next == known.size()) {
    // Past the pumps known: another writer may have added some, or taken
    // the last one's base row away.
    known = ReadBasePumps(key);
    next = after(known);
  }
  const bool newPump = next == known.size();
  // A new pump's base readings are zeros as wide as their columns.
  const size_t moneyLimit = meterWidths_["money"], volumeLimit = meterWidths_["volume"];
  const std::string zeroMoney(moneyLimit, '0'), zeroVolume(volumeLimit, '0');
  BasePump pump = newPump ? BasePump{static_cast<SHORT>(last + 1), moneyLimit, volumeLimit} : known[next];

  // The texts, refused before anything is written when they do not fit.
  const std::string moneyText = ReadingText(money * 100.0, pump.moneyWidth, moneyLimit, "The money");
  const std::string volumeText = ReadingText(divisor * volume, pump.volumeWidth, volumeLimit, "The volume");
  const bool widen = moneyText.size() > pump.moneyWidth || volumeText.size() > pump.volumeWidth;

  dao::Database& db = *db_;
  if (newPump || widen) {
    WriteLevel write(db);
    if (newPump) {
      const Variant base[] = {
          Variant::FromString(zeroMoney), Variant::FromString(zeroVolume), Variant::FromLong(0),
          Variant::FromShort(level),      Variant::FromShort(grade),       Variant::FromShort(pump.pump)};
      db.Execute(kInsertReadingSql, base);
    } else {
      // A base text shorter than the new reading is rewritten at its length.
      const Variant at[] = {Variant::FromShort(level), Variant::FromShort(grade), Variant::FromShort(pump.pump)};
      auto texts = db.OpenRecordset(kBaseTextsSql, dao::RecordsetType::Snapshot, dao::kForwardOnly, at);
      std::string baseMoney = texts->IsEOF() ? zeroMoney : VariantToString(texts->GetField(0));
      std::string baseVolume = texts->IsEOF() ? zeroVolume : VariantToString(texts->GetField(1));
      texts->Close();
      if (moneyText.size() > baseMoney.size())
        baseMoney = ReadingText(calc::ReadingValue(baseMoney), moneyText.size(), moneyLimit, "The base money");
      if (volumeText.size() > baseVolume.size())
        baseVolume = ReadingText(calc::ReadingValue(baseVolume), volumeText.size(), volumeLimit, "The base volume");
      const Variant widened[] = {Variant::FromString(baseMoney), Variant::FromString(baseVolume), at[0], at[1], at[2]};
      db.Execute(kWidenBaseSql, widened);
      pump.moneyWidth = baseMoney.size();
      pump.volumeWidth = baseVolume.size();
    }
    WriteReading(db, seq_, level, grade, pump.pump, moneyText, volumeText);
    write.Commit();
  } else {
    WriteReading(db, seq_, level, grade, pump.pump, moneyText, volumeText);
  }

  // Written: the maps follow.
  if (newPump)
    known.push_back(pump);
  else
    known[next] = pump;
  pumpMap_[key] = pump.pump;
  if (discountMoney != 0.0) {
    CollectedDiscount& d = discounts_[key];
    d.money += discount;
    d.hasMoney = true;
  }
  if (discountVolume != 0.0) {
    CollectedDiscount& d = discounts_[key];
    d.volume += discountVolume;
    d.hasVolume = true;
  }
}

// ---- The grade price ----------------------------------------------------------------

double MeterPosting::Price(SHORT level, SHORT grade) {
  const Variant key[] = {Variant::FromLong(seq_), Variant::FromShort(level), Variant::FromShort(grade)};
  auto rs = db_->OpenRecordset(kPriceSql, dao::RecordsetType::Snapshot, dao::kForwardOnly, key);
  return rs->IsEOF() ? 0.0 : VariantToDouble(rs->GetField(0));
}

void MeterPosting::SetPrice(SHORT level, SHORT grade, double price) {
  if (!std::isfinite(price)) throw InputError("The price is not a number.");
  const Variant params[] = {Variant::FromDouble(calc::RoundTo(price, 3)), Variant::FromLong(seq_),
                            Variant::FromShort(level), Variant::FromShort(grade)};
  db_->Execute(kSetPriceSql, params);
}

}  // namespace zov
