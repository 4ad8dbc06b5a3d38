// Temporary files and folders.
#include "quorvane/filesystem/temp_file.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace zov::quorvane {

std::string TempDirectory() {
  const char* dir = getenv("TMPDIR");
  std::string path = dir && *dir ? dir : "/tmp";
  if (path.back() != '/') path += '/';
  return path;
}

int OpenToReplace(const std::string& path, unsigned mode) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, mode);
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

TempFolder::TempFolder(std::string_view prefix) {
  std::string pattern = TempDirectory() + std::string(prefix) + "XXXXXX";
  if (mkdtemp(pattern.data())) path_ = pattern + "/";
}

TempFolder::~TempFolder() {
  if (path_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace zov::quorvane
