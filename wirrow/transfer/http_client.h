// The HTTP object's engine: one URL downloaded through platform/inet after
// its parts were checked, the body copied to a file or a string, the fixed
// texts of HTTP statuses, and the default dial-up connection dialled and hung
// up when the machine reaches the internet through a modem.
//
//   CHTTPclient http;
//   http.URL = "http://host/file.txt";
//   if (!http.OpenUrl()) report(http.LastErrorMessage);   // "Network error in ConnectToHTTPHost at ..."
//   http.OutputFilename = "/tmp/file.txt";
//   if (!http.ReadResponseToFile()) report(http.LastErrorMessage);
//
// Dial-up: the default entry is the setting ZOV_AUTODIAL_ENTRY (a dial-up
// entry of "Wirrow.Ras"). Offline with that entry set counts as a modem
// connection; online through a PPP link too. Without an entry, or on a LAN,
// dialling and hanging up do nothing.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/inet/inet.h"
#include "wirrow/dialup/dialup_provider.h"

namespace zov {

class RasSession;

// The fixed English text of an HTTP status ("Unknown error." for codes
// without one).
const char* HttpStatusText(int status);

// A URL taken apart.
struct CrackedUrl {
  std::string scheme, host, user, password, path, extra;
  int port = 0;  // 0: none given
};

// The URL in its canonical form: characters that may not stand in a URL
// (blanks, controls, non-ASCII bytes, and " < > \ ^ ` { | }) percent-encoded,
// "." and ".." segments of the path resolved. False when the result would be
// longer than 1023 characters.
bool CanonicalizeUrl(const std::string& url, std::string* canonical);
// "scheme://user:password@host:port/path?extra" taken apart; a text without
// "scheme://" is all path. False for a scheme or port that is no such thing,
// or a part longer than 1023 characters.
bool CrackUrl(const std::string& canonical, CrackedUrl* parts);

// Dials and hangs up the default dial-up entry, for the process (the dial-up
// service keeps one such connection, whoever asked for it).
class AutoDial {
 public:
  using ProviderFactory = std::function<std::unique_ptr<DialUpProvider>()>;
  explicit AutoDial(ProviderFactory makeProvider);
  ~AutoDial();
  // The one of the process, over MakeDialUpProviderFromEnvironment.
  static AutoDial& Process();
  // Dials `entry` with its stored user name and password and waits for the
  // end: true when connected.
  bool Dial(const std::string& entry);
  // Hangs up the connection Dial made: true when it is gone (false when
  // there was none or it stays).
  bool HangUp();

 private:
  std::mutex mutex_;
  ProviderFactory makeProvider_;
  std::unique_ptr<RasSession> session_;
};

// How the engine sees the machine's links.
struct InternetLink {
  inet::NetworkPaths paths;
  std::string defaultEntry;        // empty: no dial-up
  AutoDial* dialer = nullptr;      // null: AutoDial::Process()
  // The routing table, the ZOV_AUTODIAL_ENTRY setting and the process's dialer.
  static InternetLink FromSystem();
};

class CHTTPclient {
 public:
  static constexpr char kAgent[] = "WinInet-FileTransferObjects";

  explicit CHTTPclient(InternetLink link = InternetLink::FromSystem());
  virtual ~CHTTPclient();
  CHTTPclient(const CHTTPclient&) = delete;
  CHTTPclient& operator=(const CHTTPclient&) = delete;

  std::string OutputFilename;
  std::string URL;
  bool ConnectState = false;
  std::string LastErrorMessage;

  // Opens URL; true only for status 200.
  bool OpenUrl();
  // The body into OutputFilename (nothing for an empty name), whole and in
  // place before it returns; the file is changed only once the whole body
  // is in (fs::DownloadTarget). False with a text when the file cannot be made or written, or
  // the body breaks off (the old file then stays as it was).
  bool ReadResponseToFile();
  // The body as text, cut at the first NUL byte of each 4096-byte piece.
  // Empty with a text when the body breaks off.
  std::string ReadResponseToString();
  void DialDefaultNumber();
  void HangUpInternetConnection();

 private:
  // "Network error[ in OPERATION][ at DETAIL]".
  void HttpNetworkError(const std::string& operation, const std::string& detail);
  // InternetGetConnectedState: online, and how (modem or LAN).
  bool ConnectedState(uint32_t* flags) const;

  InternetLink link_;
  std::unique_ptr<inet::HttpSession> session_;
  std::unique_ptr<inet::HttpRequest> request_;
};

}  // namespace zov
