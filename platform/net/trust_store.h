// The trust store of every TLS connection: OpenSSL's default verify paths,
// which honour SSL_CERT_FILE and SSL_CERT_DIR. The TLS channel loads it
// itself; a library that does not read those variables (libcurl) is handed
// the paths from here.
//
//   zov::net::TrustStore trust = zov::net::DefaultTrustStore();
//   if (!trust.file.empty()) use_ca_file(trust.file);
#pragma once

#include <string>

namespace zov::net {

struct TrustStore {
  std::string file;  // a PEM bundle; empty when it does not exist
  std::string dir;   // a hashed certificate folder; empty when it does not exist
};

// $SSL_CERT_FILE (else OpenSSL's default file) and $SSL_CERT_DIR (else its
// default folder), each only when it exists. Read at each call.
TrustStore DefaultTrustStore();

}  // namespace zov::net
