// The program run without a display in program folders of the test's own: exit
// codes, standard output and the log, SIGUSR1 ending the wait, Wirrow's log
// object writing the same log meanwhile; the log's mode and the password
// kept out of the process's command line; a site without its settings file;
// the shell without windows turning
// SIGUSR1 into the wait's end; the setup that cannot ask without a display;
// the add-in key of every start, which zovchannelhost then loads Ledgrin by.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>

#include "platform/com/dispatch_driver.h"
#include "platform/vchannel/virtual_channel.h"
#include "quorvane/app/headless_shell.h"
#include "quorvane/engine/engine_test_support.h"
#include "quorvane/engine/first_time_setup.h"
#include "quorvane/filesystem/file_info.h"

extern char** environ;

namespace zov::quorvane {
namespace {

using testing::HasLine;
using testing::ReadFile;
using testing::WriteFile;

// One run of the program: its standard output line by line, its exit.
class ProgramRun {
 public:
  ProgramRun(const std::vector<std::string>& args, const std::vector<std::string>& environment) {
    int out[2];
    if (pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addopen(&actions, 2, errorFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<std::string> words{QUORVANE_PROGRAM};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = environment;
    for (char** e = environ; *e; ++e) {
      const std::string entry = *e;
      if (entry.rfind("DISPLAY=", 0) != 0 && entry.rfind("WAYLAND_DISPLAY=", 0) != 0 &&
          entry.rfind("QT_QPA_PLATFORM=", 0) != 0)
        env.push_back(entry);
    }
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn(&pid_, QUORVANE_PROGRAM, &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    out_ = fdopen(out[0], "r");
  }
  ~ProgramRun() { Wait(); }

  // The next line of standard output; false at its end.
  bool ReadLine(std::string* line) {
    char buffer[4096];
    if (!out_ || !fgets(buffer, sizeof buffer, out_)) return false;
    *line = buffer;
    if (!line->empty() && line->back() == '\n') line->pop_back();
    lines_.push_back(*line);
    return true;
  }
  // Reads up to the wait's line; false when the output ended first.
  bool ReadUpToTheWait() {
    std::string line;
    while (ReadLine(&line))
      if (line.rfind("Checking server load, waiting ", 0) == 0) return true;
    return false;
  }
  void Signal(int signal) { kill(pid_, signal); }
  pid_t Pid() const { return pid_; }
  // The exit status; the rest of standard output is read first.
  int Wait() {
    if (pid_ > 0) {
      std::string line;
      while (ReadLine(&line)) {
      }
      while (waitpid(pid_, &status_, 0) < 0 && errno == EINTR) {
      }
      pid_ = 0;
      if (out_) fclose(out_);
      out_ = nullptr;
    }
    return status_;
  }
  const std::vector<std::string>& Lines() const { return lines_; }
  std::string Errors() { return ReadFile(errorFile_); }

 private:
  zov::testing::TempDir dir_;
  std::string errorFile_ = dir_.File("stderr");
  pid_t pid_ = 0;
  FILE* out_ = nullptr;
  int status_ = -1;
  std::vector<std::string> lines_;
};

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testing::RegisterServers());
    setenv("ZOV_LOCK_DIR", dir_.File("locks").c_str(), 1);
  }
  std::string Folder() const { return dir_.path() + "/q/"; }
  std::vector<std::string> Environment() const {
    return {"ZOV_QUORVANE_DIR=" + Folder(), "ZOV_REGISTRY=" + std::string(getenv("ZOV_REGISTRY")),
            "ZOV_LOCK_DIR=" + dir_.File("locks")};
  }
  // A site of its own: settings, TARNSET.004, the poller's program, rules.
  void MakeSite() {
    const std::string poller = dir_.path() + "/poller/";
    mkdir(Folder().c_str(), 0700);
    mkdir(poller.c_str(), 0700);
    // A destination on this machine, without a server.
    WriteFile(Folder() + "QUORVANE.004", "Site=4\r\nPollerPath=" + poller + "\r\nDestinationPath=" + dir_.path() +
                                             "/dest\r\nDestinationFTPServer=\r\n");
    mkdir((poller + "data").c_str(), 0700);
    WriteFile(poller + "data/SALES.004", "sales");
    WriteFile(poller + "TARNSET.004", poller + "data // the poller's data\r\n" + poller + "second\r\n");
    WriteFile(poller + "POLL02.EXE", "");
    WriteFile(Folder() + "Quorvane.xml",
              "<POLLERS><POLLER><NAME>POLL02</NAME><ADDDESTBASEPATH>S###</ADDDESTBASEPATH></POLLER></POLLERS>");
  }
  zov::testing::TempDir dir_;
};

TEST_F(ProgramTest, WithoutADisplayOnlyAnUnattendedRunStarts) {
  // Neither a start that needs the window nor the setup, which must ask.
  const std::vector<std::vector<std::string>> commandLines = {
      {"/SITESETUP=4"}, {"/SETUPSHORTCUTS"}, {"--auto", "/SETUPSHORTCUTS"}};
  for (const auto& args : commandLines) {
    ProgramRun run(args, Environment());
    const int status = run.Wait();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1) << args.back();
    EXPECT_EQ(run.Errors(), "Can not process command line.\n") << args.back();
    EXPECT_TRUE(run.Lines().empty()) << args.back();
  }
}

TEST_F(ProgramTest, AnUnattendedRunWaitsUntilSignalledAndLogs) {
  MakeSite();
  ProgramRun run({"--auto", "/SITESETUP=4"}, Environment());
  ASSERT_TRUE(run.ReadUpToTheWait()) << run.Errors();
  // Wirrow's log object writes the same log while the program waits.
  {
    DispatchDriver log;
    log.CreateDispatch("Wirrow.LogMessage");
    log.Put("Site", Variant::FromString("4"));
    log.Put("LogFile", Variant::FromString(Folder() + "SYNCH.LOG"));
    log.Call("Output", {Variant::FromString("a line of the poller's own")});
  }
  run.Signal(SIGUSR1);
  const int status = run.Wait();
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0) << run.Errors();
  EXPECT_EQ(run.Errors(), "");
  // Then the transfer: the poller's file, the markers, the summary.
  EXPECT_EQ(ReadFile(dir_.path() + "/dest/SALES.004"), "sales");
  EXPECT_EQ(ReadFile(dir_.path() + "/dest/.SynchVersion"), "2.7.1.0\r\nLogin=Password\r\n");
  EXPECT_FALSE(FileExists(dir_.path() + "/dest/.SynchInProgress"));
  ASSERT_FALSE(run.Lines().empty());
  EXPECT_EQ(run.Lines().back().rfind("Transferred 1 files in ", 0), 0u) << run.Lines().back();

