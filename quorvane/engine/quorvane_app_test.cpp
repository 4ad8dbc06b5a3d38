// The application shell: the command line's choice of settings, a site's
// loading with its poller configuration and rules, the unattended wait, the
// start in its three forms and the exit code.
#include "quorvane/engine/quorvane_app.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "quorvane/engine/engine_test_support.h"

namespace zov::quorvane {
namespace {

using testing::HasLine;
using testing::ReadFile;
using testing::WriteFile;

const char kSiteRules[] = R"(<POLLERS><POLLER><NAME>POLL07</NAME><ADDDESTBASEPATH>Sites\###</ADDDESTBASEPATH>
<FILE><NAME>SALES.###</NAME><TRANSFER>NEVER</TRANSFER></FILE></POLLER></POLLERS>)";

std::time_t LocalTime(int hour, int minute) {
  struct tm t {};
  t.tm_year = 126, t.tm_mon = 11, t.tm_mday = 17, t.tm_hour = hour, t.tm_min = minute, t.tm_isdst = -1;
  return mktime(&t);
}

// A program folder and a poller folder: site files, TARNSET.005 and the
// poller's program, the rule file.
class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testing::RegisterServers());
    setenv("ZOV_LOCK_DIR", dir_.File("locks").c_str(), 1);
    mkdir(Poller().c_str(), 0700);
    WriteFile(Poller() + "TARNSET.005", "/srv/poller/data\n/srv/poller/second\n");
    WriteFile(Poller() + "POLL07.EXE", "");
    WriteFile(Folder() + "Quorvane.xml", kSiteRules);
  }
  std::string Folder() const { return dir_.path() + "/"; }
  std::string Poller() const { return dir_.path() + "/poller/"; }
  CMainInfo Words(const std::vector<std::string>& words) const {
    CMainInfo info(Folder());
    info.ParseCommandLine(words);
    return info;
  }
  zov::testing::TempDir dir_;
};

TEST_F(ShellTest, TheCommandLinePicksTheSettings) {
  WriteFile(Folder() + "QUORVANE.005", "Site=8\r\nPollerPath=" + Poller() + "\r\n");
  WriteFile(Folder() + "QUORVANE.007", "Site=7\r\n");
  WriteFile(Folder() + "QUORVANE.003", "Site=3\r\n");
  WriteFile(Folder() + "Quorvane.dat", "Site=2\r\nPassiveFTP=TRUE\r\n");
  struct Case {
    std::vector<std::string> words;
    std::string settingsFile;  // "" when none is chosen
    short site;
    bool pollerSource;
  };
  const Case cases[] = {
      {{"/SITESETUP=5"}, "QUORVANE.005", 8, true},  // the file's Site key sets the site
      {{"5"}, "QUORVANE.005", 5, true},             // the parameter sets it
      {{}, "QUORVANE.003", 3, true},                // the lowest site file
      {{"/SETUP=" + Folder() + "Quorvane.dat", "9"}, "Quorvane.dat", 9, true},
      {{"/SETUP=", "7"}, "QUORVANE.007", 7, true},
      {{"/SITESETUP=abc"}, "QUORVANE.000", 1, true},
      {{"40000"}, "QUORVANE.003", -25536, true},
      {{"/DESTBASEPATH=/srv/dest"}, "", 1, true},
      {{"/SOURCEFILEMASK=*.DAT"}, "", 0, false},
      {{"/SETUPSHORTCUTS", "/SITESETUP=5", "5"}, "", 0, true},
  };
  for (const Case& c : cases) {
    testing::KeptSinks sinks;  // what a missing TARNSET.nnn says is not looked at here
    CQuorvaneApp app(Folder());
    CMainInfo info = Words(c.words);
    app.ProcessCommandLine(info);
    std::string words;
    for (const std::string& word : c.words) words += word + " ";
    const std::string expected = c.settingsFile.empty() ? "" : Folder() + c.settingsFile;
    EXPECT_EQ(app.settingsFilePath(), expected) << words;
    EXPECT_EQ(app.settings().site, c.site) << words;
    EXPECT_EQ(app.settings().pollerSource, c.pollerSource) << words;
  }
  CQuorvaneApp shortcuts(Folder());
  CMainInfo info = Words({"/setupshortcuts"});
  shortcuts.ProcessCommandLine(info);
  EXPECT_TRUE(shortcuts.setupShortcuts());
}

