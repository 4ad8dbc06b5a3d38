// The key table of the settings files and the builder and reader over it.
#include "quorvane/engine/quorvane_setup.h"

#include <iterator>
#include <utility>

#include "quorvane/engine/text_utilities.h"
#include "quorvane/filesystem/file_info.h"
#include "platform/fs/split_ftp_url.h"

namespace zov::quorvane {

namespace {

enum class KeyKind {
  kText,
  kBool,
  kInt,
  kPassword,         // enciphered text
  kDestinationPath,  // the entered and the working path
  kFolder,           // a trailing "/"
  kPollerOverride,   // also the current kind
  kSite,             // 16 bits
  kAlwaysFalse,      // UseIE
  kAlwaysTrue,       // UseSFTP
  kServerList,       // the first default host gets the other two
};

struct Key {
  const char* name;
  KeyKind kind;
  std::string SiteSettings::*text = nullptr;
  bool SiteSettings::*flag = nullptr;
  int SiteSettings::*number = nullptr;
};

using S = SiteSettings;

// In file order.
const Key kKeys[] = {
    {"DestinationPath", KeyKind::kDestinationPath, &S::destinationPath},
    {"PollerSource", KeyKind::kBool, nullptr, &S::pollerSource},
    {"PollerPath", KeyKind::kFolder, &S::pollerPath},
    {"PollerOverride", KeyKind::kPollerOverride, nullptr, nullptr, &S::pollerOverride},
    {"Site", KeyKind::kSite},
    {"PassiveFTP", KeyKind::kBool, nullptr, &S::passiveFtp},
    {"TransferUnchanged", KeyKind::kBool, nullptr, &S::transferUnchanged},
    {"DoNotTransferSub", KeyKind::kBool, nullptr, &S::doNotTransferSub},
    {"TransferHidden", KeyKind::kBool, nullptr, &S::transferHidden},
    {"DeleteAfterTransfer", KeyKind::kBool, nullptr, &S::deleteAfterTransfer},
    {"SourceKeepDays", KeyKind::kInt, nullptr, nullptr, &S::sourceKeepDays},
    {"DestKeepDays", KeyKind::kInt, nullptr, nullptr, &S::destKeepDays},
    {"UseIE", KeyKind::kAlwaysFalse, nullptr, &S::useIe},
    {"UseSFTP", KeyKind::kAlwaysTrue, nullptr, &S::useSftp},
    {"SecureFTP", KeyKind::kBool, nullptr, &S::secureFtp},
    {"SFTPPort", KeyKind::kInt, nullptr, nullptr, &S::sftpPort},
    {"DestinationFTPServer", KeyKind::kServerList, &S::destinationFtpServer},
    {"DestinationUserName", KeyKind::kText, &S::destinationUserName},
    {"DestinationPassword", KeyKind::kPassword, &S::destinationPassword},
    {"FlushDateTimeFileListSeconds", KeyKind::kInt, nullptr, nullptr, &S::flushDateTimeFileListSeconds},
    {"UseRas", KeyKind::kBool, nullptr, &S::useRas},
    {"RasEntry", KeyKind::kText, &S::rasEntry},
    {"RasPhoneNumber", KeyKind::kText, &S::rasPhoneNumber},
    {"RasCallbackNumber", KeyKind::kText, &S::rasCallbackNumber},
    {"RasUserName", KeyKind::kText, &S::rasUserName},
    {"RasPassword", KeyKind::kPassword, &S::rasPassword},
    {"RasDomain", KeyKind::kText, &S::rasDomain},
    {"RasLoginRetries", KeyKind::kInt, nullptr, nullptr, &S::rasLoginRetries},
};
static_assert(std::size(kKeys) == 28);

// The entered destination path as it is written: an ftp:// address loses
// its password (written as DestinationPassword instead).
std::string PathWithoutPassword(const std::string& path, std::string* password) {
  if (path.size() < 6 || !EqualsIgnoringCase(std::string_view(path).substr(0, 6), "ftp://")) return path;
  const fs::FtpUrlParts parts = fs::SplitFtpUrl(path, '/');
  if (!parts.hasPassword) return path;
  if (!parts.password.empty()) *password = parts.password;
  const size_t at = path.find('@', parts.scheme.size());
  return parts.scheme + parts.user + path.substr(at);
}

}  // namespace

QuorvaneSetupBuilder::QuorvaneSetupBuilder(SiteSettings& settings, const InstallationSettings& installation,
                                           std::function<void(int kind)> setPollerKind)
    : CryptBuilder(installation.cipherPassPhrase),
      settings_(settings),
      installation_(installation),
      setPollerKind_(std::move(setPollerKind)) {}

void QuorvaneSetupBuilder::Value(const std::string& key, const std::string& value) {
  SiteSettings& s = settings_;
  for (const Key& k : kKeys) {
    if (!EqualsIgnoringCase(key, k.name)) continue;
    switch (k.kind) {
      case KeyKind::kText:
        s.*k.text = value;
        break;
      case KeyKind::kBool:
        s.*k.flag = EqualsIgnoringCase(value, "TRUE");
        break;
      case KeyKind::kInt:
        s.*k.number = AsciiToInt(value);
        break;
      case KeyKind::kPassword:
        s.*k.text = Decrypt(value);
        break;
      case KeyKind::kDestinationPath:
        s.destinationPath = value;
        s.workingDestinationPath = value;
        break;
      case KeyKind::kFolder:
        s.*k.text = value.empty() || value.back() == '/' ? value : value + "/";
        break;
      case KeyKind::kPollerOverride:
        s.pollerOverride = AsciiToInt(value);
        if (s.pollerOverride != 0 && setPollerKind_) setPollerKind_(s.pollerOverride);
        break;
      case KeyKind::kSite:
        s.site = static_cast<short>(AsciiToInt(value));
        break;
      case KeyKind::kAlwaysFalse:
        s.*k.flag = false;
        break;
      case KeyKind::kAlwaysTrue:
        s.*k.flag = true;
        break;
      case KeyKind::kServerList: {
        const std::vector<std::string> hosts = installation_.DefaultServerList();
        s.*k.text = value;
        if (hosts.size() >= 3 && EqualsIgnoringCase(value, hosts[0])) s.*k.text += ";" + hosts[1] + ";" + hosts[2];
        break;
      }
    }
    return;
  }
}

QuorvaneSetupReader::QuorvaneSetupReader(const SiteSettings& settings, const InstallationSettings& installation)
    : CryptReader(installation.cipherPassPhrase), settings_(settings) {}

bool QuorvaneSetupReader::Read(Settings::Builder& builder) {
  const SiteSettings& s = settings_;
  std::string destinationPassword = s.destinationPassword;
  const std::string destinationPath = PathWithoutPassword(s.destinationPath, &destinationPassword);
  for (const Key& k : kKeys) {
    std::string value;
    switch (k.kind) {
      case KeyKind::kText:
      case KeyKind::kFolder:
      case KeyKind::kServerList:
        value = s.*k.text;
        break;
      case KeyKind::kBool:
      case KeyKind::kAlwaysFalse:
      case KeyKind::kAlwaysTrue:
        value = s.*k.flag ? "TRUE" : "FALSE";
        break;
      case KeyKind::kInt:
      case KeyKind::kPollerOverride:
        value = std::to_string(s.*k.number);
        break;
      case KeyKind::kSite:
        value = std::to_string(s.site);
        break;
      case KeyKind::kDestinationPath:
        value = destinationPath;
        break;
      case KeyKind::kPassword:
        value = Encrypt(k.text == &S::destinationPassword ? destinationPassword : s.*k.text);
        break;
    }
    builder.Value(k.name, value);
  }
  return true;
}

}  // namespace zov::quorvane
