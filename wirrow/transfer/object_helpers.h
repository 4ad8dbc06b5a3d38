// Small helpers of the transfer objects' COM members: automation booleans,
// text out parameters, trimming, and the check for line breaks in a command
// argument. Header only.
#pragma once

#include <string>

#include "platform/com/com.h"

namespace zov::transfer {

inline VARIANT_BOOL Bool(bool b) { return b ? VARIANT_TRUE : VARIANT_FALSE; }

// A new BSTR of `text` in *out; E_POINTER for a null out pointer.
inline HRESULT ReturnText(BSTR* out, const std::string& text) {
  if (!out) return E_POINTER;
  *out = BstrFromUtf8(text);
  return *out ? S_OK : E_OUTOFMEMORY;
}

// The text without white space at either end.
inline std::string Trim(const std::string& s) {
  static const char kSpace[] = " \t\r\n\v\f";
  size_t b = s.find_first_not_of(kSpace);
  if (b == std::string::npos) return {};
  size_t e = s.find_last_not_of(kSpace);
  return s.substr(b, e - b + 1);
}

// True when a text that goes into a command holds CR, LF or NUL.
inline bool HasLineBreak(const std::string& text) {
  return text.find_first_of(std::string("\r\n\0", 3)) != std::string::npos;
}

}  // namespace zov::transfer
