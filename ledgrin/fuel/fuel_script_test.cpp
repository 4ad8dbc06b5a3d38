// End to end: examples/fuel.vbs run by the real zovscript on a station made
// from the schema and the demo's rows, with Ledgrin, Wirrow and the DOM
// class registered by zovreg in a registry of the test's own, as
// scripts/demo runs it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>

#include "platform/com/test_support.h"

namespace zov::testing {
namespace {

std::string ReadOutput(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class FuelScriptTest : public ::testing::Test {
 protected:
  // Runs a command with the test's registry; its output, and whether it
  // ended with code 0.
  bool Shell(const std::string& command, std::string* out = nullptr) {
    const std::string file = dir_.File("out.txt");
    const std::string line = "ZOV_REGISTRY='" + dir_.File("registry.db") + "' " + command + " >'" + file + "' 2>&1";
    const int status = std::system(line.c_str());
    if (out) *out = ReadOutput(file);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  bool Make(const std::string& file, const char* schema, std::initializer_list<const char*> rows) {
    std::filesystem::create_directories(std::filesystem::path(dir_.File(file)).parent_path());
    std::string command =
        "'" MAKE_DATABASE_PROGRAM "' '" + dir_.File(file) + "' '" ZOV_SCHEMA_DIR "/" + std::string(schema) + "'";
    for (const char* r : rows) command += std::string(" '" ZOV_EXAMPLES_DIR "/demo/") + r + "'";
    return Shell(command);
  }

  TempDir dir_;
};

TEST_F(FuelScriptTest, TheExampleTotalsTheShiftAndCarriesItsFuelToHeadOffice) {
  ASSERT_TRUE(Make("vorn/setup.db", "setup.sql", {"setup_rows.sql"}));
  ASSERT_TRUE(Make("vorn/DATA/S101/STATION.DB", "station.sql", {"station_rows.sql", "fuel_rows.sql"}));
  ASSERT_TRUE(Make("vorn/DATA/CORP/CORP.DB", "station.sql", {"station_rows.sql"}));
  ASSERT_TRUE(Make("vorn/office-setup.db", "setup.sql", {"office_setup_rows.sql"}));
  ASSERT_TRUE(Make("vorn/OFFICE/S101.DB", "station.sql", {"office_station_rows.sql"}));
  std::string out;
  ASSERT_TRUE(
      Shell("'" ZOVREG_PROGRAM "' -q '" ZOV_LEDGRIN_LIBRARY "' '" ZOV_WIRROW_LIBRARY "' '" ZOV_XML_LIBRARY "'", &out))
      << out;
  const std::string vorn = dir_.File("vorn");
  ASSERT_TRUE(Shell("'" ZOVSCRIPT_PROGRAM "' '" ZOV_EXAMPLES_DIR "/fuel.vbs' '" + vorn + "/setup.db' '" + vorn +
                        "/office-setup.db' 101 '" + vorn + "/'",
                    &out))
      << out;
  for (const char* line : {
           "Meter readings of station 101 go into shift 1003\n",
           // (733.00 + 3.00 of discounts) / 320 gallons.
           "Regular at self serve sold at 2.3 a gallon\n",
           "A reading of level 7: 8004200B Unknown level #.\n",
           "A reading of twelve digits: 80070057 The money reading 123456789012 is longer than 11 digits.\n",
           // Pump 1 from shift 1002's closing, pump 2 likewise: 414.00 + 322.00
           // less 3.00; 2.25 % tax included; the tank's cost 1.85.
           "  level 1\n    grade 1 sold 320 for 733.00 at 2.3 tax 16.13 cost 592.00 pumps 2\n"
           // Plus from its base; 60 % at 1.85 and 40 % at 2.10.
           "    grade 3 sold 40 for 98.00 at 2.45 tax 2.16 cost 78.00 pumps 1\n"
           // Full serve: the readings are the sales.
           "  level 2\n    grade 1 sold 30 for 96.60 at 3.22 tax 2.13 cost 55.50 pumps 1\n",
           // 52.5 inches on the chart: 6000 + 4.5 / 12 x 1890; 5210.7 cut.
           "  tank 1 stick 52.5 volume 6708.75 open 6400 sold 374 for 888.4\n"
           "  tank 2 stick 0 volume 5210 open 5300 sold 16 for 39.2\n  tank 3 stick 0 volume 3000 open 0 sold 0",
           "Tank 1 still allows 50 gallons of water\n",
           "A grade metered in 250ths: 8004200A Invalid grade divisor 250.\n",
           "  level 2 Full serve sold by grade: True\n  level 3 Fleet sold by grade: True\n",
           "  grade 3 Plus in 1/1000 from tank 1 60%, tank 2\n",
           "(started the same hour):\n  level 1\n    grade 1 sold 320 for 733.00 at 2.3 tax 16.13 cost 592.00 pumps 2\n",
       })
    EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
}

}  // namespace
}  // namespace zov::testing
