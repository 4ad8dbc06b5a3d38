// The file finder's listing and the lock file's hold.
#include "wirrow/util/file_finder.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "wirrow/util/text_helpers.h"

namespace zov {

std::vector<std::string> FindMatchingFiles(std::string_view mask) {
  std::vector<std::string> paths;
  const size_t cut = mask.find_last_of("/\\");
  const std::string prefix(cut == std::string_view::npos ? std::string_view() : mask.substr(0, cut + 1));
  std::string pattern(cut == std::string_view::npos ? mask : mask.substr(cut + 1));
  if (pattern.empty()) return paths;
  if (pattern == "*.*") pattern = "*";
  const std::string folder = prefix.empty() ? std::string(".") : LocalPath(prefix);
  DIR* dir = opendir(folder.c_str());
  if (!dir) return paths;
  while (dirent* entry = readdir(dir)) {
    std::string_view name = entry->d_name;
    if (WildcardMatch(name, pattern, true)) paths.push_back(prefix + std::string(name));
  }
  closedir(dir);
  std::sort(paths.begin(), paths.end());
  return paths;
}

bool LockFileHold::Take(const std::string& path) {
  if (fd_ >= 0) return true;
  const std::string local = LocalPath(path);
  if (local.empty()) return false;
  // A holder that lets go deletes the file before closing it; a lock taken on
  // that deleted file would be no lock at all, so take the file at the path.
  for (int attempt = 0; attempt < 5; ++attempt) {
    int fd = open(local.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      close(fd);
      return false;
    }
    struct stat held, named;
    if (fstat(fd, &held) == 0 && stat(local.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
        held.st_ino == named.st_ino) {
      fd_ = fd;
      path_ = local;
      return true;
    }
    close(fd);
  }
  return false;
}

bool LockFileHold::Release() {
  if (fd_ < 0) return false;
  unlink(path_.c_str());
  close(fd_);
  fd_ = -1;
  path_.clear();
  return true;
}

}  // namespace zov
