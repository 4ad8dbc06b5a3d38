// The server's one source of the time: the current instant and the
// machine's zone. Code that needs "now" asks CurrentClock(), so a test can
// install a clock that stands still in a zone of its choosing:
//
//   zov::SetClockForTesting(&fixed);   // until replaced; null: the system again
//   DATE local = zov::MachineLocalNow(zov::CurrentClock());
//
// The system clock reads the machine's zone as the C library does (TZ in
// the environment, else the system's local time), at every call.
#pragma once

#include <chrono>

#include "platform/com/types.h"

namespace zov {

class Clock {
 public:
  using TimePoint = std::chrono::system_clock::time_point;

  virtual ~Clock() = default;
  // The current instant.
  virtual TimePoint Now() const = 0;
  // The machine's offset from UTC at an instant (local time = UTC + offset).
  virtual std::chrono::seconds MachineUtcOffset(TimePoint at) const = 0;
};

// The real clock and the machine's own zone.
const Clock& SystemClock();
// The clock the server reads: the system clock unless a test installed one.
const Clock& CurrentClock();
// Makes clock the server's clock until the next call; null restores the
// system clock. The caller keeps the clock alive while it is installed.
void SetClockForTesting(const Clock* clock);

// An instant after 30 December 1899 (every "now") as an OLE date on the
// same time line, cut to the whole second before it (the run-time
// library's clock counts whole seconds).
DATE OleDateFromTimePoint(Clock::TimePoint at);
// The machine's local date and time now, to the second.
DATE MachineLocalNow(const Clock& clock);

}  // namespace zov
