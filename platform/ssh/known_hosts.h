// The servers' host keys kept in an OpenSSH known-hosts file, so that
// `ssh-keyscan` or one `ssh` login can fill it, and the SHA-256 fingerprints
// that messages show ("SHA256:" and the unpadded base64 of the digest, as
// OpenSSH writes them).
//
//   std::string file = zov::ssh::KnownHostsFile();        // $ZOV_SSH_KNOWN_HOSTS or ~/.ssh/known_hosts
//   std::string name = zov::ssh::KnownHostsName("127.0.0.1", 2222);   // "[127.0.0.1]:2222"
//   for (const KeptHostKey& k : KeptHostKeys(file, name)) show(k.fingerprint);
#pragma once

#include <cstdint>
#include <string>
#include <vector>

typedef struct ssh_key_struct* ssh_key;

namespace zov::ssh {

// What a connection found out about the server's host key before it logs in.
struct HostKeyCheck {
  enum class State {
    kKnown,    // the file keeps this very key for the server
    kChanged,  // the file keeps another key for the server
    kUnknown,  // the file keeps no key for the server (or does not exist)
    kError,    // the file could not be read
  };
  State state = State::kUnknown;
  std::string name;             // "[host]:port", or host for port 22
  std::string fingerprint;      // the server's key, "SHA256:..."
  std::string keyType;          // e.g. "ssh-ed25519"
  std::string keptFingerprint;  // kChanged: a key the file keeps
  std::string keptKeyType;
  std::string knownHostsFile;
};

// $ZOV_SSH_KNOWN_HOSTS when set, else ~/.ssh/known_hosts of the user
// ($HOME, or the password database's home).
std::string KnownHostsFile();

// The name a known-hosts line gives the server: "[host]:port", or the host
// alone for port 22.
std::string KnownHostsName(const std::string& host, uint16_t port);

// "SHA256:" and the unpadded base64 of the key's SHA-256 digest.
std::string Fingerprint(ssh_key key);

struct KeptHostKey {
  std::string fingerprint;
  std::string keyType;
};

// The keys that the known-hosts `file` keeps for `name` (hashed names and
// patterns included), in file order; none when the file cannot be read.
std::vector<KeptHostKey> KeptHostKeys(const std::string& file, const std::string& name);

}  // namespace zov::ssh