  const std::string log = ReadFile(Folder() + "SYNCH.LOG");
  const std::string header = "Site # Date       Time          Message\r\n" + std::string(79, '-') + "\r\n";
  ASSERT_EQ(log.rfind(header, 0), 0u) << log;
  const size_t wait = log.find(" " + run.Lines()[0] + "\r\n");
  const size_t theirs = log.find(" a line of the poller's own\r\n");
  ASSERT_NE(wait, std::string::npos) << log;
  ASSERT_NE(theirs, std::string::npos) << log;
  EXPECT_LT(wait, theirs);
  EXPECT_EQ(log.substr(header.size(), 7), "4      ");
}

TEST_F(ProgramTest, ErrorsEndTheRunWithOne) {
  // A program folder with nothing in it: no TARNSET.001.
  ProgramRun run({"-AUTO"}, Environment());
  if (run.ReadUpToTheWait()) run.Signal(SIGUSR1);
  const int status = run.Wait();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  const std::vector<std::string>& lines = run.Lines();
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0], "Cannot open " + Folder() + "TARNSET.001.");
  EXPECT_TRUE(HasLine(lines, "Invalid tarnsetig dir."));
  // Without a destination the transfer says what is missing.
  EXPECT_EQ(lines.back(),
            "No bookkeeping poller data path specified.  Add /DESTBASEPATH=PollerParentDirPath or "
            "/DESTPATH=PollerDataPath to commandline.");
  const std::string log = ReadFile(Folder() + "SYNCH.LOG");
  EXPECT_NE(log.find(" Invalid tarnsetig dir.\r\n"), std::string::npos);
  EXPECT_EQ(testing::FileMode(Folder().substr(0, Folder().size() - 1)), 0700u);
}

