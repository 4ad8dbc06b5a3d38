// A shift's meter totals and readings as the "FUELMETERS" collection of
// ZOVDATA: LEVEL > GRADE (its totals, taxes, gross profit, commission) >
// METER (a pump's readings as stored). The import replaces each shift it
// finds: its totals and readings are deleted and written from the document,
// all in one nested level.
#include <cctype>
#include <map>
#include <set>
#include <span>
#include <string>
#include <tuple>
#include <utility>

#include "ledgrin/calc/calc.h"
#include "ledgrin/base/error_boundary.h"
#include "ledgrin/fuel/meter_posting.h"
#include "ledgrin/base/list_finds.h"
#include "ledgrin/base/shift_replacer.h"
#include "ledgrin/base/write_level.h"
#include "ledgrin/base/variant_helpers.h"
#include "ledgrin/xmldata/xml_column_maps.h"
#include "ledgrin/xmldata/xml_document.h"
#include "ledgrin/xmldata/xml_process.h"
#include "platform/dao/dao.h"

namespace zov {
namespace {

constexpr char kTotalsSql[] =
    "SELECT tx_meter_totals.*, t_level_grade_setup.commission AS setup_commission FROM tx_meter_totals "
    "LEFT JOIN t_level_grade_setup ON tx_meter_totals.level_no = t_level_grade_setup.level_no AND "
    "tx_meter_totals.grade_no = t_level_grade_setup.grade_no WHERE seq_no = ? "
    "ORDER BY tx_meter_totals.level_no, tx_meter_totals.grade_no";
constexpr char kReadingsSql[] =
    "SELECT level_no, grade_no, pump_no, money, volume FROM tx_meter WHERE seq_no = ? "
    "ORDER BY level_no, grade_no, pump_no";
constexpr char kDeleteTotalsSql[] = "DELETE FROM tx_meter_totals WHERE seq_no = ?";
constexpr char kDeleteReadingsSql[] = "DELETE FROM tx_meter WHERE seq_no = ?";
constexpr char kUpdateTotalsSql[] =
    "UPDATE tx_meter_totals SET price = ?, sales_volume = ?, sales_money = ?, sales_cost = ?, sales_tax = ?, "
    "sales_tax_account_no = ?, road_tax = ?, off_road_money = ?, off_road_volume = ?, discount_money = ?, "
    "discount_volume = ?, pump_test_money = ?, pump_test_volume = ? WHERE seq_no = ? AND level_no = ? AND "
    "grade_no = ?";
constexpr char kInsertTotalsSql[] =
    "INSERT INTO tx_meter_totals (price, sales_volume, sales_money, sales_cost, sales_tax, sales_tax_account_no, "
    "road_tax, off_road_money, off_road_volume, discount_money, discount_volume, pump_test_money, "
    "pump_test_volume, seq_no, level_no, grade_no) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
constexpr char kCommissionSql[] = "UPDATE t_level_grade_setup SET commission = ? WHERE level_no = ? AND grade_no = ?";
constexpr char kUpdateReadingSql[] =
    "UPDATE tx_meter SET money = ?, volume = ? WHERE seq_no = ? AND level_no = ? AND grade_no = ? AND pump_no = ?";
constexpr char kInsertReadingSql[] =
    "INSERT INTO tx_meter (money, volume, seq_no, level_no, grade_no, pump_no) VALUES (?, ?, ?, ?, ?, ?)";
constexpr char kRoadTaxAccount[] = "ROAD TAX";
constexpr char kSalesTaxAccount[] = "SALES TAX";

const char* Name(Zd id) { return ZovName(id); }

double Field(dao::Recordset& rs, const char* column) { return VariantToDouble(rs.GetField(column)); }

void AppendTax(IXMLDOMDocument* document, IXMLDOMNode* grade, const std::string& account, double amount) {
  ComPtr<IXMLDOMNode> tax = AppendElement(document, grade, Name(Zd::kTAX));
  AppendTextElement(document, tax.Get(), Name(Zd::kACCOUNT), account);
  AppendDoubleElement(document, tax.Get(), Name(Zd::kAMOUNT), amount, 2);
}

// A number of the document that names a level, grade or pump (a 16-bit
// column); one out of range is refused rather than wrapped into another.
SHORT ShortId(LONG value, const char* what) {
  if (value < -32768 || value > 32767)
    throw InputError(std::string(what) + " " + std::to_string(value) + " is out of range.");
  return static_cast<SHORT>(value);
}

// A METER's reading text as stored: "0" for none. A text that is no whole
// number, or longer than its column (limit), is refused rather than cut.
std::string ImportedReading(IXMLDOMNode* meter, Zd element, SHORT pump, size_t limit) {
  std::string text = GetChildText(meter, Name(element));
  if (text.empty()) return "0";
  const size_t digits = text[0] == '-' ? 1 : 0;
  bool whole = text.size() > digits;
  for (size_t i = digits; i < text.size(); ++i) whole = whole && std::isdigit(static_cast<unsigned char>(text[i]));
  const std::string what = std::string(Name(element)) + " " + text + " of pump " + std::to_string(pump);
  if (!whole) throw InputError("The meter reading " + what + " is not a whole number.");
  if (text.size() > limit)
    throw InputError("The meter reading " + what + " is longer than " + std::to_string(limit) + " digits.");
  return text;
}

// The rows an import wrote into the shift it replaces: the shift's rows
// were deleted first, so a row not written yet is added straight away.
struct WrittenRows {
  std::set<std::pair<SHORT, SHORT>> totals;
  std::set<std::tuple<SHORT, SHORT, SHORT>> meters;
};

// Edits the row the statements name, or adds it: added at once when the
// import has not written it yet.
void WriteRow(dao::Database& db, bool written, const char* update, const char* insert,
              std::span<const Variant> params) {
  if (written && db.Execute(update, params) != 0) return;
  db.Execute(insert, params);
}

// One GRADE of a LEVEL of shift seq.
void ImportGrade(dao::Database& db, const TextWidths& meterWidths, LONG seq, SHORT level, IXMLDOMNode* grade,
                 WrittenRows& written) {
  const SHORT gradeNo = ShortId(GetChildLong(grade, Name(Zd::kID)), "Grade");
  double salesTax = 0.0, roadTax = 0.0;
  std::string account;
  for (ComPtr<IXMLDOMNode> tax = SelectChild(grade, Name(Zd::kTAX)); tax;
       tax = NextSiblingNamed(tax.Get(), Name(Zd::kTAX))) {
    const std::string name = GetChildText(tax.Get(), Name(Zd::kACCOUNT));
    const double amount = GetChildDouble(tax.Get(), Name(Zd::kAMOUNT));
    if (FoldedKey(name) == kRoadTaxAccount) {
      roadTax += amount;
    } else {
      salesTax += amount;
      account = name;
    }
  }
  const Variant keys[] = {Variant::FromLong(seq), Variant::FromShort(level), Variant::FromShort(gradeNo)};
  if (seq != 0 && level > 0 && gradeNo > 0) {
    const Variant params[] = {Variant::FromDouble(GetChildDouble(grade, Name(Zd::kPRICE))),
                              Variant::FromDouble(GetChildDouble(grade, Name(Zd::kVOLUME))),
                              Variant::FromDouble(GetChildDouble(grade, Name(Zd::kMONEY))),
                              Variant::FromDouble(GetChildDouble(grade, Name(Zd::kCOST))),
                              Variant::FromDouble(salesTax),
                              Variant::FromString(account.empty() ? std::string(kSalesTaxAccount) : account),
                              Variant::FromDouble(roadTax),
                              Variant::FromDouble(GetChildDouble(grade, Name(Zd::kOFFROADMONEY))),
                              Variant::FromDouble(GetChildDouble(grade, Name(Zd::kOFFROADVOLUME))),
                              Variant::FromDouble(GetChildDouble(grade, Name(Zd::kDISCOUNTMONEY))),
                              Variant::FromDouble(GetChildDouble(grade, Name(Zd::kDISCOUNTVOLUME))),
                              Variant::FromDouble(GetChildDouble(grade, Name(Zd::kPUMPTESTMONEY))),
                              Variant::FromDouble(GetChildDouble(grade, Name(Zd::kPUMPTESTVOLUME))),
                              keys[0],
                              keys[1],
                              keys[2]};
    WriteRow(db, !written.totals.insert({level, gradeNo}).second, kUpdateTotalsSql, kInsertTotalsSql, params);
  }
  // The level and grade's commission, when it has a setup row (none is added).
  const Variant commission[] = {Variant::FromDouble(GetChildDouble(grade, Name(Zd::kCOMMISSION))), keys[1], keys[2]};
  db.Execute(kCommissionSql, commission);

  // The readings never go to the base readings of sequence 0.
  if (seq == 0) return;
  for (ComPtr<IXMLDOMNode> meter = SelectChild(grade, Name(Zd::kMETER)); meter;
       meter = NextSiblingNamed(meter.Get(), Name(Zd::kMETER))) {
    const SHORT pump = ShortId(GetChildLong(meter.Get(), Name(Zd::kPUMP)), "Pump");
    if (pump <= 0) continue;
    const Variant params[] = {Variant::FromString(ImportedReading(meter.Get(), Zd::kMONEY, pump, meterWidths["money"])),
                              Variant::FromString(ImportedReading(meter.Get(), Zd::kVOLUME, pump, meterWidths["volume"])),
                              keys[0],
                              keys[1],
                              keys[2],
                              Variant::FromShort(pump)};
    WriteRow(db, !written.meters.insert({level, gradeNo, pump}).second, kUpdateReadingSql, kInsertReadingSql, params);
  }
}

}  // namespace

void MeterPosting::AppendShift(IXMLDOMDocument* document, LONG seq, bool readings) {
  ComPtr<IXMLDOMNode> collection = AppendShiftCollection(document, Name(Zd::kFUELMETERS));
  if (!collection) return;
  dao::Database& db = *db_;
  const Variant key[] = {Variant::FromLong(seq)};
  auto totals = db.OpenRecordset(kTotalsSql, dao::RecordsetType::Snapshot, dao::kForwardOnly, key);
  std::unique_ptr<dao::Recordset> meters;
  if (readings) meters = db.OpenRecordset(kReadingsSql, dao::RecordsetType::Snapshot, dao::kForwardOnly, key);
  ComPtr<IXMLDOMNode> level;
  LONG levelNo = 0;
  for (bool first = true; !totals->IsEOF(); totals->MoveNext(), first = false) {
    const LONG rowLevel = VariantToLong(totals->GetField("level_no"));
    const LONG rowGrade = VariantToLong(totals->GetField("grade_no"));
    const bool newLevel = first || rowLevel != levelNo;
    if (newLevel) {
      level = AppendElement(document, collection.Get(), Name(Zd::kLEVEL));
      AppendLongElement(document, level.Get(), Name(Zd::kID), rowLevel);
    }
    levelNo = rowLevel;
    ComPtr<IXMLDOMNode> grade = AppendElement(document, level.Get(), Name(Zd::kGRADE));
    AppendLongElement(document, grade.Get(), Name(Zd::kID), rowGrade);
    const double money = Field(*totals, "sales_money");
    const double cost = Field(*totals, "sales_cost");
    const double salesTax = Field(*totals, "sales_tax");
    const double roadTax = Field(*totals, "road_tax");
    AppendDoubleElement(document, grade.Get(), Name(Zd::kMONEY), money, 2);
    AppendDoubleElement(document, grade.Get(), Name(Zd::kCOST), cost, 2);
    AppendRecordsetFields(document, grade.Get(), *totals, XMLMapGradeTotal);
    if (salesTax != 0.0)
      AppendTax(document, grade.Get(), VariantToString(totals->GetField("sales_tax_account_no")), salesTax);
    if (roadTax != 0.0) AppendTax(document, grade.Get(), kRoadTaxAccount, roadTax);
    AppendDoubleElement(document, grade.Get(), Name(Zd::kGROSSPROFIT),
                        calc::RoundTo(money - cost - salesTax - roadTax, 2), 2);
    AppendDoubleElement(document, grade.Get(), Name(Zd::kCOMMISSION), Field(*totals, "setup_commission"), 2);
    if (!meters) continue;
    // Both in (level, grade) order: the grade's pumps come next among the
    // readings; readings of a level and grade without totals are passed.
    const auto before = [&] {
      const LONG l = VariantToLong(meters->GetField(0));
      return l < rowLevel || (l == rowLevel && VariantToLong(meters->GetField(1)) < rowGrade);
    };
    while (!meters->IsEOF() && before()) meters->MoveNext();
    for (; !meters->IsEOF() && VariantToLong(meters->GetField(0)) == rowLevel &&
           VariantToLong(meters->GetField(1)) == rowGrade;
         meters->MoveNext()) {
      ComPtr<IXMLDOMNode> meter = AppendElement(document, grade.Get(), Name(Zd::kMETER));
      AppendRecordsetFields(document, meter.Get(), *meters, XMLMapMeterReading);
    }
  }
}

bool MeterPosting::Import(ZovXMLProcess& walk) {
  dao::Database& db = *db_;
  WriteLevel write(db);
  bool any = false;
  ShiftReplacer replacer;
  std::map<LONG, WrittenRows> written;  // by shift: a shift named again adds to its rows
  for (ComPtr<IXMLDOMNode> item = walk.FirstShiftItem(Name(Zd::kFUELMETERS), Name(Zd::kLEVEL)); item;
       item = walk.NextShiftItem()) {
    const LONG seq = walk.ShiftSequence();
    // The shift is replaced whole: its totals and readings go first.
    replacer.Replace(seq, [&](LONG shift) {
      const Variant key[] = {Variant::FromLong(shift)};
      db.Execute(kDeleteTotalsSql, key);
      db.Execute(kDeleteReadingsSql, key);
    });
    any = true;
    if (walk.EmptyCollection()) continue;
    const SHORT level = ShortId(GetChildLong(item.Get(), Name(Zd::kID)), "Level");
    for (ComPtr<IXMLDOMNode> grade = SelectChild(item.Get(), Name(Zd::kGRADE)); grade;
         grade = NextSiblingNamed(grade.Get(), Name(Zd::kGRADE)))
      ImportGrade(db, meterWidths_, seq, level, grade.Get(), written[seq]);
  }
  if (!any && walk.LastCollectionFileSequence() != 0) return false;
  write.Commit();
  return true;
}

}  // namespace zov
