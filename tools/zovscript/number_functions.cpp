// The number functions of zovscript. Abs, Int, Fix and Round keep their
// argument's type (Empty and Boolean read as Integer, text as Double), as
// VBScript does. Round works half to even and FormatNumber/FormatCurrency
// half away from zero, both on the decimal value of the number as OLE
// Automation reads a double (15 significant digits), so 2.675 rounds as a
// person wrote it rather than as its binary neighbour 2.67499999....
// Formats follow the fixed United States English forms of the runtime.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "tools/zovscript/builtin_functions.h"
#include "tools/zovscript/script_error.h"
#include "tools/zovscript/values.h"

namespace zovscript::builtin {
namespace {

// value = (negative ? -1 : 1) × 0.d1d2d3... × 10^point; digits holds no
// leading zero; an empty digits is zero.
struct DecimalDigits {
  bool negative = false;
  std::string digits;
  int point = 0;
};

DecimalDigits DigitsOf(double value, int significant) {
  DecimalDigits d;
  if (value == 0) return d;
  d.negative = value < 0;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*e", significant - 1, std::fabs(value));
  // buf is "D.DDDDe+XX"
  const char* p = buf;
  for (; *p && *p != 'e'; ++p)
    if (*p != '.') d.digits += *p;
  d.point = std::atoi(p + 1) + 1;
  while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
  return d;
}

// Keeps `places` digits after the decimal point.
void RoundDigits(DecimalDigits& d, int places, bool half_even) {
  const int keep = d.point + places;
  if (keep >= static_cast<int>(d.digits.size())) return;
  if (keep < 0) {
    d.digits.clear();
    return;
  }
  const char next = d.digits[keep];
  const bool more = d.digits.find_first_not_of('0', keep + 1) != std::string::npos;
  bool up = next > '5' || (next == '5' && (more || !half_even));
  if (next == '5' && !more && half_even) up = keep > 0 && (d.digits[keep - 1] - '0') % 2 == 1;
  d.digits.resize(keep);
  if (up) {
    int i = keep - 1;
    for (; i >= 0 && d.digits[i] == '9'; --i) d.digits[i] = '0';
    if (i >= 0) {
      ++d.digits[i];
    } else {
      d.digits.insert(d.digits.begin(), '1');
      ++d.point;
    }
  }
  while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
  if (d.digits.empty()) d.negative = false;
}

double ValueOf(const DecimalDigits& d) {
  if (d.digits.empty()) return 0;
  std::string text = (d.negative ? "-0." : "0.") + d.digits + "e" + std::to_string(d.point);
  return std::strtod(text.c_str(), nullptr);
}

// The argument as a number of the type the function keeps: Empty and Boolean
// as Integer, text as Double; Null stays Null.
zov::Variant NumberArg(const zov::Variant& in) {
  zov::Variant v = Scalar(in);
  switch (v.Type()) {
    case VT_NULL:
      return v;
    case VT_EMPTY:
      return zov::Variant::FromShort(0);
    case VT_BOOL:
      return zov::Variant::FromShort(v.Get()->boolVal ? -1 : 0);
    case VT_BSTR:
    case VT_DECIMAL:
      return Convert(*v.Get(), VT_R8);
    case VT_UI1: case VT_I1: case VT_I2: case VT_UI2: case VT_I4: case VT_UI4: case VT_INT: case VT_UINT:
    case VT_I8: case VT_UI8: case VT_R4: case VT_R8: case VT_CY: case VT_DATE:
      return v;
    default:
      throw ScriptError(DISP_E_TYPEMISMATCH);
  }
}

bool IsFloating(VARTYPE vt) { return vt == VT_R4 || vt == VT_R8 || vt == VT_DATE; }

double FloatingOf(const VARIANT& v) { return v.vt == VT_R4 ? v.fltVal : v.dblVal; }

zov::Variant WithFloating(const VARIANT& like, double value) {
  zov::Variant out;
  out.Get()->vt = like.vt;
  if (like.vt == VT_R4) out.Get()->fltVal = static_cast<float>(value);
  else out.Get()->dblVal = value;
  return out;
}

zov::Variant CurrencyOf(LONGLONG scaled) {
  zov::Variant out;
  out.Get()->vt = VT_CY;
  out.Get()->cyVal.int64 = scaled;
  return out;
}

// Int (floor) and Fix (toward zero).
zov::Variant WholePart(Args& a, bool floor) {
  zov::Variant v = NumberArg(a[0]);
  const VARIANT& x = *v.Get();
  if (IsFloating(x.vt)) {
    double d = FloatingOf(x);
    return WithFloating(x, floor ? std::floor(d) : std::trunc(d));
  }
  if (x.vt == VT_CY) {
    LONGLONG whole = x.cyVal.int64 / 10000 * 10000;  // toward zero
    if (floor && whole > x.cyVal.int64) whole -= 10000;
    return CurrencyOf(whole);
  }
  return v;  // Null and the integer types
}

// FormatNumber and FormatCurrency: (value, digits, leading, parens, group)
// with -1 for yes, 0 for no and -2 (or left out) for the fixed defaults.
zov::Variant FormatAmount(Args& a, bool currency) {
  double value = ToDouble(*Scalar(a[0]).Get());
  LONG digits = LongArg(a, 1, -1);
  if (digits < -1 || digits > 99) throw ScriptError(kErrInvalidCall);
  if (digits == -1) digits = 2;
  auto tristate = [&](size_t i, bool fallback) {
    LONG t = LongArg(a, i, -2);
    if (t != -1 && t != 0 && t != -2) throw ScriptError(kErrInvalidCall);
    return t == -2 ? fallback : t == -1;
  };
  bool leading = tristate(2, true);
  bool parens = tristate(3, currency);
  bool group = tristate(4, true);

  DecimalDigits d = DigitsOf(value, 15);
  RoundDigits(d, digits, false);
  std::string whole, fraction;
  for (int i = 0; i < d.point; ++i) whole += i < static_cast<int>(d.digits.size()) ? d.digits[i] : '0';
  for (int i = 0; i < digits; ++i) {
    int at = d.point + i;
    fraction += at >= 0 && at < static_cast<int>(d.digits.size()) ? d.digits[at] : '0';
  }
  if (group) {
    std::string grouped;
    for (size_t i = 0; i < whole.size(); ++i) {
      if (i > 0 && (whole.size() - i) % 3 == 0) grouped += ',';
      grouped += whole[i];
    }
    whole = std::move(grouped);
  }
  if (whole.empty() && leading) whole.push_back('0');
  std::string text = (currency ? "$" : "") + whole + (digits > 0 ? "." + fraction : "");
  if (d.negative) text = parens ? "(" + text + ")" : "-" + text;
  return zov::Variant::FromString(std::string_view(text));
}

}  // namespace

zov::Variant Abs(Args& a, const BuiltinContext&) {
  zov::Variant v = NumberArg(a[0]);
  if (v.Type() == VT_NULL || ToDouble(*v.Get()) >= 0) return v;
  return Negate(*v.Get());
}

zov::Variant Int(Args& a, const BuiltinContext&) { return WholePart(a, true); }

zov::Variant Fix(Args& a, const BuiltinContext&) { return WholePart(a, false); }

// Round(value[, places]): half to even at `places` decimals (0..).
zov::Variant Round(Args& a, const BuiltinContext&) {
  LONG places = LongArg(a, 1, 0);
  if (places < 0) throw ScriptError(kErrInvalidCall);
  zov::Variant v = NumberArg(a[0]);
  const VARIANT& x = *v.Get();
  if (IsFloating(x.vt)) {
    DecimalDigits d = DigitsOf(FloatingOf(x), x.vt == VT_R4 ? 7 : 15);
    RoundDigits(d, places, true);
    return WithFloating(x, ValueOf(d));
  }
  if (x.vt == VT_CY && places < 4) {
    LONGLONG unit = 1;
    for (LONG i = places; i < 4; ++i) unit *= 10;
    LONGLONG q = x.cyVal.int64 / unit, r = x.cyVal.int64 % unit;
    LONGLONG twice = 2 * (r < 0 ? -r : r);
    if (twice > unit || (twice == unit && q % 2 != 0)) q += r < 0 ? -1 : 1;
    return CurrencyOf(q * unit);
  }
  return v;  // Null, the integer types, currency already that fine
}

zov::Variant Sgn(Args& a, const BuiltinContext&) {
  zov::Variant v = NumberArg(a[0]);
  if (v.Type() == VT_NULL) return v;
  double d = ToDouble(*v.Get());
  return zov::Variant::FromShort(static_cast<SHORT>(d > 0 ? 1 : (d < 0 ? -1 : 0)));
}

zov::Variant Sqr(Args& a, const BuiltinContext&) {
  zov::Variant v = NumberArg(a[0]);
  if (v.Type() == VT_NULL) return v;
  double d = ToDouble(*v.Get());
  if (d < 0) throw ScriptError(kErrInvalidCall);
  return zov::Variant::FromDouble(std::sqrt(d));
}

zov::Variant FormatNumber(Args& a, const BuiltinContext&) { return FormatAmount(a, false); }

zov::Variant FormatCurrency(Args& a, const BuiltinContext&) { return FormatAmount(a, true); }

}  // namespace zovscript::builtin
