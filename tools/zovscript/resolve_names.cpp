// Name resolution of a parsed program: one walk over the tree that gives
// each variable-like name the slot of its lower-case spelling and numbers
// the string literals, so that the interpreter reads names and literals by
// index. Names compare without regard to the case of ASCII letters.
#include <unordered_map>

#include "tools/zovscript/ast.h"

namespace zovscript {

std::string Lower(std::string_view name) {
  std::string s(name);
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return s;
}

int SlotOf(const Program& program, std::string_view lower) {
  for (size_t i = 0; i < program.names.size(); ++i)
    if (program.names[i] == lower) return static_cast<int>(i);
  return -1;
}

namespace {

class Resolver {
 public:
  explicit Resolver(Program& program) : program_(program) {}

  void Run() {
    for (auto& procedure : program_.procedures) {
      procedure->slot = Slot(procedure->name);
      for (Param& param : procedure->params) param.slot = Slot(param.name);
      Walk(procedure->body);
    }
    Walk(program_.body);
  }

 private:
  int Slot(std::string_view name) {
    auto [it, added] = slots_.try_emplace(Lower(name), static_cast<int>(program_.names.size()));
    if (added) program_.names.push_back(it->first);
    return it->second;
  }

  void Walk(Block& block) {
    for (StmtPtr& s : block) Walk(*s);
  }

  void Walk(Stmt& s) {
    for (DimItem& item : s.dims) {
      item.slot = Slot(item.name);
      Walk(item.uppers);
    }
    if (s.kind == StmtKind::kFor || s.kind == StmtKind::kForEach) s.var_slot = Slot(s.var);
    for (ExprPtr* e : {&s.target, &s.value, &s.limit, &s.step, &s.cond}) Walk(*e);
    Walk(s.args);
    for (IfBranch& arm : s.branches) {
      Walk(arm.cond);
      Walk(arm.body);
    }
    Walk(s.else_body);
    for (CaseArm& arm : s.cases) {
      Walk(arm.values);
      Walk(arm.body);
    }
    Walk(s.body);
  }

  void Walk(std::vector<ExprPtr>& exprs) {
    for (ExprPtr& e : exprs) Walk(e);
  }

  void Walk(ExprPtr& e) {
    if (!e) return;
    if (e->kind == ExprKind::kName) e->slot = Slot(e->name);
    if (e->kind == ExprKind::kLiteral && e->literal_kind == LiteralKind::kString)
      e->string_index = program_.string_literals++;
    Walk(e->base);
    Walk(e->right);
    Walk(e->args);
  }

  Program& program_;
  std::unordered_map<std::string, int> slots_;
};

}  // namespace

void ResolveNames(Program& program) {
  program.names.clear();
  program.string_literals = 0;
  Resolver(program).Run();
}

}  // namespace zovscript
