// "Wirrow.SFTP" and "Wirrow.SFTPwod" as registered objects: one class under
// two class IDs, the notification interface in the type library only, the
// errors before Connect, the path-prefix and listing-line tables, and
// against sshd on loopback: server lists, transfers (a link to a FIFO
// written through, a local name in a missing folder refused), FindFirst on masks,
// single files and bare wildcards, the commands, host keys from the
// known-hosts file, and the key pair made, installed with PutFileAppend and
// used as Quorvane does.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/com/dispatch_driver.h"
#include "platform/com/server_test_support.h"
#include "platform/fs/fs_test_support.h"
#include "platform/net/net_test_support.h"
#include "platform/ssh/ssh_test_support.h"
#include "wirrow/transfer/sftp.h"
#include "wirrow/wirrow_test_support.h"
#include "wirrow_idl.h"

namespace zov {
namespace {

using net::testing::ScopedEnv;
using ssh::testing::RandomBytes;
using ssh::testing::SshdServer;
using ssh::testing::SshRemoteFolder;
using ssh::testing::WriteWholeFile;

std::vector<std::string> WalkListing(IZovFTP* sftp, const std::string& mask, std::string* first = nullptr) {
  std::vector<std::string> lines;
  Bstr line;
  EXPECT_EQ(sftp->FindFirst(Bstr(mask).Get(), line.Put()), S_OK);
  while (!line.Utf8().empty()) {
    lines.push_back(line.Utf8());
    EXPECT_EQ(sftp->FindNext(line.Put()), S_OK);
  }
  return lines;
}

class SftpObjectFixture : public testing::RegisteredWirrow {
 protected:
  static void SetUpTestSuite() {
    if (ssh::testing::SshdInstalled()) server_ = new SshdServer("zovsshobject");
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  void SetUp() override {
    RegisteredWirrow::SetUp();
    ZOV_NEED_SERVER(ssh::testing::SshdInstalled(), "needs root and /usr/sbin/sshd (scripts/setup installs it)");
    ASSERT_TRUE(server_->Ok()) << server_->Log();
    WriteWholeFile(knownHosts_, server_->KnownHostsLine());
  }
  // A new object with the server's address and the account set.
  ComPtr<IZovFTP> NewSftp(const char16_t* progId = u"Wirrow.SFTP") {
    auto sftp = Create<IZovFTP>(progId, IID_IZovFTP);
    if (!sftp) return sftp;
    sftp->put_Server(Bstr("127.0.0.1").Get());
    sftp->put_Port(static_cast<SHORT>(server_->Port()));
    sftp->put_UserName(Bstr(server_->User()).Get());
    sftp->put_Password(Bstr(server_->Password()).Get());
    return sftp;
  }
  ComPtr<IZovFTP> ConnectedSftp(const char16_t* progId = u"Wirrow.SFTP") {
    auto sftp = NewSftp(progId);
    VARIANT_BOOL ok = VARIANT_FALSE;
    EXPECT_EQ(sftp->Connect(&ok), S_OK);
    EXPECT_EQ(ok, VARIANT_TRUE) << LastError(sftp.Get());
    return sftp;
  }
  static std::string LastError(IZovFTP* sftp) {
    Bstr text;
    sftp->get_LastErrorMessage(text.Put());
    return text.Utf8();
  }
  static bool Call(HRESULT (STDMETHODCALLTYPE IZovFTP::*member)(BSTR, BSTR, VARIANT_BOOL*), IZovFTP* sftp,
                   const std::string& a, const std::string& b) {
    VARIANT_BOOL ok = VARIANT_FALSE;
    EXPECT_EQ((sftp->*member)(Bstr(a).Get(), Bstr(b).Get(), &ok), S_OK);
    return ok == VARIANT_TRUE;
  }
  static bool Call1(HRESULT (STDMETHODCALLTYPE IZovFTP::*member)(BSTR, VARIANT_BOOL*), IZovFTP* sftp,
                    const std::string& a) {
    VARIANT_BOOL ok = VARIANT_FALSE;
    EXPECT_EQ((sftp->*member)(Bstr(a).Get(), &ok), S_OK);
    return ok == VARIANT_TRUE;
  }

  static SshdServer* server_;
  zov::testing::TempDir local_;
  std::string knownHosts_ = local_.File("known_hosts");
  ScopedEnv knownHostsEnv_{"ZOV_SSH_KNOWN_HOSTS", knownHosts_};
  ScopedEnv acceptNew_{"ZOV_SSH_ACCEPT_NEW", nullptr};
  ScopedEnv timeout_{"ZOV_NET_TIMEOUT", "20"};
};
SshdServer* SftpObjectFixture::server_ = nullptr;

TEST_F(SftpObjectFixture, OneClassUnderTwoClassIds) {
  CLSID a{}, b{};
  ASSERT_EQ(CLSIDFromProgID(u"Wirrow.SFTP", &a), S_OK);
  ASSERT_EQ(CLSIDFromProgID(u"Wirrow.SFTPwod", &b), S_OK);
  EXPECT_TRUE(IsEqualCLSID(a, CLSID_ZovSFTP));
  EXPECT_TRUE(IsEqualCLSID(b, CLSID_ZovSFTPwod));
  for (const char16_t* progId : {u"Wirrow.SFTP", u"Wirrow.SFTPwod", u"Wirrow.SFTP.1"}) {
    auto sftp = Create<IZovFTP>(progId, IID_IZovFTP);
    ASSERT_TRUE(sftp);
    SHORT port = 0;
    VARIANT_BOOL flag = 0;
    sftp->get_Port(&port);
    EXPECT_EQ(port, 22);
    for (auto get : {&IZovFTP::get_Passive, &IZovFTP::get_SecureLogin, &IZovFTP::get_SecureTransfer}) {
      flag = 0;
      (sftp.Get()->*get)(&flag);
      EXPECT_EQ(flag, VARIANT_TRUE);
    }
    for (auto get : {&IZovFTP::get_LongFileInfo, &IZovFTP::get_VerifyServerCertificate, &IZovFTP::get_ASCII}) {
      flag = 1;
      (sftp.Get()->*get)(&flag);
      EXPECT_EQ(flag, VARIANT_FALSE);
    }
    EXPECT_EQ(sftp->put_SecureLogin(VARIANT_FALSE), S_OK);
    sftp->get_SecureLogin(&flag);
    EXPECT_EQ(flag, VARIANT_TRUE);
    IUnknown* notify = nullptr;
    EXPECT_EQ(sftp->QueryInterface(IID_IZovSFTPwod, reinterpret_cast<void**>(&notify)), E_NOINTERFACE);
    ISupportErrorInfo* support = nullptr;
    ASSERT_EQ(sftp->QueryInterface(IID_ISupportErrorInfo, reinterpret_cast<void**>(&support)), S_OK);
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IZovFTP), S_OK);
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IZovSFTPwod), S_FALSE);
    support->Release();
  }
  // The notification entries follow IZovFTP's in the type library.
  ITypeLib* lib = nullptr;
  ASSERT_EQ(LoadRegTypeLib(LIBID_WirrowLib, 1, 0, 0, &lib), S_OK);
  ITypeInfo* info = nullptr;
  ASSERT_EQ(lib->GetTypeInfoOfGuid(IID_IZovSFTPwod, &info), S_OK);
  const char16_t* names[] = {u"Connected", u"Disconnected", u"StateChange", u"HostFingerprint", u"Progress",
                             u"ListItems", u"Done", u"Attributes", u"CryptoInformation", u"Progress64",
                             u"Attributes64", u"AttributesData", u"LoginChallenge", u"LoopItem", u"LoopError",
                             u"GenerateKeys"};
  for (size_t i = 0; i < 16; ++i) {
    LPOLESTR name = const_cast<LPOLESTR>(names[i]);
    MEMBERID id = 0;
    ASSERT_EQ(info->GetIDsOfNames(&name, 1, &id), S_OK);
    EXPECT_EQ(id, i < 15 ? static_cast<MEMBERID>(0x60030000 + i) : 0x60020025) << i;
  }
  info->Release();
  lib->Release();
}

