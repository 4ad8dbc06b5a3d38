// The summary every benchmark program prints after its runs: the ratios of
// two benchmarks against their aims, from the fastest of several runs of
// each, with the spread of the runs beside them.
//
// Each benchmark runs five times unless the command line sets
// --benchmark_repetitions (or the benchmark sets its own repetitions). On a
// shared machine the fastest run is the one least disturbed by other work;
// the spread says how disturbed the others were:
//
//   FindID 200,000 items / 2,000 items: 1.36x (aim: at most 3x); 5 runs each, slowest 1.90x, spread 12% / 40%
//
// "slowest" is the ratio of the two slowest runs; the spread is how much
// slower each benchmark's slowest run was than its fastest.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace benchmark {
// The library's --benchmark_repetitions (exported by libbenchmark, not
// declared in its public header).
extern int32_t FLAGS_benchmark_repetitions;
}  // namespace benchmark

namespace zov::bench {

inline constexpr int kDefaultRepetitions = 5;

class SummaryReporter;
namespace detail {
inline SummaryReporter* summary = nullptr;  // the reporter of the running program
}

// A console reporter that also keeps, by each benchmark's full name, the
// time per iteration (in the benchmark's unit) of its fastest run in times
// and of every run in runs: real time, or the process's CPU time for
// programs whose aims are about work done.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  enum class Clock { kReal, kCpu };
  explicit SummaryReporter(Clock clock = Clock::kReal) : clock_(clock) {
    if (!RepetitionsOnCommandLine()) benchmark::FLAGS_benchmark_repetitions = kDefaultRepetitions;
    detail::summary = this;
  }
  ~SummaryReporter() override {
    if (detail::summary == this) detail::summary = nullptr;
  }
  SummaryReporter(const SummaryReporter&) = delete;
  SummaryReporter& operator=(const SummaryReporter&) = delete;

  void ReportRuns(const std::vector<Run>& runs_done) override {
    for (const Run& r : runs_done) {
      if (r.run_type != Run::RT_Iteration || r.error_occurred) continue;
      const double t = clock_ == Clock::kCpu ? r.GetAdjustedCPUTime() : r.GetAdjustedRealTime();
      runs[r.benchmark_name()].push_back(t);
      auto [it, added] = times.try_emplace(r.benchmark_name(), t);
      if (!added) it->second = std::min(it->second, t);
    }
    ConsoleReporter::ReportRuns(runs_done);
  }
  std::map<std::string, double> times;
  std::map<std::string, std::vector<double>> runs;

 private:
  static bool RepetitionsOnCommandLine() {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    const std::string line((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return line.find("--benchmark_repetitions") != std::string::npos;
  }
  Clock clock_;
};

// Prints "text: top/bottom (aim)" from the fastest runs, with the spread
// when either ran more than once; or that it was not measured when either
// benchmark did not run (a filter left it out, or it failed).
inline void PrintRatio(std::map<std::string, double>& t, const std::string& text, const std::string& top,
                       const std::string& bottom, const char* aim) {
  if (!t.count(top) || !t.count(bottom) || t[bottom] <= 0 || t[top] <= 0) {
    std::printf("%s: not measured\n", text.c_str());
    return;
  }
  std::printf("%s: %.2fx (%s)", text.c_str(), t[top] / t[bottom], aim);
  const std::map<std::string, std::vector<double>>* runs = detail::summary ? &detail::summary->runs : nullptr;
  if (runs && runs->count(top) && runs->count(bottom)) {
    const std::vector<double>& a = runs->at(top);
    const std::vector<double>& b = runs->at(bottom);
    if (a.size() > 1 || b.size() > 1) {
      const double aSlow = *std::max_element(a.begin(), a.end()), bSlow = *std::max_element(b.begin(), b.end());
      std::printf("; %zu runs each, slowest %.2fx, spread %.0f%% / %.0f%%", std::min(a.size(), b.size()),
                  aSlow / bSlow, (aSlow / t[top] - 1) * 100, (bSlow / t[bottom] - 1) * 100);
    }
  }
  std::printf("\n");
}

// Reads the command line for a program whose two sides of each ratio run in
// turns (random interleaving), so that the load of a shared machine falls on
// both alike; false when an argument is not the library's.
inline bool InitializeInterleaved(int argc, char** argv) {
  std::vector<char*> args(argv, argv + argc);
  char interleave[] = "--benchmark_enable_random_interleaving=true";
  args.insert(args.begin() + (argc > 0 ? 1 : 0), interleave);
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  return !benchmark::ReportUnrecognizedArguments(count, args.data());
}

}  // namespace zov::bench
