// Temporary files and folders, and files replaced whole.
#include "platform/fs/temp_file.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>

namespace zov::fs {

std::string TempDirectory() {
  const char* dir = getenv("TMPDIR");
  std::string path = dir && *dir ? dir : "/tmp";
  if (path.back() != '/') path += '/';
  return path;
}

int OpenToReplace(const std::string& path, unsigned mode) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0) return -1;
  struct stat st;
  if (fstat(fd, &st) != 0 || (S_ISREG(st.st_mode) && st.st_size != 0 && ftruncate(fd, 0) != 0)) {
    const int error = errno;
    close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

ReplacementFile::ReplacementFile(std::string path, std::optional<mode_t> mode) : path_(std::move(path)) {
  const size_t slash = path_.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : path_.substr(0, slash + 1);
  // The permission bits of a regular file being replaced are kept; a link
  // or anything else there gives no bits of its own.
  struct stat old;
  const bool keepMode = lstat(path_.c_str(), &old) == 0 && S_ISREG(old.st_mode);
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
    char name[64];
    std::snprintf(name, sizeof name, ".zovcopy-%ld-%u", static_cast<long>(getpid()), counter++);
    temporary_ = folder + name;
    // 0666 lets the umask decide, as a plain create would; a given mode is
    // set exactly below.
    fd_ = open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode ? *mode : 0666);
    if (fd_ < 0 && errno != EEXIST) break;
  }
  if (fd_ < 0) {
    temporary_.clear();
    return;
  }
  if (mode) {
    if (fchmod(fd_, *mode) != 0) {
      const int error = errno;
      close(fd_);
      fd_ = -1;
      unlink(temporary_.c_str());
      temporary_.clear();
      errno = error;
    }
  } else if (keepMode) {
    fchmod(fd_, old.st_mode & 07777);
  }
}

ReplacementFile::~ReplacementFile() {
  if (fd_ >= 0) close(fd_);
  if (!temporary_.empty()) unlink(temporary_.c_str());
}

int ReplacementFile::Commit(bool flushToDisk) {
  if (fd_ < 0) return EBADF;
  const int flushed = flushToDisk ? fsync(fd_) : 0;
  const int flushError = errno;
  const int closed = close(fd_);
  fd_ = -1;
  if (flushed != 0) return flushError;
  if (closed != 0) return errno;
  if (rename(temporary_.c_str(), path_.c_str()) != 0) return errno;
  temporary_.clear();
  return 0;
}

TempFile::TempFile(std::string_view prefix, std::string folder) {
  if (folder.empty()) folder = TempDirectory();
  if (folder.back() != '/') folder += '/';
  std::string pattern = folder + std::string(prefix) + "XXXXXX";
  const int fd = mkstemp(pattern.data());
  if (fd < 0) return;
  close(fd);
  path_ = std::move(pattern);
}

void TempFile::Remove() {
  if (path_.empty()) return;
  unlink(path_.c_str());
  path_.clear();
}

std::string TempFile::Keep() {
  std::string kept;
  kept.swap(path_);
  return kept;
}

std::string MakeTempFolder(std::string_view prefix) {
  std::string pattern = TempDirectory() + std::string(prefix) + "XXXXXX";
  if (!mkdtemp(pattern.data())) return {};
  return pattern + "/";
}

TempFolder::TempFolder(std::string_view prefix) : path_(MakeTempFolder(prefix)) {}

TempFolder::~TempFolder() {
  if (path_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace zov::fs
