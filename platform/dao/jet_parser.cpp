// Recursive-descent parser of Jet SQL. Precedence, loosest first: OR, AND,
// NOT, comparisons (= <> < > <= >= LIKE IS BETWEEN IN), &, + -, MOD, \,
// * /, unary minus, ^. Keywords are matched without regard to case;
// a keyword can still be a name in brackets, and words Jet only reads as
// keywords in one place (DESC, ASC, PERCENT) stay names elsewhere.
#include "platform/dao/jet_parser.h"

#include <cctype>
#include <cstdlib>
#include <string_view>

namespace zov::dao::jet {

namespace {

// Words that can never be a bare name.
constexpr std::string_view kReserved[] = {
    "ALL",  "AND",  "AS",    "BETWEEN", "BY",     "DELETE", "DISTINCT", "DISTINCTROW", "EQV",   "EXISTS", "FALSE",
    "FROM", "FULL", "GROUP", "HAVING",  "IMP",    "IN",     "INNER",    "INSERT",      "INTO",  "IS",     "JOIN",
    "LEFT", "LIKE", "MOD",   "NOT",     "NULL",   "ON",     "OR",       "ORDER",       "OUTER", "RIGHT",  "SELECT",
    "SET",  "TOP",  "TRUE",  "UNION",   "UPDATE", "VALUES", "WHERE",    "XOR",
};

bool IsReservedWord(const Token& t) {
  if (t.kind != TokenKind::kWord) return false;
  for (std::string_view kw : kReserved)
    if (t.IsWord(kw)) return true;
  return false;
}

class Parser {
 public:
  explicit Parser(const std::vector<Token>& tokens) : t_(tokens) {}

  Statement ParseWholeStatement() {
    Statement st;
    if (Peek().IsWord("SELECT")) {
      st.kind = Statement::Kind::kSelect;
      st.select = ParseSelect();
    } else if (Peek().IsWord("INSERT")) {
      ParseInsert(&st);
    } else if (Peek().IsWord("UPDATE")) {
      ParseUpdate(&st);
    } else if (Peek().IsWord("DELETE")) {
      ParseDelete(&st);
    } else {
      Fail("expected SELECT, INSERT, UPDATE or DELETE");
    }
    ExpectEndOfStatement();
    return st;
  }

  ExprPtr ParseWholeExpression() {
    exprDepth_ = 1;
    if (Peek().kind == TokenKind::kEnd) Fail("empty expression");
    ExprPtr e = ParseExpr();
    if (Peek().kind != TokenKind::kEnd) Fail("unexpected " + Describe(Peek()) + " after the expression");
    return e;
  }

 private:
  const Token& Peek(size_t ahead = 0) const {
    size_t k = i_ + ahead;
    return k < t_.size() ? t_[k] : t_.back();
  }
  const Token& Next() {
    const Token& t = Peek();
    if (i_ < t_.size() - 1) ++i_;
    return t;
  }
  // Errors inside an expression are Jet's "syntax error in query expression";
  // the others are errors in the statement's structure.
  LONG ErrorNumber() const { return exprDepth_ > 0 ? kJetSyntaxError : kJetSqlSyntax; }
  [[noreturn]] void Fail(const std::string& message) const { throw SyntaxError{message, Peek().pos, ErrorNumber()}; }
  [[noreturn]] void FailAt(const std::string& message, size_t pos) const {
    throw SyntaxError{message, pos, ErrorNumber()};
  }

  static std::string Describe(const Token& t) {
    switch (t.kind) {
      case TokenKind::kEnd:
        return "end of text";
      case TokenKind::kString:
        return "text literal";
      case TokenKind::kDate:
        return "date literal " + t.text;
      case TokenKind::kBracketName:
        return "[" + t.text + "]";
      default:
        return "'" + t.text + "'";
    }
  }

