// The data-interchange builders through the registered libledgrin.so
// against the same work done more directly, in one run:
// - a day of 10,000 sales (three item lines found by UPC and a tax line
//   each), 2,000 pump meter readings (totalled at the end) and 500 paid-outs
//   (an item purchase and an expense each), sent element by element to
//   "Ledgrin.MarlixBuilder" through its vtable as a reader sends them,
//   against the same posting calls made straight on "Ledgrin.Sales",
//   "Ledgrin.FuelMeters" and "Ledgrin.Paidouts" (aim: at most 1.5x); both
//   in one level of the station's transaction;
// - 100,000 lien-sale lines through "Ledgrin.ezLienBuilder" (each flushed
//   to the file as it is written) against plain fprintf of the same text
//   (aim: at most 3x), and beside it fprintf with the same flush per line.
// Prints the ratios at the end.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_station.h"
#include "bench/bench_summary.h"
#include "fuel_idl.h"
#include "interchange_idl.h"
#include "platform/com/ptr.h"
#include "platform/com/test_support.h"
#include "platform/dao/dao.h"
#include "posting_idl.h"
#include "purchasing_idl.h"

namespace {

using Raw = zov::bench::RawDb;
using zov::bench::BindText;
using zov::bench::Create;
using zov::bench::LastErrorText;
using zov::bench::OpenObjectOn;
using zov::bench::RemoveDatabaseFiles;
using zov::bench::PrintRatio;
using zov::bench::SummaryReporter;

using zov::Bstr;
using zov::ComPtr;

constexpr int kItems = 2000;      // items of the station
constexpr int kSales = 10000;     // sales of the day
constexpr int kReadings = 2000;   // pump meter readings of the day
constexpr int kPaidouts = 500;    // paid-outs of the day
constexpr int kPumps = 250;       // pumps of each level and grade (2 levels, 4 grades)
constexpr int kLienLines = 100000;

std::string Upc(int i) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "0%011d", 70000000 + i);
  return buf;
}

// A station's books: shifts 1 (closed) and 2 (open), two taxed
// departments, a sales tax, an expense account, 2,000 items with UPCs, a
// vendor, two service levels and four grades with 250 pumps each.
void MakeBooks(const std::string& path) {
  RemoveDatabaseFiles(path);
  zov::dao::CreateDatabaseFromSchema(path, ZOV_SCHEMA_DIR "/station.sql");
  Raw raw(path);
  raw.Exec("BEGIN");
  raw.Exec("INSERT INTO t_settings (key_setting, data) VALUES ('TableVersion', '12')");
  raw.Exec("INSERT INTO t_sequence (seq_no, seq_dttm, site_no, shift_no, num_shifts) VALUES (1, 39874.25, 3, 1, 1)");
  raw.Exec("INSERT INTO t_sequence (seq_no, seq_dttm, site_no, shift_no, num_shifts) VALUES (2, 39875.25, 3, 1, 1)");
  raw.Exec("INSERT INTO t_current (seq_no, beg_month_seq_no, beg_year_seq_no) VALUES (2, 1, 1)");
  raw.Exec("INSERT INTO t_taxes (tax_no, description, account_no, unit_tax, amount, type) "
           "VALUES (1, 'State', '2310', 0.06, 0, 'S')");
  for (const char* dept : {"2", "3"}) {
    raw.Exec(std::string("INSERT INTO t_accounts (account_no, name, type) VALUES ('") + dept + "', 'Dept', 'DE')");
    raw.Exec(std::string("INSERT INTO td_department_accounts (account_no, dept_no, margin, added_included, tax1_no) "
                         "VALUES ('") +
             dept + "', " + dept + ", 30, 'A', 1)");
  }
  raw.Exec("INSERT INTO t_accounts (account_no, name, type) VALUES ('6010', 'Supplies', 'EX')");
  raw.Exec("INSERT INTO t_accounts (account_no, name, type) VALUES ('2310', 'Sales tax', 'LT')");
  raw.Each(
      "INSERT INTO t_inv (id, pack_size, UPC_code, UPC_pack_size, description, department, subdepartment, "
      "unit_cost, ave_cost, unit_list, inv_type, change_flag) VALUES (?1, 1, ?2, 1, ?3, ?4, 1, 0.5, 0.5, 1.25, "
      "'I', '0')",
      kItems, [](sqlite3_stmt* s, int i) {
        char id[24];
        std::snprintf(id, sizeof id, "ITEM%06d", i);
        BindText(s, 1, id);
        BindText(s, 2, Upc(i));
        BindText(s, 3, "Item number " + std::to_string(i));
        sqlite3_bind_int(s, 4, i % 5 == 0 ? 3 : 2);
      });
  raw.Exec("INSERT INTO t_contacts (contact_id, type, company_name, payment_terms_type, last_pay_on_gross_or_net, "
           "print_check) VALUES ('SNACKS', 'V', 'Snack Supply', 0, 'N', 0)");
  raw.Exec("INSERT INTO t_divisors (divisor_no, divisor) VALUES (1, 1000)");
  for (int level = 1; level <= 2; ++level)
    raw.Exec("INSERT INTO t_levels (level_no, description, grade_sales) VALUES (" + std::to_string(level) +
             ", 'Level', 0)");
  for (int grade = 1; grade <= 4; ++grade)
    raw.Exec("INSERT INTO t_grades (grade_no, description, divisor_no, low_product, low_percent, high_product) "
             "VALUES (" + std::to_string(grade) + ", 'Grade', 1, 1, 100, 1)");
  raw.Each("INSERT INTO tx_meter (seq_no, level_no, grade_no, pump_no, money, volume) "
           "VALUES (0, ?1, ?2, ?3, '00000000000', '00000000000')",
           2 * 4 * kPumps, [](sqlite3_stmt* s, int i) {
             sqlite3_bind_int(s, 1, 1 + i / (4 * kPumps));
             sqlite3_bind_int(s, 2, 1 + i / kPumps % 4);
             sqlite3_bind_int(s, 3, 1 + i % kPumps);
           });
  raw.Exec("COMMIT");
}

