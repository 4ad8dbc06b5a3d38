// The settings files: the reader's line rules, the 28 keys through the
// application's builder and reader, the stored passwords, the file's rights
// and encoding, a save replacing the file whole (in place where the folder
// takes no new file), and the site file's name.
#include "quorvane/engine/settings_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "quorvane/engine/engine_test_support.h"
#include "quorvane/engine/installation.h"
#include "quorvane/engine/quorvane_app.h"
#include "quorvane/engine/quorvane_setup.h"

namespace zov::quorvane {
namespace {

using testing::ReadFile;
using testing::WriteFile;

// Keeps what a reader emits as "key=value" and "[section]".
class ListBuilder : public Settings::Builder {
 public:
  void Section(const std::string& name) override { seen.push_back("[" + name + "]"); }
  void Value(const std::string& key, const std::string& value) override { seen.push_back(key + "=" + value); }
  std::vector<std::string> seen;
};

class SettingsFileTest : public ::testing::Test {
 protected:
  std::string Folder() const { return dir_.path() + "/"; }
  zov::testing::TempDir dir_;
  testing::KeptSinks sinks_;
};

TEST_F(SettingsFileTest, LinesReadAsKeysValuesAndSections) {
  struct Case {
    std::string text;
    std::vector<std::string> seen;
  };
  const std::string longValue(1 << 20, 'v');
  const Case cases[] = {
      {"  Site =  5 \r\n", {"Site=5"}},
      {"site=5\nDestinationPath=ftp://h/a=b\n", {"site=5", "DestinationPath=ftp://h/a=b"}},
      {"[Quorvane]\r\n[open\r\n  [ sp ]  \r\njunk\r\n=\r\n=orphan\r\n", {"[Quorvane]", "[ sp ]"}},
      {"Key=" + longValue, {"Key=" + longValue}},
      {std::string("Pa\0th=x\0y\r\n", 11), {std::string("Pa\0th=x\0y", 9)}},
      {"RasDomain=caf\xE9\r\n", {"RasDomain=caf\xC3\xA9"}},
      {"", {}},
  };
  for (const Case& c : cases) {
    WriteFile(dir_.File("s.dat"), c.text);
    Settings::FileReader reader(dir_.File("s.dat"));
    ListBuilder builder;
    ASSERT_TRUE(reader.Open());
    EXPECT_TRUE(reader.Read(builder));
    EXPECT_EQ(builder.seen, c.seen) << c.text.substr(0, 40);
  }
  EXPECT_FALSE(Settings::FileReader(dir_.File("missing")).Open());
  EXPECT_FALSE(Settings::FileReader(dir_.path()).Open());
}

TEST_F(SettingsFileTest, KeysApplyWithTheirOwnRules) {
  CQuorvaneApp app(Folder());
  WriteFile(dir_.File("QUORVANE.007"),
            "UseIE=TRUE\r\nUseSFTP=FALSE\r\nPollerPath=/srv/poller\r\nSFTPPort=none\r\nSite=7\r\n"
            "DestinationFTPServer=SYNCH1.example.com\r\nPollerOverride=13\r\nPassiveFTP=true\r\n"
            "SecureFTP=yes\r\nDestKeepDays=-5x\r\nDestinationPassword=37f9d09b5868\r\n"
            "RasPassword=37F9D09B5868\r\nUnknownKey=1\r\n");
  ASSERT_TRUE(app.LoadSettingsFile(dir_.File("QUORVANE.007")));
  const SiteSettings& s = app.settings();
  EXPECT_FALSE(s.useIe);
  EXPECT_TRUE(s.useSftp);
  EXPECT_EQ(s.pollerPath, "/srv/poller/");
  EXPECT_EQ(s.sftpPort, 0);
  EXPECT_EQ(s.site, 7);
  EXPECT_EQ(s.destinationFtpServer, "SYNCH1.example.com;synch2.example.com;synch3.example.com");
  EXPECT_EQ(s.pollerOverride, 13);
  EXPECT_EQ(app.detectedPollerKind(), 13);
  EXPECT_TRUE(s.passiveFtp);
  EXPECT_FALSE(s.secureFtp);
  EXPECT_EQ(s.destKeepDays, -5);
  EXPECT_NE(s.destinationPassword, "secret");  // lower-case digits read as 0
  EXPECT_EQ(s.rasPassword, "secret");
  EXPECT_EQ(s.sourceKeepDays, -1);  // not in the file: kept
  EXPECT_TRUE(sinks_.error.lines.empty());
  // A missing file loads nothing and succeeds.
  EXPECT_TRUE(app.LoadSettingsFile(dir_.File("QUORVANE.009")));
  EXPECT_EQ(app.settings().site, 7);
}

TEST_F(SettingsFileTest, ASavedFileReadsBackTheSame) {
  CQuorvaneApp app(Folder());
  SiteSettings& s = app.settings();
  s.destinationPath = "/srv/dest";
  s.pollerPath = "/srv/poller/";
  s.site = 12;
  s.pollerSource = false;
  s.transferHidden = true;
  s.sourceKeepDays = 30;
  s.destinationUserName = "synch012";
  s.destinationPassword = "pa:ss@word";
  s.rasPassword = "dial\xC3\xA9";
  s.rasEntry = "Office";
  s.rasLoginRetries = 3;
  const std::string path = dir_.File("QUORVANE.012");
  WriteFile(path, "old content");
  chmod(path.c_str(), 0644);
  ASSERT_TRUE(app.SaveSettingsFile(path));

  const std::string bytes = ReadFile(path);
  EXPECT_EQ(testing::FileMode(path), 0600u);
  EXPECT_EQ(bytes.find("pa:ss@word"), std::string::npos);
  EXPECT_EQ(bytes.find("old content"), std::string::npos);
  EXPECT_EQ(bytes.rfind("DestinationPath=/srv/dest\r\nPollerSource=FALSE\r\nPollerPath=/srv/poller/\r\n", 0), 0u);
  EXPECT_NE(bytes.find("\r\nUseIE=FALSE\r\nUseSFTP=TRUE\r\n"), std::string::npos);
  EXPECT_NE(bytes.find("\r\nRasLoginRetries=3\r\n"), std::string::npos);
  size_t lines = 0;
  for (char c : bytes) lines += c == '\n';
  EXPECT_EQ(lines, 28u);

  CQuorvaneApp back(Folder());
  ASSERT_TRUE(back.LoadSettingsFile(path));
  const SiteSettings& b = back.settings();
  EXPECT_EQ(b.destinationPath, s.destinationPath);
  EXPECT_EQ(b.workingDestinationPath, s.destinationPath);
  EXPECT_EQ(b.pollerPath, s.pollerPath);
  EXPECT_EQ(b.site, 12);
  EXPECT_FALSE(b.pollerSource);
  EXPECT_TRUE(b.transferHidden);
  EXPECT_EQ(b.sourceKeepDays, 30);
  EXPECT_EQ(b.destinationUserName, "synch012");
  EXPECT_EQ(b.destinationPassword, "pa:ss@word");
  EXPECT_EQ(b.rasPassword, "dial\xC3\xA9");
  EXPECT_EQ(b.rasEntry, "Office");
  EXPECT_EQ(b.rasLoginRetries, 3);
  EXPECT_EQ(b.destinationFtpServer, s.destinationFtpServer);
}

TEST_F(SettingsFileTest, AnAddressIsStoredWithoutItsPassword) {
  struct Case {
    const char* entered;
    const char* stored;
    const char* password;  // what reads back as DestinationPassword
  };
  const Case cases[] = {
      {"ftp://synch007:s3cret@synch1.example.com/~/", "ftp://synch007@synch1.example.com/~/", "s3cret"},
      {"FTP://synch007@host/dir/", "FTP://synch007@host/dir/", "kept"},
      {"ftp://synch007:@host/", "ftp://synch007@host/", "kept"},
      {"/srv/dest/", "/srv/dest/", "kept"},
  };
  for (const Case& c : cases) {
    CQuorvaneApp app(Folder());
    app.settings().destinationPath = c.entered;
    app.settings().destinationPassword = "kept";
    ASSERT_TRUE(app.SaveSettingsFile(dir_.File("QUORVANE.001")));
    const std::string bytes = ReadFile(dir_.File("QUORVANE.001"));
    EXPECT_EQ(bytes.rfind(std::string("DestinationPath=") + c.stored + "\r\n", 0), 0u) << c.entered;
    EXPECT_EQ(bytes.find("s3cret"), std::string::npos);
    CQuorvaneApp back(Folder());
    ASSERT_TRUE(back.LoadSettingsFile(dir_.File("QUORVANE.001")));
    EXPECT_EQ(back.settings().destinationPassword, c.password) << c.entered;
  }
}

TEST_F(SettingsFileTest, FilesThatCannotBeOpenedAreReported) {
  CQuorvaneApp app(Folder());
  EXPECT_FALSE(app.LoadSettingsFile(dir_.path()));
  EXPECT_FALSE(app.SaveSettingsFile(dir_.File("no/such/folder/QUORVANE.001")));
  ASSERT_EQ(mkdir(dir_.File("QUORVANE.002").c_str(), 0700), 0);
  EXPECT_FALSE(app.SaveSettingsFile(dir_.File("QUORVANE.002")));
  std::vector<std::string> expected = {"Unable to open settings file " + dir_.path() + ".",
                                       "Unable to open settings file " + dir_.File("no/such/folder/QUORVANE.001") + ".",
                                       "Unable to open settings file " + dir_.File("QUORVANE.002") + "."};
  // A file its user may not write is not replaced (root may write any).
  if (geteuid() != 0) {
    WriteFile(dir_.File("QUORVANE.003"), "kept");
    ASSERT_EQ(chmod(dir_.File("QUORVANE.003").c_str(), 0400), 0);
    EXPECT_FALSE(app.SaveSettingsFile(dir_.File("QUORVANE.003")));
    EXPECT_EQ(ReadFile(dir_.File("QUORVANE.003")), "kept");
    expected.push_back("Unable to open settings file " + dir_.File("QUORVANE.003") + ".");
  }
  EXPECT_EQ(sinks_.error.lines, expected);
}

TEST_F(SettingsFileTest, ASaveThatFailsMidwayLeavesTheOldFile) {
  const std::string path = dir_.File("QUORVANE.004");
  CQuorvaneApp app(Folder());
  app.settings().site = 4;
  app.settings().destinationPath = "/srv/old";
  ASSERT_TRUE(app.SaveSettingsFile(path));
  const std::string old = ReadFile(path);
  ASSERT_GT(old.size(), 100u);

  // Files may not grow past 100 bytes: the new settings cannot be written.
  const int code = testing::ExitCodeWithFileSizeLimit(100, [&] {
    app.settings().destinationPath = "/srv/new";
    if (app.SaveSettingsFile(path)) return 1;
    return sinks_.error.lines == std::vector<std::string>{"Unable to save settings to " + path + "."} ? 0 : 2;
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(ReadFile(path), old);
  EXPECT_EQ(testing::FileMode(path), 0600u);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path()))
    names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"QUORVANE.004"}) << "a temporary file was left";
}

