// SSH key pairs over libssh: an ECDSA P-521 pair made here, the private key
// saved protected by a pass phrase and loaded again, and the public key as
// the one line that an authorised-keys file takes.
//
//   std::string error;
//   auto key = zov::ssh::SshKey::GenerateEcdsaP521(&error);
//   if (!key || !key->SavePrivate("/site/id_ecdsa", passphrase, &error)) report(error);
//   std::string line = key->PublicKeyText();     // "ecdsa-sha2-nistp521 AAAA..."
//   auto loaded = zov::ssh::SshKey::LoadPrivate("/site/id_ecdsa", passphrase, &error);
//
// Files are written whole or not at all: the key goes to a new file beside
// the target, which then replaces it. A private key file is created 0600 and
// a public key file 0644, whatever the process's umask and whatever mode an
// earlier file had. Error texts name files, never a pass phrase.
#pragma once

#include <memory>
#include <string>

typedef struct ssh_key_struct* ssh_key;

namespace zov::ssh {

class SshKey {
 public:
  ~SshKey();
  SshKey(const SshKey&) = delete;
  SshKey& operator=(const SshKey&) = delete;

  // A new ECDSA key pair on the NIST P-521 curve; null with *error set when
  // the library cannot make one.
  static std::unique_ptr<SshKey> GenerateEcdsaP521(std::string* error);
  // The private key of `path`, opened with `passphrase` (empty: none). Null
  // with *error when the file cannot be read, holds no private key, or the
  // pass phrase does not open it.
  static std::unique_ptr<SshKey> LoadPrivate(const std::string& path, const std::string& passphrase,
                                             std::string* error);

  // Writes the private key to `path` (mode 0600), encrypted with
  // `passphrase` when it is not empty. False with *error when the file
  // cannot be written; an earlier file at `path` is then left as it was.
  bool SavePrivate(const std::string& path, const std::string& passphrase, std::string* error) const;
  // The public key as "<type> <base64>", e.g. "ecdsa-sha2-nistp521 AAAA...".
  std::string PublicKeyText() const;
  // The key's type name, e.g. "ecdsa-sha2-nistp521".
  std::string TypeName() const;

  ssh_key Get() const { return key_; }

 private:
  explicit SshKey(ssh_key key) : key_(key) {}
  ssh_key key_;
};

// Writes `content` to `path` with `mode` (exactly), through a new file in
// the same folder that replaces `path` once it is complete. False with
// *error ("Unable to write PATH: reason") otherwise.
bool WriteFileReplacing(const std::string& path, const std::string& content, unsigned mode, std::string* error);

}  // namespace zov::ssh
