// End to end: examples/accounts.vbs run by the real zovscript on the demo's
// databases, with Ledgrin, Wirrow and the DOM class registered by zovreg in
// a registry of the test's own, as scripts/demo runs it.
#include "ledgrin/base/script_test_support.h"

namespace zov::testing {
namespace {

class AccountsScriptTest : public ScriptFixture {};

TEST_F(AccountsScriptTest, TheExampleWorksOutTaxesAndCarriesTheAccountsToHeadOffice) {
  const char* station = "station.sql";
  const char* setup = "setup.sql";
  ASSERT_TRUE(MakeDemoDatabase("vorn/setup.db", setup, {"setup_rows.sql"}));
  for (const char* db : {"S101/STATION.DB", "S102/STATION.DB"})
    ASSERT_TRUE(MakeDemoDatabase(std::string("vorn/DATA/") + db, station, {"station_rows.sql", "accounts_rows.sql"}));
  ASSERT_TRUE(MakeDemoDatabase("vorn/DATA/CORP/CORP.DB", station,
                               {"station_rows.sql", "accounts_rows.sql", "employees_rows.sql"}));
  ASSERT_TRUE(MakeDemoDatabase("vorn/office-setup.db", setup, {"office_setup_rows.sql"}));
  ASSERT_TRUE(MakeDemoDatabase("vorn/OFFICE/S101.DB", "station.sql", {"office_station_rows.sql"}));
  std::string out;
  ASSERT_TRUE(RegisterServers(&out)) << out;
  const std::string vorn = dir_.File("vorn");
  ASSERT_TRUE(Shell("'" ZOVSCRIPT_PROGRAM "' '" ZOV_EXAMPLES_DIR "/accounts.vbs' '" + vorn + "/setup.db' '" + vorn +
                        "/office-setup.db' 101 10.80 '" + vorn + "/'",
                    &out))
      << out;
  for (const char* line : {
           "Departments of station 101 for a list amount of 10.8:",
           // Added taxes: nothing included, 30 % of 10.80 is the margin.
           "  dept 2 Groceries (taxes A, margin 30%): included tax 0 cost 7.56",
           // 7.25 % + 1 % included: 10.80 x 0.0825 / 1.0825.
           "  dept 3 Beer & wine (taxes I, margin 25%): included tax 0.823094688221709 cost 7.48267898383372",
           // 7.25 % and 0.85 a unit included: (10.80 x 0.0725 + 0.85) / 1.0725.
           "  dept 4 Tobacco (taxes I, margin 12%): included tax 1.52261072261072 cost 8.86153846153846",
           "Current assets:\n  account 1010 Cash in drawer type CA\n  account 1020 Checking type CB\n",
           "Expenses:\n  account 6010 Utilities type EX\n  account 6020 Repairs type EX\n",
           "Liabilities:\n  account 2310 Sales tax payable type LT\n  account 2400 Lottery payable type LL\n",
           "Head office's departments:\n  dept 2 Groceries taxes A group 1\n  dept 3 Beer & wine taxes I group 1\n",
           "<GROUP><GROUPNUM>1</GROUPNUM><SALESLIST>1255.10</SALESLIST><SALESCOST>899.07</SALESCOST>",
           "  totals: <CURRENTASSETS><CURRENTASSET><ACCOUNT>1010</ACCOUNT><ADD>1520.40</ADD><PAID>1500.00</PAID>",
           "  totals: <EXPENSES><EXPENSE><ACCOUNT>6020</ACCOUNT><PAID>85.50</PAID></EXPENSE></EXPENSES>\n",
           "Head office's liabilities:\n  account 2310 Sales tax payable\n  account 2400 Lottery payable\n",
           "Employees:\n  E100 [Dana Whitfield]\n  E101 [Lee ]\n  E102 [Kim Alvarez]\n",
           "Subdepartments:\n  3.01 [Beer & wine Domestic beer]\n  3.02 [Beer & wine Imported beer]\n  3.05 []\n"
           "  4.01 [Tobacco Cigarettes]\n",
           "  tax 3 Cigarette excise rate 0 per unit 0.85 account 2330\n",
           "  group EXEMPT Tax exempt\n    no taxes\n  group FOOD Prepared food\n"
           "    tax 1 State sales tax rate 0.0725 account 2310\n    tax 2 County tax rate 0.01 account 2320\n",
       })
    EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
  EXPECT_EQ(out.find("Freight"), std::string::npos) << "not a sales tax";
}

}  // namespace
}  // namespace zov::testing
