// "Wirrow.FTP" as a registered object: both ProgIDs, the DISPIDs late-bound
// clients call by, defaults, ParseLongFileInfo's outputs, the transfer type,
// the local file's rule (a link to a FIFO written through, a name in a
// missing folder refused before RETR) and listing rules against a scripted
// server, and a whole FTPS session
// against vsftpd driven late-bound as Quorvane's wrappers drive it.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "platform/com/dispatch_driver.h"
#include "platform/com/server_test_support.h"
#include "platform/com/test_support.h"
#include "platform/fs/fs_test_support.h"
#include "wirrow/transfer/ftp_client.h"
#include "wirrow/transfer/ftp_test_support.h"
#include "wirrow_idl.h"

namespace zov {
namespace {

using ftptest::ScriptContext;
using ftptest::ScriptedFtpServer;
using net::testing::ScopedEnv;
using Lines = std::vector<std::string>;

class FtpObject : public ::testing::Test {
 protected:
  void SetUp() override {
    void* lib = dlopen(ZOV_WIRROW_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    auto reg = reinterpret_cast<HRESULT (*)()>(dlsym(lib, "DllRegisterServer"));
    ASSERT_NE(reg, nullptr);
    ASSERT_EQ(reg(), S_OK);
  }
  ComPtr<IZovFTP> Create(const char16_t* progid = u"Wirrow.FTP") {
    CLSID clsid{};
    EXPECT_EQ(CLSIDFromProgID(progid, &clsid), S_OK);
    ComPtr<IZovFTP> ftp;
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IZovFTP, ftp.PutVoid()), S_OK);
    return ftp;
  }
  static std::string Text(HRESULT hr, const Bstr& b) {
    EXPECT_EQ(hr, S_OK);
    return b.Utf8();
  }
  testing::ScopedRegistry registry_;
  ScopedEnv timeout_{"ZOV_NET_TIMEOUT", "10"};
  testing::TempDir local_;
};

TEST_F(FtpObject, DispidsFollowTheSlotOrder) {
  const std::pair<const char*, DISPID> members[] = {
      {"Server", 0x60020000},         {"Port", 0x60020002},          {"UserName", 0x60020004},
      {"Password", 0x60020006},       {"Passive", 0x60020008},       {"LastErrorMessage", 0x6002000a},
      {"Connect", 0x6002000b},        {"SendCommand", 0x6002000c},   {"PutFile", 0x6002000d},
      {"GetFile", 0x6002000e},        {"FindFirst", 0x6002000f},     {"FindNext", 0x60020010},
      {"Disconnect", 0x60020011},     {"LongFileInfo", 0x60020012},  {"ParseLongFileInfo", 0x60020014},
      {"PutFileAppend", 0x60020015},  {"GetFileAppend", 0x60020016}, {"SecureLogin", 0x60020017},
      {"SecureTransfer", 0x60020019}, {"VerifyServerCertificate", 0x6002001b},
      {"PathPrefix", 0x6002001d},     {"DeleteFile", 0x6002001f},    {"MakeDir", 0x60020020},
      {"RemoveDir", 0x60020021},      {"Rename", 0x60020022},        {"ASCII", 0x60020023},
      {"GenerateKeys", 0x60020025},   {"LoadPrivateKeyPathFilename", 0x60020026},
  };
  for (const char* progid : {"Wirrow.FTP", "Ledgrin.FTP", "Wirrow.FTP.1", "Ledgrin.FTP.1"}) {
    DispatchDriver d;
    d.CreateDispatch(progid);
    for (const auto& [name, id] : members) EXPECT_EQ(d.GetIDOfName(name), id) << progid << " " << name;
  }
  // By DISPID, as the late-bound wrappers call: Port, then VerifyServerCertificate.
  DispatchDriver d;
  d.CreateDispatch("Ledgrin.FTP");
  Variant port = d.Invoke(0x60020002, DISPATCH_PROPERTYGET, nullptr, 0);
  ASSERT_EQ(port.Type(), VT_I2);
  EXPECT_EQ(port.Get()->iVal, 21);
  Variant verify = d.Invoke(0x6002001b, DISPATCH_PROPERTYGET, nullptr, 0);
  ASSERT_EQ(verify.Type(), VT_BOOL);
  EXPECT_EQ(verify.Get()->boolVal, VARIANT_TRUE);
}

TEST_F(FtpObject, BothNamesMakeOneClassWithItsDefaults) {
  CLSID a{}, b{};
  ASSERT_EQ(CLSIDFromProgID(u"Ledgrin.FTP", &a), S_OK);
  ASSERT_EQ(CLSIDFromProgID(u"Wirrow.FTP", &b), S_OK);
  EXPECT_TRUE(IsEqualCLSID(a, CLSID_ZovFTP));
  EXPECT_TRUE(IsEqualCLSID(b, CLSID_ZovFTP));
  for (const char16_t* progid : {u"Ledgrin.FTP", u"Wirrow.FTP"}) {
    ComPtr<IZovFTP> ftp = Create(progid);
    ASSERT_TRUE(ftp);
    SHORT port = 0;
    VARIANT_BOOL flag = 1;
    EXPECT_EQ(ftp->get_Port(&port), S_OK);
    EXPECT_EQ(port, 21);
    ftp->get_Passive(&flag);
    EXPECT_EQ(flag, VARIANT_TRUE);
    for (auto get : {&IZovFTP::get_LongFileInfo, &IZovFTP::get_ASCII, &IZovFTP::get_SecureLogin,
                     &IZovFTP::get_SecureTransfer}) {
      flag = 1;
      EXPECT_EQ((ftp.Get()->*get)(&flag), S_OK);
      EXPECT_EQ(flag, VARIANT_FALSE);
    }
    ftp->get_VerifyServerCertificate(&flag);
    EXPECT_EQ(flag, VARIANT_TRUE);
    for (auto get : {&IZovFTP::get_Server, &IZovFTP::get_UserName, &IZovFTP::get_Password, &IZovFTP::get_PathPrefix,
                     &IZovFTP::get_LastErrorMessage}) {
      Bstr text;
      EXPECT_EQ(Text((ftp.Get()->*get)(text.Put()), text), "");
    }
    EXPECT_EQ(ftp->get_Port(nullptr), E_POINTER);
    EXPECT_EQ(ftp->Connect(nullptr), E_POINTER);
    Bstr none;
    EXPECT_EQ(ftp->FindNext(none.Put()), S_OK);
    EXPECT_EQ(none.Utf8(), "");
    VARIANT_BOOL ok = VARIANT_TRUE;
    EXPECT_EQ(ftp->GenerateKeys(nullptr, nullptr, nullptr, nullptr, &ok), S_OK);
    EXPECT_EQ(ok, VARIANT_FALSE);
    ok = VARIANT_TRUE;
    EXPECT_EQ(ftp->LoadPrivateKeyPathFilename(nullptr, nullptr, &ok), S_OK);
    EXPECT_EQ(ok, VARIANT_FALSE);
    EXPECT_EQ(ftp->Disconnect(), S_OK);  // nothing to end
    ISupportErrorInfo* support = nullptr;
    ASSERT_EQ(ftp->QueryInterface(IID_ISupportErrorInfo, reinterpret_cast<void**>(&support)), S_OK);
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IZovFTP), S_OK);
    support->Release();
  }
}

