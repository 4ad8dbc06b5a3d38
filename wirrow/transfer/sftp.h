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
#include "wirrow/transfer/ftp_members.h"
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

  ZOV_IZOVFTP_OVERRIDES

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
