// "Wirrow.IEFTP": its fixed errors and E_POINTER rules, the listing lines
// it builds (a true 12-hour clock the DOS parser reads back, "ftpd: " entries
// skipped), a scripted server for odd listings and a transfer cut short (the
// old local copy kept, a local name in a missing folder refused before
// RETR), and vsftpd on loopback in passive and active mode: logon, transfers
// (a link to a file replaced, not written through; a link to a FIFO written
// through), listings, the commands and what never goes out (arguments with
// line breaks, a missing local file).
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "platform/com/dispatch_driver.h"
#include "platform/com/server_test_support.h"
#include "platform/fs/fs_test_support.h"
#include "wirrow/transfer/ftp_client.h"
#include "wirrow/transfer/ftp_test_support.h"
#include "wirrow/transfer/ieftp.h"
#include "wirrow/wirrow_test_support.h"
#include "wirrow_idl.h"

namespace zov {
namespace {

using ftptest::ScriptContext;
using ftptest::ScriptedFtpServer;
using net::testing::ScopedEnv;

DATE MakeDate(int y, int mo, int d, int h, int mi) {
  SYSTEMTIME st{};
  st.wYear = static_cast<WORD>(y);
  st.wMonth = static_cast<WORD>(mo);
  st.wDay = static_cast<WORD>(d);
  st.wHour = static_cast<WORD>(h);
  st.wMinute = static_cast<WORD>(mi);
  double date = 0;
  SystemTimeToVariantTime(&st, &date);
  return date;
}

TEST(IeftpListingLines, TwelveHourClockReadBackExactly) {
  ListingEntry file{"report.txt", 1234, MakeDate(2024, 3, 5, 14, 7), false};
  EXPECT_EQ(FindDataLine(file, false), "report.txt");
  const std::string line = FindDataLine(file, true);
  EXPECT_EQ(line, "03-05-24  02:07PM" + std::string(17, ' ') + "1234 report.txt");
  EXPECT_EQ(line.size(), 17u + 21u + 1u + 10u);
  ListingEntry dir{"logs", 0, MakeDate(2021, 12, 31, 0, 5), true};
  EXPECT_EQ(FindDataLine(dir, true), "12-31-21  12:05AM       <DIR>          logs");

  // Every hour of the day comes back as it was.
  for (int hour = 0; hour < 24; ++hour) {
    ListingEntry e{"f", 7, MakeDate(2023, 6, 9, hour, 41), false};
    ListingEntry back;
    ASSERT_TRUE(ParseDosListingLine(FindDataLine(e, true), back)) << FindDataLine(e, true);
    EXPECT_DOUBLE_EQ(back.dateTime, e.dateTime) << hour << " " << FindDataLine(e, true);
    EXPECT_EQ(back.size, 7);
    EXPECT_EQ(back.name, "f");
  }
  ListingEntry noDate{"x", 1, -1e12, false};
  EXPECT_EQ(FindDataLine(noDate, true), "");
}

TEST(IeftpListingLines, EntriesFromAListing) {
  const std::vector<std::string> lines = {
      "total 12",
      "-rw-r--r-- 1 o g 5 Jan 2 2020 ftpd: not a file",
      "-rw-r--r-- 1 o g 5 Jan 2 2020 a.txt",
      "drwxr-xr-x 2 o g 4096 Jan 2 2020 .",
      "drwxr-xr-x 2 o g 4096 Jan 2 2020 ..",
      "-rw-r--r-- 1 o g 5 Jan 2 2020 back\\slash",
      "garbage line",
      "03-15-21  10:42AM  <DIR>  logs",
      "FTPD: shouting",
      "-rw-r--r-- 1 o g 9 Feb 3 2021 b c.txt",
  };
  std::vector<ListingEntry> entries = FindDataEntries(lines);
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].name, "a.txt");
  EXPECT_EQ(entries[1].name, "logs");
  EXPECT_TRUE(entries[1].directory);
  EXPECT_EQ(entries[2].name, "b c.txt");
  EXPECT_EQ(entries[2].size, 9);
}

