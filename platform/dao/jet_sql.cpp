// Writing the Jet syntax tree back out as SQLite SQL, and the cached public
// entry points. Each rewrite is decided on the tree, so a literal can never
// be taken for a name. Expressions are written with SQLite's precedence in
// mind: a part is put in parentheses only where SQLite would otherwise bind
// it differently. Comparisons give -1/0 where Jet uses them as values.
#include "platform/dao/jet_sql.h"

#include <algorithm>

#include <sqlite3.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <list>
#include <mutex>
#include <unordered_map>

#include "platform/dao/dao_error.h"
#include "platform/dao/jet_lexer.h"
#include "platform/dao/jet_like.h"
#include "platform/dao/jet_parser.h"
#include "platform/dao/jet_text.h"

namespace zov::dao {

namespace {

using jet::Expr;
using jet::ExprKind;
using jet::FromItem;
using jet::JoinKind;
using jet::Select;
using jet::SelectCore;
using jet::Statement;
using jet::SyntaxError;

// SQLite's binding strength of what we write, loosest first.
enum Prec : int {
  kPrecOr = 1,
  kPrecAnd,
  kPrecNot,
  kPrecEquality,  // = <> IS IN LIKE BETWEEN
  kPrecRelation,  // < > <= >=
  kPrecBitwise,   // & |
  kPrecAdd,
  kPrecMul,
  kPrecConcat,
  kPrecUnary,
  kPrecAtom,
};

struct Sql {
  std::string text;
  int prec = kPrecAtom;
};

std::string Parenthesize(const Sql& s, int minPrec) {
  if (s.prec >= minPrec) return s.text;
  return "(" + s.text + ")";
}

std::string Upper(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return r;
}

bool EqualsNoCase(std::string_view a, std::string_view b) { return Upper(a) == Upper(b); }

// A name as SQLite reads it: bare when it is a plain identifier that is no
// keyword, else in double quotes.
std::string QuoteName(std::string_view name) {
  bool plain = !name.empty() && !std::isdigit(static_cast<unsigned char>(name[0]));
  for (char c : name)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) plain = false;
  if (plain && sqlite3_keyword_check(name.data(), static_cast<int>(name.size())) == 0 && !EqualsNoCase(name, "TRUE") &&
      !EqualsNoCase(name, "FALSE") && !EqualsNoCase(name, "ROWID"))
    return std::string(name);
  std::string out = "\"";
  for (char c : name) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

std::string QuoteText(std::string_view text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') out += '\'';
    out += c;
  }
  return out + "'";
}

// A double as an SQLite REAL literal that reads back as the same double.
std::string RealLiteral(double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.17g", v);
  std::string s = buf;
  if (s.find_first_of(".eE") == std::string::npos) s += ".0";
  return s;
}

enum class Special { kNone, kAggregate, kIIf, kNz, kIsNull, kChr };

struct FunctionInfo {
  std::string_view jet;     // upper case
  std::string_view sqlite;  // the function written out
  int minArgs;
  int maxArgs;
  Special special;
};

// Jet's functions that SQL may call, and what each becomes. The jet_*
// functions are registered by RegisterJetFunctions.
constexpr FunctionInfo kFunctions[] = {
    {"SUM", "sum", 1, 1, Special::kAggregate},
    {"AVG", "avg", 1, 1, Special::kAggregate},
    {"MIN", "min", 1, 1, Special::kAggregate},
    {"MAX", "max", 1, 1, Special::kAggregate},
    {"COUNT", "count", 1, 1, Special::kAggregate},
    {"FIRST", "jet_first", 1, 1, Special::kAggregate},
    {"LAST", "jet_last", 1, 1, Special::kAggregate},
    {"IIF", "", 3, 3, Special::kIIf},
    {"NZ", "", 1, 2, Special::kNz},
    {"ISNULL", "", 1, 1, Special::kIsNull},
    {"CHR", "jet_chr", 1, 1, Special::kChr},
    {"VAL", "jet_val", 1, 1, Special::kNone},
    {"CSTR", "jet_cstr", 1, 1, Special::kNone},
    {"CLNG", "jet_clng", 1, 1, Special::kNone},
    {"CINT", "jet_cint", 1, 1, Special::kNone},
    {"CDBL", "jet_cdbl", 1, 1, Special::kNone},
    {"CDATE", "jet_cdate", 1, 1, Special::kNone},
    {"ROUND", "jet_round", 1, 2, Special::kNone},
    {"INT", "jet_int", 1, 1, Special::kNone},
    {"FIX", "jet_fix", 1, 1, Special::kNone},
    {"ABS", "jet_abs", 1, 1, Special::kNone},
    {"SGN", "jet_sgn", 1, 1, Special::kNone},
    {"FORMAT", "jet_format", 1, 2, Special::kNone},
    {"LEFT", "jet_left", 2, 2, Special::kNone},
    {"RIGHT", "jet_right", 2, 2, Special::kNone},
    {"MID", "jet_mid", 2, 3, Special::kNone},
    {"LEN", "jet_len", 1, 1, Special::kNone},
    {"UCASE", "jet_ucase", 1, 1, Special::kNone},
    {"LCASE", "jet_lcase", 1, 1, Special::kNone},
    {"TRIM", "jet_trim", 1, 1, Special::kNone},
    {"LTRIM", "jet_ltrim", 1, 1, Special::kNone},
    {"RTRIM", "jet_rtrim", 1, 1, Special::kNone},
    {"INSTR", "jet_instr", 2, 4, Special::kNone},
    {"SPACE", "jet_space", 1, 1, Special::kNone},
    {"STRING", "jet_string", 2, 2, Special::kNone},
    {"YEAR", "jet_year", 1, 1, Special::kNone},
    {"MONTH", "jet_month", 1, 1, Special::kNone},
    {"DAY", "jet_day", 1, 1, Special::kNone},
    {"HOUR", "jet_hour", 1, 1, Special::kNone},
    {"MINUTE", "jet_minute", 1, 1, Special::kNone},
    {"SECOND", "jet_second", 1, 1, Special::kNone},
    {"DATEVALUE", "jet_datevalue", 1, 1, Special::kNone},
    {"DATESERIAL", "jet_dateserial", 3, 3, Special::kNone},
    {"NOW", "jet_now", 0, 0, Special::kNone},
    {"DATE", "jet_date", 0, 0, Special::kNone},
};

const FunctionInfo* FindFunction(std::string_view name) {
  std::string upper = Upper(name);
  for (const FunctionInfo& f : kFunctions)
    if (f.jet == upper) return &f;
  return nullptr;
}

[[noreturn]] void Fail(const std::string& message, size_t pos, LONG jetError = kJetSyntaxError) {
  throw SyntaxError{message, pos, jetError};
}

// A boolean in Jet is -1/0; SQLite's comparisons give 1/0. An expression is
// boolean when SQLite would give it 1/0.
bool IsBoolean(const Expr& e) {
  switch (e.kind) {
    case ExprKind::kLike:
    case ExprKind::kIsNull:
    case ExprKind::kBetween:
    case ExprKind::kInList:
    case ExprKind::kInSelect:
    case ExprKind::kExists:
      return true;
    case ExprKind::kBinary: {
      const std::string& op = e.text;
      if (op == "=" || op == "<>" || op == "<" || op == ">" || op == "<=" || op == ">=") return true;
      if (op == "AND" || op == "OR") return IsBoolean(*e.args[0]) && IsBoolean(*e.args[1]);
      return false;
    }
    case ExprKind::kUnary:
      return e.text == "NOT" && IsBoolean(*e.args[0]);
    case ExprKind::kCall: {
      const FunctionInfo* f = FindFunction(e.text);
      return f && f->special == Special::kIsNull;
    }
    default:
      return false;
  }
}

class Writer {
 public:
  std::string WriteStatement(const Statement& st) {
    switch (st.kind) {
      case Statement::Kind::kSelect:
        return WriteSelect(*st.select);
      case Statement::Kind::kInsert:
        return WriteInsert(st);
      case Statement::Kind::kUpdate:
        return WriteUpdate(st);
      case Statement::Kind::kDelete: {
        std::string out = "DELETE FROM " + QuoteName(st.table);
        if (st.where) out += " WHERE " + Condition(*st.where).text;
        return out;
      }
    }
    return {};
  }

