// The SMTP engine: reply shapes, fallbacks and refusals against a scripted
// server, and STARTTLS with AUTH against aiosmtpd on loopback with the
// certificate checked.
#include "wirrow/mail/smtp_client.h"

#include <gtest/gtest.h>

#include <functional>
#include <mutex>

#include "wirrow/mail/mail_test_support.h"
#include "wirrow/mail/mime_codecs.h"

namespace zov {
namespace {

using mailtest::MailAccount;
using mailtest::ScopedEnv;
using net::Socket;
using net::testing::ReadTestLine;
using net::testing::SendText;

// One scripted SMTP dialogue: the greeting, then each command's reply from
// the handler (CR LF included; "" sends nothing; "<close>" hangs up). After
// a 354 reply the message is read up to its "." line and kept, and the
// handler answers the command ".".
class ScriptedSmtpServer {
 public:
  using Handler = std::function<std::string(const std::string& command)>;
  ScriptedSmtpServer(std::string greeting, Handler handler)
      : server_([this, greeting, handler](Socket& s) {
          if (!SendText(s, greeting)) return;
          std::string line;
          while (ReadTestLine(s, line)) {
            Record(line);
            std::string reply = handler(line);
            if (reply == "<close>") return;
            if (!reply.empty() && !SendText(s, reply)) return;
            if (reply.rfind("354", 0) == 0) {
              std::string data = mailtest::ReadDataSection(s);
              {
                std::lock_guard<std::mutex> lock(mutex_);
                data_.push_back(data);
              }
              reply = handler(".");
              if (reply == "<close>") return;
              SendText(s, reply);
            }
            if (line == "QUIT") return;
          }
        }) {}
  uint16_t Port() const { return server_.Port(); }
  void Join() { server_.Join(); }
  std::vector<std::string> Commands() {
    std::lock_guard<std::mutex> lock(mutex_);
    return commands_;
  }
  std::vector<std::string> Data() {
    std::lock_guard<std::mutex> lock(mutex_);
    return data_;
  }

