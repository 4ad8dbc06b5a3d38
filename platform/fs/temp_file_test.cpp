// Temporary files and folders, files opened to replace, files replaced
// whole: what is left behind, links never followed, the modes the files get.
#include "platform/fs/temp_file.h"

#include <errno.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <fstream>
#include <sstream>

#include "platform/com/test_support.h"

namespace zov::fs {
namespace {

using zov::testing::TempDir;

std::string ReadAll(const std::string& path) {
  std::stringstream text;
  text << std::ifstream(path).rdbuf();
  return text.str();
}

unsigned ModeOf(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Points TMPDIR at a folder for the scope.
class ScopedTmpDir {
 public:
  explicit ScopedTmpDir(const std::string& dir) {
    if (const char* old = getenv("TMPDIR")) old_ = old;
    setenv("TMPDIR", dir.c_str(), 1);
  }
  ~ScopedTmpDir() {
    if (old_)
      setenv("TMPDIR", old_->c_str(), 1);
    else
      unsetenv("TMPDIR");
  }

 private:
  std::optional<std::string> old_;
};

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

}  // namespace
}  // namespace zov::fs
