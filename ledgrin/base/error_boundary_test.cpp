// The error boundary: each kind of failure a member's C++ throws, the
// HRESULT the member returns and the error info it leaves.
#include "ledgrin/base/error_boundary.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <string>

#include "ledgrin/base/db_test_support.h"
#include "platform/com/dispatch_driver.h"
#include "platform/comserver/com_error.h"
#include "platform/dao/dao.h"

namespace zov::testing {
namespace {

constexpr char16_t kThings[] = u"Ledgrin.Things";

TEST(ErrorBoundary, EachFailureBecomesItsResultAndErrorInfo) {
  const std::string longText(300, 'x');
  const struct {
    const char* what;
    std::function<HRESULT()> body;
    HRESULT hr;
    std::string description;
  } cases[] = {
      {"refused input", []() -> HRESULT { throw InputError("Amount is not an amount of money."); }, E_INVALIDARG,
       "Amount is not an amount of money."},
      {"the database", []() -> HRESULT { throw dao::DaoException(3022, "Duplicate key."); },
       static_cast<HRESULT>(0x800A0BCE), "Duplicate key."},
      {"a program error code", []() -> HRESULT { throw CodedError(kErrOverpaid, "Charge 7 is overpaid by 1.00"); },
       ComErrorResult(kErrOverpaid), "Charge 7 is overpaid by 1.00"},
      // A COM error keeps the callee's description only, cut to 255.
      {"a COM call", [&]() -> HRESULT { throw ComError(E_FAIL, "Msxml", longText); }, ComErrorResult(kErrGeneral),
       std::string(255, 'x')},
      {"memory", []() -> HRESULT { throw std::bad_alloc(); }, E_OUTOFMEMORY, "Out of memory."},
      {"another exception", [&]() -> HRESULT { throw std::runtime_error(longText); }, ComErrorResult(kErrGeneral),
       std::string(255, 'x')},
      {"something else", []() -> HRESULT { throw 42; }, ComErrorResult(kErrGeneral), "Unknown exception."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const CallError e = ErrorOf(GuardMember(kThings, c.body));
    EXPECT_EQ(e.hr, c.hr) << e;
    EXPECT_EQ(e.source, "Ledgrin.Things");
    EXPECT_EQ(e.description, c.description);
  }
}

TEST(ErrorBoundary, ABodyThatThrowsNothingGivesItsOwnResult) {
  EXPECT_EQ(GuardMember(kThings, [] { return S_FALSE; }), S_FALSE);
  EXPECT_EQ(GuardMember(kThings, [] { return E_POINTER; }), E_POINTER);
  bool ran = false;
  EXPECT_EQ(GuardMember(kThings, [&] { ran = true; }), S_OK);
  EXPECT_TRUE(ran);
}

}  // namespace
}  // namespace zov::testing
