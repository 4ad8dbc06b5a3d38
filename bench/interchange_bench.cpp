// The point-of-sale and payroll exports through the registered libledgrin.so,
// in one run:
// - "Ledgrin.BWAccess" ReadPayrollChecksFile of 100,000 checks lines, against
//   plain fgets/atol/strtod of the same lines and as many "Ledgrin.PayrollCheck"
//   objects created by ProgID and filled (aim: at most 3x);
// - "Ledgrin.ProductData" over 365 shifts of 20 tanks into a counting
//   builder, against raw SQLite running the same query and reading the same
//   rows as text (aim: at most 3x);
// - "Ledgrin.Promotions" over 10,000 promotions of 3 groups of 10 items: the
//   time per promotion and the queries each one costs.
// Prints the ratios and figures at the end.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_station.h"
#include "bench/bench_summary.h"
#include "bench/counting_builder.h"
#include "builders_idl.h"
#include "bwaccess_runner_idl.h"
#include "platform/com/ptr.h"
#include "platform/com/test_support.h"
#include "platform/dao/dao.h"
#include "posting_idl.h"
#include "product_readers_idl.h"
#include "station_idl.h"

namespace {

using Raw = zov::bench::RawDb;
using zov::bench::CountingBuilder;
using zov::bench::Create;
using zov::bench::LastErrorText;
using zov::bench::PrintRatio;
using zov::bench::SummaryReporter;
using zov::Bstr;
using zov::ComPtr;
using zov::Variant;

constexpr int kCheckLines = 100000;
constexpr int kShifts = 365;
constexpr int kTanks = 20;
constexpr int kPromotions = 10000;
constexpr int kGroupsPerPromotion = 3;
constexpr int kItemsPerGroup = 10;
// Shift n starts at day 40000 + n (the first of 2009 is 39814).
constexpr double kFirstDay = 40000.0;

std::string Numbered(const char* prefix, long long number) {
  char text[32];
  std::snprintf(text, sizeof text, "%s%lld", prefix, number);
  return text;
}

// ---- The files and books ---------------------------------------------------------------

// 100,000 checks lines as the utility writes them, one in ten with a Net of 0.
void MakeChecksFile(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  for (int i = 0; i < kCheckLines; ++i)
    std::fprintf(f, "%05d,\"%02d/%02d/04\",%s\r\n", i + 1, 1 + i % 12, 1 + i % 28,
                 i % 10 == 9 ? "0.00" : "1234.56");
  std::fclose(f);
}

// 365 shifts of 20 tanks with stick readings and product totals, stock
// sold (and the volume down) in every other shift; 10,000 promotions of 3 groups of 10 items.
void MakeBooks(const std::string& path) {
  zov::bench::RemoveDatabaseFiles(path);
  zov::dao::CreateDatabaseFromSchema(path, ZOV_SCHEMA_DIR "/station.sql");
  Raw raw(path);
  raw.Exec("BEGIN");
  raw.Exec("INSERT INTO t_settings (key_setting, data) VALUES ('TableVersion', '12')");
  raw.Each("INSERT INTO t_sequence (seq_no, seq_dttm, site_no, shift_no, closed) VALUES (?1, ?2, 3, 1, 1)", kShifts,
           [](sqlite3_stmt* s, int i) {
             sqlite3_bind_int(s, 1, i + 1);
             sqlite3_bind_double(s, 2, kFirstDay + i + 0.25);
           });
  raw.Exec("INSERT INTO t_sequence (seq_no, seq_dttm, site_no, shift_no, closed) VALUES (1000, 41000, 3, 1, 0)");
  raw.Exec("INSERT INTO t_current (seq_no) VALUES (1000)");
  raw.Each("INSERT INTO t_products (tank_no, product_no, description, gl_inventory) VALUES (?1, ?1, 'Fuel', '1400')",
           kTanks, [](sqlite3_stmt* s, int i) { sqlite3_bind_int(s, 1, i + 1); });
  raw.Each("INSERT INTO tx_fuel_inventory (seq_no, tank_no, fuel_depth, fuel_vol, water_depth, water_vol, inv_dttm, "
           "fuel_depth2, water_depth2) VALUES (?1, ?2, 60.5, ?3, 1.25, 3, ?4, 0, 0)",
           kShifts * kTanks, [](sqlite3_stmt* s, int i) {
             sqlite3_bind_int(s, 1, i / kTanks + 1);
             sqlite3_bind_int(s, 2, i % kTanks + 1);
             sqlite3_bind_double(s, 3, 5000.0 - ((i / kTanks + 1) / 2) * 10.0);
             sqlite3_bind_double(s, 4, kFirstDay + i / kTanks + 0.24);
           });
  raw.Each("INSERT INTO tx_product_totals (seq_no, tank_no, open_ave_cost, ave_cost, open_volume, gross_add_volume, "
           "net_add_volume, sale_volume, sale_money, sale_cost, add_cost, net_pay_volume, paid_money) "
           "VALUES (?1, ?2, 1.5, 1.6, 5000, 0, 0, ?3, 20, 15, 0, 0, 0)",
           kShifts * kTanks, [](sqlite3_stmt* s, int i) {
             sqlite3_bind_int(s, 1, i / kTanks + 1);
             sqlite3_bind_int(s, 2, i % kTanks + 1);
             sqlite3_bind_double(s, 3, (i / kTanks) % 2 ? 10.0 : 0.0);
           });
  // Items I0..I29999; group G<p>-<g> holds 10 of them.
  const int items = kPromotions * kGroupsPerPromotion * kItemsPerGroup / 10;
  raw.Each("INSERT INTO t_inv (id, pack_size, UPC_code, UPC_pack_size, department, unit_list) "
           "VALUES (?1, 1, ?1, 1, 1, 1.99)",
           items, [](sqlite3_stmt* s, int i) { zov::bench::BindText(s, 1, Numbered("I", i)); });
  raw.Each("INSERT INTO t_promotion (promotion_id, description, begin, end, pricing_scheme, discount_scheme, price, "
           "discount_type, active, change_flag) VALUES (?1, 'Deal', 40000, 50000, 1, 1, 2.5, 1, -1, '1')",
           kPromotions, [](sqlite3_stmt* s, int i) { zov::bench::BindText(s, 1, Numbered("P", i)); });
  raw.Each("INSERT INTO td_promotion (promotion_id, item_group_id, item_group_quantity, discount_type, amount) "
           "VALUES (?1, ?2, 1, 1, 0.5)",
           kPromotions * kGroupsPerPromotion, [](sqlite3_stmt* s, int i) {
             zov::bench::BindText(s, 1, Numbered("P", i / kGroupsPerPromotion));
             zov::bench::BindText(s, 2, Numbered("G", i));
           });
  raw.Each("INSERT INTO td_item_group (item_group_id, id, pack_size) VALUES (?1, ?2, 1)",
           kPromotions * kGroupsPerPromotion * kItemsPerGroup, [items](sqlite3_stmt* s, int i) {
             zov::bench::BindText(s, 1, Numbered("G", i / kItemsPerGroup));
             zov::bench::BindText(s, 2, Numbered("I", (static_cast<long long>(i) * 7919) % items));
           });
  raw.Exec("COMMIT");
}

struct Fixture {
  zov::testing::ScopedRegistry registry;
  zov::testing::TempDir dir;
  bool ok = false;

