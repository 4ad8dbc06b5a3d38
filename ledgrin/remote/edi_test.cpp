// "Ledgrin.EDI" through the registered libledgrin.so: the setup it refuses,
// the modem way with a stand-in EDI library and a scripted modem on a
// pseudo-terminal, and the mailbox way against dovecot on port 110.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "ledgrin/remote/site_transfer_test_support.h"
#include "remote_idl.h"

namespace zov::testing {
namespace {

class EdiTest : public TransferTest {
 protected:
  void SetUp() override {
    TransferTest::SetUp();
    parvel_.emplace("ZOV_PARVEL_LIBRARY", ZOV_PARVEL_STUB_LIBRARY);
    record_.emplace("ZOV_PARVEL_RECORD", Path("parvel.txt"));
  }
  void TearDown() override {
    if (edi_) edi_->CloseStation();
    edi_.Reset();
    if (station_) station_->CloseStation();
    station_.Reset();
    record_.reset();
    parvel_.reset();
    TransferTest::TearDown();
  }

  // t_edi's one row (null: none), as the statement's values.
  void EdiRow(const char* values) {
    auto db = dao::OpenDatabase(Path("s12/station.db"));
    db->Execute("DELETE FROM t_edi");
    if (values)
      db->Execute(std::string("INSERT INTO t_edi (download_path, terminal_type, login_id, password, user_name, "
                              "scan_hold, phone_number, port, baud, parity, data_bits, stop_bits, init) VALUES (") +
                  values + ")");
    db->Close();
  }
  // The usual row: the edi folder and a full EasyLink login on port 1.
  std::string FullRow(const std::string& folder = "") const {
    return "'" + (folder.empty() ? Path("edi") : folder) +
           "', 'VT100', 'ZOV001', 'pa55-word', 'Station 12', 3, '5551234', 1, 9600, 'NONE', 8, 1, 'ATZ'";
  }
  // An EDI object opened on site 12, created after the environment is set
  // (the EDI library is loaded when it is made), with a fresh status_ as
  // its status object when asked.
  void OpenEdi(bool withStatus = false) {
    if (!station_) station_ = OpenStation(kRemoteSite);
    edi_ = Create<IZovEDI>(u"Ledgrin.EDI", IID_IZovEDI);
    ASSERT_EQ(edi_->Open(station_.Get()), S_OK);
    status_.lines.clear();
    status_.cancelNow = false;
    if (withStatus) {
      ASSERT_EQ(edi_->put_StatusObject(&status_), S_OK);
    }
  }
  CallError Download(LONG* result) { return ErrorOf(edi_->Download(result)); }
  std::string Downloaded() {
    Bstr files;
    edi_->get_DownloadedFiles(files.Put());
    return files.Utf8();
  }

