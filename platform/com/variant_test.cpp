// Tests of VARIANT lifetime and of VariantChangeType: tables of conversions
// to and from text, between numeric types (overflow, banker's rounding), of
// dates (date only, time only, negative), Null and Empty, references,
// objects and arrays; round trips of every written form; the date, decimal
// and currency helpers.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/com/ptr.h"

namespace {

using zov::Bstr;
using zov::Variant;

// ---- Building and describing values -------------------------------------------

template <class Setter>
Variant Make(VARTYPE vt, Setter set) {
  Variant v;
  set(*v.Get());
  v.Get()->vt = vt;
  return v;
}
Variant Empty() { return Variant(); }
Variant Null() { return Variant::Null(); }
Variant I1(int x) { return Make(VT_I1, [&](VARIANT& v) { v.cVal = static_cast<CHAR>(x); }); }
Variant UI1(int x) { return Make(VT_UI1, [&](VARIANT& v) { v.bVal = static_cast<BYTE>(x); }); }
Variant I2(int x) { return Make(VT_I2, [&](VARIANT& v) { v.iVal = static_cast<SHORT>(x); }); }
Variant UI2(int x) { return Make(VT_UI2, [&](VARIANT& v) { v.uiVal = static_cast<USHORT>(x); }); }
Variant I4(LONG x) { return Make(VT_I4, [&](VARIANT& v) { v.lVal = x; }); }
Variant UI4(ULONG x) { return Make(VT_UI4, [&](VARIANT& v) { v.ulVal = x; }); }
Variant Int(INT x) { return Make(VT_INT, [&](VARIANT& v) { v.intVal = x; }); }
Variant UInt(UINT x) { return Make(VT_UINT, [&](VARIANT& v) { v.uintVal = x; }); }
Variant I8(LONGLONG x) { return Make(VT_I8, [&](VARIANT& v) { v.llVal = x; }); }
Variant UI8(ULONGLONG x) { return Make(VT_UI8, [&](VARIANT& v) { v.ullVal = x; }); }
Variant R4(float x) { return Make(VT_R4, [&](VARIANT& v) { v.fltVal = x; }); }
Variant R8(double x) { return Variant::FromDouble(x); }
Variant Cy(LONGLONG scaled) { return Make(VT_CY, [&](VARIANT& v) { v.cyVal.int64 = scaled; }); }
Variant Date(double x) { return Variant::FromDate(x); }
Variant Bool(bool x) { return Variant::FromBool(x); }
Variant Str(const char* s) { return Variant::FromString(std::string_view(s)); }
Variant Error(SCODE x) { return Make(VT_ERROR, [&](VARIANT& v) { v.scode = x; }); }
Variant Dec(bool negative, int scale, ULONG hi, ULONGLONG lo) {
  Variant v;
  DECIMAL& d = v.Get()->decVal;
  d.scale = static_cast<BYTE>(scale);
  d.sign = negative ? DECIMAL_NEG : 0;
  d.Hi32 = hi;
  d.Lo64 = lo;
  v.Get()->vt = VT_DECIMAL;
  return v;
}
Variant Dec(LONGLONG value, int scale) {
  return Dec(value < 0, scale, 0, value < 0 ? 0 - static_cast<ULONGLONG>(value) : static_cast<ULONGLONG>(value));
}
// 2^96 - 1, the largest decimal mantissa.
Variant DecMax(bool negative = false) { return Dec(negative, 0, 0xFFFFFFFFu, 0xFFFFFFFFFFFFFFFFull); }

// An OLE date from a day number and a time of day (for days >= 0).
double At(int day, int hour, int minute, int second) { return day + (hour * 3600 + minute * 60 + second) / 86400.0; }
constexpr int kJan5th2024 = 45296;

std::string Describe(const VARIANT& v) {
  char buffer[64];
  switch (v.vt) {
    case VT_EMPTY: return "EMPTY";
    case VT_NULL: return "NULL";
    case VT_I1: return "I1 " + std::to_string(v.cVal);
    case VT_UI1: return "UI1 " + std::to_string(v.bVal);
    case VT_I2: return "I2 " + std::to_string(v.iVal);
    case VT_UI2: return "UI2 " + std::to_string(v.uiVal);
    case VT_I4: return "I4 " + std::to_string(v.lVal);
    case VT_UI4: return "UI4 " + std::to_string(v.ulVal);
    case VT_INT: return "INT " + std::to_string(v.intVal);
    case VT_UINT: return "UINT " + std::to_string(v.uintVal);
    case VT_I8: return "I8 " + std::to_string(v.llVal);
    case VT_UI8: return "UI8 " + std::to_string(v.ullVal);
    case VT_R4: std::snprintf(buffer, sizeof buffer, "R4 %.9g", v.fltVal); return buffer;
    case VT_R8: std::snprintf(buffer, sizeof buffer, "R8 %.17g", v.dblVal); return buffer;
    case VT_DATE: std::snprintf(buffer, sizeof buffer, "DATE %.17g", v.date); return buffer;
    case VT_CY: return "CY " + std::to_string(v.cyVal.int64);
    case VT_BOOL: return "BOOL " + std::to_string(v.boolVal);
    case VT_ERROR: return "ERROR " + std::to_string(v.scode);
    case VT_BSTR: return "BSTR \"" + zov::Utf8FromBstr(v.bstrVal) + "\"";
    case VT_DECIMAL: {
      unsigned __int128 m = (static_cast<unsigned __int128>(v.decVal.Hi32) << 64) | v.decVal.Lo64;
      std::string digits;
      do {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(m % 10)));
        m /= 10;
      } while (m != 0);
      return std::string("DEC ") + (v.decVal.sign ? "-" : "") + digits + "e-" + std::to_string(v.decVal.scale);
    }
    default: return "vt " + std::to_string(v.vt);
  }
}

struct Case {
  Variant from;
  VARTYPE to;
  HRESULT hr;
  Variant want;  // when hr succeeds
};

// Converts into a fresh VARIANT; a failure must leave it empty.
void Check(const std::vector<Case>& cases, USHORT flags = 0) {
  for (const Case& c : cases) {
    SCOPED_TRACE(Describe(*c.from.Get()) + " to vt " + std::to_string(c.to));
    Variant out;
    EXPECT_EQ(VariantChangeType(out.Get(), c.from.Get(), flags, c.to), c.hr);
    if (SUCCEEDED(c.hr))
      EXPECT_EQ(Describe(*out.Get()), Describe(*c.want.Get()));
    else
      EXPECT_EQ(out.Type(), VT_EMPTY);
  }
}

constexpr HRESULT kMismatch = DISP_E_TYPEMISMATCH;
constexpr HRESULT kOverflow = DISP_E_OVERFLOW;

// ---- Text forms -----------------------------------------------------------------

TEST(VariantText, NumbersAndBooleansToText) {
  Check({
      {I1(-128), VT_BSTR, S_OK, Str("-128")},
      {UI1(255), VT_BSTR, S_OK, Str("255")},
      {I2(-32768), VT_BSTR, S_OK, Str("-32768")},
      {UI2(65535), VT_BSTR, S_OK, Str("65535")},
      {I4(-5), VT_BSTR, S_OK, Str("-5")},
      {UI4(4294967295u), VT_BSTR, S_OK, Str("4294967295")},
      {Int(7), VT_BSTR, S_OK, Str("7")},
      {UInt(8), VT_BSTR, S_OK, Str("8")},
      {I8(INT64_MIN), VT_BSTR, S_OK, Str("-9223372036854775808")},
      {UI8(UINT64_MAX), VT_BSTR, S_OK, Str("18446744073709551615")},
      {Bool(true), VT_BSTR, S_OK, Str("-1")},
      {Bool(false), VT_BSTR, S_OK, Str("0")},
      {Empty(), VT_BSTR, S_OK, Str("")},
      {Null(), VT_BSTR, kMismatch, {}},
      {Error(5), VT_BSTR, kMismatch, {}},
  });
}

