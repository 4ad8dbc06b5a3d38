// The local file of a download, replaced only once the download is whole.
#include "wirrow/transfer/download_target.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zov {

DownloadTarget::DownloadTarget(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)) {
    replacement_.emplace(path);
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

}  // namespace zov
