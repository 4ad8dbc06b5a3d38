// SplitFtpUrl: an ftp:// address into its parts.
#include "platform/fs/split_ftp_url.h"

namespace zov::fs {

FtpUrlParts SplitFtpUrl(std::string_view address, char separator) {
  FtpUrlParts parts;
  std::string_view rest = address;
  if (const size_t scheme = rest.find("://"); scheme != std::string_view::npos) {
    parts.scheme = rest.substr(0, scheme + 3);
    rest.remove_prefix(scheme + 3);
  }
  if (const size_t at = rest.find('@'); at != std::string_view::npos) {
    const std::string_view login = rest.substr(0, at);
    const size_t colon = login.find(':');
    parts.user = login.substr(0, colon);
    if (colon != std::string_view::npos) {
      parts.password = login.substr(colon + 1);
      parts.hasPassword = true;
    }
    rest.remove_prefix(at + 1);
  }
  const size_t slash = rest.find(separator);
  parts.host = rest.substr(0, slash);
  if (slash != std::string_view::npos) parts.path = rest.substr(slash);
  if (parts.path.size() >= 2 && parts.path[0] == separator && parts.path[1] == '~') {
    parts.path.erase(0, 2);
    if (!parts.path.empty() && parts.path[0] == separator) parts.path.erase(0, 1);
  }
  return parts;
}

}  // namespace zov::fs
