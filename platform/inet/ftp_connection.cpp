// FTP over one libcurl handle: log on, raw commands, files both ways,
// listings, and the server's last reply.
#include <curl/curl.h>
#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include <mutex>
#include <optional>

#include "platform/fs/download_target.h"
#include "platform/fs/new_file.h"
#include "platform/inet/inet.h"
#include "platform/inet/inet_common.h"

namespace zov::inet {

namespace {

// The local side of a transfer: the file read for an upload, or the one a
// download writes.
struct LocalTransfer {
  FILE* file = nullptr;
  std::optional<fs::DownloadTarget> target;
  int error = 0;  // errno of a failed local read, open or write
};

size_t ReadLocal(char* buffer, size_t size, size_t count, void* data) {
  auto* t = static_cast<LocalTransfer*>(data);
  size_t n = fread(buffer, 1, size * count, t->file);
  if (n == 0 && ferror(t->file)) {
    t->error = errno ? errno : EIO;
    return CURL_READFUNC_ABORT;
  }
  return n;
}

// Writes what arrives into the local file, which was opened before the
// download was asked for.
size_t WriteLocal(char* buffer, size_t size, size_t count, void* data) {
  auto* t = static_cast<LocalTransfer*>(data);
  size_t n = size * count;
  if (!fs::WriteAllBytes(t->target->fd(), buffer, n)) {
    t->error = errno ? errno : EIO;
    return 0;
  }
  return n;
}

size_t AppendToString(char* buffer, size_t size, size_t count, void* data) {
  static_cast<std::string*>(data)->append(buffer, size * count);
  return size * count;
}

size_t Discard(char*, size_t size, size_t count, void*) { return size * count; }

}  // namespace

FtpConnection::FtpConnection() { GlobalInit(); }

FtpConnection::~FtpConnection() { Close(); }

void FtpConnection::Close() {
  if (curl_) curl_easy_cleanup(curl_);  // says QUIT on a live connection
  curl_ = nullptr;
  connected_ = false;
}

bool FtpConnection::Fail(uint32_t number, const std::string& detail) {
  lastError_ = number;
  detail_ = detail;
  return false;
}

int FtpConnection::OnDebug(CURL*, int type, char* data, size_t size, void* self) {
  // Only the server's replies are kept; what the client sends (the password
  // among it) is never looked at.
  if (type != CURLINFO_HEADER_IN) return 0;
  auto* c = static_cast<FtpConnection*>(self);
  std::string text(data, size);
  size_t start = 0;
  while (start < text.size()) {
    size_t nl = text.find('\n', start);
    size_t end = nl == std::string::npos ? text.size() : nl + 1;
    std::string line = text.substr(start, end - start);
    start = end;
    c->currentResponse_ += line;
    // "ddd " (or "ddd" alone) ends a reply; "ddd-" and other lines continue it.
    bool code = line.size() >= 3 && isdigit(static_cast<unsigned char>(line[0])) &&
                isdigit(static_cast<unsigned char>(line[1])) && isdigit(static_cast<unsigned char>(line[2]));
    char fourth = line.size() > 3 ? line[3] : '\n';
    if (code && (fourth == ' ' || fourth == '\r' || fourth == '\n')) {
      std::string reply = c->currentResponse_;
      while (!reply.empty() && (reply.back() == '\n' || reply.back() == '\r')) reply.pop_back();
      c->lastResponse_ = reply;
      c->currentResponse_.clear();
    }
  }
  return 0;
}

bool FtpConnection::Connect(const FtpLogin& login) {
  Close();
  lastResponse_.clear();
  currentResponse_.clear();
  if (HasLineBreak(login.host) || HasLineBreak(login.user) || HasLineBreak(login.password))
    return Fail(kErrLoginFailure, "CR, LF or NUL in the server name, user name or password");
  login_ = login;
  curl_ = curl_easy_init();
  if (!curl_) return Fail(kErrOutOfHandles, "no libcurl handle");
  SetCommonOptions(curl_, errorBuffer_);
  curl_easy_setopt(curl_, CURLOPT_PROTOCOLS_STR, "ftp");
  curl_easy_setopt(curl_, CURLOPT_USERNAME, login_.user.c_str());
  curl_easy_setopt(curl_, CURLOPT_PASSWORD, login_.password.c_str());
  curl_easy_setopt(curl_, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_NOCWD));
  curl_easy_setopt(curl_, CURLOPT_FTPPORT, login_.passive ? nullptr : "-");
  curl_easy_setopt(curl_, CURLOPT_FTP_SKIP_PASV_IP, 1L);
  curl_easy_setopt(curl_, CURLOPT_SERVER_RESPONSE_TIMEOUT, InetTimeoutSeconds());
  curl_easy_setopt(curl_, CURLOPT_ACCEPTTIMEOUT_MS, InetTimeoutSeconds() * 1000L);
  curl_easy_setopt(curl_, CURLOPT_VERBOSE, 1L);
  curl_easy_setopt(curl_, CURLOPT_DEBUGFUNCTION, &FtpConnection::OnDebug);
  curl_easy_setopt(curl_, CURLOPT_DEBUGDATA, this);
  curl_easy_setopt(curl_, CURLOPT_NOBODY, 1L);
  bool ok = Perform("");
  if (!ok) {
    Close();
    return false;
  }
  connected_ = true;
  return true;
}

