// Syntax tree of a zovscript program, as the parser builds it and the
// interpreter walks it. Plain C++ data only: literals keep their source value
// and become VARIANTs when evaluated, so parsing needs no COM runtime.
// Once parsed, every variable-like name carries its slot: the index of its
// lower-case spelling in Program::names (ResolveNames), so that the
// interpreter finds variables, procedures and built-ins without comparing
// text at run time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zovscript {

struct Expr;
using ExprPtr = std::unique_ptr<Expr>;

enum class ExprKind {
  kLiteral,  // literal, literal_kind
  kName,     // a plain name: variable, built-in function or Err
  kMember,   // base.name
  kCall,     // target(args): member call, indexing, built-in or default member
  kParen,    // (operand): evaluates to a value, never passed by reference
  kUnary,    // op operand: "-", "+", "not"
  kBinary,   // base op right: "+", "&", "and", "is", "<=", ...
};

// The operator of a kUnary or kBinary expression, set by the parser.
enum class Op {
  kNone,
  // binary
  kConcat, kAnd, kOr, kXor, kAdd, kSubtract, kMultiply, kDivide, kIntegerDivide, kMod, kPower,
  kEqual, kNotEqual, kLess, kGreater, kLessEqual, kGreaterEqual, kIs,
  // unary
  kNegate, kPlus, kNot,
};

// kMissing: an argument left out, as in "obj.M a, , c".
enum class LiteralKind { kInteger, kDouble, kString, kTrue, kFalse, kNothing, kNull, kEmpty, kMissing };

struct Expr {
  ExprKind kind;
  int line = 0;
  int column = 0;

  LiteralKind literal_kind = LiteralKind::kEmpty;
  int32_t integer = 0;
  double number = 0;
  std::string text;  // string literal (UTF-8)
  Op op = Op::kNone;  // kUnary, kBinary

  std::string name;   // kName, kMember: as written
  int slot = -1;      // kName: the slot of name
  int string_index = -1;  // string literal: its index among the program's string literals
  ExprPtr base;       // kMember base, kCall target, kUnary/kParen operand, kBinary left
  ExprPtr right;      // kBinary right
  std::vector<ExprPtr> args;  // kCall

  // kCall: "(" came after whitespace, as in "obj.Method (x)".
  bool space_before_paren = false;
};

struct Stmt;
using StmtPtr = std::unique_ptr<Stmt>;
using Block = std::vector<StmtPtr>;

enum class StmtKind {
  kDim,         // dims
  kAssign,      // target = value
  kSet,         // Set target = value
  kCall,        // call (a kCall, kMember or kName expression), result discarded
  kIf,          // branches, else_body
  kFor,         // var = value To limit [Step step]: body
  kForEach,     // For Each var In value: body
  kDo,          // Do [While|Until cond] ... Loop [While|Until cond]; While ... Wend
  kSelect,      // Select Case value: cases
  kExitFor,
  kExitDo,
  kExitProcedure,  // Exit Sub, Exit Function
  kOnErrorResumeNext,
  kOnErrorGoto0,
  kOptionExplicit,
  kEcho,        // args
};

struct DimItem {
  std::string name;
  int slot = -1;
  bool is_array = false;
  std::vector<ExprPtr> uppers;  // Dim a(u1, u2, ...); empty for Dim a()
};

struct IfBranch {
  int line = 0;  // of the If or ElseIf
  ExprPtr cond;
  Block body;
};

// One Case of a Select Case: its values (none for Case Else) and statements.
struct CaseArm {
  int line = 0;
  bool is_else = false;
  std::vector<ExprPtr> values;
  Block body;
};

struct Stmt {
  StmtKind kind;
  int line = 0;

  std::vector<DimItem> dims;
  ExprPtr target;  // kAssign, kSet; kCall: the call
  ExprPtr value;   // kAssign, kSet; kFor: start
  std::vector<ExprPtr> args;  // kEcho

  std::vector<IfBranch> branches;  // kIf: If and ElseIf arms in order
  Block else_body;                 // kIf

  std::vector<CaseArm> cases;      // kSelect, in order; Case Else last

  std::string var;   // kFor: the counter; kForEach: the element variable
  int var_slot = -1;  // the slot of var
  ExprPtr limit;     // kFor
  ExprPtr step;      // kFor, may be null
  ExprPtr cond;      // kDo, may be null (endless until Exit Do)
  int cond_line = 0;       // kDo: the line of the While or Until
  bool until = false;      // kDo: loop while cond is false
  bool test_first = true;  // kDo: condition checked before each pass
  Block body;        // kFor, kDo
};

struct Param {
  std::string name;
  int slot = -1;
  bool by_value = false;  // ByVal; by reference otherwise, as in VBScript
};

// A Sub or Function. Procedures are known from the start of the run, wherever
// they stand in the script.
struct Procedure {
  int line = 0;
  std::string name;
  int slot = -1;
  bool is_function = false;
  std::vector<Param> params;
  Block body;
};

struct Program {
  Block body;
  std::vector<std::unique_ptr<Procedure>> procedures;
  std::vector<std::string> names;  // by slot: the lower-case names the program uses
  int string_literals = 0;         // how many string literals it holds
};

// Gives every name in `program` its slot and every string literal its index,
// filling Program::names and Program::string_literals. Parse calls it; a
// program built otherwise must be passed through it before it runs.
void ResolveNames(Program& program);

// Lower case of ASCII letters, as names are compared.
std::string Lower(std::string_view name);

// The slot of `lower` (a lower-case name) in `program`, -1 when the program
// never uses that name.
int SlotOf(const Program& program, std::string_view lower);

}  // namespace zovscript
