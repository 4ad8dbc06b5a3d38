// The tree-walking interpreter of zovscript. A statement that fails under
// "On Error Resume Next" records the error in Err and the run goes on with
// the next statement in the text. For a compound statement that is the one
// after the failing expression, as in VBScript: a failing If or ElseIf
// condition runs that arm's statements, a failing Select Case value the first
// Case's, a failing Case value that Case's, a failing For or For Each head the
// body once, a failing Do While/Until condition the body (and is tried again
// at Loop), a failing Loop While/Until condition ends the loop.
#include "tools/zovscript/interpreter.h"

#include <pthread.h>

#include <algorithm>
#include <memory>
#include <utility>

#include "tools/zovscript/fast_paths.h"
#include "tools/zovscript/values.h"

namespace zovscript {

constexpr WORD kGet = DISPATCH_METHOD | DISPATCH_PROPERTYGET;

// The share of the thread's stack that procedure calls and nested blocks
// may use; deeper recursion is "Out of stack space", not a crash.
constexpr size_t kMaxStackBudget = size_t{4} << 20;

// Makes a frame current for as long as it lives.
class Interpreter::FrameScope {
 public:
  FrameScope(Interpreter& in, Frame& frame) : in_(in), saved_(in.frame_) { in_.frame_ = &frame; }
  ~FrameScope() { in_.frame_ = saved_; }
  FrameScope(const FrameScope&) = delete;
  FrameScope& operator=(const FrameScope&) = delete;

 private:
  Interpreter& in_;
  Frame* saved_;
};

// Registers an append under way for as long as it lives.
class Interpreter::PendingScope {
 public:
  PendingScope(Interpreter& in, PendingAppend& pending) : in_(in) { in_.appends_.push_back(&pending); }
  ~PendingScope() { in_.appends_.pop_back(); }
  PendingScope(const PendingScope&) = delete;
  PendingScope& operator=(const PendingScope&) = delete;

 private:
  Interpreter& in_;
};

namespace {

bool IsConcatenation(const Expr& e) { return e.kind == ExprKind::kBinary && e.op == Op::kConcat; }

}  // namespace

Interpreter::Interpreter(std::vector<std::string> script_args, std::ostream& out, ObjectFactory factory, NowSource now)
    : script_args_(std::move(script_args)), out_(out), factory_(std::move(factory)), now_(std::move(now)) {
  builtin_context_.script_args = &script_args_;
  builtin_context_.factory = &factory_;
  builtin_context_.now = &now_;
}

void Interpreter::Define(std::string_view name, zov::Variant value) {
  defined_.emplace_back(Lower(name), std::move(value));
}

void Interpreter::Run(const Program& program) {
  program_ = &program;
  const size_t names = program.names.size();
  globals_.clear();
  globals_.resize(names);
  procedures_.assign(names, nullptr);
  builtins_.assign(names, false);
  for (size_t slot = 0; slot < names; ++slot) builtins_[slot] = IsBuiltin(program.names[slot]);
  for (const auto& p : program.procedures) procedures_[p->slot] = p.get();
  err_slot_ = SlotOf(program, "err");
  literals_.clear();
  literals_.resize(static_cast<size_t>(program.string_literals));
  // A defined name the program never uses cannot be read, and is dropped.
  for (auto& [lower, value] : defined_)
    if (int slot = SlotOf(program, lower); slot >= 0) Global(slot) = std::move(value);
  defined_.clear();
  char base = 0;
  stack_base_ = &base;
  stack_budget_ = kMaxStackBudget;
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) == 0) {
    void* low = nullptr;
    size_t size = 0;
    if (pthread_attr_getstack(&attr, &low, &size) == 0) {
      // What is left below this frame, less a margin for the calls the host
      // makes on its own (objects, the runtime).
      const size_t left = static_cast<size_t>(&base - static_cast<char*>(low));
      stack_budget_ = std::min(kMaxStackBudget, left / 2);
    }
    pthread_attr_destroy(&attr);
  }
  ExecBlock(program.body);
}

