// Names found without regard to case, file existence, wildcards, the rule
// lists' matching, the small file functions and the dates.
#include "quorvane/filesystem/file_info.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/com/test_support.h"
#include "quorvane/filesystem/filesystem_test_support.h"

namespace zov::quorvane {
namespace {

using testing::FixedTimeZone;
using testing::ReadFile;
using testing::WriteFile;

TEST(FileInfoNames, FoundAsTheyAreOnDisk) {
  zov::testing::TempDir dir;
  const std::string folder = dir.path() + "/";
  std::ofstream(dir.File("poll07.exe")) << "x";
  std::ofstream(dir.File("TARNSET.001")) << "x";
  EXPECT_EQ(PathIgnoringCase(folder, "POLL07.EXE"), folder + "poll07.exe");
  EXPECT_EQ(PathIgnoringCase(folder, "TARNSET.001"), folder + "TARNSET.001");
  EXPECT_EQ(PathIgnoringCase(folder, "tarnset.001"), folder + "TARNSET.001");
  EXPECT_EQ(PathIgnoringCase(folder, "POLL08.EXE"), folder + "POLL08.EXE");
  EXPECT_EQ(PathIgnoringCase(folder + "missing/", "A"), folder + "missing/A");
  EXPECT_TRUE(FileExists(folder + "poll07.exe"));
  EXPECT_TRUE(FileExists(dir.path()));
  EXPECT_FALSE(FileExists(folder + "POLL07.EXE"));
  EXPECT_FALSE(FileExists(""));
  EXPECT_TRUE(EqualsIgnoringCase("Poll01.Exe", "POLL01.EXE"));
  EXPECT_FALSE(EqualsIgnoringCase("POLL01.EXE", "POLL01.EX"));
  EXPECT_EQ(AsciiUpper("c:\\vorn\\caf\xC3\xA9"), "C:\\VORN\\CAF\xC3\xA9");
}

TEST(FileInfoNames, Wildcards) {
  struct Case {
    const char* text;
    const char* pattern;
    bool match;
  };
  const Case cases[] = {
      {"abc.txt", "*.TXT", true},  {"a", "?", true},           {"", "?", false},
      {"", "*", true},             {"abc.txt", "abc", false},  {"abc.txt", "a*c*t", true},
      {"SALES.101", "SALES.*", true}, {"SALES", "SALES.*", false}, {"ab", "a**b", true},
      {"aXbXc", "a*b*c", true},    {"aXbXd", "a*b*c", false},
  };
  for (const Case& c : cases) EXPECT_EQ(MatchWildcard(c.text, c.pattern), c.match) << c.text << " " << c.pattern;
  // Long texts against many stars end without a blow-up.
  EXPECT_FALSE(MatchWildcard(std::string(100000, 'a'), "*a*a*a*b"));
  EXPECT_EQ(FindWildcard("AB?.*"), 2);
  EXPECT_EQ(FindWildcard("ABC"), -1);
  EXPECT_TRUE(HasLowerCase("ABc"));
  EXPECT_FALSE(HasLowerCase("AB1.\xC3\xA9"));
}

FileInfo Rule(const char* name, const char* directory) {
  FileInfo rule;
  rule.name = name;
  rule.directory = directory;
  return rule;
}

FileInfo Entry(const char* directory, const char* name) {
  FileInfo entry;
  entry.directory = directory;
  entry.name = name;
  return entry;
}

TEST(FileInfoList, TheFirstRuleWhoseNameFitsDecides) {
  const FileInfoList rules{Rule("SALES.101", "A\\"), Rule("SALES.101", "B\\"), Rule("*.OLD", "ARCHIVE\\"),
                           Rule("*.LCK", "")};
  struct Case {
    const char* directory;
    const char* name;
    bool match;
  };
  const Case cases[] = {
      {"/srv/poller/A/", "sales.101", true},
      // Only the first rule of that name is looked at.
      {"/srv/poller/B/", "SALES.101", false},
      // Rule paths are written with "\": on a "/" file system they match too.
      {"/srv/poller/DATA/archive/", "X.OLD", true},
      {"SITES/101/ARCHIVE/", "X.OLD", true},
      {"/srv/poller/DATA/", "X.OLD", false},
      {"/anywhere/", "POLL.LCK", true},
      {"/srv/", "OTHER", false},
  };
  for (const Case& c : cases) EXPECT_EQ(rules.Matches(Entry(c.directory, c.name)), c.match) << c.directory << c.name;
  EXPECT_FALSE(FileInfoList().Matches(Entry("/", "X")));
}

TEST(FileInfoFiles, AppendCopyAndSize) {
  zov::testing::TempDir dir;
  const std::string binary("a\0b\0\0c", 6);
  WriteFile(dir.File("new"), binary);
  WriteFile(dir.File("old"), "old");
  EXPECT_TRUE(AppendFile(dir.File("old"), dir.File("new")));
  EXPECT_EQ(ReadFile(dir.File("old")), "old" + binary);
  EXPECT_TRUE(AppendFile(dir.File("made"), dir.File("new")));  // a missing destination is made
  EXPECT_EQ(ReadFile(dir.File("made")), binary);
  EXPECT_FALSE(AppendFile(dir.File("old"), dir.File("missing")));
  EXPECT_FALSE(AppendFile(dir.File("no/such/folder"), dir.File("new")));
  EXPECT_EQ(GetFileSizeByName(dir.File("old")), 9u);
  EXPECT_EQ(GetFileSizeByName(dir.File("missing")), 0u);
  EXPECT_EQ(GetFileSizeByName(dir.path()), 0u);
}

TEST(FileInfoDates, LocalAndUtcWithTheZonesRules) {
  FixedTimeZone zone("America/New_York");
  // 15 January 2026 12:00 local is 17:00 UTC; 15 July is 16:00 UTC.
  const DateTime winter = OleDateFromFields(2026, 1, 15, 12, 0, 0);
  const DateTime summer = OleDateFromFields(2026, 7, 15, 12, 0, 0);
  EXPECT_DOUBLE_EQ(LocalToUtc(winter).value, OleDateFromFields(2026, 1, 15, 17, 0, 0).value);
  EXPECT_DOUBLE_EQ(LocalToUtc(summer).value, OleDateFromFields(2026, 7, 15, 16, 0, 0).value);
  EXPECT_DOUBLE_EQ(UtcToLocal(LocalToUtc(summer)).value, summer.value);
  EXPECT_EQ(LocalToUtc({0.0, DateTimeStatus::kInvalid}).status, DateTimeStatus::kInvalid);
  EXPECT_EQ(OleDateFromFields(-1, -1, -1, -1, -1, -1).status, DateTimeStatus::kInvalid);
  EXPECT_EQ(OleDateFromFields(2026, 2, 30, 0, 0, 0).status, DateTimeStatus::kInvalid);
  // The clock of the tests.
  SetTimeSource([] { return time_t{1767225600}; });  // 1 January 2026 00:00 UTC
  EXPECT_DOUBLE_EQ(GetCurrentUtcDateTime().value, OleDateFromFields(2026, 1, 1, 0, 0, 0).value);
  EXPECT_DOUBLE_EQ(GetCurrentDateTime().value, OleDateFromFields(2025, 12, 31, 19, 0, 0).value);
  SetTimeSource(nullptr);
  time_t back = 0;
  ASSERT_TRUE(UnixFromOleDate(OleDateFromUnix(1767225600), &back));
  EXPECT_EQ(back, 1767225600);
}

}  // namespace
}  // namespace zov::quorvane
