// The "FUELMETERS" collection of "Ledgrin.FuelMeters": what a shift's
// totals and readings look like, the options, a round trip to another copy
// of the books, the import's rules, and imports that fail as one unit.
#include <gtest/gtest.h>

#include <string>

#include "ledgrin/fuel/fuel_test_support.h"

namespace zov::testing {
namespace {

class FuelMetersXMLTest : public FuelFixture<ILedgrinFuelMeters> {
 protected:
  FuelMetersXMLTest() : FuelFixture(u"Ledgrin.FuelMeters", IID_ILedgrinFuelMeters) {}

  // A shift of station 3 with one pump of regular read at level 1.
  void PostShift() {
    ASSERT_EQ(object_->AddMeterReading2(1, 1, 100.00, 50, 2.50, 0), S_OK);
    ASSERT_EQ(object_->TotalMeterReadings(), S_OK);
  }
  std::string Shift(const char* file = "s3/station.db") {
    return RowsOn(file,
                  "SELECT level_no, grade_no, pump_no, money, volume FROM tx_meter WHERE seq_no = 57 "
                  "ORDER BY level_no, grade_no, pump_no") +
           " / " +
           RowsOn(file,
                  "SELECT level_no, grade_no, price, sales_volume, sales_money, sales_cost, sales_tax, "
                  "sales_tax_account_no, road_tax, discount_money, meter_money FROM tx_meter_totals "
                  "WHERE seq_no = 57 AND (sales_money <> 0 OR level_no = 0) ORDER BY level_no, grade_no");
  }
};

TEST_F(FuelMetersXMLTest, AShiftsGradesWithTheirTaxesAndPumps) {
  PostShift();
  const std::string text = XMLText();
  // Sales money less cost and taxes is the gross profit; the price is the
  // column's text; a discount is written, the other zeros are not.
  const std::string regular =
      "<LEVEL><ID>1</ID><GRADE><ID>1</ID><MONEY>97.50</MONEY><COST>0.00</COST><PRICE>2</PRICE><VOLUME>50</VOLUME>"
      "<DISCOUNTMONEY>2.5</DISCOUNTMONEY><TAX><ACCOUNT>2350</ACCOUNT><AMOUNT>6.38</AMOUNT></TAX><TAX><ACCOUNT>ROAD "
      "TAX</ACCOUNT><AMOUNT>9.20</AMOUNT></TAX><GROSSPROFIT>81.92</GROSSPROFIT><COMMISSION>0.00</COMMISSION><METER>"
      "<PUMP>1</PUMP><MONEY>00000010000</MONEY><VOLUME>00000050000</VOLUME></METER></GRADE>";
  EXPECT_NE(text.find("<SHIFTDATA>"), std::string::npos) << text;
  EXPECT_NE(text.find("<FUELMETERS>" + regular), std::string::npos) << text;
  // Premium sold nothing: no tax; its commission comes from the setup.
  EXPECT_NE(text.find("<GRADE><ID>2</ID><MONEY>0.00</MONEY><COST>0.00</COST><PRICE>0</PRICE><VOLUME>0</VOLUME>"
                      "<GROSSPROFIT>0.00</GROSSPROFIT><COMMISSION>0.05</COMMISSION></GRADE>"),
            std::string::npos)
      << text;

  Option("FuelMeterReadings", Variant::FromBool(false));
  EXPECT_EQ(XMLText().find("<METER>"), std::string::npos);
  Option("Totals", Variant::FromBool(false));
  EXPECT_EQ(XMLText().find("FUELMETERS"), std::string::npos);
  // A shift without totals: the collection without a LEVEL.
  ASSERT_EQ(object_->ClearXMLOptions(), S_OK);
  Option("Seq", Variant::FromLong(56));
  const std::string empty = XMLText();
  EXPECT_NE(empty.find("FUELMETERS"), std::string::npos) << empty;
  EXPECT_EQ(empty.find("<LEVEL>"), std::string::npos) << empty;
}

TEST_F(FuelMetersXMLTest, AShiftCarriedToAnotherCopyOfTheBooks) {
  PostShift();
  const std::string text = XMLText();
  auto officeBooks = OpenOffice();
  auto office = Create<ILedgrinFuelMeters>(u"Ledgrin.FuelMeters", IID_ILedgrinFuelMeters);
  ASSERT_EQ(office->Open(officeBooks.Get()), S_OK);
  // Whatever the copy held of the shift is replaced.
  RunOn("s7/station.db", {"INSERT INTO tx_meter (seq_no, level_no, grade_no, pump_no, money, volume) "
                          "VALUES (57, 1, 3, 4, '1', '1')"});
  Bstr xml(text);
  ASSERT_EQ(office->put_XMLText(xml.Get()), S_OK) << Failure(E_FAIL);
  office->CloseStation();
  officeBooks->CloseStation();
  // Readings as they were; money at 2 decimals; no meter figures.
  EXPECT_EQ(Shift("s7/station.db"), "1|1|1|00000010000|00000050000 / 1|1|2|50|97.5|0|6.38|2350|9.2|2.5|<null>");
  EXPECT_EQ(Shift(), "1|1|1|00000010000|00000050000 / 1|1|2|50|97.5|0|6.38|2350|9.2|2.5|100");
}

TEST_F(FuelMetersXMLTest, ImportRules) {
  Run({"INSERT INTO t_level_grade_setup (level_no, grade_no, commission, commission_applies) VALUES (0, 2, 0, 0)"});
  const std::string document = ShiftDocument(
      "<FUELMETERS><LEVEL><ID>1</ID><GRADE><ID>1</ID><MONEY>10</MONEY><VOLUME>5</VOLUME><PRICE>2</PRICE>"
      "<TAX><ACCOUNT>4010</ACCOUNT><AMOUNT>0.65</AMOUNT></TAX><TAX><ACCOUNT>road tax</ACCOUNT><AMOUNT>0.92</AMOUNT>"
      "</TAX><COMMISSION>0.04</COMMISSION><METER><PUMP>0</PUMP><MONEY>1</MONEY></METER><METER><MONEY>2</MONEY>"
      "</METER><METER><PUMP>2</PUMP><MONEY></MONEY><VOLUME>00042</VOLUME></METER></GRADE>"
      "<grade><ID>2</ID><MONEY>1</MONEY></grade></LEVEL>"
      "<LEVEL><GRADE><ID>2</ID><COMMISSION>0.07</COMMISSION><METER><PUMP>1</PUMP><MONEY>7</MONEY>"
      "<VOLUME>7</VOLUME></METER></GRADE></LEVEL></FUELMETERS>");
  ASSERT_EQ(Import(document), S_OK) << Failure(E_FAIL);
  // The second TAX is the road tax whatever its case; a GRADE in lower case
  // is a GRADE; no totals for level 0, but its commission and readings.
  EXPECT_EQ(Shift(),
            "0|2|1|7|7;1|1|2|0|00042 / 1|1|2|5|10|0|0.65|4010|0.92|0|<null>;1|2|0|0|1|0|0|SALES TAX|0|0|<null>");
  EXPECT_EQ(Rows("SELECT level_no, grade_no, commission FROM t_level_grade_setup ORDER BY level_no"),
            "0|2|0.07;1|2|0");  // level 1 grade 1 has no setup row: none added
}

TEST_F(FuelMetersXMLTest, AnImportThatFailsLeavesTheShiftAsItWas) {
  PostShift();
  const std::string before = Shift();
  const std::string good = "<GRADE><ID>1</ID><MONEY>10</MONEY></GRADE>";
  const struct {
    std::string xml;
    const char* failure;
  } cases[] = {
      {ShiftDocument("<FUELMETERS><LEVEL><ID>1</ID>" + good +
                     "<GRADE><ID>3</ID><METER><PUMP>1</PUMP><MONEY>123456789012</MONEY></METER></GRADE></LEVEL>"
                     "</FUELMETERS>"),
       "0x80070057 Ledgrin.FuelMeters: The meter reading MONEY 123456789012 of pump 1 is longer than 11 digits."},
      {ShiftDocument("<FUELMETERS><LEVEL><ID>1</ID>" + good +
                     "<GRADE><ID>3</ID><METER><PUMP>1</PUMP><VOLUME>12.5</VOLUME></METER></GRADE></LEVEL>"
                     "</FUELMETERS>"),
       "0x80070057 Ledgrin.FuelMeters: The meter reading VOLUME 12.5 of pump 1 is not a whole number."},
      {ShiftDocument("<FUELMETERS><LEVEL><ID>1</ID>" + good + "<GRADE><ID>seven</ID></GRADE></LEVEL></FUELMETERS>"),
       nullptr},
      {ShiftDocument("<FUELMETERS><LEVEL><ID>70000</ID>" + good + "</LEVEL></FUELMETERS>"),
       "0x80070057 Ledgrin.FuelMeters: Level 70000 is out of range."},
      // A shift this station does not know: nothing to import into.
      {ShiftDocument("<FUELMETERS><LEVEL><ID>1</ID>" + good + "</LEVEL></FUELMETERS>", "", "3/9/2009 6:00:00 AM"),
       "0x80042019 Ledgrin.FuelMeters: Sequence number for date does not exist.  Import sequence numbers first."},
      {"<ZOVDATA><SITEDATA>", nullptr},
  };
  for (const auto& c : cases) {
    const HRESULT hr = Import(c.xml);
    EXPECT_TRUE(FAILED(hr)) << c.xml;
    if (c.failure) {
      EXPECT_EQ(Failure(hr), c.failure);
    }
    EXPECT_EQ(Shift(), before) << c.xml;
  }
  // An empty collection replaces the shift with nothing.
  ASSERT_EQ(Import(ShiftDocument("<FUELMETERS></FUELMETERS>")), S_OK);
  EXPECT_EQ(Count("tx_meter WHERE seq_no = 57") + Count("tx_meter_totals WHERE seq_no = 57"), 0);
  EXPECT_EQ(Count("tx_meter WHERE seq_no = 0"), 1);  // the base readings are never touched
}

// A number that is no finite number fails the import as a text that is no
// number does, naming the element; the shift stays as it was.
TEST_F(FuelMetersXMLTest, NumbersThatAreNoFiniteNumbersFailTheImport) {
  PostShift();
  const std::string before = Shift();
  const auto document = [](const std::string& price, const std::string& tax) {
    return ShiftDocument("<FUELMETERS><LEVEL><ID>1</ID><GRADE><ID>1</ID><MONEY>10</MONEY><PRICE>" + price +
                         "</PRICE><TAX><ACCOUNT>4010</ACCOUNT><AMOUNT>" + tax +
                         "</AMOUNT></TAX></GRADE></LEVEL></FUELMETERS>");
  };
  for (const char* text : kNoFiniteNumbers) {
    SCOPED_TRACE(text);
    EXPECT_EQ(Failure(Import(document(text, "0.65"))),
              std::string("0x80040000 Ledgrin.FuelMeters: Type mismatch in element PRICE: \"") + text + "\"");
    EXPECT_EQ(Failure(Import(document("2", text))),
              std::string("0x80040000 Ledgrin.FuelMeters: Type mismatch in element AMOUNT: \"") + text + "\"");
    EXPECT_EQ(Shift(), before);
  }
  ASSERT_EQ(Import(document("2", "0.65")), S_OK) << Failure(E_FAIL);
  EXPECT_EQ(Shift(), " / 1|1|2|0|10|0|0.65|4010|0|0|<null>");
}

TEST_F(FuelMetersXMLTest, AnArgumentThatIsNoDocumentChangesNothing) {
  PostShift();
  const std::string before = Shift();
  // Any other object (here the posting object itself) is passed over, as
  // no failure; a null argument is refused.
  EXPECT_EQ(object_->putref_XML(object_.Get()), S_OK);
  EXPECT_EQ(Shift(), before);
  EXPECT_EQ(object_->putref_XML(nullptr), E_POINTER);
}

}  // namespace
}  // namespace zov::testing