  std::string WriteCriteria(const Expr& e) { return Condition(e).text; }

 private:
  // ---- statements --------------------------------------------------------

  std::string WriteSelect(const Select& sel) {
    std::string out;
    for (size_t i = 0; i < sel.cores.size(); ++i) {
      if (i > 0) out += sel.unionAll[i - 1] ? " UNION ALL " : " UNION ";
      if (sel.cores.size() > 1 && sel.cores[i].top)
        Fail("TOP in a UNION is not supported", sel.cores[i].pos, kJetSqlSyntax);
      out += WriteCore(sel.cores[i], i == 0);
    }
    if (!sel.orderBy.empty()) {
      out += " ORDER BY ";
      for (size_t i = 0; i < sel.orderBy.size(); ++i) {
        if (i > 0) out += ", ";
        out += Value(*sel.orderBy[i].expr).text;
        if (sel.orderBy[i].descending) out += " DESC";
      }
    }
    // TOP n keeps the first n rows in the query's order: LIMIT after ORDER BY.
    if (sel.cores.size() == 1 && sel.cores[0].top) out += " LIMIT " + std::to_string(*sel.cores[0].top);
    return out;
  }

  // The first SELECT of a query names the columns: an expression without AS
  // is named Expr1000, Expr1001, ... as Jet names it.
  std::string WriteCore(const SelectCore& core, bool namesColumns) {
    std::string out = "SELECT ";
    if (core.distinct) out += "DISTINCT ";
    int exprNumber = 1000;
    for (size_t i = 0; i < core.items.size(); ++i) {
      if (i > 0) out += ", ";
      const jet::SelectItem& item = core.items[i];
      if (item.expr->kind == ExprKind::kStar) {
        out += Star(*item.expr);
      } else {
        out += Value(*item.expr).text;
        if (item.alias) {
          out += " AS " + QuoteName(*item.alias);
        } else if (namesColumns && item.expr->kind != ExprKind::kColumn) {
          out += " AS Expr" + std::to_string(exprNumber++);
        }
      }
    }
    if (!core.from.empty()) {
      // Without a bare * the columns keep their order whichever side of an
      // outer join comes first.
      const bool saved = rightToLeft_;
      rightToLeft_ = std::none_of(core.items.begin(), core.items.end(), [](const jet::SelectItem& item) {
        return item.expr->kind == ExprKind::kStar && item.expr->names.empty();
      });
      out += " FROM ";
      for (size_t i = 0; i < core.from.size(); ++i) {
        if (i > 0) out += ", ";
        out += JoinTree(*core.from[i]);
      }
      rightToLeft_ = saved;
    }
    if (core.where) out += " WHERE " + Condition(*core.where).text;
    if (!core.groupBy.empty()) {
      out += " GROUP BY ";
      for (size_t i = 0; i < core.groupBy.size(); ++i) {
        if (i > 0) out += ", ";
        out += Value(*core.groupBy[i]).text;
      }
    }
    if (core.having) out += " HAVING " + Condition(*core.having).text;
    return out;
  }

