// Internal to libzovcom: the helpers of the VARIANT conversions that the
// variant*.cpp and oledate.cpp files share. Numbers that must convert exactly
// (text, currency, decimal) pass through ExactNumber, a decimal digit string
// with an exponent, so rounding half to even happens on the decimal value a
// person wrote rather than on a binary approximation of it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/com/com.h"

namespace zov::variant_internal {

using uint128 = unsigned __int128;
using int128 = __int128;

// (-1)^negative × digits × 10^exponent. digits holds neither leading nor
// trailing zeros; empty digits is zero (and then negative is false).
struct ExactNumber {
  bool negative = false;
  std::string digits;
  int exponent = 0;

  bool IsZero() const { return digits.empty(); }
};

// Strips leading and trailing zeros (moving the exponent), canonical zero.
void Normalize(ExactNumber* number);

ExactNumber ExactFromInteger(int128 value);
ExactNumber ExactFromCurrency(int64_t scaled);  // scaled by 10,000
// E_INVALIDARG for a scale above 28 or a sign byte other than 0 or DECIMAL_NEG.
HRESULT ExactFromDecimal(const DECIMAL& value, ExactNumber* out);
// The double rounded to `digits` significant digits (15 for R8, 7 for R4), as
// OLE reads a binary floating value into decimal. DISP_E_OVERFLOW for NaN or
// an infinity.
HRESULT ExactFromDouble(double value, int digits, ExactNumber* out);

// |number| × 10^scale rounded half to even into *magnitude; false when the
// result exceeds limit.
bool RoundScaled(const ExactNumber& number, int scale, uint128 limit, uint128* magnitude);

// Correctly rounded; DISP_E_OVERFLOW beyond the type's range (underflow gives 0).
HRESULT ExactToDouble(const ExactNumber& number, double* out);
HRESULT ExactToFloat(const ExactNumber& number, float* out);
// The smallest scale that keeps every digit, reduced (rounding half to even)
// when more than 28 decimals or 96 bits would be needed; DISP_E_OVERFLOW when
// the integer part alone does not fit.
HRESULT ExactToDecimal(const ExactNumber& number, DECIMAL* out);
HRESULT ExactToCurrency(const ExactNumber& number, int64_t* scaled);

// Banker's rounding of a double to an integral double.
double RoundHalfEven(double value);

// ---- Text of numbers (fixed, United States English) -------------------------

// A parsed number: decimal text, or "&H"/"&O" text whose value is a bit
// pattern (so "&HFFFF" read as a 16-bit signed integer is -1).
struct ParsedNumber {
  ExactNumber value;
  bool bit_pattern = false;
  uint64_t bits = 0;  // the value of "&H"/"&O" text
};

// Accepts blanks around the number, one sign, "," between digits of the
// integer part, a decimal point, an exponent ("1.5E-07"), and "&H"/"&O".
// DISP_E_TYPEMISMATCH when the text is no number, DISP_E_OVERFLOW when an
// "&H"/"&O" value exceeds 64 bits.
HRESULT ParseNumber(std::u16string_view text, ParsedNumber* out);
// "NaN", "Infinity" and "-Infinity" (the forms FormatDouble writes); false
// for anything else.
bool ParseNonFiniteDouble(std::u16string_view text, double* out);
// Blanks stripped from both ends.
std::u16string_view TrimBlanks(std::u16string_view text);

// Up to `digits` significant digits; exponent form ("1E+20", "1.5E-07") when
// the decimal exponent is below -4 or at least `digits` (as printf's %G).
std::string FormatDouble(double value, int digits);
// Plain decimal notation without trailing zeros ("12", "1.5", "-0.0001").
std::string FormatExact(const ExactNumber& number);
std::string FormatInteger(int128 value);

// ---- OLE dates ----------------------------------------------------------------

// A date within the valid range (years 100..9999) once rounded to the second.
bool IsValidDate(double date);
// "M/D/YYYY h:mm:ss AM", "M/D/YYYY" when the time is midnight, "h:mm:ss PM"
// when the date is 12/30/1899 (day 0); DISP_E_OVERFLOW out of range.
HRESULT FormatDate(DATE date, std::string* out);
// "M/D/YYYY" (two-digit years 00..29 are 20xx, 30..99 19xx) or "YYYY-MM-DD",
// an optional time "h:mm[:ss]" in 24-hour form or with AM/PM (after a blank,
// or after "T" in the second form), or a time alone (on day 0).
// DISP_E_TYPEMISMATCH for anything else or an impossible date.
HRESULT ParseDate(std::u16string_view text, DATE* out);

// ---- Scalar conversion ---------------------------------------------------------

// Converts a scalar VARIANT (no VT_BYREF, VT_ARRAY, interfaces, VT_NULL or
// VT_ERROR) to a scalar type or VT_BSTR, writing a new value into *out (which
// holds nothing owned). Fails with DISP_E_TYPEMISMATCH or DISP_E_OVERFLOW.
HRESULT ChangeScalar(const VARIANT& source, USHORT flags, VARTYPE target, VARIANT* out);

// Size in bytes of one value of an automation type as a SAFEARRAY element
// or a VT_BYREF referent holds it; 0 for types that have none (EMPTY, NULL,
// arrays, unknown types).
size_t ValueSize(VARTYPE vt);

}  // namespace zov::variant_internal
