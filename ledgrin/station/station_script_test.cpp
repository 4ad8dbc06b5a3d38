// End to end: Ledgrin and Wirrow registered with zovreg in a registry of the
// test's own, and the real zovscript driving a station as a client script
// would; also examples/station.vbs on the same databases.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "ledgrin/station/station_test_support.h"

namespace zov::testing {
namespace {

struct ProgramRun {
  int code = -1;
  std::string out;
  std::string err;
};

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class StationScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MakeDatabase(dir_.File("setup.db"), "setup.sql", StandardSetupRows(dir_.path(), "40"));
    MakeDatabase(dir_.File("s3/station.db"), "station.sql", StandardStationRows("s3"));
    MakeDatabase(dir_.File("corp/corp.db"), "station.sql", StandardStationRows("corp"));
    MakeDatabase(dir_.File("s7/station.db"), "station.sql", StandardStationRows("s7"));
    Shell("'" ZOVREG_PROGRAM "' -q '" ZOV_LEDGRIN_LIBRARY "' '" ZOV_WIRROW_LIBRARY "'");
  }

  // Runs a command with the test's registry; stdout and stderr collected.
  ProgramRun Shell(const std::string& command) {
    const std::string out = dir_.File("out.txt"), err = dir_.File("err.txt");
    const std::string line = "ZOV_REGISTRY='" + dir_.File("registry.db") + "' " + command + " >'" + out + "' 2>'" +
                             err + "'";
    const int status = std::system(line.c_str());
    ProgramRun r;
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = ReadAll(out);
    r.err = ReadAll(err);
    return r;
  }

  ProgramRun Script(const std::string& text, const std::vector<std::string>& args) {
    const std::string file = dir_.File("t.vbs");
    std::ofstream(file) << text;
    std::string command = "'" ZOVSCRIPT_PROGRAM "' '" + file + "'";
    for (const std::string& a : args) command += " '" + a + "'";
    return Shell(command);
  }

  TempDir dir_;
};

TEST_F(StationScriptTest, AClientScriptOpensAStationAndWorksInIt) {
  const char* script = R"vbs(
Set overrider = CreateObject("Wirrow.DriveOverrider")
overrider.Add "C:\VORN\", Arg(2)
Set station = CreateObject("Ledgrin.Station")
Set station.DriveOverrides = overrider
station.OpenStation Arg(0), 3
Echo station.StationDatabase
Echo station.LocationNumber

Set settings = station.CreateObject("Ledgrin.Settings")
settings.Setting("ScriptKey") = "written"
Echo settings.Setting("ScriptKey")

Set sites = CreateObject("Ledgrin.Sites")
Set sites.DriveOverrides = station.DriveOverrides
sites.Open station.SetupDatabase
more = sites.MoveFirst
Do While more
  Echo sites.Site, sites.LocationNumber, sites.CorporationName
  more = sites.MoveNext
Loop
sites.Close

Set sequence = station.CreateObject("Ledgrin.Sequence")
Echo sequence.CurrentSeq, sequence.GetHeaderDate
sequence.CloseStation

station.BeginTrans
settings.Setting("ScriptKey") = "changed"
Echo settings.Setting("ScriptKey")
station.Rollback
Echo settings.Setting("ScriptKey")
settings.CloseStation
station.CloseStation

On Error Resume Next
station.OpenStation Arg(1), 3
Echo Hex(Err.Number), Err.Source, Err.Description
)vbs";
  const std::string missing = dir_.File("nowhere/setup.db");
  ProgramRun r = Script(script, {dir_.File("setup.db"), missing, dir_.path() + "/"});
  ASSERT_EQ(r.code, 0) << r.err;
  std::istringstream lines(r.out);
  std::vector<std::string> out;
  for (std::string line; std::getline(lines, line);) out.push_back(line);
  ASSERT_EQ(out.size(), 10u) << r.out << r.err;
  EXPECT_EQ(out[0], dir_.File("s3\\station.db"));
  EXPECT_EQ(out[1], "L-003");
  EXPECT_EQ(out[2], "written");
  EXPECT_EQ(out[3], "3 L-003 North");
  EXPECT_EQ(out[4], "7 L-007 ");
  EXPECT_EQ(out[5], "9 L-009 South");
  EXPECT_EQ(out[6], "57 3/3/2009");
  EXPECT_EQ(out[7], "changed");
  EXPECT_EQ(out[8], "written");
  EXPECT_TRUE(out[9].starts_with("80042001 Ledgrin.Station Unable to open " + missing + ". ")) << out[9];
  EXPECT_EQ(QueryText(dir_.File("s3/station.db"), "SELECT data FROM t_settings WHERE key_setting = 'ScriptKey'"),
            "written");
}

TEST_F(StationScriptTest, TheStationExampleRuns) {
  ProgramRun r = Shell("'" ZOVSCRIPT_PROGRAM "' '" ZOV_EXAMPLES_DIR "/station.vbs' '" + dir_.File("setup.db") + "' 3 '" +
                dir_.path() + "/'");
  EXPECT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find("L-003"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("57"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace zov::testing
