// The fuel meters through the registered libledgrin.so, against the same
// work done directly, in one run, on a station of 10 levels x 10 grades x
// 10 pumps (1,000 pumps):
// - AddMeterReading for every pump of the shift in one client transaction,
//   against raw SQLite prepared updates of the same tx_meter rows (aim: at
//   most 3x);
// - TotalMeterReadings of that shift, against raw SQLite making the same
//   reads (readings of the shift, the previous shift and the base, setup,
//   taxes, tanks) and the same writes (100 totals rows, the tanks, the
//   settings) in one transaction (aim: at most 3x);
// - the shift's FUELMETERS exported and imported into head office's copy,
//   against libxml2 building, serialising, parsing and reading the same
//   document plus raw SQLite replacing the shift's rows (aim: at most 3x);
// - the volume at a depth from a tank chart of 10,000 rows against one of
//   100 (aim: at most 3x, the rows are found by index, not walked).
// Prints the ratios at the end.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <libxml/parser.h>
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "bench/bench_station.h"
#include "bench/bench_summary.h"
#include "bench/bench_xml.h"
#include "fuel_idl.h"
#include "ledgrin/calc/fuel.h"
#include "platform/com/ptr.h"
#include "platform/com/test_support.h"
#include "platform/dao/dao.h"

namespace {

using Raw = zov::bench::RawDb;
using zov::bench::Create;
using zov::bench::PrintRatio;
using zov::bench::SummaryReporter;

using zov::Bstr;
using zov::ComPtr;

constexpr int kLevels = 10;
constexpr int kGrades = 10;
constexpr int kPumps = 10;
constexpr int kReadings = kLevels * kGrades * kPumps;
constexpr long kShift = 2;  // the open shift; shift 1 closed before it

std::string Reading(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%011.0f", value);
  return text;
}

// The shift's readings of pump p (0-based over the 1,000): money and volume.
double MoneyOf(int p) { return 2000.0 + p * 1.25; }
double VolumeOf(int p) { return 800.0 + p * 0.5; }

void RemoveDatabase(const std::string& path) {
  std::error_code ec;
  for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path + suffix, ec);
}

// A station's books: two shifts (3 and 4 March 2009 06:00, the second
// open), 10 levels, 10 grades in thousandths (grade 10 blended 60/40), 3
// tanks, a tax, each pump's base readings and shift 1's closing readings.
void MakeBooks(const std::string& path) {
  RemoveDatabase(path);
  zov::dao::CreateDatabaseFromSchema(path, ZOV_SCHEMA_DIR "/station.sql");
  Raw raw(path);
  raw.Exec("BEGIN");
  raw.Exec("INSERT INTO t_settings (key_setting, data) VALUES ('TableVersion', '12')");
  raw.Exec("INSERT INTO t_sequence (seq_no, seq_dttm, site_no, shift_no, num_shifts) VALUES (1, 39875.25, 3, 1, 1)");
  raw.Exec("INSERT INTO t_sequence (seq_no, seq_dttm, site_no, shift_no, num_shifts) VALUES (2, 39876.25, 3, 1, 1)");
  raw.Exec("INSERT INTO t_current (seq_no, beg_month_seq_no, beg_year_seq_no) VALUES (2, 1, 1)");
  raw.Exec("INSERT INTO t_divisors (divisor_no, divisor) VALUES (1, 1000)");
  raw.Exec(
      "INSERT INTO t_taxes (tax_no, description, account_no, unit_tax, amount) VALUES (1, 'Fuel', '2350', 0.07, "
      "0)");
  for (int l = 1; l <= kLevels; ++l)
    raw.Exec("INSERT INTO t_levels (level_no, description, grade_sales) VALUES (" + std::to_string(l) + ", 'L', " +
             (l == kLevels ? "-1" : "0") + ")");
  for (int g = 1; g <= kGrades; ++g) {
    const std::string tank = std::to_string(g % 3 + 1);
    raw.Exec(
        "INSERT INTO t_grades (grade_no, description, divisor_no, exempt_amount, road_tax, sales_tax_no, "
        "low_product, low_percent, high_product) VALUES (" +
        std::to_string(g) + ", 'G', 1, 0, 0.184, 1, " + (g == kGrades ? "1, 60, 2" : tank + ", 100, " + tank) + ")");
  }
  for (int t = 1; t <= 3; ++t) {
    const std::string n = std::to_string(t);
    raw.Exec("INSERT INTO t_products (tank_no, product_no, description, sales_adj) VALUES (" + n + ", " + n +
             ", 'T', 1)");
    raw.Exec("INSERT INTO tx_product_totals (seq_no, tank_no, ave_cost, open_ave_cost) VALUES (2, " + n +
             ", 1.5, "
             "1.5)");
  }
  raw.Exec(
      "INSERT INTO t_level_grade_setup (level_no, grade_no, commission, commission_applies) VALUES (1, 1, "
      "0.04, 0)");
  raw.Each("INSERT INTO tx_meter (seq_no, level_no, grade_no, pump_no, money, volume) VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
           2 * kReadings, [](sqlite3_stmt* s, int i) {
             const int p = i % kReadings;
             const bool base = i < kReadings;
             sqlite3_bind_int(s, 1, base ? 0 : 1);
             sqlite3_bind_int(s, 2, p / (kGrades * kPumps) + 1);
             sqlite3_bind_int(s, 3, p / kPumps % kGrades + 1);
             sqlite3_bind_int(s, 4, p % kPumps + 1);
             zov::bench::BindText(s, 5, Reading(base ? 0 : (MoneyOf(p) - 100) * 100));
             zov::bench::BindText(s, 6, Reading(base ? 0 : (VolumeOf(p) - 40) * 1000));
           });
  raw.Exec("COMMIT");
}

