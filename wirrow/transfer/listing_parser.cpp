// The Unix and DOS listing-line forms.
#include "wirrow/transfer/listing_parser.h"

#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <climits>

namespace zov {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Skips blanks and tabs, takes the run up to the next one; the separators
// after the token stay in `rest`.
std::string NextToken(std::string& rest) {
  size_t start = 0;
  while (start < rest.size() && IsBlank(rest[start])) ++start;
  size_t end = start;
  while (end < rest.size() && !IsBlank(rest[end])) ++end;
  std::string token = rest.substr(start, end - start);
  rest.erase(0, end);
  return token;
}

std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

int MonthNumber(const std::string& name) {
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  for (int i = 0; i < 12; ++i)
    if (strcasecmp(name.c_str(), kMonths[i]) == 0) return i + 1;
  return 0;
}

// The C library's long conversion of the leading digits, as a 32-bit long
// would hold it (out-of-range values saturate).
int64_t ConvertLong(const std::string& text) {
  long long v = strtoll(text.c_str(), nullptr, 10);
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return v;
}

// A name a caller may join to its folder: not "." or "..", no '\' or '/',
// no control character.
bool IsSafeName(const std::string& name) {
  if (name == "." || name == "..") return false;
  for (unsigned char c : name)
    if (c == '\\' || c == '/' || c < 0x20 || c == 0x7F) return false;
  return true;
}

// The DATE of a local date and time; false when it is no valid date-time.
bool MakeDate(long year, long month, long day, long hour, long minute, DATE& out) {
  if (year < 0 || year > 65535 || month < 0 || month > 65535 || day < 0 || day > 65535 || hour < 0 ||
      hour > 65535 || minute < 0 || minute > 65535)
    return false;
  SYSTEMTIME st{};
  st.wYear = static_cast<WORD>(year);
  st.wMonth = static_cast<WORD>(month);
  st.wDay = static_cast<WORD>(day);
  st.wHour = static_cast<WORD>(hour);
  st.wMinute = static_cast<WORD>(minute);
  double d = 0;
  if (!SystemTimeToVariantTime(&st, &d)) return false;
  SYSTEMTIME back{};
  if (!VariantTimeToSystemTime(d, &back)) return false;
  if (back.wYear != st.wYear || back.wMonth != st.wMonth || back.wDay != st.wDay || back.wHour != st.wHour ||
      back.wMinute != st.wMinute || back.wSecond != 0)
    return false;
  out = d;
  return true;
}

}  // namespace

ListingNow CurrentListingTime() {
  ListingNow now;
  time_t t = time(nullptr);
  struct tm local {};
  if (t == static_cast<time_t>(-1) || !localtime_r(&t, &local)) {
    now.year = -1;
    return now;
  }
  now.year = local.tm_year + 1900;
  now.month = local.tm_mon + 1;
  now.day = local.tm_mday;
  now.hour = local.tm_hour;
  now.minute = local.tm_min;
  return now;
}

