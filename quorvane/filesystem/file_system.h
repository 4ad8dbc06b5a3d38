// The file system the synchronisation engine talks to, whatever is behind
// it: a local folder (LocalWinFileSystem), a folder on a server through one
// of Wirrow's FTP-family objects (FTPFileSystem), either behind a dial-up
// connection. The engine lists, copies, dates, deletes and renames through
// these slots only.
//
//   LocalWinFileSystem poller;
//   SyncFTPFileSystem server(false, true, 22);
//   ... connect both ...
//   FileSystem::TransferFile(poller, entry, server, "SITES/101/", true, 2);
//
// Paths on a file system use its separator ("/" on both families here); a
// directory text ends with it. Every operation reports failure by its result
// alone; the reason stays in the last error text of the file system that
// failed, until the next failure replaces it.
//
// Case. Where the run upper-cases the names it creates, a file system may
// keep a root whose letters stay as configured (SetKeptCaseRoot):
// UpperCaseBelowRoot then upper-cases only what follows it. Folders on this
// machine are named by case-sensitive paths that are used as configured.
#pragma once

#include <cstdint>
#include <string>

#include "quorvane/filesystem/file_info.h"

namespace zov::quorvane {

class FileSystem {
 public:
  FileSystem() = default;
  virtual ~FileSystem();
  FileSystem(const FileSystem&) = delete;
  FileSystem& operator=(const FileSystem&) = delete;

  virtual char GetSeparator() const = 0;
  // Appends the separator to a non-empty path that does not end with it.
  virtual void AddTrailingSeparator(std::string& path) const;
  // Makes the file system usable (log in, mount, dial); false with the
  // reason in the last error text.
  virtual bool Connect() = 0;
  virtual std::string GetLastErrorText() const { return lastErrorText_; }
  // Undoes Connect; also called after a failed Connect.
  virtual void Disconnect() = 0;
  // True for the local family: two local ends leave dates to the copy.
  virtual bool IsLocal() const = 0;
  // Gives a file (or a name within a directory) a source entry's date.
  virtual void SetFileDateTime(const std::string& path, const DateTime& dateTime) = 0;
  virtual void SetFileDateTimeIn(const std::string& directory, const std::string& name,
                                 const DateTime& dateTime) = 0;
  // Empties the list, sets its directory and fills it with the entries that
  // match the mask; true when the list is not empty.
  virtual bool ListDirectory(DirFileList& list, const std::string& directory, const std::string& mask,
                             bool longFormat) = 0;
  // A file of this file system to a local file, and a local file to this
  // file system (replacing what is there).
  virtual bool GetFile(const std::string& path, const std::string& localPath) = 0;
  virtual bool PutFile(const std::string& localPath, const std::string& path) = 0;
  virtual bool DeleteFile(const std::string& path) = 0;
  virtual bool MakeDirectory(const std::string& path) = 0;
  virtual bool RenameFile(const std::string& oldPath, const std::string& newPath) = 0;

  // Copies through a temporary local file (prefix "FS"); on failure the
  // source's last error text says why (a failed put's reason is copied in).
  static bool CopyFileTo(FileSystem& source, const std::string& sourcePath, FileSystem& destination,
                         const std::string& destinationPath);
  // Copies one listed entry into the destination directory, with up to
  // `retries` more attempts, progress lines, and the entry's date carried
  // over unless both ends are local.
  static bool TransferFile(FileSystem& source, const FileInfo& entry, FileSystem& destination,
                           const std::string& destinationDirectory, bool upperCase, int32_t retries);

  // The root whose letters stay as configured when names are upper-cased.
  void SetKeptCaseRoot(const std::string& root) { keptCaseRoot_ = root; }
  const std::string& KeptCaseRoot() const { return keptCaseRoot_; }
  // The path upper-cased, except for the kept root it starts with.
  std::string UpperCaseBelowRoot(const std::string& path) const;

 protected:
  std::string lastErrorText_;

 private:
  std::string keptCaseRoot_;
};

// Creates the directory and every missing parent: the whole path first;
// then, when the path holds a separator after its first character, each
// prefix up to and including a separator, and the whole path once more
// unless it ends with one. The result is that of the last call.
bool MakeDirectoryPath(FileSystem& fileSystem, const std::string& path);

// The name of the first entry met whose name equals `name` ignoring case and
// holds a lower-case letter; "" when there is none.
std::string FindLowerCaseVariant(const DirFileList& list, const std::string& name);

}  // namespace zov::quorvane
