// Test support for the database layer's tests: a temporary folder with
// databases made from a small schema in the layer's type convention, and
// short ways to make and read VARIANTs.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>
#include <string>

#include "platform/com/ptr.h"
#include "platform/com/test_support.h"
#include "platform/dao/dao.h"

namespace zov::dao::testing {

// Items with a counter, unique codes and an index on the name; sites joined
// to items; settings keyed by text.
inline constexpr const char* kSchema = R"sql(
CREATE TABLE t_items (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  code TEXT(10) COLLATE NOCASE NOT NULL,
  name TEXT(20) COLLATE NOCASE,
  qty LONG,
  price DOUBLE,
  active YESNO DEFAULT -1,
  added DATETIME,
  note LONGTEXT COLLATE NOCASE,
  site_no SHORT
);
CREATE UNIQUE INDEX ix_items_code ON t_items (code);
CREATE INDEX ix_items_name ON t_items (name, qty);
CREATE TABLE t_sites (
  site_no SHORT PRIMARY KEY,
  location TEXT(30) COLLATE NOCASE
);
CREATE TABLE t_settings (
  key_setting TEXT(50) COLLATE NOCASE PRIMARY KEY,
  data TEXT(255) COLLATE NOCASE
);
)sql";

inline Variant V(long value) { return Variant::FromLong(static_cast<LONG>(value)); }
inline Variant V(const char* text) { return Variant::FromString(std::string_view(text)); }
inline Variant V(double value) { return Variant::FromDouble(value); }

// The value as a long (gtest failure when it does not convert).
inline long AsLong(const Variant& v) {
  Variant c(v);
  EXPECT_EQ(c.ChangeType(VT_I4), S_OK) << "type " << v.Type();
  return c.Get()->lVal;
}

// The value as UTF-8 text; Null reads "<null>".
inline std::string AsText(const Variant& v) {
  if (v.Type() == VT_NULL) return "<null>";
  Variant c(v);
  EXPECT_EQ(c.ChangeType(VT_BSTR), S_OK) << "type " << v.Type();
  return Utf8FromBstr(c.Get()->bstrVal);
}

// A DaoException's Jet number from running f, 0 when nothing was thrown.
template <class F>
long JetErrorOf(F&& f) {
  try {
    f();
  } catch (const DaoException& e) {
    return e.jetError();
  }
  return 0;
}

class DaoTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& name = "test.db") const { return dir_.File(name); }

  // A new database from kSchema (or the schema given), opened.
  std::unique_ptr<Database> Make(const std::string& name = "test.db", const char* schema = kSchema) {
    CreateDatabaseFromSql(Path(name), schema);
    return OpenDatabase(Path(name));
  }

  // Adds items (code, name, qty) through SQL.
  static void AddItem(Database& db, const char* code, const char* name, long qty, long site = 1) {
    std::vector<Variant> params{V(code), V(name), V(qty), V(site)};
    db.Execute("INSERT INTO t_items (code, name, qty, site_no) VALUES (?, ?, ?, ?)", params);
  }

  // One value by raw SQL, as text ("<null>" for NULL).
  static std::string Scalar(Database& db, const std::string& sql) {
    sqlite3_stmt* stmt = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db.Handle(), sql.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sql;
    std::string out = "<none>";
    if (sqlite3_step(stmt) == SQLITE_ROW)
      out = sqlite3_column_type(stmt, 0) == SQLITE_NULL
                ? "<null>"
                : reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    sqlite3_finalize(stmt);
    return out;
  }

  zov::testing::TempDir dir_;
};

}  // namespace zov::dao::testing