  std::string WriteInsert(const Statement& st) {
    std::string out = "INSERT INTO " + QuoteName(st.table);
    if (!st.columns.empty()) {
      out += " (";
      for (size_t i = 0; i < st.columns.size(); ++i) {
        if (i > 0) out += ", ";
        out += QuoteName(st.columns[i]);
      }
      out += ")";
    }
    if (st.select) return out + " " + WriteSelect(*st.select);
    out += " VALUES (";
    for (size_t i = 0; i < st.values.size(); ++i) {
      if (i > 0) out += ", ";
      out += Value(*st.values[i]).text;
    }
    return out + ")";
  }

  // UPDATE t SET ...; over a join (Jet's UPDATE a INNER JOIN b ON c SET
  // a.x = b.y) the table whose columns are set is the target and the other
  // tables move to SQLite's UPDATE ... FROM, their join conditions to WHERE.
  std::string WriteUpdate(const Statement& st) {
    std::vector<std::string> conditions;
    std::string targetName, targetText, fromText;
    if (st.target->kind == FromItem::Kind::kTable) {
      targetName = st.target->alias ? *st.target->alias : st.target->name;
      targetText = Operand(*st.target);
    } else if (st.target->kind == FromItem::Kind::kJoin) {
      std::vector<const FromItem*> tables;
      CollectInnerJoin(*st.target, &tables, &conditions);
      // The target: the table the first qualified column names, else the first.
      const FromItem* target = tables[0];
      for (const jet::Assignment& a : st.assignments) {
        if (a.column->names.size() < 2) continue;
        const std::string& q = a.column->names[a.column->names.size() - 2];
        for (const FromItem* t : tables)
          if (t->kind == FromItem::Kind::kTable && EqualsNoCase(t->alias ? *t->alias : t->name, q)) target = t;
        break;
      }
      if (target->kind != FromItem::Kind::kTable) Fail("the updated table must be a table", target->pos, kJetSqlSyntax);
      targetName = target->alias ? *target->alias : target->name;
      targetText = Operand(*target);
      for (const FromItem* t : tables) {
        if (t == target) continue;
        if (!fromText.empty()) fromText += ", ";
        fromText += Operand(*t);
      }
    } else {
      Fail("UPDATE of a subquery is not supported", st.target->pos, kJetSqlSyntax);
    }
    std::string out = "UPDATE " + targetText + " SET ";
    for (size_t i = 0; i < st.assignments.size(); ++i) {
      const jet::Assignment& a = st.assignments[i];
      const std::vector<std::string>& names = a.column->names;
      if (names.size() > 2 || (names.size() == 2 && !EqualsNoCase(names[0], targetName)))
        Fail("UPDATE can set the columns of one table only", a.column->pos, kJetSqlSyntax);
      if (i > 0) out += ", ";
      out += QuoteName(names.back()) + " = " + Value(*a.value).text;
    }
    if (!fromText.empty()) out += " FROM " + fromText;
    if (st.where) conditions.push_back(Condition(*st.where).text);
    if (!conditions.empty()) out += " WHERE " + JoinConditions(conditions);
    return out;
  }

