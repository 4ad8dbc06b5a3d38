// "Wirrow.SFTP" and "Wirrow.SFTPwod" (two class IDs, one class): SFTP behind
// IZovFTP over platform/ssh, and the site's SSH key pair. The connection's
// notifications (host key, listing lines, operation done) arrive through the
// layer's callbacks; error info names "Wirrow.SFTPwod" under both names.
//
// Host keys come from the OpenSSH known-hosts file ($ZOV_SSH_KNOWN_HOSTS, else
// ~/.ssh/known_hosts): a kept key must match, a changed one is refused, and an
// unknown one is refused unless ZOV_SSH_ACCEPT_NEW=1, which keeps it in the
// file on first use.
#pragma once

#include <strings.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/comserver/com_frame.h"
#include "platform/ssh/sftp_client.h"
#include "wirrow_idl.h"

namespace zov {

// `path` with `prefix` put before it when it starts with "/" and does not
// already start with the prefix (compared ignoring ASCII case).
inline std::string ApplyPathPrefix(const std::string& prefix, const std::string& path) {
  if (prefix.empty() || path.empty() || path[0] != '/') return path;
  if (path.size() >= prefix.size() && strncasecmp(path.c_str(), prefix.c_str(), prefix.size()) == 0) return path;
  return prefix + path;
}

class CSFTPwod final : public GenericDispatchObject<IZovFTP>, private ssh::SftpEvents {
 public:
  explicit CSFTPwod(IUnknown* outer);
  ~CSFTPwod() override;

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
  std::string ApplyPathPrefix(const std::string& path) const { return zov::ApplyPathPrefix(pathPrefix_, path); }

  // The layer's notifications.
  void HostFingerprint(const ssh::HostKeyCheck& check, bool* accept) override;
  void ListItems(const std::string& fileInfo) override;
  void Done(int errorCode, const std::string& errorText) override;

  HRESULT ConnectOneSftpServer(const std::string& host, VARIANT_BOOL* result);
  // Error 8225 when no connection is held.
  HRESULT NotConnected();
  // A call on the connection: TRUE, or FALSE with its text.
  HRESULT Finish(bool ok, VARIANT_BOOL* pVal);

  std::vector<std::string> lines_;
  std::string server_;
  std::string userName_;
  std::string password_;
  std::string pathPrefix_;
  LONG position_ = 0;
  SHORT port_ = 22;
  bool passive_ = true;
  bool longFileInfo_ = false;
  std::string lastErrorMessage_;
  std::string sftpListingFilter_;
  std::unique_ptr<ssh::SftpClient> client_;  // held: the object counts as connected
  std::shared_ptr<const ssh::SshKey> privateKey_;
  bool ascii_ = false;
};

HRESULT CreateSFTPwod(IUnknown* outer, CUnknown** object);

}  // namespace zov
