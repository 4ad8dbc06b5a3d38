// The formatter of one format row: values to field texts and back.
#include "ledgrin/records/record_file_format.h"

#include <locale.h>
#include <stdlib.h>

#include <cassert>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>

#include "ledgrin/records/record_file_text.h"

namespace zov {

namespace {

bool IsCSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// atol: leading white space, an optional sign, decimal digits; out of range
// gives the nearest long, as the C library's strtol does.
long ReadLong(std::string_view text) {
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

// strtod in the "C" locale, so that the point is a point whatever the
// process locale says.
double ReadDoubleSlow(std::string_view text) {
  static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  char small[64];
  std::string large;
  char* copy = small;
  if (text.size() >= sizeof small) {
    large.assign(text);
    copy = large.data();
  } else {
    if (!text.empty()) std::memcpy(small, text.data(), text.size());
    small[text.size()] = '\0';
  }
  return strtod_l(copy, nullptr, c_locale);
}

// strtod's reading of a decimal number: leading white space, an optional
// sign, digits with a point and an exponent, as far as they go. from_chars
// reads the decimal forms alike; hexadecimal numbers, infinities, NaNs and
// values out of range are left to strtod.
double ReadDouble(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && IsCSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  const char* begin = text.data() + i;
  const char* end = text.data() + text.size();
  if (begin == end || !((*begin >= '0' && *begin <= '9') || *begin == '.')) return ReadDoubleSlow(text);
  if (*begin == '0' && end - begin > 1 && (begin[1] == 'x' || begin[1] == 'X')) return ReadDoubleSlow(text);
  double value = 0;
  auto result = std::from_chars(begin, end, value, std::chars_format::general);
  if (result.ec == std::errc::invalid_argument) return 0.0;  // a point without digits
  if (result.ec != std::errc()) return ReadDoubleSlow(text);
  return negative ? -value : value;
}

// 10 to the power of n; exact up to 22.
double PowerOfTen(int n) {
  static constexpr double kExact[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                      1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  return n < 23 ? kExact[n] : std::pow(10.0, n);
}

}  // namespace

StandardDataFormatter<char>::StandardDataFormatter(const DataFieldFormat& row)
    : minimum_width_(row.minimum_width),
      maximum_width_(row.maximum_width),
      decimals_(row.decimals),
      implied_decimal_(row.implied_decimal),
      justification_(row.justification),
      sign_mode_(row.sign_mode),
      fill_(row.fill),
      quote_(row.quote) {}

// A std::string as the fitting's output.
struct StandardDataFormatter<char>::StringOut {
  std::string& out;
  std::size_t width = 0;
  char* Take(std::size_t bytes, char fill) {
    out.assign(bytes, fill);
    return out.data();
  }
  void Text(std::string_view text) { out.assign(text); }
};

// A caller's buffer as the fitting's output; a result too large for it is
// not written (fits false).
struct StandardDataFormatter<char>::BufferOut {
  char* out;
  std::size_t capacity;
  bool fits = true;
  std::size_t bytes = 0;
  std::size_t width = 0;
  char* Take(std::size_t n, char fill) {
    if (n > capacity) {
      fits = false;
      return nullptr;
    }
    bytes = n;
    std::memset(out, fill, n);
    return out;
  }
  void Text(std::string_view text) {
    if (text.size() > capacity) {
      fits = false;
      return;
    }
    bytes = text.size();
    if (!text.empty()) std::memcpy(out, text.data(), text.size());
  }
};

template <class Out>
bool StandardDataFormatter<char>::Fit(std::string_view text, bool quote, bool may_cut, Out& out) const {
  // Field texts are short: counting them here saves a call.
  std::size_t length = text.size();
  if (length <= 32) {
    for (char c : text) length -= (static_cast<unsigned char>(c) & 0xC0) == 0x80;
  } else {
    length = CountTextChars(text);
  }
  std::string_view content = text;
  std::size_t fill = 0;
  if (maximum_width_ > 0 && static_cast<std::size_t>(maximum_width_) < length) {
    if (!may_cut) return false;
    content = text.substr(0, AdvanceTextChars(text, 0, static_cast<std::size_t>(maximum_width_)));
    length = static_cast<std::size_t>(maximum_width_);
  } else if (minimum_width_ > 0 && length < static_cast<std::size_t>(minimum_width_)) {
    fill = static_cast<std::size_t>(minimum_width_) - length;
  }
  // One fill of the whole width, then the content and quotes over it.
  const std::size_t quotes = quote && quote_ != 0 ? 1 : 0;
  out.width = length + fill + 2 * quotes;
  if (fill == 0 && quotes == 0) {
    out.Text(content);
    return true;
  }
  const std::size_t size = content.size() + fill + 2 * quotes;
  char* p = out.Take(size, fill_);
  if (!p) return true;
  if (quotes) p[0] = p[size - 1] = quote_;
  if (!content.empty())
    std::memcpy(p + quotes + (justification_ == kJustifyRight ? fill : 0), content.data(), content.size());
  return true;
}

bool StandardDataFormatter<char>::FitText(std::string_view text, bool quote, bool may_cut, std::string& out) const {
  assert(text.empty() || text.data() + text.size() <= out.data() || text.data() >= out.data() + out.capacity());
  StringOut to{out};
  return Fit(text, quote, may_cut, to);
}

bool StandardDataFormatter<char>::FormatText(std::string_view text, std::string& out) const {
  return FitText(text, true, true, out);
}

template <class Out>
bool StandardDataFormatter<char>::FinishNumberTo(char* buffer, std::size_t length, Out& out) const {
  if (TrailingSign()) {
    if (length > 0 && buffer[0] == '-') {
      std::memmove(buffer, buffer + 1, length - 1);
      buffer[length - 1] = '-';
    } else {
      buffer[length++] = sign_mode_ == kSignTrailing ? '+' : ' ';
    }
  }
  return Fit(std::string_view(buffer, length), true, false, out);
}

bool StandardDataFormatter<char>::FinishNumber(char* buffer, std::size_t length, std::string& out) const {
  StringOut to{out};
  return FinishNumberTo(buffer, length, to);
}

bool StandardDataFormatter<char>::FormatLong(long value, std::string& out) const {
  char buffer[32];
  auto result = std::to_chars(buffer, buffer + sizeof buffer - 1, value);
  return FinishNumber(buffer, static_cast<std::size_t>(result.ptr - buffer), out);
}

template <class Out>
bool StandardDataFormatter<char>::FormatDoubleTo(double value, Out& out) const {
  // printf reads a negative precision as none given: 6 digits.
  const int precision = decimals_ < 0 ? 6 : decimals_;
  char small[96];
  std::string large;
  char* buffer = small;
  auto result = std::to_chars(small, small + sizeof small - 1, value, std::chars_format::fixed, precision);
  if (result.ec != std::errc()) {
    // Large values or many decimals: DBL_MAX has 309 digits before the point.
    large.resize(static_cast<std::size_t>(precision) + 320);
    buffer = large.data();
    result = std::to_chars(buffer, buffer + large.size() - 1, value, std::chars_format::fixed, precision);
    if (result.ec != std::errc()) return false;
  }
  std::size_t length = static_cast<std::size_t>(result.ptr - buffer);
  if (implied_decimal_ && decimals_ > 0) {
    if (char* point = static_cast<char*>(std::memchr(buffer, '.', length))) {
      std::memmove(point, point + 1, static_cast<std::size_t>(buffer + length - point - 1));
      --length;
    }
  }
  return FinishNumberTo(buffer, length, out);
}

bool StandardDataFormatter<char>::FormatDouble(double value, std::string& out) const {
  StringOut to{out};
  return FormatDoubleTo(value, to);
}

StandardDataFormatter<char>::Formatted StandardDataFormatter<char>::FormatTextInto(std::string_view text, char* out,
                                                                                 std::size_t capacity) const {
  BufferOut to{out, capacity};
  const bool formatted = Fit(text, true, true, to);
  return {to.fits, formatted, to.bytes, to.width};
}

StandardDataFormatter<char>::Formatted StandardDataFormatter<char>::FormatLongInto(long value, char* out,
                                                                                 std::size_t capacity) const {
  char buffer[32];
  auto result = std::to_chars(buffer, buffer + sizeof buffer - 1, value);
  BufferOut to{out, capacity};
  const bool formatted = FinishNumberTo(buffer, static_cast<std::size_t>(result.ptr - buffer), to);
  return {to.fits, formatted, to.bytes, to.width};
}

StandardDataFormatter<char>::Formatted StandardDataFormatter<char>::FormatDoubleInto(double value, char* out,
                                                                                   std::size_t capacity) const {
  BufferOut to{out, capacity};
  const bool formatted = FormatDoubleTo(value, to);
  return {to.fits, formatted, to.bytes, to.width};
}

std::string_view StandardDataFormatter<char>::NumberText(std::string_view text) const {
  if (quote_ == 0 || text.empty() || text.front() != quote_) return text;
  return text.size() >= 2 ? text.substr(1, text.size() - 2) : std::string_view();
}

long StandardDataFormatter<char>::ParseLong(std::string_view text) const {
  std::string_view number = NumberText(text);
  long value = ReadLong(number);
  if (TrailingSign() && !number.empty() && number.back() == '-') value = value == LONG_MIN ? LONG_MAX : -value;
  return value;
}

double StandardDataFormatter<char>::ParseDouble(std::string_view text) const {
  std::string_view number = NumberText(text);
  double value = ReadDouble(number);
  if (TrailingSign() && !number.empty() && number.back() == '-') value = -value;
  if (implied_decimal_ && decimals_ > 0) value /= PowerOfTen(decimals_);
  return value;
}

std::string_view StandardDataFormatter<char>::TextView(std::string_view text, std::size_t capacity) const {
  if (quote_ != 0 && !text.empty() && text.front() == quote_) text.remove_prefix(1);
  if (capacity != kNoLimit) text = text.substr(0, AdvanceTextChars(text, 0, capacity));
  if (quote_ != 0 && !text.empty() && text.back() == quote_) text.remove_suffix(1);
  return text;
}

void StandardDataFormatter<char>::ParseText(std::string_view text, std::string& out, std::size_t capacity) const {
  out.assign(TextView(text, capacity));
}

std::string TrimString(std::string_view text, std::string_view characters) {
  std::size_t first = text.find_first_not_of(characters);
  if (first == std::string_view::npos) return std::string();
  std::size_t last = text.find_last_not_of(characters);
  return std::string(text.substr(first, last - first + 1));
}

}  // namespace zov
