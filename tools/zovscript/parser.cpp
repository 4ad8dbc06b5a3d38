// Parser of zovscript, driven by two tables: the statements by their first
// word (kStatements in ParseStatement) and the binary operators by precedence
// level, lowest first: Xor, Or, And, Not, comparisons and Is, &, + -, Mod, \,
// * /, unary - +, ^. A statement that starts with any other name is an
// assignment when "=" follows the target, else a call whose arguments follow
// without parentheses. Sub and Function stand only at the script's top level.
#include "tools/zovscript/parser.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <utility>

namespace zovscript {
namespace {

// Words that cannot name a variable.
constexpr std::string_view kReserved[] = {
    "and",  "call",  "dim",  "do",    "else",    "elseif", "empty", "end",   "exit",  "false",
    "for",  "if",    "is",   "loop",  "mod",     "next",   "not",   "nothing", "null", "or",
    "set",  "step",  "then", "to",    "true",    "until",  "wend",  "while", "xor",   "sub",
    "function", "each", "redim", "const", "select", "case",
};

bool IsReserved(std::string_view lower) {
  return std::find(std::begin(kReserved), std::end(kReserved), lower) != std::end(kReserved);
}

ExprPtr MakeExpr(ExprKind kind, const Token& at) {
  auto e = std::make_unique<Expr>();
  e->kind = kind;
  e->line = at.line;
  e->column = at.column;
  return e;
}

StmtPtr MakeStmt(StmtKind kind, const Token& at) {
  auto s = std::make_unique<Stmt>();
  s->kind = kind;
  s->line = at.line;
  return s;
}

// How a token is shown in messages.
std::string Describe(const Token& t) {
  switch (t.kind) {
    case Tok::kWord: return "'" + t.text + "'";
    case Tok::kInteger:
    case Tok::kDouble: return "number";
    case Tok::kString: return "string";
    case Tok::kOp: return "'" + t.text + "'";
    case Tok::kNewline: return "end of line";
    case Tok::kColon: return "':'";
    case Tok::kEnd: return "end of script";
  }
  return "token";
}

// Nesting of statements and expressions is bounded, so that no script can
// exhaust the stack of the parser or of the interpreter that walks the tree.
constexpr int kMaxDepth = 500;

// As VBScript allows.
constexpr size_t kMaxDimensions = 60;

// The binary operator of a spelling (lower case), as the parser found it.
Op BinaryOperator(std::string_view spelling) {
  static constexpr std::pair<std::string_view, Op> kSpellings[] = {
      {"&", Op::kConcat},     {"and", Op::kAnd},      {"or", Op::kOr},
      {"xor", Op::kXor},      {"+", Op::kAdd},        {"-", Op::kSubtract},
      {"*", Op::kMultiply},   {"/", Op::kDivide},     {"\\", Op::kIntegerDivide},
      {"mod", Op::kMod},      {"^", Op::kPower},      {"=", Op::kEqual},
      {"<>", Op::kNotEqual},  {"<", Op::kLess},       {">", Op::kGreater},
      {"<=", Op::kLessEqual}, {">=", Op::kGreaterEqual}};
  for (const auto& [text, op] : kSpellings)
    if (text == spelling) return op;
  return Op::kNone;
}

class Parser {
 public:
  explicit Parser(std::vector<Token> tokens) : t_(std::move(tokens)) {}

  Program Run() {
    Program p;
    program_ = &p;
    p.body = ParseBlock({});
    if (Peek().kind != Tok::kEnd) Fail("unexpected " + Describe(Peek()));
    program_ = nullptr;
    return p;
  }

 private:
  // Counts one level of nesting for as long as it lives.
  class Nested {
   public:
    explicit Nested(Parser& p, int levels = 1) : p_(p), levels_(levels) {
      p_.depth_ += levels_;
      if (p_.depth_ > kMaxDepth) p_.Fail("too deeply nested");
    }
    ~Nested() { p_.depth_ -= levels_; }
    Nested(const Nested&) = delete;
    Nested& operator=(const Nested&) = delete;

   private:
    Parser& p_;
    int levels_;
  };

