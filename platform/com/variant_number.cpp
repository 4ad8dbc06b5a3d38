// Exact decimal numbers for the VARIANT conversions: reading and writing the
// text of numbers (fixed United States English forms), rounding half to even
// at a given number of decimals, and the moves between ExactNumber and double,
// currency and DECIMAL. Text is parsed here without the C library, whose
// readers follow the process locale.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include "platform/com/variant_convert.h"

namespace zov::variant_internal {

namespace {

constexpr uint128 kMaxDecimalMantissa = (uint128(1) << 96) - 1;
constexpr int kMaxDecimalScale = 28;
// An exponent beyond this decides the result on its own (zero or overflow);
// clamping keeps the arithmetic on it in int.
constexpr int kExponentClamp = 100000;

std::string Uint128ToString(uint128 value) {
  if (value == 0) return "0";
  char buffer[40];
  char* p = buffer + sizeof buffer;
  while (value != 0) {
    *--p = static_cast<char>('0' + static_cast<int>(value % 10));
    value /= 10;
  }
  return std::string(p, buffer + sizeof buffer);
}

ExactNumber ExactFromMagnitude(bool negative, uint128 magnitude, int exponent) {
  ExactNumber number{negative, Uint128ToString(magnitude), exponent};
  Normalize(&number);
  return number;
}

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\v' || c == u'\f' || c == 0xA0; }
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

char16_t Lower(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c; }

bool EqualsIgnoringCase(std::u16string_view text, std::u16string_view lower) {
  if (text.size() != lower.size()) return false;
  for (size_t i = 0; i < text.size(); ++i)
    if (Lower(text[i]) != lower[i]) return false;
  return true;
}

// "&H" hexadecimal or "&O" octal digits after the prefix.
HRESULT ParseRadix(std::u16string_view digits, int radix, ParsedNumber* out) {
  if (digits.empty()) return DISP_E_TYPEMISMATCH;
  uint64_t value = 0;
  for (char16_t c : digits) {
    int d;
    if (IsDigit(c))
      d = c - u'0';
    else if (Lower(c) >= u'a' && Lower(c) <= u'f')
      d = Lower(c) - u'a' + 10;
    else
      return DISP_E_TYPEMISMATCH;
    if (d >= radix) return DISP_E_TYPEMISMATCH;
    if (value > (std::numeric_limits<uint64_t>::max() - static_cast<uint64_t>(d)) / static_cast<uint64_t>(radix))
      return DISP_E_OVERFLOW;
    value = value * static_cast<uint64_t>(radix) + static_cast<uint64_t>(d);
  }
  out->bit_pattern = true;
  out->bits = value;
  out->value = ExactFromInteger(value);
  return S_OK;
}

}  // namespace

void Normalize(ExactNumber* number) {
  std::string& d = number->digits;
  const size_t first = d.find_first_not_of('0');
  if (first == std::string::npos) {
    d.clear();
    number->exponent = 0;
    number->negative = false;
    return;
  }
  const size_t last = d.find_last_not_of('0');
  number->exponent += static_cast<int>(d.size() - 1 - last);
  d = d.substr(first, last - first + 1);
}

ExactNumber ExactFromInteger(int128 value) {
  const bool negative = value < 0;
  const uint128 magnitude = negative ? uint128(0) - static_cast<uint128>(value) : static_cast<uint128>(value);
  return ExactFromMagnitude(negative, magnitude, 0);
}

ExactNumber ExactFromCurrency(int64_t scaled) {
  ExactNumber number = ExactFromInteger(scaled);
  if (!number.IsZero()) number.exponent -= 4;
  return number;
}

HRESULT ExactFromDecimal(const DECIMAL& value, ExactNumber* out) {
  if (value.scale > kMaxDecimalScale || (value.sign & ~DECIMAL_NEG) != 0) return E_INVALIDARG;
  const uint128 magnitude = (uint128(value.Hi32) << 64) | value.Lo64;
  *out = ExactFromMagnitude(value.sign == DECIMAL_NEG, magnitude, -static_cast<int>(value.scale));
  return S_OK;
}

HRESULT ExactFromDouble(double value, int digits, ExactNumber* out) {
  if (!std::isfinite(value)) return DISP_E_OVERFLOW;
  // Scientific form "-d.ddde+xx" with `digits` significant digits.
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, digits - 1);
  const std::string_view text(buffer, static_cast<size_t>(result.ptr - buffer));
  ExactNumber number;
  size_t i = 0;
  if (text[i] == '-') {
    number.negative = true;
    ++i;
  }
  int fraction_digits = 0;
  bool after_point = false;
  for (; i < text.size() && text[i] != 'e'; ++i) {
    if (text[i] == '.') {
      after_point = true;
      continue;
    }
    number.digits.push_back(text[i]);
    if (after_point) ++fraction_digits;
  }
  int exponent = 0;
  std::from_chars(text.data() + i + 1 + (text[i + 1] == '+' ? 1 : 0), text.data() + text.size(), exponent);
  number.exponent = exponent - fraction_digits;
  Normalize(&number);
  *out = number;
  return S_OK;
}

