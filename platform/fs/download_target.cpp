// The local file of a download, replaced only once the download is whole.
#include "platform/fs/download_target.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zov::fs {

DownloadTarget::DownloadTarget(const std::string& path, mode_t createMode) {
  struct stat st;
  const bool missing = lstat(path.c_str(), &st) != 0;
  if (missing || S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)) {
    replacement_.emplace(path);
    // A new file: ReplacementFile made it 0666 less the umask; the bits
    // `createMode` lacks are taken away, as a create with it would.
    struct stat made;
    if ((missing || S_ISLNK(st.st_mode)) && replacement_->fd() >= 0 && (createMode & 0666) != 0666 &&
        (fstat(replacement_->fd(), &made) != 0 || fchmod(replacement_->fd(), made.st_mode & createMode & 0666) != 0)) {
      const int error = errno;
      replacement_.reset();
      errno = error;
    }
    return;
  }
  if (S_ISDIR(st.st_mode)) {
    errno = EISDIR;
    return;
  }
  // Renaming a file over a device would put a file in its place: it takes
  // the bytes as they come. Should a link have been put there meanwhile, it
  // is refused.
  fd_ = open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
}

DownloadTarget::~DownloadTarget() {
  if (fd_ >= 0) close(fd_);
}

int DownloadTarget::Commit() {
  if (replacement_) return replacement_->Commit();
  if (fd_ < 0) return EBADF;
  const int closed = close(fd_);
  fd_ = -1;
  return closed == 0 ? 0 : errno;
}

}  // namespace zov::fs
