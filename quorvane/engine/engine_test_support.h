// Test support of the engine's rooms: the DOM class and Wirrow registered
// once per test program in a registry of its own, sinks that keep what they
// are given, a front end that records what the shell asks of the windows,
// desktop-file-validate's verdict, a child process whose files cannot grow,
// and small file helpers (with the servers of filesystem_test_support.h).
// Header only; for tests.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/com/test_support.h"
#include "quorvane/engine/message_sinks.h"
#include "quorvane/engine/quorvane_app.h"
#include "quorvane/filesystem/filesystem_test_support.h"

namespace zov::quorvane::testing {

// Registers libzovxml.so and libwirrow.so with zovreg in a registry of the
// program's own (once) and points ZOV_REGISTRY at it; false when zovreg failed.
inline bool RegisterServers() {
  static zov::testing::TempDir dir;
  static const bool registered = [] {
    const std::string registry = dir.File("registry.db");
    setenv("ZOV_REGISTRY", registry.c_str(), 1);
    const std::string command =
        "ZOV_REGISTRY='" + registry + "' '" ZOVREG_PROGRAM "' -q '" ZOV_XML_LIBRARY "' '" ZOV_WIRROW_LIBRARY "'";
    return std::system(command.c_str()) == 0;
  }();
  setenv("ZOV_REGISTRY", dir.File("registry.db").c_str(), 1);
  return registered;
}

// desktop-file-validate's verdict on the files: its output, "" when they
// are all valid.
inline std::string ValidateDesktopFiles(const std::vector<std::string>& files) {
  std::string command = "desktop-file-validate";
  for (const std::string& file : files) command += " '" + file + "'";
  command += " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return "desktop-file-validate could not be run";
  std::string output;
  char buffer[512];
  while (fgets(buffer, sizeof buffer, pipe)) output += buffer;
  const int status = pclose(pipe);
  if (!WIFEXITED(status) || WEXITSTATUS(status) == 127) return "desktop-file-validate is missing: " + output;
  if (WEXITSTATUS(status) != 0 && output.empty()) return "desktop-file-validate failed";
  return output;
}

// A sink that keeps its lines.
class KeptMessage : public Message {
 public:
  void Write(const std::string& text) override { lines.push_back(text); }
  std::vector<std::string> lines;
};

// The four sinks as KeptMessages, installed for the scope.
class KeptSinks {
 public:
  KeptSinks() : previous_(SetSinks({&error, &logScreen, &screen, &status})) {}
  ~KeptSinks() { SetSinks(previous_); }
  KeptMessage error, logScreen, screen, status;

 private:
  Sinks previous_;
};

// Records what the shell asks of the windows; PumpMessages ends the wait.
class RecordingFrontEnd : public ShellFrontEnd {
 public:
  explicit RecordingFrontEnd(CQuorvaneApp* app = nullptr) : app(app) {}
  bool IsShiftHeld() override { return shiftHeld; }
  bool CreateMainWindow(uint32_t) override { return windowMade; }
  void ShowMessageBox(const std::string& text) override { boxes.push_back(text); }
  void ReportStartFailure(const std::string& text) override { startFailures.push_back(text); }
  void SetDocumentTitle(const std::string& text) override { title = text; }
  void EnableCommands(bool enable) override { commands.push_back(enable); }
  bool PumpMessages() override {
    ++pumps;
    if (app) app->SkipWait();
    return true;
  }
  LineEcho Echo() override {
    return [this](const std::string& line) { echoed.push_back(line); };
  }
  SetupDialogResult RunSetupDialog(SetupDialogValues* values) override {
    ++setupDialogs;
    if (setupAnswer == SetupDialogResult::kOk) *values = setupValues;
    return setupAnswer;
  }

  CQuorvaneApp* app;
  bool shiftHeld = false;
  bool windowMade = true;
  int pumps = 0;
  // The setup dialog's answer (nobody to ask by default) and its values.
  SetupDialogResult setupAnswer = SetupDialogResult::kNoDisplay;
  SetupDialogValues setupValues;
  int setupDialogs = 0;
  std::string title;
  std::vector<std::string> boxes, echoed, startFailures;
  std::vector<bool> commands;
};

// Runs `body` in a child process whose files cannot grow past `limit`
// bytes: a write beyond it fails with EFBIG, as on a full disk. The child's
// exit code (body's result), or -1 when it did not exit.
inline int ExitCodeWithFileSizeLimit(rlim_t limit, const std::function<int()>& body) {
  const pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    const struct rlimit rl = {limit, limit};
    _exit(setrlimit(RLIMIT_FSIZE, &rl) == 0 ? body() : 125);
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

inline mode_t FileMode(const std::string& path) {
  struct stat st {};
  stat(path.c_str(), &st);
  return st.st_mode & 07777;
}

// Whether the lines hold one equal to text.
inline bool HasLine(const std::vector<std::string>& lines, const std::string& text) {
  for (const std::string& line : lines)
    if (line == text) return true;
  return false;
}

}  // namespace zov::quorvane::testing
