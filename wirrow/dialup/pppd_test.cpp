// The pppd provider with a stand-in pppd (this machine cannot make a PPP
// link): a shell script that plays the lines of the peer file it is called
// for, so each entry is one scenario. Also "Wirrow.Ras" and "Ledgrin.Ras"
// through the registered library on the same stand-in.
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "platform/com/dispatch_driver.h"
#include "wirrow/dialup/pppd_test_support.h"
#include "wirrow/dialup/ras_session.h"
#include "wirrow/wirrow_test_support.h"
#include "wirrow_idl.h"

namespace zov {
namespace {

// Dial parameters naming only the entry.
DialParams PppdEntry(std::string entry) {
  DialParams p;
  p.entry = std::move(entry);
  return p;
}

using testing::PppdStandIn;
using testing::ReadPppdFile;

std::unique_ptr<RasSession> Session(const PppdStandIn& pppd) {
  RasSession::Options options;
  options.hangUpBound = std::chrono::milliseconds(5000);
  options.errorPause = std::chrono::milliseconds(10);
  return std::make_unique<RasSession>(MakePppdProvider(pppd.Settings()), options);
}

TEST(PppdProvider, EntriesAndInstalled) {
  PppdStandIn pppd;
  auto s = Session(pppd);
  EXPECT_TRUE(s->Installed());
  std::vector<std::string> names;
  std::string name;
  long result = -1;
  for (s->GetFirstEntry(&name, &result); !name.empty(); s->GetNextEntry(&name, &result)) names.push_back(name);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(names, (std::vector<std::string>{"badpass", "drops", "hangsup", "office", "quiet"}));
  RasSession missing(MakePppdProvider({pppd.File("no-pppd"), pppd.File("peers")}));
  EXPECT_FALSE(missing.Installed());
  EXPECT_STREQ(missing.GetFirstEntry(&name, &result), "RAS not found.");
  RasSession noPeers(MakePppdProvider({pppd.Settings().program, pppd.File("no-peers")}));
  EXPECT_EQ(noPeers.GetFirstEntry(&name, &result), nullptr);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(name, "");
}

TEST(PppdProvider, ConnectNotifyAndHangUp) {
  PppdStandIn pppd;
  auto s = Session(pppd);
  std::vector<std::string> texts;
  long result = -1;
  ASSERT_EQ(s->Dial(PppdEntry("office"), &result,
                    [&](const std::string& t) {
                      texts.push_back(t);
                      return true;
                    }),
            nullptr);
  ASSERT_EQ(result, 0);
  EXPECT_EQ(texts, (std::vector<std::string>{"Opening port....", "Connecting....", "Authenticating....",
                                             "Authenticated."}));
  // The stored user name of the peer file went to pppd in its options file.
  EXPECT_EQ(ReadPppdFile(pppd.File("options-office")), "user \"officeuser\"\n");
  EXPECT_EQ(ReadPppdFile(pppd.File("args-office")), "call\noffice\nnodetach\nfile\n/dev/fd/3\n");
  bool connected = false;
  s->Connected(&connected);
  EXPECT_TRUE(connected);
  std::string name;
  s->GetFirstConnection(&name, &result);
  EXPECT_EQ(name, "office");

  const int event = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  ASSERT_EQ(s->ConnectionNotification(event, false, true), nullptr);
  ASSERT_EQ(s->HangUp(&result), nullptr);
  EXPECT_EQ(result, 0);
  uint64_t count = 0;
  EXPECT_EQ(read(event, &count, sizeof count), 8);
  EXPECT_EQ(count, 1u);
  close(event);
  s->GetFirstConnection(&name, &result);
  EXPECT_EQ(name, "");
  bool disconnected = false;
  s->Disconnected(&disconnected);
  EXPECT_TRUE(disconnected);
}

TEST(PppdProvider, ExitStatusesBecomeResults) {
  PppdStandIn pppd;
  const std::pair<const char*, long> cases[] = {
      {"badpass", 691}, {"hangsup", 619}, {"quiet", 2}, {"nosuch", 623}, {"../pppd", 623}, {"-d", 623},
      {".hidden", 623}, {"folder", 623}, {"", 623},
  };
  for (const auto& [entry, expected] : cases) {
    auto s = Session(pppd);
    long result = -1;
    EXPECT_EQ(s->Dial(PppdEntry(entry), &result), nullptr);
    EXPECT_EQ(result, expected) << entry;
    EXPECT_EQ(s->HeldConnection(), 0u) << entry;
  }
}

TEST(PppdProvider, CredentialsNeverOnTheCommandLine) {
  PppdStandIn pppd;
  auto s = Session(pppd);
  long result = -1;
  s->Dial({"quiet", "", "", "dial user", "se\"cr\\et\nline", ""}, &result);
  EXPECT_EQ(result, 2);
  const std::string args = ReadPppdFile(pppd.File("args-quiet"));
  EXPECT_EQ(args.find("se"), std::string::npos) << args;
  EXPECT_EQ(ReadPppdFile(pppd.File("options-quiet")), "user \"dial user\"\npassword \"se\\\"cr\\\\etline\"\n");
}

TEST(PppdProvider, ALinkThatDropsIsDisconnected) {
  PppdStandIn pppd;
  auto s = Session(pppd);
  const int event = eventfd(0, EFD_CLOEXEC);
  long result = -1;
  ASSERT_EQ(s->Dial(PppdEntry("drops"), &result), nullptr);
  ASSERT_EQ(result, 0);
  ASSERT_EQ(s->ConnectionNotification(event, true, true), nullptr);
  uint64_t count = 0;
  ASSERT_EQ(read(event, &count, sizeof count), 8);  // waits for the drop
  close(event);
  bool connected = true, disconnected = false;
  s->Connected(&connected);
  s->Disconnected(&disconnected);
  EXPECT_FALSE(connected);
  EXPECT_TRUE(disconnected);
  EXPECT_EQ(s->HangUp(&result), nullptr);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(s->HeldConnection(), 0u);
}

class RasObject : public testing::RegisteredWirrow {
 protected:
  static std::string Value(const std::string& key) {
    HKEY k = nullptr;
    if (RegOpenKeyEx(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &k) != 0) return "<no key>";
    char data[256] = {};
    DWORD size = sizeof data, type = 0;
    LONG r = RegQueryValueEx(k, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
    RegCloseKey(k);
    return r == 0 ? std::string(data) : "<no value>";
  }
};

TEST_F(RasObject, TheCurrentNameWinsTheClassKeyAndTheOlderNameStays) {
  const std::string clsid = "CLSID\\{395D4681-327A-11D4-92C2-00E02950EEDE}";
  EXPECT_EQ(Value(clsid + "\\ProgID"), "Wirrow.Ras");
  EXPECT_EQ(Value(clsid + "\\VersionIndependentProgID"), "Wirrow.Ras.1");
  EXPECT_EQ(Value("Ledgrin.Ras.1\\CurVer"), "Ledgrin.Ras");
  EXPECT_EQ(Value("Ledgrin.Ras\\CLSID"), "{395D4681-327A-11D4-92C2-00E02950EEDE}");
}

TEST_F(RasObject, DialThroughTheObjectUnderBothNames) {
  PppdStandIn pppd;
  for (const char16_t* progId : {u"Ledgrin.Ras", u"Wirrow.Ras"}) {
    auto ras = Create<IZovRas>(progId, IID_IZovRas);
    ASSERT_TRUE(ras);
    VARIANT_BOOL installed = 0;
    EXPECT_EQ(ras->get_Installed(&installed), S_OK);
    EXPECT_EQ(installed, VARIANT_TRUE);
    Bstr entry;
    LONG result = -1;
    EXPECT_EQ(ras->GetFirstEntry(entry.Put(), &result), S_OK);
    EXPECT_EQ(entry.Utf8(), "badpass");
    EXPECT_EQ(ras->Dial(Bstr("badpass").Get(), nullptr, nullptr, nullptr, nullptr, nullptr, &result), S_OK);
    EXPECT_EQ(result, 691);
    Bstr text;
    EXPECT_EQ(ras->GetResultString(result, text.Put()), S_OK);
    EXPECT_EQ(text.Utf8(), "Access was denied because the user name or password is not valid.");
    EXPECT_EQ(ras->Dial(Bstr("office").Get(), nullptr, nullptr, nullptr, nullptr, nullptr, &result), S_OK);
    EXPECT_EQ(result, 0);
    VARIANT_BOOL connected = 0;
    EXPECT_EQ(ras->get_Connected(&connected), S_OK);
    EXPECT_EQ(connected, VARIANT_TRUE);
    // Destroying the object hangs its connection up.
    ras.Reset();
    RasSession probe(MakePppdProvider(pppd.Settings()));
    std::string name;
    long code = 0;
    probe.GetFirstConnection(&name, &code);
    EXPECT_EQ(name, "");
  }
  DispatchDriver d;
  d.CreateDispatch("Ledgrin.Ras");
  const std::pair<const char*, DISPID> ids[] = {
      {"Installed", 0x60020000}, {"GetFirstEntry", 0x60020001}, {"Dial", 0x60020005}, {"HangUp", 0x60020006},
      {"ConnectionNotification", 0x60020007}, {"Disconnected", 0x6002000A}, {"GetResultString", 0x6002000B}};
  for (const auto& [name, id] : ids) EXPECT_EQ(d.GetIDOfName(name), id) << name;
}

TEST_F(RasObject, WithoutDialUpTheErrorNamesWirrowRas) {
  setenv("ZOV_DIALUP", "none", 1);
  auto ras = Create<IZovRas>(u"Ledgrin.Ras", IID_IZovRas);
  unsetenv("ZOV_DIALUP");
  ASSERT_TRUE(ras);
  VARIANT_BOOL installed = -1;
  EXPECT_EQ(ras->get_Installed(&installed), S_OK);
  EXPECT_EQ(installed, VARIANT_FALSE);
  Bstr entry;
  LONG result = 0;
  EXPECT_EQ(ras->GetFirstEntry(entry.Put(), &result), static_cast<HRESULT>(0x80040000));
  EXPECT_EQ(result, 869);
  EXPECT_EQ(entry.Utf8(), "");
  std::string source;
  EXPECT_EQ(ErrorText(&source), "RAS not found.");
  EXPECT_EQ(source, "Wirrow.Ras");
  Bstr text;
  EXPECT_EQ(ras->GetResultString(5, text.Put()), static_cast<HRESULT>(0x80040000));
  EXPECT_EQ(text.Utf8(), "RAS not found.");
  EXPECT_EQ(ras->Dial(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &result), static_cast<HRESULT>(0x80040000));
  EXPECT_EQ(result, 869);
  EXPECT_EQ(ras->HangUp(nullptr), E_POINTER);
}

}  // namespace
}  // namespace zov