  // The tables of a join tree made of inner joins only, in order, and their
  // ON conditions.
  void CollectInnerJoin(const FromItem& item, std::vector<const FromItem*>* tables,
                        std::vector<std::string>* conditions) {
    if (item.kind != FromItem::Kind::kJoin) {
      tables->push_back(&item);
      return;
    }
    if (item.join != JoinKind::kInner) Fail("UPDATE over an outer join is not supported", item.pos, kJetSqlSyntax);
    CollectInnerJoin(*item.left, tables, conditions);
    CollectInnerJoin(*item.right, tables, conditions);
    conditions->push_back(Condition(*item.on).text);
  }

  static std::string JoinConditions(const std::vector<std::string>& conditions) {
    if (conditions.size() == 1) return conditions[0];
    std::string out;
    for (size_t i = 0; i < conditions.size(); ++i) {
      if (i > 0) out += " AND ";
      out += "(" + conditions[i] + ")";
    }
    return out;
  }

  // ---- FROM ----------------------------------------------------------------

  struct JoinLink {
    JoinKind kind = JoinKind::kInner;
    std::string operand;
    std::vector<std::string> conditions;
  };

  static bool AllInner(const FromItem& item) {
    if (item.kind != FromItem::Kind::kJoin) return true;
    return item.join == JoinKind::kInner && AllInner(*item.left) && AllInner(*item.right);
  }

  // Jet writes joins nested in parentheses. A join nested on the left is the
  // same without them; a nest of inner joins on the right is the same
  // flattened, its ON condition joining the last condition of the nest.
  // Other nests stay in parentheses, which SQLite reads as a nested join.
  void Flatten(const FromItem& item, std::vector<JoinLink>* links) {
    if (item.kind != FromItem::Kind::kJoin) {
      links->push_back({JoinKind::kInner, Operand(item), {}});
      return;
    }
    if (item.join == JoinKind::kRight && rightToLeft_) {
      // "a RIGHT JOIN b ON c" is "b LEFT JOIN a ON c": the same rows, and
      // SQLite can then use an index of b for a condition on b (it runs a
      // RIGHT JOIN with a as the outer loop and reads all of b).
      std::string left = item.left->kind == FromItem::Kind::kJoin ? "(" + JoinTree(*item.left) + ")"
                                                                   : Operand(*item.left);
      std::string text = Operand(*item.right) + " LEFT JOIN " + left + " ON " + Condition(*item.on).text;
      links->push_back({JoinKind::kInner, links->empty() ? text : "(" + text + ")", {}});
      return;
    }
    Flatten(*item.left, links);
    std::string on = Condition(*item.on).text;
    const FromItem& right = *item.right;
    if (right.kind == FromItem::Kind::kJoin) {
      if (item.join == JoinKind::kInner && AllInner(right)) {
        Flatten(right, links);
        links->back().conditions.push_back(on);
        return;
      }
      links->push_back({item.join, "(" + JoinTree(right) + ")", {on}});
      return;
    }
    links->push_back({item.join, Operand(right), {on}});
  }

