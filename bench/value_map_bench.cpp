// The poller's value maps:
//   - a 10,000-line department map loaded through Mapping::Load, against an
//     fgets and sscanf("%d = %d") loop storing the same pairs in an array,
//     and against a plain split of the file's lines at "=" with atoi;
//   - a 10,000-line text map loaded through StdStringMapping::Load, against
//     an fgets and sscanf("%[^=]=%[^\n]") loop inserting the trimmed pairs
//     into a std::map, and against a plain line split doing the same.
// Aim: at most 2x for each. Prints the ratios at the end.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bench/bench_summary.h"
#include "quorvane/engine/value_maps.h"

namespace {

using zov::bench::PrintRatio;
using zov::bench::SummaryReporter;
using namespace zov::quorvane;

constexpr int kLines = 10000;

const std::string& Folder() {
  static std::string folder = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "zovbench-XXXXXX").string();
    mkdtemp(pattern.data());
    return pattern + "/";
  }();
  return folder;
}

// ZOVDMAP.001 as the map's own Save writes it, and a text map of
// subdepartment names.
const std::string& NumberFile() {
  static std::string path = [] {
    Mapping map;
    for (int i = 1; i <= kLines; ++i) map.Set(i, 100 + i % 50);
    map.Save(Folder() + "ZOVDMAP.001");
    return Folder() + "ZOVDMAP.001";
  }();
  return path;
}

const std::string& TextFile() {
  static std::string path = [] {
    std::ofstream out(Folder() + "ZOVSMAP.001", std::ios::binary);
    for (int i = 1; i <= kLines; ++i) out << "SUBDEPT " << i * 7919 % 100003 << " = " << i % 90 << "." << i % 17 << "\r\n";
    return Folder() + "ZOVSMAP.001";
  }();
  return path;
}

std::string Trim(const char* begin, const char* end) {
  while (begin < end && (*begin == ' ' || *begin == '\t' || *begin == '\r' || *begin == '\n')) ++begin;
  while (end > begin && (end[-1] == ' ' || end[-1] == '\t' || end[-1] == '\r' || end[-1] == '\n')) --end;
  return std::string(begin, end);
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// ---- The department map ------------------------------------------------------------

void BM_MappingLoad(benchmark::State& state) {
  Mapping map;
  for (auto _ : state) {
    map.Load(NumberFile());
    benchmark::DoNotOptimize(map.MapLeftToRight(kLines));
  }
  state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_MappingLoad)->Unit(benchmark::kMicrosecond);

void BM_SscanfNumbers(benchmark::State& state) {
  std::vector<int> values(100, 0);
  for (auto _ : state) {
    std::fill(values.begin(), values.end(), 0);
    std::FILE* file = std::fopen(NumberFile().c_str(), "rb");
    char line[256];
    while (std::fgets(line, sizeof line, file)) {
      int left = 0, right = 0;
      if (std::sscanf(line, "%d = %d", &left, &right) != 2) break;
      if (left < 0) continue;
      if (static_cast<size_t>(left) >= values.size()) values.resize(static_cast<size_t>(left) + 1, 0);
      values[left] = right;
    }
    std::fclose(file);
    benchmark::DoNotOptimize(values.data());
  }
  state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_SscanfNumbers)->Unit(benchmark::kMicrosecond);

void BM_SplitNumbers(benchmark::State& state) {
  std::vector<int> values(100, 0);
  for (auto _ : state) {
    std::fill(values.begin(), values.end(), 0);
    const std::string text = ReadAll(NumberFile());
    for (size_t at = 0; at < text.size();) {
      size_t end = text.find('\n', at);
      if (end == std::string::npos) end = text.size();
      const size_t equals = text.find('=', at);
      if (equals < end) {
        const int left = std::atoi(text.c_str() + at), right = std::atoi(text.c_str() + equals + 1);
        if (left >= 0) {
          if (static_cast<size_t>(left) >= values.size()) values.resize(static_cast<size_t>(left) + 1, 0);
          values[left] = right;
        }
      }
      at = end + 1;
    }
    benchmark::DoNotOptimize(values.data());
  }
  state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_SplitNumbers)->Unit(benchmark::kMicrosecond);

// ---- The text map -------------------------------------------------------------------

void BM_StdStringMappingLoad(benchmark::State& state) {
  StdStringMapping map;
  for (auto _ : state) {
    map.Load(TextFile());
    benchmark::DoNotOptimize(map.Count());
  }
  state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_StdStringMappingLoad)->Unit(benchmark::kMicrosecond);

void BM_SscanfTexts(benchmark::State& state) {
  for (auto _ : state) {
    std::map<std::string, std::string> map;
    std::FILE* file = std::fopen(TextFile().c_str(), "rb");
    char line[520], key[520], value[520];
    while (std::fgets(line, sizeof line, file)) {
      value[0] = '\0';
      if (std::sscanf(line, "%519[^=]=%519[^\n]", key, value) < 1) continue;
      std::string k = Trim(key, key + std::strlen(key)), v = Trim(value, value + std::strlen(value));
      map.emplace(std::move(k), std::move(v));
    }
    std::fclose(file);
    benchmark::DoNotOptimize(map.size());
  }
  state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_SscanfTexts)->Unit(benchmark::kMicrosecond);

void BM_SplitTexts(benchmark::State& state) {
  for (auto _ : state) {
    std::map<std::string, std::string> map;
    const std::string text = ReadAll(TextFile());
    for (size_t at = 0; at < text.size();) {
      size_t end = text.find('\n', at);
      if (end == std::string::npos) end = text.size();
      const size_t equals = text.find('=', at);
      if (equals < end)
        map.emplace(Trim(text.data() + at, text.data() + equals), Trim(text.data() + equals + 1, text.data() + end));
      at = end + 1;
    }
    benchmark::DoNotOptimize(map.size());
  }
  state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_SplitTexts)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  NumberFile();
  TextFile();
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto& t = reporter.times;
  PrintRatio(t, "Department map load / sscanf loop, 10,000 lines", "BM_MappingLoad", "BM_SscanfNumbers",
             "aim: at most 2x");
  PrintRatio(t, "Department map load / line split, 10,000 lines", "BM_MappingLoad", "BM_SplitNumbers",
             "aim: at most 2x");
  PrintRatio(t, "Text map load / sscanf loop, 10,000 lines", "BM_StdStringMappingLoad", "BM_SscanfTexts",
             "aim: at most 2x");
  PrintRatio(t, "Text map load / line split, 10,000 lines", "BM_StdStringMappingLoad", "BM_SplitTexts",
             "aim: at most 2x");
  std::error_code ec;
  std::filesystem::remove_all(Folder(), ec);
  benchmark::Shutdown();
  return 0;
}