// The registry, the template and the servers registered; made once.
struct Stations {
  zov::testing::ScopedRegistry registry;
  zov::testing::TempDir dir;
  bool ok = false;

  std::string Template() const { return dir.File("books.tmpl"); }
  std::string Books() const { return dir.File("s3.db"); }

  Stations() {
    zov::bench::MakeSetupOfSite3(dir.File("setup.db"), ZOV_SCHEMA_DIR "/setup.sql", Books());
    MakeBooks(Template());
    ok = zov::bench::RegisterServer(ZOV_LEDGRIN_LIBRARY);
  }

  void Fresh() const {
    RemoveDatabaseFiles(Books());
    std::filesystem::copy_file(Template(), Books());
  }
};

Stations& TheStations() {
  static Stations stations;
  return stations;
}

ComPtr<IZovStation> OpenStation() {
  auto station = Create<IZovStation>(u"Ledgrin.Station", IID_IZovStation);
  Bstr path(TheStations().dir.File("setup.db"));
  if (!station || FAILED(station->OpenStation(path.Get(), 3))) return {};
  return station;
}

// ---- The day -------------------------------------------------------------------------

// The day's values, made once: what both ways post.
struct SaleValues {
  std::string reference;
  std::string upc[3];
  double qty[3], price[3];
  double tax;
};
struct ReadingValues {
  SHORT level, grade;
  double money, volume;
};
struct Day {
  std::vector<SaleValues> sales;
  std::vector<ReadingValues> readings;
};

const Day& TheDay() {
  static const Day day = [] {
    Day d;
    for (int i = 0; i < kSales; ++i) {
      SaleValues s;
      s.reference = "T" + std::to_string(i);
      double total = 0;
      for (int k = 0; k < 3; ++k) {
        s.upc[k] = Upc((i * 3 + k * 7) % kItems);
        s.qty[k] = 1 + (i + k) % 3;
        s.price[k] = 1.25 + 0.25 * k;
        total += s.qty[k] * s.price[k];
      }
      s.tax = static_cast<int>(total * 6 + 0.5) / 100.0;
      d.sales.push_back(s);
    }
    for (int i = 0; i < kReadings; ++i)
      d.readings.push_back({static_cast<SHORT>(1 + i / (4 * kPumps)), static_cast<SHORT>(1 + i / kPumps % 4),
                            1000.0 + i, 400.0 + i});
    return d;
  }();
  return day;
}

