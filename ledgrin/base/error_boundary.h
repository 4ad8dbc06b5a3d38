// The one error boundary of Ledgrin's COM members: whatever the plain C++
// beneath a member throws becomes the HRESULT the member returns and the
// thread's error info, with the object's ProgID as its source. Every member
// that runs code which can throw runs it inside one of the guards below;
// nothing else turns exceptions into HRESULTs.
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
// Three rules, one per kind of member:
//   GuardMember   a station object's member.
//   GuardBuilder  the builder protocol: builder objects (Create, AddValue,
//                 Done, their maps), and the readers and senders that drive
//                 a builder where a database failure ends the walk with
//                 8213 (the Marlix reader, the NAXML export).
//   GuardReader   the readers that walk the station's tables for a builder
//                 and report a database failure as the engine's error (the
//                 export readers, the tax-group and redemption readers).
//
// What is thrown, and what the member returns and reports ("8213" is
// 0x80040000 | 8213 with the exception's text, whole):
//
//   thrown                      GuardMember                        GuardBuilder      GuardReader
//   FailureAt (a place and      as the cause, its text led by "place: "
//     the failure there)
//   FailedCall (a call of       its HRESULT unchanged; its text
//     another object failed)
//   MessageException            0x80040000 | its code, or the rule's own code when it has none:
//                               0x80040000                         8213              8213
//   CodedError (a program       0x80040000 | code; its text
//     error code)
//   InputError (refused client  E_INVALIDARG; its text             8213              8213
//     input: Money::Of, ...)
//   dao::DaoException           its SCODE (0x800A0000 | Jet        8213              its SCODE;
//                               number); the engine's text                           the engine's text
//   ComError (a DOM or          0x80040000; the callee's           8213              8213
//     dispatch call)            description, cut to 255
//   std::bad_alloc              E_OUTOFMEMORY; "Out of memory."    8213              8213
//                               when it can be set
//   any other std::exception    0x80040000; its text, cut to 255   8213              8213
//   anything else               0x80040000; "Unknown exception."   8213, "Unknown exception."
//
// A body either returns the member's HRESULT or nothing (S_OK then).
#pragma once

#include <cassert>
#include <exception>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>

#include "ledgrin/base/message_exception.h"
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

// A call of another object (a posting object, an outside builder) that
// failed: the error text it left and its HRESULT, which the member returns
// unchanged.
class FailedCall : public MessageException {
 public:
  FailedCall(std::string text, HRESULT hr) : MessageException(std::move(text), 0), hr_(hr) {}
  HRESULT hr() const { return hr_; }

 private:
  HRESULT hr_;
};

// A failure at a place (the path of a builder's element): reported as its
// cause is, the text led by "place: ". what() gives the place alone; the
// cause's text is the boundary's to read.
class FailureAt : public std::runtime_error {
 public:
  // cause: the failure being handled (std::current_exception()), not null.
  FailureAt(const std::string& where, std::exception_ptr cause)
      : std::runtime_error(where), cause_(std::move(cause)) {
    assert(cause_ && "a failure at a place has a cause");
  }
  const std::exception_ptr& cause() const { return cause_; }

 private:
  std::exception_ptr cause_;
};

// The column of the table above that a boundary follows.
enum class Boundary { kMember, kBuilder, kReader };

// Installs the error info of the exception being handled, as the table above
// says for rule, and returns the member's HRESULT. Call it only inside a
// catch block.
HRESULT ReportCaughtException(const char16_t* source, Boundary rule = Boundary::kMember) noexcept;

// Runs body and turns what it throws into error info with source under rule;
// returns what body returns (S_OK for a body without a result).
template <class F>
HRESULT Guard(Boundary rule, const char16_t* source, F&& body) noexcept {
  try {
    if constexpr (std::is_void_v<std::invoke_result_t<F&>>) {
      body();
      return S_OK;
    } else {
      return body();
    }
  } catch (...) {
    return ReportCaughtException(source, rule);
  }
}

// The guard of a station object's member.
template <class F>
HRESULT GuardMember(const char16_t* source, F&& body) noexcept {
  return Guard(Boundary::kMember, source, body);
}

// The guard of the builder protocol's members.
template <class F>
HRESULT GuardBuilder(const char16_t* source, F&& body) noexcept {
  return Guard(Boundary::kBuilder, source, body);
}

// The guard of a reader whose database failures are the engine's errors.
template <class F>
HRESULT GuardReader(const char16_t* source, F&& body) noexcept {
  return Guard(Boundary::kReader, source, body);
}

}  // namespace zov
