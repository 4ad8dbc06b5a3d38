// The program folder and "quorvane.conf".
#include "quorvane/engine/installation.h"

#include <errno.h>
#include <stdlib.h>
#include <sys/stat.h>

#include "quorvane/engine/settings_file.h"
#include "quorvane/engine/text_utilities.h"
#include "quorvane/filesystem/file_info.h"

namespace zov::quorvane {

namespace {

class InstallationBuilder : public Settings::Builder {
 public:
  explicit InstallationBuilder(InstallationSettings* settings) : settings_(settings) {}
  void Section(const std::string&) override {}
  void Value(const std::string& key, const std::string& value) override {
    struct Key {
      const char* name;
      std::string InstallationSettings::*field;
    };
    static const Key kKeys[] = {
        {"CipherPassPhrase", &InstallationSettings::cipherPassPhrase},
        {"DefaultServers", &InstallationSettings::defaultServers},
        {"SetupDefaultUserName", &InstallationSettings::setupDefaultUserName},
        {"SetupDefaultPassword", &InstallationSettings::setupDefaultPassword},
        {"WhatsMyIPPage", &InstallationSettings::whatsMyIpPage},
        {"HostedServicePage", &InstallationSettings::hostedServicePage},
    };
    for (const Key& k : kKeys)
      if (EqualsIgnoringCase(key, k.name)) settings_->*k.field = value;
  }

 private:
  InstallationSettings* settings_;
};

}  // namespace

bool MakeFolders(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode) || (errno = ENOTDIR, false);
  for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    const std::string parent = path.substr(0, slash);
    if (mkdir(parent.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  return mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

std::vector<std::string> InstallationSettings::DefaultServerList() const {
  std::vector<std::string> hosts;
  size_t from = 0;
  while (from <= defaultServers.size()) {
    size_t end = defaultServers.find(';', from);
    if (end == std::string::npos) end = defaultServers.size();
    std::string host = TrimWhite(std::string_view(defaultServers).substr(from, end - from));
    if (!host.empty()) hosts.push_back(host);
    from = end + 1;
  }
  return hosts;
}

std::string ResolveProgramFolder(std::string* error) {
  std::string folder;
  const char* own = getenv("ZOV_QUORVANE_DIR");
  const char* data = getenv("XDG_DATA_HOME");
  const char* home = getenv("HOME");
  if (own && *own)
    folder = own;
  else if (data && *data == '/')
    folder = std::string(data) + "/quorvane";
  else
    folder = std::string(home && *home ? home : "") + "/.local/share/quorvane";
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  if (!MakeFolders(folder) && error) *error = GetSystemErrorText(errno);
  return folder + "/";
}

InstallationSettings LoadInstallationSettings(const std::string& programFolder) {
  InstallationSettings settings;
  Settings::FileReader reader(programFolder + "quorvane.conf");
  InstallationBuilder builder(&settings);
  if (reader.Open()) reader.Read(builder);
  // The password is enciphered under the pass phrase the same file may set.
  if (!settings.setupDefaultPassword.empty())
    settings.setupDefaultPassword = CryptSetup(settings.cipherPassPhrase).Decrypt(settings.setupDefaultPassword);
  return settings;
}

}  // namespace zov::quorvane