TEST_F(SftpObjectFixture, EveryMemberNeedsTheConnectionFirst) {
  for (const char16_t* progId : {u"Wirrow.SFTP", u"Wirrow.SFTPwod"}) {
    auto sftp = Create<IZovFTP>(progId, IID_IZovFTP);
    ASSERT_TRUE(sftp);
    VARIANT_BOOL ok = VARIANT_TRUE;
    Bstr a("/x"), b("/y");
    const HRESULT kNotConnected = static_cast<HRESULT>(0x80042021);
    struct Case {
      const char* name;
      std::function<HRESULT()> call;
    } cases[] = {
        {"PutFile", [&] { return sftp->PutFile(a.Get(), b.Get(), &ok); }},
        {"GetFile", [&] { return sftp->GetFile(a.Get(), b.Get(), &ok); }},
        {"PutFileAppend", [&] { return sftp->PutFileAppend(a.Get(), b.Get(), &ok); }},
        {"DeleteFile", [&] { return sftp->DeleteFile(a.Get(), &ok); }},
        {"MakeDir", [&] { return sftp->MakeDir(a.Get(), &ok); }},
        {"RemoveDir", [&] { return sftp->RemoveDir(a.Get(), &ok); }},
        {"Rename", [&] { return sftp->Rename(a.Get(), b.Get(), &ok); }},
        {"SendCommand", [&] { return sftp->SendCommand(Bstr("dele /x").Get(), &ok); }},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      ok = VARIANT_TRUE;
      EXPECT_EQ(c.call(), kNotConnected);
      EXPECT_EQ(ok, VARIANT_FALSE);
      std::string source;
      EXPECT_EQ(ErrorText(&source), "SFTP not allocated and connected.");
      EXPECT_EQ(source, "Wirrow.SFTPwod");
    }
    Bstr line("x");
    EXPECT_EQ(sftp->FindFirst(Bstr("*").Get(), line.Put()), kNotConnected);
    EXPECT_EQ(line.Utf8(), "");
    EXPECT_EQ(sftp->FindNext(line.Put()), S_OK);  // the connection is not looked at
    EXPECT_EQ(line.Utf8(), "");
    EXPECT_EQ(sftp->GetFileAppend(a.Get(), b.Get(), &ok), static_cast<HRESULT>(0x80042022));
    EXPECT_EQ(ErrorText(), "CSFTPwod::GetFileAppend not implemented");
    // Unknown commands and a bare word are FALSE without touching anything.
    for (const char* command : {"DELE", "LIST /x", "", "   "}) {
      ok = VARIANT_TRUE;
      EXPECT_EQ(sftp->SendCommand(Bstr(command).Get(), &ok), S_OK) << command;
      EXPECT_EQ(ok, VARIANT_FALSE);
    }
    // An empty or all-separator server list tries nothing.
    for (const char* list : {"", " ; \t;\r\n"}) {
      sftp->put_Server(Bstr(list).Get());
      ok = VARIANT_TRUE;
      EXPECT_EQ(sftp->Connect(&ok), S_OK);
      EXPECT_EQ(ok, VARIANT_FALSE);
      EXPECT_EQ(sftp->PutFile(a.Get(), b.Get(), &ok), kNotConnected);
    }
    EXPECT_EQ(sftp->Disconnect(), S_OK);
  }
}

