// "Ledgrin.SiteDataTransferEMail" through the registered libledgrin.so
// against dovecot (port 110) and aiosmtpd, head office's mailbox and the
// remote sites': both directions, the subjects a side accepts, names made
// unique, folders that cannot take the files, a part the reader cannot
// read, a link planted in a folder, attachments named as mailers name them,
// a cancel, a refused login and a server that closes in the middle of a
// message; and
// examples/site_transfer.vbs end to end.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <thread>

#include "ledgrin/remote/site_transfer_test_support.h"
#include "remote_idl.h"

namespace zov::testing {
namespace {

class SiteTransferTest : public TransferTest {
 protected:
  void SetUp() override {
    TransferTest::SetUp();
    ZOV_NEED_MAIL_SERVERS();
    ASSERT_TRUE(StartMail()) << "the mail servers did not start";
  }
  void TearDown() override {
    transfer_.Reset();
    for (auto& [site, station] : stations_) station->CloseStation();
    stations_.clear();
    TransferTest::TearDown();
  }

  // A transfer object of the station, made as clients make it: through the
  // station's CreateObject("Ledgrin.SiteDataTransfer").
  ComPtr<IZovSiteDataTransfer> Transfer(SHORT site, IDispatch* status = nullptr) {
    auto& station = stations_[site];
    if (!station) station = OpenStation(site);
    ComPtr<IUnknown> object;
    Bstr name("Ledgrin.SiteDataTransfer");
    EXPECT_EQ(station->CreateObject(name.Get(), object.Put()), S_OK) << ErrorOf(E_FAIL);
    ComPtr<IZovSiteDataTransfer> transfer;
    EXPECT_EQ(object.As(IID_IZovSiteDataTransfer, &transfer), S_OK);
    transfer->put_AtRemoteSite(site != kHeadOffice);
    if (status) transfer->putref_StatusObject(status);
    return transfer;
  }
  static std::string Files(IZovSiteDataTransfer* transfer) {
    Bstr files;
    transfer->get_Files(files.Put());
    return files.Utf8();
  }
  static void PutFiles(IZovSiteDataTransfer* transfer, const std::string& files) {
    Bstr text(files);
    ASSERT_EQ(transfer->put_Files(text.Get()), S_OK);
  }
  // The subjects of a mailbox's messages, oldest first.
  std::vector<std::string> Subjects(const std::string& user = "") {
    std::vector<std::string> subjects;
    for (const std::string& text : Dovecot().Messages(user)) {
      const size_t at = text.find("\nSubject: ");
      subjects.push_back(at == std::string::npos ? "" : text.substr(at + 10, text.find('\n', at + 1) - at - 10));
    }
    return subjects;
  }

