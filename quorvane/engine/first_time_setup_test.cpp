// The first-time setup on temporary XDG folders, with the dialog's values
// given directly: the menu entries (checked by desktop-file-validate), the
// batch copies and the first settings files for one site and for all, a
// second run, the bad folders and files; the Exec quoting; the add-in key.
#include "quorvane/engine/first_time_setup.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/wait.h>

#include <algorithm>
#include <map>

#include "platform/com/com.h"
#include "quorvane/engine/crypt.h"
#include "quorvane/engine/desktop_entries.h"
#include "quorvane/engine/engine_test_support.h"
#include "quorvane/engine/text_utilities.h"
#include "quorvane/filesystem/file_info.h"

namespace zov::quorvane {
namespace {

using testing::FileMode;
using testing::ReadFile;
using testing::WriteFile;

constexpr char kProgram[] = "/opt/zov/bin/quorvane";

// The key=value lines of a desktop entry.
std::map<std::string, std::string> EntryKeys(const std::string& path) {
  std::map<std::string, std::string> keys;
  const std::string text = ReadFile(path);
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    if (const size_t equals = line.find('='); equals != std::string::npos)
      keys[line.substr(0, equals)] = line.substr(equals + 1);
    at = end + 1;
  }
  return keys;
}

class SetupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testing::RegisterServers());
    setenv("XDG_DATA_HOME", dir_.File("data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", dir_.File("config").c_str(), 1);
    mkdir(Program().c_str(), 0700);
    mkdir(Poller().c_str(), 0700);
    installation_.setupDefaultUserName = "synch";
    installation_.setupDefaultPassword = "Pa55 word";
  }
  void TearDown() override {
    unsetenv("XDG_DATA_HOME");
    unsetenv("XDG_CONFIG_HOME");
  }

 public:
  // Both folders have a blank in their names.
  std::string Program() const { return dir_.path() + "/program folder/"; }
  std::string Poller() const { return dir_.path() + "/poller dir/"; }
  std::string Menu() const { return dir_.path() + "/data/applications/vorn/"; }

 protected:

  // A poller of kind 7 with the sites' configurations, and its templates.
  void MakePoller(const std::vector<int>& sites) {
    WriteFile(Poller() + "poll07.exe", "");
    for (int site : sites) WriteFile(Poller() + FormatText("TARNSET.%03d", site), "/srv/data\n/srv/second\n");
    WriteFile(Program() + "POLL07SENDPLU.BAT", "echo send\n");
    WriteFile(Program() + "POLL07GETSALES.BAT", "echo sales\n");
  }

  std::unique_ptr<CQuorvaneApp> NewApp() {
    auto app = std::make_unique<CQuorvaneApp>(Program(), installation_);
    app->SetProgramFile(kProgram);
    return app;
  }

  void RunSetup(const SetupDialogValues& values) { NewApp()->SetupShortcuts(values); }

  std::vector<std::string> EntryFiles() const {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(Menu())) files.push_back(entry.path().filename());
    std::sort(files.begin(), files.end());
    return files;
  }

  zov::testing::TempDir dir_;
  InstallationSettings installation_;
  testing::KeptSinks sinks_;
};

