// SynchronizeDirectory between two real folders: what is sent and what is
// not, lower-case twins, the purges, a failed transfer in a subdirectory,
// cancel, and link loops.
#include "quorvane/engine/synchronize_directory.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "quorvane/engine/engine_test_support.h"
#include "quorvane/filesystem/local_file_system.h"

namespace zov::quorvane {
namespace {

using testing::HasLine;
using testing::ReadFile;
using testing::SetModified;
using testing::WriteFile;

constexpr time_t kDay = 86400;

FileInfo DirectoryRule(const char* name, const char* directory) {
  FileInfo rule;
  rule.name = name;
  rule.directory = directory;
  return rule;
}

class DirectorySync : public ::testing::Test {
 protected:
  void SetUp() override {
    mkdir(Src("").c_str(), 0755);
    mkdir(Dst("").c_str(), 0755);
    call_.source = &source_;
    call_.sourceDirectory = Src("");
    call_.destination = &destination_;
    call_.destinationDirectory = Dst("");
    destination_.SetKeptCaseRoot(Dst(""));
  }
  std::string Src(const std::string& name) const { return dir_.path() + "/src/" + name; }
  std::string Dst(const std::string& name) const { return dir_.path() + "/dst/" + name; }
  // A source file and its modification time.
  void Source(const std::string& name, const std::string& bytes, time_t modified) {
    WriteFile(Src(name), bytes);
    SetModified(Src(name), modified);
  }

