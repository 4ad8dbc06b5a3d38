// Dates and zones of mail: the system's clock with its zone's English name,
// and the Date header's text.
#include <time.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <cstdio>
#include <memory>

#include "wirrow/mail/mail_message.h"

namespace zov {

namespace {

std::string ZoneDisplayName(bool daylight, const char* fallback) {
  std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::detectHostTimeZone());
  std::string name;
  if (zone) {
    icu::UnicodeString text;
    zone->getDisplayName(daylight, icu::TimeZone::LONG, icu::Locale::getUS(), text);
    text.toUTF8String(name);
  }
  if (name.empty() || name.rfind("GMT", 0) == 0) return fallback ? fallback : name;
  return name;
}

class SystemClockImpl final : public MailClock {
 public:
  MailTime Now() const override {
    MailTime t;
    const time_t now = time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    t.utcSeconds = now;
    t.offsetMinutes = static_cast<int>(local.tm_gmtoff / 60);
    t.zoneName = ZoneDisplayName(local.tm_isdst > 0, local.tm_zone);
    return t;
  }
};

}  // namespace

const MailClock& SystemMailClock() {
  static const SystemClockImpl clock;
  return clock;
}

std::string FormatMailDate(const MailTime& time) {
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const time_t local = static_cast<time_t>(time.utcSeconds + int64_t{time.offsetMinutes} * 60);
  struct tm t {};
  gmtime_r(&local, &t);
  const int offset = time.offsetMinutes < 0 ? -time.offsetMinutes : time.offsetMinutes;
  char text[96];
  snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d %c%02d%02d", kDays[t.tm_wday % 7], t.tm_mday,
           kMonths[t.tm_mon % 12], t.tm_year + 1900, t.tm_hour, t.tm_min, t.tm_sec, time.offsetMinutes < 0 ? '-' : '+',
           offset / 60, offset % 60);
  return std::string(text) + " (" + time.zoneName + ")";
}

}  // namespace zov
