// The program as a process on an X display of its own (Xvfb on a free
// display number), driven by xdotool as a user would: an unattended run
// whose wait a double-click on the list ends, a start with Shift held that
// stays interactive until File, Exit; and a display that cannot be opened.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "quorvane/engine/engine_test_support.h"
#include "quorvane/filesystem/file_info.h"
#include "quorvane/ui/ui_test_support.h"

extern char** environ;

namespace zov::quorvane {
namespace {

using testing::ReadFile;
using testing::SiteFolders;

// Starts a program with extra environment entries (and without the named
// ones); its standard error goes to a file.
pid_t Start(const std::vector<std::string>& argv, const std::vector<std::string>& add,
            const std::vector<std::string>& drop, const std::string& errors) {
  std::vector<std::string> env = add;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    bool dropped = false;
    for (const std::string& name : drop) dropped = dropped || entry.rfind(name + "=", 0) == 0;
    if (!dropped) env.push_back(entry);
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<std::string> words = argv;
  std::vector<char*> args, envp;
  for (std::string& w : words) args.push_back(w.data());
  args.push_back(nullptr);
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data()) != 0) pid = 0;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// The exit status, or -1 after `seconds` (the process is then killed).
int WaitFor(pid_t pid, int seconds) {
  for (int i = 0; i < seconds * 20; ++i) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return status;
    usleep(50000);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return -1;
}

// Xvfb on the first free display number it finds, for the test's scope.
class VirtualDisplay {
 public:
  VirtualDisplay() {
    int fds[2];
    if (pipe(fds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    const std::string fd = std::to_string(fds[1]);
    std::vector<std::string> words{"Xvfb", "-displayfd", fd, "-screen", "0", "1024x768x24", "-nolisten", "tcp"};
    std::vector<char*> args;
    for (std::string& w : words) args.push_back(w.data());
    args.push_back(nullptr);
    if (posix_spawnp(&pid_, "Xvfb", &actions, nullptr, args.data(), environ) != 0) pid_ = 0;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    char number[32] = {};
    ssize_t got = 0;
    for (ssize_t n; got < 31 && (n = read(fds[0], number + got, 31 - got)) > 0;) {
      got += n;
      if (number[got - 1] == '\n') break;
    }
    close(fds[0]);
    if (got > 0) display_ = ":" + std::string(number, number + got - 1);
  }
  ~VirtualDisplay() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  const std::string& Name() const { return display_; }
  // Runs xdotool on this display; its standard output.
  std::string Tool(const std::string& arguments) const {
    const std::string command = "DISPLAY=" + display_ + " timeout 30 xdotool " + arguments + " 2>/dev/null";
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
      char buffer[256];
      while (fgets(buffer, sizeof buffer, p)) out += buffer;
      pclose(p);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return out;
  }

 private:
  pid_t pid_ = 0;
  std::string display_;
};

class ProgramOnADisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testing::RegisterServers());
    if (access("/usr/bin/Xvfb", X_OK) != 0 || access("/usr/bin/xdotool", X_OK) != 0)
      GTEST_SKIP() << "needs Xvfb and xdotool (scripts/setup installs them)";
  }
  std::vector<std::string> Environment(const std::string& display) const {
    return {"DISPLAY=" + display, "ZOV_QUORVANE_DIR=" + site_.program,
            "ZOV_REGISTRY=" + std::string(getenv("ZOV_REGISTRY")), "ZOV_LOCK_DIR=" + site_.Path("locks")};
  }
  static std::vector<std::string> Dropped() { return {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "DISPLAY"}; }
  // Waits until the log holds the text.
  bool LogShows(const std::string& text, int seconds = 30) const {
    for (int i = 0; i < seconds * 20; ++i) {
      if (ReadFile(site_.program + "SYNCH.LOG").find(text) != std::string::npos) return true;
      usleep(50000);
    }
    return false;
  }
  SiteFolders site_;
};

