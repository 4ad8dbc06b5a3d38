// Inside the database layer: what a base table holds, read from SQLite's
// catalogue once per table and connection: its columns with their Jet types
// (column_type.h), NOT NULL and default, the primary key, the counter, and
// its indexes as Seek sees them.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dao/column_type.h"

struct sqlite3;

namespace zov::dao {

struct ColumnDef {
  std::string name;
  std::string declaredType;
  JetColumnType type;
  bool notNull = false;
  std::string defaultSql;  // the DEFAULT expression's text, empty when none
  int primaryKey = 0;      // 1-based position in the primary key, 0 = not in it
};

struct IndexDef {
  std::string name;  // "PrimaryKey" for the table's primary key
  bool unique = false;
  std::vector<int> columns;  // column positions in TableInfo::columns
  std::vector<bool> descending;
};

struct TableInfo {
  std::string name;  // as the catalogue spells it
  std::vector<ColumnDef> columns;
  int rowidAlias = -1;     // the INTEGER PRIMARY KEY column, -1 when none
  bool counter = false;    // the rowid alias is an auto-number (AUTOINCREMENT)
  bool hasDefaults = false;
  std::vector<IndexDef> indexes;

  // Column position by name (without regard to case), -1 when none.
  int FindColumn(std::string_view column) const;
  // Index by name (without regard to case), null when none.
  const IndexDef* FindIndex(std::string_view index) const;
  int counterColumn() const { return counter ? rowidAlias : -1; }
};

// The description of a rowid table of the main database, or null when there
// is no such table (a view or a WITHOUT ROWID table is not described).
std::unique_ptr<TableInfo> LoadTableInfo(sqlite3* db, std::string_view table);

}  // namespace zov::dao
