// The internet layer without FTP servers (those are the WinInet FTP object's
// tests): the error table, the connected state from routing tables, and
// HTTP against the Python test server (statuses, redirects, NUL bytes, a
// body cut short, connections kept, time-outs, proxies from the
// environment) and HTTPS against lighttpd (the test CA trusted through
// SSL_CERT_FILE, an unknown CA and a wrong name refused).
#include <curl/curl.h>
#include <gtest/gtest.h>

#include "platform/com/server_test_support.h"
#include "platform/inet/inet.h"
#include "platform/inet/inet_common.h"
#include "platform/inet/inet_test_support.h"

namespace zov::inet {
namespace {

using net::testing::ScopedEnv;
using net::testing::TestCerts;
using testing::HttpTestServer;
using testing::LighttpdServer;
using testing::PatternBytes;

TEST(InetErrors, OneTableFromLibcurlCodes) {
  const std::pair<CURLcode, uint32_t> cases[] = {
      {CURLE_OK, 0},
      {CURLE_COULDNT_RESOLVE_HOST, kErrNameNotResolved},
      {CURLE_COULDNT_CONNECT, kErrCannotConnect},
      {CURLE_LOGIN_DENIED, kErrLoginFailure},
      {CURLE_QUOTE_ERROR, kErrExtendedError},
      {CURLE_REMOTE_FILE_NOT_FOUND, kErrExtendedError},
      {CURLE_OPERATION_TIMEDOUT, kErrTimeout},
      {CURLE_PARTIAL_FILE, kErrConnectionAborted},
      {CURLE_PEER_FAILED_VERIFICATION, kErrSecurityError},
      {CURLE_SSL_CONNECT_ERROR, kErrSecureChannelError},
      {CURLE_UNSUPPORTED_PROTOCOL, kErrUnrecognizedScheme},
      {CURLE_URL_MALFORMAT, kErrInvalidUrl},
      {CURLE_BAD_FUNCTION_ARGUMENT, kErrInternalError},
  };
  for (const auto& [code, number] : cases) EXPECT_EQ(InetErrorNumber(code), number) << code;
}

TEST(InetUrls, MadeFromTheirParts) {
  std::string url;
  EXPECT_EQ(BuildUrl("ftp", "127.0.0.1", 21, "/a b/c%d#e?f", &url), 0u);
  EXPECT_EQ(url, "ftp://127.0.0.1:21/a%20b/c%25d%23e%3ff");
  EXPECT_EQ(BuildUrl("ftp", "::1", 2121, "//abs/x", &url), 0u);
  EXPECT_EQ(url, "ftp://[::1]:2121//abs/x");
  for (const char* host : {"", "a b", "x/y", "host;x", "a\r\nb"}) EXPECT_EQ(BuildUrl("ftp", host, 21, "/", &url), kErrNameNotResolved) << host;
  EXPECT_TRUE(HasLineBreak(std::string("a\0b", 3)));
  EXPECT_TRUE(HasLineBreak("a\rb"));
  EXPECT_FALSE(HasLineBreak("a b\t"));
}

class ConnectedStateFiles : public ::testing::Test {
 protected:
  NetworkPaths Paths(const std::string& v4, const std::string& v6, const std::string& pppType = "512") {
    std::ofstream(dir_.File("route")) << "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
                                      << v4;
    std::ofstream(dir_.File("ipv6_route")) << v6;
    std::filesystem::create_directories(dir_.File("net/ppp0"));
    std::filesystem::create_directories(dir_.File("net/eth0"));
    std::ofstream(dir_.File("net/ppp0/type")) << pppType << "\n";
    std::ofstream(dir_.File("net/eth0/type")) << "1\n";
    return {dir_.File("route"), dir_.File("ipv6_route"), dir_.File("net")};
  }
  zov::testing::TempDir dir_;
};

TEST_F(ConnectedStateFiles, DefaultRoutesDecide) {
  const std::string lan4 = "eth0\t00000000\t010200C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n";
  const std::string net4 = "eth0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n";
  const std::string ppp4 = "ppp0\t00000000\t00000000\t0001\t0\t0\t0\t00000000\t0\t0\t0\n";
  const std::string down4 = "eth0\t00000000\t010200C0\t0002\t0\t0\t0\t00000000\t0\t0\t0\n";
  const std::string lo6 = std::string(32, '0') + " 00 " + std::string(32, '0') + " 00 " + std::string(32, '0') +
                          " ffffffff 00000001 00000000 00200200       lo\n";
  const std::string eth6 = std::string(32, '0') + " 00 " + std::string(32, '0') + " 00 fd000000000000000000000000000001" +
                           " 00000400 00000002 00000000 00000003     eth0\n";
  struct Case {
    std::string v4, v6;
    bool connected;
    uint32_t flags;
  } cases[] = {
      {lan4 + net4, "", true, kConnectionLan},
      {net4, "", false, 0},
      {ppp4, "", true, kConnectionModem},
      {down4, lo6, false, 0},
      {"", eth6, true, kConnectionLan},
      {"", "", false, 0},
      {"eth0\tzz\n", "junk\n", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.v4 + c.v6);
    uint32_t flags = 99;
    EXPECT_EQ(GetConnectedState(&flags, Paths(c.v4, c.v6)), c.connected);
    EXPECT_EQ(flags, c.flags);
  }
  // An interface whose type cannot be read counts as dial-up by its name.
  uint32_t flags = 0;
  NetworkPaths p = Paths(ppp4, "");
  p.interfaces = dir_.File("missing");
  EXPECT_TRUE(GetConnectedState(&flags, p));
  EXPECT_EQ(flags, kConnectionModem);
  // Missing tables: offline.
  EXPECT_FALSE(GetConnectedState(&flags, {dir_.File("x"), dir_.File("y"), dir_.File("z")}));
}

class HttpLayer : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { server_ = new HttpTestServer; }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(server_->Ok()); }
  // The whole body, read in pieces of `piece` bytes.
  static bool ReadAll(HttpRequest& r, std::string* body, size_t piece = 4096) {
    std::string buffer(piece, '\0');
    body->clear();
    for (;;) {
      size_t n = 0;
      if (!r.Read(buffer.data(), buffer.size(), &n)) return false;
      if (n == 0) return true;
      body->append(buffer.data(), n);
    }
  }

