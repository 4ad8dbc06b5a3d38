// The TLS channel against OpenSSL servers on loopback: a test server with
// memory buffers (so it can put application data in the segment of its last
// handshake message, or answer with garbage), and openssl s_server for a
// client-certificate request. The certificate check is a table over the
// certificates of make_test_certs.sh.
#include "platform/net/tls_channel.h"

#include <gtest/gtest.h>
#include <openssl/err.h>
#include <openssl/ssl.h>

#include <fstream>
#include <sstream>

#include "platform/net/line_protocol.h"
#include "platform/net/net_test_support.h"

namespace zov::net {
namespace {

using testing::ChildProcess;
using testing::LoopbackServer;
using testing::ScopedEnv;
using testing::TestCerts;

std::string Cert(const std::string& name) { return TestCerts::Get().File(name); }

struct ServerOptions {
  std::string cert = "server";
  int maxVersion = 0;          // e.g. TLS1_2_VERSION
  std::string greeting;        // sent with the last handshake message
  bool garbage = false;        // answers the ClientHello with plain text
  bool closeInHandshake = false;
};

// A TLS server over memory buffers: every flight goes out in one send, and
// after the handshake it answers each line "X" with "OK X" until "QUIT".
void ServeTls(Socket& s, const ServerOptions& o, SSL_CTX* shared = nullptr) {
  SSL_CTX* ctx = shared;
  if (!ctx) {
    ctx = SSL_CTX_new(TLS_server_method());
    SSL_CTX_use_certificate_chain_file(ctx, Cert(o.cert + ".pem").c_str());
    SSL_CTX_use_PrivateKey_file(ctx, Cert(o.cert + ".key").c_str(), SSL_FILETYPE_PEM);
    if (o.maxVersion) SSL_CTX_set_max_proto_version(ctx, o.maxVersion);
  }
  SSL* ssl = SSL_new(ctx);
  BIO* in = BIO_new(BIO_s_mem());
  BIO* out = BIO_new(BIO_s_mem());
  BIO_set_mem_eof_return(in, -1);
  SSL_set_bio(ssl, in, out);
  SSL_set_accept_state(ssl);
  auto pump = [&] {
    char* p;
    long n = BIO_get_mem_data(out, &p);
    if (n > 0) s.SendAll(p, n);
    (void)BIO_reset(out);
  };
  char buf[65536];
  auto receive = [&] {
    ssize_t n = s.Receive(buf, sizeof buf);
    if (n <= 0) return false;
    BIO_write(in, buf, static_cast<int>(n));
    return true;
  };
  bool ok = receive();
  if (ok && o.garbage) {
    testing::SendText(s, "220 this is no TLS server\r\n");
    ok = false;
  }
  if (ok && o.closeInHandshake) ok = false;
  while (ok) {
    int r = SSL_do_handshake(ssl);
    if (r == 1) {
      if (!o.greeting.empty()) SSL_write(ssl, o.greeting.data(), static_cast<int>(o.greeting.size()));
      pump();  // the last handshake message and the greeting in one segment
      break;
    }
    pump();
    if (SSL_get_error(ssl, r) != SSL_ERROR_WANT_READ || !receive()) ok = false;
  }
  std::string pending;
  while (ok) {
    char plain[4096];
    size_t got = 0;
    while (SSL_read_ex(ssl, plain, sizeof plain, &got) == 1) pending.append(plain, got);
    pump();
    size_t nl;
    while ((nl = pending.find('\n')) != std::string::npos) {
      std::string line = pending.substr(0, nl);
      pending.erase(0, nl + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line == "QUIT") {
        SSL_shutdown(ssl);
        pump();
        ok = false;
        break;
      }
      std::string answer = "OK " + line + "\r\n";
      SSL_write(ssl, answer.data(), static_cast<int>(answer.size()));
      pump();
    }
    if (ok && !receive()) ok = false;
  }
  SSL_free(ssl);
  if (!shared) SSL_CTX_free(ctx);
  ERR_clear_error();
}

class TlsChannelTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(TestCerts::Get().Ok()); }
  ScopedEnv caFile_{"SSL_CERT_FILE", Cert("ca.pem")};
  ScopedEnv timeout_{"ZOV_NET_TIMEOUT", "10"};
};