bool RoundScaled(const ExactNumber& number, int scale, uint128 limit, uint128* magnitude) {
  *magnitude = 0;
  if (number.IsZero()) return true;
  const std::string& d = number.digits;
  const long shift = static_cast<long>(number.exponent) + scale;  // value = digits × 10^shift
  const long n = static_cast<long>(d.size());
  uint128 value = 0;
  auto push_digit = [&value](int digit) {
    return !__builtin_mul_overflow(value, uint128(10), &value) && !__builtin_add_overflow(value, uint128(digit), &value);
  };
  if (shift >= 0) {
    if (n + shift > 39) return false;  // beyond 128 bits
    for (char c : d)
      if (!push_digit(c - '0')) return false;
    for (long k = 0; k < shift; ++k)
      if (!push_digit(0)) return false;
  } else {
    const long keep = n + shift;  // digits before the decimal point
    if (keep >= 0) {
      if (keep > 39) return false;
      for (long k = 0; k < keep; ++k)
        if (!push_digit(d[k] - '0')) return false;
      // digits has no trailing zeros, so anything after the first dropped
      // digit makes the dropped part more than a half.
      const char first_dropped = d[keep];
      const bool more = n > keep + 1;
      if (first_dropped > '5' || (first_dropped == '5' && (more || (value & 1) != 0)))
        if (__builtin_add_overflow(value, uint128(1), &value)) return false;
    }
    // keep < 0: the value is below 0.1 and rounds to zero.
  }
  if (value > limit) return false;
  *magnitude = value;
  return true;
}

namespace {

template <class Real>
HRESULT ExactToReal(const ExactNumber& number, Real* out) {
  if (number.IsZero()) {
    *out = 0;
    return S_OK;
  }
  std::string text;
  if (number.negative) text.push_back('-');
  text += number.digits;
  text.push_back('e');
  text += std::to_string(number.exponent);
  Real value{};
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (result.ec == std::errc::result_out_of_range) {
    // Overflow when the magnitude is at least 1, else an underflow to zero.
    if (static_cast<long>(number.digits.size()) + number.exponent > 0) return DISP_E_OVERFLOW;
    value = number.negative ? -Real(0) : Real(0);
  } else if (result.ec != std::errc()) {
    return DISP_E_TYPEMISMATCH;
  }
  if (std::isinf(value)) return DISP_E_OVERFLOW;
  *out = value;
  return S_OK;
}

}  // namespace

HRESULT ExactToDouble(const ExactNumber& number, double* out) { return ExactToReal(number, out); }
HRESULT ExactToFloat(const ExactNumber& number, float* out) { return ExactToReal(number, out); }

HRESULT ExactToDecimal(const ExactNumber& number, DECIMAL* out) {
  int scale = std::clamp(-number.exponent, 0, kMaxDecimalScale);
  uint128 magnitude;
  while (!RoundScaled(number, scale, kMaxDecimalMantissa, &magnitude)) {
    if (scale == 0) return DISP_E_OVERFLOW;
    --scale;
  }
  while (scale > 0 && magnitude % 10 == 0) {  // rounding may leave trailing zeros
    magnitude /= 10;
    --scale;
  }
  DECIMAL result{};
  result.scale = static_cast<BYTE>(magnitude == 0 ? 0 : scale);
  result.sign = (number.negative && magnitude != 0) ? DECIMAL_NEG : 0;
  result.Hi32 = static_cast<ULONG>(magnitude >> 64);
  result.Lo64 = static_cast<ULONGLONG>(magnitude);
  *out = result;
  return S_OK;
}

HRESULT ExactToCurrency(const ExactNumber& number, int64_t* scaled) {
  const uint128 limit = number.negative ? uint128(1) << 63 : (uint128(1) << 63) - 1;
  uint128 magnitude;
  if (!RoundScaled(number, 4, limit, &magnitude)) return DISP_E_OVERFLOW;
  const int128 value = number.negative ? -static_cast<int128>(magnitude) : static_cast<int128>(magnitude);
  *scaled = static_cast<int64_t>(value);
  return S_OK;
}

