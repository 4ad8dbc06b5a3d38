// One SFTP connection over libssh: log on with a password or a key, move
// files up (replacing or appending) and down, list a folder as ls-style
// lines, delete, make and remove folders, rename. Every call blocks until its
// operation has ended and fails with a description in LastError().
//
//   struct Sink : zov::ssh::SftpEvents {
//     void HostFingerprint(const HostKeyCheck& c, bool* accept) override { ... }
//     void ListItems(const std::string& lines) override { ... }   // "line\nline\n"
//   } sink;
//   zov::ssh::SftpClient sftp(&sink);
//   sftp.SetLogin("site101", password);          // or SetPrivateKey(key)
//   if (!sftp.Connect("sftp.example", 22)) report(sftp.LastError());
//   sftp.Upload("/local/x.dat", "in/x.dat");
//   sftp.ListDirectory("in");                     // lines arrive through ListItems
//   sftp.Disconnect();
//
// Host keys. Before the logon the server's key is judged against the
// OpenSSH known-hosts file (KnownHostsFile(), or the file SetKnownHostsFile
// names) and handed to SftpEvents::HostFingerprint with `accept` preset to
// whether the file keeps exactly this key. The handler may accept a key the
// file does not know yet; the key is then added to the file (a file that
// cannot be written refuses the key). A key other than the one kept for the
// server is refused whatever the handler says, and so is a file that cannot
// be read. The algorithms are libssh's defaults: no settings file is read and
// nothing weaker is added.
//
// Logon: with a key set, public-key authentication only; otherwise the
// password. Texts never hold the password or a pass phrase.
//
// Listing lines are the server's SFTP version 3 long names ("-rw-r--r-- 1
// owner group 3526 Apr 18 2025 .bashrc") when the server sends one that ends
// with the entry's own name, else the same form built from the attributes
// (owner and group as numbers, times local); either way the line ends with
// one blank and the entry's name exactly as the server named it. Entries
// named "." or ".." are dropped. A name that holds '/', '\' or a control
// character is listed with each control character and backslash shown as
// "\xHH" (a line feed as "\x0A"): the line then names no file, so no caller
// builds a path from it, and a caller can still say what it left out. A
// link to a regular file is listed as that file (type, size and time of the
// target); a link to anything else, or to nothing, stays a link ('l'). Lines
// reach the handler in batches, each line ended by "\n", before
// ListDirectory returns.
//
// Transfers: uploads are written in requests of up to 255 KiB when the
// server announces OpenSSH's limits extension (32 KiB otherwise), up to 8
// of them under way, the close sent with the last; the first write the
// server refuses fails the upload. Downloads ask the file's size together
// with its first piece, keep up to 32 read requests under way and re-read
// any piece a server answers short. Listings keep 4 folder reads under way.
// Closes after a download or a listing are not waited for (they go out with
// the next request). Appending uploads
// write from the remote file's end as the server reports it at the open. Remote
// paths are handed to the server as given (relative to the login folder
// unless they start with "/"); a path holding a NUL byte is refused.
//
// Time-out: ZOV_NET_TIMEOUT (seconds) when set, else 60 s, for the
// connection and for each wait on the server.
//
// Error texts: libssh's own for the connection ("Connection refused",
// "Timeout connecting to ..."), the SFTP status for a request ("No such
// file", "Permission denied", "Failure", ...) with the remote path, the
// system's text for a local file, and the texts of the host-key refusals.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ssh/known_hosts.h"
#include "platform/ssh/ssh_key.h"

typedef struct ssh_session_struct* ssh_session;
typedef struct sftp_session_struct* sftp_session;

namespace zov::ssh {

class SftpWire;

// What a connection reports while it works. Called on the caller's thread
// during the call that causes them.
class SftpEvents {
 public:
  virtual ~SftpEvents() = default;
  // The server's host key; *accept comes preset to whether the known-hosts
  // file keeps exactly this key for the server.
  virtual void HostFingerprint(const HostKeyCheck& check, bool* accept) {}
  // Listing lines, each ended by "\n".
  virtual void ListItems(const std::string& fileInfo) {}
  // An operation has ended: code 0 and an empty text, or the failure.
  virtual void Done(int errorCode, const std::string& errorText) {}
};

class SftpClient {
 public:
  explicit SftpClient(SftpEvents* events = nullptr);
  ~SftpClient();
  SftpClient(const SftpClient&) = delete;
  SftpClient& operator=(const SftpClient&) = delete;