TEST_F(SetupTest, OneSite) {
  MakePoller({1});
  // Typed in lower case, without its trailing "/": used as typed, "/" added.
  RunSetup({1, dir_.path() + "/poller dir", 0});
  EXPECT_TRUE(sinks_.error.lines.empty()) << sinks_.error.lines[0];

  struct Entry {
    const char* file;
    std::string name, exec, icon;
  };
  const std::string poller = "\"" + Poller() + "poll07.exe\"";
  const std::string sendplu = "\"" + Program() + "SENDPLU.BAT\"", getsales = "\"" + Program() + "GETSALES.BAT\"";
  const Entry entries[] = {
      {"get-sales-synch.desktop", "Get Sales & Synch", "/bin/sh " + getsales + " 001", Program() + "GETSALES.BAT"},
      {"poller-07.desktop", "Poller 07", poller + " 1", Poller() + "poll07.exe"},
      {"synch-log.desktop", "Synch Log", "xdg-open \"" + Program() + "SYNCH.LOG\"", "text-x-generic"},
      {"synch-send-items.desktop", "Synch & Send Items", "/bin/sh " + sendplu + " 001", Program() + "SENDPLU.BAT"},
      {"synch.desktop", "Synch", std::string(kProgram) + " /AUTO /SITESETUP=1", kProgram},
  };
  std::vector<std::string> files;
  for (const Entry& e : entries) {
    const auto keys = EntryKeys(Menu() + e.file);
    EXPECT_EQ(keys.at("Type"), "Application") << e.file;
    EXPECT_EQ(keys.at("Name"), e.name) << e.file;
    EXPECT_EQ(keys.at("Exec"), e.exec) << e.file;
    EXPECT_EQ(keys.at("Icon"), e.icon) << e.file;
    files.push_back(Menu() + e.file);
  }
  const auto ip = EntryKeys(Menu() + "what-s-my-ip.desktop");
  EXPECT_EQ(ip.at("Type"), "Link");
  EXPECT_EQ(ip.at("Name"), "What's my IP");
  EXPECT_EQ(ip.at("URL"), installation_.whatsMyIpPage);
  EXPECT_EQ(EntryKeys(Menu() + "vorn-velmar.desktop").at("URL"), installation_.hostedServicePage);
  EXPECT_EQ(EntryFiles().size(), 7u);
  files.push_back(Menu() + "what-s-my-ip.desktop");
  files.push_back(Menu() + "vorn-velmar.desktop");
  files.push_back(MenuDirectoryFile("VORN"));
  EXPECT_EQ(testing::ValidateDesktopFiles(files), "");

  // The submenu lists the seven entries by their IDs.
  EXPECT_EQ(EntryKeys(dir_.File("data/desktop-directories/vorn.directory")).at("Name"), "VORN");
  const std::string menu = ReadFile(dir_.File("config/menus/applications-merged/vorn.menu"));
  EXPECT_NE(menu.find("<Name>VORN</Name>"), std::string::npos) << menu;
  EXPECT_NE(menu.find("<Directory>vorn.directory</Directory>"), std::string::npos) << menu;
  for (const std::string& file : EntryFiles())
    EXPECT_NE(menu.find("<Filename>vorn-" + file + "</Filename>"), std::string::npos) << file;

  // The batch templates copied onto their working names, the site's file.
  EXPECT_EQ(ReadFile(Program() + "SENDPLU.BAT"), "echo send\n");
  EXPECT_EQ(ReadFile(Program() + "GETSALES.BAT"), "echo sales\n");
  EXPECT_EQ(ReadFile(Program() + "QUORVANE.001"), "PollerPath=" + Poller() + "\r\nSite=1\r\n");
  EXPECT_EQ(FileMode(Program() + "QUORVANE.001"), 0600u);
  EXPECT_FALSE(FileExists(Program() + "Quorvane.dat"));

  // A second run leaves the site's file and the web pages, and makes the
  // entries and the batch copies again.
  WriteFile(Program() + "QUORVANE.001", "Site=1\r\nDestinationUserName=kept\r\n");
  chmod((Program() + "QUORVANE.001").c_str(), 0400);  // read-only: still no error
  WriteFile(Menu() + "synch.desktop", "changed");
  WriteFile(Menu() + "vorn-velmar.desktop", "[Desktop Entry]\nType=Link\nName=Ours\nURL=https://kept.example/\n");
  WriteFile(Program() + "SENDPLU.BAT", "changed");
  RunSetup({1, Poller(), 0});
  EXPECT_TRUE(sinks_.error.lines.empty());
  EXPECT_EQ(ReadFile(Program() + "QUORVANE.001"), "Site=1\r\nDestinationUserName=kept\r\n");
  EXPECT_EQ(EntryKeys(Menu() + "synch.desktop").at("Exec"), std::string(kProgram) + " /AUTO /SITESETUP=1");
  EXPECT_EQ(EntryKeys(Menu() + "vorn-velmar.desktop").at("URL"), "https://kept.example/");
  EXPECT_EQ(ReadFile(Program() + "SENDPLU.BAT"), "echo send\n");
}