TEST_F(FtpObject, ParseLongFileInfoOutputs) {
  ComPtr<IZovFTP> ftp = Create();
  struct {
    const char* line;
    bool ok;
    const char* name;
    LONG size;
    bool dir;
  } cases[] = {
      {"", false, "", 0, false},
      {"  drwxr-xr-x 2 owner group 4096 Mar 15 2021 logs \r\n", true, "logs", 4096, true},
      {"03-15-21  10:42AM  1234  report.txt", true, "report.txt", 1234, false},
      {"-rw-r--r-- 1 a b 5 Foo 1 2020 n", false, "n", 0, false},  // the name was taken before the refusal
      {"-rw-r--r-- 1 a b 9999999999 Jan 1 2020 huge", true, "huge", 2147483647, false},
  };
  for (const auto& c : cases) {
    Bstr line(c.line), name;
    LONG size = -1;
    DATE date = -1;
    VARIANT_BOOL dir = VARIANT_TRUE, ok = VARIANT_TRUE;
    ASSERT_EQ(ftp->ParseLongFileInfo(line.Get(), name.Put(), &size, &date, &dir, &ok), S_OK);
    EXPECT_EQ(ok != 0, c.ok) << c.line;
    EXPECT_EQ(name.Utf8(), c.name) << c.line;
    EXPECT_EQ(size, c.size) << c.line;
    EXPECT_EQ(dir != 0, c.dir) << c.line;
    if (!c.ok) {
      EXPECT_EQ(date, 0.0);
    } else {
      EXPECT_GT(date, 0.0);
    }
  }
  Bstr line("x"), name;
  LONG size;
  VARIANT_BOOL ok;
  EXPECT_EQ(ftp->ParseLongFileInfo(line.Get(), name.Put(), &size, nullptr, &ok, &ok), E_POINTER);
}

