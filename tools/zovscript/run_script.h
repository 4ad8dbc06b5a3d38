// Running a whole script from its text: parse, run, report. This is all of
// zovscript but the process around it, so tests run scripts in-process.
//
//   std::ostringstream out, err;
//   int code = zovscript::RunScript("Echo 1 + 2", "t.vbs", {}, out, err);
//   // code == 0, out.str() == "3\n"
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/com/ptr.h"
#include "tools/zovscript/builtins.h"
#include "tools/zovscript/late_binding.h"

namespace zovscript {

struct RunOptions {
  // Global variables defined before the script starts, e.g. objects of a test.
  std::vector<std::pair<std::string, zov::Variant>> globals;
  // CreateObject's maker; empty means CLSIDFromProgID + CoCreateInstance.
  ObjectFactory factory;
  // What Now, Date and Time read; empty means LocalNow() (the machine's
  // clock, or ZOVSCRIPT_NOW when set).
  NowSource now;
};

// Exit codes of a run.
constexpr int kExitOk = 0;
constexpr int kExitRuntimeError = 1;
constexpr int kExitSyntaxError = 2;

// Parses and runs `text`. Echo writes to `out`. A syntax error writes
// "NAME(LINE): syntax error: WHAT (column C)" to `err` and returns 2 before
// anything runs; an error the script does not handle writes
// "NAME(LINE): SOURCE: DESCRIPTION (0xHHHHHHHH)" and returns 1; else 0.
// COM must be initialised on the calling thread when the script uses objects.
int RunScript(std::string_view text, std::string_view name, const std::vector<std::string>& args, std::ostream& out,
              std::ostream& err, const RunOptions& options = {});

}  // namespace zovscript
