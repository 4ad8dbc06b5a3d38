// The zovscript program itself: reading the script from a file or standard
// input, passing arguments, exit codes and where messages go.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>

#include "tools/zovscript/script_test_support.h"

namespace zovscript::testing {
namespace {

struct ProcessResult {
  int code = -1;
  std::string out;
  std::string err;
};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Runs `zovscript ARGS` through the shell (ARGS already quoted), with an
// empty registry of its own.
ProcessResult RunProgram(const std::string& args, const std::string& stdin_text = "") {
  std::string in = TempPath("in.txt"), out = TempPath("out.txt"), err = TempPath("err.txt");
  std::string registry = TempPath("process.db");
  WriteFile(in, stdin_text);
  std::string command = "ZOV_REGISTRY='" + registry + "' '" ZOVSCRIPT_PROGRAM "' " + args + " <'" + in + "' >'" +
                        out + "' 2>'" + err + "'";
  int status = std::system(command.c_str());
  ProcessResult r;
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = ReadFile(out);
  r.err = ReadFile(err);
  for (const std::string& file : {in, out, err}) std::remove(file.c_str());
  RemoveRegistry(registry);
  return r;
}

// A script file for one test, removed with it.
class ScriptFile {
 public:
  ScriptFile(const std::string& name, const std::string& text) : path(TempPath(name)) { WriteFile(path, text); }
  ~ScriptFile() { std::remove(path.c_str()); }
  ScriptFile(const ScriptFile&) = delete;
  ScriptFile& operator=(const ScriptFile&) = delete;

  const std::string path;
};

TEST(Program, RunsAFileWithArguments) {
  ScriptFile script("args.vbs", "\xEF\xBB\xBF" "Echo ArgCount, Arg(0), Arg(1)\nEcho \"done\"\n");
  ProcessResult r = RunProgram("'" + script.path + "' one 'two words'");
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "2 one two words\ndone\n");
  EXPECT_EQ(r.err, "");
}

TEST(Program, ReadsStandardInputForDash) {
  ProcessResult r = RunProgram("- x", "Echo \"from stdin\", Arg(0)\n");
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "from stdin x\n");
}

TEST(Program, RuntimeErrorExitsOneWithTheMessageOnStandardError) {
  ScriptFile script("fails.vbs", "Echo \"before\"\nx = 1 / 0\nEcho \"after\"\n");
  ProcessResult r = RunProgram("'" + script.path + "'");
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "before\n");
  EXPECT_EQ(r.err, script.path + "(2): zovscript: Division by zero (0x800A000B)\n");
}

TEST(Program, SyntaxErrorExitsTwoBeforeRunning) {
  ScriptFile script("syntax.vbs", "Echo \"never\"\nIf 1 Then\n");
  ProcessResult r = RunProgram("'" + script.path + "'");
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, script.path + "(3): syntax error: expected 'End If' instead of end of script (column 1)\n");
}

TEST(Program, UnknownProgIdIsARuntimeError) {
  ProcessResult r = RunProgram("-", "Set o = CreateObject(\"No.Such.Thing\")\n");
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "stdin(1): CLSIDFromProgID: Invalid class string: No.Such.Thing (registry " +
                       TempPath("process.db") + ") (0x800401F3)\n");
}

// ZOVSCRIPT_NOW fixes what Now, Date and Time read for a whole run.
TEST(Program, NowCanBeFixedFromTheEnvironment) {
  setenv("ZOVSCRIPT_NOW", "2/3/2004 5:06:07 AM", 1);
  ProcessResult r = RunProgram("-", "Echo Now, Date, Hour(Time)\n");
  unsetenv("ZOVSCRIPT_NOW");
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "2/3/2004 5:06:07 AM 2/3/2004 5\n");
}

TEST(Program, MissingFileOrUsage) {
  ProcessResult r = RunProgram("'" + TempPath("no_such_script.vbs") + "'");
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.err.find("cannot open"), std::string::npos) << r.err;
  r = RunProgram("");
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.err.find("usage: zovscript FILE"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace zovscript::testing
