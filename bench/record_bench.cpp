// record_bench: 1,000,000 fixed-width records (200 bytes, 21 fields) and
// 1,000,000 delimited lines (16 quoted fields) written and read back through
// the record-file templates, against a plain loop of fwrite/fgets of the
// same bytes in the same run. Prints each template/plain ratio at the end.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "ledgrin/records/record_file.h"
#include "platform/com/test_support.h"

namespace zov {
namespace {

constexpr int kRecords = 1000000;
constexpr int kSamples = 16;  // distinct records, written in turn

// An accounts-payable style layout: 21 blank-filled fields, 200 bytes.
constexpr DataFieldFormat kFixedRows[] = {
    {"Vendor", 5, 5, 0, false, kJustifyRight, ' ', 0, kSignLeading},
    {"Date", 6, 6, 0, false, kJustifyRight, ' ', 0, kSignLeading},
    {"Reference", 15, 15, 0, false, kJustifyLeft, ' ', 0, kSignLeading},
    {"Invoice", 12, 12, 0, false, kJustifyLeft, ' ', 0, kSignLeading},
    {"Account", 16, 16, 0, false, kJustifyLeft, ' ', 0, kSignLeading},
    {"Dollars", 11, 11, 2, true, kJustifyRight, ' ', 0, kSignLeading},
    {"Total1", 11, 11, 2, true, kJustifyRight, ' ', 0, kSignLeading},
    {"Total2", 11, 11, 2, true, kJustifyRight, ' ', 0, kSignLeading},
    {"Company", 2, 2, 0, false, kJustifyRight, ' ', 0, kSignLeading},
    {"Origin", 10, 10, 0, false, kJustifyLeft, ' ', 0, kSignLeading},
    {"PostDate", 6, 6, 0, false, kJustifyLeft, ' ', 0, kSignLeading},
    {"Hours", 2, 2, 0, false, kJustifyRight, ' ', 0, kSignLeading},
    {"Minutes", 2, 2, 0, false, kJustifyRight, ' ', 0, kSignLeading},
    {"Part", 22, 22, 0, false, kJustifyLeft, ' ', 0, kSignLeading},
    {"Warehouse", 3, 3, 0, false, kJustifyLeft, ' ', 0, kSignLeading},
    {"Bin", 4, 4, 0, false, kJustifyLeft, ' ', 0, kSignLeading},
    {"Source", 1, 1, 0, false, kJustifyRight, ' ', 0, kSignLeading},
    {"Paid", 11, 11, 2, true, kJustifyRight, ' ', 0, kSignLeading},
    {"PaidAccount", 16, 16, 0, false, kJustifyRight, ' ', 0, kSignLeading},
    {"Verify", 1, 1, 0, false, kJustifyLeft, ' ', 0, kSignLeading},
    {"Filler", 33, 33, 0, false, kJustifyLeft, ' ', 0, kSignLeading},
};

// A vehicle-sale style line: 16 quoted fields, cut to their widths.
constexpr DataFieldFormat kLineRows[] = {
    {"Control", -1, 10, 0, false, kJustifyRight, ' ', '"', kSignLeading},
    {"Year", -1, 4, 0, false, kJustifyLeft, ' ', '"', kSignLeading},
    {"Make", -1, 20, 0, false, kJustifyLeft, ' ', '"', kSignLeading},
    {"Model", -1, 30, 0, false, kJustifyLeft, ' ', '"', kSignLeading},
    {"Body", -1, 2, 0, false, kJustifyLeft, ' ', '"', kSignLeading},
    {"Color", -1, 15, 0, false, kJustifyLeft, ' ', '"', kSignLeading},
    {"VIN", -1, 17, 0, false, kJustifyLeft, ' ', '"', kSignLeading},
    {"License", -1, 8, 0, false, kJustifyLeft, ' ', '"', kSignLeading},
    {"State", -1, 3, 0, false, kJustifyLeft, ' ', '"', kSignLeading},
    {"Mileage", -1, 6, 0, false, kJustifyRight, ' ', '"', kSignLeading},
    {"Source", -1, 40, 0, false, kJustifyLeft, ' ', '"', kSignLeading},
    {"DateIn", -1, 8, 0, false, kJustifyLeft, ' ', '"', kSignLeading},
    {"TimeIn", -1, 5, 0, false, kJustifyLeft, ' ', '"', kSignLeading},
    {"Tow", -1, 10, 2, false, kJustifyLeft, ' ', '"', kSignLeading},
    {"Storage", -1, 8, 2, false, kJustifyLeft, ' ', '"', kSignLeading},
    {"Value", -1, 6, 0, false, kJustifyLeft, ' ', '"', kSignLeading},
};

// Sets the fields a writer sets for sample `i` (the rest stay blank).
void FillFixed(DataRecord<char>& r, int i) {
  r.Clear();
  r.SetLong("Vendor", 100 + i);
  r.SetText("Date", "040307");
  r.SetText("Reference", i % 2 ? "INV-2004-03-07-A" : "R7");
  r.SetLong("Invoice", 500000 + i * 37);
  r.SetText("Account", "4010.03");
  r.SetDouble("Dollars", (i - 5) * 123.45);
  r.SetDouble("Total1", 0.0);
  r.SetDouble("Total2", 0.0);
  r.SetText("Company", "12");
  r.SetText("Origin", "ZOV123");
  r.SetText("Verify", "Y");
}

// Text values of the line samples, made once so that the loops time the
// templates and not the making of the texts.
struct LineValues {
  std::string control, vin, license;
};
const LineValues& LineSample(int i) {
  static const std::vector<LineValues> samples = [] {
    std::vector<LineValues> v;
    for (int k = 0; k < kSamples; ++k)
      v.push_back({"DD" + std::to_string(40000 + k), "1HGCG5655WA0" + std::to_string(10000 + k),
                   "ABC" + std::to_string(1000 + k)});
    return v;
  }();
  return samples[static_cast<std::size_t>(i)];
}

void FillLine(DataRecord<char>& r, int i) {
  const LineValues& v = LineSample(i);
  r.Clear();
  r.SetText("Control", v.control);
  r.SetLong("Year", 1990 + i);
  r.SetText("Make", i % 3 ? "Honda" : "Citro\u00EBn");
  r.SetText("Model", "Accord LX Sedan 4D");
  r.SetText("Body", "SD");
  r.SetText("Color", "Silver");
  r.SetText("VIN", v.vin);
  r.SetText("License", v.license);
  r.SetText("State", "OH");
  r.SetLong("Mileage", 50000 + i * 1000);
  r.SetText("Source", "City impound lot \u00E9 north");
  r.SetText("DateIn", "20040307");
  r.SetText("TimeIn", "14:05");
  r.SetDouble("Tow", 75.5 + i);
  r.SetDouble("Storage", 12.25);
  r.SetDouble("Value", 1500 + i * 10);
}

struct Setup {
  testing::TempDir dir;
  std::vector<std::string> fixed_bytes;  // the samples as written to the file
  std::vector<std::string> line_bytes;   // with CR LF

