// End to end: examples/shift_data.vbs run by the real zovscript on the
// demo's databases after examples/sale.vbs, as scripts/demo runs them: live
// sales posted from a "SALES" element, and the shift's sales carried to head
// office's copy of the station twice (one copy stays).
#include "ledgrin/base/script_test_support.h"

namespace zov::testing {
namespace {

class ShiftDataScriptTest : public ScriptFixture {};

TEST_F(ShiftDataScriptTest, LiveSalesArePostedAndTheShiftReachesHeadOfficeOnce) {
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
  ASSERT_TRUE(Shell("'" ZOVSCRIPT_PROGRAM "' '" ZOV_EXAMPLES_DIR "/sale.vbs' '" + vorn + "/setup.db' 101 '" + vorn +
                        "/'",
                    &out))
      << out;
  ASSERT_TRUE(Shell("'" ZOVSCRIPT_PROGRAM "' '" ZOV_EXAMPLES_DIR "/shift_data.vbs' '" + vorn + "/setup.db' '" + vorn +
                        "/office-setup.db' 101 '" + vorn + "/'",
                    &out))
      << out;
  for (const char* line : {
           "Posted two live sales from a SALES element (not filed under a shift)\n",
           "The new chips are now item Sea salt chips\n",
           "Closed sale INV-5002 into shift 1003\n",
           "Head office's copy holds in its shift 502:\n",
           "  sale INV-5001 total 42.19 tax 0.67 lines 7\n",
           "  sale INV-5002 total 8.38 tax 0.64 lines 1\n",
       })
    EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;

  // The live sales, totalled and taxed, in no shift; the new item.
  EXPECT_EQ(RowsOf("vorn/DATA/S101/STATION.DB",
                   "SELECT ref_no, total, total_tax, Nz(sale_closed_seq_no, 0) FROM tx_sales "
                   "WHERE ref_no LIKE 'POS-*' ORDER BY ref_no"),
            "POS-7001|10.8|0.22|0;POS-7002|3.74|0.25|0");
  EXPECT_EQ(RowsOf("vorn/DATA/S101/STATION.DB", "SELECT UPC_code, department FROM t_inv WHERE id = '071234599990'"),
            "071234599990|14");
  // Head office holds one copy of the shift's two sales.
  EXPECT_EQ(RowsOf("vorn/OFFICE/S101.DB", "SELECT ref_no, total, sale_closed_seq_no FROM tx_sales ORDER BY ref_no"),
            "INV-5001|42.19|502;INV-5002|8.38|502");
}

}  // namespace
}  // namespace zov::testing
