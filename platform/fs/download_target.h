// The local file that a download (FTP's RETR, HTTP's body, SFTP's reads) or
// a local copy writes: changed only once the whole file is in, so that a
// download that fails midway leaves the old copy as it was, and changed the
// way a plain write would change it, so that nothing else about the file
// (its owner, group, mode, other names, a pipe behind it) is lost.
//
//   fs::DownloadTarget out(path);
//   if (out.fd() < 0) return Fail("Unable to open file on local machine");
//   ... write(out.fd(), ...) ...
//   if (whole && out.Commit() != 0) return Fail("File error");
//
// What is at the path decides how it is written:
//   - nothing, a dangling link, or a link to a regular file: a new file is
//     written under a hidden name beside it and renamed over the name at
//     Commit; a link is replaced, never followed (one planted in a shared
//     folder must not lead the download elsewhere);
//   - a regular file the caller owns, with one name, whose folder takes the
//     hidden file: replaced the same way, keeping its mode and group;
//   - any other regular file (another user's, one with other names, one in
//     a folder the caller may not write): written whole into a hidden file
//     (beside it, else in TempDirectory()) and copied into the file in place
//     at Commit, so its inode, owner, group, mode and other names stay;
//   - a pipe, a device or a socket, reached directly or through links, and
//     anything reached through the descriptor links of /proc (/dev/stdout,
//     /dev/fd/N): written through, as a plain open for writing would, the
//     link left as it is (a regular file there is copied into in place);
//   - a regular file the caller may not write: refused at once with the
//     error an open for writing gives (EACCES), nothing fetched;
//   - a name that cannot be made (CheckName): refused at once.
#pragma once

#include <sys/types.h>
#include <time.h>

#include <string>

namespace zov::fs {

class DownloadTarget {
 public:
  // Whether a path can take a download, looked at before anything is
  // fetched: 0, or the errno an open would give: ENOENT for "" or a missing
  // folder, ENOTDIR when the folder is not one, EISDIR for a folder (a name
  // ending in '/' too), ENAMETOOLONG for a last part longer than the
  // folder's file system takes.
  static int CheckName(const std::string& path);

  // Opens the file to write (see the head of this file). A new file gets
  // `createMode` (read and write bits only) less the umask. With
  // `writesAtOffsets` the caller writes with pwrite at offsets: a pipe or
  // another target that cannot seek is then fetched whole into a hidden
  // file first and written into at Commit. fd() < 0 with errno when refused.
  explicit DownloadTarget(const std::string& path, mode_t createMode = 0666, bool writesAtOffsets = false);
  // Closes the file; an uncommitted hidden file is removed and the target
  // is left as it was (a pipe has had what was written through).
  ~DownloadTarget();
  DownloadTarget(const DownloadTarget&) = delete;
  DownloadTarget& operator=(const DownloadTarget&) = delete;

  // The descriptor to write to, or -1 with errno when it could not be opened.
  int fd() const { return fd_; }
  // The download is whole: puts it in place (renamed over the name, or
  // copied into the file) and closes everything. With `flushToDisk` the
  // data reach the disk first; `times` (access, modification), when given,
  // become the file's. 0, or the errno of the step that failed: a failed
  // rename leaves the old file, a failed copy in place may leave it part
  // written (as a failed plain write would).
  int Commit(bool flushToDisk = false, const timespec* times = nullptr);

 private:
  enum class Way { kRefused, kReplace, kCopyInPlace, kWriteThrough };

  // Decides the way for what is at path_ and opens what is written.
  void Open(mode_t createMode, bool writesAtOffsets);
  void Refuse(int error);
  enum class Where { kBeside, kBesideElseTempDirectory, kTempDirectory };
  // The hidden file to write into, opened as `where` says: beside the path,
  // or in TempDirectory(). False with errno.
  bool OpenHidden(mode_t mode, Where where);
  // Writes through `target`, or copies into it at Commit when it is a
  // regular file or cannot seek for a writer at offsets.
  void WriteInto(int target, bool writesAtOffsets);
  int CopyIntoTarget(bool flushToDisk);

  Way way_ = Way::kRefused;
  std::string path_;
  std::string hidden_;  // the hidden file while it is there
  int fd_ = -1;         // what the caller writes: the hidden file, or the target itself
  int target_ = -1;     // the existing file a copy goes into at Commit
};

}  // namespace zov::fs
