// Test support for the translator and function tests: an in-memory SQLite
// database set up as the layer sets up its connections (double-quoted
// strings off, the Jet functions registered), and a query runner that gives
// rows as "a|b|c" texts. Header only; not part of the layer.
#pragma once

#include <sqlite3.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/dao/jet_sql.h"

namespace zov::dao::testing {

struct SqliteCloser {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct StatementFinalizer {
  void operator()(sqlite3_stmt* st) const { sqlite3_finalize(st); }
};

class JetTestDb {
 public:
  JetTestDb() {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
      sqlite3_close_v2(db);
      throw std::runtime_error("cannot open an in-memory database");
    }
    db_.reset(db);
    // As the layer opens its connections: "x" is a name, never a text.
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    RegisterJetFunctions(db);
  }

  sqlite3* get() const { return db_.get(); }

  // Runs SQLite SQL (several statements allowed); throws with SQLite's text.
  void Exec(const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_.get(), sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
      std::string text = error ? error : "unknown error";
      sqlite3_free(error);
      throw std::runtime_error(text + " in: " + sql);
    }
  }

  // Runs one SQLite statement; each row as its values joined by "|" (NULL
  // for Null, reals with up to 15 significant digits). Throws with SQLite's
  // text when preparing or stepping fails.
  std::vector<std::string> Rows(const std::string& sql, std::vector<std::string>* columnNames = nullptr) {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db_.get(), sql.c_str(), -1, &raw, nullptr) != SQLITE_OK)
      throw std::runtime_error(std::string(sqlite3_errmsg(db_.get())) + " in: " + sql);
    std::unique_ptr<sqlite3_stmt, StatementFinalizer> st(raw);
    if (columnNames) {
      columnNames->clear();
      for (int i = 0; i < sqlite3_column_count(raw); ++i) columnNames->push_back(sqlite3_column_name(raw, i));
    }
    std::vector<std::string> rows;
    int rc;
    while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
      std::string row;
      for (int i = 0; i < sqlite3_column_count(raw); ++i) {
        if (i > 0) row += "|";
        row += ValueText(raw, i);
      }
      rows.push_back(row);
    }
    if (rc != SQLITE_DONE) throw std::runtime_error(std::string(sqlite3_errmsg(db_.get())) + " in: " + sql);
    return rows;
  }

  // Translates Jet SQL and runs it.
  std::vector<std::string> JetRows(const std::string& jet, std::vector<std::string>* columnNames = nullptr) {
    return Rows(TranslateJetSql(jet), columnNames);
  }

  // The single value of a one-row, one-column Jet query.
  std::string JetValue(const std::string& jet) {
    std::vector<std::string> rows = JetRows(jet);
    if (rows.size() != 1) throw std::runtime_error("expected one row from: " + jet);
    return rows[0];
  }

  static std::string ValueText(sqlite3_stmt* st, int i) {
    switch (sqlite3_column_type(st, i)) {
      case SQLITE_NULL:
        return "NULL";
      case SQLITE_INTEGER:
        return std::to_string(sqlite3_column_int64(st, i));
      case SQLITE_FLOAT: {
        char buf[40];
        std::snprintf(buf, sizeof buf, "%.15g", sqlite3_column_double(st, i));
        return buf;
      }
      default:
        return reinterpret_cast<const char*>(sqlite3_column_text(st, i));
    }
  }

 private:
  std::unique_ptr<sqlite3, SqliteCloser> db_;
};

}  // namespace zov::dao::testing