TEST_F(SetupTest, AllSites) {
  MakePoller({1, 2});
  WriteFile(Poller() + "TARNSET.ABC", "/srv/data\n/srv/second\n");
  WriteFile(Poller() + "TARNSET.003", "\n");  // does not read: no entries for site 3
  RunSetup({7, Poller(), 1});
  EXPECT_EQ(sinks_.error.lines, std::vector<std::string>{"Invalid " + Poller() + "TARNSET.003."});

  const std::vector<std::string> perSite = {"get-sales-synch-", "poller-07-", "synch-send-items-", "synch-"};
  std::vector<std::string> expected = {"synch-log.desktop", "vorn-velmar.desktop", "what-s-my-ip.desktop"};
  for (const char* site : {"001", "002"})
    for (const std::string& prefix : perSite) expected.push_back(prefix + site + ".desktop");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(EntryFiles(), expected);
  EXPECT_EQ(EntryKeys(Menu() + "poller-07-002.desktop").at("Name"), "Poller 07 002");
  EXPECT_EQ(EntryKeys(Menu() + "poller-07-002.desktop").at("Exec"), "\"" + Poller() + "poll07.exe\" 2");
  EXPECT_EQ(EntryKeys(Menu() + "synch-send-items-002.desktop").at("Exec"),
            "/bin/sh \"" + Program() + "SENDPLU.BAT\" 002");
  // The synchronisation loads the shared defaults and names the folder and
  // the site; each path one argument.
  EXPECT_EQ(EntryKeys(Menu() + "synch-001.desktop").at("Exec"),
            std::string(kProgram) + " /AUTO \"/SETUP=" + Program() + "Quorvane.dat\" \"" + Poller() + "\" 1");
  std::vector<std::string> files;
  for (const std::string& file : expected) files.push_back(Menu() + file);
  EXPECT_EQ(testing::ValidateDesktopFiles(files), "");

  // One shared settings file, its password enciphered, 0600; no batch copies.
  const std::string shared = ReadFile(Program() + "Quorvane.dat");
  const std::string cipher = CryptSetup(installation_.cipherPassPhrase).Encrypt("Pa55 word");
  EXPECT_EQ(shared, "PollerSource=TRUE\r\nDestinationFTPServer=" + installation_.defaultServers +
                        "\r\nDestinationUserName=synch\r\nDestinationPassword=" + cipher);
  EXPECT_EQ(FileMode(Program() + "Quorvane.dat"), 0600u);
  EXPECT_FALSE(FileExists(Program() + "SENDPLU.BAT"));
  EXPECT_FALSE(FileExists(Program() + "QUORVANE.001"));
  // No entry holds the password.
  for (const std::string& file : files) {
    EXPECT_EQ(ReadFile(file).find("Pa55"), std::string::npos) << file;
    EXPECT_EQ(ReadFile(file).find(cipher), std::string::npos) << file;
  }

  // A second run keeps the shared file.
  WriteFile(Program() + "Quorvane.dat", "PollerSource=TRUE\r\n");
  RunSetup({7, Poller(), 1});
  EXPECT_EQ(ReadFile(Program() + "Quorvane.dat"), "PollerSource=TRUE\r\n");
}

TEST_F(SetupTest, FoldersAndFilesThatDoNotServe) {
  struct Case {
    const char* what;
    std::function<void(SetupTest&)> prepare;
    std::string pollerFolder;  // the test's poller folder when empty
    std::vector<std::string> errors;  // "*" matches the rest of a line
    std::vector<std::string> entries;
  };
  const auto writeTarnset = [](SetupTest& t) {
    WriteFile(t.Poller() + "poll07.exe", "");
    WriteFile(t.Poller() + "TARNSET.001", "/srv/data\n/srv/second\n");
  };
  const std::vector<std::string> oneSite = {"get-sales-synch.desktop", "poller-07.desktop", "synch-log.desktop",
                                            "synch-send-items.desktop", "synch.desktop", "vorn-velmar.desktop",
                                            "what-s-my-ip.desktop"};
  const Case cases[] = {
      {"an empty folder", [](SetupTest&) {}, "  ",
       {"No poller path specified.  Unable to copy BAT file shortcuts."}, {}},
      {"a missing folder", [](SetupTest&) {}, "/no/such/poller",
       {"Unable to determine poller type from poller folder."}, {"synch-log.desktop"}},
      {"a folder without a known program", [](SetupTest& t) { WriteFile(t.Poller() + "OTHER.EXE", ""); },
       "", {"Unable to determine poller type from poller folder."}, {"synch-log.desktop"}},
      {"templates missing", writeTarnset, "",
       {"Unable to copy *POLL07SENDPLU.BAT to *SENDPLU.BAT.", "Unable to copy *POLL07GETSALES.BAT to *GETSALES.BAT."},
       oneSite},
      {"an entry that cannot be written",
       [&](SetupTest& t) {
         writeTarnset(t);
         WriteFile(t.Program() + "POLL07SENDPLU.BAT", "");
         WriteFile(t.Program() + "POLL07GETSALES.BAT", "");
         std::filesystem::create_directories(t.Menu() + "synch.desktop");
       },
       "", {"Unable to write menu entry *synch.desktop: Is a directory."}, oneSite},
  };
  for (const Case& c : cases) {
    std::filesystem::remove_all(Poller());
    std::filesystem::remove_all(dir_.File("data"));
    mkdir(Poller().c_str(), 0700);
    sinks_.error.lines.clear();
    c.prepare(*this);
    RunSetup({1, c.pollerFolder.empty() ? Poller() : c.pollerFolder, 0});
    ASSERT_EQ(sinks_.error.lines.size(), c.errors.size()) << c.what << ": " << ::testing::PrintToString(sinks_.error.lines);
    for (size_t i = 0; i < c.errors.size(); ++i) {
      std::string pattern = c.errors[i];
      EXPECT_TRUE(MatchWildcard(sinks_.error.lines[i], pattern)) << c.what << ": " << sinks_.error.lines[i];
    }
    EXPECT_EQ(EntryFiles(), c.entries) << c.what;
  }

  // Without a home folder there is no menu.
  sinks_.error.lines.clear();
  const std::string home = getenv("HOME") ? getenv("HOME") : "";
  unsetenv("XDG_DATA_HOME");
  unsetenv("HOME");
  RunSetup({1, Poller(), 0});
  if (!home.empty()) setenv("HOME", home.c_str(), 1);
  EXPECT_EQ(sinks_.error.lines, std::vector<std::string>{"Unable to get Start Menu, Programs folder."});

  // A program folder that is not there: no copies, no settings file.
  setenv("XDG_DATA_HOME", dir_.File("data").c_str(), 1);
  sinks_.error.lines.clear();
  std::filesystem::remove_all(Program());
  std::filesystem::remove_all(dir_.File("data"));
  RunSetup({1, Poller(), 0});
  ASSERT_EQ(sinks_.error.lines.size(), 3u);
  EXPECT_EQ(sinks_.error.lines[2], "Unable to open settings file " + Program() + "QUORVANE.001.");
}