TEST(SftpPathPrefix, Table) {
  const std::pair<const char*, const char*> cases[] = {
      {"/in/x.dat", "/home/site/in/x.dat"},
      {"/HOME/SITE/in/x.dat", "/HOME/SITE/in/x.dat"},
      {"/home/sitex", "/home/sitex"},  // starts with the prefix's letters
      {"/home", "/home/site/home"},
      {"in/x.dat", "in/x.dat"},
      {"C:\\x.dat", "C:\\x.dat"},
      {"", ""},
  };
  for (const auto& [path, expected] : cases) EXPECT_EQ(ApplyPathPrefix("/home/site", path), expected) << path;
  EXPECT_EQ(ApplyPathPrefix("", "/in/x.dat"), "/in/x.dat");
}

// ParseLongFileInfo needs no connection: the Unix form only; the name as
// the server wrote it, blanks at its edges kept; a link's name without the
// arrow and target; a name no path may be built from given but refused.
class SftpListingLines : public testing::RegisteredWirrow {};

TEST_F(SftpListingLines, ParseLongFileInfoTable) {
  auto sftp = Create<IZovFTP>(u"Wirrow.SFTP", IID_IZovFTP);
  ASSERT_TRUE(sftp);
  const struct {
    const char* line;
    bool ok;
    const char* name;
    LONG size;
    bool dir;
  } cases[] = {
      {"-rw-r--r--    1 zovtest  zovtest      3526 Apr 18  2025 .bashrc", true, ".bashrc", 3526, false},
      {"drwxr-xr-x 2 owner group 4096 Mar 15 2021 logs", true, "logs", 4096, true},
      {"-rw-r--r-- 1 owner 99 Jan 5 2020 x", true, "x", 99, false},  // no group column
      {"-rw-r--r-- 1 a b 5 Jan 1 2020  a b.txt ", true, " a b.txt ", 5, false},
      {"-rw-r--r-- 1 a b 5 Jan 1 2020 a -> b", true, "a -> b", 5, false},  // only a link has a target
      {"lrwxrwxrwx 1 a b 7 Jan 1 2020 ln -> /usr/x", true, "ln", 7, false},
      {"lrwxrwxrwx 1 a b 7 Jan 1 2020 ln -> x", true, "ln", 7, false},
      {"lrwxrwxrwx 1 a b 7 Jan 1 2020 ln", true, "ln", 7, false},
      {"lrwxrwxrwx 1 a b 7 Jan 1 2020  l n  -> /t", true, " l n ", 7, false},
      {"lrwxrwxrwx 1 a 7 Jan 1 2020 ln -> /usr/x", true, "ln", 7, false},
      {"lrwxrwxrwx 1 a b 7 Jan 1 2020 .. -> /t", false, "..", 0, false},
      {"lrwxrwxrwx 1 a b 7 Jan 1 2020 a/b -> /t", false, "a/b", 0, false},
      {"lrwxrwxrwx 1 a b 7 Jan 1 2020  -> /t", false, "", 0, false},
      {"-rw-r--r-- 1 a b 5 Jan 1 2020 back\\slash", false, "back\\slash", 0, false},
      {"-rw-r--r-- 1 a b 5 Jan 1 2020 ..", false, "..", 0, false},
      {"total 16", false, "", 0, false},
      {"03-15-21  10:42AM  <DIR>  logs", false, "", 0, false},  // the DOS form is not read
  };
  for (const auto& c : cases) {
    Bstr name;
    LONG size = -1;
    DATE date = -1;
    VARIANT_BOOL dir = VARIANT_TRUE, ok = VARIANT_TRUE;
    ASSERT_EQ(sftp->ParseLongFileInfo(Bstr(c.line).Get(), name.Put(), &size, &date, &dir, &ok), S_OK);
    EXPECT_EQ(ok != 0, c.ok) << c.line;
    EXPECT_EQ(name.Utf8(), c.name) << c.line;
    EXPECT_EQ(size, c.size) << c.line;
    EXPECT_EQ(dir != 0, c.dir) << c.line;
    if (c.ok)
      EXPECT_GT(date, 40000.0) << c.line;
    else
      EXPECT_EQ(date, 0.0) << c.line;
  }
}