TEST_F(SettingsFileTest, TheSavedFileIsTheOwnersOnlyAndALinkIsReplaced) {
  CQuorvaneApp app(Folder());
  app.settings().site = 9;
  // Whatever rights the old file had, and whatever the umask.
  const std::string path = dir_.File("QUORVANE.009");
  const mode_t umaskWas = umask(0);
  for (const mode_t mode : {0666, 0755, 0640, 06700}) {
    WriteFile(path, "old");
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
    ASSERT_TRUE(app.SaveSettingsFile(path));
    EXPECT_EQ(testing::FileMode(path), 0600u) << std::oct << mode;
  }
  ASSERT_EQ(unlink(path.c_str()), 0);
  ASSERT_TRUE(app.SaveSettingsFile(path));
  umask(umaskWas);
  EXPECT_EQ(testing::FileMode(path), 0600u) << "a new file";

  // A link at the path, to a file or to nothing: the link is replaced by
  // the settings, and what it pointed at stays as it was.
  const std::string target = dir_.File("elsewhere");
  WriteFile(target, "theirs");
  ASSERT_EQ(chmod(target.c_str(), 0644), 0);
  ASSERT_EQ(symlink(target.c_str(), dir_.File("QUORVANE.010").c_str()), 0);
  ASSERT_EQ(symlink(dir_.File("nothing").c_str(), dir_.File("QUORVANE.011").c_str()), 0);
  for (const char* name : {"QUORVANE.010", "QUORVANE.011"}) {
    ASSERT_TRUE(app.SaveSettingsFile(dir_.File(name))) << name;
    struct stat st {};
    ASSERT_EQ(lstat(dir_.File(name).c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode)) << name;
    EXPECT_EQ(st.st_mode & 07777, 0600u) << name;
    EXPECT_NE(ReadFile(dir_.File(name)).find("\r\nSite=9\r\n"), std::string::npos) << name;
  }
  EXPECT_EQ(ReadFile(target), "theirs");
  EXPECT_EQ(testing::FileMode(target), 0644u);
  EXPECT_FALSE(std::filesystem::exists(dir_.File("nothing")));
  EXPECT_TRUE(sinks_.error.lines.empty());
}

