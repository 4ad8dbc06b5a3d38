// "Wirrow.FTP" (also registered as "Ledgrin.FTP"): the FTP and FTPS object
// that clients drive through IZovFTP, late-bound by DISPID as a rule. All
// protocol work is the engine's (CFTPSclient); failures are a FALSE result
// with the reason in LastErrorMessage, never COM error info.
#pragma once

#include <string>
#include <vector>

#include "platform/comserver/com_frame.h"
#include "wirrow/transfer/ftp_client.h"
#include "wirrow_idl.h"

namespace zov {

class CFTP final : public GenericDispatchObject<IZovFTP> {
 public:
  explicit CFTP(IUnknown* outer);
  ~CFTP() override;

  HRESULT STDMETHODCALLTYPE put_Server(BSTR newVal) override;
  HRESULT STDMETHODCALLTYPE get_Server(BSTR* pVal) override;
  HRESULT STDMETHODCALLTYPE put_Port(SHORT newVal) override;
  HRESULT STDMETHODCALLTYPE get_Port(SHORT* pVal) override;
  HRESULT STDMETHODCALLTYPE put_UserName(BSTR newVal) override;
  HRESULT STDMETHODCALLTYPE get_UserName(BSTR* pVal) override;
  HRESULT STDMETHODCALLTYPE put_Password(BSTR newVal) override;
  HRESULT STDMETHODCALLTYPE get_Password(BSTR* pVal) override;
  HRESULT STDMETHODCALLTYPE put_Passive(VARIANT_BOOL newVal) override;
  HRESULT STDMETHODCALLTYPE get_Passive(VARIANT_BOOL* pVal) override;
  HRESULT STDMETHODCALLTYPE get_LastErrorMessage(BSTR* pVal) override;
  HRESULT STDMETHODCALLTYPE Connect(VARIANT_BOOL* pVal) override;
  HRESULT STDMETHODCALLTYPE SendCommand(BSTR Command, VARIANT_BOOL* pVal) override;
  HRESULT STDMETHODCALLTYPE PutFile(BSTR Source, BSTR Dest, VARIANT_BOOL* pVal) override;
  HRESULT STDMETHODCALLTYPE GetFile(BSTR Source, BSTR Dest, VARIANT_BOOL* pVal) override;
  HRESULT STDMETHODCALLTYPE FindFirst(BSTR FileMask, BSTR* pVal) override;
  HRESULT STDMETHODCALLTYPE FindNext(BSTR* pVal) override;
  HRESULT STDMETHODCALLTYPE Disconnect() override;
  HRESULT STDMETHODCALLTYPE put_LongFileInfo(VARIANT_BOOL newVal) override;
  HRESULT STDMETHODCALLTYPE get_LongFileInfo(VARIANT_BOOL* pVal) override;
  HRESULT STDMETHODCALLTYPE ParseLongFileInfo(BSTR Line, BSTR* Filename, LONG* FileSize, DATE* DateTime,
                                              VARIANT_BOOL* Dir, VARIANT_BOOL* pVal) override;
  HRESULT STDMETHODCALLTYPE PutFileAppend(BSTR Source, BSTR Dest, VARIANT_BOOL* pVal) override;
  HRESULT STDMETHODCALLTYPE GetFileAppend(BSTR Source, BSTR Dest, VARIANT_BOOL* pVal) override;
  HRESULT STDMETHODCALLTYPE get_SecureLogin(VARIANT_BOOL* Value) override;
  HRESULT STDMETHODCALLTYPE put_SecureLogin(VARIANT_BOOL Value) override;
  HRESULT STDMETHODCALLTYPE get_SecureTransfer(VARIANT_BOOL* Value) override;
  HRESULT STDMETHODCALLTYPE put_SecureTransfer(VARIANT_BOOL Value) override;
  HRESULT STDMETHODCALLTYPE get_VerifyServerCertificate(VARIANT_BOOL* Value) override;
  HRESULT STDMETHODCALLTYPE put_VerifyServerCertificate(VARIANT_BOOL Value) override;
  HRESULT STDMETHODCALLTYPE put_PathPrefix(BSTR newVal) override;
  HRESULT STDMETHODCALLTYPE get_PathPrefix(BSTR* pVal) override;
  HRESULT STDMETHODCALLTYPE DeleteFile(BSTR File, VARIANT_BOOL* pVal) override;
  HRESULT STDMETHODCALLTYPE MakeDir(BSTR Path, VARIANT_BOOL* pVal) override;
  HRESULT STDMETHODCALLTYPE RemoveDir(BSTR Path, VARIANT_BOOL* pVal) override;
  HRESULT STDMETHODCALLTYPE Rename(BSTR Source, BSTR Dest, VARIANT_BOOL* pVal) override;
  HRESULT STDMETHODCALLTYPE put_ASCII(VARIANT_BOOL newVal) override;
  HRESULT STDMETHODCALLTYPE get_ASCII(VARIANT_BOOL* pVal) override;
  HRESULT STDMETHODCALLTYPE GenerateKeys(BSTR PrivateKeyPathFilename, BSTR PublicKeyPathFilename, BSTR Passcode,
                                         BSTR PublicKeyUserAndHostname, VARIANT_BOOL* pVal) override;
  HRESULT STDMETHODCALLTYPE LoadPrivateKeyPathFilename(BSTR PrivateKeyPathFilename, BSTR Passcode,
                                                       VARIANT_BOOL* pVal) override;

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
