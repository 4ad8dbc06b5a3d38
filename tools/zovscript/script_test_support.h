// Test helpers of zovscript: run a script in-process and collect what it
// wrote and its exit code. Scripts are named "t.vbs" in messages.
#pragma once

#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "tools/zovscript/run_script.h"

namespace zovscript::testing {

struct ScriptResult {
  std::string out;
  std::string err;
  int code = -1;
};

inline std::ostream& operator<<(std::ostream& os, const ScriptResult& r) {
  return os << "exit " << r.code << "\n--- out ---\n" << r.out << "--- err ---\n" << r.err;
}

inline ScriptResult RunText(std::string_view script, const std::vector<std::string>& args = {},
                        const RunOptions& options = {}) {
  std::ostringstream out, err;
  ScriptResult r;
  r.code = RunScript(script, "t.vbs", args, out, err, options);
  r.out = out.str();
  r.err = err.str();
  return r;
}

// One row of a table of scripts: what it writes and how it ends.
struct ScriptCase {
  const char* script;
  const char* out;
  int code = 0;
  const char* err = "";
};

inline std::ostream& operator<<(std::ostream& os, const ScriptCase& c) { return os << c.script; }

}  // namespace zovscript::testing
