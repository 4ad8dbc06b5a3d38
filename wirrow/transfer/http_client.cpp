// The HTTP object's engine: URL checks, the download, the body's copies,
// the status texts and the default dial-up connection.
#include "wirrow/transfer/http_client.h"

#include <ctype.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "platform/fs/download_target.h"
#include "platform/fs/new_file.h"
#include "wirrow/dialup/ras_session.h"
#include "wirrow/util/text_helpers.h"

namespace zov {

namespace {

constexpr size_t kUrlLimit = 1024;  // each buffer's size, the terminator included
constexpr size_t kPiece = 4096;

struct StatusText {
  int code;
  const char* text;
};

constexpr StatusText kStatusTexts[] = {
    {101, "Server has switched protocols in upgrade header."},
    {204, "No info to return."},
    {300, "Server couldn't decide what to return."},
    {301, "Object permanently moved"},
    {302, "Object temporarily moved"},
    {303, "Redirection with new access method."},
    {304, "If-modified-since was not modified."},
    {305, "Redirection to proxy, location header specifies proxy to use."},
    {307, "HTTP/1.1: keep same verb"},
    {400, "Invalid syntax."},
    {401, "Access denied."},
    {402, "Payment required."},
    {403, "Request forbidden."},
    {404, "Object not found. Bad URL."},
    {405, "Method is not allowed."},
    {406, "No response acceptable to client found."},
    {407, "Proxy authentication required."},
    {408, "Server timed out waiting for request."},
    {409, "User should resubmit with more info."},
    {410, "The resource is no longer available."},
    {411, "The server refused to accept request without a length."},
    {412, "Precondition given in request failed."},
    {413, "Request entity was too large."},
    {414, "Request URI too long."},
    {415, "Unsupported media type."},
    {500, "Internal server error."},
    {501, "Required not supported."},
    {502, "Error response received from gateway."},
    {503, "Temporarily overloaded."},
    {504, "Timed out waiting for gateway."},
    {505, "HTTP version not supported."},
};

// Characters that may not stand in a URL as they are.
bool NeedsEncoding(unsigned char c) {
  return c <= 0x20 || c >= 0x7F || strchr("\"<>\\^`{|}", c) != nullptr;
}

// The path with "." and ".." segments resolved (never above the root).
std::string ResolveDots(const std::string& path) {
  if (path.empty()) return path;
  std::vector<std::string> out;
  size_t start = path[0] == '/' ? 1 : 0;
  bool trailing = false;
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    std::string segment = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    trailing = false;
    if (segment == "..") {
      if (!out.empty()) out.pop_back();
      trailing = true;
    } else if (segment == ".") {
      trailing = true;
    } else {
      out.push_back(segment);
    }
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  std::string result = path[0] == '/' ? "/" : "";
  for (size_t i = 0; i < out.size(); ++i) result += (i ? "/" : "") + out[i];
  if (trailing && !out.empty()) result += "/";
  return result;
}

bool ValidScheme(const std::string& s) {
  if (s.empty() || !isalpha(static_cast<unsigned char>(s[0]))) return false;
  for (unsigned char c : s)
    if (!isalnum(c) && c != '+' && c != '.' && c != '-') return false;
  return true;
}

}  // namespace

const char* HttpStatusText(int status) {
  for (const StatusText& s : kStatusTexts)
    if (s.code == status) return s.text;
  return "Unknown error.";
}

bool CanonicalizeUrl(const std::string& url, std::string* canonical) {
  size_t b = 0, e = url.size();
  while (b < e && static_cast<unsigned char>(url[b]) <= 0x20) ++b;
  while (e > b && static_cast<unsigned char>(url[e - 1]) <= 0x20) --e;
  static const char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  for (size_t i = b; i < e; ++i) {
    unsigned char c = static_cast<unsigned char>(url[i]);
    if (NeedsEncoding(c)) {
      encoded += '%';
      encoded += kHex[c >> 4];
      encoded += kHex[c & 15];
    } else {
      encoded += static_cast<char>(c);
    }
    if (encoded.size() >= kUrlLimit) return false;
  }
  // Resolve the dot segments of the path only.
  size_t query = encoded.find_first_of("?#");
  size_t scheme = encoded.find("://");
  size_t pathStart = 0;
  if (scheme != std::string::npos && (query == std::string::npos || scheme < query))
    pathStart = encoded.find('/', scheme + 3);
  if (pathStart != std::string::npos && (query == std::string::npos || pathStart < query)) {
    size_t pathEnd = query == std::string::npos ? encoded.size() : query;
    encoded = encoded.substr(0, pathStart) + ResolveDots(encoded.substr(pathStart, pathEnd - pathStart)) +
              encoded.substr(pathEnd);
  }
  if (encoded.size() >= kUrlLimit) return false;
  *canonical = encoded;
  return true;
}

bool CrackUrl(const std::string& canonical, CrackedUrl* parts) {
  *parts = CrackedUrl();
  auto fits = [](const std::string& s) { return s.size() < kUrlLimit; };
  size_t query = canonical.find_first_of("?#");
  size_t scheme = canonical.find("://");
  if (scheme == std::string::npos || (query != std::string::npos && scheme > query)) {
    parts->path = canonical.substr(0, query);
    if (query != std::string::npos) parts->extra = canonical.substr(query);
    return fits(parts->path) && fits(parts->extra);
  }
  parts->scheme = canonical.substr(0, scheme);
  if (!ValidScheme(parts->scheme)) return false;
  size_t start = scheme + 3;
  size_t end = canonical.find_first_of("/?#", start);
  std::string authority = canonical.substr(start, end == std::string::npos ? std::string::npos : end - start);
  size_t at = authority.rfind('@');
  if (at != std::string::npos) {
    std::string user = authority.substr(0, at);
    authority = authority.substr(at + 1);
    size_t colon = user.find(':');
    parts->user = user.substr(0, colon);
    if (colon != std::string::npos) parts->password = user.substr(colon + 1);
  }
  std::string port;
  if (!authority.empty() && authority[0] == '[') {
    size_t close = authority.find(']');
    if (close == std::string::npos) return false;
    parts->host = authority.substr(0, close + 1);
    std::string rest = authority.substr(close + 1);
    if (!rest.empty()) {
      if (rest[0] != ':') return false;
      port = rest.substr(1);
    }
  } else {
    size_t colon = authority.rfind(':');
    parts->host = authority.substr(0, colon);
    if (colon != std::string::npos) port = authority.substr(colon + 1);
  }
  if (!port.empty()) {
    if (port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos) return false;
    parts->port = atoi(port.c_str());
    if (parts->port < 1 || parts->port > 65535) return false;
  }
  if (end != std::string::npos) {
    size_t q = canonical.find_first_of("?#", end);
    parts->path = canonical.substr(end, q == std::string::npos ? std::string::npos : q - end);
    if (q != std::string::npos) parts->extra = canonical.substr(q);
  }
  return fits(parts->scheme) && fits(parts->host) && fits(parts->user) && fits(parts->password) &&
         fits(parts->path) && fits(parts->extra);
}

// ---- dial-up ----

AutoDial::AutoDial(ProviderFactory makeProvider) : makeProvider_(std::move(makeProvider)) {}

AutoDial::~AutoDial() = default;

AutoDial& AutoDial::Process() {
  static AutoDial* dialer = new AutoDial([] { return MakeDialUpProviderFromEnvironment(); });
  return *dialer;
}

bool AutoDial::Dial(const std::string& entry) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!session_) session_ = std::make_unique<RasSession>(makeProvider_());
  DialParams params;
  params.entry = entry;  // no user name or password: the entry's own
  long result = 0;
  return session_->Dial(params, &result) == nullptr && result == 0;
}

