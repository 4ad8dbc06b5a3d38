// The poller configuration: TARNSET.nnn's lines, the configuration tool, the
// shortcut arguments and the POS version; the poller kinds and the two
// detections.
#include "quorvane/engine/poller_setup.h"

#include <gtest/gtest.h>

#include "quorvane/engine/command_line.h"
#include "quorvane/engine/engine_test_support.h"
#include "quorvane/engine/poller_kinds.h"

namespace zov::quorvane {
namespace {

using testing::WriteFile;

class PollerSetupTest : public ::testing::Test {
 protected:
  std::string Folder() const { return dir_.path() + "/"; }
  zov::testing::TempDir dir_;
  testing::KeptSinks sinks_;
};

TEST_F(PollerSetupTest, TarnsetLinesAreFolders) {
  const std::string tarnset = Folder() + "TARNSET.003";
  struct Case {
    std::string text;
    bool loaded;
    std::string data, second, version;
  };
  const Case cases[] = {
      {"C:\\DATA // remark\r\nC:\\POLL\r\nC:\\VER\r\nignored\r\n", true, "C:\\DATA/", "C:\\POLL/", "C:\\VER/"},
      {"/srv/data  // remark\n/srv/my dir/x\n", true, "/srv/data/", "/srv/my dir/x/", ""},
      {"/srv/data\t/remark\n/srv/second/ \n", true, "/srv/data/", "/srv/second/", ""},
      {"/srv/data\n\n/srv/version\n", false, "/srv/data/", "", ""},
      {"\n/srv/second\n", false, "", "", ""},
      {"", false, "", "", ""},
      // An over-long line is cut at 259 characters; its rest is not the next line.
      {"/" + std::string(300, 'd') + "\n/srv/second\n", true, "/" + std::string(258, 'd') + "/", "/srv/second/", ""},
  };
  for (const Case& c : cases) {
    WriteFile(tarnset, c.text);
    PollerSetup setup("UNKNOWN", 3, Folder());
    EXPECT_EQ(setup.LoadPollerConfig(), c.loaded) << c.text;
    EXPECT_EQ(setup.GetDataPath(), c.data) << c.text;
    EXPECT_EQ(setup.GetConfigLine2(), c.second) << c.text;
    EXPECT_EQ(setup.GetVersionPath(), c.version) << c.text;
  }
  EXPECT_EQ(sinks_.error.lines, (std::vector<std::string>{"Invalid " + tarnset + ".", "Invalid " + tarnset + ".",
                                                          "Invalid " + tarnset + "."}));

  sinks_.error.lines.clear();
  PollerSetup missing("UNKNOWN", 4, dir_.path());
  EXPECT_FALSE(missing.LoadPollerConfig());
  EXPECT_EQ(sinks_.error.lines, std::vector<std::string>{"Cannot open " + Folder() + "TARNSET.004."});
}

TEST_F(PollerSetupTest, TheConfigurationToolRunsOnlyWhereSomeoneCanAnswerIt) {
  // The tool writes TARNSET.nnn in its working folder for the site it is given.
  WriteFile(dir_.File("tarnset.exe"), "#!/bin/sh\ncd \"$1\" && printf '/srv/data\\n/srv/second\\n' > TARNSET.005\n");
  chmod(dir_.File("tarnset.exe").c_str(), 0755);
  PollerSetup::AllowConfigTool(false);
  PollerSetup headless("UNKNOWN", 5, Folder());
  EXPECT_FALSE(headless.LoadPollerConfig());
  EXPECT_EQ(sinks_.error.lines, std::vector<std::string>{"Cannot open " + Folder() + "TARNSET.005."});
  PollerSetup::AllowConfigTool(true);
  PollerSetup interactive("UNKNOWN", 5, Folder());
  EXPECT_TRUE(interactive.LoadPollerConfig());
  EXPECT_EQ(interactive.GetDataPath(), "/srv/data/");
  // A folder without the tool: the file is reported missing.
  PollerSetup none("UNKNOWN", 6, Folder() + "none");
  EXPECT_FALSE(none.LoadPollerConfig());
}

TEST_F(PollerSetupTest, ShortcutArgumentsVersionAndSetupFiles) {
  PollerSetup setup("UNKNOWN", 3, dir_.path());
  const std::pair<unsigned, const char*> cases[] = {{4, "3 /AUTO /GETSALES"},
                                                    {2 | 8, "3 /AUTO /SENDITEMS /SENDFUELPRICES"},
                                                    {1, "3 /AUTODIAL"},
                                                    {1 | 4, "3 /AUTO /GETSALES"},
                                                    {0, "3"}};
  for (const auto& [flags, arguments] : cases) EXPECT_EQ(setup.GetShortcutArguments(flags), arguments);

  WriteFile(dir_.File("TARNSET.003"), "/srv/data\n/srv/second\n" + Folder() + "\n");
  ASSERT_TRUE(setup.LoadPollerConfig());
  EXPECT_EQ(setup.GetPOSVersion(), " ");
  WriteFile(dir_.File("VersionPOS.003"), "Site # Date       Time          Message\r\n" + std::string(79, '-') +
                                             "\r\n3      Tue Mar  3 06:00:00 2009 POS 4.2\r\n3      Tue Mar  3 "
                                             "06:00:00 2009 end\r\n");
  EXPECT_EQ(setup.GetPOSVersion(), "POS 4.2");
  EXPECT_EQ(setup.GetSetupFileName(), "/srv/data/SETUP.003");
  EXPECT_EQ(setup.GetPostSetupFileName(), "/srv/data/POSTSETUP.003");
  EXPECT_EQ(setup.GetDataFilePath("GRADES.MAP"), "/srv/data/GRADES.MAP");
  EXPECT_EQ(setup.GetKindName(), "UNKNOWN");

  // Setup values reach the hook, split at their first "=".
  struct Recording : PollerSetup {
    using PollerSetup::PollerSetup;
    bool SetSetupValue(const std::string& key, const std::string& value) override {
      values.push_back(key + "|" + value);
      return true;
    }
    std::vector<std::string> values;
  } recording("UNKNOWN", 3, dir_.path());
  EXPECT_TRUE(recording.ReadSetupValues(" TAX = 5 = 6 \r\nno pair\r\n=\r\n"));
  EXPECT_EQ(recording.values, (std::vector<std::string>{"TAX|5 = 6", "|"}));
}

TEST_F(PollerSetupTest, KindsAreLookedUpAndDetected) {
  const PollerKindList kinds;
  ASSERT_EQ(kinds.GetCount(), 24u);
  EXPECT_EQ(kinds.GetAt(0).id, 12);
  EXPECT_EQ(kinds.GetAt(23).id, 24);
  EXPECT_EQ(kinds.GetAt(24).id, 0);
  PollerKind kind;
  ASSERT_TRUE(kinds.FindByName("poll07", &kind));
  EXPECT_EQ(kind.programFile, "POLL07.EXE");
  ASSERT_TRUE(kinds.FindByDisplayName("POLLER 13", &kind));
  EXPECT_EQ(kind.id, 13);
  EXPECT_FALSE(kinds.FindById(25, &kind));
  EXPECT_EQ(FindPollerKindIdByName(""), 0);
  EXPECT_EQ(FindPollerKindIdByName("POLL1"), 0);

  const std::string folder = Folder();
  PollerInterfaceGuesser guesser;
  std::string error;
  // No program in the folder.
  WriteFile(dir_.File("TARNSET.001"), "/srv/data\n/srv/second\n");
  EXPECT_EQ(guesser.Guess(kinds, folder), 0);
  EXPECT_EQ(FindPollerKindForSite(nullptr, 1, folder, &error), 24);
  // Two programs: the later row wins (POLL04 comes after POLL01), whatever the case on disk.
  WriteFile(dir_.File("poll04.exe"), "");
  WriteFile(dir_.File("POLL01.EXE"), "");
  EXPECT_EQ(guesser.Guess(kinds, folder), 4);
  EXPECT_EQ(FindPollerKindForSite(nullptr, 1, folder, &error), 4);

  // A switch that names a kind wins without TARNSET.nnn.
  CMainInfo info(folder);
  info.ParseCommandLine({"/AUTO", "/Poll16", "/POLL09"});
  EXPECT_EQ(FindNamedPollerKind(&info), 9);
  EXPECT_EQ(FindPollerKindForSite(&info, 8, folder, &error), 9);
  EXPECT_EQ(FindNamedPollerKind(nullptr), 0);
  EXPECT_TRUE(sinks_.error.lines.empty());

  EXPECT_EQ(FindPollerKindForSite(nullptr, 0, folder, &error), 0);
  EXPECT_EQ(error, "Invalid station #.");
  EXPECT_EQ(FindPollerKindForSite(nullptr, 2, folder, &error), 0);
  EXPECT_EQ(error, "Unable to open tarnset.");
  EXPECT_EQ(FindPollerKindForSiteQuiet(nullptr, 1, folder), 4);
}

}  // namespace
}  // namespace zov::quorvane
