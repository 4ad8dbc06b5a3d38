// A folder on a server reached through one of Wirrow's FTP-family objects
// ("Wirrow.SFTP", "Wirrow.IEFTP" or "Ledgrin.FTP"), with the per-directory
// date-time lists that carry the sources' dates onto the server.
//
//   SyncFTPFileSystem server(false, true, 22);   // useIE, useSFTP, port
//   server.SetServer("synch1.example.com");
//   server.SetUserName("synch101");
//   server.EnableDateTimeLists(true);
//   if (!server.Connect()) report(server.GetLastErrorText());
//
// None of the objects can set a remote file's time, so every directory the
// file system writes to gets a text file ".DateTimeFileList": the names of
// the files put there with their sources' dates in UTC,
//
//   TimeType=UTC
//   03/05/2024 14:07:09<TAB>SALES.101
//
// one line each, "\n" ended; a date that is not valid is written as -1 in
// every field. A file without the header is an older one in local time. A
// directory's list is fetched once per connection at its first use, changed
// in memory, and written back by the flushes: when a date is recorded and
// more than the flush interval has passed since the last flush (0: never),
// and at Disconnect, which then frees the lists. Listings report the
// recorded date of every name the list holds in place of the server's.
//
// Listing names. A name that would leave the listed folder (it holds "/",
// "\" or a control character), also one the object refuses for that, is
// skipped with an error line; a link (a long line of type "l": the SFTP
// object lists a link to a file as the file) is skipped with a log line;
// "", "." and ".." are never entries.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "quorvane/filesystem/file_system.h"
#include "quorvane/filesystem/wirrow_objects.h"

namespace zov::quorvane {

class FTPFileSystem : public FileSystem {
 public:
  // Creates "Wirrow.SFTP" (its Port set to `port`) when useSFTP, else
  // "Wirrow.IEFTP" when useIE, else "Ledgrin.FTP". Without an object every
  // operation fails with an empty last error text.
  FTPFileSystem(bool useIE, bool useSFTP, int16_t port);
  ~FTPFileSystem() override;

  char GetSeparator() const override { return '/'; }
  bool Connect() override;
  // Flushes the date-time lists, logs out, frees the lists.
  void Disconnect() override;
  bool IsLocal() const override { return false; }
  void SetFileDateTime(const std::string& path, const DateTime& dateTime) override;
  void SetFileDateTimeIn(const std::string& directory, const std::string& name, const DateTime& dateTime) override;
  bool ListDirectory(DirFileList& list, const std::string& directory, const std::string& mask,
                     bool longFormat) override;
  bool GetFile(const std::string& path, const std::string& localPath) override;
  bool PutFile(const std::string& localPath, const std::string& path) override;
  bool DeleteFile(const std::string& path) override;
  bool MakeDirectory(const std::string& path) override;
  bool RenameFile(const std::string& oldPath, const std::string& newPath) override;

  virtual bool PutFileAppend(const std::string& localPath, const std::string& path);
  virtual bool SendCommand(const std::string& command);
  // The last error text becomes the object's LastErrorMessage.
  virtual void RefreshLastError();
  // One listing line as an entry of the directory; an empty name when the
  // line says nothing usable.
  virtual FileInfo ParseListingLine(const std::string& line, const std::string& directory, bool longFormat);
  virtual FileInfo ParseListingLineWithTimeFlag(const std::string& line, const std::string& directory,
                                                bool longFormat, bool& localTime);

  // Loads the private key for the next Connect (two empty texts clear it).
  bool LoadPrivateKey(const std::string& keyPath, const std::string& passPhrase);
  // The last Connect logged in with the key and no password.
  bool KeyLoginWithoutPassword() const { return keyLoginWithoutPassword_; }

  // ---- The date-time lists ----
  // The directory's list: loaded, or fetched from the server (empty when
  // it has none).
  DirFileList& GetDateTimeFileList(const std::string& directory);
  // Fills a list from a downloaded file; false when it cannot be opened.
  bool ReadDateTimeFileList(const std::string& file, const std::string& directory, DirFileList& list);
  // Writes a modified list (and clears modified); a list that is not
  // modified leaves an empty file. False when the file cannot be written.
  bool WriteDateTimeFileList(const std::string& file, DirFileList& list);
  // Uploads every modified list.
  void FlushDateTimeFileLists();
  // Removes from the directory's list the names matching the mask that the
  // fresh listing (made with that mask) does not hold; the count removed.
  int32_t PruneDateTimeFileList(const DirFileList& listing, const std::string& mask = "*");

  // ---- Fields ----
  IZovFTP* ftp() const { return ftp_.get(); }
  void SetServer(const std::string& server) { server_ = server; }
  void SetUserName(const std::string& user) { userName_ = user; }
  void SetPassword(const std::string& password) { password_ = password; }
  void SetRootPath(const std::string& root) { rootPath_ = root; }
  const std::string& RootPath() const { return rootPath_; }
  void SetPassive(bool passive) { passive_ = passive; }
  void EnableDateTimeLists(bool enable) { dateTimeListsEnabled_ = enable; }
  // Seconds between flushes during a transfer (0 or less: only at the end).
  void SetFlushInterval(int32_t seconds) { flushInterval_ = seconds; }
  void SetLastFlush(const DateTime& when) { lastFlush_ = when; }
  static constexpr const char* kDateTimeFileListName = ".DateTimeFileList";

 protected:
  // Lists with each line's time flag gathered when `timeFlag` is given.
  bool ListInto(DirFileList& list, const std::string& directory, const std::string& mask, bool longFormat,
                bool* timeFlag);
  // The synchronising kinds' listing: the list's localTime says whether the
  // dates came from a list kept in local time.
  bool ListWithTimeFlag(DirFileList& list, const std::string& directory, const std::string& mask, bool longFormat);

 private:
  std::unique_ptr<IZovFTP> ftp_;
  std::string server_;
  std::string userName_;
  std::string password_;
  std::string rootPath_;
  bool passive_ = true;
  bool keyLoginWithoutPassword_ = false;
  bool privateKeyLoaded_ = false;
  bool dateTimeListsEnabled_ = false;
  // The loaded lists in the order of first use, and by directory.
  std::vector<std::unique_ptr<DirFileList>> dateTimeLists_;
  std::unordered_map<std::string, DirFileList*> listsByDirectory_;
  DateTime lastFlush_;
  int32_t flushInterval_ = 0;
};

// The kind the engine makes: its listings also say whether the dates came
// from a list kept in local time (DirFileList::localTime).
class SyncFTPFileSystem : public FTPFileSystem {
 public:
  using FTPFileSystem::FTPFileSystem;
  bool ListDirectory(DirFileList& list, const std::string& directory, const std::string& mask,
                     bool longFormat) override;
};

// Whether a name from a server listing may name a file inside the listed
// folder: not empty, not "." or "..", without "/", "\" or a control
// character.
bool IsPlainListingName(const std::string& name);

}  // namespace zov::quorvane
