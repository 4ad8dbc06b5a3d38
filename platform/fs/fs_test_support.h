// What the tests of files written whole share: a file's text, a folder's
// names, TMPDIR pointed at a folder for a scope, and a FIFO read to its end
// on a thread of its own (what a shell's named pipe gives a download to
// write into).
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace zov::fs::testing {

// The whole text of a file ("" when it cannot be read).
inline std::string ReadAll(const std::string& path) {
  std::stringstream text;
  text << std::ifstream(path).rdbuf();
  return text.str();
}

// The names in a folder that begin with `start` (all of them by default),
// sorted.
inline std::vector<std::string> NamesStarting(const std::string& folder, const std::string& start = "") {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) {
    std::string name = e.path().filename().string();
    if (name.rfind(start, 0) == 0) names.push_back(std::move(name));
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Points TMPDIR at a folder for the scope.
class ScopedTmpDir {
 public:
  explicit ScopedTmpDir(const std::string& dir) {
    if (const char* old = getenv("TMPDIR")) old_ = old;
    setenv("TMPDIR", dir.c_str(), 1);
  }
  ~ScopedTmpDir() {
    if (old_)
      setenv("TMPDIR", old_->c_str(), 1);
    else
      unsetenv("TMPDIR");
  }
  ScopedTmpDir(const ScopedTmpDir&) = delete;
  ScopedTmpDir& operator=(const ScopedTmpDir&) = delete;

 private:
  std::optional<std::string> old_;
};

// A FIFO made at `path` whose reader takes everything written into it until
// its writers close it.
class FifoReader {
 public:
  explicit FifoReader(std::string path) : path_(std::move(path)) {
    made_ = mkfifo(path_.c_str(), 0600) == 0;
    if (!made_) return;
    thread_ = std::thread([this] {
      const int fd = open(path_.c_str(), O_RDONLY | O_CLOEXEC);  // waits for a writer
      if (fd < 0) return;
      char buffer[16384];
      for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) text_.append(buffer, static_cast<size_t>(n));
      close(fd);
    });
  }
  ~FifoReader() { Text(); }
  FifoReader(const FifoReader&) = delete;
  FifoReader& operator=(const FifoReader&) = delete;

  bool ok() const { return made_; }
  // Everything the FIFO carried. A reader no writer came to is let go.
  const std::string& Text() {
    if (thread_.joinable()) {
      const int fd = open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd >= 0) close(fd);
      thread_.join();
    }
    return text_;
  }

 private:
  std::string path_;
  bool made_ = false;
  std::string text_;
  std::thread thread_;
};

}  // namespace zov::fs::testing
