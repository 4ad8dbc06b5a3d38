// record_bench: 1,000,000 fixed-width records (200 bytes, 21 fields) and
// 1,000,000 delimited lines (16 quoted fields) written and read back through
// the record-file templates, against two baselines in the same run: a plain
// loop of fwrite/fgets of the same bytes (no field work at all; aim: at most
// 3x), and a hand-written loop that does the same field work (the same
// fields formatted into the same bytes, Windows-1252 included; the same
// fields parsed back; aim: at most 1.5x). Prints every ratio at the end.
#include <benchmark/benchmark.h>

#include <algorithm>

#include <charconv>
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

// The path of a write benchmark's file, removed first with the clock
// stopped: the file each write loop makes is new, so no loop pays for
// truncating the last one's 200 MB, and the page cache holds no more dirty
// data for the loops that run later than for those that ran first.
std::string NewFile(benchmark::State& state, const char* name) {
  std::string path = FilePath(name);
  state.PauseTiming();
  std::remove(path.c_str());
  state.ResumeTiming();
  return path;
}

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
    if (!out.Open(NewFile(state, "fixed-templates"), "wb")) state.SkipWithError("cannot open");
    for (int i = 0; i < kRecords; ++i) {
      FillFixed(*out.GetRecord(), i % kSamples);
      if (!out.WriteRecord()) state.SkipWithError("write failed");
    }
  }
}

void BM_FixedWrite_Plain(benchmark::State& state) {
  const std::vector<std::string>& bytes = Shared().fixed_bytes;
  for (auto _ : state) {
    std::FILE* out = std::fopen(NewFile(state, "fixed-plain").c_str(), "wb");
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
    if (!out.Open(NewFile(state, "line-templates"), "wb")) state.SkipWithError("cannot open");
    for (int i = 0; i < kRecords; ++i) {
      FillLine(*out.GetRecord(), i % kSamples);
      if (!out.WriteRecord()) state.SkipWithError("write failed");
    }
  }
}

