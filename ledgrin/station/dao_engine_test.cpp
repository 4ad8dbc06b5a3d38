// The engine's process-wide use count and the workgroup account settings.
#include "ledgrin/station/dao_engine.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <thread>
#include <vector>

#include "ledgrin/station/drive_override.h"
#include "platform/com/test_support.h"

namespace zov {
namespace {

TEST(DaoEngine, TheLastUseStopsTheEngine) {
  ASSERT_EQ(CurrentDaoEngineState().useCount, 0);
  StartDaoEngine("/srv/a/setup.db", 0x0601);
  StartDaoEngine("C:\\VORN\\SETUP.MDB", 0x0601);
  DaoEngineState state = CurrentDaoEngineState();
  EXPECT_EQ(state.useCount, 2);
  EXPECT_TRUE(state.started);
  EXPECT_EQ(state.moduleVersion, 0x0601);
  EXPECT_EQ(state.systemDb, "C:\\VORN\\VORN.MDW");  // the last start sets it
  TermDaoEngine();
  EXPECT_TRUE(CurrentDaoEngineState().started);
  TermDaoEngine();
  EXPECT_FALSE(CurrentDaoEngineState().started);
  TermDaoEngine();  // nothing held: nothing happens
  EXPECT_EQ(CurrentDaoEngineState().useCount, 0);
}

TEST(DaoEngine, UsesFromManyThreadsBalance) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([t] {
      for (int i = 0; i < 500; ++i) {
        StartDaoEngine("/srv/" + std::to_string(t) + "/setup.db", 0x0601);
        TermDaoEngine();
      }
    });
  for (std::thread& t : threads) t.join();
  DaoEngineState state = CurrentDaoEngineState();
  EXPECT_EQ(state.useCount, 0);
  EXPECT_FALSE(state.started);
}

TEST(DaoEngine, WorkgroupAccountFromFileAndEnvironment) {
  testing::TempDir dir;
  const std::string file = dir.File("ledgrin.conf");
  unsetenv("ZOV_WORKGROUP_USER");
  unsetenv("ZOV_WORKGROUP_PASSWORD");

  WorkgroupAccount account = ReadWorkgroupAccount(file);  // no file: the defaults
  EXPECT_EQ(account.user, "KRAMTE");
  EXPECT_EQ(account.password, "KRAMTE");

  std::ofstream(file) << "# workgroup\n  WorkgroupDefaultUser = clerk \nother=1\n";
  account = ReadWorkgroupAccount(file);
  EXPECT_EQ(account.user, "clerk");
  EXPECT_EQ(account.password, "KRAMTE");

  setenv("ZOV_WORKGROUP_PASSWORD", "s3cret", 1);
  setenv("ZOV_WORKGROUP_USER", "admin", 1);
  account = ReadWorkgroupAccount(file);
  EXPECT_EQ(account.user, "admin");
  EXPECT_EQ(account.password, "s3cret");
  unsetenv("ZOV_WORKGROUP_USER");
  unsetenv("ZOV_WORKGROUP_PASSWORD");
}

// The workgroup file beside the setup database, and a stored path without
// an overrider left as it is.
TEST(DaoEngine, WorkgroupFileAndUnmappedPaths) {
  EXPECT_EQ(WorkgroupPathFor("/srv/vorn/setup.db"), "/srv/vorn/VORN.MDW");
  EXPECT_EQ(ApplyDriveOverride(nullptr, "C:\\x"), "C:\\x");
}

}  // namespace
}  // namespace zov
