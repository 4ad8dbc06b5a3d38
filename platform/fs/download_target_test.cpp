// The local file of a download: the old copy stays until the commit and
// nothing is left beside it; the modes a new or replaced file gets; a link
// replaced, a device written in place, a folder refused.
#include "platform/fs/download_target.h"

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/com/test_support.h"

namespace zov::fs {
namespace {

using zov::testing::TempDir;

std::string TextOf(const std::string& path) {
  std::stringstream text;
  text << std::ifstream(path).rdbuf();
  return text.str();
}

mode_t EntryModeOf(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 ? st.st_mode : 0;
}

std::vector<std::string> EntryNames(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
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
    const std::vector<std::string> before = EntryNames(dir.path());
    {
      DownloadTarget dropped(path, c.createMode);
      ASSERT_GE(dropped.fd(), 0);
      ASSERT_EQ(write(dropped.fd(), "part", 4), 4);
    }
    EXPECT_EQ(EntryNames(dir.path()), before) << "an uncommitted download leaves nothing";
    EXPECT_EQ(TextOf(path), std::string(c.what) == "missing" ? "" : std::string(c.what) == "link" ? "theirs" : "old");
    DownloadTarget out(path, c.createMode);
    ASSERT_GE(out.fd(), 0);
    ASSERT_EQ(write(out.fd(), "new", 3), 3);
    EXPECT_EQ(out.Commit(), 0);
    EXPECT_EQ(TextOf(path), "new");
    EXPECT_EQ(EntryModeOf(path), S_IFREG | c.mode);
    EXPECT_EQ(TextOf(aside), "theirs") << "written through the link";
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
  EXPECT_EQ(EntryNames(dir.path()), (std::vector<std::string>{"aside", "data"}));
}

}  // namespace
}  // namespace zov::fs
