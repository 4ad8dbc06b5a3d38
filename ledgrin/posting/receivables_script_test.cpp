// End to end: examples/receivables.vbs run by the real zovscript on the
// demo's databases, with the servers registered by zovreg in a registry of
// the test's own, as scripts/demo runs it; then what the corporate books,
// head office's books and the card work database hold.
#include "ledgrin/base/script_test_support.h"

namespace zov::testing {
namespace {

class ReceivablesScriptTest : public ScriptFixture {};

TEST_F(ReceivablesScriptTest, ThePaymentTheShiftsARAndTheCardBatch) {
  ASSERT_TRUE(MakeDemoDatabase("vorn/setup.db", "setup.sql", {"setup_rows.sql"}));
  ASSERT_TRUE(MakeDemoDatabase("vorn/DATA/S101/STATION.DB", "station.sql",
                               {"station_rows.sql", "accounts_rows.sql", "inventory_rows.sql", "contacts_rows.sql"}));
  ASSERT_TRUE(MakeDemoDatabase("vorn/DATA/CORP/CORP.DB", "station.sql", {"station_rows.sql"}));
  ASSERT_TRUE(MakeDemoDatabase("vorn/office-setup.db", "setup.sql", {"office_setup_rows.sql"}));
  ASSERT_TRUE(MakeDemoDatabase("vorn/OFFICE/S101.DB", "station.sql", {"office_station_rows.sql"}));
  ASSERT_TRUE(MakeDemoDatabase("verify.db", "card_verify.sql", {"card_verify_rows.sql"}));
  std::string out;
  ASSERT_TRUE(Shell("'" ZOVREG_PROGRAM "' -q '" ZOV_LEDGRIN_LIBRARY "' '" ZOV_WIRROW_LIBRARY "' '" ZOV_XML_LIBRARY
                    "' '" ZOV_STRINGMAP_LIBRARY "'",
                    &out))
      << out;
  const std::string vorn = dir_.File("vorn");
  ASSERT_TRUE(Shell("'" ZOVSCRIPT_PROGRAM "' '" ZOV_EXAMPLES_DIR "/receivables.vbs' '" + vorn + "/setup.db' '" + vorn +
                        "/office-setup.db' 101 '" + dir_.File("verify.db") + "' '" + vorn + "/'",
                    &out))
      << out;
  for (const char* line : {
           "  charge 1 of site 102 ref T-881 42.50 code C paid False\n",
           "Applied 50.00 to the charges of C1001 - still owed on T-902: 11.25\n",
           "  charge 1 of site 102 ref T-881 42.50 code C paid True\n",
           "  charge 1 of site 101 ref PAY-1 0.00 code L paid False\n",
       })
    EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;

  EXPECT_EQ(RowsOf("vorn/DATA/CORP/CORP.DB", "SELECT charge_id, amount FROM txd_ar_collections ORDER BY charge_id"),
            "1|42.5;2|7.5");
  EXPECT_EQ(RowsOf("vorn/DATA/S101/STATION.DB",
                   "SELECT cust_name, total, sale_closed_seq_no, check_no FROM tx_sales WHERE type = 'C'"),
            "Tom Baker|50|1003|2210");
  EXPECT_EQ(RowsOf("vorn/OFFICE/S101.DB", "SELECT site_no, seq_no, collection_id FROM tx_ar_collections"),
            "101|1003|2");
  EXPECT_EQ(RowsOf("verify.db", "SELECT batch_no, verified, verified_seq_no, fee, net FROM t_verify_temp ORDER BY id"),
            "0417|-1|1003|21.35|791.05;0418|-1|1003|0|655.15");
}

}  // namespace
}  // namespace zov::testing