bool AutoDial::HangUp() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!session_ || !session_->HeldConnection()) return false;
  long result = 0;
  return session_->HangUp(&result) == nullptr && result == 0;
}

InternetLink InternetLink::FromSystem() {
  InternetLink link;
  if (const char* entry = getenv("ZOV_AUTODIAL_ENTRY")) link.defaultEntry = entry;
  return link;
}

// ---- the engine ----

CHTTPclient::CHTTPclient(InternetLink link) : link_(std::move(link)) {
  uint32_t flags = 0;
  ConnectState = ConnectedState(&flags);
}

// Closing the request and the session is their destructors' work.
CHTTPclient::~CHTTPclient() = default;

bool CHTTPclient::ConnectedState(uint32_t* flags) const {
  bool connected = inet::GetConnectedState(flags, link_.paths);
  // Offline with a default dial-up entry set, the system would dial.
  if (!connected && !link_.defaultEntry.empty()) *flags |= inet::kConnectionModem;
  return connected;
}

void CHTTPclient::HttpNetworkError(const std::string& operation, const std::string& detail) {
  LastErrorMessage = "Network error";
  if (!operation.empty()) LastErrorMessage += " in " + operation;
  if (!detail.empty()) LastErrorMessage += " at " + detail;
}

bool CHTTPclient::OpenUrl() {
  request_.reset();
  std::string canonical;
  CrackedUrl parts;
  if (!CanonicalizeUrl(URL, &canonical) || !CrackUrl(canonical, &parts)) {
    HttpNetworkError("ConnectToHTTPHost", "Unknown Error");
    return false;
  }
  if (parts.host.empty()) {
    HttpNetworkError("ConnectToHTTPHost", "Bad URL");
    return false;
  }
  if (!session_) session_ = std::make_unique<inet::HttpSession>(kAgent);
  uint32_t error = 0;
  // libcurl takes no blanks or control characters: the canonical form goes.
  request_ = session_->OpenUrl(canonical, &error);
  int status = request_ ? request_->Status() : 0;
  if (status == 200) {
    request_->WaitForData();
    return true;
  }
  HttpNetworkError("ConnectToHTTPHost", HttpStatusText(status));
  return false;
}