 private:
  void Record(const std::string& line) {
    std::lock_guard<std::mutex> lock(mutex_);
    commands_.push_back(line);
  }
  std::mutex mutex_;
  std::vector<std::string> commands_;
  std::vector<std::string> data_;
  net::testing::LoopbackServer server_;
};

// A server that takes everything: EHLO with the given extra lines.
ScriptedSmtpServer::Handler Accepting(std::string ehloLines = "") {
  return [ehloLines](const std::string& c) -> std::string {
    if (c.rfind("EHLO", 0) == 0) return "250-test.example\r\n" + ehloLines + "250 HELP\r\n";
    if (c == "DATA") return "354 go ahead\r\n";
    if (c == "QUIT") return "221 bye\r\n";
    if (c.rfind("AUTH", 0) == 0) return "334 \r\n";
    return "250 ok\r\n";
  };
}

bool Has(const std::vector<std::string>& lines, const std::string& prefix) {
  for (const std::string& l : lines)
    if (l.rfind(prefix, 0) == 0) return true;
  return false;
}

std::unique_ptr<CMailMessage> SimpleMessage(const std::string& to = "hq@example.com") {
  auto m = std::make_unique<CMailMessage>();
  m->Sender = "\"Site 12\" <s12@example.com>";
  m->AppendRecipientList(to, kRecipientTo);
  m->Subject = "Report";
  m->Body = "Hello\r\n";
  return m;
}

TEST(SmtpClient, EhloRefusedFallsBackToHeloWithoutAuthentication) {
  ScriptedSmtpServer server("220 hi\r\n", [](const std::string& c) -> std::string {
    if (c.rfind("EHLO", 0) == 0) return "500 what\r\n";
    if (c.rfind("HELO", 0) == 0) return "250 hello\r\n";
    return c == "QUIT" ? "221 bye\r\n" : "250 ok\r\n";
  });
  CSMTPTLS smtp("127.0.0.1", "user", "secret", server.Port());
  ASSERT_TRUE(smtp.OpenConnection()) << smtp.LastError();
  EXPECT_TRUE(smtp.QuitConnection());
  server.Join();
  const auto commands = server.Commands();
  EXPECT_TRUE(Has(commands, "HELO "));
  EXPECT_FALSE(Has(commands, "AUTH"));
}

TEST(SmtpClient, ChoosesTheFirstOfferedMechanism) {
  const struct {
    const char* offer;
    std::vector<std::string> expected;
  } cases[] = {
      {"250-AUTH LOGIN PLAIN\r\n", {"AUTH LOGIN", "dXNlcg==", "c2VjcmV0"}},
      {"250-AUTH CRAM-MD5 PLAIN LOGIN\r\n", {"AUTH PLAIN", "AHVzZXIAc2VjcmV0"}},
      {"250-AUTH=LOGIN\r\n", {"AUTH LOGIN", "dXNlcg==", "c2VjcmV0"}},
      {"250-AUTH CRAM-MD5\r\n", {}},  // nothing it knows: no authentication
      {"", {}},                       // no AUTH line
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.offer);
    ScriptedSmtpServer server("220 hi\r\n", [&](const std::string& command) -> std::string {
      if (command.rfind("EHLO", 0) == 0) return std::string("250-x\r\n") + c.offer + "250 HELP\r\n";
      if (command.rfind("AUTH", 0) == 0 || command == "dXNlcg==") return "334 go\r\n";
      if (command == "c2VjcmV0" || command == "AHVzZXIAc2VjcmV0") return "235 welcome\r\n";
      return command == "QUIT" ? "221 bye\r\n" : "500 no\r\n";
    });
    CSMTPTLS smtp("127.0.0.1", "user", "secret", server.Port());
    ASSERT_TRUE(smtp.OpenConnection()) << smtp.LastError();
    smtp.QuitConnection();
    server.Join();
    auto commands = server.Commands();
    commands.erase(commands.begin());  // EHLO
    commands.pop_back();               // QUIT
    EXPECT_EQ(commands, c.expected);
  }
}

TEST(SmtpClient, ASecureLoginNeverSendsCredentialsInTheClear) {
  for (const bool ehloRefused : {false, true}) {
    SCOPED_TRACE(ehloRefused ? "EHLO refused" : "no STARTTLS offered");
    ScriptedSmtpServer server("220 hi\r\n", [&](const std::string& c) -> std::string {
      if (c.rfind("EHLO", 0) == 0) return ehloRefused ? "502 no\r\n" : "250-x\r\n250 AUTH PLAIN LOGIN\r\n";
      if (c.rfind("HELO", 0) == 0) return "250 hello\r\n";
      return "334 go\r\n";
    });
    CSMTPTLS smtp("127.0.0.1", "user", "secret", server.Port());
    smtp.SecureLogin = true;
    EXPECT_FALSE(smtp.OpenConnection());
    EXPECT_EQ(smtp.LastError(), kNoStartTlsText);
    EXPECT_FALSE(smtp.Connected());
    server.Join();
    const auto commands = server.Commands();
    EXPECT_EQ(commands.size(), 1u) << commands.back();  // EHLO alone
  }
}

TEST(SmtpClient, AnEchoedPasswordStaysOutOfTheErrorText) {
  ScriptedSmtpServer server("220 hi\r\n", [](const std::string& c) -> std::string {
    if (c.rfind("EHLO", 0) == 0) return "250-x\r\n250 AUTH PLAIN\r\n";
    if (c == "AUTH PLAIN") return "334 \r\n";
    return "535 bad credentials " + c + " (secret)\r\n";
  });
  CSMTPTLS smtp("127.0.0.1", "user", "secret", server.Port());
  EXPECT_FALSE(smtp.OpenConnection());
  EXPECT_EQ(smtp.LastError(), "535 bad credentials ******** (********)");
}

TEST(SmtpClient, RepliesMayArriveInPiecesOrEndTooSoon) {
  {
    SCOPED_TRACE("a multi-line reply split anywhere");
    net::testing::LoopbackServer server([](Socket& s) {
      std::string line;
      SendText(s, "2");
      usleep(20000);
      SendText(s, "20 hi\r");
      usleep(20000);
      SendText(s, "\n");
      ReadTestLine(s, line);  // EHLO
      const std::string reply = "250-one\r\n250-AUTH PLAIN\r\n250 last\r\n";
      for (char c : reply) {
        s.SendAll(&c, 1);
        usleep(500);
      }
      ReadTestLine(s, line);  // QUIT
      SendText(s, "221 bye\r\n");
    });
    CSMTPTLS smtp("127.0.0.1", "", "", server.Port());
    ASSERT_TRUE(smtp.OpenConnection()) << smtp.LastError();
    EXPECT_TRUE(smtp.QuitConnection());
  }
  const struct {
    const char* name;
    const char* greeting;
    const char* ehloReply;
    const char* error;
  } cases[] = {
      {"closed after a continuation line", "220 hi\r\n", "250-first\r\n", "Server closed the connection."},
      {"closed before any reply", "220 hi\r\n", "", "Server closed the connection."},
      {"a greeting of the wrong code", "554 go away\r\n", nullptr, "Server didn't respond."},
      {"no greeting at all", "", nullptr, "Server didn't respond."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    net::testing::LoopbackServer server([&](Socket& s) {
      SendText(s, c.greeting);
      if (!c.ehloReply) return;
      std::string line;
      ReadTestLine(s, line);
      SendText(s, c.ehloReply);
    });
    CSMTPTLS smtp("127.0.0.1", "", "", server.Port());
    EXPECT_FALSE(smtp.OpenConnection());
    EXPECT_EQ(smtp.LastError(), c.error);
  }
  CSMTPTLS refused("127.0.0.1", "", "", net::testing::FreeLoopbackPort());
  EXPECT_FALSE(refused.OpenConnection());
  EXPECT_EQ(refused.LastError(), "Unable to connect to server");
}

TEST(SmtpClient, SubmitsEnvelopeAndStuffedData) {
  ScriptedSmtpServer server("220 hi\r\n", Accepting("250-8BITMIME\r\n"));
  CSMTPTLS smtp("127.0.0.1", "", "", server.Port());
  ASSERT_TRUE(smtp.OpenConnection()) << smtp.LastError();
  auto m = SimpleMessage("a@example.com;B <b@example.com>");
  m->AppendRecipientList("c@example.com", kRecipientCc);
  m->AppendRecipientList("hidden@example.com", kRecipientBcc);
  m->Body = ".one\r\n.\r\nmiddle\r\n..two";
  ASSERT_TRUE(smtp.SubmitMessage(*m)) << smtp.LastError();
  auto eightBit = SimpleMessage();
  eightBit->Body = "Grüße\r\n";
  ASSERT_TRUE(smtp.SubmitMessage(*eightBit)) << smtp.LastError();
  smtp.QuitConnection();
  server.Join();
  const auto commands = server.Commands();
  const std::vector<std::string> expected = {
      "MAIL From: <s12@example.com>", "RCPT TO: <a@example.com>", "RCPT TO: <b@example.com>",
      "RCPT TO: <c@example.com>",     "RCPT TO: <hidden@example.com>", "DATA", "MAIL From: <s12@example.com> BODY=8BITMIME"};
  EXPECT_EQ(std::vector<std::string>(commands.begin() + 1, commands.begin() + 8), expected);
  const auto data = server.Data();
  ASSERT_EQ(data.size(), 2u);
  // The test server reads lines as sent: stuffing is visible.
  EXPECT_NE(data[0].find("\r\n\r\n..one\r\n..\r\nmiddle\r\n...two\r\n"), std::string::npos) << data[0];
  EXPECT_EQ(data[0].find("hidden"), std::string::npos) << "Bcc has no header line";
  EXPECT_NE(data[0].find("\r\nTo: <a@example.com>,B <b@example.com>\r\nCc: <c@example.com>\r\n"), std::string::npos);
}

TEST(SmtpClient, ARefusedStepResetsTheConnectionForTheNextMessage) {
  ScriptedSmtpServer server("220 hi\r\n", [](const std::string& c) -> std::string {
    if (c == "RCPT TO: <nobody@example.com>") return "550 5.1.1 no such user\r\n";
    if (c == "RCPT TO: <>") return "553 5.1.3 malformed address\r\n";
    return Accepting()(c);
  });
  CSMTPTLS smtp("127.0.0.1", "", "", server.Port());
  ASSERT_TRUE(smtp.OpenConnection());
  auto refused = SimpleMessage("ok@example.com;nobody@example.com");
  EXPECT_FALSE(smtp.SubmitMessage(*refused));
  EXPECT_EQ(smtp.LastError(), "550 5.1.1 no such user");
  EXPECT_TRUE(smtp.Connected());
  auto emptyAddress = SimpleMessage("ok@example.com;");  // a list ending in ';'
  EXPECT_FALSE(smtp.SubmitMessage(*emptyAddress));
  EXPECT_EQ(smtp.LastError(), "553 5.1.3 malformed address");
  auto next = SimpleMessage();
  EXPECT_TRUE(smtp.SubmitMessage(*next)) << smtp.LastError();
  smtp.QuitConnection();
  server.Join();
  const auto commands = server.Commands();
  EXPECT_EQ(std::count(commands.begin(), commands.end(), "RSET"), 2);
  EXPECT_EQ(server.Data().size(), 1u);
}

TEST(SmtpClient, MessagesThatMustNotGoOut) {
  ScriptedSmtpServer server("220 hi\r\n", Accepting());
  CSMTPTLS smtp("127.0.0.1", "", "", server.Port());
  auto m = SimpleMessage();
  EXPECT_FALSE(smtp.SubmitMessage(*m));
  EXPECT_EQ(smtp.LastError(), "Must be connected");
  ASSERT_TRUE(smtp.OpenConnection());
  CMailMessage noTo;
  noTo.AppendRecipientList("cc@example.com", kRecipientCc);
  EXPECT_FALSE(smtp.SubmitMessage(noTo));
  EXPECT_EQ(smtp.LastError(), "No Recipients");
  auto injected = SimpleMessage();
  injected->Subject = "x\r\nBcc: victim@example.com";
  EXPECT_FALSE(smtp.SubmitMessage(*injected));
  EXPECT_EQ(smtp.LastError(), "Invalid character (CR, LF or NUL) in the Subject.");
  auto command = SimpleMessage("a@example.com>\r\nRCPT TO:<b@example.com");
  EXPECT_FALSE(smtp.SubmitMessage(*command));
  CMIMEMessage missing;
  missing.Sender = "s@example.com";
  missing.AppendRecipientList("hq@example.com", kRecipientTo);
  missing.InsertPart("/no/such/file.dat", 1, "", kEncodingBase64, true);
  EXPECT_FALSE(smtp.SubmitMessage(missing));
  EXPECT_EQ(smtp.LastError(), "Unable to open the attachment /no/such/file.dat");
  smtp.QuitConnection();
  server.Join();
  const auto commands = server.Commands();
  EXPECT_FALSE(Has(commands, "MAIL")) << "nothing was sent";
}

TEST(SmtpClient, AServerThatClosesDuringTheMessageFailsIt) {
  ScriptedSmtpServer server("220 hi\r\n", [](const std::string& c) -> std::string {
    if (c == ".") return "<close>";
    return Accepting()(c);
  });
  CSMTPTLS smtp("127.0.0.1", "", "", server.Port());
  ASSERT_TRUE(smtp.OpenConnection());
  auto m = SimpleMessage();
  EXPECT_FALSE(smtp.SubmitMessage(*m));
  EXPECT_EQ(smtp.LastError(), "Server closed the connection.");
}

// aiosmtpd with STARTTLS and AUTH, writing into the shared Maildir.
class SmtpServerFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ZOV_NEED_MAIL_SERVERS();
    servers_ = &mailtest::SharedMailServers(0);
    ASSERT_TRUE(servers_->Ok()) << servers_->smtp.Output();
    servers_->dovecot.Clear();
    env_ = std::make_unique<ScopedEnv>("SSL_CERT_FILE", mailtest::TestCerts::Get().File("ca.pem"));
  }
  std::unique_ptr<CSMTPTLS> Connect(const std::string& password, uint16_t port = 0) {
    auto smtp = std::make_unique<CSMTPTLS>("localhost", MailAccount::Get().user, password,
                                           port ? port : servers_->smtp.Port());
    smtp->SecureLogin = true;
    smtp->VerifyServerCertificate = true;
    return smtp;
  }
  mailtest::MailServers* servers_ = nullptr;
  std::unique_ptr<ScopedEnv> env_;
};

