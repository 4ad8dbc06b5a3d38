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

}  // namespace
}  // namespace zov::dao::testing
