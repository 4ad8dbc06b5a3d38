// The sale posting through the registered libledgrin.so against the same
// rows written directly, in one run:
// - 2,000 sales of 5 lines (two items found by UPC among 20,000, a kit of two
//   components, a department line, a non-stock line: 7 line rows), each
//   totalled, taxed, paid and closed, in one client transaction, through
//   the ILedgrinSales vtable as the day-data import calls it; against raw
//   SQLite prepared inserts of the same rows (read back from the posted
//   station) in one transaction (aim: at most 3x), on an empty station and
//   on one already holding 100,000 lines and 20,000 payments;
// - for information: the same 2,000 sales without a client transaction
//   (every member commits its own level), and one sale through IDispatch
//   against one through the vtable.
// Prints the ratios at the end.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/com/dispatch_driver.h"
#include "platform/com/ptr.h"
#include "platform/com/test_support.h"
#include "platform/dao/dao.h"
#include "posting_idl.h"

#include "bench/bench_station.h"
#include "bench/bench_summary.h"

namespace {

using Raw = zov::bench::RawDb;
using zov::bench::BindText;
using zov::bench::Create;
using zov::bench::SummaryReporter;
using zov::bench::PrintRatio;

using zov::Bstr;
using zov::ComPtr;
using zov::Variant;

constexpr int kItems = 20000;      // items of every station
constexpr int kSales = 2000;       // sales posted per run
constexpr int kHeldSales = 20000;  // sales the full station holds, 5 lines and a payment each

std::string Id(int i) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "ITEM%06d", i);
  return buf;
}
std::string Upc(int i) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "0%011d", 40000000 + i);
  return buf;
}

void RemoveDatabase(const std::string& path) {
  std::error_code ec;
  for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path + suffix, ec);
}

