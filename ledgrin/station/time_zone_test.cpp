// Zones by Windows name through ICU, the hours between a site and the
// machine at fixed instants (daylight saving and half-hour zones included),
// and dates moved by hours, all in process.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <cmath>
#include <optional>

#include "ledgrin/station/site_test_support.h"

namespace zov::testing {
namespace {

using std::chrono::hours;
using std::chrono::minutes;
using std::chrono::seconds;

const Clock::TimePoint kWinter = Utc(2009, 1, 15, 17, 30);
const Clock::TimePoint kSummer = Utc(2009, 7, 15, 17, 30);
// The United States keep daylight time from 8 March 2009, the United
// Kingdom only from 29 March.
const Clock::TimePoint kBetweenChanges = Utc(2009, 3, 15, 12, 0);

std::optional<seconds> OffsetOfWindowsZone(const char* windowsName, Clock::TimePoint at) {
  const auto id = ZoneIdForWindowsName(windowsName);
  if (!id) return std::nullopt;
  return ZoneUtcOffset(*id, at);
}

TEST(TimeZoneTest, WindowsNamesResolveToZones) {
  const struct {
    const char* name;
    Clock::TimePoint at;
    std::optional<seconds> offset;
  } cases[] = {
      {"Pacific Standard Time", kWinter, hours(-8)},
      {"Pacific Standard Time", kSummer, hours(-7)},
      {"Eastern Standard Time", kBetweenChanges, hours(-4)},
      // Windows names are not case sensitive where they are kept.
      {"eastern standard time", kWinter, hours(-5)},
      {"GMT Standard Time", kBetweenChanges, hours(0)},
      {"GMT Standard Time", kSummer, hours(1)},
      {"India Standard Time", kSummer, hours(5) + minutes(30)},
      {"Nepal Standard Time", kWinter, hours(5) + minutes(45)},
      {"Newfoundland Standard Time", kWinter, -(hours(3) + minutes(30))},
      {"UTC", kSummer, hours(0)},
      {"Nowhere Standard Time", kWinter, std::nullopt},
      {"America/New_York", kWinter, std::nullopt},  // a zone identifier is not a Windows name
      {"", kWinter, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(OffsetOfWindowsZone(c.name, c.at), c.offset);
  }
}

TEST(TimeZoneTest, UnknownZoneIdentifiersHaveNoOffset) {
  EXPECT_EQ(ZoneUtcOffset("Europe/Atlantis", kWinter), std::nullopt);
  EXPECT_EQ(ZoneUtcOffset("", kWinter), std::nullopt);
  EXPECT_EQ(ZoneUtcOffset("Asia/Kathmandu", kWinter), hours(5) + minutes(45));
}

TEST(TimeZoneTest, AdjustHoursBetweenTheMachineAndTheSite) {
  const struct {
    const char* machineZone;
    const char* siteZone;
    Clock::TimePoint at;
    double hours;
  } cases[] = {
      // The site one hour behind the machine.
      {"America/New_York", "Central Standard Time", kWinter, -1},
      {"America/Los_Angeles", "Pacific Standard Time", kSummer, 0},
      {"America/New_York", "Pacific Standard Time", kWinter, -3},
      // Half-hour and three-quarter zones keep their fraction.
      {"Etc/UTC", "India Standard Time", kWinter, 5.5},
      {"Etc/UTC", "Nepal Standard Time", kWinter, 5.75},
      {"Asia/Kolkata", "UTC", kWinter, -5.5},
      {"America/St_Johns", "Pacific Standard Time", kWinter, -4.5},
      // Daylight time starts on different days on the two sides.
      {"Europe/London", "Eastern Standard Time", kWinter, -5},
      {"Europe/London", "Eastern Standard Time", kBetweenChanges, -4},
      {"Europe/London", "Eastern Standard Time", kSummer, -5},
      // A name that no zone has.
      {"America/New_York", "Nowhere Standard Time", kWinter, 0},
      {"America/New_York", "", kWinter, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.machineZone) + " / " + c.siteZone);
    const FixedClock clock(c.at, c.machineZone);
    const double adjust = AdjustHoursForZone(clock, c.siteZone);
    EXPECT_EQ(adjust, c.hours);
    EXPECT_FALSE(std::signbit(adjust) && adjust == 0) << "a zero without its minus sign";
  }
}

TEST(TimeZoneTest, ZoneOffsetMinutesIsTheMachineAheadOfTheZone) {
  EXPECT_EQ(ZoneOffsetMinutes(FixedClock(kWinter, "Etc/UTC"), "India Standard Time"), -330);
  EXPECT_EQ(ZoneOffsetMinutes(FixedClock(kWinter, "America/New_York"), "Central Standard Time"), 60);
  EXPECT_EQ(ZoneOffsetMinutes(FixedClock(kWinter, "America/New_York"), "Nowhere Standard Time"), 0);
}

// A date as its parts, to the second.
std::string Text(const OleDateTime& date) {
  if (!date.valid()) return "invalid";
  SYSTEMTIME st{};
  if (!DateToParts(date.date, &st)) return "out of range";
  char text[64];
  std::snprintf(text, sizeof text, "%d-%02d-%02d %02d:%02d:%02d", st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute,
                st.wSecond);
  return text;
}

DATE ZoneDate(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
  return DateFromParts(year, month, day, hour, minute, second).date;
}

TEST(TimeZoneTest, AdjustedDateTime) {
  const double kLongestSpanHours = kMaxSpanDays * 24;
  const struct {
    DATE date;
    double hours;
    const char* result;
  } cases[] = {
      {ZoneDate(2009, 3, 1, 1, 30), -2.5, "2009-02-28 23:00:00"},
      {ZoneDate(2009, 3, 1, 1, 30), 0, "2009-03-01 01:30:00"},
      {ZoneDate(2009, 3, 1, 1, 30), 5.75, "2009-03-01 07:15:00"},
      // The hours are cut to whole seconds.
      {ZoneDate(2009, 3, 1), 0.0001, "2009-03-01 00:00:00"},
      {ZoneDate(2009, 3, 1), 1.9999999, "2009-03-01 01:59:59"},
      {ZoneDate(2009, 3, 1), -1.9999999, "2009-02-28 22:00:01"},
      // Across 30 December 1899, where dates count their time forward from
      // a negative day.
      {-1.25, 24, "1899-12-30 06:00:00"},
      {0.25, -12, "1899-12-29 18:00:00"},
      {-400.5, 48, "1898-11-27 12:00:00"},
      // The longest span, and one day more.
      {ZoneDate(100, 1, 1), kLongestSpanHours, "9999-12-29 00:00:00"},
      {ZoneDate(100, 1, 1), kLongestSpanHours + 24, "invalid"},
      {ZoneDate(9999, 12, 31, 12), 12, "invalid"},
      {ZoneDate(2009, 3, 1), std::nan(""), "invalid"},
      {ZoneDate(2009, 3, 1), HUGE_VAL, "invalid"},
      {1e10, 1, "invalid"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.date << " + " << c.hours << " hours");
    EXPECT_EQ(Text(AdjustedDateTime(c.date, c.hours)), c.result);
  }
}

TEST(TimeZoneTest, SiteAndMachineInOneZoneShareTheirLocalTime) {
  const FixedClock clock(kSummer, "America/Los_Angeles");
  const double adjust = AdjustHoursForZone(clock, "Pacific Standard Time");
  EXPECT_EQ(Text(AdjustedDateTime(MachineLocalNow(clock), adjust)), "2009-07-15 10:30:00");
}

}  // namespace
}  // namespace zov::testing
