// SshKeyFiles: the key pair made through "Wirrow.SFTPwod".
#include "quorvane/engine/ssh_key_files.h"

#include <unistd.h>

#include "platform/com/dispatch_driver.h"
#include "quorvane/engine/message_sinks.h"
#include "quorvane/engine/text_utilities.h"
#include "quorvane/filesystem/file_info.h"

namespace zov::quorvane {

namespace {

// {ED9330EC-738F-4DEE-B53D-C617BBEC3096}
constexpr CLSID kSftpObjectClass = {0xED9330EC, 0x738F, 0x4DEE, {0xB5, 0x3D, 0xC6, 0x17, 0xBB, 0xEC, 0x30, 0x96}};

}  // namespace

SshKeyFiles::SshKeyFiles(std::string programFolder, std::string userName, int site, std::string passPhrase)
    : programFolder_(std::move(programFolder)),
      userName_(std::move(userName)),
      site_(site),
      passPhrase_(std::move(passPhrase)) {}

bool SshKeyFiles::Exist() const { return FileExists(GetPrivateKeyPath()) && FileExists(GetPublicKeyPath()); }

std::string MachineName() {
  char host[256] = {};
  if (gethostname(host, sizeof host - 1) != 0) return {};
  std::string name(host);
  name = name.substr(0, name.find('.'));
  if (name.size() > 15) name.resize(15);
  return AsciiUpper(name);
}

void SshKeyFiles::GenerateIfMissing() const {
  if (Exist() || userName_.empty()) return;
  try {
    DispatchDriver sftp;
    try {
      sftp.CreateDispatch(kSftpObjectClass);
    } catch (const ComError&) {
      WriteMessage(ErrorSink(), "Unable to create Wirrow.ZovSFTPwod object");
      return;
    }
    const std::string comment = FormatText("%ss%d@%s", userName_.c_str(), site_, MachineName().c_str());
    const Variant made =
        sftp.Call("GenerateKeys", {Variant::FromString(GetPrivateKeyPath()), Variant::FromString(GetPublicKeyPath()),
                                   Variant::FromString(passPhrase_), Variant::FromString(comment)});
    if (made.Get()->vt != VT_BOOL || made.Get()->boolVal != VARIANT_TRUE) {
      const Variant error = sftp.Get("LastErrorMessage");
      WriteMessage(ErrorSink(), "%s", error.Get()->vt == VT_BSTR ? Utf8FromBstr(error.Get()->bstrVal).c_str() : "");
    }
  } catch (const ComError& error) {
    ErrorSink().WriteDispatchException(error);
  } catch (const std::exception& error) {
    ErrorSink().WriteException(error);
  }
}

}  // namespace zov::quorvane
