// An ftp:// address taken apart into scheme, user, password, host and path,
// as the program's command line and Ledgrin's ftp:// export give them.
//
//   zov::fs::FtpUrlParts p = zov::fs::SplitFtpUrl("ftp://bob:pw@host/~/SITE001/", '/');
//   // p.scheme "ftp://", p.user "bob", p.password "pw", p.host "host", p.path "SITE001/"
#pragma once

#include <string>
#include <string_view>

namespace zov::fs {

struct FtpUrlParts {
  std::string scheme;        // up to and including "://"; empty when there is none
  std::string user;          // before the first "@", up to its first ":"
  std::string password;      // between that ":" and the "@"
  std::string host;          // up to the first separator
  std::string path;          // from that separator on; "~" after it means the home folder
  bool hasPassword = false;  // the user part held a ":"
};

// Splits an address at the first "://", the first "@" after it (user and
// password, split at their first ":") and the first separator after that
// (host and path). A path that starts with separator + "~" loses those two
// characters and one separator more, so "/~/dir/" gives "dir/".
FtpUrlParts SplitFtpUrl(std::string_view address, char separator);

}  // namespace zov::fs
