// The system clock and the slot that tests can fill with their own.
#include "ledgrin/base/clock.h"

#include <time.h>

#include <atomic>

namespace zov {
namespace {

constexpr double kSecondsPerDay = 86400.0;
// Days from 30 December 1899 (OLE day 0) to 1 January 1970.
constexpr double kUnixEpochOleDay = 25569.0;

class RealClock final : public Clock {
 public:
  TimePoint Now() const override { return std::chrono::system_clock::now(); }

  std::chrono::seconds MachineUtcOffset(TimePoint at) const override {
    const time_t t = std::chrono::system_clock::to_time_t(at);
    // localtime_r does not look at TZ again by itself; tzset does, so a
    // zone changed while the process runs is seen.
    tzset();
    struct tm local{};
    if (!localtime_r(&t, &local)) return std::chrono::seconds(0);
    return std::chrono::seconds(local.tm_gmtoff);
  }
};

const RealClock kRealClock;
std::atomic<const Clock*> g_clock{nullptr};

}  // namespace

const Clock& SystemClock() { return kRealClock; }

const Clock& CurrentClock() {
  const Clock* installed = g_clock.load(std::memory_order_acquire);
  return installed ? *installed : kRealClock;
}

void SetClockForTesting(const Clock* clock) { g_clock.store(clock, std::memory_order_release); }

DATE OleDateFromTimePoint(Clock::TimePoint at) {
  const auto seconds = std::chrono::floor<std::chrono::seconds>(at.time_since_epoch()).count();
  return kUnixEpochOleDay + static_cast<double>(seconds) / kSecondsPerDay;
}

DATE MachineLocalNow(const Clock& clock) {
  const Clock::TimePoint now = std::chrono::floor<std::chrono::seconds>(clock.Now());
  return OleDateFromTimePoint(now + clock.MachineUtcOffset(now));
}

}  // namespace zov
