// SplitFtpUrl over the address forms the command line and the exports give.
#include "platform/fs/split_ftp_url.h"

#include <gtest/gtest.h>

namespace zov::fs {
namespace {

TEST(SplitFtpUrl, AddressFormsTakenApart) {
  struct Case {
    const char* address;
    char separator;
    const char* scheme;
    const char* user;
    const char* password;
    const char* host;
    const char* path;
    bool hasPassword;
  };
  const Case cases[] = {
      {"ftp://bob:s3cret@synch.example.com/~/SITE001/", '/', "ftp://", "bob", "s3cret", "synch.example.com", "SITE001/",
       true},
      {"ftp://synch.example.com/dir", '/', "ftp://", "", "", "synch.example.com", "/dir", false},
      {"ftp://bob@synch.example.com", '/', "ftp://", "bob", "", "synch.example.com", "", false},
      {"FTP://bob:@host/~", '/', "FTP://", "bob", "", "host", "", true},
      {"ftp://host/~dir", '/', "ftp://", "", "", "host", "dir", false},
      // Only the first "@" and the first ":" split; the rest belongs to the password.
      {"ftp://bob:a:b@c@host/x", '/', "ftp://", "bob", "a:b", "c@host", "/x", true},
      {"host\\share\\dir", '\\', "", "", "", "host", "\\share\\dir", false},
      {"", '/', "", "", "", "", "", false},
      {"ftp://", '/', "ftp://", "", "", "", "", false},
  };
  for (const Case& c : cases) {
    const FtpUrlParts p = SplitFtpUrl(c.address, c.separator);
    EXPECT_EQ(p.scheme, c.scheme) << c.address;
    EXPECT_EQ(p.user, c.user) << c.address;
    EXPECT_EQ(p.password, c.password) << c.address;
    EXPECT_EQ(p.host, c.host) << c.address;
    EXPECT_EQ(p.path, c.path) << c.address;
    EXPECT_EQ(p.hasPassword, c.hasPassword) << c.address;
  }
}

}  // namespace
}  // namespace zov::fs
