// OLE date arithmetic and the date text forms of Jet literals.
#include "platform/dao/jet_date.h"

#include <cctype>
#include <cmath>
#include <ctime>
#include <string>

namespace zov::dao::jet {

namespace {

// Days from 1970-01-01 of a proleptic Gregorian date (H. Hinnant's method).
long long DaysFromCivil(long long y, unsigned m, unsigned d) {
  y -= m <= 2;
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long long>(doe) - 719468;
}

void CivilFromDays(long long z, int* y, int* m, int* d) {
  z += 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long long yy = static_cast<long long>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  *d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  *m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  *y = static_cast<int>(yy + (*m <= 2));
}

// 1899-12-30 counted from 1970-01-01.
constexpr long long kOleEpoch = -25569;

double Compose(long long dayNumber, int secondsOfDay) {
  double fraction = secondsOfDay / 86400.0;
  // Negative days keep a positive time: the fraction moves away from zero.
  return dayNumber < 0 ? static_cast<double>(dayNumber) - fraction : static_cast<double>(dayNumber) + fraction;
}

bool YearInRange(long long y) { return y >= kMinYear && y <= kMaxYear; }

// A tiny cursor over date text.
struct Cursor {
  std::string_view s;
  size_t i = 0;
  void SkipBlanks() {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  }
  bool AtEnd() const { return i >= s.size(); }
  char Peek() const { return i < s.size() ? s[i] : '\0'; }
  // Up to 9 digits; the count read goes to *digits.
  bool Number(long long* v, int* digits) {
    size_t start = i;
    long long n = 0;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])) && i - start < 9) n = n * 10 + (s[i++] - '0');
    if (i == start || (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])))) return false;
    *v = n;
    if (digits) *digits = static_cast<int>(i - start);
    return true;
  }
};

// "h:mm[:ss] [AM|PM|A|P]" from the cursor; seconds of the day.
bool ParseTime(Cursor* c, int* seconds) {
  long long h, mi, sec = 0;
  if (!c->Number(&h, nullptr) || c->Peek() != ':') return false;
  ++c->i;
  if (!c->Number(&mi, nullptr)) return false;
  if (c->Peek() == ':') {
    ++c->i;
    if (!c->Number(&sec, nullptr)) return false;
  }
  c->SkipBlanks();
  if (!c->AtEnd()) {
    std::string rest;
    for (size_t k = c->i; k < c->s.size(); ++k)
      rest.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c->s[k]))));
    while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t')) rest.pop_back();
    bool pm;
    if (rest == "AM" || rest == "A")
      pm = false;
    else if (rest == "PM" || rest == "P")
      pm = true;
    else
      return false;
    if (h < 0 || h > 12) return false;
    if (h == 12) h = 0;
    if (pm) h += 12;
    c->i = c->s.size();
  }
  if (h > 23 || mi > 59 || sec > 59) return false;
  *seconds = static_cast<int>(h * 3600 + mi * 60 + sec);
  return true;
}

}  // namespace

int DaysInMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  if (month == 2 && ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0)) return 29;
  return kDays[month - 1];
}

bool OleDateFromParts(const DateParts& p, double* out) {
  if (!YearInRange(p.year) || p.month < 1 || p.month > 12 || p.day < 1 || p.day > DaysInMonth(p.year, p.month))
    return false;
  if (p.hour < 0 || p.hour > 23 || p.minute < 0 || p.minute > 59 || p.second < 0 || p.second > 59) return false;
  long long days = DaysFromCivil(p.year, static_cast<unsigned>(p.month), static_cast<unsigned>(p.day)) - kOleEpoch;
  *out = Compose(days, p.hour * 3600 + p.minute * 60 + p.second);
  return true;
}

bool PartsFromOleDate(double date, DateParts* out) {
  if (std::isnan(date) || date < -657435.0 || date >= 2958466.0) return false;
  double whole = std::trunc(date);
  double fraction = std::fabs(date - whole);
  long long days = static_cast<long long>(whole);
  long long seconds = std::llround(fraction * 86400.0);
  if (seconds >= 86400) {
    seconds -= 86400;
    days += 1;
  }
  int y, m, d;
  CivilFromDays(days + kOleEpoch, &y, &m, &d);
  if (!YearInRange(y)) return false;
  out->year = y;
  out->month = m;
  out->day = d;
  out->hour = static_cast<int>(seconds / 3600);
  out->minute = static_cast<int>(seconds / 60 % 60);
  out->second = static_cast<int>(seconds % 60);
  return true;
}

bool OleDateFromSerial(long long year, long long month, long long day, double* out) {
  // Keep the arithmetic far from overflow; anything this large is out of range anyway.
  if (std::llabs(year) > 1000000 || std::llabs(month) > 12000000 || std::llabs(day) > 400000000) return false;
  long long m0 = month - 1;
  long long y = year + (m0 >= 0 ? m0 / 12 : -((11 - m0) / 12));
  long long m = m0 - (y - year) * 12 + 1;
  long long days = DaysFromCivil(y, static_cast<unsigned>(m), 1) - kOleEpoch + (day - 1);
  int cy, cm, cd;
  CivilFromDays(days + kOleEpoch, &cy, &cm, &cd);
  if (!YearInRange(cy)) return false;
  *out = static_cast<double>(days);
  return true;
}

bool ParseDateText(std::string_view text, double* out) {
  Cursor c{text};
  c.SkipBlanks();
  size_t start = c.i;
  long long n1;
  int d1;
  if (!c.Number(&n1, &d1)) return false;
  if (c.Peek() == ':') {  // a time alone
    c.i = start;
    int seconds;
    if (!ParseTime(&c, &seconds)) return false;
    c.SkipBlanks();
    if (!c.AtEnd()) return false;
    *out = Compose(0, seconds);
    return true;
  }
  char sep = c.Peek();
  if (sep != '/' && sep != '-' && sep != '.') return false;
  ++c.i;
  long long n2, n3;
  int d3;
  if (!c.Number(&n2, nullptr) || c.Peek() != sep) return false;
  ++c.i;
  if (!c.Number(&n3, &d3)) return false;
  DateParts p;
  if (d1 == 4) {  // yyyy-mm-dd
    p.year = static_cast<int>(n1);
    p.month = static_cast<int>(n2);
    p.day = static_cast<int>(n3);
  } else {
    if (d3 > 4) return false;
    long long y = n3;
    if (d3 <= 2) y += y < 30 ? 2000 : 1900;
    p.month = static_cast<int>(n1);
    p.day = static_cast<int>(n2);
    p.year = static_cast<int>(y);
  }
  int seconds = 0;
  if (!c.AtEnd()) {
    if (c.Peek() != ' ' && c.Peek() != '\t') return false;
    c.SkipBlanks();
    if (!c.AtEnd() && !ParseTime(&c, &seconds)) return false;
  }
  c.SkipBlanks();
  if (!c.AtEnd()) return false;
  p.hour = seconds / 3600;
  p.minute = seconds / 60 % 60;
  p.second = seconds % 60;
  return OleDateFromParts(p, out);
}

double OleDateNowLocal() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  DateParts p{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec > 59 ? 59 : tm.tm_sec};
  double v = 0;
  OleDateFromParts(p, &v);
  return v;
}

}  // namespace zov::dao::jet
