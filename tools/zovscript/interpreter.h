// The tree-walking interpreter of zovscript: runs a parsed Program against
// one set of global variables and a frame per procedure call. Values are
// VARIANTs owned by zov::Variant; objects are driven late-bound through
// IDispatch. Errors not handled by "On Error Resume Next" leave Run as a
// ScriptError carrying the line. Names are read by their slot (ast.h): the
// globals are a table by slot, a frame's variables maps from slot.
#pragma once

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/com/ptr.h"
#include "tools/zovscript/ast.h"
#include "tools/zovscript/builtins.h"
#include "tools/zovscript/late_binding.h"
#include "tools/zovscript/script_error.h"

namespace zovscript {

class Interpreter {
 public:
  // Echo writes to `out`; Arg/ArgCount read `script_args`; CreateObject asks
  // `factory` (empty: CLSIDFromProgID + CoCreateInstance); Now, Date and Time
  // read `now` (empty: LocalNow()).
  Interpreter(std::vector<std::string> script_args, std::ostream& out, ObjectFactory factory = {},
              NowSource now = {});

  // Defines a global variable before the script runs (declared, so that
  // Option Explicit accepts it). Takes effect when Run starts.
  void Define(std::string_view name, zov::Variant value);

  // Runs the program (resolved, as Parse gives it). Throws ScriptError (with
  // `line` set) for an error that the script did not handle.
  void Run(const Program& program);

 private:
  enum class Flow { kNormal, kExitFor, kExitDo, kExitProcedure };

  struct ErrState {
    HRESULT number = 0;
    std::string source;
    std::string description;
  };

  // The variables of one call of a procedure. The script's top level has a
  // frame without a procedure, whose variables are the globals.
  struct Frame {
    const Procedure* procedure = nullptr;
    std::unordered_map<int, zov::Variant> locals;  // by slot: Dim, ByVal, the result
    std::unordered_map<int, zov::Variant*> refs;   // by slot: ByRef parameters
    // On Error Resume Next holds for the procedure that ran it, not for the
    // procedures it calls.
    bool resume_next = false;
  };
  class FrameScope;

  // "x = x & ..." under way: x's text is appended in place once the chain's
  // other operands are read. A variable written meanwhile (by a procedure
  // or an object the chain calls) has its old value kept first, since the
  // chain read it before the change.
  struct PendingAppend {
    const zov::Variant* target;
    std::optional<zov::Variant> before;
  };
  class PendingScope;

  // Arguments of a late-bound call: variables go by reference, everything
  // else by value.
  struct ArgList {
    std::vector<zov::Variant> owned;
    std::vector<VARIANT> raw;  // natural order, as InvokeMember takes them
  };

  // ---- statements ----
  Flow ExecBlock(const Block& block);
  Flow ExecGuarded(const Stmt& s);
  Flow Exec(const Stmt& s);
  void ExecDim(const Stmt& s);
  Flow ExecIf(const Stmt& s);
  Flow ExecFor(const Stmt& s);
  Flow ExecForEach(const Stmt& s);
  Flow ExecDo(const Stmt& s);
  Flow ExecSelect(const Stmt& s);
  // One pass of a loop body with the loop variable set to `value`; kExitFor
  // ends the loop, other flows leave it.
  Flow ForEachPass(const Stmt& s, zov::Variant value);
  void ExecEcho(const Stmt& s);
  void ExecCall(const Expr& call);
  void Assign(const Expr& target, zov::Variant value, bool is_set);
  // `target = value` when it is "x = x & a & ..." and x holds a string:
  // appends to x in place and gives true; false when it is no such
  // statement, and nothing has been evaluated then.
  bool AppendToVariable(const Expr& target, const Expr& value);
  // Appends to `text` the text of each operand of the "&" chain `chain` that
  // follows its first operand `first`, left to right.
  void GatherText(const Expr& chain, const Expr& first, std::u16string* text);
  // Runs `evaluate` (a condition, bound or Case of a compound statement at
  // `line`). An error under On Error Resume Next is recorded in Err and gives
  // nullopt: the run then goes on with the statement that follows the
  // expression in the text.
  template <class F>
  auto Guard(int line, F&& evaluate) -> std::optional<decltype(evaluate())>;
  void RecordError(const ScriptError& e);

  // ---- procedures ----
  const Procedure* FindProcedure(int slot) const { return procedures_[slot]; }
  zov::Variant CallProcedure(const Procedure& procedure, const std::vector<ExprPtr>& args);
  // Throws kErrOutOfStack when the run has used its share of the stack.
  void CheckStack() const {
    char here = 0;
    if (stack_base_ && static_cast<size_t>(stack_base_ - &here) > stack_budget_) OutOfStack();
  }
  [[noreturn]] static void OutOfStack();