std::string Text(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", value);
  return text;
}

// A reader's side of the protocol: each name and value made a BSTR, as the
// readers' wrapper does for every call.
class Sender {
 public:
  explicit Sender(IZovHierarchyDataBuilder* builder) : builder_(builder) {}
  void Create(const char* name) {
    VARIANT_BOOL accepted = VARIANT_FALSE;
    ok_ = ok_ && SUCCEEDED(builder_->Create(Bstr(name).Get(), &accepted)) && accepted;
  }
  void Value(const char* name, const std::string& value) {
    ok_ = ok_ && SUCCEEDED(builder_->AddValue(Bstr(name).Get(), Bstr(value).Get()));
  }
  void Done() { ok_ = ok_ && SUCCEEDED(builder_->Done()); }
  bool ok() const { return ok_; }

 private:
  IZovHierarchyDataBuilder* builder_;
  bool ok_ = true;
};

bool SendDay(IMarlixBuilder* builder) {
  const Day& day = TheDay();
  Sender s(builder);
  s.Create("Period");
  s.Create("Sales");
  for (const SaleValues& sale : day.sales) {
    s.Create("Sale");
    s.Value("ReferenceNumber", sale.reference);
    s.Value("BeginDate", "3/3/2009 10:00:00 AM");
    s.Value("EndDate", "3/3/2009 10:01:00 AM");
    for (int k = 0; k < 3; ++k) {
      s.Create("Item");
      s.Value("ID", sale.upc[k]);
      s.Value("PackSize", "1");
      s.Value("SalesQuantity", Text(sale.qty[k]));
      s.Value("ActualSellPrice", Text(sale.price[k]));
      s.Done();
    }
    s.Create("Tax");
    s.Value("Account", "2310");
    s.Value("Amount", Text(sale.tax));
    s.Done();
    s.Done();
    if (!s.ok()) return false;
  }
  s.Done();
  s.Create("FuelSales");
  for (const ReadingValues& r : day.readings) {
    s.Create("MeterReading");
    s.Value("ServiceLevelCode", std::to_string(r.level));
    s.Value("FuelGradeID", std::to_string(r.grade));
    s.Value("Money", Text(r.money));
    s.Value("Volume", Text(r.volume));
    s.Done();
  }
  s.Done();
  s.Create("Paidouts");
  for (int i = 0; i < kPaidouts; ++i) {
    s.Create("Paidout");
    s.Value("InvoiceNumber", "P" + std::to_string(i));
    s.Value("VendorID", "SNACKS");
    s.Value("InvoiceDate", "3/3/2009");
    s.Create("Item");
    s.Value("ID", Upc(i));
    s.Value("Qty", "12");
    s.Value("Cost", "0.62");
    s.Done();
    s.Create("Expense");
    s.Value("ExpenseAccount", "6010");
    s.Value("Cost", "18.50");
    s.Done();
    s.Done();
  }
  s.Done();
  s.Done();
  return s.ok();
}

