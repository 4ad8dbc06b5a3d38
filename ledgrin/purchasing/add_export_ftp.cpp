// The ADD export to an FTP target: the records in a temporary file appended
// to the remote file by "Ledgrin.FTP", driven late-bound by its members'
// names (passive mode, the address's login and host, then connect, append
// and disconnect).
#include <cstdio>
#include <cstdlib>

#include "ledgrin/base/error_boundary.h"
#include "ledgrin/purchasing/add_export.h"
#include "platform/com/dispatch_driver.h"
#include "platform/comserver/com_error.h"
#include "platform/fs/split_ftp_url.h"
#include "platform/fs/temp_file.h"

namespace zov {
namespace {

constexpr char kNoFtpObject[] = "Unable to create Ledgrin.FTP object.";
constexpr char kBadPort[] = "The port of the FTP address is not a number from 1 to 65535.";
constexpr char kTransferFailed[] = "The file could not be appended on the FTP server.";

// Takes a trailing ":port" off the host ("[v6]:port" for an address in
// brackets); 0 when there is none. A port that is not 1 to 65535 is refused.
int TakePort(std::string* host) {
  const size_t close = host->rfind(']');
  const size_t colon = host->rfind(':');
  if (colon == std::string::npos || (close != std::string::npos && colon < close)) return 0;
  if (host->front() != '[' && host->find(':') != colon) return 0;  // a bare IPv6 address
  const std::string digits = host->substr(colon + 1);
  char* end = nullptr;
  const long port = digits.empty() ? 0 : std::strtol(digits.c_str(), &end, 10);
  if (digits.empty() || *end != '\0' || port < 1 || port > 65535) throw CodedError(kErrBuilder, kBadPort);
  host->erase(colon);
  if (host->size() >= 2 && host->front() == '[' && host->back() == ']') *host = host->substr(1, host->size() - 2);
  return static_cast<int>(port);
}

// An ftp:// address taken apart; the port 0 when it names none.
struct FtpTarget {
  fs::FtpUrlParts parts;
  std::string host;
  int port = 0;
};

FtpTarget ReadTarget(const std::string& target) {
  FtpTarget read;
  read.parts = fs::SplitFtpUrl(target, '/');
  read.host = read.parts.host;
  read.port = TakePort(&read.host);
  return read;
}

bool IsTrue(const Variant& v) { return v.Get()->vt == VT_BOOL && v.Get()->boolVal != VARIANT_FALSE; }

// The FTP object's LastErrorMessage.
std::string LastError(const DispatchDriver& ftp) {
  const Variant text = ftp.Get("LastErrorMessage");
  return text.Get()->vt == VT_BSTR ? Utf8FromBstr(text.Get()->bstrVal) : std::string();
}

// "Ledgrin.FTP", disconnected once at the end of its use: by the export, or
// here (its failure unseen) when the use ended in an exception.
class FtpObject {
 public:
  FtpObject() {
    try {
      ftp_.CreateDispatch("Ledgrin.FTP");
    } catch (const std::exception&) {
      throw CodedError(kErrBuilder, kNoFtpObject);
    }
  }
  ~FtpObject() {
    if (!disconnected_) {
      try {
        ftp_.Call("Disconnect");
      } catch (const std::exception&) {
      }
    }
  }
  FtpObject(const FtpObject&) = delete;
  FtpObject& operator=(const FtpObject&) = delete;

  const DispatchDriver& operator*() const { return ftp_; }
  const DispatchDriver* operator->() const { return &ftp_; }
  // Connect: false when the object could not.
  bool Connect() { return IsTrue(ftp_.Call("Connect")); }
  void Disconnect() {
    disconnected_ = true;
    ftp_.Call("Disconnect");
  }

 private:
  DispatchDriver ftp_;
  bool disconnected_ = false;
};

// Appends the local file to the remote file; 8213 with the FTP object's
// reason when that fails.
void AppendOverFtp(const FtpTarget& target, const std::string& localPath) {
  FtpObject ftp;
  try {
    // The object keeps its own port (21) unless the address names one.
    if (target.port != 0)
      ftp->Put("Port", Variant::FromShort(static_cast<int16_t>(static_cast<uint16_t>(target.port))));
    ftp->Put("Server", Variant::FromString(target.host));
    ftp->Put("UserName", Variant::FromString(target.parts.user));
    ftp->Put("Password", Variant::FromString(target.parts.password));
    ftp->Put("Passive", Variant::FromBool(true));
    bool appended = ftp.Connect();
    if (appended)
      appended = IsTrue(
          ftp->Call("PutFileAppend", {Variant::FromString(localPath), Variant::FromString(target.parts.path)}));
    const std::string reason = appended ? std::string() : LastError(*ftp);
    ftp.Disconnect();
    if (!appended) throw CodedError(kErrBuilder, reason.empty() ? kTransferFailed : reason);
  } catch (const ComError& e) {
    // Described as a client's error box shows other components' failures.
    throw CodedError(kErrBuilder, CutForeignText(e.description()));
  }
}

}  // namespace

HRESULT ExportADDOverFtp(dao::Database& corp, IZovStation* station, LONG version,
                         SHORT stationNumber, LONG seq, const std::string& target) {
  const FtpTarget ftp = ReadTarget(target);
  // Removed when this returns or throws, whatever happened.
  fs::TempFile file("AD");
  if (!file.ok()) {
    char text[1200];
    std::snprintf(text, sizeof text, msg::kUnableToOpenForAppending,
                  (fs::TempDirectory() + "AD").c_str());
    throw CodedError(kErrExecute, text);
  }
  const HRESULT hr = WriteADDFile(corp, station, version, stationNumber, seq, file.path());
  if (FAILED(hr)) return hr;
  AppendOverFtp(ftp, file.path());
  return S_OK;
}

}  // namespace zov
