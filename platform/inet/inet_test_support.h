// Test support of the internet-layer tests and the HTTP object's: the Python
// HTTP test server (testdata/http_test_server.py) and lighttpd serving a
// folder over HTTPS with a certificate of the test CA, each started on a free
// loopback port and stopped by the destructor. Header only.
#pragma once

#include <unistd.h>

#include <fstream>
#include <string>

#include "platform/com/test_support.h"
#include "platform/net/net_test_support.h"

#ifndef ZOV_INET_TESTDATA
#error "ZOV_INET_TESTDATA names platform/inet/testdata"
#endif

namespace zov::inet::testing {

// The bytes of the server's /bytes/N body: i -> (i * 7 + 3) % 251.
inline std::string PatternBytes(size_t size) {
  std::string s(size, '\0');
  for (size_t i = 0; i < size; ++i) s[i] = static_cast<char>((i * 7 + 3) % 251);
  return s;
}

// The /nul body: 9000 letters a-z, with NUL bytes at 100 and 5000.
inline std::string LettersWithNuls() {
  std::string s(9000, '\0');
  for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<char>('a' + i % 26);
  s[100] = s[5000] = '\0';
  return s;
}

class HttpTestServer {
 public:
  HttpTestServer()
      : port_(net::testing::FreeLoopbackPort()),
        process_({"/usr/bin/python3", std::string(ZOV_INET_TESTDATA) + "/http_test_server.py", std::to_string(port_)},
                 dir_.File("server.out")) {
    ok_ = net::testing::WaitForPort(port_, 10000);
  }
  bool Ok() const { return ok_; }
  uint16_t Port() const { return port_; }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

 private:
  zov::testing::TempDir dir_;
  uint16_t port_;
  net::testing::ChildProcess process_;
  bool ok_ = false;
};

inline bool LighttpdInstalled() {
  return access("/usr/sbin/lighttpd", X_OK) == 0 && access("/usr/lib/lighttpd/mod_openssl.so", R_OK) == 0;
}

// lighttpd serving `root` over HTTPS with the test certificate `cert`
// ("server": localhost and 127.0.0.1; "wrong": wrong.example).
class LighttpdServer {
 public:
  LighttpdServer(const std::string& root, const std::string& cert = "server") : port_(net::testing::FreeLoopbackPort()) {
    const auto& certs = net::testing::TestCerts::Get();
    const std::string pem = dir_.File("server.pem");
    {
      std::ofstream out(pem);
      out << std::ifstream(certs.File(cert + ".pem")).rdbuf() << std::ifstream(certs.File(cert + ".key")).rdbuf();
    }
    std::ofstream(dir_.File("lighttpd.conf"))
        << "server.bind = \"127.0.0.1\"\n"
        << "server.port = " << port_ << "\n"
        << "server.document-root = \"" << root << "\"\n"
        << "server.modules = (\"mod_openssl\")\n"
        << "server.errorlog = \"" << dir_.File("error.log") << "\"\n"
        << "ssl.engine = \"enable\"\n"
        << "ssl.pemfile = \"" << pem << "\"\n";
    process_ = std::make_unique<net::testing::ChildProcess>(
        std::vector<std::string>{"/usr/sbin/lighttpd", "-D", "-f", dir_.File("lighttpd.conf")}, dir_.File("out.txt"));
    ok_ = net::testing::WaitForPort(port_, 10000);
  }
  bool Ok() const { return ok_; }
  std::string Url(const std::string& host, const std::string& path) const {
    return "https://" + host + ":" + std::to_string(port_) + path;
  }

 private:
  zov::testing::TempDir dir_;
  uint16_t port_;
  std::unique_ptr<net::testing::ChildProcess> process_;
  bool ok_ = false;
};

}  // namespace zov::inet::testing