// A station's books: shifts 1 (closed) and 2 (open), taxes and departments,
// 20,000 items with UPCs and a kit of two of them; with full, 20,000 sales
// of shift 2 with 5 lines, 2 department totals, a tax and a payment each.
void MakeBooks(const std::string& path, bool full) {
  RemoveDatabase(path);
  zov::dao::CreateDatabaseFromSchema(path, ZOV_SCHEMA_DIR "/station.sql");
  Raw raw(path);
  raw.Exec("BEGIN");
  raw.Exec("INSERT INTO t_settings (key_setting, data) VALUES ('TableVersion', '12')");
  raw.Exec("INSERT INTO t_sequence (seq_no, seq_dttm, site_no, shift_no, num_shifts) VALUES (1, 39874.25, 3, 1, 1)");
  raw.Exec("INSERT INTO t_sequence (seq_no, seq_dttm, site_no, shift_no, num_shifts) VALUES (2, 39875.25, 3, 1, 1)");
  raw.Exec("INSERT INTO t_current (seq_no, beg_month_seq_no, beg_year_seq_no) VALUES (2, 1, 1)");
  const char* taxes[] = {"1, 'State', '2310', 0.06, 0", "2, 'City', '2320', 0.015, 0", "3, 'Excise', '2330', 0, 0.5"};
  for (const char* tax : taxes)
    raw.Exec(std::string("INSERT INTO t_taxes (tax_no, description, account_no, unit_tax, amount) VALUES (") + tax + ")");
  const char* depts[][4] = {{"2", "Grocery", "A", "1, 2"}, {"3", "Beer", "I", "1, 3"}, {"4", "Service", "A", "0, 0"}};
  for (const auto& d : depts) {
    raw.Exec(std::string("INSERT INTO t_accounts (account_no, name, type) VALUES ('D") + d[0] + "', '" + d[1] +
             "', 'DE')");
    raw.Exec(std::string("INSERT INTO td_department_accounts (account_no, dept_no, margin, added_included, tax1_no, "
                         "tax2_no, tax3_no, tax4_no) VALUES ('D") +
             d[0] + "', " + d[0] + ", 30, '" + d[2] + "', " + d[3] + ", 0, 0)");
  }
  raw.Each(
      "INSERT INTO t_inv (id, pack_size, UPC_code, UPC_pack_size, description, department, subdepartment, "
      "unit_cost, ave_cost, unit_list, open_qty, inv_type, change_flag) VALUES (?1, 1, ?2, 1, ?3, ?4, 1, 0.5, 0.5, "
      "1.25, 0, 'I', '0')",
      kItems, [](sqlite3_stmt* s, int i) {
        BindText(s, 1, Id(i));
        BindText(s, 2, Upc(i));
        BindText(s, 3, "Item number " + std::to_string(i));
        sqlite3_bind_int(s, 4, i % 5 == 0 ? 3 : 2);
      });
  raw.Exec("INSERT INTO t_inv (id, pack_size, UPC_code, UPC_pack_size, description, department, ave_cost, unit_list, "
           "inv_type) VALUES ('KIT', 1, '000000777001', 1, 'Gift kit', 2, 1.5, 9.99, 'I')");
  raw.Exec("INSERT INTO t_inv_links (master_inv_id, master_pack_size, linked_inv_id, linked_pack_size, qty) "
           "VALUES ('KIT', 1, 'ITEM000001', 1, 1)");
  raw.Exec("INSERT INTO t_inv_links (master_inv_id, master_pack_size, linked_inv_id, linked_pack_size, qty) "
           "VALUES ('KIT', 1, 'ITEM000002', 1, 2)");
  if (full) {
    raw.Each("INSERT INTO tx_sales (id, type, ref_no, taxable, post_type, sale_closed_seq_no, total) "
             "VALUES (?1, 'S', ?1, -1, 'S', 2, 10)",
             kHeldSales, [](sqlite3_stmt* s, int i) { sqlite3_bind_int(s, 1, i + 1); });
    raw.Each(
        "INSERT INTO tx_sales_line_items (sale_id, line_id, type, code, inv_id, pack_size, qty, list, ex_list, "
        "discount, dept_no, subdepartment, cost) VALUES (?1, ?2, 'I', 'N', ?3, 1, 1, 2, 2, 0, 2, 1, 0.5)",
        kHeldSales * 5, [](sqlite3_stmt* s, int i) {
          sqlite3_bind_int(s, 1, i / 5 + 1);
          sqlite3_bind_int(s, 2, i % 5 + 1);
          BindText(s, 3, Id(i % kItems));
        });
    raw.Each("INSERT INTO tx_sales_invoice_accounts (id, dept_no, amount, cost) VALUES (?1, 2, 10, 2.5)", kHeldSales,
             [](sqlite3_stmt* s, int i) { sqlite3_bind_int(s, 1, i + 1); });
    raw.Each("INSERT INTO tx_sales_invoice_taxes (id, account_no, amount) VALUES (?1, '2310', 0.6)", kHeldSales,
             [](sqlite3_stmt* s, int i) { sqlite3_bind_int(s, 1, i + 1); });
    raw.Each("INSERT INTO tx_customer_payments (id, pay_id, payment) VALUES (?1, 1, 10.6)", kHeldSales,
             [](sqlite3_stmt* s, int i) { sqlite3_bind_int(s, 1, i + 1); });
  }
  raw.Exec("COMMIT");
}

// The registry, the two templates and the server registered; made once.
struct Stations {
  zov::testing::ScopedRegistry registry;
  zov::testing::TempDir dir;
  bool ok = false;

  std::string Template(bool full) const { return dir.File(full ? "full.tmpl" : "empty.tmpl"); }
  std::string Books(bool full) const { return dir.File(full ? "s4.db" : "s3.db"); }
  std::string Copy(bool full) const { return dir.File(full ? "copy4.db" : "copy3.db"); }

