// Temporary files and folders: made by mkstemp and mkdtemp (owner only) in
// $TMPDIR, else /tmp, their names starting with a prefix; removed when their
// owner goes, whatever happened meanwhile; folders marked with the process
// that made them, so that a later process can remove those of one that was
// killed. Files opened to be written anew without following a link. And
// files that appear whole: written under a hidden temporary name beside the
// final one, then renamed over it (ReplacementFile) or linked to a name that
// no entry has (PendingFile).
//
//   fs::TempFile copy("FS");
//   if (copy.ok()) source.GetFile(remote, copy.path());
#pragma once

#include <fcntl.h>
#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zov::fs {

// Every hidden temporary name that ReplacementFile and PendingFile make in a
// folder begins with this (".zovcopy-", ".zovnew-"). A folder that takes its
// names from elsewhere refuses names that begin so; then no name it takes,
// nor one made unique from it, can be one of them.
inline constexpr std::string_view kHiddenTemporaryPrefix = ".zov";

// The folder of temporary files, with a trailing "/".
std::string TempDirectory();

// Makes a hidden temporary file in the folder of `path` (the part up to its
// last '/'; the working folder when it has none), named
// kHiddenTemporaryPrefix + `tag` + "-<pid>-<n>", made with O_EXCL and never
// through a link, with `mode` less the umask, open with `access` (O_WRONLY
// or O_RDWR). The descriptor with *temporary its path, or -1 with errno.
int OpenHiddenTemporary(const std::string& path, const char* tag, mode_t mode, std::string* temporary,
                        int access = O_WRONLY);

// The folder of `path`: the part before its last '/', "/" for a name at the
// root, "." for a bare name.
std::string FolderOf(const std::string& path);

// Flushes the entries of FolderOf(path) to the disk, so that a name just
// given there survives a crash: 0 or errno.
int SyncFolderOf(const std::string& path);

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

// A new file that appears under its name only once it is whole: written
// under a hidden temporary name in the folder of the path it is made for,
// then linked to a name that no entry has (renameat2 with RENAME_NOREPLACE;
// where the file system has no such rename, a hard link and the temporary
// name's removal), never over an entry and never through a link. A reader
// of the folder never finds a part of the file under the name; a write
// that fails leaves nothing; a killed process leaves only the hidden file.
//
//   PendingFile out(folder + "SALES.DAT", 0644);
//   if (out.fd() < 0) return errno;
//   ... write(out.fd(), ...) ...
//   int error = out.Publish(folder + "SALES.DAT");
//   if (error == EEXIST) error = out.Publish(folder + "SALES-1.DAT");
class PendingFile {
 public:
  // Opens the temporary file in the folder of `path` (the part up to its
  // last '/'; the working folder when it has none) with `mode` less the
  // umask. fd() < 0 with errno on failure.
  explicit PendingFile(const std::string& path, mode_t mode = 0666);
  // Removes the temporary file unless it was published.
  ~PendingFile();
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;

  int fd() const { return fd_; }
  // Closes the file (at the first call) and gives it the name `path`, in
  // the same folder: 0 once done; EEXIST when an entry, a link too, has
  // that name, the file staying pending for another name; otherwise the
  // errno of the flush, the close or the rename (a failed flush or close
  // fails every later call too). With `flushToDisk` the data reach the disk
  // before the file is named, so a crash never leaves a part under it.
  int Publish(const std::string& path, bool flushToDisk = false);

 private:
  std::string temporary_;
  int fd_ = -1;
  int closeError_ = 0;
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

// A private folder as MakeTempFolder makes it whose name also tells which
// process made it: the prefix, the process's pid namespace and id, then the
// random part ("zovmail-4026531836-4242-Ab3dE9"). It is made marked as
// being filled (its sticky bit, set by the mkdir itself, so that it is
// never unmarked while its process fills it) until KeepProcessTempFolder.
// Its path with a trailing "/", or "" with errno.
std::string MakeProcessTempFolder(std::string_view prefix);

// Clears the mark of a folder that MakeProcessTempFolder made: its files
// are handed to someone and stay, whatever becomes of this process. 0 or
// errno.
int KeepProcessTempFolder(const std::string& folder);

// Removes, with everything in them, the folders in TempDirectory() that
// MakeProcessTempFolder(prefix) made for a process that ended while it was
// filling them: this user's folders, still marked, made in this process's
// pid namespace, whose process id no process has now. A process killed
// before it could hand over or remove its folders leaves them to this; a
// folder that was kept stays. A folder whose process id was taken again by
// a live process stays until that one ends too; nothing is removed when
// the pid namespace cannot be read. The number of folders removed.
size_t RemoveTempFoldersOfEndedProcesses(std::string_view prefix);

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
