// The zovscript program itself: reading the script from a file or standard
// input, passing arguments, exit codes and where messages go.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>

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
  std::string dir = ::testing::TempDir();
  std::string in = dir + "zovscript_in.txt", out = dir + "zovscript_out.txt", err = dir + "zovscript_err.txt";
  WriteFile(in, stdin_text);
  std::string command = "ZOV_REGISTRY='" + dir + "zovscript_process.db' '" ZOVSCRIPT_PROGRAM "' " + args + " <'" +
                        in + "' >'" + out + "' 2>'" + err + "'";
  int status = std::system(command.c_str());
  ProcessResult r;
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = ReadFile(out);
  r.err = ReadFile(err);
  return r;
}

std::string Script(const std::string& name, const std::string& text) {
  std::string path = ::testing::TempDir() + name;
  WriteFile(path, text);
  return path;
}

TEST(Program, RunsAFileWithArguments) {
  std::string path = Script("args.vbs", "\xEF\xBB\xBF" "Echo ArgCount, Arg(0), Arg(1)\nEcho \"done\"\n");
  ProcessResult r = RunProgram("'" + path + "' one 'two words'");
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
  std::string path = Script("fails.vbs", "Echo \"before\"\nx = 1 / 0\nEcho \"after\"\n");
  ProcessResult r = RunProgram("'" + path + "'");
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "before\n");
  EXPECT_EQ(r.err, path + "(2): zovscript: Division by zero (0x800A000B)\n");
}

TEST(Program, SyntaxErrorExitsTwoBeforeRunning) {
  std::string path = Script("syntax.vbs", "Echo \"never\"\nIf 1 Then\n");
  ProcessResult r = RunProgram("'" + path + "'");
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, path + "(3): syntax error: expected 'End If' instead of end of script (column 1)\n");
}

TEST(Program, UnknownProgIdIsARuntimeError) {
  ProcessResult r = RunProgram("-", "Set o = CreateObject(\"No.Such.Thing\")\n");
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "stdin(1): CLSIDFromProgID: Invalid class string: No.Such.Thing (0x800401F3)\n");
}

TEST(Program, MissingFileOrUsage) {
  ProcessResult r = RunProgram("'" + ::testing::TempDir() + "no_such_script.vbs'");
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.err.find("cannot open"), std::string::npos) << r.err;
  r = RunProgram("");
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.err.find("usage: zovscript FILE"), std::string::npos) << r.err;
}

}  // namespace