  // ---- expressions ----
  zov::Variant Eval(const Expr& e);
  zov::Variant Literal(const Expr& e);
  // The value of `e` for reading only: a variable or a string literal as it
  // is stored, anything else evaluated into `holder`. The reference holds
  // until the next evaluation, which may change the variable.
  const VARIANT& Read(const Expr& e, zov::Variant& holder);
  // Where the value of `e` lies when it is a variable or a string literal;
  // null for anything to evaluate.
  const zov::Variant* Stored(const Expr& e);
  // Whether evaluating `e` runs nothing (a literal or a variable), so that a
  // value read before it is still as read afterwards.
  bool RunsNothing(const Expr& e);
  // A string literal's value, made once per run.
  const zov::Variant& StringLiteral(const Expr& e) {
    zov::Variant& value = literals_[static_cast<size_t>(e.string_index)];
    if (value.Type() == VT_EMPTY) value = zov::Variant::FromString(std::string_view(e.text));
    return value;
  }
  zov::Variant EvalName(const Expr& e);
  zov::Variant EvalCall(const Expr& e, WORD flags);
  zov::Variant EvalBinary(const Expr& e);
  // base.name(args), or a put of `put_value` when it is given.
  zov::Variant InvokeByName(const Expr& base, const std::string& name, const std::vector<ExprPtr>& args, WORD flags,
                            const VARIANT* put_value);
  // value(args): an array element or the object's default member.
  zov::Variant IndexValue(const zov::Variant& value, const std::vector<ExprPtr>& args, WORD flags);
  ArgList BuildArgs(const std::vector<ExprPtr>& args);
  std::vector<zov::Variant> EvalValues(const std::vector<ExprPtr>& args);
  // The arguments of a built-in call into *values (made with room for them
  // all), left to right: variables and literals borrowed where they lie
  // when nothing evaluated after them can change them.
  void ReadArgs(const std::vector<ExprPtr>& args, BuiltinArgs* values);
  std::vector<LONG> Indices(const std::vector<ExprPtr>& args);

  // ---- Err ----
  bool IsErr(const Expr& e);
  zov::Variant ErrMember(const std::string& name, const std::vector<ExprPtr>& args, const VARIANT* put_value);
  void ClearErr() { err_ = ErrState(); }

  // ---- variables ----
  // The variable of a name's slot: the frame's parameters and locals, then
  // the globals; null when there is none.
  zov::Variant* Find(int slot) { return frame_->procedure ? FindInProcedure(slot) : globals_[slot].get(); }
  zov::Variant* FindInProcedure(int slot);
  // The global of a slot, made when missing.
  zov::Variant& Global(int slot);
  // The variable for writing, made when missing (in the frame: a procedure's
  // undeclared names are its own) unless Option Explicit is on.
  zov::Variant& Writable(int slot, const std::string& shown) {
    if (zov::Variant* v = Find(slot)) return *v;
    return MakeVariable(slot, shown);
  }
  zov::Variant& MakeVariable(int slot, const std::string& shown);
  [[noreturn]] void Undefined(const std::string& shown) const;
  // Called before `var` may be written: keeps its value for an append that
  // read it (see PendingAppend).
  void WillChange(const zov::Variant* var) {
    if (!appends_.empty()) KeepForAppends(var);
  }
  void KeepForAppends(const zov::Variant* var);
  // The variable an argument expression names, for passing by reference;
  // null when the argument is no plain variable name (Err, a built-in or a
  // procedure, an expression).
  zov::Variant* ByRefTarget(const Expr& e);

  std::vector<std::string> script_args_;
  std::ostream& out_;
  ObjectFactory factory_;
  NowSource now_;
  BuiltinContext builtin_context_;
  std::vector<std::pair<std::string, zov::Variant>> defined_;  // by Define, until Run
  const Program* program_ = nullptr;
  // By slot: the globals (null until made; never moved once made), the
  // procedures, whether the name is a built-in function.
  std::vector<std::unique_ptr<zov::Variant>> globals_;
  std::vector<const Procedure*> procedures_;
  std::vector<bool> builtins_;
  int err_slot_ = -1;  // of "err"; -1 when the program never names it
  std::vector<zov::Variant> literals_;  // by string_index; Empty until first read
  Frame top_;
  Frame* frame_ = &top_;
  bool explicit_ = false;
  ErrState err_;
  std::vector<PendingAppend*> appends_;  // innermost last
  std::u16string spare_text_;  // the buffer of the last append, kept for the next
  const char* stack_base_ = nullptr;
  size_t stack_budget_ = 0;
};

}  // namespace zovscript
