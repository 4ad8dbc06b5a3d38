// Money without drift and the amounts it refuses.
#include "ledgrin/base/money.h"

#include <gtest/gtest.h>

#include <iterator>
#include <limits>

namespace zov {
namespace {

TEST(MoneyTest, SumsKeepNoDriftAndRefuseWhatIsNoAmount) {
  Money cents;
  for (int i = 0; i < 10000; ++i) cents += Money::Of(0.01);
  EXPECT_EQ(cents.Stored(), 100.0);
  EXPECT_EQ((Money::Of(0.1) + Money::Of(0.2)).Stored(), 0.3);
  EXPECT_EQ((Money::Of(0.1) + Money::Of(0.2)).ToDouble(), 0.3);
  EXPECT_EQ((Money::Of(10) - Money::Of(10.005)).ToDouble(), -0.005);
  EXPECT_EQ((Money::Of(10) - Money::Of(10.005)).Stored(), -0.01);  // half away from zero
  EXPECT_TRUE(Money::Of(-0.0).IsZero());
  for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                     -std::numeric_limits<double>::infinity(), 1e15, -1e300})
    EXPECT_THROW(Money::Of(bad, "PayAmount"), InputError) << bad;
  Money big = Money::Of(900000000000000.0);
  EXPECT_THROW(big += big, InputError);
  EXPECT_THROW(CheckFinite(std::numeric_limits<double>::quiet_NaN(), "Qty"), InputError);
  EXPECT_EQ(CheckFinite(2.5, "Qty"), 2.5);
}

// Cents: a double as it is, half a cent away from zero; Money as it is
// stored (rounded to the cent first, so 10.005 - 10 is a cent, not none).
TEST(MoneyTest, CentsCompareToTheCent) {
  const struct {
    double amount;
    long long cents;
  } cases[] = {{0, 0}, {12.5, 1250}, {0.125, 13}, {-0.125, -13}, {0.1 + 0.2, 30}, {-7.994, -799}, {1.005, 100}};
  for (const auto& c : cases) EXPECT_EQ(Cents(c.amount), c.cents) << c.amount;
  EXPECT_EQ(Cents(Money::Of(0.1) + Money::Of(0.2)), Cents(0.3));
  EXPECT_EQ(Cents(Money::Of(10.005) - Money::Of(10)), 1);
  EXPECT_EQ(Cents(Money::Of(1.005)), 101);
}

// A client's VARIANT amount: any number type, and text automation reads as
// a number, must be finite; Null, Empty and other text are the column's.
TEST(MoneyTest, VariantAmountsMustBeFiniteNumbers) {
  VARIANT single;
  VariantInit(&single);
  single.vt = VT_R4;
  single.fltVal = std::numeric_limits<float>::infinity();
  const struct {
    Variant value;
    bool refused;
  } cases[] = {
      {Variant::FromDouble(std::numeric_limits<double>::quiet_NaN()), true},
      {Variant::FromDouble(-std::numeric_limits<double>::infinity()), true},
      {Variant(single), true},
      {Variant::FromDouble(1e300), false},
      {Variant::FromLong(7), false},
      {Variant::FromString("2.5"), false},
      {Variant::FromString("many"), false},
      {Variant::Null(), false},
      {Variant(), false},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    if (cases[i].refused)
      EXPECT_THROW(CheckFiniteValue(*cases[i].value.Get(), "Amount"), InputError);
    else
      EXPECT_NO_THROW(CheckFiniteValue(*cases[i].value.Get(), "Amount"));
  }
}

}  // namespace
}  // namespace zov
