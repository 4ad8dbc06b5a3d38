// Local folders and shares as file systems, and what the engine does on any
// two file systems (transfer with retries, directory paths, lower-case
// twins), on real folders.
#include "quorvane/filesystem/local_file_system.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "quorvane/filesystem/filesystem_test_support.h"

namespace zov::quorvane {
namespace {

using testing::FixedTimeZone;
using testing::KeptReports;
using testing::ReadFile;
using testing::SetModified;
using testing::WriteFile;

class LocalFolders : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return dir_.path() + "/" + name; }
  time_t Modified(const std::string& name) const {
    struct stat st {};
    stat(Path(name).c_str(), &st);
    return st.st_mtime;
  }
  zov::testing::TempDir dir_;
};

TEST_F(LocalFolders, ListingsHoldEveryNameWithUtcDates) {
  mkdir(Path("data").c_str(), 0755);
  mkdir(Path("data/Sub").c_str(), 0755);
  WriteFile(Path("data/Sales.101"), "12345");
  WriteFile(Path("data/.hidden"), "");
  SetModified(Path("data/Sales.101"), 1767225600);  // 1 January 2026 00:00:00 UTC
  LocalWinFileSystem fs;
  DirFileList list;
  ASSERT_TRUE(fs.ListDirectory(list, Path("data/"), "*", true));
  // "." and ".." are listed as the directory holds them; the engine never
  // takes them.
  EXPECT_EQ(list.size(), 5u);
  EXPECT_TRUE(list.Lookup(".") && list.Lookup(".."));
  const FileInfo* sales = list.Lookup("Sales.101");
  ASSERT_NE(sales, nullptr);
  EXPECT_EQ(sales->directory, Path("data/"));
  EXPECT_EQ(sales->size, 5);
  EXPECT_FALSE(sales->isDirectory);
  EXPECT_DOUBLE_EQ(sales->dateTime.value, OleDateFromFields(2026, 1, 1, 0, 0, 0).value);
  EXPECT_TRUE(list.Lookup("Sub")->isDirectory);
  EXPECT_EQ(list.Lookup("Sub")->size, 0);
  // Masks fit names ignoring case; the folder itself is found ignoring case.
  ASSERT_TRUE(fs.ListDirectory(list, Path("DATA/"), "SALES.*", true));
  EXPECT_EQ(list.size(), 1u);
  EXPECT_EQ(list.directory, Path("DATA/"));
  EXPECT_FALSE(fs.ListDirectory(list, Path("missing/"), "*", true));
  EXPECT_TRUE(list.empty());
}

TEST_F(LocalFolders, NamesAreFoundIgnoringCaseAndMadeAsGiven) {
  mkdir(Path("Poller").c_str(), 0755);
  WriteFile(Path("Poller/prices.101"), "old");
  WriteFile(Path("new"), "new");
  LocalWinFileSystem fs;
  EXPECT_TRUE(fs.GetFile(Path("POLLER/PRICES.101"), Path("copy")));
  EXPECT_EQ(ReadFile(Path("copy")), "old");
  // A copy's destination is made as named, in the folder found ignoring case.
  EXPECT_TRUE(fs.PutFile(Path("new"), Path("POLLER/PRICES.101")));
  EXPECT_EQ(ReadFile(Path("Poller/PRICES.101")), "new");
  EXPECT_EQ(ReadFile(Path("Poller/prices.101")), "old");
  EXPECT_TRUE(fs.DeleteFile(Path("poller/PRICES.101")));
  EXPECT_FALSE(FileExists(Path("Poller/PRICES.101")));
  EXPECT_TRUE(FileExists(Path("Poller/prices.101")));
  EXPECT_TRUE(fs.MakeDirectory(Path("POLLER/Sub")));
  EXPECT_TRUE(FileExists(Path("Poller/Sub")));
  // A rename never replaces what is there.
  WriteFile(Path("Poller/a"), "a");
  WriteFile(Path("Poller/b"), "b");
  EXPECT_FALSE(fs.RenameFile(Path("Poller/a"), Path("Poller/b")));
  EXPECT_TRUE(fs.RenameFile(Path("Poller/a"), Path("Poller/c")));
  EXPECT_EQ(ReadFile(Path("Poller/b")), "b");
  // A failed copy says why.
  EXPECT_FALSE(fs.GetFile(Path("Poller/missing"), Path("copy2")));
  EXPECT_EQ(fs.GetLastErrorText(), "No such file or directory");
}

