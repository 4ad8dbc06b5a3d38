// The local file of a download or a copy, changed only once it is whole and
// only in the ways a plain write would change it.
#include "platform/fs/download_target.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <memory>

#include "platform/fs/new_file.h"
#include "platform/fs/temp_file.h"

namespace zov::fs {

namespace {

constexpr long kProcSuperMagic = 0x9fa0;  // the f_type of /proc
constexpr char kHiddenTag[] = "copy";

// Whether following the links at `path` passes a link of /proc's
// descriptor folders (/dev/stdout -> /proc/self/fd/1): such a link names an
// open file, not an entry of a folder, and replacing the link in front of it
// (/dev/stdout itself) would break every later write to it.
bool ThroughProcLink(std::string path) {
  for (int hop = 0; hop < 40; ++hop) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return false;
    const std::string folder = FolderOf(path);
    struct statfs where;
    if (statfs(folder.c_str(), &where) == 0 && where.f_type == kProcSuperMagic) return true;
    char target[PATH_MAX];
    const ssize_t n = readlink(path.c_str(), target, sizeof target);
    if (n <= 0 || static_cast<size_t>(n) >= sizeof target) return false;
    path = target[0] == '/' ? std::string(target, static_cast<size_t>(n))
                            : folder + "/" + std::string(target, static_cast<size_t>(n));
  }
  return false;
}

// fsync, where the descriptor can be flushed (a pipe cannot): 0 or errno.
int Flush(int fd) { return fsync(fd) == 0 || errno == EINVAL || errno == EROFS ? 0 : errno; }

}  // namespace

int DownloadTarget::CheckName(const std::string& path) {
  if (path.empty()) return ENOENT;
  struct stat st;
  if (path.back() == '/' || (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))) return EISDIR;
  const std::string folder = FolderOf(path);
  if (stat(folder.c_str(), &st) != 0) return errno;
  if (!S_ISDIR(st.st_mode)) return ENOTDIR;
  long longest = pathconf(folder.c_str(), _PC_NAME_MAX);
  if (longest <= 0) longest = NAME_MAX;
  const size_t slash = path.rfind('/');
  const size_t length = slash == std::string::npos ? path.size() : path.size() - slash - 1;
  return length > static_cast<size_t>(longest) ? ENAMETOOLONG : 0;
}

DownloadTarget::DownloadTarget(const std::string& path, mode_t createMode, bool writesAtOffsets) : path_(path) {
  Open(createMode, writesAtOffsets);
}

void DownloadTarget::Open(mode_t createMode, bool writesAtOffsets) {
  const std::string& path = path_;
  if (const int error = CheckName(path); error != 0) return Refuse(error);
  struct stat entry;
  if (lstat(path.c_str(), &entry) != 0) {
    if (errno != ENOENT) return Refuse(errno);
    if (!OpenHidden(createMode & 0666, Where::kBeside)) return Refuse(errno);
    way_ = Way::kReplace;
    return;
  }
  if (S_ISLNK(entry.st_mode)) {
    const bool proc = ThroughProcLink(path);
    struct stat target;
    if (proc || (stat(path.c_str(), &target) == 0 && !S_ISREG(target.st_mode))) {
      // Neither creating nor truncating: what the link leads to is only
      // looked at before anything is written.
      const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
      if (fd < 0) return Refuse(errno);
      struct stat opened;
      if (proc || (fstat(fd, &opened) == 0 && !S_ISREG(opened.st_mode))) return WriteInto(fd, writesAtOffsets);
      close(fd);  // turned into a link to a regular file meanwhile
    }
    // A link to a regular file, or to nothing: replaced, never followed.
    if (!OpenHidden(createMode & 0666, Where::kBeside)) return Refuse(errno);
    way_ = Way::kReplace;
    return;
  }
  // What an open for writing refuses (a file the caller may not write) is
  // refused before anything is fetched.
  const int fd = open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return Refuse(errno);
  struct stat st;
  if (fstat(fd, &st) != 0) {
    const int error = errno;
    close(fd);
    return Refuse(error);
  }
  if (!S_ISREG(st.st_mode)) return WriteInto(fd, writesAtOffsets);
  // Replacing changes nothing else only for the caller's own file with one
  // name, whose group and mode the new file can take.
  if (st.st_uid == geteuid() && st.st_nlink == 1 && OpenHidden(0600, Where::kBeside)) {
    struct stat made;
    if (fstat(fd_, &made) == 0 && (made.st_gid == st.st_gid || fchown(fd_, static_cast<uid_t>(-1), st.st_gid) == 0) &&
        fchmod(fd_, st.st_mode & 07777) == 0) {
      close(fd);
      way_ = Way::kReplace;
      return;
    }
    fchmod(fd_, 0600);  // the hidden file holds the download for the copy
  }
  target_ = fd;
  if (fd_ < 0 && !OpenHidden(0600, Where::kBesideElseTempDirectory)) return Refuse(errno);
  way_ = Way::kCopyInPlace;
}

