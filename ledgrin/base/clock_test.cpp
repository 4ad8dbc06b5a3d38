// The server's clock: the slot a test fills, the system clock reading the
// machine's zone from TZ, and "now" as an OLE date cut to the second.
#include "ledgrin/base/clock.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <cstdio>
#include <string>

#include "ledgrin/base/variant_helpers.h"

namespace zov {
namespace {

using std::chrono::hours;
using std::chrono::minutes;
using std::chrono::seconds;

Clock::TimePoint UtcAt(int year, unsigned month, unsigned day, int hour, int minute, int second = 0, int millis = 0) {
  using namespace std::chrono;
  return sys_days{std::chrono::year{year} / month / day} + hours{hour} + minutes{minute} + seconds{second} +
         milliseconds{millis};
}

const Clock::TimePoint kWinterNoon = UtcAt(2009, 1, 15, 17, 30);
const Clock::TimePoint kSummerNoon = UtcAt(2009, 7, 15, 17, 30);

// "Now" fixed at one instant, the machine a fixed offset from UTC.
class FixedOffsetClock final : public Clock {
 public:
  FixedOffsetClock(TimePoint now, seconds offset) : now_(now), offset_(offset) {}
  TimePoint Now() const override { return now_; }
  seconds MachineUtcOffset(TimePoint) const override { return offset_; }

 private:
  TimePoint now_;
  seconds offset_;
};

// A date as its parts, to the second.
std::string DateText(DATE date) {
  SYSTEMTIME st{};
  if (!DateToParts(date, &st)) return "out of range";
  char text[64];
  std::snprintf(text, sizeof text, "%d-%02d-%02d %02d:%02d:%02d", st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute,
                st.wSecond);
  return text;
}

TEST(ClockTest, MachineLocalNowIsTheMachinesTimeToTheSecond) {
  const FixedOffsetClock clock(UtcAt(2009, 3, 1, 12, 0, 5, 700), hours(-5));
  EXPECT_EQ(DateText(MachineLocalNow(clock)), "2009-03-01 07:00:05");
  EXPECT_EQ(DateText(OleDateFromTimePoint(UtcAt(2009, 3, 1, 12, 0, 5, 999))), "2009-03-01 12:00:05");
}

TEST(ClockTest, TheServersClockIsTheSystemsUnlessATestSetsOne) {
  EXPECT_EQ(&CurrentClock(), &SystemClock());
  const FixedOffsetClock fixed(kWinterNoon, hours(0));
  SetClockForTesting(&fixed);
  EXPECT_EQ(&CurrentClock(), &fixed);
  SetClockForTesting(nullptr);
  EXPECT_EQ(&CurrentClock(), &SystemClock());
  const auto skew = SystemClock().Now() - std::chrono::system_clock::now();
  EXPECT_LT(std::chrono::abs(skew), seconds(5));
}

// The system clock reads the machine's zone from TZ each time.
TEST(ClockTest, TheSystemClockFollowsTZ) {
  const char* saved = getenv("TZ");
  const std::string before = saved ? saved : "";
  const struct {
    const char* tz;
    Clock::TimePoint at;
    seconds offset;
  } cases[] = {
      {"UTC", kWinterNoon, hours(0)},
      {"Asia/Kolkata", kWinterNoon, hours(5) + minutes(30)},
      {"America/New_York", kWinterNoon, hours(-5)},
      {"America/New_York", kSummerNoon, hours(-4)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tz);
    setenv("TZ", c.tz, 1);
    EXPECT_EQ(SystemClock().MachineUtcOffset(c.at), c.offset);
  }
  if (saved) {
    setenv("TZ", before.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

}  // namespace
}  // namespace zov