TEST_F(ProgramTest, APasswordOnTheCommandLineIsNotShownToOthersAndTheLogIsPrivate) {
  // A program folder that exists open to all, and the usual umask.
  mkdir(Folder().c_str(), 0755);
  chmod(Folder().c_str(), 0755);
  const mode_t umaskBefore = umask(022);
  ProgramRun run({"--auto", "/SOURCEPATH=ftp://bob:s3cret@127.0.0.1/in"}, Environment());
  umask(umaskBefore);
  ASSERT_TRUE(run.ReadUpToTheWait()) << run.Errors();
  // What ps shows for the whole wait.
  const std::string cmdline = ReadFile("/proc/" + std::to_string(run.Pid()) + "/cmdline");
  run.Signal(SIGUSR1);
  const int status = run.Wait();
  EXPECT_EQ(cmdline.find("s3cret"), std::string::npos) << cmdline;
  EXPECT_NE(cmdline.find(std::string("--auto") + '\0' + "/SOURCEPATH=ftp://bob:******@127.0.0.1/in" + '\0'), std::string::npos)
      << cmdline;
  // The run itself had the password: no mask given is all it says.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(run.Lines().back(), "No source file mask specified.");
  EXPECT_EQ(testing::FileMode(Folder() + "SYNCH.LOG"), 0600u);
}

TEST_F(ProgramTest, ASiteWithoutItsSettingsFileIsReportedByName) {
  MakeSite();  // site 4 only
  ProgramRun run({"--auto", "/SITESETUP=102"}, Environment());
  const int status = run.Wait();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(run.Lines(), (std::vector<std::string>{"Unable to open settings file " + Folder() + "QUORVANE.102."}));
  EXPECT_NE(ReadFile(Folder() + "SYNCH.LOG").find(" Unable to open settings file " + Folder() + "QUORVANE.102.\r\n"),
            std::string::npos);
}

// zovchannelhost as a child process, its standard error in a file, stopped
// by SIGTERM.
class ChannelHostRun {
 public:
  ChannelHostRun(const std::string& errorFile, const std::vector<std::string>& environment) : errorFile_(errorFile) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::string program = ZOVCHANNELHOST_PROGRAM;
    char* argv[] = {program.data(), nullptr};
    std::vector<std::string> env = environment;
    for (char** e = environ; *e; ++e) env.push_back(*e);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
  }
  ~ChannelHostRun() { Stop(); }
  // Waits (up to 20 s) for the host to serve "ZOV"; false when it ended.
  bool Serving() {
    for (int i = 0; i < 2000; ++i) {
      if (ReadFile(errorFile_).find("serving channel ZOV") != std::string::npos) return true;
      if (waitpid(pid_, &status_, WNOHANG) == pid_) {
        pid_ = 0;
        return false;
      }
      usleep(10000);
    }
    return false;
  }
  int Stop() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, &status_, 0);
      pid_ = 0;
    }
    return status_;
  }
  std::string Errors() const { return ReadFile(errorFile_); }

 private:
  std::string errorFile_;
  pid_t pid_ = 0;
  int status_ = -1;
};

// The text of a software message as the channel carries it.
std::string MessageBytes(const std::string& type) {
  DispatchDriver message;
  message.CreateDispatch("Wirrow.SoftwareMessage");
  message.Put("Type", Variant::FromString(type));
  Variant text = message.Get("Message");
  const BSTR bytes = text.Get()->bstrVal;
  return std::string(reinterpret_cast<const char*>(bytes), SysStringByteLen(bytes));
}

std::u16string MessageType(const std::string& bytes) {
  DispatchDriver message;
  message.CreateDispatch("Wirrow.SoftwareMessage");
  message.Put("Message",
              Variant::FromString(std::u16string_view(reinterpret_cast<const char16_t*>(bytes.data()), bytes.size() / 2)));
  Variant type = message.Get("Type");
  return type.Get()->bstrVal ? std::u16string(type.Get()->bstrVal) : std::u16string();
}