// A server for the object's rules: listings, RNFR/RNTO, TYPE and the data
// commands (each transfer sends "x").
struct RuleServer {
  std::string listing = "total 5\r\n-rw-r--r-- 1 o g 1 Jan 1 2020 a.txt\r\n";
  std::string rnfr = "350 Ready for RNTO.";
  ScriptedFtpServer server{"220 rules\r\n", [this](const std::string& command, ScriptContext& ctx) {
                             if (command.rfind("LIST", 0) == 0 || command.rfind("NLST", 0) == 0 ||
                                 command.rfind("RETR", 0) == 0 || command.rfind("STOR", 0) == 0) {
                               ctx.Send("150 Go.\r\n");
                               net::Socket d = ctx.Data();
                               if (command[0] == 'S')
                                 ScriptContext::ReceiveAll(d);
                               else
                                 ftptest::SendText(d, command[0] == 'R' ? std::string("x") : listing);
                               return std::string("226 Done.\r\n");
                             }
                             if (command.rfind("RNFR", 0) == 0) return rnfr + "\r\n";
                             if (command.rfind("RNTO", 0) == 0) return std::string("250 Renamed.\r\n");
                             return ftptest::DefaultReply(command, ctx);
                           }};
};

TEST_F(FtpObject, TransferTypeListingsAndRenameAgainstAScriptedServer) {
  RuleServer rules;
  ComPtr<IZovFTP> ftp = Create();
  // The port is above 32767: an I2 holds it as a negative number.
  SHORT port = static_cast<SHORT>(rules.server.Port());
  ASSERT_LT(port, 0);
  ftp->put_Port(port);
  Bstr server(" ;127.0.0.1\r\n"), user("u"), password("p");
  ftp->put_Server(server.Get());
  ftp->put_UserName(user.Get());
  ftp->put_Password(password.Get());
  VARIANT_BOOL ok = VARIANT_FALSE;
  ASSERT_EQ(ftp->Connect(&ok), S_OK);
  ASSERT_EQ(ok, VARIANT_TRUE);

  Bstr remote("r.txt"), target(local_.File("r.txt"));
  ASSERT_EQ(ftp->GetFile(remote.Get(), target.Get(), &ok), S_OK);
  EXPECT_EQ(ok, VARIANT_TRUE);
  // The local file goes by the download rule: a link to a FIFO is written
  // through, and a name in a missing folder is refused before any RETR.
  {
    fs::testing::FifoReader fifo(local_.File("fifo"));
    ASSERT_EQ(symlink(local_.File("fifo").c_str(), local_.File("to-fifo").c_str()), 0);
    ASSERT_EQ(ftp->GetFile(remote.Get(), Bstr(local_.File("to-fifo")).Get(), &ok), S_OK);
    EXPECT_EQ(ok, VARIANT_TRUE);
    EXPECT_EQ(fifo.Text(), "x");
    EXPECT_TRUE(std::filesystem::is_symlink(local_.File("to-fifo")));
  }
  ASSERT_EQ(ftp->GetFile(remote.Get(), Bstr(local_.File("missing/r.txt")).Get(), &ok), S_OK);
  EXPECT_EQ(ok, VARIANT_FALSE);
  Bstr refusal;
  ftp->get_LastErrorMessage(refusal.Put());
  EXPECT_EQ(refusal.Utf8(), "Unable to open file on local machine");
  ftp->put_ASCII(VARIANT_TRUE);
  ftp->GetFile(remote.Get(), target.Get(), &ok);
  ftp->PutFile(target.Get(), remote.Get(), &ok);
  EXPECT_EQ(ok, VARIANT_TRUE);

  Bstr mask, first, next;
  ftp->put_LongFileInfo(VARIANT_TRUE);
  ASSERT_EQ(ftp->FindFirst(mask.Get(), first.Put()), S_OK);
  EXPECT_EQ(first.Utf8(), "-rw-r--r-- 1 o g 1 Jan 1 2020 a.txt");  // the "total" line dropped
  for (int i = 0; i < 3; ++i) {
    ftp->FindNext(next.Put());
    EXPECT_EQ(next.Utf8(), "");
  }
  ftp->put_LongFileInfo(VARIANT_FALSE);
  rules.listing = "total 5\r\none\r\n\r\nlast without end";
  Bstr star("*.txt");
  ftp->FindFirst(star.Get(), first.Put());
  EXPECT_EQ(first.Utf8(), "total 5");
  ftp->FindNext(next.Put());
  EXPECT_EQ(next.Utf8(), "one");
  ftp->FindNext(next.Put());
  EXPECT_EQ(next.Utf8(), "last without end");

  Bstr from("a.txt"), to("b.txt");
  ASSERT_EQ(ftp->Rename(from.Get(), to.Get(), &ok), S_OK);
  EXPECT_EQ(ok, VARIANT_TRUE);
  rules.rnfr = "550 No such file.";
  ftp->Rename(from.Get(), to.Get(), &ok);
  EXPECT_EQ(ok, VARIANT_TRUE);  // RNTO's reply decides

  Bstr evil("x\r\nDELE everything");
  ok = VARIANT_TRUE;
  ASSERT_EQ(ftp->DeleteFile(evil.Get(), &ok), S_OK);
  EXPECT_EQ(ok, VARIANT_FALSE);
  Bstr message;
  ftp->get_LastErrorMessage(message.Put());
  EXPECT_EQ(message.Utf8(), kBadArgumentText);
  ftp->Rename(from.Get(), evil.Get(), &ok);
  EXPECT_EQ(ok, VARIANT_FALSE);
  ftp->FindFirst(evil.Get(), first.Put());
  EXPECT_EQ(first.Utf8(), "");
  ASSERT_EQ(ftp->Disconnect(), S_OK);
  ftp->get_LastErrorMessage(message.Put());
  EXPECT_EQ(message.Utf8(), "Network error");
  rules.server.Join();

  Lines sent = rules.server.Commands();
  Lines expected = {"USER u", "PASS p", "TYPE I", "PASV", "RETR r.txt", "PASV", "RETR r.txt", "TYPE A", "PASV", "RETR r.txt",
                    "PASV", "STOR r.txt", "PASV", "LIST", "PASV", "NLST *.txt",
                    "RNFR a.txt", "RNTO b.txt", "RNFR a.txt", "RNTO b.txt", "QUIT"};
  EXPECT_EQ(sent, expected);
}