TEST(VariantText, DoublesUpToFifteenDigits) {
  Check({
      {R8(1.5), VT_BSTR, S_OK, Str("1.5")},
      {R8(-2.5), VT_BSTR, S_OK, Str("-2.5")},
      {R8(0.1), VT_BSTR, S_OK, Str("0.1")},
      {R8(0.1 + 0.2), VT_BSTR, S_OK, Str("0.3")},
      {R8(1.0 / 3), VT_BSTR, S_OK, Str("0.333333333333333")},
      {R8(2.0 / 3), VT_BSTR, S_OK, Str("0.666666666666667")},
      {R8(123456789012345.0), VT_BSTR, S_OK, Str("123456789012345")},
      {R8(100000000000000.0), VT_BSTR, S_OK, Str("100000000000000")},
      {R8(1e15), VT_BSTR, S_OK, Str("1E+15")},
      {R8(1e20), VT_BSTR, S_OK, Str("1E+20")},
      {R8(-1.25e100), VT_BSTR, S_OK, Str("-1.25E+100")},
      {R8(1234567890123456789.0), VT_BSTR, S_OK, Str("1.23456789012346E+18")},
      {R8(0.0001), VT_BSTR, S_OK, Str("0.0001")},
      {R8(0.00001), VT_BSTR, S_OK, Str("1E-05")},
      {R8(1.5e-7), VT_BSTR, S_OK, Str("1.5E-07")},
      {R8(0.0), VT_BSTR, S_OK, Str("0")},
      {R8(-0.0), VT_BSTR, S_OK, Str("0")},
      {R8(std::numeric_limits<double>::infinity()), VT_BSTR, S_OK, Str("Infinity")},
      {R8(-std::numeric_limits<double>::infinity()), VT_BSTR, S_OK, Str("-Infinity")},
      {R8(std::numeric_limits<double>::quiet_NaN()), VT_BSTR, S_OK, Str("NaN")},
      {R4(0.1f), VT_BSTR, S_OK, Str("0.1")},
      {R4(1234567.0f), VT_BSTR, S_OK, Str("1234567")},
      {R4(12345678.0f), VT_BSTR, S_OK, Str("1.234568E+07")},
      {R4(-3.25f), VT_BSTR, S_OK, Str("-3.25")},
  });
}

TEST(VariantText, CurrencyAndDecimal) {
  Check({
      {Cy(15000), VT_BSTR, S_OK, Str("1.5")},
      {Cy(120000), VT_BSTR, S_OK, Str("12")},
      {Cy(12345), VT_BSTR, S_OK, Str("1.2345")},
      {Cy(-1), VT_BSTR, S_OK, Str("-0.0001")},
      {Cy(0), VT_BSTR, S_OK, Str("0")},
      {Cy(INT64_MAX), VT_BSTR, S_OK, Str("922337203685477.5807")},
      {Cy(INT64_MIN), VT_BSTR, S_OK, Str("-922337203685477.5808")},
      {Dec(12345, 2), VT_BSTR, S_OK, Str("123.45")},
      {Dec(15000, 4), VT_BSTR, S_OK, Str("1.5")},
      {Dec(-7, 0), VT_BSTR, S_OK, Str("-7")},
      {Dec(true, 28, 0, 1), VT_BSTR, S_OK, Str("-0.0000000000000000000000000001")},
      {DecMax(), VT_BSTR, S_OK, Str("79228162514264337593543950335")},
      {Dec(false, 28, 0xFFFFFFFFu, 0xFFFFFFFFFFFFFFFFull), VT_BSTR, S_OK, Str("7.9228162514264337593543950335")},
      {Dec(false, 29, 0, 1), VT_BSTR, E_INVALIDARG, {}},
  });
}

TEST(VariantText, AlphaBoolWritesWords) {
  Check({{Bool(true), VT_BSTR, S_OK, Str("True")}, {Bool(false), VT_BSTR, S_OK, Str("False")}}, VARIANT_ALPHABOOL);
}

TEST(VariantText, Dates) {
  Check({
      {Date(At(kJan5th2024, 15, 7, 9)), VT_BSTR, S_OK, Str("1/5/2024 3:07:09 PM")},
      {Date(At(kJan5th2024, 0, 0, 1)), VT_BSTR, S_OK, Str("1/5/2024 12:00:01 AM")},
      {Date(At(kJan5th2024, 12, 30, 0)), VT_BSTR, S_OK, Str("1/5/2024 12:30:00 PM")},
      {Date(kJan5th2024), VT_BSTR, S_OK, Str("1/5/2024")},  // midnight: date only
      {Date(At(0, 15, 7, 9)), VT_BSTR, S_OK, Str("3:07:09 PM")},  // day 0: time only
      {Date(0.5), VT_BSTR, S_OK, Str("12:00:00 PM")},
      {Date(0.0), VT_BSTR, S_OK, Str("12:00:00 AM")},
      {Date(1.0), VT_BSTR, S_OK, Str("12/31/1899")},
      {Date(-1.0), VT_BSTR, S_OK, Str("12/29/1899")},
      // Negative dates: the fraction still counts forward from midnight.
      {Date(-1.25), VT_BSTR, S_OK, Str("12/29/1899 6:00:00 AM")},
      {Date(-2.75), VT_BSTR, S_OK, Str("12/28/1899 6:00:00 PM")},
      {Date(-0.5), VT_BSTR, S_OK, Str("12:00:00 PM")},
      // Rounded to the nearest second, into the next day when it must.
      {Date(kJan5th2024 + 54429.6 / 86400), VT_BSTR, S_OK, Str("1/5/2024 3:07:10 PM")},
      {Date(kJan5th2024 + 86399.6 / 86400), VT_BSTR, S_OK, Str("1/6/2024")},
      {Date(-1 - 86399.6 / 86400), VT_BSTR, S_OK, Str("12:00:00 AM")},
      {Date(60.0), VT_BSTR, S_OK, Str("2/28/1900")},
      {Date(61.0), VT_BSTR, S_OK, Str("3/1/1900")},  // 1900 was no leap year
      {Date(-657434.0), VT_BSTR, S_OK, Str("1/1/0100")},
      {Date(At(2958465, 23, 59, 59)), VT_BSTR, S_OK, Str("12/31/9999 11:59:59 PM")},
      {Date(2958466.0), VT_BSTR, kOverflow, {}},
      {Date(-657435.0), VT_BSTR, kOverflow, {}},
      {Date(std::numeric_limits<double>::quiet_NaN()), VT_BSTR, kOverflow, {}},
  });
}

