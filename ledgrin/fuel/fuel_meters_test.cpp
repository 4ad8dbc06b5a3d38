// "Ledgrin.FuelMeters" through the registered libledgrin.so: reading texts
// and their widths, the pump each reading goes to, the shift's first
// closing readings, a shift's totals worked out row by row, changes of
// shift with the discounts they keep, the price, and the members before
// the object is open.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "ledgrin/fuel/fuel_test_support.h"

namespace zov::testing {
namespace {

class FuelMetersTest : public FuelFixture<ILedgrinFuelMeters> {
 protected:
  FuelMetersTest() : FuelFixture(u"Ledgrin.FuelMeters", IID_ILedgrinFuelMeters) {}

  HRESULT Reading(SHORT level, SHORT grade, double money, double volume, double discount = 0) {
    return object_->AddMeterReading2(level, grade, money, volume, discount, 0);
  }
  std::string Meters(LONG seq = 57) {
    return Rows("SELECT level_no, grade_no, pump_no, money, volume FROM tx_meter WHERE seq_no = " +
                std::to_string(seq) + " ORDER BY level_no, grade_no, pump_no");
  }
  std::string Totals(const char* columns, const char* where = "") {
    return Rows(std::string("SELECT level_no, grade_no, ") + columns + " FROM tx_meter_totals WHERE seq_no = 57 " +
                where + " ORDER BY level_no, grade_no");
  }
};

struct ReadingTextCase {
  const char* base;  // the pump's base texts
  double money;
  const char* stored;  // "" when refused
  const char* baseAfter;
};

TEST_F(FuelMetersTest, ReadingTextsKeepTheirBaseWidth) {
  const ReadingTextCase cases[] = {
      {"000", 1.234, "123", "000"},
      {"000", 0.05, "005", "000"},
      {"000", 1.005, "101", "000"},  // half a cent rounds up
      {"00000000", 1234567.89, "123456789", "000000000"},
      {"00000001", 1234567.89, "123456789", "000000001"},
      {"000", 999999999.99, "99999999999", "00000000000"},
      // Twelve digits do not fit: refused, not cut to a tenth of the reading.
      {"000", 1234567890.12, "", "000"},
      {"000", NAN, "", "000"},
      {"000", INFINITY, "", "000"},
  };
  for (const ReadingTextCase& c : cases) {
    SCOPED_TRACE(c.money);
    const std::string base = c.base;
    Given({"DELETE FROM tx_meter",
           "INSERT INTO tx_meter (seq_no, level_no, grade_no, pump_no, money, volume) VALUES (0, 1, 1, 1, '" + base +
               "', '" + base + "')"});
    const HRESULT hr = Reading(1, 1, c.money, 0);
    if (*c.stored) {
      ASSERT_EQ(hr, S_OK) << Failure(hr);
      EXPECT_EQ(Meters(), "1|1|1|" + std::string(c.stored) + "|" + std::string(base.size(), '0'));
    } else {
      EXPECT_EQ(Failure(hr).substr(0, 10), "0x80070057") << Failure(hr);
      EXPECT_EQ(Meters(), "1|1|1|" + base + "|" + base);  // nothing changed
      // Nor the pump map: the next reading still goes to pump 1.
      ASSERT_EQ(Reading(1, 1, 0.01, 0), S_OK);
      EXPECT_EQ(Meters(), "1|1|1|001|" + base);
    }
    EXPECT_EQ(Rows("SELECT money FROM tx_meter WHERE seq_no = 0"), c.baseAfter);
  }
  EXPECT_EQ(Failure(Reading(1, 1, 1234567890.12, 0)),
            "0x80070057 Ledgrin.FuelMeters: The money reading 123456789012 is longer than 11 digits.");
  // Volumes are in the grade's divisor units (1000 for grade 1).
  Given({"DELETE FROM tx_meter"});
  ASSERT_EQ(Reading(1, 1, 0, 1.2345), S_OK);
  EXPECT_EQ(Meters(), "1|1|1|00000000000|00000001235");
}

TEST_F(FuelMetersTest, EachReadingGoesToTheNextPump) {
  // No base rows: the first reading makes pump 1 with base texts of zeros.
  ASSERT_EQ(Reading(1, 1, 10, 5), S_OK);
  EXPECT_EQ(Meters(0), "1|1|1|00000000000|00000000000");
  EXPECT_EQ(Meters(), "1|1|1|00000001000|00000005000");

  // Pumps 1 and 2 known: three readings go to 1, 2 and a new pump 3.
  Given({"DELETE FROM tx_meter",
         "INSERT INTO tx_meter (seq_no, level_no, grade_no, pump_no, money, volume) VALUES (0, 1, 3, 1, '0000', "
         "'0000')",
         "INSERT INTO tx_meter (seq_no, level_no, grade_no, pump_no, money, volume) VALUES (0, 1, 3, 2, '0000', "
         "'0000')"});
  for (double money : {1.0, 2.0, 3.0}) ASSERT_EQ(Reading(1, 3, money, 0), S_OK);
  EXPECT_EQ(Meters(), "1|3|1|0100|0000;1|3|2|0200|0000;1|3|3|00000000300|00000000000");
  EXPECT_EQ(Rows("SELECT pump_no, money FROM tx_meter WHERE seq_no = 0 ORDER BY pump_no"),
            "1|0000;2|0000;3|00000000000");
  // A new round of pumps after the change of shift; a pump whose shift row
  // went missing meanwhile gets its own row back, no other row is touched.
  ASSERT_EQ(object_->put_SeqNumber(57), S_OK);
  Run({"DELETE FROM tx_meter WHERE seq_no = 57 AND pump_no = 2"});
  ASSERT_EQ(Reading(1, 3, 4, 0), S_OK);
  ASSERT_EQ(Reading(1, 3, 5, 0), S_OK);
  EXPECT_EQ(Meters(), "1|3|1|0400|0000;1|3|2|0500|0000;1|3|3|00000000300|00000000000");
}

TEST_F(FuelMetersTest, RefusedReadingsChangeNothing) {
  ASSERT_EQ(Reading(1, 1, 10, 5), S_OK);
  const std::string before = Meters();
  const struct {
    SHORT level, grade;
    double money, discount;
    const char* failure;
  } cases[] = {
      {5, 1, 1, 0, "0x8004200B Ledgrin.FuelMeters: Unknown level #."},
      {1, 5, 1, 0, "0x8004200A Ledgrin.FuelMeters: Unknown grade #."},
      {1, 9, 1, 0, "0x8004200A Ledgrin.FuelMeters: Invalid grade divisor."},
      {1, 1, NAN, 0, "0x80070057 Ledgrin.FuelMeters: A meter reading or discount volume is not a number."},
      {1, 1, 1, INFINITY, "0x80070057 Ledgrin.FuelMeters: DiscountMoney is not an amount of money."},
  };
  for (const auto& c : cases) EXPECT_EQ(Failure(Reading(c.level, c.grade, c.money, 0, c.discount)), c.failure);
  EXPECT_EQ(Meters(), before);
  EXPECT_EQ(Count("tx_meter"), 2);

  // The pump given the last reading lost its base row meanwhile.
  Run({"DELETE FROM tx_meter WHERE seq_no = 0"});
  EXPECT_EQ(Failure(Reading(1, 1, 11, 5)), "0x80042009 Ledgrin.FuelMeters: Previously used pump_no missing.");
}

TEST_F(FuelMetersTest, AShiftStartsFromThePreviousShiftsClosingReadings) {
  Given(
      {"INSERT INTO tx_meter (seq_no, level_no, grade_no, pump_no, money, volume) VALUES (0, 1, 1, 1, '00100000', "
       "'00500000')",
       "INSERT INTO tx_meter (seq_no, level_no, grade_no, pump_no, money, volume) VALUES (0, 1, 1, 2, '00200000', "
       "'01000000')",
       "INSERT INTO tx_meter (seq_no, level_no, grade_no, pump_no, money, volume) VALUES (55, 1, 1, 1, "
       "'00110000', '00550000')",
       "INSERT INTO tx_meter (seq_no, level_no, grade_no, pump_no, money, volume) VALUES (56, 1, 1, 1, "
       "'00130000', '00650000')"});
  // Pump 1 closed shift 56 at 1,300.00; pump 2 has no reading since its base.
  EXPECT_EQ(Meters(), "1|1|1|00130000|00650000;1|1|2|00200000|01000000");
  // Totalled without a reading, the shift sold nothing.
  ASSERT_EQ(object_->TotalMeterReadings(), S_OK);
  EXPECT_EQ(Totals("meter_money, meter_volume, sales_money", "AND level_no = 1 AND grade_no = 1"), "1|1|0|0|0");
}

TEST_F(FuelMetersTest, AShiftsTotalsLevelByLevelAndGradeByGrade) {
  Given({
      // Pumps of regular at level 1, plus at level 1, regular at the
      // grade-sales level 2.
      "INSERT INTO tx_meter (seq_no, level_no, grade_no, pump_no, money, volume) VALUES (0, 1, 1, 1, '00100000', "
      "'00500000')",
      "INSERT INTO tx_meter (seq_no, level_no, grade_no, pump_no, money, volume) VALUES (0, 1, 1, 2, '00200000', "
      "'01000000')",
      "INSERT INTO tx_meter (seq_no, level_no, grade_no, pump_no, money, volume) VALUES (0, 1, 3, 1, '00000000', "
      "'00000000')",
      "INSERT INTO tx_meter (seq_no, level_no, grade_no, pump_no, money, volume) VALUES (0, 2, 1, 1, '00001000', "
      "'00005000')",
      "INSERT INTO tx_meter (seq_no, level_no, grade_no, pump_no, money, volume) VALUES (56, 1, 1, 1, "
      "'00130000', '00650000')",
      // The shift's tank costs, and an earlier shift's that must not count.
      "INSERT INTO tx_product_totals (seq_no, tank_no, ave_cost, open_ave_cost) VALUES (57, 1, 1.5, 1.4)",
      "INSERT INTO tx_product_totals (seq_no, tank_no, ave_cost, open_ave_cost) VALUES (57, 2, 0, 1.8)",
      "INSERT INTO tx_product_totals (seq_no, tank_no, ave_cost, open_ave_cost) VALUES (56, 1, 9.99, 9.99)",
      // Premium's tax is not in the tax table.
      "UPDATE t_grades SET sales_tax_no = 5 WHERE grade_no = 2",
  });
  ASSERT_EQ(Reading(1, 1, 1450.00, 725, 2.50), S_OK);  // pump 1: 150.00 since shift 56
  ASSERT_EQ(Reading(1, 1, 2100.00, 1050), S_OK);       // pump 2: 100.00 since its base
  ASSERT_EQ(Reading(1, 3, 200.00, 100), S_OK);
  ASSERT_EQ(Reading(2, 1, 30.00, 15), S_OK);  // the grade-sales level's sales themselves
  ASSERT_EQ(object_->TotalMeterReadings(), S_OK);

  // Meter money and volume; discounts; sales money = meter money less
  // discounts; the blend's volume 0.6 x 0.99 + 0.4 x 1.01 = 0.998 of it.
  EXPECT_EQ(Totals("meter_money, meter_volume, discount_money, sales_money, Round(sales_volume, 4), "
                   "Round(sales_adjust_volume, 4)"),
            "1|1|250|125|2.5|247.5|125|0;"
            "1|2|0|0|0|0|0|0;"
            "1|3|200|100|0|200|99.8|-0.2;"
            "1|9|0|0|0|0|0|0;"
            "2|1|30|15|0|30|15|0;"
            "2|2|0|0|0|0|0|0;"
            "2|3|0|0|0|0|0|0;"
            "2|9|0|0|0|0|0|0");
  // Taxes: 7 % included, premium's missing tax; road tax 0.184 a unit. The
  // price is (sales money + discounts) / sales volume: the pump price.
  EXPECT_EQ(Totals("sales_tax_account_no, sales_tax, road_tax, price", "AND level_no = 1"),
            "1|1|2350|16.19|23|2;1|2|SALES TAX|0|0|0;1|3|2350|13.08|18.4|2.00400801603206;1|9|SALES TAX|0|0|0");
  // Cost at the shift's own tank costs: 1.50, and 0.6 x 1.50 + 0.4 x 1.80.
  EXPECT_EQ(Totals("sales_cost", "AND sales_cost <> 0"), "1|1|187.5;1|3|162;2|1|22.5");
  // The shift's sales per tank.
  EXPECT_EQ(
      Rows("SELECT tank_no, Round(sale_volume, 4), sale_money, sale_cost FROM tx_product_totals WHERE seq_no = 57 "
           "ORDER BY tank_no"),
      "1|199.88|397.5|307.2;2|39.92|80|64.8");
  EXPECT_EQ(Rows("SELECT key_setting, data FROM t_settings WHERE key_setting LIKE 'UpdateTotal*' "
                 "ORDER BY key_setting"),
            "UpdateTotalLiab|1;UpdateTotalOverShort|1");
  // The discounts were consumed by the run.
  ASSERT_EQ(object_->TotalMeterReadings(), S_OK);
  EXPECT_EQ(Totals("discount_money, sales_money", "AND level_no = 1 AND grade_no = 1"), "1|1|0|250");
}

TEST_F(FuelMetersTest, BlendsOfMissingTanksAndTheSmallestVolumeThatPrices) {
  const struct {
    std::vector<std::string> given;
    double money, volume;
    const char* row;  // sales volume, price
  } cases[] = {
      // Tank 8 has no product row: it is not adjusted (0.6 x 0.99 + 0.4).
      {{"UPDATE t_grades SET high_product = 8 WHERE grade_no = 3"}, 200, 100, "1|3|99.4|2.012072"},
      // 50/50 from two tanks of 0.01: 0.001 metered is 0.00001 sold.
      {{"UPDATE t_grades SET low_percent = 50 WHERE grade_no = 3", "UPDATE t_products SET sales_adj = 0.01"},
       0.01, 0.001, "1|3|1E-05|1000"},
      // Below 0.00001 a volume prices nothing.
      {{"UPDATE t_grades SET low_percent = 50 WHERE grade_no = 3", "UPDATE t_products SET sales_adj = 0.009"},
       0.01, 0.001, "1|3|9E-06|0"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> rows = {"DELETE FROM tx_meter", "DELETE FROM tx_meter_totals"};
    rows.insert(rows.end(), c.given.begin(), c.given.end());
    Given(rows);
    ASSERT_EQ(Reading(1, 3, c.money, c.volume), S_OK);
    ASSERT_EQ(object_->TotalMeterReadings(), S_OK);
    EXPECT_EQ(Totals("Round(sales_volume, 9), Round(price, 6)", "AND level_no = 1 AND grade_no = 3"), c.row);
    CloseAll();
    RunOn("s3/station.db", {"UPDATE t_grades SET high_product = 2, low_percent = 60 WHERE grade_no = 3",
                            "UPDATE t_products SET sales_adj = 0.99 WHERE tank_no = 1",
                            "UPDATE t_products SET sales_adj = 1.01 WHERE tank_no = 2"});
  }
}

TEST_F(FuelMetersTest, AChangeOfShiftTotalsTheOldOneAndKeepsItsDiscounts) {
  ASSERT_EQ(Reading(1, 1, 100, 50, 2.50), S_OK);
  ASSERT_EQ(object_->TotalMeterReadings(), S_OK);
  EXPECT_EQ(Totals("discount_money", "AND grade_no = 1 AND level_no = 1"), "1|1|2.5");
  // A reading without a discount (to the next pump), then the client moves
  // on: the re-total keeps the 2.50 (nothing was collected since), and the
  // pump map starts again, so the next reading goes to pump 1.
  ASSERT_EQ(Reading(1, 1, 120, 60), S_OK);
  ASSERT_EQ(object_->put_SeqNumber(57), S_OK);
  EXPECT_EQ(Totals("discount_money, sales_money", "AND grade_no = 1 AND level_no = 1"), "1|1|2.5|217.5");
  ASSERT_EQ(Reading(1, 1, 130, 65), S_OK);
  EXPECT_EQ(Meters(), "1|1|1|00000013000|00000065000;1|1|2|00000012000|00000060000");
  // Set to the same shift again: no re-total this time.
  Run({"DELETE FROM tx_meter_totals"});
  ASSERT_EQ(object_->put_SeqNumber(57), S_OK);
  EXPECT_EQ(Count("tx_meter_totals"), 0);
  // A client's own second total writes what was collected since: nothing.
  ASSERT_EQ(object_->TotalMeterReadings(), S_OK);
  EXPECT_EQ(Totals("discount_money", "AND grade_no = 1 AND level_no = 1"), "1|1|0");
  // Totals of another shift leave SeqNumber on it.
  ASSERT_EQ(object_->TotalMeterReadingsSeq(56), S_OK);
  LONG seq = 0;
  ASSERT_EQ(object_->get_SeqNumber(&seq), S_OK);
  EXPECT_EQ(seq, 56);
  ASSERT_EQ(object_->put_SeqNumber(55), S_OK);
  EXPECT_EQ(Count("tx_meter WHERE seq_no = 55"), 2);  // the shift's closing readings made
}

TEST_F(FuelMetersTest, TotalsNeedLevelsAndGradesAndWriteAllOrNothing) {
  ASSERT_EQ(Reading(1, 1, 100, 50, 2.50), S_OK);
  Raw("CREATE TRIGGER refuse_tank BEFORE INSERT ON tx_product_totals BEGIN SELECT RAISE(ABORT, 'no tank'); END");
  EXPECT_EQ(Failure(object_->TotalMeterReadings()).substr(0, 4), "0x80");
  EXPECT_EQ(Count("tx_meter_totals"), 0);
  Raw("DROP TRIGGER refuse_tank");
  // The failed run consumed nothing.
  ASSERT_EQ(object_->TotalMeterReadings(), S_OK);
  EXPECT_EQ(Totals("discount_money", "AND grade_no = 1 AND level_no = 1"), "1|1|2.5");

  Run({"DELETE FROM t_grades"});
  EXPECT_EQ(Failure(object_->TotalMeterReadings()), "0x8004200A Ledgrin.FuelMeters: No grades to total.");
  Run({"DELETE FROM t_levels"});
  EXPECT_EQ(Failure(object_->TotalMeterReadings()), "0x8004200B Ledgrin.FuelMeters: No levels to total.");
}

TEST_F(FuelMetersTest, PriceOfAShiftsGrade) {
  double price = -1;
  ASSERT_EQ(object_->get_Price(1, 1, &price), S_OK);
  EXPECT_EQ(price, 0.0);  // no totals yet
  ASSERT_EQ(Reading(1, 1, 100, 50), S_OK);
  ASSERT_EQ(object_->TotalMeterReadings(), S_OK);
  ASSERT_EQ(object_->get_Price(1, 1, &price), S_OK);
  EXPECT_DOUBLE_EQ(price, 2.0);
  ASSERT_EQ(object_->put_Price(1, 1, 2.3456), S_OK);
  ASSERT_EQ(object_->get_Price(1, 1, &price), S_OK);
  EXPECT_DOUBLE_EQ(price, 2.346);
  EXPECT_EQ(object_->put_Price(7, 7, 1.0), S_OK);  // no row: nothing, no error
  EXPECT_EQ(Failure(object_->put_Price(1, 1, NAN)), "0x80070057 Ledgrin.FuelMeters: The price is not a number.");
  EXPECT_EQ(object_->get_Price(1, 1, nullptr), E_POINTER);
}

TEST_F(FuelMetersTest, NothingWorksBeforeOpenOrAfterAShiftThatCannotBeOpened) {
  const auto notSetup = [&](ILedgrinFuelMeters* m) {
    double price = 0;
    ComPtr<IDispatch> document;
    Bstr xml("<ZOVDATA/>");
    const std::function<HRESULT()> calls[] = {
        [&] { return m->AddMeterReading(1, 1, 1, 1); }, [&] { return m->TotalMeterReadings(); },
        [&] { return m->TotalMeterReadingsSeq(57); },   [&] { return m->get_Price(1, 1, &price); },
        [&] { return m->put_Price(1, 1, 1); },          [&] { return m->put_SeqNumber(57); },
        [&] { return m->get_XML(document.Put()); },     [&] { return m->put_XMLText(xml.Get()); }};
    for (const auto& call : calls) EXPECT_EQ(Failure(call()), "0x80004003 Ledgrin.FuelMeters: Station not setup.");
  };
  notSetup(Create<ILedgrinFuelMeters>(u"Ledgrin.FuelMeters", IID_ILedgrinFuelMeters).Get());

  // A current shift below 0 has no closing readings: 8200, and closed.
  CloseAll();
  Run({"UPDATE t_current SET seq_no = -1"});
  station_ = OpenStation(3);
  object_ = Create<ILedgrinFuelMeters>(u"Ledgrin.FuelMeters", IID_ILedgrinFuelMeters);
  EXPECT_EQ(Failure(object_->Open(station_.Get())),
            "0x80042008 Ledgrin.FuelMeters: Unable to create initial closing readings.");
  notSetup(object_.Get());
}

}  // namespace
}  // namespace zov::testing
