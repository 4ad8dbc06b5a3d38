// The interpreter's fast paths, and the one switch that turns them off.
//
// A branch that exists only for speed is taken only while FastPaths() is
// true and is marked "Fast path:" where it is taken; with the switch off
// the general path gives every answer. Tests run scripts both ways and
// compare what they print, to show that each fast path answers as the
// general path does.
//
//   zovscript::SetFastPaths(false);  // in a test; true again after
#pragma once

#include <atomic>

namespace zovscript {

namespace detail {
inline std::atomic<bool> fastPaths{true};
}

// On by default. Process-wide: set it while no script runs on another thread.
inline void SetFastPaths(bool on) { detail::fastPaths.store(on, std::memory_order_relaxed); }
inline bool FastPaths() { return detail::fastPaths.load(std::memory_order_relaxed); }

}  // namespace zovscript