  Fixture() {
    MakeChecksFile(dir.File("checks.txt"));
    MakeBooks(dir.File("books.db"));
    zov::bench::MakeSetupOfSite3(dir.File("setup.db"), ZOV_SCHEMA_DIR "/setup.sql", dir.File("books.db"));
    ok = zov::bench::RegisterServer(ZOV_LEDGRIN_LIBRARY);
  }
};

Fixture& TheFixture() {
  static Fixture fixture;
  return fixture;
}

// ---- The checks file ---------------------------------------------------------------------

void BM_ReadPayrollChecksFile(benchmark::State& state) {
  auto runner = Create<IZovBWAccess>(u"Ledgrin.BWAccess", IID_IZovBWAccess);
  Bstr file(TheFixture().dir.File("checks.txt"));
  for (auto _ : state) {
    Variant checks;
    if (!runner || FAILED(runner->ReadPayrollChecksFile(file.Get(), checks.Put()))) {
      state.SkipWithError(("ReadPayrollChecksFile failed: " + LastErrorText()).c_str());
      break;
    }
    if (checks.Get()->parray->rgsabound[0].cElements != kCheckLines / 10 * 9) state.SkipWithError("wrong count");
  }
  state.SetItemsProcessed(state.iterations() * kCheckLines);
}

// The same lines by fgets, atol and strtod (the date by sscanf), each kept
// check made as the ProgID's class (looked up once) and filled.
void BM_ChecksByFgets(benchmark::State& state) {
  CLSID clsid{};
  if (FAILED(CLSIDFromProgID(u"Ledgrin.PayrollCheck", &clsid))) {
    state.SkipWithError("no Ledgrin.PayrollCheck");
    return;
  }
  for (auto _ : state) {
    std::FILE* f = std::fopen(TheFixture().dir.File("checks.txt").c_str(), "rb");
    std::vector<ComPtr<IZovPayrollCheck>> checks;
    char line[512];
    while (std::fgets(line, sizeof line, f)) {
      const long number = std::atol(line);
      const char* date = std::strchr(line, ',');
      const char* net = date ? std::strchr(date + 1, ',') : nullptr;
      if (!net) continue;
      const double amount = std::strtod(net + 1, nullptr);
      if (amount == 0) continue;
      int month = 0, day = 0, year = 0;
      std::sscanf(date + 2, "%d/%d/%d", &month, &day, &year);
      ComPtr<IZovPayrollCheck> check;
      CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IZovPayrollCheck, check.PutVoid());
      check->put_Number(Bstr(std::to_string(number)).Get());
      check->put_Date(36526.0 + year * 365 + month * 30 + day);
      check->put_Net(amount);
      checks.push_back(std::move(check));
    }
    std::fclose(f);
    if (checks.size() != kCheckLines / 10 * 9) state.SkipWithError("wrong count");
  }
  state.SetItemsProcessed(state.iterations() * kCheckLines);
}