class IeftpFixture : public testing::RegisteredWirrow {
 protected:
  ComPtr<IZovFTP> NewFtp() { return Create<IZovFTP>(u"Wirrow.IEFTP", IID_IZovFTP); }
  static std::string LastError(IZovFTP* ftp) {
    Bstr text;
    ftp->get_LastErrorMessage(text.Put());
    return text.Utf8();
  }
  static bool Call(HRESULT (STDMETHODCALLTYPE IZovFTP::*member)(BSTR, BSTR, VARIANT_BOOL*), IZovFTP* ftp,
                   const std::string& a, const std::string& b) {
    VARIANT_BOOL ok = VARIANT_FALSE;
    EXPECT_EQ((ftp->*member)(Bstr(a).Get(), Bstr(b).Get(), &ok), S_OK);
    return ok == VARIANT_TRUE;
  }
  static bool Call1(HRESULT (STDMETHODCALLTYPE IZovFTP::*member)(BSTR, VARIANT_BOOL*), IZovFTP* ftp,
                    const std::string& a) {
    VARIANT_BOOL ok = VARIANT_FALSE;
    EXPECT_EQ((ftp->*member)(Bstr(a).Get(), &ok), S_OK);
    return ok == VARIANT_TRUE;
  }
  static std::vector<std::string> Walk(IZovFTP* ftp, const std::string& mask) {
    std::vector<std::string> lines;
    Bstr line;
    if (ftp->FindFirst(Bstr(mask).Get(), line.Put()) != S_OK) return lines;
    while (!line.Utf8().empty()) {
      lines.push_back(line.Utf8());
      if (ftp->FindNext(line.Put()) != S_OK) break;
    }
    return lines;
  }

  ScopedEnv proxies_[4] = {{"ftp_proxy", nullptr}, {"FTP_PROXY", nullptr}, {"all_proxy", nullptr},
                           {"ALL_PROXY", nullptr}};
  ScopedEnv timeout_{"ZOV_NET_TIMEOUT", "10"};
  zov::testing::TempDir local_;
};

