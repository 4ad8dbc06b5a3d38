// The date functions of zovscript. Dates are OLE dates (days since
// 12/30/1899, the fraction the time of day, counted forward from midnight
// also before that day); arithmetic is done on whole seconds from the start
// of 12/30/1899, so that 12/29/1899 6:00 AM (-1.25) is -64800. Texts are the
// runtime's fixed United States English forms; years 100..9999 only.
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/zovscript/builtin_functions.h"
#include "tools/zovscript/script_error.h"
#include "tools/zovscript/values.h"

namespace zovscript {

namespace {

constexpr int64_t kSecondsPerDay = 86400;

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
constexpr int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int64_t* y, int64_t* m, int64_t* d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  *d = doy - (153 * mp + 2) / 5 + 1;
  *m = mp < 10 ? mp + 3 : mp - 9;
  *y = yoe + era * 400 + (*m <= 2);
}

constexpr int64_t kEpochDays = DaysFromCivil(1899, 12, 30);
constexpr int64_t kFirstDay = DaysFromCivil(100, 1, 1) - kEpochDays;
constexpr int64_t kLastDay = DaysFromCivil(9999, 12, 31) - kEpochDays;

int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

struct Parts {
  int64_t day;  // days since 12/30/1899
  int64_t year, month, mday, hour, minute, second;
  int weekday;  // 1 = Sunday
};

int64_t SecondsOf(DATE date) {
  const double whole = std::trunc(date);
  return static_cast<int64_t>(whole) * kSecondsPerDay + std::llround(std::fabs(date - whole) * kSecondsPerDay);
}

DATE DateOfSeconds(int64_t seconds) {
  const int64_t day = FloorDiv(seconds, kSecondsPerDay);
  if (day < kFirstDay || day > kLastDay) throw ScriptError(kErrInvalidCall);
  const double time = static_cast<double>(seconds - day * kSecondsPerDay) / kSecondsPerDay;
  return day >= 0 ? day + time : day - time;
}

Parts PartsOf(int64_t seconds) {
  Parts p;
  p.day = FloorDiv(seconds, kSecondsPerDay);
  int64_t in_day = seconds - p.day * kSecondsPerDay;
  CivilFromDays(p.day + kEpochDays, &p.year, &p.month, &p.mday);
  p.hour = in_day / 3600;
  p.minute = in_day / 60 % 60;
  p.second = in_day % 60;
  p.weekday = static_cast<int>(((p.day % 7) + 7 + 6) % 7) + 1;  // 12/30/1899 was a Saturday
  return p;
}

// A date argument: a date, a number of days or a text the runtime reads as
// a date. Null is left to the caller.
int64_t DateArg(const zov::Variant& v) {
  zov::Variant date = Convert(*v.Get(), VT_DATE);
  if (!std::isfinite(date.Get()->date)) throw ScriptError(kErrInvalidCall);
  int64_t seconds = SecondsOf(date.Get()->date);
  DateOfSeconds(seconds);  // in range
  return seconds;
}

// The seconds of a calendar date whose month and day may lie outside their
// ranges (month 13 is January of the next year, day 0 the last of the month
// before), as DateSerial and DateAdd count.
int64_t SerialSeconds(int64_t year, int64_t month, int64_t day) {
  const int64_t months = year * 12 + (month - 1);
  const int64_t y = FloorDiv(months, 12);
  const int64_t m = months - y * 12 + 1;
  if (y < 100 || y > 9999) throw ScriptError(kErrInvalidCall);
  return (DaysFromCivil(y, m, 1) - kEpochDays + (day - 1)) * kSecondsPerDay;
}

int64_t DaysInMonth(int64_t year, int64_t month) {
  return DaysFromCivil(year + (month == 12), month % 12 + 1, 1) - DaysFromCivil(year, month, 1);
}

zov::Variant DateValueOf(int64_t seconds) { return zov::Variant::FromDate(DateOfSeconds(seconds)); }

zov::Variant ShortValue(int64_t value) { return zov::Variant::FromShort(static_cast<SHORT>(value)); }

DATE Now(const BuiltinContext& c) { return c.now && *c.now ? (*c.now)() : LocalNow(); }

// The interval names of DateAdd and DateDiff.
enum class Interval { kYear, kQuarter, kMonth, kDay, kWeekday, kWeek, kHour, kMinute, kSecond };

Interval IntervalArg(const zov::Variant& v) {
  struct Name {
    const char16_t* text;
    Interval interval;
  };
  static constexpr Name kNames[] = {{u"yyyy", Interval::kYear},   {u"q", Interval::kQuarter}, {u"m", Interval::kMonth},
                                    {u"y", Interval::kDay},       {u"d", Interval::kDay},     {u"w", Interval::kWeekday},
                                    {u"ww", Interval::kWeek},     {u"h", Interval::kHour},    {u"n", Interval::kMinute},
                                    {u"s", Interval::kSecond}};
  std::u16string text = Text(*v.Get());
  for (char16_t& c : text)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
  for (const Name& n : kNames)
    if (text == n.text) return n.interval;
  throw ScriptError(kErrInvalidCall);
}

// vbSunday (1) .. vbSaturday (7); vbUseSystemDayOfWeek (0) is Sunday here.
int FirstDayArg(const builtin::Args& a, size_t i) {
  LONG first = builtin::LongArg(a, i, 1);
  if (first < 0 || first > 7) throw ScriptError(kErrInvalidCall);
  return first == 0 ? 1 : static_cast<int>(first);
}

std::string TwoDigits(int64_t n) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d", static_cast<int>(n));
  return buf;
}

}  // namespace