bool CHTTPclient::ReadResponseToFile() {
  if (OutputFilename.empty()) return true;
  // The file is changed only once the whole body is in: a body that breaks
  // off leaves the old copy as it was. A name that cannot be had, or a file
  // that may not be written, is refused before the body is read.
  fs::DownloadTarget file(OutputFilename);
  if (file.fd() < 0) {
    HttpNetworkError("WriteHTTPDataToFile", "Unable to Create File");
    return false;
  }
  std::string failure;
  char buffer[kPiece];
  for (size_t n = 1; request_ && n > 0;) {
    if (!request_->Read(buffer, sizeof buffer, &n)) {
      failure = SystemMessageText(static_cast<int>(request_->LastError()));
      if (failure.empty()) failure = "Unable to Read Data";
      break;
    }
    if (n > 0 && !fs::WriteAllBytes(file.fd(), buffer, n)) {
      failure = std::string("Unable to Write File (") + strerror(errno) + ")";
      break;
    }
  }
  // Closed and in place here, so that the file is whole when the call returns.
  if (failure.empty()) {
    if (int error = file.Commit(); error != 0) failure = std::string("Unable to Write File (") + strerror(error) + ")";
  }
  if (!failure.empty()) {
    HttpNetworkError("WriteHTTPDataToFile", failure);
    return false;
  }
  return true;
}

std::string CHTTPclient::ReadResponseToString() {
  std::string text;
  char buffer[kPiece];
  for (size_t n = 1; request_ && n > 0;) {
    if (!request_->Read(buffer, sizeof buffer, &n)) {
      std::string reason = SystemMessageText(static_cast<int>(request_->LastError()));
      HttpNetworkError("WriteHTTPDataToString", reason.empty() ? "Unable to Read Data" : reason);
      return {};
    }
    text.append(buffer, strnlen(buffer, n));  // each piece as a NUL-terminated text
  }
  return text;
}

void CHTTPclient::DialDefaultNumber() {
  uint32_t flags = 0;
  if (ConnectedState(&flags) || !(flags & inet::kConnectionModem) || link_.defaultEntry.empty()) return;
  AutoDial& dialer = link_.dialer ? *link_.dialer : AutoDial::Process();
  ConnectState = dialer.Dial(link_.defaultEntry);
}

void CHTTPclient::HangUpInternetConnection() {
  uint32_t flags = 0;
  if (!ConnectedState(&flags) || !(flags & inet::kConnectionModem)) return;
  AutoDial& dialer = link_.dialer ? *link_.dialer : AutoDial::Process();
  ConnectState = !dialer.HangUp();
}

}  // namespace zov
