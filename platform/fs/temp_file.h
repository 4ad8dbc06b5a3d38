// Temporary files and folders: made by mkstemp and mkdtemp (owner only) in
// $TMPDIR, else /tmp, their names starting with a prefix; removed when their
// owner goes, whatever happened meanwhile. Files opened to be written anew
// without following a link. And files replaced whole: written under a
// temporary name beside the final one and renamed into place.
//
//   fs::TempFile copy("FS");
//   if (copy.ok()) source.GetFile(remote, copy.path());
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

namespace zov::fs {

// The folder of temporary files, with a trailing "/".
std::string TempDirectory();

// Opens `path` for writing it anew (made with `mode` when missing), as
// O_TRUNC does; a file that is already empty, such as a fresh temporary one,
// is not truncated again, which would have ext4 write it out at its close.
// A link at `path` is refused (ELOOP), never followed. The descriptor, or
// -1 with errno.
int OpenToReplace(const std::string& path, unsigned mode);

// A file that replaces `path` only once it is whole: written under a hidden
// temporary name in the same folder, then renamed over `path`. A link at
// `path` is replaced, never followed; a reader never sees a part of the new
// file; a write that fails or is cut short leaves `path` as it was, and the
// temporary file is removed unless the process itself is killed.
//
//   ReplacementFile out(path);
//   if (out.fd() < 0) return errno;
//   ... write(out.fd(), ...) ...
//   return out.Commit();
class ReplacementFile {
 public:
  // Opens the temporary file: with `mode` exactly when one is given (the
  // file never has more bits than that, not even for a moment), else mode
  // 0666 less the umask, or the permission bits of the regular file it
  // replaces. fd() < 0 with errno on failure.
  explicit ReplacementFile(std::string path, std::optional<mode_t> mode = std::nullopt);
  // Removes the temporary file unless it was committed.
  ~ReplacementFile();
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  int fd() const { return fd_; }
  // Closes the file and renames it over the final path: 0, or the errno of
  // the flush, the close or the rename (the temporary file is then
  // removed). With `flushToDisk` the data reach the disk before the rename,
  // so a crash leaves the old file or the whole new one.
  int Commit(bool flushToDisk = false);

 private:
  std::string path_;
  std::string temporary_;
  int fd_ = -1;
};

class TempFile {
 public:
  // Makes an empty file (mode 0600); ok() is false when it could not be made.
  explicit TempFile(std::string_view prefix) : TempFile(prefix, TempDirectory()) {}
  // The same in `folder` (TempDirectory() when empty).
  TempFile(std::string_view prefix, std::string folder);
  ~TempFile() { Remove(); }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  bool ok() const { return !path_.empty(); }
  const std::string& path() const { return path_; }
  // Removes the file now (when it is still there).
  void Remove();
  // Leaves the file in place for good; its path is returned.
  std::string Keep();

 private:
  std::string path_;
};

// A private folder (mode 0700) made in TempDirectory(), its name starting
// with `prefix`, that the caller removes: its path with a trailing "/", or
// "" with errno.
std::string MakeTempFolder(std::string_view prefix);

// A private folder (MakeTempFolder) removed with its contents at the end.
class TempFolder {
 public:
  explicit TempFolder(std::string_view prefix);
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  bool ok() const { return !path_.empty(); }
  // The folder, with a trailing "/".
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace zov::fs
