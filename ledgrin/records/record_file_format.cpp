// The formatter of one format row: values to field texts and back.
#include "ledgrin/records/record_file_format.h"

#include <locale.h>
#include <stdlib.h>

#include <cassert>
#include <charconv>
#include <cstring>

#include "ledgrin/records/record_file_plan.h"
#include "platform/text/windows1252.h"

namespace zov {

FieldPlan::FieldPlan(const DataFieldFormat& row)
    : minimum(row.minimum_width > 0 ? static_cast<std::size_t>(row.minimum_width) : 0),
      maximum(row.maximum_width > 0 ? static_cast<std::size_t>(row.maximum_width) : 0),
      precision(row.decimals < 0 ? 6 : row.decimals),  // printf reads a negative precision as none given
      implied(row.implied_decimal && row.decimals > 0 ? row.decimals : 0),
      right(row.justification == kJustifyRight),
      fill(row.fill),
      quote(row.quote),
      trailing_sign(row.sign_mode == kSignTrailing || row.sign_mode == kSignTrailingSpace),
      plus(row.sign_mode == kSignTrailing ? '+' : ' '),
      marks_ascii(static_cast<unsigned char>(row.fill) < 0x80 && static_cast<unsigned char>(row.quote) < 0x80) {}

namespace records {

namespace {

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

}  // namespace

// strtod's reading of a decimal number: leading white space, an optional
// sign, digits with a point and an exponent, as far as they go. from_chars
// reads the decimal forms alike; hexadecimal numbers, infinities, NaNs and
// values out of range are left to strtod.
double ReadDoubleGeneral(std::string_view text) {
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

}  // namespace records

namespace {

using records::TextLayout;

// Fits a text into `out` as the plan says; false when refused.
bool FitInto(const FieldPlan& plan, std::string_view text, records::TextShape shape, bool quote, bool may_cut,
             std::string& out) {
  const TextLayout layout = records::LayOutText(plan, text, shape, quote, may_cut);
  if (!layout.formatted) return false;
  out.resize(layout.Bytes());
  records::WriteLaidOut<false>(plan, layout, text.data(), out.data());
  return true;
}

// A number text of `length` characters in `buffer` (room for one more):
// the sign mode, then fitted with quotes, never cut.
bool FinishNumber(const FieldPlan& plan, char* buffer, std::size_t length, std::string& out) {
  length = records::SignNumber(plan, buffer, length);
  return FitInto(plan, std::string_view(buffer, length), {length, true}, true, false, out);
}

}  // namespace

bool StandardDataFormatter<char>::FitText(std::string_view text, bool quote, bool may_cut, std::string& out) const {
  assert(text.empty() || text.data() + text.size() <= out.data() || text.data() >= out.data() + out.capacity());
  return FitInto(plan_, text, records::ShapeOfText(text), quote, may_cut, out);
}

bool StandardDataFormatter<char>::FormatText(std::string_view text, std::string& out) const {
  return FitText(text, true, true, out);
}

bool StandardDataFormatter<char>::FormatLong(long value, std::string& out) const {
  char buffer[32];
  return FinishNumber(plan_, buffer, records::LongDigits(value, buffer), out);
}

bool StandardDataFormatter<char>::FormatDouble(double value, std::string& out) const {
  char small[48];
  std::size_t length = records::FixedDigits(value, plan_.precision, plan_.implied > 0, small);
  if (length != 0) return FinishNumber(plan_, small, length, out);
  // Infinities, NaNs, large values or many decimals: DBL_MAX has 309 digits
  // before the point.
  std::string large(static_cast<std::size_t>(plan_.precision) + 320, '\0');
  char* buffer = large.data();
  auto result = std::to_chars(buffer, buffer + large.size() - 1, value, std::chars_format::fixed, plan_.precision);
  if (result.ec != std::errc()) return false;
  length = static_cast<std::size_t>(result.ptr - buffer);
  if (plan_.implied > 0) {
    if (char* point = static_cast<char*>(std::memchr(buffer, '.', length))) {
      std::memmove(point, point + 1, static_cast<std::size_t>(buffer + length - point - 1));
      --length;
    }
  }
  return FinishNumber(plan_, buffer, length, out);
}

long StandardDataFormatter<char>::ParseLong(std::string_view text) const { return records::ParseLongText(plan_, text); }

double StandardDataFormatter<char>::ParseDouble(std::string_view text) const {
  return records::ParseDoubleText(plan_, text);
}

std::string_view StandardDataFormatter<char>::TextView(std::string_view text, std::size_t capacity) const {
  return records::TextOf(plan_, text, capacity);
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
