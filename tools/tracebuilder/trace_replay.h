// Replay of a trace (trace_format.h) into any hierarchy builder: each C, V
// and D line becomes the builder's call. When the builder refuses an
// element (Create answers FALSE), the lines the element holds, up to its D,
// are not sent. The first line that cannot be read, or the first call that
// fails, ends the replay:
//
//   std::string error;
//   HRESULT hr = ReplayTraceFile("day.trace", builder, &error);
//   // hr: the failed call's HRESULT, or 0x80042015 for a line that cannot
//   // be read; error: "day.trace(37): " and the builder's error text.
//
// Every line is read before the first call is sent, so a trace that cannot
// be read sends nothing. A trace that ends with elements open is reported
// at its last line once its calls were sent.
#pragma once

#include <string>
#include <string_view>

#include "builders_idl.h"

namespace zov::trace {

// Sends the calls of `text`, whose lines are named `name` in errors.
HRESULT ReplayTrace(std::string_view text, const std::string& name, IZovHierarchyDataBuilder* builder,
                    std::string* error);
// The same for the trace file at `path` (named by the path as given).
HRESULT ReplayTraceFile(const std::string& path, IZovHierarchyDataBuilder* builder, std::string* error);

}  // namespace zov::trace
