// The POP3 engine: replies of every shape and servers that close early
// against a scripted server, and the mailbox of dovecot on loopback, with a
// round trip through aiosmtpd.
#include "wirrow/mail/pop3_client.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "wirrow/mail/mail_test_support.h"
#include "wirrow/mail/smtp_client.h"

namespace zov {
namespace {

using mailtest::MailAccount;
using net::Socket;
using net::testing::ReadTestLine;
using net::testing::SendText;

// A scripted POP3 server: the greeting, then each command's raw reply from
// the table (a reply given as several pieces is sent piece by piece;
// "<close>" hangs up). Unknown commands get "+OK".
class ScriptedPop3Server {
 public:
  using Replies = std::map<std::string, std::vector<std::string>>;
  ScriptedPop3Server(std::string greeting, Replies replies)
      : server_([greeting, replies](Socket& s) {
          SendText(s, greeting);
          std::string line;
          while (ReadTestLine(s, line)) {
            auto it = replies.find(line);
            if (it == replies.end()) {
              SendText(s, "+OK\r\n");
            } else {
              for (const std::string& piece : it->second) {
                if (piece == "<close>") return;
                SendText(s, piece);
                usleep(5000);
              }
            }
            if (line == "QUIT") return;
          }
        }) {}
  uint16_t Port() const { return server_.Port(); }

