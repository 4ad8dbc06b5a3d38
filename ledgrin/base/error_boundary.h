// The one error boundary of Ledgrin's COM members: whatever the plain C++
// beneath a member throws becomes the HRESULT the member returns and the
// thread's error info, with the object's ProgID as its source. Every member
// that runs code which can throw runs it inside GuardMember; nothing else
// turns exceptions into HRESULTs (builders and readers keep their own rule,
// GuardBuilderCall in ledgrin/builders/hierarchy_builder_com.h).
//
//   HRESULT CThings::AddThing(BSTR Id, DOUBLE Amount) {
//     if (!things_) return ReportStationNotSetup(kSource);   // checks that need no C++ first
//     return GuardMember(kSource, [&] {
//       WriteLevel level(*StationDatabase());
//       WriteThing(*things_, Utf8FromBstr(Id), Money::Of(Amount, "Amount"));  // NaN: InputError
//       level.Commit();
//       return S_OK;                                          // or a failure HRESULT of its own
//     });
//   }
//
// What is thrown, and what the member returns and reports:
//
//   InputError (refused client input:       E_INVALIDARG; its text, error code 0
//     Money::Of, CheckFinite, ...)
//   dao::DaoException                       its SCODE (0x800A0000 | Jet number); the engine's text
//   CodedError (a program error code)       0x80040000 | code; its text
//   ComError (a DOM or dispatch call)       0x80040000; the callee's description, cut to 255
//   std::bad_alloc                          E_OUTOFMEMORY; "Out of memory." when it can be set
//   any other std::exception                0x80040000; its text, cut to 255
//   anything else                           0x80040000; "Unknown exception."
//
// A body either returns the member's HRESULT or nothing (S_OK then).
#pragma once

#include <stdexcept>
#include <string>
#include <type_traits>

#include "platform/com/types.h"

namespace zov {

// Input a member refuses (an amount that is not a finite number within the
// currency range, a date without calendar parts, a text longer than its
// column where the member refuses rather than cuts): E_INVALIDARG with the
// text as error info, nothing written.
class InputError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// A failure with one of the program's error codes (platform/comserver/
// com_error.h: kErrOverpaid, kErrChargeNotFound, ...): 0x80040000 | code with
// the text as error info.
class CodedError : public std::runtime_error {
 public:
  CodedError(ULONG code, const std::string& text) : std::runtime_error(text), code_(code) {}
  ULONG code() const { return code_; }

 private:
  ULONG code_;
};

// Installs the error info of the exception being handled, as the table above
// says, and returns the member's HRESULT. Call it only inside a catch block.
HRESULT ReportCaughtException(const char16_t* source) noexcept;

// Runs body and turns what it throws into error info with source; returns
// what body returns (S_OK for a body without a result).
template <class F>
HRESULT GuardMember(const char16_t* source, F&& body) noexcept {
  try {
    if constexpr (std::is_void_v<std::invoke_result_t<F&>>) {
      body();
      return S_OK;
    } else {
      return body();
    }
  } catch (...) {
    return ReportCaughtException(source);
  }
}

}  // namespace zov