TEST(VariantText, TextToIntegers) {
  Check({
      {Str("42"), VT_I4, S_OK, I4(42)},
      {Str("  -42\t"), VT_I4, S_OK, I4(-42)},
      {Str("+7"), VT_I2, S_OK, I2(7)},
      {Str("1,234,567"), VT_I4, S_OK, I4(1234567)},
      {Str("007"), VT_UI1, S_OK, UI1(7)},
      {Str("1e3"), VT_I4, S_OK, I4(1000)},
      {Str("1.5E+2"), VT_I2, S_OK, I2(150)},
      {Str("-9223372036854775808"), VT_I8, S_OK, I8(INT64_MIN)},
      {Str("18446744073709551615"), VT_UI8, S_OK, UI8(UINT64_MAX)},
      {Str("3"), VT_INT, S_OK, Int(3)},
      {Str("4"), VT_UINT, S_OK, UInt(4)},
      {Str("-5"), VT_I1, S_OK, I1(-5)},
      {Str("65535"), VT_UI2, S_OK, UI2(65535)},
      {Str("4294967295"), VT_UI4, S_OK, UI4(4294967295u)},
      // Banker's rounding on the decimal value as written.
      {Str("2.5"), VT_I4, S_OK, I4(2)},
      {Str("3.5"), VT_I4, S_OK, I4(4)},
      {Str("-2.5"), VT_I4, S_OK, I4(-2)},
      {Str("2.50000000000000000001"), VT_I4, S_OK, I4(3)},
      {Str("0.5"), VT_UI1, S_OK, UI1(0)},
      {Str("1.5"), VT_UI1, S_OK, UI1(2)},
      {Str("-0.4"), VT_UI1, S_OK, UI1(0)},
      {Str("-32768.5"), VT_I2, S_OK, I2(-32768)},
      // Hexadecimal and octal: a bit pattern of the target's width.
      {Str("&HFF"), VT_I4, S_OK, I4(255)},
      {Str("&hff"), VT_UI1, S_OK, UI1(255)},
      {Str("&HFFFF"), VT_I2, S_OK, I2(-1)},
      {Str("&HFFFF"), VT_I4, S_OK, I4(65535)},
      {Str("&HFFFFFFFF"), VT_I4, S_OK, I4(-1)},
      {Str("&HFFFFFFFFFFFFFFFF"), VT_I8, S_OK, I8(-1)},
      {Str("&O17"), VT_I4, S_OK, I4(15)},
      {Str("&H10000"), VT_I2, kOverflow, {}},
      {Str("&H1FFFFFFFFFFFFFFFF"), VT_I8, kOverflow, {}},
      // Out of range.
      {Str("32768"), VT_I2, kOverflow, {}},
      {Str("32767.5"), VT_I2, kOverflow, {}},
      {Str("256"), VT_UI1, kOverflow, {}},
      {Str("-1"), VT_UI1, kOverflow, {}},
      {Str("128"), VT_I1, kOverflow, {}},
      {Str("9223372036854775808"), VT_I8, kOverflow, {}},
      {Str("1e40"), VT_I4, kOverflow, {}},
      {Str("1e-40"), VT_I4, S_OK, I4(0)},
      // Not numbers.
      {Str(""), VT_I4, kMismatch, {}},
      {Str("   "), VT_I4, kMismatch, {}},
      {Str("abc"), VT_I4, kMismatch, {}},
      {Str("12abc"), VT_I4, kMismatch, {}},
      {Str("1 2"), VT_I4, kMismatch, {}},
      {Str("1,,234"), VT_I4, kMismatch, {}},
      {Str(",1"), VT_I4, kMismatch, {}},
      {Str("1,"), VT_I4, kMismatch, {}},
      {Str("1.2.3"), VT_I4, kMismatch, {}},
      {Str("1e"), VT_I4, kMismatch, {}},
      {Str("--1"), VT_I4, kMismatch, {}},
      {Str("."), VT_I4, kMismatch, {}},
      {Str("&H"), VT_I4, kMismatch, {}},
      {Str("&HG1"), VT_I4, kMismatch, {}},
      {Str("&O8"), VT_I4, kMismatch, {}},
      {Str("True"), VT_I4, kMismatch, {}},
      {Str("1/5/2024"), VT_I4, kMismatch, {}},
  });
}

TEST(VariantText, TextToRealsCurrencyAndDecimal) {
  Check({
      {Str("1.5"), VT_R8, S_OK, R8(1.5)},
      {Str(".5"), VT_R8, S_OK, R8(0.5)},
      {Str("5."), VT_R8, S_OK, R8(5)},
      {Str("-1,234.5"), VT_R8, S_OK, R8(-1234.5)},
      {Str("1E+20"), VT_R8, S_OK, R8(1e20)},
      {Str("1.5E-07"), VT_R8, S_OK, R8(1.5e-7)},
      {Str("0.1"), VT_R8, S_OK, R8(0.1)},
      {Str("&H10"), VT_R8, S_OK, R8(16)},
      {Str("1e400"), VT_R8, kOverflow, {}},
      {Str("1e-400"), VT_R8, S_OK, R8(0)},
      {Str("0.1"), VT_R4, S_OK, R4(0.1f)},
      {Str("3.5e38"), VT_R4, kOverflow, {}},
      {Str("x"), VT_R8, kMismatch, {}},
      {Str("Infinity"), VT_R8, S_OK, R8(std::numeric_limits<double>::infinity())},
      {Str(" -infinity"), VT_R8, S_OK, R8(-std::numeric_limits<double>::infinity())},
      {Str("NaN"), VT_R8, S_OK, R8(std::numeric_limits<double>::quiet_NaN())},
      {Str("Infinity"), VT_I4, kOverflow, {}},
      {Str("Infinity"), VT_CY, kOverflow, {}},
      // Currency: four decimals, half to even.
      {Str("1.23456"), VT_CY, S_OK, Cy(12346)},
      {Str("1.23445"), VT_CY, S_OK, Cy(12344)},
      {Str("1.23455"), VT_CY, S_OK, Cy(12346)},
      {Str("-1.5"), VT_CY, S_OK, Cy(-15000)},
      {Str("922337203685477.5807"), VT_CY, S_OK, Cy(INT64_MAX)},
      {Str("-922337203685477.5808"), VT_CY, S_OK, Cy(INT64_MIN)},
      {Str("922337203685477.5808"), VT_CY, kOverflow, {}},
      // Decimal: every digit up to 28 decimals and 96 bits.
      {Str("123.45"), VT_DECIMAL, S_OK, Dec(12345, 2)},
      {Str("-0.5"), VT_DECIMAL, S_OK, Dec(-5, 1)},
      {Str("1.50"), VT_DECIMAL, S_OK, Dec(15, 1)},
      {Str("1E+3"), VT_DECIMAL, S_OK, Dec(1000, 0)},
      {Str("79228162514264337593543950335"), VT_DECIMAL, S_OK, DecMax()},
      {Str("-79228162514264337593543950335"), VT_DECIMAL, S_OK, DecMax(true)},
      {Str("79228162514264337593543950336"), VT_DECIMAL, kOverflow, {}},
      {Str("0.0000000000000000000000000001"), VT_DECIMAL, S_OK, Dec(1, 28)},
      {Str("0.00000000000000000000000000005"), VT_DECIMAL, S_OK, Dec(0, 0)},
      {Str("0.00000000000000000000000000015"), VT_DECIMAL, S_OK, Dec(2, 28)},
      // 29 digits fit while the mantissa stays within 96 bits ...
      {Str("1.2345678901234567890123456789"), VT_DECIMAL, S_OK,
       Dec(false, 28, 0x27E41B32u, 0x46BEC9B16E398115ull)},
      // ... else a decimal is dropped, rounding half to even.
      {Str("9.9999999999999999999999999999"), VT_DECIMAL, S_OK, Dec(10, 0)},
  });
}

TEST(VariantText, TextToBoolean) {
  Check({
      {Str("True"), VT_BOOL, S_OK, Bool(true)},
      {Str(" false "), VT_BOOL, S_OK, Bool(false)},
      {Str("TRUE"), VT_BOOL, S_OK, Bool(true)},
      {Str("-1"), VT_BOOL, S_OK, Bool(true)},
      {Str("0"), VT_BOOL, S_OK, Bool(false)},
      {Str("0.0"), VT_BOOL, S_OK, Bool(false)},
      {Str("2.5"), VT_BOOL, S_OK, Bool(true)},
      {Str("yes"), VT_BOOL, kMismatch, {}},
      {Str(""), VT_BOOL, kMismatch, {}},
  });
}