TEST_F(SetupTest, ExecLinesAndEntryNames) {
  struct Case {
    std::vector<std::string> words;
    const char* exec;  // nullptr: cannot be written
  };
  const Case cases[] = {
      {{"/usr/bin/quorvane", "/AUTO", "/SITESETUP=5"}, "/usr/bin/quorvane /AUTO /SITESETUP=5"},
      {{"/opt/my dir/q", "a b", ""}, "\"/opt/my dir/q\" \"a b\" \"\""},
      {{"q", "say \"hi\"", "$HOME", "`x`"}, "q \"say \\\\\"hi\\\\\"\" \"\\\\$HOME\" \"\\\\`x\\\\`\""},
      {{"q", "C:\\VORN\\"}, "q \"C:\\\\\\\\VORN\\\\\\\\\""},
      {{"q", "100%", "50% off"}, "q 100%% \"50%% off\""},
      {{"q", "two\nlines", "tab\there"}, "q \"two\\nlines\" \"tab\\there\""},
      {{"q", "caf\u00e9", "a;b", "x*"}, "q caf\u00e9 \"a;b\" \"x*\""},
      {{"q", "bell\a"}, nullptr},
      {{"q", "\xff\xfe"}, nullptr},
      {{""}, nullptr},
  };
  for (const Case& c : cases) {
    std::string line;
    const bool written =
        DesktopExecLine(c.words[0], std::vector<std::string>(c.words.begin() + 1, c.words.end()), &line);
    EXPECT_EQ(written, c.exec != nullptr) << c.words[1 % c.words.size()];
    if (c.exec) {
      EXPECT_EQ(line, c.exec);
    }
  }
  // What desktop-file-validate says of the hardest one.
  std::string error;
  ASSERT_TRUE(CreateShellLink(dir_.File("Odd One.lnk"), "/opt/my dir/q", "", 0,
                              {"say \"hi\" $HOME `x`", "C:\\VORN\\", "50% off", "two\nlines"}, &error))
      << error;
  EXPECT_EQ(testing::ValidateDesktopFiles({dir_.File("odd-one.desktop")}), "");
  EXPECT_FALSE(CreateShellLink(dir_.File("Bad.lnk"), "q", "", 0, {"bell\a"}, &error));
  EXPECT_FALSE(FileExists(dir_.File("bad.desktop")));

  const std::pair<const char*, const char*> slugs[] = {
      {"Synch & Send Items 001", "synch-send-items-001"},
      {"What's my IP", "what-s-my-ip"},
      {"VORN Velmar", "vorn-velmar"},
      {"Poller 07 Log", "poller-07-log"},
      {" Caf\u00e9--Bar ", "-caf-bar-"},
  };
  for (const auto& [name, slug] : slugs) EXPECT_EQ(DesktopEntrySlug(name), slug);
  EXPECT_EQ(DesktopEntryPath("/m/vorn/Synch Log.lnk"), "/m/vorn/synch-log.desktop");
  EXPECT_EQ(DesktopEntryPath("/m/vorn/What's my IP.url"), "/m/vorn/what-s-my-ip.desktop");
}

