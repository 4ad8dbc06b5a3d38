// NamedLock: flock() on a lock file, re-taken on the new file when the
// previous holder removed the old one.
#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/ipc/ipc.h"

namespace zov::ipc {

namespace {

int OpenLockFile(const std::string& path) {
  int fd;
  do {
    fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Whether fd is still the file at path (not unlinked or replaced).
bool StillAtPath(int fd, const std::string& path) {
  struct stat held, named;
  if (fstat(fd, &held) != 0 || stat(path.c_str(), &named) != 0) return false;
  return held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

}  // namespace

NamedLock::~NamedLock() { Close(); }

bool NamedLock::Open(const std::string& path, int* error) {
  std::lock_guard<std::mutex> guard(threads_);
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  path_ = path;
  fd_ = OpenLockFile(path);
  if (error) *error = fd_ < 0 ? errno : 0;
  return fd_ >= 0;
}

bool NamedLock::Reopen() {
  if (fd_ >= 0) close(fd_);
  fd_ = OpenLockFile(path_);
  return fd_ >= 0;
}

bool NamedLock::Lock() {
  threads_.lock();
  if (fd_ < 0 && (path_.empty() || !Reopen())) {
    threads_.unlock();
    return false;
  }
  for (;;) {
    if (flock(fd_, LOCK_EX) != 0) {
      if (errno == EINTR) continue;
      threads_.unlock();
      return false;
    }
    if (StillAtPath(fd_, path_)) return true;
    // The previous holder removed this file: wait on the one at the path now.
    flock(fd_, LOCK_UN);
    if (!Reopen()) {
      threads_.unlock();
      return false;
    }
  }
}

void NamedLock::Unlock() {
  if (fd_ >= 0) flock(fd_, LOCK_UN);
  threads_.unlock();
}

void NamedLock::RemoveWhileLocked() {
  if (!path_.empty()) unlink(path_.c_str());
}

void NamedLock::Close() {
  std::lock_guard<std::mutex> guard(threads_);
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

}  // namespace zov::ipc
