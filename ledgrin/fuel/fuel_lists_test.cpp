// "Ledgrin.Levels" and "Ledgrin.Grades": their collections as written, the
// defaults and rules of their imports (a divisor found in t_divisors), and
// imports that fail as one unit.
#include <gtest/gtest.h>

#include <string>

#include "ledgrin/fuel/fuel_test_support.h"

namespace zov::testing {
namespace {

class LevelsTest : public FuelFixture<IZovLevels> {
 protected:
  LevelsTest() : FuelFixture(u"Ledgrin.Levels", IID_IZovLevels) {}
  std::string Levels() {
    return Rows(
        "SELECT level_no, description, grade_sales, tab_down, cc_fee, credit_percent FROM t_levels "
        "ORDER BY level_no");
  }
};

class GradesTest : public FuelFixture<IZovGrades> {
 protected:
  GradesTest() : FuelFixture(u"Ledgrin.Grades", IID_IZovGrades) {}
  std::string Grades() {
    return Rows(
        "SELECT grade_no, description, divisor_no, low_product, low_percent, high_product, sales_tax_no, "
        "road_tax, [WAM?] FROM t_grades ORDER BY grade_no");
  }
};

std::string SetupDocument(const std::string& collection) {
  return "<ZOVDATA><SITEDATA><SITE>3</SITE>" + collection + "</SITEDATA></ZOVDATA>";
}

TEST_F(LevelsTest, WrittenAndReadWithTheirDefaults) {
  const std::string text = XMLText();
  EXPECT_NE(text.find("<LEVELS><LEVEL><ID>1</ID><NAME>Self</NAME><GRADESALES>FALSE</GRADESALES><TABDOWN>FALSE"
                      "</TABDOWN><CREDITFEE>0.25</CREDITFEE><CREDITPERCENT>2.5</CREDITPERCENT></LEVEL><LEVEL><ID>2"
                      "</ID><NAME>Grade sales</NAME><GRADESALES>TRUE</GRADESALES><TABDOWN>TRUE</TABDOWN>"),
            std::string::npos)
      << text;
  // The list stands past its last row.
  VARIANT_BOOL more = VARIANT_TRUE;
  ASSERT_EQ(object_->MoveNext(&more), S_OK);
  EXPECT_EQ(more, VARIANT_FALSE);

  const std::string name30 = "Full serve at the island pump";
  ASSERT_EQ(Import(SetupDocument("<LEVELS>"
                                 "<LEVEL><ID>3</ID><NAME>" +
                                 name30 +
                                 "X</NAME><CREDITFEE>0.5</CREDITFEE></LEVEL>"
                                 "<LEVEL><ID>0</ID><NAME>zero</NAME></LEVEL><LEVEL><NAME>none</NAME></LEVEL>"
                                 "<LEVEL><ID>1</ID><GRADESALES>false</GRADESALES><TABDOWN>T</TABDOWN></LEVEL>"
                                 "</LEVELS>")),
            S_OK);
  // A new level without GRADESALES is a grade-sales level and without
  // TABDOWN no tab-down one; its name is cut to 25; IDs of 0 are skipped;
  // an existing level takes what the document says, the rest as missing.
  EXPECT_EQ(Levels(), "1|<null>|0|-1|0|0;2|Grade sales|-1|-1|0|0;3|" + name30.substr(0, 25) + "|-1|0|0.5|0");
  // A failing item leaves every level as it was.
  EXPECT_TRUE(FAILED(Import(SetupDocument(
      "<LEVELS><LEVEL><ID>4</ID></LEVEL><LEVEL><ID>5</ID><CREDITFEE>a lot</CREDITFEE></LEVEL></LEVELS>"))));
  EXPECT_EQ(Count("t_levels"), 3);
}

TEST_F(GradesTest, BlendsWrittenAsProducts) {
  const std::string text = XMLText();
  // 60 % from tank 1, 40 % from tank 2.
  EXPECT_NE(text.find("<GRADE><ID>3</ID><NAME>Plus</NAME><VOLUMEDIVISOR>1000</VOLUMEDIVISOR><EXEMPT>0</EXEMPT>"
                      "<DISCOUNT>0</DISCOUNT><ROADTAX>0.184</ROADTAX><TAXID>1</TAXID><DIFFFIXEDAMOUNT>0"
                      "</DIFFFIXEDAMOUNT><DIFFPERCENT>0</DIFFPERCENT><WAM>FALSE</WAM><PRODUCT><ID>1</ID><PERCENT>60.00"
                      "</PERCENT></PRODUCT><PRODUCT><ID>2</ID><PERCENT>40.00</PERCENT></PRODUCT></GRADE>"),
            std::string::npos)
      << text;
  // One tank: one PRODUCT; a divisor of 0 is not written.
  EXPECT_NE(text.find("<WAM>TRUE</WAM><PRODUCT><ID>2</ID><PERCENT>100.00</PERCENT></PRODUCT></GRADE>"),
            std::string::npos);
  EXPECT_NE(text.find("<GRADE><ID>9</ID><NAME>Bad</NAME><WAM>FALSE</WAM>"), std::string::npos);
}

TEST_F(GradesTest, ImportRules) {
  ASSERT_EQ(Import(SetupDocument(
                "<GRADES>"
                // One tank: low and high are that tank. Divisor 100 is in
                // t_divisors though no grade uses it: its own number.
                "<GRADE><ID>5</ID><NAME>Kerosene</NAME><VOLUMEDIVISOR>100</VOLUMEDIVISOR><TAXID>1</TAXID>"
                "<WAM>TRUE</WAM><PRODUCT><ID>3</ID><PERCENT>100</PERCENT></PRODUCT></GRADE>"
                // Without a tank: not written.
                "<GRADE><ID>6</ID><NAME>Nothing</NAME></GRADE>"
                // Without TAXID the grade keeps its tax; no divisor is 100.
                "<GRADE><ID>1</ID><NAME>Regular 87</NAME><PRODUCT><ID>1</ID><PERCENT>100</PERCENT></PRODUCT></GRADE>"
                "</GRADES>")),
            S_OK);
  EXPECT_EQ(Grades(),
            "1|Regular 87|1|1|100|1|1|0|0;2|Premium|2|2|100|2|1|0.184|-1;3|Plus|2|1|60|2|1|0.184|0;"
            "5|Kerosene|1|3|100|3|1|0|-1;9|Bad|4|1|100|1|<null>|<null>|<null>");
  const std::string text = XMLText();
  EXPECT_NE(text.find("<WAM>TRUE</WAM><PRODUCT><ID>3</ID><PERCENT>100.00</PERCENT></PRODUCT></GRADE>"),
            std::string::npos)
      << text;

  // A divisor the station does not have fails the import, all of it.
  const std::string before = Grades();
  const HRESULT hr = Import(
      SetupDocument("<GRADES><GRADE><ID>7</ID><PRODUCT><ID>1</ID></PRODUCT></GRADE><GRADE><ID>8</ID><VOLUMEDIVISOR>250"
                    "</VOLUMEDIVISOR><PRODUCT><ID>1</ID></PRODUCT></GRADE></GRADES>"));
  EXPECT_EQ(Failure(hr), "0x8004200A Ledgrin.Grades: Invalid grade divisor 250.");
  EXPECT_EQ(Grades(), before);
}

// A number that is no finite number fails the import as a text that is no
// number does; no level changes.
TEST_F(LevelsTest, NumbersThatAreNoFiniteNumbersFailTheImport) {
  const std::string before = Levels();
  const auto document = [](const std::string& fee) {
    return SetupDocument("<LEVELS><LEVEL><ID>1</ID><NAME>Self</NAME></LEVEL><LEVEL><ID>4</ID><CREDITFEE>" + fee +
                         "</CREDITFEE></LEVEL></LEVELS>");
  };
  for (const char* text : kNoFiniteNumbers) {
    SCOPED_TRACE(text);
    EXPECT_EQ(Failure(Import(document(text))),
              std::string("0x80040000 Ledgrin.Levels: Type mismatch in element CREDITFEE: \"") + text + "\"");
    EXPECT_EQ(Levels(), before);
  }
  ASSERT_EQ(Import(document("0.5")), S_OK);
  EXPECT_EQ(Rows("SELECT cc_fee FROM t_levels WHERE level_no = 4"), "0.5");
}

// The same for a grade, whether its number is read as a field (ROADTAX) or
// as a child of its own (a PRODUCT's PERCENT); no grade changes.
TEST_F(GradesTest, NumbersThatAreNoFiniteNumbersFailTheImport) {
  const std::string before = Grades();
  const auto document = [](const std::string& roadTax, const std::string& percent) {
    return SetupDocument("<GRADES><GRADE><ID>1</ID><NAME>Regular 87</NAME><PRODUCT><ID>1</ID><PERCENT>100</PERCENT>"
                         "</PRODUCT></GRADE><GRADE><ID>5</ID><NAME>Kerosene</NAME><ROADTAX>" + roadTax +
                         "</ROADTAX><PRODUCT><ID>3</ID><PERCENT>" + percent + "</PERCENT></PRODUCT></GRADE></GRADES>");
  };
  for (const char* text : kNoFiniteNumbers) {
    SCOPED_TRACE(text);
    EXPECT_EQ(Failure(Import(document(text, "100"))), "0x80040000 Ledgrin.Grades: Type mismatch");
    EXPECT_EQ(Failure(Import(document("0.25", text))),
              std::string("0x80040000 Ledgrin.Grades: Type mismatch in element PERCENT: \"") + text + "\"");
    EXPECT_EQ(Grades(), before);
  }
  ASSERT_EQ(Import(document("0.25", "100")), S_OK);
  EXPECT_EQ(Rows("SELECT road_tax, low_percent FROM t_grades WHERE grade_no = 5"), "0.25|100");
}

}  // namespace
}  // namespace zov::testing