DATE LocalNow() {
  if (const char* fixed = std::getenv(kNowVariable); fixed && *fixed) {
    zov::Variant text = zov::Variant::FromString(std::string_view(fixed));
    zov::Variant date;
    if (FAILED(VariantChangeType(date.Get(), text.Get(), 0, VT_DATE)))
      throw ScriptError(kErrInvalidCall, std::string(kNowVariable) + " is not a date: " + fixed);
    return date.Get()->date;
  }
  // The system clock to the whole second, in the zone the C library reads
  // (TZ, else the system's), as the servers' own clock reads it.
  const time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  tzset();
  struct tm local {};
  localtime_r(&now, &local);
  const int64_t days = DaysFromCivil(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) - kEpochDays;
  return DateOfSeconds(days * kSecondsPerDay + local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec);
}

namespace builtin {

zov::Variant Now(Args&, const BuiltinContext& c) { return zov::Variant::FromDate(zovscript::Now(c)); }

zov::Variant Date(Args&, const BuiltinContext& c) {
  return DateValueOf(PartsOf(SecondsOf(zovscript::Now(c))).day * kSecondsPerDay);
}

zov::Variant Time(Args&, const BuiltinContext& c) {
  int64_t seconds = SecondsOf(zovscript::Now(c));
  return DateValueOf(seconds - PartsOf(seconds).day * kSecondsPerDay);
}

zov::Variant Year(Args& a, const BuiltinContext&) {
  return IsNull(a[0]) ? zov::Variant::Null() : ShortValue(PartsOf(DateArg(a[0])).year);
}
zov::Variant Month(Args& a, const BuiltinContext&) {
  return IsNull(a[0]) ? zov::Variant::Null() : ShortValue(PartsOf(DateArg(a[0])).month);
}
zov::Variant Day(Args& a, const BuiltinContext&) {
  return IsNull(a[0]) ? zov::Variant::Null() : ShortValue(PartsOf(DateArg(a[0])).mday);
}
zov::Variant Hour(Args& a, const BuiltinContext&) {
  return IsNull(a[0]) ? zov::Variant::Null() : ShortValue(PartsOf(DateArg(a[0])).hour);
}
zov::Variant Minute(Args& a, const BuiltinContext&) {
  return IsNull(a[0]) ? zov::Variant::Null() : ShortValue(PartsOf(DateArg(a[0])).minute);
}
zov::Variant Second(Args& a, const BuiltinContext&) {
  return IsNull(a[0]) ? zov::Variant::Null() : ShortValue(PartsOf(DateArg(a[0])).second);
}

// Weekday(date[, firstdayofweek]): 1 for the first day of the week.
zov::Variant Weekday(Args& a, const BuiltinContext&) {
  int first = FirstDayArg(a, 1);
  if (IsNull(a[0])) return zov::Variant::Null();
  int weekday = PartsOf(DateArg(a[0])).weekday;
  return ShortValue((weekday - first + 7) % 7 + 1);
}

// DateAdd(interval, number, date). Adding months keeps the day, or takes the
// month's last day when it has fewer.
zov::Variant DateAdd(Args& a, const BuiltinContext&) {
  Interval interval = IntervalArg(a[0]);
  if (IsNull(a[1]) || IsNull(a[2])) throw ScriptError(kErrInvalidUseOfNull);
  int64_t n = ToLong(*a[1].Get());
  int64_t seconds = DateArg(a[2]);
  Parts p = PartsOf(seconds);
  const int64_t in_day = seconds - p.day * kSecondsPerDay;
  switch (interval) {
    case Interval::kYear:
    case Interval::kQuarter:
    case Interval::kMonth: {
      int64_t months = interval == Interval::kYear ? n * 12 : interval == Interval::kQuarter ? n * 3 : n;
      int64_t total = p.year * 12 + (p.month - 1) + months;
      int64_t y = FloorDiv(total, 12), m = total - y * 12 + 1;
      if (y < 100 || y > 9999) throw ScriptError(kErrInvalidCall);
      int64_t d = std::min(p.mday, DaysInMonth(y, m));
      return DateValueOf(SerialSeconds(y, m, d) + in_day);
    }
    case Interval::kDay:
    case Interval::kWeekday: return DateValueOf(seconds + n * kSecondsPerDay);
    case Interval::kWeek: return DateValueOf(seconds + n * 7 * kSecondsPerDay);
    case Interval::kHour: return DateValueOf(seconds + n * 3600);
    case Interval::kMinute: return DateValueOf(seconds + n * 60);
    case Interval::kSecond: return DateValueOf(seconds + n);
  }
  throw ScriptError(kErrInvalidCall);
}

// DateDiff(interval, date1, date2[, firstdayofweek[, firstweekofyear]]): how
// many boundaries of the interval lie between the two dates (negative when
// date2 is earlier); "w" counts whole weeks, "ww" the first days of weeks.
zov::Variant DateDiff(Args& a, const BuiltinContext&) {
  Interval interval = IntervalArg(a[0]);
  int first = FirstDayArg(a, 3);
  if (Given(a, 4)) {
    LONG week = ToLong(*a[4].Get());
    if (week < 0 || week > 3) throw ScriptError(kErrInvalidCall);
  }
  if (IsNull(a[1]) || IsNull(a[2])) return zov::Variant::Null();
  int64_t s1 = DateArg(a[1]), s2 = DateArg(a[2]);
  Parts p1 = PartsOf(s1), p2 = PartsOf(s2);
  int64_t diff = 0;
  switch (interval) {
    case Interval::kYear: diff = p2.year - p1.year; break;
    case Interval::kQuarter: diff = (p2.year * 4 + (p2.month - 1) / 3) - (p1.year * 4 + (p1.month - 1) / 3); break;
    case Interval::kMonth: diff = (p2.year * 12 + p2.month) - (p1.year * 12 + p1.month); break;
    case Interval::kDay: diff = p2.day - p1.day; break;
    case Interval::kWeekday: diff = (p2.day - p1.day) / 7; break;
    case Interval::kWeek: {
      // Day 0 (a Saturday) is weekday 7; weeks start on `first`.
      const int64_t shift = (7 - first + 7) % 7;
      diff = FloorDiv(p2.day + shift, 7) - FloorDiv(p1.day + shift, 7);
      break;
    }
    case Interval::kHour: diff = FloorDiv(s2, 3600) - FloorDiv(s1, 3600); break;
    case Interval::kMinute: diff = FloorDiv(s2, 60) - FloorDiv(s1, 60); break;
    case Interval::kSecond: diff = s2 - s1; break;
  }
  if (diff < INT32_MIN || diff > INT32_MAX) throw ScriptError(kErrOverflow);
  return zov::Variant::FromLong(static_cast<LONG>(diff));
}

// DateSerial(year, month, day); years 0..29 are 2000..2029 and 30..99 are
// 1930..1999, as the runtime reads two-digit years in dates.
zov::Variant DateSerial(Args& a, const BuiltinContext&) {
  if (IsNull(a[0]) || IsNull(a[1]) || IsNull(a[2])) return zov::Variant::Null();
  int64_t y = ToLong(*a[0].Get()), m = ToLong(*a[1].Get()), d = ToLong(*a[2].Get());
  if (y >= 0 && y < 100) y += y < 30 ? 2000 : 1900;
  return DateValueOf(SerialSeconds(y, m, d));
}

zov::Variant DateValue(Args& a, const BuiltinContext&) {
  if (IsNull(a[0])) return zov::Variant::Null();
  return DateValueOf(PartsOf(DateArg(a[0])).day * kSecondsPerDay);
}

// IsDate(value): a date, or a text that reads as one; numbers are not dates.
zov::Variant IsDate(Args& a, const BuiltinContext&) {
  zov::Variant v = Scalar(a[0]);
  if (v.Type() == VT_DATE) return zov::Variant::FromBool(true);
  if (v.Type() != VT_BSTR) return zov::Variant::FromBool(false);
  zov::Variant date;
  return zov::Variant::FromBool(SUCCEEDED(VariantChangeType(date.Get(), v.Get(), 0, VT_DATE)));
}

// FormatDateTime(date[, format]): vbGeneralDate (0) as CStr writes it,
// vbLongDate (1) "Thursday, January 2, 2003", vbShortDate (2) "1/2/2003",
// vbLongTime (3) "4:05:06 PM", vbShortTime (4) "16:05".
zov::Variant FormatDateTime(Args& a, const BuiltinContext&) {
  static constexpr const char* kDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
  static constexpr const char* kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                            "July",    "August",   "September", "October", "November", "December"};
  LONG format = LongArg(a, 1, 0);
  if (format < 0 || format > 4) throw ScriptError(kErrInvalidCall);
  int64_t seconds = DateArg(a[0]);
  Parts p = PartsOf(seconds);
  std::string text;
  switch (format) {
    case 0: return Convert(*DateValueOf(seconds).Get(), VT_BSTR);
    case 1:
      text = std::string(kDays[p.weekday - 1]) + ", " + kMonths[p.month - 1] + " " + std::to_string(p.mday) + ", " +
             std::to_string(p.year);
      break;
    case 2: {
      char buf[32];
      std::snprintf(buf, sizeof buf, "%d/%d/%04d", static_cast<int>(p.month), static_cast<int>(p.mday),
                    static_cast<int>(p.year));
      text = buf;
      break;
    }
    case 3:
      text = std::to_string(p.hour % 12 == 0 ? 12 : p.hour % 12) + ":" + TwoDigits(p.minute) + ":" +
             TwoDigits(p.second) + (p.hour < 12 ? " AM" : " PM");
      break;
    case 4: text = TwoDigits(p.hour) + ":" + TwoDigits(p.minute); break;
  }
  return zov::Variant::FromString(std::string_view(text));
}

}  // namespace builtin
}  // namespace zovscript