TEST_F(SetupTest, TheDialogAndTheStart) {
  MakePoller({4});
  // OK refuses an empty folder.
  EXPECT_FALSE(AcceptSetupDialog({1, "", 0}));
  EXPECT_EQ(sinks_.error.lines, std::vector<std::string>{"You must specify a poller folder."});
  EXPECT_TRUE(AcceptSetupDialog({1, Poller(), 0}));

  struct Case {
    SetupDialogResult answer;
    int exitCode;
    std::vector<std::string> boxes;
    bool written;
  };
  const Case cases[] = {
      {SetupDialogResult::kOk, 0, {}, true},
      {SetupDialogResult::kCancel, 0, {}, false},
      {SetupDialogResult::kNoDisplay, 1, {"Can not process command line."}, false},
  };
  for (const Case& c : cases) {
    std::filesystem::remove_all(dir_.File("data"));
    std::filesystem::remove(Program() + "QUORVANE.004");
    CQuorvaneApp app(Program(), installation_);
    testing::RecordingFrontEnd front(&app);
    front.setupAnswer = c.answer;
    front.setupValues = {4, Poller(), 0};
    // With the setup switch nothing else on the command line is looked at.
    EXPECT_FALSE(app.InitInstance(front, {"/SETUPSHORTCUTS", "/SITESETUP=9", "/AUTO"}));
    EXPECT_EQ(app.ExitInstance(), c.exitCode);
    EXPECT_EQ(front.setupDialogs, 1);
    EXPECT_EQ(front.boxes, c.boxes);
    EXPECT_EQ(FileExists(Program() + "QUORVANE.004"), c.written);
    EXPECT_EQ(FileExists(Menu() + "poller-07.desktop"), c.written);
    EXPECT_FALSE(FileExists(Program() + "QUORVANE.009"));
  }
}

TEST_F(SetupTest, TheAddInKeyIsMadeRight) {
  const std::string key = kRemoteDesktopAddInKey;
  struct Case {
    const char* what;
    std::function<void()> before;
  };
  const Case cases[] = {
      {"no key", [&] { zov::RegDeleteTree(HKEY_CURRENT_USER, key); }},
      {"a key without NAME", [&] { zov::RegSetString(HKEY_CURRENT_USER, key, "OTHER", "kept"); }},
      {"a name of another case", [&] { zov::RegSetString(HKEY_CURRENT_USER, key, "NAME", "ledgrin.dll"); }},
      {"the Windows name", [&] { zov::RegSetString(HKEY_CURRENT_USER, key, "NAME", "LEDGRIN.DLL"); }},
      {"a number",
       [&] {
         HKEY k = nullptr;
         ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, key.c_str(), 0, KEY_ALL_ACCESS, &k, nullptr), ERROR_SUCCESS);
         const DWORD one = 1;
         RegSetValueEx(k, "NAME", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof one);
         RegCloseKey(k);
       }},
      {"a name over 1024 characters",
       [&] { zov::RegSetString(HKEY_CURRENT_USER, key, "NAME", std::string(2000, 'x')); }},
      {"already right", [&] { zov::RegSetString(HKEY_CURRENT_USER, key, "NAME", "libledgrin.so"); }},
  };
  for (const Case& c : cases) {
    c.before();
    CQuorvaneApp::RegisterRemoteDesktopAddIn();
    std::string name;
    EXPECT_TRUE(zov::RegGetString(HKEY_CURRENT_USER, key, "NAME", &name)) << c.what;
    EXPECT_EQ(name, "libledgrin.so") << c.what;
  }
  std::string other;
  EXPECT_TRUE(zov::RegGetString(HKEY_CURRENT_USER, key, "OTHER", &other));
  EXPECT_EQ(other, "kept");

  // Every start makes it, an unattended one too.
  zov::RegDeleteTree(HKEY_CURRENT_USER, key);
  CQuorvaneApp app(Program(), installation_);
  testing::RecordingFrontEnd front(&app);
  app.SetRandom([] { return 0; });
  app.InitInstance(front, {"/AUTO", "/DESTBASEPATH=" + dir_.File("dest")});
  app.ExitInstance();
  std::string name;
  EXPECT_TRUE(zov::RegGetString(HKEY_CURRENT_USER, key, "NAME", &name));
  EXPECT_EQ(name, "libledgrin.so");
}

}  // namespace
}  // namespace zov::quorvane