bool ParseUnixListingLine(const std::string& line, ListingEntry& entry, const ListingNow* now) {
  std::string rest = line;
  std::string perms = NextToken(rest);
  NextToken(rest);  // link count
  NextToken(rest);  // owner
  std::string t4 = NextToken(rest);
  std::string t5 = NextToken(rest);
  if (t5.empty()) return false;

  int64_t size;
  std::string monthName;
  if (isdigit(static_cast<unsigned char>(t5[0]))) {
    size = ConvertLong(t5);
    monthName = NextToken(rest);
  } else {  // no group column
    size = ConvertLong(t4);
    monthName = t5;
  }
  long day = static_cast<long>(ConvertLong(NextToken(rest)));

  std::string yearOrTime = NextToken(rest);
  long year, hour = 0, minute = 0;
  bool yearFromNow = false;
  ListingNow clock;
  if (yearOrTime.size() == 5) {
    int h = 0, m = 0;
    sscanf(yearOrTime.c_str(), "%2d:%2d", &h, &m);
    hour = h;
    minute = m;
    if (!now) {
      clock = CurrentListingTime();
      now = &clock;
    }
    year = now->year;
    yearFromNow = true;
  } else {
    year = static_cast<long>(ConvertLong(yearOrTime));
  }

  std::string name = Trim(rest);
  // A link's line reads "name -> target": the entry is the link itself.
  if (!perms.empty() && tolower(static_cast<unsigned char>(perms[0])) == 'l') {
    size_t arrow = name.find(" -> ");
    if (arrow != std::string::npos) name = Trim(name.substr(0, arrow));
  }
  size_t slash = name.rfind('/');
  if (slash != std::string::npos) name = name.substr(slash + 1);
  if (!IsSafeName(name)) return false;
  entry.name = name;
  if (name.empty()) return false;

  int month = MonthNumber(monthName);
  if (month < 1 || month > 12) return false;
  DATE date;
  if (!MakeDate(year, month, day, hour, minute, date)) return false;
  if (yearFromNow) {
    // Listings show the time only for the last half year: a date more than
    // a day ahead of now (clocks and zones differ) belongs to last year.
    DATE nowDate;
    if (MakeDate(now->year, now->month, now->day, now->hour, now->minute, nowDate) && date > nowDate + 1.0 &&
        !MakeDate(year - 1, month, day, hour, minute, date))
      return false;
  }
  entry.size = size;
  entry.dateTime = date;
  entry.directory = !perms.empty() && tolower(static_cast<unsigned char>(perms[0])) == 'd';
  return true;
}

bool ParseDosListingLine(const std::string& line, ListingEntry& entry) {
  std::string rest = line;
  std::string dateToken = NextToken(rest);
  int month = 0, day = 0, year = 0, consumed = -1;
  if (sscanf(dateToken.c_str(), "%2d-%2d-%n", &month, &day, &consumed) != 2 || consumed < 0) return false;
  const char* yearText = dateToken.c_str() + consumed;
  size_t digits = strspn(yearText, "0123456789");
  if (digits == 4) {
    year = atoi(std::string(yearText, 4).c_str());  // a four-digit year stands as written
  } else {
    if (sscanf(yearText, "%2d", &year) != 1) return false;
    year += (year - 70 >= 0 && year - 70 <= 29) ? 1900 : 2000;
  }

  std::string timeToken = NextToken(rest);
  int hour = 0, minute = 0;
  char letter = 0;
  int read = sscanf(timeToken.c_str(), "%d:%d:%c", &hour, &minute, &letter);
  if (read == 3) {
    if (toupper(static_cast<unsigned char>(letter)) == 'P') hour += 12;
    if (hour == 24) hour = 0;
  } else {
    int h = 0, m = 0, end = -1;
    if (sscanf(timeToken.c_str(), "%d:%d%n", &h, &m, &end) == 2 && end >= 0) {
      const char* suffix = timeToken.c_str() + end;
      bool am = strncasecmp(suffix, "AM", 2) == 0, pm = strncasecmp(suffix, "PM", 2) == 0;
      if ((am || pm) && h >= 1 && h <= 12) {  // a 12-hour clock
        if (am && h == 12) h = 0;
        if (pm && h != 12) h += 12;
      }
      hour = h;
      minute = m;
    } else {
      hour = read >= 1 ? hour : 0;
      minute = read >= 2 ? minute : 0;
    }
  }

  std::string sizeToken = NextToken(rest);
  int64_t size = ConvertLong(sizeToken);
  std::string name = Trim(rest);
  if (!IsSafeName(name)) return false;
  entry.name = name;
  if (name.empty()) return false;

  DATE date;
  if (!MakeDate(year, month, day, hour, minute, date)) return false;
  entry.size = size;
  entry.dateTime = date;
  entry.directory = strcasecmp(sizeToken.c_str(), "<DIR>") == 0;
  return true;
}

}  // namespace zov