TEST(VariantText, TextToDates) {
  const double afternoon = At(kJan5th2024, 15, 7, 9);
  Check({
      {Str("1/5/2024 3:07:09 PM"), VT_DATE, S_OK, Date(afternoon)},
      {Str("1/5/2024 3:07:09 pm"), VT_DATE, S_OK, Date(afternoon)},
      {Str("01/05/2024 15:07:09"), VT_DATE, S_OK, Date(afternoon)},
      {Str("1/5/2024 3:07 PM"), VT_DATE, S_OK, Date(At(kJan5th2024, 15, 7, 0))},
      {Str("1/5/2024"), VT_DATE, S_OK, Date(kJan5th2024)},
      {Str("1/5/24"), VT_DATE, S_OK, Date(kJan5th2024)},
      {Str("2024-01-05"), VT_DATE, S_OK, Date(kJan5th2024)},
      {Str("2024-01-05 15:07:09"), VT_DATE, S_OK, Date(afternoon)},
      {Str("2024-01-05T15:07:09"), VT_DATE, S_OK, Date(afternoon)},
      {Str(" 3:07:09 PM "), VT_DATE, S_OK, Date(At(0, 15, 7, 9))},
      {Str("15:07"), VT_DATE, S_OK, Date(At(0, 15, 7, 0))},
      {Str("12:00:00 AM"), VT_DATE, S_OK, Date(0)},
      {Str("12:30 AM"), VT_DATE, S_OK, Date(At(0, 0, 30, 0))},
      {Str("12:30 PM"), VT_DATE, S_OK, Date(At(0, 12, 30, 0))},
      {Str("12/29/1899 6:00:00 AM"), VT_DATE, S_OK, Date(-1.25)},
      {Str("1/1/0100"), VT_DATE, S_OK, Date(-657434)},
      {Str("12/31/9999 11:59:59 PM"), VT_DATE, S_OK, Date(At(2958465, 23, 59, 59))},
      {Str("2/29/2024"), VT_DATE, S_OK, Date(45351)},
      {Str("2/29/2023"), VT_DATE, kMismatch, {}},
      {Str("13/1/2024"), VT_DATE, kMismatch, {}},
      {Str("0/1/2024"), VT_DATE, kMismatch, {}},
      {Str("1/32/2024"), VT_DATE, kMismatch, {}},
      {Str("1/5/0099"), VT_DATE, kMismatch, {}},
      {Str("1/5/2024 24:00"), VT_DATE, kMismatch, {}},
      {Str("1/5/2024 13:00 PM"), VT_DATE, kMismatch, {}},
      {Str("1/5/2024 3:60"), VT_DATE, kMismatch, {}},
      {Str("1/5/2024 3:07:09 XM"), VT_DATE, kMismatch, {}},
      {Str("1/5/2024x"), VT_DATE, kMismatch, {}},
      {Str("1/5/2024T15:07"), VT_DATE, kMismatch, {}},
      {Str("2024/01/05"), VT_DATE, kMismatch, {}},
      {Str("45296"), VT_DATE, kMismatch, {}},
      {Str("noon"), VT_DATE, kMismatch, {}},
      {Str(""), VT_DATE, kMismatch, {}},
  });
}

// Whatever is written reads back: exactly for exact types, and for reals the
// text is stable once written.
TEST(VariantText, WrittenFormsReadBack) {
  std::vector<Variant> exact = {
      I1(-128),   UI1(255),         I2(-32768),         UI2(65535),       I4(INT32_MIN),   UI4(UINT32_MAX),
      I8(INT64_MIN), UI8(UINT64_MAX), Int(-1),          UInt(1),          Cy(INT64_MIN),   Cy(INT64_MAX),
      Cy(-1),     Cy(15000),        Dec(12345, 2),      DecMax(true),     Dec(true, 28, 0, 1),
      Bool(true), Bool(false),      Date(At(kJan5th2024, 15, 7, 9)),      Date(kJan5th2024),
      Date(At(0, 23, 59, 59)),      Date(0),            Date(-1.25),      Date(-657434),   Date(At(2958465, 23, 59, 59)),
      R8(1.5),    R8(1e20),         R8(1.5e-7),         R8(-1234.5),      R8(0.1),         R4(0.1f),
      R4(1.5e-7f), R4(-3.25f),
  };
  for (USHORT flags : {USHORT(0), VARIANT_ALPHABOOL}) {
    for (const Variant& v : exact) {
      SCOPED_TRACE(Describe(*v.Get()));
      Variant text;
      ASSERT_EQ(VariantChangeType(text.Get(), v.Get(), flags, VT_BSTR), S_OK);
      Variant back;
      ASSERT_EQ(VariantChangeType(back.Get(), text.Get(), 0, v.Type()), S_OK) << Describe(*text.Get());
      EXPECT_EQ(Describe(*back.Get()), Describe(*v.Get()));
    }
  }
  for (double d : {1.0 / 3, 2.0 / 3, 1e300, -1e-300, 1234567890123456789.0, 0.1 + 0.2}) {
    SCOPED_TRACE(d);
    Variant text;
    ASSERT_EQ(VariantChangeType(text.Get(), R8(d).Get(), 0, VT_BSTR), S_OK);
    Variant number, again;
    ASSERT_EQ(VariantChangeType(number.Get(), text.Get(), 0, VT_R8), S_OK);
    ASSERT_EQ(VariantChangeType(again.Get(), number.Get(), 0, VT_BSTR), S_OK);
    EXPECT_EQ(Describe(*again.Get()), Describe(*text.Get()));
  }
}

// ---- Numbers ----------------------------------------------------------------------

TEST(VariantNumbers, RealsToIntegersRoundHalfToEven) {
  Check({
      {R8(2.5), VT_I4, S_OK, I4(2)},
      {R8(3.5), VT_I4, S_OK, I4(4)},
      {R8(-2.5), VT_I4, S_OK, I4(-2)},
      {R8(-3.5), VT_I4, S_OK, I4(-4)},
      {R8(0.5), VT_I2, S_OK, I2(0)},
      {R8(1.5), VT_I2, S_OK, I2(2)},
      {R8(2.4999999), VT_I2, S_OK, I2(2)},
      {R8(2.5000001), VT_I2, S_OK, I2(3)},
      {R8(254.5), VT_UI1, S_OK, UI1(254)},
      {R8(255.5), VT_UI1, kOverflow, {}},
      {R8(-0.5), VT_UI1, S_OK, UI1(0)},
      {R8(-0.6), VT_UI1, kOverflow, {}},
      {R8(2147483647.4), VT_I4, S_OK, I4(INT32_MAX)},
      {R8(2147483647.5), VT_I4, kOverflow, {}},
      {R8(-2147483648.5), VT_I4, S_OK, I4(INT32_MIN)},
      {R8(9223372036854775808.0), VT_I8, kOverflow, {}},
      {R8(-9223372036854775808.0), VT_I8, S_OK, I8(INT64_MIN)},
      {R8(18446744073709551616.0), VT_UI8, kOverflow, {}},
      {R8(1e300), VT_I4, kOverflow, {}},
      {R8(std::numeric_limits<double>::quiet_NaN()), VT_I4, kOverflow, {}},
      {R8(std::numeric_limits<double>::infinity()), VT_I4, kOverflow, {}},
      {R4(2.5f), VT_I2, S_OK, I2(2)},
      {R4(-1.5f), VT_I1, S_OK, I1(-2)},
      {Date(kJan5th2024 + 0.5), VT_I4, S_OK, I4(kJan5th2024)},
      {Date(kJan5th2024 + 1.5), VT_I4, S_OK, I4(kJan5th2024 + 2)},
      {Cy(25000), VT_I4, S_OK, I4(2)},
      {Cy(35000), VT_I4, S_OK, I4(4)},
      {Cy(15001), VT_I4, S_OK, I4(2)},
      {Cy(-25000), VT_I4, S_OK, I4(-2)},
      {Cy(INT64_MAX), VT_I8, S_OK, I8(922337203685478)},
      {Dec(25, 1), VT_I4, S_OK, I4(2)},
      {Dec(-35, 1), VT_I4, S_OK, I4(-4)},
      {Dec(251, 2), VT_UI1, S_OK, UI1(3)},
      {DecMax(), VT_I8, kOverflow, {}},
      {DecMax(), VT_R8, S_OK, R8(79228162514264337593543950335.0)},
  });
}