TEST_F(SftpObjectFixture, ServerListsTransfersAndCommands) {
  SshRemoteFolder folder(*server_, "object");
  ASSERT_TRUE(folder.Ok());
  auto sftp = NewSftp();
  // A dead host first, blanks and an empty piece: the second host connects.
  const std::string dead = std::to_string(ssh::testing::FreeSshPort());
  sftp->put_Server(Bstr(" 127.0.0.2 ;; 127.0.0.1 \r\n").Get());
  VARIANT_BOOL ok = VARIANT_FALSE;
  ASSERT_EQ(sftp->Connect(&ok), S_OK);
  ASSERT_EQ(ok, VARIANT_TRUE) << LastError(sftp.Get());
  EXPECT_EQ(LastError(sftp.Get()), "");

  // The prefix goes before remote paths that start with "/", not before
  // local ones, Rename's or PutFileAppend's.
  sftp->put_PathPrefix(Bstr(server_->Home()).Get());
  const std::string data = RandomBytes(700000, 3);
  WriteWholeFile(local_.File("up.bin"), data);
  const std::string remote = "/" + folder.Relative() + "/up.bin";
  ASSERT_TRUE(Call(&IZovFTP::PutFile, sftp.Get(), local_.File("up.bin"), remote)) << LastError(sftp.Get());
  EXPECT_TRUE(ssh::testing::ReadWholeFile(folder.Path() + "/up.bin") == data);
  ASSERT_TRUE(Call(&IZovFTP::GetFile, sftp.Get(), remote, local_.File("down.bin"))) << LastError(sftp.Get());
  EXPECT_TRUE(ssh::testing::ReadWholeFile(local_.File("down.bin")) == data);
  ASSERT_TRUE(Call(&IZovFTP::GetFile, sftp.Get(), folder.Path() + "/up.bin", local_.File("again.bin")));
  EXPECT_TRUE(ssh::testing::ReadWholeFile(local_.File("again.bin")) == data);
  // A link to a FIFO is written through: its reader gets the file in order.
  {
    fs::testing::FifoReader reader(local_.File("fifo"));
    ASSERT_EQ(symlink(local_.File("fifo").c_str(), local_.File("to-fifo").c_str()), 0);
    ASSERT_TRUE(Call(&IZovFTP::GetFile, sftp.Get(), remote, local_.File("to-fifo"))) << LastError(sftp.Get());
    EXPECT_TRUE(reader.Text() == data);
    EXPECT_TRUE(std::filesystem::is_symlink(local_.File("to-fifo")));
  }
  WriteWholeFile(local_.File("empty"), "");
  EXPECT_TRUE(Call(&IZovFTP::PutFile, sftp.Get(), local_.File("empty"), folder.Relative() + "/empty"));
  EXPECT_TRUE(Call(&IZovFTP::PutFileAppend, sftp.Get(), local_.File("up.bin"), folder.Relative() + "/empty"));
  EXPECT_TRUE(ssh::testing::ReadWholeFile(folder.Path() + "/empty") == data);
  EXPECT_FALSE(Call(&IZovFTP::PutFileAppend, sftp.Get(), local_.File("up.bin"), "/" + folder.Relative() + "/x"));
  EXPECT_TRUE(Call(&IZovFTP::Rename, sftp.Get(), folder.Relative() + "/empty", folder.Relative() + "/full"));
  EXPECT_FALSE(Call(&IZovFTP::Rename, sftp.Get(), "/" + folder.Relative() + "/full", "/elsewhere"));

  // Commands: DELE, MKD and RMD only, any case, the rest of the text as the path.
  VARIANT_BOOL done = VARIANT_FALSE;
  EXPECT_EQ(sftp->SendCommand(Bstr("mkd /" + folder.Relative() + "/a dir").Get(), &done), S_OK);
  EXPECT_EQ(done, VARIANT_TRUE) << LastError(sftp.Get());
  struct stat st {};
  EXPECT_EQ(stat((folder.Path() + "/a dir").c_str(), &st), 0);
  EXPECT_EQ(sftp->SendCommand(Bstr("  RMD /" + folder.Relative() + "/a dir ").Get(), &done), S_OK);
  EXPECT_EQ(done, VARIANT_TRUE);
  EXPECT_EQ(sftp->SendCommand(Bstr("Dele /" + folder.Relative() + "/full").Get(), &done), S_OK);
  EXPECT_EQ(done, VARIANT_TRUE);
  EXPECT_NE(access((folder.Path() + "/full").c_str(), F_OK), 0);
  EXPECT_EQ(sftp->SendCommand(Bstr("DELE /" + folder.Relative() + "/full").Get(), &done), S_OK);
  EXPECT_EQ(done, VARIANT_FALSE);
  EXPECT_EQ(LastError(sftp.Get()), "Unable to delete " + folder.Path() + "/full: No such file");

  // Failures keep the object usable; a missing local file names itself.
  EXPECT_FALSE(Call(&IZovFTP::PutFile, sftp.Get(), local_.File("none"), folder.Relative() + "/n"));
  EXPECT_EQ(LastError(sftp.Get()), "Unable to open local file " + local_.File("none") + ": No such file or directory");
  EXPECT_FALSE(Call(&IZovFTP::GetFile, sftp.Get(), folder.Relative() + "/up.bin", local_.File("no/dir/f")));
  EXPECT_EQ(LastError(sftp.Get()), "Unable to open local file " + local_.File("no/dir/f") + ": No such file or directory");
  EXPECT_TRUE(Call1(&IZovFTP::MakeDir, sftp.Get(), folder.Relative() + "/b"));
  EXPECT_TRUE(Call1(&IZovFTP::RemoveDir, sftp.Get(), folder.Relative() + "/b"));
  EXPECT_EQ(LastError(sftp.Get()), "");  // a call that works clears the text
  EXPECT_EQ(sftp->Disconnect(), S_OK);
  EXPECT_EQ(sftp->PutFile(Bstr("a").Get(), Bstr("b").Get(), &done), static_cast<HRESULT>(0x80042021));
}

