// Inside the database layer: the Jet messages the layer raises on its own, and
// the mapping of SQLite's result codes to Jet error numbers. Where SQLite gave
// a message, the exception carries SQLite's text; the Jet text is used only
// for failures the layer detects itself.
#pragma once

#include <string>
#include <string_view>

#include "platform/dao/dao_error.h"

struct sqlite3;

namespace zov::dao {

// The Jet message of an error number the layer raises itself ("No current
// record." for 3021); a generic text for numbers not in the table.
const char* JetMessage(LONG jetError);

// Throws DaoException(jetError, JetMessage(jetError)).
[[noreturn]] void ThrowJet(LONG jetError);
// Throws DaoException(jetError, text).
[[noreturn]] void ThrowJet(LONG jetError, const std::string& text);

// The Jet number for an SQLite failure: extended result code rc of the
// connection db (db may be null), message its text.
LONG JetErrorFromSqlite(int rc, std::string_view message);

// Throws the DaoException for SQLite failure rc on db, with the engine's text.
[[noreturn]] void ThrowSqlite(sqlite3* db, int rc);

}  // namespace zov::dao
