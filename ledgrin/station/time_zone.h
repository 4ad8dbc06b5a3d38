// Time zones by their Windows names, as the station's settings keep them,
// resolved through ICU's map of Windows names to zone identifiers; and the
// hour arithmetic of the time-zone setup: how far a site's zone is from the
// machine's, and a date moved by some hours.
//
//   ZoneIdForWindowsName("India Standard Time")            // "Asia/Calcutta"
//   AdjustHoursForZone(clock, "India Standard Time")       // 5.5 on a UTC machine
//   AdjustedDateTime(<1 March 2009 01:30>, -2.5)           // 28 February 2009 23:00
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "ledgrin/base/clock.h"
#include "ledgrin/base/variant_helpers.h"

namespace zov {

// The zone identifier that a Windows zone name stands for (the world-wide
// mapping, region "001"); Windows names are compared without regard to
// case, as the system that stores them does. Nothing for a name that no
// zone has.
std::optional<std::string> ZoneIdForWindowsName(std::string_view windowsName);

// A zone's offset from UTC at an instant, daylight saving included (local
// time = UTC + offset); nothing for an identifier that names no zone.
std::optional<std::chrono::seconds> ZoneUtcOffset(std::string_view zoneId, Clock::TimePoint at);

// How many minutes the machine's local time is ahead of the zone's local
// time now: the span between the two moved half a second away from zero and
// cut to whole minutes. 0 for a name that no zone has.
int ZoneOffsetMinutes(const Clock& clock, std::string_view windowsName);

// The hours to add to the machine's local time to get the zone's:
// -ZoneOffsetMinutes / 60, divided as a double so that a half-hour zone
// keeps its half hour. 0 for a name that no zone has.
double AdjustHoursForZone(const Clock& clock, std::string_view windowsName);

// The longest span that can be added to a date, in days.
inline constexpr double kMaxSpanDays = 3615897.0;

// date + hours, the hours cut to whole seconds. Invalid when the date is
// not a valid date, the span is longer than kMaxSpanDays or the result
// leaves the dates a DATE can hold (years 100 to 9999).
OleDateTime AdjustedDateTime(DATE date, double hours);

}  // namespace zov