TEST_F(ProgramTest, EveryStartMakesLedgrinTheAddInThatTheChannelHostLoads) {
  // Ledgrin registered beside the other servers; no add-in key yet.
  const std::string zovreg = "'" ZOVREG_PROGRAM "' -q '" ZOV_LEDGRIN_LIBRARY "'";
  ASSERT_EQ(std::system(zovreg.c_str()), 0);
  RegDeleteTree(HKEY_CURRENT_USER, kRemoteDesktopAddInKey);

  // An unattended start without a display writes it.
  ProgramRun run({"--auto"}, Environment());
  if (run.ReadUpToTheWait()) run.Signal(SIGUSR1);
  run.Wait();
  std::string name;
  ASSERT_TRUE(RegGetString(HKEY_CURRENT_USER, kRemoteDesktopAddInKey, "NAME", &name));
  EXPECT_EQ(name, "libledgrin.so");

  // Started without arguments, the host loads the add-in the key names and
  // answers PING through it.
  const std::string channels = dir_.File("channels");
  setenv("ZOV_CHANNEL_DIR", channels.c_str(), 1);
  {
    // The add-in opens its queues: in a folder of the test's own.
    ChannelHostRun host(dir_.File("host.err"), {"ZOV_CHANNEL_DIR=" + channels, "ZOV_QUEUE_DIR=" + dir_.File("queues")});
    ASSERT_TRUE(host.Serving()) << host.Errors();
    vchannel::ChannelEnd end;
    ASSERT_TRUE(end.Connect("ZOV"));
    const std::string ping = MessageBytes("PING");
    ASSERT_TRUE(end.WriteMessage(ping.data(), ping.size()));
    std::string reply;
    for (vchannel::Chunk chunk; end.ReadChunk(&chunk, 20000) == 1;) {
      if (chunk.flags & vchannel::kFlagFirst) reply.clear();
      reply += chunk.body;
      if (chunk.flags & vchannel::kFlagLast) break;
    }
    EXPECT_EQ(MessageType(reply), u"PONG");
    end.Close();
    const int status = host.Stop();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << host.Errors();
  }
  unsetenv("ZOV_CHANNEL_DIR");
}

// The shell without windows: a SIGUSR1 that arrives during the wait ends it
// at the next look. Here it is raised as the wait's line goes out.
class CountingShell : public HeadlessShell {
 public:
  using HeadlessShell::HeadlessShell;
  bool PumpMessages() override {
    ++pumps;
    return HeadlessShell::PumpMessages();
  }
  LineEcho Echo() override {
    return [](const std::string& line) {
      if (line.rfind("Checking server load", 0) == 0) raise(SIGUSR1);
    };
  }
  int pumps = 0;
};

TEST_F(ProgramTest, SigUsr1IsTheDoubleClickThatEndsTheWait) {
  CQuorvaneApp app(Folder());
  CountingShell shell(&app);
  HeadlessShell::CatchSkipSignal();
  app.SetClock([] {
    struct tm t {};
    t.tm_year = 126, t.tm_mday = 1, t.tm_hour = 10, t.tm_min = 16, t.tm_isdst = -1;
    return mktime(&t);
  });
  app.SetRandom([] { return 59; });
  EXPECT_FALSE(app.InitInstance(shell, {"/AUTO"}));
  EXPECT_EQ(shell.pumps, 1);
  app.ExitInstance();
}

// Sends itself SIGTERM as the first file starts to go over, and waits until
// the stop request has been taken.
class StoppingShell : public HeadlessShell {
 public:
  using HeadlessShell::HeadlessShell;
  LineEcho Echo() override {
    return [this](const std::string& line) {
      if (sent_ || line.rfind("Transferring file ", 0) != 0) return;
      sent_ = true;
      kill(getpid(), SIGTERM);
      for (int i = 0; i < 10000 && !StopRequested(); ++i) usleep(1000);
    };
  }

 private:
  bool sent_ = false;
};

TEST_F(ProgramTest, SigTermStopsTheTransferAfterTheFileUnderWay) {
  HeadlessShell::WatchStopSignals();
  MakeSite();
  const std::string data = dir_.path() + "/poller/data/";
  WriteFile(data + "A.DAT", "a");
  WriteFile(data + "B.DAT", "b");
  setenv("ZOV_QUORVANE_DIR", Folder().c_str(), 1);
  CQuorvaneApp app(Folder());
  StoppingShell shell(&app);
  app.SetRandom([] { return 0; });
  EXPECT_FALSE(app.InitInstance(shell, {"--auto", "/SITESETUP=4"}));
  EXPECT_EQ(app.ExitInstance(), 1);
  EXPECT_EQ(ReadFile(dir_.path() + "/dest/A.DAT"), "a");
  EXPECT_FALSE(FileExists(dir_.path() + "/dest/B.DAT"));
  EXPECT_FALSE(FileExists(dir_.path() + "/dest/SALES.004"));
  // The run ended early: the marker stays.
  EXPECT_TRUE(FileExists(dir_.path() + "/dest/.SynchInProgress"));
  const std::string log = ReadFile(Folder() + "SYNCH.LOG");
  EXPECT_NE(log.find(" Transfer canceled by user.\r\n"), std::string::npos) << log;
  unsetenv("ZOV_QUORVANE_DIR");
}

}  // namespace
}  // namespace zov::quorvane
