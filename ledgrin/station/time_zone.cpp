// Windows zone names through ICU, and the site-hour arithmetic.
#include "ledgrin/station/time_zone.h"

#include <unicode/strenum.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <cmath>
#include <memory>
#include <unordered_map>

namespace zov {
namespace {

constexpr double kSecondsPerDay = 86400.0;
constexpr double kMinutesPerDay = 1440.0;
// The world-wide entry of the Windows mapping (a name's own zone).
constexpr char kWorldRegion[] = "001";

std::string Utf8(const icu::UnicodeString& text) {
  std::string out;
  text.toUTF8String(out);
  return out;
}

std::string FoldCase(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::optional<std::string> ExactZoneId(const icu::UnicodeString& windowsName) {
  UErrorCode status = U_ZERO_ERROR;
  icu::UnicodeString id;
  icu::TimeZone::getIDForWindowsID(windowsName, kWorldRegion, id, status);
  if (U_FAILURE(status) || id.isBogus() || id.isEmpty()) return std::nullopt;
  return Utf8(id);
}

// Every Windows name ICU knows, by its case-folded spelling. ICU matches
// names exactly; this serves the names stored in another case.
std::unordered_map<std::string, std::string> BuildWindowsNames() {
  std::unordered_map<std::string, std::string> names;
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::StringEnumeration> ids(icu::TimeZone::createEnumeration(status));
  if (U_FAILURE(status) || !ids) return names;
  for (const icu::UnicodeString* id = ids->snext(status); U_SUCCESS(status) && id; id = ids->snext(status)) {
    UErrorCode idStatus = U_ZERO_ERROR;
    icu::UnicodeString windowsName;
    icu::TimeZone::getWindowsID(*id, windowsName, idStatus);
    if (U_FAILURE(idStatus) || windowsName.isBogus() || windowsName.isEmpty()) continue;
    const std::string name = Utf8(windowsName);
    names.emplace(FoldCase(name), name);
  }
  return names;
}

const std::unordered_map<std::string, std::string>& WindowsNames() {
  static const std::unordered_map<std::string, std::string> names = BuildWindowsNames();
  return names;
}

// OLE dates before 30 December 1899 count their time of day forward from
// midnight (-1.25 is 29 December 1899 06:00), so a span is added on the
// linear time line and the result turned back.
double LinearFromDate(DATE date) {
  if (date >= 0) return date;
  const double day = std::ceil(date);
  return day + (day - date);
}

DATE DateFromLinear(double linear) {
  if (linear >= 0) return linear;
  const double day = std::floor(linear);
  const double time = linear - day;
  return time == 0 ? day : day - time;
}

}  // namespace

std::optional<std::string> ZoneIdForWindowsName(std::string_view windowsName) {
  if (windowsName.empty()) return std::nullopt;
  const icu::UnicodeString name = icu::UnicodeString::fromUTF8(
      icu::StringPiece(windowsName.data(), static_cast<int32_t>(windowsName.size())));
  if (auto id = ExactZoneId(name)) return id;
  const auto& names = WindowsNames();
  const auto found = names.find(FoldCase(windowsName));
  if (found == names.end()) return std::nullopt;
  return ExactZoneId(icu::UnicodeString::fromUTF8(found->second));
}

std::optional<std::chrono::seconds> ZoneUtcOffset(std::string_view zoneId, Clock::TimePoint at) {
  const icu::UnicodeString id =
      icu::UnicodeString::fromUTF8(icu::StringPiece(zoneId.data(), static_cast<int32_t>(zoneId.size())));
  std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(id));
  // An identifier ICU does not know gives its "Etc/Unknown" zone.
  if (!zone || *zone == icu::TimeZone::getUnknown()) return std::nullopt;
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count();
  int32_t rawOffset = 0, dstOffset = 0;
  UErrorCode status = U_ZERO_ERROR;
  zone->getOffset(static_cast<UDate>(millis), false, rawOffset, dstOffset, status);
  if (U_FAILURE(status)) return std::nullopt;
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::milliseconds(rawOffset + dstOffset));
}

int ZoneOffsetMinutes(const Clock& clock, std::string_view windowsName) {
  const std::optional<std::string> zoneId = ZoneIdForWindowsName(windowsName);
  if (!zoneId) return 0;
  const Clock::TimePoint now = clock.Now();
  const std::optional<std::chrono::seconds> zoneOffset = ZoneUtcOffset(*zoneId, now);
  if (!zoneOffset) return 0;
  // Both local times come from one instant, so their span is the
  // difference of the two offsets.
  const std::chrono::seconds machineOffset = clock.MachineUtcOffset(now);
  double spanDays = static_cast<double>((machineOffset - *zoneOffset).count()) / kSecondsPerDay;
  spanDays += (spanDays < 0 ? -0.5 : 0.5) / kSecondsPerDay;
  return static_cast<int>(std::trunc(spanDays * kMinutesPerDay));
}

double AdjustHoursForZone(const Clock& clock, std::string_view windowsName) {
  // Negated as an integer first, so that 0 minutes gives 0 and not -0.
  return static_cast<double>(-ZoneOffsetMinutes(clock, windowsName)) / 60.0;
}

OleDateTime AdjustedDateTime(DATE date, double hours) {
  SYSTEMTIME parts{};
  if (!DateToParts(date, &parts)) return OleDateTime::Invalid();
  const double seconds = std::trunc(hours * 3600.0);
  if (!std::isfinite(seconds)) return OleDateTime::Invalid();
  const double spanDays = seconds / kSecondsPerDay;
  if (std::fabs(spanDays) > kMaxSpanDays) return OleDateTime::Invalid();
  const DATE result = DateFromLinear(LinearFromDate(date) + spanDays);
  if (!DateToParts(result, &parts)) return OleDateTime::Invalid();
  return {result, OleDateTime::Status::Valid};
}

}  // namespace zov
