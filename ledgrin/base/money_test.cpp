// Money without drift and the amounts it refuses.
#include "ledgrin/base/money.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace zov
