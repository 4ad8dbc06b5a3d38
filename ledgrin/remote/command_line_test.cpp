// Command lines split by the Windows rules, programs found and started in a
// folder without a shell and without leaving zombies, and where the
// launchers' programs run.
#include "ledgrin/remote/command_line.h"

#include <errno.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include "ledgrin/remote/channel_command.h"
#include "ledgrin/remote/launch_paths.h"
#include "ledgrin/remote/remote_test_support.h"

namespace zov {
namespace {

using testing::Eventually;
using testing::ReadLaunches;
using testing::TempDir;
using testing::WaitForLaunches;

TEST(CommandLine, SplitsByTheWindowsRules) {
  const struct {
    const char* line;
    std::vector<std::string> arguments;
  } cases[] = {
      {"", {}},
      {"   \t ", {}},
      {"poll.exe 3 /POST", {"poll.exe", "3", "/POST"}},
      {"  a\t\tb  ", {"a", "b"}},
      {"a \"b c\" d", {"a", "b c", "d"}},
      {"a \"\" b", {"a", "", "b"}},
      {"a b\"c d\"e", {"a", "bc de"}},
      // Backslashes count only before a quote.
      {"a C:\\POS\\ d", {"a", "C:\\POS\\", "d"}},
      {"a \\\"b", {"a", "\"b"}},
      {"a \\\\\"b c\"", {"a", "\\b c"}},
      {"a \\\\\\\"b", {"a", "\\\"b"}},
      {"a \"C:\\POS\\\\\" x", {"a", "C:\\POS\\", "x"}},
      // Two quotes inside a quoted part give one.
      {"a \"say \"\"hi\"\"\"", {"a", "say \"hi\""}},
      // The program name knows no backslash rule.
      {"\"C:\\Program Files\\pos.exe\" 1", {"C:\\Program Files\\pos.exe", "1"}},
      {"C:\\pos\\\"x y\" z", {"C:\\pos\\x y", "z"}},
      // An unbalanced quote runs to the end.
      {"a \"b c", {"a", "b c"}},
      {"\"unclosed program name", {"unclosed program name"}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitCommandLine(c.line), c.arguments) << c.line;
}

TEST(CommandLine, ProgramsAreFoundInPathOrAsGiven) {
  TempDir dir;
  const std::string bin = dir.File("bin");
  std::filesystem::create_directories(bin);
  const std::string tool = bin + "/tool";
  std::filesystem::copy_file(testing::RemoteEnvironment::LaunchProgram(), tool);
  const std::string plain = bin + "/plain";
  std::ofstream(plain) << "not a program";
  chmod(plain.c_str(), 0644);

  const std::string oldPath = getenv("PATH");
  setenv("PATH", ("/nonexistent::" + bin).c_str(), 1);
  int error = 0;
  EXPECT_EQ(FindProgram("tool", &error), tool);
  EXPECT_EQ(FindProgram("missing-tool", &error), "");
  EXPECT_EQ(error, ENOENT);
  EXPECT_EQ(FindProgram("plain", &error), "");
  EXPECT_EQ(error, EACCES);
  EXPECT_EQ(FindProgram(tool, &error), tool);
  EXPECT_EQ(FindProgram(bin, &error), "") << "a folder is no program";
  EXPECT_EQ(FindProgram("", &error), "");
  setenv("PATH", oldPath.c_str(), 1);
}

TEST(CommandLine, StartsInTheFolderWithTheArgumentsAndLeavesNoZombie) {
  TempDir dir;
  const std::string record = dir.File("launches.txt");
  setenv("ZOV_LAUNCH_RECORD", record.c_str(), 1);
  std::filesystem::create_directories(dir.File("work"));

  pid_t pid = 0;
  const std::string line = "\"" + testing::RemoteEnvironment::LaunchProgram() + "\" 3 \"/NAME=A B\" $HOME `id` ;x";
  ASSERT_EQ(StartCommandLine(line, dir.File("work"), &pid), 0);
  ReapWhenDone(pid);
  auto launches = WaitForLaunches(record, 1);
  ASSERT_EQ(launches.size(), 1u);
  EXPECT_EQ(launches[0].folder, dir.File("work"));
  EXPECT_EQ(launches[0].arguments,
            (std::vector<std::string>{testing::RemoteEnvironment::LaunchProgram(), "3", "/NAME=A B", "$HOME", "`id`", ";x"}))
      << "no shell reads the line";
  // The reaper takes the status: the child does not stay a zombie.
  EXPECT_TRUE(Eventually([&] { return waitpid(pid, nullptr, WNOHANG) < 0 && errno == ECHILD; }));

  // A relative program is found from this process's folder, not the child's.
  const std::string here = std::filesystem::current_path().string();
  std::filesystem::current_path(std::filesystem::path(testing::RemoteEnvironment::LaunchProgram()).parent_path());
  const std::string relative = "./" + std::filesystem::path(testing::RemoteEnvironment::LaunchProgram()).filename().string();
  const int relativeResult = StartCommandLine(relative + " rel", dir.File("work"), &pid);
  std::filesystem::current_path(here);
  ASSERT_EQ(relativeResult, 0);
  EXPECT_NE(WaitForExit(pid), -1);
  launches = ReadLaunches(record);
  ASSERT_EQ(launches.size(), 2u);
  EXPECT_EQ(launches[1].arguments.back(), "rel");

  EXPECT_EQ(StartCommandLine("no-such-program-here x", "", &pid), ENOENT);
  EXPECT_EQ(StartCommandLine(testing::RemoteEnvironment::LaunchProgram(), dir.File("missing-folder"), &pid), ENOENT);
  EXPECT_EQ(StartCommandLine("   ", "", &pid), EINVAL);
  unsetenv("ZOV_LAUNCH_RECORD");
}

TEST(CommandLine, WhereLaunchedProgramsRun) {
  const struct {
    const char* line;
    const char* programPart;
    const char* programDir;  // what RUNCOMMAND sends as PROGRAMDIR
  } cases[] = {
      {"C:\\POS\\POLL.EXE 3 /POST", "C:\\POS\\POLL.EXE", "C:\\POS\\"},
      {"C:\\POS\\POLL.EXE", "C:\\POS\\POLL.EXE", "C:\\POS\\"},
      {"/opt/pos/poll 3 /POST /AUTO", "/opt/pos/poll", "/opt/pos/"},
      {"/opt/my.pos/poll 3", "/opt/my.pos/poll", "/opt/my.pos/"},
      {"  /opt/pos/poll", "/opt/pos/poll", "/opt/pos/"},
      {"poll 3", "poll", ""},
      {"C:\\Program Files\\POS\\POLL.EXE 3", "C:\\Program Files\\POS\\POLL.EXE", "C:\\Program Files\\POS\\"},
      {"C:\\POS\\POLL 3", "C:\\POS\\POLL", "C:\\POS\\"},
      // Dots in a Linux line's arguments do not move its program's folder.
      {"/usr/bin/touch /srv/a.b/f.txt", "/usr/bin/touch", "/usr/bin/"},
      {"\"/opt/My POS/poll\" 3", "/opt/My POS/poll", "/opt/My POS/"},
      {"\"/opt/unclosed", "/opt/unclosed", "/opt/"},
      // A line naming "ondemand" takes the folder of its first word, in its
      // own case.
      {"/Srv/OnDemand/Run.sh /Data/X", "/Srv/OnDemand/Run.sh", "/Srv/OnDemand/"},
      {"/srv/ONDEMAND/run", "/srv/ONDEMAND/run", ""},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ProgramPart(c.line), c.programPart) << c.line;
    EXPECT_EQ(ProgramFolderForCommand(c.line), c.programDir) << c.line;
  }
}

}  // namespace
}  // namespace zov
