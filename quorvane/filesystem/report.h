// Where the file-system library's messages go: the program's error,
// log-and-screen and status sinks. The program installs a reporter; without
// one (a test) nothing is reported.
//
//   Report(ReportSink::kError, "Unable to transfer %s to %s. %s", from, to, why);
#pragma once

#include <string>

namespace zov::quorvane {

enum class ReportSink { kError, kLogScreen, kStatus };

class Reporter {
 public:
  virtual ~Reporter() = default;
  virtual void Report(ReportSink sink, const std::string& text) = 0;
};

// Installs the process's reporter (null: none); returns the previous one.
Reporter* SetReporter(Reporter* reporter);

// Formats like printf and hands the text to the reporter, if any.
void Report(ReportSink sink, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace zov::quorvane
