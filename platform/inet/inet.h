// The internet library over libcurl: FTP connections (log on, raw commands,
// files up and down, directory listings) and HTTP(S) downloads, with the
// internet library's error numbers, and whether the machine is online.
//
//   zov::inet::FtpConnection ftp;
//   if (!ftp.Connect({"ftp.example", 21, "site", password, /*passive=*/true}))
//     report(ftp.LastError(), ftp.LastResponse());        // 12015, "530 Login incorrect."
//   ftp.PutFile("/local/x.dat", "in/x.dat", /*ascii=*/false);
//   std::vector<std::string> lines;  ftp.List("in/*.dat", &lines);   // the server's LIST lines
//
//   zov::inet::HttpSession http("Agent/1.0");
//   auto request = http.OpenUrl("https://host/file", &error);   // status known, first data waiting
//   char buf[4096];  size_t n;
//   while (request->Read(buf, sizeof buf, &n) && n > 0) use(buf, n);
//
// Connections. An FtpConnection is one libcurl handle kept for the life of
// the connection, so that every operation goes over the control connection
// that Connect opened and logged on; it never changes the server's current
// folder (paths go whole into the commands, relative to the login folder
// unless they start with "/"). Passive mode asks EPSV, then PASV, and
// connects to the control connection's address whatever PASV announces;
// active mode offers the control connection's own local address. An
// HttpSession keeps its connections open between requests.
//
// Proxies come from the environment as libcurl reads it (http_proxy,
// https_proxy, ftp_proxy, all_proxy, no_proxy): the system's configured
// access. TLS verifies the peer and its name against the trust store of
// platform/net (SSL_CERT_FILE and SSL_CERT_DIR honoured); nothing here turns
// verification off. HTTP follows redirects (at most 20; from https only to
// https). Time-outs: ZOV_NET_TIMEOUT seconds when set, else 60 s, for the
// connection, each server reply and any pause in a transfer.
//
// Errors are the internet library's numbers (one table maps libcurl's codes
// to them), or a system error number (errno) for a local file. An FTP
// failure keeps the server's last reply in LastResponse(). Commands and
// names are refused before they go out when they hold CR, LF or NUL.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

typedef void CURL;
typedef void CURLM;

namespace zov::inet {

struct InetMulti;  // a session's shared connection cache

// The internet library's error numbers this layer gives.
constexpr uint32_t kErrNoMoreFiles = 18;
constexpr uint32_t kErrOutOfHandles = 12001;
constexpr uint32_t kErrTimeout = 12002;
constexpr uint32_t kErrExtendedError = 12003;
constexpr uint32_t kErrInternalError = 12004;
constexpr uint32_t kErrInvalidUrl = 12005;
constexpr uint32_t kErrUnrecognizedScheme = 12006;
constexpr uint32_t kErrNameNotResolved = 12007;
constexpr uint32_t kErrLoginFailure = 12015;
constexpr uint32_t kErrOperationCancelled = 12017;
constexpr uint32_t kErrIncorrectHandleState = 12019;
constexpr uint32_t kErrCannotConnect = 12029;
constexpr uint32_t kErrConnectionAborted = 12030;
constexpr uint32_t kErrConnectionReset = 12031;
constexpr uint32_t kErrInvalidServerResponse = 12152;
constexpr uint32_t kErrSecureChannelError = 12157;
constexpr uint32_t kErrSecurityError = 12175;

// The internet library's number for a libcurl result code (0 for success).
uint32_t InetErrorNumber(int curlCode);

// The time-out of connections and waits, in seconds.
long InetTimeoutSeconds();

struct FtpLogin {
  std::string host;  // a name or address ("::1" and "[::1]" alike)
  uint16_t port = 21;
  std::string user;
  std::string password;
  bool passive = true;
};

class FtpConnection {
 public:
  FtpConnection();
  ~FtpConnection();
  FtpConnection(const FtpConnection&) = delete;
  FtpConnection& operator=(const FtpConnection&) = delete;

  // Connects and logs on. False with LastError(): a wrong password gives
  // kErrLoginFailure with the server's reply in LastResponse().
  bool Connect(const FtpLogin& login);
  bool Connected() const { return connected_; }
  // Ends the session (QUIT when the connection still stands).
  void Close();

