// The tree-walking interpreter of zovscript: runs a parsed Program against
// one set of global variables. Values are VARIANTs owned by zov::Variant;
// objects are driven late-bound through IDispatch. Errors not handled by
// "On Error Resume Next" leave Run as a ScriptError carrying the line.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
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
  // `factory` (empty: CLSIDFromProgID + CoCreateInstance).
  Interpreter(std::vector<std::string> script_args, std::ostream& out, ObjectFactory factory = {});

  // Defines a global variable before the script runs (declared, so that
  // Option Explicit accepts it).
  void Define(std::string_view name, zov::Variant value);

  // Runs the program. Throws ScriptError (with `line` set) for an error that
  // the script did not handle.
  void Run(const Program& program);

 private:
  enum class Flow { kNormal, kExitFor, kExitDo };

  struct ErrState {
    HRESULT number = 0;
    std::string source;
    std::string description;
  };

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
  Flow ExecFor(const Stmt& s);
  Flow ExecDo(const Stmt& s);
  void ExecEcho(const Stmt& s);
  void ExecCall(const Expr& call);
  void Assign(const Expr& target, zov::Variant value, bool is_set);

  // ---- expressions ----
  zov::Variant Eval(const Expr& e);
  zov::Variant Literal(const Expr& e);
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
  LONG SingleIndex(const std::vector<ExprPtr>& args);

  // ---- Err ----
  bool IsErr(const Expr& e) const;
  zov::Variant ErrMember(const std::string& name, const std::vector<ExprPtr>& args, const VARIANT* put_value);
  void ClearErr() { err_ = ErrState(); }

  // ---- variables ----
  zov::Variant* Find(const std::string& lower);
  // The variable for writing, made when missing (unless Option Explicit).
  zov::Variant& Writable(const std::string& lower, const std::string& shown);
  [[noreturn]] void Undefined(const std::string& shown) const;
  // A variable that an argument expression names, for passing by reference;
  // null when the name is no variable (Err, a built-in function).
  VARIANT* ByRefTarget(const Expr& e);

  std::vector<std::string> script_args_;
  std::ostream& out_;
  ObjectFactory factory_;
  BuiltinContext builtin_context_;
  std::unordered_map<std::string, zov::Variant> vars_;
  std::unordered_set<std::string> declared_;
  bool explicit_ = false;
  bool resume_next_ = false;
  ErrState err_;
};

// Lower case of ASCII letters, as names are compared.
std::string Lower(std::string_view name);

}  // namespace zovscript