  // A left-associative chain deepens the tree by one level per link; the
  // levels count for everything parsed while the chain grows.
  class Chain {
   public:
    explicit Chain(Parser& p) : p_(p) {}
    ~Chain() { p_.depth_ -= links_; }
    Chain(const Chain&) = delete;
    Chain& operator=(const Chain&) = delete;
    void Link() {
      ++links_;
      if (++p_.depth_ > kMaxDepth) p_.Fail("too deeply nested");
    }

   private:
    Parser& p_;
    int links_ = 0;
  };

  // ---- tokens ----

  const Token& Peek(size_t ahead = 0) const { return t_[std::min(i_ + ahead, t_.size() - 1)]; }
  const Token& Next() {
    const Token& t = t_[i_];
    if (i_ + 1 < t_.size()) ++i_;
    return t;
  }
  [[noreturn]] void Fail(const std::string& what) const { FailAt(Peek(), what); }
  [[noreturn]] static void FailAt(const Token& t, const std::string& what) {
    throw SyntaxError(t.line, t.column, what);
  }
  bool AcceptWord(std::string_view w) {
    if (!Peek().IsWord(w)) return false;
    Next();
    return true;
  }
  bool AcceptOp(std::string_view op) {
    if (!Peek().IsOp(op)) return false;
    Next();
    return true;
  }
  void ExpectWord(std::string_view w, std::string_view shown) {
    if (!AcceptWord(w)) Fail("expected '" + std::string(shown) + "' instead of " + Describe(Peek()));
  }
  void ExpectOp(std::string_view op) {
    if (!AcceptOp(op)) Fail("expected '" + std::string(op) + "' instead of " + Describe(Peek()));
  }
  bool AtLineEnd() const { return Peek().kind == Tok::kNewline || Peek().kind == Tok::kEnd; }
  bool AtStatementEnd() const {
    return AtLineEnd() || Peek().kind == Tok::kColon || (single_line_ > 0 && Peek().IsWord("else"));
  }
  // A name that may stand for a variable.
  std::string ExpectName() {
    const Token& t = Peek();
    if (t.kind != Tok::kWord) Fail("expected a name instead of " + Describe(t));
    if (IsReserved(t.lower)) Fail("expected a name instead of keyword " + Describe(t));
    return Next().text;
  }

  // ---- statements ----

  // Statements up to (not including) one of the words in `enders` at the start
  // of a statement, or the end of the script.
  Block ParseBlock(std::initializer_list<std::string_view> enders) {
    Block block;
    ++blocks_;
    while (true) {
      while (Peek().kind == Tok::kNewline || Peek().kind == Tok::kColon) Next();
      if (Peek().kind == Tok::kEnd) break;
      bool ends = false;
      for (std::string_view w : enders) ends = ends || Peek().IsWord(w);
      if (ends) break;
      if (blocks_ == 1 && (Peek().IsWord("sub") || Peek().IsWord("function")))
        ParseProcedure();
      else
        block.push_back(ParseStatement());
      if (!AtStatementEnd()) Fail("expected end of statement instead of " + Describe(Peek()));
    }
    --blocks_;
    return block;
  }

  // The statements of a single-line If arm: up to the line end or Else.
  Block ParseLineStatements() {
    Block block;
    while (true) {
      while (Peek().kind == Tok::kColon) Next();
      if (AtLineEnd() || Peek().IsWord("else")) break;
      block.push_back(ParseStatement());
      if (!AtStatementEnd()) Fail("expected end of statement instead of " + Describe(Peek()));
    }
    return block;
  }

  // A statement starting with `word` (and `second` after it, when given) is
  // parsed by `parse`, which starts at the first word.
  struct StatementRule {
    std::string_view word;
    std::string_view second;
    StmtPtr (Parser::*parse)();
  };