TEST(VariantNumbers, IntegerRanges) {
  Check({
      {I4(40000), VT_I2, kOverflow, {}},
      {I4(-40000), VT_I2, kOverflow, {}},
      {I4(-32768), VT_I2, S_OK, I2(-32768)},
      {I4(-1), VT_UI4, kOverflow, {}},
      {I4(255), VT_UI1, S_OK, UI1(255)},
      {I4(256), VT_UI1, kOverflow, {}},
      {I2(-129), VT_I1, kOverflow, {}},
      {UI4(4294967295u), VT_I4, kOverflow, {}},
      {UI4(4294967295u), VT_I8, S_OK, I8(4294967295)},
      {UI8(UINT64_MAX), VT_I8, kOverflow, {}},
      {I8(-1), VT_UI8, kOverflow, {}},
      {I8(INT64_MAX), VT_R8, S_OK, R8(9223372036854775807.0)},
      {I8(INT64_MAX), VT_CY, kOverflow, {}},
      {I4(123), VT_CY, S_OK, Cy(1230000)},
      {I4(-7), VT_DECIMAL, S_OK, Dec(-7, 0)},
      {UI8(UINT64_MAX), VT_DECIMAL, S_OK, Dec(false, 0, 0, UINT64_MAX)},
      {I4(16777217), VT_R4, S_OK, R4(16777216.0f)},
      {Int(5), VT_UINT, S_OK, UInt(5)},
      {UInt(3000000000u), VT_INT, kOverflow, {}},
  });
}

TEST(VariantNumbers, BooleansAreMinusOneAndZero) {
  Check({
      {Bool(true), VT_I2, S_OK, I2(-1)},
      {Bool(true), VT_I4, S_OK, I4(-1)},
      {Bool(true), VT_I8, S_OK, I8(-1)},
      {Bool(true), VT_UI1, S_OK, UI1(255)},  // all bits set
      {Bool(true), VT_UI2, S_OK, UI2(65535)},
      {Bool(true), VT_UI4, S_OK, UI4(0xFFFFFFFFu)},
      {Bool(true), VT_R8, S_OK, R8(-1)},
      {Bool(true), VT_CY, S_OK, Cy(-10000)},
      {Bool(true), VT_DECIMAL, S_OK, Dec(-1, 0)},
      {Bool(true), VT_DATE, S_OK, Date(-1)},
      {Bool(false), VT_I4, S_OK, I4(0)},
      {I4(0), VT_BOOL, S_OK, Bool(false)},
      {I4(5), VT_BOOL, S_OK, Bool(true)},
      {UI1(1), VT_BOOL, S_OK, Bool(true)},
      {R8(0.1), VT_BOOL, S_OK, Bool(true)},
      {R8(-0.0), VT_BOOL, S_OK, Bool(false)},
      {Cy(0), VT_BOOL, S_OK, Bool(false)},
      {Dec(1, 28), VT_BOOL, S_OK, Bool(true)},
      {Date(0), VT_BOOL, S_OK, Bool(false)},
      {Make(VT_BOOL, [](VARIANT& v) { v.boolVal = 1; }), VT_I4, S_OK, I4(-1)},  // any non-zero is true
  });
}

TEST(VariantNumbers, RealsCurrencyAndDecimal) {
  Check({
      {R8(1.23456), VT_CY, S_OK, Cy(12346)},
      {R8(2.00005), VT_CY, S_OK, Cy(20000)},  // a tie as written: to even
      {R8(2.00015), VT_CY, S_OK, Cy(20002)},
      {R8(-1.5), VT_CY, S_OK, Cy(-15000)},
      {R8(922337203685477.0), VT_CY, S_OK, Cy(9223372036854770000)},
      {R8(1e15), VT_CY, kOverflow, {}},
      {Cy(12345), VT_R8, S_OK, R8(1.2345)},
      {Cy(15000), VT_DECIMAL, S_OK, Dec(15, 1)},
      {Cy(12345), VT_R4, S_OK, R4(1.2345f)},
      {Dec(15, 1), VT_CY, S_OK, Cy(15000)},
      {Dec(true, 5, 0, 123456), VT_CY, S_OK, Cy(-12346)},
      {Dec(123455, 5), VT_CY, S_OK, Cy(12346)},
      {Dec(123445, 5), VT_CY, S_OK, Cy(12344)},
      {DecMax(), VT_CY, kOverflow, {}},
      {R8(0.1), VT_DECIMAL, S_OK, Dec(1, 1)},  // the 15-digit value, not the binary one
      {R8(1.0 / 3), VT_DECIMAL, S_OK, Dec(333333333333333, 15)},
      {R8(-2.5), VT_DECIMAL, S_OK, Dec(-25, 1)},
      {R8(1e28), VT_DECIMAL, S_OK, Dec(false, 0, 0x204FCE5Eu, 0x3E25026110000000ull)},
      {R8(1e29), VT_DECIMAL, kOverflow, {}},
      {R8(1e-30), VT_DECIMAL, S_OK, Dec(0, 0)},
      {R4(0.1f), VT_DECIMAL, S_OK, Dec(1, 1)},  // seven digits for a float
      {Dec(12345, 2), VT_R8, S_OK, R8(123.45)},
      {Dec(true, 28, 0, 1), VT_R8, S_OK, R8(-1e-28)},
      {R8(1e39), VT_R4, kOverflow, {}},
      {R8(-1e39), VT_R4, kOverflow, {}},
      {R8(1.5), VT_R4, S_OK, R4(1.5f)},
      {R8(3.4028235e38), VT_R4, S_OK, R4(std::numeric_limits<float>::max())},
      {R4(0.1f), VT_R8, S_OK, R8(static_cast<double>(0.1f))},
      {Dec(false, 29, 0, 1), VT_R8, E_INVALIDARG, {}},
      {Dec(false, 0, 0, 1), VT_I4, S_OK, I4(1)},
  });
}

TEST(VariantNumbers, DatesAndNumbers) {
  Check({
      {R8(kJan5th2024 + 0.5), VT_DATE, S_OK, Date(kJan5th2024 + 0.5)},
      {I4(kJan5th2024), VT_DATE, S_OK, Date(kJan5th2024)},
      {Cy(15000), VT_DATE, S_OK, Date(1.5)},
      {Dec(-125, 2), VT_DATE, S_OK, Date(-1.25)},
      {R8(2958466.0), VT_DATE, kOverflow, {}},
      {R8(At(2958465, 23, 59, 59) + 0.9 / 86400), VT_DATE, kOverflow, {}},  // rounds into the year 10000
      {R8(-657435.0), VT_DATE, kOverflow, {}},
      {R8(-657434.5), VT_DATE, S_OK, Date(-657434.5)},
      {R8(std::numeric_limits<double>::quiet_NaN()), VT_DATE, kOverflow, {}},
      {I8(INT64_MAX), VT_DATE, kOverflow, {}},
      {Date(-1.25), VT_R8, S_OK, R8(-1.25)},
      {Date(1.5), VT_CY, S_OK, Cy(15000)},
  });
}

