// Temporary files and folders, files opened to replace, files replaced
// whole, files that appear whole under a free name: what is left behind,
// links never followed, the modes the files get; and the folders of a
// process that was killed, removed by the next.
#include "platform/fs/temp_file.h"

#include <errno.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <fstream>
#include <vector>

#include "platform/com/test_support.h"
#include "platform/fs/fs_test_support.h"

namespace zov::fs {
namespace {

using testing::NamesStarting;
using testing::ReadAll;
using testing::ScopedTmpDir;
using zov::testing::TempDir;

unsigned ModeOf(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

TEST(TempFiles, MadePrivateInTmpdirAndRemovedWithTheirOwner) {
  TempDir dir;
  ScopedTmpDir tmp(dir.path());
  EXPECT_EQ(TempDirectory(), dir.path() + "/");
  std::string file, kept, folder;
  {
    TempFile temp("AD");
    ASSERT_TRUE(temp.ok());
    file = temp.path();
    EXPECT_EQ(file.rfind(dir.path() + "/AD", 0), 0u) << file;
    EXPECT_EQ(ModeOf(file), 0600u);
    TempFile other("AD", dir.path());
    kept = other.Keep();
    TempFolder made("IM");
    ASSERT_TRUE(made.ok());
    folder = made.path();
    EXPECT_EQ(folder.back(), '/');
    EXPECT_EQ(ModeOf(folder), 0700u);
    std::ofstream(folder + "inside") << "x";
  }
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_TRUE(std::filesystem::exists(kept)) << "a kept file stays";
  EXPECT_FALSE(std::filesystem::exists(folder)) << "a folder goes with its contents";
  EXPECT_FALSE(TempFile("X", dir.File("missing")).ok());
}

TEST(OpenToReplace, TruncatesAFileAndRefusesALink) {
  TempDir dir;
  std::ofstream(dir.File("old")) << "old text";
  ASSERT_EQ(symlink(dir.File("old").c_str(), dir.File("link").c_str()), 0);
  errno = 0;
  EXPECT_EQ(OpenToReplace(dir.File("link"), 0644), -1);
  EXPECT_EQ(errno, ELOOP);
  EXPECT_EQ(ReadAll(dir.File("old")), "old text");

  int fd = OpenToReplace(dir.File("old"), 0644);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(write(fd, "new", 3), 3);
  close(fd);
  EXPECT_EQ(ReadAll(dir.File("old")), "new");
  fd = OpenToReplace(dir.File("made"), 0600);
  ASSERT_GE(fd, 0);
  close(fd);
  EXPECT_EQ(ModeOf(dir.File("made")), 0600u);
}

TEST(ReplacementFile, ReplacesWholeOrLeavesTheOldFile) {
  TempDir dir;
  const std::string path = dir.File("data");
  std::ofstream(path) << "old";
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  {
    ReplacementFile out(path);
    ASSERT_GE(out.fd(), 0);
    ASSERT_EQ(write(out.fd(), "new", 3), 3);
    EXPECT_EQ(ReadAll(path), "old") << "nothing shows before the commit";
    EXPECT_EQ(out.Commit(), 0);
  }
  EXPECT_EQ(ReadAll(path), "new");
  EXPECT_EQ(ModeOf(path), 0640u) << "the replaced file's bits are kept";

  {
    ReplacementFile dropped(path);
    ASSERT_GE(dropped.fd(), 0);
    ASSERT_EQ(write(dropped.fd(), "lost", 4), 4);
  }
  EXPECT_EQ(ReadAll(path), "new");

  // A given mode is set exactly, whatever the umask; the data reach the disk.
  const mode_t old = umask(077);
  {
    ReplacementFile exact(path, 0644);
    umask(old);
    ASSERT_GE(exact.fd(), 0);
    EXPECT_EQ(exact.Commit(true), 0);
  }
  EXPECT_EQ(ModeOf(path), 0644u);

  // A link is replaced, never written through.
  std::ofstream(dir.File("target")) << "theirs";
  ASSERT_EQ(symlink(dir.File("target").c_str(), dir.File("link").c_str()), 0);
  {
    ReplacementFile over(dir.File("link"));
    ASSERT_GE(over.fd(), 0);
    ASSERT_EQ(write(over.fd(), "mine", 4), 4);
    EXPECT_EQ(over.Commit(), 0);
  }
  EXPECT_EQ(ReadAll(dir.File("target")), "theirs");
  EXPECT_FALSE(std::filesystem::is_symlink(dir.File("link")));

  // A folder in the way: the rename fails and no temporary file stays.
  ASSERT_EQ(mkdir(dir.File("folder").c_str(), 0755), 0);
  {
    ReplacementFile blocked(dir.File("folder"));
    ASSERT_GE(blocked.fd(), 0);
    EXPECT_EQ(blocked.Commit(), EISDIR);
  }
  ReplacementFile nowhere(dir.File("no/such/file"));
  EXPECT_LT(nowhere.fd(), 0);
  int entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.path()))
    entries += e.path().filename().string().rfind(".zovcopy", 0) == 0;
  EXPECT_EQ(entries, 0);
}

TEST(PendingFile, AppearsWholeAndOnlyUnderANameNoEntryHas) {
  TempDir dir;
  const std::string path = dir.File("SALES.DAT");
  const mode_t old = umask(022);
  PendingFile out(path, 0640);
  umask(old);
  ASSERT_GE(out.fd(), 0);
  ASSERT_EQ(write(out.fd(), "whole", 5), 5);
  EXPECT_EQ(NamesStarting(dir.path(), "S"), std::vector<std::string>{}) << "no data name while it is written";
  ASSERT_EQ(NamesStarting(dir.path(), ".zovnew-").size(), 1u);

  // Whatever has a name keeps it: a file, links (dangling, to a file), a folder.
  std::ofstream(dir.File("theirs")) << "theirs";
  const struct {
    const char* name;
    int (*plant)(const std::string& at, const std::string& theirs);
  } taken[] = {
      {"file", [](const std::string& at, const std::string&) { return std::ofstream(at) << "old" ? 0 : -1; }},
      {"dangling", [](const std::string& at, const std::string&) { return symlink("nowhere", at.c_str()); }},
      {"link", [](const std::string& at, const std::string& theirs) { return symlink(theirs.c_str(), at.c_str()); }},
      {"folder", [](const std::string& at, const std::string&) { return mkdir(at.c_str(), 0755); }},
  };
  for (const auto& t : taken) {
    ASSERT_EQ(t.plant(dir.File(t.name), dir.File("theirs")), 0) << t.name;
    EXPECT_EQ(out.Publish(dir.File(t.name)), EEXIST) << t.name;
  }
  EXPECT_EQ(ReadAll(dir.File("file")), "old");
  EXPECT_EQ(ReadAll(dir.File("theirs")), "theirs");
  EXPECT_FALSE(std::filesystem::exists(dir.File("nowhere")));

  EXPECT_EQ(out.Publish(path), 0);
  EXPECT_EQ(ReadAll(path), "whole");
  EXPECT_EQ(ModeOf(path), 0640u);
  EXPECT_EQ(out.Publish(dir.File("again")), EBADF) << "published once";
  EXPECT_EQ(NamesStarting(dir.path(), ".zov"), std::vector<std::string>{});

  // Not published: nothing stays. No folder: nothing is made.
  {
    PendingFile dropped(dir.File("LOST.DAT"));
    ASSERT_GE(dropped.fd(), 0);
    ASSERT_EQ(write(dropped.fd(), "lost", 4), 4);
  }
  EXPECT_EQ(NamesStarting(dir.path(), ".zov"), std::vector<std::string>{});
  EXPECT_FALSE(std::filesystem::exists(dir.File("LOST.DAT")));
  errno = 0;
  PendingFile nowhere(dir.File("no/such/file"));
  EXPECT_LT(nowhere.fd(), 0);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(nowhere.Publish(dir.File("x")), EBADF);
}

TEST(ProcessTempFolders, TheFoldersOfAKilledProcessGoAndNoOthers) {
  TempDir dir;
  ScopedTmpDir tmp(dir.path());
  const std::string own = MakeProcessTempFolder("zt-");
  ASSERT_FALSE(own.empty());
  // "zt-<pid namespace>-<pid>-XXXXXX/"
  const std::string name = own.substr(dir.path().size() + 1);
  const std::string ns = name.substr(3, name.find('-', 3) - 3);
  ASSERT_NE(ns, "0") << "the pid namespace is readable here";
  EXPECT_EQ(name.rfind("zt-" + ns + "-" + std::to_string(getpid()) + "-", 0), 0u) << own;
  EXPECT_EQ(name.size(), 3 + ns.size() + 1 + std::to_string(getpid()).size() + 1 + 6 + 1) << own;
  EXPECT_EQ(ModeOf(own), S_ISVTX | 0700u) << "made marked as being filled";

  // A process killed while its folder holds a file.
  const zov::testing::ChildReport child = zov::testing::RunChild([](const auto& tell) {
    const std::string made = MakeProcessTempFolder("zt-");
    std::ofstream(made + "SALES.DAT") << "copy";
    tell(made);
    kill(getpid(), SIGKILL);
    return 0;
  });
  ASSERT_TRUE(child.Killed());
  ASSERT_FALSE(child.text.empty());
  const std::string killed = child.text;
  ASSERT_TRUE(std::filesystem::exists(killed + "SALES.DAT"));

  // What stays: marked folders of other shapes of the name, of another
  // namespace, of a live process (pid 1); a folder of the dead process that
  // was kept (its mark cleared: its files were handed over); a file and a
  // link under a dead process's name.
  const std::string dead = std::to_string(child.pid);
  ASSERT_EQ(mkdir(dir.File("elsewhere").c_str(), 0700), 0);
  std::ofstream(dir.File("elsewhere/kept")) << "kept";
  const std::string kept[] = {"zt-Ab3dE9",
                              "zt-" + ns + "-" + dead + "-toolong",
                              "zt-1-" + dead + "-Ab3dE9",
                              "zt-" + ns + "-1-Ab3dE9",
                              "zt-" + ns + "-0-Ab3dE9",
                              "zt--" + dead + "-Ab3dE9"};
  for (const std::string& k : kept) ASSERT_EQ(mkdir(dir.File(k).c_str(), S_ISVTX | 0700), 0) << k;
  ASSERT_EQ(mkdir(dir.File("zt-" + ns + "-" + dead + "-Kept01").c_str(), S_ISVTX | 0700), 0);
  std::ofstream(dir.File("zt-" + ns + "-" + dead + "-Kept01/invoice.dat")) << "handed over";
  EXPECT_EQ(KeepProcessTempFolder(dir.File("zt-" + ns + "-" + dead + "-Kept01")), 0);
  std::ofstream(dir.File("zt-" + ns + "-" + dead + "-File01")) << "a file";
  ASSERT_EQ(symlink(dir.File("elsewhere").c_str(), dir.File("zt-" + ns + "-" + dead + "-Link01").c_str()), 0);
  const std::vector<std::string> before = NamesStarting(dir.path(), "zt-");

  EXPECT_EQ(RemoveTempFoldersOfEndedProcesses("zt-"), 1u);
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(killed)));
  std::vector<std::string> expected;
  for (const std::string& b : before)
    if (dir.File(b) + "/" != killed) expected.push_back(b);
  EXPECT_EQ(NamesStarting(dir.path(), "zt-"), expected);
  EXPECT_EQ(ReadAll(dir.File("elsewhere/kept")), "kept");
  EXPECT_EQ(RemoveTempFoldersOfEndedProcesses("zt-"), 0u);
}

}  // namespace
}  // namespace zov::fs