 private:
  net::testing::LoopbackServer server_;
};

TEST(Pop3Client, LogonFailuresNameTheirStep) {
  const struct {
    const char* greeting;
    ScriptedPop3Server::Replies replies;
    const char* error;
  } cases[] = {
      {"+OK ready\r\n", {{"PASS pw", {"-ERR invalid login \r\n"}}}, "Invalid username/password combination. invalid login"},
      {"+OK ready\r\n", {{"USER me", {"-ERR\r\n"}}}, "Bad user name."},
      {"-ERR busy\r\n", {}, "Server didn't connect. busy"},
      {"+OK ready\r\n", {{"PASS pw", {"-ERR pw is not it\r\n"}}},
       "Invalid username/password combination. ******** is not it"},  // no password in the text
      {"+OK ready\r\n", {{"PASS pw", {"<close>"}}},
       "Invalid username/password combination. The server closed the connection."},
  };
  for (const auto& c : cases) {
    ScriptedPop3Server server(c.greeting, c.replies);
    CPOP3 pop("127.0.0.1", server.Port(), "me", "pw");
    EXPECT_FALSE(pop.OpenMailbox());
    EXPECT_EQ(pop.LastError(), c.error);
    EXPECT_FALSE(pop.Connected());
  }
  CPOP3 refused("127.0.0.1", net::testing::FreeLoopbackPort(), "me", "pw");
  EXPECT_FALSE(refused.OpenMailbox());
  EXPECT_EQ(refused.LastError(), "Unable to connect to server");
  EXPECT_EQ(refused.MessageCount(), -1);  // commands on a closed connection fail
  // A user name or password that would carry a second command is refused
  // before anything is sent.
  for (const auto& [user, password] : {std::pair<std::string, std::string>{"me\r\nDELE 1", "pw"},
                                       {"me", "pw\nDELE 1"},
                                       {"me", std::string("pw\0x", 4)}}) {
    CPOP3 injected("127.0.0.1", 1, user, password);
    EXPECT_FALSE(injected.OpenMailbox());
    EXPECT_EQ(injected.LastError(), "The user name or password holds CR, LF or NUL.");
  }
}

TEST(Pop3Client, RepliesOfAnyShapeStayInStep) {
  const struct {
    std::vector<std::string> stat;
    int count;
  } cases[] = {
      {{"+OK 0 0\r\n"}, 0},
      {{"+OK 3 1234\r\n"}, 3},
      {{"+O", "K 2", " 99\r\n"}, 2},  // one reply in several receives
      {{"+OK\r\n"}, -1},              // no number
      {{"+OK 99999999999999 1\r\n"}, 2147483647},
      {{"garbage 7\r\n"}, 7},         // not -ERR: a success
      {{"-ERR locked\r\n"}, -1},
  };
  for (const auto& c : cases) {
    // The USER reply comes in pieces too; every later reply must still be
    // the answer to its own command.
    ScriptedPop3Server server("+OK ready\r\n", {{"USER me", {"+OK ", "send pass\r\n"}},
                                          {"STAT", c.stat},
                                          {"DELE 1", {"+OK deleted\r\n"}}});
    CPOP3 pop("127.0.0.1", server.Port(), "me", "pw");
    ASSERT_TRUE(pop.OpenMailbox()) << pop.LastError();
    EXPECT_EQ(pop.MessageCount(), c.count) << c.stat[0];
    EXPECT_TRUE(pop.DeleteMessage(1));
    EXPECT_EQ(pop.LastReply(), "+OK deleted");
    EXPECT_TRUE(pop.CloseMailbox());
  }
}

TEST(Pop3Client, RetrievesAndUnstuffsOnce) {
  const std::string message =
      "+OK 120 octets\r\nFrom: a@example.com\r\nTo: b@example.com\r\nDate: today\r\nSubject: dots\r\n\r\n"
      "..two dots\r\n...three\r\n.. \r\nplain\r\n.\r\n";
  ScriptedPop3Server server("+OK ready\r\n", {{"RETR 1", {message.substr(0, 50), message.substr(50)}},
                                              {"RETR 2", {"+OK\r\nno empty line\r\nat all\r\n.\r\n"}},
                                              {"RETR 3", {"-ERR no such message\r\n"}},
                                              {"RETR 4", {"+OK\r\nFrom: x\r\n\r\npartial\r\n", "<close>"}}});
  CPOP3 pop("127.0.0.1", server.Port(), "me", "pw");
  ASSERT_TRUE(pop.OpenMailbox());
  CMailMessage m;
  ASSERT_TRUE(pop.RetrieveMessage(1, m)) << pop.LastError();
  EXPECT_EQ(m.Header, "From: a@example.com\r\nTo: b@example.com\r\nDate: today\r\nSubject: dots");
  EXPECT_EQ(m.Body, ".two dots\r\n..three\r\n. \r\nplain\r\n");
  EXPECT_EQ(m.Subject, "dots");
  CMailMessage noHeader;
  ASSERT_TRUE(pop.RetrieveMessage(2, noHeader));
  EXPECT_EQ(noHeader.Header, "");
  EXPECT_EQ(noHeader.Body, "no empty line\r\nat all\r\n");
  CMailMessage missing;
  EXPECT_FALSE(pop.RetrieveMessage(3, missing));
  EXPECT_EQ(pop.LastError(), "RETRieve failed. no such message");
  CMailMessage cut;
  EXPECT_FALSE(pop.RetrieveMessage(4, cut));
  EXPECT_EQ(pop.LastError(), "RETRieve failed. The server closed the connection before the end of the reply.");
}

TEST(Pop3Client, LongLinesInAMessageAndAnOverlongStatusLine) {
  const std::string line(3u << 20, 'x');
  ScriptedPop3Server server("+OK ready\r\n", {{"RETR 1", {"+OK\r\n\r\n" + line + "\r\n.\r\n"}},
                                              {"STAT", {"+OK " + std::string(2u << 20, '1') + "\r\n"}}});
  CPOP3 pop("127.0.0.1", server.Port(), "me", "pw");
  ASSERT_TRUE(pop.OpenMailbox());
  CMailMessage m;
  ASSERT_TRUE(pop.RetrieveMessage(1, m)) << pop.LastError();
  EXPECT_EQ(m.Body, line + "\r\n");
  EXPECT_EQ(pop.MessageCount(), -1);
  EXPECT_EQ(pop.LastError(), "Socket Error 90: Message too long");
}

TEST(Pop3Client, LineEndsAndDotsAcrossReceives) {
  // Bare LF line ends become CR LF; a stuffed dot split from its line and an
  // end marker split over several receives are still seen.
  ScriptedPop3Server server("+OK ready\r\n", {{"RETR 1", {"+OK\r\nA: b\n\n", ".", ".x\r", "\n.\r", "y\r\n", ".", "\r", "\n"}}});
  CPOP3 pop("127.0.0.1", server.Port(), "me", "pw");
  ASSERT_TRUE(pop.OpenMailbox());
  CMailMessage m;
  ASSERT_TRUE(pop.RetrieveMessage(1, m)) << pop.LastError();
  EXPECT_EQ(m.Header, "A: b");
  EXPECT_EQ(m.Body, ".x\r\n\ry\r\n");
}

TEST(Pop3Client, ReadsUniqueIds) {
  ScriptedPop3Server server("+OK ready\r\n", {{"UIDL", {"+OK\r\n1 abc\r\n2 d.e \r\nbad\r\n3\r\n.\r\n"}}});
  CPOP3 pop("127.0.0.1", server.Port(), "me", "pw");
  ASSERT_TRUE(pop.OpenMailbox());
  std::vector<std::pair<int, std::string>> ids;
  ASSERT_TRUE(pop.UniqueIds(ids));
  EXPECT_EQ(ids, (std::vector<std::pair<int, std::string>>{{1, "abc"}, {2, "d.e"}}));
}

class Pop3ServerFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ZOV_NEED_MAIL_SERVERS();
    servers_ = &mailtest::SharedMailServers(0);
    ASSERT_TRUE(servers_->Ok());
    servers_->dovecot.Clear();
  }
  CPOP3 Mailbox(const std::string& password) {
    return CPOP3("127.0.0.1", servers_->dovecot.Port(), MailAccount::Get().user, password);
  }
  mailtest::MailServers* servers_ = nullptr;
};