bool FtpConnection::Perform(const std::string& path) {
  std::string url;
  uint32_t urlError = BuildUrl("ftp", login_.host, login_.port, "/" + path, &url);
  bool ok;
  if (urlError) {
    ok = Fail(urlError, "the server name or path cannot form a URL");
  } else {
    errorBuffer_[0] = '\0';
    curl_easy_setopt(curl_, CURLOPT_URL, url.c_str());
    CURLcode rc = curl_easy_perform(curl_);
    ok = rc == CURLE_OK;
    if (ok) {
      lastError_ = 0;
      detail_.clear();
    } else {
      Fail(InetErrorNumber(rc), errorBuffer_[0] ? errorBuffer_ : curl_easy_strerror(rc));
    }
  }
  // Back to a plain request for the next operation.
  curl_easy_setopt(curl_, CURLOPT_NOBODY, 0L);
  curl_easy_setopt(curl_, CURLOPT_UPLOAD, 0L);
  curl_easy_setopt(curl_, CURLOPT_QUOTE, nullptr);
  curl_easy_setopt(curl_, CURLOPT_CUSTOMREQUEST, nullptr);
  curl_easy_setopt(curl_, CURLOPT_TRANSFERTEXT, 0L);
  curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, &Discard);
  curl_easy_setopt(curl_, CURLOPT_WRITEDATA, nullptr);
  curl_easy_setopt(curl_, CURLOPT_READFUNCTION, nullptr);
  curl_easy_setopt(curl_, CURLOPT_READDATA, nullptr);
  curl_easy_setopt(curl_, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(-1));
  return ok;
}

bool FtpConnection::Command(const std::string& command) {
  if (!connected_) return Fail(kErrIncorrectHandleState, "not connected");
  // libcurl would take a leading '*' as "ignore a failure" and drop it.
  if (command.empty() || HasLineBreak(command) || command[0] == '*')
    return Fail(kErrInternalError, "an empty command, or CR, LF, NUL or a leading '*' in it");
  curl_slist* list = curl_slist_append(nullptr, command.c_str());
  if (!list) return Fail(kErrOutOfHandles, "out of memory");
  curl_easy_setopt(curl_, CURLOPT_QUOTE, list);
  curl_easy_setopt(curl_, CURLOPT_NOBODY, 1L);
  bool ok = Perform("");
  curl_slist_free_all(list);
  return ok;
}

bool FtpConnection::PutFile(const std::string& localPath, const std::string& remotePath, bool ascii) {
  if (!connected_) return Fail(kErrIncorrectHandleState, "not connected");
  if (HasLineBreak(remotePath) || HasLineBreak(localPath))
    return Fail(kErrInternalError, "CR, LF or NUL in a file name");
  struct stat st {};
  if (stat(localPath.c_str(), &st) != 0) return Fail(static_cast<uint32_t>(errno), "cannot read the local file");
  LocalTransfer local;
  local.file = fopen(localPath.c_str(), "rb");
  if (!local.file) return Fail(static_cast<uint32_t>(errno), "cannot open the local file");
  curl_easy_setopt(curl_, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(curl_, CURLOPT_READFUNCTION, &ReadLocal);
  curl_easy_setopt(curl_, CURLOPT_READDATA, &local);
  curl_easy_setopt(curl_, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(S_ISREG(st.st_mode) ? st.st_size : -1));
  curl_easy_setopt(curl_, CURLOPT_TRANSFERTEXT, ascii ? 1L : 0L);
  bool ok = Perform(remotePath);
  fclose(local.file);
  if (!ok && local.error) return Fail(static_cast<uint32_t>(local.error), "cannot read the local file");
  return ok;
}

bool FtpConnection::GetFile(const std::string& remotePath, const std::string& localPath, bool ascii) {
  if (!connected_) return Fail(kErrIncorrectHandleState, "not connected");
  if (HasLineBreak(remotePath) || HasLineBreak(localPath))
    return Fail(kErrInternalError, "CR, LF or NUL in a file name");
  // A path naming a folder would make libcurl list it into the file.
  if (remotePath.empty() || remotePath.back() == '/') return Fail(kErrExtendedError, "no file name");
  // The local file is looked at, and a name it cannot have or a file that
  // may not be written refused, before the server is asked for anything.
  LocalTransfer local;
  local.target.emplace(localPath);
  if (local.target->fd() < 0) return Fail(static_cast<uint32_t>(errno ? errno : EIO), "cannot write the local file");
  curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, &WriteLocal);
  curl_easy_setopt(curl_, CURLOPT_WRITEDATA, &local);
  curl_easy_setopt(curl_, CURLOPT_TRANSFERTEXT, ascii ? 1L : 0L);
  bool ok = Perform(remotePath);
  // Put in place only when whole; otherwise the old file stays as it was.
  if (ok && !local.error) {
    if (int error = local.target->Commit(); error != 0) local.error = error;
  }
  if (local.error) return Fail(static_cast<uint32_t>(local.error), "cannot write the local file");
  return ok;
}

bool FtpConnection::List(const std::string& mask, std::vector<std::string>* lines) {
  lines->clear();
  if (!connected_) return Fail(kErrIncorrectHandleState, "not connected");
  if (HasLineBreak(mask)) return Fail(kErrInternalError, "CR, LF or NUL in the mask");
  std::string text;
  std::string request = mask.empty() ? "LIST" : "LIST " + mask;
  curl_easy_setopt(curl_, CURLOPT_CUSTOMREQUEST, request.c_str());
  curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, &AppendToString);
  curl_easy_setopt(curl_, CURLOPT_WRITEDATA, &text);
  if (!Perform("")) return false;
  size_t start = 0;
  while (start < text.size()) {
    size_t nl = text.find('\n', start);
    size_t end = nl == std::string::npos ? text.size() : nl;
    std::string line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines->push_back(std::move(line));
  }
  return true;
}

}  // namespace zov::inet
