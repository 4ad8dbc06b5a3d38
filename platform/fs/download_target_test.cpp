// The local file of a download: the old copy stays until the commit and
// nothing is left beside it; the modes a new or replaced file gets; what is
// replaced, what is copied into in place, what is written through and what
// is refused, as plain users in shared folders too; names refused at once.
#include "platform/fs/download_target.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <vector>

#include "platform/com/test_support.h"
#include "platform/fs/fs_test_support.h"

namespace zov::fs {
namespace {

using testing::FifoReader;
using testing::NamesStarting;
using testing::ReadAll;
using testing::ScopedTmpDir;
using zov::testing::TempDir;

mode_t EntryModeOf(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 ? st.st_mode : 0;
}

TEST(DownloadTarget, ReplacesOnlyAtTheCommitWithTheModesACreateGives) {
  TempDir dir;
  const mode_t mask = umask(002);
  struct Case {
    const char* what;
    mode_t createMode;
    mode_t mode;  // after the commit
  } cases[] = {
      {"missing", 0666, 0664}, {"missing", 0644, 0644}, {"link", 0644, 0644},
      {"regular", 0666, 0600}, {"regular", 0644, 0600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.what) + " " + std::to_string(c.createMode));
    const std::string path = dir.File("data"), aside = dir.File("aside");
    std::filesystem::remove(path);
    std::ofstream(aside) << "theirs";
    if (std::string(c.what) == "regular") {
      std::ofstream(path) << "old";
      ASSERT_EQ(chmod(path.c_str(), 0600), 0);
    } else if (std::string(c.what) == "link") {
      ASSERT_EQ(symlink(aside.c_str(), path.c_str()), 0);
    }
    const std::vector<std::string> before = NamesStarting(dir.path());
    {
      DownloadTarget dropped(path, c.createMode);
      ASSERT_GE(dropped.fd(), 0);
      ASSERT_EQ(write(dropped.fd(), "part", 4), 4);
    }
    EXPECT_EQ(NamesStarting(dir.path()), before) << "an uncommitted download leaves nothing";
    EXPECT_EQ(ReadAll(path), std::string(c.what) == "missing" ? "" : std::string(c.what) == "link" ? "theirs" : "old");
    DownloadTarget out(path, c.createMode);
    ASSERT_GE(out.fd(), 0);
    ASSERT_EQ(write(out.fd(), "new", 3), 3);
    EXPECT_EQ(out.Commit(), 0);
    EXPECT_EQ(ReadAll(path), "new");
    EXPECT_EQ(EntryModeOf(path), S_IFREG | c.mode);
    EXPECT_EQ(ReadAll(aside), "theirs") << "written through the link";
  }
  umask(mask);

