// RoundTo: half away from zero on the decimal value, for money (2 places),
// a line's included tax (3 places) and the other places callers ask for.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>

#include "ledgrin/base/round_to.h"

namespace zov {
namespace {

struct RoundCase {
  double value;
  int decimals;
  double expected;
};

class RoundToCases : public ::testing::TestWithParam<RoundCase> {};

TEST_P(RoundToCases, GivesTheDecimalResult) {
  const RoundCase& c = GetParam();
  // The nearest double to the decimal result, exactly: "%.2f" of it never
  // shows a different last digit.
  EXPECT_EQ(RoundTo(c.value, c.decimals), c.expected) << c.value << " to " << c.decimals;
}

const double kThreeTimes1005 = 3 * 1.005;  // 3.01499999999999968 in binary
const double kTenthPlusFifth = 0.1 + 0.2;  // 0.30000000000000004

INSTANTIATE_TEST_SUITE_P(
    Money, RoundToCases,
    ::testing::Values(
        // Halves go away from zero, judged on the decimal value, not on the
        // binary one (2.675 is stored as 2.67499999...).
        RoundCase{2.675, 2, 2.68}, RoundCase{-2.675, 2, -2.68}, RoundCase{1.005, 2, 1.01},
        RoundCase{2.665, 2, 2.67}, RoundCase{0.125, 2, 0.13}, RoundCase{-0.125, 2, -0.13},
        RoundCase{10.005, 2, 10.01}, RoundCase{0.615, 2, 0.62},
        // A product that lands a hair below the half rounds as its decimal
        // form says.
        RoundCase{kThreeTimes1005, 2, 3.02}, RoundCase{kTenthPlusFifth, 2, 0.3},
        // Below the half, and carries through nines.
        RoundCase{2.6749, 2, 2.67}, RoundCase{-2.6749, 2, -2.67}, RoundCase{99.995, 2, 100.0},
        RoundCase{-99.995, 2, -100.0}, RoundCase{0.004, 2, 0.0}, RoundCase{0.005, 2, 0.01},
        RoundCase{12.3, 2, 12.3}, RoundCase{1234567.125, 2, 1234567.13}));

INSTANTIATE_TEST_SUITE_P(
    OtherPlaces, RoundToCases,
    ::testing::Values(
        // A line's included tax: three places.
        RoundCase{0.1 * 11 / 1.1, 3, 1.0}, RoundCase{1.0005, 3, 1.001}, RoundCase{-1.0005, 3, -1.001},
        RoundCase{0.0009, 3, 0.001}, RoundCase{0.0004999, 3, 0.0}, RoundCase{2.3456, 3, 2.346},
        // Whole numbers, tens and hundreds, and one place (fuel variances).
        RoundCase{1234.5, 0, 1235.0}, RoundCase{-1234.5, 0, -1235.0}, RoundCase{0.5, 0, 1.0},
        RoundCase{0.49, 0, 0.0}, RoundCase{1250.0, -2, 1300.0}, RoundCase{1249.0, -2, 1200.0},
        RoundCase{45.0, -2, 0.0}, RoundCase{55.0, -2, 100.0}, RoundCase{-12.25, 1, -12.3},
        // Places at and beyond 10^22 either way, where a power of ten is no
        // longer exact in a double.
        RoundCase{1.5e22, -22, 2e22}, RoundCase{-2.5e24, -24, -3e24}, RoundCase{1.23456789e-20, 22, 1.23e-20},
        RoundCase{1.23456789e-25, 27, 1.23e-25}, RoundCase{1.235e-24, 26, 1.24e-24}));

TEST(RoundTo, ZeroResultIsPositiveZero) {
  // Written with "%0.2lf", -0.0 would read "-0.00".
  EXPECT_FALSE(std::signbit(RoundTo(-0.004, 2)));
  EXPECT_FALSE(std::signbit(RoundTo(-0.0, 2)));
  char text[16];
  std::snprintf(text, sizeof text, "%0.*lf", 2, RoundTo(-0.004, 2));
  EXPECT_STREQ(text, "0.00");
}

TEST(RoundTo, ValueWithoutDigitsBeyondThePlaceIsUnchanged) {
  // Nothing to round at 15 significant digits: the value comes back as given,
  // not as its 15-digit form.
  EXPECT_EQ(RoundTo(kTenthPlusFifth, 20), kTenthPlusFifth);
  EXPECT_EQ(RoundTo(1e300, 2), 1e300);
  EXPECT_EQ(RoundTo(-123456789012.5, 3), -123456789012.5);
}

TEST(RoundTo, WholeNumbersOfThePlaceComeBackAsTheirDecimal) {
  // k / 10^d and the doubles a hair either side of it all have the 15
  // digits of k, so all round to the nearest double to k / 10^d (not to the
  // value given); 2.675 and the like take the decimal way, as above.
  static const double kScale[] = {1, 10, 100, 1000, 10000};
  for (int d = 0; d <= 4; ++d) {
    for (long k = -200000; k <= 200000; k += 7) {
      const double exact = static_cast<double>(k) / kScale[d];
      for (double v : {exact, std::nextafter(exact, 1e300), std::nextafter(exact, -1e300)}) {
        if (k == 0) continue;
        ASSERT_EQ(RoundTo(v, d), exact) << k << " e-" << d << " from " << v;
      }
    }
    const double big = 98765432109.0 / kScale[d];  // 11 digits: the largest kind taken whole
    EXPECT_EQ(RoundTo(std::nextafter(big, 1e300), d), big) << d;
  }
}

TEST(RoundTo, NonFiniteValuesComeBackUnchanged) {
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(RoundTo(inf, 2), inf);
  EXPECT_EQ(RoundTo(-inf, 2), -inf);
  EXPECT_TRUE(std::isnan(RoundTo(std::nan(""), 2)));
}

TEST(RoundTo, ExtremePlacesDoNotOverflow) {
  EXPECT_EQ(RoundTo(2.675, std::numeric_limits<int>::max()), 2.675);
  EXPECT_EQ(RoundTo(2.675, std::numeric_limits<int>::min()), 0.0);
  EXPECT_EQ(RoundTo(1.7e308, -308), std::numeric_limits<double>::infinity());
}

}  // namespace
}  // namespace zov
