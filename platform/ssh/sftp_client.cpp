// One SFTP connection over libssh: logon, host-key check, transfers,
// listings and the file commands.
#include "platform/ssh/sftp_client.h"

#include "platform/ssh/sftp_wire.h"

#include <errno.h>
#include <fcntl.h>
#include <libssh/libssh.h>
#include <libssh/sftp.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <vector>

#include "platform/fs/download_target.h"

namespace zov::ssh {

namespace {

constexpr size_t kSmallWriteChunk = 32768;
// OpenSSH's sftp-server takes messages of up to 256 KiB and announces 1 KiB
// less as its largest write in its limits extension.
constexpr size_t kLargeWriteChunk = 261120;
constexpr uint32_t kReadChunk = 65536;
constexpr size_t kReadDepth = 32;
constexpr size_t kWriteDepth = 8;
constexpr size_t kDirDepth = 4;
constexpr size_t kListBatch = 64 * 1024;

std::string ErrnoText(int number) {
  char buffer[256];
  return strerror_r(number, buffer, sizeof buffer);
}

const char* StatusText(int status) {
  switch (status) {
    case SSH_FX_OK: return "Success";
    case SSH_FX_EOF: return "End of file";
    case SSH_FX_NO_SUCH_FILE: return "No such file";
    case SSH_FX_PERMISSION_DENIED: return "Permission denied";
    case SSH_FX_FAILURE: return "Failure";
    case SSH_FX_BAD_MESSAGE: return "Bad message";
    case SSH_FX_NO_CONNECTION: return "No connection";
    case SSH_FX_CONNECTION_LOST: return "Connection lost";
    case SSH_FX_OP_UNSUPPORTED: return "Operation unsupported";
    case SSH_FX_INVALID_HANDLE: return "Invalid handle";
    case SSH_FX_NO_SUCH_PATH: return "No such path";
    case SSH_FX_FILE_ALREADY_EXISTS: return "File already exists";
    case SSH_FX_WRITE_PROTECT: return "Write protected";
    case SSH_FX_NO_MEDIA: return "No media";
    default: return "Unknown SFTP error";
  }
}

// A name that stands for an entry of the folder at all.
bool IsEntryName(const std::string& name) { return !name.empty() && name != "." && name != ".."; }

// A name a caller may join to its folder.
bool IsSafeName(const std::string& name) {
  if (!IsEntryName(name)) return false;
  for (unsigned char c : name)
    if (c == '/' || c == '\\' || c < 0x20 || c == 0x7F) return false;
  return true;
}

// A name that a line cannot hold shown with its control characters (and
// backslashes) as "\xHH": it names no file then, so no caller can build a
// path from it, and the caller can still report it.
std::string ShownName(const std::string& name) {
  std::string shown;
  for (unsigned char c : name) {
    if (c < 0x20 || c == 0x7F || c == '\\') {
      char escape[8];
      snprintf(escape, sizeof escape, "\\x%02X", c);
      shown += escape;
    } else {
      shown += static_cast<char>(c);
    }
  }
  return shown;
}

// The server's long name when it is one line that ends with " " + name.
bool UsableLongName(const char* longname, const std::string& name) {
  if (!longname) return false;
  std::string line = longname;
  for (unsigned char c : line)
    if (c < 0x20 || c == 0x7F) return false;
  return line.size() > name.size() && line.compare(line.size() - name.size(), name.size(), name) == 0 &&
         line[line.size() - name.size() - 1] == ' ';
}

// "drwxr-xr-x" from a mode.
std::string PermissionText(uint32_t mode, bool directory) {
  char kind = '-';
  if (S_ISDIR(mode) || directory) kind = 'd';
  else if (S_ISLNK(mode)) kind = 'l';
  else if (S_ISCHR(mode)) kind = 'c';
  else if (S_ISBLK(mode)) kind = 'b';
  else if (S_ISFIFO(mode)) kind = 'p';
  else if (S_ISSOCK(mode)) kind = 's';
  std::string text(1, kind);
  const char* letters = "rwxrwxrwx";
  for (int i = 0; i < 9; ++i) text += (mode & (0400u >> i)) ? letters[i] : '-';
  if (mode & S_ISUID) text[3] = (mode & S_IXUSR) ? 's' : 'S';
  if (mode & S_ISGID) text[6] = (mode & S_IXGRP) ? 's' : 'S';
  if (mode & S_ISVTX) text[9] = (mode & S_IXOTH) ? 't' : 'T';
  return text;
}

ListingAttributes FromWire(const SftpReader::Attributes& a) {
  ListingAttributes l;
  l.mode = a.permissions;
  l.directory = S_ISDIR(a.permissions);
  l.size = a.size;
  l.uid = a.uid;
  l.gid = a.gid;
  l.mtime = a.mtime;
  return l;
}

// The status a reply carries: SSH_FX_OK for a reply of another kind.
uint32_t ReplyStatus(const SftpWire::Reply& reply) {
  if (reply.type != SftpWire::kStatus) return SSH_FX_OK;
  SftpReader in(reply.body);
  uint32_t status = SSH_FX_FAILURE;
  return in.U32(&status) ? status : SSH_FX_BAD_MESSAGE;
}

bool WriteAt(int fd, const char* data, size_t length, uint64_t offset) {
  while (length > 0) {
    ssize_t n = pwrite(fd, data, length, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    data += n;
    length -= static_cast<size_t>(n);
    offset += static_cast<uint64_t>(n);
  }
  return true;
}

// The listing line of one entry of `folder`, a link looked through.
std::string EntryLine(SftpWire& wire, const std::string& folder, const std::string& name, const std::string& longname,
                      const SftpReader::Attributes& attributes, int64_t now) {
  if (!IsSafeName(name)) return ListingLine(FromWire(attributes), ShownName(name), now);
  // A link to a file is listed as that file (its size and time); any other
  // link stays a link.
  if ((attributes.flags & SftpWire::kAttrPermissions) && S_ISLNK(attributes.permissions)) {
    std::string body;
    SftpWire::PutString(body, folder.empty() ? name : folder.back() == '/' ? folder + name : folder + "/" + name);
    SftpWire::Reply reply;
    const uint32_t id = wire.Send(SftpWire::kStat, body);
    SftpReader::Attributes target;
    if (id && wire.Wait(id, &reply) && reply.type == SftpWire::kAttrs && SftpReader(reply.body).Attrs(&target) &&
        (target.flags & SftpWire::kAttrPermissions) && S_ISREG(target.permissions))
      return ListingLine(FromWire(target), name, now);
  }
  return UsableLongName(longname.c_str(), name) && longname.find('\0') == std::string::npos
             ? longname
             : ListingLine(FromWire(attributes), name, now);
}

struct LocalFile {
  int fd = -1;
  ~LocalFile() {
    if (fd >= 0) close(fd);
  }
};

}  // namespace

std::string ListingLine(const ListingAttributes& a, const std::string& name, int64_t now) {
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // Owner and group are one column each.
  auto column = [](const std::string& text, uint32_t number) {
    std::string c = text.empty() ? std::to_string(number) : text;
    for (char& ch : c)
      if (ch == ' ' || static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F) ch = '_';
    return c;
  };
  time_t mtime = static_cast<time_t>(a.mtime);
  struct tm t {};
  if (!localtime_r(&mtime, &t)) t = {};
  char date[40];
  if (a.mtime <= now + 86400 && now - a.mtime < 182LL * 86400)
    snprintf(date, sizeof date, "%s %2d %02d:%02d", kMonths[(t.tm_mon % 12 + 12) % 12], t.tm_mday, t.tm_hour,
             t.tm_min);
  else
    snprintf(date, sizeof date, "%s %2d  %d", kMonths[(t.tm_mon % 12 + 12) % 12], t.tm_mday, t.tm_year + 1900);
  char head[64];
  snprintf(head, sizeof head, "%s %4u ", PermissionText(a.mode, a.directory).c_str(), 1u);
  char size[32];
  snprintf(size, sizeof size, " %12llu ", static_cast<unsigned long long>(a.size));
  std::string owner = column(a.owner, a.uid), group = column(a.group, a.gid);
  owner.resize(std::max<size_t>(owner.size(), 8), ' ');
  group.resize(std::max<size_t>(group.size(), 8), ' ');
  return std::string(head) + owner + " " + group + size + date + " " + name;
}

long SshTimeoutSeconds() {
  const char* text = getenv("ZOV_NET_TIMEOUT");
  if (text && *text) {
    char* end = nullptr;
    double seconds = strtod(text, &end);
    if (end != text && std::isfinite(seconds) && seconds > 0 && seconds < 86400.0 * 24)
      return std::max(1L, static_cast<long>(std::ceil(seconds)));
  }
  return 60;
}

SftpClient::SftpClient(SftpEvents* events) : events_(events) {}

SftpClient::~SftpClient() { Disconnect(); }

void SftpClient::SetLogin(const std::string& user, const std::string& password) {
  user_ = user;
  explicit_bzero(password_.data(), password_.size());
  password_ = password;
}

void SftpClient::SetPrivateKey(std::shared_ptr<const SshKey> key) { key_ = std::move(key); }

bool SftpClient::Fail(int code, const std::string& text) {
  lastCode_ = code;
  lastError_ = text;
  if (events_) events_->Done(code, text);
  return false;
}

bool SftpClient::Succeed() {
  lastCode_ = 0;
  lastError_.clear();
  if (events_) events_->Done(0, std::string());
  return true;
}

bool SftpClient::FailSftp(const std::string& what, const std::string& path) {
  if (!session_ || !ssh_is_connected(session_)) {
    const char* text = session_ ? ssh_get_error(session_) : "";
    return Fail(kErrConnectionLost,
                what + " " + path + ": the connection was lost" + (text && *text ? std::string(" (") + text + ")" : ""));
  }
  int status = sftp_get_error(sftp_);
  if (status == SSH_FX_OK) {
    const char* text = ssh_get_error(session_);
    return Fail(kErrConnectionLost, what + " " + path + ": " + (text && *text ? text : "the server did not answer"));
  }
  return Fail(status, what + " " + path + ": " + StatusText(status));
}

bool SftpClient::ValidPath(const std::string& path) {
  if (path.find('\0') != std::string::npos) return Fail(kErrBadPath, "Invalid path: a NUL byte in the name");
  return true;
}

void SftpClient::Disconnect() {
  wire_.reset();
  if (sftp_) {
    sftp_free(sftp_);
    sftp_ = nullptr;
  }
  if (session_) {
    if (ssh_is_connected(session_)) ssh_disconnect(session_);
    ssh_free(session_);
    session_ = nullptr;
  }
}

bool SftpClient::Connect(const std::string& host, uint16_t port) {
  Disconnect();
  if (host.empty() || host.find('\0') != std::string::npos) return Fail(kErrConnect, "No server name was given.");
  session_ = ssh_new();
  if (!session_) return Fail(kErrConnect, "Unable to create an SSH session.");
  const std::string knownHosts = knownHostsFile_.empty() ? KnownHostsFile() : knownHostsFile_;
  unsigned int portNumber = port;
  long timeout = SshTimeoutSeconds();
  int noDelay = 1;
  bool processConfig = false;
  int verbosity = SSH_LOG_NOLOG;
  if (ssh_options_set(session_, SSH_OPTIONS_LOG_VERBOSITY, &verbosity) != SSH_OK ||
      ssh_options_set(session_, SSH_OPTIONS_PROCESS_CONFIG, &processConfig) != SSH_OK ||
      ssh_options_set(session_, SSH_OPTIONS_HOST, host.c_str()) != SSH_OK ||
      ssh_options_set(session_, SSH_OPTIONS_PORT, &portNumber) != SSH_OK ||
      ssh_options_set(session_, SSH_OPTIONS_TIMEOUT, &timeout) != SSH_OK ||
      ssh_options_set(session_, SSH_OPTIONS_NODELAY, &noDelay) != SSH_OK ||
      ssh_options_set(session_, SSH_OPTIONS_KNOWNHOSTS, knownHosts.c_str()) != SSH_OK ||
      // One file keeps the host keys; the machine-wide one is not consulted.
      ssh_options_set(session_, SSH_OPTIONS_GLOBAL_KNOWNHOSTS, "/dev/null") != SSH_OK ||
      (!user_.empty() && ssh_options_set(session_, SSH_OPTIONS_USER, user_.c_str()) != SSH_OK)) {
    std::string text = ssh_get_error(session_);
    Disconnect();
    return Fail(kErrConnect, "Invalid connection settings for " + host + (text.empty() ? "" : ": " + text));
  }
  if (ssh_connect(session_) != SSH_OK) {
    std::string text = ssh_get_error(session_);
    Disconnect();
    return Fail(kErrConnect, text.empty() ? "Unable to connect to " + host : text);
  }
  if (!CheckHostKey(host, port) || !LogOn()) {
    Disconnect();
    return false;
  }
  sftp_session sftp = sftp_new(session_);
  if (!sftp || sftp_init(sftp) != SSH_OK) {
    std::string text = ssh_get_error(session_);
    if (sftp) sftp_free(sftp);
    Disconnect();
    return Fail(kErrConnect, "The server did not start SFTP" + (text.empty() ? std::string(".") : ": " + text));
  }
  sftp_ = sftp;
  wire_ = std::make_unique<SftpWire>(session_, sftp_->channel);
  writeChunk_ = sftp_extension_supported(sftp_, "limits@openssh.com", "1") ? kLargeWriteChunk : kSmallWriteChunk;
  buffer_.resize(std::max<size_t>(writeChunk_, kReadChunk));
  return Succeed();
}

bool SftpClient::CheckHostKey(const std::string& host, uint16_t port) {
  HostKeyCheck check;
  check.name = KnownHostsName(host, port);
  check.knownHostsFile = knownHostsFile_.empty() ? KnownHostsFile() : knownHostsFile_;
  ssh_key serverKey = nullptr;
  if (ssh_get_server_publickey(session_, &serverKey) != SSH_OK || !serverKey)
    return Fail(kErrHostKey, "The server " + check.name + " offered no host key.");
  check.fingerprint = Fingerprint(serverKey);
  const char* type = ssh_key_type_to_char(ssh_key_type(serverKey));
  check.keyType = type ? type : "";
  ssh_key_free(serverKey);

  std::string readError;
  switch (ssh_session_is_known_server(session_)) {
    case SSH_KNOWN_HOSTS_OK: check.state = HostKeyCheck::State::kKnown; break;
    case SSH_KNOWN_HOSTS_CHANGED:
    case SSH_KNOWN_HOSTS_OTHER: {
      check.state = HostKeyCheck::State::kChanged;
      std::vector<KeptHostKey> kept = KeptHostKeys(check.knownHostsFile, check.name);
      if (!kept.empty()) {
        check.keptFingerprint = kept.front().fingerprint;
        check.keptKeyType = kept.front().keyType;
      }
      break;
    }
    case SSH_KNOWN_HOSTS_UNKNOWN:
    case SSH_KNOWN_HOSTS_NOT_FOUND: check.state = HostKeyCheck::State::kUnknown; break;
    default:
      check.state = HostKeyCheck::State::kError;
      readError = ssh_get_error(session_);
      break;
  }
  bool accept = check.state == HostKeyCheck::State::kKnown;
  if (events_) events_->HostFingerprint(check, &accept);

  const std::string offered = check.fingerprint + " (" + check.keyType + ")";
  switch (check.state) {
    case HostKeyCheck::State::kKnown:
      if (!accept) return Fail(kErrHostKey, "The host key of " + check.name + " was refused.");
      return true;
    case HostKeyCheck::State::kChanged:
      return Fail(kErrHostKey, "The host key of " + check.name + " has changed: the server offers " + offered +
                                   ", the known-hosts file " + check.knownHostsFile + " keeps " +
                                   (check.keptFingerprint.empty() ? std::string("another key")
                                                                  : check.keptFingerprint + " (" + check.keptKeyType + ")") +
                                   ". The connection was refused.");
    case HostKeyCheck::State::kError:
      return Fail(kErrHostKey, "The known-hosts file " + check.knownHostsFile + " could not be read" +
                                   (readError.empty() ? std::string(".") : ": " + readError));
    case HostKeyCheck::State::kUnknown:
      if (!accept)
        return Fail(kErrHostKey, "The host key of " + check.name + ", " + offered +
                                     ", is not in the known-hosts file " + check.knownHostsFile +
                                     ". The connection was refused.");
      if (ssh_session_update_known_hosts(session_) != SSH_OK) {
        std::string text = ssh_get_error(session_);
        return Fail(kErrHostKey, "The host key of " + check.name + " could not be added to the known-hosts file " +
                                     check.knownHostsFile + (text.empty() ? std::string(".") : ": " + text));
      }
      return true;
  }
  return false;
}

bool SftpClient::LogOn() {
  int rc;
  if (key_) {
    rc = ssh_userauth_publickey(session_, nullptr, key_->Get());
  } else {
    rc = ssh_userauth_password(session_, nullptr, password_.c_str());
  }
  if (rc == SSH_AUTH_SUCCESS) return true;
  const std::string who = user_.empty() ? std::string("the user") : "user " + user_;
  if (rc == SSH_AUTH_PARTIAL)
    return Fail(kErrLogon, "The server asks " + who + " for a further authentication, which is not offered.");
  std::string text = ssh_get_error(session_);
  std::string how = key_ ? "key" : "password";
  return Fail(kErrLogon, "The server refused the " + how + " of " + who + (text.empty() ? "." : ": " + text));
}

bool SftpClient::Ready(const std::string& what, const std::string& path, bool drain) {
  if (!wire_->Broken() && (!drain || wire_->Drain())) return true;
  return FailWire(what, path, SSH_FX_OK);
}

bool SftpClient::FailWire(const std::string& what, const std::string& path, int status) {
  if (status != SSH_FX_OK && !wire_->Broken()) return Fail(status, what + " " + path + ": " + StatusText(status));
  if (!session_ || !ssh_is_connected(session_) || wire_->LastFailure() == SftpWire::Failure::kLost) {
    const char* text = session_ ? ssh_get_error(session_) : "";
    return Fail(kErrConnectionLost,
                what + " " + path + ": the connection was lost" + (text && *text ? std::string(" (") + text + ")" : ""));
  }
  if (wire_->LastFailure() == SftpWire::Failure::kBadReply)
    return Fail(kErrConnectionLost, what + " " + path + ": " + StatusText(SSH_FX_BAD_MESSAGE));
  return Fail(kErrConnectionLost, what + " " + path + ": the server did not answer");
}

bool SftpClient::OpenRemote(uint8_t type, const std::string& remotePath, uint32_t flags, const std::string& what,
                            std::string* handle) {
  std::string body;
  SftpWire::PutString(body, remotePath);
  if (type == SftpWire::kOpen) {
    SftpWire::PutU32(body, flags);
    if (flags & SftpWire::kOpenCreate) {
      SftpWire::PutU32(body, SftpWire::kAttrPermissions);
      SftpWire::PutU32(body, 0644);
    } else {
      SftpWire::PutU32(body, 0);
    }
  }
  SftpWire::Reply reply;
  uint32_t id = wire_->Send(type, body);
  if (!id || !wire_->Wait(id, &reply)) return FailWire(what, remotePath, SSH_FX_OK);
  if (reply.type == SftpWire::kHandle && SftpReader(reply.body).String(handle)) return true;
  uint32_t status = ReplyStatus(reply);
  return FailWire(what, remotePath, status == SSH_FX_OK ? SSH_FX_BAD_MESSAGE : static_cast<int>(status));
}

void SftpClient::CloseLater(const std::string& handle) {
  std::string body;
  SftpWire::PutString(body, handle);
  // Sent with the next request.
  if (uint32_t id = wire_->Queue(SftpWire::kClose, body)) wire_->Forget(id);
}

bool SftpClient::Put(const std::string& localPath, const std::string& remotePath, bool append) {
  if (!Connected()) return Fail(kErrNotConnected, "Not connected.");
  if (!ValidPath(remotePath) || !ValidPath(localPath)) return false;
  LocalFile local;
  local.fd = open(localPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (local.fd < 0) return Fail(kErrLocalFile, "Unable to open local file " + localPath + ": " + ErrnoText(errno));
  const std::string openFailed = "Unable to open remote file", writeFailed = "Unable to write remote file";
  if (!Ready(openFailed, remotePath, false)) return false;
  // An append writes from the file's end as the server reports it.
  std::string handle;
  uint32_t flags = SftpWire::kOpenWrite | SftpWire::kOpenCreate | (append ? 0 : SftpWire::kOpenTruncate);
  if (!OpenRemote(SftpWire::kOpen, remotePath, flags, openFailed, &handle)) return false;
  std::string handleField;
  SftpWire::PutString(handleField, handle);
  uint64_t offset = 0;
  if (append) {
    // Without the file's size there is no end to write from.
    SftpWire::Reply reply;
    uint32_t id = wire_->Send(SftpWire::kFstat, handleField);
    if (!id || !wire_->Wait(id, &reply)) return FailWire(openFailed, remotePath, SSH_FX_OK);
    SftpReader::Attributes attributes;
    if (reply.type != SftpWire::kAttrs || !SftpReader(reply.body).Attrs(&attributes)) {
      CloseLater(handle);
      uint32_t status = ReplyStatus(reply);
      return FailWire(openFailed, remotePath, status == SSH_FX_OK ? SSH_FX_BAD_MESSAGE : static_cast<int>(status));
    }
    if (!(attributes.flags & SftpWire::kAttrSize)) {
      CloseLater(handle);
      return Fail(SSH_FX_OP_UNSUPPORTED, "Unable to append to remote file " + remotePath + ": no size given");
    }
    offset = attributes.size;
  }
  // The writes go out while the file is read; each reply is taken when
  // kWriteDepth are under way, the rest after the close went with them.
  std::deque<uint32_t> writes;
  int status = SSH_FX_OK;  // the first refusal
  auto takeReply = [&]() {
    uint32_t id = writes.front();
    writes.pop_front();
    SftpWire::Reply reply;
    if (!wire_->Wait(id, &reply)) return false;
    uint32_t s = ReplyStatus(reply);
    if (reply.type != SftpWire::kStatus) s = SSH_FX_BAD_MESSAGE;
    if (s != SSH_FX_OK && status == SSH_FX_OK) status = static_cast<int>(s);
    return true;
  };
  auto giveUp = [&]() {
    for (uint32_t id : writes) wire_->Forget(id);
    CloseLater(handle);
  };
  std::string body;
  for (;;) {
    ssize_t n = read(local.fd, buffer_.data(), writeChunk_);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int error = errno;
      giveUp();
      return Fail(kErrLocalFile, "Unable to read local file " + localPath + ": " + ErrnoText(error));
    }
    if (n == 0) break;
    body = handleField;
    SftpWire::PutU64(body, offset);
    SftpWire::PutString(body, std::string(buffer_.data(), static_cast<size_t>(n)));
    uint32_t id = wire_->Queue(SftpWire::kWrite, body);
    if (!id) return FailWire(writeFailed, remotePath, SSH_FX_OK);
    writes.push_back(id);
    offset += static_cast<uint64_t>(n);
    // A short piece is most likely the end: it goes with the close.
    if (static_cast<size_t>(n) < writeChunk_ && writes.size() < kWriteDepth) continue;
    if (!wire_->Flush()) return FailWire(writeFailed, remotePath, SSH_FX_OK);
    if (writes.size() >= kWriteDepth && !takeReply()) return FailWire(writeFailed, remotePath, SSH_FX_OK);
    if (status != SSH_FX_OK) {
      giveUp();
      return FailWire(writeFailed, remotePath, status);
    }
  }
  uint32_t closeId = wire_->Queue(SftpWire::kClose, handleField);
  if (!closeId || !wire_->Flush()) return FailWire(writeFailed, remotePath, SSH_FX_OK);
  while (!writes.empty())
    if (!takeReply()) return FailWire(writeFailed, remotePath, SSH_FX_OK);
  SftpWire::Reply closed;
  if (!wire_->Wait(closeId, &closed)) return FailWire(writeFailed, remotePath, SSH_FX_OK);
  if (status == SSH_FX_OK) status = static_cast<int>(closed.type == SftpWire::kStatus ? ReplyStatus(closed) : SSH_FX_BAD_MESSAGE);
  if (status != SSH_FX_OK) return FailWire(writeFailed, remotePath, status);
  return Succeed();
}

bool SftpClient::Upload(const std::string& localPath, const std::string& remotePath) {
  return Put(localPath, remotePath, false);
}

bool SftpClient::UploadAppend(const std::string& localPath, const std::string& remotePath) {
  return Put(localPath, remotePath, true);
}

bool SftpClient::Download(const std::string& remotePath, const std::string& localPath) {
  if (!Connected()) return Fail(kErrNotConnected, "Not connected.");
  if (!ValidPath(remotePath) || !ValidPath(localPath)) return false;
  const std::string readFailed = "Unable to read remote file";
  if (!Ready("Unable to open remote file", remotePath, false)) return false;
  // The local file is changed only once every piece is in: a download that
  // breaks off leaves the old copy as it was. A local name that cannot be
  // had, or a file that may not be written, is refused before the remote
  // file is opened. The pieces are written at their offsets.
  fs::DownloadTarget local(localPath, 0644, /*writesAtOffsets=*/true);
  if (local.fd() < 0) {
    const int error = errno;
    return Fail(kErrLocalFile, "Unable to open local file " + localPath + ": " + ErrnoText(error));
  }
  std::string handle;
  if (!OpenRemote(SftpWire::kOpen, remotePath, SftpWire::kOpenRead, "Unable to open remote file", &handle))
    return false;
  std::string handleField;
  SftpWire::PutString(handleField, handle);
  struct Request {
    uint64_t offset;
    uint32_t length;
    uint32_t id;
  };
  std::deque<Request> pending;
  auto queueRead = [&](uint64_t offset, uint32_t length) {
    std::string body = handleField;
    SftpWire::PutU64(body, offset);
    SftpWire::PutU32(body, length);
    uint32_t id = wire_->Queue(SftpWire::kRead, body);
    if (id) pending.push_back({offset, length, id});
    return id != 0;
  };
  auto giveUp = [&]() {
    for (const Request& r : pending) wire_->Forget(r.id);
    CloseLater(handle);
  };
  // The size and the first piece in one go.
  uint32_t statId = wire_->Queue(SftpWire::kFstat, handleField);
  if (!statId || !queueRead(0, kReadChunk) || !wire_->Flush()) return FailWire(readFailed, remotePath, SSH_FX_OK);
  SftpWire::Reply reply;
  if (!wire_->Wait(statId, &reply)) return FailWire(readFailed, remotePath, SSH_FX_OK);
  bool sizeKnown = false;
  uint64_t size = 0;
  SftpReader::Attributes attributes;
  if (reply.type == SftpWire::kAttrs && SftpReader(reply.body).Attrs(&attributes)) {
    if ((attributes.flags & SftpWire::kAttrPermissions) && S_ISDIR(attributes.permissions)) {
      giveUp();
      return Fail(SSH_FX_FAILURE, "Unable to read remote file " + remotePath + ": it is a folder");
    }
    sizeKnown = (attributes.flags & SftpWire::kAttrSize) != 0;
    size = attributes.size;
  }
  auto localWriteFailed = [&](int error) {
    giveUp();
    return Fail(kErrLocalFile, "Unable to write local file " + localPath + ": " + ErrnoText(error));
  };

  // Pieces the server answered short of what was asked, read again below.
  std::vector<std::pair<uint64_t, uint64_t>> gaps;
  uint64_t next = kReadChunk;
  bool ended = false;
  // One read's reply: its bytes written; the count, or -1 after reporting.
  auto takeRead = [&](const Request& r) -> int64_t {
    SftpWire::Reply data;
    if (!wire_->Wait(r.id, &data)) {
      FailWire(readFailed, remotePath, SSH_FX_OK);
      return -1;
    }
    std::string bytes;
    if (data.type == SftpWire::kData) {
      if (!SftpReader(data.body).String(&bytes) || bytes.size() > r.length) {
        giveUp();
        FailWire(readFailed, remotePath, SSH_FX_BAD_MESSAGE);
        return -1;
      }
    } else {
      uint32_t status = ReplyStatus(data);
      if (status != SSH_FX_EOF) {
        giveUp();
        FailWire(readFailed, remotePath, status == SSH_FX_OK ? SSH_FX_BAD_MESSAGE : static_cast<int>(status));
        return -1;
      }
    }
    if (!bytes.empty() && !WriteAt(local.fd(), bytes.data(), bytes.size(), r.offset)) {
      localWriteFailed(errno);
      return -1;
    }
    return static_cast<int64_t>(bytes.size());
  };
  while (!pending.empty()) {
    if (sizeKnown && !ended) {
      while (pending.size() < kReadDepth && next < size) {
        uint32_t length = static_cast<uint32_t>(std::min<uint64_t>(kReadChunk, size - next));
        if (!queueRead(next, length)) return FailWire(readFailed, remotePath, SSH_FX_OK);
        next += length;
      }
      if (!wire_->Flush()) return FailWire(readFailed, remotePath, SSH_FX_OK);
    }
    Request r = pending.front();
    pending.pop_front();
    int64_t n = takeRead(r);
    if (n < 0) return false;
    // The first piece was asked before the size was known.
    uint64_t wanted = r.length;
    if (sizeKnown) wanted = r.offset >= size ? 0 : std::min<uint64_t>(r.length, size - r.offset);
    if (!sizeKnown && r.offset == 0) {
      gaps.emplace_back(static_cast<uint64_t>(n), UINT64_MAX);
    } else if (static_cast<uint64_t>(n) < wanted) {
      if (n == 0) ended = true;  // the file is shorter than it was
      gaps.emplace_back(r.offset + static_cast<uint64_t>(n), wanted - static_cast<uint64_t>(n));
    }
  }
  for (auto [offset, length] : gaps) {
    while (length > 0) {
      uint32_t want = static_cast<uint32_t>(std::min<uint64_t>(length, kReadChunk));
      if (!queueRead(offset, want) || !wire_->Flush()) return FailWire(readFailed, remotePath, SSH_FX_OK);
      Request r = pending.front();
      pending.pop_front();
      int64_t n = takeRead(r);
      if (n < 0) return false;
      if (n == 0) break;
      offset += static_cast<uint64_t>(n);
      length -= static_cast<uint64_t>(n);
    }
  }
  CloseLater(handle);
  if (int error = local.Commit(); error != 0)
    return Fail(kErrLocalFile, "Unable to write local file " + localPath + ": " + ErrnoText(error));
  return Succeed();
}

bool SftpClient::ListDirectory(const std::string& remotePath) {
  if (!Connected()) return Fail(kErrNotConnected, "Not connected.");
  if (!ValidPath(remotePath)) return false;
  const std::string listFailed = "Unable to list";
  if (!Ready(listFailed, remotePath, false)) return false;
  std::string handle;
  if (!OpenRemote(SftpWire::kOpenDir, remotePath, 0, listFailed, &handle)) return false;
  std::string handleField;
  SftpWire::PutString(handleField, handle);
  std::deque<uint32_t> reads;
  // Topped up only when nearly spent: a folder of a few hundred entries
  // takes no more requests than the first go.
  auto queueReads = [&]() {
    if (reads.size() >= 2) return true;
    while (reads.size() < kDirDepth) {
      uint32_t id = wire_->Queue(SftpWire::kReadDir, handleField);
      if (!id) return false;
      reads.push_back(id);
    }
    return wire_->Flush();
  };
  std::string batch;
  int status = SSH_FX_OK;
  bool failed = false;
  const int64_t now = static_cast<int64_t>(time(nullptr));
  for (;;) {
    if (!queueReads()) {
      failed = true;
      break;
    }
    SftpWire::Reply reply;
    uint32_t id = reads.front();
    reads.pop_front();
    if (!wire_->Wait(id, &reply)) {
      failed = true;
      break;
    }
    if (reply.type != SftpWire::kName) {
      status = static_cast<int>(ReplyStatus(reply));
      if (status == SSH_FX_EOF) status = SSH_FX_OK;
      else if (status == SSH_FX_OK) status = SSH_FX_BAD_MESSAGE;
      break;
    }
    SftpReader in(reply.body);
    uint32_t count = 0;
    bool good = in.U32(&count);
    for (uint32_t i = 0; good && i < count; ++i) {
      std::string name, longname;
      SftpReader::Attributes attributes;
      good = in.String(&name) && in.String(&longname) && in.Attrs(&attributes);
      if (!good || !IsEntryName(name)) continue;
      batch += EntryLine(*wire_, remotePath, name, longname, attributes, now);
      batch += '\n';
    }
    if (!good) {
      status = SSH_FX_BAD_MESSAGE;
      break;
    }
    if (batch.size() >= kListBatch) {
      if (events_) events_->ListItems(batch);
      batch.clear();
    }
  }
  for (uint32_t id : reads) wire_->Forget(id);
  if (!failed) CloseLater(handle);
  if (!batch.empty() && events_) events_->ListItems(batch);
  if (failed || status != SSH_FX_OK) return FailWire(listFailed, remotePath, status);
  return Succeed();
}

bool SftpClient::Delete(const std::string& remotePath) {
  if (!Connected()) return Fail(kErrNotConnected, "Not connected.");
  if (!ValidPath(remotePath) || !Ready("Unable to delete", remotePath, true)) return false;
  if (sftp_unlink(sftp_, remotePath.c_str()) != 0) return FailSftp("Unable to delete", remotePath);
  return Succeed();
}

bool SftpClient::MakeDirectory(const std::string& remotePath) {
  if (!Connected()) return Fail(kErrNotConnected, "Not connected.");
  if (!ValidPath(remotePath) || !Ready("Unable to make folder", remotePath, true)) return false;
  if (sftp_mkdir(sftp_, remotePath.c_str(), 0755) != 0) return FailSftp("Unable to make folder", remotePath);
  return Succeed();
}

bool SftpClient::RemoveDirectory(const std::string& remotePath) {
  if (!Connected()) return Fail(kErrNotConnected, "Not connected.");
  if (!ValidPath(remotePath) || !Ready("Unable to remove folder", remotePath, true)) return false;
  if (sftp_rmdir(sftp_, remotePath.c_str()) != 0) return FailSftp("Unable to remove folder", remotePath);
  return Succeed();
}

bool SftpClient::Rename(const std::string& from, const std::string& to) {
  if (!Connected()) return Fail(kErrNotConnected, "Not connected.");
  if (!ValidPath(from) || !ValidPath(to) || !Ready("Unable to rename", from + " to " + to, true)) return false;
  if (sftp_rename(sftp_, from.c_str(), to.c_str()) != 0) return FailSftp("Unable to rename", from + " to " + to);
  return Succeed();
}

}  // namespace zov::ssh
