// End to end: examples/inventory.vbs run by the real zovscript on the
// demo's databases, with Ledgrin, Wirrow and the DOM class registered by
// zovreg in a registry of the test's own, as scripts/demo runs it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/com/test_support.h"

namespace zov::testing {
namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class InventoryScriptTest : public ::testing::Test {
 protected:
  // Runs a command with the test's registry; its output, and whether it
  // ended with code 0.
  bool Shell(const std::string& command, std::string* out = nullptr) {
    const std::string file = dir_.File("out.txt");
    const std::string line =
        "ZOV_REGISTRY='" + dir_.File("registry.db") + "' " + command + " >'" + file + "' 2>&1";
    const int status = std::system(line.c_str());
    if (out) *out = ReadAll(file);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

  bool MakeDatabase(const std::string& file, const char* schema, const std::string& rows) {
    std::filesystem::create_directories(std::filesystem::path(dir_.File(file)).parent_path());
    std::string files;
    std::istringstream names(rows);
    for (std::string name; names >> name;) files += " '" ZOV_EXAMPLES_DIR "/demo/" + name + "'";
    return Shell("'" MAKE_DATABASE_PROGRAM "' '" + dir_.File(file) + "' '" ZOV_SCHEMA_DIR "/" + schema + "'" + files);
  }

  TempDir dir_;
};

TEST_F(InventoryScriptTest, TheExampleKeepsAndCarriesTheInventory) {
  ASSERT_TRUE(MakeDatabase("vorn/setup.db", "setup.sql", "setup_rows.sql"));
  for (const char* db : {"S101/STATION.DB", "CORP/CORP.DB"})
    ASSERT_TRUE(MakeDatabase(std::string("vorn/DATA/") + db, "station.sql", "station_rows.sql inventory_rows.sql"));
  ASSERT_TRUE(MakeDatabase("vorn/office-setup.db", "setup.sql", "office_setup_rows.sql"));
  ASSERT_TRUE(MakeDatabase("vorn/OFFICE/S101.DB", "station.sql", "office_station_rows.sql"));
  std::string out;
  ASSERT_TRUE(Shell("'" ZOVREG_PROGRAM "' -q '" ZOV_LEDGRIN_LIBRARY "' '" ZOV_WIRROW_LIBRARY "' '" ZOV_XML_LIBRARY "'",
                    &out))
      << out;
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
