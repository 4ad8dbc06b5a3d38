// Reading a table's description from SQLite's catalogue pragmas.
#include "platform/dao/table_info.h"

#include <sqlite3.h>

#include <cctype>

#include "platform/dao/error_map.h"
#include "platform/dao/sql_shape.h"

namespace zov::dao {
namespace {

// Runs a catalogue query and calls row(stmt) per row.
template <class F>
void ForEachRow(sqlite3* db, const std::string& sql, F row) {
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr);
  if (rc != SQLITE_OK) ThrowSqlite(db, sqlite3_extended_errcode(db));
  std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> owner(stmt, sqlite3_finalize);
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) row(stmt);
  if (rc != SQLITE_DONE) ThrowSqlite(db, sqlite3_extended_errcode(db));
}

std::string Text(sqlite3_stmt* stmt, int col) {
  const unsigned char* t = sqlite3_column_text(stmt, col);
  return t ? reinterpret_cast<const char*>(t) : "";
}

}  // namespace

int TableInfo::FindColumn(std::string_view column) const {
  for (size_t i = 0; i < columns.size(); ++i)
    if (SameName(columns[i].name, column)) return static_cast<int>(i);
  return -1;
}

const IndexDef* TableInfo::FindIndex(std::string_view index) const {
  for (const IndexDef& i : indexes)
    if (SameName(i.name, index)) return &i;
  return nullptr;
}

std::unique_ptr<TableInfo> LoadTableInfo(sqlite3* db, std::string_view table) {
  auto info = std::make_unique<TableInfo>();
  bool found = false;
  bool withoutRowid = false;
  sqlite3_stmt* stmt = nullptr;
  const char* lookup = "SELECT name, sql FROM sqlite_schema WHERE type = 'table' AND name = ?1 COLLATE NOCASE";
  if (sqlite3_prepare_v2(db, lookup, -1, &stmt, nullptr) != SQLITE_OK) ThrowSqlite(db, sqlite3_extended_errcode(db));
  std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> owner(stmt, sqlite3_finalize);
  sqlite3_bind_text(stmt, 1, table.data(), static_cast<int>(table.size()), SQLITE_TRANSIENT);
  int rc = sqlite3_step(stmt);
  if (rc == SQLITE_ROW) {
    found = true;
    info->name = Text(stmt, 0);
    std::string sql = Text(stmt, 1);
    for (char& c : sql) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    withoutRowid = sql.find("WITHOUT ROWID") != std::string::npos;
  } else if (rc != SQLITE_DONE) {
    ThrowSqlite(db, sqlite3_extended_errcode(db));
  }
  owner.reset();
  if (!found || withoutRowid || info->name.rfind("sqlite_", 0) == 0) return nullptr;

  const std::string quoted = QuoteIdentifier(info->name);
  int keyColumns = 0;
  ForEachRow(db, "PRAGMA main.table_xinfo(" + quoted + ")", [&](sqlite3_stmt* s) {
    if (sqlite3_column_int(s, 6) != 0) return;  // hidden or generated columns are not fields
    ColumnDef c;
    c.name = Text(s, 1);
    c.declaredType = Text(s, 2);
    c.type = ParseDeclaredType(c.declaredType);
    c.notNull = sqlite3_column_int(s, 3) != 0;
    if (sqlite3_column_type(s, 4) != SQLITE_NULL) c.defaultSql = Text(s, 4);
    c.primaryKey = sqlite3_column_int(s, 5);
    if (c.primaryKey) ++keyColumns;
    if (!c.defaultSql.empty()) info->hasDefaults = true;
    info->columns.push_back(std::move(c));
  });

  for (size_t i = 0; i < info->columns.size(); ++i) {
    const ColumnDef& c = info->columns[i];
    if (keyColumns == 1 && c.primaryKey == 1 && SameName(c.declaredType, "INTEGER")) {
      info->rowidAlias = static_cast<int>(i);
      int autoinc = 0;
      if (sqlite3_table_column_metadata(db, "main", info->name.c_str(), c.name.c_str(), nullptr, nullptr, nullptr,
                                        nullptr, &autoinc) == SQLITE_OK)
        info->counter = autoinc != 0;
    }
  }

  // The primary key as an index named as Jet names it.
  if (keyColumns > 0) {
    IndexDef pk;
    pk.name = "PrimaryKey";
    pk.unique = true;
    for (int k = 1; k <= keyColumns; ++k)
      for (size_t i = 0; i < info->columns.size(); ++i)
        if (info->columns[i].primaryKey == k) {
          pk.columns.push_back(static_cast<int>(i));
          pk.descending.push_back(false);
        }
    info->indexes.push_back(std::move(pk));
  }

  struct Listed {
    std::string name;
    bool unique;
    std::string origin;
  };
  std::vector<Listed> listed;
  ForEachRow(db, "PRAGMA main.index_list(" + quoted + ")", [&](sqlite3_stmt* s) {
    listed.push_back({Text(s, 1), sqlite3_column_int(s, 2) != 0, Text(s, 3)});
  });
  for (const Listed& l : listed) {
    if (l.origin == "pk") continue;  // already there as PrimaryKey
    IndexDef index;
    index.name = l.name;
    index.unique = l.unique;
    bool plain = true;
    ForEachRow(db, "PRAGMA main.index_xinfo(" + QuoteIdentifier(l.name) + ")", [&](sqlite3_stmt* s) {
      if (sqlite3_column_int(s, 5) == 0) return;  // the rowid part of the entry
      int cid = sqlite3_column_int(s, 1);
      if (cid < 0) {
        plain = false;  // an expression index cannot be sought by column values
        return;
      }
      int col = info->FindColumn(Text(s, 2));
      if (col < 0) {
        plain = false;
        return;
      }
      index.columns.push_back(col);
      index.descending.push_back(sqlite3_column_int(s, 3) != 0);
    });
    if (plain && !index.columns.empty()) info->indexes.push_back(std::move(index));
  }
  return info;
}

}  // namespace zov::dao
