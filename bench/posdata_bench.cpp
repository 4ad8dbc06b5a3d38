// Register totals through the registered libledgrin.so against the same rows
// written directly, in one run: 100,000 totals (10 registers of one shift
// and poll, 10,000 totals each, the type names cycling through 20 of the
// vocabulary) posted with IZovPOSData Create and put_Amount in one client
// transaction, as a poller import posts a poll; against raw SQLite prepared
// inserts of each row and an update of its amount, in one transaction (aim:
// at most 3x). For information: a poll of 1,000 totals without a client
// transaction against the same raw work. Prints the ratios at the end.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/com/ptr.h"
#include "platform/com/test_support.h"
#include "platform/dao/dao.h"
#include "posting_idl.h"

namespace {

using zov::Bstr;
using zov::ComPtr;
using zov::Variant;

constexpr int kRegisters = 10;
constexpr int kTotals = 100000;  // over all registers
constexpr int kPollTotals = 1000;

// Twenty names of the vocabulary with their numbers, as a poll reports them.
struct TypeName {
  const char* name;
  int number;
};
constexpr TypeName kTypes[] = {
    {"MerchSalesCount", 178}, {"VoidsCount", 59},     {"NoSalesCount", 33},       {"CashSalesValue", 106},
    {"CashSalesCount", 105},  {"CreditSalesValue", 108}, {"CreditSalesCount", 107}, {"DebitSalesValue", 110},
    {"DebitSalesCount", 109}, {"RefundsCount", 87},   {"RefundsValue", 88},        {"DriveOffValue", 112},
    {"DriveOffCount", 133},   {"SafeDropValue", 94},  {"PayoutsValue", 93},        {"PayinsValue", 92},
    {"TaxesCollected", 53},   {"TaxableSales", 54},   {"NetSalesValue", 111},      {"CustomerCount", 101},
};
constexpr int kTypeCount = sizeof kTypes / sizeof kTypes[0];

double AmountOf(int i) { return (i % 997) * 1.25; }
std::string IdOf(int i) { return "T" + std::to_string(i / kTypeCount); }

void RemoveDatabase(const std::string& path) {
  std::error_code ec;
  for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path + suffix, ec);
}

// Raw SQLite over a database file.
class RawBooks {
 public:
  explicit RawBooks(const std::string& path) { sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr); }
  ~RawBooks() { sqlite3_close(db_); }
  void Exec(const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
      std::fprintf(stderr, "posdata_bench: %s: %s\n", sql.c_str(), error ? error : "");
      sqlite3_free(error);
    }
  }
  sqlite3* get() const { return db_; }

 private:
  sqlite3* db_ = nullptr;
};

// The registry, the station's template and the server registered; made once.
struct PosStations {
  zov::testing::ScopedRegistry registry;
  zov::testing::TempDir dir;
  bool ok = false;
  std::string Template() const { return dir.File("books.tmpl"); }
  std::string Books() const { return dir.File("s3.db"); }
  PosStations() {
    zov::dao::CreateDatabaseFromSchema(dir.File("setup.db"), ZOV_SCHEMA_DIR "/setup.sql");
    {
      RawBooks setup(dir.File("setup.db"));
      setup.Exec("INSERT INTO t_zovsetup_settings (key_setting, data) VALUES ('Version', '40')");
      setup.Exec("INSERT INTO t_sites (site_no, location_num, data_location) VALUES (3, 'L', '" + Books() + "')");
    }
    zov::dao::CreateDatabaseFromSchema(Template(), ZOV_SCHEMA_DIR "/station.sql");
    {
      RawBooks books(Template());
      books.Exec("INSERT INTO t_settings (key_setting, data) VALUES ('TableVersion', '12')");
      books.Exec("INSERT INTO t_sequence (seq_no, seq_dttm, site_no, shift_no, num_shifts) VALUES (2, 39875.25, 3, 1, 1)");
      books.Exec("INSERT INTO t_current (seq_no, beg_month_seq_no, beg_year_seq_no) VALUES (2, 2, 2)");
    }
    void* handle = dlopen(ZOV_LEDGRIN_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    auto reg = handle ? reinterpret_cast<HRESULT (*)()>(dlsym(handle, "DllRegisterServer")) : nullptr;
    if (!reg || reg() != S_OK) {
      std::fprintf(stderr, "posdata_bench: cannot register %s\n", ZOV_LEDGRIN_LIBRARY);
      return;
    }
    ok = true;
  }
  void Fresh() const {
    RemoveDatabase(Books());
    std::filesystem::copy_file(Template(), Books());
  }
};

PosStations& ThePosStations() {
  static PosStations stations;
  return stations;
}

template <class I>
ComPtr<I> CreateByProgId(const char16_t* progId, const IID& iid) {
  CLSID clsid{};
  ComPtr<I> object;
  if (SUCCEEDED(CLSIDFromProgID(progId, &clsid)))
    CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, object.PutVoid());
  return object;
}

// The texts of the totals, made once.
struct TotalTexts {
  std::vector<Bstr> types, ids;
  TotalTexts() {
    for (const TypeName& t : kTypes) types.emplace_back(t.name);
    for (int i = 0; i < kTotals / kRegisters; ++i) ids.emplace_back(IdOf(i));
  }
};
const TotalTexts& Texts() {
  static TotalTexts texts;
  return texts;
}

// ---- Through IZovPOSData -------------------------------------------------------------------