  RecordingStatus status_;  // outlives edi_
  ComPtr<IZovStation> station_;
  ComPtr<IZovEDI> edi_;
  std::optional<mailtest::ScopedEnv> parvel_;
  std::optional<mailtest::ScopedEnv> record_;
};

TEST_F(EdiTest, SetupThatIsRefused) {
  const struct {
    const char* connectType;
    const char* row;  // null: no row
    bool library;
    uint32_t hr;
    const char* text;
  } cases[] = {
      {"1", nullptr, true, 0x80042016, "EDI not setup."},
      {"1", "NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL", true, 0x80042016,
       "Setup a valid download path."},
      {"", "'/x', 'VT100', 'ZOV001', 'pw', 'u', 3, '555', 1, 9600, 'NONE', 8, 1, ''", false, 0x80042013,
       "Unable to load PARVEL.DLL."},
      {"0", nullptr, true, 0x80042016, "EDI not setup."},
      {"0", "NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL", true, 0x80042016,
       "Setup a valid download path."},
      {"2", "'/x', 'VT100', 'ZOV001', 'pw', 'u', 3, NULL, 1, 9600, 'NONE', 8, 1, ''", true, 0x80042016,
       "Setup a phone number to dial."},
      {"", "'/x', 'VT100', '', 'pw', 'u', 3, '555', 1, 9600, 'NONE', 8, 1, ''", true, 0x80042016,
       "Setup your EasyLink login information."},
      {"", "'/x', 'VT100', 'ZOV001', NULL, 'u', 3, '555', 1, 9600, 'NONE', 8, 1, ''", true, 0x80042016,
       "Setup your EasyLink login information."},
      // A folder that is not there, or a Windows path no drive override maps.
      {"1", "'/no/such/folder', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL", true,
       0x80042016, "Setup a valid download path."},
      {"1", "'C:\\EDI', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL", true, 0x80042016,
       "Setup a valid download path."},
      {"", "'C:\\EDI', 'VT100', 'ZOV001', 'pw', 'u', 3, '555', 1, 9600, 'NONE', 8, 1, ''", true, 0x80042016,
       "Setup a valid download path."},
  };
  for (const auto& c : cases) {
    Settings(kRemoteSite, {{"EDIConnectType", c.connectType}});
    EdiRow(c.row);
    mailtest::ScopedEnv library("ZOV_PARVEL_LIBRARY", c.library ? ZOV_PARVEL_STUB_LIBRARY : Path("none.so"));
    OpenEdi();
    LONG result = 0;
    CallError e = Download(&result);
    EXPECT_EQ(static_cast<uint32_t>(e.hr), c.hr) << c.text;
    EXPECT_EQ(e.source, "Ledgrin.EDI");
    EXPECT_EQ(e.description, c.text);
    EXPECT_EQ(result, -1);
  }
  LONG result = 0;
  Bstr name("x.edi");
  EXPECT_EQ(edi_->Convert(name.Get(), &result), E_NOTIMPL);
  EXPECT_EQ(result, -1);
  edi_->CloseStation();
  CallError e = Download(&result);
  EXPECT_EQ(e.hr, E_POINTER);
  EXPECT_EQ(e.description, "Station not setup.");
}

TEST_F(EdiTest, TheModemWayDialsAndHandsTheLineToTheEdiLibrary) {
  Settings(kRemoteSite, {{"EDIConnectType", ""}});
  EdiRow(FullRow().c_str());
  const struct {
    const char* libraryResult;
    LONG result;
  } cases[] = {{"0", 0}, {"-1", 1}, {"4", 4}};
  for (const auto& c : cases) {
    ScriptedModem modem;
    mailtest::ScopedEnv ports("ZOV_SERIAL_PORTS", "1=" + modem.device());
    mailtest::ScopedEnv libraryResult("ZOV_PARVEL_RESULT", c.libraryResult);
    modem.Run({{"ATZ", "OK"}, {"ATDT5551234", "CONNECT 9600"}}, 2);
    OpenEdi(true);
    LONG result = -5;
    ASSERT_EQ(Download(&result).hr, S_OK);
    EXPECT_EQ(result, c.result) << c.libraryResult;
    EXPECT_EQ(status_.Text(), "Dialing....\nCONNECT 9600\nHanging up modem....\nDisconnected.\n");
    EXPECT_EQ(Downloaded(), "") << "only the mailbox way lists files";
    edi_.Reset();
    EXPECT_EQ(status_.refs, 1u);
  }
  // What the library was given: the open line and the login, the password
  // to it alone.
  EXPECT_EQ(ReadWholeFile(Path("parvel.txt")),
            "port=1 open=1\nbaud=9600\nterminal=VT100\nlogin=ZOV001\nuser=Station 12\npassword=pa55-word\n"
            "scan_hold=3\nfolder=" + Path("edi") + "/\nstatus=given\n");
  EXPECT_EQ(FilesIn("edi"), (std::vector<std::string>{"EASYLINK.EDI"}));

  // A port that does not open, and a dial the modem refuses.
  const int locked = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  grantpt(locked);
  ScriptedModem busy;
  busy.Run({{"ATZ", "OK"}, {"ATDT5551234", "NO CARRIER"}}, 2);
  const struct {
    std::string device;
    const char* text;
  } failures[] = {{ptsname(locked), "Unable to open port.  Error 5"}, {busy.device(), "NO CARRIER"}};
  for (const auto& f : failures) {
    mailtest::ScopedEnv ports("ZOV_SERIAL_PORTS", "1=" + f.device);
    OpenEdi(true);
    LONG result = 0;
    CallError e = Download(&result);
    EXPECT_EQ(e.hr, static_cast<HRESULT>(0x80042018)) << f.text;
    EXPECT_EQ(e.description, f.text);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(status_.lines.at(1), f.text);
  }
  close(locked);
}

class EdiMailTest : public EdiTest {
 protected:
  void SetUp() override {
    EdiTest::SetUp();
    ZOV_NEED_MAIL_SERVERS();
    ASSERT_TRUE(StartMail()) << "the mail servers did not start";
    Settings(kRemoteSite, {{"EDIConnectType", "1"}, {"EDIEmailFromCriteria", "edi"}});
    EdiRow(FullRow().c_str());
  }
  void Invoice(const std::string& from, const std::string& subject, const std::string& body,
               const std::vector<std::pair<std::string, std::string>>& files) {
    std::string text = ExportMessage(subject, files, body);
    text.replace(0, text.find('\n'), "From: " + from);
    Dovecot().Deliver(text);
  }
};

TEST_F(EdiMailTest, MatchingMessagesAreSavedAndDeleted) {
  Invoice("Supplier EDI Desk <edi@supplier.example>", "Invoice 12/05: ACME*", "Line 1\nLine 2",
          {{"inv1.edi", "ISA*1~"}});
  Invoice("Supplier EDI Desk <edi@supplier.example>", "Invoice 12/05: ACME*", "Second", {{"inv1.edi", "ISA*2~"}});
  Invoice("news@other.example", "Weekly news", "Not an invoice", {{"news.pdf", "%PDF"}});
  Invoice("edi@supplier.example", "", "No subject", {});
  OpenEdi(true);
  LONG result = -1;
  ASSERT_EQ(Download(&result).hr, S_OK);
  EXPECT_EQ(result, 0);
  const std::string edi = Path("edi") + "/";
  EXPECT_EQ(Downloaded(), edi + "inv1.edi;" + edi + "inv1-1.edi;" + edi + "Invoice_12_05__ACME_;" + edi +
                              "Invoice_12_05__ACME_-1;" + edi + "BADSUBJECT;");
  EXPECT_EQ(ReadWholeFile(edi + "Invoice_12_05__ACME_"), "Line 1\r\nLine 2");
  EXPECT_EQ(ReadWholeFile(edi + "inv1-1.edi"), "ISA*2~");
  EXPECT_EQ(Dovecot().MessageCount(), 1u) << "the news stays";
  const std::vector<std::string> shown = {"Checking for new EDI invoices...\n",
                                          "From:SUPPLIER EDI DESK <EDI@SUPPLIER.EXAMPLE>\n",
                                          "Subject:INVOICE 12/05: ACME*\n",
                                          "Saved attachment " + edi + "inv1-1.edi\n",
                                          "Saved message " + edi + "BADSUBJECT\n",
                                          "3 messages downloaded.\n"};
  for (const std::string& line : shown)
    EXPECT_NE(status_.Text().find(line), std::string::npos) << line << "\n" << status_.Text();
  EXPECT_EQ(status_.Text().find("pa55"), std::string::npos);
  EXPECT_TRUE(FilesIn("tmp").empty()) << "the reader's copies are gone";

  // A second object lists its own download only; the first keeps its list.
  const std::string first = Downloaded();
  ComPtr<IZovEDI> second = Create<IZovEDI>(u"Ledgrin.EDI", IID_IZovEDI);
  ASSERT_EQ(second->Open(station_.Get()), S_OK);
  EXPECT_EQ(Downloaded(), first);
  // Kept when "EDIDeleteEmail" is N: the news still does not match.
  Settings(kRemoteSite, {{"EDIDeleteEmail", "N"}, {"EDIEmailFromCriteria", ""}, {"EDIEmailSubCriteria", "weekly"}});
  ASSERT_EQ(second->Download(&result), S_OK);
  Bstr files;
  second->get_DownloadedFiles(files.Put());
  EXPECT_EQ(files.Utf8(), edi + "news.pdf;" + edi + "Weekly_news;");
  EXPECT_EQ(Dovecot().MessageCount(), 1u);
  second->CloseStation();
}

TEST_F(EdiMailTest, AMessageNotStoredWholeStaysInTheMailbox) {
  // (A download folder that is not there is refused before the mailbox is
  // read: SetupThatIsRefused.)
  const struct {
    const char* name;
    std::string folder;
    std::vector<std::pair<std::string, std::string>> files;
    const char* shown;
  } cases[] = {
      {"control character", "", {{"good.edi", "g"}, {"bad\t.edi", "b"}}, "Attachment name refused: "},
  };
  for (const auto& c : cases) {
    Dovecot().Clear();
    EdiRow(FullRow(c.folder).c_str());
    Invoice("edi@supplier.example", "Invoice 7", "Body", c.files);
    OpenEdi(true);
    LONG result = -1;
    ASSERT_EQ(Download(&result).hr, S_OK) << c.name;
    EXPECT_EQ(result, 0);
    EXPECT_EQ(Downloaded(), "") << c.name;
    EXPECT_EQ(Dovecot().MessageCount(), 1u) << c.name;
    EXPECT_NE(status_.Text().find(c.shown), std::string::npos) << status_.Text();
    EXPECT_NE(status_.Text().find("Message kept in the mailbox: Invoice 7"), std::string::npos) << status_.Text();
    EXPECT_NE(status_.Text().find("0 messages downloaded."), std::string::npos) << status_.Text();
    EXPECT_TRUE(FilesIn("edi").empty()) << "the good file went again: " << c.name;
    EXPECT_TRUE(FilesIn("tmp").empty()) << c.name;
  }
}

TEST_F(EdiMailTest, ALinkInTheDownloadFolderIsNeverWrittenThrough) {
  // Links planted under the names of the attachment and of the body.
  for (const char* name : {"inv.edi", "Invoice_7"})
    ASSERT_EQ(symlink(Path(std::string("victim-") + name).c_str(), (Path("edi") + "/" + name).c_str()), 0);
  Invoice("edi@supplier.example", "Invoice 7", "Body", {{"inv.edi", "ISA*7~"}});
  OpenEdi(true);
  LONG result = -1;
  ASSERT_EQ(Download(&result).hr, S_OK);
  EXPECT_EQ(result, 0);
  const std::string edi = Path("edi") + "/";
  EXPECT_EQ(Downloaded(), edi + "inv-1.edi;" + edi + "Invoice_7-1;");
  EXPECT_EQ(ReadWholeFile(edi + "inv-1.edi"), "ISA*7~");
  EXPECT_EQ(ReadWholeFile(edi + "Invoice_7-1"), "Body");
  for (const char* name : {"victim-inv.edi", "victim-Invoice_7"})
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(Path(name)))) << name;
  EXPECT_EQ(Dovecot().MessageCount(), 0u);
}

