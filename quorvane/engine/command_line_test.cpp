// The command line's words: switches and parameters, option words, the site
// and the poller folder, passwords blanked out of the argument strings.
#include "quorvane/engine/command_line.h"

#include <gtest/gtest.h>

namespace zov::quorvane {
namespace {

CMainInfo Parse(const std::vector<std::string>& words) {
  CMainInfo info("/q/");
  info.ParseCommandLine(words);
  return info;
}

TEST(CommandLine, WordsBecomeSwitchesOrParameters) {
  const CMainInfo info = Parse({"/AUTO", "--sitesetup=5", "-ACTIVEFTP", "AUTO", "/srv/poller",
                                "/SETUP=/srv/q/Quorvane.dat", "/", "/=", "7", "--"});
  EXPECT_EQ(info.switches,
            (std::vector<std::string>{"AUTO", "sitesetup=5", "ACTIVEFTP", "SETUP=/srv/q/Quorvane.dat", "", "=", ""}));
  ASSERT_EQ(info.parameters.size(), 4u);
  EXPECT_FALSE(info.parameters[0].empty());  // the program's own path
  EXPECT_EQ(info.parameters[1], "AUTO");
  EXPECT_EQ(info.parameters[2], "/srv/poller");
  EXPECT_EQ(info.parameters[3], "7");
  EXPECT_EQ(info.programFolder, "/q/");
}

TEST(CommandLine, OptionWordsSetTheirBits) {
  const auto never = [] { return false; };
  const auto always = [] { return true; };
  struct Case {
    std::vector<std::string> words;
    bool shiftHeld;
    uint32_t flags;
  };
  const Case cases[] = {
      {{"/auto"}, false, kOptionAuto},
      {{"--Auto"}, false, kOptionAuto},
      {{"/AUTO"}, true, 0},  // Shift held: an interactive run
      {{"AUTO"}, false, 0},  // no switch mark: a parameter
      {{"/AUTO=1", "/AUTOMATIC"}, false, 0},
      {{"-ActiveFTP", "/TRANSFER_UNCHANGED", "/do_not_transfer_sub", "/TRANSFER_HIDDEN"},
       false,
       0x2 | 0x4 | 0x8 | 0x10},
      {{"/DELETE_AFTER_TRANSFER", "/DO_NOT_GET_IMPORT", "/DO_NOT_GET_SALES"}, false, 0x20 | 0x40 | 0x80},
      {{"/IEFTP", "/SFTP", "/DO_NOT_CHANGE_FILENAME_CASE", "/POLL07", "/unknown"}, false, 0x100 | 0x200 | 0x400},
  };
  for (const Case& c : cases) {
    const CMainInfo info = Parse(c.words);
    const std::function<bool()> shift = c.shiftHeld ? std::function<bool()>(always) : std::function<bool()>(never);
    EXPECT_EQ(ParseOptionWords(info, shift), c.flags) << c.words[0];
  }
}

TEST(CommandLine, SiteAndPollerFolderParameters) {
  struct Case {
    std::vector<std::string> words;
    short site;
    short siteOrOne;
    const char* folder;
  };
  const Case cases[] = {
      {{}, 0, 1, ""},
      {{"5"}, 5, 5, ""},
      {{"poller", "12abc", "9"}, 12, 12, "poller/"},
      {{"/srv/poller/", "0"}, 0, 1, "/srv/poller/"},
      {{"40000"}, -25536, 1, ""},  // taken as 16 bits
      {{"32767"}, 32767, 32767, ""},
      {{"AUTO", "/SITESETUP=5"}, 0, 1, "AUTO/"},
  };
  for (const Case& c : cases) {
    const CMainInfo info = Parse(c.words);
    EXPECT_EQ(GetSiteArgument(info), c.site);
    EXPECT_EQ(GetSiteArgumentOrOne(info), c.siteOrOne);
    EXPECT_EQ(FindPollerFolderArgument(info), c.folder);
    EXPECT_EQ(FindPollerFolderOrProgramFolder(info), *c.folder ? c.folder : "/q/");
  }
}

TEST(CommandLine, PasswordsAreBlankedOutOfTheArgumentStrings) {
  const std::pair<std::string, std::string> cases[] = {
      {"/DESTPATH=ftp://bob:s3cret@host/~/SITE005/", "/DESTPATH=ftp://bob:******@host/~/SITE005/"},
      {"/SOURCEPATH=FTP://a:p:q@h", "/SOURCEPATH=FTP://a:***@h"},       // the first ":" splits
      {"/DESTPATH=ftp://bob@host/dir", "/DESTPATH=ftp://bob@host/dir"},  // no password
      {"/DESTPATH=ftp://bob:@host/", "/DESTPATH=ftp://bob:@host/"},      // an empty one
      {"/DESTPATH=ftp://host/a:b", "/DESTPATH=ftp://host/a:b"},          // no login
      {"ftp://x:1@h ftp://y:22@k", "ftp://x:*@h ftp://y:**@k"},          // every address
      {"/AUTO", "/AUTO"},
  };
  std::vector<std::string> words{"ftp://program:name@host"};
  for (const auto& c : cases) words.push_back(c.first);
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  HideArgumentPasswords(static_cast<int>(words.size()), argv.data());
  EXPECT_EQ(words[0], "ftp://program:name@host");  // the program's own path is not an argument
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(words[i + 1], cases[i].second);
}

}  // namespace
}  // namespace zov::quorvane