// ---- variables ----

zov::Variant* Interpreter::FindInProcedure(int slot) {
  if (auto r = frame_->refs.find(slot); r != frame_->refs.end()) return r->second;
  if (auto l = frame_->locals.find(slot); l != frame_->locals.end()) return std::addressof(l->second);
  return globals_[slot].get();
}

zov::Variant& Interpreter::Global(int slot) {
  std::unique_ptr<zov::Variant>& global = globals_[slot];
  if (!global) global = std::make_unique<zov::Variant>();
  return *global;
}

void Interpreter::Undefined(const std::string& shown) const {
  throw ScriptError(kErrVariableUndefined, StandardText(kErrVariableUndefined) + ": '" + shown + "'");
}

zov::Variant& Interpreter::MakeVariable(int slot, const std::string& shown) {
  if (explicit_) Undefined(shown);
  if (FindProcedure(slot))
    throw ScriptError(kErrIllegalAssignment, StandardText(kErrIllegalAssignment) + ": '" + shown + "'");
  return frame_->procedure ? frame_->locals[slot] : Global(slot);
}

void Interpreter::KeepForAppends(const zov::Variant* var) {
  for (PendingAppend* pending : appends_)
    if (pending->target == var && !pending->before) pending->before = *var;
}

zov::Variant* Interpreter::ByRefTarget(const Expr& e) {
  if (e.kind != ExprKind::kName) return nullptr;
  if (zov::Variant* v = Find(e.slot)) return v;
  if (e.slot == err_slot_ || builtins_[e.slot] || FindProcedure(e.slot)) return nullptr;
  return std::addressof(Writable(e.slot, e.name));
}

// ---- statements ----

Interpreter::Flow Interpreter::ExecBlock(const Block& block) {
  CheckStack();
  for (const StmtPtr& s : block) {
    Flow f = ExecGuarded(*s);
    if (f != Flow::kNormal) return f;
  }
  return Flow::kNormal;
}

void Interpreter::RecordError(const ScriptError& e) {
  err_.number = e.hr();
  err_.source = e.source();
  err_.description = e.description();
}

Interpreter::Flow Interpreter::ExecGuarded(const Stmt& s) {
  try {
    return Exec(s);
  } catch (ScriptError& e) {
    if (e.line == 0) e.line = s.line;
    if (!frame_->resume_next) throw;
    RecordError(e);
    return Flow::kNormal;
  }
}

template <class F>
auto Interpreter::Guard(int line, F&& evaluate) -> std::optional<decltype(evaluate())> {
  try {
    return evaluate();
  } catch (ScriptError& e) {
    if (e.line == 0) e.line = line;
    if (!frame_->resume_next) throw;
    RecordError(e);
    return std::nullopt;
  }
}