  static HttpTestServer* server_;
  ScopedEnv noProxy_[6] = {{"http_proxy", nullptr}, {"https_proxy", nullptr}, {"HTTPS_PROXY", nullptr},
                           {"all_proxy", nullptr},  {"ALL_PROXY", nullptr},   {"no_proxy", nullptr}};
  ScopedEnv timeout_{"ZOV_NET_TIMEOUT", "10"};
};
HttpTestServer* HttpLayer::server_ = nullptr;

TEST_F(HttpLayer, StatusesAndBodies) {
  HttpSession session("Test-Agent");
  struct Case {
    std::string path;
    int status;
    std::string body;
  } cases[] = {
      {"/text", 200, "Hello from the test server\n"},
      {"/bytes/0", 200, ""},
      {"/bytes/70000", 200, PatternBytes(70000)},
      {"/nul", 200, testing::LettersWithNuls()},
      {"/status/204", 204, ""},
      {"/status/206", 206, "status 206"},
      {"/status/500", 500, "status 500"},
      {"/nothing", 404, "not here"},
      {"/redirect", 200, "Hello from the test server\n"},
      {"/redirect-twice", 200, "Hello from the test server\n"},
      {"/moved-nowhere", 301, "no location"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    uint32_t error = 99;
    auto r = session.OpenUrl(server_->Url(c.path), &error);
    ASSERT_TRUE(r);
    EXPECT_EQ(error, 0u);
    EXPECT_EQ(r->Status(), c.status);
    EXPECT_TRUE(r->WaitForData());
    std::string body;
    ASSERT_TRUE(ReadAll(*r, &body, c.path == "/nul" ? 4096 : 1000)) << r->LastErrorDetail();
    EXPECT_TRUE(body == c.body) << body.size();
    size_t n = 5;
    char b;
    EXPECT_TRUE(r->Read(&b, 1, &n));  // the end stays the end
    EXPECT_EQ(n, 0u);
  }
  // Too many redirects: the last status, and the failure when reading.
  uint32_t error = 0;
  auto loop = session.OpenUrl(server_->Url("/loop"), &error);
  ASSERT_TRUE(loop);
  EXPECT_EQ(loop->Status(), 302);
  EXPECT_EQ(error, kErrInvalidServerResponse);
}

TEST_F(HttpLayer, PiecesAreFullUntilTheEnd) {
  HttpSession session("Test-Agent");
  uint32_t error = 0;
  auto r = session.OpenUrl(server_->Url("/bytes/100000"), &error);
  ASSERT_TRUE(r);
  std::vector<size_t> sizes;
  std::string body, buffer(4096, '\0');
  for (size_t n = 1; n > 0;) {
    ASSERT_TRUE(r->Read(buffer.data(), buffer.size(), &n));
    sizes.push_back(n);
    body.append(buffer.data(), n);
  }
  EXPECT_TRUE(body == PatternBytes(100000));
  ASSERT_EQ(sizes.size(), 26u);  // 24 full pieces, the rest, the end
  for (size_t i = 0; i < 24; ++i) EXPECT_EQ(sizes[i], 4096u);
  EXPECT_EQ(sizes[24], 100000u - 24 * 4096);
}

TEST_F(HttpLayer, ABodyCutShortIsAFailure) {
  HttpSession session("Test-Agent");
  uint32_t error = 0;
  auto r = session.OpenUrl(server_->Url("/cut"), &error);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->Status(), 200);
  std::string body;
  EXPECT_FALSE(ReadAll(*r, &body));
  EXPECT_TRUE(body == PatternBytes(1000));  // what came before the break
  EXPECT_EQ(r->LastError(), kErrConnectionAborted);
  EXPECT_FALSE(r->LastErrorDetail().empty());
}

