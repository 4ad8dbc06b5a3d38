// OLE dates: a double counting days since 1899-12-30, the fraction being the
// time of day. For days before that the fraction still counts forward from
// midnight (-1.25 is 12/29/1899 6:00 AM), so the day is the value truncated
// toward zero and the time its absolute fractional part. Parts are rounded to
// the nearest second. Also the fixed text forms of dates.
#include <cmath>
#include <cstdio>

#include "platform/com/variant_convert.h"

namespace zov::variant_internal {

namespace {

constexpr long kSecondsPerDay = 86400;
// Day numbers of 1/1/100 and 12/31/9999, the ends of the valid range.
constexpr long kFirstDay = -657434;
constexpr long kLastDay = 2958465;

// Days since 1970-01-01 of a proleptic Gregorian date.
constexpr long DaysFromCivil(long y, long m, long d) {
  y -= m <= 2;
  const long era = (y >= 0 ? y : y - 399) / 400;
  const long yoe = y - era * 400;
  const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void CivilFromDays(long z, long* year, long* month, long* day) {
  z += 719468;
  const long era = (z >= 0 ? z : z - 146096) / 146097;
  const long doe = z - era * 146097;
  const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long mp = (5 * doy + 2) / 153;
  *day = doy - (153 * mp + 2) / 5 + 1;
  *month = mp < 10 ? mp + 3 : mp - 9;
  *year = yoe + era * 400 + (*month <= 2);
}

constexpr long kEpochDays = DaysFromCivil(1899, 12, 30);
static_assert(kEpochDays == -25569);

// Day number (days since 12/30/1899) of a calendar date.
long DayNumber(long year, long month, long day) { return DaysFromCivil(year, month, day) - kEpochDays; }

bool IsLeapYear(long y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

long DaysInMonth(long year, long month) {
  static const long kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

bool IsValidCalendarDate(long year, long month, long day) {
  return year >= 100 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && day <= DaysInMonth(year, month);
}

// The OLE date of a day number and a second of that day.
DATE MakeDate(long day_number, long second_of_day) {
  const double time = static_cast<double>(second_of_day) / kSecondsPerDay;
  return day_number >= 0 ? day_number + time : day_number - time;
}

struct DateParts {
  long day_number;     // days since 12/30/1899
  long second_of_day;  // 0..86399
  long year, month, day;
};

// Splits a date into day and second (rounded to the nearest second).
bool SplitDate(DATE date, DateParts* parts) {
  if (!IsValidDate(date)) return false;
  const double whole = std::trunc(date);
  long day_number = static_cast<long>(whole);
  long seconds = std::lround(std::fabs(date - whole) * kSecondsPerDay);
  if (seconds >= kSecondsPerDay) {  // 23:59:59.5 and later round into the next calendar day
    seconds -= kSecondsPerDay;
    day_number += 1;
  }
  if (day_number < kFirstDay || day_number > kLastDay) return false;
  parts->day_number = day_number;
  parts->second_of_day = seconds;
  CivilFromDays(day_number + kEpochDays, &parts->year, &parts->month, &parts->day);
  return true;
}

// ---- Date text reader ------------------------------------------------------------

class DateReader {
 public:
  explicit DateReader(std::u16string_view text) : text_(text) {}

  bool AtEnd() const { return pos_ == text_.size(); }
  char16_t Peek() const { return AtEnd() ? 0 : text_[pos_]; }
  bool Accept(char16_t c) {
    if (Peek() != c) return false;
    ++pos_;
    return true;
  }
  // Accepts a letter ignoring case.
  bool AcceptLetter(char16_t lower) {
    const char16_t c = Peek();
    if (c != lower && c != lower - 32) return false;
    ++pos_;
    return true;
  }
  size_t SkipBlanks() {
    const size_t start = pos_;
    while (Peek() == u' ' || Peek() == u'\t') ++pos_;
    return pos_ - start;
  }
  // 1..max_digits decimal digits; *count is how many were read.
  bool Number(int max_digits, long* value, int* count = nullptr) {
    int n = 0;
    long v = 0;
    while (n < max_digits && Peek() >= u'0' && Peek() <= u'9') {
      v = v * 10 + (Peek() - u'0');
      ++pos_;
      ++n;
    }
    if (count) *count = n;
    if (n == 0) return false;
    *value = v;
    return true;
  }
  size_t pos() const { return pos_; }
  void Reset(size_t pos) { pos_ = pos; }

 private:
  std::u16string_view text_;
  size_t pos_ = 0;
};

// "h:mm[:ss] [AM|PM]" into a second of the day.
bool ReadTime(DateReader* in, long* second_of_day) {
  long hour, minute, second = 0;
  if (!in->Number(2, &hour) || !in->Accept(u':') || !in->Number(2, &minute)) return false;
  if (in->Accept(u':') && !in->Number(2, &second)) return false;
  in->SkipBlanks();
  int meridiem = 0;  // 1 AM, 2 PM
  if (in->AcceptLetter(u'a'))
    meridiem = 1;
  else if (in->AcceptLetter(u'p'))
    meridiem = 2;
  if (meridiem != 0) {
    in->AcceptLetter(u'm');
    if (hour > 12) return false;
    if (hour == 12) hour = 0;
    if (meridiem == 2) hour += 12;
  }
  if (hour > 23 || minute > 59 || second > 59) return false;
  *second_of_day = hour * 3600 + minute * 60 + second;
  return true;
}

}  // namespace

// Below the first day's midnight the day number leaves the range; from half a
// second before the midnight after the last day, rounding does.
bool IsValidDate(double date) {
  return date > kFirstDay - 1.0 && date < kLastDay + (kSecondsPerDay - 0.5) / kSecondsPerDay;
}

HRESULT FormatDate(DATE date, std::string* out) {
  DateParts parts;
  if (!SplitDate(date, &parts)) return DISP_E_OVERFLOW;
  char date_text[32], time_text[32];
  std::snprintf(date_text, sizeof date_text, "%ld/%ld/%04ld", parts.month, parts.day, parts.year);
  const long hour = parts.second_of_day / 3600;
  const long hour12 = hour % 12 == 0 ? 12 : hour % 12;
  std::snprintf(time_text, sizeof time_text, "%ld:%02ld:%02ld %s", hour12, parts.second_of_day / 60 % 60,
                parts.second_of_day % 60, hour < 12 ? "AM" : "PM");
  if (parts.day_number == 0)
    *out = time_text;
  else if (parts.second_of_day == 0)
    *out = date_text;
  else
    *out = std::string(date_text) + " " + time_text;
  return S_OK;
}

HRESULT ParseDate(std::u16string_view text, DATE* out) {
  DateReader in(TrimBlanks(text));
  long first;
  int first_digits;
  if (!in.Number(4, &first, &first_digits)) return DISP_E_TYPEMISMATCH;

  long day_number = 0, second_of_day = 0;
  if (in.Peek() == u':') {  // a time alone
    in.Reset(0);
    if (!ReadTime(&in, &second_of_day)) return DISP_E_TYPEMISMATCH;
  } else {
    long year, month, day;
    bool iso = false;
    if (first_digits <= 2 && in.Accept(u'/')) {
      month = first;
      int year_digits;
      if (!in.Number(2, &day) || !in.Accept(u'/') || !in.Number(4, &year, &year_digits)) return DISP_E_TYPEMISMATCH;
      if (year_digits <= 2) year += year < 30 ? 2000 : 1900;
    } else if (first_digits == 4 && in.Accept(u'-')) {
      iso = true;
      year = first;
      if (!in.Number(2, &month) || !in.Accept(u'-') || !in.Number(2, &day)) return DISP_E_TYPEMISMATCH;
    } else {
      return DISP_E_TYPEMISMATCH;
    }
    if (!IsValidCalendarDate(year, month, day)) return DISP_E_TYPEMISMATCH;
    day_number = DayNumber(year, month, day);
    if (!in.AtEnd()) {
      const bool separated = in.SkipBlanks() > 0 || (iso && in.AcceptLetter(u't'));
      if (!separated || !ReadTime(&in, &second_of_day)) return DISP_E_TYPEMISMATCH;
    }
  }
  in.SkipBlanks();
  if (!in.AtEnd()) return DISP_E_TYPEMISMATCH;
  *out = MakeDate(day_number, second_of_day);
  return S_OK;
}

}  // namespace zov::variant_internal

extern "C" INT SystemTimeToVariantTime(const SYSTEMTIME* st, DOUBLE* pvtime) {
  using namespace zov::variant_internal;
  if (!st || !pvtime) return FALSE;
  if (!IsValidCalendarDate(st->wYear, st->wMonth, st->wDay) || st->wHour > 23 || st->wMinute > 59 ||
      st->wSecond > 59)
    return FALSE;
  // Milliseconds are not part of an OLE date's resolution.
  *pvtime = MakeDate(DayNumber(st->wYear, st->wMonth, st->wDay), st->wHour * 3600L + st->wMinute * 60L + st->wSecond);
  return TRUE;
}

extern "C" INT VariantTimeToSystemTime(DOUBLE vtime, SYSTEMTIME* st) {
  using namespace zov::variant_internal;
  if (!st) return FALSE;
  DateParts parts;
  if (!SplitDate(vtime, &parts)) return FALSE;
  st->wYear = static_cast<WORD>(parts.year);
  st->wMonth = static_cast<WORD>(parts.month);
  st->wDay = static_cast<WORD>(parts.day);
  // 12/30/1899 was a Saturday (6); Sunday is 0.
  st->wDayOfWeek = static_cast<WORD>(((parts.day_number % 7) + 7 + 6) % 7);
  st->wHour = static_cast<WORD>(parts.second_of_day / 3600);
  st->wMinute = static_cast<WORD>(parts.second_of_day / 60 % 60);
  st->wSecond = static_cast<WORD>(parts.second_of_day % 60);
  st->wMilliseconds = 0;
  return TRUE;
}