  // Sends one command and reads its reply, opening no data connection.
  // True for a reply below 400.
  bool Command(const std::string& command);
  // Local file to remote path (TYPE A when `ascii`, else TYPE I).
  bool PutFile(const std::string& localPath, const std::string& remotePath, bool ascii);
  // Remote file to local path (fs::DownloadTarget), changed only once the
  // whole file is in: a refused or broken download leaves the old copy as it
  // was. A local name that cannot be had, or a file that may not be written,
  // is refused before RETR is sent. A new file gets mode 0666 less the umask.
  bool GetFile(const std::string& remotePath, const std::string& localPath, bool ascii);
  // "LIST mask" ("LIST" for an empty mask): the lines of the answer, without
  // their line ends, empty lines left out.
  bool List(const std::string& mask, std::vector<std::string>* lines);

  // The last failure's number (0 after a success).
  uint32_t LastError() const { return lastError_; }
  // The server's last reply (all its lines, without the final line end).
  const std::string& LastResponse() const { return lastResponse_; }
  // libcurl's own description of the last failure, for logs.
  const std::string& LastErrorDetail() const { return detail_; }

 private:
  bool Perform(const std::string& path);
  bool Fail(uint32_t number, const std::string& detail);
  static int OnDebug(CURL* handle, int type, char* data, size_t size, void* self);

  CURL* curl_ = nullptr;
  FtpLogin login_;
  bool connected_ = false;
  uint32_t lastError_ = 0;
  std::string lastResponse_;
  std::string currentResponse_;
  std::string detail_;
  char errorBuffer_[256] = {};
};

class HttpRequest;

// One internet session: its agent name and its open connections.
class HttpSession {
 public:
  explicit HttpSession(std::string agent);
  ~HttpSession();
  HttpSession(const HttpSession&) = delete;
  HttpSession& operator=(const HttpSession&) = delete;

  // Starts a GET of `url` and waits until the final response's status is
  // known and its first data (or its end) is there. Null with *error when
  // the request cannot be made at all (a URL that libcurl refuses); a
  // request whose connection failed is returned with status 0.
  std::unique_ptr<HttpRequest> OpenUrl(const std::string& url, uint32_t* error);

 private:
  std::shared_ptr<InetMulti> multi_;
  std::string agent_;
};

class HttpRequest {
 public:
  ~HttpRequest();
  HttpRequest(const HttpRequest&) = delete;
  HttpRequest& operator=(const HttpRequest&) = delete;

  // The final response's status code; 0 when no response came.
  int Status() const { return status_; }
  // Waits until body data or the end of the body is there.
  bool WaitForData();
  // Fills `buffer` with up to `size` bytes of the body: fewer only at its
  // end. *read 0 marks the end. False with LastError() when the transfer
  // failed (the connection broke, the body ended short of its announced
  // length, a time-out) once the bytes that arrived before were read.
  bool Read(char* buffer, size_t size, size_t* read);

  uint32_t LastError() const { return lastError_; }
  const std::string& LastErrorDetail() const { return detail_; }

 private:
  friend class HttpSession;
  explicit HttpRequest(std::shared_ptr<InetMulti> multi);
  // Runs the transfer until body data is waiting or it has ended.
  void Pump();
  static size_t OnBody(char* data, size_t size, size_t count, void* self);

  std::shared_ptr<InetMulti> multi_;
  CURL* curl_ = nullptr;
  std::string buffer_;
  size_t taken_ = 0;
  bool done_ = false;
  int result_ = 0;
  int status_ = 0;
  uint32_t lastError_ = 0;
  std::string detail_;
  char errorBuffer_[256] = {};
};

// Connection flags of GetConnectedState.
constexpr uint32_t kConnectionModem = 0x01;
constexpr uint32_t kConnectionLan = 0x02;
constexpr uint32_t kConnectionConfigured = 0x40;

// Where the routing table and the interfaces are read from.
struct NetworkPaths {
  std::string ipv4Routes = "/proc/net/route";
  std::string ipv6Routes = "/proc/net/ipv6_route";
  std::string interfaces = "/sys/class/net";
};

// True when a default route leaves through an interface other than
// loopback. *flags: kConnectionModem when that interface is a dial-up (PPP)
// link, kConnectionLan for any other; 0 when offline.
bool GetConnectedState(uint32_t* flags, const NetworkPaths& paths = NetworkPaths());

}  // namespace zov::inet
