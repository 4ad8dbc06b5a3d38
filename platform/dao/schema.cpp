// Making empty databases from schema scripts, and the type-convention check.
#include "platform/dao/schema.h"

#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "platform/dao/column_type.h"
#include "platform/dao/error_map.h"
#include "platform/dao/sql_shape.h"
#include "platform/dao/table_info.h"

namespace zov::dao {

std::vector<std::string> CheckSchemaConvention(sqlite3* db) {
  std::vector<std::string> problems;
  std::vector<std::string> tables;
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db,
                         "SELECT name FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' "
                         "ESCAPE '\\' ORDER BY name",
                         -1, &stmt, nullptr) != SQLITE_OK)
    ThrowSqlite(db, sqlite3_extended_errcode(db));
  while (sqlite3_step(stmt) == SQLITE_ROW) tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
  sqlite3_finalize(stmt);

  for (const std::string& name : tables) {
    std::unique_ptr<TableInfo> table = LoadTableInfo(db, name);
    if (!table) {
      problems.push_back(name + ": not a rowid table (WITHOUT ROWID is not supported)");
      continue;
    }
    for (const ColumnDef& c : table->columns) {
      std::string where = name + "." + c.name + ": ";
      std::string upper;
      for (char ch : c.declaredType) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
      if (upper.find("COUNTER") != std::string::npos || upper.find("AUTOINCREMENT") != std::string::npos) {
        problems.push_back(where + "declare a counter as INTEGER PRIMARY KEY AUTOINCREMENT");
        continue;
      }
      if (!c.type.known()) {
        problems.push_back(where + "'" + c.declaredType + "' is not a Jet type");
        continue;
      }
      if (c.type.vt != VT_BSTR) continue;
      if (!c.type.textAffinity) problems.push_back(where + "text needs TEXT affinity (write LONGTEXT for a memo)");
      const char* collation = nullptr;
      if (sqlite3_table_column_metadata(db, "main", name.c_str(), c.name.c_str(), nullptr, &collation, nullptr,
                                        nullptr, nullptr) == SQLITE_OK &&
          (!collation || !SameName(collation, "NOCASE")))
        problems.push_back(where + "text must be declared COLLATE NOCASE");
    }
  }
  return problems;
}

namespace {

// Runs one statement of DDL; failures throw the engine's error.
void RunDdl(sqlite3* db, const std::string& sql) {
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
    ThrowSqlite(db, sqlite3_extended_errcode(db));
}

std::string SqlText(std::string_view text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') out += '\'';
    out += c;
  }
  return out + "'";
}

std::string CheckName(const char* what, std::string_view table) {
  return std::string("zov_width_") + what + "_" + std::string(table);
}

// The two triggers of a table, or nothing when no column has a width.
std::vector<std::string> WidthCheckSql(const TableInfo& table) {
  std::string when, body, columns;
  for (const ColumnDef& c : table.columns) {
    if (c.type.vt != VT_BSTR || c.type.width <= 0) continue;
    const std::string value = "NEW." + QuoteIdentifier(c.name);
    const std::string width = std::to_string(c.type.width);
    // Bytes first: a text of at most `width` bytes has at most that many
    // characters, so most rows are passed without counting.
    const std::string wide = "(length(CAST(" + value + " AS BLOB)) > " + width + " AND (length(" + value + ") > " +
                             width + " OR instr(" + value + ", char(0)) > 0))";
    if (!when.empty()) {
      when += " OR ";
      columns += ", ";
    }
    when += wide;
    columns += QuoteIdentifier(c.name);
    body += "SELECT RAISE(ABORT, " + SqlText(std::string(kWidthCheckMessage) + table.name + "." + c.name) +
            ") WHERE " + wide + "; ";
  }
  if (when.empty()) return {};
  const std::string on = " ON " + QuoteIdentifier(table.name) + " WHEN " + when + " BEGIN " + body + "END";
  return {"CREATE TRIGGER " + QuoteIdentifier(CheckName("insert", table.name)) + " BEFORE INSERT" + on,
          "CREATE TRIGGER " + QuoteIdentifier(CheckName("update", table.name)) + " BEFORE UPDATE OF " + columns + on};
}

}  // namespace