  bool AcceptWord(std::string_view kw) {
    if (!Peek().IsWord(kw)) return false;
    Next();
    return true;
  }
  bool AcceptOp(std::string_view op) {
    if (!Peek().IsOp(op)) return false;
    Next();
    return true;
  }
  void ExpectWord(std::string_view kw) {
    if (!AcceptWord(kw)) Fail("expected " + std::string(kw) + " but found " + Describe(Peek()));
  }
  void ExpectOp(std::string_view op) {
    if (!AcceptOp(op)) Fail("expected '" + std::string(op) + "' but found " + Describe(Peek()));
  }
  void ExpectEndOfStatement() {
    AcceptOp(";");
    if (Peek().kind != TokenKind::kEnd) Fail("unexpected " + Describe(Peek()) + " after the end of the statement");
  }

  // A name: a bare word that is not a keyword, or a bracketed name.
  bool PeekName() const {
    const Token& t = Peek();
    return t.kind == TokenKind::kBracketName || (t.kind == TokenKind::kWord && !IsReservedWord(t));
  }
  std::string ExpectName(const char* what) {
    if (!PeekName()) Fail(std::string("expected ") + what + " but found " + Describe(Peek()));
    return Next().text;
  }

  // Appends the parts of one name token; a bracketed name holding dots
  // ([t.c]) is a qualified name, since Jet names cannot contain dots.
  void AppendNameParts(const Token& t, std::vector<std::string>* names) const {
    if (t.kind != TokenKind::kBracketName || t.text.find('.') == std::string::npos) {
      names->push_back(t.text);
      return;
    }
    size_t start = 0;
    while (true) {
      size_t dot = t.text.find('.', start);
      std::string part = t.text.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
      if (part.empty()) FailAt("empty part in the name [" + t.text + "]", t.pos);
      names->push_back(part);
      if (dot == std::string::npos) break;
      start = dot + 1;
    }
  }

  // ---- statements -------------------------------------------------------

  std::unique_ptr<Select> ParseSelect() {
    Nest nest(this);
    auto sel = std::make_unique<Select>();
    sel->cores.push_back(ParseSelectCore());
    while (Peek().IsWord("UNION")) {
      Next();
      sel->unionAll.push_back(AcceptWord("ALL"));
      if (!Peek().IsWord("SELECT")) Fail("expected SELECT after UNION but found " + Describe(Peek()));
      sel->cores.push_back(ParseSelectCore());
    }
    if (AcceptWord("ORDER")) {
      ExpectWord("BY");
      do {
        OrderItem item;
        item.expr = ParseExpr();
        if (AcceptWord("DESC"))
          item.descending = true;
        else
          AcceptWord("ASC");
        sel->orderBy.push_back(std::move(item));
      } while (AcceptOp(","));
    }
    sel->depth = SelectDepth(*sel);
    return sel;
  }

  // One more than the deepest expression or FROM item of any part.
  static int SelectDepth(const Select& sel) {
    int deepest = 0;
    auto take = [&deepest](int depth) { deepest = depth > deepest ? depth : deepest; };
    for (const SelectCore& core : sel.cores) {
      for (const SelectItem& item : core.items) take(item.expr->depth);
      for (const FromPtr& from : core.from) take(from->depth);
      if (core.where) take(core.where->depth);
      for (const ExprPtr& group : core.groupBy) take(group->depth);
      if (core.having) take(core.having->depth);
    }
    for (const OrderItem& order : sel.orderBy) take(order.expr->depth);
    return deepest + 1;
  }

