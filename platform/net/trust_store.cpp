// The default trust store's paths, as OpenSSL's default verify paths take them.
#include "platform/net/trust_store.h"

#include <openssl/x509.h>
#include <stdlib.h>
#include <sys/stat.h>

namespace zov::net {

namespace {

std::string FromEnvironment(const char* variable, const char* fallback) {
  const char* value = getenv(variable);
  return value && *value ? value : (fallback ? fallback : "");
}

bool Exists(const std::string& path, bool folder) {
  struct stat st {};
  return !path.empty() && stat(path.c_str(), &st) == 0 && (folder ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode));
}

}  // namespace

TrustStore DefaultTrustStore() {
  TrustStore trust;
  trust.file = FromEnvironment(X509_get_default_cert_file_env(), X509_get_default_cert_file());
  trust.dir = FromEnvironment(X509_get_default_cert_dir_env(), X509_get_default_cert_dir());
  if (!Exists(trust.file, false)) trust.file.clear();
  if (!Exists(trust.dir, true)) trust.dir.clear();
  return trust;
}

}  // namespace zov::net