std::string LastError() {
  ComPtr<IErrorInfo> info;
  Bstr text;
  if (GetErrorInfo(0, info.Put()) == S_OK && info) info->GetDescription(text.Put());
  return text.Utf8();
}

struct Opened {
  ComPtr<IZovStation> station;
  ComPtr<ILedgrinFuelMeters> meters;
  void Close() {
    if (meters) meters->CloseStation();
    if (station) station->CloseStation();
    meters.Reset();
    station.Reset();
  }
};

// Every pump's reading of the shift through the object.
bool PostShift(const Opened& o) {
  bool ok = SUCCEEDED(o.station->BeginTrans());
  for (int p = 0; p < kReadings && ok; ++p)
    ok = SUCCEEDED(o.meters->AddMeterReading(static_cast<SHORT>(p / (kGrades * kPumps) + 1),
                                             static_cast<SHORT>(p / kPumps % kGrades + 1), MoneyOf(p), VolumeOf(p)));
  return SUCCEEDED(o.station->CommitTrans()) && ok;
}

// The registry, the home station and head office's copy, the server
// registered; the shift posted and totalled once.
struct Stations {
  zov::testing::ScopedRegistry registry;
  zov::testing::TempDir dir;
  bool ok = false;
  std::string fuelMeters;  // the shift's document

  std::string Home() const { return dir.File("home.db"); }
  std::string Office() const { return dir.File("office.db"); }
  std::string Raws() const { return dir.File("raw.db"); }
  std::string Charts() const { return dir.File("charts.db"); }