TEST_F(SettingsFileTest, AFolderItsUserMayNotWriteIsSavedIntoInPlace) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can make the folder of another user for a plain user's file";
  // A plain user's settings file in root's 755 folder: the folder takes no
  // new file, so the file is written in place, still the user's, 0600. A
  // read-only file of the user stays refused.
  constexpr uid_t kUser = 64201;
  ASSERT_EQ(chmod(dir_.path().c_str(), 0755), 0);
  const std::string path = dir_.File("QUORVANE.012"), locked = dir_.File("QUORVANE.013");
  WriteFile(path, "old");
  WriteFile(locked, "kept");
  ASSERT_EQ(chown(path.c_str(), kUser, kUser), 0);
  ASSERT_EQ(chown(locked.c_str(), kUser, kUser), 0);
  ASSERT_EQ(chmod(path.c_str(), 0644), 0);
  ASSERT_EQ(chmod(locked.c_str(), 0400), 0);
  struct stat before {};
  ASSERT_EQ(stat(path.c_str(), &before), 0);
  CQuorvaneApp app(Folder());
  app.settings().site = 12;
  EXPECT_EQ(zov::testing::ExitCodeAsUser(kUser, kUser, {}, [&] { return app.SaveSettingsFile(path) ? 0 : 1; }), 0);
  EXPECT_NE(ReadFile(path).find("\r\nSite=12\r\n"), std::string::npos);
  struct stat after {};
  ASSERT_EQ(stat(path.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_uid, kUser);
  EXPECT_EQ(after.st_mode & 07777, 0600u);
  EXPECT_EQ(zov::testing::ExitCodeAsUser(kUser, kUser, {}, [&] { return app.SaveSettingsFile(locked) ? 0 : 1; }), 1);
  EXPECT_EQ(ReadFile(locked), "kept");
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path()))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"QUORVANE.012", "QUORVANE.013"}));
}