  SelectCore ParseSelectCore() {
    SelectCore core;
    core.pos = Peek().pos;
    ExpectWord("SELECT");
    if (AcceptWord("DISTINCT"))
      core.distinct = true;
    else if (!AcceptWord("DISTINCTROW"))
      AcceptWord("ALL");
    if (Peek().IsWord("TOP")) {
      Next();
      const Token& n = Peek();
      bool whole = n.kind == TokenKind::kNumber && n.text.find_first_not_of("0123456789") == std::string::npos;
      if (!whole) Fail("TOP needs a whole number");
      core.top = std::strtoll(n.text.c_str(), nullptr, 10);
      Next();
      if (Peek().IsWord("PERCENT")) Fail("TOP ... PERCENT is not supported");
    }
    do {
      SelectItem item;
      if (Peek().IsOp("*")) {
        auto star = std::make_unique<Expr>();
        star->kind = ExprKind::kStar;
        star->pos = Next().pos;
        item.expr = std::move(star);
      } else {
        item.expr = ParseExpr();
      }
      if (AcceptWord("AS")) {
        if (Peek().kind != TokenKind::kWord && Peek().kind != TokenKind::kBracketName)
          Fail("expected a name after AS but found " + Describe(Peek()));
        item.alias = Next().text;
      }
      core.items.push_back(std::move(item));
    } while (AcceptOp(","));
    if (Peek().IsWord("INTO")) Fail("SELECT ... INTO is not supported");
    if (AcceptWord("FROM")) {
      do {
        core.from.push_back(ParseJoinChain());
      } while (AcceptOp(","));
    }
    if (AcceptWord("WHERE")) core.where = ParseExpr();
    if (AcceptWord("GROUP")) {
      ExpectWord("BY");
      do {
        core.groupBy.push_back(ParseExpr());
      } while (AcceptOp(","));
    }
    if (AcceptWord("HAVING")) core.having = ParseExpr();
    return core;
  }

  // table-ref { [INNER | LEFT [OUTER] | RIGHT [OUTER]] JOIN table-ref ON expr }
  FromPtr ParseJoinChain() {
    FromPtr left = ParseFromPrimary();
    while (true) {
      JoinKind kind;
      size_t pos = Peek().pos;
      if (Peek().IsWord("INNER")) {
        kind = JoinKind::kInner;
      } else if (Peek().IsWord("LEFT")) {
        kind = JoinKind::kLeft;
      } else if (Peek().IsWord("RIGHT")) {
        kind = JoinKind::kRight;
      } else if (Peek().IsWord("JOIN") || Peek().IsWord("FULL") || Peek().IsWord("OUTER")) {
        Fail("a join must be INNER, LEFT or RIGHT");
      } else {
        break;
      }
      Next();
      if (kind != JoinKind::kInner) AcceptWord("OUTER");
      ExpectWord("JOIN");
      auto join = std::make_unique<FromItem>();
      join->kind = FromItem::Kind::kJoin;
      join->join = kind;
      join->pos = pos;
      join->left = std::move(left);
      join->right = ParseFromPrimary();
      if (!Peek().IsWord("ON")) Fail("expected ON after the joined table but found " + Describe(Peek()));
      Next();
      join->on = ParseExpr();
      left = SealFrom(std::move(join));
    }
    return left;
  }

  FromPtr ParseFromPrimary() {
    auto item = std::make_unique<FromItem>();
    item->pos = Peek().pos;
    if (AcceptOp("(")) {
      if (Peek().IsWord("SELECT")) {
        item->kind = FromItem::Kind::kSubquery;
        item->select = ParseSelect();
        ExpectOp(")");
        ParseOptionalAlias(item.get());
        return SealFrom(std::move(item));
      }
      Nest nest(this);
      FromPtr inner = ParseJoinChain();
      ExpectOp(")");
      return inner;
    }
    item->kind = FromItem::Kind::kTable;
    std::vector<std::string> parts;
    if (!PeekName()) Fail("expected a table name but found " + Describe(Peek()));
    AppendNameParts(Next(), &parts);
    if (parts.size() != 1) FailAt("a table name cannot be qualified", item->pos);
    item->name = parts[0];
    ParseOptionalAlias(item.get());
    return item;
  }

  void ParseOptionalAlias(FromItem* item) {
    if (AcceptWord("AS")) {
      item->alias = ExpectName("an alias");
    } else if (PeekName()) {
      item->alias = Next().text;
    }
  }