  Stations() {
    for (const auto& [name, books] : {std::pair{"setup.db", Home()}, std::pair{"office-setup.db", Office()}}) {
      zov::dao::CreateDatabaseFromSchema(dir.File(name), ZOV_SCHEMA_DIR "/setup.sql");
      Raw setup(dir.File(name));
      setup.Exec("INSERT INTO t_zovsetup_settings (key_setting, data) VALUES ('Version', '40')");
      setup.Exec("INSERT INTO t_sites (site_no, location_num, data_location) VALUES (3, 'L', '" + books + "')");
    }
    MakeBooks(Home());
    MakeBooks(Office());
    MakeBooks(Raws());
    MakeCharts();
    for (const char* library : {ZOV_LEDGRIN_LIBRARY, ZOV_XML_LIBRARY}) {
      void* handle = dlopen(library, RTLD_NOW | RTLD_LOCAL);
      auto reg = handle ? reinterpret_cast<HRESULT (*)()>(dlsym(handle, "DllRegisterServer")) : nullptr;
      if (!reg || reg() != S_OK) {
        std::fprintf(stderr, "fuel_bench: cannot register %s\n", library);
        return;
      }
    }
    Opened home = Open("setup.db");
    Bstr text;
    if (!home.meters || !PostShift(home) || FAILED(home.meters->TotalMeterReadings()) ||
        FAILED(home.meters->get_XMLText(text.Put()))) {
      std::fprintf(stderr, "fuel_bench: the shift failed: %s\n", LastError().c_str());
      return;
    }
    fuelMeters = text.Utf8();
    home.Close();
    // The raw baseline's books hold the same shift.
    Raw raw(Raws());
    raw.Exec("ATTACH '" + Home() + "' AS home");
    raw.Exec("DELETE FROM tx_meter");
    raw.Exec("INSERT INTO tx_meter SELECT * FROM home.tx_meter");
    raw.Exec("INSERT INTO tx_meter_totals SELECT * FROM home.tx_meter_totals");
    raw.Exec("DETACH home");
    ok = true;
  }

  // Chart 1 of 100 rows and chart 2 of 10,000, both in steps of 1.
  void MakeCharts() {
    RemoveDatabase(Charts());
    zov::dao::CreateDatabaseFromSchema(Charts(), ZOV_SCHEMA_DIR "/station.sql");
    Raw raw(Charts());
    raw.Exec("BEGIN");
    raw.Each("INSERT INTO td_charts (chart_no, increment, depth, volume) VALUES (?1, 1, ?2, ?3)", 10100,
             [](sqlite3_stmt* s, int i) {
               const bool small = i < 100;
               const int depth = small ? i : i - 100;
               sqlite3_bind_int(s, 1, small ? 1 : 2);
               sqlite3_bind_int(s, 2, depth);
               sqlite3_bind_double(s, 3, depth * 12.5);
             });
    raw.Exec("COMMIT");
  }

  Opened Open(const char* setup) const {
    Opened o;
    o.station = Create<IZovStation>(u"Ledgrin.Station", IID_IZovStation);
    Bstr path(dir.File(setup));
    if (!o.station || FAILED(o.station->OpenStation(path.Get(), 3))) return {};
    o.meters = Create<ILedgrinFuelMeters>(u"Ledgrin.FuelMeters", IID_ILedgrinFuelMeters);
    if (!o.meters || FAILED(o.meters->Open(o.station.Get()))) return {};
    return o;
  }
};

Stations& TheStations() {
  static Stations stations;
  return stations;
}

// ---- Readings -------------------------------------------------------------------------

void BM_AddMeterReading(benchmark::State& state) {
  Stations& s = TheStations();
  for (auto _ : state) {
    state.PauseTiming();
    // Opened again: the next round of readings starts at each grade's pump 1.
    Opened home = s.Open("setup.db");
    state.ResumeTiming();
    if (!home.meters || !PostShift(home)) state.SkipWithError(("posting failed: " + LastError()).c_str());
    state.PauseTiming();
    home.Close();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kReadings);
}
BENCHMARK(BM_AddMeterReading)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_RawMeterUpdates(benchmark::State& state) {
  Stations& s = TheStations();
  Raw raw(s.Raws());
  for (auto _ : state) {
    raw.Exec("BEGIN IMMEDIATE");
    raw.Each(
        "UPDATE tx_meter SET money = ?1, volume = ?2 WHERE seq_no = ?3 AND level_no = ?4 AND grade_no = ?5 AND "
        "pump_no = ?6",
        kReadings, [](sqlite3_stmt* st, int p) {
          zov::bench::BindText(st, 1, Reading(MoneyOf(p) * 100));
          zov::bench::BindText(st, 2, Reading(VolumeOf(p) * 1000));
          sqlite3_bind_int(st, 3, kShift);
          sqlite3_bind_int(st, 4, p / (kGrades * kPumps) + 1);
          sqlite3_bind_int(st, 5, p / kPumps % kGrades + 1);
          sqlite3_bind_int(st, 6, p % kPumps + 1);
        });
    raw.Exec("COMMIT");
  }
  state.SetItemsProcessed(state.iterations() * kReadings);
}
BENCHMARK(BM_RawMeterUpdates)->Unit(benchmark::kMillisecond)->Iterations(20);

