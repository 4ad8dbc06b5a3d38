// The station's ready-made mail objects: the missing-settings error and its
// sources, a reader and a sender made from t_settings against dovecot (port
// 110) and aiosmtpd, the log-in before sending, the port and authentication
// settings, the transfer object of its name, and examples/mail_roundtrip.vbs run
// end to end by zovscript.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include "ledgrin/station/station_test_support.h"
#include "platform/com/dispatch_driver.h"
#include "station_mail_idl.h"
#include "wirrow/mail/mail_test_support.h"

namespace zov::testing {
namespace {

using mailtest::MailAccount;
using mailtest::ScopedEnv;

class StationMailFixture : public StationTest {
 protected:
  void SetUp() override {
    ZOV_NEED_MAIL_SERVERS();
    servers_ = &mailtest::SharedMailServers(110);
    ASSERT_TRUE(servers_->Ok());
    servers_->dovecot.Clear();
    StationTest::SetUp();
    trust_ = std::make_unique<ScopedEnv>("SSL_CERT_FILE", mailtest::TestCerts::Get().File("ca.pem"));
    station_ = OpenStation(7);
  }
  void TearDown() override {
    if (station_) station_->CloseStation();
    station_.Reset();
    StationTest::TearDown();
  }

  // Writes the settings (an empty value deletes the row).
  void Settings(std::initializer_list<std::pair<const char*, std::string>> rows) {
    auto db = dao::OpenDatabase(Path("s7/station.db"));
    for (const auto& [key, value] : rows) {
      db->Execute(std::string("DELETE FROM t_settings WHERE key_setting = '") + key + "'");
      if (!value.empty())
        db->Execute(std::string("INSERT INTO t_settings (key_setting, data) VALUES ('") + key + "', '" + value + "')");
    }
    db->Close();
  }
  void ReaderSettings(const std::string& password) {
    Settings({{"EMailPOP3Server", "127.0.0.1"}, {"EMailPOP3UserName", MailAccount::Get().user},
              {"EMailPOP3Password", password}});
  }
  void SenderSettings(const std::string& password, const char* auth = "True") {
    Settings({{"EMailSMTPServer", "localhost"}, {"EMailSMTPServerPort", std::to_string(servers_->smtp.Port())},
              {"EMailSMTPFromAddress", "site7@localhost"}, {"EMailSMTPFromScreen", "Site 7"},
              {"EMailSMTPServerTLS", "Yes"}, {"EMailSMTPReqAuth", auth},
              {"EMailSMTPUserName", MailAccount::Get().user}, {"EMailSMTPPassword", password}});
  }
  CallError Create(const char* name, ComPtr<IUnknown>* object) {
    Bstr n(name);
    return ErrorOf(station_->CreateObject(n.Get(), object->Put()));
  }

