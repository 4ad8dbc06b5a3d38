// The database layer's caches and fast paths, and the one switch that turns
// them all off.
//
// Every cache of the layer, and every branch that exists only for speed, is
// taken only while FastPaths() is true and is marked "Fast path:" or
// "Cache:" where it is taken. With the switch off every answer comes from
// the plain path: a keyed set reads its key list before its first move or
// find and fetches each row when moved to, finds run over the key list, and
// nothing is served from an earlier answer (no copied values, kept matches,
// found rows or plans). Tests run once with the switch off to show that each
// fast path answers as the plain path does.
//
//   zov::dao::SetFastPaths(false);  // in a test's SetUp; true again after
#pragma once

#include <atomic>

namespace zov::dao {

namespace detail {
inline std::atomic<bool> fastPaths{true};
}

// On by default. Process-wide: set it while no database of the layer is in
// use on another thread.
inline void SetFastPaths(bool on) { detail::fastPaths.store(on, std::memory_order_relaxed); }
inline bool FastPaths() { return detail::fastPaths.load(std::memory_order_relaxed); }

}  // namespace zov::dao