  std::string JoinTree(const FromItem& item) {
    std::vector<JoinLink> links;
    Flatten(item, &links);
    std::string out = links[0].operand;
    for (size_t i = 1; i < links.size(); ++i) {
      const JoinLink& p = links[i];
      out += p.kind == JoinKind::kLeft ? " LEFT JOIN " : p.kind == JoinKind::kRight ? " RIGHT JOIN " : " INNER JOIN ";
      out += p.operand;
      if (!p.conditions.empty()) out += " ON " + JoinConditions(p.conditions);
    }
    return out;
  }

  std::string Operand(const FromItem& item) {
    std::string out;
    if (item.kind == FromItem::Kind::kTable) {
      out = QuoteName(item.name);
    } else if (item.kind == FromItem::Kind::kSubquery) {
      out = "(" + WriteSelect(*item.select) + ")";
    } else {
      return "(" + JoinTree(item) + ")";
    }
    if (item.alias) out += " AS " + QuoteName(*item.alias);
    return out;
  }

  // ---- expressions -------------------------------------------------------

  static std::string Names(const std::vector<std::string>& names) {
    std::string out;
    for (size_t i = 0; i < names.size(); ++i) {
      if (i > 0) out += ".";
      out += QuoteName(names[i]);
    }
    return out;
  }

  static std::string Star(const Expr& e) { return e.names.empty() ? "*" : Names(e.names) + ".*"; }

  // An expression read for its truth (WHERE, HAVING, ON, IIf's test, the
  // operands of AND, OR and NOT there).
  Sql Condition(const Expr& e) {
    if (e.kind == ExprKind::kBinary && (e.text == "AND" || e.text == "OR")) {
      int prec = e.text == "AND" ? kPrecAnd : kPrecOr;
      return {
          Parenthesize(Condition(*e.args[0]), prec) + " " + e.text + " " + Parenthesize(Condition(*e.args[1]), prec),
          prec};
    }
    if (e.kind == ExprKind::kUnary && e.text == "NOT")
      return {"NOT " + Parenthesize(Condition(*e.args[0]), kPrecNot), kPrecNot};
    if (IsBoolean(e)) return Predicate(e);
    return Value(e);
  }

