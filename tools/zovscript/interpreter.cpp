// The tree-walking interpreter of zovscript. A statement that fails under
// "On Error Resume Next" records the error in Err and the run goes on with
// the statement after it (after the whole If or loop when the failure is in
// its condition or bounds).
#include "tools/zovscript/interpreter.h"

#include <memory>
#include <utility>

#include "tools/zovscript/values.h"

namespace zovscript {

constexpr WORD kGet = DISPATCH_METHOD | DISPATCH_PROPERTYGET;

std::string Lower(std::string_view name) {
  std::string s(name);
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return s;
}

Interpreter::Interpreter(std::vector<std::string> script_args, std::ostream& out, ObjectFactory factory)
    : script_args_(std::move(script_args)), out_(out), factory_(std::move(factory)) {
  builtin_context_.script_args = &script_args_;
  builtin_context_.factory = &factory_;
}

void Interpreter::Define(std::string_view name, zov::Variant value) {
  std::string lower = Lower(name);
  declared_.insert(lower);
  vars_[lower] = std::move(value);
}

void Interpreter::Run(const Program& program) { ExecBlock(program.body); }

// ---- variables ----

zov::Variant* Interpreter::Find(const std::string& lower) {
  auto it = vars_.find(lower);
  return it == vars_.end() ? nullptr : std::addressof(it->second);
}

void Interpreter::Undefined(const std::string& shown) const {
  throw ScriptError(kErrVariableUndefined, StandardText(kErrVariableUndefined) + ": '" + shown + "'");
}

zov::Variant& Interpreter::Writable(const std::string& lower, const std::string& shown) {
  if (explicit_ && !declared_.count(lower)) Undefined(shown);
  return vars_[lower];
}

VARIANT* Interpreter::ByRefTarget(const Expr& e) {
  if (e.kind != ExprKind::kName) return nullptr;
  std::string lower = Lower(e.name);
  if (zov::Variant* v = Find(lower)) return v->Get();
  if (lower == "err" || IsBuiltin(lower)) return nullptr;
  return Writable(lower, e.name).Get();
}

// ---- statements ----

Interpreter::Flow Interpreter::ExecBlock(const Block& block) {
  for (const StmtPtr& s : block) {
    Flow f = ExecGuarded(*s);
    if (f != Flow::kNormal) return f;
  }
  return Flow::kNormal;
}

Interpreter::Flow Interpreter::ExecGuarded(const Stmt& s) {
  try {
    return Exec(s);
  } catch (ScriptError& e) {
    if (e.line == 0) e.line = s.line;
    if (!resume_next_) throw;
    err_.number = e.hr();
    err_.source = e.source();
    err_.description = e.description();
    return Flow::kNormal;
  }
}

Interpreter::Flow Interpreter::Exec(const Stmt& s) {
  switch (s.kind) {
    case StmtKind::kDim:
      ExecDim(s);
      break;
    case StmtKind::kAssign:
      Assign(*s.target, Eval(*s.value), false);
      break;
    case StmtKind::kSet:
      Assign(*s.target, Eval(*s.value), true);
      break;
    case StmtKind::kCall:
      ExecCall(*s.target);
      break;
    case StmtKind::kIf:
      for (const IfBranch& arm : s.branches)
        if (Truth(*Eval(*arm.cond).Get())) return ExecBlock(arm.body);
      return ExecBlock(s.else_body);
    case StmtKind::kFor:
      return ExecFor(s);
    case StmtKind::kDo:
      return ExecDo(s);
    case StmtKind::kExitFor:
      return Flow::kExitFor;
    case StmtKind::kExitDo:
      return Flow::kExitDo;
    case StmtKind::kOnErrorResumeNext:
      resume_next_ = true;
      ClearErr();
      break;
    case StmtKind::kOnErrorGoto0:
      resume_next_ = false;
      ClearErr();
      break;
    case StmtKind::kOptionExplicit:
      explicit_ = true;
      break;
    case StmtKind::kEcho:
      ExecEcho(s);
      break;
  }
  return Flow::kNormal;
}

void Interpreter::ExecDim(const Stmt& s) {
  for (const DimItem& item : s.dims) {
    std::string lower = Lower(item.name);
    declared_.insert(lower);
    if (!item.is_array) {
      vars_.try_emplace(lower);
      continue;
    }
    LONG upper = item.upper ? ToLong(*Eval(*item.upper).Get()) : -1;
    if (upper < -1) throw ScriptError(kErrSubscript);
    vars_[lower] = NewArray(static_cast<ULONG>(upper + 1));
  }
}

Interpreter::Flow Interpreter::ExecFor(const Stmt& s) {
  std::string lower = Lower(s.var);
  zov::Variant start = Scalar(Eval(*s.value));
  zov::Variant limit = Scalar(Eval(*s.limit));
  zov::Variant step = s.step ? Scalar(Eval(*s.step)) : zov::Variant::FromLong(1);
  ToDouble(*start.Get());  // each bound must be a number
  ToDouble(*limit.Get());
  const char* past = ToDouble(*step.Get()) < 0 ? "<" : ">";
  Writable(lower, s.var) = start;
  while (true) {
    if (Truth(*BinaryOp(past, *Writable(lower, s.var).Get(), *limit.Get()).Get())) break;
    Flow f = ExecBlock(s.body);
    if (f == Flow::kExitFor) break;
    if (f != Flow::kNormal) return f;
    zov::Variant& counter = Writable(lower, s.var);
    counter = BinaryOp("+", *counter.Get(), *step.Get());
  }
  return Flow::kNormal;
}

Interpreter::Flow Interpreter::ExecDo(const Stmt& s) {
  auto go_on = [&] { return !s.cond || Truth(*Eval(*s.cond).Get()) != s.until; };
  while (true) {
    if (s.test_first && !go_on()) break;
    Flow f = ExecBlock(s.body);
    if (f == Flow::kExitDo) break;
    if (f != Flow::kNormal) return f;
    if (!s.test_first && !go_on()) break;
  }
  return Flow::kNormal;
}

void Interpreter::ExecEcho(const Stmt& s) {
  std::string line;
  for (size_t i = 0; i < s.args.size(); ++i) {
    zov::Variant v = Eval(*s.args[i]);
    if (i > 0) line += ' ';
    line += v.Type() == VT_NULL ? "Null" : zov::Utf16ToUtf8(Text(*v.Get()));
  }
  out_ << line << '\n';
}

void Interpreter::ExecCall(const Expr& call) {
  if (call.kind != ExprKind::kCall) {
    Eval(call);
    return;
  }
  const Expr& target = *call.base;
  if (target.kind == ExprKind::kMember) {
    InvokeByName(*target.base, target.name, call.args, DISPATCH_METHOD, nullptr);
    return;
  }
  EvalCall(call, DISPATCH_METHOD);
}

void Interpreter::Assign(const Expr& target, zov::Variant value, bool is_set) {
  if (is_set && !IsObject(*value.Get())) throw ScriptError(kErrObjectRequired);
  // A plain assignment to a variable or element stores a value, so an object
  // gives its default value.
  auto let_value = [&] {
    if (is_set || !IsObject(*value.Get())) return std::move(value);
    if (!value.Get()->punkVal) throw ScriptError(kErrObjectNotSet);
    return Scalar(std::move(value));
  };
  WORD put = is_set ? DISPATCH_PROPERTYPUTREF : DISPATCH_PROPERTYPUT;
  switch (target.kind) {
    case ExprKind::kName:
      Writable(Lower(target.name), target.name) = let_value();
      return;
    case ExprKind::kMember:
      InvokeByName(*target.base, target.name, {}, put, value.Get());
      return;
    case ExprKind::kCall: {
      const Expr& holder = *target.base;
      if (holder.kind == ExprKind::kMember) {
        InvokeByName(*holder.base, holder.name, target.args, put, value.Get());
        return;
      }
      zov::Variant temporary;
      zov::Variant* container = nullptr;
      if (holder.kind == ExprKind::kName) {
        container = Find(Lower(holder.name));
        if (!container) {
          if (explicit_) Undefined(holder.name);
          throw ScriptError(DISP_E_TYPEMISMATCH, StandardText(DISP_E_TYPEMISMATCH) + ": '" + holder.name + "'");
        }
      } else {
        temporary = Eval(holder);
        container = std::addressof(temporary);
      }
      if (container->Type() & VT_ARRAY) {
        LONG index = SingleIndex(target.args);
        zov::Variant element = let_value();
        PutArrayElement(*container->Get(), index, *element.Get());
        return;
      }
      if (!IsObject(*container->Get())) throw ScriptError(DISP_E_TYPEMISMATCH);
      zov::ComPtr<IDispatch> disp = RequireObject(*container->Get());
      ArgList list = BuildArgs(target.args);
      list.raw.push_back(*value.Get());
      InvokeMember(disp.Get(), DISPID_VALUE, put, list.raw);
      return;
    }
    default:
      throw ScriptError(DISP_E_TYPEMISMATCH);
  }
}

// ---- expressions ----

zov::Variant Interpreter::Eval(const Expr& e) {
  switch (e.kind) {
    case ExprKind::kLiteral:
      return Literal(e);
    case ExprKind::kParen:
      return Eval(*e.base);
    case ExprKind::kName:
      return EvalName(e);
    case ExprKind::kMember:
      return InvokeByName(*e.base, e.name, {}, kGet, nullptr);
    case ExprKind::kCall:
      return EvalCall(e, kGet);
    case ExprKind::kUnary: {
      zov::Variant v = Eval(*e.base);
      if (e.text == "-") return Negate(*v.Get());
      if (e.text == "not") return Not(*v.Get());
      return v;
    }
    case ExprKind::kBinary:
      return EvalBinary(e);
  }
  throw ScriptError(E_UNEXPECTED);
}

zov::Variant Interpreter::Literal(const Expr& e) {
  switch (e.literal_kind) {
    case LiteralKind::kInteger: return zov::Variant::FromLong(e.integer);
    case LiteralKind::kDouble: return zov::Variant::FromDouble(e.number);
    case LiteralKind::kString: return zov::Variant::FromString(std::string_view(e.text));
    case LiteralKind::kTrue: return zov::Variant::FromBool(true);
    case LiteralKind::kFalse: return zov::Variant::FromBool(false);
    case LiteralKind::kNothing: return zov::Variant::FromDispatch(nullptr);
    case LiteralKind::kNull: return zov::Variant::Null();
    case LiteralKind::kEmpty: return zov::Variant();
    case LiteralKind::kMissing: {
      // What automation expects for an optional parameter left out.
      zov::Variant missing;
      missing.Get()->vt = VT_ERROR;
      missing.Get()->scode = DISP_E_PARAMNOTFOUND;
      return missing;
    }
  }
  return zov::Variant();
}

zov::Variant Interpreter::EvalName(const Expr& e) {
  std::string lower = Lower(e.name);
  if (zov::Variant* v = Find(lower)) return *v;
  if (lower == "err") return zov::Variant::FromLong(err_.number);
  if (IsBuiltin(lower)) {
    std::vector<zov::Variant> none;
    return CallBuiltin(lower, none, builtin_context_);
  }
  if (explicit_) Undefined(e.name);
  return zov::Variant();
}

zov::Variant Interpreter::EvalCall(const Expr& e, WORD flags) {
  const Expr& target = *e.base;
  if (target.kind == ExprKind::kMember) return InvokeByName(*target.base, target.name, e.args, flags, nullptr);
  if (target.kind != ExprKind::kName) return IndexValue(Eval(target), e.args, flags);
  std::string lower = Lower(target.name);
  if (zov::Variant* v = Find(lower)) {
    if (v->Type() & VT_ARRAY) {
      LONG index = SingleIndex(e.args);
      return ArrayElement(*v->Get(), index);  // variables never move once made
    }
    zov::Variant holder = *v;  // the arguments may replace the variable
    return IndexValue(holder, e.args, flags);
  }
  if (lower != "err" && IsBuiltin(lower)) {
    std::vector<zov::Variant> values = EvalValues(e.args);
    return CallBuiltin(lower, values, builtin_context_);
  }
  if (explicit_ && lower != "err") Undefined(target.name);
  throw ScriptError(DISP_E_TYPEMISMATCH, StandardText(DISP_E_TYPEMISMATCH) + ": '" + target.name + "'");
}

zov::Variant Interpreter::EvalBinary(const Expr& e) {
  zov::Variant a = Eval(*e.base);
  zov::Variant b = Eval(*e.right);
  if (e.text != "is") return BinaryOp(e.text, *a.Get(), *b.Get());
  if (!IsObject(*a.Get()) || !IsObject(*b.Get())) throw ScriptError(kErrObjectRequired);
  return zov::Variant::FromBool(SameObject(a.Get()->punkVal, b.Get()->punkVal));
}

zov::Variant Interpreter::InvokeByName(const Expr& base, const std::string& name, const std::vector<ExprPtr>& args,
                                       WORD flags, const VARIANT* put_value) {
  if (IsErr(base)) return ErrMember(name, args, put_value);
  zov::Variant object = Eval(base);
  zov::ComPtr<IDispatch> disp = RequireObject(*object.Get());
  DISPID id = LookUpMember(disp.Get(), name);
  ArgList list = BuildArgs(args);
  if (put_value) list.raw.push_back(*put_value);
  return InvokeMember(disp.Get(), id, flags, list.raw);
}

zov::Variant Interpreter::IndexValue(const zov::Variant& value, const std::vector<ExprPtr>& args, WORD flags) {
  if (value.Type() & VT_ARRAY) return ArrayElement(*value.Get(), SingleIndex(args));
  if (!IsObject(*value.Get())) throw ScriptError(DISP_E_TYPEMISMATCH);
  zov::ComPtr<IDispatch> disp = RequireObject(*value.Get());
  ArgList list = BuildArgs(args);
  return InvokeMember(disp.Get(), DISPID_VALUE, flags, list.raw);
}

LONG Interpreter::SingleIndex(const std::vector<ExprPtr>& args) {
  if (args.size() != 1) throw ScriptError(kErrSubscript);
  return ToLong(*Eval(*args[0]).Get());
}

Interpreter::ArgList Interpreter::BuildArgs(const std::vector<ExprPtr>& args) {
  ArgList list;
  list.owned.reserve(args.size());  // no reallocation: raw copies stay valid
  list.raw.reserve(args.size() + 1);
  for (const ExprPtr& a : args) {
    if (VARIANT* var = ByRefTarget(*a)) {
      VARIANT ref{};
      ref.vt = VT_BYREF | VT_VARIANT;
      ref.pvarVal = var;
      list.raw.push_back(ref);
      continue;
    }
    list.owned.push_back(Eval(*a));
    list.raw.push_back(*list.owned.back().Get());
  }
  return list;
}

std::vector<zov::Variant> Interpreter::EvalValues(const std::vector<ExprPtr>& args) {
  std::vector<zov::Variant> values;
  values.reserve(args.size());
  for (const ExprPtr& a : args) values.push_back(Eval(*a));
  return values;
}

// ---- Err ----

bool Interpreter::IsErr(const Expr& e) const {
  return e.kind == ExprKind::kName && Lower(e.name) == "err" && !vars_.count("err");
}

zov::Variant Interpreter::ErrMember(const std::string& name, const std::vector<ExprPtr>& args,
                                    const VARIANT* put_value) {
  std::string member = Lower(name);
  std::vector<zov::Variant> values = EvalValues(args);
  auto given = [&](size_t i) { return values.size() > i && values[i].Type() != VT_EMPTY && values[i].Type() != VT_ERROR; };
  auto no_args = [&] {
    if (!values.empty()) throw ScriptError(kErrWrongArgCount);
  };
  if (member == "number") {
    no_args();
    if (put_value) err_.number = ToLong(*put_value);
    return zov::Variant::FromLong(err_.number);
  }
  if (member == "description" || member == "source") {
    no_args();
    std::string& field = member == "source" ? err_.source : err_.description;
    if (put_value) field = zov::Utf16ToUtf8(Text(*put_value));
    return zov::Variant::FromString(std::string_view(field));
  }
  if (member == "clear" && !put_value) {
    no_args();
    ClearErr();
    return zov::Variant();
  }
  if (member == "raise" && !put_value) {
    // Err.Raise number[, source[, description]]
    if (!given(0) || values.size() > 3) throw ScriptError(kErrWrongArgCount);
    HRESULT number = ToLong(*values[0].Get());
    std::string source = given(1) ? zov::Utf16ToUtf8(Text(*values[1].Get())) : kSource;
    std::string description;
    if (given(2)) description = zov::Utf16ToUtf8(Text(*values[2].Get()));
    else if (number > 0 && number <= 0xFFFF) description = StandardText(Control(static_cast<uint16_t>(number)));
    else description = StandardText(number);
    throw ScriptError(number, std::move(source), std::move(description));
  }
  throw ScriptError(DISP_E_MEMBERNOTFOUND);
}

}  // namespace zovscript