TEST_F(IeftpFixture, FixedErrorsAndMissingHandles) {
  auto ftp = NewFtp();
  ASSERT_TRUE(ftp);
  CLSID clsid{};
  ASSERT_EQ(CLSIDFromProgID(u"Wirrow.IEFTP", &clsid), S_OK);
  EXPECT_TRUE(IsEqualCLSID(clsid, CLSID_ZovIEFTP));
  SHORT port = 0;
  ftp->get_Port(&port);
  EXPECT_EQ(port, 21);
  VARIANT_BOOL flag = VARIANT_FALSE;
  ftp->get_Passive(&flag);
  EXPECT_EQ(flag, VARIANT_TRUE);

  struct Setting {
    HRESULT (STDMETHODCALLTYPE IZovFTP::*put)(VARIANT_BOOL);
    HRESULT (STDMETHODCALLTYPE IZovFTP::*get)(VARIANT_BOOL*);
    const char* text;
  } settings[] = {
      {&IZovFTP::put_SecureLogin, &IZovFTP::get_SecureLogin, "Secure login not support for IEFTP."},
      {&IZovFTP::put_SecureTransfer, &IZovFTP::get_SecureTransfer, "Secure transfer not support for IEFTP."},
      {&IZovFTP::put_VerifyServerCertificate, &IZovFTP::get_VerifyServerCertificate,
       "Certificate verification not supported for IEFTP."},
  };
  for (const Setting& s : settings) {
    EXPECT_EQ((ftp.Get()->*s.put)(VARIANT_FALSE), S_OK);
    EXPECT_EQ((ftp.Get()->*s.put)(VARIANT_TRUE), static_cast<HRESULT>(0x8004201E));
    std::string source;
    EXPECT_EQ(ErrorText(&source), s.text);
    EXPECT_EQ(source, "Wirrow.IEFTP");
    flag = VARIANT_TRUE;
    (ftp.Get()->*s.get)(&flag);
    EXPECT_EQ(flag, VARIANT_FALSE);
  }
  VARIANT_BOOL ok = VARIANT_TRUE;
  Bstr a("a"), b("b");
  EXPECT_EQ(ftp->PutFileAppend(a.Get(), b.Get(), &ok), static_cast<HRESULT>(0x80042020));
  EXPECT_EQ(ErrorText(), "IEFTP doesn't currently support Put FTP Append operations.");
  EXPECT_EQ(ftp->GetFileAppend(a.Get(), b.Get(), &ok), static_cast<HRESULT>(0x80042020));
  EXPECT_EQ(ErrorText(), "IEFTP doesn't currently support Get FTP Append operations.");
  EXPECT_EQ(ok, VARIANT_FALSE);
  EXPECT_EQ(ftp->GenerateKeys(a.Get(), b.Get(), a.Get(), b.Get(), &ok), S_OK);
  EXPECT_EQ(LastError(ftp.Get()), "This object doesn't support GenerateKeys");
  EXPECT_EQ(ftp->LoadPrivateKeyPathFilename(a.Get(), b.Get(), &ok), S_OK);
  EXPECT_EQ(LastError(ftp.Get()), "This object doesn't support LoadPrivateKeyPathFilename");

  // Without a connection: E_POINTER and no error info; the commands built on
  // SendCommand still return S_OK.
  Bstr line("x");
  EXPECT_EQ(ftp->SendCommand(Bstr("NOOP").Get(), &ok), E_POINTER);
  EXPECT_EQ(ftp->PutFile(a.Get(), b.Get(), &ok), E_POINTER);
  EXPECT_EQ(ftp->GetFile(a.Get(), b.Get(), &ok), E_POINTER);
  EXPECT_EQ(ftp->FindFirst(a.Get(), line.Put()), E_POINTER);
  EXPECT_EQ(line.Utf8(), "");
  EXPECT_EQ(ftp->FindNext(line.Put()), E_POINTER);
  EXPECT_EQ(ErrorText(), "");
  for (auto member : {&IZovFTP::DeleteFile, &IZovFTP::MakeDir, &IZovFTP::RemoveDir}) {
    ok = VARIANT_TRUE;
    EXPECT_EQ((ftp.Get()->*member)(a.Get(), &ok), S_OK);
    EXPECT_EQ(ok, VARIANT_FALSE);
  }
  EXPECT_EQ(ftp->Rename(a.Get(), b.Get(), &ok), S_OK);
  EXPECT_EQ(ok, VARIANT_FALSE);
  // Dead hosts: the library's text for the last one.
  ftp->put_Port(static_cast<SHORT>(net::testing::FreeLoopbackPort()));
  ftp->put_Server(Bstr(" no-such-host.invalid ; 127.0.0.1 ").Get());
  EXPECT_EQ(ftp->Connect(&ok), S_OK);
  EXPECT_EQ(ok, VARIANT_FALSE);
  EXPECT_EQ(LastError(ftp.Get()), "No connection could be made to the server.  ");
  ftp->put_Server(Bstr("a b").Get());
  EXPECT_EQ(ftp->Connect(&ok), S_OK);
  EXPECT_EQ(LastError(ftp.Get()), "The server name could not be resolved.  ");
}