  // A comparison, LIKE, IS NULL, BETWEEN, IN or EXISTS as SQLite's 1/0.
  Sql Predicate(const Expr& e) {
    switch (e.kind) {
      case ExprKind::kBinary: {
        if (e.text == "AND" || e.text == "OR") return Condition(e);
        bool equality = e.text == "=" || e.text == "<>";
        int prec = equality ? kPrecEquality : kPrecRelation;
        return {
            Parenthesize(Value(*e.args[0]), prec + 1) + " " + e.text + " " + Parenthesize(Value(*e.args[1]), prec + 1),
            prec};
      }
      case ExprKind::kUnary:
        return Condition(e);
      case ExprKind::kLike: {
        CheckLikePattern(*e.args[1]);
        std::string call = "jet_like(" + Value(*e.args[0]).text + ", " + Value(*e.args[1]).text + ")";
        if (e.negated) return {"NOT " + call, kPrecNot};
        return {call, kPrecAtom};
      }
      case ExprKind::kIsNull:
        return {Parenthesize(Value(*e.args[0]), kPrecEquality + 1) + (e.negated ? " IS NOT NULL" : " IS NULL"),
                kPrecEquality};
      case ExprKind::kBetween:
        return {Parenthesize(Value(*e.args[0]), kPrecEquality + 1) + (e.negated ? " NOT BETWEEN " : " BETWEEN ") +
                    Parenthesize(Value(*e.args[1]), kPrecEquality + 1) + " AND " +
                    Parenthesize(Value(*e.args[2]), kPrecEquality + 1),
                kPrecEquality};
      case ExprKind::kInList: {
        std::string out = Parenthesize(Value(*e.args[0]), kPrecEquality + 1) + (e.negated ? " NOT IN (" : " IN (");
        for (size_t i = 1; i < e.args.size(); ++i) {
          if (i > 1) out += ", ";
          out += Value(*e.args[i]).text;
        }
        return {out + ")", kPrecEquality};
      }
      case ExprKind::kInSelect:
        return {Parenthesize(Value(*e.args[0]), kPrecEquality + 1) + (e.negated ? " NOT IN (" : " IN (") +
                    WriteSelect(*e.select) + ")",
                kPrecEquality};
      case ExprKind::kExists:
        return {"EXISTS (" + WriteSelect(*e.select) + ")", kPrecAtom};
      case ExprKind::kCall:  // IsNull(x)
        CheckArgCount(e, *FindFunction(e.text));
        return {Parenthesize(Value(*e.args[0]), kPrecEquality + 1) + " IS NULL", kPrecEquality};
      default:
        return Value(e);
    }
  }

  // A pattern written as a literal is checked here, so that a bad one is a
  // syntax error of the statement rather than a failure while rows are read.
  static void CheckLikePattern(const Expr& pattern) {
    if (pattern.kind != ExprKind::kString) return;
    jet::LikePattern compiled;
    std::string error;
    if (!jet::LikePattern::Compile(pattern.text, &compiled, &error)) Fail(error, pattern.pos);
  }

  // An expression read for its value.
  Sql Value(const Expr& e) {
    if (IsBoolean(e)) return {"-" + Parenthesize(Condition(e), kPrecAtom), kPrecUnary};
    switch (e.kind) {
      case ExprKind::kNumber:
        return {e.text[0] == '.' ? "0" + e.text : e.text, kPrecAtom};
      case ExprKind::kString:
        return {QuoteText(e.text), kPrecAtom};
      case ExprKind::kDate: {
        std::string lit = RealLiteral(e.number);
        return {lit, lit[0] == '-' ? kPrecUnary : kPrecAtom};
      }
      case ExprKind::kBool:
        return e.boolValue ? Sql{"-1", kPrecUnary} : Sql{"0", kPrecAtom};
      case ExprKind::kNull:
        return {"NULL", kPrecAtom};
      case ExprKind::kEmpty:
        Fail("missing argument", e.pos);
      case ExprKind::kColumn:
        return {Names(e.names), kPrecAtom};
      case ExprKind::kStar:
        Fail("'*' is allowed only in the column list and in Count(*)", e.pos);
      case ExprKind::kUnary:
        if (e.text == "+") return Value(*e.args[0]);
        if (e.text == "-") {
          // "--" would start an SQL comment.
          std::string operand = Parenthesize(Value(*e.args[0]), kPrecUnary);
          if (operand[0] == '-') operand = "(" + operand + ")";
          return {"-" + operand, kPrecUnary};
        }
        // NOT of a number flips its bits, as Jet's Not does (Not 0 = -1).
        return {"~" + Parenthesize(Value(*e.args[0]), kPrecUnary), kPrecUnary};
      case ExprKind::kBinary:
        return Binary(e);
      case ExprKind::kSubquery:
        return {"(" + WriteSelect(*e.select) + ")", kPrecAtom};
      case ExprKind::kCall:
        return Call(e);
      default:
        return Predicate(e);
    }
  }