  StmtPtr ParseStatement() {
    static constexpr StatementRule kStatements[] = {
        {"dim", {}, &Parser::ParseDim},
        {"set", {}, &Parser::ParseSet},
        {"call", {}, &Parser::ParseCall},
        {"if", {}, &Parser::ParseIf},
        {"for", {}, &Parser::ParseFor},
        {"do", {}, &Parser::ParseDo},
        {"while", {}, &Parser::ParseWhile},
        {"select", {}, &Parser::ParseSelect},
        {"exit", {}, &Parser::ParseExit},
        {"echo", {}, &Parser::ParseEcho},
        {"on", "error", &Parser::ParseOnError},
        {"option", "explicit", &Parser::ParseOptionExplicit},
        {"sub", {}, &Parser::MisplacedProcedure},
        {"function", {}, &Parser::MisplacedProcedure},
    };
    Nested nested(*this);
    const Token& t = Peek();
    if (t.kind != Tok::kWord) Fail("expected a statement instead of " + Describe(t));
    for (const StatementRule& rule : kStatements)
      if (t.lower == rule.word && (rule.second.empty() || Peek(1).IsWord(rule.second))) return (this->*rule.parse)();
    if (IsReserved(t.lower)) Fail("unexpected " + Describe(t));
    return ParseAssignment(false);
  }

  StmtPtr ParseSet() { return ParseAssignment(true); }

  StmtPtr ParseOptionExplicit() {
    StmtPtr s = MakeStmt(StmtKind::kOptionExplicit, Next());
    Next();
    return s;
  }

  StmtPtr MisplacedProcedure() { Fail(Describe(Peek()) + " is allowed only at the top level of a script"); }

  // Sub NAME[(params)] ... End Sub; Function NAME[(params)] ... End Function.
  void ParseProcedure() {
    const Token& at = Next();
    auto proc = std::make_unique<Procedure>();
    proc->line = at.line;
    proc->is_function = at.lower == "function";
    const Token& name_token = Peek();
    proc->name = ExpectName();
    for (const auto& other : program_->procedures)
      if (SameName(other->name, proc->name)) FailAt(name_token, "name redefined: '" + proc->name + "'");
    if (AcceptOp("(") && !AcceptOp(")")) {
      do {
        Param param;
        if (AcceptWord("byval")) param.by_value = true;
        else AcceptWord("byref");
        const Token& param_token = Peek();
        param.name = ExpectName();
        if (AcceptOp("(")) ExpectOp(")");  // an array parameter is any Variant
        for (const Param& other : proc->params)
          if (SameName(other.name, param.name)) FailAt(param_token, "name redefined: '" + param.name + "'");
        proc->params.push_back(std::move(param));
      } while (AcceptOp(","));
      ExpectOp(")");
    }
    if (!AtStatementEnd()) Fail("expected end of statement instead of " + Describe(Peek()));
    procedure_ = proc.get();
    proc->body = ParseBlock({"end"});
    procedure_ = nullptr;
    std::string_view kind = proc->is_function ? "Function" : "Sub";
    if (!Peek().IsWord("end")) Fail("expected 'End " + std::string(kind) + "' instead of " + Describe(Peek()));
    Next();
    ExpectWord(proc->is_function ? "function" : "sub", kind);
    program_->procedures.push_back(std::move(proc));
  }

  static bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
  }

  StmtPtr ParseDim() {
    StmtPtr s = MakeStmt(StmtKind::kDim, Next());
    do {
      DimItem item;
      item.name = ExpectName();
      if (AcceptOp("(")) {
        item.is_array = true;
        if (!Peek().IsOp(")")) {
          do {
            if (item.uppers.size() == kMaxDimensions) Fail("more than 60 dimensions");
            item.uppers.push_back(ParseExpr());
          } while (AcceptOp(","));
        }
        ExpectOp(")");
      }
      s->dims.push_back(std::move(item));
    } while (AcceptOp(","));
    return s;
  }

  void BlockFormNotAllowed(const Token& t) {
    if (single_line_ > 0) FailAt(t, Describe(t) + " is not allowed in a single-line If");
  }

  // "target = value", "Set target = value", or a call statement.
  StmtPtr ParseAssignment(bool is_set) {
    const Token& first = Peek();
    if (is_set) Next();
    ExprPtr target = ParsePostfix();
    if (is_set || Peek().IsOp("=")) {
      ExpectOp("=");
      StmtPtr s = MakeStmt(is_set ? StmtKind::kSet : StmtKind::kAssign, first);
      s->target = std::move(target);
      s->value = ParseExpr();
      return s;
    }
    StmtPtr s = MakeStmt(StmtKind::kCall, first);
    s->target = CallStatementArgs(std::move(target));
    return s;
  }

