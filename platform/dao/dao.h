// The database layer: what the code written against DAO 3.6 and Jet uses of
// them, over SQLite. Database (database.h) opens a file, runs action SQL and
// transactions and opens record sets; Recordset (recordset.h) moves, finds,
// seeks, reads and writes fields and edits rows; schema.h makes empty
// databases from the schema files; jet_sql.h translates Jet's SQL dialect;
// failures are DaoExceptions (dao_error.h) carrying Jet's error numbers.
//
// Text widths are kept by each database itself, not only by record sets:
// when a database is made from a schema file (CreateDatabaseFromSchema,
// CreateDatabaseFromSql), every table with text columns of a declared width
// (TEXT(n), TEXT alone being 255 characters, LONGTEXT unlimited) gets two
// triggers made from those widths, which refuse a row whose text is wider
// than its column on INSERT and UPDATE, whatever writes it (action SQL,
// record sets, another program). The layer reports their failure as 3163,
// naming table and column. Tables added to the schema files later get theirs
// the same way with no work per table; a program that makes or alters
// tables outside the schema files calls AddMissingWidthChecks (schema.h).
#pragma once

#include "platform/dao/dao_error.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"
#include "platform/dao/schema.h"
