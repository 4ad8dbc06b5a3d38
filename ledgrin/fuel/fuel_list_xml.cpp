// The levels' and grades' setup collections.
#include "ledgrin/fuel/fuel_list_xml.h"

#include <cmath>
#include <string>

#include "ledgrin/base/error_boundary.h"
#include "ledgrin/base/list_finds.h"
#include "ledgrin/base/db_helpers.h"
#include "ledgrin/base/variant_helpers.h"
#include "ledgrin/xmldata/xml_column_maps.h"
#include "ledgrin/xmldata/xml_process.h"
#include "platform/dao/dao.h"

namespace zov {
namespace {

constexpr LONG kDefaultDivisor = 100;
constexpr double kShareFloor = 0.001;  // a tank's share below it is no share

const char* Name(Zd id) { return ZovName(id); }

// The level and grade numbers of the documents are 16-bit columns.
SHORT ShortValue(LONG value, const char* what) {
  if (value < -32768 || value > 32767)
    throw InputError(std::string(what) + " " + std::to_string(value) + " is out of range.");
  return static_cast<SHORT>(value);
}

// The divisor_no of a divisor value.
SHORT DivisorNumber(dao::Database& db, LONG divisor) {
  const Variant value[] = {Variant::FromLong(divisor)};
  auto rs = db.OpenRecordset("SELECT divisor_no FROM t_divisors WHERE divisor = ?", dao::RecordsetType::Snapshot,
                             dao::kForwardOnly, value);
  if (rs->IsEOF()) throw CodedError(kErrGrade, "Invalid grade divisor " + std::to_string(divisor) + ".");
  return static_cast<SHORT>(VariantToLong(rs->GetField(0)));
}

}  // namespace

void AppendLevels(IXMLDOMDocument* document, dao::Recordset& levels) {
  ComPtr<IXMLDOMNode> collection = AppendSiteCollection(document, Name(Zd::kLEVELS));
  if (!collection || (levels.IsBOF() && levels.IsEOF())) return;
  for (levels.MoveFirst(); !levels.IsEOF(); levels.MoveNext()) {
    ComPtr<IXMLDOMNode> level = AppendElement(document, collection.Get(), Name(Zd::kLEVEL));
    AppendRecordsetFields(document, level.Get(), levels, XMLMapServiceLevel);
  }
}

void ImportLevels(ZovXMLProcess& walk, dao::Recordset& levels) {
  for (ComPtr<IXMLDOMNode> item = walk.FirstSetupItem(Name(Zd::kLEVELS), Name(Zd::kLEVEL)); item;
       item = walk.NextSetupItem()) {
    if (walk.EmptyCollection()) continue;
    const SHORT no = ShortValue(GetChildLong(item.Get(), Name(Zd::kID)), "Level");
    if (no == 0) continue;
    const std::string name = GetChildText(item.Get(), Name(Zd::kNAME));
    const bool gradeSales = GetChildBool(item.Get(), Name(Zd::kGRADESALES), true);
    const bool tabDown = GetChildBool(item.Get(), Name(Zd::kTABDOWN), false);
    const double fee = GetChildDouble(item.Get(), Name(Zd::kCREDITFEE));
    const double percent = GetChildDouble(item.Get(), Name(Zd::kCREDITPERCENT));
    if (FindFirstValue(levels, "level_no = ?", Variant::FromShort(no))) {
      levels.Edit();
    } else {
      levels.AddNew();
      levels.SetField("level_no", Variant::FromShort(no));
    }
    SetTextField(levels, "description", name);
    levels.SetField("grade_sales", Variant::FromBool(gradeSales));
    levels.SetField("tab_down", Variant::FromBool(tabDown));
    levels.SetField("cc_fee", Variant::FromDouble(fee));
    levels.SetField("credit_percent", Variant::FromDouble(percent));
    levels.Update();
  }
}

void AppendGrades(IXMLDOMDocument* document, dao::Recordset& grades) {
  ComPtr<IXMLDOMNode> collection = AppendSiteCollection(document, Name(Zd::kGRADES));
  if (!collection || (grades.IsBOF() && grades.IsEOF())) return;
  for (grades.MoveFirst(); !grades.IsEOF(); grades.MoveNext()) {
    ComPtr<IXMLDOMNode> grade = AppendElement(document, collection.Get(), Name(Zd::kGRADE));
    AppendRecordsetFields(document, grade.Get(), grades, XMLMapGrade);
    const double low = VariantToDouble(grades.GetField("low_percent"));
    const auto product = [&](const char* column, double percent) {
      ComPtr<IXMLDOMNode> element = AppendElement(document, grade.Get(), Name(Zd::kPRODUCT));
      AppendLongElement(document, element.Get(), Name(Zd::kID), VariantToLong(grades.GetField(column)));
      AppendDoubleElement(document, element.Get(), Name(Zd::kPERCENT), percent, 2);
    };
    if (std::fabs(low) > kShareFloor) product("low_product", low);
    if (std::fabs(100.0 - low) > kShareFloor) product("high_product", 100.0 - low);
  }
}

void ImportGrades(ZovXMLProcess& walk, dao::Database& db) {
  // The grades are written through a set of their own: a grade whose
  // divisor number has no divisor row is not in the object's list.
  auto grades = db.OpenRecordset("SELECT * FROM t_grades", dao::RecordsetType::Dynaset);
  XMLFieldTable fields(XMLMapGrade);
  for (ComPtr<IXMLDOMNode> item = walk.FirstSetupItem(Name(Zd::kGRADES), Name(Zd::kGRADE)); item;
       item = walk.NextSetupItem()) {
    if (walk.EmptyCollection()) continue;
    fields.LoadFromNode(item.Get());
    const SHORT no = ShortValue(VariantToLong(fields.Value(Name(Zd::kID))), "Grade");
    SHORT low = 0, high = 0;
    double lowPercent = 0.0;
    if (ComPtr<IXMLDOMNode> first = SelectChild(item.Get(), Name(Zd::kPRODUCT))) {
      low = ShortValue(GetChildLong(first.Get(), Name(Zd::kID)), "Product");
      lowPercent = GetChildDouble(first.Get(), Name(Zd::kPERCENT));
      ComPtr<IXMLDOMNode> second = NextSiblingNamed(first.Get(), Name(Zd::kPRODUCT));
      high = second ? ShortValue(GetChildLong(second.Get(), Name(Zd::kID)), "Product") : low;
    }
    if (no == 0 || low == 0 || high == 0) continue;
    LONG divisor = VariantToLong(fields.Value(Name(Zd::kVOLUMEDIVISOR)));
    if (divisor == 0) divisor = kDefaultDivisor;
    const SHORT divisorNo = DivisorNumber(db, divisor);
    const LONG taxId = VariantToLong(fields.Value(Name(Zd::kTAXID)));

    if (FindFirstValue(*grades, "grade_no = ?", Variant::FromShort(no))) {
      grades->Edit();
    } else {
      grades->AddNew();
      grades->SetField("grade_no", Variant::FromShort(no));
    }
    SetTextField(*grades, "description", VariantToString(fields.Value(Name(Zd::kNAME))));
    grades->SetField("divisor_no", Variant::FromShort(divisorNo));
    grades->SetField("low_product", Variant::FromShort(low));
    grades->SetField("low_percent", Variant::FromDouble(lowPercent));
    grades->SetField("high_product", Variant::FromShort(high));
    // Without a tax the grade keeps the one it has.
    if (taxId != 0) grades->SetField("sales_tax_no", Variant::FromShort(ShortValue(taxId, "Tax")));
    grades->SetField("road_tax", Variant::FromDouble(VariantToDouble(fields.Value(Name(Zd::kROADTAX)))));
    grades->SetField("discount", Variant::FromDouble(VariantToDouble(fields.Value(Name(Zd::kDISCOUNT)))));
    grades->SetField("exempt_amount", Variant::FromDouble(VariantToDouble(fields.Value(Name(Zd::kEXEMPT)))));
    grades->SetField("diff_fixed_amt", Variant::FromDouble(VariantToDouble(fields.Value(Name(Zd::kDIFFFIXEDAMOUNT)))));
    grades->SetField("diff_percent", Variant::FromDouble(VariantToDouble(fields.Value(Name(Zd::kDIFFPERCENT)))));
    grades->SetField("[WAM?]", Variant::FromBool(VariantToBool(fields.Value(Name(Zd::kWAM)), false)));
    grades->Update();
  }
  grades->Close();
}

}  // namespace zov
