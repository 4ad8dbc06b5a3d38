// The error boundary of the COM members: the table of error_boundary.h.
#include "ledgrin/base/error_boundary.h"

#include <new>

#include "ledgrin/base/db_helpers.h"
#include "platform/com/dispatch_driver.h"
#include "platform/comserver/com_error.h"

namespace zov {
namespace {

// What a member returns, and the text it leaves as error info.
struct Outcome {
  HRESULT hr;
  std::string text;
};

Outcome Coded(ULONG code, std::string text) { return {ComErrorResult(code), std::move(text)}; }

Outcome OutcomeOf(const std::exception_ptr& thrown, Boundary rule);

// One row of the table per kind, for the exception being handled.
Outcome OutcomeOfCaught(Boundary rule) {
  const bool member = rule == Boundary::kMember;
  // The code of a failure that brings none of its own.
  const ULONG own = member ? kErrGeneral : kErrBuilder;
  try {
    throw;
  } catch (const FailureAt& e) {
    Outcome cause = OutcomeOf(e.cause(), rule);
    cause.text = e.what() + (": " + cause.text);
    return cause;
  } catch (const FailedCall& e) {
    return {e.hr(), e.what()};
  } catch (const MessageException& e) {
    return Coded(e.code() != 0 ? static_cast<ULONG>(e.code()) : own, e.what());
  } catch (const CodedError& e) {
    return Coded(e.code(), e.what());
  } catch (const InputError& e) {
    return member ? Outcome{E_INVALIDARG, e.what()} : Coded(own, e.what());
  } catch (const dao::DaoException& e) {
    return rule == Boundary::kBuilder ? Coded(own, e.what()) : Outcome{e.scode(), e.what()};
  } catch (const ComError& e) {
    return Coded(own, member ? CutForeignText(e.description()) : std::string(e.what()));
  } catch (const std::bad_alloc& e) {
    return member ? Outcome{E_OUTOFMEMORY, "Out of memory."} : Coded(own, e.what());
  } catch (const std::exception& e) {
    return Coded(own, member ? CutForeignText(e.what()) : std::string(e.what()));
  } catch (...) {
    return Coded(own, "Unknown exception.");
  }
}

Outcome OutcomeOf(const std::exception_ptr& thrown, Boundary rule) {
  try {
    std::rethrow_exception(thrown);
  } catch (...) {
    return OutcomeOfCaught(rule);
  }
}

}  // namespace

HRESULT ReportCaughtException(const char16_t* source, Boundary rule) noexcept {
  try {
    const Outcome outcome = OutcomeOfCaught(rule);
    SetComErrorInfoText(source, outcome.text, kErrGeneral);
    return outcome.hr;
  } catch (...) {
    // Reporting itself ran out of memory: the result still says what failed.
    return E_OUTOFMEMORY;
  }
}

}  // namespace zov