  Stations() {
    zov::dao::CreateDatabaseFromSchema(dir.File("setup.db"), ZOV_SCHEMA_DIR "/setup.sql");
    {
      Raw setup(dir.File("setup.db"));
      setup.Exec("INSERT INTO t_zovsetup_settings (key_setting, data) VALUES ('Version', '40')");
      setup.Exec("INSERT INTO t_sites (site_no, location_num, data_location) VALUES (3, 'L', '" + Books(false) + "')");
      setup.Exec("INSERT INTO t_sites (site_no, location_num, data_location) VALUES (4, 'L', '" + Books(true) + "')");
    }
    MakeBooks(Template(false), false);
    MakeBooks(Template(true), true);
    void* handle = dlopen(ZOV_LEDGRIN_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    auto reg = handle ? reinterpret_cast<HRESULT (*)()>(dlsym(handle, "DllRegisterServer")) : nullptr;
    if (!reg || reg() != S_OK) {
      std::fprintf(stderr, "posting_bench: cannot register %s\n", ZOV_LEDGRIN_LIBRARY);
      return;
    }
    ok = true;
  }

  // The books of a run: a fresh copy of the template.
  void Fresh(const std::string& path, bool full) const {
    RemoveDatabase(path);
    std::filesystem::copy_file(Template(full), path);
  }
};

Stations& TheStations() {
  static Stations stations;
  return stations;
}

struct Opened {
  ComPtr<IZovStation> station;
  ComPtr<ILedgrinSales> sales;
  void Close() {
    if (sales) sales->CloseStation();
    if (station) station->CloseStation();
    sales.Reset();
    station.Reset();
  }
};

Opened Open(SHORT site) {
  Opened o;
  o.station = Create<IZovStation>(u"Ledgrin.Station", IID_IZovStation);
  Bstr path(TheStations().dir.File("setup.db"));
  if (!o.station || FAILED(o.station->OpenStation(path.Get(), site))) return {};
  o.sales = Create<ILedgrinSales>(u"Ledgrin.Sales", IID_ILedgrinSales);
  if (!o.sales || FAILED(o.sales->Open(o.station.Get()))) return {};
  return o;
}

// The texts of the sales, made once.
struct SaleTexts {
  std::vector<Bstr> upcs;
  Bstr kit{"000000777001"}, cash{"Cash"}, none{""}, post{"S"}, ice{"Ice"}, ui{"UI"};
  std::vector<Bstr> refs;
  SaleTexts() {
    for (int i = 0; i < 2 * kSales; ++i) upcs.emplace_back(Upc((i * 7919) % kItems));
    for (int i = 0; i < kSales; ++i) refs.emplace_back("B" + std::to_string(i));
  }
};
const SaleTexts& Texts() {
  static SaleTexts texts;
  return texts;
}

// The description of the thread's error info.
std::string LastError() {
  ComPtr<IErrorInfo> info;
  Bstr text;
  if (GetErrorInfo(0, info.Put()) == S_OK && info) info->GetDescription(text.Put());
  return text.Utf8();
}

// One sale through the vtable; false when a member failed.
bool PostSale(ILedgrinSales* sales, int i) {
  const SaleTexts& t = Texts();
  const DATE day = 39875.5;
  bool ok = SUCCEEDED(sales->CreateSale(t.none.Get(), t.cash.Get(), t.refs[static_cast<size_t>(i)].Get(), day, day,
                                        TRUE, FALSE, t.post.Get()));
  ok = ok && SUCCEEDED(sales->AddItemSale(t.upcs[static_cast<size_t>(2 * i)].Get(), 1, 2, 1.25, 0));
  ok = ok && SUCCEEDED(sales->AddItemSale(t.upcs[static_cast<size_t>(2 * i + 1)].Get(), 1, 1, 1.25, 0.25));
  ok = ok && SUCCEEDED(sales->AddItemSale(t.kit.Get(), 1, 1, 9.99, 0));
  ok = ok && SUCCEEDED(sales->AddDepartmentSale(4, 5.00));
  ok = ok && SUCCEEDED(sales->AddNonStockSale(1, 3.50, 0, 2.0, 2, t.ice.Get()));
  ok = ok && SUCCEEDED(sales->TotalSaleLineItems());
  ok = ok && SUCCEEDED(sales->TotalSalesTax());
  double total = 0;
  ok = ok && SUCCEEDED(sales->get_Total(&total));
  ok = ok && SUCCEEDED(sales->AddPayment(1, total));
  ok = ok && SUCCEEDED(sales->CloseSale(TRUE));
  return ok;
}

// The rows of the sales a run posted, as they were stored: on the empty
// station and on the full one.
std::map<bool, std::unique_ptr<zov::bench::PostedRows>>& Posted() {
  static std::map<bool, std::unique_ptr<zov::bench::PostedRows>> posted;
  return posted;
}

void ReadBack(const std::string& path, bool full) {
  const std::string after = std::to_string(full ? kHeldSales : 0);
  Posted()[full] = zov::bench::ReadPostedRows(path, {{"tx_sales", "id > " + after},
                                                     {"tx_sales_line_items", "sale_id > " + after},
                                                     {"tx_sales_invoice_accounts", "id > " + after},
                                                     {"tx_sales_invoice_taxes", "id > " + after},
                                                     {"tx_customer_payments", "id > " + after}});
}

// ---- The sales through the vtable ----------------------------------------------------

void Posting(benchmark::State& state, bool full, bool clientTransaction) {
  Stations& s = TheStations();
  const int sales = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    s.Fresh(s.Books(full), full);
    Opened o = Open(full ? 4 : 3);
    if (!o.sales) {
      state.SkipWithError("cannot open");
      return;
    }
    state.ResumeTiming();
    bool ok = true;
    if (clientTransaction) o.station->BeginTrans();
    for (int i = 0; i < sales && ok; ++i) ok = PostSale(o.sales.Get(), i);
    if (clientTransaction) o.station->CommitTrans();
    state.PauseTiming();
    if (!ok) state.SkipWithError(("a member failed: " + LastError()).c_str());
    o.Close();
    if (clientTransaction && sales == kSales) ReadBack(s.Books(full), full);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * sales);
}
void BM_PostSales(benchmark::State& state) { Posting(state, state.range(1) != 0, true); }
void BM_PostSalesNoTransaction(benchmark::State& state) { Posting(state, false, false); }
BENCHMARK(BM_PostSales)->Args({kSales, 0})->Args({kSales, 1})->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PostSalesNoTransaction)->Args({kSales})->Unit(benchmark::kMillisecond)->Iterations(1);