TEST_F(ProgramOnADisplayTest, AnUnattendedRunShowsItsWindowAndADoubleClickEndsTheWait) {
  VirtualDisplay display;
  ASSERT_FALSE(display.Name().empty());
  const pid_t pid = Start({QUORVANE_PROGRAM, "/AUTO", "/SITESETUP=4"}, Environment(display.Name()), Dropped(),
                          site_.Path("stderr"));
  ASSERT_GT(pid, 0);
  const std::string window = display.Tool("search --sync --onlyvisible --name '^Quorvane - Site 4'");
  ASSERT_FALSE(window.empty()) << ReadFile(site_.Path("stderr"));
  ASSERT_TRUE(LogShows("Checking server load"));
  display.Tool("mousemove --window " + window + " 200 250 click --repeat 2 --delay 60 1");
  const int status = WaitFor(pid, 60);
  ASSERT_TRUE(WIFEXITED(status)) << status << ReadFile(site_.Path("stderr"));
  EXPECT_EQ(WEXITSTATUS(status), 0) << ReadFile(site_.Path("stderr"));
  EXPECT_EQ(ReadFile(site_.destination + "SALES.004"), "sales");
  EXPECT_TRUE(LogShows("Transferred 1 files in ", 1));
}

TEST_F(ProgramOnADisplayTest, WithShiftHeldTheRunIsInteractiveUntilFileExit) {
  VirtualDisplay display;
  ASSERT_FALSE(display.Name().empty());
  // xdotool holds Shift while the program runs (a key it pressed is let go
  // when xdotool ends).
  const pid_t pid = Start({"xdotool", "keydown", "shift", "exec", "--sync", QUORVANE_PROGRAM, "/AUTO", "/SITESETUP=4"},
                          Environment(display.Name()), Dropped(), site_.Path("stderr"));
  ASSERT_GT(pid, 0);
  const std::string window = display.Tool("search --sync --onlyvisible --name '^Quorvane - Site 4'");
  ASSERT_FALSE(window.empty()) << ReadFile(site_.Path("stderr"));
  // The window may show before the program looks at its events: click
  // until the menu opens (a second window of the program's class), then
  // Up selects its last item, Exit.
  bool opened = false;
  for (int click = 0; click < 5 && !opened; ++click) {
    display.Tool("mousemove --window " + window + " 20 10 click 1");
    for (int look = 0; look < 20 && !opened; ++look) {
      usleep(150000);
      opened = display.Tool("search --onlyvisible --classname quorvane").find('\n') != std::string::npos;
    }
  }
  ASSERT_TRUE(opened);
  display.Tool("key Up Return");
  const int status = WaitFor(pid, 30);
  ASSERT_TRUE(WIFEXITED(status)) << status << ReadFile(site_.Path("stderr"));
  EXPECT_EQ(WEXITSTATUS(status), 0) << ReadFile(site_.Path("stderr"));
  // No wait and no transfer.
  const std::string log = ReadFile(site_.program + "SYNCH.LOG");
  EXPECT_EQ(log.find("Checking server load"), std::string::npos) << log;
  EXPECT_FALSE(FileExists(site_.destination + "SALES.004"));
}

TEST_F(ProgramOnADisplayTest, ADisplayThatCannotBeOpenedEndsTheRunWithOne) {
  // A display number nobody serves.
  int number = 4097;
  while (access(("/tmp/.X11-unix/X" + std::to_string(number)).c_str(), F_OK) == 0) ++number;
  for (const char* mode : {"/AUTO", "/SITESETUP=4"}) {
    const pid_t pid = Start({QUORVANE_PROGRAM, mode}, Environment(":" + std::to_string(number)), Dropped(),
                            site_.Path("stderr"));
    const int status = WaitFor(pid, 30);
    ASSERT_TRUE(WIFEXITED(status)) << mode;
    EXPECT_EQ(WEXITSTATUS(status), 1) << mode;
    EXPECT_EQ(ReadFile(site_.Path("stderr")), "Can not process command line.\n") << mode;
  }
  EXPECT_FALSE(FileExists(site_.destination + "SALES.004"));
}

}  // namespace
}  // namespace zov::quorvane