void BM_LineWrite_Plain(benchmark::State& state) {
  const std::vector<std::string>& bytes = Shared().line_bytes;
  for (auto _ : state) {
    std::FILE* out = std::fopen(NewFile(state, "line-plain").c_str(), "wb");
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


// --- hand-written baselines: the same field work without the templates ---

// Offsets of the fixed layout's fields, from their widths.
struct FixedOffsets {
  int at[std::size(kFixedRows) + 1] = {};
  FixedOffsets() {
    for (std::size_t i = 0; i < std::size(kFixedRows); ++i) at[i + 1] = at[i] + kFixedRows[i].maximum_width;
  }
  int Of(const char* name) const {
    for (std::size_t i = 0; i < std::size(kFixedRows); ++i)
      if (std::strcmp(kFixedRows[i].name, name) == 0) return at[i];
    return -1;
  }
};

// Text placed in a blank-filled field of `width` bytes, cut to it.
void PutLeft(char* field, int width, std::string_view text) {
  std::memcpy(field, text.data(), std::min<std::size_t>(text.size(), static_cast<std::size_t>(width)));
}
void PutRight(char* field, int width, std::string_view text) {
  std::size_t n = std::min<std::size_t>(text.size(), static_cast<std::size_t>(width));
  std::memcpy(field + width - static_cast<int>(n), text.data(), n);
}
std::string_view LongText(char* buffer, long value) {
  return {buffer, static_cast<std::size_t>(std::to_chars(buffer, buffer + 24, value).ptr - buffer)};
}
// Two decimals with the point left out, as the implied-decimal fields hold them.
std::string_view ImpliedCents(char* buffer, double value) {
  char* end = std::to_chars(buffer, buffer + 40, value, std::chars_format::fixed, 2).ptr;
  char* point = std::find(buffer, end, '.');
  if (point != end) {
    std::memmove(point, point + 1, static_cast<std::size_t>(end - point - 1));
    --end;
  }
  return {buffer, static_cast<std::size_t>(end - buffer)};
}

void BM_FixedWrite_Hand(benchmark::State& state) {
  static const FixedOffsets f;
  const int vendor = f.Of("Vendor"), date = f.Of("Date"), reference = f.Of("Reference"), invoice = f.Of("Invoice"),
            account = f.Of("Account"), dollars = f.Of("Dollars"), total1 = f.Of("Total1"), total2 = f.Of("Total2"),
            company = f.Of("Company"), origin = f.Of("Origin"), verify = f.Of("Verify");
  for (auto _ : state) {
    std::FILE* out = std::fopen(NewFile(state, "fixed-hand").c_str(), "wb");
    char record[200], number[48];
    for (int n = 0; n < kRecords; ++n) {
      const int i = n % kSamples;
      std::memset(record, ' ', sizeof record);
      PutRight(record + vendor, 5, LongText(number, 100 + i));
      PutRight(record + date, 6, "040307");
      PutLeft(record + reference, 15, i % 2 ? "INV-2004-03-07-A" : "R7");
      PutLeft(record + invoice, 12, LongText(number, 500000 + i * 37));
      PutLeft(record + account, 16, "4010.03");
      PutRight(record + dollars, 11, ImpliedCents(number, (i - 5) * 123.45));
      PutRight(record + total1, 11, ImpliedCents(number, 0.0));
      PutRight(record + total2, 11, ImpliedCents(number, 0.0));
      PutRight(record + company, 2, "12");
      PutLeft(record + origin, 10, "ZOV123");
      PutLeft(record + verify, 1, "Y");
      if (std::fwrite(record, 1, sizeof record, out) != sizeof record) state.SkipWithError("write failed");
    }
    std::fclose(out);
  }
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

double ParseCents(std::string_view text) {
  text = Trimmed(text);
  double value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value / 100;
}

void BM_FixedRead_Hand(benchmark::State& state) {
  static const FixedOffsets f;
  const int dollars = f.Of("Dollars"), reference = f.Of("Reference");
  char buffer[201];
  for (auto _ : state) {
    std::FILE* in = std::fopen(PlainFile("fixed-plain", Shared().fixed_bytes).c_str(), "rb");
    double sum = 0;
    std::size_t text = 0;
    int n = 0;
    while (std::fgets(buffer, sizeof buffer, in)) {
      sum += ParseCents(std::string_view(buffer + dollars, 11));
      text += std::string(Trimmed(std::string_view(buffer + reference, 15))).size();
      ++n;
    }
    std::fclose(in);
    if (n != kRecords) state.SkipWithError("short read");
    benchmark::DoNotOptimize(sum);
    benchmark::DoNotOptimize(text);
  }
}

// Appends UTF-8 text as Windows-1252; the samples hold only Latin-1 letters.
void AppendLatin1(std::string& out, std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back(static_cast<char>(((c & 0x1F) << 6) | (static_cast<unsigned char>(text[++i]) & 0x3F)));
    }
  }
}

// A quoted field of at most `width` characters, then the separator.
void PutQuoted(std::string& line, std::string_view text, std::size_t width, bool last = false) {
  line.push_back('"');
  std::size_t bytes = 0, chars = 0;
  while (bytes < text.size() && chars < width) {
    bytes += static_cast<unsigned char>(text[bytes]) < 0x80 ? 1 : 2;
    ++chars;
  }
  AppendLatin1(line, text.substr(0, bytes));
  line.push_back('"');
  if (!last) line.push_back(',');
}

void BM_LineWrite_Hand(benchmark::State& state) {
  std::string line;
  char number[48];
  for (auto _ : state) {
    std::FILE* out = std::fopen(NewFile(state, "line-hand").c_str(), "wb");
    for (int n = 0; n < kRecords; ++n) {
      const int i = n % kSamples;
      const LineValues& v = LineSample(i);
      line.clear();
      PutQuoted(line, v.control, 10);
      PutQuoted(line, LongText(number, 1990 + i), 4);
      PutQuoted(line, i % 3 ? "Honda" : "Citro\u00EBn", 20);
      PutQuoted(line, "Accord LX Sedan 4D", 30);
      PutQuoted(line, "SD", 2);
      PutQuoted(line, "Silver", 15);
      PutQuoted(line, v.vin, 17);
      PutQuoted(line, v.license, 8);
      PutQuoted(line, "OH", 3);
      PutQuoted(line, LongText(number, 50000 + i * 1000), 6);
      PutQuoted(line, "City impound lot \u00E9 north", 40);
      PutQuoted(line, "20040307", 8);
      PutQuoted(line, "14:05", 5);
      char* end = std::to_chars(number, number + 40, 75.5 + i, std::chars_format::fixed, 2).ptr;
      PutQuoted(line, std::string_view(number, static_cast<std::size_t>(end - number)), 10);
      end = std::to_chars(number, number + 40, 12.25, std::chars_format::fixed, 2).ptr;
      PutQuoted(line, std::string_view(number, static_cast<std::size_t>(end - number)), 8);
      end = std::to_chars(number, number + 40, static_cast<double>(1500 + i * 10), std::chars_format::fixed, 0).ptr;
      PutQuoted(line, std::string_view(number, static_cast<std::size_t>(end - number)), 6, true);
      line += "\r\n";
      if (std::fwrite(line.data(), 1, line.size(), out) != line.size()) state.SkipWithError("write failed");
    }
    std::fclose(out);
  }
}

void BM_LineRead_Hand(benchmark::State& state) {
  char* line = nullptr;
  std::size_t capacity = 0;
  std::string make;
  for (auto _ : state) {
    std::FILE* in = std::fopen(PlainFile("line-plain", Shared().line_bytes).c_str(), "rb");
    double sum = 0;
    std::size_t text = 0;
    int n = 0;
    ssize_t read;
    while ((read = getline(&line, &capacity, in)) >= 0) {
      std::string_view rest(line, static_cast<std::size_t>(read));
      while (!rest.empty() && (rest.back() == '\r' || rest.back() == '\n')) rest.remove_suffix(1);
      std::string_view fields[16];
      for (int k = 0; k < 16; ++k) {
        std::size_t comma = rest.find(',');
        fields[k] = rest.substr(0, comma);
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
      }
      auto unquote = [](std::string_view f) { return f.size() >= 2 ? f.substr(1, f.size() - 2) : f; };
      std::string_view tow = unquote(fields[13]);
      double value = 0;
      std::from_chars(tow.data(), tow.data() + tow.size(), value);
      sum += value;
      make.clear();
      for (char c : unquote(fields[2])) {  // Windows-1252 letters to UTF-8
        unsigned char b = static_cast<unsigned char>(c);
        if (b < 0x80) {
          make.push_back(c);
        } else {
          make.push_back(static_cast<char>(0xC0 | (b >> 6)));
          make.push_back(static_cast<char>(0x80 | (b & 0x3F)));
        }
      }
      text += make.size();
      ++n;
    }
    std::fclose(in);
    if (n != kRecords) state.SkipWithError("short read");
    benchmark::DoNotOptimize(sum);
    benchmark::DoNotOptimize(text);
  }
  std::free(line);
}

// Plain writes first: the template reads read their files. Each is run
// three times and the ratios take the fastest run of each by the CPU time of
// the process, the measure least disturbed by other work on the machine.
#define RECORD_BENCHMARK(name) \
  BENCHMARK(name)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(3)->ReportAggregatesOnly(false)
RECORD_BENCHMARK(BM_FixedWrite_Plain);
RECORD_BENCHMARK(BM_FixedWrite_Hand);
RECORD_BENCHMARK(BM_FixedWrite_Templates);
RECORD_BENCHMARK(BM_FixedRead_Plain);
RECORD_BENCHMARK(BM_FixedRead_Hand);
RECORD_BENCHMARK(BM_FixedRead_Templates);
RECORD_BENCHMARK(BM_LineWrite_Plain);
RECORD_BENCHMARK(BM_LineWrite_Hand);
RECORD_BENCHMARK(BM_LineWrite_Templates);
RECORD_BENCHMARK(BM_LineRead_Plain);
RECORD_BENCHMARK(BM_LineRead_Hand);
RECORD_BENCHMARK(BM_LineRead_Templates);

// Keeps the fastest repetition of each benchmark for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
      const double seconds = run.cpu_accumulated_time / static_cast<double>(run.iterations);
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
  std::printf("\ntemplates against the baselines, fastest runs by CPU time\n");
  std::printf("  %-10s %-34s %-34s\n", "", "/ plain fwrite-fgets (aim: <= 3x)", "/ hand-written field work (aim: <= 1.5x)");
  for (const char* what : {"FixedWrite", "FixedRead", "LineWrite", "LineRead"}) {
    std::string base = std::string("BM_") + what;
    auto t = s.find(base + "_Templates"), p = s.find(base + "_Plain"), h = s.find(base + "_Hand");
    if (t == s.end() || p == s.end() || h == s.end()) continue;
    std::printf("  %-10s %5.2fx (%4.0f ms against %4.0f ms)     %5.2fx (%4.0f ms against %4.0f ms)\n", what,
                t->second / p->second, t->second * 1e3, p->second * 1e3, t->second / h->second, t->second * 1e3,
                h->second * 1e3);
  }
  // The templates and the hand loops must have written the very bytes of the
  // plain loops.
  for (const char* kind : {"fixed", "line"}) {
    if (!s.count(std::string("BM_") + (kind[0] == 'f' ? "FixedWrite" : "LineWrite") + "_Templates")) continue;
    std::string plain = zov::ReadAll(zov::FilePath((std::string(kind) + "-plain").c_str()));
    for (const char* who : {"templates", "hand"})
      std::printf("  %s files of the %s identical: %s\n", kind, who,
                  zov::ReadAll(zov::FilePath((std::string(kind) + "-" + who).c_str())) == plain ? "yes" : "NO");
  }
  benchmark::Shutdown();
  return 0;
}