  std::map<SHORT, ComPtr<IZovStation>> stations_;
  ComPtr<IZovSiteDataTransfer> transfer_;
};

TEST_F(SiteTransferTest, BothDirections) {
  mailtest::WriteFileText(Path("sales.dat"), "shift 12 sales\r\n");
  mailtest::WriteFileText(Path("items.dat"), std::string(3000, 'i'));
  // The remote site sends its exports to head office.
  auto remote = Transfer(kRemoteSite);
  PutFiles(remote.Get(), Path("sales.dat") + ";" + Path("items.dat") + ";");
  ASSERT_EQ(remote->Send(), S_OK) << ErrorOf(E_FAIL);
  EXPECT_EQ(Subjects(HeadOfficeAccount().user), std::vector<std::string>{"VORN_Remote_Export-12"});

  // Head office collects them into its transfer folder and deletes the message.
  RecordingStatus status;
  auto hq = Transfer(kHeadOffice, &status);
  ASSERT_EQ(hq->Receive(), S_OK) << ErrorOf(E_FAIL);
  EXPECT_EQ(Files(hq.Get()), Path("xfer1") + "/sales.dat;" + Path("xfer1") + "/items.dat;");
  EXPECT_EQ(ReadWholeFile(Path("xfer1/sales.dat")), "shift 12 sales\r\n");
  EXPECT_EQ(ReadWholeFile(Path("xfer1/items.dat")), std::string(3000, 'i'));
  EXPECT_EQ(Dovecot().MessageCount(HeadOfficeAccount().user), 0u);
  EXPECT_EQ(status.Text(), "Connecting to mail server....\nChecking for remote data exports...\n"
                           "Found VORN_Remote_Export-12.\nSaved attachment " + Path("xfer1") + "/sales.dat\n"
                           "Saved attachment " + Path("xfer1") + "/items.dat\n1 messages downloaded.\n"
                           "Disconnecting....\nDisconnected.\n");
  EXPECT_TRUE(FilesIn("tmp").empty()) << "the reader's copies are gone";

  // Head office mails one back to site 12, which collects it into its own
  // folder (stored without a final separator).
  hq->put_DestSite(kRemoteSite);
  PutFiles(hq.Get(), Path("xfer1/sales.dat"));
  ASSERT_EQ(hq->Send(), S_OK) << ErrorOf(E_FAIL);
  EXPECT_EQ(Subjects(), std::vector<std::string>{"VORN_HQ_Export-12"});
  ASSERT_EQ(remote->Receive(), S_OK) << ErrorOf(E_FAIL);
  EXPECT_EQ(Files(remote.Get()), Path("xfer12") + "/sales.dat;");
  EXPECT_EQ(ReadWholeFile(Path("xfer12/sales.dat")), "shift 12 sales\r\n");
  EXPECT_EQ(Dovecot().MessageCount(), 0u);
  // An empty mailbox: nothing to collect.
  ASSERT_EQ(remote->Receive(), S_OK);
  EXPECT_EQ(Files(remote.Get()), "");
}

TEST_F(SiteTransferTest, WithoutTheUtilityLibraryNothingIsShownOrCancelled) {
  mailtest::ScopedEnv missing("ZOV_HELVIK_LIBRARY", Path("no-such-library.so"));
  Dovecot().Deliver(ExportMessage("VORN_HQ_Export-12", {{"prices.txt", "p"}}));
  RecordingStatus status;
  status.cancelNow = true;
  auto remote = Transfer(kRemoteSite, &status);
  ASSERT_EQ(remote->Receive(), S_OK) << ErrorOf(E_FAIL);
  EXPECT_EQ(Files(remote.Get()), Path("xfer12") + "/prices.txt;");
  EXPECT_TRUE(status.lines.empty()) << status.Text();
  remote.Reset();
}

TEST_F(SiteTransferTest, HeadOfficeCollectsOnlyItsOwnSitesExports) {
  const std::string hqBox = HeadOfficeAccount().user;
  const char* kept[] = {"VORN_Remote_Export-7", "VORN_Remote_Export-", "VORN_Remote_Export-abc",
                        "VORN_Remote_Export-70000", "VORN_Remote_Export-99", "VORN_HQ_Export-12"};
  for (const char* subject : kept) Dovecot().Deliver(ExportMessage(subject, {{"kept.dat", subject}}), hqBox);
  Dovecot().Deliver(ExportMessage("vorn_remote_export-12", {{"data.txt", "one"}, {"data.txt", "two"}}), hqBox);
  Dovecot().Deliver(ExportMessage("VORN_Remote_Export-12", {}, "No files this time."), hqBox);
  auto hq = Transfer(kHeadOffice);
  ASSERT_EQ(hq->Receive(), S_OK) << ErrorOf(E_FAIL);
  EXPECT_EQ(Files(hq.Get()), Path("xfer1") + "/data.txt;" + Path("xfer1") + "/data-1.txt;");
  EXPECT_EQ(ReadWholeFile(Path("xfer1/data-1.txt")), "two");
  EXPECT_EQ(FilesIn("xfer1"), (std::vector<std::string>{"data-1.txt", "data.txt"}));
  EXPECT_EQ(Subjects(hqBox), std::vector<std::string>(std::begin(kept), std::end(kept)));
  EXPECT_TRUE(FilesIn("tmp").empty()) << "the copies of messages kept are gone too";
}

TEST_F(SiteTransferTest, ARemoteSiteCollectsWhatIsMailedToIt) {
  for (const char* subject :
       {"VORN_HQ_Export-13", "vorn_hq_export-12", "VORN_HQ_Export-70000", "VORN_Remote_Export-12"})
    Dovecot().Deliver(ExportMessage(subject, {{"prices.txt", subject}}));
  auto remote = Transfer(kRemoteSite);
  ASSERT_EQ(remote->Receive(), S_OK) << ErrorOf(E_FAIL);
  EXPECT_EQ(Files(remote.Get()), Path("xfer12") + "/prices.txt;");
  EXPECT_EQ(ReadWholeFile(Path("xfer12/prices.txt")), "vorn_hq_export-12");
  EXPECT_EQ(Subjects(),
            (std::vector<std::string>{"VORN_HQ_Export-13", "VORN_HQ_Export-70000", "VORN_Remote_Export-12"}));
}

TEST_F(SiteTransferTest, SendRefusesWhatItCannotSend) {
  auto hq = Transfer(kHeadOffice);
  auto remote = Transfer(kRemoteSite);
  Settings(kRemoteSite, {{"CorpExportEMailTo", ""}});
  mailtest::WriteFileText(Path("a.dat"), "a");
  const struct {
    IZovSiteDataTransfer* transfer;
    std::string files;
    SHORT destSite;
    uint32_t hr;
    std::string text;
  } cases[] = {
      {hq.Get(), "", 12, 0x80042020, "Please specify some files to send."},
      {hq.Get(), ";;", 12, 0x80042020, "Please specify some files to send."},
      {hq.Get(), Path("a.dat"), 0, 0x8004200D, "Please specify the remote site # to send the data to."},
      {hq.Get(), Path("a.dat"), 9, 0x80042026, "No E-mail address found for destination site 9"},
      {remote.Get(), Path("a.dat"), 0, 0x8004201E,
       "Please specify a corporate headquarters email address to send files to (Setup, Marlix Settings, Corp)."},
  };
  for (const auto& c : cases) {
    PutFiles(c.transfer, c.files);
    c.transfer->put_DestSite(c.destSite);
    CallError e = ErrorOf(c.transfer->Send());
    EXPECT_EQ(static_cast<uint32_t>(e.hr), c.hr) << c.text;
    EXPECT_EQ(e.source, "Ledgrin.SiteDataTransferEMail");
    EXPECT_EQ(e.description, c.text);
  }
  // A file that is not there: the sender's own error, nothing sent.
  PutFiles(hq.Get(), Path("missing.dat"));
  hq->put_DestSite(kRemoteSite);
  CallError e = ErrorOf(hq->Send());
  EXPECT_TRUE(FAILED(e.hr));
  EXPECT_NE(e.description.find("missing.dat"), std::string::npos) << e;
  EXPECT_EQ(Dovecot().MessageCount(), 0u);
  EXPECT_EQ(hq->put_Files(nullptr), E_POINTER);

  // Head office's sites cannot be opened: nothing is sent, and the send fails.
  std::filesystem::rename(Path("setup.db"), Path("setup-away.db"));
  auto fresh = Transfer(kHeadOffice);
  fresh->put_DestSite(kRemoteSite);
  PutFiles(fresh.Get(), Path("a.dat"));
  e = ErrorOf(fresh->Send());
  EXPECT_EQ(e.hr, static_cast<HRESULT>(0x80042001)) << e;
  std::filesystem::rename(Path("setup-away.db"), Path("setup.db"));
  EXPECT_EQ(Dovecot().MessageCount(), 0u);
}

TEST_F(SiteTransferTest, AMessageWhoseFilesCannotBeStoredStays) {
  const std::string hqBox = HeadOfficeAccount().user;
  std::filesystem::remove_all(Path("xfer1"));
  Dovecot().Deliver(ExportMessage("VORN_Remote_Export-12", {{"sales.dat", "s"}}), hqBox);
  RecordingStatus status;
  auto hq = Transfer(kHeadOffice, &status);
  ASSERT_EQ(hq->Receive(), S_OK) << ErrorOf(E_FAIL);
  EXPECT_EQ(Files(hq.Get()), "");
  EXPECT_EQ(Dovecot().MessageCount(hqBox), 1u);
  EXPECT_NE(status.Text().find("Unable to save attachment " + Path("xfer1") + "/sales.dat: No such file or directory\n"
                               "Message kept in the mailbox: VORN_Remote_Export-12\n0 messages downloaded.\n"),
            std::string::npos)
      << status.Text();

  // Once the folder is there, the same message is stored and deleted.
  std::filesystem::create_directories(Path("xfer1"));
  ASSERT_EQ(hq->Receive(), S_OK);
  EXPECT_EQ(Files(hq.Get()), Path("xfer1") + "/sales.dat;");
  EXPECT_EQ(Dovecot().MessageCount(hqBox), 0u);
}

TEST_F(SiteTransferTest, AMessageWithAPartThatCannotBeReadStays) {
  // The attachment's header runs into its base64 text without an empty
  // line: the reader does not read the message, so it is not deleted.
  const std::string hqBox = HeadOfficeAccount().user;
  std::string message = ExportMessage("VORN_Remote_Export-12", {{"SALES103.DAT", "shift 12"}});
  const size_t blank = message.find("\n\n", message.find("SALES103.DAT"));
  message.erase(blank, 1);
  Dovecot().Deliver(message, hqBox);
  RecordingStatus status;
  auto hq = Transfer(kHeadOffice, &status);
  ASSERT_EQ(hq->Receive(), S_OK) << ErrorOf(E_FAIL);
  EXPECT_EQ(Files(hq.Get()), "");
  EXPECT_EQ(Dovecot().MessageCount(hqBox), 1u);
  EXPECT_NE(status.Text().find("Unable to read a part of the message: no empty line ends its header\n"
                               "0 messages downloaded.\n"),
            std::string::npos)
      << status.Text();
  EXPECT_TRUE(FilesIn("xfer1").empty());
  EXPECT_TRUE(FilesIn("tmp").empty());
}

TEST_F(SiteTransferTest, ALinkInTheTransferFolderIsNeverWrittenThrough) {
  const std::string hqBox = HeadOfficeAccount().user;
  ASSERT_EQ(symlink(Path("victim").c_str(), Path("xfer1/sales.dat").c_str()), 0);
  Dovecot().Deliver(ExportMessage("VORN_Remote_Export-12", {{"sales.dat", "shift 12"}}), hqBox);
  auto hq = Transfer(kHeadOffice);
  ASSERT_EQ(hq->Receive(), S_OK) << ErrorOf(E_FAIL);
  EXPECT_EQ(Files(hq.Get()), Path("xfer1") + "/sales-1.dat;");
  EXPECT_EQ(ReadWholeFile(Path("xfer1/sales-1.dat")), "shift 12");
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(Path("victim"))));
  EXPECT_TRUE(std::filesystem::is_symlink(std::filesystem::symlink_status(Path("xfer1/sales.dat"))));
  EXPECT_EQ(Dovecot().MessageCount(hqBox), 0u);
}