// Odd listing lines, a transfer the server ends early, and the commands
// that go out (curl's own included).
TEST_F(IeftpFixture, ScriptedServerListingsAndCutTransfers) {
  std::string listing =
      "total 3\r\n-rw-r--r-- 1 o g 5 Jan 2 2020 ftpd: remark\r\n-rw-r--r-- 1 o g 5 Jan 2 2020 a.txt\r\n"
      "weird line\r\ndrwxr-xr-x 2 o g 4096 Jan 2 2020 ..\r\n-rw-r--r-- 1 o g 5 Jan 2 2020 x\tz\r\n"
      "01-02-20  01:30PM  77  b.txt\r\n";
  ScriptedFtpServer server("220 scripted\r\n", [&](const std::string& command, ScriptContext& ctx) {
    if (command.rfind("EPSV", 0) == 0) return std::string("500 EPSV not understood.\r\n");
    if (command == "PWD") return std::string("257 \"/home/u\" is the current directory.\r\n");
    if (command.rfind("SIZE", 0) == 0) return std::string("213 100000\r\n");
    if (command.rfind("LIST", 0) == 0 || command.rfind("RETR", 0) == 0) {
      ctx.Send("150 Here it comes.\r\n");
      net::Socket data = ctx.Data();
      if (command[0] == 'L') {
        ftptest::SendText(data, listing);
        return std::string("226 Done.\r\n");
      }
      ftptest::SendText(data, std::string(1000, 'x'));
      return std::string("426 Connection closed; transfer aborted.\r\n");
    }
    return ftptest::DefaultReply(command, ctx);
  });
  auto ftp = NewFtp();
  ftp->put_Server(Bstr("127.0.0.1").Get());
  ftp->put_Port(static_cast<SHORT>(server.Port()));
  ftp->put_UserName(Bstr("u").Get());
  ftp->put_Password(Bstr("p").Get());
  VARIANT_BOOL ok = VARIANT_FALSE;
  ASSERT_EQ(ftp->Connect(&ok), S_OK);
  ASSERT_EQ(ok, VARIANT_TRUE) << LastError(ftp.Get());

  EXPECT_EQ(Walk(ftp.Get(), "*.txt"), (std::vector<std::string>{"a.txt", "b.txt"}));
  Bstr next;
  EXPECT_EQ(ftp->FindNext(next.Put()), S_OK);
  EXPECT_EQ(next.Utf8(), "");
  EXPECT_EQ(LastError(ftp.Get()), "There are no more files.");
  ftp->put_LongFileInfo(VARIANT_TRUE);
  std::vector<std::string> lines = Walk(ftp.Get(), "");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], "01-02-20  01:30PM" + std::string(19, ' ') + "77 b.txt");

  // A download cut short over an old copy: the copy stays byte for byte and
  // nothing is left beside it.
  const std::string old = ftptest::WriteRandomFile(local_.File("big.bin"), 5000, 3);
  ok = VARIANT_TRUE;
  EXPECT_EQ(ftp->GetFile(Bstr("big.bin").Get(), Bstr(local_.File("big.bin")).Get(), &ok), S_OK);
  EXPECT_EQ(ok, VARIANT_FALSE);
  // libcurl knows the size and stops at the short data connection.
  EXPECT_EQ(LastError(ftp.Get()), "The connection to the server ended abnormally.  150 Here it comes.");
  EXPECT_TRUE(ftptest::ReadWholeFile(local_.File("big.bin")) == old);
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(local_.path())) names.push_back(e.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"big.bin"});
  // A local name that cannot be had is refused before the server is asked.
  EXPECT_EQ(ftp->GetFile(Bstr("big.bin").Get(), Bstr(local_.File("missing/big.bin")).Get(), &ok), S_OK);
  EXPECT_EQ(ok, VARIANT_FALSE);
  EXPECT_EQ(LastError(ftp.Get()).rfind("No such file or directory  ", 0), 0u) << LastError(ftp.Get());

  // Arguments with line breaks never go out; neither does a raw command with one.
  Bstr evil("x\r\nDELE everything");
  EXPECT_EQ(ftp->DeleteFile(evil.Get(), &ok), S_OK);
  EXPECT_EQ(ok, VARIANT_FALSE);
  EXPECT_EQ(LastError(ftp.Get()), kBadArgumentText);
  EXPECT_EQ(ftp->Rename(Bstr("a").Get(), evil.Get(), &ok), S_OK);
  EXPECT_EQ(ftp->SendCommand(evil.Get(), &ok), S_OK);
  EXPECT_EQ(ok, VARIANT_FALSE);
  EXPECT_EQ(ftp->SendCommand(Bstr(std::string("NOOP\0x", 6)).Get(), &ok), S_OK);
  EXPECT_EQ(ok, VARIANT_FALSE);
  ftp->Disconnect();
  server.Join();
  int retrieved = 0;
  for (const std::string& command : server.Commands()) {
    EXPECT_EQ(command.find("everything"), std::string::npos) << command;
    EXPECT_NE(command.rfind("RNFR", 0), 0u) << command;
    retrieved += command.rfind("RETR", 0) == 0;
  }
  EXPECT_EQ(retrieved, 1);
}