  void ParseInsert(Statement* st) {
    st->kind = Statement::Kind::kInsert;
    ExpectWord("INSERT");
    ExpectWord("INTO");
    std::vector<std::string> parts;
    if (!PeekName()) Fail("expected a table name but found " + Describe(Peek()));
    AppendNameParts(Next(), &parts);
    if (parts.size() != 1) Fail("a table name cannot be qualified");
    st->table = parts[0];
    if (AcceptOp("(")) {
      do {
        std::vector<std::string> col;
        if (!PeekName()) Fail("expected a column name but found " + Describe(Peek()));
        AppendNameParts(Next(), &col);
        st->columns.push_back(col.back());
      } while (AcceptOp(","));
      ExpectOp(")");
    }
    if (AcceptWord("VALUES")) {
      ExpectOp("(");
      do {
        st->values.push_back(ParseExpr());
      } while (AcceptOp(","));
      ExpectOp(")");
      if (!st->columns.empty() && st->columns.size() != st->values.size())
        Fail("the INSERT names " + std::to_string(st->columns.size()) + " columns but gives " +
             std::to_string(st->values.size()) + " values");
    } else if (Peek().IsWord("SELECT")) {
      st->select = ParseSelect();
    } else {
      Fail("expected VALUES or SELECT but found " + Describe(Peek()));
    }
  }

  void ParseUpdate(Statement* st) {
    st->kind = Statement::Kind::kUpdate;
    ExpectWord("UPDATE");
    st->target = ParseJoinChain();
    ExpectWord("SET");
    do {
      Assignment a;
      size_t pos = Peek().pos;
      a.column = ParsePrimary();
      if (a.column->kind != ExprKind::kColumn) FailAt("expected a column to set", pos);
      ExpectOp("=");
      a.value = ParseExpr();
      st->assignments.push_back(std::move(a));
    } while (AcceptOp(","));
    if (AcceptWord("WHERE")) st->where = ParseExpr();
  }

  // DELETE [*] FROM t [WHERE ...]; also DELETE t.* FROM t.
  void ParseDelete(Statement* st) {
    st->kind = Statement::Kind::kDelete;
    ExpectWord("DELETE");
    std::string starTable;
    if (AcceptOp("*")) {
    } else if (PeekName()) {
      starTable = Next().text;
      ExpectOp(".");
      ExpectOp("*");
    }
    ExpectWord("FROM");
    size_t pos = Peek().pos;
    FromPtr from = ParseJoinChain();
    if (from->kind != FromItem::Kind::kTable) FailAt("DELETE from a join or a subquery is not supported", pos);
    if (from->alias) FailAt("DELETE from an aliased table is not supported", pos);
    st->table = from->name;
    if (!starTable.empty() && !EqualsNoCase(starTable, st->table))
      FailAt("DELETE " + starTable + ".* names another table than FROM", pos);
    if (Peek().IsOp(",")) Fail("DELETE from several tables is not supported");
    if (AcceptWord("WHERE")) st->where = ParseExpr();
  }

  static bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
        return false;
    return true;
  }

  // ---- expressions ------------------------------------------------------

  // Limits that keep the recursion of the parser and of the writer within
  // the stack: nesting (parentheses, NOT, signs, subqueries) and the depth
  // of the tree, which long chains such as a OR b OR c ... or t1 INNER JOIN
  // t2 ON ... INNER JOIN t3 ... make deep. A subquery counts the depth of
  // what it holds, so that chains stacked through subqueries stay within
  // the one limit. SQLite itself refuses expressions deeper than 1000.
  static constexpr int kMaxNesting = 200;
  static constexpr int kMaxTreeDepth = 1000;

  class Nest {
   public:
    explicit Nest(Parser* p) : p_(p) {
      if (++p_->nesting_ > kMaxNesting) p_->Fail("expression nested too deeply");
    }
    ~Nest() { --p_->nesting_; }
    Nest(const Nest&) = delete;
    Nest& operator=(const Nest&) = delete;

   private:
    Parser* p_;
  };

