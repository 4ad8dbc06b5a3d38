// The reporter of the file-system library.
#include "quorvane/filesystem/report.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace zov::quorvane {

namespace {

std::atomic<Reporter*> installed{nullptr};

}  // namespace

Reporter* SetReporter(Reporter* reporter) { return installed.exchange(reporter); }

void Report(ReportSink sink, const char* format, ...) {
  Reporter* reporter = installed.load();
  if (!reporter) return;
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  const int size = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string text(size > 0 ? static_cast<size_t>(size) : 0, '\0');
  if (size > 0) std::vsnprintf(text.data(), text.size() + 1, format, args);
  va_end(args);
  reporter->Report(sink, text);
}

}  // namespace zov::quorvane
