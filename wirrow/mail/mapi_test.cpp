// Simple MAPI: the session's texts and failures without a provider, the
// provider's profiles, and mail sent, read and deleted through a profile
// against aiosmtpd and dovecot.
#include <gtest/gtest.h>

#include "wirrow/mail/mail_test_support.h"
#include "wirrow/mail/mapi_profile.h"
#include "wirrow/mail/mapi_session.h"

namespace zov {
namespace {

using mailtest::MailAccount;
using mailtest::ScopedEnv;

TEST(SimpleMapi, ErrorTexts) {
  const struct {
    MapiULong code;
    const char* text;
  } cases[] = {
      {1, "User canceled MAPI logon."},
      {2, "MAPI failure."},
      {3, "Logon failure.  Make sure there is a default logon."},
      {5, "Insifficient memory."},
      {6, "Unknown MAPI Error 6"},
      {16, "No messages."},
      {25, "Invalid recipients."},
      {4000000000u, "Unknown MAPI Error 4000000000"},
  };
  for (const auto& c : cases) EXPECT_EQ(SimpleMapiSession::MapiErrorText(c.code), c.text);
}

TEST(SimpleMapi, WithoutAProviderEverythingIsTheGeneralFailure) {
  {
    ScopedEnv none("ZOV_MAPI_LIBRARY", nullptr);
    const std::string path = SimpleMapiSession::LibraryPath();
    EXPECT_EQ(path.substr(path.rfind('/') + 1), "libzovmapi.so");
  }
  SimpleMapiSession never;
  MapiMailFields fields;
  EXPECT_EQ(never.FindFirstMessage(), 2u);
  EXPECT_EQ(never.FindNextMessage(), 2u);
  EXPECT_EQ(never.ReadCurrentMessage(fields), 2u);
  EXPECT_EQ(never.DeleteCurrentMessage(), 2u);
  EXPECT_EQ(never.SendMapiMail(fields), 2u);
  {
    ScopedEnv missing("ZOV_MAPI_LIBRARY", "/no/such/libzovmapi.so");
    SimpleMapiSession s;
    EXPECT_EQ(s.OpenMapiSession("office", "pw", false, true), 2u);
  }
  {
    // A library without "MAPILogon" opens no session: a failure, not a success.
    ScopedEnv other("ZOV_MAPI_LIBRARY", ZOV_WIRROW_LIBRARY);
    SimpleMapiSession s;
    EXPECT_EQ(s.OpenMapiSession("office", "pw", false, true), 2u);
    EXPECT_EQ(s.Handle(), 0u);
  }
}

class MapiProfilesFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    profiles_ = std::make_unique<ScopedEnv>("ZOV_MAPI_PROFILES", dir_.path());
    library_ = std::make_unique<ScopedEnv>("ZOV_MAPI_LIBRARY", ZOV_MAPI_PROVIDER);
  }
  void WriteProfile(const std::string& name, const std::string& text) {
    mailtest::WriteFileText(dir_.File(name + ".profile"), text);
  }
  zov::testing::TempDir dir_;
  std::unique_ptr<ScopedEnv> profiles_, library_;
};

TEST_F(MapiProfilesFixture, ProfilesAreReadByName) {
  WriteProfile("office", "# the office\nsmtpserver = mail.example\nSMTPPort=587\nSMTPSecureLogin=TRUE\n"
                         "SMTPUserName=site12\nPOP3Server=pop.example\nPOP3Port=x\nPOP3UserName=s12\n"
                         "From=Site 12 <s12@example.com>\nPassword=ignored\n");
  MapiProfile p;
  ASSERT_TRUE(LoadMapiProfile("office", p));
  EXPECT_EQ(p.smtpServer, "mail.example");
  EXPECT_EQ(p.smtpPort, 587);
  EXPECT_TRUE(p.smtpSecureLogin);
  EXPECT_EQ(p.smtpUserName, "site12");
  EXPECT_EQ(p.pop3Server, "pop.example");
  EXPECT_EQ(p.pop3Port, 110);  // not a number: the default
  EXPECT_EQ(p.pop3UserName, "s12");
  EXPECT_EQ(p.from, "Site 12 <s12@example.com>");
  WriteProfile("default", "SMTPServer=d.example\n");
  ASSERT_TRUE(LoadMapiProfile("", p));
  EXPECT_EQ(p.smtpServer, "d.example");
  for (const char* name : {"missing", "../office", ".hidden", "a/b"}) EXPECT_FALSE(LoadMapiProfile(name, p)) << name;
  {
    ScopedEnv xdg("ZOV_MAPI_PROFILES", nullptr);
    ScopedEnv config("XDG_CONFIG_HOME", "/cfg");
    EXPECT_EQ(MapiProfileFolder(), "/cfg/zov/mapi");
  }
  // An unknown profile is a logon failure.
  SimpleMapiSession s;
  EXPECT_EQ(s.OpenMapiSession("missing", "pw", true, false), 3u);
  EXPECT_EQ(s.OpenMapiSession("../office", "pw", false, false), 3u);
}

