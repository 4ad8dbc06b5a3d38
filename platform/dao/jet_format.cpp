// Jet's Format: numeric and date format texts, and the named formats.
#include "platform/dao/jet_format.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/dao/jet_date.h"
#include "platform/dao/jet_text.h"

namespace zov::dao::jet {

namespace {

constexpr const char* kMonthNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                                         "July",    "August",   "September", "October", "November", "December"};
constexpr const char* kDayNames[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

std::string Lower(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return r;
}

// ---- numbers -------------------------------------------------------------------

// The decimal digits of |v| rounded half away from zero to `decimals`
// places, from its 15 significant digits (so 2.675 rounds to 2.68 as the
// written number suggests). intPart has no leading zeros ("" for zero).
void DecimalDigits(double v, int decimals, std::string* intPart, std::string* fracPart) {
  intPart->clear();
  fracPart->assign(static_cast<size_t>(decimals), '0');
  v = std::fabs(v);
  if (v == 0 || !std::isfinite(v)) return;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.14e", v);
  std::string digits;
  for (const char* p = buf; *p && *p != 'e'; ++p)
    if (std::isdigit(static_cast<unsigned char>(*p))) digits.push_back(*p);
  int exp = std::atoi(std::strchr(buf, 'e') + 1);
  int pointAt = exp + 1;  // digits before the decimal point
  int keep = pointAt + decimals;
  if (keep < 0) return;
  if (keep < static_cast<int>(digits.size())) {
    bool up = digits[static_cast<size_t>(keep)] >= '5';
    digits.resize(static_cast<size_t>(keep));
    if (up) {
      int k = keep - 1;
      while (k >= 0 && digits[static_cast<size_t>(k)] == '9') digits[static_cast<size_t>(k--)] = '0';
      if (k >= 0) {
        ++digits[static_cast<size_t>(k)];
      } else {
        digits.insert(digits.begin(), '1');
        ++pointAt;
      }
    }
  }
  // Place the point: pad with zeros on either side as needed.
  if (pointAt <= 0) {
    std::string frac(static_cast<size_t>(-pointAt), '0');
    frac += digits;
    frac.resize(static_cast<size_t>(decimals), '0');
    *fracPart = frac;
    return;
  }
  if (static_cast<int>(digits.size()) < pointAt) digits.append(static_cast<size_t>(pointAt) - digits.size(), '0');
  *intPart = digits.substr(0, static_cast<size_t>(pointAt));
  std::string frac = digits.substr(static_cast<size_t>(pointAt));
  frac.resize(static_cast<size_t>(decimals), '0');
  *fracPart = frac;
  size_t nz = intPart->find_first_not_of('0');
  *intPart = nz == std::string::npos ? "" : intPart->substr(nz);
}

// One section of a numeric format, e.g. "#,##0.00" or "0.0%".
std::string FormatNumberSection(double v, std::string_view f) {
  // Measure the section.
  int intZeros = 0, intPlaces = 0, fracZeros = 0, fracPlaces = 0, expZeros = 0;
  bool seenPoint = false, thousands = false, percent = false, scientific = false;
  bool expSign = false;
  for (size_t i = 0; i < f.size(); ++i) {
    char c = f[i];
    if (c == '"') {
      size_t close = f.find('"', i + 1);
      i = close == std::string_view::npos ? f.size() : close;
      continue;
    }
    if (c == '\\') {
      ++i;
      continue;
    }
    if ((c == 'E' || c == 'e') && i + 1 < f.size() && (f[i + 1] == '+' || f[i + 1] == '-') && !scientific) {
      scientific = true;
      expSign = f[i + 1] == '+';
      ++i;
      continue;
    }
    if (scientific) {
      if (c == '0' || c == '#') ++expZeros;
      continue;
    }
    if (c == '0' || c == '#') {
      if (seenPoint) {
        ++fracPlaces;
        if (c == '0') fracZeros = fracPlaces;
      } else {
        ++intPlaces;
        if (c == '0' || intZeros > 0) ++intZeros;
      }
    } else if (c == '.' && !seenPoint) {
      seenPoint = true;
    } else if (c == ',' && !seenPoint && intPlaces > 0) {
      thousands = true;
    } else if (c == '%') {
      percent = true;
    }
  }
  if (percent) v *= 100;
  int exponent = 0;
  if (scientific && v != 0 && std::isfinite(v)) {
    exponent = static_cast<int>(std::floor(std::log10(std::fabs(v))));
    int lead = intPlaces > 0 ? intPlaces : 1;
    exponent -= lead - 1;
    v /= std::pow(10.0, exponent);
    // Rounding can carry into another digit: 9.995 at two places is 10.00.
    std::string ip, fp;
    DecimalDigits(v, fracPlaces, &ip, &fp);
    if (static_cast<int>(ip.size()) > lead) {
      v /= 10;
      ++exponent;
    }
  }
  std::string intDigits, fracDigits;
  DecimalDigits(v, fracPlaces, &intDigits, &fracDigits);
  // Optional decimals (#) drop their trailing zeros.
  while (static_cast<int>(fracDigits.size()) > fracZeros && !fracDigits.empty() && fracDigits.back() == '0')
    fracDigits.pop_back();
  if (static_cast<int>(intDigits.size()) < intZeros)
    intDigits.insert(0, static_cast<size_t>(intZeros) - intDigits.size(), '0');
  if (thousands && intDigits.size() > 3) {
    std::string grouped;
    size_t lead = intDigits.size() % 3;
    for (size_t i = 0; i < intDigits.size(); ++i) {
      if (i > 0 && (i - lead) % 3 == 0 && i >= lead) grouped += ',';
      grouped += intDigits[i];
    }
    intDigits = grouped;
  }
  // Write the section, placing the digits at their placeholders.
  std::string out;
  bool intWritten = false, pointPassed = false, expWritten = false;
  size_t fracIndex = 0;
  for (size_t i = 0; i < f.size(); ++i) {
    char c = f[i];
    if (c == '"') {
      size_t close = f.find('"', i + 1);
      size_t end = close == std::string_view::npos ? f.size() : close;
      out.append(f.substr(i + 1, end - i - 1));
      i = end;
      continue;
    }
    if (c == '\\') {
      if (i + 1 < f.size()) out += f[++i];
      continue;
    }
    if (scientific && !expWritten && (c == 'E' || c == 'e') && i + 1 < f.size() &&
        (f[i + 1] == '+' || f[i + 1] == '-')) {
      ++i;
      std::string e = std::to_string(std::abs(exponent));
      if (static_cast<int>(e.size()) < expZeros) e.insert(0, static_cast<size_t>(expZeros) - e.size(), '0');
      out += c;
      if (exponent < 0)
        out += '-';
      else if (expSign)
        out += '+';
      out += e;
      expWritten = true;
      while (i + 1 < f.size() && (f[i + 1] == '0' || f[i + 1] == '#')) ++i;
      continue;
    }
    if (c == '0' || c == '#') {
      if (!pointPassed) {
        if (!intWritten) {
          out += intDigits;
          intWritten = true;
        }
      } else if (fracIndex < fracDigits.size()) {
        out += fracDigits[fracIndex++];
      }
      continue;
    }
    if (c == ',' && !pointPassed) continue;
    if (c == '.' && !pointPassed) {
      if (!intWritten) {
        out += intDigits;
        intWritten = true;
      }
      pointPassed = true;
      out += '.';
      continue;
    }
    out += c;
  }
  return out;
}

std::vector<std::string_view> SplitSections(std::string_view f) {
  std::vector<std::string_view> sections;
  size_t start = 0;
  bool quoted = false;
  for (size_t i = 0; i < f.size(); ++i) {
    if (f[i] == '"')
      quoted = !quoted;
    else if (f[i] == '\\' && !quoted)
      ++i;
    else if (f[i] == ';' && !quoted) {
      sections.push_back(f.substr(start, i - start));
      start = i + 1;
    }
  }
  sections.push_back(f.substr(start));
  return sections;
}

std::string FormatNumber(double v, std::string_view format) {
  std::vector<std::string_view> sections = SplitSections(format);
  if (v == 0 && sections.size() >= 3 && !sections[2].empty()) return FormatNumberSection(0, sections[2]);
  if (v < 0 && sections.size() >= 2 && !sections[1].empty()) return FormatNumberSection(-v, sections[1]);
  std::string body = FormatNumberSection(v, sections[0]);
  if (v < 0) {
    // A negative number that rounds to zero digits still shows its sign.
    return "-" + body;
  }
  return body;
}

// ---- dates -------------------------------------------------------------------

enum class DateTok {
  kLiteral,
  kDay,
  kDay2,
  kDayAbbr,
  kDayName,
  kShortDate,
  kLongDate,
  kMonth,
  kMonth2,
  kMonthAbbr,
  kMonthName,
  kMinute,
  kMinute2,
  kYear2,
  kYear4,
  kDayOfYear,
  kHour,
  kHour2,
  kSecond,
  kSecond2,
  kAmPmUpper,
  kAmPmLower,
  kAPUpper,
  kAPLower,
  kWeekday,
  kWeekOfYear,
  kQuarter,
  kGeneral,
  kLongTime,
};

struct DateToken {
  DateTok kind;
  std::string literal;
};

bool StartsWithNoCase(std::string_view s, size_t i, std::string_view what) {
  if (s.size() - i < what.size()) return false;
  for (size_t k = 0; k < what.size(); ++k)
    if (std::tolower(static_cast<unsigned char>(s[i + k])) != what[k]) return false;
  return true;
}

std::vector<DateToken> TokenizeDateFormat(std::string_view f) {
  std::vector<DateToken> toks;
  for (size_t i = 0; i < f.size();) {
    char c = f[i];
    if (c == '"') {
      size_t close = f.find('"', i + 1);
      size_t end = close == std::string_view::npos ? f.size() : close;
      toks.push_back({DateTok::kLiteral, std::string(f.substr(i + 1, end - i - 1))});
      i = end + 1;
      continue;
    }
    if (c == '\\') {
      if (i + 1 < f.size()) toks.push_back({DateTok::kLiteral, std::string(1, f[i + 1])});
      i += 2;
      continue;
    }
    if (StartsWithNoCase(f, i, "am/pm")) {
      toks.push_back({f[i] == 'a' ? DateTok::kAmPmLower : DateTok::kAmPmUpper, {}});
      i += 5;
      continue;
    }
    if (StartsWithNoCase(f, i, "a/p")) {
      toks.push_back({f[i] == 'a' ? DateTok::kAPLower : DateTok::kAPUpper, {}});
      i += 3;
      continue;
    }
    char lc = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (std::strchr("dmyhnswtqc", lc) == nullptr || lc == '\0') {
      toks.push_back({DateTok::kLiteral, std::string(1, c)});
      ++i;
      continue;
    }
    // A run of one letter is measured once and read in groups from its
    // left ("dddddddd" is "dddddd" then "dd"), so a long run costs its
    // length, not its length squared.
    size_t run = 1;
    while (i + run < f.size() && std::tolower(static_cast<unsigned char>(f[i + run])) == lc) ++run;
    while (run > 0) {
      DateTok kind = DateTok::kLiteral;
      size_t used = 1;
      switch (lc) {
        case 'd': {
          static constexpr DateTok kDays[] = {DateTok::kDay,     DateTok::kDay2,      DateTok::kDayAbbr,
                                              DateTok::kDayName, DateTok::kShortDate, DateTok::kLongDate};
          used = run > 6 ? 6 : run;
          kind = kDays[used - 1];
          break;
        }
        case 'm': {
          static constexpr DateTok kMonths[] = {DateTok::kMonth, DateTok::kMonth2, DateTok::kMonthAbbr,
                                                DateTok::kMonthName};
          used = run > 4 ? 4 : run;
          kind = kMonths[used - 1];
          break;
        }
        case 'y':
          used = run >= 4 ? 4 : run >= 2 ? 2 : 1;
          kind = used == 4 ? DateTok::kYear4 : used == 2 ? DateTok::kYear2 : DateTok::kDayOfYear;
          break;
        case 'h':
        case 'n':
        case 's':
        case 'w':
          used = run > 2 ? 2 : run;
          if (lc == 'h') kind = used == 1 ? DateTok::kHour : DateTok::kHour2;
          if (lc == 'n') kind = used == 1 ? DateTok::kMinute : DateTok::kMinute2;
          if (lc == 's') kind = used == 1 ? DateTok::kSecond : DateTok::kSecond2;
          if (lc == 'w') kind = used == 1 ? DateTok::kWeekday : DateTok::kWeekOfYear;
          break;
        case 'q':
          kind = DateTok::kQuarter;
          break;
        case 'c':
          kind = DateTok::kGeneral;
          break;
        case 't':
          if (run >= 5) {
            kind = DateTok::kLongTime;
            used = 5;
          }
          break;
        default:
          break;
      }
      if (kind == DateTok::kLiteral)
        toks.push_back({DateTok::kLiteral, std::string(1, f[i])});
      else
        toks.push_back({kind, {}});
      i += used;
      run -= used;
    }
  }
  // m and mm right after an hour, or right before seconds, are minutes.
  for (size_t k = 0; k < toks.size(); ++k) {
    DateTok& t = toks[k].kind;
    if (t != DateTok::kMonth && t != DateTok::kMonth2) continue;
    bool minute = false;
    for (size_t j = k; j-- > 0;) {
      if (toks[j].kind == DateTok::kLiteral) continue;
      minute = toks[j].kind == DateTok::kHour || toks[j].kind == DateTok::kHour2;
      break;
    }
    for (size_t j = k + 1; !minute && j < toks.size(); ++j) {
      if (toks[j].kind == DateTok::kLiteral) continue;
      minute = toks[j].kind == DateTok::kSecond || toks[j].kind == DateTok::kSecond2;
      break;
    }
    if (minute) t = t == DateTok::kMonth ? DateTok::kMinute : DateTok::kMinute2;
  }
  return toks;
}

std::string Two(int v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d", v);
  return buf;
}

std::string FormatDate(double date, std::string_view format);

std::string GeneralDate(double date, const DateParts& p) {
  bool hasTime = p.hour || p.minute || p.second;
  bool hasDate = !(p.year == 1899 && p.month == 12 && p.day == 30);
  if (hasDate && !hasTime) return FormatDate(date, "m/d/yyyy");
  if (!hasDate) return FormatDate(date, "h:nn:ss AM/PM");
  return FormatDate(date, "m/d/yyyy h:nn:ss AM/PM");
}

std::string FormatDate(double date, std::string_view format) {
  DateParts p;
  if (!PartsFromOleDate(date, &p)) return NumberText(date);
  std::vector<DateToken> toks = TokenizeDateFormat(format);
  bool twelveHour = false;
  for (const DateToken& t : toks)
    if (t.kind == DateTok::kAmPmUpper || t.kind == DateTok::kAmPmLower || t.kind == DateTok::kAPUpper ||
        t.kind == DateTok::kAPLower)
      twelveHour = true;
  double dayOnly = 0;
  OleDateFromParts(DateParts{p.year, p.month, p.day, 0, 0, 0}, &dayOnly);
  long long dayNumber = static_cast<long long>(dayOnly);
  int weekday = static_cast<int>(((dayNumber % 7) + 7 + 6) % 7);  // 0 = Sunday
  double jan1 = 0;
  OleDateFromParts(DateParts{p.year, 1, 1, 0, 0, 0}, &jan1);
  int dayOfYear = static_cast<int>(dayOnly - jan1) + 1;
  int jan1Weekday = static_cast<int>(((static_cast<long long>(jan1) % 7) + 7 + 6) % 7);
  int hour12 = p.hour % 12 == 0 ? 12 : p.hour % 12;
  int hour = twelveHour ? hour12 : p.hour;
  std::string out;
  for (const DateToken& t : toks) {
    switch (t.kind) {
      case DateTok::kLiteral:
        out += t.literal;
        break;
      case DateTok::kDay:
        out += std::to_string(p.day);
        break;
      case DateTok::kDay2:
        out += Two(p.day);
        break;
      case DateTok::kDayAbbr:
        out += std::string(kDayNames[weekday]).substr(0, 3);
        break;
      case DateTok::kDayName:
        out += kDayNames[weekday];
        break;
      case DateTok::kShortDate:
        out += FormatDate(dayOnly, "m/d/yyyy");
        break;
      case DateTok::kLongDate:
        out += FormatDate(dayOnly, "dddd, mmmm d, yyyy");
        break;
      case DateTok::kMonth:
        out += std::to_string(p.month);
        break;
      case DateTok::kMonth2:
        out += Two(p.month);
        break;
      case DateTok::kMonthAbbr:
        out += std::string(kMonthNames[p.month - 1]).substr(0, 3);
        break;
      case DateTok::kMonthName:
        out += kMonthNames[p.month - 1];
        break;
      case DateTok::kMinute:
        out += std::to_string(p.minute);
        break;
      case DateTok::kMinute2:
        out += Two(p.minute);
        break;
      case DateTok::kYear2:
        out += Two(p.year % 100);
        break;
      case DateTok::kYear4:
        out += std::to_string(p.year);
        break;
      case DateTok::kDayOfYear:
        out += std::to_string(dayOfYear);
        break;
      case DateTok::kHour:
        out += std::to_string(hour);
        break;
      case DateTok::kHour2:
        out += Two(hour);
        break;
      case DateTok::kSecond:
        out += std::to_string(p.second);
        break;
      case DateTok::kSecond2:
        out += Two(p.second);
        break;
      case DateTok::kAmPmUpper:
        out += p.hour < 12 ? "AM" : "PM";
        break;
      case DateTok::kAmPmLower:
        out += p.hour < 12 ? "am" : "pm";
        break;
      case DateTok::kAPUpper:
        out += p.hour < 12 ? "A" : "P";
        break;
      case DateTok::kAPLower:
        out += p.hour < 12 ? "a" : "p";
        break;
      case DateTok::kWeekday:
        out += std::to_string(weekday + 1);
        break;
      case DateTok::kWeekOfYear:
        out += std::to_string((dayOfYear - 1 + jan1Weekday) / 7 + 1);
        break;
      case DateTok::kQuarter:
        out += std::to_string((p.month - 1) / 3 + 1);
        break;
      case DateTok::kGeneral:
        out += GeneralDate(date, p);
        break;
      case DateTok::kLongTime:
        out += FormatDate(date, "h:nn:ss AM/PM");
        break;
    }
  }
  return out;
}

// A format is a date format when it uses a date or time part.
bool IsDateFormat(std::string_view f) {
  bool quoted = false, hasDigitPlaceholder = false, hasDatePart = false, hasMonth = false;
  for (size_t i = 0; i < f.size(); ++i) {
    char c = f[i];
    if (c == '"') {
      quoted = !quoted;
      continue;
    }
    if (quoted) continue;
    if (c == '\\') {
      ++i;
      continue;
    }
    char lc = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (c == '0' || c == '#') hasDigitPlaceholder = true;
    if (lc == 'd' || lc == 'y' || lc == 'h' || lc == 'n' || lc == 's' || lc == 'w' || lc == 'q') hasDatePart = true;
    if (lc == 'm') hasMonth = true;
  }
  if (hasDigitPlaceholder) return false;
  return hasDatePart || hasMonth;
}

}  // namespace

std::string FormatJetValue(const FormatArg& value, std::string_view format) {
  std::string named = Lower(format);
  double number = value.number;
  bool isNumber = value.isNumber;
  if (!isNumber && ParseNumberText(value.text, &number)) isNumber = true;
  if (format.empty()) return value.isNumber ? NumberText(value.number) : value.text;

  // Named date formats take text that reads as a date.
  struct Named {
    const char* name;
    const char* format;
    bool date;
  };
  static constexpr Named kNamed[] = {
      {"general date", "c", true},          {"long date", "dddd, mmmm d, yyyy", true},
      {"medium date", "d-mmm-yy", true},    {"short date", "m/d/yyyy", true},
      {"long time", "h:nn:ss AM/PM", true}, {"medium time", "hh:nn AM/PM", true},
      {"short time", "hh:nn", true},        {"fixed", "0.00", false},
      {"standard", "#,##0.00", false},      {"percent", "0.00%", false},
      {"scientific", "0.00E+00", false},    {"currency", "$#,##0.00;($#,##0.00)", false},
  };
  std::string_view effective = format;
  bool dateFormat = false;
  bool namedFormat = false;
  for (const Named& n : kNamed) {
    if (named == n.name) {
      effective = n.format;
      dateFormat = n.date;
      namedFormat = true;
      break;
    }
  }
  if (!namedFormat) {
    if (named == "general number") return isNumber ? NumberText(number) : value.text;
    if (named == "yes/no" || named == "true/false" || named == "on/off") {
      if (!isNumber) return value.text;
      bool on = number != 0;
      if (named == "yes/no") return on ? "Yes" : "No";
      if (named == "true/false") return on ? "True" : "False";
      return on ? "On" : "Off";
    }
    dateFormat = IsDateFormat(format);
  }
  if (dateFormat) {
    double date = number;
    if (!value.isNumber && !ParseDateText(value.text, &date)) {
      if (!isNumber) return value.text;
    }
    return FormatDate(date, effective);
  }
  if (!isNumber) return value.text;
  return FormatNumber(number, effective);
}

}  // namespace zov::dao::jet
