// The FTP engine against vsftpd on loopback: files of several megabytes up
// and down in both modes, in the clear, with TLS on the control connection
// only and with PROT P (data connections resuming the control session, as
// vsftpd requires), listings, the certificate failures, verification turned
// off, and "AUTH TLS" refused.
#include <gtest/gtest.h>

#include "platform/com/server_test_support.h"
#include "wirrow/transfer/ftp_client.h"
#include "wirrow/transfer/ftp_test_support.h"

namespace zov {
namespace {

using ftptest::FtpAccount;
using ftptest::ReadWholeFile;
using ftptest::RemoteFolder;
using ftptest::VsftpdServer;
using net::testing::ScopedEnv;
using net::testing::TestCerts;

class Vsftpd : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!ftptest::VsftpdInstalled()) return;
    server_ = new VsftpdServer("server");
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  void SetUp() override {
    ZOV_NEED_SERVER(ftptest::VsftpdInstalled(), "vsftpd is not installed (/usr/sbin/vsftpd): scripts/setup installs it");
    ASSERT_TRUE(TestCerts::Get().Ok());
    ASSERT_TRUE(server_->Ok()) << "vsftpd did not start";
  }
  FtpLogon Logon(uint16_t port) const {
    const FtpAccount& a = FtpAccount::Get();
    FtpLogon logon;
    logon.host = "127.0.0.1";
    logon.port = port;
    logon.user = a.user;
    logon.password = a.password;
    return logon;
  }

  static VsftpdServer* server_;
  ScopedEnv caFile_{"SSL_CERT_FILE", TestCerts::Get().File("ca.pem")};
  ScopedEnv timeout_{"ZOV_NET_TIMEOUT", "20"};
  zov::testing::TempDir local_;
};
VsftpdServer* Vsftpd::server_ = nullptr;

TEST_F(Vsftpd, EveryModeMovesEveryByte) {
  RemoteFolder folder("modes");
  ASSERT_TRUE(folder.Ok());
  const std::string source = local_.File("source.bin");
  const std::string data = ftptest::WriteRandomFile(source, 3 * 1024 * 1024 + 123, 42);
  struct Mode {
    const char* name;
    bool secureLogin, secureTransfer;
  } modes[] = {{"plain", false, false}, {"TLS control, PROT C", true, false}, {"PROT P", true, true}};
  for (const Mode& m : modes) {
    for (bool passive : {true, false}) {
      SCOPED_TRACE(std::string(m.name) + (passive ? ", passive" : ", active"));
      CFTPSclient ftp;
      ftp.SecureLogin = m.secureLogin;
      ftp.SecureTransfer = m.secureTransfer;
      // "localhost" is the name the certificate carries; 127.0.0.1 its address.
      FtpLogon logon = Logon(server_->Port());
      logon.host = passive ? "localhost" : "127.0.0.1";
      ASSERT_TRUE(ftp.Logon(logon)) << ftp.ReplyText;
      EXPECT_EQ(ftp.ControlTlsActive, m.secureLogin);
      ASSERT_TRUE(ftp.ExecuteCommand("TYPE I"));
      const std::string remote = folder.Relative() + "/" + m.name[0] + (passive ? "p" : "a") + ".bin";
      const std::string onDisk = FtpAccount::Get().home + "/" + remote;

      ASSERT_TRUE(ftp.TransferFile(remote, source, passive, false, false)) << ftp.ReplyText;
      EXPECT_EQ(ftp.ReplyText.substr(0, 3), "226");
      EXPECT_TRUE(ReadWholeFile(onDisk) == data);
      ASSERT_TRUE(ftp.TransferFile(remote, source, passive, false, true)) << ftp.ReplyText;  // APPE
      EXPECT_TRUE(ReadWholeFile(onDisk) == data + data);

      const std::string back = local_.File("back.bin");
      ASSERT_TRUE(ftp.TransferFile(remote, back, passive, true, false)) << ftp.ReplyText;
      EXPECT_TRUE(ReadWholeFile(back) == data + data);
      std::ofstream(back, std::ios::binary) << "head";
      ASSERT_TRUE(ftp.TransferFile(remote, back, passive, true, true)) << ftp.ReplyText;  // appended locally
      EXPECT_TRUE(ReadWholeFile(back) == "head" + data + data);
      ftp.Quit();
    }
  }
  // With PROT P every data connection resumed the control connection's
  // session: vsftpd refuses any that does not.
  EXPECT_EQ(server_->Log().find("session reuse required"), std::string::npos);
}

TEST_F(Vsftpd, SmallFilesInARowArriveWholeOverProtP) {
  // Each upload's last record, close notify and FIN leave together; every
  // file must still arrive whole, and each data connection resume a session
  // (the tickets of the one before).
  RemoteFolder folder("small");
  ASSERT_TRUE(folder.Ok());
  CFTPSclient ftp;
  ftp.SecureLogin = ftp.SecureTransfer = true;
  FtpLogon logon = Logon(server_->Port());
  logon.host = "localhost";
  ASSERT_TRUE(ftp.Logon(logon)) << ftp.ReplyText;
  ASSERT_TRUE(ftp.ExecuteCommand("TYPE I"));
  const size_t sizes[] = {0, 1, 1024, 16383, 16384, 16385, 70001, 5, 1024, 3};
  for (size_t i = 0; i < sizeof sizes / sizeof sizes[0]; ++i) {
    SCOPED_TRACE("file " + std::to_string(i) + ", " + std::to_string(sizes[i]) + " bytes");
    const std::string source = local_.File("s" + std::to_string(i));
    const std::string data = ftptest::WriteRandomFile(source, sizes[i], static_cast<unsigned>(i));
    const std::string remote = folder.Relative() + "/s" + std::to_string(i);
    ASSERT_TRUE(ftp.TransferFile(remote, source, i % 3 != 2, false, false)) << ftp.ReplyText;
    EXPECT_EQ(ftp.ReplyText.substr(0, 3), "226");
    EXPECT_TRUE(ReadWholeFile(FtpAccount::Get().home + "/" + remote) == data);
  }
  ftp.Quit();
  EXPECT_EQ(server_->Log().find("session reuse required"), std::string::npos);
}

