// The log: 100,000 LogFile::Output lines (Windows-1252, the per-path lock,
// open, append, close) against a loop that takes the same lock file, appends
// one formatted line of the same form and closes. Aim: at most 1.5x. The
// default trimming (a 256 KB log cut in half) is shown beside it for
// information. Prints the ratios at the end.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>

#include "platform/ipc/ipc.h"
#include "platform/log/log_file.h"

#include "bench/bench_summary.h"
#include "bench/lock_append_close.h"

namespace {

using zov::bench::SummaryReporter;
using zov::bench::PrintRatio;

constexpr int kLines = 100000;

const std::string& Folder() {
  static std::string folder = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "zovbench-XXXXXX").string();
    mkdtemp(pattern.data());
    setenv("ZOV_LOCK_DIR", (pattern + "/locks").c_str(), 1);
    return pattern;
  }();
  return folder;
}

std::string Fresh(const char* name) {
  const std::string path = Folder() + "/" + name;
  std::filesystem::remove(path);
  return path;
}

void Run(benchmark::State& state, long maxSize) {
  for (auto _ : state) {
    state.PauseTiming();
    zov::LogFile log;
    log.SetMaxSize(maxSize);
    log.SetSite("12");
    log.SetFile(Fresh("log.log"));
    state.ResumeTiming();
    for (int i = 0; i < kLines; ++i) log.Output("Transferred file POLL" + std::to_string(i) + ".DAT to the server");
  }
  state.SetItemsProcessed(state.iterations() * kLines);
}

void BM_LogOutput(benchmark::State& state) { Run(state, 0); }
BENCHMARK(BM_LogOutput)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LogOutputTrimming(benchmark::State& state) { Run(state, 0x40000); }
BENCHMARK(BM_LogOutputTrimming)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LockAppendClose(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    const std::string path = Fresh("raw.log");
    state.ResumeTiming();
    zov::bench::LockAppendCloseLines(path, kLines, "12");
  }
  state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_LockAppendClose)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto& t = reporter.times;
  PrintRatio(t, "Output / lock-append-close, 100,000 lines", "BM_LogOutput/iterations:3",
             "BM_LockAppendClose/iterations:3", "aim: at most 1.5x");
  PrintRatio(t, "Output with the default trimming / lock-append-close", "BM_LogOutputTrimming/iterations:3",
             "BM_LockAppendClose/iterations:3", "for information");
  std::error_code ec;
  std::filesystem::remove_all(Folder(), ec);
  benchmark::Shutdown();
  return 0;
}