  mailtest::MailServers* servers_ = nullptr;
  std::unique_ptr<ScopedEnv> trust_;
  ComPtr<IZovStation> station_;
};

TEST_F(StationMailFixture, MissingSettingsNameTheMailObject) {
  const struct {
    const char* name;
    const char* source;
  } cases[] = {{"wirrow.reademail", "Wirrow.ReadEMail"}, {"WIRROW.SENDEMAIL", "Wirrow.SendEMail"}};
  for (const auto& c : cases) {
    ComPtr<IUnknown> object;
    CallError e = Create(c.name, &object);
    EXPECT_EQ(e.hr, static_cast<HRESULT>(0x80042025)) << e;
    EXPECT_EQ(e.source, c.source);
    EXPECT_EQ(e.description, "Please setup your E-Mail settings under Setup, Marlix Settings, Email.");
    EXPECT_FALSE(object);
  }
  // A server without a user name, and a sender without a from address.
  Settings({{"EMailPOP3Server", "127.0.0.1"}, {"EMailSMTPServer", "localhost"}});
  ComPtr<IUnknown> object;
  EXPECT_EQ(Create("Wirrow.ReadEMail", &object).hr, static_cast<HRESULT>(0x80042025));
  EXPECT_EQ(Create("Wirrow.SendEMail", &object).hr, static_cast<HRESULT>(0x80042025));
  // The site-data transfer's name gives "Ledgrin.SiteDataTransferEMail",
  // opened on the station.
  ASSERT_EQ(Create("ledgrin.sitedatatransfer", &object).hr, S_OK);
  ComPtr<IDispatch> transfer;
  ASSERT_EQ(object.As(IID_IDispatch, &transfer), S_OK);
  EXPECT_EQ(DispatchDriver(transfer).Get("Station").Get()->iVal, 7);
  EXPECT_EQ(DispatchDriver(transfer).GetIDOfName("Receive"), 0x6002000F);
  transfer.Reset();
  object.Reset();
}

TEST_F(StationMailFixture, AReaderLoggedOnFromTheSettings) {
  servers_->dovecot.Deliver("From: hq@localhost\nTo: site7@localhost\nDate: d\nSubject: VORN_HQ_Export-7\n\nhi\n");
  ReaderSettings("wrong");
  ComPtr<IUnknown> object;
  CallError e = Create("Wirrow.ReadEMail", &object);
  EXPECT_EQ(e.hr, static_cast<HRESULT>(0x8004201E)) << e;
  EXPECT_EQ(e.source, "Wirrow.ReadEMailPOP3") << "the reader's own error, unchanged";

  ReaderSettings(MailAccount::Get().password);
  ASSERT_EQ(Create("Wirrow.ReadEMail", &object).hr, S_OK);
  ComPtr<IZovReadEMail> reader;
  ASSERT_EQ(object.As(IID_IZovReadEMail, &reader), S_OK);
  VARIANT_BOOL more = VARIANT_FALSE;
  ASSERT_EQ(reader->MoveFirst(&more), S_OK);
  ASSERT_EQ(more, VARIANT_TRUE) << "already logged on";
  Bstr from, to, cc, bcc, subject, date, body, attachment;
  VARIANT_BOOL ok = VARIANT_FALSE;
  ASSERT_EQ(reader->Read(from.Put(), to.Put(), cc.Put(), bcc.Put(), subject.Put(), date.Put(), body.Put(),
                         attachment.Put(), &ok),
            S_OK);
  EXPECT_EQ(subject.Utf8(), "VORN_HQ_Export-7");
  reader->Close();
}

TEST_F(StationMailFixture, ASenderConnectedFromTheSettings) {
  ReaderSettings(MailAccount::Get().password);
  SenderSettings("wrong");
  ComPtr<IUnknown> object;
  CallError e = Create("Wirrow.SendEMail", &object);
  EXPECT_EQ(e.hr, static_cast<HRESULT>(0x8004201E)) << e;
  EXPECT_EQ(e.source, "Wirrow.SendEMailSMTP");
  EXPECT_EQ(e.description.rfind("535", 0), 0u) << e;
  // Without "EMailSMTPReqAuth" no credential is used, whatever the settings hold.
  SenderSettings("wrong", "False");
  ASSERT_EQ(Create("Wirrow.SendEMail", &object).hr, S_OK);

  SenderSettings(MailAccount::Get().password);
  ASSERT_EQ(Create("Wirrow.SendEMail", &object).hr, S_OK);
  ComPtr<IZovSendEMailSMTP> sender;
  ASSERT_EQ(object.As(IID_IZovSendEMailSMTP, &sender), S_OK);
  Bstr value;
  sender->get_FromScreenName(value.Put());
  EXPECT_EQ(value.Utf8(), "Site 7");
  VARIANT_BOOL secure = VARIANT_FALSE;
  sender->get_SecureLogin(&secure);
  EXPECT_EQ(secure, VARIANT_TRUE);
  Bstr to("hq@localhost"), subject("VORN_Remote_Export-7");
  sender->put_To(to.Get());
  sender->put_Subject(subject.Get());
  LONG result = -1;
  ASSERT_EQ(sender->Send(&result), S_OK);
  sender->Close();
  const auto messages = servers_->dovecot.Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("From: \"Site 7\" <site7@localhost>\n"), std::string::npos) << messages[0];
}

TEST_F(StationMailFixture, PortAndLogOnBeforeSending) {
  SenderSettings(MailAccount::Get().password);
  // A port of 0 or text keeps the sender's own port, 25, where nothing listens here.
  for (const char* port : {"0", "smtp"}) {
    Settings({{"EMailSMTPServerPort", port}});
    ComPtr<IUnknown> object;
    CallError e = Create("Wirrow.SendEMail", &object);
    EXPECT_EQ(e.hr, static_cast<HRESULT>(0x8004201E)) << port;
    EXPECT_EQ(e.description, "Unable to connect to server") << port;
  }
  SenderSettings(MailAccount::Get().password);
  Settings({{"EMailPOP3BeforeSMTP", "T"}});
  // The log-in before sending uses the reader's account when no own server is set.
  ReaderSettings("wrong");
  ComPtr<IUnknown> object;
  CallError e = Create("Wirrow.SendEMail", &object);
  EXPECT_EQ(e.hr, static_cast<HRESULT>(0x8004201E)) << e;
  EXPECT_EQ(e.description, "Invalid username/password combination. [AUTH] Authentication failed.");
  EXPECT_FALSE(object);
  ReaderSettings(MailAccount::Get().password);
  EXPECT_EQ(Create("Wirrow.SendEMail", &object).hr, S_OK);
  // Its own account when "EMailPOP3B4Server" is set.
  Settings({{"EMailPOP3B4Server", "127.0.0.1"}, {"EMailPOP3B4UserName", "nobody-here"}, {"EMailPOP3B4Password", "x"}});
  e = Create("Wirrow.SendEMail", &object);
  EXPECT_EQ(e.hr, static_cast<HRESULT>(0x8004201E)) << e;
  Settings({{"EMailPOP3B4UserName", MailAccount::Get().user}, {"EMailPOP3B4Password", MailAccount::Get().password}});
  EXPECT_EQ(Create("Wirrow.SendEMail", &object).hr, S_OK);
}

TEST_F(StationMailFixture, TheExampleSendsAndReadsBackEndToEnd) {
  station_->CloseStation();
  station_.Reset();
  mailtest::WriteFileText(Path("report.txt"), "Site 7 shift report\r\n");
  auto shell = [&](const std::string& command, std::string* out) {
    const std::string file = Path("out.txt");
    const std::string line = "ZOV_REGISTRY='" + Path("registry.db") + "' SSL_CERT_FILE='" +
                             mailtest::TestCerts::Get().File("ca.pem") + "' " + command + " >'" + file + "' 2>&1";
    const int status = std::system(line.c_str());
    *out = mailtest::ReadFileText(file);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  };
  std::string out;
  ASSERT_TRUE(shell("'" ZOVREG_PROGRAM "' -q '" ZOV_LEDGRIN_LIBRARY "' '" ZOV_WIRROW_LIBRARY "'", &out)) << out;
  const MailAccount& a = MailAccount::Get();
  ASSERT_TRUE(shell("'" ZOVSCRIPT_PROGRAM "' '" ZOV_EXAMPLES_DIR "/mail_roundtrip.vbs' '" + Path("setup.db") +
                        "' 7 '" + dir_.path() + "/' " + std::to_string(servers_->smtp.Port()) + " " + a.user + " '" +
                        a.password + "' '" + Path("report.txt") + "'",
                    &out))
      << out;
  for (const char* line : {
           "Sent VORN_Remote_Export-7 with ",
           "report.txt - result 0\n",
           "A malformed To: 8004201E Invalid recipient in To: Broken <no-end\n",
           "Read: VORN_Remote_Export-7 from \"Site 7\" <site7@localhost> to hq@localhost\n",
           "  body: The shift report of site 7 is attached.\n",
           "  attachment: report.txt\n",
           "  deleted: True\n",
       })
    EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
  EXPECT_EQ(out.find(a.password), std::string::npos) << "no password in the output";
  EXPECT_EQ(servers_->dovecot.MessageCount(), 0u);
}

}  // namespace
}  // namespace zov::testing