TEST_F(SftpObjectFixture, FindFirstOnMasksFilesAndBareWildcards) {
  SshRemoteFolder folder(*server_, "find");
  ASSERT_TRUE(folder.Ok());
  for (const char* name : {"a.dat", "b.dat", "c.txt", "A.DAT", "x y.dat"}) WriteWholeFile(folder.Path() + "/" + name, name);
  ASSERT_EQ(mkdir((folder.Path() + "/sub.dat").c_str(), 0755), 0);
  WriteWholeFile(folder.Path() + "/bad\\name.dat", "x");
  auto sftp = ConnectedSftp(u"Wirrow.SFTPwod");
  const std::string dir = "/" + folder.Relative();
  sftp->put_PathPrefix(Bstr(server_->Home()).Get());

  auto sorted = [](std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
  };
  using Names = std::vector<std::string>;
  EXPECT_EQ(sorted(WalkListing(sftp.Get(), dir + "/*.dat")), (Names{"a.dat", "b.dat", "sub.dat", "x y.dat"}));
  EXPECT_EQ(sorted(WalkListing(sftp.Get(), dir + "/?.*")), (Names{"A.DAT", "a.dat", "b.dat", "c.txt"}));
  EXPECT_EQ(WalkListing(sftp.Get(), dir + "/c.txt"), (Names{"c.txt"}));  // a single file, through its folder
  EXPECT_EQ(sorted(WalkListing(sftp.Get(), dir)).size(), 6u);
  EXPECT_TRUE(WalkListing(sftp.Get(), dir + "/missing.txt").empty());
  EXPECT_EQ(LastError(sftp.Get()), "");  // the folder listed; only no name matched
  EXPECT_TRUE(WalkListing(sftp.Get(), dir + "/nodir/x").empty());
  EXPECT_EQ(LastError(sftp.Get()), "Unable to list " + server_->Home() + dir + "/nodir: No such file");

  // A bare wildcard lists the login folder.
  sftp->put_PathPrefix(Bstr("").Get());
  Names home = WalkListing(sftp.Get(), folder.Relative().substr(0, 4) + "*");
  EXPECT_NE(std::find(home.begin(), home.end(), folder.Relative()), home.end());

  // Long lines: the server's whole lines, read back by ParseLongFileInfo.
  sftp->put_LongFileInfo(VARIANT_TRUE);
  // A name no path may be built from is there too, refused by name.
  Names lines = WalkListing(sftp.Get(), folder.Path() + "/*.dat");
  ASSERT_EQ(lines.size(), 5u);
  bool sawDir = false;
  Names refused;
  for (const std::string& line : lines) {
    Bstr name;
    LONG size = -1;
    DATE when = 0;
    VARIANT_BOOL isDir = VARIANT_FALSE, parsed = VARIANT_FALSE;
    ASSERT_EQ(sftp->ParseLongFileInfo(Bstr(line).Get(), name.Put(), &size, &when, &isDir, &parsed), S_OK);
    if (!parsed) {
      refused.push_back(name.Utf8());
      continue;
    }
    EXPECT_GT(when, 40000.0);
    if (isDir) {
      sawDir = true;
      EXPECT_EQ(name.Utf8(), "sub.dat");
    } else {
      EXPECT_EQ(size, static_cast<LONG>(name.Utf8().size())) << line;
    }
  }
  EXPECT_TRUE(sawDir);
  EXPECT_EQ(refused, Names{"bad\\x5Cname.dat"});
  // After the last line FindNext keeps giving the empty text.
  Bstr after;
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(sftp->FindNext(after.Put()), S_OK);
    EXPECT_EQ(after.Utf8(), "");
  }
  // ParseLongFileInfo takes the Unix form only.
  Bstr name;
  LONG size = 0;
  DATE when = 0;
  VARIANT_BOOL isDir = VARIANT_FALSE, parsed = VARIANT_TRUE;
  EXPECT_EQ(sftp->ParseLongFileInfo(Bstr("03-15-21  10:42AM  <DIR>  logs").Get(), name.Put(), &size, &when, &isDir,
                                    &parsed),
            S_OK);
  EXPECT_EQ(parsed, VARIANT_FALSE);
  EXPECT_EQ(sftp->ParseLongFileInfo(Bstr("total 16").Get(), name.Put(), &size, &when, &isDir, &parsed), S_OK);
  EXPECT_EQ(parsed, VARIANT_FALSE);
}