TEST_F(EdiMailTest, TheDownloadPathIsMappedAsTheStationsOtherPaths) {
  // The station maps C:\VORN\ to the test's folder.
  EdiRow(FullRow("C:\\VORN\\edi").c_str());
  Invoice("edi@supplier.example", "Invoice 8", "", {{"inv8.edi", "ISA*8~"}});
  const std::filesystem::path cwd = std::filesystem::current_path();
  std::filesystem::current_path(Path("tmp"));
  OpenEdi(true);
  LONG result = -1;
  const CallError e = Download(&result);
  std::filesystem::current_path(cwd);
  ASSERT_EQ(e.hr, S_OK) << e;
  EXPECT_EQ(result, 0);
  EXPECT_EQ(Downloaded(), Path("edi") + "/inv8.edi;");
  EXPECT_EQ(ReadWholeFile(Path("edi/inv8.edi")), "ISA*8~");
  EXPECT_TRUE(FilesIn("tmp").empty()) << "nothing in the working folder";
}

TEST_F(EdiMailTest, ACancelEndsTheDownloadWithWhatWasSaved) {
  for (int i = 1; i <= 3; ++i)
    Invoice("edi@supplier.example", "Invoice " + std::to_string(i), "", {{"i.edi", std::to_string(i)}});
  status_.cancelAfter = "Saved attachment";
  OpenEdi(true);
  LONG result = -1;
  ASSERT_EQ(Download(&result).hr, S_OK);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(Downloaded(), Path("edi") + "/i.edi;");
  EXPECT_EQ(Dovecot().MessageCount(), 2u);
}

}  // namespace
}  // namespace zov::testing