  // A device is written in place; a folder is refused.
  DownloadTarget device("/dev/null", 0644);
  ASSERT_GE(device.fd(), 0);
  EXPECT_EQ(write(device.fd(), "x", 1), 1);
  EXPECT_EQ(device.Commit(), 0);
  EXPECT_TRUE(S_ISCHR(EntryModeOf("/dev/null")));
  errno = 0;
  DownloadTarget folder(dir.path());
  EXPECT_LT(folder.fd(), 0);
  EXPECT_EQ(errno, EISDIR);
  EXPECT_EQ(NamesStarting(dir.path()), (std::vector<std::string>{"aside", "data"}));
}


TEST(DownloadTarget, PipesDevicesAndDescriptorLinksAreWrittenThrough) {
  TempDir dir;
  // A link to a FIFO (a shell's named pipe): the bytes go to its reader, as
  // they come, and the link stays.
  for (const bool atOffsets : {false, true}) {
    SCOPED_TRACE(atOffsets ? "written at offsets" : "written in order");
    const std::string fifo = dir.File(atOffsets ? "fifo2" : "fifo1"), link = fifo + "-link";
    FifoReader reader(fifo);
    ASSERT_TRUE(reader.ok());
    ASSERT_EQ(symlink(fifo.c_str(), link.c_str()), 0);
    DownloadTarget out(link, 0666, atOffsets);
    ASSERT_GE(out.fd(), 0) << strerror(errno);
    if (atOffsets) {
      // A writer at offsets gets a file that can seek; the pipe gets the
      // bytes in order at the commit.
      ASSERT_EQ(pwrite(out.fd(), "def", 3, 3), 3);
      ASSERT_EQ(pwrite(out.fd(), "abc", 3, 0), 3);
    } else {
      ASSERT_EQ(write(out.fd(), "abcdef", 6), 6);
    }
    EXPECT_EQ(out.Commit(), 0);
    EXPECT_EQ(reader.Text(), "abcdef");
    EXPECT_TRUE(S_ISLNK(EntryModeOf(link)));
    EXPECT_TRUE(S_ISFIFO(EntryModeOf(fifo)));
  }

  // /dev/fd/N of a pipe (a shell's >(...)): written through.
  {
    FifoReader reader(dir.File("fifo3"));
    const int pipeEnd = open(dir.File("fifo3").c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(pipeEnd, 0);
    {
      DownloadTarget out("/dev/fd/" + std::to_string(pipeEnd));
      ASSERT_GE(out.fd(), 0) << strerror(errno);
      ASSERT_EQ(write(out.fd(), "piped", 5), 5);
      EXPECT_EQ(out.Commit(), 0);
    }
    close(pipeEnd);
    EXPECT_EQ(reader.Text(), "piped");
  }

  // A link to a descriptor of /proc that stands for a regular file, as
  // /dev/stdout does for a shell's "> out.txt": the file is written in
  // place, the link in front of it stays a link, and nothing is left in
  // the temporary folder.
  ScopedTmpDir tmp(dir.File("tmp"));
  ASSERT_EQ(mkdir(dir.File("tmp").c_str(), 0700), 0);
  std::ofstream(dir.File("out.txt")) << "old text";
  const int stdoutLike = open(dir.File("out.txt").c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(stdoutLike, 0);
  ASSERT_EQ(symlink(("/proc/self/fd/" + std::to_string(stdoutLike)).c_str(), dir.File("stdout").c_str()), 0);
  struct stat before {};
  ASSERT_EQ(stat(dir.File("out.txt").c_str(), &before), 0);
  {
    DownloadTarget dropped(dir.File("stdout"));
    ASSERT_GE(dropped.fd(), 0) << strerror(errno);
    ASSERT_EQ(write(dropped.fd(), "part", 4), 4);
  }
  EXPECT_EQ(ReadAll(dir.File("out.txt")), "old text");
  DownloadTarget out(dir.File("stdout"));
  ASSERT_GE(out.fd(), 0) << strerror(errno);
  ASSERT_EQ(write(out.fd(), "new", 3), 3);
  EXPECT_EQ(NamesStarting(dir.File("tmp")).size(), 1u) << "the copy waits in the temporary folder";
  EXPECT_TRUE(NamesStarting(dir.path(), ".zov").empty());
  EXPECT_EQ(out.Commit(), 0);
  close(stdoutLike);
  EXPECT_EQ(ReadAll(dir.File("out.txt")), "new");
  EXPECT_TRUE(S_ISLNK(EntryModeOf(dir.File("stdout"))));
  struct stat after {};
  ASSERT_EQ(stat(dir.File("out.txt").c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_TRUE(NamesStarting(dir.path(), ".zov").empty());
  EXPECT_TRUE(NamesStarting(dir.File("tmp")).empty());
}

TEST(DownloadTarget, NamesThatCannotBeMadeAreRefusedBeforeAnything) {
  TempDir dir;
  ASSERT_EQ(mkdir(dir.File("folder").c_str(), 0755), 0);
  std::ofstream(dir.File("file")) << "x";
  struct Case {
    std::string path;
    int error;
  } cases[] = {
      {"", ENOENT},
      {dir.File("folder"), EISDIR},
      {dir.File("folder/"), EISDIR},
      {dir.File("new/"), EISDIR},
      {dir.File("missing/data"), ENOENT},
      {dir.File("file/data"), ENOTDIR},
      {dir.File(std::string(256, 'n')), ENAMETOOLONG},
  };
  const std::vector<std::string> before = NamesStarting(dir.path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(DownloadTarget::CheckName(c.path), c.error);
    errno = 0;
    DownloadTarget out(c.path);
    EXPECT_LT(out.fd(), 0);
    EXPECT_EQ(errno, c.error);
    EXPECT_EQ(out.Commit(), EBADF);
  }
  EXPECT_EQ(NamesStarting(dir.path()), before) << "nothing made, not even a hidden file";
  EXPECT_EQ(NamesStarting(dir.File("folder")), std::vector<std::string>{});
  EXPECT_EQ(DownloadTarget::CheckName(dir.File(std::string(255, 'n'))), 0);
  EXPECT_EQ(DownloadTarget::CheckName(dir.File("file")), 0);
}

// Who runs a download: this process's own user, or (as root only) another.
struct Runner {
  uid_t uid;
  gid_t gid;
  std::vector<gid_t> groups;
};

// One download of `text` into `path` run as `who` in a child process, its
// temporary folder `tmpdir`: written and committed, or with !commit written
// and dropped as a broken download drops it. 0 when done; the errno of a
// refusal; 250 when the commit failed; 251 when the user could not be
// taken on.
int DownloadAs(const Runner& who, const std::string& path, const std::string& text, bool commit,
               const std::string& tmpdir) {
  auto download = [&] {
    setenv("TMPDIR", tmpdir.c_str(), 1);
    umask(022);
    DownloadTarget out(path);
    if (out.fd() < 0) return errno;
    if (write(out.fd(), text.data(), text.size()) != static_cast<ssize_t>(text.size())) return 253;
    return commit && out.Commit() != 0 ? 250 : 0;
  };
  if (who.uid == geteuid()) {
    const pid_t child = fork();
    if (child == 0) _exit(download());
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  return zov::testing::ExitCodeAsUser(who.uid, who.gid, who.groups, download);
}

TEST(DownloadTarget, ReplacesOnlyWhatReplacingLeavesAsItWasAndCopiesIntoTheRest) {
  // Made as root for plain users: the caller (with a second group of its
  // own), another user, and a group both share. Without root only the cases
  // of the caller's own files run.
  const bool root = geteuid() == 0;
  constexpr uid_t kUser = 64101, kOther = 64102;
  constexpr gid_t kUserGroup = 64101, kOtherGroup = 64102, kShared = 64110, kSecond = 64111;
  const Runner user = root ? Runner{kUser, kUserGroup, {kUserGroup, kShared, kSecond}}
                           : Runner{geteuid(), getegid(), {}};
  const Runner self{geteuid(), getegid(), {}};
  enum Outcome { kReplaced, kInPlace, kRefused };
  struct Case {
    const char* what;
    const char* folder;      // made 0777 unless the setup makes it
    bool needsRoot;          // other owners, or a plain user refused
    const Runner* as;
    std::function<void(const std::string& folder, const std::string& path)> setup;
    Outcome outcome;
    int error = 0;           // of a refusal
  };
  auto file = [](const std::string& path, uid_t uid, gid_t gid, mode_t mode) {
    std::ofstream(path) << "old";
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
    if (uid != geteuid() || gid != getegid()) {
      ASSERT_EQ(chown(path.c_str(), uid, gid), 0);
    }
  };
  const uid_t me = user.uid;
  const gid_t myGroup = user.gid;
  const Case cases[] = {
      {"own file with one name: replaced, mode kept", "own", false, &user,
       [&](auto&, auto& p) { file(p, me, myGroup, 0640); }, kReplaced},
      {"own file of a second group of the caller's: replaced, group kept", "second", true, &user,
       [&](auto&, auto& p) { file(p, kUser, kSecond, 0664); }, kReplaced},
      {"own file that is read-only: refused", "readonly", true, &user,
       [&](auto&, auto& p) { file(p, kUser, kUserGroup, 0444); }, kRefused, EACCES},
      {"another user's file the caller may not write: refused", "theirs", true, &user,
       [&](auto&, auto& p) { file(p, kOther, kOtherGroup, 0644); }, kRefused, EACCES},
      {"another user's writable file: copied into", "other", true, &user,
       [&](auto&, auto& p) { file(p, kOther, kOtherGroup, 0666); }, kInPlace},
      {"a group member's shared file in a shared folder: copied into", "shared", true, &user,
       [&](auto& f, auto& p) {
         ASSERT_EQ(chown(f.c_str(), kOther, kShared), 0);
         ASSERT_EQ(chmod(f.c_str(), 02775), 0);
         file(p, kOther, kShared, 0664);
       },
       kInPlace},
      {"own file with a second name: copied into, both names new", "linked", false, &user,
       [&](auto& f, auto& p) {
         file(p, me, myGroup, 0644);
         ASSERT_EQ(link(p.c_str(), (f + "/second").c_str()), 0);
       },
       kInPlace},
      {"own file in a folder the caller may not write: copied into", "closed", true, &user,
       [&](auto& f, auto& p) {
         file(p, kUser, kUserGroup, 0644);
         ASSERT_EQ(chmod(f.c_str(), 0755), 0);
       },
       kInPlace},
      {"another user's file in a sticky shared folder: copied into", "sticky", true, &user,
       [&](auto& f, auto& p) {
         ASSERT_EQ(chmod(f.c_str(), 01777), 0);
         file(p, kOther, kOtherGroup, 0666);
       },
       kInPlace},
      {"root onto a user's file: copied into, owner kept", "users", true, &self,
       [&](auto&, auto& p) { file(p, kUser, kUserGroup, 0664); }, kInPlace},
  };

  TempDir dir;
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  const std::string tmpdir = dir.File("tmp");
  ASSERT_EQ(mkdir(tmpdir.c_str(), 0777), 0);
  ASSERT_EQ(chmod(tmpdir.c_str(), 01777), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.needsRoot && !root) {
      std::cout << "[  SKIPPED ] " << c.what << ": only root can make a plain user's or another user's file\n";
      continue;
    }
    const std::string folder = dir.File(c.folder), path = folder + "/data";
    ASSERT_EQ(mkdir(folder.c_str(), 0777), 0);
    ASSERT_EQ(chmod(folder.c_str(), 0777), 0);
    c.setup(folder, path);
    struct stat old {};
    ASSERT_EQ(lstat(path.c_str(), &old), 0);
    const std::vector<std::string> entries = NamesStarting(folder);

    // A download that breaks off changes nothing and leaves nothing.
    const int dropped = DownloadAs(*c.as, path, "part", false, tmpdir);
    EXPECT_EQ(dropped, c.outcome == kRefused ? c.error : 0);
    EXPECT_EQ(ReadAll(path), "old");
    EXPECT_EQ(NamesStarting(folder), entries);
    EXPECT_TRUE(NamesStarting(tmpdir).empty());

    const int done = DownloadAs(*c.as, path, "new", true, tmpdir);
    EXPECT_EQ(NamesStarting(folder), entries);
    EXPECT_TRUE(NamesStarting(tmpdir).empty());
    struct stat now {};
    ASSERT_EQ(lstat(path.c_str(), &now), 0);
    EXPECT_TRUE(S_ISREG(now.st_mode));
    EXPECT_EQ(now.st_gid, old.st_gid);
    EXPECT_EQ(now.st_mode, old.st_mode);
    if (c.outcome == kRefused) {
      EXPECT_EQ(done, c.error);
      EXPECT_EQ(ReadAll(path), "old");
      EXPECT_EQ(now.st_ino, old.st_ino);
      continue;
    }
    EXPECT_EQ(done, 0);
    EXPECT_EQ(ReadAll(path), "new");
    EXPECT_EQ(now.st_uid, old.st_uid);
    EXPECT_EQ(now.st_nlink, old.st_nlink);
    if (c.outcome == kReplaced) {
      EXPECT_NE(now.st_ino, old.st_ino);
    } else {
      EXPECT_EQ(now.st_ino, old.st_ino);
    }
    if (old.st_nlink > 1) {
      EXPECT_EQ(ReadAll(folder + "/second"), "new");
    }
  }
}

}  // namespace
}  // namespace zov::fs
