// Error reporting: codes become 0x80040000 | code with the exact source and
// text in the thread's error info.
#include "platform/comserver/com_error.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/com/ptr.h"

namespace zov {
namespace {

struct Reported {
  std::string source, description;
};
Reported TakeErrorInfo() {
  ComPtr<IErrorInfo> info;
  Reported r;
  if (GetErrorInfo(0, info.Put()) != S_OK) return r;
  Bstr source, description;
  info->GetSource(source.Put());
  info->GetDescription(description.Put());
  return {source.Utf8(), description.Utf8()};
}

TEST(ComError, ProgramErrorCarriesCodeSourceAndExactText) {
  EXPECT_EQ(SetComErrorInfoFormat(u"Ledgrin.Sites", kErrSetup, msg::kSiteNotSetup, 12), static_cast<HRESULT>(0x8004201E));
  Reported r = TakeErrorInfo();
  EXPECT_EQ(r.source, "Ledgrin.Sites");
  EXPECT_EQ(r.description, "Site number 12 not setup.");
  EXPECT_EQ(ComErrorResult(8193), static_cast<HRESULT>(0x80042001));
  EXPECT_EQ(SetComErrorInfoText(u"X", "y", kErrGeneral), static_cast<HRESULT>(0x80040000));
}

TEST(ComError, NotSetupConventions) {
  EXPECT_EQ(ReportStationNotSetup(u"Ledgrin.Settings"), E_POINTER);
  EXPECT_EQ(TakeErrorInfo().description, "Station not setup.");
  EXPECT_EQ(ReportHeaderNotSetup(u"Ledgrin.Sales"), static_cast<HRESULT>(0x80040000));
  Reported r = TakeErrorInfo();
  EXPECT_EQ(r.source, "Ledgrin.Sales");
  EXPECT_EQ(r.description, "Header not setup.");
}

TEST(ComError, ExceptionTextIsCutTo255Characters) {
  std::runtime_error e(std::string(300, 'x'));
  EXPECT_EQ(SetComErrorFromException(e, u"Ledgrin.MarlixBuilder"), static_cast<HRESULT>(0x80040000));
  EXPECT_EQ(TakeErrorInfo().description, std::string(255, 'x'));
}

TEST(ComError, LastErrorTextLeavesTheErrorInfoInPlace) {
  SetComErrorInfoText(u"Wirrow.Ras", "line busy", kErrSetup);
  EXPECT_EQ(GetLastComErrorText(), "line busy");
  EXPECT_EQ(GetLastComErrorText(), "line busy");
  TakeErrorInfo();
  EXPECT_EQ(GetLastComErrorText(), "");
}

TEST(ComError, SystemErrorTextHasNoLineEnd) {
  EXPECT_EQ(SystemErrorText(2), "No such file or directory");
  EXPECT_EQ(SystemErrorText(987654), "");
}

}  // namespace
}  // namespace zov