TEST_F(SftpObjectFixture, HostKeysComeFromTheKnownHostsFile) {
  // Unknown: refused unless ZOV_SSH_ACCEPT_NEW=1, which keeps the key.
  unlink(knownHosts_.c_str());
  auto sftp = NewSftp();
  VARIANT_BOOL ok = VARIANT_TRUE;
  ASSERT_EQ(sftp->Connect(&ok), S_OK);
  EXPECT_EQ(ok, VARIANT_FALSE);
  const std::string name = "[127.0.0.1]:" + std::to_string(server_->Port());
  EXPECT_NE(LastError(sftp.Get()).find("The host key of " + name), std::string::npos) << LastError(sftp.Get());
  EXPECT_NE(LastError(sftp.Get()).find("is not in the known-hosts file " + knownHosts_), std::string::npos);
  // The failed attempt leaves its connection held: calls fail on it.
  VARIANT_BOOL done = VARIANT_TRUE;
  EXPECT_EQ(sftp->DeleteFile(Bstr("x").Get(), &done), S_OK);
  EXPECT_EQ(done, VARIANT_FALSE);
  EXPECT_EQ(LastError(sftp.Get()), "Not connected.");
  {
    ScopedEnv accept("ZOV_SSH_ACCEPT_NEW", "1");
    ASSERT_EQ(sftp->Connect(&ok), S_OK);
    EXPECT_EQ(ok, VARIANT_TRUE) << LastError(sftp.Get());
  }
  EXPECT_EQ(ssh::testing::ReadWholeFile(knownHosts_).rfind(name + " ssh-ed25519 ", 0), 0u);
  ASSERT_EQ(sftp->Connect(&ok), S_OK);  // known now, without the setting
  EXPECT_EQ(ok, VARIANT_TRUE);

  // Changed: always refused, both fingerprints named.
  std::string error;
  auto other = ssh::SshKey::GenerateEcdsaP521(&error);
  ASSERT_TRUE(other);
  WriteWholeFile(knownHosts_, name + " " + other->PublicKeyText() + "\n");
  ScopedEnv accept("ZOV_SSH_ACCEPT_NEW", "1");
  ASSERT_EQ(sftp->Connect(&ok), S_OK);
  EXPECT_EQ(ok, VARIANT_FALSE);
  const std::string text = LastError(sftp.Get());
  EXPECT_NE(text.find("has changed"), std::string::npos) << text;
  EXPECT_NE(text.find("keeps " + ssh::Fingerprint(other->Get())), std::string::npos) << text;
  EXPECT_NE(text.find("the server offers SHA256:"), std::string::npos) << text;
  EXPECT_EQ(ssh::testing::ReadWholeFile(knownHosts_), name + " " + other->PublicKeyText() + "\n");
  EXPECT_EQ(text.find(server_->Password()), std::string::npos);
}

