// New files: refused over an entry or a link (dangling, to a file), the
// file left whole or not at all.
#include "platform/fs/new_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/com/test_support.h"

namespace zov::fs {
namespace {

using zov::testing::TempDir;

TEST(NewFile, NewFilesAreNeverMadeThroughALinkOrOverAnEntry) {
  TempDir dir;
  auto ReadWholeFile = [](const std::string& path) {
    std::stringstream text;
    text << std::ifstream(path).rdbuf();
    return text.str();
  };
  ASSERT_EQ(symlink(dir.File("target").c_str(), dir.File("dangling").c_str()), 0);
  std::ofstream(dir.File("kept")) << "old";
  ASSERT_EQ(symlink(dir.File("kept").c_str(), dir.File("to-kept").c_str()), 0);
  auto fill = [](int fd) { return WriteAllBytes(fd, "new", 3); };
  for (const char* name : {"dangling", "kept", "to-kept"}) {
    errno = 0;
    EXPECT_EQ(CreateNewFile(dir.File(name)), -1) << name;
    EXPECT_EQ(errno, EEXIST) << name;
    EXPECT_EQ(WriteNewFile(dir.File(name), fill), strerror(EEXIST)) << name;
  }
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(dir.File("target"))));
  EXPECT_EQ(ReadWholeFile(dir.File("kept")), "old");
  EXPECT_TRUE(std::filesystem::is_symlink(dir.File("dangling"))) << "what was refused stays";

  EXPECT_EQ(WriteNewFile(dir.File("fresh"), fill, 0600), "");
  EXPECT_EQ(ReadWholeFile(dir.File("fresh")), "new");
  EXPECT_EQ(std::filesystem::status(dir.File("fresh")).permissions(), std::filesystem::perms(0600));
  // A fill that fails leaves nothing behind.
  EXPECT_EQ(WriteNewFile(dir.File("failed"), [](int) { errno = ENOSPC; return false; }), strerror(ENOSPC));
  EXPECT_FALSE(std::filesystem::exists(dir.File("failed")));
  EXPECT_EQ(WriteNewFile(dir.File("no-folder/x"), fill), strerror(ENOENT));
}

}  // namespace
}  // namespace zov::fs
