// Temporary files and folders, and files that appear whole.
#include "platform/fs/temp_file.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <charconv>
#include <filesystem>
#include <vector>

namespace zov::fs {

namespace {

// This process's pid namespace as a number ("pid:[4026531836]"); 0 when it
// cannot be read.
unsigned long long PidNamespace() {
  char link[64];
  const ssize_t n = readlink("/proc/self/ns/pid", link, sizeof link - 1);
  if (n <= 0) return 0;
  const std::string_view text(link, static_cast<size_t>(n));
  const size_t bracket = text.find('[');
  unsigned long long id = 0;
  if (bracket == std::string_view::npos) return 0;
  const auto [end, ec] = std::from_chars(text.data() + bracket + 1, text.data() + text.size(), id);
  return ec == std::errc() && end < text.data() + text.size() && *end == ']' ? id : 0;
}

// The decimal number at the front of *text up to `stop`, which is consumed;
// false when there is none or it is not followed by `stop`.
bool TakeNumber(std::string_view* text, char stop, unsigned long long* value) {
  const auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), *value);
  if (ec != std::errc() || end == text->data() || end == text->data() + text->size() || *end != stop) return false;
  text->remove_prefix(static_cast<size_t>(end - text->data()) + 1);
  return true;
}

}  // namespace

int OpenHiddenTemporary(const std::string& path, const char* tag, mode_t mode, std::string* temporary, int access) {
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    char name[64];
    std::snprintf(name, sizeof name, "%.*s%s-%ld-%u", static_cast<int>(kHiddenTemporaryPrefix.size()),
                  kHiddenTemporaryPrefix.data(), tag, static_cast<long>(getpid()), counter++);
    *temporary = folder + name;
    const int fd = open(temporary->c_str(), access | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd >= 0) return fd;
    if (errno != EEXIST) break;
  }
  const int error = errno;
  temporary->clear();
  errno = error;
  return -1;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

int SyncFolderOf(const std::string& path) {
  const int fd = open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  int error = fsync(fd) == 0 ? 0 : errno;
  // A file system that cannot flush a folder (some network ones) has
  // nothing to flush there.
  if (error == EINVAL) error = 0;
  close(fd);
  return error;
}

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
  // The permission bits of a regular file being replaced are kept; a link
  // or anything else there gives no bits of its own.
  struct stat old;
  const bool keepMode = lstat(path_.c_str(), &old) == 0 && S_ISREG(old.st_mode);
  // 0666 lets the umask decide, as a plain create would; a given mode is
  // set exactly below.
  fd_ = OpenHiddenTemporary(path_, "copy", mode ? *mode : 0666, &temporary_);
  if (fd_ < 0) return;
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

PendingFile::PendingFile(const std::string& path, mode_t mode) {
  fd_ = OpenHiddenTemporary(path, "new", mode, &temporary_);
}

PendingFile::~PendingFile() {
  if (fd_ >= 0) close(fd_);
  if (!temporary_.empty()) unlink(temporary_.c_str());
}

int PendingFile::Publish(const std::string& path, bool flushToDisk) {
  if (temporary_.empty()) return EBADF;
  if (fd_ >= 0) {
    if (flushToDisk && fsync(fd_) != 0) closeError_ = errno;
    if (close(fd_) != 0 && closeError_ == 0) closeError_ = errno;
    fd_ = -1;
  }
  if (closeError_ != 0) return closeError_;
  if (renameat2(AT_FDCWD, temporary_.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0) {
    temporary_.clear();
    return 0;
  }
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // A file system without that rename (some network ones): a hard link is
  // made only where no entry is.
  if (link(temporary_.c_str(), path.c_str()) != 0) return errno;
  unlink(temporary_.c_str());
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

std::string MakeProcessTempFolder(std::string_view prefix) {
  const std::string start = TempDirectory() + std::string(prefix) + std::to_string(PidNamespace()) + "-" +
                            std::to_string(getpid()) + "-";
  // mkdtemp's shape, made here because its folder comes without the mark.
  static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  for (int attempt = 0; attempt < 100; ++attempt) {
    unsigned char random[6];
    if (getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) return {};
    std::string path = start;
    for (unsigned char r : random) path += kLetters[r % (sizeof kLetters - 1)];
    if (mkdir(path.c_str(), S_ISVTX | 0700) == 0) return path + "/";
    if (errno != EEXIST) return {};
  }
  return {};
}

int KeepProcessTempFolder(const std::string& folder) { return chmod(folder.c_str(), 0700) == 0 ? 0 : errno; }

size_t RemoveTempFoldersOfEndedProcesses(std::string_view prefix) {
  const unsigned long long ownNamespace = PidNamespace();
  if (ownNamespace == 0) return 0;
  const std::string folder = TempDirectory();
  DIR* dir = opendir(folder.c_str());
  if (!dir) return 0;
  std::vector<std::string> ended;
  while (const dirent* entry = readdir(dir)) {
    std::string_view name = entry->d_name;
    if (name.substr(0, prefix.size()) != prefix) continue;
    name.remove_prefix(prefix.size());
    unsigned long long ns = 0, pid = 0;
    // The random part: mkdtemp's six letters and digits.
    if (!TakeNumber(&name, '-', &ns) || !TakeNumber(&name, '-', &pid) || name.size() != 6) continue;
    if (ns != ownNamespace || pid == 0 || pid > 0x7FFFFFFF || static_cast<pid_t>(pid) == getpid()) continue;
    const std::string path = folder + entry->d_name;
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid() || !(st.st_mode & S_ISVTX))
      continue;
    // No such process: it has ended (a process of another user answers EPERM).
    if (kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
    ended.push_back(path);
  }
  closedir(dir);
  size_t removed = 0;
  for (const std::string& path : ended) {
    std::error_code ignored;
    removed += std::filesystem::remove_all(path, ignored) > 0;
  }
  return removed;
}

TempFolder::TempFolder(std::string_view prefix) : path_(MakeTempFolder(prefix)) {}

TempFolder::~TempFolder() {
  if (path_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace zov::fs
