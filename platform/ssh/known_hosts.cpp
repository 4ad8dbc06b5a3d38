// The known-hosts file and fingerprints.
#include "platform/ssh/known_hosts.h"

#include <libssh/libssh.h>
#include <pwd.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>

namespace zov::ssh {

std::string KnownHostsFile() {
  if (const char* file = getenv("ZOV_SSH_KNOWN_HOSTS"); file && *file) return file;
  std::string home;
  if (const char* h = getenv("HOME"); h && *h) {
    home = h;
  } else if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) {
    home = pw->pw_dir;
  }
  return home + "/.ssh/known_hosts";
}

std::string KnownHostsName(const std::string& host, uint16_t port) {
  if (port == 22) return host;
  return "[" + host + "]:" + std::to_string(port);
}

std::string Fingerprint(ssh_key key) {
  unsigned char* hash = nullptr;
  size_t length = 0;
  if (!key || ssh_get_publickey_hash(key, SSH_PUBLICKEY_HASH_SHA256, &hash, &length) != SSH_OK) return {};
  char* text = ssh_get_fingerprint_hash(SSH_PUBLICKEY_HASH_SHA256, hash, length);
  ssh_clean_pubkey_hash(&hash);
  std::string result = text ? text : "";
  ssh_string_free_char(text);
  return result;
}

std::vector<KeptHostKey> KeptHostKeys(const std::string& file, const std::string& name) {
  std::vector<KeptHostKey> kept;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '#' || line[start] == '@') continue;
    ssh_knownhosts_entry* entry = nullptr;
    if (ssh_known_hosts_parse_line(name.c_str(), line.c_str() + start, &entry) == SSH_OK && entry) {
      if (entry->publickey) {
        const char* type = ssh_key_type_to_char(ssh_key_type(entry->publickey));
        kept.push_back({Fingerprint(entry->publickey), type ? type : ""});
      }
    }
    ssh_knownhosts_entry_free(entry);
  }
  return kept;
}

}  // namespace zov::ssh
