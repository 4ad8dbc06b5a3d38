// RoundTo: decimal rounding of doubles, half away from zero. The value is
// first written with 15 significant digits (the digits a double holds for
// certain, and the digits the system writes doubles as text with), then that
// decimal text is rounded: 2.675, stored as 2.67499999999999982..., and
// 3 x 1.005, computed as 3.01499999999999968..., both round up as their
// decimal forms say. The rounded digits are read back as the nearest double.
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "ledgrin/base/round_to.h"

namespace zov {

namespace {

constexpr int kSignificantDigits = 15;

}  // namespace

double RoundTo(double value, int decimals) {
  if (!std::isfinite(value) || value == 0.0) return value == 0.0 ? 0.0 : value;

  // A whole number k of the place asked for (most money figures: 2.50,
  // 10.00), value x 10^decimals giving k exactly: value is within half an
  // ulp of k / 10^decimals, so its 15 digits are those of k (at most 11 of
  // them below 10^11) followed by zeros, and the decimal way below comes to
  // the same k / 10^decimals.
  if (decimals >= 0 && decimals <= 4) {
    static constexpr double kScale[] = {1e0, 1e1, 1e2, 1e3, 1e4};
    const double scaled = value * kScale[decimals];
    if (std::fabs(scaled) < 1e11 && scaled == std::trunc(scaled)) return scaled / kScale[decimals];
  }

  // "d.dddddddddddddde+XX": the digits and the decimal exponent of the first.
  std::array<char, 40> text{};
  auto [end, ec] = std::to_chars(text.data(), text.data() + text.size(), std::fabs(value),
                                 std::chars_format::scientific, kSignificantDigits - 1);
  if (ec != std::errc()) return value;
  // Fixed buffers, no allocation: RoundTo runs for every money figure.
  std::array<char, kSignificantDigits + 1> digits{};
  int count = 0;
  const char* p = text.data();
  for (; p != end && *p != 'e'; ++p)
    if (*p != '.' && count < kSignificantDigits) digits[static_cast<size_t>(count++)] = *p;
  int exponent = 0;
  if (p != end) std::from_chars(p + (p[1] == '+' ? 2 : 1), end, exponent);

  // Digit i stands for 10^(exponent - i); the last one kept for 10^-decimals.
  const long keep = static_cast<long>(exponent) + decimals + 1;
  if (keep >= kSignificantDigits) return value;  // nothing beyond the place asked for
  if (keep < 0) return 0.0;                      // below half a unit of that place

  // The kept digits, with room for one carried in front, then "e-decimals".
  std::array<char, kSignificantDigits + 32> rounded{};
  char* kept = rounded.data() + 1;
  int kept_count = static_cast<int>(keep);
  for (int i = 0; i < kept_count; ++i) kept[i] = digits[static_cast<size_t>(i)];
  char* first = kept;
  if (digits[static_cast<size_t>(keep)] >= '5') {
    // Carry through trailing nines; "999" becomes "1000".
    int i = kept_count - 1;
    for (; i >= 0 && kept[i] == '9'; --i) kept[i] = '0';
    if (i >= 0) {
      ++kept[i];
    } else {
      first = rounded.data();
      *first = '1';
    }
  }
  char* last = kept + kept_count;
  bool all_zero = true;
  for (const char* q = first; q != last; ++q)
    if (*q != '0') all_zero = false;
  if (all_zero) return 0.0;

  // At most 15 digits are exact in a double, and so is 10^k up to k = 22:
  // one correctly rounded division (or product) then gives the same nearest
  // double as reading the decimal text would.
  if (decimals >= -22 && decimals <= 22) {
    int64_t whole = 0;
    for (const char* q = first; q != last; ++q) whole = whole * 10 + (*q - '0');
    static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                         1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const double n = static_cast<double>(whole);
    const double result = decimals >= 0 ? n / kPowers[decimals] : n * kPowers[-decimals];
    return value < 0 ? -result : result;
  }

  // Digits and an exponent, no decimal point: strtod reads them the same in
  // every locale, and gives infinity past the largest double.
  *last++ = 'e';
  auto [exp_end, exp_ec] = std::to_chars(last, rounded.data() + rounded.size() - 1,
                                         -static_cast<long>(decimals));
  if (exp_ec != std::errc()) return value;
  *exp_end = '\0';
  double result = std::strtod(first, nullptr);
  return value < 0 ? -result : result;
}

}  // namespace zov
