// The summary every benchmark program prints after its runs: the time per
// iteration of each benchmark kept by the reporter, and the ratios of two
// benchmarks against their aims.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace zov::bench {

// A console reporter that also keeps each benchmark's time per iteration
// (real time, in the benchmark's unit), by its full name.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Iteration && !r.error_occurred) times[r.benchmark_name()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
};

// Prints "text: top/bottom (aim)", or that it was not measured when either
// benchmark did not run (a filter left it out, or it failed).
inline void PrintRatio(std::map<std::string, double>& t, const char* text, const std::string& top,
                       const std::string& bottom, const char* aim) {
  if (t.count(top) && t.count(bottom) && t[bottom] > 0)
    std::printf("%s: %.2fx (%s)\n", text, t[top] / t[bottom], aim);
  else
    std::printf("%s: not measured\n", text);
}

}  // namespace zov::bench