TEST_F(SiteTransferTest, AttachmentsInTheFormsMailersSendAreStored) {
  // RFC 2231 names (whole, and in pieces in another character set), an
  // empty name, and a file inside a multipart inside the message.
  auto file = [](const std::string& headers, const std::string& content) {
    return "Content-Type: application/octet-stream\nContent-Transfer-Encoding: base64\n" + headers + "\n\n" +
           CBase64::EncodeText(content.data(), content.size()) + "\n";
  };
  const std::string message =
      "From: site12@localhost\nTo: hq@localhost\nDate: Mon, 1 Jun 2026 10:00:00 +0000\n"
      "Subject: VORN_Remote_Export-12\nMIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=\"b1\"\n\n"
      "--b1\nContent-Type: text/plain\n\nSite data attached.\n"
      "--b1\n" + file("Content-Disposition: attachment;\n filename*=UTF-8''%C3%A9t%C3%A9%20sales.dat", "one") +
      "--b1\n" + file("Content-Disposition: attachment;\n filename*0*=iso-8859-1''caf%E9;\n filename*1=\"-items.dat\"",
                      "two") +
      "--b1\n" + file("Content-Disposition: attachment; filename=\"\"", "three") +
      "--b1\nContent-Type: multipart/mixed;\n boundary=\"b2\"\n\n--b2\nContent-Type: text/plain\n\nInner text.\n"
      "--b2\n" + file("Content-Disposition: attachment; filename=inner.dat", "four") + "--b2--\n--b1--\n";
  const std::string hqBox = HeadOfficeAccount().user;
  Dovecot().Deliver(message, hqBox);
  auto hq = Transfer(kHeadOffice);
  ASSERT_EQ(hq->Receive(), S_OK) << ErrorOf(E_FAIL);
  const std::string xfer = Path("xfer1") + "/";
  EXPECT_EQ(Files(hq.Get()), xfer + "\xC3\xA9t\xC3\xA9sales.dat;" + xfer + "caf\xC3\xA9-items.dat;" + xfer +
                                 "NoNameFile;" + xfer + "inner.dat;");
  const std::pair<const char*, const char*> stored[] = {{"\xC3\xA9t\xC3\xA9sales.dat", "one"},
                                                        {"caf\xC3\xA9-items.dat", "two"},
                                                        {"NoNameFile", "three"},
                                                        {"inner.dat", "four"}};
  for (const auto& [name, content] : stored) EXPECT_EQ(ReadWholeFile(xfer + name), content) << name;
  EXPECT_EQ(Dovecot().MessageCount(hqBox), 0u);
  EXPECT_TRUE(FilesIn("tmp").empty());
}

