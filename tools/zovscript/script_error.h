// Runtime errors of zovscript: an HRESULT with a source and a description,
// as the Err object shows them, and the standard texts of the HRESULTs that
// scripts meet most. The host's own errors use the control facility
// (0x800A....), as script engines report them.
#pragma once

#include <exception>
#include <string>

#include "platform/com/types.h"

namespace zovscript {

inline constexpr HRESULT Control(uint16_t code) { return MAKE_HRESULT(SEVERITY_ERROR, FACILITY_CONTROL, code); }

constexpr HRESULT kErrInvalidCall = Control(5);
constexpr HRESULT kErrOverflow = Control(6);
constexpr HRESULT kErrOutOfMemory = Control(7);
constexpr HRESULT kErrSubscript = Control(9);
constexpr HRESULT kErrDivisionByZero = Control(11);
constexpr HRESULT kErrOutOfStack = Control(28);
constexpr HRESULT kErrUndefinedFunction = Control(35);
constexpr HRESULT kErrObjectNotSet = Control(91);
constexpr HRESULT kErrInvalidUseOfNull = Control(94);
constexpr HRESULT kErrCannotCreateObject = Control(429);
constexpr HRESULT kErrObjectRequired = Control(424);
constexpr HRESULT kErrWrongArgCount = Control(450);
constexpr HRESULT kErrNotCollection = Control(451);
constexpr HRESULT kErrVariableUndefined = Control(500);
constexpr HRESULT kErrIllegalAssignment = Control(501);

// The source of errors raised by the host itself.
inline constexpr const char* kSource = "zovscript";

class ScriptError : public std::exception {
 public:
  // An error of the host: source "zovscript" and the standard text.
  explicit ScriptError(HRESULT hr);
  ScriptError(HRESULT hr, std::string description);
  ScriptError(HRESULT hr, std::string source, std::string description);

  HRESULT hr() const { return hr_; }
  const std::string& source() const { return source_; }
  const std::string& description() const { return description_; }
  const char* what() const noexcept override { return description_.c_str(); }

  // The statement line where the error surfaced; 0 until a statement claims it.
  int line = 0;

 private:
  HRESULT hr_;
  std::string source_;
  std::string description_;
};

// The standard text of an HRESULT ("Type mismatch", "Division by zero", ...);
// "Unknown runtime error" when the code has none.
std::string StandardText(HRESULT hr);

// "0x800A000B": eight upper-case hex digits.
std::string HexCode(HRESULT hr);

}  // namespace zovscript
