// Test support of the fuel objects: the standard stations of the station
// tests (station 3 with shift 57 open since 3 March 2009 06:00, after 55
// and 56; station 7 with the same shifts) with the same fuel setup on both,
// and an object of the server opened on station 3:
//   levels 1 "Self" and 2 "Grade sales" (its readings are its sales);
//   divisors 1 = 100, 2 = 1000, 3 = 10, 4 = 0;
//   grades 1 Regular (tank 1), 2 Premium (tank 2), 3 Plus (60 % tank 1,
//          40 % tank 2), all in thousandths (divisor 2), 7 % sales tax
//          (tax 1, account 2350) and 0.184 road tax; 9 Bad with divisor 0;
//   tanks 1 Regular (sales_adj 0.99, chart 1 in steps of 1: 0, 100, 250,
//          450) and 2 Premium (sales_adj 1.01, no chart);
//   premium at level 1 on commission at 0.05 a unit.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "fuel_idl.h"
#include "ledgrin/posting/shift_money_test_support.h"

namespace zov::testing {

inline std::vector<std::string> FuelSetupRows() {
  return {
      "INSERT INTO t_divisors (divisor_no, divisor) VALUES (1, 100)",
      "INSERT INTO t_divisors (divisor_no, divisor) VALUES (2, 1000)",
      "INSERT INTO t_divisors (divisor_no, divisor) VALUES (3, 10)",
      "INSERT INTO t_divisors (divisor_no, divisor) VALUES (4, 0)",
      "INSERT INTO t_taxes (tax_no, description, account_no, unit_tax, amount, type) "
      "VALUES (1, 'Fuel sales tax', '2350', 0.07, 0, 'S')",
      "INSERT INTO t_levels (level_no, description, grade_sales, tab_down, cc_fee, credit_percent) "
      "VALUES (1, 'Self', 0, 0, 0.25, 2.5)",
      "INSERT INTO t_levels (level_no, description, grade_sales, tab_down, cc_fee, credit_percent) "
      "VALUES (2, 'Grade sales', -1, -1, 0, 0)",
      "INSERT INTO t_grades (grade_no, description, divisor_no, exempt_amount, discount, road_tax, sales_tax_no, "
      "diff_fixed_amt, diff_percent, [WAM?], low_product, low_percent, high_product) "
      "VALUES (1, 'Regular', 2, 0, 0, 0.184, 1, 0, 0, 0, 1, 100, 1)",
      "INSERT INTO t_grades (grade_no, description, divisor_no, exempt_amount, discount, road_tax, sales_tax_no, "
      "diff_fixed_amt, diff_percent, [WAM?], low_product, low_percent, high_product) "
      "VALUES (2, 'Premium', 2, 0, 0, 0.184, 1, 0, 0, -1, 2, 100, 2)",
      "INSERT INTO t_grades (grade_no, description, divisor_no, exempt_amount, discount, road_tax, sales_tax_no, "
      "diff_fixed_amt, diff_percent, [WAM?], low_product, low_percent, high_product) "
      "VALUES (3, 'Plus', 2, 0, 0, 0.184, 1, 0, 0, 0, 1, 60, 2)",
      "INSERT INTO t_grades (grade_no, description, divisor_no, low_product, low_percent, high_product) "
      "VALUES (9, 'Bad', 4, 1, 100, 1)",
      "INSERT INTO t_products (tank_no, product_no, description, position_no, vol, sales_adj, chart_no, chart_no2) "
      "VALUES (1, 1, 'Regular', 1, 10000, 0.99, 1, 0)",
      "INSERT INTO t_products (tank_no, product_no, description, position_no, vol, sales_adj, chart_no, chart_no2) "
      "VALUES (2, 2, 'Premium', 2, 8000, 1.01, 0, 0)",
      "INSERT INTO t_level_grade_setup (level_no, grade_no, commission, commission_applies) VALUES (1, 2, 0.05, -1)",
      "INSERT INTO t_charts (chart_no, increment) VALUES (1, 1)",
      "INSERT INTO td_charts (chart_no, increment, depth, volume) VALUES (1, 1, 0, 0)",
      "INSERT INTO td_charts (chart_no, increment, depth, volume) VALUES (1, 1, 1, 100)",
      "INSERT INTO td_charts (chart_no, increment, depth, volume) VALUES (1, 1, 2, 250)",
      "INSERT INTO td_charts (chart_no, increment, depth, volume) VALUES (1, 1, 3, 450)",
  };
}

// The standard stations with the fuel setup, an object of type I opened on
// station 3.
template <class I>
class FuelFixture : public ShiftMoneyFixture<I> {
 protected:
  FuelFixture(const char16_t* progId, const IID& iid) : ShiftMoneyFixture<I>(progId, iid) {}

  void SetUp() override {
    ShiftMoneyFixture<I>::SetUp();
    if (::testing::Test::HasFatalFailure()) return;
    this->CloseAll();
    for (const char* db : {"s3/station.db", "s7/station.db"}) this->RunOn(db, FuelSetupRows());
    this->Reopen();
  }

  // Rows written and the object opened again (so that its open sees them).
  void Given(const std::vector<std::string>& statements) {
    this->CloseAll();
    this->Run(statements);
    this->Reopen();
  }

  // Head office's copy of station 3's books: the books of station 7's
  // file, opened as station 3 through a setup database of their own.
  ComPtr<IZovStation> OpenOffice() {
    if (!std::filesystem::exists(this->Path("office-setup.db")))
      MakeDatabase(this->Path("office-setup.db"), "setup.sql",
                   {"INSERT INTO t_zovsetup_settings (key_setting, data) VALUES ('Version', '40')",
                    "INSERT INTO t_sites (site_no, location_num, data_location) VALUES (3, 'L-003', '" +
                        this->Path("s7/station.db") + "')"});
    auto station = this->template Create<IZovStation>(u"Ledgrin.Station", IID_IZovStation);
    Bstr setup(this->Path("office-setup.db"));
    const HRESULT hr = station->OpenStation(setup.Get(), 3);
    EXPECT_EQ(hr, S_OK) << ErrorOf(hr);
    return station;
  }

  std::string XMLText() {
    Bstr text;
    const HRESULT hr = this->object_->get_XMLText(text.Put());
    EXPECT_EQ(hr, S_OK) << this->Failure(hr);
    return text.Utf8();
  }
  HRESULT Import(const std::string& xml) {
    Bstr text(xml);
    return this->object_->put_XMLText(text.Get());
  }
  void Option(const char* name, const Variant& value) {
    Bstr option(name);
    ASSERT_EQ(this->object_->put_XMLOption(option.Get(), *value.Get()), S_OK);
  }
};

// Texts a document may hold for a number that read as no finite number:
// each is refused as a text that is no number is.
inline constexpr const char* kNoFiniteNumbers[] = {"NaN", "nan", "Infinity", "-Infinity", "inf", "1e309"};

// A ZOVDATA document of station 3 whose shift started with shift 57.
inline std::string ShiftDocument(const std::string& collections, const std::string& setup = "",
                                 const char* start = "3/3/2009 6:00:00 AM") {
  return "<ZOVDATA><SITEDATA><SITE>3</SITE>" + setup + "<SHIFTDATA><SEQ>57</SEQ><STARTDATETIME>" + start +
         "</STARTDATETIME>" + collections + "</SHIFTDATA></SITEDATA></ZOVDATA>";
}

}  // namespace zov::testing
