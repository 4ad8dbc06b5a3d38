// End to end: examples/pos_export.vbs run by the real zovscript on the
// demo's databases, as scripts/demo runs it: the readers' records in
// "ZovTrace.Builder", nothing on the second item-list and promotion build,
// the checks of testdata/fake_bwaccess.sh read back, 0x80042023 from a run
// that reports 3 and from one that ends without reporting.
#include <vector>

#include "ledgrin/base/script_test_support.h"

namespace zov::testing {
namespace {

class PosExportScriptTest : public ScriptFixture {};

TEST_F(PosExportScriptTest, ReadersAndTheUtility) {
  ASSERT_TRUE(MakeDemoDatabase("vorn/setup.db", "setup.sql", {"setup_rows.sql"}));
  ASSERT_TRUE(MakeDemoDatabase("vorn/DATA/S101/STATION.DB", "station.sql",
                               {"station_rows.sql", "accounts_rows.sql", "inventory_rows.sql", "contacts_rows.sql",
                                "sales_rows.sql", "fuel_rows.sql", "purchase_rows.sql", "pos_export_rows.sql"}));
  ASSERT_TRUE(MakeDemoDatabase("vorn/DATA/CORP/CORP.DB", "station.sql", {"station_rows.sql"}));
  std::string out;
  ASSERT_TRUE(Shell("'" ZOVREG_PROGRAM "' -q '" ZOV_LEDGRIN_LIBRARY "' '" ZOV_WIRROW_LIBRARY "' '" ZOV_XML_LIBRARY
                    "' '" ZOV_STRINGMAP_LIBRARY "' '" ZOV_TRACE_LIBRARY "'",
                    &out))
      << out;
  const std::string vorn = dir_.File("vorn");
  const std::string utility = ZOV_INTERCHANGE_TESTDATA "/fake_bwaccess.sh";
  ASSERT_TRUE(Shell("'" ZOVSCRIPT_PROGRAM "' '" ZOV_EXAMPLES_DIR "/pos_export.vbs' '" + vorn + "/setup.db' 101 '" +
                        vorn + "/' '" + utility + "'",
                    &out))
      << out;
  for (const std::string& part : std::vector<std::string>{
           "Item lists:\nC List\n  V delete=XMAS\nD\nC List\n  V item_group_id=SODA\n",
           "Item lists again (nothing changed):\n\nLists sent 2 deleted 1\n",
           "Promotions:\nC Promotion\n  V delete=WINTER\n  V promotion_type=2\nD\nC Promotion\n  V promotion_id=MEAL\n",
           "    V item_group_id=SNACK\n    V item_group_ave_list=1.640000\n",
           "Promotions again (nothing changed):\n\nProduct data",
           // Tank 1 kept its stock (6399.8 is 6400), tank 2 sold 350.
           "  V seq_no=1002\n  V date=03/02/2009\n  V time=18:00:00\n  V station=ZOV101\n  V site_number=101\n"
           "  V tank_no=2\n",
           "  V empl_id=PR-0100\n  V pay_type=REGULAR\n  V hrs_worked=8\n",
           "  V pay_type=COMMISSION\n  V comm_id=LUBE\n  V sale_amt=90\n  V comm_amt=4.5\n",
           "Payroll checks:\n  check 123 of 3/15/2004 net 1234.56\n  check 125 of 3/15/2004 net 987.65\n",
           "A run that reports 3: 80042023 " + utility + " failed with result code 3.Company not found\r\n",
           "A utility that ends without reporting: 80042023 " + utility + " failed with result code 4.",
       })
    EXPECT_NE(out.find(part), std::string::npos) << part << "\n" << out;
  EXPECT_EQ(out.find("V tank_no=1\n  V product_no=1\n  V description=Regular unleaded\n  V fuel_vol=6400\n  V "
                     "fuel_depth=72.500000\n  V water_depth=0.500000\n  V fuel_depth2=0.000000\n  V "
                     "water_depth2=0.000000\n  V inv_date=03/02/2009\n  V inv_time=17:50"),
            std::string::npos);
  EXPECT_EQ(RowsOf("vorn/DATA/S101/STATION.DB", "SELECT item_group_id, change_flag FROM t_item_group"),
            "SODA|0;SNACK|0");
}

}  // namespace
}  // namespace zov::testing