TEST_F(ShellTest, AnFtpDestinationOnTheCommandLine) {
  testing::KeptSinks sinks;
  WriteFile(Folder() + "QUORVANE.003", "DestinationPath=/entered\r\nDestinationUserName=file-user\r\n");
  CQuorvaneApp app(Folder());
  CMainInfo info = Words({"/DESTPATH=ftp://synch005:s3cret@synch1.example.com/~/SITE005/", "/SOURCEPATH=/srv/in"});
  app.ProcessCommandLine(info);
  const SiteSettings& s = app.settings();
  EXPECT_EQ(app.settingsFilePath(), "");  // the default site file is not loaded
  EXPECT_EQ(s.destinationFtpServer, "synch1.example.com");
  EXPECT_EQ(s.destinationUserName, "synch005");
  EXPECT_EQ(s.destinationPassword, "s3cret");
  EXPECT_EQ(s.workingDestinationPath, "SITE005/");
  EXPECT_EQ(s.destinationPath, "");
  EXPECT_EQ(app.sourcePath(), "/srv/in");
  EXPECT_FALSE(s.pollerSource);

  // A user without a password keeps the one stored; a plain path has no server.
  app.SetDestinationPath("ftp://other@host2/dir/");
  EXPECT_EQ(s.destinationUserName, "other");
  EXPECT_EQ(s.destinationPassword, "s3cret");
  app.SetDestinationPath("/srv/dest/");
  EXPECT_EQ(s.destinationFtpServer, "");
  EXPECT_EQ(app.GetDestinationUrl(), "/srv/dest/");
}

TEST_F(ShellTest, AnUnattendedStartLoadsTheSiteWaitsAndTransfers) {
  // A server on this machine that nobody answers: the transfer is tried and
  // reported, and the password shows nowhere.
  const std::string port = std::to_string(zov::ssh::testing::FreeSshPort());
  WriteFile(Folder() + "QUORVANE.005", "Site=5\r\nPollerPath=" + Poller() +
                                           "\r\nPassiveFTP=TRUE\r\nDestinationFTPServer=127.0.0.1\r\nSFTPPort=" +
                                           port + "\r\nDestinationUserName=synch005\r\n"
                                           "DestinationPassword=37F9D09B5868\r\n");
  CQuorvaneApp app(Folder());
  testing::RecordingFrontEnd front(&app);
  app.SetClock([] { return LocalTime(10, 16); });
  app.SetRandom([] { return 1234; });
  EXPECT_FALSE(app.InitInstance(front, {"--auto", "/SITESETUP=5", "/ACTIVEFTP", "/DO_NOT_GET_SALES"}));

  const SiteSettings& s = app.settings();
  EXPECT_EQ(s.site, 5);
  EXPECT_EQ(app.detectedPollerKind(), 7);
  EXPECT_EQ(app.sourcePath(), "/srv/poller/data/");
  // No destination path: the server's address with the rules' sub-path.
  EXPECT_EQ(app.destinationBasePath(), "ftp://synch005:secret@127.0.0.1");
  EXPECT_EQ(s.destinationFtpServer, "127.0.0.1");
  EXPECT_EQ(s.workingDestinationPath, "Sites/005/");
  EXPECT_EQ(s.destinationPassword, "secret");
  EXPECT_FALSE(s.passiveFtp);
  EXPECT_TRUE(app.skipUploadPass());
  EXPECT_EQ(front.title, "Site 5 - [" + Folder() + "QUORVANE.005]");
  EXPECT_EQ(front.commands, (std::vector<bool>{false, true}));
  EXPECT_EQ(front.pumps, 1);
  const std::string wait =
      "Checking server load, waiting 34 seconds before synching... (double-click here to skip wait time)";
  ASSERT_EQ(front.echoed.size(), 5u);
  EXPECT_EQ(front.echoed[0], wait);
  EXPECT_EQ(front.echoed[1], "Logging into 127.0.0.1.  Path = Sites/005/.");
  EXPECT_EQ(front.echoed[2], "Trying SFTP username/password instead...");
  EXPECT_EQ(front.echoed[3].rfind("Unable to connect to synch005@127.0.0.1/Sites/005/.  ", 0), 0u) << front.echoed[3];
  EXPECT_EQ(front.echoed[4].rfind("Transferred 0 files in ", 0), 0u) << front.echoed[4];
  EXPECT_TRUE(front.boxes.empty());
  // The key pair for the destination's user.
  EXPECT_TRUE(FileExists(Folder() + "id_ecdsa"));
  EXPECT_EQ(app.ExitInstance(), 1);
  const std::string log = ReadFile(Folder() + "SYNCH.LOG");
  EXPECT_NE(log.find("\r\n5      "), std::string::npos);
  EXPECT_NE(log.find(" " + wait + "\r\n"), std::string::npos);
  EXPECT_EQ(log.find("secret"), std::string::npos);
}