// ---- Totals ---------------------------------------------------------------------------

void BM_TotalMeterReadings(benchmark::State& state) {
  Stations& s = TheStations();
  Opened home = s.Open("setup.db");
  if (!home.meters) {
    state.SkipWithError("cannot open");
    return;
  }
  for (auto _ : state)
    if (FAILED(home.meters->TotalMeterReadings())) state.SkipWithError(("totals failed: " + LastError()).c_str());
  home.Close();
}
BENCHMARK(BM_TotalMeterReadings)->Unit(benchmark::kMillisecond)->Iterations(20);

// The rows of a query as the values of its columns.
std::vector<std::vector<double>> Numbers(sqlite3* db, const std::string& sql) {
  std::vector<std::vector<double>> rows;
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr);
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    std::vector<double> row;
    for (int c = 0; c < sqlite3_column_count(stmt); ++c)
      row.push_back(sqlite3_column_type(stmt, c) == SQLITE_TEXT
                        ? std::strtod(reinterpret_cast<const char*>(sqlite3_column_text(stmt, c)), nullptr)
                        : sqlite3_column_double(stmt, c));
    rows.push_back(std::move(row));
  }
  sqlite3_finalize(stmt);
  return rows;
}

void BM_RawTotals(benchmark::State& state) {
  Stations& s = TheStations();
  Raw raw(s.Raws());
  using Key = std::tuple<int, int, int>;
  for (auto _ : state) {
    raw.Exec("BEGIN IMMEDIATE");
    // The same reads: setup, the shift's start and the one before, the
    // base, earlier and shift readings, taxes, tanks, commissions, stored
    // totals, the shift's tank costs.
    const auto levels = Numbers(raw.get(), "SELECT level_no, grade_sales FROM t_levels ORDER BY level_no");
    const auto grades = Numbers(raw.get(),
                                "SELECT t_grades.grade_no, divisor, low_product, high_product, low_percent, "
                                "sales_tax_no, exempt_amount, road_tax FROM t_grades INNER JOIN t_divisors ON "
                                "t_grades.divisor_no = t_divisors.divisor_no ORDER BY t_grades.grade_no");
    Numbers(raw.get(), "SELECT seq_dttm FROM t_sequence WHERE seq_no = 2");
    Numbers(raw.get(),
            "SELECT t_sequence.seq_no FROM t_sequence INNER JOIN tx_meter ON t_sequence.seq_no = "
            "tx_meter.seq_no WHERE t_sequence.seq_dttm < 39876.25 ORDER BY t_sequence.seq_dttm DESC "
            "LIMIT 1");
    std::map<Key, double> opening;
    for (int seq : {0, 1})
      for (const auto& r : Numbers(raw.get(),
                                   "SELECT level_no, grade_no, pump_no, money, volume FROM tx_meter "
                                   "WHERE seq_no = " +
                                       std::to_string(seq) + " ORDER BY level_no, grade_no, pump_no"))
        opening[{static_cast<int>(r[0]), static_cast<int>(r[1]), static_cast<int>(r[2])}] = r[3];
    std::map<std::pair<int, int>, double> money;
    for (const auto& r : Numbers(raw.get(),
                                 "SELECT level_no, grade_no, pump_no, money, volume FROM tx_meter WHERE "
                                 "seq_no = 2 ORDER BY level_no, grade_no, pump_no"))
      money[{static_cast<int>(r[0]), static_cast<int>(r[1])}] +=
          r[3] - opening[{static_cast<int>(r[0]), static_cast<int>(r[1]), static_cast<int>(r[2])}];
    Numbers(raw.get(), "SELECT tax_no, unit_tax, amount FROM t_taxes");
    Numbers(raw.get(), "SELECT tank_no, sales_adj FROM t_products ORDER BY tank_no");
    Numbers(raw.get(), "SELECT level_no, grade_no, commission, commission_applies FROM t_level_grade_setup");
    Numbers(raw.get(),
            "SELECT level_no, grade_no, discount_money, discount_volume FROM tx_meter_totals WHERE "
            "seq_no = 2");
    Numbers(raw.get(),
            "SELECT tx_product_totals.tank_no, ave_cost, open_ave_cost FROM t_products INNER JOIN "
            "tx_product_totals ON t_products.tank_no = tx_product_totals.tank_no WHERE seq_no = 2");
    // The same writes.
    raw.Each(
        "UPDATE tx_meter_totals SET meter_money = ?1, meter_volume = ?1, discount_money = 0, discount_volume = "
        "0, sales_money = ?1, sales_volume = ?1, sales_adjust_volume = 0, sales_tax_account_no = '2350', "
        "sales_tax = ?1, road_tax = ?1, price = ?1, sales_cost = ?1 WHERE seq_no = 2 AND level_no = ?2 AND "
        "grade_no = ?3",
        static_cast<int>(levels.size() * grades.size()), [&](sqlite3_stmt* st, int i) {
          const int l = i / static_cast<int>(grades.size()) + 1, g = i % static_cast<int>(grades.size()) + 1;
          sqlite3_bind_double(st, 1, money[{l, g}] / 100);
          sqlite3_bind_int(st, 2, l);
          sqlite3_bind_int(st, 3, g);
        });
    raw.Each(
        "UPDATE tx_product_totals SET sale_volume = ?1, sale_money = ?1, sale_cost = ?1, commission = 0, "
        "product_price = ?1 WHERE seq_no = 2 AND tank_no = ?2",
        3, [](sqlite3_stmt* st, int t) {
          sqlite3_bind_double(st, 1, t * 1.5);
          sqlite3_bind_int(st, 2, t + 1);
        });
    raw.Exec("UPDATE t_settings SET data = '1' WHERE key_setting IN ('UpdateTotalLiab', 'UpdateTotalOverShort')");
    raw.Exec("COMMIT");
  }
}
BENCHMARK(BM_RawTotals)->Unit(benchmark::kMillisecond)->Iterations(20);

