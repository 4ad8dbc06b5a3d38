// The shared helpers: key=value, atoi, trailing characters, hidden
// passwords and the last line of a poller's log.
#include "quorvane/engine/text_utilities.h"

#include <gtest/gtest.h>

#include <climits>

#include "quorvane/engine/engine_test_support.h"

namespace zov::quorvane {
namespace {

TEST(TextUtilities, KeyValueSplit) {
  struct Case {
    const char* text;
    bool split;
    const char* key;
    const char* value;
  };
  const Case cases[] = {
      {" SETUP = /srv/q/QUORVANE.005 ", true, "SETUP", "/srv/q/QUORVANE.005"},
      {"DESTPATH=ftp://h/a=b", true, "DESTPATH", "ftp://h/a=b"},
      {"=", true, "", ""},
      {"SETUP=", true, "SETUP", ""},
      {"KEY=first line\nsecond", true, "KEY", "first line"},
      {"AUTO", false, "", ""},
  };
  for (const Case& c : cases) {
    std::string key, value;
    EXPECT_EQ(SplitKeyValue(c.text, &key, &value), c.split) << c.text;
    EXPECT_EQ(key, c.key) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
  }
}

TEST(TextUtilities, IntegersReadAsAtoiReadsThem) {
  const std::pair<const char*, int> cases[] = {
      {"5", 5},
      {"  -12x", -12},
      {"+7", 7},
      {"abc", 0},
      {"", 0},
      {"007", 7},
      {"99999999999", INT_MAX},
      {"-99999999999", INT_MIN},
      {"40000", 40000},
      {"\t3 4", 3},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(AsciiToInt(text), value) << text;
}

TEST(TextUtilities, TrailingCharacterAfterTrimming) {
  EXPECT_EQ(EnsureTrailingChar("  /srv/poller  ", '/'), "/srv/poller/");
  EXPECT_EQ(EnsureTrailingChar("/srv/poller/", '/'), "/srv/poller/");
  EXPECT_EQ(EnsureTrailingChar(" \t", '/'), "");
}

TEST(TextUtilities, PasswordsLeaveAddresses) {
  const std::pair<const char*, const char*> cases[] = {
      {"ftp://bob:s3cret@host/dir", "ftp://bob@host/dir"},
      {"to ftp://bob:pa/ss@host and sftp://ann:x@h2/", "to ftp://bob@host and sftp://ann@h2/"},
      {"ftp://bob@host/dir", "ftp://bob@host/dir"},
      {"ftp://host/a:b", "ftp://host/a:b"},
      {"ftp://host:21/dir", "ftp://host:21/dir"},
      {"plain text: a@b", "plain text: a@b"},
  };
  for (const auto& [text, shown] : cases) EXPECT_EQ(HideUrlPasswords(text), shown) << text;
}

TEST(TextUtilities, LastLogLineOfAPollerLog) {
  zov::testing::TempDir dir;
  const std::string header = "Site # Date       Time          Message\r\n" + std::string(79, '-') + "\r\n";
  const auto line = [](const char* message) {
    return std::string("3      Tue Mar  3 06:00:00 2009 ") + message + "\r\n";
  };
  const std::pair<std::string, const char*> cases[] = {
      {header + line("POS 4.2"), ""},
      {header + line("one") + line("two") + line("three"), "two"},
      {header + line("caf\xE9  ") + line("two"), "caf\xC3\xA9"},
      {header + line("one") + line("two") + "no line feed", "one"},
      {"a\nb\n", ""},
      {"", ""},
  };
  for (const auto& [text, message] : cases) {
    testing::WriteFile(dir.File("VersionPOS.003"), text);
    EXPECT_EQ(ReadLastLogLine(dir.File("VersionPOS.003")), message) << text;
  }
  EXPECT_EQ(ReadLastLogLine(dir.File("missing")), "");
  EXPECT_EQ(ReadLastLogLine(""), "");
  EXPECT_EQ(ReadLastLogLine(dir.path()), "");
}

TEST(TextUtilities, SystemErrorTexts) {
  EXPECT_EQ(GetSystemErrorText(ENOENT), "No such file or directory");
  EXPECT_EQ(GetSystemErrorText(99999), "");
}

}  // namespace
}  // namespace zov::quorvane