TEST(VariantNumbers, EmptyIsZeroAndNullIsNothing) {
  Check({
      {Empty(), VT_I4, S_OK, I4(0)},
      {Empty(), VT_UI1, S_OK, UI1(0)},
      {Empty(), VT_R8, S_OK, R8(0)},
      {Empty(), VT_CY, S_OK, Cy(0)},
      {Empty(), VT_DATE, S_OK, Date(0)},
      {Empty(), VT_DECIMAL, S_OK, Dec(0, 0)},
      {Empty(), VT_BOOL, S_OK, Bool(false)},
      {Empty(), VT_EMPTY, S_OK, Empty()},
      {Empty(), VT_NULL, S_OK, Null()},
      {Null(), VT_NULL, S_OK, Null()},
      {Null(), VT_EMPTY, S_OK, Empty()},
      {Null(), VT_VARIANT, S_OK, Null()},
      {Null(), VT_I4, kMismatch, {}},
      {Null(), VT_BOOL, kMismatch, {}},
      {Null(), VT_DATE, kMismatch, {}},
      {Null(), VT_DISPATCH, kMismatch, {}},
      {I4(5), VT_NULL, kMismatch, {}},
      {I4(5), VT_EMPTY, S_OK, Empty()},
      {I4(5), VT_VARIANT, S_OK, I4(5)},
      {Error(7), VT_I4, kMismatch, {}},
      {Error(7), VT_ERROR, S_OK, Error(7)},
      {I4(7), VT_ERROR, kMismatch, {}},
      {I4(7), VT_DISPATCH, kMismatch, {}},
      {Str("x"), VT_UNKNOWN, kMismatch, {}},
  });
}

TEST(VariantChange, BadTypes) {
  Variant bad;
  bad.Get()->vt = 15;  // no such type
  Variant out;
  EXPECT_EQ(VariantChangeType(out.Get(), bad.Get(), 0, VT_I4), DISP_E_BADVARTYPE);
  for (VARTYPE to : {VARTYPE(VT_BYREF | VT_I4), VARTYPE(15), VARTYPE(VT_VOID), VARTYPE(VT_HRESULT), VARTYPE(0x0FFF),
                     VARTYPE(VT_ARRAY | VT_EMPTY), VARTYPE(0x8003)}) {
    SCOPED_TRACE(to);
    EXPECT_EQ(VariantChangeType(out.Get(), I4(1).Get(), 0, to), DISP_E_BADVARTYPE);
  }
  EXPECT_EQ(VariantChangeType(nullptr, I4(1).Get(), 0, VT_I2), E_INVALIDARG);
  EXPECT_EQ(VariantChangeType(out.Get(), nullptr, 0, VT_I2), E_INVALIDARG);
  bad.Get()->vt = VT_EMPTY;
}

TEST(VariantChange, FailureLeavesTheDestinationAlone) {
  Variant dest = Variant::FromString("keep me");
  const BSTR before = dest.Get()->bstrVal;
  EXPECT_EQ(VariantChangeType(dest.Get(), Str("abc").Get(), 0, VT_I4), kMismatch);
  EXPECT_EQ(VariantChangeType(dest.Get(), Str("99999").Get(), 0, VT_I2), kOverflow);
  ASSERT_EQ(dest.Type(), VT_BSTR);
  EXPECT_EQ(dest.Get()->bstrVal, before);

  // In place: the value stays when the conversion fails.
  Variant same = Variant::FromString("not a number");
  EXPECT_EQ(same.ChangeType(VT_R8), kMismatch);
  EXPECT_EQ(Describe(*same.Get()), "BSTR \"not a number\"");
}

TEST(VariantChange, DestinationMayBeTheSource) {
  Variant v = Variant::FromString(" 1,234.5 ");
  ASSERT_EQ(v.ChangeType(VT_R8), S_OK);  // the old BSTR is freed
  EXPECT_EQ(Describe(*v.Get()), "R8 1234.5");
  ASSERT_EQ(v.ChangeType(VT_BSTR), S_OK);
  EXPECT_EQ(Describe(*v.Get()), "BSTR \"1234.5\"");
  ASSERT_EQ(v.ChangeType(VT_BSTR), S_OK);
  EXPECT_EQ(Describe(*v.Get()), "BSTR \"1234.5\"");
  ASSERT_EQ(v.ChangeType(VT_CY), S_OK);
  EXPECT_EQ(Describe(*v.Get()), "CY 12345000");
}

TEST(VariantChange, ReferencesAreFollowed) {
  LONG number = 7;
  Variant ref = Make(VT_BYREF | VT_I4, [&](VARIANT& v) { v.plVal = &number; });
  Check({{Variant(*ref.Get()), VT_BSTR, S_OK, Str("7")}, {Variant(*ref.Get()), VT_I4, S_OK, I4(7)}});

  BSTR text = SysAllocString(u"2.5");
  Variant text_ref = Make(VT_BYREF | VT_BSTR, [&](VARIANT& v) { v.pbstrVal = &text; });
  Check({{Variant(*text_ref.Get()), VT_I4, S_OK, I4(2)}, {Variant(*text_ref.Get()), VT_BSTR, S_OK, Str("2.5")}});

  Variant inner = Variant::FromString("3.5");
  Variant variant_ref = Make(VT_BYREF | VT_VARIANT, [&](VARIANT& v) { v.pvarVal = inner.Get(); });
  Variant chain = Make(VT_BYREF | VT_VARIANT, [&](VARIANT& v) { v.pvarVal = variant_ref.Get(); });
  Check({{Variant(*chain.Get()), VT_I2, S_OK, I2(4)}});

  DECIMAL dec = Dec(15, 1).Get()->decVal;
  Variant dec_ref = Make(VT_BYREF | VT_DECIMAL, [&](VARIANT& v) { v.pdecVal = &dec; });
  Check({{Variant(*dec_ref.Get()), VT_BSTR, S_OK, Str("1.5")}});

  // A reference converted in place becomes a value; the referent is untouched.
  Variant in_place(*text_ref.Get());
  ASSERT_EQ(in_place.ChangeType(VT_R8), S_OK);
  EXPECT_EQ(Describe(*in_place.Get()), "R8 2.5");
  EXPECT_EQ(zov::BstrView(text), u"2.5");
  SysFreeString(text);
}

TEST(VariantChange, ByteArraysAndText) {
  Variant bytes;
  ASSERT_EQ(VariantChangeType(bytes.Get(), Variant::FromString(std::u16string_view(u"AB")).Get(), 0,
                              VT_ARRAY | VT_UI1),
            S_OK);
  ASSERT_EQ(bytes.Type(), VT_ARRAY | VT_UI1);
  SAFEARRAY* array = bytes.Get()->parray;
  ASSERT_EQ(array->rgsabound[0].cElements, 4u);
  EXPECT_EQ(std::memcmp(array->pvData, u"AB", 4), 0);

  Variant back;
  ASSERT_EQ(VariantChangeType(back.Get(), bytes.Get(), 0, VT_BSTR), S_OK);
  EXPECT_EQ(zov::BstrView(back.Get()->bstrVal), u"AB");

  Variant numbers;
  numbers.Get()->vt = VT_ARRAY | VT_I4;
  numbers.Get()->parray = SafeArrayCreateVector(VT_I4, 0, 2);
  Variant out;
  EXPECT_EQ(VariantChangeType(out.Get(), numbers.Get(), 0, VT_I4), kMismatch);
  EXPECT_EQ(VariantChangeType(out.Get(), numbers.Get(), 0, VT_BSTR), kMismatch);
  ASSERT_EQ(VariantChangeType(out.Get(), numbers.Get(), 0, VT_ARRAY | VT_I4), S_OK);
  EXPECT_NE(out.Get()->parray, numbers.Get()->parray);  // a copy
  EXPECT_EQ(VariantChangeType(out.Get(), I4(1).Get(), 0, VT_ARRAY | VT_I4), kMismatch);
}

