// Test helpers of zovscript: run a script in-process and collect what it
// wrote and its exit code. Scripts are named "t.vbs" in messages.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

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

// A path in the temporary folder that no other test process uses, so that
// test programs of several build trees may run at once.
inline std::string TempPath(std::string_view name) {
  return ::testing::TempDir() + "zovscript_" + std::to_string(getpid()) + "_" + std::string(name);
}

// Removes a registry file and the journal files beside it.
inline void RemoveRegistry(const std::string& path) {
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) std::remove((path + suffix).c_str());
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