  // A call statement's arguments: "obj.M a, b". With "obj.M (a), b" the
  // parentheses belong to the first argument; a lone parenthesised argument
  // "obj.M(a)" is passed by value, as the parentheses make it an expression.
  ExprPtr CallStatementArgs(ExprPtr target) {
    if (target->kind == ExprKind::kCall) {
      bool one = target->args.size() == 1;
      if (one && target->space_before_paren && Peek().IsOp(",")) {
        WrapInParen(target->args[0]);
        Next();
        ParseArgs(target->args, false);
      } else if (one) {
        WrapInParen(target->args[0]);
      }
      return target;
    }
    ExprPtr call = CallOf(std::move(target));
    if (!AtStatementEnd()) ParseArgs(call->args, false);
    return call;
  }

  // A call without arguments yet of a name or member.
  static ExprPtr CallOf(ExprPtr target) {
    auto call = std::make_unique<Expr>();
    call->kind = ExprKind::kCall;
    call->line = target->line;
    call->column = target->column;
    call->base = std::move(target);
    return call;
  }

  // Arguments separated by commas, up to ")" or the statement end. An empty
  // place, as in "obj.M a, , c", is a missing argument.
  void ParseArgs(std::vector<ExprPtr>& args, bool in_parens) {
    while (true) {
      bool empty = Peek().IsOp(",") || (in_parens ? Peek().IsOp(")") : AtStatementEnd());
      if (empty) {
        ExprPtr missing = MakeExpr(ExprKind::kLiteral, Peek());
        missing->literal_kind = LiteralKind::kMissing;
        args.push_back(std::move(missing));
      } else {
        args.push_back(ParseExpr());
      }
      if (!AcceptOp(",")) return;
    }
  }

  static void WrapInParen(ExprPtr& arg) {
    if (arg->kind == ExprKind::kParen) return;
    auto p = std::make_unique<Expr>();
    p->kind = ExprKind::kParen;
    p->line = arg->line;
    p->column = arg->column;
    p->base = std::move(arg);
    arg = std::move(p);
  }

  StmtPtr ParseCall() {
    StmtPtr s = MakeStmt(StmtKind::kCall, Next());
    ExprPtr target = ParsePostfix();
    s->target = target->kind == ExprKind::kCall ? std::move(target) : CallOf(std::move(target));
    return s;
  }

  StmtPtr ParseIf() {
    const Token& at = Next();
    StmtPtr s = MakeStmt(StmtKind::kIf, at);
    IfBranch first;
    first.line = at.line;
    first.cond = ParseExpr();
    ExpectWord("then", "Then");
    if (Peek().kind != Tok::kNewline) {
      // Single-line form: If cond Then stmt[: stmt] [Else stmt[: stmt]]
      if (Peek().kind == Tok::kEnd) Fail("expected a statement after 'Then'");
      ++single_line_;
      first.body = ParseLineStatements();
      s->branches.push_back(std::move(first));
      if (AcceptWord("else")) s->else_body = ParseLineStatements();
      --single_line_;
      return s;
    }
    BlockFormNotAllowed(at);
    first.body = ParseBlock({"elseif", "else", "end"});
    s->branches.push_back(std::move(first));
    while (Peek().IsWord("elseif")) {
      IfBranch arm;
      arm.line = Next().line;
      arm.cond = ParseExpr();
      ExpectWord("then", "Then");
      arm.body = ParseBlock({"elseif", "else", "end"});
      s->branches.push_back(std::move(arm));
    }
    if (AcceptWord("else")) s->else_body = ParseBlock({"end"});
    if (!Peek().IsWord("end")) Fail("expected 'End If' instead of " + Describe(Peek()));
    Next();
    ExpectWord("if", "If");
    return s;
  }