  Sql Binary(const Expr& e) {
    const std::string& op = e.text;
    auto left = [&](int prec) { return Parenthesize(Value(*e.args[0]), prec); };
    auto right = [&](int prec) { return Parenthesize(Value(*e.args[1]), prec); };
    if (op == "+" || op == "-") return {left(kPrecAdd) + " " + op + " " + right(kPrecAdd + 1), kPrecAdd};
    if (op == "*") return {left(kPrecMul) + " * " + right(kPrecMul + 1), kPrecMul};
    // Jet's / always divides as reals; SQLite's would cut 7/2 to 3.
    if (op == "/") return {"CAST(" + Value(*e.args[0]).text + " AS REAL) / " + right(kPrecMul + 1), kPrecMul};
    if (op == "\\") return {"jet_intdiv(" + Value(*e.args[0]).text + ", " + Value(*e.args[1]).text + ")", kPrecAtom};
    if (op == "MOD") return {"jet_mod(" + Value(*e.args[0]).text + ", " + Value(*e.args[1]).text + ")", kPrecAtom};
    if (op == "^") return {"jet_pow(" + Value(*e.args[0]).text + ", " + Value(*e.args[1]).text + ")", kPrecAtom};
    if (op == "&") return Concatenation(e);
    // AND/OR over numbers are Jet's bitwise And/Or.
    if (op == "AND") return {left(kPrecBitwise) + " & " + right(kPrecBitwise + 1), kPrecBitwise};
    if (op == "OR") return {left(kPrecBitwise) + " | " + right(kPrecBitwise + 1), kPrecBitwise};
    return Predicate(e);
  }

  // The constant text of an operand of `&`, when it has one.
  static bool ConstantText(const Expr& e, std::string* out) {
    if (e.kind == ExprKind::kString) {
      *out = e.text;
      return true;
    }
    // CHR(0) stays a call: SQLite ends a literal at a NUL byte.
    long long code;
    if (ChrCode(e, &code) && code != 0) {
      char32_t c;
      if (!jet::AnsiCharFromCode(code, &c)) Fail("CHR of " + std::to_string(code) + " is out of range", e.pos);
      *out = jet::EncodeUtf8(std::u32string(1, c));
      return true;
    }
    return false;
  }

  // CHR(n) with n a whole-number literal.
  static bool ChrCode(const Expr& e, long long* code) {
    if (e.kind != ExprKind::kCall || Upper(e.text) != "CHR" || e.args.size() != 1) return false;
    const Expr& a = *e.args[0];
    if (a.kind != ExprKind::kNumber || a.text.find_first_not_of("0123456789") != std::string::npos) return false;
    *code = std::strtoll(a.text.c_str(), nullptr, 10);
    return true;
  }

  static void CollectConcat(const Expr& e, std::vector<const Expr*>* operands) {
    if (e.kind == ExprKind::kBinary && e.text == "&") {
      CollectConcat(*e.args[0], operands);
      CollectConcat(*e.args[1], operands);
      return;
    }
    operands->push_back(&e);
  }

  // a & b & c: one literal when every part is constant text (as JetQuoteText
  // writes a text holding both quotes), else jet_concat, which reads Null as
  // empty and numbers as Jet writes them.
  Sql Concatenation(const Expr& e) {
    std::vector<const Expr*> operands;
    CollectConcat(e, &operands);
    std::string constant;
    bool allConstant = true;
    for (const Expr* op : operands) {
      std::string fragment;
      if (!ConstantText(*op, &fragment)) {
        allConstant = false;
        break;
      }
      constant += fragment;
    }
    if (allConstant) return {QuoteText(constant), kPrecAtom};
    std::string out = "jet_concat(";
    for (size_t i = 0; i < operands.size(); ++i) {
      if (i > 0) out += ", ";
      out += Value(*operands[i]).text;
    }
    return {out + ")", kPrecAtom};
  }

  static void CheckArgCount(const Expr& e, const FunctionInfo& f) {
    int n = static_cast<int>(e.args.size());
    if (n < f.minArgs || n > f.maxArgs)
      Fail("wrong number of arguments to " + e.text + " (" + std::to_string(n) + ")", e.pos);
    for (int i = 0; i < n; ++i) {
      const Expr& a = *e.args[i];
      bool emptyAllowed = f.special == Special::kNz && i == 1;
      bool starAllowed = Upper(f.jet) == "COUNT";
      if (a.kind == ExprKind::kEmpty && !emptyAllowed) Fail("missing argument to " + e.text, a.pos);
      if (a.kind == ExprKind::kStar && !starAllowed) Fail("'*' is not an argument of " + e.text, a.pos);
    }
  }