TEST_F(SiteTransferTest, ACancelledReceiveListsWhatItStored) {
  for (const char* file : {"one.dat", "two.dat", "three.dat"})
    Dovecot().Deliver(ExportMessage("VORN_HQ_Export-12", {{file, file}}));
  RecordingStatus status;
  status.cancelAfter = "Saved attachment";
  auto remote = Transfer(kRemoteSite, &status);
  CallError e = ErrorOf(remote->Receive());
  EXPECT_EQ(e.hr, static_cast<HRESULT>(0x80042022)) << e;
  EXPECT_EQ(e.description, "Process canceled.");
  EXPECT_EQ(Files(remote.Get()), Path("xfer12") + "/one.dat;");
  EXPECT_EQ(Dovecot().MessageCount(), 2u) << "the stored one is deleted";
  EXPECT_TRUE(FilesIn("tmp").empty()) << "the reader's copies go at a cancel too";
}

TEST_F(SiteTransferTest, NoMailboxOrNoInternetConnection) {
  mailtest::ScopedEnv noDialUp("ZOV_DIALUP", "none");
  const struct {
    const char* key;
    const char* value;
    uint32_t hr;
    const char* source;
    const char* text;
  } cases[] = {
      {"EMailPOP3Server", "", 0x80042025, "Wirrow.ReadEMail",
       "Please setup your E-Mail settings under Setup, Marlix Settings, Email."},
      {"RASConnectionName", "office", 0x8004201E, "Ledgrin.SiteDataTransferEMail",
       "Unable to establish internet connection.  RAS not installed."},
  };
  for (const auto& c : cases) {
    StartMail();
    Settings(kRemoteSite, {{c.key, c.value}});
    Dovecot().Deliver(ExportMessage("VORN_HQ_Export-12", {{"prices.txt", "p"}}));
    auto remote = Transfer(kRemoteSite);
    CallError e = ErrorOf(remote->Receive());
    EXPECT_EQ(static_cast<uint32_t>(e.hr), c.hr) << e;
    EXPECT_EQ(e.source, c.source);
    EXPECT_EQ(e.description, c.text);
    EXPECT_EQ(Dovecot().MessageCount(), 1u);
    Settings(kRemoteSite, {{c.key, ""}});
  }
}

