// RoundTo: decimal rounding of doubles, half away from zero. The value is
// first written with 15 significant digits (the digits a double holds for
// certain, and the digits the system writes doubles as text with), then that
// decimal text is rounded: 2.675, stored as 2.67499999999999982..., and
// 3 x 1.005, computed as 3.01499999999999968..., both round up as their
// decimal forms say. The rounded digits are read back as the nearest double.
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

#include "ledgrin/calc/calc.h"

namespace zov::calc {

namespace {

constexpr int kSignificantDigits = 15;

}  // namespace

double RoundTo(double value, int decimals) {
  if (!std::isfinite(value) || value == 0.0) return value == 0.0 ? 0.0 : value;

  // "d.dddddddddddddde+XX": the digits and the decimal exponent of the first.
  std::array<char, 40> text{};
  auto [end, ec] = std::to_chars(text.data(), text.data() + text.size(), std::fabs(value),
                                 std::chars_format::scientific, kSignificantDigits - 1);
  if (ec != std::errc()) return value;
  std::string digits;
  const char* p = text.data();
  for (; p != end && *p != 'e'; ++p)
    if (*p != '.') digits += *p;
  int exponent = 0;
  if (p != end) std::from_chars(p + (p[1] == '+' ? 2 : 1), end, exponent);

  // Digit i stands for 10^(exponent - i); the last one kept for 10^-decimals.
  const long keep = static_cast<long>(exponent) + decimals + 1;
  if (keep >= kSignificantDigits) return value;  // nothing beyond the place asked for
  if (keep < 0) return 0.0;                      // below half a unit of that place

  std::string kept = digits.substr(0, static_cast<size_t>(keep));
  if (digits[static_cast<size_t>(keep)] >= '5') {
    // Carry through trailing nines; "999" becomes "1000".
    int i = static_cast<int>(kept.size()) - 1;
    for (; i >= 0 && kept[static_cast<size_t>(i)] == '9'; --i) kept[static_cast<size_t>(i)] = '0';
    if (i >= 0)
      ++kept[static_cast<size_t>(i)];
    else
      kept.insert(kept.begin(), '1');
  }
  if (kept.find_first_not_of('0') == std::string::npos) return 0.0;

  // Digits and an exponent, no decimal point: strtod reads them the same in
  // every locale, and gives infinity past the largest double.
  std::string rounded = kept + "e" + std::to_string(-static_cast<long>(decimals));
  double result = std::strtod(rounded.c_str(), nullptr);
  return value < 0 ? -result : result;
}

}  // namespace zov::calc