TEST_F(ShellTest, ErrorsDecideTheExitCodeAndInteractiveRunsShowThem) {
  // No TARNSET.001 in the program folder: two reports, exit code 1.
  {
    CQuorvaneApp app(Folder());
    testing::RecordingFrontEnd front(&app);
    app.SetRandom([] { return 0; });
    EXPECT_FALSE(app.InitInstance(front, {"/AUTO"}));
    EXPECT_TRUE(HasLine(front.echoed, "Cannot open " + Folder() + "TARNSET.001."));
    EXPECT_TRUE(HasLine(front.echoed, "Invalid tarnsetig dir."));
    EXPECT_TRUE(front.boxes.empty());
    EXPECT_EQ(app.settings().site, 0);
    EXPECT_EQ(app.ExitInstance(), 1);
  }
  // Shift held: interactive, no wait, errors in boxes, the program stays open.
  {
    CQuorvaneApp app(Folder());
    testing::RecordingFrontEnd front(&app);
    front.shiftHeld = true;
    EXPECT_TRUE(app.InitInstance(front, {"/AUTO"}));
    EXPECT_TRUE(front.commands.empty());
    EXPECT_TRUE(HasLine(front.boxes, "Invalid tarnsetig dir."));
    EXPECT_EQ(app.ExitInstance(), 1);
  }
  // No main window: a box when interactive, standard error when unattended,
  // no sinks, and never the exit code of a run that went well.
  for (const char* word : {"/SITESETUP=5", "/AUTO"}) {
    CQuorvaneApp app(Folder());
    testing::RecordingFrontEnd front(&app);
    front.windowMade = false;
    EXPECT_FALSE(app.InitInstance(front, {word}));
    const std::vector<std::string> text{"Can not process command line."}, none;
    EXPECT_EQ(front.boxes, word[1] == 'S' ? text : none);
    EXPECT_EQ(front.startFailures, word[1] == 'S' ? none : text);
    EXPECT_TRUE(front.echoed.empty());
    EXPECT_EQ(app.ExitInstance(), 1);
  }
  // The rule file that does not load, with the site otherwise in place.
  WriteFile(Folder() + "QUORVANE.005", "PollerPath=" + Poller() + "\r\n");
  WriteFile(Folder() + "Quorvane.xml", "<POLLERS>");
  CQuorvaneApp app(Folder());
  testing::RecordingFrontEnd front(&app);
  app.SetRandom([] { return 0; });
  app.InitInstance(front, {"/AUTO", "/SITESETUP=5", "/DESTBASEPATH=/srv/dest", "5"});
  EXPECT_EQ(app.settings().site, 5);
  EXPECT_TRUE(HasLine(front.echoed, "Unable to load poller settings. "));
  EXPECT_EQ(app.ExitInstance(), 1);
}

TEST_F(ShellTest, ASiteWithoutItsSettingsFileIsNotRunAsAnother) {
  // Site 1 would otherwise run (and report its TARNSET.001 missing).
  CQuorvaneApp app(Folder());
  testing::RecordingFrontEnd front(&app);
  app.SetRandom([] { return 0; });
  EXPECT_FALSE(app.InitInstance(front, {"/AUTO", "/SITESETUP=102"}));
  EXPECT_TRUE(app.siteFileMissing());
  EXPECT_EQ(front.echoed, (std::vector<std::string>{"Unable to open settings file " + Folder() + "QUORVANE.102."}));
  EXPECT_EQ(front.pumps, 0);  // no wait, no transfer
  EXPECT_FALSE(FileExists(Folder() + "id_ecdsa"));
  EXPECT_EQ(app.ExitInstance(), 1);

  // A settings file named by path may be missing, as before; so may the
  // site file a later SETUP replaces.
  for (const auto& words : {std::vector<std::string>{"/SETUP=" + Folder() + "none.dat"},
                            std::vector<std::string>{"/SITESETUP=102", "/SETUP=" + Folder() + "none.dat"}}) {
    testing::KeptSinks sinks;
    CQuorvaneApp other(Folder());
    CMainInfo info = Words(words);
    other.ProcessCommandLine(info);
    EXPECT_FALSE(other.siteFileMissing());
    EXPECT_TRUE(sinks.error.lines.empty());
  }
}