// ---- Product data ------------------------------------------------------------------------

ComPtr<IZovStation> OpenStation(benchmark::State& state) {
  auto station = Create<IZovStation>(u"Ledgrin.Station", IID_IZovStation);
  Bstr setup(TheFixture().dir.File("setup.db"));
  if (!station || FAILED(station->OpenStation(setup.Get(), 3))) {
    state.SkipWithError("cannot open the station");
    return {};
  }
  return station;
}

void BM_ProductData(benchmark::State& state) {
  auto station = OpenStation(state);
  if (!station) return;
  auto reader = zov::bench::OpenObjectOn<IZovProductData>(station.Get(), u"Ledgrin.ProductData",
                                                          IID_IZovProductData);
  reader->put_BeginDate(kFirstDay);
  reader->put_EndDate(kFirstDay + kShifts);
  for (auto _ : state) {
    CountingBuilder builder;
    if (FAILED(reader->Build(&builder))) {
      state.SkipWithError(("Build failed: " + LastErrorText()).c_str());
      break;
    }
    // Every other shift moves: the first and the moving ones are sent.
    if (builder.elements != (kShifts / 2 + 1) * kTanks)
      state.SkipWithError(("elements: " + std::to_string(builder.elements)).c_str());
  }
  reader->CloseStation();
  station->CloseStation();
  state.SetItemsProcessed(state.iterations() * kShifts * kTanks);
}

