// What the tests of files written whole share: TMPDIR pointed at a folder
// for a scope, and a FIFO read to its end on a thread of its own (what a
// shell's named pipe gives a download to write into).
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <thread>

namespace zov::fs::testing {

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