TEST_F(SftpObjectFixture, KeyPairMadeInstalledAndUsed) {
  const std::string priv = local_.File("id_ecdsa"), pub = local_.File("id_ecdsa.pub");
  const std::string passcode = "Cipher-Pass-Phrase-1";
  auto maker = Create<IZovFTP>(u"Wirrow.SFTPwod", IID_IZovFTP);
  ASSERT_TRUE(maker);
  VARIANT_BOOL ok = VARIANT_FALSE;
  ASSERT_EQ(maker->GenerateKeys(Bstr(priv).Get(), Bstr(pub).Get(), Bstr(passcode).Get(),
                                Bstr("site101s101@STORE-PC").Get(), &ok),
            S_OK);
  ASSERT_EQ(ok, VARIANT_TRUE) << LastError(maker.Get());
  struct stat st {};
  ASSERT_EQ(stat(priv.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(stat(pub.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  const std::string line = ssh::testing::ReadWholeFile(pub);
  EXPECT_EQ(line.rfind("ecdsa-sha2-nistp521 AAAA", 0), 0u);
  EXPECT_EQ(line.substr(line.size() - 22), " site101s101@STORE-PC\n");
  EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1);
  EXPECT_EQ(ssh::testing::ReadWholeFile(priv).find(passcode), std::string::npos);

  // A public key file that cannot be written fails the call.
  ok = VARIANT_TRUE;
  EXPECT_EQ(maker->GenerateKeys(Bstr(local_.File("k2")).Get(), Bstr(local_.File("no/such/k2.pub")).Get(),
                                Bstr(passcode).Get(), Bstr("c").Get(), &ok),
            S_OK);
  EXPECT_EQ(ok, VARIANT_FALSE);
  EXPECT_EQ(LastError(maker.Get()), "Unable to write " + local_.File("no/such/k2.pub") + ": No such file or directory");
  EXPECT_EQ(maker->GenerateKeys(Bstr(local_.File("k3")).Get(), Bstr(local_.File("k3.pub")).Get(), Bstr("").Get(),
                                Bstr("two\nlines").Get(), &ok),
            S_OK);
  EXPECT_EQ(ok, VARIANT_FALSE);
  EXPECT_NE(access(local_.File("k3.pub").c_str(), F_OK), 0);

  // Quorvane's road: the key login fails, the password login installs the
  // key with PutFileAppend, the key login then works.
  const std::string authorized = server_->Home() + "/.ssh/authorized_keys";
  const std::string before = ssh::testing::ReadWholeFile(authorized);
  auto sftp = NewSftp();
  sftp->put_Password(Bstr("").Get());
  ASSERT_EQ(sftp->LoadPrivateKeyPathFilename(Bstr(priv).Get(), Bstr(passcode).Get(), &ok), S_OK);
  ASSERT_EQ(ok, VARIANT_TRUE) << LastError(sftp.Get());
  ASSERT_EQ(sftp->Connect(&ok), S_OK);
  EXPECT_EQ(ok, VARIANT_FALSE);
  EXPECT_NE(LastError(sftp.Get()).find("refused the key"), std::string::npos) << LastError(sftp.Get());

  sftp->put_Password(Bstr(server_->Password()).Get());
  ASSERT_EQ(sftp->LoadPrivateKeyPathFilename(Bstr("").Get(), Bstr("").Get(), &ok), S_OK);
  EXPECT_EQ(ok, VARIANT_TRUE);
  ASSERT_EQ(sftp->Connect(&ok), S_OK);
  ASSERT_EQ(ok, VARIANT_TRUE) << LastError(sftp.Get());
  Call1(&IZovFTP::MakeDir, sftp.Get(), ".ssh");
  ASSERT_TRUE(Call(&IZovFTP::PutFileAppend, sftp.Get(), pub, ".ssh/authorized_keys")) << LastError(sftp.Get());
  sftp->Disconnect();

  sftp->put_Password(Bstr("").Get());
  ASSERT_EQ(sftp->LoadPrivateKeyPathFilename(Bstr(priv).Get(), Bstr(passcode).Get(), &ok), S_OK);
  // A wrong pass phrase or a file that is no key keeps the key loaded before.
  for (const std::pair<std::string, std::string>& bad :
       {std::make_pair(priv, std::string("Wrong-Phrase-2")), std::make_pair(pub, passcode)}) {
    ok = VARIANT_TRUE;
    ASSERT_EQ(sftp->LoadPrivateKeyPathFilename(Bstr(bad.first).Get(), Bstr(bad.second).Get(), &ok), S_OK);
    EXPECT_EQ(ok, VARIANT_FALSE);
    EXPECT_NE(LastError(sftp.Get()).find("holds no private key"), std::string::npos);
    EXPECT_EQ(LastError(sftp.Get()).find(bad.second), std::string::npos);
  }
  ASSERT_EQ(sftp->Connect(&ok), S_OK);
  EXPECT_EQ(ok, VARIANT_TRUE) << LastError(sftp.Get());
  WriteWholeFile(authorized, before);
}

TEST_F(SftpObjectFixture, LateBoundAsQuorvaneCallsIt) {
  SshRemoteFolder folder(*server_, "late");
  ASSERT_TRUE(folder.Ok());
  WriteWholeFile(local_.File("r.txt"), "report\r\n");
  DispatchDriver d;
  d.CreateDispatch("Wirrow.SFTP");
  auto put = [&](DISPID id, Variant value) { d.Invoke(id, DISPATCH_PROPERTYPUT, value.Get(), 1); };
  put(0x60020000, Variant::FromString("127.0.0.1"));
  put(0x60020002, Variant::FromShort(static_cast<SHORT>(server_->Port())));
  put(0x60020004, Variant::FromString(server_->User()));
  put(0x60020006, Variant::FromString(server_->Password()));
  put(0x6002001d, Variant::FromString(""));
  ASSERT_EQ(d.Call(0x6002000b, {}).Get()->boolVal, VARIANT_TRUE);
  EXPECT_EQ(d.Call(0x6002000d, {Variant::FromString(local_.File("r.txt")),
                                Variant::FromString(folder.Relative() + "/r.txt")})
                .Get()
                ->boolVal,
            VARIANT_TRUE);
  EXPECT_EQ(ssh::testing::ReadWholeFile(folder.Path() + "/r.txt"), "report\r\n");
  d.Call(0x60020011, {});
}

}  // namespace
}  // namespace zov
