// The profiles of Wirrow's Simple MAPI provider: one file per profile,
// "<folder>/<name>.profile", with "key=value" lines (keys in any case,
// blanks around key and value ignored, lines starting with '#' skipped):
//
//   SMTPServer=mail.example.com     SMTPPort=587 (default 25)
//   SMTPSecureLogin=true            SMTPUserName=site12
//   POP3Server=mail.example.com     POP3Port=110 (default)
//   POP3UserName=site12             From=Site 12 <site12@example.com>
//
// No profile holds a password: the one given at logon serves both servers.
// The folder is $ZOV_MAPI_PROFILES, else $XDG_CONFIG_HOME/zov/mapi (with
// ~/.config for an unset XDG_CONFIG_HOME). An empty profile name means
// "default".
#pragma once

#include <string>

namespace zov {

struct MapiProfile {
  std::string smtpServer;
  int smtpPort = 25;
  bool smtpSecureLogin = false;
  std::string smtpUserName;
  std::string pop3Server;
  int pop3Port = 110;
  std::string pop3UserName;
  std::string from;
};

std::string MapiProfileFolder();

// Reads the named profile. False when the name is not a plain file name
// (a separator, or a leading '.') or the file cannot be read.
bool LoadMapiProfile(const std::string& name, MapiProfile& profile);

}  // namespace zov