  Sql Call(const Expr& e) {
    const FunctionInfo* f = FindFunction(e.text);
    if (!f) Fail("undefined function '" + e.text + "'", e.pos, kJetUndefinedFunction);
    CheckArgCount(e, *f);
    switch (f->special) {
      case Special::kIIf:
        return {"CASE WHEN " + Condition(*e.args[0]).text + " THEN " + Value(*e.args[1]).text + " ELSE " +
                    Value(*e.args[2]).text + " END",
                kPrecAtom};
      case Special::kNz: {
        // Nz without a value for Null gives the empty text in a query.
        bool fallback = e.args.size() == 2 && e.args[1]->kind != ExprKind::kEmpty;
        return {"coalesce(" + Value(*e.args[0]).text + ", " + (fallback ? Value(*e.args[1]).text : "''") + ")",
                kPrecAtom};
      }
      case Special::kChr: {
        std::string text;
        if (ConstantText(e, &text)) return {QuoteText(text), kPrecAtom};
        break;
      }
      case Special::kAggregate:
        if (e.args[0]->kind == ExprKind::kStar) return {std::string(f->sqlite) + "(*)", kPrecAtom};
        break;
      case Special::kIsNull:
      case Special::kNone:
        break;
    }
    std::string out = std::string(f->sqlite) + "(";
    for (size_t i = 0; i < e.args.size(); ++i) {
      if (i > 0) out += ", ";
      out += Value(*e.args[i]).text;
    }
    return {out + ")", kPrecAtom};
  }

  bool rightToLeft_ = false;  // RIGHT JOINs of the FROM being written become LEFT JOINs
};

// ---- cache -------------------------------------------------------------------

// The translations of recent texts, least recently used dropped first.
class TranslationCache {
 public:
  explicit TranslationCache(size_t capacity) : capacity_(capacity) {}

  bool Find(std::string_view key, std::string* out) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = index_.find(std::string(key));
    if (it == index_.end()) return false;
    entries_.splice(entries_.begin(), entries_, it->second);
    *out = it->second->second;
    return true;
  }

  void Add(std::string_view key, const std::string& value) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::string k(key);
    if (index_.count(k)) return;
    entries_.emplace_front(k, value);
    index_.emplace(std::move(k), entries_.begin());
    if (entries_.size() > capacity_) {
      index_.erase(entries_.back().first);
      entries_.pop_back();
    }
  }

 private:
  using Entry = std::pair<std::string, std::string>;
  std::mutex mutex_;
  size_t capacity_;
  std::list<Entry> entries_;
  std::unordered_map<std::string, std::list<Entry>::iterator> index_;
};

constexpr size_t kCacheEntries = 2048;

[[noreturn]] void ThrowTranslationError(const SyntaxError& e, std::string_view text, const char* what) {
  constexpr size_t kShown = 400;
  std::string shown(text.substr(0, kShown));
  if (text.size() > kShown) shown += "...";
  throw DaoException(e.jetError, std::string("Syntax error in ") + what + ": " + e.message + " at position " +
                                     std::to_string(e.pos + 1) + " in '" + shown + "'.");
}

}  // namespace

std::string TranslateJetSql(std::string_view jet) {
  static TranslationCache cache(kCacheEntries);
  std::string out;
  if (cache.Find(jet, &out)) return out;
  try {
    std::vector<jet::Token> tokens = jet::Tokenize(jet);
    Statement st = jet::ParseStatement(tokens);
    out = Writer().WriteStatement(st);
  } catch (const SyntaxError& e) {
    ThrowTranslationError(e, jet, e.jetError == kJetSqlSyntax ? "SQL statement" : "query expression");
  }
  cache.Add(jet, out);
  return out;
}

std::string TranslateJetExpression(std::string_view criteria) {
  static TranslationCache cache(kCacheEntries);
  std::string out;
  if (cache.Find(criteria, &out)) return out;
  try {
    std::vector<jet::Token> tokens = jet::Tokenize(criteria);
    jet::ExprPtr e = jet::ParseExpression(tokens);
    out = Writer().WriteCriteria(*e);
  } catch (const SyntaxError& e) {
    ThrowTranslationError(e, criteria, "criteria expression");
  }
  cache.Add(criteria, out);
  return out;
}

}  // namespace zov::dao
