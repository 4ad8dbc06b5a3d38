// The program as a process on an X display of its own (Xvfb on a free
// display number), driven by xdotool as a user would: an unattended run
// whose wait a double-click on the list ends, a start with Shift held that
// stays interactive until File, Exit; the first-time setup answered through
// its dialog (pictured with xwd); and a display that cannot be opened.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QImage>
#include <cstdio>
#include <filesystem>

#include "platform/com/server_test_support.h"
#include "quorvane/engine/engine_test_support.h"
#include "quorvane/filesystem/file_info.h"
#include "quorvane/ui/ui_test_support.h"

extern char** environ;

namespace zov::quorvane {
namespace {

using testing::ReadFile;
using testing::SiteFolders;
using testing::WriteFile;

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
    // The number comes before every client can connect: wait (up to 10 s)
    // until one can.
    for (int i = 0; i < 100 && !display_.empty() && Tool("getdisplaygeometry").empty(); ++i) usleep(100000);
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

// An xwd picture (32 bits a pixel, as Xvfb's 24-bit screen gives) as an
// image; a null image for anything else.
QImage ReadXwd(const std::string& path) {
  const std::string bytes = ReadFile(path);
  const auto word = [&](size_t index) -> uint32_t {
    if (bytes.size() < (index + 1) * 4) return 0;
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data()) + index * 4;
    return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
  };
  const uint32_t headerSize = word(0), format = word(2), width = word(4), height = word(5), byteOrder = word(7),
                 bitsPerPixel = word(11), bytesPerLine = word(12), colours = word(19);
  const size_t pixels = size_t(headerSize) + size_t(colours) * 12;
  if (format != 2 || bitsPerPixel != 32 || width == 0 || height == 0 ||
      bytes.size() < pixels + size_t(bytesPerLine) * height)
    return {};
  QImage image(int(width), int(height), QImage::Format_RGB32);
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) {
      const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + pixels + y * bytesPerLine + x * 4;
      const uint32_t value = byteOrder == 0 ? uint32_t(p[3]) << 24 | p[2] << 16 | p[1] << 8 | p[0]
                                            : uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
      image.setPixel(int(x), int(y), value | 0xFF000000u);
    }
  return image;
}

class ProgramOnADisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testing::RegisterServers());
    ZOV_NEED_SERVER(access("/usr/bin/Xvfb", X_OK) == 0 && access("/usr/bin/xdotool", X_OK) == 0,
                    "needs Xvfb and xdotool (scripts/setup installs them)");
  }
  // No session bus on the test's display: without one Qt's accessibility
  // would have libdbus try to launch one, whose buffers the leak checker
  // finds at exit. Qt's D-Bus thread still starts, and a short run may exit
  // before it has: the program's leak check skips what that thread keeps.
  std::vector<std::string> Environment(const std::string& display) const {
    return {"DISPLAY=" + display, "DBUS_SESSION_BUS_ADDRESS=disabled:", "ZOV_QUORVANE_DIR=" + site_.program,
            "ZOV_REGISTRY=" + std::string(getenv("ZOV_REGISTRY")), "ZOV_LOCK_DIR=" + site_.Path("locks"),
            "LSAN_OPTIONS=suppressions=" ZOV_PROGRAM_LSAN_SUPPRESSIONS};
  }
  static std::vector<std::string> Dropped() {
    return {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "LSAN_OPTIONS"};
  }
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

TEST_F(ProgramOnADisplayTest, TheFirstTimeSetupAsksThroughItsDialog) {
  VirtualDisplay display;
  ASSERT_FALSE(display.Name().empty());
  WriteFile(site_.program + "POLL02SENDPLU.BAT", "echo send\n");
  WriteFile(site_.program + "POLL02GETSALES.BAT", "echo sales\n");
  std::vector<std::string> environment = Environment(display.Name());
  environment.push_back("XDG_DATA_HOME=" + site_.Path("data"));
  environment.push_back("XDG_CONFIG_HOME=" + site_.Path("config"));
  const pid_t pid = Start({QUORVANE_PROGRAM, "/SETUPSHORTCUTS"}, environment, Dropped(), site_.Path("stderr"));
  ASSERT_GT(pid, 0);
  const std::string window = display.Tool("search --sync --onlyvisible --name '^Quorvane Setup$'");
  ASSERT_FALSE(window.empty()) << ReadFile(site_.Path("stderr"));
  // The keys go where the pointer is; the folder field has the focus.
  display.Tool("mousemove --window " + window + " 5 5");
  display.Tool("type --delay 20 '" + site_.poller + "'");
  // The dialog as it stands, through xwd.
  const std::string picture = site_.Path("setup.xwd");
  const std::string xwd = "DISPLAY=" + display.Name() + " timeout 30 xwd -silent -id " + window + " -out '" + picture + "'";
  ASSERT_EQ(std::system(xwd.c_str()), 0);
  const QImage image = ReadXwd(picture);
  ASSERT_FALSE(image.isNull());
  QDir().mkpath(QStringLiteral(ZOV_SCREENSHOT_DIR));
  EXPECT_TRUE(image.save(QStringLiteral(ZOV_SCREENSHOT_DIR "/setup_dialog_xvfb.png")));
  EXPECT_GT(image.width(), 300);
  EXPECT_GT(image.height(), 60);
  EXPECT_GT(image.pixelColor(5, 5).lightness(), 128);  // not a black window
  display.Tool("key Return");
  const int status = WaitFor(pid, 30);
  ASSERT_TRUE(WIFEXITED(status)) << status << ReadFile(site_.Path("stderr"));
  EXPECT_EQ(WEXITSTATUS(status), 0) << ReadFile(site_.Path("stderr")) << ReadFile(site_.program + "SYNCH.LOG");

  // The file of site 1 (the dialog's default), the batch copies, and the
  // entries of the VORN menu.
  EXPECT_EQ(ReadFile(site_.program + "QUORVANE.001"), "PollerPath=" + site_.poller + "\r\nSite=1\r\n");
  EXPECT_EQ(ReadFile(site_.program + "GETSALES.BAT"), "echo sales\n");
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(site_.Path("data/applications/vorn")))
    files.push_back(entry.path());
  EXPECT_EQ(files.size(), 7u);
  files.push_back(site_.Path("data/desktop-directories/vorn.directory"));
  EXPECT_EQ(testing::ValidateDesktopFiles(files), "");
  EXPECT_NE(ReadFile(site_.Path("data/applications/vorn/synch.desktop")).find("Exec=" QUORVANE_PROGRAM " /AUTO /SITESETUP=1\n"),
            std::string::npos);
  EXPECT_TRUE(FileExists(site_.Path("config/menus/applications-merged/vorn.menu")));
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