DownloadTarget::~DownloadTarget() {
  if (fd_ >= 0) close(fd_);
  if (target_ >= 0) close(target_);
  if (!hidden_.empty()) unlink(hidden_.c_str());
}

void DownloadTarget::Refuse(int error) {
  if (fd_ >= 0) close(fd_);
  if (target_ >= 0) close(target_);
  if (!hidden_.empty()) unlink(hidden_.c_str());
  fd_ = target_ = -1;
  hidden_.clear();
  way_ = Way::kRefused;
  errno = error;
}

bool DownloadTarget::OpenHidden(mode_t mode, Where where) {
  if (where != Where::kTempDirectory) fd_ = OpenHiddenTemporary(path_, kHiddenTag, mode, &hidden_, O_RDWR);
  if (fd_ < 0 && where != Where::kBeside)
    fd_ = OpenHiddenTemporary(TempDirectory(), kHiddenTag, mode, &hidden_, O_RDWR);
  return fd_ >= 0;
}

void DownloadTarget::WriteInto(int target, bool writesAtOffsets) {
  struct stat st;
  if (fstat(target, &st) != 0) {
    const int error = errno;
    close(target);
    return Refuse(error);
  }
  if (!S_ISREG(st.st_mode) && !(writesAtOffsets && lseek(target, 0, SEEK_CUR) < 0)) {
    fd_ = target;
    way_ = Way::kWriteThrough;
    return;
  }
  // What the name stands for is elsewhere (a descriptor's file, a pipe):
  // its copy waits in the temporary folder.
  target_ = target;
  if (!OpenHidden(0600, Where::kTempDirectory)) return Refuse(errno);
  way_ = Way::kCopyInPlace;
}

int DownloadTarget::CopyIntoTarget(bool flushToDisk) {
  struct stat st;
  if (fstat(target_, &st) != 0) return errno;
  // The target was opened here and never written: it stands at its start.
  constexpr size_t kPiece = 256 * 1024;
  const auto buffer = std::make_unique<char[]>(kPiece);
  off_t offset = 0;
  for (;;) {
    const ssize_t n = pread(fd_, buffer.get(), kPiece, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) break;
    if (!WriteAllBytes(target_, buffer.get(), static_cast<size_t>(n))) return errno;
    offset += n;
  }
  if (S_ISREG(st.st_mode) && ftruncate(target_, offset) != 0) return errno;
  return flushToDisk ? Flush(target_) : 0;
}

int DownloadTarget::Commit(bool flushToDisk, const timespec* times) {
  int error = 0;
  switch (way_) {
    case Way::kRefused:
      return EBADF;
    case Way::kReplace:
      if (flushToDisk) error = Flush(fd_);
      if (times) futimens(fd_, times);
      if (close(fd_) != 0 && error == 0) error = errno;
      fd_ = -1;
      if (error == 0 && rename(hidden_.c_str(), path_.c_str()) != 0) error = errno;
      if (error == 0) hidden_.clear();
      break;
    case Way::kCopyInPlace:
      error = CopyIntoTarget(flushToDisk);
      if (error == 0 && times) futimens(target_, times);
      if (close(target_) != 0 && error == 0) error = errno;
      target_ = -1;
      break;
    case Way::kWriteThrough:
      if (flushToDisk) error = Flush(fd_);
      if (close(fd_) != 0 && error == 0) error = errno;
      fd_ = -1;
      break;
  }
  Refuse(error);  // closes and removes what is left; the object is spent
  return error;
}

}  // namespace zov::fs
