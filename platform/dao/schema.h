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
// in WAL mode, with the width checks of every table (below). The file appears only complete: it is built beside path and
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

// Text widths kept by the database itself: for each table with text columns
// of a declared width (TEXT(n); TEXT alone is 255, LONGTEXT has none), two
// triggers, "zov_width_insert_<table>" and "zov_width_update_<table>",
// refuse a row whose text is wider than its column, whatever road the row
// takes (a record set, action SQL, another program). Their failure carries
// kWidthCheckMessage followed by "table.column", which the layer reports as
// Jet's 3163. Characters are counted as SQLite's length() counts them; a text
// holding a NUL character is measured in bytes, which length() would stop at.
inline constexpr char kWidthCheckMessage[] =
    "The field is too small to accept the amount of data you attempted to add: ";

// Makes the width checks of every table that has none yet: a program that
// makes tables outside the schema files calls it afterwards.
void AddMissingWidthChecks(sqlite3* db);
// Drops the width checks of one table, as ALTER TABLE needs before it
// drops or renames a column they name; AddMissingWidthChecks makes them
// again afterwards.
void DropWidthChecks(sqlite3* db, std::string_view table);

}  // namespace zov::dao
