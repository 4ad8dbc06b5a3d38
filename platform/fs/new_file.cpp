// Files made new without following links, and whole writes.
#include "platform/fs/new_file.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <unistd.h>

namespace zov::fs {

int CreateNewFile(const std::string& path, mode_t mode) {
  int fd;
  do {
    fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

std::string WriteNewFile(const std::string& path, const std::function<bool(int fd)>& fill, mode_t mode) {
  const int fd = CreateNewFile(path, mode);
  if (fd < 0) return strerror(errno);
  errno = 0;
  const bool filled = fill(fd);
  int error = filled ? 0 : (errno ? errno : EIO);
  if (close(fd) != 0 && error == 0) error = errno;
  if (error == 0) return {};
  unlink(path.c_str());  // the file this call made, half written
  return strerror(error);
}

bool WriteAllBytes(int fd, const char* data, size_t length) {
  while (length > 0) {
    const ssize_t n = write(fd, data, length);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) {
      errno = EIO;
      return false;
    }
    data += n;
    length -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace zov::fs