TEST_F(ShellTest, TheMaskCopyMode) {
  const std::string src = dir_.path() + "/src/", dst = dir_.path() + "/dst/";
  struct Case {
    std::vector<std::string> words;
    std::string error;  // "" when the copy runs
    std::vector<std::string> copied, kept;
  };
  const Case cases[] = {
      {{"/SOURCEPATH=" + src}, "No source file mask specified.", {}, {}},
      {{"/SOURCEFILEMASK=*.dat"}, "No source path specified.", {}, {}},
      {{"/SOURCEPATH=" + src, "/SOURCEFILEMASK=*.dat"}, "No destination path specified.", {}, {}},
      {{"/SOURCEPATH=" + src, "/SOURCEFILEMASK=*.dat", "/DESTPATH=" + dst, "/DO_NOT_CHANGE_FILENAME_CASE"},
       "",
       {"a.dat"},
       {"a.dat", ".h.dat", "b.txt"}},
      {{"/SOURCEPATH=" + src, "/SOURCEFILEMASK=*.dat", "/DESTPATH=" + dst, "/TRANSFER_HIDDEN", "/DELETE_AFTER_TRANSFER"},
       "",
       {"A.DAT", ".H.DAT"},
       {"b.txt"}},
      // A source folder that is not there (an unmounted share) is no empty one.
      {{"/SOURCEPATH=" + dir_.path() + "/gone/", "/SOURCEFILEMASK=*.dat", "/DESTPATH=" + dst},
       "Unable to read the folder " + dir_.path() + "/gone/. No such file or directory",
       {},
       {"a.dat", ".h.dat", "b.txt"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words.back());
    std::filesystem::remove_all(src);
    std::filesystem::remove_all(dst);
    mkdir(src.c_str(), 0755);
    mkdir(dst.c_str(), 0755);
    for (const char* name : {"a.dat", ".h.dat", "b.txt"}) WriteFile(src + name, name);
    CQuorvaneApp app(Folder());
    testing::RecordingFrontEnd front(&app);
    app.SetRandom([] { return 0; });
    std::vector<std::string> words{"--auto"};
    words.insert(words.end(), c.words.begin(), c.words.end());
    app.InitInstance(front, words);
    EXPECT_EQ(app.ExitInstance(), c.error.empty() ? 0 : 1);
    if (!c.error.empty()) {
      EXPECT_TRUE(HasLine(front.echoed, c.error));
    }
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dst)) {
      ++files;
      EXPECT_NE(std::find(c.copied.begin(), c.copied.end(), entry.path().filename()), c.copied.end())
          << entry.path();
    }
    // No rules, no markers: only what the mask selected.
    EXPECT_EQ(files, c.copied.size());
    for (const std::string& name : c.kept) EXPECT_TRUE(FileExists(src + name)) << name;
    if (c.kept.size() == 1) {
      EXPECT_FALSE(FileExists(src + "a.dat"));  // copied, then deleted
    }
  }
}

TEST_F(ShellTest, AMissingPollerFolderEndsTheRunWithoutTouchingTheDestination) {
  const std::string dst = dir_.path() + "/dst/";
  mkdir(dst.c_str(), 0755);
  WriteFile(Folder() + "QUORVANE.005", "Site=5\r\nPollerPath=" + Poller() + "\r\n");
  CQuorvaneApp app(Folder());
  testing::RecordingFrontEnd front(&app);
  app.SetRandom([] { return 0; });
  app.InitInstance(front, {"--auto", "/SITESETUP=5", "/DESTPATH=" + dst});
  EXPECT_EQ(app.ExitInstance(), 1);
  EXPECT_TRUE(HasLine(front.echoed, "Unable to read the folder /srv/poller/data/. No such file or directory"))
      << ::testing::PrintToString(front.echoed);
  EXPECT_TRUE(std::filesystem::is_empty(dst));
}

TEST_F(ShellTest, AMissingProgramFolderIsReported) {
  const std::string missing = Folder() + "gone/";
  CQuorvaneApp app(missing);
  testing::RecordingFrontEnd front(&app);
  app.SetRandom([] { return 0; });
  app.InitInstance(front, {"/AUTO"});
  EXPECT_TRUE(HasLine(front.echoed, "Unable to create the program folder " + missing + "."));
  EXPECT_EQ(app.ExitInstance(), 1);
}

TEST(ServerLoadWait, RangesByTheQuarterHour) {
  const std::pair<int, int> cases[] = {{0, 120}, {15, 120}, {30, 120}, {45, 120}, {16, 60}, {14, 60}, {59, 60}};
  for (const auto& [minute, range] : cases)
    EXPECT_EQ(CQuorvaneApp::ServerLoadWaitRange(LocalTime(10, minute)), range) << minute;
}

}  // namespace
}  // namespace zov::quorvane