// ---- The same rows written directly -------------------------------------------------------

void BM_RawSales(benchmark::State& state) {
  Stations& s = TheStations();
  const bool full = state.range(0) != 0;
  if (!Posted()[full]) {
    // Without a posting run before (a filter left it out): one now.
    s.Fresh(s.Books(full), full);
    Opened o = Open(full ? 4 : 3);
    if (!o.sales) {
      state.SkipWithError("cannot open");
      return;
    }
    o.station->BeginTrans();
    for (int i = 0; i < kSales; ++i) PostSale(o.sales.Get(), i);
    o.station->CommitTrans();
    o.Close();
    ReadBack(s.Books(full), full);
  }
  const zov::bench::PostedRows& posted = *Posted()[full];
  for (auto _ : state) {
    state.PauseTiming();
    s.Fresh(s.Copy(full), full);
    state.ResumeTiming();
    Raw raw(s.Copy(full));
    if (!zov::bench::InsertPostedRows(raw, posted)) state.SkipWithError("insert failed");
  }
  state.SetItemsProcessed(state.iterations() * kSales);
}
BENCHMARK(BM_RawSales)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

// ---- One sale, late bound against early bound ---------------------------------------------

void BM_OneSaleVtable(benchmark::State& state) {
  Stations& s = TheStations();
  s.Fresh(s.Books(false), false);
  Opened o = Open(3);
  if (!o.sales) {
    state.SkipWithError("cannot open");
    return;
  }
  o.station->BeginTrans();
  int i = 0;
  for (auto _ : state)
    if (!PostSale(o.sales.Get(), i++ % kSales)) state.SkipWithError("a member failed");
  o.station->CommitTrans();
  o.Close();
}
BENCHMARK(BM_OneSaleVtable)->Unit(benchmark::kMicrosecond);

