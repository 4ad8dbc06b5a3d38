// Empty databases made from the schema files (ledgrin/schema/*.sql): SQLite
// DDL that declares each column's Jet type by name (column_type.h), checked
// against that convention so that a column the layer would misread is caught
// when the database is made, not when a row is read.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace zov::dao {

// Makes a new database file at path from the schema script in schemaFile,
// in WAL mode. The file appears only complete: it is built beside path and
// renamed. Throws DaoException: 3204 when path exists, 3024 when the script
// cannot be read, the engine's error for a script SQLite refuses, 3259 for a
// column outside the type convention (the text names table and column).
void CreateDatabaseFromSchema(const std::string& path, const std::string& schemaFile);
// The same from the script's text.
void CreateDatabaseFromSql(const std::string& path, std::string_view schemaSql);

// What the tables of an open connection do against the convention: a type
// that is no Jet type, text without TEXT affinity or without COLLATE NOCASE,
// a COUNTER that is not INTEGER PRIMARY KEY AUTOINCREMENT. One line per
// problem, "table.column: ..."; empty when all is well.
std::vector<std::string> CheckSchemaConvention(sqlite3* db);

}  // namespace zov::dao