TEST_F(Pop3ServerFixture, ReadsDeletesAndRefusesAWrongPassword) {
  auto& dovecot = servers_->dovecot;
  dovecot.Deliver("From: a@example.com\nTo: b@example.com\nDate: d\nSubject: first\n\n.dot line\nend\n");
  dovecot.Deliver("From: a@example.com\nTo: b@example.com\nDate: d\nSubject: second\n\nbody\n");
  {
    CPOP3 pop = Mailbox("wrong");
    EXPECT_FALSE(pop.OpenMailbox());
    EXPECT_EQ(pop.LastError(), "Invalid username/password combination. [AUTH] Authentication failed.");
  }
  {
    CPOP3 pop = Mailbox(MailAccount::Get().password);
    ASSERT_TRUE(pop.OpenMailbox()) << pop.LastError();
    ASSERT_EQ(pop.MessageCount(), 2);
    CMailMessage m;
    ASSERT_TRUE(pop.RetrieveMessage(1, m));
    EXPECT_EQ(m.Subject, "first");
    EXPECT_EQ(m.Body, ".dot line\r\nend\r\n");
    std::vector<std::pair<int, std::string>> ids;
    ASSERT_TRUE(pop.UniqueIds(ids));
    EXPECT_EQ(ids.size(), 2u);
    EXPECT_TRUE(pop.DeleteMessage(1));
    EXPECT_FALSE(pop.DeleteMessage(9));
    EXPECT_EQ(pop.LastError().rfind("Could not DELEte message.", 0), 0u) << pop.LastError();
    EXPECT_TRUE(pop.CloseMailbox());  // QUIT: the deletion takes effect
  }
  EXPECT_EQ(dovecot.MessageCount(), 1u);
}

TEST_F(Pop3ServerFixture, ARoundTripThroughBothServers) {
  mailtest::ScopedEnv trust("SSL_CERT_FILE", mailtest::TestCerts::Get().File("ca.pem"));
  zov::testing::TempDir dir;
  mailtest::WriteFileText(dir.File("a.txt"), "first file\r\n");
  mailtest::WriteFileText(dir.File("b.dat"), std::string("\0\1\2binary", 9));
  CSMTPTLS smtp("localhost", MailAccount::Get().user, MailAccount::Get().password, servers_->smtp.Port());
  smtp.SecureLogin = true;
  ASSERT_TRUE(smtp.OpenConnection()) << smtp.LastError();
  CMIMEMessage out;
  out.Sender = "\"Site 12\" <s12@localhost>";
  out.AppendRecipientList("hq@localhost;other@localhost", kRecipientTo);
  out.Subject = "VORN_Remote_Export-12";
  out.Body = "Two files.\r\n.\r\n..";
  out.InsertPart(dir.File("a.txt"), 1, "", kEncodingBase64, true);
  out.InsertPart(dir.File("b.dat"), 1, "", kEncodingBase64, true);
  ASSERT_TRUE(smtp.SubmitMessage(out)) << smtp.LastError();
  smtp.QuitConnection();

  CPOP3 pop = Mailbox(MailAccount::Get().password);
  ASSERT_TRUE(pop.OpenMailbox()) << pop.LastError();
  ASSERT_EQ(pop.MessageCount(), 1);
  CMIMEMessage in;
  ASSERT_TRUE(pop.RetrieveMessage(1, in));
  EXPECT_EQ(in.Sender, "\"Site 12\" <s12@localhost>");
  EXPECT_EQ(in.Subject, "VORN_Remote_Export-12");
  EXPECT_EQ(in.Body, "Two files.\r\n.\r\n..");
  ASSERT_EQ(in.PartCount(), 2);
  EXPECT_EQ(mailtest::ReadFileText(in.Parts()[0].content), "first file\r\n");
  EXPECT_EQ(mailtest::ReadFileText(in.Parts()[1].content), std::string("\0\1\2binary", 9));
  in.RemoveSavedFiles();
  EXPECT_TRUE(pop.DeleteMessage(1));
  pop.CloseMailbox();
  EXPECT_EQ(servers_->dovecot.MessageCount(), 0u);
}

}  // namespace
}  // namespace zov
