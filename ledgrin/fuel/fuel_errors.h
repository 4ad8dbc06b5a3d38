// How the fuel objects fail: the two exceptions their plain C++ throws
// beside the database layer's and the DOM's, and Guard, the one place where
// a member's exceptions become error info. Every member of the fuel objects
// that can throw runs its body through Guard.
//
//   return Guard(kSource, [&] {
//     if (!known) throw FuelError(kErrLevel, msg::kUnknownLevel);
//     ...
//     return S_OK;
//   });
#pragma once

#include <stdexcept>
#include <string>

#include "ledgrin/xmldata/zov_xml.h"
#include "platform/comserver/com_error.h"

namespace zov {

// A failure with a program error code: 0x80040000 | code with the text.
class FuelError : public std::runtime_error {
 public:
  FuelError(ULONG code, const std::string& text) : std::runtime_error(text), code_(code) {}
  ULONG code() const { return code_; }

 private:
  ULONG code_;
};

// Input a member refuses (a reading longer than its column, an amount that
// is not a number): E_INVALIDARG with the text, nothing written.
class FuelInputError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// Runs body (returning HRESULT) and turns what it throws into error info
// with source: refused input (any std::invalid_argument, the posting
// money's among them) E_INVALIDARG with its text; a FuelError its code and
// text; the rest as the XML objects' guard maps it (a database exception the
// engine's code and text, a DOM failure its description with code 0, any
// other exception its text with code 0).
template <class F>
HRESULT Guard(const char16_t* source, F&& body) {
  return GuardXML(source, [&]() -> HRESULT {
    try {
      return body();
    } catch (const std::invalid_argument& e) {
      SetComErrorInfoText(source, e.what(), kErrGeneral);
      return E_INVALIDARG;
    } catch (const FuelError& e) {
      return SetComErrorInfoText(source, e.what(), e.code());
    }
  });
}

}  // namespace zov