// ---- FUELMETERS -----------------------------------------------------------------------

void BM_FuelMetersExportImport(benchmark::State& state) {
  Stations& s = TheStations();
  Opened home = s.Open("setup.db");
  Opened office = s.Open("office-setup.db");
  if (!home.meters || !office.meters) {
    state.SkipWithError("cannot open");
    return;
  }
  for (auto _ : state) {
    Bstr text;
    HRESULT hr = home.meters->get_XMLText(text.Put());
    if (SUCCEEDED(hr)) hr = office.meters->put_XMLText(text.Get());
    if (FAILED(hr)) state.SkipWithError(("the import failed: " + LastError()).c_str());
  }
  office.Close();
  home.Close();
}
BENCHMARK(BM_FuelMetersExportImport)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_LibxmlAndRawRows(benchmark::State& state) {
  Stations& s = TheStations();
  xmlDocPtr source = xmlReadMemory(s.fuelMeters.data(), static_cast<int>(s.fuelMeters.size()), nullptr, nullptr,
                                   XML_PARSE_NONET | XML_PARSE_NOBLANKS);
  if (!source) {
    state.SkipWithError("cannot parse");
    return;
  }
  // The rows the import writes, read from the home station.
  Raw raw(s.Raws());
  const auto totals = Numbers(raw.get(),
                              "SELECT level_no, grade_no, price, sales_volume, sales_money, sales_cost, sales_tax, "
                              "road_tax FROM tx_meter_totals WHERE seq_no = 2");
  std::vector<std::tuple<int, int, int, std::string, std::string>> meters;
  for (const auto& r : Numbers(raw.get(),
                               "SELECT level_no, grade_no, pump_no, money, volume FROM tx_meter WHERE "
                               "seq_no = 2"))
    meters.emplace_back(static_cast<int>(r[0]), static_cast<int>(r[1]), static_cast<int>(r[2]), Reading(r[3]),
                        Reading(r[4]));
  size_t read = 0;
  for (auto _ : state) {
    read += zov::bench::LibxmlRoundTrip(source);
    raw.Exec("BEGIN IMMEDIATE");
    raw.Exec("DELETE FROM tx_meter_totals WHERE seq_no = 2");
    raw.Exec("DELETE FROM tx_meter WHERE seq_no = 2");
    raw.Each(
        "INSERT INTO tx_meter_totals (seq_no, level_no, grade_no, price, sales_volume, sales_money, sales_cost, "
        "sales_tax, road_tax, sales_tax_account_no) VALUES (2, ?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, '2350')",
        static_cast<int>(totals.size()), [&](sqlite3_stmt* st, int i) {
          for (int c = 0; c < 8; ++c) sqlite3_bind_double(st, c + 1, totals[static_cast<size_t>(i)][c]);
        });
    raw.Each("UPDATE t_level_grade_setup SET commission = 0 WHERE level_no = ?1 AND grade_no = ?2",
             static_cast<int>(totals.size()), [&](sqlite3_stmt* st, int i) {
               sqlite3_bind_double(st, 1, totals[static_cast<size_t>(i)][0]);
               sqlite3_bind_double(st, 2, totals[static_cast<size_t>(i)][1]);
             });
    raw.Each("INSERT INTO tx_meter (seq_no, level_no, grade_no, pump_no, money, volume) VALUES (2, ?1, ?2, ?3, ?4, ?5)",
             static_cast<int>(meters.size()), [&](sqlite3_stmt* st, int i) {
               const auto& [l, g, p, m, v] = meters[static_cast<size_t>(i)];
               sqlite3_bind_int(st, 1, l);
               sqlite3_bind_int(st, 2, g);
               sqlite3_bind_int(st, 3, p);
               zov::bench::BindText(st, 4, m);
               zov::bench::BindText(st, 5, v);
             });
    raw.Exec("COMMIT");
  }
  benchmark::DoNotOptimize(read);
  xmlFreeDoc(source);
}
BENCHMARK(BM_LibxmlAndRawRows)->Unit(benchmark::kMillisecond)->Iterations(10);

