// Replay of a trace into a builder.
#include "tools/tracebuilder/trace_replay.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/com/ptr.h"
#include "platform/comserver/com_error.h"
#include "tools/tracebuilder/trace_format.h"

namespace zov::trace {
namespace {

struct NumberedCall {
  int line;
  TraceCall call;
};

std::string Located(const std::string& name, int line, const std::string& text) {
  return name + "(" + std::to_string(line) + "): " + text;
}

// The builder's error text after a failed call, or a text naming the call.
std::string CallFailure(const char* call, HRESULT hr) {
  std::string text = GetLastComErrorText();
  if (!text.empty()) return text;
  char made[80];
  std::snprintf(made, sizeof made, "The builder's %s failed (0x%08X).", call, static_cast<unsigned>(hr));
  return made;
}

}  // namespace

HRESULT ReplayTrace(std::string_view text, const std::string& name, IZovHierarchyDataBuilder* builder,
                    std::string* error) {
  error->clear();
  if (!builder) return E_POINTER;
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  std::vector<NumberedCall> calls;
  int line = 0;
  for (size_t at = 0; at < text.size();) {
    const size_t end = std::min(text.find('\n', at), text.size());
    ++line;
    TraceCall call;
    try {
      if (ParseTraceLine(text.substr(at, end - at), &call)) calls.push_back({line, std::move(call)});
    } catch (const TraceSyntaxError& e) {
      *error = Located(name, line, e.what());
      return ComErrorResult(kErrBuilder);
    }
    at = end + 1;
  }

  int open = 0;      // elements the builder holds open
  int skipping = 0;  // > 0: inside a refused element, its depth
  for (const NumberedCall& c : calls) {
    const TraceCall::Kind kind = c.call.kind;
    if (kind == TraceCall::Kind::kRefused) continue;
    if (skipping > 0) {
      if (kind == TraceCall::Kind::kCreate) ++skipping;
      if (kind == TraceCall::Kind::kDone) --skipping;
      continue;
    }
    HRESULT hr = S_OK;
    const char* member = "Done";
    if (kind == TraceCall::Kind::kCreate) {
      member = "Create";
      VARIANT_BOOL accepted = VARIANT_FALSE;
      hr = builder->Create(Bstr(c.call.name).Get(), &accepted);
      if (SUCCEEDED(hr)) {
        if (accepted)
          ++open;
        else
          skipping = 1;
      }
    } else if (kind == TraceCall::Kind::kValue) {
      member = "AddValue";
      hr = builder->AddValue(Bstr(c.call.name).Get(), Bstr(c.call.value).Get());
    } else {
      hr = builder->Done();
      if (open > 0) --open;
    }
    if (FAILED(hr)) {
      *error = Located(name, c.line, CallFailure(member, hr));
      return hr;
    }
  }
  if (open > 0) {
    *error = Located(name, line, "The trace ends with " + std::to_string(open) + " element" + (open == 1 ? "" : "s") +
                                     " open.");
    return ComErrorResult(kErrBuilder);
  }
  return S_OK;
}

HRESULT ReplayTraceFile(const std::string& path, IZovHierarchyDataBuilder* builder, std::string* error) {
  error->clear();
  if (!builder) return E_POINTER;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = "Unable to read the trace " + path + ": " + std::strerror(errno) + ".";
    return ComErrorResult(kErrBuilder);
  }
  std::ostringstream text;
  text << in.rdbuf();
  return ReplayTrace(text.str(), path, builder, error);
}

}  // namespace zov::trace