// ---- Objects ------------------------------------------------------------------------

// An object whose default property is a given value; it counts calls and
// references.
class ValueObject final : public IDispatch {
 public:
  explicit ValueObject(Variant value, HRESULT result = S_OK) : value_(std::move(value)), result_(result) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch)) {
      *ppv = static_cast<IDispatch*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  ULONG STDMETHODCALLTYPE Release() override { return --refs; }
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                   EXCEPINFO*, UINT*) override {
    ++calls;
    EXPECT_EQ(id, DISPID_VALUE);
    EXPECT_EQ(flags, DISPATCH_PROPERTYGET);
    EXPECT_EQ(params->cArgs, 0u);
    if (FAILED(result_)) return result_;
    return VariantCopy(result, value_.Get());
  }

  ULONG refs = 1;
  int calls = 0;

 private:
  Variant value_;
  HRESULT result_;
};

// An object with IUnknown only.
class PlainObject final : public IUnknown {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (IsEqualIID(riid, IID_IUnknown)) {
      *ppv = this;
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  ULONG STDMETHODCALLTYPE Release() override { return --refs; }
  ULONG refs = 1;
};

TEST(VariantObjects, ObjectsConvertThroughTheirValue) {
  ValueObject object(Variant::FromString("2.5"));
  {
    Variant v = Variant::FromDispatch(&object);
    Check({
        {Variant(*v.Get()), VT_I4, S_OK, I4(2)},
        {Variant(*v.Get()), VT_BSTR, S_OK, Str("2.5")},
        {Variant(*v.Get()), VT_BOOL, S_OK, Bool(true)},
    });
    EXPECT_EQ(object.calls, 3);
    Variant out;
    EXPECT_EQ(VariantChangeType(out.Get(), v.Get(), VARIANT_NOVALUEPROP, VT_I4), kMismatch);
    EXPECT_EQ(object.calls, 3);

    // An object stays an object.
    ASSERT_EQ(VariantChangeType(out.Get(), v.Get(), 0, VT_DISPATCH), S_OK);
    EXPECT_EQ(out.Get()->pdispVal, &object);
    EXPECT_EQ(object.refs, 3u);
  }
  EXPECT_EQ(object.refs, 1u);

  // An object whose value is an object.
  ValueObject outer(Variant::FromDispatch(&object));
  Check({{Variant::FromDispatch(&outer), VT_R8, S_OK, R8(2.5)}});

  ValueObject valueless(Variant(), DISP_E_MEMBERNOTFOUND);
  ValueObject failing(Variant(), E_ACCESSDENIED);
  Check({
      {Variant::FromDispatch(&valueless), VT_I4, kMismatch, {}},
      {Variant::FromDispatch(&failing), VT_I4, E_ACCESSDENIED, {}},
      {Variant::FromDispatch(nullptr), VT_I4, kMismatch, {}},
  });
}

TEST(VariantObjects, DispatchAndUnknownByQueryInterface) {
  ValueObject disp(Variant::FromLong(1));
  PlainObject plain;
  {
    Variant out;
    ASSERT_EQ(VariantChangeType(out.Get(), Variant::FromDispatch(&disp).Get(), 0, VT_UNKNOWN), S_OK);
    EXPECT_EQ(out.Type(), VT_UNKNOWN);
    EXPECT_EQ(out.Get()->punkVal, static_cast<IUnknown*>(&disp));
    EXPECT_EQ(disp.refs, 2u);

    ASSERT_EQ(VariantChangeType(out.Get(), Variant::FromUnknown(&disp).Get(), 0, VT_DISPATCH), S_OK);
    EXPECT_EQ(out.Get()->pdispVal, &disp);

    EXPECT_EQ(VariantChangeType(out.Get(), Variant::FromUnknown(&plain).Get(), 0, VT_DISPATCH), E_NOINTERFACE);
    EXPECT_EQ(out.Get()->pdispVal, &disp);  // unchanged
    EXPECT_EQ(VariantChangeType(out.Get(), Variant::FromUnknown(&plain).Get(), 0, VT_I4), kMismatch);

    ASSERT_EQ(VariantChangeType(out.Get(), Variant::FromUnknown(nullptr).Get(), 0, VT_DISPATCH), S_OK);
    EXPECT_EQ(out.Get()->pdispVal, nullptr);
    ASSERT_EQ(VariantChangeType(out.Get(), Variant().Get(), 0, VT_UNKNOWN), S_OK);  // Empty: no object
    EXPECT_EQ(out.Type(), VT_UNKNOWN);
    EXPECT_EQ(out.Get()->punkVal, nullptr);
  }
  EXPECT_EQ(disp.refs, 1u);
  EXPECT_EQ(plain.refs, 1u);
}

// ---- Lifetime -------------------------------------------------------------------------

TEST(VariantLifetime, CopyIsDeep) {
  Variant odd = Make(VT_BSTR, [](VARIANT& v) { v.bstrVal = SysAllocStringByteLen("abc", 3); });
  Variant copy;
  ASSERT_EQ(VariantCopy(copy.Get(), odd.Get()), S_OK);
  EXPECT_NE(copy.Get()->bstrVal, odd.Get()->bstrVal);
  EXPECT_EQ(SysStringByteLen(copy.Get()->bstrVal), 3u);
  EXPECT_EQ(std::memcmp(copy.Get()->bstrVal, "abc", 3), 0);

  Variant null_string = Make(VT_BSTR, [](VARIANT& v) { v.bstrVal = nullptr; });
  ASSERT_EQ(VariantCopy(copy.Get(), null_string.Get()), S_OK);
  EXPECT_EQ(copy.Type(), VT_BSTR);
  EXPECT_EQ(copy.Get()->bstrVal, nullptr);

  ASSERT_EQ(VariantCopy(copy.Get(), Dec(-12345, 3).Get()), S_OK);
  EXPECT_EQ(Describe(*copy.Get()), "DEC -12345e-3");

  PlainObject object;
  {
    Variant holder = Variant::FromUnknown(&object);
    Variant other;
    ASSERT_EQ(VariantCopy(other.Get(), holder.Get()), S_OK);
    EXPECT_EQ(object.refs, 3u);
    ASSERT_EQ(VariantCopy(other.Get(), other.Get()), S_OK);  // onto itself: nothing happens
    EXPECT_EQ(object.refs, 3u);
  }
  EXPECT_EQ(object.refs, 1u);

  Variant bad;
  bad.Get()->vt = VT_VARIANT;  // only valid behind VT_BYREF or VT_ARRAY
  EXPECT_EQ(VariantCopy(copy.Get(), bad.Get()), DISP_E_BADVARTYPE);
  EXPECT_EQ(VariantClear(bad.Get()), DISP_E_BADVARTYPE);
  bad.Get()->vt = VT_EMPTY;
}

TEST(VariantLifetime, ReferencesOwnNothing) {
  PlainObject object;
  IUnknown* unk = &object;
  Variant ref = Make(VT_BYREF | VT_UNKNOWN, [&](VARIANT& v) { v.ppunkVal = &unk; });
  Variant copy;
  ASSERT_EQ(VariantCopy(copy.Get(), ref.Get()), S_OK);
  EXPECT_EQ(copy.Type(), VT_BYREF | VT_UNKNOWN);
  EXPECT_EQ(copy.Get()->ppunkVal, &unk);
  EXPECT_EQ(object.refs, 1u);
  EXPECT_EQ(VariantClear(copy.Get()), S_OK);
  EXPECT_EQ(object.refs, 1u);

  // VariantCopyInd copies the referent.
  ASSERT_EQ(VariantCopyInd(copy.Get(), ref.Get()), S_OK);
  EXPECT_EQ(copy.Type(), VT_UNKNOWN);
  EXPECT_EQ(object.refs, 2u);
  VariantClear(copy.Get());
  EXPECT_EQ(object.refs, 1u);
}

TEST(VariantLifetime, CopyIndDereferences) {
  BSTR text = SysAllocString(u"ledger");
  Variant ref = Make(VT_BYREF | VT_BSTR, [&](VARIANT& v) { v.pbstrVal = &text; });
  Variant out;
  ASSERT_EQ(VariantCopyInd(out.Get(), ref.Get()), S_OK);
  ASSERT_EQ(out.Type(), VT_BSTR);
  EXPECT_NE(out.Get()->bstrVal, text);
  EXPECT_EQ(zov::BstrView(out.Get()->bstrVal), u"ledger");

  Variant inner = Variant::FromDouble(2.5);
  Variant variant_ref = Make(VT_BYREF | VT_VARIANT, [&](VARIANT& v) { v.pvarVal = inner.Get(); });
  ASSERT_EQ(VariantCopyInd(out.Get(), variant_ref.Get()), S_OK);
  EXPECT_EQ(Describe(*out.Get()), "R8 2.5");

  // In place, and a plain value is simply copied.
  ASSERT_EQ(VariantCopyInd(ref.Get(), ref.Get()), S_OK);
  EXPECT_EQ(ref.Type(), VT_BSTR);
  EXPECT_NE(ref.Get()->bstrVal, text);
  ASSERT_EQ(VariantCopyInd(out.Get(), I4(3).Get()), S_OK);
  EXPECT_EQ(Describe(*out.Get()), "I4 3");
  SysFreeString(text);
}

// ---- Date, decimal and currency helpers ------------------------------------------------

TEST(OleDate, SystemTimeBothWays) {
  struct Case {
    SYSTEMTIME time;
    double date;
  };
  const Case cases[] = {
      // year, month, day of week, day, hour, minute, second, milliseconds
      {{2024, 1, 5, 5, 15, 7, 9, 0}, At(kJan5th2024, 15, 7, 9)},
      {{1899, 12, 6, 30, 0, 0, 0, 0}, 0.0},
      {{1899, 12, 5, 29, 6, 0, 0, 0}, -1.25},
      {{1899, 12, 4, 28, 18, 0, 0, 0}, -2.75},
      {{1900, 3, 4, 1, 0, 0, 0, 0}, 61.0},
      {{100, 1, 5, 1, 0, 0, 0, 0}, -657434.0},
      {{9999, 12, 5, 31, 23, 59, 59, 0}, At(2958465, 23, 59, 59)},
      {{2000, 2, 2, 29, 12, 0, 0, 0}, 36585.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.date);
    double date = 0;
    ASSERT_TRUE(SystemTimeToVariantTime(&c.time, &date));
    EXPECT_EQ(date, c.date);
    SYSTEMTIME back{};
    ASSERT_TRUE(VariantTimeToSystemTime(c.date, &back));
    EXPECT_EQ(back.wYear, c.time.wYear);
    EXPECT_EQ(back.wMonth, c.time.wMonth);
    EXPECT_EQ(back.wDay, c.time.wDay);
    EXPECT_EQ(back.wDayOfWeek, c.time.wDayOfWeek);
    EXPECT_EQ(back.wHour, c.time.wHour);
    EXPECT_EQ(back.wMinute, c.time.wMinute);
    EXPECT_EQ(back.wSecond, c.time.wSecond);
    EXPECT_EQ(back.wMilliseconds, 0);
  }
}

TEST(OleDate, RoundsToTheSecondAndRefusesTheImpossible) {
  SYSTEMTIME t{};
  ASSERT_TRUE(VariantTimeToSystemTime(At(kJan5th2024, 15, 7, 9) + 0.4 / 86400, &t));
  EXPECT_EQ(t.wSecond, 9);
  ASSERT_TRUE(VariantTimeToSystemTime(At(kJan5th2024, 23, 59, 59) + 0.6 / 86400, &t));
  EXPECT_EQ(t.wDay, 6);
  EXPECT_EQ(t.wHour, 0);
  EXPECT_FALSE(VariantTimeToSystemTime(2958466.0, &t));
  EXPECT_FALSE(VariantTimeToSystemTime(At(2958465, 23, 59, 59) + 0.9 / 86400, &t));  // rounds past 9999
  EXPECT_FALSE(VariantTimeToSystemTime(-657435.0, &t));
  EXPECT_FALSE(VariantTimeToSystemTime(std::numeric_limits<double>::quiet_NaN(), &t));

  double date;
  const SYSTEMTIME bad[] = {
      {2023, 2, 0, 29, 0, 0, 0, 0}, {99, 12, 0, 31, 0, 0, 0, 0},  {10000, 1, 0, 1, 0, 0, 0, 0},
      {2024, 13, 0, 1, 0, 0, 0, 0}, {2024, 1, 0, 1, 24, 0, 0, 0}, {2024, 1, 0, 1, 0, 60, 0, 0},
      {2024, 1, 0, 1, 0, 0, 60, 0}, {2024, 0, 0, 1, 0, 0, 0, 0},
  };
  for (const SYSTEMTIME& b : bad) EXPECT_FALSE(SystemTimeToVariantTime(&b, &date)) << b.wYear << "-" << b.wMonth;
  // Milliseconds are below an OLE date's resolution.
  const SYSTEMTIME with_ms = {2024, 1, 5, 5, 15, 7, 9, 999};
  ASSERT_TRUE(SystemTimeToVariantTime(&with_ms, &date));
  EXPECT_EQ(date, At(kJan5th2024, 15, 7, 9));
}

TEST(DecimalHelpers, DoublesAndCurrency) {
  DECIMAL dec;
  ASSERT_EQ(VarDecFromR8(-123.45, &dec), S_OK);
  EXPECT_EQ(dec.sign, DECIMAL_NEG);
  EXPECT_EQ(dec.scale, 2);
  EXPECT_EQ(dec.Lo64, 12345u);
  EXPECT_EQ(dec.Hi32, 0u);
  double d = 0;
  ASSERT_EQ(VarR8FromDec(&dec, &d), S_OK);
  EXPECT_EQ(d, -123.45);
  EXPECT_EQ(VarDecFromR8(1e30, &dec), DISP_E_OVERFLOW);
  EXPECT_EQ(VarDecFromR8(std::numeric_limits<double>::infinity(), &dec), DISP_E_OVERFLOW);

  CY cy;
  ASSERT_EQ(VarCyFromR8(0.00005, &cy), S_OK);
  EXPECT_EQ(cy.int64, 0);  // a tie: to even
  ASSERT_EQ(VarCyFromR8(0.00015, &cy), S_OK);
  EXPECT_EQ(cy.int64, 2);
  ASSERT_EQ(VarCyFromR8(-1234.56789, &cy), S_OK);
  EXPECT_EQ(cy.int64, -12345679);
  ASSERT_EQ(VarR8FromCy(cy, &d), S_OK);
  EXPECT_EQ(d, -1234.5679);
  EXPECT_EQ(VarCyFromR8(1e15, &cy), DISP_E_OVERFLOW);
  EXPECT_EQ(VarCyFromR8(std::numeric_limits<double>::quiet_NaN(), &cy), DISP_E_OVERFLOW);
}

}  // namespace
