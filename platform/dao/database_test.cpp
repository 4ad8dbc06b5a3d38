// Opening databases, action SQL and transactions.
#include "platform/dao/database.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "platform/dao/dao_test_support.h"

namespace zov::dao::testing {
namespace {

using DatabaseTest = DaoTest;

TEST_F(DatabaseTest, OpenFailuresCarryJetNumbers) {
  { std::ofstream(Path("text.db")) << "This is a text file, not a database, and it is long enough to tell.\n"; }
  { std::ofstream(Path("empty.db")); }
  ::mkdir(Path("folder.db").c_str(), 0700);
  struct Case {
    std::string path;
    long jet;
  };
  const Case cases[] = {
      {Path("missing.db"), kJetCannotOpen},
      {Path("folder.db"), kJetCannotOpen},
      {Path("text.db"), kJetNotADatabase},
      {Path("empty.db"), kJetNotADatabase},
  };
  for (const Case& c : cases) {
    try {
      Database db(c.path);
      ADD_FAILURE() << c.path << " opened";
    } catch (const DaoException& e) {
      EXPECT_EQ(e.jetError(), c.jet) << c.path;
      EXPECT_NE(std::string(e.what()), "") << c.path;
      EXPECT_EQ(e.scode(), static_cast<SCODE>(0x800A0000u | c.jet));
    }
  }
}

TEST_F(DatabaseTest, UnreadableFileIsRefused) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
  Make().reset();
  ::chmod(Path().c_str(), 0);
  EXPECT_EQ(JetErrorOf([&] { Database db(Path()); }), kJetFileNoPermission);
}

TEST_F(DatabaseTest, OpensInWalModeWithDoubleQuotesAsNames) {
  auto db = Make();
  EXPECT_EQ(Scalar(*db, "PRAGMA journal_mode"), "wal");
  // A double-quoted word that is no column must fail, not become text.
  sqlite3_stmt* stmt = nullptr;
  EXPECT_NE(sqlite3_prepare_v2(db->Handle(), "SELECT * FROM t_items WHERE code = \"data\"", -1, &stmt, nullptr),
            SQLITE_OK);
  sqlite3_finalize(stmt);
}

TEST_F(DatabaseTest, ExclusiveOpenKeepsOthersOut) {
  Make().reset();
  OpenOptions exclusive;
  exclusive.exclusive = true;
  Database first(Path(), exclusive);
  OpenOptions quick;
  quick.busyTimeoutMs = 50;
  EXPECT_EQ(JetErrorOf([&] { Database second(Path(), quick); }), kJetCannotOpenExclusive);
  first.Close();
  EXPECT_EQ(JetErrorOf([&] { Database second(Path(), quick); }), 0);
}

TEST_F(DatabaseTest, ExecuteBindsParametersAndCountsRows) {
  auto db = Make();
  AddItem(*db, "A1", "apple", 5);
  AddItem(*db, "B2", "banana", 7);
  std::vector<Variant> params{V(10L), V("b2")};
  EXPECT_EQ(db->Execute("UPDATE t_items SET qty = ? WHERE code = ?", params), 1);
  EXPECT_EQ(db->RecordsAffected(), 1);
  EXPECT_EQ(Scalar(*db, "SELECT qty FROM t_items WHERE code = 'B2'"), "10");
  EXPECT_EQ(db->Execute("DELETE FROM t_items"), 2);
}

TEST_F(DatabaseTest, ExecuteFailures) {
  auto db = Make();
  AddItem(*db, "A1", "apple", 5);
  struct Case {
    const char* sql;
    long jet;
  };
  const Case cases[] = {
      {"SELECT * FROM t_items", kJetSelectInExecute},
      {"INSERT INTO t_items (code) VALUES ('A1')", kJetDuplicateKey},
      {"INSERT INTO t_items (name) VALUES ('no code')", kJetRequiredNull},
      {"DELETE FROM t_nothing", kJetTableNotFound},
  };
  for (const Case& c : cases) EXPECT_EQ(JetErrorOf([&] { db->Execute(c.sql); }), c.jet) << c.sql;
}

TEST_F(DatabaseTest, NestedRollbackUndoesOnlyItsLevel) {
  auto db = Make();
  db->BeginTrans();
  AddItem(*db, "OUT", "outer", 1);
  db->BeginTrans();
  AddItem(*db, "IN", "inner", 2);
  EXPECT_EQ(db->TransactionDepth(), 2);
  db->Rollback();
  EXPECT_EQ(Scalar(*db, "SELECT count(*) FROM t_items"), "1");
  db->BeginTrans();
  AddItem(*db, "IN2", "kept", 3);
  db->CommitTrans();
  db->CommitTrans();
  EXPECT_EQ(db->TransactionDepth(), 0);
  db->Close();

  Database again(Path());
  EXPECT_EQ(Scalar(again, "SELECT group_concat(code, ',') FROM (SELECT code FROM t_items ORDER BY code)"), "IN2,OUT");
}

TEST_F(DatabaseTest, OuterRollbackUndoesEverything) {
  auto db = Make();
  db->BeginTrans();
  db->BeginTrans();
  AddItem(*db, "X", "x", 1);
  db->CommitTrans();
  db->Rollback();
  EXPECT_EQ(Scalar(*db, "SELECT count(*) FROM t_items"), "0");
  EXPECT_EQ(JetErrorOf([&] { db->CommitTrans(); }), kJetNoTransaction);
  EXPECT_EQ(JetErrorOf([&] { db->Rollback(); }), kJetNoTransaction);
}

TEST_F(DatabaseTest, ClosingTheDatabaseClosesItsRecordsets) {
  auto db = Make();
  AddItem(*db, "A", "a", 1);
  auto rs = db->OpenRecordset("t_items");
  db->BeginTrans();
  AddItem(*db, "B", "b", 1);
  db->Close();
  EXPECT_FALSE(rs->IsOpen());
  EXPECT_EQ(JetErrorOf([&] { rs->MoveNext(); }), kJetObjectClosed);
  EXPECT_EQ(JetErrorOf([&] { db->Execute("DELETE FROM t_items"); }), kJetObjectClosed);
  Database again(Path());
  EXPECT_EQ(Scalar(again, "SELECT count(*) FROM t_items"), "1");  // the open transaction was rolled back
}

TEST_F(DatabaseTest, ReadOnlyDatabaseRefusesWrites) {
  Make().reset();
  OpenOptions readOnly;
  readOnly.readOnly = true;
  Database db(Path(), readOnly);
  EXPECT_EQ(JetErrorOf([&] { db.Execute("DELETE FROM t_items"); }), kJetNotUpdatable);
  auto rs = db.OpenRecordset("t_items");
  EXPECT_FALSE(rs->Updatable());
  EXPECT_EQ(JetErrorOf([&] { rs->AddNew(); }), kJetNotUpdatable);
}

TEST_F(DatabaseTest, HasTable) {
  auto db = Make();
  EXPECT_TRUE(db->HasTable("T_ITEMS"));
  EXPECT_FALSE(db->HasTable("t_nothing"));
}

}  // namespace
}  // namespace zov::dao::testing
