// The per-connection statement cache: lending, second copies, eviction.
#include "platform/dao/statement.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>

#include "platform/dao/dao_error.h"

namespace zov::dao {
namespace {

class StatementCacheTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(sqlite3_open(":memory:", &db_), SQLITE_OK); }
  void TearDown() override { sqlite3_close(db_); }
  sqlite3* db_ = nullptr;
};

TEST_F(StatementCacheTest, ReturnsTheSameStatementOnlyWhenItIsFree) {
  StatementCache cache(db_, 4);
  sqlite3_stmt* first = nullptr;
  {
    Statement a = cache.Acquire("SELECT 1");
    first = a.get();
    Statement b = cache.Acquire("SELECT 1");  // the first is lent out: a second one
    EXPECT_NE(a.get(), b.get());
    EXPECT_EQ(cache.leased(), 2u);
  }
  Statement again = cache.Acquire("SELECT 1");
  EXPECT_EQ(again.get(), first);  // reused, not prepared again
  EXPECT_EQ(cache.leased(), 1u);
}

TEST_F(StatementCacheTest, EvictsTheLeastRecentlyUsedButNeverALease) {
  StatementCache cache(db_, 2);
  Statement held = cache.Acquire("SELECT 0");
  for (int i = 1; i <= 10; ++i) {
    Statement s = cache.Acquire("SELECT " + std::to_string(i));
    ASSERT_TRUE(s.Step());
    EXPECT_EQ(sqlite3_column_int(s.get(), 0), i);
  }
  ASSERT_TRUE(held.Step());
  EXPECT_EQ(sqlite3_column_int(held.get(), 0), 0);
  cache.Clear();
  held.Release();
  EXPECT_EQ(cache.leased(), 0u);
}

TEST_F(StatementCacheTest, RefusesBadTextAndSecondStatements) {
  StatementCache cache(db_);
  EXPECT_THROW(cache.Acquire("SELEC 1"), DaoException);
  EXPECT_THROW(cache.Acquire("SELECT 1; SELECT 2"), DaoException);
  EXPECT_THROW(cache.Acquire("   "), DaoException);
  Statement ok = cache.Acquire("SELECT 1;");
  EXPECT_TRUE(ok.Step());
}

}  // namespace
}  // namespace zov::dao