  // For var = start To limit [Step step] ... Next [var]
  // For Each var In collection ... Next [var]
  StmtPtr ParseFor() {
    const Token& at = Next();
    BlockFormNotAllowed(at);
    bool each = AcceptWord("each");
    StmtPtr s = MakeStmt(each ? StmtKind::kForEach : StmtKind::kFor, at);
    s->var = ExpectName();
    if (each) {
      ExpectWord("in", "In");
      s->value = ParseExpr();
    } else {
      ExpectOp("=");
      s->value = ParseExpr();
      ExpectWord("to", "To");
      s->limit = ParseExpr();
      if (AcceptWord("step")) s->step = ParseExpr();
    }
    ++for_depth_;
    s->body = ParseBlock({"next"});
    --for_depth_;
    ExpectWord("next", "Next");
    if (Peek().kind == Tok::kWord && !Peek().IsWord("else")) {
      const Token& v = Peek();
      if (!SameName(v.text, s->var))
        Fail("'Next " + v.text + "' does not match 'For " + std::string(each ? "Each " : "") + s->var + "'");
      Next();
    }
    return s;
  }

  // Select Case value, then Case lists (values separated by commas) and an
  // optional Case Else last, then End Select.
  StmtPtr ParseSelect() {
    const Token& at = Next();
    BlockFormNotAllowed(at);
    ExpectWord("case", "Case");
    StmtPtr s = MakeStmt(StmtKind::kSelect, at);
    s->value = ParseExpr();
    if (!AtStatementEnd()) Fail("expected end of statement instead of " + Describe(Peek()));
    while (true) {
      while (Peek().kind == Tok::kNewline || Peek().kind == Tok::kColon) Next();
      if (Peek().IsWord("end")) break;
      if (!Peek().IsWord("case")) Fail("expected 'Case' or 'End Select' instead of " + Describe(Peek()));
      if (!s->cases.empty() && s->cases.back().is_else) Fail("'Case' after 'Case Else'");
      CaseArm arm;
      arm.line = Next().line;
      if (AcceptWord("else")) {
        arm.is_else = true;
      } else {
        do arm.values.push_back(ParseExpr());
        while (AcceptOp(","));
      }
      if (!AtStatementEnd()) Fail("expected end of statement instead of " + Describe(Peek()));
      arm.body = ParseBlock({"case", "end"});
      s->cases.push_back(std::move(arm));
    }
    Next();
    ExpectWord("select", "Select");
    return s;
  }

  // Optional "While cond" or "Until cond" after Do or Loop.
  bool ParseLoopCondition(Stmt& s) {
    if (Peek().IsWord("while") || Peek().IsWord("until")) {
      s.cond_line = Peek().line;
      s.until = Next().lower == "until";
      s.cond = ParseExpr();
      return true;
    }
    return false;
  }

  StmtPtr ParseDo() {
    const Token& at = Next();
    BlockFormNotAllowed(at);
    StmtPtr s = MakeStmt(StmtKind::kDo, at);
    bool top = ParseLoopCondition(*s);
    ++do_depth_;
    s->body = ParseBlock({"loop"});
    --do_depth_;
    ExpectWord("loop", "Loop");
    if (Peek().IsWord("while") || Peek().IsWord("until")) {
      if (top) Fail("a loop condition is allowed after 'Do' or after 'Loop', not both");
      ParseLoopCondition(*s);
      s->test_first = false;
    }
    return s;
  }

  StmtPtr ParseWhile() {
    const Token& at = Next();
    BlockFormNotAllowed(at);
    StmtPtr s = MakeStmt(StmtKind::kDo, at);
    s->cond_line = at.line;
    s->cond = ParseExpr();
    ++do_depth_;
    s->body = ParseBlock({"wend"});
    --do_depth_;
    ExpectWord("wend", "Wend");
    return s;
  }

  StmtPtr ParseExit() {
    const Token& at = Next();
    if (AcceptWord("for")) {
      if (for_depth_ == 0) FailAt(at, "'Exit For' outside a For loop");
      return MakeStmt(StmtKind::kExitFor, at);
    }
    if (AcceptWord("do")) {
      if (do_depth_ == 0) FailAt(at, "'Exit Do' outside a Do loop");
      return MakeStmt(StmtKind::kExitDo, at);
    }
    for (bool function : {false, true}) {
      if (!AcceptWord(function ? "function" : "sub")) continue;
      if (!procedure_ || procedure_->is_function != function)
        FailAt(at, function ? "'Exit Function' outside a Function" : "'Exit Sub' outside a Sub");
      return MakeStmt(StmtKind::kExitProcedure, at);
    }
    Fail("expected 'For', 'Do', 'Sub' or 'Function' after 'Exit'");
  }