  Setup() {
    // The plain loops write the very bytes the templates give for the samples.
    auto write = [](auto& stepper, auto fill, bool lines, std::vector<std::string>& out, const std::string& path) {
      stepper.Open(path, "wb");
      for (int i = 0; i < kSamples; ++i) {
        fill(*stepper.GetRecord(), i);
        stepper.WriteRecord();
      }
      std::fflush(stepper.GetFile());
      std::ifstream in(path, std::ios::binary);
      std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      std::size_t at = 0;
      for (int i = 0; i < kSamples; ++i) {
        std::size_t length = lines ? all.find("\r\n", at) + 2 - at : all.size() / kSamples;
        out.push_back(all.substr(at, length));
        at += length;
      }
    };
    FileFixedRecordStepper<char> fixed = NewFixed();
    write(fixed, FillFixed, false, fixed_bytes, dir.File("fixed-samples"));
    FileLineStepper<char> line = NewLine();
    write(line, FillLine, true, line_bytes, dir.File("line-samples"));
  }

  static FileFixedRecordStepper<char> NewFixed() {
    auto record = StandardDataRecordStructureBuilder<char>(kFixedRows).BuildRecord();
    record->Clear();
    return FileFixedRecordStepper<char>(std::move(record), std::make_unique<FixedFieldDataRecordBuilder<char>>());
  }
  static FileLineStepper<char> NewLine() {
    return FileLineStepper<char>(StandardDataRecordStructureBuilder<char>(kLineRows).BuildRecord(),
                                 std::make_unique<DelimitedDataRecordBuilder<char>>(','));
  }
};

Setup& Shared() {
  static Setup setup;
  return setup;
}

std::string FilePath(const char* name) { return Shared().dir.File(name); }

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Writes the file the plain write loop makes, when it is not there yet
// (a read run on its own).
const std::string& PlainFile(const char* name, const std::vector<std::string>& samples) {
  static std::map<std::string, std::string> made;
  std::string& path = made[name];
  if (path.empty()) {
    path = FilePath(name);
    if (std::FILE* probe = std::fopen(path.c_str(), "rb")) {
      std::fclose(probe);
    } else if (std::FILE* out = std::fopen(path.c_str(), "wb")) {
      for (int i = 0; i < kRecords; ++i) std::fwrite(samples[i % kSamples].data(), 1, samples[i % kSamples].size(), out);
      std::fclose(out);
    }
  }
  return path;
}

// --- fixed ---

void BM_FixedWrite_Templates(benchmark::State& state) {
  for (auto _ : state) {
    FileFixedRecordStepper<char> out = Setup::NewFixed();
    if (!out.Open(FilePath("fixed-templates"), "wb")) state.SkipWithError("cannot open");
    for (int i = 0; i < kRecords; ++i) {
      FillFixed(*out.GetRecord(), i % kSamples);
      if (!out.WriteRecord()) state.SkipWithError("write failed");
    }
  }
}

void BM_FixedWrite_Plain(benchmark::State& state) {
  const std::vector<std::string>& bytes = Shared().fixed_bytes;
  for (auto _ : state) {
    std::FILE* out = std::fopen(FilePath("fixed-plain").c_str(), "wb");
    for (int i = 0; i < kRecords; ++i) {
      const std::string& b = bytes[i % kSamples];
      if (std::fwrite(b.data(), 1, b.size(), out) != b.size()) state.SkipWithError("write failed");
    }
    std::fclose(out);
  }
}

void BM_FixedRead_Templates(benchmark::State& state) {
  for (auto _ : state) {
    FileFixedRecordStepper<char> in = Setup::NewFixed();
    in.Open(PlainFile("fixed-plain", Shared().fixed_bytes), "rb");
    double sum = 0;
    std::size_t text = 0;
    int n = 0;
    while (in.ReadNext()) {
      sum += in.GetRecord()->GetDouble("Dollars");
      text += in.GetRecord()->GetString("Reference", true).size();
      ++n;
    }
    if (n != kRecords) state.SkipWithError("short read");
    benchmark::DoNotOptimize(sum);
    benchmark::DoNotOptimize(text);
  }
}

void BM_FixedRead_Plain(benchmark::State& state) {
  char buffer[201];
  for (auto _ : state) {
    std::FILE* in = std::fopen(PlainFile("fixed-plain", Shared().fixed_bytes).c_str(), "rb");
    int n = 0;
    while (std::fgets(buffer, sizeof buffer, in)) ++n;
    std::fclose(in);
    if (n != kRecords) state.SkipWithError("short read");
  }
}

// --- delimited ---

void BM_LineWrite_Templates(benchmark::State& state) {
  for (auto _ : state) {
    FileLineStepper<char> out = Setup::NewLine();
    if (!out.Open(FilePath("line-templates"), "wb")) state.SkipWithError("cannot open");
    for (int i = 0; i < kRecords; ++i) {
      FillLine(*out.GetRecord(), i % kSamples);
      if (!out.WriteRecord()) state.SkipWithError("write failed");
    }
  }
}

void BM_LineWrite_Plain(benchmark::State& state) {
  const std::vector<std::string>& bytes = Shared().line_bytes;
  for (auto _ : state) {
    std::FILE* out = std::fopen(FilePath("line-plain").c_str(), "wb");
    for (int i = 0; i < kRecords; ++i) {
      const std::string& b = bytes[i % kSamples];
      if (std::fwrite(b.data(), 1, b.size(), out) != b.size()) state.SkipWithError("write failed");
    }
    std::fclose(out);
  }
}

void BM_LineRead_Templates(benchmark::State& state) {
  for (auto _ : state) {
    FileLineStepper<char> in = Setup::NewLine();
    in.Open(PlainFile("line-plain", Shared().line_bytes), "rb");
    double sum = 0;
    std::size_t text = 0;
    int n = 0;
    while (in.ReadNext()) {
      sum += in.GetRecord()->GetDouble("Tow");
      text += in.GetRecord()->GetString("Make", false).size();
      ++n;
    }
    if (n != kRecords) state.SkipWithError("short read");
    benchmark::DoNotOptimize(sum);
    benchmark::DoNotOptimize(text);
  }
}

void BM_LineRead_Plain(benchmark::State& state) {
  char buffer[512];
  for (auto _ : state) {
    std::FILE* in = std::fopen(PlainFile("line-plain", Shared().line_bytes).c_str(), "rb");
    int n = 0;
    while (std::fgets(buffer, sizeof buffer, in)) ++n;
    std::fclose(in);
    if (n != kRecords) state.SkipWithError("short read");
  }
}

// Plain writes first: the template reads read their files. Each is run
// three times and the ratios take the fastest run of each, which is the
// least disturbed by whatever else the machine is doing.
#define RECORD_BENCHMARK(name) \
  BENCHMARK(name)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(3)->ReportAggregatesOnly(false)
RECORD_BENCHMARK(BM_FixedWrite_Plain);
RECORD_BENCHMARK(BM_FixedWrite_Templates);
RECORD_BENCHMARK(BM_FixedRead_Plain);
RECORD_BENCHMARK(BM_FixedRead_Templates);
RECORD_BENCHMARK(BM_LineWrite_Plain);
RECORD_BENCHMARK(BM_LineWrite_Templates);
RECORD_BENCHMARK(BM_LineRead_Plain);
RECORD_BENCHMARK(BM_LineRead_Templates);

// Keeps the fastest repetition of each benchmark for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
      const double seconds = run.real_accumulated_time / static_cast<double>(run.iterations);
      auto [it, added] = seconds_.try_emplace(run.run_name.function_name, seconds);
      if (!added && seconds < it->second) it->second = seconds;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  const std::map<std::string, double>& seconds() const { return seconds_; }