  zov::testing::TempDir dir_;
  testing::KeptSinks sinks_;
  LocalWinFileSystem source_, destination_;
  DirectorySynchronization call_;
  const time_t now_ = time(nullptr);
};

TEST_F(DirectorySync, OnlyChangedFilesGo) {
  struct Case {
    const char* name;
    const char* destinationBytes;  // null: not there
    time_t destinationShift;
    bool onlyChanged;
    bool sent;
  };
  const Case cases[] = {
      {"NEW.DAT", nullptr, 0, true, true},      {"SAME.DAT", "12345", 0, true, false},
      {"SIZE.DAT", "1234", 0, true, true},      {"LATER.DAT", "12345", 2, true, true},
      {"ALWAYS.DAT", "12345", 0, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Source(c.name, "12345", now_ - kDay);
    if (c.destinationBytes) {
      WriteFile(Dst(c.name), c.destinationBytes);
      SetModified(Dst(c.name), now_ - kDay + c.destinationShift);
    }
    DirectorySynchronization call = call_;
    call.mask = c.name;
    call.onlyChanged = c.onlyChanged;
    EXPECT_EQ(SynchronizeDirectory(call), c.sent ? 1 : 0);
    EXPECT_EQ(ReadFile(Dst(c.name)), c.sent ? "12345" : c.destinationBytes);
  }
  EXPECT_TRUE(HasLine(sinks_.status.lines, Src("") + "SAME.DAT already up to date."));
}

TEST_F(DirectorySync, DatesAndHours) {
  const DateTime base = OleDateFromFields(2026, 3, 1, 12, 0, 0);
  const auto at = [&](double seconds) { return DateTime{base.value + seconds / 86400.0, DateTimeStatus::kValid}; };
  EXPECT_TRUE(SameDateTime(base, at(0.4)));
  EXPECT_FALSE(SameDateTime(base, at(0.6)));
  EXPECT_TRUE(SameDateTime({0, DateTimeStatus::kNull}, {1, DateTimeStatus::kNull}));
  EXPECT_FALSE(SameDateTime(base, {base.value, DateTimeStatus::kInvalid}));
  struct Case {
    double seconds;
    bool oneHour;
  };
  const Case cases[] = {{3600, true}, {-3600, true}, {3601, false}, {3599.6, true}, {7200, false}, {0, false},
                        {90000, false}};
  for (const Case& c : cases) EXPECT_EQ(DifferByOneHour(at(c.seconds), base), c.oneHour) << c.seconds;
}

TEST_F(DirectorySync, NamesTheRunNeverTakesAndTheRulesKeepBack) {
  Source(".hidden", "h", now_);
  Source("POLL.LCK", "l", now_);
  Source("SETUP.101", "new setup", now_);
  WriteFile(Dst("SETUP.101"), "site's own setup");
  Source("SETUP.102", "setup", now_);
  FileInfoList excluded{DirectoryRule("*.LCK", "")};
  FileInfoList never{DirectoryRule("SETUP.*", "")};
  DirectorySynchronization call = call_;
  call.excluded = &excluded;
  call.neverOverwrite = &never;
  EXPECT_EQ(SynchronizeDirectory(call), 1);
  EXPECT_FALSE(FileExists(Dst(".hidden")));
  EXPECT_FALSE(FileExists(Dst("POLL.LCK")));
  EXPECT_EQ(ReadFile(Dst("SETUP.101")), "site's own setup");
  EXPECT_EQ(ReadFile(Dst("SETUP.102")), "setup");
  // With hidden names taken, "." and ".." are still no entries: the parent
  // is not copied into itself.
  call.includeHidden = true;
  EXPECT_EQ(SynchronizeDirectory(call), 1);
  EXPECT_EQ(ReadFile(Dst(".HIDDEN")), "h");
  EXPECT_FALSE(FileExists(Dst("SRC")));
  EXPECT_TRUE(sinks_.error.lines.empty());
}

TEST_F(DirectorySync, LowerCaseTwinsAreRepaired) {
  Source("ab.txt", "new", now_);
  WriteFile(Dst("ab.txt"), "old");
  mkdir(Src("Sub").c_str(), 0755);
  Source("Sub/in.txt", "inside", now_);
  mkdir(Dst("Sub").c_str(), 0755);
  EXPECT_EQ(SynchronizeDirectory(call_), 2);
  EXPECT_TRUE(HasLine(sinks_.logScreen.lines, "Deleting lower case filename " + Dst("ab.txt") + "."));
  EXPECT_EQ(ReadFile(Dst("AB.TXT")), "new");
  EXPECT_FALSE(FileExists(Dst("ab.txt")));
  // The lower-case folder is moved aside (an error: the run ends with 1).
  EXPECT_TRUE(FileExists(Dst("Sub_old_lower_case")));
  EXPECT_EQ(ReadFile(Dst("SUB/IN.TXT")), "inside");
  EXPECT_TRUE(HasLine(sinks_.error.lines,
                      "Found a lower case version (" + Dst("Sub") + ") of the directory " + Dst("SUB/") +
                          " on the server.  Renaming old lower case directory to " + Dst("Sub_old_lower_case") +
                          " so we don't have a conflict when looking at directories using Windows File Sharing."));
  EXPECT_TRUE(HasLine(sinks_.status.lines, "Going into directory " + Src("Sub") + "."));
}

TEST_F(DirectorySync, OldFilesArePurgedOnBothSides) {
  mkdir(Src("archive").c_str(), 0755);
  Source("archive/LAST.OLD", "sent", now_ - 5 * kDay);
  Source("archive/STALE.OLD", "not sent", now_ - 31 * kDay);
  Source("KEPT.OLD", "outside ARCHIVE", now_ - 31 * kDay);
  mkdir(Dst("ARCHIVE").c_str(), 0755);
  WriteFile(Dst("ARCHIVE/GONE.OLD"), "purged");
  SetModified(Dst("ARCHIVE/GONE.OLD"), now_ - 31 * kDay);
  // Folders of equal size and time are not gone into: these differ.
  SetModified(Dst("ARCHIVE"), now_ - 2 * kDay);
  // Written with "\" in the rule file, as purge rules are handed out.
  FileInfoList purge{DirectoryRule("*.OLD", "ARCHIVE\\")};
  DirectorySynchronization call = call_;
  call.purge = &purge;
  call.sourceKeepDays = 30;
  call.destinationKeepDays = 10;
  EXPECT_EQ(SynchronizeDirectory(call), 2);  // KEPT.OLD, ARCHIVE/LAST.OLD
  EXPECT_EQ(ReadFile(Dst("ARCHIVE/LAST.OLD")), "sent");
  EXPECT_FALSE(FileExists(Dst("ARCHIVE/STALE.OLD")));
  EXPECT_FALSE(FileExists(Dst("ARCHIVE/GONE.OLD")));
  EXPECT_TRUE(HasLine(sinks_.logScreen.lines, "Purged " + Dst("ARCHIVE/GONE.OLD") + "."));
  // At the source, looked at and then purged when older than its keep days.
  EXPECT_FALSE(FileExists(Src("archive/STALE.OLD")));
  EXPECT_TRUE(FileExists(Src("archive/LAST.OLD")));
  EXPECT_TRUE(FileExists(Src("KEPT.OLD")));

  FileInfo undated = DirectoryRule("X.OLD", "");
  undated.dateTime.status = DateTimeStatus::kInvalid;
  FileInfoList everything{DirectoryRule("*", "")};
  EXPECT_FALSE(IsPurgeDue(undated, &everything, 0, GetCurrentDateTime()));
  EXPECT_FALSE(IsPurgeDue(DirectoryRule("X.OLD", ""), &everything, -1, GetCurrentDateTime()));
  EXPECT_FALSE(IsPurgeDue(DirectoryRule("X.OLD", ""), nullptr, 0, GetCurrentDateTime()));
  EXPECT_TRUE(IsPurgeDue(DirectoryRule("X.OLD", ""), &everything, 0, GetCurrentDateTime()));
}

TEST_F(DirectorySync, AFailedTransferEndsItsDirectoryOnly) {
  mkdir(Src("Sub").c_str(), 0755);
  Source("Sub/A-GONE", "a", now_);
  // A folder in the way: the copy cannot be put in its place.
  mkdir(Dst("SUB").c_str(), 0755);
  mkdir(Dst("SUB/A-GONE").c_str(), 0755);
  Source("Sub/B.TXT", "b", now_);
  Source("Z.TXT", "z", now_);
  DirectorySynchronization call = call_;
  call.overwriteExisting = true;
  call.onlyChanged = false;
  call.retries = 0;
  EXPECT_EQ(SynchronizeDirectory(call), 1);
  EXPECT_FALSE(FileExists(Dst("SUB/B.TXT")));
  EXPECT_EQ(ReadFile(Dst("Z.TXT")), "z");
  EXPECT_TRUE(HasLine(sinks_.error.lines, "Aborting file transfer."));
  EXPECT_TRUE(HasLine(sinks_.error.lines, "Unable to transfer " + Src("Sub/A-GONE") + " to " + Dst("SUB/A-GONE") +
                                              ". Is a directory"))
      << ::testing::PrintToString(sinks_.error.lines);
}

// Cancels once the first entry is done.
class CancelAfterOne : public TransferProgress {
 public:
  void PumpMessages() override {
    if (Done() >= 1) Cancel();
  }
};

TEST_F(DirectorySync, CancelStopsAfterTheEntryUnderWay) {
  for (const char* name : {"A", "B", "C"}) Source(name, name, now_);
  CancelAfterOne progress;
  DirectorySynchronization call = call_;
  call.dialog = &progress;
  EXPECT_EQ(SynchronizeDirectory(call), 1);
  EXPECT_TRUE(FileExists(Dst("A")));
  EXPECT_FALSE(FileExists(Dst("B")));
  EXPECT_EQ(progress.Listed(), 3);
  EXPECT_EQ(progress.Done(), 1);
}

TEST_F(DirectorySync, DeletedAfterTransferAndLinkLoops) {
  Source("COPIED.DAT", "c", now_);
  Source("SKIPPED.TXT", "s", now_);
  mkdir(Src("deeper").c_str(), 0755);
  ASSERT_EQ(symlink("..", Src("deeper/loop").c_str()), 0);
  DirectorySynchronization call = call_;
  call.mask = "*";
  call.deleteAfterTransfer = true;
  FileInfoList excluded{DirectoryRule("*.TXT", "")};
  call.excluded = &excluded;
  std::vector<std::string> transferred;
  call.transferred = &transferred;
  EXPECT_EQ(SynchronizeDirectory(call), 1);
  EXPECT_FALSE(FileExists(Src("COPIED.DAT")));
  EXPECT_TRUE(FileExists(Src("SKIPPED.TXT")));
  EXPECT_EQ(transferred, std::vector<std::string>{Src("COPIED.DAT")});
  // The link back to the source is not followed.
  EXPECT_TRUE(FileExists(Dst("DEEPER")));
  EXPECT_FALSE(FileExists(Dst("DEEPER/LOOP")));
  EXPECT_TRUE(HasLine(sinks_.logScreen.lines, "Skipped " + Src("deeper/") + "loop: a link."));
}

}  // namespace
}  // namespace zov::quorvane
