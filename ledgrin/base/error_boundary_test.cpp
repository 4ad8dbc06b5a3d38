// The error boundary: each kind of failure a member's C++ throws, the
// HRESULT the member returns and the error info it leaves, under each of
// the three rules (members, the builder protocol, readers of the station's
// tables).
#include "ledgrin/base/error_boundary.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <string>
#include <utility>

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

// What a body throws, and what each rule makes of it.
TEST(ErrorBoundary, EachRuleMapsEachKindAsItsColumnSays) {
  const std::string longText(300, 'x');
  const HRESULT general = ComErrorResult(kErrGeneral);
  const HRESULT builder = ComErrorResult(kErrBuilder);
  const HRESULT jet3022 = static_cast<HRESULT>(0x800A0BCE);
  struct Answer {
    HRESULT hr;
    std::string description;
  };
  // The failure at a place: a database failure inside an element.
  const auto placed = []() -> HRESULT {
    try {
      throw dao::DaoException(3022, "Duplicate key.");
    } catch (...) {
      throw FailureAt("Period/Sales/Sale", std::current_exception());
    }
  };
  const struct {
    const char* what;
    std::function<HRESULT()> body;
    Answer member, builders, readers;
  } cases[] = {
      {"a message with its code", []() -> HRESULT { throw MessageException("No sequence.", 8217); },
       {ComErrorResult(8217), "No sequence."}, {ComErrorResult(8217), "No sequence."},
       {ComErrorResult(8217), "No sequence."}},
      {"a message without a code", []() -> HRESULT { throw MessageException("Posting failed."); },
       {general, "Posting failed."}, {builder, "Posting failed."}, {builder, "Posting failed."}},
      {"an empty message", []() -> HRESULT { throw MessageException(""); },
       {general, "No exception message specified."}, {builder, "No exception message specified."},
       {builder, "No exception message specified."}},
      {"a failed call keeps its result", []() -> HRESULT { throw FailedCall("Charge 7 is overpaid.", jet3022); },
       {jet3022, "Charge 7 is overpaid."}, {jet3022, "Charge 7 is overpaid."}, {jet3022, "Charge 7 is overpaid."}},
      {"a program error code", []() -> HRESULT { throw CodedError(kErrOverpaid, "Overpaid."); },
       {ComErrorResult(kErrOverpaid), "Overpaid."}, {ComErrorResult(kErrOverpaid), "Overpaid."},
       {ComErrorResult(kErrOverpaid), "Overpaid."}},
      {"refused input", []() -> HRESULT { throw InputError("Amount is no amount."); },
       {E_INVALIDARG, "Amount is no amount."}, {builder, "Amount is no amount."}, {builder, "Amount is no amount."}},
      // Builders end with 8213 where readers of the station's tables give the
      // engine's error.
      {"the database", []() -> HRESULT { throw dao::DaoException(3022, "Duplicate key."); },
       {jet3022, "Duplicate key."}, {builder, "Duplicate key."}, {jet3022, "Duplicate key."}},
      {"the database at a place", placed, {jet3022, "Period/Sales/Sale: Duplicate key."},
       {builder, "Period/Sales/Sale: Duplicate key."}, {jet3022, "Period/Sales/Sale: Duplicate key."}},
      // A COM error: members keep the callee's description only, builders the
      // whole text of the exception.
      {"a COM call", [&]() -> HRESULT { throw ComError(E_FAIL, "Msxml", longText); },
       {general, std::string(255, 'x')}, {builder, "Msxml: " + longText}, {builder, "Msxml: " + longText}},
      {"memory", []() -> HRESULT { throw std::bad_alloc(); }, {E_OUTOFMEMORY, "Out of memory."},
       {builder, "std::bad_alloc"}, {builder, "std::bad_alloc"}},
      {"another exception", [&]() -> HRESULT { throw std::runtime_error(longText); },
       {general, std::string(255, 'x')}, {builder, longText}, {builder, longText}},
      {"something else", []() -> HRESULT { throw 42; }, {general, "Unknown exception."},
       {builder, "Unknown exception."}, {builder, "Unknown exception."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::pair<Boundary, const Answer*> rules[] = {
        {Boundary::kMember, &c.member}, {Boundary::kBuilder, &c.builders}, {Boundary::kReader, &c.readers}};
    for (const auto& [rule, answer] : rules) {
      SCOPED_TRACE(static_cast<int>(rule));
      const CallError e = ErrorOf(Guard(rule, kThings, c.body));
      EXPECT_EQ(e.hr, answer->hr) << e;
      EXPECT_EQ(e.source, "Ledgrin.Things");
      EXPECT_EQ(e.description, answer->description);
    }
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