  StmtPtr ParseOnError() {
    const Token& at = Next();
    Next();  // Error
    if (AcceptWord("resume")) {
      ExpectWord("next", "Next");
      return MakeStmt(StmtKind::kOnErrorResumeNext, at);
    }
    if (AcceptWord("goto")) {
      if (Peek().kind == Tok::kInteger && Peek().integer == 0) {
        Next();
        return MakeStmt(StmtKind::kOnErrorGoto0, at);
      }
      Fail("only 'On Error GoTo 0' is supported");
    }
    Fail("expected 'Resume Next' or 'GoTo 0'");
  }

  StmtPtr ParseEcho() {
    StmtPtr s = MakeStmt(StmtKind::kEcho, Next());
    if (!AtStatementEnd()) {
      do s->args.push_back(ParseExpr());
      while (AcceptOp(","));
    }
    return s;
  }

  // ---- expressions ----

  using Level = ExprPtr (Parser::*)();

  // One left-associative binary level: operand {op operand}.
  ExprPtr Binary(Level operand, std::initializer_list<std::string_view> ops, bool words) {
    ExprPtr left = (this->*operand)();
    Chain chain(*this);
    while (true) {
      const Token& t = Peek();
      std::string_view found;
      for (std::string_view op : ops)
        if (words ? t.IsWord(op) : t.IsOp(op)) found = op;
      if (found.empty()) return left;
      chain.Link();
      ExprPtr e = MakeExpr(ExprKind::kBinary, Next());
      e->op = BinaryOperator(found);
      e->base = std::move(left);
      e->right = (this->*operand)();
      left = std::move(e);
    }
  }

  ExprPtr ParseExpr() {
    Nested nested(*this);
    return Binary(&Parser::ParseOr, {"xor"}, true);
  }
  ExprPtr ParseOr() { return Binary(&Parser::ParseAnd, {"or"}, true); }
  ExprPtr ParseAnd() { return Binary(&Parser::ParseNot, {"and"}, true); }
  ExprPtr ParseNot() {
    if (!Peek().IsWord("not")) return ParseCompare();
    Nested nested(*this);
    ExprPtr e = MakeExpr(ExprKind::kUnary, Next());
    e->op = Op::kNot;
    e->base = ParseNot();
    return e;
  }
  ExprPtr ParseCompare() {
    ExprPtr left = ParseConcat();
    Chain chain(*this);
    while (true) {
      const Token& t = Peek();
      bool is = t.IsWord("is");
      bool op = t.IsOp("=") || t.IsOp("<>") || t.IsOp("<") || t.IsOp(">") || t.IsOp("<=") || t.IsOp(">=");
      if (!is && !op) return left;
      chain.Link();
      ExprPtr e = MakeExpr(ExprKind::kBinary, Next());
      e->op = is ? Op::kIs : BinaryOperator(t.text);
      e->base = std::move(left);
      e->right = ParseConcat();
      left = std::move(e);
    }
  }
  ExprPtr ParseConcat() { return Binary(&Parser::ParseAdd, {"&"}, false); }
  ExprPtr ParseAdd() { return Binary(&Parser::ParseMod, {"+", "-"}, false); }
  ExprPtr ParseMod() { return Binary(&Parser::ParseIntDiv, {"mod"}, true); }
  ExprPtr ParseIntDiv() { return Binary(&Parser::ParseMul, {"\\"}, false); }
  ExprPtr ParseMul() { return Binary(&Parser::ParseUnary, {"*", "/"}, false); }
  ExprPtr ParseUnary() {
    if (!Peek().IsOp("-") && !Peek().IsOp("+")) return ParsePower();
    Nested nested(*this);
    ExprPtr e = MakeExpr(ExprKind::kUnary, Peek());
    e->op = Next().IsOp("-") ? Op::kNegate : Op::kPlus;
    e->base = ParseUnary();
    return e;
  }
  ExprPtr ParsePower() {
    ExprPtr left = ParsePrimary();
    Chain chain(*this);
    while (Peek().IsOp("^")) {
      chain.Link();
      ExprPtr e = MakeExpr(ExprKind::kBinary, Next());
      e->op = Op::kPower;
      e->base = std::move(left);
      e->right = ParsePowerOperand();
      left = std::move(e);
    }
    return left;
  }
  // The right side of "^" may carry its own sign: 2 ^ -1.
  ExprPtr ParsePowerOperand() {
    if (!Peek().IsOp("-") && !Peek().IsOp("+")) return ParsePrimary();
    Nested nested(*this);
    ExprPtr e = MakeExpr(ExprKind::kUnary, Peek());
    e->op = Next().IsOp("-") ? Op::kNegate : Op::kPlus;
    e->base = ParsePowerOperand();
    return e;
  }

