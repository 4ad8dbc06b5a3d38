// Names found without regard to case, and file existence.
#include "quorvane/filesystem/file_info.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/com/test_support.h"

namespace zov::quorvane {
namespace {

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

}  // namespace
}  // namespace zov::quorvane
