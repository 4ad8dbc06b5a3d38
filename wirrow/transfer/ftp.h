// "Wirrow.FTP" (also registered as "Ledgrin.FTP"): the FTP and FTPS object
// that clients drive through IZovFTP, late-bound by DISPID as a rule. All
// protocol work is the engine's (CFTPSclient); failures are a FALSE result
// with the reason in LastErrorMessage, never COM error info.
#pragma once

#include <string>
#include <vector>

#include "platform/comserver/com_frame.h"
#include "wirrow/transfer/ftp_client.h"
#include "wirrow/transfer/ftp_members.h"
#include "wirrow_idl.h"

namespace zov {

class CFTP final : public GenericDispatchObject<IZovFTP> {
 public:
  explicit CFTP(IUnknown* outer);
  ~CFTP() override;

  ZOV_IZOVFTP_OVERRIDES

 private:
  HRESULT ConnectOneServer(const std::string& host, VARIANT_BOOL* result);
  void SendTransferType();
  void EnsureTransferType();
  HRESULT Transfer(BSTR remote, BSTR local, bool download, bool append, VARIANT_BOOL* pVal);
  // A command of one argument through SendCommand (a derived object's own
  // SendCommand is the one called); an argument with CR, LF or NUL is refused.
  HRESULT SendArgumentCommand(const char* verb, BSTR argument, VARIANT_BOOL* pVal);

  CFTPSclient engine_;
  std::vector<std::string> lines_;
  std::string server_;
  std::string userName_;
  std::string password_;
  std::string pathPrefix_;
  LONG position_ = 0;
  SHORT port_ = 21;
  bool passive_ = true;
  bool longFileInfo_ = false;
  bool ascii_ = false;
  bool lastTypeAscii_ = false;
};

HRESULT CreateFTP(IUnknown* outer, CUnknown** object);

}  // namespace zov