double RoundHalfEven(double value) {
  const double floor = std::floor(value);
  const double fraction = value - floor;  // exact for every double
  if (fraction > 0.5) return floor + 1;
  if (fraction < 0.5) return floor;
  return std::fmod(floor, 2.0) == 0 ? floor : floor + 1;
}

// ---- Text ---------------------------------------------------------------------

std::u16string_view TrimBlanks(std::u16string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

HRESULT ParseNumber(std::u16string_view text, ParsedNumber* out) {
  text = TrimBlanks(text);
  ParsedNumber parsed;
  if (text.size() >= 2 && text[0] == u'&') {
    const char16_t kind = Lower(text[1]);
    if (kind == u'h') return ParseRadix(text.substr(2), 16, out);
    if (kind == u'o') return ParseRadix(text.substr(2), 8, out);
    return DISP_E_TYPEMISMATCH;
  }

  ExactNumber& number = parsed.value;
  size_t i = 0;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
    number.negative = text[i] == u'-';
    ++i;
  }
  bool any_digit = false;
  // Integer part; "," is a thousands separator only between digits.
  for (; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (IsDigit(c)) {
      number.digits.push_back(static_cast<char>(c));
      any_digit = true;
    } else if (c == u',' && any_digit && i + 1 < text.size() && IsDigit(text[i + 1])) {
      continue;
    } else {
      break;
    }
  }
  int fraction_digits = 0;
  if (i < text.size() && text[i] == u'.') {
    for (++i; i < text.size() && IsDigit(text[i]); ++i) {
      number.digits.push_back(static_cast<char>(text[i]));
      ++fraction_digits;
      any_digit = true;
    }
  }
  if (!any_digit) return DISP_E_TYPEMISMATCH;

  long exponent = 0;
  if (i < text.size() && Lower(text[i]) == u'e') {
    ++i;
    bool exponent_negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
      exponent_negative = text[i] == u'-';
      ++i;
    }
    if (i >= text.size() || !IsDigit(text[i])) return DISP_E_TYPEMISMATCH;
    for (; i < text.size() && IsDigit(text[i]); ++i)
      exponent = std::min<long>(exponent * 10 + (text[i] - u'0'), kExponentClamp);
    if (exponent_negative) exponent = -exponent;
  }
  if (i != text.size()) return DISP_E_TYPEMISMATCH;
  if (number.digits.size() > static_cast<size_t>(kExponentClamp)) return DISP_E_TYPEMISMATCH;  // no number is that long

  number.exponent = static_cast<int>(exponent - fraction_digits);
  Normalize(&number);
  *out = std::move(parsed);
  return S_OK;
}

bool ParseNonFiniteDouble(std::u16string_view text, double* out) {
  text = TrimBlanks(text);
  if (EqualsIgnoringCase(text, u"nan")) {
    *out = std::numeric_limits<double>::quiet_NaN();
  } else if (EqualsIgnoringCase(text, u"infinity") || EqualsIgnoringCase(text, u"+infinity")) {
    *out = std::numeric_limits<double>::infinity();
  } else if (EqualsIgnoringCase(text, u"-infinity")) {
    *out = -std::numeric_limits<double>::infinity();
  } else {
    return false;
  }
  return true;
}

std::string FormatDouble(double value, int digits) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-Infinity" : "Infinity";
  if (value == 0) return "0";  // no "-0"
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, digits);
  std::string text(buffer, result.ptr);
  std::replace(text.begin(), text.end(), 'e', 'E');
  return text;
}

std::string FormatExact(const ExactNumber& number) {
  if (number.IsZero()) return "0";
  std::string text = number.negative ? "-" : "";
  const long n = static_cast<long>(number.digits.size());
  if (number.exponent >= 0) {
    text += number.digits;
    text.append(static_cast<size_t>(number.exponent), '0');
    return text;
  }
  const long point = n + number.exponent;  // digits before the decimal point
  if (point > 0) {
    text.append(number.digits, 0, static_cast<size_t>(point));
    text.push_back('.');
    text.append(number.digits, static_cast<size_t>(point));
  } else {
    text += "0.";
    text.append(static_cast<size_t>(-point), '0');
    text += number.digits;
  }
  return text;
}

std::string FormatInteger(int128 value) {
  if (value < 0) return "-" + Uint128ToString(uint128(0) - static_cast<uint128>(value));
  return Uint128ToString(static_cast<uint128>(value));
}

}  // namespace zov::variant_internal
