// End to end: examples/shift_money.vbs run by the real zovscript on the
// demo's databases (the station and head office's copy of it), with
// Ledgrin, Wirrow and the DOM class registered by zovreg in a registry of
// the test's own, as scripts/demo runs it; then the rows left in both books.
#include "ledgrin/base/script_test_support.h"

namespace zov::testing {
namespace {

class ShiftMoneyScriptTest : public ScriptFixture {};

TEST_F(ShiftMoneyScriptTest, TheExamplePostsAndCarriesTheShiftsMoney) {
  ASSERT_TRUE(MakeDemoDatabase("vorn/setup.db", "setup.sql", {"setup_rows.sql"}));
  ASSERT_TRUE(MakeDemoDatabase(
      "vorn/DATA/S101/STATION.DB", "station.sql",
      {"station_rows.sql", "accounts_rows.sql", "inventory_rows.sql", "contacts_rows.sql", "sales_rows.sql"}));
  ASSERT_TRUE(MakeDemoDatabase("vorn/DATA/CORP/CORP.DB", "station.sql", {"station_rows.sql"}));
  ASSERT_TRUE(MakeDemoDatabase("vorn/office-setup.db", "setup.sql", {"office_setup_rows.sql"}));
  ASSERT_TRUE(MakeDemoDatabase("vorn/OFFICE/S101.DB", "station.sql", {"office_station_rows.sql"}));
  std::string out;
  ASSERT_TRUE(RegisterServers(&out)) << out;
  const std::string vorn = dir_.File("vorn");
  ASSERT_TRUE(Shell("'" ZOVSCRIPT_PROGRAM "' '" ZOV_EXAMPLES_DIR "/shift_money.vbs' '" + vorn + "/setup.db' '" + vorn +
                        "/office-setup.db' 101 '" + vorn + "/'",
                    &out))
      << out;
  for (const char* line : {
           "Deposits of station 101 go into shift 1003 (shift 1)\n",
           "  a deposit into the cash drawer: Cash additions not allowed.\n",
           "  a deposit into an account of 18 characters: Account CHECKING-ACCOUNT-2 is longer than 16 characters.\n",
           "  Merchandise Sales Count: 57\n  Voids Count: 2\n  Period Begin Datetime: 3/3/2009 6:00:00 AM\n"
           "  Period End Datetime: 3/3/2009 2:00:00 PM\n  the period 6:00 AM to 2:00 PM is stored: -1\n",
           "Promotion 2FOR3-COLA sold 6 for 7.74 less 1.50\n",
           "<BATCH>ENV-17</BATCH><AMOUNT>250</AMOUNT>",
           "<BATCH>BILL-3</BATCH><AMOUNT>84.5</AMOUNT>",
       })
    EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;

  EXPECT_EQ(RowsOf("vorn/DATA/S101/STATION.DB",
                  "SELECT account_no, type, add, paid FROM tx_account_totals WHERE seq_no = 1003 AND type IN ('CA', 'EO') ORDER BY type, "
                  "account_no"),
            "1010|CA|1520.4|1500;1020|CA|334.5|0;9999|EO|0|-334.5");
  EXPECT_EQ(RowsOf("vorn/DATA/S101/STATION.DB", "SELECT contact_id, contact_type, schedule_type FROM t_contact_times"),
            "E100|E|HW");
  // Head office holds each deposit once, as a transfer of shift 1003.
  EXPECT_EQ(RowsOf("vorn/OFFICE/S101.DB", "SELECT account_no, batch_no, amount, site_no, transferred_seq_no "
                                         "FROM tx_current_asset_addition ORDER BY id"),
            "1020|ENV-17|250|101|1003;1020|BILL-3|84.5|101|1003");
}

}  // namespace
}  // namespace zov::testing