TEST_F(SmtpServerFixture, SendsOverStartTlsAfterCheckingTheCertificate) {
  auto smtp = Connect(MailAccount::Get().password);
  ASSERT_TRUE(smtp->OpenConnection()) << smtp->LastError();
  EXPECT_TRUE(smtp->TlsActive());
  // A header and body far beyond one TLS record.
  zov::testing::TempDir dir;
  std::string big(3u << 20, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 131 + i / 7);
  mailtest::WriteFileText(dir.File("big.bin"), big);
  CMIMEMessage m;
  m.Sender = "s12@localhost";
  m.AppendRecipientList("hq@localhost;second@localhost", kRecipientTo);
  m.AppendRecipientList("hidden@localhost", kRecipientBcc);
  m.Subject = std::string(900, 's');
  m.Body = ".a line with a dot\r\n";
  m.InsertPart(dir.File("big.bin"), 1, "", kEncodingBase64, true);
  ASSERT_TRUE(smtp->SubmitMessage(m)) << smtp->LastError();
  EXPECT_TRUE(smtp->QuitConnection());
  EXPECT_EQ(servers_->smtp.Envelopes().substr(servers_->smtp.Envelopes().rfind("FROM")),
            "FROM <s12@localhost> TO <hq@localhost> <second@localhost> <hidden@localhost>\n");
  const auto messages = servers_->dovecot.Messages();
  ASSERT_EQ(messages.size(), 1u);
  // What arrived, parsed back: the attachment's bytes and the text.
  std::string text = messages[0];
  std::string crlf;
  for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  const size_t split = crlf.find("\r\n\r\n");
  CMIMEMessage back;
  back.SetSaveAttachments(true);
  back.Header = crlf.substr(0, split);
  back.Body = crlf.substr(split + 4);
  back.ParseHeader();
  ASSERT_TRUE(back.ParseBody()) << back.SaveError();
  EXPECT_EQ(back.Subject, m.Subject);
  EXPECT_EQ(back.Body, ".a line with a dot") << "sent stuffed, kept unstuffed by the server";
  ASSERT_EQ(back.PartCount(), 1);
  EXPECT_EQ(mailtest::ReadFileText(back.Parts()[0].content), big);
  back.RemoveSavedFiles();
}