TEST_F(MapiProfilesFixture, SendsReadsAndDeletesThroughAProfile) {
  ZOV_NEED_MAIL_SERVERS();
  auto& servers = mailtest::SharedMailServers(0);
  ASSERT_TRUE(servers.Ok());
  servers.dovecot.Clear();
  ScopedEnv trust("SSL_CERT_FILE", mailtest::TestCerts::Get().File("ca.pem"));
  ScopedEnv tmp("TMPDIR", dir_.path());
  const MailAccount& a = MailAccount::Get();
  WriteProfile("office", "SMTPServer=localhost\nSMTPPort=" + std::to_string(servers.smtp.Port()) +
                             "\nSMTPSecureLogin=yes\nSMTPUserName=" + a.user + "\nPOP3Server=127.0.0.1\nPOP3Port=" +
                             std::to_string(servers.dovecot.Port()) + "\nPOP3UserName=" + a.user +
                             "\nFrom=Site 12 <s12@localhost>\n");
  mailtest::WriteFileText(dir_.File("report.txt"), "report\r\n");
  mailtest::WriteFileText(dir_.File("totals.csv"), "1,2,3\r\n");
  {
    SimpleMapiSession sender;
    ASSERT_EQ(sender.OpenMapiSession("office", a.password, false, false), 0u);
    MapiMailFields out;
    out.To = "hq@localhost;second@localhost";
    out.CC = "cc@localhost";
    out.BCC = "bcc@localhost";
    out.Subject = "VORN_HQ_Export-12";
    out.Body = "Files attached.";
    out.Attachment = dir_.File("report.txt") + ";" + dir_.File("totals.csv");
    ASSERT_EQ(sender.SendMapiMail(out), 0u);
    out.Subject = "no attachments";
    out.Attachment = "";
    ASSERT_EQ(sender.SendMapiMail(out), 0u);
    out.Attachment = dir_.File("missing.txt");
    EXPECT_EQ(sender.SendMapiMail(out), 11u);
    out.Attachment = "";
    out.To = "x@localhost>";
    EXPECT_EQ(sender.SendMapiMail(out), 25u);
    sender.CloseMapiSession();
  }
  const std::string envelopes = servers.smtp.Envelopes();
  EXPECT_NE(envelopes.find("FROM <s12@localhost> TO <hq@localhost> <second@localhost> <cc@localhost> <bcc@localhost>"),
            std::string::npos)
      << envelopes;
  {
    SimpleMapiSession wrong;
    EXPECT_EQ(wrong.OpenMapiSession("office", "wrong", false, true), 3u);
  }
  std::string savedPath, otherPath;
  {
    SimpleMapiSession reader;
    ASSERT_EQ(reader.OpenMapiSession("office", a.password, false, true), 0u);
    reader.Seperator = ",";
    ASSERT_EQ(reader.FindFirstMessage(), 0u);
    MapiMailFields in;
    ASSERT_EQ(reader.ReadCurrentMessage(in), 0u);
    EXPECT_EQ(in.From, "s12@localhost");
    EXPECT_EQ(in.To, "hq@localhost,second@localhost");
    EXPECT_EQ(in.CC, "cc@localhost");
    EXPECT_EQ(in.BCC, "");
    EXPECT_EQ(in.Subject, "VORN_HQ_Export-12");
    EXPECT_EQ(in.Body, "Files attached.");
    EXPECT_EQ(in.Attachment, "report.txt,totals.csv");  // suppressed: names only
    EXPECT_EQ(in.Date.size(), 16u) << in.Date;        // "YYYY/MM/DD HH:MM"
    reader.SaveAttachments = true;
    ASSERT_EQ(reader.ReadCurrentMessage(in), 0u);
    const size_t comma = in.Attachment.find(',');
    savedPath = in.Attachment.substr(0, comma);
    EXPECT_EQ(mailtest::ReadFileText(savedPath), "report\r\n");
    otherPath = in.Attachment.substr(comma + 1);
    EXPECT_EQ(mailtest::ReadFileText(otherPath), "1,2,3\r\n");
    ASSERT_EQ(reader.DeleteCurrentMessage(), 0u);
    ASSERT_EQ(reader.FindNextMessage(), 0u);
    ASSERT_EQ(reader.ReadCurrentMessage(in), 0u);
    EXPECT_EQ(in.Subject, "no attachments");
    EXPECT_EQ(reader.FindNextMessage(), 16u);
    EXPECT_EQ(servers.dovecot.MessageCount(), 2u) << "deleted at logoff";
  }
  EXPECT_EQ(servers.dovecot.MessageCount(), 1u);
  EXPECT_EQ(mailtest::ReadFileText(savedPath), "report\r\n") << "saved files stay for the caller";
  unlink(savedPath.c_str());
  unlink(otherPath.c_str());
}

}  // namespace
}  // namespace zov
