// End to end: examples/marlix_export.vbs run by the real zovscript on the
// demo's databases, with the servers registered by zovreg in a registry of
// the test's own, as scripts/demo runs it: the closed shifts into the trace
// builder, a builder refusing the periods, and the NAXML request whole,
// for changed items only, and again.
#include "ledgrin/base/script_test_support.h"

namespace zov::testing {
namespace {

class MarlixExportScriptTest : public ScriptFixture {};

TEST_F(MarlixExportScriptTest, TheDemoStationExportsItsClosedShiftsAndItsSetup) {
  ASSERT_TRUE(MakeDemoDatabase("vorn/setup.db", "setup.sql", {"setup_rows.sql"}));
  ASSERT_TRUE(MakeDemoDatabase("vorn/DATA/S101/STATION.DB", "station.sql",
                               {"station_rows.sql", "accounts_rows.sql", "inventory_rows.sql", "contacts_rows.sql",
                                "sales_rows.sql", "fuel_rows.sql", "purchase_rows.sql"}));
  ASSERT_TRUE(MakeDemoDatabase("vorn/DATA/CORP/CORP.DB", "station.sql", {"station_rows.sql"}));
  std::string out;
  ASSERT_TRUE(Shell("'" ZOVREG_PROGRAM "' -q '" ZOV_LEDGRIN_LIBRARY "' '" ZOV_WIRROW_LIBRARY "' '" ZOV_XML_LIBRARY
                    "' '" ZOV_TRACE_LIBRARY "'",
                    &out))
      << out;
  const std::string vorn = dir_.File("vorn");
  ASSERT_TRUE(Shell("'" ZOVSCRIPT_PROGRAM "' '" ZOV_EXAMPLES_DIR "/marlix_export.vbs' '" + vorn + "/setup.db' 101 '" +
                        vorn + "/'",
                    &out))
      << out;
  const size_t refused = out.find("With Setup and Period refused:");
  const size_t request = out.find("The maintenance request:");
  const size_t changed = out.find("Changed items only:");
  const size_t again = out.find("Changed items only, asked again:");
  ASSERT_TRUE(refused != std::string::npos && request != std::string::npos && changed != std::string::npos &&
              again != std::string::npos)
      << out;
  const std::string trace = out.substr(0, refused);
  for (const char* part : {
           "V StoreLocationID=101\nV VendorName=VORN\nV VendorModelVersion=7.3.6\nC Setup\n",
           // The closed shifts only: 1001 and 1002, not the open 1003.
           "C Period\n  V BookDateTime=03/02/2009 06:00:00\n",
           "C Period\n  V BookDateTime=03/02/2009 18:00:00\n  V ShiftNumber=2\n  V ShiftNumberInDay=2\n",
           // A sale with its line.
           "    C Sale\n      V BeginDate=12/30/1899\n",
           "      C Item\n        V ID=COLA12\n        V PackSize=1\n        V MerchandiseCode=12\n",
           "V DepartmentName=Beverages\n        V UPCCode=049000000443\n",
           // A meter reading opening at the base readings, the first shift having none.
           "      V ClosingMoney=125000.000000\n      V ClosingVolume=55000.000000\n"
           "      V OpeningMoney=123456.780000\n      V OpeningVolume=54321.000000\n      V Money=1543.220000\n",
       })
    EXPECT_NE(trace.find(part), std::string::npos) << part << "\n" << trace;
  EXPECT_EQ(trace.find("03/03/2009 06:00:00"), std::string::npos) << trace;
  // Refused elements get nothing.
  EXPECT_EQ(out.substr(refused, request - refused),
            "With Setup and Period refused:\nV StoreLocationID=101\nV VendorName=VORN\nV VendorModelVersion=7.3.6\n"
            "R Setup\nR Period\nR Period\n\n");
  // The request holds the station's items; for changed items only, the one
  // changed; asked again, none.
  const std::string whole = out.substr(request, changed - request);
  for (const char* code : {"000000777001", "028400090858", "040000424314", "049000000443", "10049000000440"})
    EXPECT_NE(whole.find(std::string("<POSCode>") + code + "</POSCode>"), std::string::npos) << code;
  const std::string one = out.substr(changed, again - changed);
  EXPECT_NE(one.find("<ItemMaintenance><ITTDetail><RecordAction type=\"addchange\"/><ItemCode><POSCodeFormat "
                     "format=\"0\"/><POSCode>028400090858</POSCode>"),
            std::string::npos)
      << one;
  EXPECT_EQ(one.find("<ITTDetail>"), one.rfind("<ITTDetail>")) << one;
  EXPECT_EQ(out.find("<ITTDetail>", again), std::string::npos) << out.substr(again);
  EXPECT_NE(out.find("<FGTDetail>", again), std::string::npos);
}

}  // namespace
}  // namespace zov::testing
