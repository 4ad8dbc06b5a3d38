// The database layer: what the code written against DAO 3.6 and Jet uses of
// them, over SQLite. Database (database.h) opens a file, runs action SQL and
// transactions and opens record sets; Recordset (recordset.h) moves, finds,
// seeks, reads and writes fields and edits rows; schema.h makes empty
// databases from the schema files; jet_sql.h translates Jet's SQL dialect;
// failures are DaoExceptions (dao_error.h) carrying Jet's error numbers.
#pragma once

#include "platform/dao/dao_error.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"
#include "platform/dao/schema.h"