// ---- Tank charts ------------------------------------------------------------------------

// 1,000 depths read from a chart of `rows` rows, each through a read-only
// set of the chart's rows opened for it, as a stick reading does.
void ChartVolumes(benchmark::State& state, int chart, int rows) {
  Stations& s = TheStations();
  auto db = zov::dao::OpenDatabase(s.Charts());
  double sum = 0;
  for (auto _ : state) {
    for (int i = 0; i < 1000; ++i) {
      const zov::Variant key[] = {zov::Variant::FromShort(static_cast<SHORT>(chart)), zov::Variant::FromDouble(1)};
      auto set = db->OpenRecordset("SELECT * FROM td_charts WHERE chart_no = ? AND increment = ? ORDER BY depth",
                                   zov::dao::RecordsetType::Dynaset, zov::dao::kReadOnly, key);
      sum += zov::calc::TankChartVolume(*set, (i * 7919 % ((rows - 1) * 100)) / 100.0 + 0.25, 1.0);
    }
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * 1000);
}
void BM_ChartVolume100(benchmark::State& state) { ChartVolumes(state, 1, 100); }
void BM_ChartVolume10000(benchmark::State& state) { ChartVolumes(state, 2, 10000); }
BENCHMARK(BM_ChartVolume100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChartVolume10000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  if (!TheStations().ok) return 1;
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto& t = reporter.times;
  PrintRatio(t, "AddMeterReading for 1,000 pumps / raw SQLite prepared updates", "BM_AddMeterReading/iterations:20",
             "BM_RawMeterUpdates/iterations:20", "aim: at most 3x");
  PrintRatio(t, "TotalMeterReadings of the shift / raw SQLite, the same reads and writes",
             "BM_TotalMeterReadings/iterations:20", "BM_RawTotals/iterations:20", "aim: at most 3x");
  PrintRatio(t, "FUELMETERS exported and imported / libxml2 and raw SQLite rows",
             "BM_FuelMetersExportImport/iterations:10", "BM_LibxmlAndRawRows/iterations:10", "aim: at most 3x");
  PrintRatio(t, "TankChartVolume on a 10,000-row chart / on a 100-row chart", "BM_ChartVolume10000",
             "BM_ChartVolume100", "aim: at most 3x");
  benchmark::Shutdown();
  return 0;
}