class IeftpVsftpd : public IeftpFixture {
 protected:
  static void SetUpTestSuite() {
    if (ftptest::VsftpdInstalled()) server_ = new ftptest::VsftpdServer();
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  void SetUp() override {
    IeftpFixture::SetUp();
    ZOV_NEED_SERVER(ftptest::VsftpdInstalled(), "vsftpd is not installed (scripts/setup installs it)");
    ASSERT_TRUE(server_->Ok());
  }
  ComPtr<IZovFTP> Connected(bool passive) {
    auto ftp = NewFtp();
    const ftptest::FtpAccount& a = ftptest::FtpAccount::Get();
    ftp->put_Server(Bstr("127.0.0.1").Get());
    ftp->put_Port(static_cast<SHORT>(server_->Port()));
    ftp->put_UserName(Bstr(a.user).Get());
    ftp->put_Password(Bstr(a.password).Get());
    ftp->put_Passive(passive ? VARIANT_TRUE : VARIANT_FALSE);
    VARIANT_BOOL ok = VARIANT_FALSE;
    EXPECT_EQ(ftp->Connect(&ok), S_OK);
    EXPECT_EQ(ok, VARIANT_TRUE) << LastError(ftp.Get());
    return ftp;
  }
  static ftptest::VsftpdServer* server_;
};
ftptest::VsftpdServer* IeftpVsftpd::server_ = nullptr;

TEST_F(IeftpVsftpd, WrongPasswordFailsTheConnect) {
  auto ftp = NewFtp();
  ftp->put_Server(Bstr("127.0.0.1").Get());
  ftp->put_Port(static_cast<SHORT>(server_->Port()));
  ftp->put_UserName(Bstr(ftptest::FtpAccount::Get().user).Get());
  ftp->put_Password(Bstr("Not-The-Password-77").Get());
  VARIANT_BOOL ok = VARIANT_TRUE;
  ASSERT_EQ(ftp->Connect(&ok), S_OK);
  EXPECT_EQ(ok, VARIANT_FALSE);
  EXPECT_EQ(LastError(ftp.Get()), "The login was refused.  530 Login incorrect.");
  VARIANT_BOOL done;
  EXPECT_EQ(ftp->SendCommand(Bstr("NOOP").Get(), &done), E_POINTER);  // no connection kept
}

TEST_F(IeftpVsftpd, TransfersListingsAndCommandsInBothModes) {
  ftptest::RemoteFolder folder("ieftp");
  ASSERT_TRUE(folder.Ok());
  const std::string dir = folder.Relative();
  const std::string data = ftptest::WriteRandomFile(local_.File("up.bin"), 1024 * 1024 + 17, 9);
  std::ofstream(local_.File("empty"));
  for (bool passive : {true, false}) {
    SCOPED_TRACE(passive ? "passive" : "active");
    auto ftp = Connected(passive);
    const std::string sub = dir + (passive ? "/p" : "/a");
    EXPECT_TRUE(Call1(&IZovFTP::MakeDir, ftp.Get(), sub)) << LastError(ftp.Get());
    EXPECT_TRUE(Call(&IZovFTP::PutFile, ftp.Get(), local_.File("up.bin"), sub + "/up.bin")) << LastError(ftp.Get());
    EXPECT_TRUE(ftptest::ReadWholeFile(folder.Path() + (passive ? "/p" : "/a") + "/up.bin") == data);
    EXPECT_TRUE(Call(&IZovFTP::PutFile, ftp.Get(), local_.File("empty"), sub + "/empty.txt"));
    EXPECT_TRUE(Call(&IZovFTP::GetFile, ftp.Get(), sub + "/up.bin", local_.File("down.bin"))) << LastError(ftp.Get());
    EXPECT_TRUE(ftptest::ReadWholeFile(local_.File("down.bin")) == data);
    std::ofstream(local_.File("e.back")) << "old";
    EXPECT_TRUE(Call(&IZovFTP::GetFile, ftp.Get(), sub + "/empty.txt", local_.File("e.back")));
    EXPECT_EQ(ftptest::ReadWholeFile(local_.File("e.back")), "");
    // A link is replaced, not written through.
    std::ofstream(local_.File("aside")) << "theirs";
    unlink(local_.File("link").c_str());
    ASSERT_EQ(symlink(local_.File("aside").c_str(), local_.File("link").c_str()), 0);
    EXPECT_TRUE(Call(&IZovFTP::GetFile, ftp.Get(), sub + "/up.bin", local_.File("link"))) << LastError(ftp.Get());
    EXPECT_TRUE(ftptest::ReadWholeFile(local_.File("link")) == data);
    EXPECT_FALSE(std::filesystem::is_symlink(local_.File("link")));
    EXPECT_TRUE(ftptest::ReadWholeFile(local_.File("aside")) == "theirs") << "written through the link";
    // A link to a FIFO is written through: its reader gets the file.
    {
      const std::string fifo = local_.File(passive ? "fifo-p" : "fifo-a");
      fs::testing::FifoReader reader(fifo);
      ASSERT_EQ(symlink(fifo.c_str(), (fifo + "-link").c_str()), 0);
      EXPECT_TRUE(Call(&IZovFTP::GetFile, ftp.Get(), sub + "/up.bin", fifo + "-link")) << LastError(ftp.Get());
      EXPECT_TRUE(reader.Text() == data);
      EXPECT_TRUE(std::filesystem::is_symlink(fifo + "-link"));
    }

    // Listings: names, then long lines that ParseLongFileInfo reads back.
    std::vector<std::string> names = Walk(ftp.Get(), sub);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"empty.txt", "up.bin"}));
    EXPECT_EQ(Walk(ftp.Get(), sub + "/*.bin"), (std::vector<std::string>{"up.bin"}));
    ftp->put_LongFileInfo(VARIANT_TRUE);
    for (const std::string& line : Walk(ftp.Get(), sub + "/up.bin")) {
      Bstr name;
      LONG size = 0;
      DATE when = 0;
      VARIANT_BOOL isDir = VARIANT_TRUE, parsed = VARIANT_FALSE;
      ASSERT_EQ(ftp->ParseLongFileInfo(Bstr(line).Get(), name.Put(), &size, &when, &isDir, &parsed), S_OK);
      EXPECT_EQ(parsed, VARIANT_TRUE) << line;
      EXPECT_EQ(name.Utf8(), "up.bin");
      EXPECT_EQ(size, static_cast<LONG>(data.size()));
      EXPECT_EQ(isDir, VARIANT_FALSE);
    }
    ftp->put_LongFileInfo(VARIANT_FALSE);
    Bstr none;
    EXPECT_EQ(ftp->FindFirst(Bstr(sub + "/*.none").Get(), none.Put()), S_OK);
    EXPECT_EQ(none.Utf8(), "");
    EXPECT_EQ(LastError(ftp.Get()), "There are no more files.");
    EXPECT_EQ(ftp->FindNext(none.Put()), E_POINTER);  // nothing found: no find handle

    // Rename sends RNTO after a refused RNFR too; the commands report the reply.
    EXPECT_TRUE(Call(&IZovFTP::Rename, ftp.Get(), sub + "/up.bin", sub + "/moved.bin")) << LastError(ftp.Get());
    EXPECT_FALSE(Call(&IZovFTP::Rename, ftp.Get(), sub + "/gone.bin", sub + "/x.bin"));
    EXPECT_EQ(LastError(ftp.Get()), "An extended error was returned from the server.  503 RNFR required first.");
    EXPECT_FALSE(Call(&IZovFTP::GetFile, ftp.Get(), sub + "/missing", local_.File("m")));
    // libcurl asks for the size first and stops at its refusal.
    EXPECT_EQ(LastError(ftp.Get()).rfind("An extended error was returned from the server.  550 ", 0), 0u)
        << LastError(ftp.Get());
    EXPECT_NE(access(local_.File("m").c_str(), F_OK), 0);
    EXPECT_FALSE(Call(&IZovFTP::PutFile, ftp.Get(), local_.File("none"), sub + "/none"));
    EXPECT_EQ(LastError(ftp.Get()), "Unable to open file on local machine");
    EXPECT_TRUE(Call1(&IZovFTP::DeleteFile, ftp.Get(), sub + "/moved.bin"));
    EXPECT_TRUE(Call1(&IZovFTP::DeleteFile, ftp.Get(), sub + "/empty.txt"));
    EXPECT_FALSE(Call1(&IZovFTP::DeleteFile, ftp.Get(), sub + "/empty.txt"));
    EXPECT_EQ(LastError(ftp.Get()), "An extended error was returned from the server.  550 Delete operation failed.");
    EXPECT_TRUE(Call1(&IZovFTP::RemoveDir, ftp.Get(), sub));
    VARIANT_BOOL ok = VARIANT_FALSE;
    EXPECT_EQ(ftp->SendCommand(Bstr("NOOP").Get(), &ok), S_OK);
    EXPECT_EQ(ok, VARIANT_TRUE);
    EXPECT_EQ(ftp->SendCommand(Bstr("*NOOP").Get(), &ok), S_OK);
    EXPECT_EQ(ok, VARIANT_FALSE);
  }
  // What the server saw: the modes, no line-broken argument, no STOR of the
  // missing local file.
  const std::string log = server_->Log();
  EXPECT_NE(log.find("\"EPSV\""), std::string::npos);
  EXPECT_NE(log.find("\"EPRT |1|127.0.0.1|"), std::string::npos);
  EXPECT_EQ(log.find("/none"), std::string::npos);
}

