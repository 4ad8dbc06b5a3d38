// The ADD export to an FTP target: the records in a temporary file appended
// to the remote file through the file-system library's FTP file system over
// "Ledgrin.FTP".
#include <cstdio>
#include <cstdlib>

#include "ledgrin/base/error_boundary.h"
#include "ledgrin/purchasing/add_export.h"
#include "platform/com/dispatch_driver.h"
#include "platform/comserver/com_error.h"
#include "quorvane/filesystem/ftp_file_system.h"
#include "quorvane/filesystem/split_ftp_url.h"
#include "quorvane/filesystem/temp_file.h"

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
  quorvane::FtpUrlParts parts;
  std::string host;
  int port = 0;
};

FtpTarget ReadTarget(const std::string& target) {
  FtpTarget read;
  read.parts = quorvane::SplitFtpUrl(target, '/');
  read.host = read.parts.host;
  read.port = TakePort(&read.host);
  return read;
}

// Appends the local file to the remote file; 8213 with the FTP object's
// reason when that fails.
void AppendOverFtp(const FtpTarget& target, const std::string& localPath) {
  quorvane::FTPFileSystem files(false, false, 22);
  if (!files.ftp()) throw CodedError(kErrBuilder, kNoFtpObject);
  try {
    // The object keeps its own port (21) unless the address names one.
    if (target.port != 0) files.ftp()->SetPort(static_cast<int16_t>(static_cast<uint16_t>(target.port)));
    files.SetUserName(target.parts.user);
    files.SetPassword(target.parts.password);
    files.SetServer(target.host);
    const bool appended = files.Connect() && files.PutFileAppend(localPath, target.parts.path);
    std::string reason = files.GetLastErrorText();
    files.Disconnect();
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
  quorvane::TempFile file("AD");
  if (!file.ok()) {
    char text[1200];
    std::snprintf(text, sizeof text, msg::kUnableToOpenForAppending,
                  (quorvane::TempDirectory() + "AD").c_str());
    throw CodedError(kErrExecute, text);
  }
  const HRESULT hr = WriteADDFile(corp, station, version, stationNumber, seq, file.path());
  if (FAILED(hr)) return hr;
  AppendOverFtp(ftp, file.path());
  return S_OK;
}

}  // namespace zov
