// End to end: examples/time_zone.vbs run by the real zovscript against the
// registered servers, with the machine in UTC, on the standard setup with
// its category managers.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "ledgrin/station/site_test_support.h"

namespace zov::testing {
namespace {

std::string ReadOutput(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class SiteScriptsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<std::string> rows = StandardSetupRows(dir_.path(), "40");
    for (const std::string& row : CategoryManagerRows()) rows.push_back(row);
    MakeDatabase(dir_.File("setup.db"), "setup.sql", rows);
    MakeDatabase(dir_.File("s3/station.db"), "station.sql", StandardStationRows("s3"));
    MakeDatabase(dir_.File("corp/corp.db"), "station.sql", StandardStationRows("corp"));
    ASSERT_EQ(Run("'" ZOVREG_PROGRAM "' -q '" ZOV_LEDGRIN_LIBRARY "' '" ZOV_WIRROW_LIBRARY "'"), 0) << err_;
  }

  // Runs a command with the test's registry and the machine in UTC.
  int Run(const std::string& command) {
    const std::string outFile = dir_.File("out.txt"), errFile = dir_.File("err.txt");
    const std::string line = "TZ=UTC ZOV_REGISTRY='" + dir_.File("registry.db") + "' " + command + " >'" + outFile +
                             "' 2>'" + errFile + "'";
    const int status = std::system(line.c_str());
    out_ = ReadOutput(outFile);
    err_ = ReadOutput(errFile);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::vector<std::string> Lines() const {
    std::istringstream in(out_);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  std::string RunExample(const char* user) {
    return "'" ZOVSCRIPT_PROGRAM "' '" ZOV_EXAMPLES_DIR "/time_zone.vbs' '" + dir_.File("setup.db") +
           "' 3 'India Standard Time' '" + user + "' '" + dir_.path() + "/'";
  }

  TempDir dir_;
  std::string out_, err_;
};

TEST_F(SiteScriptsTest, TheTimeZoneExampleSetsTheZoneAndReadsTheCriteria) {
  ASSERT_EQ(Run(RunExample("Ann")), 0) << out_ << err_;
  EXPECT_EQ(err_, "");
  const std::vector<std::string> lines = Lines();
  ASSERT_EQ(lines.size(), 7u) << out_;
  EXPECT_TRUE(lines[0].starts_with("Site zone Pacific Standard Time: AdjustHours -")) << lines[0];
  EXPECT_EQ(lines[1], "Site zone India Standard Time: AdjustHours 5.5");
  EXPECT_EQ(lines[2], "  1:30:00 AM on 3/1/2009 here is 3/1/2009 7:00:00 AM at the site");
  EXPECT_TRUE(lines[3].starts_with("  the site's date and time now: ")) << lines[3];
  EXPECT_EQ(lines[4], "User Ann (id 1) at site 3");
  EXPECT_EQ(lines[5], "  departments: WHERE ( dept_no = 3 OR dept_no = 5 OR dept_no = 12 )");
  EXPECT_EQ(lines[6], "  as a further condition: AND ( dept_no = '3' OR dept_no = '5' OR dept_no = '12' )");
  // The example puts the station's zone back as it found it.
  EXPECT_EQ(QueryText(dir_.File("s3/station.db"), "SELECT data FROM t_settings WHERE key_setting = 'TZSiteZone'"),
            "Pacific Standard Time");
}

TEST_F(SiteScriptsTest, AUserWithoutDepartmentsIsNotRestricted) {
  ASSERT_EQ(Run(RunExample("Eve")), 0) << out_ << err_;
  const std::vector<std::string> lines = Lines();
  ASSERT_GE(lines.size(), 6u) << out_;
  EXPECT_EQ(lines[4], "User Eve (id 5) at site 3");
  EXPECT_EQ(lines[5], "  manages no departments here; nothing is restricted");
}

TEST_F(SiteScriptsTest, AnUnknownUserIsAScriptError) {
  EXPECT_NE(Run(RunExample("Nobody")), 0);
  EXPECT_NE(err_.find("User name 'Nobody' not setup."), std::string::npos) << err_;
}

}  // namespace
}  // namespace zov::testing
