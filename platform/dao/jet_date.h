// OLE dates for the Jet translator and functions: a date is a double counting
// days since 1899-12-30, its fraction the time of day, read as positive for
// negative days (-1.25 is 1899-12-29 06:00). Times are rounded to the nearest
// second. Internal to the database layer.
#pragma once

#include <string_view>

namespace zov::dao::jet {

struct DateParts {
  int year = 1899;
  int month = 12;
  int day = 30;
  int hour = 0;
  int minute = 0;
  int second = 0;
};

// Years 100 to 9999, as OLE dates allow.
constexpr int kMinYear = 100;
constexpr int kMaxYear = 9999;

int DaysInMonth(int year, int month);

// The OLE date of valid parts; false for a part out of its range.
bool OleDateFromParts(const DateParts& parts, double* out);

// The parts of an OLE date; false outside years 100..9999 or for NaN.
bool PartsFromOleDate(double date, DateParts* out);

// DateSerial's arithmetic: months and days outside their ranges carry into
// the year and month (month 13 is January of the next year, day 0 the last
// day of the previous month). False when the result leaves the date range.
bool OleDateFromSerial(long long year, long long month, long long day, double* out);

// Reads the date and time forms Jet accepts in a #...# literal and in text
// converted to a date: "m/d/yyyy", "m-d-yyyy", "yyyy-mm-dd" (two-digit years
// 30..99 are 19xx, 00..29 20xx), each optionally followed by a time, or a
// time alone ("h:mm", "h:mm:ss", with AM/PM). A time alone is a date on day
// 0; a date alone has no fraction. False for anything else or an impossible
// date (13/45/2020).
bool ParseDateText(std::string_view text, double* out);

// The current local date and time as an OLE date.
double OleDateNowLocal();

}  // namespace zov::dao::jet