  // A finished node: its depth counted, refused when too deep.
  ExprPtr Seal(ExprPtr e) const {
    int deepest = e->select ? e->select->depth : 0;
    for (const ExprPtr& a : e->args) deepest = a->depth > deepest ? a->depth : deepest;
    e->depth = deepest + 1;
    if (e->depth > kMaxTreeDepth) FailAt("expression too complex", e->pos);
    return e;
  }

  // A finished join or subquery in FROM, as Seal.
  FromPtr SealFrom(FromPtr item) const {
    int deepest = item->select ? item->select->depth : 0;
    for (const FromItem* part : {item->left.get(), item->right.get()})
      if (part && part->depth > deepest) deepest = part->depth;
    if (item->on && item->on->depth > deepest) deepest = item->on->depth;
    item->depth = deepest + 1;
    if (item->depth > kMaxTreeDepth) FailAt("FROM clause too complex", item->pos);
    return item;
  }

  ExprPtr MakeBinary(std::string op, ExprPtr l, ExprPtr r, size_t pos) const {
    auto e = std::make_unique<Expr>();
    e->kind = ExprKind::kBinary;
    e->text = std::move(op);
    e->pos = pos;
    e->args.push_back(std::move(l));
    e->args.push_back(std::move(r));
    return Seal(std::move(e));
  }

  ExprPtr ParseExpr() {
    Nest nest(this);
    ++exprDepth_;
    ExprPtr e = ParseOr();
    --exprDepth_;
    return e;
  }

  ExprPtr ParseOr() {
    ExprPtr left = ParseAnd();
    while (Peek().IsWord("OR")) {
      size_t pos = Next().pos;
      left = MakeBinary("OR", std::move(left), ParseAnd(), pos);
    }
    if (Peek().IsWord("XOR") || Peek().IsWord("EQV") || Peek().IsWord("IMP")) Fail(Peek().text + " is not supported");
    return left;
  }

  ExprPtr ParseAnd() {
    ExprPtr left = ParseNot();
    while (Peek().IsWord("AND")) {
      size_t pos = Next().pos;
      left = MakeBinary("AND", std::move(left), ParseNot(), pos);
    }
    return left;
  }

  ExprPtr ParseNot() {
    if (Peek().IsWord("NOT")) {
      Nest nest(this);
      auto e = std::make_unique<Expr>();
      e->kind = ExprKind::kUnary;
      e->text = "NOT";
      e->pos = Next().pos;
      e->args.push_back(ParseNot());
      return Seal(std::move(e));
    }
    return ParseComparison();
  }

  ExprPtr ParseComparison() {
    ExprPtr left = ParseConcat();
    while (true) {
      const Token& t = Peek();
      size_t pos = t.pos;
      if (t.IsOp("=") || t.IsOp("<>") || t.IsOp("<") || t.IsOp(">") || t.IsOp("<=") || t.IsOp(">=")) {
        std::string op = Next().text;
        left = MakeBinary(op, std::move(left), ParseConcat(), pos);
        continue;
      }
      if (t.IsWord("IS")) {
        Next();
        auto e = std::make_unique<Expr>();
        e->kind = ExprKind::kIsNull;
        e->pos = pos;
        e->negated = AcceptWord("NOT");
        ExpectWord("NULL");
        e->args.push_back(std::move(left));
        left = Seal(std::move(e));
        continue;
      }
      bool negated = false;
      if (t.IsWord("NOT") && (Peek(1).IsWord("LIKE") || Peek(1).IsWord("BETWEEN") || Peek(1).IsWord("IN"))) {
        Next();
        negated = true;
      }
      const Token& op = Peek();
      if (op.IsWord("LIKE")) {
        Next();
        auto e = std::make_unique<Expr>();
        e->kind = ExprKind::kLike;
        e->pos = pos;
        e->negated = negated;
        e->args.push_back(std::move(left));
        e->args.push_back(ParseConcat());
        left = Seal(std::move(e));
      } else if (op.IsWord("BETWEEN")) {
        Next();
        auto e = std::make_unique<Expr>();
        e->kind = ExprKind::kBetween;
        e->pos = pos;
        e->negated = negated;
        e->args.push_back(std::move(left));
        e->args.push_back(ParseConcat());
        ExpectWord("AND");
        e->args.push_back(ParseConcat());
        left = Seal(std::move(e));
      } else if (op.IsWord("IN")) {
        Next();
        auto e = std::make_unique<Expr>();
        e->pos = pos;
        e->negated = negated;
        e->args.push_back(std::move(left));
        ExpectOp("(");
        if (Peek().IsWord("SELECT")) {
          e->kind = ExprKind::kInSelect;
          e->select = ParseSelect();
        } else {
          e->kind = ExprKind::kInList;
          do {
            e->args.push_back(ParseExpr());
          } while (AcceptOp(","));
        }
        ExpectOp(")");
        left = Seal(std::move(e));
      } else {
        return left;
      }
    }
  }