void BM_ProductDataRawSqlite(benchmark::State& state) {
  Raw raw(TheFixture().dir.File("books.db"));
  for (auto _ : state) {
    sqlite3_stmt* rows = nullptr;
    sqlite3_prepare_v2(
        raw.get(),
        "SELECT tx_fuel_inventory.seq_no, t_sequence.seq_dttm, tx_fuel_inventory.tank_no, t_products.product_no, "
        "t_products.description, fuel_depth, fuel_vol, water_depth, water_vol, inv_dttm, fuel_depth2, water_depth2, "
        "t_products.gl_inventory, open_ave_cost, ave_cost, open_volume, gross_add_volume, net_add_volume, "
        "sale_volume, sale_money, sale_cost, add_cost, net_pay_volume, paid_money FROM ((tx_fuel_inventory INNER "
        "JOIN tx_product_totals ON (tx_fuel_inventory.tank_no = tx_product_totals.tank_no) AND "
        "(tx_fuel_inventory.seq_no = tx_product_totals.seq_no)) INNER JOIN t_sequence ON tx_fuel_inventory.seq_no = "
        "t_sequence.seq_no) INNER JOIN t_products ON tx_fuel_inventory.tank_no = t_products.tank_no WHERE "
        "t_sequence.seq_dttm >= ?1 AND t_sequence.seq_dttm <= ?2 ORDER BY seq_dttm, tx_fuel_inventory.tank_no",
        -1, &rows, nullptr);
    sqlite3_bind_double(rows, 1, kFirstDay);
    sqlite3_bind_double(rows, 2, kFirstDay + kShifts);
    long count = 0, bytes = 0;
    while (sqlite3_step(rows) == SQLITE_ROW) {
      for (int c = 0; c < sqlite3_column_count(rows); ++c)
        if (sqlite3_column_text(rows, c)) bytes += sqlite3_column_bytes(rows, c);
      ++count;
    }
    sqlite3_finalize(rows);
    if (count != kShifts * kTanks) state.SkipWithError("wrong count");
    benchmark::DoNotOptimize(bytes);
  }
  state.SetItemsProcessed(state.iterations() * kShifts * kTanks);
}

// ---- Promotions --------------------------------------------------------------------------

void BM_Promotions(benchmark::State& state) {
  auto station = OpenStation(state);
  if (!station) return;
  auto reader =
      zov::bench::OpenObjectOn<IZovPromotions>(station.Get(), u"Ledgrin.Promotions", IID_IZovPromotions);
  // The same promotions every time: nothing is marked as sent.
  reader->put_DontFlipModifiedFlag(TRUE);
  for (auto _ : state) {
    CountingBuilder builder;
    if (FAILED(reader->Build(&builder))) {
      state.SkipWithError(("Build failed: " + LastErrorText()).c_str());
      break;
    }
    if (builder.elements != kPromotions * (1 + kGroupsPerPromotion))
      state.SkipWithError(("elements: " + std::to_string(builder.elements)).c_str());
  }
  reader->CloseStation();
  station->CloseStation();
  state.SetItemsProcessed(state.iterations() * kPromotions);
}

BENCHMARK(BM_ReadPayrollChecksFile)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ChecksByFgets)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ProductData)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ProductDataRawSqlite)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Promotions)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  if (!zov::bench::InitializeInterleaved(argc, argv)) return 1;
  if (!TheFixture().ok) return 1;
  SummaryReporter reporter(SummaryReporter::Clock::kCpu);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto& t = reporter.times;
  PrintRatio(t, "Ledgrin.BWAccess ReadPayrollChecksFile, 100,000 lines / fgets+strtod and checks made by ProgID",
             "BM_ReadPayrollChecksFile/iterations:1", "BM_ChecksByFgets/iterations:1", "aim: at most 3x");
  PrintRatio(t, "Ledgrin.ProductData, 365 shifts of 20 tanks into a counting builder / raw SQLite, same rows",
             "BM_ProductData/iterations:1", "BM_ProductDataRawSqlite/iterations:1", "aim: at most 3x");
  const std::string promotions = "BM_Promotions/iterations:1";
  if (t.count(promotions))
    std::printf("Ledgrin.Promotions, 10,000 promotions of 3 groups of 10 items: %.1f us per promotion; "
                "queries per promotion: %d (its groups, and one per group for the average list price)\n",
                t[promotions] * 1000.0 / kPromotions, 1 + kGroupsPerPromotion);
  benchmark::Shutdown();
  return 0;
}