void BM_OneSaleDispatch(benchmark::State& state) {
  Stations& s = TheStations();
  s.Fresh(s.Books(false), false);
  Opened o = Open(3);
  if (!o.sales) {
    state.SkipWithError("cannot open");
    return;
  }
  ComPtr<IDispatch> dispatch;
  o.sales->QueryInterface(IID_IDispatch, dispatch.PutVoid());
  zov::DispatchDriver d(dispatch);
  o.station->BeginTrans();
  int i = 0;
  const Variant day = Variant::FromDate(39875.5);
  for (auto _ : state) {
    const int n = i++ % kSales;
    try {
      d.Call("CreateSale", {Variant::FromString(""), Variant::FromString("Cash"),
                            Variant::FromString("D" + std::to_string(n)), day, day, Variant::FromLong(-1),
                            Variant::FromLong(0), Variant::FromString("S")});
      for (int k = 0; k < 2; ++k)
        d.Call("AddItemSale", {Variant::FromString(Upc((n * 2 + k) * 7919 % kItems)), Variant::FromShort(1),
                               Variant::FromDouble(2 - k), Variant::FromDouble(1.25), Variant::FromDouble(k * 0.25)});
      d.Call("AddItemSale", {Variant::FromString("000000777001"), Variant::FromShort(1), Variant::FromDouble(1),
                             Variant::FromDouble(9.99), Variant::FromDouble(0)});
      d.Call("AddDepartmentSale", {Variant::FromShort(4), Variant::FromDouble(5)});
      d.Call("AddNonStockSale", {Variant::FromDouble(1), Variant::FromDouble(3.5), Variant::FromDouble(0),
                                 Variant::FromDouble(2), Variant::FromShort(2), Variant::FromString("Ice")});
      d.Call("TotalSaleLineItems");
      d.Call("TotalSalesTax");
      const Variant total = d.Get("Total");
      d.Call("AddPayment", {Variant::FromShort(1), total});
      d.Call("CloseSale", {Variant::FromLong(-1)});
    } catch (const zov::ComError& e) {
      state.SkipWithError(e.what());
      break;
    }
  }
  o.station->CommitTrans();
  o.Close();
}
BENCHMARK(BM_OneSaleDispatch)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  if (!TheStations().ok) return 1;
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto& t = reporter.times;
  PrintRatio(t, "2,000 sales through ILedgrinSales / raw SQLite inserts of their rows, empty station",
             "BM_PostSales/2000/0/iterations:3", "BM_RawSales/0/iterations:3", "aim: at most 3x");
  PrintRatio(t, "2,000 sales through ILedgrinSales / raw SQLite inserts, station holding 100,000 lines",
             "BM_PostSales/2000/1/iterations:3", "BM_RawSales/1/iterations:3", "aim: at most 3x");
  PrintRatio(t, "2,000 sales, station holding 100,000 lines / empty station", "BM_PostSales/2000/1/iterations:3",
             "BM_PostSales/2000/0/iterations:3", "for information");
  PrintRatio(t, "2,000 sales without / with a client transaction", "BM_PostSalesNoTransaction/2000/iterations:1",
             "BM_PostSales/2000/0/iterations:3", "for information");
  PrintRatio(t, "One sale through IDispatch / through the vtable", "BM_OneSaleDispatch", "BM_OneSaleVtable",
             "for information");
  benchmark::Shutdown();
  return 0;
}