  ExprPtr ParseConcat() {
    ExprPtr left = ParseAdditive();
    while (Peek().IsOp("&")) {
      size_t pos = Next().pos;
      left = MakeBinary("&", std::move(left), ParseAdditive(), pos);
    }
    return left;
  }

  ExprPtr ParseAdditive() {
    ExprPtr left = ParseMod();
    while (Peek().IsOp("+") || Peek().IsOp("-")) {
      size_t pos = Peek().pos;
      std::string op = Next().text;
      left = MakeBinary(op, std::move(left), ParseMod(), pos);
    }
    return left;
  }

  ExprPtr ParseMod() {
    ExprPtr left = ParseIntDiv();
    while (Peek().IsWord("MOD")) {
      size_t pos = Next().pos;
      left = MakeBinary("MOD", std::move(left), ParseIntDiv(), pos);
    }
    return left;
  }

  ExprPtr ParseIntDiv() {
    ExprPtr left = ParseMultiplicative();
    while (Peek().IsOp("\\")) {
      size_t pos = Next().pos;
      left = MakeBinary("\\", std::move(left), ParseMultiplicative(), pos);
    }
    return left;
  }

  ExprPtr ParseMultiplicative() {
    ExprPtr left = ParseUnary();
    while (Peek().IsOp("*") || Peek().IsOp("/")) {
      size_t pos = Peek().pos;
      std::string op = Next().text;
      left = MakeBinary(op, std::move(left), ParseUnary(), pos);
    }
    return left;
  }

  ExprPtr ParseUnary() {
    if (Peek().IsOp("-") || Peek().IsOp("+")) {
      Nest nest(this);
      auto e = std::make_unique<Expr>();
      e->kind = ExprKind::kUnary;
      e->pos = Peek().pos;
      e->text = Next().text;
      e->args.push_back(ParseUnary());
      return Seal(std::move(e));
    }
    return ParsePower();
  }

  ExprPtr ParsePower() {
    ExprPtr left = ParsePrimary();
    while (Peek().IsOp("^")) {
      size_t pos = Next().pos;
      // Exponents bind tighter than negation: 2 ^ -1 still reads its sign.
      ExprPtr right;
      if (Peek().IsOp("-") || Peek().IsOp("+")) {
        right = std::make_unique<Expr>();
        right->kind = ExprKind::kUnary;
        right->pos = Peek().pos;
        right->text = Next().text;
        right->args.push_back(ParsePrimary());
        right = Seal(std::move(right));
      } else {
        right = ParsePrimary();
      }
      left = MakeBinary("^", std::move(left), std::move(right), pos);
    }
    return left;
  }

