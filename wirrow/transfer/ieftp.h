// "Wirrow.IEFTP": IZovFTP over the internet library's FTP functions
// (platform/inet) instead of Wirrow's own engine: no TLS, no keys, no
// appending, listing lines built from directory entries in the DOS form
// that the listing parser reads back. Failures are a FALSE result with the
// library's text and the server's last reply in LastErrorMessage; a member
// that needs the connection and finds none returns E_POINTER.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/comserver/com_frame.h"
#include "platform/inet/inet.h"
#include "wirrow/transfer/ftp_members.h"
#include "wirrow/transfer/listing_parser.h"
#include "wirrow_idl.h"

namespace zov {

// The listing line of one directory entry: the bare name, or with
// `longFileInfo` "MM-DD-YY  HH:MMAM" (a 12-hour clock), the size right-aligned
// in 21 columns or the directory column, a blank and the name. Empty when
// the entry's time is no date.
std::string FindDataLine(const ListingEntry& entry, bool longFileInfo);

// The directory entries of a LIST answer: lines that the Unix or the DOS
// form accepts (others dropped), without entries named "ftpd: ...".
std::vector<ListingEntry> FindDataEntries(const std::vector<std::string>& lines);

class CIEFTP final : public GenericDispatchObject<IZovFTP> {
 public:
  explicit CIEFTP(IUnknown* outer);
  ~CIEFTP() override;

  ZOV_IZOVFTP_OVERRIDES

 private:
  HRESULT ConnectOneWinInetServer(const std::string& host, VARIANT_BOOL* result);
  // LastErrorMessage = the library's text for the connection's last error,
  // two blanks, the server's last reply.
  void WinInetErrorText();
  // "VERB argument" through the object's own SendCommand; an argument with
  // CR, LF or NUL is refused before anything goes out.
  HRESULT SendArgumentCommand(const char* verb, BSTR argument, VARIANT_BOOL* pVal);

  // The state of one listing (the find handle).
  struct FindState {
    std::vector<ListingEntry> entries;
    size_t next = 0;
  };

  std::unique_ptr<inet::FtpConnection> connection_;
  std::unique_ptr<FindState> find_;
  std::string server_;
  std::string userName_;
  std::string password_;
  std::string pathPrefix_;
  std::string lastErrorMessage_;
  SHORT port_ = 21;
  bool passive_ = true;
  bool longFileInfo_ = false;
  bool ascii_ = false;
};

HRESULT CreateIEFTP(IUnknown* outer, CUnknown** object);

}  // namespace zov