 private:
  std::map<std::string, double> seconds_;
};

}  // namespace
}  // namespace zov

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  zov::Shared();
  zov::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  const auto& s = reporter.seconds();
  std::printf("\ntemplates / plain fwrite-fgets, fastest runs (aim: at most 3x)\n");
  for (const char* what : {"FixedWrite", "FixedRead", "LineWrite", "LineRead"}) {
    std::string base = std::string("BM_") + what;
    auto t = s.find(base + "_Templates"), p = s.find(base + "_Plain");
    if (t == s.end() || p == s.end()) continue;
    std::printf("  %-10s %6.2fx  (%.0f ms against %.0f ms)\n", what, t->second / p->second, t->second * 1e3,
                p->second * 1e3);
  }
  // The templates must have written the very bytes of the plain loops.
  for (const char* kind : {"fixed", "line"}) {
    std::string templates = zov::FilePath((std::string(kind) + "-templates").c_str());
    std::string plain = zov::FilePath((std::string(kind) + "-plain").c_str());
    if (s.count(std::string("BM_") + (kind[0] == 'f' ? "FixedWrite" : "LineWrite") + "_Templates"))
      std::printf("  %s files identical: %s\n", kind, zov::ReadAll(templates) == zov::ReadAll(plain) ? "yes" : "NO");
  }
  benchmark::Shutdown();
  return 0;
}
