// Reading the MAPI provider's profile files.
#include "wirrow/mail/mapi_profile.h"

#include <stdlib.h>
#include <strings.h>

#include <fstream>

namespace zov {

namespace {

std::string Trim(const std::string& s) {
  const size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

int Port(const std::string& text, int fallback) {
  const int port = atoi(text.c_str());
  return port > 0 && port <= 65535 ? port : fallback;
}

bool Flag(const std::string& text) {
  return strcasecmp(text.c_str(), "true") == 0 || strcasecmp(text.c_str(), "yes") == 0 || atoi(text.c_str()) != 0;
}

}  // namespace

std::string MapiProfileFolder() {
  if (const char* dir = getenv("ZOV_MAPI_PROFILES"); dir && *dir) return dir;
  if (const char* config = getenv("XDG_CONFIG_HOME"); config && *config) return std::string(config) + "/zov/mapi";
  const char* home = getenv("HOME");
  return std::string(home && *home ? home : ".") + "/.config/zov/mapi";
}

bool LoadMapiProfile(const std::string& name, MapiProfile& profile) {
  const std::string file = name.empty() ? "default" : name;
  if (file[0] == '.' || file.find_first_of(std::string("/\\\0", 3)) != std::string::npos) return false;
  std::ifstream in(MapiProfileFolder() + "/" + file + ".profile");
  if (!in) return false;
  profile = MapiProfile();
  std::string line;
  while (std::getline(in, line)) {
    line = Trim(line);
    if (line.empty() || line[0] == '#') continue;
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = Trim(line.substr(0, eq));
    const std::string value = Trim(line.substr(eq + 1));
    auto is = [&](const char* k) { return strcasecmp(key.c_str(), k) == 0; };
    if (is("SMTPServer"))
      profile.smtpServer = value;
    else if (is("SMTPPort"))
      profile.smtpPort = Port(value, 25);
    else if (is("SMTPSecureLogin"))
      profile.smtpSecureLogin = Flag(value);
    else if (is("SMTPUserName"))
      profile.smtpUserName = value;
    else if (is("POP3Server"))
      profile.pop3Server = value;
    else if (is("POP3Port"))
      profile.pop3Port = Port(value, 110);
    else if (is("POP3UserName"))
      profile.pop3UserName = value;
    else if (is("From"))
      profile.from = value;
  }
  return true;
}

}  // namespace zov