TEST_F(TlsChannelTest, DataThatCameWithTheLastHandshakeMessageIsReadFirst) {
  ServerOptions o;
  o.maxVersion = TLS1_2_VERSION;  // the server's Finished is its last handshake message
  o.greeting = "220 ready\r\n";
  LoopbackServer server([&](Socket& s) { ServeTls(s, o); });
  StreamConnection c;
  ASSERT_TRUE(c.socket().Connect("127.0.0.1", server.Port()));
  TlsChannel tls;
  ASSERT_TRUE(tls.LoadSecurityInterface());
  ASSERT_EQ(tls.AcquireClientCredentials(nullptr), SEC_E_OK);
  EXPECT_EQ(tls.GetRecordSize(), 16400u);
  ASSERT_EQ(tls.PerformHandshake(c.socket(), "localhost"), SEC_E_OK) << tls.LastErrorText();
  EXPECT_GT(tls.GetRecordSize(), kTlsMaxMessage);
  EXPECT_EQ(tls.CheckServerCertificate("localhost", 0), SEC_E_OK) << tls.LastErrorText();
  EXPECT_TRUE(tls.HasBufferedInput());
  c.SetTls(&tls);
  c.SetReceiveSize(tls.GetRecordSize());
  std::string line;
  ASSERT_EQ(c.ReadLine(line), LineStatus::kLine);
  EXPECT_EQ(line, "220 ready");

  // Two commands in one record, then one command over several records.
  ASSERT_TRUE(c.SendLine("A\r\nB"));
  ASSERT_EQ(c.ReadLine(line), LineStatus::kLine);
  EXPECT_EQ(line, "OK A");
  ASSERT_EQ(c.ReadLine(line), LineStatus::kLine);
  EXPECT_EQ(line, "OK B");
  std::string big(3 * kTlsMaxMessage, 'z');
  ASSERT_TRUE(c.SendLine(big));
  ASSERT_EQ(c.ReadLine(line), LineStatus::kLine);
  EXPECT_EQ(line, "OK " + big);

  // The server's close notify ends the stream.
  ASSERT_TRUE(c.SendLine("QUIT"));
  EXPECT_EQ(c.ReadLine(line), LineStatus::kEnd);
  EXPECT_EQ(tls.SendCloseNotify(c.socket()), SEC_E_OK);
  EXPECT_FALSE(tls.HasContext());
  EXPECT_EQ(tls.SendCloseNotify(c.socket()), SEC_E_OK);  // nothing left to close
}

TEST_F(TlsChannelTest, ASecondConnectionResumesTheFirstSession) {
  // One server context for both connections, so its tickets stay valid.
  SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
  SSL_CTX_use_certificate_chain_file(ctx, Cert("server.pem").c_str());
  SSL_CTX_use_PrivateKey_file(ctx, Cert("server.key").c_str(), SSL_FILETYPE_PEM);
  LoopbackServer server([ctx](Socket& s) { ServeTls(s, {}, ctx); }, 2);
  std::string line;
  TlsChannel control;
  {
    StreamConnection c1;
    ASSERT_TRUE(c1.socket().Connect("127.0.0.1", server.Port()));
    ASSERT_EQ(control.PerformHandshake(c1.socket(), "localhost"), SEC_E_OK) << control.LastErrorText();
    EXPECT_FALSE(control.SessionReused());
    c1.SetTls(&control);
    ASSERT_TRUE(c1.SendLine("HI"));
    ASSERT_EQ(c1.ReadLine(line), LineStatus::kLine);  // also reads the session tickets
    EXPECT_EQ(line, "OK HI");
    ASSERT_TRUE(c1.SendLine("QUIT"));
    EXPECT_EQ(c1.ReadLine(line), LineStatus::kEnd);
    control.SendCloseNotify(c1.socket());
  }
  TlsChannel data;
  data.ResumeSessionsOf(control);
  StreamConnection c2;
  ASSERT_TRUE(c2.socket().Connect("127.0.0.1", server.Port()));
  ASSERT_EQ(data.PerformHandshake(c2.socket(), "localhost"), SEC_E_OK) << data.LastErrorText();
  EXPECT_TRUE(data.SessionReused());
  c2.SetTls(&data);
  ASSERT_TRUE(c2.SendLine("QUIT"));
  EXPECT_EQ(c2.ReadLine(line), LineStatus::kEnd);
  data.SendCloseNotify(c2.socket());
  server.Join();
  SSL_CTX_free(ctx);
}