TEST_F(HttpLayer, ConnectionsAreKeptWithinASession) {
  HttpSession session("Test-Agent");
  std::string first, second;
  uint32_t error = 0;
  {
    auto r = session.OpenUrl(server_->Url("/port"), &error);
    ASSERT_TRUE(r && ReadAll(*r, &first));
  }
  {
    auto r = session.OpenUrl(server_->Url("/port"), &error);
    ASSERT_TRUE(r && ReadAll(*r, &second));
  }
  EXPECT_EQ(first, second);  // the same client port: one connection
  HttpSession other("Test-Agent");
  auto r = other.OpenUrl(server_->Url("/port"), &error);
  std::string third;
  ASSERT_TRUE(r && ReadAll(*r, &third));
  EXPECT_NE(third, first);
}

TEST_F(HttpLayer, UnreachableRefusedAndSilentServers) {
  HttpSession session("Test-Agent");
  uint32_t error = 0;
  auto dead = session.OpenUrl("http://127.0.0.1:" + std::to_string(net::testing::FreeLoopbackPort()) + "/", &error);
  ASSERT_TRUE(dead);
  EXPECT_EQ(dead->Status(), 0);
  EXPECT_EQ(error, kErrCannotConnect);
  std::string body;
  EXPECT_FALSE(ReadAll(*dead, &body));

  auto scheme = session.OpenUrl("gopher://127.0.0.1/", &error);
  ASSERT_TRUE(scheme);
  EXPECT_EQ(scheme->Status(), 0);
  EXPECT_EQ(error, kErrUnrecognizedScheme);
  auto bad = session.OpenUrl("http://[::1/", &error);
  ASSERT_TRUE(bad);
  EXPECT_EQ(bad->Status(), 0);
  EXPECT_EQ(error, kErrInvalidUrl);

  // A server that takes the request and never answers.
  net::testing::LoopbackServer silent([](net::Socket& s) {
    char buf[1024];
    s.Receive(buf, sizeof buf);
    usleep(1500 * 1000);
  });
  ScopedEnv quick("ZOV_NET_TIMEOUT", "1");
  auto slow = session.OpenUrl("http://127.0.0.1:" + std::to_string(silent.Port()) + "/", &error);
  ASSERT_TRUE(slow);
  EXPECT_EQ(slow->Status(), 0);
  EXPECT_EQ(error, kErrTimeout);
}

TEST_F(HttpLayer, ProxiesComeFromTheEnvironment) {
  const std::string deadProxy = "http://127.0.0.1:" + std::to_string(net::testing::FreeLoopbackPort());
  ScopedEnv proxy("http_proxy", deadProxy);
  uint32_t error = 0;
  {
    HttpSession session("Test-Agent");
    auto r = session.OpenUrl(server_->Url("/text"), &error);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->Status(), 0);
    EXPECT_EQ(error, kErrCannotConnect);
  }
  ScopedEnv bypass("no_proxy", "127.0.0.1");
  HttpSession session("Test-Agent");
  auto r = session.OpenUrl(server_->Url("/text"), &error);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->Status(), 200);
}

TEST_F(HttpLayer, HttpsVerifiesThePeerAndItsName) {
  ZOV_NEED_SERVER(testing::LighttpdInstalled(), "lighttpd with mod_openssl is not installed (scripts/setup)");
  ASSERT_TRUE(TestCerts::Get().Ok());
  zov::testing::TempDir root;
  std::ofstream(root.File("index.txt")) << "secure body\n";
  LighttpdServer good(root.path());
  LighttpdServer wrong(root.path(), "wrong");
  ASSERT_TRUE(good.Ok() && wrong.Ok());
  struct Case {
    const LighttpdServer* server;
    const char* host;
    const char* trust;
    int status;
    uint32_t error;
  } cases[] = {
      {&good, "localhost", "ca.pem", 200, 0},
      {&good, "127.0.0.1", "ca.pem", 200, 0},
      {&good, "localhost", "other-ca.pem", 0, kErrSecurityError},
      {&wrong, "localhost", "ca.pem", 0, kErrSecurityError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.host) + " " + c.trust);
    ScopedEnv trust("SSL_CERT_FILE", TestCerts::Get().File(c.trust));
    HttpSession session("Test-Agent");
    uint32_t error = 99;
    auto r = session.OpenUrl(c.server->Url(c.host, "/index.txt"), &error);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->Status(), c.status);
    EXPECT_EQ(error, c.error) << r->LastErrorDetail();
    std::string body;
    if (c.status == 200) {
      ASSERT_TRUE(ReadAll(*r, &body));
      EXPECT_EQ(body, "secure body\n");
    }
  }
}

}  // namespace
}  // namespace zov::inet
