// Temporary files and folders: made by mkstemp and mkdtemp (owner only) in
// $TMPDIR, else /tmp, their names starting with a prefix; removed when their
// owner goes, whatever happened meanwhile.
//
//   TempFile copy("FS");
//   if (copy.ok()) source.GetFile(remote, copy.path());
#pragma once

#include <string>
#include <string_view>

namespace zov::quorvane {

// The folder of temporary files, with a trailing "/".
std::string TempDirectory();

// Opens `path` for writing it anew (made with `mode` when missing), as
// O_TRUNC does; a file that is already empty, such as a fresh temporary one,
// is not truncated again, which would have ext4 write it out at its close.
// The descriptor, or -1 with errno.
int OpenToReplace(const std::string& path, unsigned mode);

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

// A private folder (mode 0700) removed with its contents at the end.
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

}  // namespace zov::quorvane
