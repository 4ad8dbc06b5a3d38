// Inside the database layer: the shape of a SELECT statement in SQLite's
// dialect (after translation from Jet), as far as the record sets need it to
// make the statement updatable: where the select list, the FROM clause and the
// WHERE clause are, which base tables the FROM clause names (and under which
// qualifier), and whether the statement groups, aggregates or combines rows
// (then its rows have no single base row each and the record set is read-only).
// This is a tokenizer and a splitter at parenthesis depth 0, not a parser:
// anything it cannot place makes the statement "not keyable".
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zov::dao {

// A quoted SQL identifier: "name" with inner quotes doubled.
std::string QuoteIdentifier(std::string_view name);
// The name inside "x", [x] or `x`; other text unchanged.
std::string UnquoteIdentifier(std::string_view token);
// ASCII case-insensitive equality, as SQLite compares names.
bool SameName(std::string_view a, std::string_view b);

struct TableRef {
  std::string table;      // the base table's name, unquoted
  std::string qualifier;  // the text that qualifies its columns: alias or name, as written
};

struct SelectShape {
  bool select = false;   // a SELECT statement the splitter could place
  bool keyable = false;  // every row comes from one row of each table in `tables`
  std::string selectList;  // text between SELECT and FROM
  std::string from;        // text of the FROM clause (without the word FROM)
  std::string where;       // the WHERE condition, or empty
  std::string tail;        // ORDER BY / LIMIT text, or empty
  std::string orderBy;     // the ORDER BY terms (without the words), or empty
  std::string limit;       // the LIMIT / OFFSET text of the tail, or empty
  bool hasParametersOutsideWhere = false;  // in the select list, FROM or tail
  std::vector<TableRef> tables;  // in FROM order
};

// Splits one statement (a trailing ";" is ignored).
SelectShape AnalyzeSelect(std::string_view sql);

// True when the statement starts with the word SELECT or WITH (after blanks
// and comments).
bool IsSelectStatement(std::string_view sql);

// The first word of the statement, upper case ("INSERT", "CREATE"...).
std::string FirstKeyword(std::string_view sql);

}  // namespace zov::dao