Interpreter::Flow Interpreter::Exec(const Stmt& s) {
  switch (s.kind) {
    case StmtKind::kDim:
      ExecDim(s);
      break;
    case StmtKind::kAssign:
      if (!AppendToVariable(*s.target, *s.value)) Assign(*s.target, Eval(*s.value), false);
      break;
    case StmtKind::kSet:
      Assign(*s.target, Eval(*s.value), true);
      break;
    case StmtKind::kCall:
      ExecCall(*s.target);
      break;
    case StmtKind::kIf:
      return ExecIf(s);
    case StmtKind::kFor:
      return ExecFor(s);
    case StmtKind::kForEach:
      return ExecForEach(s);
    case StmtKind::kDo:
      return ExecDo(s);
    case StmtKind::kSelect:
      return ExecSelect(s);
    case StmtKind::kExitFor:
      return Flow::kExitFor;
    case StmtKind::kExitDo:
      return Flow::kExitDo;
    case StmtKind::kExitProcedure:
      ClearErr();  // as Exit Sub and Exit Function do in VBScript
      return Flow::kExitProcedure;
    case StmtKind::kOnErrorResumeNext:
      frame_->resume_next = true;
      ClearErr();
      break;
    case StmtKind::kOnErrorGoto0:
      frame_->resume_next = false;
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
  // A Dim in a procedure makes its own variable; at the top, a global.
  auto scope = [&](int slot) -> zov::Variant& {
    return frame_->procedure ? frame_->locals[slot] : Global(slot);
  };
  for (const DimItem& item : s.dims) {
    if (!item.is_array) {
      scope(item.slot);
      continue;
    }
    if (item.uppers.empty()) {
      zov::Variant& var = scope(item.slot);
      WillChange(std::addressof(var));
      var = NewArray({0});
      continue;
    }
    std::vector<ULONG> counts;
    for (const ExprPtr& upper : item.uppers) {
      LONG u = ToLong(*Eval(*upper).Get());
      if (u < -1) throw ScriptError(kErrSubscript);
      counts.push_back(static_cast<ULONG>(u + 1));
    }
    zov::Variant array = NewArray(counts);
    zov::Variant& var = scope(item.slot);
    WillChange(std::addressof(var));
    var = std::move(array);
  }
}

Interpreter::Flow Interpreter::ExecIf(const Stmt& s) {
  for (const IfBranch& arm : s.branches) {
    std::optional<bool> holds = Guard(arm.line, [&] {
      zov::Variant holder;
      return Truth(Read(*arm.cond, holder));
    });
    if (!holds || *holds) return ExecBlock(arm.body);
  }
  return ExecBlock(s.else_body);
}

Interpreter::Flow Interpreter::ExecFor(const Stmt& s) {
  struct Bounds {
    zov::Variant start, limit, step;
  };
  std::optional<Bounds> bounds = Guard(s.line, [&] {
    Bounds b{Scalar(Eval(*s.value)), Scalar(Eval(*s.limit)),
             s.step ? Scalar(Eval(*s.step)) : zov::Variant::FromLong(1)};
    ToDouble(*b.start.Get());  // each bound must be a number
    ToDouble(*b.limit.Get());
    ToDouble(*b.step.Get());
    zov::Variant& counter = Writable(s.var_slot, s.var);
    WillChange(std::addressof(counter));
    counter = b.start;
    return b;
  });
  if (!bounds) {
    Flow f = ExecBlock(s.body);
    return f == Flow::kExitFor ? Flow::kNormal : f;
  }
  const Op past = ToDouble(*bounds->step.Get()) < 0 ? Op::kLess : Op::kGreater;
  const VARIANT& limit = *bounds->limit.Get();
  const VARIANT& step = *bounds->step.Get();
  // Fast path: a counter, limit and step that are plain integers are
  // compared and stepped as integers, with the values and types the
  // operators give. The body may store anything in the counter; each pass
  // looks again.
  int64_t limit_value = 0, step_value = 0;
  const bool integers = FastPaths() && SmallInteger(limit, &limit_value) && SmallInteger(step, &step_value);
  // The counter is looked up again after each pass: the body may have made
  // a variable of that name (Dim in a procedure).
  zov::Variant* counter = std::addressof(Writable(s.var_slot, s.var));
  int64_t at = 0;
  while (true) {
    if (integers && SmallInteger(*counter->Get(), &at)) {
      if (past == Op::kLess ? at < limit_value : at > limit_value) break;
    } else if (Truth(*BinaryOp(past, *counter->Get(), limit).Get())) {
      break;
    }
    Flow f = ExecBlock(s.body);
    if (f == Flow::kExitFor) break;
    if (f != Flow::kNormal) return f;
    counter = std::addressof(Writable(s.var_slot, s.var));
    if (integers && SmallInteger(*counter->Get(), &at)) {
      WillChange(counter);
      AddSmallInteger(counter->Get(), step);
      continue;
    }
    zov::Variant next = BinaryOp(Op::kAdd, *counter->Get(), step);
    WillChange(counter);
    *counter = std::move(next);
  }
  return Flow::kNormal;
}

Interpreter::Flow Interpreter::ForEachPass(const Stmt& s, zov::Variant value) {
  zov::Variant& var = Writable(s.var_slot, s.var);
  WillChange(std::addressof(var));
  var = std::move(value);
  return ExecBlock(s.body);
}

Interpreter::Flow Interpreter::ExecForEach(const Stmt& s) {
  // The items to visit: an array's elements (a copy of the array, so the
  // body may change the variable it came from) or an object's enumerator.
  struct Source {
    zov::Variant array;
    zov::ComPtr<IEnumVARIANT> items;
  };
  std::optional<Source> source = Guard(s.line, [&] {
    Source src;
    zov::Variant value = Eval(*s.value);
    if (value.Type() & VT_ARRAY) {
      if (!value.Get()->parray) throw ScriptError(kErrNotCollection);
      src.array = std::move(value);
    } else if (IsObject(*value.Get()) && value.Get()->punkVal) {
      src.items = Enumerator(*value.Get());
    } else {
      throw ScriptError(kErrNotCollection);
    }
    return src;
  });
  if (!source) {
    Flow f = ExecBlock(s.body);
    return f == Flow::kExitFor ? Flow::kNormal : f;
  }
  Flow f = Flow::kNormal;
  if (source->items) {
    while (true) {
      zov::Variant item;
      ULONG fetched = 0;
      HRESULT hr = source->items->Next(1, item.Get(), &fetched);
      if (FAILED(hr)) throw ErrorFromHresult(hr);
      if (hr != S_OK || fetched != 1) break;
      f = ForEachPass(s, std::move(item));
      if (f != Flow::kNormal) break;
    }
  } else {
    // Every element in the order they lie in memory: the leftmost index
    // varies fastest, as VBScript visits them.
    SAFEARRAY* psa = source->array.Get()->parray;
    const UINT dims = SafeArrayGetDim(psa);
    std::vector<LONG> lower_bounds(dims), upper_bounds(dims);
    for (UINT d = 0; d < dims; ++d) {
      SafeArrayGetLBound(psa, d + 1, &lower_bounds[d]);
      SafeArrayGetUBound(psa, d + 1, &upper_bounds[d]);
      if (upper_bounds[d] < lower_bounds[d]) return Flow::kNormal;  // no elements
    }
    std::vector<LONG> at = lower_bounds;
    while (f == Flow::kNormal) {
      f = ForEachPass(s, ArrayElement(*source->array.Get(), at));
      UINT d = 0;
      while (d < dims && at[d] == upper_bounds[d]) {
        at[d] = lower_bounds[d];
        ++d;
      }
      if (d == dims) break;
      ++at[d];
    }
  }
  return f == Flow::kExitFor ? Flow::kNormal : f;
}

Interpreter::Flow Interpreter::ExecDo(const Stmt& s) {
  // The loop stops when the condition is what Until (true) or While (false)
  // waits for; a condition that failed under On Error Resume Next lets the
  // body run when it heads the loop and ends the loop when it closes it.
  auto stops = [&]() -> std::optional<bool> {
    return Guard(s.cond_line, [&] {
      zov::Variant holder;
      return Truth(Read(*s.cond, holder)) == s.until;
    });
  };
  while (true) {
    if (s.test_first && s.cond) {
      std::optional<bool> stop = stops();
      if (stop && *stop) break;
    }
    Flow f = ExecBlock(s.body);
    if (f == Flow::kExitDo) break;
    if (f != Flow::kNormal) return f;
    if (!s.test_first && s.cond) {
      std::optional<bool> stop = stops();
      if (!stop || *stop) break;
    }
  }
  return Flow::kNormal;
}

Interpreter::Flow Interpreter::ExecSelect(const Stmt& s) {
  std::optional<zov::Variant> test = Guard(s.line, [&] { return Eval(*s.value); });
  if (!test) return s.cases.empty() ? Flow::kNormal : ExecBlock(s.cases.front().body);
  for (const CaseArm& arm : s.cases) {
    if (arm.is_else) return ExecBlock(arm.body);
    for (const ExprPtr& value : arm.values) {
      std::optional<bool> same = Guard(arm.line, [&] {
        zov::Variant holder;
        return Truth(*BinaryOp(Op::kEqual, *test->Get(), Read(*value, holder)).Get());
      });
      if (!same || *same) return ExecBlock(arm.body);
    }
  }
  return Flow::kNormal;
}

void Interpreter::ExecEcho(const Stmt& s) {
  std::string line;
  for (size_t i = 0; i < s.args.size(); ++i) {
    zov::Variant holder;
    const VARIANT& v = Read(*s.args[i], holder);
    if (i > 0) line += ' ';
    line += v.vt == VT_NULL ? "Null" : zov::Utf16ToUtf8(Text(v));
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
    case ExprKind::kName: {
      zov::Variant stored = let_value();
      zov::Variant& var = Writable(target.slot, target.name);
      WillChange(std::addressof(var));
      var = std::move(stored);
      return;
    }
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
        container = Find(holder.slot);
        if (!container) {
          if (explicit_) Undefined(holder.name);
          throw ScriptError(DISP_E_TYPEMISMATCH, StandardText(DISP_E_TYPEMISMATCH) + ": '" + holder.name + "'");
        }
      } else {
        temporary = Eval(holder);
        container = std::addressof(temporary);
      }
      if (container->Type() & VT_ARRAY) {
        std::vector<LONG> at = Indices(target.args);
        zov::Variant element = let_value();
        PutArrayElement(*container->Get(), at, *element.Get());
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

bool Interpreter::AppendToVariable(const Expr& target, const Expr& value) {
  if (target.kind != ExprKind::kName || !IsConcatenation(value)) return false;
  // "x & a & b" is (x & a) & b: the chain's first operand is leftmost.
  const Expr* first = &value;
  while (IsConcatenation(*first)) first = first->base.get();
  if (first->kind != ExprKind::kName || first->slot != target.slot) return false;
  zov::Variant* var = Find(target.slot);
  if (!var || var->Type() != VT_BSTR) return false;

  // Fast path: "x = x & y" with y a string variable or literal, which is
  // read without running anything, appends y where it lies.
  if (value.base.get() == first && FastPaths()) {
    const zov::Variant* part = Stored(*value.right);
    if (part && part->Type() == VT_BSTR) {
      WillChange(var);  // an append to the same variable further out
      AppendInPlace(var->Get(), zov::BstrView(part->Get()->bstrVal));
      return true;
    }
  }

  // The text is gathered apart, so that an operand that fails leaves the
  // variable as it was and one that reads the variable reads its old text.
  // The buffer is the spare one of the last append (an append that runs
  // meanwhile, in a procedure the chain calls, finds none and makes its own).
  // A single operand that is a string is appended as it lies.
  PendingAppend pending{var, std::nullopt};
  std::u16string tail = std::move(spare_text_);
  tail.clear();
  std::u16string_view text = tail;
  zov::Variant holder;
  {
    PendingScope scope(*this, pending);
    if (value.base.get() == first) {
      const VARIANT& part = Read(*value.right, holder);
      if (part.vt == VT_BSTR) {
        text = zov::BstrView(part.bstrVal);
      } else {
        AppendText(part, &tail);
        text = tail;
      }
    } else {
      GatherText(value, *first, &tail);
      text = tail;
    }
  }
  if (!pending.before) {
    WillChange(var);  // an append to the same variable further out
    AppendInPlace(var->Get(), text);
  } else {
    zov::Variant changed = std::move(*pending.before);
    AppendInPlace(changed.Get(), text);
    Assign(target, std::move(changed), false);
  }
  spare_text_ = std::move(tail);
  return true;
}

void Interpreter::GatherText(const Expr& chain, const Expr& first, std::u16string* text) {
  if (&chain == &first) return;
  GatherText(*chain.base, first, text);
  zov::Variant holder;
  AppendText(Read(*chain.right, holder), text);
}

// ---- procedures ----

void Interpreter::OutOfStack() { throw ScriptError(kErrOutOfStack); }

zov::Variant Interpreter::CallProcedure(const Procedure& procedure, const std::vector<ExprPtr>& args) {
  if (args.size() != procedure.params.size()) throw ScriptError(kErrWrongArgCount);
  CheckStack();
  // The arguments are read in the caller's frame: a variable passed to a
  // ByRef parameter is shared, anything else is copied.
  Frame frame;
  frame.procedure = &procedure;
  for (size_t i = 0; i < args.size(); ++i) {
    const Param& param = procedure.params[i];
    if (!param.by_value) {
      if (zov::Variant* shared = ByRefTarget(*args[i])) {
        frame.refs[param.slot] = shared;
        continue;
      }
    }
    frame.locals[param.slot] = Eval(*args[i]);
  }
  if (procedure.is_function) frame.locals.try_emplace(procedure.slot);
  {
    FrameScope scope(*this, frame);
    ExecBlock(procedure.body);  // Exit Sub and Exit Function end it early
  }
  if (!procedure.is_function) return zov::Variant();
  return std::move(frame.locals[procedure.slot]);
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
      if (e.op == Op::kNegate) return Negate(*v.Get());
      if (e.op == Op::kNot) return Not(*v.Get());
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
    case LiteralKind::kString: return StringLiteral(e);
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

const zov::Variant* Interpreter::Stored(const Expr& e) {
  switch (e.kind) {
    case ExprKind::kLiteral:
      return e.literal_kind == LiteralKind::kString ? std::addressof(StringLiteral(e)) : nullptr;
    case ExprKind::kParen:
      return Stored(*e.base);
    case ExprKind::kName:
      return Find(e.slot);
    default:
      return nullptr;
  }
}

const VARIANT& Interpreter::Read(const Expr& e, zov::Variant& holder) {
  if (const zov::Variant* lying = Stored(e)) return *lying->Get();
  holder = Eval(e);
  return *holder.Get();
}

bool Interpreter::RunsNothing(const Expr& e) {
  switch (e.kind) {
    case ExprKind::kLiteral: return true;
    case ExprKind::kParen: return RunsNothing(*e.base);
    case ExprKind::kName: return Find(e.slot) != nullptr;
    default: return false;
  }
}

zov::Variant Interpreter::EvalName(const Expr& e) {
  if (zov::Variant* v = Find(e.slot)) return *v;
  if (const Procedure* p = FindProcedure(e.slot)) return CallProcedure(*p, {});
  if (e.slot == err_slot_) return zov::Variant::FromLong(err_.number);
  if (builtins_[e.slot]) {
    BuiltinArgs none;
    return CallBuiltin(program_->names[e.slot], none, builtin_context_);
  }
  if (explicit_) Undefined(e.name);
  return zov::Variant();
}

zov::Variant Interpreter::EvalCall(const Expr& e, WORD flags) {
  const Expr& target = *e.base;
  if (target.kind == ExprKind::kMember) return InvokeByName(*target.base, target.name, e.args, flags, nullptr);
  if (target.kind != ExprKind::kName) return IndexValue(Eval(target), e.args, flags);
  // Inside a function its name is the result; with parentheses it calls
  // itself again.
  const Procedure* current = frame_->procedure;
  if (current && current->is_function && current->slot == target.slot) return CallProcedure(*current, e.args);
  if (zov::Variant* v = Find(target.slot)) {
    if (v->Type() & VT_ARRAY) return ArrayElement(*v->Get(), Indices(e.args));  // variables never move once made
    zov::Variant holder = *v;  // the arguments may replace the variable
    return IndexValue(holder, e.args, flags);
  }
  if (const Procedure* p = FindProcedure(target.slot)) return CallProcedure(*p, e.args);
  if (target.slot != err_slot_ && builtins_[target.slot]) {
    BuiltinArgs values(e.args.size());
    ReadArgs(e.args, &values);
    return CallBuiltin(program_->names[target.slot], values, builtin_context_);
  }
  throw ScriptError(kErrUndefinedFunction, "Undefined function '" + target.name + "'");
}

zov::Variant Interpreter::EvalBinary(const Expr& e) {
  zov::Variant a_holder, b_holder;
  if (IsConcatenation(e)) {
    zov::Variant a = Eval(*e.base);  // this evaluation's own, to grow in place
    return ConcatenateInto(std::move(a), Read(*e.right, b_holder));
  }
  // The left operand is read where it lies only when the right one cannot
  // change it.
  const VARIANT* a = RunsNothing(*e.right) ? &Read(*e.base, a_holder) : (a_holder = Eval(*e.base)).Get();
  const VARIANT& b = Read(*e.right, b_holder);
  if (e.op != Op::kIs) return BinaryOp(e.op, *a, b);
  if (!IsObject(*a) || !IsObject(b)) throw ScriptError(kErrObjectRequired);
  return zov::Variant::FromBool(SameObject(a->punkVal, b.punkVal));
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
  if (value.Type() & VT_ARRAY) return ArrayElement(*value.Get(), Indices(args));
  if (!IsObject(*value.Get())) throw ScriptError(DISP_E_TYPEMISMATCH);
  zov::ComPtr<IDispatch> disp = RequireObject(*value.Get());
  ArgList list = BuildArgs(args);
  return InvokeMember(disp.Get(), DISPID_VALUE, flags, list.raw);
}

std::vector<LONG> Interpreter::Indices(const std::vector<ExprPtr>& args) {
  std::vector<LONG> at;
  at.reserve(args.size());
  for (const ExprPtr& a : args) at.push_back(ToLong(*Eval(*a).Get()));
  return at;
}

Interpreter::ArgList Interpreter::BuildArgs(const std::vector<ExprPtr>& args) {
  ArgList list;
  list.owned.reserve(args.size());  // no reallocation: raw copies stay valid
  list.raw.reserve(args.size() + 1);
  for (const ExprPtr& a : args) {
    if (zov::Variant* var = ByRefTarget(*a)) {
      WillChange(var);  // the object may write to it
      VARIANT ref{};
      ref.vt = VT_BYREF | VT_VARIANT;
      ref.pvarVal = var->Get();
      list.raw.push_back(ref);
      continue;
    }
    list.owned.push_back(Eval(*a));
    list.raw.push_back(*list.owned.back().Get());
  }
  return list;
}

void Interpreter::ReadArgs(const std::vector<ExprPtr>& args, BuiltinArgs* values) {
  // An argument is borrowed only when no argument after it runs anything
  // that could change it before the call.
  size_t quiet = args.size();
  while (quiet > 0 && RunsNothing(*args[quiet - 1])) --quiet;
  for (size_t i = 0; i < args.size(); ++i) {
    if (i + 1 >= quiet) {
      if (const zov::Variant* lying = Stored(*args[i])) {
        values->Borrow(*lying);
        continue;
      }
    }
    values->Own(Eval(*args[i]));
  }
}

std::vector<zov::Variant> Interpreter::EvalValues(const std::vector<ExprPtr>& args) {
  std::vector<zov::Variant> values;
  values.reserve(args.size());
  for (const ExprPtr& a : args) values.push_back(Eval(*a));
  return values;
}

// ---- Err ----

bool Interpreter::IsErr(const Expr& e) {
  return e.kind == ExprKind::kName && e.slot == err_slot_ && !Find(e.slot);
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
