// Empty databases from schema scripts and the column type convention.
#include "platform/dao/schema.h"

#include <filesystem>
#include <fstream>

#include "platform/dao/dao_test_support.h"

namespace zov::dao::testing {
namespace {

using SchemaTest = DaoTest;

TEST_F(SchemaTest, MakesADatabaseFromAScriptFile) {
  { std::ofstream(Path("schema.sql")) << kSchema; }
  CreateDatabaseFromSchema(Path(), Path("schema.sql"));
  Database db(Path());
  EXPECT_TRUE(db.HasTable("t_settings"));
  EXPECT_EQ(Scalar(db, "PRAGMA journal_mode"), "wal");
  EXPECT_FALSE(std::filesystem::exists(Path() + ".building-" + std::to_string(::getpid())));
}

TEST_F(SchemaTest, Failures) {
  Make().reset();
  EXPECT_EQ(JetErrorOf([&] { CreateDatabaseFromSql(Path(), kSchema); }), kJetDatabaseExists);
  EXPECT_EQ(JetErrorOf([&] { CreateDatabaseFromSchema(Path("new.db"), Path("missing.sql")); }), kJetCannotOpen);
  EXPECT_NE(JetErrorOf([&] { CreateDatabaseFromSql(Path("bad.db"), "CREATE TABLE ("); }), 0);
  EXPECT_FALSE(std::filesystem::exists(Path("bad.db")));
}

TEST_F(SchemaTest, ConventionProblemsAreNamed) {
  struct Case {
    const char* column;
    const char* problem;  // part of the message; empty: accepted
  };
  const Case cases[] = {
      {"c TEXT(10) COLLATE NOCASE", ""},
      {"c LONGTEXT COLLATE NOCASE", ""},
      {"c INTEGER PRIMARY KEY AUTOINCREMENT", ""},
      {"c TEXT(10)", "COLLATE NOCASE"},
      {"c MEMO COLLATE NOCASE", "not a Jet type"},
      {"c COUNTER", "INTEGER PRIMARY KEY AUTOINCREMENT"},
      {"c VARIANT", "not a Jet type"},
  };
  int n = 0;
  for (const Case& c : cases) {
    std::string path = Path("convention" + std::to_string(n++) + ".db");
    std::string sql = std::string("CREATE TABLE t (") + c.column + ");";
    try {
      CreateDatabaseFromSql(path, sql);
      EXPECT_STREQ(c.problem, "") << c.column;
    } catch (const DaoException& e) {
      EXPECT_EQ(e.jetError(), kJetInvalidFieldType) << c.column;
      EXPECT_NE(std::string(c.problem), "") << c.column << ": " << e.what();
      EXPECT_NE(std::string(e.what()).find(c.problem), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("t.c"), std::string::npos) << e.what();
    }
  }
}


// The database itself keeps text widths: action SQL cannot store what a
// record set refuses.
TEST_F(SchemaTest, WidthsAreKeptForActionSql) {
  auto db = Make();
  const std::string wide(100000, 'x');
  struct Case {
    const char* sql;
    std::vector<Variant> params;
    long jet;
  };
  const Case cases[] = {
      {"INSERT INTO t_items (code) VALUES (?)", {V(wide.c_str())}, kJetFieldTooSmall},
      {"INSERT INTO t_items (code) VALUES (?)", {V("0123456789A")}, kJetFieldTooSmall},
      {"INSERT INTO t_items (code) VALUES (?)", {V("0123456789")}, 0},
      // Characters are counted, not bytes: ten accented letters fit TEXT(10).
      {"INSERT INTO t_items (code) VALUES (?)", {V("\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9")}, 0},
      {"UPDATE t_items SET name = ? WHERE code = '0123456789'", {V(wide.c_str())}, kJetFieldTooSmall},
      {"UPDATE t_items SET name = ?", {V("twenty characters..")}, 0},
      {"INSERT INTO t_settings (key_setting, data) VALUES ('k', ?)", {V(std::string(256, 'd').c_str())},
       kJetFieldTooSmall},
      // A memo has no width.
      {"INSERT INTO t_items (code, note) VALUES ('memo', ?)", {V(wide.c_str())}, 0},
  };
  for (const Case& c : cases) {
    try {
      db->Execute(c.sql, c.params);
      EXPECT_EQ(c.jet, 0) << c.sql;
    } catch (const DaoException& e) {
      EXPECT_EQ(e.jetError(), c.jet) << c.sql << ": " << e.what();
    }
  }
  EXPECT_EQ(Scalar(*db, "SELECT max(length(code)) FROM t_items"), "10");
  try {
    db->Execute("UPDATE t_items SET name = '" + std::string(21, 'n') + "'");
    ADD_FAILURE() << "stored";
  } catch (const DaoException& e) {
    EXPECT_NE(std::string(e.what()).find("t_items.name"), std::string::npos) << e.what();
  }
  // A NUL character does not hide the rest of the text from the check.
  std::u16string nul = u"ab";
  nul.push_back(u'\0');
  nul += std::u16string(50, u'c');
  std::vector<Variant> text(1);
  text[0].Get()->vt = VT_BSTR;
  text[0].Get()->bstrVal = SysAllocStringLen(nul.data(), static_cast<UINT>(nul.size()));
  EXPECT_EQ(JetErrorOf([&] { db->Execute("INSERT INTO t_items (code) VALUES (?)", text); }), kJetFieldTooSmall);
  // Another program writing the file meets the same check.
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open(Path().c_str(), &raw), SQLITE_OK);
  EXPECT_NE(sqlite3_exec(raw, "INSERT INTO t_items (code) VALUES ('much too long for ten')", nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(raw);
}

TEST_F(SchemaTest, TablesMadeOrChangedLaterGetTheirWidths) {
  auto db = Make();
  auto ddl = [&](const char* sql) { ASSERT_EQ(sqlite3_exec(db->Handle(), sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql; };
  ddl("CREATE TABLE t_later (id LONG, tag TEXT(3) COLLATE NOCASE)");
  AddMissingWidthChecks(db->Handle());
  EXPECT_EQ(JetErrorOf([&] { db->Execute("INSERT INTO t_later (id, tag) VALUES (1, 'abcd')"); }), kJetFieldTooSmall);
  db->Execute("INSERT INTO t_later (id, tag) VALUES (1, 'abc')");
  // The checks name the columns: dropped while the columns change, then made again.
  DropWidthChecks(db->Handle(), "t_later");
  ddl("ALTER TABLE t_later ADD COLUMN extra TEXT(2) COLLATE NOCASE");
  ddl("ALTER TABLE t_later DROP COLUMN id");
  AddMissingWidthChecks(db->Handle());
  EXPECT_EQ(JetErrorOf([&] { db->Execute("UPDATE t_later SET extra = 'xyz'"); }), kJetFieldTooSmall);
  EXPECT_EQ(JetErrorOf([&] { db->Execute("UPDATE t_later SET tag = 'wxyz'"); }), kJetFieldTooSmall);
  db->Execute("UPDATE t_later SET extra = 'xy'");
  EXPECT_EQ(Scalar(*db, "SELECT tag || extra FROM t_later"), "abcxy");
}

}  // namespace
}  // namespace zov::dao::testing
