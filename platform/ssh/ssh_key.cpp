// SSH key pairs: generation, the private key file, the public key line.
#include "platform/ssh/ssh_key.h"

#include <errno.h>
#include <fcntl.h>
#include <libssh/libssh.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/fs/new_file.h"
#include "platform/fs/temp_file.h"

namespace zov::ssh {

namespace {

std::string ErrnoText(int number) {
  char buffer[256];
  return strerror_r(number, buffer, sizeof buffer);
}

// Wipes a secret the library handed back before freeing it.
void FreeSecretString(char* text) {
  if (!text) return;
  explicit_bzero(text, strlen(text));
  ssh_string_free_char(text);
}

// Answers the library's request for a pass phrase when none was given, so
// that an encrypted key never makes the crypto library prompt on a terminal.
int NoPassphrase(const char*, char*, size_t, int, int, void*) { return -1; }

}  // namespace

bool WriteFileReplacing(const std::string& path, const std::string& content, unsigned mode, std::string* error) {
  auto fail = [&](int number) {
    *error = "Unable to write " + path + ": " + ErrnoText(number);
    return false;
  };
  if (path.empty()) return fail(ENOENT);
  fs::ReplacementFile out(path, static_cast<mode_t>(mode));
  if (out.fd() < 0) return fail(errno);
  if (!fs::WriteAllBytes(out.fd(), content.data(), content.size())) return fail(errno);
  // On disk before the rename: a key file is never left half written.
  const int number = out.Commit(true);
  return number == 0 || fail(number);
}

SshKey::~SshKey() { ssh_key_free(key_); }

std::unique_ptr<SshKey> SshKey::GenerateEcdsaP521(std::string* error) {
  ssh_key key = nullptr;
  if (ssh_pki_generate(SSH_KEYTYPE_ECDSA_P521, 521, &key) != SSH_OK || !key) {
    *error = "Unable to generate an ECDSA P-521 key pair.";
    return nullptr;
  }
  return std::unique_ptr<SshKey>(new SshKey(key));
}

std::unique_ptr<SshKey> SshKey::LoadPrivate(const std::string& path, const std::string& passphrase,
                                            std::string* error) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) {
    *error = "Unable to read the private key file " + path + ": " + ErrnoText(errno);
    return nullptr;
  }
  if (!S_ISREG(st.st_mode)) {
    *error = "Unable to read the private key file " + path + ": not a file";
    return nullptr;
  }
  ssh_key key = nullptr;
  int rc = ssh_pki_import_privkey_file(path.c_str(), passphrase.empty() ? nullptr : passphrase.c_str(),
                                       NoPassphrase, nullptr, &key);
  if (rc != SSH_OK || !key || !ssh_key_is_private(key)) {
    ssh_key_free(key);
    *error = "The file " + path + " holds no private key that the pass phrase opens.";
    return nullptr;
  }
  return std::unique_ptr<SshKey>(new SshKey(key));
}

bool SshKey::SavePrivate(const std::string& path, const std::string& passphrase, std::string* error) const {
  char* text = nullptr;
  if (ssh_pki_export_privkey_base64(key_, passphrase.empty() ? nullptr : passphrase.c_str(), nullptr, nullptr,
                                    &text) != SSH_OK ||
      !text) {
    FreeSecretString(text);
    *error = "Unable to export the private key.";
    return false;
  }
  std::string content(text);
  FreeSecretString(text);
  if (content.empty() || content.back() != '\n') content += '\n';
  bool ok = WriteFileReplacing(path, content, 0600, error);
  explicit_bzero(content.data(), content.size());
  return ok;
}

std::string SshKey::TypeName() const {
  const char* name = ssh_key_type_to_char(ssh_key_type(key_));
  return name ? name : "";
}

std::string SshKey::PublicKeyText() const {
  char* b64 = nullptr;
  if (ssh_pki_export_pubkey_base64(key_, &b64) != SSH_OK || !b64) return {};
  std::string line = TypeName() + " " + b64;
  ssh_string_free_char(b64);
  return line;
}

}  // namespace zov::ssh