void AddMissingWidthChecks(sqlite3* db) {
  std::vector<std::string> tables;
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db,
                         "SELECT t.name FROM sqlite_schema AS t WHERE t.type = 'table' AND t.name NOT LIKE "
                         "'sqlite\\_%' ESCAPE '\\' AND NOT EXISTS (SELECT 1 FROM sqlite_schema AS g WHERE "
                         "g.type = 'trigger' AND g.tbl_name = t.name AND g.name = 'zov_width_insert_' || t.name)",
                         -1, &stmt, nullptr) != SQLITE_OK)
    ThrowSqlite(db, sqlite3_extended_errcode(db));
  while (sqlite3_step(stmt) == SQLITE_ROW) tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
  sqlite3_finalize(stmt);
  for (const std::string& name : tables) {
    std::unique_ptr<TableInfo> table = LoadTableInfo(db, name);
    if (!table) continue;
    for (const std::string& sql : WidthCheckSql(*table)) RunDdl(db, sql);
  }
}

void DropWidthChecks(sqlite3* db, std::string_view table) {
  for (const char* what : {"insert", "update"})
    RunDdl(db, "DROP TRIGGER IF EXISTS " + QuoteIdentifier(CheckName(what, table)));
}

void CreateDatabaseFromSchema(const std::string& path, const std::string& schemaFile) {
  std::ifstream in(schemaFile, std::ios::binary);
  if (!in) ThrowJet(kJetCannotOpen, "Could not find file '" + schemaFile + "'.");
  std::stringstream text;
  text << in.rdbuf();
  CreateDatabaseFromSql(path, text.str());
}

void CreateDatabaseFromSql(const std::string& path, std::string_view schemaSql) {
  std::error_code ec;
  if (std::filesystem::exists(path, ec)) ThrowJet(kJetDatabaseExists, "Database '" + path + "' already exists.");
  const std::string building = path + ".building-" + std::to_string(::getpid());
  std::filesystem::remove(building, ec);

  // Removes the half-made file on every way out but success.
  struct Cleanup {
    std::string file;
    ~Cleanup() {
      if (file.empty()) return;
      std::error_code e;
      std::filesystem::remove(file, e);
      std::filesystem::remove(file + "-wal", e);
      std::filesystem::remove(file + "-shm", e);
    }
  } cleanup{building};

  {
    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(building.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    std::unique_ptr<sqlite3, int (*)(sqlite3*)> db(raw, sqlite3_close_v2);
    if (rc != SQLITE_OK) ThrowSqlite(raw, rc);
    sqlite3_extended_result_codes(raw, 1);
    sqlite3_db_config(raw, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    sqlite3_db_config(raw, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    std::string script(schemaSql);
    auto run = [&](const char* sql) {
      if (sqlite3_exec(raw, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        ThrowSqlite(raw, sqlite3_extended_errcode(raw));
    };
    run("BEGIN");
    run(script.c_str());
    run("COMMIT");
    std::vector<std::string> problems = CheckSchemaConvention(raw);
    if (!problems.empty()) {
      std::string text = "The schema breaks the column type convention:";
      for (const std::string& p : problems) text += "\n  " + p;
      ThrowJet(kJetInvalidFieldType, text);
    }
    run("BEGIN");
    AddMissingWidthChecks(raw);
    run("COMMIT");
    // WAL is kept in the file; a checkpoint leaves everything in the main file.
    run("PRAGMA journal_mode = WAL");
    run("PRAGMA wal_checkpoint(TRUNCATE)");
  }
  if (std::filesystem::exists(path, ec)) ThrowJet(kJetDatabaseExists, "Database '" + path + "' already exists.");
  std::filesystem::rename(building, path, ec);
  if (ec) ThrowJet(kJetDiskError, "Cannot create '" + path + "': " + ec.message());
  std::filesystem::remove(building + "-wal", ec);
  std::filesystem::remove(building + "-shm", ec);
  cleanup.file.clear();
}

}  // namespace zov::dao
