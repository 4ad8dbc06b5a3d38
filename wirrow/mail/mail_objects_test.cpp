// The eight mail objects as a client creates them from the registry: the
// SMTP sender over STARTTLS and AUTH and the POP3 reader on port 110 against
// aiosmtpd and dovecot, their refusals, saved attachments that outlive their
// reader, the MAPI objects through a profile,
// the older objects and their twins, and the dispatch identifiers.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>

#include "platform/com/dispatch_driver.h"
#include "wirrow/mail/mail_test_support.h"
#include "wirrow/wirrow_test_support.h"
#include "wirrow_idl.h"

namespace zov::testing {
namespace {

using mailtest::MailAccount;
using mailtest::ScopedEnv;

size_t EnvelopeCount(const mailtest::SmtpServer& smtp) {
  const std::string log = smtp.Envelopes();
  return static_cast<size_t>(std::count(log.begin(), log.end(), '\n'));
}

// The outputs of one Read.
struct ReadResult {
  HRESULT hr = E_FAIL;
  VARIANT_BOOL ok = VARIANT_FALSE;
  Bstr from, to, cc, bcc, subject, date, body, attachment;
};

template <class Reader>
ReadResult ReadOne(Reader* reader) {
  ReadResult r;
  r.hr = reader->Read(r.from.Put(), r.to.Put(), r.cc.Put(), r.bcc.Put(), r.subject.Put(), r.date.Put(), r.body.Put(),
                      r.attachment.Put(), &r.ok);
  return r;
}

class MailObjectsFixture : public RegisteredWirrow {
 protected:
  void SetUp() override {
    ZOV_NEED_MAIL_SERVERS();
    servers_ = &mailtest::SharedMailServers(110);
    ASSERT_TRUE(servers_->Ok()) << "dovecot on port 110: " << servers_->dovecot.Port();
    servers_->dovecot.Clear();
    RegisteredWirrow::SetUp();
    env_.push_back(std::make_unique<ScopedEnv>("SSL_CERT_FILE", mailtest::TestCerts::Get().File("ca.pem")));
    env_.push_back(std::make_unique<ScopedEnv>("TMPDIR", dir_.path()));
    env_.push_back(std::make_unique<ScopedEnv>("ZOV_MAPI_PROFILES", dir_.path()));
    env_.push_back(std::make_unique<ScopedEnv>("ZOV_MAPI_LIBRARY", nullptr));
    mailtest::WriteFileText(dir_.File("a.txt"), "first attachment\r\n");
    mailtest::WriteFileText(dir_.File("b.dat"), std::string("\x01\x02\0\xff", 4));
  }

  ComPtr<IZovSendEMailSMTP> Sender() {
    auto sender = Create<IZovSendEMailSMTP>(u"Wirrow.SendEMailSMTP", IID_IZovSendEMailSMTP);
    EXPECT_EQ(sender->put_Port(static_cast<SHORT>(servers_->smtp.Port())), S_OK);
    EXPECT_EQ(sender->put_SecureLogin(VARIANT_TRUE), S_OK);
    Bstr from("s12@localhost"), screen("Site 12");
    sender->put_From(from.Get());
    sender->put_FromScreenName(screen.Get());
    return sender;
  }
  HRESULT Init(IZovSendEMailSMTP* sender, const std::string& password) {
    Bstr server("localhost"), user(MailAccount::Get().user), pass(password);
    return sender->Init(server.Get(), user.Get(), pass.Get());
  }
  ComPtr<IZovReadEMailPOP3> Reader(HRESULT expected = S_OK, const std::string& password = "") {
    auto reader = Create<IZovReadEMailPOP3>(u"Wirrow.ReadEMailPOP3", IID_IZovReadEMailPOP3);
    Bstr server("127.0.0.1"), user(MailAccount::Get().user),
        pass(password.empty() ? MailAccount::Get().password : password);
    EXPECT_EQ(reader->Init(server.Get(), user.Get(), pass.Get()), expected) << ErrorText();
    return reader;
  }
  static void Put(IZovSendEMail* s, const char* to, const char* subject, const char* body, const std::string& files) {
    Bstr t(to), su(subject), b(body), a(files);
    s->put_To(t.Get());
    s->put_Subject(su.Get());
    s->put_Body(b.Get());
    s->put_Attachment(a.Get());
  }
  void WriteProfile() {
    const MailAccount& a = MailAccount::Get();
    mailtest::WriteFileText(dir_.File("office.profile"),
                            "SMTPServer=localhost\nSMTPPort=" + std::to_string(servers_->smtp.Port()) +
                                "\nSMTPSecureLogin=true\nSMTPUserName=" + a.user + "\nPOP3Server=127.0.0.1\n"
                                "POP3UserName=" + a.user + "\nFrom=Site 12 <s12@localhost>\n");
  }

