// The shared helpers, the Soundex code and score, the file finder's listing
// and the lock-file hold (also across processes), as tables of cases.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <fstream>

#include <gtest/gtest.h>

#include "platform/com/test_support.h"
#include "wirrow/util/file_finder.h"
#include "wirrow/util/soundex.h"
#include "wirrow/util/text_helpers.h"

namespace zov {
namespace {

using testing::TempDir;

TEST(TextHelpers, MonthNumber) {
  const std::pair<const char*, int> cases[] = {{"jan", 1}, {"JAN", 1}, {"Feb", 2}, {"dec", 12}, {"sEp", 9},
                                               {"January", 0}, {"", 0}, {"Ja", 0}, {"Jan ", 0}};
  for (const auto& [text, month] : cases) EXPECT_EQ(MonthNumber(text), month) << text;
}

TEST(TextHelpers, NextToken) {
  struct Case {
    const char* text;
    const char* token;
    const char* rest;
  };
  const Case cases[] = {
      {"  ab cd", "ab", " cd"}, {"ab", "ab", ""}, {"\t \t", "", ""}, {"", "", ""}, {"a\tb", "a", "\tb"},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    EXPECT_EQ(NextToken(text, " \t"), c.token) << c.text;
    EXPECT_EQ(text, c.rest) << c.text;
  }
  // Walking a listing line token by token.
  std::string line = "-rw-r--r--  1 u  g  3526 Apr 18  2025 .bashrc";
  std::vector<std::string> tokens;
  for (std::string t = NextToken(line, " "); !t.empty(); t = NextToken(line, " ")) tokens.push_back(t);
  EXPECT_EQ(tokens.size(), 9u);
  EXPECT_EQ(MonthNumber(tokens[5]), 4);
}

TEST(TextHelpers, WildcardMatch) {
  struct Case {
    const char* text;
    const char* pattern;
    int match;
  };
  const Case cases[] = {
      {"x.txt", "*.txt", 1}, {"X.TXT", "*.txt", 0}, {"ab", "a?", 1},     {"a", "a?", 0},
      {"", "", 1},           {"", "*", 1},          {"anything", "*", 1}, {"abc", "a**c", 1},
      {"abc", "abc", 1},     {"abcd", "abc", 0},    {"ab", "abc", 0},     {"abcabc", "*bc", 1},
      {"a.b.c", "*.*", 1},   {"abc", "*.*", 0},     {"xaybzc", "x*y*c", 1}, {"xaybz", "x*y*c", 0},
      {"aXbXc", "a*X*c", 1}, {"ac", "a*?c", 0},     {"abc", "a*?c", 1},   {"abc", "?*", 1},
      {"", "?*", 0},         {"abab", "*ab*ab", 1}, {"ab", "*ab*ab", 0},  {"ba", "a*", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(WildcardMatch(c.text, c.pattern), c.match) << c.text << " ~ " << c.pattern;
  EXPECT_EQ(WildcardMatch("X.TXT", "*.txt", true), 1);
  EXPECT_EQ(WildcardMatch("READ.ME", "read.m?", true), 1);
}

TEST(TextHelpers, SystemMessageText) {
  EXPECT_EQ(SystemMessageText(18), "There are no more files.");
  EXPECT_EQ(SystemMessageText(12002), "The operation timed out.");
  EXPECT_EQ(SystemMessageText(2), "No such file or directory");
  EXPECT_EQ(SystemMessageText(32), "Broken pipe");
  EXPECT_EQ(SystemMessageText(0), "");
  EXPECT_EQ(SystemMessageText(-5), "");
  EXPECT_EQ(SystemMessageText(99999), "");
  EXPECT_EQ(LocalPath("C:\\LOGS\\a.log"), "C:/LOGS/a.log");
}

TEST(Soundex, Codes) {
  const std::pair<const char*, const char*> cases[] = {
      {"Tractor", "T623 "}, {"Rapid", "R13  "}, {"Bee", "B    "}, {"Pfennig", "P152 "}, {"Mississippi", "M21  "},
      {"1st", ""},          {"", ""},           {"tractor", "T623 "}, {"Ashcraft", "A261 "}, {"Lee-Smith", "L    "},
  };
  for (const auto& [text, code] : cases) EXPECT_EQ(SoundexCode(text), code) << text;
  EXPECT_EQ(SoundexCode("Ashcraft").size(), 5u);
  EXPECT_EQ(SoundexWordCodes("red apple"), (std::vector<std::string>{"R3   ", "A14  "}));
  EXPECT_EQ(SoundexWordCodes(" 1 x"), (std::vector<std::string>{"", "X    "}));
}

TEST(Soundex, Scores) {
  struct Case {
    const char* a;
    const char* b;
    double score;
  };
  const Case cases[] = {
      {"red apple", "red apple", 1.5}, {"apple red", "red apple", 1.0}, {"rad appel", "red apple", 1.5},
      {"", "", 1.5},                   {"red", "blue", 0.0},            {"red", "red apple", 2 * 1.5 / 3},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(SoundexScore(SoundexWordCodes(c.a), SoundexWordCodes(c.b)), c.score, 1e-12) << c.a << " / " << c.b;
  EXPECT_EQ(SoundexScore({}, {}), 0.0);
}

TEST(FileFinder, MasksFoldersAndOrder) {
  TempDir dir;
  for (const char* name : {"b.log", "A.LOG", "a.log", "c.txt", "Z.Log"}) std::ofstream(dir.File(name)) << "x";
  mkdir(dir.File("sub.log").c_str(), 0755);
  const std::string p = dir.path() + "/";
  // Mask matched ignoring case, names as on disk, bytewise order (upper case first).
  EXPECT_EQ(FindMatchingFiles(p + "*.LOG"),
            (std::vector<std::string>{p + "A.LOG", p + "Z.Log", p + "a.log", p + "b.log", p + "sub.log"}));
  EXPECT_EQ(FindMatchingFiles(p + "*"), (std::vector<std::string>{p + ".", p + "..", p + "A.LOG", p + "Z.Log",
                                                                    p + "a.log", p + "b.log", p + "c.txt",
                                                                    p + "sub.log"}));
  EXPECT_EQ(FindMatchingFiles(p + "*.*"), FindMatchingFiles(p + "*"));
  EXPECT_EQ(FindMatchingFiles(p + "?.TXT"), (std::vector<std::string>{p + "c.txt"}));
  // A Windows-style mask: the prefix kept as given, the folder opened with "/".
  const std::string windows = dir.path() + "\\";
  EXPECT_EQ(FindMatchingFiles(windows + "c.*"), (std::vector<std::string>{windows + "c.txt"}));
  EXPECT_TRUE(FindMatchingFiles(p + "missing/*").empty());
  EXPECT_TRUE(FindMatchingFiles(p + "*.none").empty());
  EXPECT_TRUE(FindMatchingFiles(p).empty());
  EXPECT_TRUE(FindMatchingFiles("").empty());
}

TEST(LockFileHoldTest, OneHolderAtATimeAndTheFileGoesOnRelease) {
  TempDir dir;
  const std::string path = dir.File("run.lck");
  LockFileHold first, second;
  EXPECT_FALSE(first.Release());
  EXPECT_TRUE(first.Take(path));
  EXPECT_TRUE(first.Take(path)) << "a second Lock of the holder keeps the lock";
  EXPECT_FALSE(second.Take(path));
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // Another process cannot take it either.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    LockFileHold other;
    _exit(other.Take(path) ? 1 : 0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  EXPECT_TRUE(first.Release());
  EXPECT_NE(access(path.c_str(), F_OK), 0) << "the lock file stays after Unlock";
  EXPECT_TRUE(second.Take(path));
  EXPECT_FALSE(first.Take(dir.File("missing/x.lck")));
  EXPECT_FALSE(first.Take(""));
  EXPECT_FALSE(first.Take(dir.path())) << "a folder is no lock file";
}

TEST(LockFileHoldTest, AHolderKilledByASignalLetsGo) {
  TempDir dir;
  const std::string path = dir.File("run.lck");
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    LockFileHold hold;
    if (!hold.Take(path)) _exit(1);
    (void)!write(fds[1], "x", 1);
    pause();
    _exit(0);
  }
  char c;
  ASSERT_EQ(read(fds[0], &c, 1), 1);
  LockFileHold mine;
  EXPECT_FALSE(mine.Take(path));
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  EXPECT_TRUE(mine.Take(path));
  close(fds[0]);
  close(fds[1]);
}

}  // namespace
}  // namespace zov
