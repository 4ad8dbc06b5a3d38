// Folders on this machine as file systems: the poller's folder, and a
// destination given as a folder or a network share instead of a server.
//
//   LocalWinFileSystem poller;
//   DirFileList list;
//   poller.ListDirectory(list, "/srv/poller/DATA/", "*", true);
//
// Names. The separator is "/". A look-up ignores case where the exact name
// is missing, as the poller's files are named in any case: an existing file
// or folder whose name differs only in case is the one read, listed, dated
// or deleted. A name that is made (a copy's destination, a new folder, a
// rename's new name) is made as given, in folders found ignoring case. Listing dates are last-modification times in UTC
// to the second; a folder's size is 0. A copy keeps the source's
// modification time.
//
// Links are never followed: a listing leaves them out with a log line (as it
// does pipes, sockets and devices), a copy refuses a link as its source, and
// a copy's destination is written under a hidden temporary name in its
// folder and renamed into place once whole, so a link there is replaced and
// a copy cut short leaves the old file as it was.
//
// Network shares are folders mounted by the system: "\\MACHINE\SHARE\rest"
// (or "//MACHINE/SHARE/rest") is $ZOV_SHARE_ROOT/MACHINE/SHARE/rest
// (default /mnt/zov-shares). The share's credentials belong to the mount;
// Connect checks that the machine's folder is there.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>

#include "quorvane/filesystem/file_system.h"
#include "quorvane/filesystem/ras_connector.h"

namespace zov::quorvane {

class LocalWinFileSystem : public FileSystem {
 public:
  char GetSeparator() const override { return '/'; }
  // True at once without a share machine; otherwise the machine's folder
  // must be there ("Unable to establish network connection.  Error %d.  %s").
  bool Connect() override;
  void Disconnect() override {}
  bool IsLocal() const override { return true; }
  // The date taken as local time and stored as the modification time; a
  // date that is not valid changes nothing.
  void SetFileDateTime(const std::string& path, const DateTime& dateTime) override;
  void SetFileDateTimeIn(const std::string& directory, const std::string& name, const DateTime& dateTime) override;
  // Every entry whose name fits the mask ("" and "*.*" fit all), "." and
  // ".." included.
  bool ListDirectory(DirFileList& list, const std::string& directory, const std::string& mask,
                     bool longFormat) override;
  bool GetFile(const std::string& path, const std::string& localPath) override;
  bool PutFile(const std::string& localPath, const std::string& path) override;
  bool DeleteFile(const std::string& path) override;
  bool MakeDirectory(const std::string& path) override;
  // Fails when the new name is taken.
  bool RenameFile(const std::string& oldPath, const std::string& newPath) override;

  // Copies with the reason of a failure in the last error text.
  virtual bool CopyFileReportError(const std::string& source, const std::string& destination);
  // The plain copy, replacing the destination.
  virtual bool CopyFile(const std::string& source, const std::string& destination);
  // The plain copy after the checks of the shell's copy: not onto itself,
  // the destination deleted first.
  virtual bool CopyFileShell(const std::string& source, const std::string& destination);

  void SetShareMachine(const std::string& machine) { shareMachine_ = machine; }
  const std::string& ShareMachine() const { return shareMachine_; }
  void SetShareUserName(const std::string& user) { shareUserName_ = user; }
  void SetSharePassword(const std::string& password) { sharePassword_ = password; }
  void SetShellCopy(bool shellCopy) { shellCopy_ = shellCopy; }

  // Whether the folder can be read, empty or not; false with the system's
  // reason in *why.
  bool CanListDirectory(const std::string& directory, std::string* why) const;

  // The device and inode of a folder, for telling a folder already being
  // walked; false when it cannot be read.
  bool DirectoryIdentity(const std::string& path, dev_t* device, ino_t* inode) const;

 private:
  std::string shareMachine_;
  std::string shareUserName_;
  std::string sharePassword_;
  bool shellCopy_ = false;
};

// A local folder or share behind a dial-up connection: Connect dials, then
// waits for the share's machine up to `retries` seconds.
class RasWinFileSystem : public LocalWinFileSystem {
 public:
  explicit RasWinFileSystem(std::shared_ptr<RasConnector> connector) : connector_(std::move(connector)) {}
  ~RasWinFileSystem() override;
  bool Connect() override;
  // Hangs up a connection dialled here.
  void Disconnect() override;
  // The last error text becomes the connector's.
  virtual void RefreshLastError();
  void SetRetries(int32_t retries) { retries_ = retries; }

 private:
  std::shared_ptr<RasConnector> connector_;
  int32_t retries_ = 0;
};

// "\\SERVER" of "\\SERVER\SHARE\DIR\" (also with "/"); "" for other paths.
std::string GetShareMachine(const std::string& path);
// Where a share path is mounted here; any other path unchanged.
std::string LocalPathOfShare(const std::string& path);
// Up to `attempts` looks for the machine's folder, `pauseMs` apart (also
// after the last); true as soon as it is there.
bool WaitForShareMachine(const std::string& machine, int32_t attempts, int32_t pauseMs);
// The path with each missing name replaced by an existing one that differs
// only in case, as far as one is found.
std::string ResolvePathIgnoringCase(const std::string& path);

}  // namespace zov::quorvane