TEST_F(SiteTransferTest, ServersThatRefuseOrBreakOff) {
  // A refused login: the reader's error, shown and returned.
  Settings(kHeadOffice, {{"EMailPOP3Password", "wrong"}});
  RecordingStatus status;
  auto hq = Transfer(kHeadOffice, &status);
  CallError e = ErrorOf(hq->Receive());
  EXPECT_EQ(e.hr, static_cast<HRESULT>(0x8004201E)) << e;
  EXPECT_EQ(e.source, "Wirrow.ReadEMailPOP3");
  EXPECT_EQ(status.lines.back(), e.description);
  EXPECT_EQ(status.Text().find("wrong"), std::string::npos) << "no password in a status line";
  hq.Reset();

  // A server that closes the connection in the middle of a message: the
  // failure is shown, nothing is stored or deleted.
  TransferMailServers::Get().Stop();
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int on = 1;
  setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(110);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Dovecot's login processes hold its listener for a moment after the
  // master has gone: wait for the port (up to 10 s).
  int bound = -1;
  for (int attempt = 0; attempt < 200; ++attempt) {
    bound = bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    if (bound == 0 || errno != EADDRINUSE) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_EQ(bound, 0) << strerror(errno);
  ASSERT_EQ(listen(listener, 1), 0);
  std::vector<std::string> commands;
  std::thread server([&] {
    const int s = accept(listener, nullptr, nullptr);
    if (s < 0) return;
    auto send = [&](const std::string& text) { (void)!write(s, text.data(), text.size()); };
    send("+OK ready\r\n");
    std::string line;
    char c;
    while (read(s, &c, 1) == 1) {
      if (c != '\n') {
        if (c != '\r') line += c;
        continue;
      }
      commands.push_back(line.substr(0, line.find(' ')));
      if (line.rfind("STAT", 0) == 0) {
        send("+OK 1 500\r\n");
      } else if (line.rfind("RETR", 0) == 0) {
        send("+OK 500 octets\r\nFrom: site12@localhost\r\nSubject: VORN_Remote_Export-12\r\nMIME-Version: 1.0\r\n");
        break;
      } else {
        send("+OK\r\n");
      }
      line.clear();
    }
    close(s);
  });
  Settings(kHeadOffice, {{"EMailPOP3Password", HeadOfficeAccount().password}});
  RecordingStatus broken;
  hq = Transfer(kHeadOffice, &broken);
  EXPECT_EQ(hq->Receive(), S_OK) << ErrorOf(E_FAIL);
  server.join();
  close(listener);
  EXPECT_EQ(Files(hq.Get()), "");
  EXPECT_NE(broken.Text().find("0 messages downloaded."), std::string::npos) << broken.Text();
  EXPECT_EQ(std::count(commands.begin(), commands.end(), "DELE"), 0);
  EXPECT_TRUE(FilesIn("xfer1").empty());
  hq.Reset();  // before the status object it holds
}

TEST_F(SiteTransferTest, TheExampleRunsEndToEnd) {
  for (auto& [site, station] : stations_) station->CloseStation();
  stations_.clear();
  mailtest::WriteFileText(Path("sales.dat"), "Site 12 sales\r\n");
  mailtest::WriteFileText(Path("items.dat"), "Site 12 items\r\n");
  const std::string out = Path("out.txt");
  const std::string line = "ZOV_REGISTRY='" + Path("registry.db") + "' SSL_CERT_FILE='" +
                           mailtest::TestCerts::Get().File("ca.pem") + "' TMPDIR='" + Path("tmp") + "' '" +
                           ZOVREG_PROGRAM "' -q '" ZOV_LEDGRIN_LIBRARY "' '" ZOV_WIRROW_LIBRARY "' && " +
                           "ZOV_REGISTRY='" + Path("registry.db") + "' SSL_CERT_FILE='" +
                           mailtest::TestCerts::Get().File("ca.pem") + "' TMPDIR='" + Path("tmp") + "' '" +
                           ZOVSCRIPT_PROGRAM "' '" ZOV_EXAMPLES_DIR "/site_transfer.vbs' '" + Path("setup.db") +
                           "' 1 12 '" + Path("") + "' '" + Path("sales.dat") + "' '" + Path("items.dat") + "' >'" +
                           out + "' 2>&1";
  const int status = std::system(line.c_str());
  const std::string text = ReadWholeFile(out);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << text;
  for (const std::string& expected :
       {std::string("Site 12 sent 2 files to head office\n"), "Head office received: " + Path("xfer1") + "/sales.dat;",
        std::string("Found VORN_Remote_Export-12.\n"), std::string("Head office sent items.dat to site 12\n"),
        "Site 12 received: " + Path("xfer12") + "/items.dat;"})
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
  EXPECT_EQ(ReadWholeFile(Path("xfer12/items.dat")), "Site 12 items\r\n");
  EXPECT_EQ(text.find(mailtest::MailAccount::Get().password), std::string::npos);
}

}  // namespace
}  // namespace zov::testing
