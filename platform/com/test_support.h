// Test support shared by the test programs: a registry file of the test's
// own, a temporary folder, and a body run in a child process (that tells
// its parent a text, or runs as another user). Header only; not part of
// the runtime.
#pragma once

#include <grp.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace zov::testing {

// A fresh temporary folder, removed with everything in it at the end.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zovtest-XXXXXX").string();
    if (mkdtemp(pattern.data())) path_ = pattern;
  }
  ~TempDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Points ZOV_REGISTRY at a new, empty registry file for the scope.
class ScopedRegistry {
 public:
  ScopedRegistry() : file_(dir_.File("registry.db")) {
    const char* old = getenv("ZOV_REGISTRY");
    if (old) {
      had_ = true;
      old_ = old;
    }
    setenv("ZOV_REGISTRY", file_.c_str(), 1);
  }
  ~ScopedRegistry() {
    if (had_)
      setenv("ZOV_REGISTRY", old_.c_str(), 1);
    else
      unsetenv("ZOV_REGISTRY");
  }
  const std::string& file() const { return file_; }

 private:
  TempDir dir_;
  std::string file_;
  bool had_ = false;
  std::string old_;
};

// Runs `body` in a child process as the user `uid`, with the group `gid`
// and the supplementary `groups` (root only: a user needs no account for
// the files it owns). The child's exit code: body's result, 251 when the
// user could not be taken on; -1 when the child did not exit.
inline int ExitCodeAsUser(uid_t uid, gid_t gid, const std::vector<gid_t>& groups, const std::function<int()>& body) {
  const pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    if (setgroups(groups.size(), groups.data()) != 0 || setresgid(gid, gid, gid) != 0 ||
        setresuid(uid, uid, uid) != 0)
      _exit(251);
    _exit(body());
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// What a child process told its parent, and how it ended.
struct ChildReport {
  pid_t pid = -1;
  std::string text;  // everything it passed to `tell`
  int status = -1;   // its wait status
  bool ExitedWith(int code) const { return status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == code; }
  bool Killed() const { return status >= 0 && WIFSIGNALED(status); }
};

// Runs `body` in a child process: what it passes to `tell` reaches the
// parent, and the child exits with body's result, unless body ends it
// first (a program killed midway kills itself with SIGKILL).
inline ChildReport RunChild(const std::function<int(const std::function<void(const std::string&)>& tell)>& body) {
  ChildReport report;
  int channel[2];
  if (pipe(channel) != 0) return report;
  report.pid = fork();
  if (report.pid == 0) {
    close(channel[0]);
    _exit(body([&](const std::string& text) { (void)!write(channel[1], text.data(), text.size()); }));
  }
  close(channel[1]);
  char buffer[4096];
  for (ssize_t n; report.pid > 0 && (n = read(channel[0], buffer, sizeof buffer)) > 0;)
    report.text.append(buffer, static_cast<size_t>(n));
  close(channel[0]);
  if (report.pid > 0 && waitpid(report.pid, &report.status, 0) != report.pid) report.status = -1;
  return report;
}

}  // namespace zov::testing
