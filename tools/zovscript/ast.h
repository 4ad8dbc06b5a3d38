// Syntax tree of a zovscript program, as the parser builds it and the
// interpreter walks it. Plain C++ data only: literals keep their source value
// and become VARIANTs when evaluated, so parsing needs no COM runtime.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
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

// kMissing: an argument left out, as in "obj.M a, , c".
enum class LiteralKind { kInteger, kDouble, kString, kTrue, kFalse, kNothing, kNull, kEmpty, kMissing };

struct Expr {
  ExprKind kind;
  int line = 0;
  int column = 0;

  LiteralKind literal_kind = LiteralKind::kEmpty;
  int32_t integer = 0;
  double number = 0;
  std::string text;  // string literal (UTF-8) or operator

  std::string name;   // kName, kMember: as written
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
  kDo,          // Do [While|Until cond] ... Loop [While|Until cond]; While ... Wend
  kExitFor,
  kExitDo,
  kOnErrorResumeNext,
  kOnErrorGoto0,
  kOptionExplicit,
  kEcho,        // args
};

struct DimItem {
  std::string name;
  bool is_array = false;
  ExprPtr upper;  // Dim a(upper); null for Dim a()
};

struct IfBranch {
  ExprPtr cond;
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

  std::string var;   // kFor: the counter
  ExprPtr limit;     // kFor
  ExprPtr step;      // kFor, may be null
  ExprPtr cond;      // kDo, may be null (endless until Exit Do)
  bool until = false;      // kDo: loop while cond is false
  bool test_first = true;  // kDo: condition checked before each pass
  Block body;        // kFor, kDo
};

struct Program {
  Block body;
};

}  // namespace zovscript
