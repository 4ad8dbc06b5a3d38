// The file finder's listing and the lock file's hold, as plain C++ beneath
// "Wirrow.FindFiles" and "Wirrow.LockFile".
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zov {

// The paths that match a file mask such as "C:\LOGS\*.LOG" or "/var/log/*.log":
// the mask's folder part (up to its last "/" or "\", kept as given) followed
// by every name in that folder, "." and ".." included, that matches the
// mask's last part without regard to case ("*.*" matches every name); names
// as they are on disk, sorted bytewise. A missing or unreadable folder, or a
// mask that ends in a separator, gives no paths.
std::vector<std::string> FindMatchingFiles(std::string_view mask);

// An exclusive lock held as an open file with flock(); another holder, in any
// process, cannot take the same file until this one lets go. Released (the
// file deleted) on destruction.
class LockFileHold {
 public:
  LockFileHold() = default;
  LockFileHold(const LockFileHold&) = delete;
  LockFileHold& operator=(const LockFileHold&) = delete;
  ~LockFileHold() { Release(); }

  // true when the lock is held: already, or newly taken on the file at
  // `path` (created 0600 when missing). Refuses a lock on a file that another
  // holder removed or replaced meanwhile by taking the new file instead.
  bool Take(const std::string& path);
  // Deletes the file, then closes it; false when nothing was held.
  bool Release();
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
  std::string path_;
};

}  // namespace zov