  void SetLogin(const std::string& user, const std::string& password);
  // Public-key logon with `key` (shared, so that the caller may keep it);
  // null goes back to the password.
  void SetPrivateKey(std::shared_ptr<const SshKey> key);
  // The known-hosts file to use instead of KnownHostsFile().
  void SetKnownHostsFile(const std::string& file) { knownHostsFile_ = file; }

  // Connects, checks the host key, logs on and starts SFTP. False with
  // LastError(); a connection already open is closed first.
  bool Connect(const std::string& host, uint16_t port);
  // Ends the connection (without reporting a failure of the goodbye).
  void Disconnect();
  bool Connected() const { return sftp_ != nullptr; }

  // Local file to remote path, replacing the remote file.
  bool Upload(const std::string& localPath, const std::string& remotePath);
  // Local file appended to the remote file (created when missing).
  bool UploadAppend(const std::string& localPath, const std::string& remotePath);
  // Remote file to local path (fs::DownloadTarget), changed only once the
  // whole file is in; a local name that cannot be had, or a file that may
  // not be written, is refused before the remote file is opened. A new file
  // gets mode 0644 less the umask.
  bool Download(const std::string& remotePath, const std::string& localPath);
  // The entries of a remote folder through SftpEvents::ListItems.
  bool ListDirectory(const std::string& remotePath);
  bool Delete(const std::string& remotePath);
  bool MakeDirectory(const std::string& remotePath);
  bool RemoveDirectory(const std::string& remotePath);
  bool Rename(const std::string& from, const std::string& to);

  // The last failure's text ("" after a success).
  const std::string& LastError() const { return lastError_; }
  // The last failure's number: an SFTP status (2 no such file, 3 permission
  // denied, 4 failure, ...), or one of the codes below; 0 after a success.
  int LastErrorCode() const { return lastCode_; }

  static constexpr int kErrNotConnected = 1001;
  static constexpr int kErrConnect = 1002;
  static constexpr int kErrHostKey = 1003;
  static constexpr int kErrLogon = 1004;
  static constexpr int kErrLocalFile = 1005;
  static constexpr int kErrBadPath = 1006;
  static constexpr int kErrConnectionLost = 1007;

 private:
  bool Fail(int code, const std::string& text);
  bool Succeed();
  bool FailSftp(const std::string& what, const std::string& path);
  bool CheckHostKey(const std::string& host, uint16_t port);
  bool LogOn();
  bool Put(const std::string& localPath, const std::string& remotePath, bool append);
  bool ValidPath(const std::string& path);
  // The connection fit for a request; with `drain` (for the session's own
  // calls) the replies still owed are read first. False (reported for
  // `what` and `path`) when the connection is broken.
  bool Ready(const std::string& what, const std::string& path, bool drain);
  // A failed request: its SFTP status, or the connection's failure.
  bool FailWire(const std::string& what, const std::string& path, int status);
  // A remote file or folder opened by its own request; false after reporting.
  bool OpenRemote(uint8_t type, const std::string& remotePath, uint32_t flags, const std::string& what,
                  std::string* handle);
  // Closes a handle without waiting for the reply.
  void CloseLater(const std::string& handle);

  SftpEvents* events_;
  std::string user_;
  std::string password_;
  std::shared_ptr<const SshKey> key_;
  std::string knownHostsFile_;
  ssh_session session_ = nullptr;
  sftp_session sftp_ = nullptr;
  std::unique_ptr<SftpWire> wire_;
  size_t writeChunk_ = 32768;
  std::vector<char> buffer_;
  std::string lastError_;
  int lastCode_ = 0;
};

// The timeout of connections and waits, in seconds.
long SshTimeoutSeconds();

// What a listing line is built from when the server sends no usable long name.
struct ListingAttributes {
  uint32_t mode = 0;  // type and permission bits, as stat gives them
  bool directory = false;
  uint64_t size = 0;
  std::string owner;  // empty: the number
  std::string group;
  uint32_t uid = 0;
  uint32_t gid = 0;
  int64_t mtime = 0;  // seconds since 1970
};
// "-rw-r--r--    1 owner    group            3526 Apr 18  2025 name": the
// time of day for a date within the half year before `now`, else the year;
// local time.
std::string ListingLine(const ListingAttributes& a, const std::string& name, int64_t now);

}  // namespace zov::ssh