TEST_F(SettingsFileTest, TheSiteFileOfSiteMinusOne) {
  CQuorvaneApp app(Folder());
  EXPECT_EQ(app.GetSiteSettingsFileName(-1), Folder() + "QUORVANE.001");  // none yet: site 1's
  EXPECT_EQ(app.GetSiteSettingsFileName(5), Folder() + "QUORVANE.005");
  WriteFile(dir_.File("QUORVANE.007"), "");
  WriteFile(dir_.File("QUORVANE.abc"), "");
  WriteFile(dir_.File("quorvane.003"), "");
  WriteFile(dir_.File("QUORVANE.000"), "");
  EXPECT_EQ(app.GetSiteSettingsFileName(-1), Folder() + "quorvane.003");
  EXPECT_EQ(app.GetSiteSettingsFileName(7), Folder() + "QUORVANE.007");
  EXPECT_EQ(app.GetSiteSettingsFileName(40000), Folder() + "QUORVANE.40000");
}

TEST_F(SettingsFileTest, TheInstallationsSettingsAndItsFolder) {
  const std::string other = CryptSetup("other phrase").Encrypt("setup-pass");
  WriteFile(dir_.File("quorvane.conf"),
            "CipherPassPhrase=other phrase\r\nDefaultServers= a.example ; b.example;c.example\r\n"
            "setupdefaultusername=synch\r\nSetupDefaultPassword=" +
                other + "\r\n");
  const InstallationSettings installation = LoadInstallationSettings(Folder());
  EXPECT_EQ(installation.cipherPassPhrase, "other phrase");
  EXPECT_EQ(installation.DefaultServerList(), (std::vector<std::string>{"a.example", "b.example", "c.example"}));
  EXPECT_EQ(installation.setupDefaultUserName, "synch");
  EXPECT_EQ(installation.setupDefaultPassword, "setup-pass");
  EXPECT_EQ(installation.whatsMyIpPage, InstallationSettings().whatsMyIpPage);

  // The site's files use the installation's pass phrase and servers.
  CQuorvaneApp app(Folder(), installation);
  app.settings().destinationPassword = "pw";
  ASSERT_TRUE(app.SaveSettingsFile(dir_.File("QUORVANE.002")));
  EXPECT_NE(ReadFile(dir_.File("QUORVANE.002")).find("DestinationPassword=" + CryptSetup("other phrase").Encrypt("pw")),
            std::string::npos);
  WriteFile(dir_.File("QUORVANE.003"), "DestinationFTPServer=A.EXAMPLE\r\n");
  ASSERT_TRUE(app.LoadSettingsFile(dir_.File("QUORVANE.003")));
  EXPECT_EQ(app.settings().destinationFtpServer, "A.EXAMPLE;b.example;c.example");
  EXPECT_EQ(LoadInstallationSettings(Folder() + "none/").cipherPassPhrase, "Tq8wYz4bRn");

  // The program folder: ZOV_QUORVANE_DIR, else XDG_DATA_HOME/quorvane; made 0700.
  const char* own = getenv("ZOV_QUORVANE_DIR");
  const std::string saved = own ? own : "";
  setenv("ZOV_QUORVANE_DIR", dir_.File("own/q").c_str(), 1);
  std::string error;
  EXPECT_EQ(ResolveProgramFolder(&error), dir_.File("own/q") + "/");
  EXPECT_EQ(error, "");
  EXPECT_EQ(testing::FileMode(dir_.File("own/q")), 0700u);
  unsetenv("ZOV_QUORVANE_DIR");
  const char* data = getenv("XDG_DATA_HOME");
  const std::string savedData = data ? data : "";
  setenv("XDG_DATA_HOME", dir_.File("data").c_str(), 1);
  EXPECT_EQ(ResolveProgramFolder(&error), dir_.File("data/quorvane/"));
  WriteFile(dir_.File("file"), "");
  setenv("ZOV_QUORVANE_DIR", dir_.File("file").c_str(), 1);
  ResolveProgramFolder(&error);
  EXPECT_FALSE(error.empty());
  saved.empty() ? unsetenv("ZOV_QUORVANE_DIR") : setenv("ZOV_QUORVANE_DIR", saved.c_str(), 1);
  savedData.empty() ? unsetenv("XDG_DATA_HOME") : setenv("XDG_DATA_HOME", savedData.c_str(), 1);
}

}  // namespace
}  // namespace zov::quorvane
