// The Jet-to-SQLite translator: SQL statements and find criteria written in
// Jet's dialect, rewritten into SQLite SQL that means the same against our
// schema, and the Jet functions that the rewritten SQL calls.
//
//   std::string sql = TranslateJetSql(
//       "SELECT TOP 1 * FROM td_inv_history WHERE id = \"data\" ORDER BY dttm DESC;");
//   // SELECT * FROM td_inv_history WHERE id = 'data' ORDER BY dttm DESC LIMIT 1
//
// What changes: text literals in either quote become single-quoted literals
// (a literal never turns into a name, nor a name into a literal); #m/d/yyyy
// hh:mm:ss# becomes the OLE date number; True/False become -1/0, and so does
// the value of a comparison used as a value; `&` concatenates with Null read
// as empty; TOP n becomes LIMIT n; DISTINCTROW is dropped; LIKE takes Jet's
// wildcards (* ? # [..] [!..]) without regard to case; [names], t!c and names
// that are SQLite keywords (add, limit, begin, end, desc, ...) are quoted;
// `/` divides as reals, `\` and Mod work on rounded whole numbers; a join
// update becomes UPDATE ... FROM; a trailing ";" is dropped; Jet's functions
// become jet_* functions registered by RegisterJetFunctions (IIf becomes
// CASE, Nz coalesce, IsNull IS NULL, CHR of a number a literal).
// Text compares without regard to case through the schema's COLLATE NOCASE.
#pragma once

#include <string>
#include <string_view>

struct sqlite3;

namespace zov::dao {

// A whole Jet statement (SELECT, INSERT INTO ... VALUES/SELECT, UPDATE, also
// over an inner join, DELETE [*] FROM) in SQLite's SQL. Throws
// DaoException: kJetSyntaxError for an unreadable expression or literal (an
// unterminated text, an impossible date such as #13/45/2020#),
// kJetSqlSyntax for a statement whose structure cannot be read,
// kJetUndefinedFunction for a function Jet does not have. The message names
// the problem and its 1-based position. Results are cached per text
// (thread-safe, bounded).
std::string TranslateJetSql(std::string_view jet);

// A criteria expression, as given to FindFirst or placed after WHERE
// ("key_setting = 'TableVersion'"), in SQLite's SQL; read as a condition.
// Errors and caching as TranslateJetSql.
std::string TranslateJetExpression(std::string_view criteria);

// Registers the jet_* functions the translated SQL calls on a connection.
// Throws DaoException (kJetGeneral) when SQLite refuses one.
void RegisterJetFunctions(sqlite3* db);

}  // namespace zov::dao
