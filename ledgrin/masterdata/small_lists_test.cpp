// The small setup lists through the registered libledgrin.so on station 3:
// employees (of the corporate database), rates, services, subdepartments,
// the supplies-fee table and the sales taxes; amounts that are no numbers
// refused by the rates and the redemptions.
#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "ledgrin/masterdata/masterdata_test_support.h"

namespace zov::testing {
namespace {

class SmallListsTest : public MasterDataTest {
 protected:
  void SetUp() override {
    MasterDataTest::SetUp();
    station_ = OpenStation(3);
  }
  void TearDown() override {
    station_->CloseStation();
    station_.Reset();
    MasterDataTest::TearDown();
  }

  // Every row of a list: the columns asked for, joined by "|", rows by ";".
  template <class I>
  std::string Walk(I* list, std::initializer_list<const char*> columns) {
    std::string out;
    VARIANT_BOOL more = VARIANT_FALSE;
    const HRESULT hr = list->MoveFirst(&more);
    EXPECT_EQ(hr, S_OK) << ErrorOf(hr);
    for (; more; list->MoveNext(&more)) {
      if (!out.empty()) out += ";";
      bool first = true;
      for (const char* column : columns) {
        if (!first) out += "|";
        first = false;
        out += Field(list, column);
      }
    }
    return out;
  }

