// "Wirrow.LogMessage" and "Wirrow.StdOutStatus" / "Ledgrin.StdOutStatus"
// through the registered library: interfaces, DISPIDs, errors, output.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/com/dispatch_driver.h"
#include "wirrow/wirrow_test_support.h"
#include "wirrow_idl.h"

namespace zov {
namespace {

using testing::TempDir;

class LogObjects : public testing::RegisteredWirrow {
 protected:
  void SetUp() override {
    RegisteredWirrow::SetUp();
    setenv("ZOV_LOCK_DIR", dir_.File("locks").c_str(), 1);
  }
  void TearDown() override { unsetenv("ZOV_LOCK_DIR"); }
  TempDir dir_;
};

TEST_F(LogObjects, LogMessageMembers) {
  auto log = Create<IZovLogMessage>(u"Wirrow.LogMessage", IID_IZovLogMessage);
  ASSERT_TRUE(log);
  ComPtr<IZovOutputMessage> output;
  ASSERT_EQ(log->QueryInterface(IID_IZovOutputMessage, output.PutVoid()), S_OK);
  EXPECT_EQ(static_cast<void*>(output.Get()), static_cast<void*>(log.Get()));
  ComPtr<ISupportErrorInfo> support;
  ASSERT_EQ(log->QueryInterface(IID_ISupportErrorInfo, support.PutVoid()), S_OK);
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IZovLogMessage), S_OK);
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IZovOutputMessage), S_FALSE);

  const std::string path = dir_.File("w.log");
  ASSERT_EQ(log->put_LogFile(Bstr(path).Get()), S_OK);
  VARIANT_BOOL empty = 0;
  EXPECT_EQ(log->IsEmpty(&empty), S_OK);
  EXPECT_EQ(empty, VARIANT_TRUE);
  LONG size = 0;
  EXPECT_EQ(log->GetHeaderSize(&size), S_OK);
  EXPECT_EQ(size, 33 + 80 + 2);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(output->Output(Bstr("line").Get()), S_OK);
  EXPECT_EQ(log->Output(nullptr), S_OK);
  LONG count = 0;
  EXPECT_EQ(log->get_NumMessages(&count), S_OK);
  EXPECT_EQ(count, 4);
  EXPECT_EQ(log->ResetNumMessages(), S_OK);
  EXPECT_EQ(log->get_NumMessages(&count), S_OK);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(log->IsEmpty(&empty), S_OK);
  EXPECT_EQ(empty, VARIANT_FALSE);
  EXPECT_EQ(log->ClearLog(), S_OK);
  EXPECT_EQ(log->IsEmpty(&empty), S_OK);
  EXPECT_EQ(empty, VARIANT_TRUE);
  EXPECT_EQ(log->get_NumMessages(nullptr), E_POINTER);
  EXPECT_EQ(log->get_Site(nullptr), E_POINTER);

  // A new file that cannot be made: code 0 with the path in the text.
  const std::string bad = dir_.File("missing/x.log");
  EXPECT_EQ(log->put_LogFile(Bstr(bad).Get()), static_cast<HRESULT>(0x80040000));
  std::string source;
  EXPECT_EQ(ErrorText(&source), "Unable to set log file to " + bad + ".");
  EXPECT_EQ(source, "Wirrow.LogMessage");
}

TEST_F(LogObjects, LogMessageLateBound) {
  DispatchDriver d;
  d.CreateDispatch("Wirrow.LogMessage");
  const std::pair<const char*, DISPID> ids[] = {
      {"NumMessages", 0x60020000}, {"ResetNumMessages", 0x60020001}, {"Output", 0x60020002},
      {"Site", 0x60030000},        {"MaxSize", 0x60030002},          {"ShrinkPercentage", 0x60030004},
      {"LogFile", 0x60030006},     {"Header", 0x60030008},           {"HeaderSeparator", 0x6003000A},
      {"ClearLog", 0x6003000C},    {"IsEmpty", 0x6003000D},          {"GetHeaderSize", 0x6003000E},
  };
  for (const auto& [name, id] : ids) EXPECT_EQ(d.GetIDOfName(name), id) << name;
  d.Put("Site", Variant::FromString("12"));
  d.Put("LogFile", Variant::FromString(dir_.File("late.log")));
  d.Call("Output", {Variant::FromString("hello")});
  std::ifstream in(dir_.File("late.log"), std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str().rfind("Site # Date", 0), 0u);
  EXPECT_NE(text.str().find("\r\n12     "), std::string::npos);
  EXPECT_EQ(Utf8FromBstr(d.Get("Site").Get()->bstrVal), "12");
  EXPECT_EQ(d.Get("MaxSize").Get()->lVal, 0x40000);
  EXPECT_DOUBLE_EQ(d.Get("ShrinkPercentage").Get()->dblVal, 0.5);
}

TEST_F(LogObjects, StdOutStatusUnderBothNames) {
  for (const char16_t* progId : {u"Wirrow.StdOutStatus", u"Ledgrin.StdOutStatus"}) {
    auto status = Create<IZovStatus>(progId, IID_IZovStatus);
    ASSERT_TRUE(status);
    VARIANT_BOOL flag = 1;
    EXPECT_EQ(status->Cancel(&flag), S_OK);
    EXPECT_EQ(flag, VARIANT_FALSE);
    EXPECT_EQ(status->SetCancel(VARIANT_TRUE), S_OK);
    EXPECT_EQ(status->Cancel(&flag), S_OK);
    EXPECT_EQ(flag, VARIANT_TRUE);
    EXPECT_EQ(status->CallCanceled(&flag), S_OK);
    EXPECT_EQ(flag, VARIANT_TRUE);
    EXPECT_EQ(status->Cancel(nullptr), E_POINTER);

    // Status texts go to standard output, one line each.
    const std::string file = dir_.File("out.txt");
    std::fflush(stdout);
    int saved = dup(1);
    int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, 1);
    close(fd);
    status->Status(Bstr("Dialing...").Get());
    status->Status(nullptr);
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
    std::ifstream in(file);
    std::ostringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "Dialing...\n\n");
  }
  CLSID a{}, b{};
  CLSIDFromProgID(u"Wirrow.StdOutStatus", &a);
  CLSIDFromProgID(u"Ledgrin.StdOutStatus", &b);
  EXPECT_TRUE(IsEqualCLSID(a, b));
}

}  // namespace
}  // namespace zov
