// The local file a download writes (FTP's RETR, HTTP's body, SFTP's read):
// a file that is replaced only once the download is whole, so a download
// that fails midway leaves the old copy as it was.
//
//   fs::DownloadTarget out(path);
//   if (out.fd() < 0) return Fail("Unable to open file on local machine");
//   ... write(out.fd(), ...) ...
//   if (whole && out.Commit() != 0) return Fail("File error");
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

#include "platform/fs/temp_file.h"

namespace zov::fs {

class DownloadTarget {
 public:
  // Opens the file to write. A missing name, a regular file or a link is
  // written under a hidden temporary name in the same folder and renamed
  // over the name at Commit (ReplacementFile): a link is replaced, not
  // followed; a new file gets the mode a plain create with `createMode`
  // (read and write bits only) gives, `createMode` less the umask; a
  // replaced file keeps its permission bits. A device or a pipe (/dev/null) is written in place. A
  // folder is not opened (fd() < 0, errno EISDIR), nor is anything whose
  // folder cannot take the temporary file.
  explicit DownloadTarget(const std::string& path, mode_t createMode = 0666);
  // Closes the file; an uncommitted temporary file is removed.
  ~DownloadTarget();
  DownloadTarget(const DownloadTarget&) = delete;
  DownloadTarget& operator=(const DownloadTarget&) = delete;

  // The descriptor to write to, or -1 with errno when it could not be opened.
  int fd() const { return replacement_ ? replacement_->fd() : fd_; }
  // The download is whole: closes the file and puts it in place. 0, or the
  // errno of the close or the rename (the old copy then stays).
  int Commit();

 private:
  std::optional<ReplacementFile> replacement_;
  int fd_ = -1;  // a device or a pipe, written in place
};

}  // namespace zov::fs
