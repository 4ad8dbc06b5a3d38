// The syntax tree of the Jet SQL the system writes, and the parser that
// builds it from tokens: SELECT (with UNION, joins, subqueries, TOP),
// INSERT INTO, UPDATE (also over a join), DELETE, and criteria expressions
// with Jet's operator precedence. Only the tree is built here; rewriting into
// SQLite is jet_sql.cpp's. Internal to the database layer.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/dao/jet_lexer.h"

namespace zov::dao::jet {

struct Select;
struct Expr;
using ExprPtr = std::unique_ptr<Expr>;

enum class ExprKind {
  kNumber,  // text: the number as written
  kString,  // text: the value
  kDate,    // number: the OLE date
  kBool,    // boolValue
  kNull,
  kEmpty,     // an argument left out, as in Nz(x,)
  kColumn,    // names: the name and its qualifiers, outermost first
  kStar,      // names: the qualifiers of `t.*` (none for `*`)
  kUnary,     // text "-", "+" or "NOT"; args[0]
  kBinary,    // text: OR AND = <> < > <= >= & + - * / \ MOD ^ ; args[0], args[1]
  kLike,      // args[0] [NOT] LIKE args[1]
  kIsNull,    // args[0] IS [NOT] NULL
  kBetween,   // args[0] [NOT] BETWEEN args[1] AND args[2]
  kInList,    // args[0] [NOT] IN (args[1], ...)
  kInSelect,  // args[0] [NOT] IN (select)
  kExists,    // EXISTS (select)
  kSubquery,  // (select) as a value
  kCall,      // text: the function name as written; args
};

struct Expr {
  ExprKind kind = ExprKind::kNull;
  std::string text;
  std::vector<std::string> names;
  double number = 0;
  bool boolValue = false;
  bool negated = false;
  std::vector<ExprPtr> args;
  std::unique_ptr<Select> select;
  size_t pos = 0;
  int depth = 1;  // levels of the tree from this node down
};

struct SelectItem {
  ExprPtr expr;
  std::optional<std::string> alias;
};

struct OrderItem {
  ExprPtr expr;
  bool descending = false;
};

enum class JoinKind { kInner, kLeft, kRight };

struct FromItem;
using FromPtr = std::unique_ptr<FromItem>;

struct FromItem {
  enum class Kind { kTable, kSubquery, kJoin };
  Kind kind = Kind::kTable;
  std::string name;                  // kTable
  std::optional<std::string> alias;  // kTable, kSubquery
  std::unique_ptr<Select> select;    // kSubquery
  JoinKind join = JoinKind::kInner;  // kJoin
  FromPtr left, right;               // kJoin
  ExprPtr on;                        // kJoin
  size_t pos = 0;
  int depth = 1;  // levels from this item down, through joins, ON conditions and subqueries
};

struct SelectCore {
  bool distinct = false;
  std::optional<long long> top;
  std::vector<SelectItem> items;
  std::vector<FromPtr> from;  // comma-separated items
  ExprPtr where;
  std::vector<ExprPtr> groupBy;
  ExprPtr having;
  size_t pos = 0;
};

struct Select {
  std::vector<SelectCore> cores;  // joined by UNION
  std::vector<bool> unionAll;     // unionAll[i] joins cores[i] and cores[i + 1]
  std::vector<OrderItem> orderBy;
  int depth = 1;  // one more than its deepest expression or FROM item
};

struct Assignment {
  ExprPtr column;  // kColumn
  ExprPtr value;
};

struct Statement {
  enum class Kind { kSelect, kInsert, kUpdate, kDelete };
  Kind kind = Kind::kSelect;
  std::unique_ptr<Select> select;    // kSelect; kInsert from a SELECT
  std::string table;                 // kInsert, kDelete
  std::vector<std::string> columns;  // kInsert, optional
  std::vector<ExprPtr> values;       // kInsert ... VALUES
  FromPtr target;                    // kUpdate: a table or a join
  std::vector<Assignment> assignments;
  ExprPtr where;  // kUpdate, kDelete
};

// A whole statement; an optional trailing ";" and nothing after it.
// Throws SyntaxError.
Statement ParseStatement(const std::vector<Token>& tokens);

// A whole criteria expression. Throws SyntaxError.
ExprPtr ParseExpression(const std::vector<Token>& tokens);

}  // namespace zov::dao::jet