// The posting calls the builder makes for the day, made straight on the
// objects, which are made and opened as the builder makes them.
bool PostDay(IZovStation* station) {
  const Day& day = TheDay();
  const DATE in = 39875.41666666666, out = 39875.41736111111, invoiceDate = 39875;
  bool ok = SUCCEEDED(station->BeginTrans());
  {
    auto sales = OpenObjectOn<ILedgrinSales>(station, u"Ledgrin.Sales", IID_ILedgrinSales);
    ok = ok && sales;
    for (size_t i = 0; ok && i < day.sales.size(); ++i) {
      const SaleValues& sale = day.sales[i];
      Bstr empty(""), reference(sale.reference);
      ok = SUCCEEDED(sales->CreateSale(empty.Get(), empty.Get(), reference.Get(), in, out, TRUE, FALSE, empty.Get()));
      for (int k = 0; ok && k < 3; ++k)
        ok = SUCCEEDED(sales->AddItemSale(Bstr(sale.upc[k]).Get(), 1, sale.qty[k], sale.price[k], 0));
      ok = ok && SUCCEEDED(sales->AddSalesTax(Bstr("2310").Get(), sale.tax));
      ok = ok && SUCCEEDED(sales->TotalSaleLineItems()) && SUCCEEDED(sales->CloseSale(FALSE));
    }
    if (sales) sales->CloseStation();
  }
  auto meters = OpenObjectOn<ILedgrinFuelMeters>(station, u"Ledgrin.FuelMeters", IID_ILedgrinFuelMeters);
  ok = ok && meters;
  for (size_t i = 0; ok && i < day.readings.size(); ++i) {
    const ReadingValues& r = day.readings[i];
    ok = SUCCEEDED(meters->AddMeterReading(r.level, r.grade, r.money, r.volume));
  }
  {
    auto paidouts = OpenObjectOn<IZovPaidouts>(station, u"Ledgrin.Paidouts", IID_IZovPaidouts);
    ok = ok && paidouts;
    for (int i = 0; ok && i < kPaidouts; ++i) {
      Bstr number("P" + std::to_string(i)), vendor("SNACKS"), empty("");
      ok = SUCCEEDED(paidouts->CreateInvoice(number.Get(), invoiceDate, invoiceDate, vendor.Get(), 0, FALSE,
                                             empty.Get()));
      ok = ok && SUCCEEDED(paidouts->AddItemPurchase(Bstr(Upc(i)).Get(), 1, 12, 0.62));
      ok = ok && SUCCEEDED(paidouts->AddExpense(Bstr("6010").Get(), 18.50));
      ok = ok && SUCCEEDED(paidouts->TotalInvoice());
    }
    if (paidouts) paidouts->CloseStation();
  }
  if (meters) {
    meters->TotalMeterReadings();
    meters->CloseStation();
  }
  return ok && SUCCEEDED(station->CommitTrans());
}

void RunDay(benchmark::State& state, bool builder) {
  Stations& s = TheStations();
  for (auto _ : state) {
    state.PauseTiming();
    s.Fresh();
    ComPtr<IZovStation> station = OpenStation();
    if (!station) {
      state.SkipWithError("cannot open");
      return;
    }
    ComPtr<IMarlixBuilder> marlix;
    if (builder) {
      marlix = Create<IMarlixBuilder>(u"Ledgrin.MarlixBuilder", IID_IMarlixBuilder);
      if (!marlix || FAILED(marlix->putref_StationObject(station.Get()))) {
        state.SkipWithError("cannot make the builder");
        return;
      }
    }
    state.ResumeTiming();
    const bool ok = builder ? SendDay(marlix.Get()) : PostDay(station.Get());
    state.PauseTiming();
    if (!ok) state.SkipWithError(("a call failed: " + LastErrorText()).c_str());
    marlix.Reset();
    station->CloseStation();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * (kSales + kReadings + kPaidouts));
}
void BM_DayThroughMarlixBuilder(benchmark::State& state) { RunDay(state, true); }
void BM_DayOnThePostingObjects(benchmark::State& state) { RunDay(state, false); }
BENCHMARK(BM_DayThroughMarlixBuilder)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_DayOnThePostingObjects)->Unit(benchmark::kMillisecond)->Iterations(1);

// ---- Lien lines ------------------------------------------------------------------------

struct LienValues {
  const char* name;
  std::string value;
};
std::vector<LienValues> LienSale(int i) {
  return {{"ControlNumber", std::to_string(10000 + i % 90000)},
          {"Year", std::to_string(1990 + i % 30)},
          {"Make", "FORD"},
          {"Model", "TAURUS"},
          {"BodyType", "SEDAN"},
          {"Color", "BLUE"},
          {"VIN", "1FAFP53U8XA123456"},
          {"License", "ABC" + std::to_string(i % 1000)},
          {"State", "TX"},
          {"Mileage", std::to_string(i % 200000)},
          {"Source", "CITY POLICE"},
          {"DateTimeIn", "3/5/2024 2:07:00 PM"},
          {"TowCharges", "75.5"},
          {"StorageRate", "12.5"},
          {"Value", std::to_string(1000 + i % 5000)}};
}

