// End to end: examples/inventory.vbs run by the real zovscript on the
// demo's databases, with Ledgrin, Wirrow and the DOM class registered by
// zovreg in a registry of the test's own, as scripts/demo runs it.
#include "ledgrin/base/script_test_support.h"

namespace zov::testing {
namespace {

class InventoryScriptTest : public ScriptFixture {};

TEST_F(InventoryScriptTest, TheExampleKeepsAndCarriesTheInventory) {
  ASSERT_TRUE(MakeDemoDatabase("vorn/setup.db", "setup.sql", {"setup_rows.sql"}));
  for (const char* db : {"S101/STATION.DB", "CORP/CORP.DB"})
    ASSERT_TRUE(
        MakeDemoDatabase(std::string("vorn/DATA/") + db, "station.sql", {"station_rows.sql", "inventory_rows.sql"}));
  ASSERT_TRUE(MakeDemoDatabase("vorn/office-setup.db", "setup.sql", {"office_setup_rows.sql"}));
  ASSERT_TRUE(MakeDemoDatabase("vorn/OFFICE/S101.DB", "station.sql", {"office_station_rows.sql"}));
  std::string out;
  ASSERT_TRUE(RegisterServers(&out)) << out;
  const std::string vorn = dir_.File("vorn");
  ASSERT_TRUE(Shell("'" ZOVSCRIPT_PROGRAM "' '" ZOV_EXAMPLES_DIR "/inventory.vbs' '" + vorn + "/setup.db' '" + vorn +
                        "/office-setup.db' 101 '" + vorn + "/'",
                    &out))
      << out;
  for (const char* line : {
           "Found TRAILMIX by id: Trail mix 8 oz at 4.49",
           "Found UPC 071234500019: TRAILMIX",
           "No item trail'mix",
           "TRAILMIX on hand when added: 0",
           "TRAILMIX on hand after counting 24: 24",
           "TRAILMIX on hand after 2 were damaged: 22",
           "TRAILMIX now sells at 4.79",
           "COLA12 on hand (48 bought in cases, 5 sold): 43",
           "GIFTBOX is made of:\n  2 x COLA12 - Cola 12 oz can (43 on hand)\n"
           "  1 x CHIPS - Potato chips 2 oz (33 on hand)\n  1 x CANDY - Chocolate bar (20 on hand)",
           "Change set 1 of shift 1003 by Demo from inventory.vbs",
           "Head office does not know TRAILMIX yet",
           "Head office now has TRAILMIX: Trail mix 8 oz at 4.79 flag 6",
           "Head office has GIFTBOX with Snack gift box",
       })
    EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
}

}  // namespace
}  // namespace zov::testing
