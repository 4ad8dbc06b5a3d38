// The trace builder: trace lines read and written, a recorded trace, and
// the registered server recording, refusing, failing and replaying.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/com/dispatch_driver.h"
#include "platform/com/ptr.h"
#include "platform/com/test_support.h"
#include "platform/comserver/com_error.h"
#include "tools/tracebuilder/trace_format.h"
#include "tools/tracebuilder/trace_replay.h"
#include "tracebuilder_idl.h"

namespace zov {
namespace {

using trace::TraceCall;
using Kind = TraceCall::Kind;

TEST(TraceLines, ReadAsCalls) {
  struct Case {
    const char* line;
    Kind kind;
    const char* name;
    const char* value;
  };
  const Case cases[] = {
      {"C Period", Kind::kCreate, "Period", ""},
      {"    C Sale", Kind::kCreate, "Sale", ""},
      {"\tR Payment", Kind::kRefused, "Payment", ""},
      {"D", Kind::kDone, "", ""},
      {"  D  \r", Kind::kDone, "", ""},
      {"V Total=1.50", Kind::kValue, "Total", "1.50"},
      {"V Note=a=b", Kind::kValue, "Note", "a=b"},
      {"V Empty=", Kind::kValue, "Empty", ""},
      {"V  Lead= blank ", Kind::kValue, " Lead", " blank "},
      {"V Text=two\\nlines\\r and \\\\", Kind::kValue, "Text", "two\nlines\r and \\"},
      {"V a\\=b=c", Kind::kValue, "a=b", "c"},
      {"V Total=1.50\r", Kind::kValue, "Total", "1.50"},
      {"C Name with blanks", Kind::kCreate, "Name with blanks", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    TraceCall call;
    ASSERT_TRUE(trace::ParseTraceLine(c.line, &call));
    EXPECT_EQ(call.kind, c.kind);
    EXPECT_EQ(call.name, c.name);
    EXPECT_EQ(call.value, c.value);
  }
  for (const char* empty : {"", "   ", "\r", "# a comment", "   # indented comment"}) {
    TraceCall call;
    EXPECT_FALSE(trace::ParseTraceLine(empty, &call)) << empty;
  }
}

TEST(TraceLines, RefusedLinesSayWhy) {
  const std::pair<const char*, const char*> cases[] = {
      {"X Period", "Unknown call \"X\"."},
      {"Create Period", "A blank must follow the C."},
      {"C", "A blank must follow the C."},
      {"C ", "A C line needs an element name."},
      {"R ", "A R line needs an element name."},
      {"V Total", "A V line needs name=value."},
      {"D x", "A D line holds nothing after the D."},
      {"V Text=tab\\t", "Unknown escape \\t."},
      {"V Text=end\\", "The line ends inside an escape."},
  };
  for (const auto& [line, reason] : cases) {
    TraceCall call;
    try {
      trace::ParseTraceLine(line, &call);
      ADD_FAILURE() << line << " was read";
    } catch (const trace::TraceSyntaxError& e) {
      EXPECT_STREQ(e.what(), reason) << line;
    }
  }
}

TEST(TraceLines, WrittenAndReadBack) {
  const TraceCall calls[] = {
      {Kind::kCreate, "Period", ""},
      {Kind::kValue, "Note=1", "back\\slash\nline\rreturn=equals"},
      {Kind::kRefused, "Payment", ""},
      {Kind::kCreate, "Sale", ""},
      {Kind::kDone, "", ""},
      {Kind::kDone, "", ""},
  };
  trace::TraceWriter writer;
  for (const TraceCall& c : calls) writer.Add(c);
  EXPECT_EQ(writer.Text(),
            "C Period\n"
            "  V Note\\=1=back\\\\slash\\nline\\rreturn=equals\n"
            "  R Payment\n"
            "  C Sale\n"
            "  D\n"
            "D\n");
  size_t at = 0, i = 0;
  const std::string& text = writer.Text();
  while (at < text.size()) {
    const size_t end = text.find('\n', at);
    TraceCall call;
    ASSERT_TRUE(trace::ParseTraceLine(std::string_view(text).substr(at, end - at), &call));
    EXPECT_EQ(call.kind, calls[i].kind);
    EXPECT_EQ(call.name, calls[i].name);
    EXPECT_EQ(call.value, calls[i].value);
    ++i;
    at = end + 1;
  }
  EXPECT_EQ(i, std::size(calls));
  writer.Clear();
  writer.Add({Kind::kDone, "", ""});  // a Done with nothing open stays at the margin
  EXPECT_EQ(writer.Text(), "D\n");
}

LONG LiveTraceObjects() {
  void* module = dlopen(ZOV_TRACE_LIBRARY, RTLD_NOW | RTLD_NOLOAD);
  if (!module) return -1;
  auto live = reinterpret_cast<LONG (*)()>(dlsym(module, "ZovTraceLiveObjects"));
  LONG count = live ? live() : -1;
  dlclose(module);
  return count;
}

// The server registered in a registry of the test's own.
class TraceBuilderObject : public ::testing::Test {
 protected:
  void SetUp() override {
    void* lib = dlopen(ZOV_TRACE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    auto reg = reinterpret_cast<HRESULT (*)()>(dlsym(lib, "DllRegisterServer"));
    ASSERT_NE(reg, nullptr);
    ASSERT_EQ(reg(), S_OK);
  }
  void TearDown() override { EXPECT_EQ(LiveTraceObjects(), 0); }

  static ComPtr<IZovTraceBuilder> Make() {
    CLSID clsid{};
    EXPECT_EQ(CLSIDFromProgID(u"ZovTrace.Builder", &clsid), S_OK);
    ComPtr<IZovTraceBuilder> builder;
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IZovTraceBuilder, builder.PutVoid()), S_OK);
    return builder;
  }
  static std::string TextOf(IZovTraceBuilder* builder) {
    Bstr text;
    EXPECT_EQ(builder->get_Text(text.Put()), S_OK);
    return text.Utf8();
  }
  static std::string ErrorText() {
    std::string text = GetLastComErrorText();
    SetErrorInfo(0, nullptr);
    return text;
  }
  std::string WriteFile(const std::string& name, const std::string& text) {
    const std::string path = dir_.File(name);
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  testing::ScopedRegistry registry_;
  testing::TempDir dir_;
};

TEST_F(TraceBuilderObject, RecordsRefusesAndFailsOnRequest) {
  ComPtr<IZovTraceBuilder> builder = Make();
  ASSERT_TRUE(builder);
  ASSERT_EQ(builder->put_Refuse(Bstr(" payment ,TAX").Get()), S_OK);
  VARIANT_BOOL accepted = VARIANT_FALSE;
  EXPECT_EQ(builder->Create(Bstr("Sale").Get(), &accepted), S_OK);
  EXPECT_EQ(accepted, VARIANT_TRUE);
  EXPECT_EQ(builder->AddValue(Bstr("Total").Get(), Bstr("1.50").Get()), S_OK);
  EXPECT_EQ(builder->Create(Bstr("Payment").Get(), &accepted), S_OK);
  EXPECT_EQ(accepted, VARIANT_FALSE);
  EXPECT_EQ(builder->Create(Bstr("Tax").Get(), &accepted), S_OK);
  EXPECT_EQ(accepted, VARIANT_FALSE);
  EXPECT_EQ(builder->Done(), S_OK);
  EXPECT_EQ(TextOf(builder.Get()), "C Sale\n  V Total=1.50\n  R Payment\n  R Tax\nD\n");

  // The third call after FailAt fails and records nothing; the others go on.
  ASSERT_EQ(builder->Clear(), S_OK);
  ASSERT_EQ(builder->put_FailAt(3), S_OK);
  EXPECT_EQ(builder->Create(Bstr("A").Get(), &accepted), S_OK);
  EXPECT_EQ(builder->AddValue(Bstr("x").Get(), Bstr("1").Get()), S_OK);
  EXPECT_EQ(builder->AddValue(Bstr("y").Get(), Bstr("2").Get()), E_FAIL);
  EXPECT_EQ(ErrorText(), "Trace builder failed at call 3.");
  EXPECT_EQ(builder->Done(), S_OK);
  EXPECT_EQ(TextOf(builder.Get()), "C A\n  V x=1\nD\n");
  EXPECT_EQ(builder->Create(nullptr, &accepted), E_POINTER);
}

TEST_F(TraceBuilderObject, AnswersTheDateOrderRequestsWhenAsked) {
  ComPtr<IZovTraceBuilder> builder = Make();
  const IID ap = {0x537BA7E2, 0xE480, 0x4CD2, {0xB8, 0xC4, 0xCD, 0x03, 0x20, 0x79, 0x62, 0x63}};
  const IID ar = {0x1F521863, 0x1F8B, 0x46C6, {0x94, 0x58, 0x03, 0xD7, 0x7B, 0xC5, 0x9B, 0xC4}};
  for (bool on : {false, true, false}) {
    ASSERT_EQ(builder->put_DateOrder(on ? VARIANT_TRUE : VARIANT_FALSE), S_OK);
    for (const IID* iid : {&ap, &ar}) {
      ComPtr<IUnknown> answer;
      EXPECT_EQ(builder->QueryInterface(*iid, answer.PutVoid()), on ? S_OK : E_NOINTERFACE);
      EXPECT_EQ(static_cast<bool>(answer), on);
    }
  }
}

TEST_F(TraceBuilderObject, ReplaysIntoABuilderSkippingRefusedElements) {
  ComPtr<IZovTraceBuilder> target = Make();
  ASSERT_EQ(target->put_Refuse(Bstr("Sale").Get()), S_OK);
  // A byte-order mark, CR LF lines, comments, an R line (not sent), and a
  // refused element whose values and children are not sent.
  const std::string path = WriteFile("day.trace",
                                     "\xEF\xBB\xBF# a day\r\n"
                                     "C Period\r\n"
                                     "  R Shift\r\n"
                                     "  C Sale\r\n"
                                     "    V Total=9\r\n"
                                     "    C Item\r\n"
                                     "    D\r\n"
                                     "  D\r\n"
                                     "\r\n"
                                     "  V Note=after\r\n"
                                     "D\r\n");
  ComPtr<IZovTraceBuilder> player = Make();
  ASSERT_EQ(player->Replay(Bstr(path).Get(), target.Get()), S_OK) << ErrorText();
  EXPECT_EQ(TextOf(target.Get()), "C Period\n  R Sale\n  V Note=after\nD\n");
  EXPECT_EQ(TextOf(player.Get()), "");

  // Into itself: what it replays, it records.
  ASSERT_EQ(player->Replay(Bstr(path).Get(), player.Get()), S_OK);
  EXPECT_EQ(TextOf(player.Get()), "C Period\n  C Sale\n    V Total=9\n    C Item\n    D\n  D\n  V Note=after\nD\n");
}

TEST_F(TraceBuilderObject, ReplayEndsAtTheFirstFailureNamingItsLine) {
  ComPtr<IZovTraceBuilder> target = Make();
  ComPtr<IZovTraceBuilder> player = Make();
  struct Case {
    const char* what;
    const char* text;
    LONG failAt;
    HRESULT hr;
    const char* error;    // after the path
    const char* recorded;
  };
  const Case cases[] = {
      {"a line that cannot be read sends nothing", "C A\nV x=1\nW y\nD\n", 0, ComErrorResult(kErrBuilder),
       "(3): Unknown call \"W\".", ""},
      {"a failing call", "C A\n\nV x=1\nV y=2\nD\n", 3, E_FAIL, "(4): Trace builder failed at call 3.",
       "C A\n  V x=1\n"},
      {"elements left open", "C A\nC B\nD\n", 0, ComErrorResult(kErrBuilder), "(3): The trace ends with 1 element open.",
       "C A\n  C B\n  D\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(target->Clear(), S_OK);
    ASSERT_EQ(target->put_FailAt(c.failAt), S_OK);
    const std::string path = WriteFile("bad.trace", c.text);
    EXPECT_EQ(player->Replay(Bstr(path).Get(), target.Get()), c.hr);
    EXPECT_EQ(ErrorText(), path + c.error);
    EXPECT_EQ(TextOf(target.Get()), c.recorded);
  }
  EXPECT_EQ(player->Replay(Bstr(dir_.File("missing.trace")).Get(), target.Get()), ComErrorResult(kErrBuilder));
  EXPECT_EQ(ErrorText(), "Unable to read the trace " + dir_.File("missing.trace") + ": No such file or directory.");
  EXPECT_EQ(player->Replay(Bstr("x").Get(), nullptr), E_POINTER);
}

TEST_F(TraceBuilderObject, LateBoundThroughItsTypeInformation) {
  DispatchDriver d;
  d.CreateDispatch("ZovTrace.Builder");
  d.Put("Refuse", Variant::FromString("Tax"));
  EXPECT_EQ(d.Call("Create", {Variant::FromString("Sale")}).Get()->boolVal, VARIANT_TRUE);
  EXPECT_EQ(d.Call("Create", {Variant::FromString("tax")}).Get()->boolVal, VARIANT_FALSE);
  d.Call("AddValue", {Variant::FromString("Total"), Variant::FromString("2")});
  d.Call("Done");
  EXPECT_EQ(d.Get("Text").Get()->bstrVal ? Utf8FromBstr(d.Get("Text").Get()->bstrVal) : "",
            "C Sale\n  R tax\n  V Total=2\nD\n");
}

}  // namespace
}  // namespace zov