void BM_LienLinesThroughBuilder(benchmark::State& state) {
  const std::string path = TheStations().dir.File("lien.txt");
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove(path);
    auto lien = Create<IZovezLienBuilder>(u"Ledgrin.ezLienBuilder", IID_IZovezLienBuilder);
    if (!lien) {
      state.SkipWithError("cannot make the builder");
      return;
    }
    lien->put_Filename(Bstr(path).Get());
    state.ResumeTiming();
    Sender s(lien.Get());
    for (int i = 0; i < kLienLines && s.ok(); ++i) {
      s.Create("LienSale");
      for (const LienValues& v : LienSale(i)) s.Value(v.name, v.value);
      s.Done();
    }
    state.PauseTiming();
    if (!s.ok()) state.SkipWithError(("a call failed: " + LastErrorText()).c_str());
    lien.Reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kLienLines);
}

// The same text with fprintf; flushEachLine gives the builder's guarantee
// that each line is on the file when its Done answers.
void LienLinesByFprintf(benchmark::State& state, bool flushEachLine) {
  const std::string path = TheStations().dir.File("lien-fprintf.txt");
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove(path);
    state.ResumeTiming();
    std::FILE* file = std::fopen(path.c_str(), "ab");
    for (int i = 0; i < kLienLines; ++i) {
      const std::vector<LienValues> v = LienSale(i);
      std::fprintf(file,
                   "\"DD%s\",\"%s\",\"%s\",\"%s\",\"SE\",\"%s\",\"%s\",\"%s\",\"%s\",\"%s\",\"%s\",\"20240305\","
                   "\"14:07\",\"%.2f\",\"%.2f\",\"%.0f\"\r\n",
                   v[0].value.c_str(), v[1].value.c_str(), v[2].value.c_str(), v[3].value.c_str(), v[5].value.c_str(),
                   v[6].value.c_str(), v[7].value.c_str(), v[8].value.c_str(), v[9].value.c_str(),
                   v[10].value.c_str(), std::strtod(v[12].value.c_str(), nullptr),
                   std::strtod(v[13].value.c_str(), nullptr), std::strtod(v[14].value.c_str(), nullptr));
      if (flushEachLine) std::fflush(file);
    }
    std::fclose(file);
  }
  state.SetItemsProcessed(state.iterations() * kLienLines);
}
void BM_LienLinesByFprintf(benchmark::State& state) { LienLinesByFprintf(state, false); }
void BM_LienLinesByFprintfFlushed(benchmark::State& state) { LienLinesByFprintf(state, true); }
BENCHMARK(BM_LienLinesThroughBuilder)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_LienLinesByFprintf)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_LienLinesByFprintfFlushed)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  if (!zov::bench::InitializeInterleaved(argc, argv)) return 1;
  if (!TheStations().ok) return 1;
  // The aims are about the work done: CPU time.
  SummaryReporter reporter(SummaryReporter::Clock::kCpu);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto& t = reporter.times;
  PrintRatio(t, "A day of 10,000 sales, 2,000 readings, 500 paid-outs through the builder / the same calls",
             "BM_DayThroughMarlixBuilder/iterations:1", "BM_DayOnThePostingObjects/iterations:1",
             "aim: at most 1.5x");
  PrintRatio(t, "100,000 lien lines through the builder / plain fprintf of the same text",
             "BM_LienLinesThroughBuilder/iterations:1", "BM_LienLinesByFprintf/iterations:1", "aim: at most 3x");
  PrintRatio(t, "100,000 lien lines through the builder / fprintf flushed line by line",
             "BM_LienLinesThroughBuilder/iterations:1", "BM_LienLinesByFprintfFlushed/iterations:1",
             "the same guarantee; no aim");
  benchmark::Shutdown();
  return 0;
}