TEST_F(SmtpServerFixture, RefusalsBeforeAnyCredentialGoesOut) {
  {
    SCOPED_TRACE("a wrong password");
    auto smtp = Connect("not-the-password");
    EXPECT_FALSE(smtp->OpenConnection());
    EXPECT_EQ(smtp->LastError().rfind("535", 0), 0u) << smtp->LastError();
    EXPECT_EQ(smtp->LastError().find("not-the-password"), std::string::npos);
  }
  {
    SCOPED_TRACE("a certificate for another name");
    mailtest::SmtpServer wrong(servers_->dovecot.Maildir(), "wrong");
    ASSERT_TRUE(wrong.Ok());
    auto smtp = Connect(MailAccount::Get().password, wrong.Port());
    EXPECT_FALSE(smtp->OpenConnection());
    EXPECT_NE(smtp->LastError().find("CERT_E_CN_NO_MATCH"), std::string::npos) << smtp->LastError();
    // With the check switched off the same server is taken.
    auto unchecked = Connect(MailAccount::Get().password, wrong.Port());
    unchecked->VerifyServerCertificate = false;
    EXPECT_TRUE(unchecked->OpenConnection()) << unchecked->LastError();
  }
  {
    SCOPED_TRACE("a CA this machine does not trust");
    ScopedEnv untrusted("SSL_CERT_FILE", mailtest::TestCerts::Get().File("other-ca.pem"));
    auto smtp = Connect(MailAccount::Get().password);
    EXPECT_FALSE(smtp->OpenConnection());
    EXPECT_NE(smtp->LastError().find("CERT_E_UNTRUSTEDROOT"), std::string::npos) << smtp->LastError();
  }
}

}  // namespace
}  // namespace zov