TEST_F(TlsChannelTest, LaterConnectionsOfferTheGroupTheServerChoseFirst) {
  // A server that takes P-256 only asks the first connection for another
  // ClientHello (the library offers an X25519 share first); the connections
  // that resume its session offer P-256 at once.
  SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
  SSL_CTX_use_certificate_chain_file(ctx, Cert("server.pem").c_str());
  SSL_CTX_use_PrivateKey_file(ctx, Cert("server.key").c_str(), SSL_FILETYPE_PEM);
  ASSERT_EQ(SSL_CTX_set1_groups_list(ctx, "P-256"), 1);
  LoopbackServer server([ctx](Socket& s) { ServeTls(s, {}, ctx); }, 3);
  TlsChannel control;
  TlsChannel data;
  data.ResumeSessionsOf(control);
  for (int i = 0; i < 3; ++i) {
    TlsChannel& tls = i == 0 ? control : data;
    StreamConnection c;
    ASSERT_TRUE(c.socket().Connect("127.0.0.1", server.Port()));
    ASSERT_EQ(tls.PerformHandshake(c.socket(), "localhost"), SEC_E_OK) << i << " " << tls.LastErrorText();
    EXPECT_EQ(tls.HelloRetried(), i == 0) << i;
    EXPECT_EQ(tls.SessionReused(), i > 0) << i;
    EXPECT_EQ(tls.NegotiatedGroup(), NID_X9_62_prime256v1) << i;
    EXPECT_EQ(tls.CheckServerCertificate("localhost", 0), SEC_E_OK) << i << " " << tls.LastErrorText();
    c.SetTls(&tls);
    std::string line;
    ASSERT_TRUE(c.SendLine("QUIT"));
    EXPECT_EQ(c.ReadLine(line), LineStatus::kEnd);  // also reads the session tickets
    tls.SendCloseNotify(c.socket());
  }
  server.Join();
  SSL_CTX_free(ctx);
}

struct CertCase {
  const char* serverCert;
  const char* name;
  const char* trust;
  uint32_t ignore;
  uint32_t code;
  const char* text;
};