TEST_F(IeftpVsftpd, AsciiTypeAndLateBoundCalls) {
  ftptest::RemoteFolder folder("ieftp-late");
  ASSERT_TRUE(folder.Ok());
  std::ofstream(local_.File("r.txt")) << "line\n";
  DispatchDriver d;
  d.CreateDispatch("Wirrow.IEFTP");
  const ftptest::FtpAccount& a = ftptest::FtpAccount::Get();
  d.Put("Server", Variant::FromString("localhost"));
  d.Put("Port", Variant::FromShort(static_cast<SHORT>(server_->Port())));
  d.Put("UserName", Variant::FromString(a.user));
  d.Put("Password", Variant::FromString(a.password));
  d.Put("ASCII", Variant::FromBool(true));
  ASSERT_EQ(d.Call(0x6002000b, {}).Get()->boolVal, VARIANT_TRUE);
  EXPECT_EQ(d.Call(0x6002000d, {Variant::FromString(local_.File("r.txt")),
                                Variant::FromString(folder.Relative() + "/r.txt")})
                .Get()
                ->boolVal,
            VARIANT_TRUE);
  d.Call("Disconnect");
  EXPECT_NE(server_->Log().find("\"TYPE A\""), std::string::npos);
  EXPECT_EQ(server_->Log().find(a.password), std::string::npos);
}

}  // namespace
}  // namespace zov
