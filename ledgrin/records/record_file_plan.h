// The hot paths of the record files, inline over a compiled format row
// (FieldPlan): values formatted straight into a field's own buffer without
// temporary strings, numbers read without the C library, short copies and
// fills without calls. The formatter's virtual members and the fields share it.
#pragma once

#include <charconv>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "ledgrin/records/record_file_format.h"
#include "platform/text/windows1252.h"

namespace zov::records {

// --- short copies and fills ---

inline std::uint64_t Load8(const char* p) {
  std::uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}
inline void Store8(char* p, std::uint64_t v) { std::memcpy(p, &v, 8); }
inline std::uint32_t Load4(const char* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
inline void Store4(char* p, std::uint32_t v) { std::memcpy(p, &v, 4); }

// Copies `n` bytes of a field between buffers that do not overlap; the
// short ones with a few word moves instead of a call.
inline void CopyShort(char* to, const char* from, std::size_t n) {
  if (n >= 8) {
    if (n > 32) {
      std::memcpy(to, from, n);
      return;
    }
    std::size_t i = 0;
    for (; i + 8 < n; i += 8) Store8(to + i, Load8(from + i));
    Store8(to + n - 8, Load8(from + n - 8));
  } else if (n >= 4) {
    const std::uint32_t a = Load4(from), b = Load4(from + n - 4);
    Store4(to, a);
    Store4(to + n - 4, b);
  } else {
    for (std::size_t i = 0; i < n; ++i) to[i] = from[i];
  }
}

// Writes `n` copies of `c`.
inline void FillShort(char* to, char c, std::size_t n) {
  if (n > 32) {
    std::memset(to, c, n);
    return;
  }
  const std::uint64_t word = 0x0101010101010101ull * static_cast<unsigned char>(c);
  if (n >= 8) {
    std::size_t i = 0;
    for (; i + 8 < n; i += 8) Store8(to + i, word);
    Store8(to + n - 8, word);
  } else if (n >= 4) {
    Store4(to, static_cast<std::uint32_t>(word));
    Store4(to + n - 4, static_cast<std::uint32_t>(word));
  } else {
    for (std::size_t i = 0; i < n; ++i) to[i] = c;
  }
}

// --- text shape ---

// The characters of a UTF-8 text and whether it is all ASCII.
struct TextShape {
  std::size_t chars = 0;
  bool ascii = true;
};

inline TextShape ShapeOfText(std::string_view text) {
  const char* p = text.data();
  const std::size_t n = text.size();
  std::uint64_t any = 0;
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) any |= Load8(p + i);
  if (n - i >= 4) {
    any |= Load4(p + i) | Load4(p + n - 4);
  } else {
    for (; i < n; ++i) any |= static_cast<unsigned char>(p[i]);
  }
  if ((any & 0x8080808080808080ull) == 0) return {n, true};
  return {CountTextChars(text), false};
}

// --- fitting a text into a field ---

// Where a fitted text's parts go: `content` bytes of the text, `fill`
// fill characters and `quotes` (0 or 1) quote characters at each end.
struct TextLayout {
  bool formatted = true;  // false: a number too wide for the field
  std::size_t content = 0;
  std::size_t fill = 0;
  std::size_t quotes = 0;
  std::size_t width = 0;  // characters of the result
  std::size_t Bytes() const { return content + fill + 2 * quotes; }
};

// FitText's decisions: cut to the maximum width (or refuse, when not
// `may_cut`), else fill up to the minimum; quotes around it all.
inline TextLayout LayOutText(const FieldPlan& plan, std::string_view text, TextShape shape, bool quote,
                             bool may_cut) {
  TextLayout layout;
  std::size_t length = shape.chars;
  layout.content = text.size();
  if (plan.maximum != 0 && plan.maximum < length) {
    if (!may_cut) {
      layout.formatted = false;
      return layout;
    }
    layout.content = shape.ascii ? plan.maximum : AdvanceTextChars(text, 0, plan.maximum);
    length = plan.maximum;
  } else if (length < plan.minimum) {
    layout.fill = plan.minimum - length;
  }
  layout.quotes = quote && plan.quote != 0 ? 1 : 0;
  layout.width = length + layout.fill + 2 * layout.quotes;
  return layout;
}

// Writes a laid-out text to `out`, which holds layout.Bytes() bytes and
// does not overlap the text. `kShort`: the parts are a field's few bytes
// (copied with word moves); else any length (the library's copies).
template <bool kShort = true>
inline void WriteLaidOut(const FieldPlan& plan, const TextLayout& layout, const char* text, char* out) {
  auto fill = [&](std::size_t n) {
    if constexpr (kShort)
      FillShort(out, plan.fill, n);
    else
      std::memset(out, plan.fill, n);
    out += n;
  };
  if (layout.quotes) *out++ = plan.quote;
  if (layout.fill != 0 && plan.right) fill(layout.fill);
  if constexpr (kShort)
    CopyShort(out, text, layout.content);
  else if (layout.content != 0)
    std::memcpy(out, text, layout.content);
  out += layout.content;
  if (layout.fill != 0 && !plan.right) fill(layout.fill);
  if (layout.quotes) *out = plan.quote;
}

// Applies the sign mode to a number text of `length` characters in
// `digits`, which has room for one more; returns the new length.
inline std::size_t SignNumber(const FieldPlan& plan, char* digits, std::size_t length) {
  if (!plan.trailing_sign) return length;
  if (length > 0 && digits[0] == '-') {
    std::memmove(digits, digits + 1, length - 1);
    digits[length - 1] = '-';
    return length;
  }
  digits[length] = plan.plus;
  return length + 1;
}

// --- numbers to text ---

// "%ld" into `out` (24 bytes); returns the length.
inline std::size_t LongDigits(long value, char* out) {
  return static_cast<std::size_t>(std::to_chars(out, out + 24, value).ptr - out);
}

// Powers of ten that a double and a 64-bit integer hold exactly.
inline constexpr std::uint64_t kPowersOfTen[20] = {1ull,
                                                   10ull,
                                                   100ull,
                                                   1000ull,
                                                   10000ull,
                                                   100000ull,
                                                   1000000ull,
                                                   10000000ull,
                                                   100000000ull,
                                                   1000000000ull,
                                                   10000000000ull,
                                                   100000000000ull,
                                                   1000000000000ull,
                                                   10000000000000ull,
                                                   100000000000000ull,
                                                   1000000000000000ull,
                                                   10000000000000000ull,
                                                   100000000000000000ull,
                                                   1000000000000000000ull,
                                                   10000000000000000000ull};
inline constexpr double kExactPowersOfTen[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                 1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// 10 to the power of n (n >= 0); exact up to 22.
inline double PowerOfTen(int n) { return n < 23 ? kExactPowersOfTen[n] : std::pow(10.0, n); }

// "%0.*lf" of `value` with `precision` decimals (0 to 19), the point left
// out when `drop_point`, into `out` (48 bytes: whole words are copied); returns the length, or 0
// when the value is not one this exact integer method takes (infinities,
// NaNs, or more than 63 bits once scaled): the caller then formats it the
// general way. The binary value is scaled by 10^precision exactly in 128
// bits and rounded half to even, as printf rounds.
inline std::size_t FixedDigits(double value, int precision, bool drop_point, char* out) {
  if (precision < 0 || precision > 19) return 0;
  std::uint64_t bits;
  std::memcpy(&bits, &value, 8);
  const int exponent = static_cast<int>((bits >> 52) & 0x7FF);
  if (exponent == 0x7FF) return 0;
  const std::uint64_t fraction = bits & ((1ull << 52) - 1);
  // value = mantissa * 2^power
  const std::uint64_t mantissa = exponent == 0 ? fraction : fraction | (1ull << 52);
  const int power = (exponent == 0 ? 1 : exponent) - 1075;
  std::uint64_t scaled = 0;
  if (mantissa != 0 && power < 0 && power > -64 && precision <= 3) {
    // The usual money and quantity values: the scaled product fits 64 bits.
    const int shift = -power;
    const std::uint64_t product = mantissa * kPowersOfTen[precision];
    const std::uint64_t whole = product >> shift;
    const std::uint64_t rest = product & ((1ull << shift) - 1);
    const std::uint64_t half = 1ull << (shift - 1);
    scaled = whole + (rest > half || (rest == half && (whole & 1) != 0));
  } else if (mantissa != 0) {
    const unsigned __int128 product = static_cast<unsigned __int128>(mantissa) * kPowersOfTen[precision];
    if (power >= 0) {
      if (power > 10) return 0;
      const unsigned __int128 whole = product << power;
      if ((whole >> 63) != 0) return 0;
      scaled = static_cast<std::uint64_t>(whole);
    } else if (-power < 128) {
      const int shift = -power;
      const unsigned __int128 whole = product >> shift;
      if ((whole >> 63) != 0) return 0;
      const unsigned __int128 rest = product - (whole << shift);
      const unsigned __int128 half = static_cast<unsigned __int128>(1) << (shift - 1);
      scaled = static_cast<std::uint64_t>(whole);
      if (rest > half || (rest == half && (scaled & 1) != 0)) ++scaled;
    }  // else below 2^-11 once scaled: rounds to 0
  }
  // The digits, after zeros enough for one digit before the point; at
  // most 20, copied 24 bytes at a time.
  char buffer[72];
  const std::uint64_t zeros = 0x3030303030303030ull;
  Store8(buffer, zeros);
  Store8(buffer + 8, zeros);
  Store8(buffer + 16, zeros);
  char* digits = buffer + 24;
  std::size_t length = static_cast<std::size_t>(std::to_chars(digits, buffer + 48, scaled).ptr - digits);
  const std::size_t decimals = static_cast<std::size_t>(precision);
  if (length < decimals + 1) {
    digits -= decimals + 1 - length;
    length = decimals + 1;
  }
  char* at = out;
  if (bits >> 63) *at++ = '-';
  std::memcpy(at, digits, 24);
  if (decimals == 0 || drop_point) return static_cast<std::size_t>(at + length - out);
  // The point before the decimals.
  const std::size_t whole = length - decimals;
  at[whole] = '.';
  std::memcpy(at + whole + 1, digits + whole, 24);
  return static_cast<std::size_t>(at + length + 1 - out);
}

// --- text to numbers ---

inline bool IsCSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// atol: leading white space, an optional sign, decimal digits; out of range
// gives the nearest long, as the C library's strtol does.
inline long ReadLong(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && IsCSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  const unsigned long limit = negative ? static_cast<unsigned long>(LONG_MAX) + 1 : LONG_MAX;
  unsigned long value = 0;
  bool overflow = false;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    unsigned long digit = static_cast<unsigned long>(text[i] - '0');
    if (value > (limit - digit) / 10)
      overflow = true;
    else
      value = value * 10 + digit;
  }
  if (overflow) return negative ? LONG_MIN : LONG_MAX;
  if (!negative) return static_cast<long>(value);
  return value == limit ? LONG_MIN : -static_cast<long>(value);
}

// strtod's reading of the text in the "C" locale (record_file_format.cpp).
double ReadDoubleGeneral(std::string_view text);

// strtod's reading of the usual field texts without the C library: blanks,
// a sign, up to 19 digits with a point, no exponent, as long as the digits
// fit 53 bits and the decimals 22 (then one division of two exact doubles
// rounds correctly). Anything else goes the general way.
inline double ReadDouble(std::string_view text) {
  const char* p = text.data();
  const char* end = p + text.size();
  while (p < end && IsCSpace(*p)) ++p;
  bool negative = false;
  if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
  std::uint64_t digits = 0;
  const char* whole = p;
  for (; p < end && static_cast<unsigned char>(*p - '0') < 10; ++p)
    digits = digits * 10 + static_cast<std::uint64_t>(*p - '0');
  std::size_t count = static_cast<std::size_t>(p - whole);
  std::size_t decimals = 0;
  if (p < end && *p == '.') {
    const char* fraction = ++p;
    for (; p < end && static_cast<unsigned char>(*p - '0') < 10; ++p)
      digits = digits * 10 + static_cast<std::uint64_t>(*p - '0');
    decimals = static_cast<std::size_t>(p - fraction);
    count += decimals;
  }
  // No digits, an exponent or a hexadecimal number, digits that may have
  // overflowed or do not fit a double exactly: the general way.
  if (count == 0 || count > 19 || decimals > 22 || digits > (1ull << 53)) return ReadDoubleGeneral(text);
  if (p < end && (*p == 'e' || *p == 'E' || *p == 'x' || *p == 'X')) return ReadDoubleGeneral(text);
  // Whole numbers (the implied-point fields) are exact without a division.
  const double value = decimals == 0 ? static_cast<double>(digits)
                                     : static_cast<double>(digits) / kExactPowersOfTen[decimals];
  return negative ? -value : value;
}

// --- the formatter's reading, over its plan ---

// The text without its enclosing quotes, as the number readers see it.
inline std::string_view NumberText(const FieldPlan& plan, std::string_view text) {
  if (plan.quote == 0 || text.empty() || text.front() != plan.quote) return text;
  return text.size() >= 2 ? text.substr(1, text.size() - 2) : std::string_view();
}

inline long ParseLongText(const FieldPlan& plan, std::string_view text) {
  std::string_view number = NumberText(plan, text);
  long value = ReadLong(number);
  if (plan.trailing_sign && !number.empty() && number.back() == '-') value = value == LONG_MIN ? LONG_MAX : -value;
  return value;
}

inline double ParseDoubleText(const FieldPlan& plan, std::string_view text) {
  std::string_view number = NumberText(plan, text);
  double value = ReadDouble(number);
  if (plan.trailing_sign && !number.empty() && number.back() == '-') value = -value;
  if (plan.implied > 0) value /= PowerOfTen(plan.implied);
  return value;
}

// ParseText's view: without a leading quote, at most `capacity`
// characters, without a quote at the end of what was kept.
inline std::string_view TextOf(const FieldPlan& plan, std::string_view text, std::size_t capacity) {
  if (plan.quote != 0 && !text.empty() && text.front() == plan.quote) text.remove_prefix(1);
  if (capacity != DataFormatter<char>::kNoLimit && capacity < text.size())
    text = text.substr(0, AdvanceTextChars(text, 0, capacity));
  if (plan.quote != 0 && !text.empty() && text.back() == plan.quote) text.remove_suffix(1);
  return text;
}

}  // namespace zov::records