TEST_F(TlsChannelTest, CertificateCheckMapsEachFailureToOneCode) {
  const CertCase cases[] = {
      {"server", "localhost", "ca.pem", 0, 0, ""},
      {"server", "127.0.0.1", "ca.pem", 0, 0, ""},
      {"server", "LOCALHOST", "ca.pem", 0, 0, ""},
      {"wrong", "localhost", "ca.pem", 0, CERT_E_CN_NO_MATCH,
       "Error -2146762481 CERT_E_CN_NO_MATCH returned by CertVerifyCertificateChainPolicy!"},
      {"server", "127.0.0.2", "ca.pem", 0, CERT_E_CN_NO_MATCH,
       "Error -2146762481 CERT_E_CN_NO_MATCH returned by CertVerifyCertificateChainPolicy!"},
      {"expired", "localhost", "ca.pem", 0, CERT_E_EXPIRED,
       "Error -2146762495 CERT_E_EXPIRED returned by CertVerifyCertificateChainPolicy!"},
      {"server", "localhost", "other-ca.pem", 0, CERT_E_UNTRUSTEDROOT,
       "Error -2146762487 CERT_E_UNTRUSTEDROOT returned by CertVerifyCertificateChainPolicy!"},
      {"clientuse", "localhost", "ca.pem", 0, CERT_E_WRONG_USAGE,
       "Error -2146762480 CERT_E_WRONG_USAGE returned by CertVerifyCertificateChainPolicy!"},
      // The other certificate passes for its own name.
      {"wrong", "wrong.example", "ca.pem", 0, 0, ""},
      {"wrong", "localhost", "ca.pem", SECURITY_FLAG_IGNORE_CERT_CN_INVALID, 0, ""},
      {"expired", "localhost", "ca.pem", SECURITY_FLAG_IGNORE_CERT_DATE_INVALID, 0, ""},
  };
  for (const CertCase& k : cases) {
    SCOPED_TRACE(std::string(k.serverCert) + " as " + k.name + " trusting " + k.trust);
    ScopedEnv trust("SSL_CERT_FILE", Cert(k.trust));
    ServerOptions o;
    o.cert = k.serverCert;
    LoopbackServer server([&](Socket& s) { ServeTls(s, o); });
    StreamConnection c;
    ASSERT_TRUE(c.socket().Connect("127.0.0.1", server.Port()));
    TlsChannel tls;
    tls.LoadSecurityInterface();
    ASSERT_EQ(tls.AcquireClientCredentials(nullptr), SEC_E_OK);
    ASSERT_EQ(tls.PerformHandshake(c.socket(), k.name), SEC_E_OK) << tls.LastErrorText();
    EXPECT_EQ(static_cast<uint32_t>(tls.CheckServerCertificate(k.name, k.ignore)), k.code);
    if (k.code) {
      EXPECT_EQ(tls.LastErrorText(), k.text);
    }
    c.SetTls(&tls);
    c.SendLine("QUIT");
    std::string line;
    c.ReadLine(line);
    tls.SendCloseNotify(c.socket());
  }
}

TEST_F(TlsChannelTest, BrokenHandshakesFailWithTheirTexts) {
  {
    // Plain text where the server's hello should be.
    ServerOptions o;
    o.garbage = true;
    LoopbackServer server([&](Socket& s) { ServeTls(s, o); });
    Socket s;
    ASSERT_TRUE(s.Connect("127.0.0.1", server.Port()));
    TlsChannel tls;
    SecStatus status = tls.PerformHandshake(s, "localhost");
    EXPECT_LT(status, 0);
    EXPECT_EQ(tls.LastErrorText(), "Error " + std::to_string(status) + " returned by InitializeSecurityContext (2)");
    EXPECT_FALSE(tls.HasContext());
    EXPECT_EQ(tls.GetRecordSize(), 16400u);
  }
  {
    ServerOptions o;
    o.closeInHandshake = true;
    LoopbackServer server([&](Socket& s) { ServeTls(s, o); });
    Socket s;
    ASSERT_TRUE(s.Connect("127.0.0.1", server.Port()));
    TlsChannel tls;
    EXPECT_EQ(tls.PerformHandshake(s, "localhost"), SEC_E_INTERNAL_ERROR);
    EXPECT_EQ(tls.LastErrorText(), "Server unexpectedly disconnected");
  }
  {
    // A server that never answers: the configured time-out ends the wait.
    ScopedEnv quick("ZOV_NET_TIMEOUT", "0.2");
    LoopbackServer server([](Socket& s) {
      char hello[4096];
      s.Receive(hello, sizeof hello);
      s.WaitReadable(3000);  // until the client gives up and closes
    });
    Socket s;
    ASSERT_TRUE(s.Connect("127.0.0.1", server.Port()));
    TlsChannel tls;
    EXPECT_EQ(tls.PerformHandshake(s, "localhost"), SEC_E_INTERNAL_ERROR);
    EXPECT_EQ(tls.LastErrorText(), "Error 110 reading data from server");
    s.Close();
  }
  TlsChannel idle;
  EXPECT_EQ(idle.CheckServerCertificate("", 0), SEC_E_INTERNAL_ERROR);
  EXPECT_STREQ(TlsChannel::CertificateErrorName(0x800B0109), "CERT_E_UNTRUSTEDROOT");
  EXPECT_STREQ(TlsChannel::CertificateErrorName(0x800B0110), "CERT_E_WRONG_USAGE");
  EXPECT_STREQ(TlsChannel::CertificateErrorName(0x12345), "(unknown)");
}

