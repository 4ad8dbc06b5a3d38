// Running a whole script: parse, run, and the two error report formats.
#include "tools/zovscript/run_script.h"

#include "tools/zovscript/interpreter.h"
#include "tools/zovscript/parser.h"

namespace zovscript {

int RunScript(std::string_view text, std::string_view name, const std::vector<std::string>& args, std::ostream& out,
              std::ostream& err, const RunOptions& options) {
  Program program;
  try {
    program = Parse(text);
  } catch (const SyntaxError& e) {
    err << name << "(" << e.line() << "): syntax error: " << e.what() << " (column " << e.column() << ")\n";
    return kExitSyntaxError;
  }
  try {
    Interpreter interpreter(args, out, options.factory, options.now);
    for (const auto& [global, value] : options.globals) interpreter.Define(global, value);
    interpreter.Run(program);
  } catch (const ScriptError& e) {
    out.flush();
    err << name << "(" << e.line << "): " << e.source() << ": " << e.description() << " (" << HexCode(e.hr())
        << ")\n";
    return kExitRuntimeError;
  } catch (const std::exception& e) {
    out.flush();
    err << name << ": internal error: " << e.what() << "\n";
    return kExitRuntimeError;
  }
  out.flush();
  return kExitOk;
}

}  // namespace zovscript