  mailtest::MailServers* servers_ = nullptr;
  TempDir dir_;
  std::vector<std::unique_ptr<ScopedEnv>> env_;
};

TEST_F(MailObjectsFixture, SendsTextAndTwoAttachmentsAndReadsThemBack) {
  auto sender = Sender();
  VARIANT_BOOL verify = VARIANT_FALSE;
  ASSERT_EQ(sender->get_VerifyServerCertificate(&verify), S_OK);
  EXPECT_EQ(verify, VARIANT_TRUE) << "certificates are checked unless switched off";
  ASSERT_EQ(Init(sender.Get(), MailAccount::Get().password), S_OK) << ErrorText();
  Put(sender.Get(), "hq@localhost;Other <other@localhost>", "VORN_Remote_Export-12", "Two files.\r\n..dots",
      dir_.File("a.txt") + ";;" + dir_.File("b.dat") + ";");
  LONG result = -1;
  ASSERT_EQ(sender->Send(&result), S_OK) << ErrorText();
  EXPECT_EQ(result, 0);
  ASSERT_EQ(sender->Close(), S_OK);

  auto reader = Reader();
  Bstr separator(",;");
  ASSERT_EQ(reader->put_Seperator(separator.Get()), S_OK);
  Bstr kept;
  reader->get_Seperator(kept.Put());
  EXPECT_EQ(kept.Utf8(), ",");
  ASSERT_EQ(reader->put_SaveAttachments(VARIANT_TRUE), S_OK);
  VARIANT_BOOL more = VARIANT_FALSE;
  ASSERT_EQ(reader->MoveFirst(&more), S_OK);
  ASSERT_EQ(more, VARIANT_TRUE);
  ReadResult saved = ReadOne(reader.Get());
  ASSERT_EQ(saved.hr, S_OK) << ErrorText();
  ASSERT_EQ(saved.ok, VARIANT_TRUE);
  EXPECT_EQ(saved.from.Utf8(), "\"Site 12\" <s12@localhost>");
  EXPECT_EQ(saved.to.Utf8(), "hq@localhost,other@localhost");
  EXPECT_EQ(saved.bcc.Utf8(), "");
  EXPECT_EQ(saved.subject.Utf8(), "VORN_Remote_Export-12");
  EXPECT_EQ(saved.body.Utf8(), "Two files.\r\n..dots");
  EXPECT_NE(saved.date.Utf8().find(" ("), std::string::npos) << saved.date.Utf8();
  const std::string paths = saved.attachment.Utf8();
  const std::string first = paths.substr(0, paths.find(',')), second = paths.substr(paths.find(',') + 1);
  EXPECT_EQ(first.substr(first.rfind('/')), "/a.txt");
  EXPECT_EQ(mailtest::ReadFileText(first), "first attachment\r\n");
  EXPECT_EQ(mailtest::ReadFileText(second), std::string("\x01\x02\0\xff", 4));
  struct stat st {};
  ASSERT_EQ(stat(first.substr(0, first.rfind('/')).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  ASSERT_EQ(reader->put_SaveAttachments(VARIANT_FALSE), S_OK);
  const size_t entries = mailtest::FolderEntries(dir_.path()).size();
  ReadResult named = ReadOne(reader.Get());
  ASSERT_EQ(named.hr, S_OK);
  EXPECT_EQ(named.attachment.Utf8(), "a.txt,b.dat");
  EXPECT_EQ(mailtest::FolderEntries(dir_.path()).size(), entries) << "no file written";

  VARIANT_BOOL deleted = VARIANT_FALSE;
  ASSERT_EQ(reader->Delete(&deleted), S_OK);
  EXPECT_EQ(deleted, VARIANT_TRUE);
  EXPECT_EQ(servers_->dovecot.MessageCount(), 1u) << "removed only at Close";
  ASSERT_EQ(reader->Close(), S_OK);
  EXPECT_EQ(servers_->dovecot.MessageCount(), 0u);
}

TEST_F(MailObjectsFixture, TheSenderRefusesWhatMustNotGoOut) {
  auto sender = Sender();
  LONG result = -1;
  EXPECT_EQ(sender->Send(&result), E_POINTER) << "no connection before Init";
  EXPECT_EQ(sender->Close(), E_POINTER);
  std::string source;
  EXPECT_EQ(Init(sender.Get(), "wrong-password"), static_cast<HRESULT>(0x8004201E));
  const std::string text = ErrorText(&source);
  EXPECT_EQ(text.rfind("535", 0), 0u) << text;
  EXPECT_EQ(source, "Wirrow.SendEMailSMTP");
  EXPECT_EQ(text.find("wrong-password"), std::string::npos);

  ASSERT_EQ(Init(sender.Get(), MailAccount::Get().password), S_OK) << ErrorText();
  const size_t before = EnvelopeCount(servers_->smtp);
  const struct {
    const char* to;
    const char* subject;
    std::string files;
    const char* error;
  } cases[] = {
      {"a <b", "s", "", "Invalid recipient in To: a <b"},
      {">x", "s", "", "Invalid recipient in To: >x"},
      {"hq@localhost", "s\r\nBcc: victim@localhost", "", "Invalid character (CR, LF or NUL) in the Subject."},
      {"hq@localhost\r\nRCPT TO:<x@y>", "s", "", "Invalid character (CR, LF or NUL) in the To address."},
      {"hq@localhost", "s", dir_.File("a.txt") + ";" + dir_.File("gone.txt"),
       nullptr},  // filled below
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.to);
    Put(sender.Get(), c.to, c.subject, "body", c.files);
    EXPECT_EQ(sender->Send(&result), static_cast<HRESULT>(0x8004201E));
    EXPECT_EQ(result, 0);
    EXPECT_EQ(ErrorText(), c.error ? c.error : "Unable to open the attachment " + dir_.File("gone.txt"));
  }
  Bstr cc("a <b");
  sender->put_CC(cc.Get());
  Put(sender.Get(), "hq@localhost", "s", "body", "");
  EXPECT_EQ(sender->Send(&result), static_cast<HRESULT>(0x8004201E));
  EXPECT_EQ(ErrorText(), "Invalid recipient in CC: a <b");
  cc = Bstr("");
  sender->put_CC(cc.Get());
  EXPECT_EQ(EnvelopeCount(servers_->smtp), before) << "nothing was sent";

  // An address the server refuses fails with the server's reply.
  Put(sender.Get(), "hq@localhost;@@", "s", "body", "");
  EXPECT_EQ(sender->Send(&result), static_cast<HRESULT>(0x8004201E));
  EXPECT_EQ(ErrorText(), "553 5.1.3 Error: malformed address");
  // The connection was reset and takes the next message. A list ending in
  // ';' keeps its empty address for the server to judge (this one takes it).
  Put(sender.Get(), "hq@localhost;", "after a refusal", "body", "");
  EXPECT_EQ(sender->Send(&result), S_OK) << ErrorText();
  EXPECT_EQ(EnvelopeCount(servers_->smtp), before + 1);
  const std::string envelopes = servers_->smtp.Envelopes();
  EXPECT_NE(envelopes.find("TO <hq@localhost> <<>>\n"), std::string::npos) << envelopes;  // aiosmtpd keeps "<>"
  const auto messages = servers_->dovecot.Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].find("MIME-Version"), std::string::npos) << "no attachment: a plain message";
  ASSERT_EQ(sender->Close(), S_OK);
  EXPECT_EQ(sender->Send(&result), static_cast<HRESULT>(0x8004201E));
  EXPECT_EQ(ErrorText(), "Must be connected");
}

TEST_F(MailObjectsFixture, TheReaderBeforeInitOnAnEmptyMailboxAndWhenSavingFails) {
  auto reader = Create<IZovReadEMailPOP3>(u"Wirrow.ReadEMailPOP3", IID_IZovReadEMailPOP3);
  VARIANT_BOOL flag = VARIANT_FALSE;
  Bstr text;
  EXPECT_EQ(reader->MoveFirst(&flag), E_POINTER);
  EXPECT_EQ(reader->put_SaveAttachments(VARIANT_TRUE), E_POINTER);
  EXPECT_EQ(reader->get_Seperator(text.Put()), E_POINTER);
  EXPECT_EQ(reader->Close(), E_POINTER);
  EXPECT_EQ(ReadOne(reader.Get()).hr, E_POINTER);

  auto refused = Reader(static_cast<HRESULT>(0x8004201E), "wrong");
  std::string source;
  EXPECT_EQ(ErrorText(&source), "Invalid username/password combination. [AUTH] Authentication failed.");
  EXPECT_EQ(source, "Wirrow.ReadEMailPOP3");
  EXPECT_EQ(refused->MoveFirst(&flag), S_OK);
  EXPECT_EQ(flag, VARIANT_FALSE) << "commands on a closed connection fail";

  auto empty = Reader();
  ASSERT_EQ(empty->MoveFirst(&flag), S_OK);
  EXPECT_EQ(flag, VARIANT_FALSE);
  ReadResult none = ReadOne(empty.Get());
  EXPECT_EQ(none.hr, S_OK);
  EXPECT_EQ(none.ok, VARIANT_FALSE);
  EXPECT_EQ(empty->Delete(&flag), S_OK);
  EXPECT_EQ(flag, VARIANT_FALSE);
  empty->Close();

  // An attachment that cannot be saved fails Read, and the message stays.
  servers_->dovecot.Deliver(
      "From: a@localhost\nTo: b@localhost\nDate: d\nSubject: s\nContent-Type: multipart/mixed; boundary=B\n\n"
      "--B\nContent-Type: application/octet-stream\nContent-Disposition: attachment; filename=x.bin\n"
      "Content-Transfer-Encoding: base64\n\nYWJj\n--B--\n");
  ScopedEnv broken("TMPDIR", dir_.File("no/such/folder"));
  auto reader2 = Reader();
  reader2->put_SaveAttachments(VARIANT_TRUE);
  ASSERT_EQ(reader2->MoveFirst(&flag), S_OK);
  ASSERT_EQ(flag, VARIANT_TRUE);
  ReadResult failed = ReadOne(reader2.Get());
  EXPECT_EQ(failed.hr, static_cast<HRESULT>(0x8004201E));
  EXPECT_NE(ErrorText().find("Unable to make a folder for the attachments"), std::string::npos);
  EXPECT_EQ(failed.ok, VARIANT_FALSE);
  reader2->Close();
  EXPECT_EQ(servers_->dovecot.MessageCount(), 1u);
}

TEST_F(MailObjectsFixture, SavedAttachmentsOutliveTheirReader) {
  // One program reads message 1 with its attachment and ends (a script that
  // hands the file to another program); a later reader reads message 2. The
  // first one's file stays: only a reader killed while saving leaves a
  // folder for the next one to remove.
  for (const char* name : {"invoice1.dat", "invoice2.dat"})
    servers_->dovecot.Deliver(std::string("From: a@localhost\nTo: b@localhost\nDate: d\nSubject: s\n"
                                          "Content-Type: multipart/mixed; boundary=B\n\n--B\n"
                                          "Content-Type: application/octet-stream\nContent-Disposition: attachment; "
                                          "filename=") + name + "\nContent-Transfer-Encoding: base64\n\nYWJj\n--B--\n");
  const ChildReport child = RunChild([&](const auto& tell) {
    auto first = Reader();
    VARIANT_BOOL more = VARIANT_FALSE;
    first->put_SaveAttachments(VARIANT_TRUE);
    first->MoveFirst(&more);
    tell(ReadOne(first.Get()).attachment.Utf8());
    return 0;
  });
  ASSERT_TRUE(child.ExitedWith(0));
  const std::string first = child.text;
  ASSERT_NE(first.rfind('/'), std::string::npos) << first;
  ASSERT_EQ(first.substr(first.rfind('/')), "/invoice1.dat");
  ASSERT_EQ(mailtest::ReadFileText(first), "abc");

  auto later = Reader();
  VARIANT_BOOL more = VARIANT_FALSE;
  later->put_SaveAttachments(VARIANT_TRUE);
  ASSERT_EQ(later->MoveFirst(&more), S_OK);
  ASSERT_EQ(later->MoveNext(&more), S_OK);
  ReadResult second = ReadOne(later.Get());
  ASSERT_EQ(second.hr, S_OK) << ErrorText();
  EXPECT_EQ(second.attachment.Utf8().substr(second.attachment.Utf8().rfind('/')), "/invoice2.dat");
  EXPECT_EQ(mailtest::ReadFileText(first), "abc") << "the earlier reader's attachment was removed";
  later->Close();
}

// Every member that needs the connection Init makes fails before Init with
// E_POINTER and error info naming the object; the older sender's error info
// is its twin's.
class MailObjectsBeforeInit : public RegisteredWirrow {};

TEST_F(MailObjectsBeforeInit, MembersFailWithErrorInfo) {
  auto sender = Create<IZovSendEMailSMTP>(u"Wirrow.SendEMailSMTP", IID_IZovSendEMailSMTP);
  auto reader = Create<IZovReadEMailPOP3>(u"Wirrow.ReadEMailPOP3", IID_IZovReadEMailPOP3);
  auto older = Create<IZovSendMailSMTP>(u"Wirrow.SendMailSMTP", IID_IZovSendMailSMTP);
  ASSERT_TRUE(sender && reader && older);
  LONG result = -1;
  VARIANT_BOOL flag = VARIANT_FALSE;
  Bstr text, to("hq@localhost");
  const struct {
    const char* member;
    std::function<HRESULT()> call;
    const char* source;
  } cases[] = {
      {"Send", [&] { return sender->Send(&result); }, "Wirrow.SendEMailSMTP"},
      {"Close", [&] { return sender->Close(); }, "Wirrow.SendEMailSMTP"},
      {"the older sender's Send", [&] { return older->Send(to.Get(), &result); }, "Wirrow.SendEMailSMTP"},
      {"MoveFirst", [&] { return reader->MoveFirst(&flag); }, "Wirrow.ReadEMailPOP3"},
      {"MoveNext", [&] { return reader->MoveNext(&flag); }, "Wirrow.ReadEMailPOP3"},
      {"Read", [&] { return ReadOne(reader.Get()).hr; }, "Wirrow.ReadEMailPOP3"},
      {"Delete", [&] { return reader->Delete(&flag); }, "Wirrow.ReadEMailPOP3"},
      {"Seperator", [&] { return reader->get_Seperator(text.Put()); }, "Wirrow.ReadEMailPOP3"},
      {"SaveAttachments", [&] { return reader->put_SaveAttachments(VARIANT_TRUE); }, "Wirrow.ReadEMailPOP3"},
      {"the reader's Close", [&] { return reader->Close(); }, "Wirrow.ReadEMailPOP3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.member);
    SetErrorInfo(0, nullptr);
    EXPECT_EQ(c.call(), E_POINTER);
    std::string source;
    EXPECT_EQ(ErrorText(&source), "The object is not initialized: call Init first.");
    EXPECT_EQ(source, c.source);
  }
}

TEST_F(MailObjectsFixture, TheOlderObjectsForwardToTheirTwins) {
  // The older SMTP sender has no Port: it sends over port 25 without STARTTLS.
  mailtest::SmtpServer plain(servers_->dovecot.Maildir(), "", false, 25);
  ASSERT_TRUE(plain.Ok()) << plain.Output();
  auto old = Create<IZovSendMailSMTP>(u"Ledgrin.SendMailSMTP", IID_IZovSendMailSMTP);
  LONG result = -1;
  Bstr to("hq@localhost"), server("127.0.0.1"), empty(""), from("s12@localhost"), subject("older"),
      file(dir_.File("a.txt"));
  EXPECT_EQ(old->Send(to.Get(), &result), E_POINTER) << "the twin has no connection yet";
  ASSERT_EQ(old->Init(server.Get(), empty.Get(), empty.Get()), S_OK) << ErrorText();
  old->put_From(from.Get());
  old->put_Subject(subject.Get());
  old->put_Attachment(file.Get());
  Bstr back;
  old->get_Subject(back.Put());
  EXPECT_EQ(back.Utf8(), "older");
  ASSERT_EQ(old->Send(to.Get(), &result), S_OK) << ErrorText();
  EXPECT_EQ(result, 0);
  old->Close();

  auto oldReader = Create<IZovReadMailPOP3>(u"Wirrow.ReadMailPOP3", IID_IZovReadMailPOP3);
  Bstr user(MailAccount::Get().user), pass(MailAccount::Get().password), wrong("wrong");
  EXPECT_EQ(oldReader->Init(server.Get(), user.Get(), wrong.Get()), static_cast<HRESULT>(0x8004201E));
  std::string source;
  ErrorText(&source);
  EXPECT_EQ(source, "Wirrow.ReadEMailPOP3") << "errors are the twin's";
  ASSERT_EQ(oldReader->Init(server.Get(), user.Get(), pass.Get()), S_OK);
  VARIANT_BOOL more = VARIANT_FALSE;
  ASSERT_EQ(oldReader->MoveFirst(&more), S_OK);
  ASSERT_EQ(more, VARIANT_TRUE);
  ReadResult r = ReadOne(oldReader.Get());
  ASSERT_EQ(r.hr, S_OK);
  EXPECT_EQ(r.subject.Utf8(), "older");
  EXPECT_EQ(r.attachment.Utf8(), "a.txt");
  oldReader->Delete(&more);
  oldReader->Close();
  EXPECT_EQ(servers_->dovecot.MessageCount(), 0u);
}

TEST_F(MailObjectsFixture, MapiObjectsWorkThroughAProfile) {
  WriteProfile();
  std::string source;
  {
    auto unknown = Create<IZovSendEMailMAPI>(u"Wirrow.SendEMailMAPI", IID_IZovSendEMailMAPI);
    Bstr name("nobody-has-this");
    unknown->put_Profile(name.Get());
    EXPECT_EQ(unknown->InitMail(VARIANT_FALSE), static_cast<HRESULT>(0x8004201F));
    EXPECT_EQ(ErrorText(&source), "Logon failure.  Make sure there is a default logon.");
    EXPECT_EQ(source, "Wirrow.SendEMailMAPI");
    LONG result = 0;
    EXPECT_EQ(unknown->Send(&result), static_cast<HRESULT>(0x8004201F));
    EXPECT_EQ(result, 3) << "no session";
    EXPECT_EQ(ErrorText(), "Logon failure.  Make sure there is a default logon.");
    auto never = Create<IZovSendEMailMAPI>(u"Wirrow.SendEMailMAPI", IID_IZovSendEMailMAPI);
    EXPECT_EQ(never->Send(&result), static_cast<HRESULT>(0x8004201F));
    EXPECT_EQ(result, 2) << "no provider loaded";
    EXPECT_EQ(ErrorText(), "MAPI failure.");
    auto reader = Create<IZovReadEMailMAPI>(u"Wirrow.ReadEMailMAPI", IID_IZovReadEMailMAPI);
    Bstr password("x");
    EXPECT_EQ(reader->Init(name.Get(), password.Get(), 0, VARIANT_FALSE), static_cast<HRESULT>(0x8004201E));
    EXPECT_EQ(ErrorText(&source), "Unable to initialize MAPI.");
    EXPECT_EQ(source, "Wirrow.ReadMail");
  }
  // The older MAPI sender, through its twin.
  auto sender = Create<IZovSendMail>(u"Wirrow.SendMail", IID_IZovSendMail);
  Bstr profile("office"), password(MailAccount::Get().password), files(dir_.File("a.txt")), subject("by MAPI"),
      to("hq@localhost;cc-less@localhost");
  sender->put_Profile(profile.Get());
  sender->put_Password(password.Get());
  sender->put_Attachment(files.Get());
  sender->put_Subject(subject.Get());
  ASSERT_EQ(sender->InitMail(VARIANT_FALSE), S_OK) << ErrorText();
  LONG result = -1;
  ASSERT_EQ(sender->Send(to.Get(), &result), S_OK) << ErrorText();
  EXPECT_EQ(result, 0);
  sender->Close();

  auto reader = Create<IZovReadMail>(u"Ledgrin.ReadMail", IID_IZovReadMail);
  ASSERT_EQ(reader->Init(profile.Get(), password.Get(), 0, VARIANT_FALSE), S_OK) << ErrorText();
  VARIANT_BOOL more = VARIANT_FALSE;
  ASSERT_EQ(reader->MoveFirst(&more), S_OK);
  ASSERT_EQ(more, VARIANT_TRUE);
  ReadResult r = ReadOne(reader.Get());
  ASSERT_EQ(r.ok, VARIANT_TRUE);
  EXPECT_EQ(r.from.Utf8(), "s12@localhost");
  EXPECT_EQ(r.to.Utf8(), "hq@localhost;cc-less@localhost");
  EXPECT_EQ(r.subject.Utf8(), "by MAPI");
  EXPECT_EQ(r.attachment.Utf8(), "a.txt");
  ASSERT_EQ(reader->Delete(&more), S_OK);
  EXPECT_EQ(more, VARIANT_TRUE);
  ASSERT_EQ(reader->MoveNext(&more), S_OK);
  EXPECT_EQ(more, VARIANT_FALSE);
  reader->Close();  // the session stays until the object goes
  EXPECT_EQ(servers_->dovecot.MessageCount(), 1u);
  reader.Reset();
  EXPECT_EQ(servers_->dovecot.MessageCount(), 0u);
}

TEST_F(MailObjectsFixture, InterfacesAndDispatchIdentifiers) {
  const struct {
    const char16_t* progId;
    const char* name;
    DISPID id;
  } cases[] = {
      {u"Wirrow.SendEMailSMTP", "Send", 0x60020000},
      {u"Wirrow.SendEMailSMTP", "To", 0x6002000c},
      {u"Wirrow.SendEMailSMTP", "Init", 0x60030000},
      {u"Wirrow.SendEMailSMTP", "VerifyServerCertificate", 0x60030009},
      {u"Wirrow.SendEMailMAPI", "UIHandle", 0x60030005},
      {u"Wirrow.ReadEMailPOP3", "Seperator", 0x60020000},
      {u"Wirrow.ReadEMailPOP3", "Close", 0x60020008},
      {u"Wirrow.ReadEMailMAPI", "Init", 0x60030000},
      {u"Wirrow.SendMail", "InitMail", 1},
      {u"Wirrow.SendMail", "Send", 2},
      {u"Ledgrin.SendMail", "UIHandle", 11},
      {u"Wirrow.SendMailSMTP", "Send", 0x6002000d},
      {u"Wirrow.SendMailSMTP", "Close", 0x6002000e},
      {u"Wirrow.ReadMail", "Seperator", 0x60020001},
      {u"Wirrow.ReadMailPOP3", "Close", 0x60020009},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto object = Create<IDispatch>(c.progId, IID_IDispatch);
    ASSERT_TRUE(object);
    Bstr name(c.name);
    LPOLESTR names[] = {name.Get()};
    DISPID id = 0;
    ASSERT_EQ(object->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK);
    EXPECT_EQ(id, c.id);
  }
  auto sender = Create<IZovSendEMailSMTP>(u"Wirrow.SendEMailSMTP", IID_IZovSendEMailSMTP);
  ComPtr<IZovSendEMail> base;
  EXPECT_EQ(sender.As(IID_IZovSendEMail, &base), S_OK);
  ComPtr<ISupportErrorInfo> support;
  ASSERT_EQ(sender.As(IID_ISupportErrorInfo, &support), S_OK);
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IZovSendEMail), S_OK);
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IZovReadEMail), S_FALSE);
  ComPtr<IZovReadEMail> wrong;
  EXPECT_EQ(sender.As(IID_IZovReadEMail, &wrong), E_NOINTERFACE);
  // Late bound, as scripts call them.
  DispatchDriver reader;
  reader.CreateDispatch("Wirrow.ReadEMailPOP3");
  EXPECT_THROW(reader.Call("MoveFirst"), ComError) << "E_POINTER before Init";
}

}  // namespace
}  // namespace zov::testing