TEST_F(TlsChannelTest, EmptyServerNameFailsTheCheckWithoutAChain) {
  LoopbackServer server([](Socket& s) { ServeTls(s, {}); });
  StreamConnection c;
  ASSERT_TRUE(c.socket().Connect("127.0.0.1", server.Port()));
  TlsChannel tls;
  ASSERT_EQ(tls.PerformHandshake(c.socket(), ""), SEC_E_OK);
  EXPECT_EQ(tls.CheckServerCertificate("", 0), SEC_E_WRONG_PRINCIPAL);
  c.SetTls(&tls);
  c.SendLine("QUIT");
  std::string line;
  c.ReadLine(line);
}

// openssl s_server asks for a client certificate; -rev answers each line
// reversed.
class ClientCertificate : public TlsChannelTest {
 protected:
  std::string Exchange(bool required) {
    zov::testing::TempDir dir;
    uint16_t port = testing::FreeLoopbackPort();
    std::vector<std::string> argv = {"/usr/bin/openssl", "s_server", "-accept", "127.0.0.1:" + std::to_string(port),
                                     "-cert", Cert("server.pem"), "-key", Cert("server.key"),
                                     required ? "-Verify" : "-verify", "1", "-CAfile", Cert("ca.pem"),
                                     "-rev", "-naccept", "1"};
    ChildProcess server(argv, dir.File("s_server.out"));
    for (int i = 0; i < 250; ++i) {  // ready once it prints ACCEPT
      std::ifstream f(dir.File("s_server.out"));
      std::stringstream text;
      text << f.rdbuf();
      if (text.str().find("ACCEPT") != std::string::npos) break;
      usleep(20000);
    }
    StreamConnection c;
    if (!c.socket().Connect("127.0.0.1", port)) return "no connection";
    TlsChannel tls;
    if (tls.PerformHandshake(c.socket(), "localhost") != SEC_E_OK) return tls.LastErrorText();
    c.SetTls(&tls);
    c.SendLine("hello");
    std::string line;
    while (c.ReadLine(line) == LineStatus::kLine) {
      if (line == "olleh") break;
    }
    if (c.LastFailure() == StreamFailure::kTls) line = tls.LastErrorText();
    tls.SendCloseNotify(c.socket());
    return line;
  }
};

TEST_F(ClientCertificate, NoneConfiguredWritesTheDiagnosticAndGoesOn) {
  ScopedEnv cert("ZOV_TLS_CLIENT_CERT", nullptr);
  ::testing::internal::CaptureStdout();
  std::string answer = Exchange(false);
  std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(answer, "olleh");
  EXPECT_NE(out.find("Error 0x80092004 finding cert chain\n"), std::string::npos) << out;
}

TEST_F(ClientCertificate, ConfiguredCertificateOfANamedIssuerIsOffered) {
  ScopedEnv cert("ZOV_TLS_CLIENT_CERT", Cert("client.pem"));
  ScopedEnv key("ZOV_TLS_CLIENT_KEY", Cert("client.key"));
  ::testing::internal::CaptureStdout();
  std::string answer = Exchange(true);
  std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(answer, "olleh");
  EXPECT_NE(out.find("new schannel credential created"), std::string::npos) << out;
}

}  // namespace
}  // namespace zov::net
