// The script host building a document the usual way, "s = s & part" in a
// loop: 100,000 appends of a 50-character element (5,000,000 characters)
// run as a script against a C++ std::u16string doing the same appends (aim:
// at most 3x). For information: 1,000, 2,000 and 4,000 appends of a
// 47-character sale element and 40,000 appends of one character (the time
// should grow with the count, not its square), and a sale element built by a
// chain of & with numbers. Benchmarks run five times; the ratios take the
// fastest run of each by the CPU time of the process.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>

#include "tools/zovscript/run_script.h"

#include "bench/bench_summary.h"

namespace {

using zov::bench::PrintRatio;
using zov::bench::SummaryReporter;

constexpr const char* kElement50 = "<Sale id=\"123456\" amount=\"19.99\" tax=\"1.20\" n=\"\"/>";
constexpr const char* kElement47 = "<Sale id=\"1234567\" amount=\"19.99\" tax=\"1.20\" />";

// A script literal of `text`: quotes doubled.
std::string Literal(const std::string& text) {
  std::string out = "\"";
  for (char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

// Runs `script`, which echoes the length of what it built; a wrong length
// or a failure ends the benchmark with an error.
void RunScriptBench(benchmark::State& state, const std::string& script, long expected_length) {
  for (auto _ : state) {
    std::ostringstream out, err;
    const int code = zovscript::RunScript(script, "bench.vbs", {}, out, err);
    if (code != 0 || out.str() != std::to_string(expected_length) + "\n") {
      state.SkipWithError(("script failed: " + out.str() + err.str()).c_str());
      return;
    }
  }
}

std::string AppendScript(long count, const std::string& part) {
  return "s = \"\"\nFor i = 1 To " + std::to_string(count) + "\n  s = s & " + Literal(part) +
         "\nNext\nEcho Len(s)\n";
}

// Args: the number of appends and the element (0: 50 characters, 1: the
// 47-character sale, 2: one character).
const char* ElementOf(long which) { return which == 0 ? kElement50 : which == 1 ? kElement47 : "x"; }

void BM_ScriptAppend(benchmark::State& state) {
  const long count = state.range(0);
  const std::string part = ElementOf(state.range(1));
  RunScriptBench(state, AppendScript(count, part), count * static_cast<long>(part.size()));
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_ScriptAppend)
    ->Args({100000, 0})
    ->Args({1000, 1})
    ->Args({2000, 1})
    ->Args({4000, 1})
    ->Args({40000, 2})
    ->Unit(benchmark::kMillisecond);

void BM_U16StringAppend(benchmark::State& state) {
  const long count = state.range(0);
  const std::string narrow = ElementOf(state.range(1));
  const std::u16string part(narrow.begin(), narrow.end());
  for (auto _ : state) {
    std::u16string s;
    for (long i = 0; i < count; ++i) {
      s += part;
      benchmark::DoNotOptimize(s.data());
    }
    if (s.size() != static_cast<size_t>(count) * part.size()) state.SkipWithError("wrong length");
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_U16StringAppend)->Args({100000, 0})->Unit(benchmark::kMillisecond);

// A sale element from a chain of literals and numbers, as scripts write
// them: <Sale id="N" amount="A"/>, 10,000 times.
void BM_ScriptAppendChain(benchmark::State& state) {
  const std::string script =
      "s = \"\"\nFor i = 1 To 10000\n  s = s & \"<Sale id=\"\"\" & i & \"\"\" amount=\"\"\" & i * 0.25 & \"\"\"/>\"\nNext\n"
      "Echo Len(s)\n";
  long length = 0;
  for (long i = 1; i <= 10000; ++i) {
    char amount[32];
    std::snprintf(amount, sizeof amount, "%.15g", i * 0.25);
    length += static_cast<long>(std::string("<Sale id=\"\" amount=\"\"/>").size() + std::to_string(i).size() +
                                std::string(amount).size());
  }
  RunScriptBench(state, script, length);
  state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_ScriptAppendChain)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (!zov::bench::InitializeInterleaved(argc, argv)) return 1;
  SummaryReporter reporter(SummaryReporter::Clock::kCpu);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto& t = reporter.times;
  PrintRatio(t, "100,000 appends of 50 characters: script / std::u16string", "BM_ScriptAppend/100000/0",
             "BM_U16StringAppend/100000/0", "aim: at most 3x");
  PrintRatio(t, "2,000 / 1,000 appends of the sale element", "BM_ScriptAppend/2000/1", "BM_ScriptAppend/1000/1",
             "for information: 2x grows with the count");
  PrintRatio(t, "4,000 / 1,000 appends of the sale element", "BM_ScriptAppend/4000/1", "BM_ScriptAppend/1000/1",
             "for information: 4x grows with the count");
  for (const char* name : {"BM_ScriptAppend/1000/1", "BM_ScriptAppend/2000/1", "BM_ScriptAppend/4000/1",
                           "BM_ScriptAppend/40000/2", "BM_ScriptAppendChain"})
    if (t.count(name)) std::printf("%s: %.2f ms\n", name, t[name]);
  benchmark::Shutdown();
  return 0;
}