TEST_F(FtpObject, ConnectFailuresTellTheLastHost) {
  ComPtr<IZovFTP> ftp = Create();
  uint16_t closed = net::testing::FreeLoopbackPort();
  ftp->put_Port(static_cast<SHORT>(closed));
  Bstr servers("127.0.0.1;localhost"), message;
  ftp->put_Server(servers.Get());
  VARIANT_BOOL ok = VARIANT_TRUE;
  EXPECT_EQ(ftp->Connect(&ok), S_OK);
  EXPECT_EQ(ok, VARIANT_FALSE);
  ftp->get_LastErrorMessage(message.Put());
  EXPECT_EQ(message.Utf8(), "Unable to connect to server localhost");
  // Separators only: nothing is tried and the text stays.
  Bstr none(" ; ;\r\n");
  ftp->put_Server(none.Get());
  ok = VARIANT_TRUE;
  EXPECT_EQ(ftp->Connect(&ok), S_OK);
  EXPECT_EQ(ok, VARIANT_FALSE);
  ftp->get_LastErrorMessage(message.Put());
  EXPECT_EQ(message.Utf8(), "Unable to connect to server localhost");
}

// A whole FTPS session as a late-bound client drives it.
TEST_F(FtpObject, FtpsSessionAgainstVsftpd) {
  ZOV_NEED_SERVER(ftptest::VsftpdInstalled(), "vsftpd is not installed (/usr/sbin/vsftpd): scripts/setup installs it");
  ASSERT_TRUE(net::testing::TestCerts::Get().Ok());
  ScopedEnv ca("SSL_CERT_FILE", net::testing::TestCerts::Get().File("ca.pem"));
  ftptest::VsftpdServer server("server");
  ASSERT_TRUE(server.Ok());
  ftptest::RemoteFolder folder("object");
  ASSERT_TRUE(folder.Ok());
  const ftptest::FtpAccount& account = ftptest::FtpAccount::Get();
  std::string source = local_.File("up.bin");
  std::string data = ftptest::WriteRandomFile(source, 256 * 1024, 3);

  DispatchDriver ftp;
  ftp.CreateDispatch("Wirrow.FTP");
  ftp.Put("Server", Variant::FromString("localhost"));
  ftp.Put("Port", Variant::FromShort(static_cast<SHORT>(server.Port())));
  ftp.Put("UserName", Variant::FromString(account.user));
  ftp.Put("Password", Variant::FromString("wrong-" + account.password));
  ftp.Put("SecureLogin", Variant::FromBool(true));
  ftp.Put("SecureTransfer", Variant::FromBool(true));
  EXPECT_EQ(ftp.Call("Connect").Get()->boolVal, VARIANT_FALSE);
  std::string message = Utf8FromBstr(ftp.Get("LastErrorMessage").Get()->bstrVal);
  EXPECT_EQ(message, "530 Login incorrect.");
  EXPECT_EQ(message.find(account.password), std::string::npos);

  ftp.Put("Password", Variant::FromString(account.password));
  ASSERT_EQ(ftp.Call("Connect").Get()->boolVal, VARIANT_TRUE) << Utf8FromBstr(ftp.Get("LastErrorMessage").Get()->bstrVal);
  const std::string dir = folder.Relative();
  EXPECT_EQ(ftp.Call("MakeDir", {Variant::FromString(dir + "/in")}).Get()->boolVal, VARIANT_TRUE);
  EXPECT_EQ(ftp.Call("PutFile", {Variant::FromString(source), Variant::FromString(dir + "/in/a.bin")}).Get()->boolVal,
            VARIANT_TRUE);
  EXPECT_EQ(ftp.Call("PutFileAppend", {Variant::FromString(source), Variant::FromString(dir + "/in/a.bin")})
                .Get()
                ->boolVal,
            VARIANT_TRUE);
  ftp.Put("LongFileInfo", Variant::FromBool(true));
  std::string line = Utf8FromBstr(ftp.Call("FindFirst", {Variant::FromString(dir + "/in")}).Get()->bstrVal);
  EXPECT_NE(line.find("a.bin"), std::string::npos) << line;
  EXPECT_EQ(Utf8FromBstr(ftp.Call("FindNext").Get()->bstrVal), "");
  EXPECT_EQ(ftp.Call("Rename", {Variant::FromString(dir + "/in/a.bin"), Variant::FromString(dir + "/b.bin")})
                .Get()
                ->boolVal,
            VARIANT_TRUE);
  std::string back = local_.File("back.bin");
  EXPECT_EQ(ftp.Call("GetFile", {Variant::FromString(dir + "/b.bin"), Variant::FromString(back)}).Get()->boolVal,
            VARIANT_TRUE);
  EXPECT_TRUE(ftptest::ReadWholeFile(back) == data + data);
  EXPECT_EQ(ftp.Call("GetFileAppend", {Variant::FromString(dir + "/b.bin"), Variant::FromString(back)})
                .Get()
                ->boolVal,
            VARIANT_TRUE);
  EXPECT_EQ(ftptest::ReadWholeFile(back).size(), 4 * data.size());
  EXPECT_EQ(ftp.Call("DeleteFile", {Variant::FromString(dir + "/b.bin")}).Get()->boolVal, VARIANT_TRUE);
  EXPECT_EQ(ftp.Call("RemoveDir", {Variant::FromString(dir + "/in")}).Get()->boolVal, VARIANT_TRUE);
  EXPECT_EQ(ftp.Call("SendCommand", {Variant::FromString("NOOP")}).Get()->boolVal, VARIANT_TRUE);
  ftp.Call("Disconnect");
  EXPECT_EQ(server.Log().find(account.password), std::string::npos);
}

}  // namespace
}  // namespace zov