TEST_F(Vsftpd, ListingsAndFileCommands) {
  RemoteFolder folder("listing");
  ASSERT_TRUE(folder.Ok());
  std::ofstream(folder.Path() + "/one.txt") << "1";
  CFTPSclient ftp;
  ftp.SecureLogin = ftp.SecureTransfer = true;
  FtpLogon logon = Logon(server_->Port());
  logon.host = "localhost";
  ASSERT_TRUE(ftp.Logon(logon)) << ftp.ReplyText;
  std::string text;
  ASSERT_TRUE(ftp.ListDirectory("LIST " + folder.Relative(), true, text)) << ftp.ReplyText;
  EXPECT_NE(text.find(" one.txt\r\n"), std::string::npos) << text;
  ASSERT_TRUE(ftp.ListDirectory("NLST " + folder.Relative(), false, text)) << ftp.ReplyText;
  EXPECT_EQ(text, folder.Relative() + "/one.txt\r\n");

  EXPECT_TRUE(ftp.ExecuteCommand("MKD " + folder.Relative() + "/sub"));
  EXPECT_FALSE(ftp.ExecuteCommand("RNFR " + folder.Relative() + "/one.txt"));  // 350
  EXPECT_EQ(ftp.ReplyClass, 3);
  EXPECT_TRUE(ftp.ExecuteCommand("RNTO " + folder.Relative() + "/sub/two.txt"));
  EXPECT_EQ(ReadWholeFile(folder.Path() + "/sub/two.txt"), "1");
  EXPECT_TRUE(ftp.ExecuteCommand("DELE " + folder.Relative() + "/sub/two.txt"));
  EXPECT_TRUE(ftp.ExecuteCommand("RMD " + folder.Relative() + "/sub"));
  EXPECT_FALSE(ftp.ExecuteCommand("RMD " + folder.Relative() + "/sub"));
  EXPECT_EQ(ftp.ReplyText.substr(0, 3), "550");
  EXPECT_FALSE(ftp.TransferFile(folder.Relative() + "/missing", local_.File("m"), true, true, false));
  EXPECT_EQ(ftp.ReplyText.substr(0, 3), "550");
  ftp.Quit();
}

TEST_F(Vsftpd, WrongPasswordIsRefusedAndNotShown) {
  CFTPSclient ftp;
  FtpLogon logon = Logon(server_->Port());
  logon.password = "not-the-Password-42";
  EXPECT_FALSE(ftp.Logon(logon));
  EXPECT_EQ(ftp.ReplyText, "530 Login incorrect.");
  EXPECT_FALSE(ftp.Connected());
}

struct CertificateCase {
  const char* serverCert;
  const char* trust;
  const char* host;
  const char* text;
};

TEST_F(Vsftpd, CertificateFailuresStopTheLogonBeforeUser) {
  const CertificateCase cases[] = {
      {"wrong", "ca.pem", "localhost",
       "Error -2146762481 CERT_E_CN_NO_MATCH returned by CertVerifyCertificateChainPolicy!"},
      {"expired", "ca.pem", "localhost",
       "Error -2146762495 CERT_E_EXPIRED returned by CertVerifyCertificateChainPolicy!"},
      {"server", "other-ca.pem", "127.0.0.1",
       "Error -2146762487 CERT_E_UNTRUSTEDROOT returned by CertVerifyCertificateChainPolicy!"},
  };
  for (const CertificateCase& c : cases) {
    SCOPED_TRACE(c.serverCert);
    VsftpdServer server(c.serverCert);
    ASSERT_TRUE(server.Ok());
    ScopedEnv trust("SSL_CERT_FILE", TestCerts::Get().File(c.trust));
    CFTPSclient ftp;
    ftp.SecureLogin = true;
    FtpLogon logon = Logon(server.Port());
    logon.host = c.host;
    EXPECT_FALSE(ftp.Logon(logon));
    EXPECT_EQ(ftp.ReplyText, c.text);
    EXPECT_EQ(server.Log().find("\"USER "), std::string::npos) << server.Log();

    // Turning the check off is the caller's choice, and then it works.
    ftp.VerifyServerCertificate = false;
    ftp.SecureTransfer = true;
    ASSERT_TRUE(ftp.Logon(logon)) << ftp.ReplyText;
    std::string text;
    EXPECT_TRUE(ftp.ListDirectory("NLST", true, text)) << ftp.ReplyText;
    ftp.Quit();
  }
}

TEST_F(Vsftpd, AuthTlsRefusedSendsNoUser) {
  VsftpdServer plain;  // no TLS offered
  ASSERT_TRUE(plain.Ok());
  CFTPSclient ftp;
  ftp.SecureLogin = true;
  EXPECT_FALSE(ftp.Logon(Logon(plain.Port())));
  EXPECT_EQ(ftp.ReplyText.substr(0, 4), "530 ");
  EXPECT_FALSE(ftp.Connected());
  std::string log = plain.Log();
  EXPECT_NE(log.find("AUTH TLS"), std::string::npos);
  EXPECT_EQ(log.find("\"USER "), std::string::npos) << log;
}

}  // namespace
}  // namespace zov
