// The fixture of the end-to-end tests of every Ledgrin folder: the demo's
// databases made by make_database from the schema and example rows, the
// servers registered by zovreg in a registry of the test's own, examples run
// by the real zovscript, and the rows they leave read back, as scripts/demo
// runs them. Test programs only; a program that includes it defines
// MAKE_DATABASE_PROGRAM, ZOVREG_PROGRAM, ZOV_SCHEMA_DIR, ZOV_EXAMPLES_DIR and
// the three server libraries (ZOV_LEDGRIN_LIBRARY, ZOV_WIRROW_LIBRARY,
// ZOV_XML_LIBRARY).
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>

#include "ledgrin/base/db_test_support.h"
#include "platform/com/test_support.h"

namespace zov::testing {

class ScriptFixture : public ::testing::Test {
 protected:
  // Runs a shell command with the test's registry; `out` gets what it
  // printed on both streams. True when it exits with 0.
  bool Shell(const std::string& command, std::string* out = nullptr) {
    const std::string file = dir_.File("out.txt");
    // Temporary files (a utility's checks file the script keeps) stay in the test's folder.
    std::filesystem::create_directories(dir_.File("tmp"));
    const std::string line = "ZOV_REGISTRY='" + dir_.File("registry.db") + "' TMPDIR='" + dir_.File("tmp") + "' " +
                             command + " >'" + file + "' 2>&1";
    const int status = std::system(line.c_str());
    if (out) {
      std::ifstream in(file, std::ios::binary);
      std::ostringstream s;
      s << in.rdbuf();
      *out = s.str();
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

  // Makes `file` (under the test's folder) from a schema of ledgrin/schema and
  // row files of examples/demo.
  bool MakeDemoDatabase(const std::string& file, const char* schema, std::initializer_list<const char*> rows) {
    std::filesystem::create_directories(std::filesystem::path(dir_.File(file)).parent_path());
    std::string command = "'" MAKE_DATABASE_PROGRAM "' '" + dir_.File(file) + "' '" ZOV_SCHEMA_DIR "/" + schema + "'";
    for (const char* r : rows) command += std::string(" '" ZOV_EXAMPLES_DIR "/demo/") + r + "'";
    return Shell(command);
  }

  // Registers Ledgrin, Wirrow and the DOM class; `out` gets zovreg's words.
  bool RegisterServers(std::string* out) {
    return Shell("'" ZOVREG_PROGRAM "' -q '" ZOV_LEDGRIN_LIBRARY "' '" ZOV_WIRROW_LIBRARY "' '" ZOV_XML_LIBRARY "'", out);
  }

  // Rows of a query on a database under the test's folder, columns joined
  // by "|", rows by ";", Null as "<null>".
  std::string RowsOf(const std::string& file, const std::string& sql) { return QueryRows(dir_.File(file), sql); }

  TempDir dir_;
};

}  // namespace zov::testing