  ComPtr<IZovStation> station_;
};

// Whether a finder that returned hr found its row (found is read after the call).
template <class I>
bool Found(HRESULT hr, const VARIANT_BOOL& found) {
  EXPECT_EQ(hr, S_OK) << ErrorOf(hr);
  return found == VARIANT_TRUE;
}

TEST_F(SmallListsTest, EmployeesComeFromTheCorporateDatabaseWithTheirNamesJoined) {
  const std::vector<std::string> rows = {
      "INSERT INTO t_contacts (contact_id, type, contact_name, company_name) VALUES ('E1', 'E', 'Dana', 'Lee')",
      "INSERT INTO t_contacts (contact_id, type, contact_name, company_name) VALUES ('E2', 'E', 'Sam', NULL)",
      "INSERT INTO t_contacts (contact_id, type, contact_name, company_name) VALUES ('E3', 'E', 'No', 'Row')",
      "INSERT INTO t_contacts (contact_id, type, contact_name, company_name) VALUES ('C1', 'C', 'A', 'Customer')",
      "INSERT INTO td_employee_contacts (id) VALUES ('E1')",
      "INSERT INTO td_employee_contacts (id) VALUES ('E2')",
      "INSERT INTO td_employee_contacts (id) VALUES ('C1')",
  };
  Rows("corp/corp.db", rows);
  Rows("s3/station.db", {"INSERT INTO t_contacts (contact_id, type, contact_name) VALUES ('E9', 'E', 'Station')",
                         "INSERT INTO td_employee_contacts (id) VALUES ('E9')"});
  auto employees = OpenObject<IZovEmployees>(u"Ledgrin.Employees", IID_IZovEmployees, station_.Get());
  // A missing company name leaves the blank after the contact name.
  EXPECT_EQ(Walk(employees.Get(), {"contact_id", "name"}), "E1|Dana Lee;E2|Sam ");
  employees->CloseStation();

  // A station without a corporate database of its own lists its own.
  auto s7 = OpenStation(7);
  Rows("s7/station.db", {"INSERT INTO t_contacts (contact_id, type, contact_name, company_name) VALUES "
                         "('E7', 'E', 'Kim', 'Park')",
                         "INSERT INTO td_employee_contacts (id) VALUES ('E7')"});
  auto own = OpenObject<IZovEmployees>(u"Ledgrin.Employees", IID_IZovEmployees, s7.Get());
  EXPECT_EQ(Walk(own.Get(), {"contact_id", "name"}), "E7|Kim Park");
  own->CloseStation();
  s7->CloseStation();
}

TEST_F(SmallListsTest, RatesAreFoundByTheirIdAsAValueAndByTheirAmountToSixDecimals) {
  Rows("s3/station.db", {"INSERT INTO t_rates (id, description, rate) VALUES ('R1', 'Labor', 45.5)",
                         "INSERT INTO t_rates (id, description, rate) VALUES ('O''Brien \"Q\"', 'Quotes', 12.5)",
                         "INSERT INTO t_rates (id, description, rate) VALUES ('R*', 'Star', 12.1234567)"});
  auto rates = OpenObject<IZovRates>(u"Ledgrin.Rates", IID_IZovRates, station_.Get());
  struct Case {
    const char* id;
    const char* found;  // description, or "" for none
  } cases[] = {{"R1", "Labor"}, {"r1", "Labor"}, {"O'Brien \"Q\"", "Quotes"}, {"R*", "Star"}, {"R?", ""}, {"", ""}};
  for (const Case& c : cases) {
    VARIANT_BOOL found = VARIANT_TRUE;
    Bstr id(c.id);
    EXPECT_EQ(Found<IZovRates>(rates->FindFirst(id.Get(), &found), found), *c.found != 0) << c.id;
    if (*c.found) {
      EXPECT_EQ(Field(rates.Get(), "description"), c.found) << c.id;
    }
  }
  VARIANT_BOOL found = VARIANT_TRUE;
  Bstr r1("R1");
  EXPECT_FALSE(Found<IZovRates>(rates->FindNext(r1.Get(), &found), found));

  EXPECT_TRUE(Found<IZovRates>(rates->FindFirstRateAmount(12.5, &found), found));
  EXPECT_EQ(Field(rates.Get(), "id"), "O'Brien \"Q\"");
  // Written with six decimals, a rate of more is not found by its own value.
  EXPECT_FALSE(Found<IZovRates>(rates->FindFirstRateAmount(12.1234567, &found), found));
  EXPECT_TRUE(Found<IZovRates>(rates->FindFirstRateAmount(45.5000004, &found), found));

  // Adding: the new rate is current; the description is cut or Null.
  Bstr newId("R2"), longText(std::string(60, 'd')), empty("");
  ASSERT_EQ(rates->AddRate(newId.Get(), longText.Get(), 30.25), S_OK);
  EXPECT_EQ(Field(rates.Get(), "id") + "|" + Field(rates.Get(), "rate"), "R2|30.25");
  EXPECT_EQ(Field(rates.Get(), "description"), std::string(50, 'd'));
  Bstr third("R3");
  ASSERT_EQ(rates->AddRate(third.Get(), empty.Get(), 0), S_OK);
  EXPECT_EQ(Field(rates.Get(), "description"), "<null>");
  // A duplicate id is refused by the table, and nothing is saved.
  const HRESULT hr = rates->AddRate(r1.Get(), empty.Get(), 1);
  EXPECT_EQ(hr, static_cast<HRESULT>(0x800A0BCE)) << ErrorOf(hr);  // 3022
  EXPECT_EQ(Table("s3/station.db", "SELECT Count(*) FROM t_rates"), "5");
  EXPECT_EQ(Field(rates.Get(), "id"), "R3");  // the list stands where it stood

  rates->CloseStation();
  EXPECT_EQ(ErrorOf(rates->AddRate(third.Get(), empty.Get(), 0)).description, "Station not setup.");
  EXPECT_EQ(rates->FindFirstRateAmount(1, &found), E_POINTER);
}

// Amounts that are no finite numbers are refused as input by the finds
// that write an amount into their criteria (the database would read "nan"
// as a column) and by the additions; nothing is found or written.
TEST_F(SmallListsTest, AmountsThatAreNoNumbersAreRefusedByFindsAndAdditions) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  Rows("s3/station.db", {"INSERT INTO t_rates (id, description, rate) VALUES ('R1', 'Labor', 45.5)"});
  auto rates = OpenObject<IZovRates>(u"Ledgrin.Rates", IID_IZovRates, station_.Get());
  auto redemptions = OpenObject<IZovRedemptions>(u"Ledgrin.Redemptions", IID_IZovRedemptions, station_.Get());
  VARIANT_BOOL found = VARIANT_TRUE;
  Bstr id("R9"), text("Text"), empty("");
  const struct {
    const char* what;
    std::function<HRESULT()> call;
    const char* source;
    const char* description;
  } cases[] = {
      {"rate find NaN", [&] { return rates->FindFirstRateAmount(nan, &found); }, "Ledgrin.Rates",
       "RateAmount is not a number."},
      {"rate find infinite", [&] { return rates->FindFirstRateAmount(-inf, &found); }, "Ledgrin.Rates",
       "RateAmount is not a number."},
      {"rate added NaN", [&] { return rates->AddRate(id.Get(), text.Get(), nan); }, "Ledgrin.Rates",
       "RateAmount is not a number."},
      {"redemption find NaN", [&] { return redemptions->FindAmount(nan, &found); }, "Ledgrin.Redemptions",
       "Amount is not a number."},
      {"redemption added infinite", [&] { return redemptions->AddRedemption(text.Get(), inf, empty.Get()); },
       "Ledgrin.Redemptions", "Amount is not a number."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const CallError e = ErrorOf(c.call());
    EXPECT_EQ(e.hr, E_INVALIDARG) << e;
    EXPECT_EQ(e.source, c.source);
    EXPECT_EQ(e.description, c.description);
  }
  EXPECT_EQ(Table("s3/station.db", "SELECT COUNT(*) FROM t_rates"), "1");
  EXPECT_EQ(Table("s3/station.db", "SELECT COUNT(*) FROM t_crv"), "0");
  rates->CloseStation();
  redemptions->CloseStation();
}

TEST_F(SmallListsTest, ServicesAreAddedWithTheirTextsCutAndFoundByTheirId) {
  auto services = OpenObject<IZovServices>(u"Ledgrin.Services", IID_IZovServices, station_.Get());
  Bstr id("OIL'S"), rate(""), description(std::string(40, 'x')), memo(""), longMemo(std::string(300, 'm'));
  ASSERT_EQ(services->AddService(id.Get(), 3, rate.Get(), description.Get(), memo.Get()), S_OK);
  EXPECT_EQ(Field(services.Get(), "id"), "OIL'S");
  Bstr second("WASH"), rateId("R1"), text("Wash");
  ASSERT_EQ(services->AddService(second.Get(), 6, rateId.Get(), text.Get(), longMemo.Get()), S_OK);
  EXPECT_EQ(Table("s3/station.db", "SELECT id, dept_no, rate_id, description, Len(memo) FROM t_services ORDER BY id"),
            "OIL'S|3||" + std::string(35, 'x') + "|<null>;WASH|6|R1|Wash|300");
  VARIANT_BOOL found = VARIANT_FALSE;
  EXPECT_TRUE(Found<IZovServices>(services->FindFirst(id.Get(), &found), found));
  EXPECT_EQ(Field(services.Get(), "dept_no"), "3");
  EXPECT_FALSE(Found<IZovServices>(services->FindNext(id.Get(), &found), found));
  Bstr wildcard("W*");
  EXPECT_FALSE(Found<IZovServices>(services->FindFirst(wildcard.Get(), &found), found));
  services->CloseStation();
  EXPECT_EQ(ErrorOf(services->FindFirst(id.Get(), &found)).description, "Station not setup.");
}

TEST_F(SmallListsTest, SubdepartmentsWithThoseOnlyTheInventoryUsesAndTheComputedColumns) {
  Rows("s3/station.db",
       {"INSERT INTO t_accounts (account_no, name, type) VALUES ('3', 'Beer', 'DE')",
        "INSERT INTO t_accounts (account_no, name, type) VALUES ('12', 'Snacks', 'DE')",
        "INSERT INTO td_department_accounts (account_no, dept_no, margin) VALUES ('3', 3, 20)",
        "INSERT INTO td_department_accounts (account_no, dept_no, margin) VALUES ('12', 12, 30)",
        "INSERT INTO t_subdepartments (dept_no, subdepartment, name, maintain_mgn, subdept_margin) "
        "VALUES (3, 7, 'Imports', True, 22)",
        "INSERT INTO t_subdepartments (dept_no, subdepartment, name) VALUES (12, 123, NULL)",
        // Department 9 has no detail row: its subdepartment is not listed.
        "INSERT INTO t_subdepartments (dept_no, subdepartment, name) VALUES (9, 1, 'Orphan')",
        "INSERT INTO t_inv (id, pack_size, department, subdepartment) VALUES ('A', 1, 3, 7)",
        "INSERT INTO t_inv (id, pack_size, department, subdepartment) VALUES ('B', 1, 3, 9)",
        "INSERT INTO t_inv (id, pack_size, department, subdepartment) VALUES ('C', 1, 3, 9)",
        "INSERT INTO t_inv (id, pack_size, department, subdepartment) VALUES ('D', 1, 0, 0)"});
  auto subdepartments =
      OpenObject<IZovSubdepartments>(u"Ledgrin.Subdepartments", IID_IZovSubdepartments, station_.Get());
  EXPECT_EQ(Walk(subdepartments.Get(), {"dept_subdept", "DEPT_SUBDEPT_NAME", "margin", "maintain_mgn"}),
            "0.00||0|0;3.07|Beer Imports|20|-1;3.09||0|0;12.123|Snacks|30|<null>");
  VARIANT_BOOL found = VARIANT_FALSE;
  EXPECT_TRUE(Found<IZovSubdepartments>(subdepartments->FindFirst(3, &found), found));
  EXPECT_EQ(Field(subdepartments.Get(), "dept_subdept"), "3.07");
  EXPECT_TRUE(Found<IZovSubdepartments>(subdepartments->FindNext(3, &found), found));
  EXPECT_EQ(Field(subdepartments.Get(), "dept_subdept"), "3.09");
  EXPECT_FALSE(Found<IZovSubdepartments>(subdepartments->FindNext(3, &found), found));
  EXPECT_TRUE(Found<IZovSubdepartments>(subdepartments->FindID(12, 123, &found), found));
  EXPECT_EQ(Field(subdepartments.Get(), "name"), "<null>");
  EXPECT_FALSE(Found<IZovSubdepartments>(subdepartments->FindID(9, 1, &found), found));

  Bstr computed("dept_subdept");
  EXPECT_EQ(subdepartments->GetFieldValue(computed.Get(), nullptr), E_POINTER);
  subdepartments->CloseStation();
  Variant value;
  const HRESULT hr = subdepartments->GetFieldValue(computed.Get(), value.Put());
  EXPECT_EQ(hr, E_POINTER);
  EXPECT_EQ(ErrorOf(hr).description, "Station not setup.");
}

TEST_F(SmallListsTest, TheSalesTaxesAndTheSuppliesFeeTable) {
  Rows("s3/station.db",
       {"INSERT INTO t_taxes (tax_no, description, account_no, unit_tax, amount, type) VALUES (2, 'City', 'CT', 0.02, 0, 'S')",
        "INSERT INTO t_taxes (tax_no, description, account_no, unit_tax, amount, type) VALUES (1, 'State', 'ST', 0.08, 0, 'S')",
        "INSERT INTO t_taxes (tax_no, description, account_no, unit_tax, amount, type) VALUES (3, 'Freight', 'FR', 0.01, 0, 'X')"});
  auto taxes = OpenObject<IZovTaxes>(u"Ledgrin.Taxes", IID_IZovTaxes, station_.Get());
  EXPECT_EQ(Walk(taxes.Get(), {"tax_no", "description", "account_no", "tax_rate", "amount"}),
            "1|State|ST|0.08|0;2|City|CT|0.02|0");
  taxes->CloseStation();

  auto fees = OpenObject<IZovSuppliesFee>(u"Ledgrin.SuppliesFee", IID_IZovSuppliesFee, station_.Get());
  VARIANT_BOOL more = VARIANT_TRUE;
  EXPECT_EQ(fees->MoveFirst(&more), S_OK);
  EXPECT_EQ(more, VARIANT_FALSE);
  fees->CloseStation();
  EXPECT_EQ(fees->MoveFirst(&more), E_POINTER);
}

}  // namespace
}  // namespace zov::testing