  ExprPtr ParsePrimary() {
    const Token& t = Peek();
    auto e = std::make_unique<Expr>();
    e->pos = t.pos;
    switch (t.kind) {
      case TokenKind::kNumber:
        e->kind = ExprKind::kNumber;
        e->text = Next().text;
        return e;
      case TokenKind::kString:
        e->kind = ExprKind::kString;
        e->text = Next().text;
        return e;
      case TokenKind::kDate:
        e->kind = ExprKind::kDate;
        e->number = Next().date;
        return e;
      case TokenKind::kEnd:
        Fail("expected an expression but found end of text");
      case TokenKind::kOperator:
        if (t.IsOp("(")) {
          Next();
          if (Peek().IsWord("SELECT")) {
            e->kind = ExprKind::kSubquery;
            e->select = ParseSelect();
            ExpectOp(")");
            return Seal(std::move(e));
          }
          ExprPtr inner = ParseExpr();
          ExpectOp(")");
          return inner;
        }
        Fail("expected an expression but found " + Describe(t));
      case TokenKind::kWord:
      case TokenKind::kBracketName:
        break;
    }
    if (t.kind == TokenKind::kWord) {
      if (t.IsWord("TRUE") || t.IsWord("FALSE")) {
        e->kind = ExprKind::kBool;
        e->boolValue = t.IsWord("TRUE");
        Next();
        return e;
      }
      if (t.IsWord("NULL")) {
        e->kind = ExprKind::kNull;
        Next();
        return e;
      }
      if (t.IsWord("EXISTS")) {
        Next();
        ExpectOp("(");
        if (!Peek().IsWord("SELECT")) Fail("expected SELECT after EXISTS ( but found " + Describe(Peek()));
        e->kind = ExprKind::kExists;
        e->select = ParseSelect();
        ExpectOp(")");
        return Seal(std::move(e));
      }
      // Left and Right are functions as well as join keywords.
      bool callable = !IsReservedWord(t) || t.IsWord("LEFT") || t.IsWord("RIGHT");
      if (callable && Peek(1).IsOp("(")) return ParseCall();
      if (IsReservedWord(t)) Fail("expected an expression but found " + Describe(t));
    }
    // A name, maybe qualified with . or !, maybe ending in .* .
    e->kind = ExprKind::kColumn;
    AppendNameParts(Next(), &e->names);
    while (Peek().IsOp(".") || Peek().IsOp("!")) {
      Next();
      if (Peek().IsOp("*")) {
        Next();
        e->kind = ExprKind::kStar;
        return e;
      }
      if (Peek().kind != TokenKind::kWord && Peek().kind != TokenKind::kBracketName)
        Fail("expected a name after '.' but found " + Describe(Peek()));
      AppendNameParts(Next(), &e->names);
    }
    return e;
  }

  ExprPtr ParseCall() {
    auto e = std::make_unique<Expr>();
    e->kind = ExprKind::kCall;
    e->pos = Peek().pos;
    e->text = Next().text;
    ExpectOp("(");
    if (AcceptOp(")")) return Seal(std::move(e));
    while (true) {
      if (Peek().IsOp(",") || Peek().IsOp(")")) {
        auto empty = std::make_unique<Expr>();
        empty->kind = ExprKind::kEmpty;
        empty->pos = Peek().pos;
        e->args.push_back(std::move(empty));
      } else if (Peek().IsOp("*") && (Peek(1).IsOp(")") || Peek(1).IsOp(","))) {
        auto star = std::make_unique<Expr>();
        star->kind = ExprKind::kStar;
        star->pos = Next().pos;
        e->args.push_back(std::move(star));
      } else {
        if (Peek().IsWord("DISTINCT")) Fail("DISTINCT inside a function is not supported");
        e->args.push_back(ParseExpr());
      }
      if (AcceptOp(")")) return Seal(std::move(e));
      ExpectOp(",");
    }
  }

  const std::vector<Token>& t_;
  size_t i_ = 0;
  int exprDepth_ = 0;
  int nesting_ = 0;
};

}  // namespace

Statement ParseStatement(const std::vector<Token>& tokens) { return Parser(tokens).ParseWholeStatement(); }

ExprPtr ParseExpression(const std::vector<Token>& tokens) { return Parser(tokens).ParseWholeExpression(); }

}  // namespace zov::dao::jet