void PostTotals(benchmark::State& state, int registers, int perRegister, bool clientTransaction) {
  PosStations& s = ThePosStations();
  const TotalTexts& t = Texts();
  for (auto _ : state) {
    state.PauseTiming();
    s.Fresh();
    auto station = CreateByProgId<IZovStation>(u"Ledgrin.Station", IID_IZovStation);
    auto pos = CreateByProgId<IZovPOSData>(u"Ledgrin.POSData", IID_IZovPOSData);
    Bstr setup(s.dir.File("setup.db"));
    if (!station || !pos || FAILED(station->OpenStation(setup.Get(), 3)) || FAILED(pos->Open(station.Get()))) {
      state.SkipWithError("cannot open");
      return;
    }
    state.ResumeTiming();
    bool ok = true;
    if (clientTransaction) station->BeginTrans();
    ok = SUCCEEDED(pos->put_PollerSequenceNumber(7));
    for (int r = 1; r <= registers && ok; ++r) {
      ok = SUCCEEDED(pos->put_RegisterNumber(r));
      for (int i = 0; i < perRegister && ok; ++i) {
        ok = SUCCEEDED(pos->Create(t.types[static_cast<size_t>(i % kTypeCount)].Get(),
                                   t.ids[static_cast<size_t>(i)].Get()));
        ok = ok && SUCCEEDED(pos->put_Amount(*Variant::FromDouble(AmountOf(i)).Get()));
      }
    }
    if (clientTransaction) station->CommitTrans();
    state.PauseTiming();
    if (!ok) state.SkipWithError("a member failed");
    pos->CloseStation();
    station->CloseStation();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * registers * perRegister);
}

void BM_POSDataTotals(benchmark::State& state) { PostTotals(state, kRegisters, kTotals / kRegisters, true); }
void BM_POSDataPollNoTransaction(benchmark::State& state) { PostTotals(state, 1, kPollTotals, false); }
BENCHMARK(BM_POSDataTotals)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_POSDataPollNoTransaction)->Unit(benchmark::kMillisecond)->Iterations(3);

// ---- Raw SQLite: the same rows inserted, then each amount updated ---------------------------

void RawTotals(benchmark::State& state, int registers, int perRegister, bool oneTransaction) {
  PosStations& s = ThePosStations();
  for (auto _ : state) {
    state.PauseTiming();
    s.Fresh();
    RawBooks raw(s.Books());
    raw.Exec("PRAGMA journal_mode=WAL");
    state.ResumeTiming();
    if (oneTransaction) raw.Exec("BEGIN");
    sqlite3_stmt* insert = nullptr;
    sqlite3_stmt* update = nullptr;
    sqlite3_prepare_v2(raw.get(),
                       "INSERT INTO tx_pos_data (seq_no, register_number, poller_seq_no, type, id) "
                       "VALUES (2, ?1, 7, ?2, ?3)",
                       -1, &insert, nullptr);
    sqlite3_prepare_v2(raw.get(), "UPDATE tx_pos_data SET amount = ?1 WHERE rowid = ?2", -1, &update, nullptr);
    for (int r = 1; r <= registers; ++r) {
      for (int i = 0; i < perRegister; ++i) {
        const std::string id = IdOf(i);
        sqlite3_bind_int(insert, 1, r);
        sqlite3_bind_int(insert, 2, kTypes[i % kTypeCount].number);
        sqlite3_bind_text(insert, 3, id.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(insert);
        sqlite3_reset(insert);
        sqlite3_bind_double(update, 1, AmountOf(i));
        sqlite3_bind_int64(update, 2, sqlite3_last_insert_rowid(raw.get()));
        sqlite3_step(update);
        sqlite3_reset(update);
      }
    }
    sqlite3_finalize(insert);
    sqlite3_finalize(update);
    if (oneTransaction) raw.Exec("COMMIT");
  }
  state.SetItemsProcessed(state.iterations() * registers * perRegister);
}

void BM_RawTotals(benchmark::State& state) { RawTotals(state, kRegisters, kTotals / kRegisters, true); }
void BM_RawPollNoTransaction(benchmark::State& state) { RawTotals(state, 1, kPollTotals, false); }
BENCHMARK(BM_RawTotals)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RawPollNoTransaction)->Unit(benchmark::kMillisecond)->Iterations(3);

// Keeps the time per iteration of each benchmark for the summary.
class PosSummaryReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Iteration && !r.error_occurred) times[r.benchmark_name()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
};

void PrintPosRatio(std::map<std::string, double>& t, const char* text, const std::string& top,
                   const std::string& bottom, const char* aim) {
  if (t.count(top) && t.count(bottom) && t[bottom] > 0)
    std::printf("%s: %.2fx (%s)\n", text, t[top] / t[bottom], aim);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  if (!ThePosStations().ok) return 1;
  PosSummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto& t = reporter.times;
  PrintPosRatio(t, "100,000 register totals through Create and put_Amount / raw SQLite inserts and updates",
                "BM_POSDataTotals/iterations:3", "BM_RawTotals/iterations:3", "aim: at most 3x");
  PrintPosRatio(t, "A poll of 1,000 totals without a client transaction / raw, each statement its own",
                "BM_POSDataPollNoTransaction/iterations:3", "BM_RawPollNoTransaction/iterations:3", "for information");
  benchmark::Shutdown();
  return 0;
}