// A link planted under a file's name, at either end of a copy, is never
// followed: the listing leaves it out with a log line, a copy from it fails,
// and a copy onto it replaces the link, not the file it points to.
TEST_F(LocalFolders, LinksAreNeverFollowed) {
  mkdir(Path("poller").c_str(), 0755);
  WriteFile(Path("outside"), "private");
  chmod(Path("outside").c_str(), 0600);
  ASSERT_EQ(symlink(Path("outside").c_str(), Path("poller/PRICES.101").c_str()), 0);
  ASSERT_EQ(symlink(Path("outside").c_str(), Path("poller/SALES.101").c_str()), 0);
  ASSERT_EQ(mkfifo(Path("poller/pipe").c_str(), 0644), 0);
  WriteFile(Path("server"), "from the server");
  LocalWinFileSystem fs;
  KeptReports reports;
  DirFileList list;
  EXPECT_TRUE(fs.ListDirectory(list, Path("poller/"), "*", true));
  EXPECT_EQ(list.size(), 2u);  // "." and ".."
  std::vector<std::string> logged = reports.Of(ReportSink::kLogScreen);
  std::sort(logged.begin(), logged.end());
  EXPECT_EQ(logged, (std::vector<std::string>{"Skipped " + Path("poller/PRICES.101") + ": a link.",
                                              "Skipped " + Path("poller/SALES.101") + ": a link.",
                                              "Skipped " + Path("poller/pipe") + ": neither a file nor a folder."}));
  EXPECT_TRUE(reports.Of(ReportSink::kError).empty());

  EXPECT_FALSE(fs.GetFile(Path("poller/SALES.101"), Path("copy")));
  EXPECT_FALSE(FileExists(Path("copy")));
  EXPECT_FALSE(fs.GetFile(Path("poller/pipe"), Path("copy")));

  ASSERT_TRUE(fs.PutFile(Path("server"), Path("poller/PRICES.101")));
  EXPECT_EQ(ReadFile(Path("outside")), "private");
  struct stat st {};
  ASSERT_EQ(lstat(Path("poller/PRICES.101").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(ReadFile(Path("poller/PRICES.101")), "from the server");
}

// A copy is written beside its destination and renamed into place: one that
// fails part way leaves the old file whole and no temporary file behind. A
// new file takes the umask's mode, a replaced one keeps its own.
TEST_F(LocalFolders, CopiesReplaceTheirDestinationWhole) {
  mkdir(Path("poller").c_str(), 0755);
  WriteFile(Path("poller/ITEMS.101"), "the old items");
  chmod(Path("poller/ITEMS.101").c_str(), 0640);
  SetModified(Path("poller/ITEMS.101"), 1767225600);
  LocalWinFileSystem fs;
  // A regular file whose reading fails at once.
  EXPECT_FALSE(fs.PutFile("/proc/self/mem", Path("poller/ITEMS.101")));
  EXPECT_FALSE(fs.GetLastErrorText().empty());
  EXPECT_EQ(ReadFile(Path("poller/ITEMS.101")), "the old items");
  EXPECT_EQ(Modified("poller/ITEMS.101"), 1767225600);
  DirFileList list;
  fs.ListDirectory(list, Path("poller/"), "*", true);
  EXPECT_EQ(list.size(), 3u);

  WriteFile(Path("new"), "the new items");
  ASSERT_TRUE(fs.PutFile(Path("new"), Path("poller/ITEMS.101")));
  EXPECT_EQ(ReadFile(Path("poller/ITEMS.101")), "the new items");
  struct stat st {};
  stat(Path("poller/ITEMS.101").c_str(), &st);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  const mode_t previous = umask(027);
  ASSERT_TRUE(fs.PutFile(Path("new"), Path("poller/FRESH.101")));
  umask(previous);
  stat(Path("poller/FRESH.101").c_str(), &st);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  fs.ListDirectory(list, Path("poller/"), "*", true);
  EXPECT_EQ(list.size(), 4u);

  // A destination with a second name is copied into, not replaced: both
  // names hold the new bytes and the source's time.
  ASSERT_EQ(link(Path("poller/ITEMS.101").c_str(), Path("ITEMS.bak").c_str()), 0);
  WriteFile(Path("newer"), "the newer items");
  SetModified(Path("newer"), 1767312000);
  ASSERT_TRUE(fs.PutFile(Path("newer"), Path("poller/ITEMS.101"))) << fs.GetLastErrorText();
  EXPECT_EQ(ReadFile(Path("ITEMS.bak")), "the newer items");
  EXPECT_EQ(Modified("poller/ITEMS.101"), 1767312000);
  EXPECT_EQ(Modified("ITEMS.bak"), 1767312000);
}

TEST_F(LocalFolders, DatesAreSetAsLocalTime) {
  FixedTimeZone zone("America/New_York");
  WriteFile(Path("f"), "x");
  SetModified(Path("f"), 1000);
  LocalWinFileSystem fs;
  // 1 January 2026 00:00 taken as New York time is 05:00 UTC.
  fs.SetFileDateTimeIn(Path(""), "f", OleDateFromFields(2026, 1, 1, 0, 0, 0));
  EXPECT_EQ(Modified("f"), 1767225600 + 5 * 3600);
  fs.SetFileDateTime(Path("f"), {0.0, DateTimeStatus::kInvalid});
  EXPECT_EQ(Modified("f"), 1767225600 + 5 * 3600);
}

TEST_F(LocalFolders, SharesAreMountedFolders) {
  setenv("ZOV_SHARE_ROOT", Path("shares/").c_str(), 1);
  struct Case {
    const char* path;
    const char* machine;
    std::string local;
  };
  const Case cases[] = {
      {"\\\\SERVER\\SHARE\\DIR\\", "\\\\SERVER", Path("shares/SERVER/SHARE/DIR/")},
      {"//SERVER/SHARE/DIR/", "//SERVER", Path("shares/SERVER/SHARE/DIR/")},
      {"\\\\SERVER", "\\\\SERVER", Path("shares/SERVER")},
      {"/srv/poller/", "", "/srv/poller/"},
      {"C:\\DIR\\", "", "C:\\DIR\\"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GetShareMachine(c.path), c.machine) << c.path;
    EXPECT_EQ(LocalPathOfShare(c.path), c.local) << c.path;
  }
  LocalWinFileSystem fs;
  fs.SetShareMachine("\\\\SERVER");
  EXPECT_FALSE(fs.Connect());
  EXPECT_EQ(fs.GetLastErrorText(), "Unable to establish network connection.  Error 2.  No such file or directory");
  EXPECT_FALSE(WaitForShareMachine("\\\\SERVER", 0, 1000));
  mkdir(Path("shares").c_str(), 0755);
  mkdir(Path("shares/SERVER").c_str(), 0755);
  EXPECT_TRUE(fs.Connect());
  EXPECT_TRUE(WaitForShareMachine("\\\\SERVER", 1, 1000));
  LocalWinFileSystem plain;
  EXPECT_TRUE(plain.Connect());
  unsetenv("ZOV_SHARE_ROOT");
}

TEST_F(LocalFolders, TransfersRetryAndReport) {
  WriteFile(Path("source"), "12345");
  SetModified(Path("source"), 1767225600);
  mkdir(Path("to").c_str(), 0755);
  WriteFile(Path("blocked"), "a file where a folder should be");
  LocalWinFileSystem from, to;
  FileInfo entry;
  entry.directory = Path("");
  entry.name = "source";
  entry.size = 5;
  struct Case {
    std::string destination;
    int retries;
    bool ok;
    size_t errors;
    std::vector<std::string> retryLines;
  };
  const Case cases[] = {
      {Path("to/"), 2, true, 0, {}},
      {Path("blocked/"), 2, false, 3, {"Retry 1 of 2...", "Retry 2 of 2..."}},
      {Path("blocked/"), 0, false, 1, {}},
  };
  for (const Case& c : cases) {
    KeptReports reports;
    EXPECT_EQ(FileSystem::TransferFile(from, entry, to, c.destination, false, c.retries), c.ok) << c.destination;
    const std::vector<std::string> errors = reports.Of(ReportSink::kError);
    ASSERT_EQ(errors.size(), c.errors);
    for (const std::string& e : errors)
      EXPECT_EQ(e, "Unable to transfer " + Path("source") + " to " + c.destination + "source. Not a directory");
    std::vector<std::string> retries;
    for (const std::string& line : reports.Of(ReportSink::kLogScreen))
      if (line.rfind("Retry", 0) == 0) retries.push_back(line);
    EXPECT_EQ(retries, c.retryLines);
    const std::vector<std::string> status = reports.Of(ReportSink::kStatus);
    ASSERT_EQ(status.size(), 2u);
    EXPECT_EQ(status[0], "Transferring file " + Path("source") + " to " + c.destination + "source....");
    EXPECT_EQ(status[1], "");
  }
  // Between two local folders the copy keeps the date itself.
  EXPECT_EQ(ReadFile(Path("to/source")), "12345");
  EXPECT_EQ(Modified("to/source"), 1767225600);
}

// Records the folders it is asked to make.
class RecordingFolders : public LocalWinFileSystem {
 public:
  bool MakeDirectory(const std::string& path) override {
    made.push_back(path);
    return LocalWinFileSystem::MakeDirectory(path);
  }
  std::vector<std::string> made;
};

TEST_F(LocalFolders, DirectoryPathsAndNames) {
  mkdir(Path("A").c_str(), 0755);
  RecordingFolders fs;
  EXPECT_TRUE(MakeDirectoryPath(fs, Path("A/B/C")));
  const std::string root = Path("");
  // The whole path, then every prefix up to a separator, then the whole
  // path again.
  ASSERT_GE(fs.made.size(), 4u);
  EXPECT_EQ(fs.made.front(), Path("A/B/C"));
  EXPECT_EQ(fs.made[fs.made.size() - 3], Path("A/"));
  EXPECT_EQ(fs.made[fs.made.size() - 2], Path("A/B/"));
  EXPECT_EQ(fs.made.back(), Path("A/B/C"));
  EXPECT_TRUE(FileExists(Path("A/B/C")));
  // A path without a separator after its first character is tried once.
  WriteFile(Path("x"), "a file of that name");
  char here[4096];
  ASSERT_NE(getcwd(here, sizeof here), nullptr);
  ASSERT_EQ(chdir(dir_.path().c_str()), 0);
  RecordingFolders bare;
  EXPECT_FALSE(MakeDirectoryPath(bare, "x"));
  EXPECT_EQ(bare.made.size(), 1u);
  ASSERT_EQ(chdir(here), 0);

  std::string path;
  fs.AddTrailingSeparator(path);
  EXPECT_EQ(path, "");
  path = "/a/";
  fs.AddTrailingSeparator(path);
  EXPECT_EQ(path, "/a/");
  path = "/a";
  fs.AddTrailingSeparator(path);
  EXPECT_EQ(path, "/a/");

  fs.SetKeptCaseRoot("/srv/poller/");
  EXPECT_EQ(fs.UpperCaseBelowRoot("/srv/poller/import/prices.101"), "/srv/poller/IMPORT/PRICES.101");
  EXPECT_EQ(fs.UpperCaseBelowRoot("/elsewhere/x"), "/ELSEWHERE/X");

  DirFileList list;
  for (const char* name : {"AB.TXT", "ab.txt", "CD.TXT"}) {
    FileInfo e;
    e.name = name;
    list.SetAt(e);
  }
  EXPECT_EQ(FindLowerCaseVariant(list, "AB.TXT"), "ab.txt");
  EXPECT_EQ(FindLowerCaseVariant(list, "CD.TXT"), "");
}

}  // namespace
}  // namespace zov::quorvane