  ExprPtr Literal(LiteralKind kind) {
    ExprPtr e = MakeExpr(ExprKind::kLiteral, Next());
    e->literal_kind = kind;
    return e;
  }

  ExprPtr ParsePrimary() {
    const Token& t = Peek();
    switch (t.kind) {
      case Tok::kInteger: {
        ExprPtr e = Literal(LiteralKind::kInteger);
        e->integer = t.integer;
        return e;
      }
      case Tok::kDouble: {
        ExprPtr e = Literal(LiteralKind::kDouble);
        e->number = t.number;
        return e;
      }
      case Tok::kString: {
        ExprPtr e = Literal(LiteralKind::kString);
        e->text = t.text;
        return e;
      }
      case Tok::kOp:
        if (t.IsOp("(")) {
          ExprPtr e = MakeExpr(ExprKind::kParen, Next());
          e->base = ParseExpr();
          ExpectOp(")");
          return e;
        }
        break;
      case Tok::kWord:
        if (t.lower == "true") return Literal(LiteralKind::kTrue);
        if (t.lower == "false") return Literal(LiteralKind::kFalse);
        if (t.lower == "nothing") return Literal(LiteralKind::kNothing);
        if (t.lower == "null") return Literal(LiteralKind::kNull);
        if (t.lower == "empty") return Literal(LiteralKind::kEmpty);
        if (!IsReserved(t.lower)) return ParsePostfix();
        break;
      default:
        break;
    }
    Fail("expected an expression instead of " + Describe(t));
  }

  // name {"." member | "(" args ")"}
  ExprPtr ParsePostfix() {
    const Token& first = Peek();
    ExprPtr e = MakeExpr(ExprKind::kName, first);
    e->name = ExpectName();
    Chain chain(*this);
    while (true) {
      if (Peek().IsOp(".") || Peek().IsOp("(")) chain.Link();
      if (Peek().IsOp(".")) {
        const Token& dot = Next();
        if (Peek().kind != Tok::kWord) Fail("expected a member name after '.'");
        ExprPtr m = MakeExpr(ExprKind::kMember, dot);
        m->name = Next().text;
        m->base = std::move(e);
        e = std::move(m);
      } else if (Peek().IsOp("(")) {
        const Token& open = Next();
        ExprPtr c = MakeExpr(ExprKind::kCall, open);
        c->line = e->line;
        c->column = e->column;
        c->space_before_paren = open.space_before;
        c->base = std::move(e);
        if (!Peek().IsOp(")")) ParseArgs(c->args, true);
        ExpectOp(")");
        e = std::move(c);
      } else {
        return e;
      }
    }
  }

  std::vector<Token> t_;
  size_t i_ = 0;
  Program* program_ = nullptr;
  const Procedure* procedure_ = nullptr;  // the one being parsed
  int blocks_ = 0;  // open blocks; 1 at the script's top level
  int single_line_ = 0;
  int for_depth_ = 0;
  int do_depth_ = 0;
  int depth_ = 0;
};

}  // namespace

Program Parse(std::string_view text) {
  Program program = Parser(Tokenize(text)).Run();
  ResolveNames(program);
  return program;
}

}  // namespace zovscript
