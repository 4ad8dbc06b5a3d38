// The purchase posting through the registered libledgrin.so against the same
// work done more directly, in one run:
// - 10,000 paid-outs of five item lines (items found by UPC among 20,000,
//   one of them a kit bought as its two components: six line rows) with a
//   payment, each totalled and closed, in one client transaction, through
//   the IZovPaidouts vtable as the day-data import calls it; against raw
//   SQLite prepared inserts of the same rows (read back from the posted
//   station) in one transaction (aim: at most 3x);
// - 2,000 fuel invoices of three tanks (with an extra charge, the sales tax
//   and the vendor's total as additional cost) sent to
//   "Ledgrin.FuelInvoiceBuilder" with a string map of product codes, against
//   the same calls made on "Ledgrin.FuelDelivery" directly (aim: at most
//   1.5x), both in one client transaction.
// Prints the ratios at the end.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/com/ptr.h"
#include "platform/com/test_support.h"
#include "platform/dao/dao.h"
#include "purchasing_idl.h"
#include "zovstringmap_idl.h"

#include "bench/bench_station.h"
#include "bench/bench_summary.h"

namespace {

using Raw = zov::bench::RawDb;
using zov::bench::BindText;
using zov::bench::Create;
using zov::bench::PrintRatio;
using zov::bench::SummaryReporter;

using zov::Bstr;
using zov::ComPtr;

constexpr int kItems = 20000;    // items of the station
constexpr int kPaidouts = 10000;  // paid-outs posted per run
constexpr int kInvoices = 2000;   // fuel invoices posted per run

std::string Upc(int i) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "0%011d", 50000000 + i);
  return buf;
}

void RemoveDatabase(const std::string& path) {
  std::error_code ec;
  for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path + suffix, ec);
}

// A station's books: shifts 1 (closed) and 2 (open), two departments, an
// expense and a cash account, 20,000 items with UPCs and a kit of two of
// them, a snack vendor with item codes for the first thousand items, a fuel
// vendor, and a freight charge on the three tanks.
void MakeBooks(const std::string& path) {
  RemoveDatabase(path);
  zov::dao::CreateDatabaseFromSchema(path, ZOV_SCHEMA_DIR "/station.sql");
  Raw raw(path);
  raw.Exec("BEGIN");
  raw.Exec("INSERT INTO t_settings (key_setting, data) VALUES ('TableVersion', '12')");
  raw.Exec("INSERT INTO t_sequence (seq_no, seq_dttm, site_no, shift_no, num_shifts) VALUES (1, 39874.25, 3, 1, 1)");
  raw.Exec("INSERT INTO t_sequence (seq_no, seq_dttm, site_no, shift_no, num_shifts) VALUES (2, 39875.25, 3, 1, 1)");
  raw.Exec("INSERT INTO t_current (seq_no, beg_month_seq_no, beg_year_seq_no) VALUES (2, 1, 1)");
  for (const char* dept : {"2", "3"}) {
    raw.Exec(std::string("INSERT INTO t_accounts (account_no, name, type) VALUES ('D") + dept + "', 'Dept', 'DE')");
    raw.Exec(std::string("INSERT INTO td_department_accounts (account_no, dept_no, margin, added_included) "
                         "VALUES ('D") +
             dept + "', " + dept + ", 30, 'A')");
  }
  raw.Exec("INSERT INTO t_accounts (account_no, name, type) VALUES ('6010', 'Supplies', 'EX')");
  raw.Exec("INSERT INTO t_accounts (account_no, name, type) VALUES ('SALES TAX', 'Sales tax', 'LT')");
  raw.Exec("INSERT INTO t_accounts (account_no, name, type) VALUES ('1010', 'Cash', 'CA')");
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
  raw.Exec("INSERT INTO t_inv (id, pack_size, UPC_code, UPC_pack_size, description, department, unit_cost, ave_cost, "
           "unit_list, inv_type) VALUES ('KIT', 1, '000000777001', 1, 'Gift kit', 2, 1.5, 1.5, 9.99, 'I')");
  raw.Exec("INSERT INTO t_inv_links (master_inv_id, master_pack_size, linked_inv_id, linked_pack_size, qty) "
           "VALUES ('KIT', 1, 'ITEM000001', 1, 1)");
  raw.Exec("INSERT INTO t_inv_links (master_inv_id, master_pack_size, linked_inv_id, linked_pack_size, qty) "
           "VALUES ('KIT', 1, 'ITEM000002', 1, 2)");
  raw.Exec("INSERT INTO t_contacts (contact_id, type, company_name, payment_terms_type, last_pay_on_gross_or_net, "
           "print_check) VALUES ('SNACKS', 'V', 'Snack Supply', 0, 'N', -1)");
  raw.Exec("INSERT INTO t_contacts (contact_id, type, company_name, days, payment_terms_type, "
           "last_pay_on_gross_or_net, print_check) VALUES ('FUELCO', 'V', 'Fuel Co', 10, 2, 'N', 0)");
  raw.Each("INSERT INTO t_inv_vendors (id, pack_size, vendor_id, vendor_item) VALUES (?1, 1, 'SNACKS', ?2)", 1000,
           [](sqlite3_stmt* s, int i) {
             char id[24];
             std::snprintf(id, sizeof id, "ITEM%06d", i);
             BindText(s, 1, id);
             BindText(s, 2, "SN" + std::to_string(i));
           });
  raw.Exec("INSERT INTO t_taxes (tax_no, description, unit_tax, amount, type) VALUES (4, 'Freight', 0.001, 0, 'X')");
  for (int tank = 1; tank <= 3; ++tank)
    raw.Exec("INSERT INTO td_extra_charges (extra_no, tank_no, apply, pre_paid_tax, calculate_using) VALUES (4, " +
             std::to_string(tank) + ", -1, 0, 0)");
  raw.Exec("COMMIT");
}

// The registry, the template and the servers registered; made once.
struct Stations {
  zov::testing::ScopedRegistry registry;
  zov::testing::TempDir dir;
  bool ok = false;

  std::string Template() const { return dir.File("books.tmpl"); }
  std::string Books() const { return dir.File("s3.db"); }
  std::string Copy() const { return dir.File("copy.db"); }

  Stations() {
    zov::dao::CreateDatabaseFromSchema(dir.File("setup.db"), ZOV_SCHEMA_DIR "/setup.sql");
    {
      Raw setup(dir.File("setup.db"));
      setup.Exec("INSERT INTO t_zovsetup_settings (key_setting, data) VALUES ('Version', '40')");
      setup.Exec("INSERT INTO t_sites (site_no, location_num, data_location) VALUES (3, 'L', '" + Books() + "')");
    }
    MakeBooks(Template());
    for (const char* library : {ZOV_LEDGRIN_LIBRARY, ZOV_STRINGMAP_LIBRARY}) {
      void* handle = dlopen(library, RTLD_NOW | RTLD_LOCAL);
      auto reg = handle ? reinterpret_cast<HRESULT (*)()>(dlsym(handle, "DllRegisterServer")) : nullptr;
      if (!reg || reg() != S_OK) {
        std::fprintf(stderr, "purchase_bench: cannot register %s\n", library);
        return;
      }
    }
    ok = true;
  }

  // The books of a run: a fresh copy of the template.
  void Fresh(const std::string& path) const {
    RemoveDatabase(path);
    std::filesystem::copy_file(Template(), path);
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

// An object of a ProgID opened on the station; null when it cannot be.
template <class I>
ComPtr<I> OpenOn(IZovStation* station, const char16_t* progId, const IID& iid) {
  auto object = Create<I>(progId, iid);
  if (!object || FAILED(object->Open(station))) return {};
  return object;
}

// The description of the thread's error info.
std::string LastError() {
  ComPtr<IErrorInfo> info;
  Bstr text;
  if (GetErrorInfo(0, info.Put()) == S_OK && info) info->GetDescription(text.Put());
  return text.Utf8();
}

// ---- Paid-outs -----------------------------------------------------------------------

// The texts of the paid-outs, made once.
struct PaidoutTexts {
  std::vector<Bstr> upcs, numbers;
  Bstr kit{"000000777001"}, vendor{"SNACKS"}, cash{"1010"}, none{""};
  PaidoutTexts() {
    for (int i = 0; i < 4 * kPaidouts; ++i) upcs.emplace_back(Upc((i * 7919) % kItems));
    for (int i = 0; i < kPaidouts; ++i) numbers.emplace_back("P" + std::to_string(i));
  }
};
const PaidoutTexts& Texts() {
  static PaidoutTexts texts;
  return texts;
}

// One paid-out through the vtable; false when a member failed.
bool PostPaidout(IZovPaidouts* paidouts, int i) {
  const PaidoutTexts& t = Texts();
  const DATE day = 39875.5;
  bool ok = SUCCEEDED(paidouts->CreateInvoice3(t.numbers[static_cast<size_t>(i)].Get(), day, day, t.vendor.Get(),
                                               t.none.Get(), t.none.Get()));
  for (int k = 0; k < 4 && ok; ++k)
    ok = SUCCEEDED(paidouts->AddItemPurchase(t.upcs[static_cast<size_t>(4 * i + k)].Get(), 1, 12, 0.5 + k * 0.01));
  ok = ok && SUCCEEDED(paidouts->AddItemPurchase(t.kit.Get(), 1, 1, 4.5));
  double total = 0;
  ok = ok && SUCCEEDED(paidouts->get_Total(&total));
  ok = ok && SUCCEEDED(paidouts->AddPayment(t.cash.Get(), total, t.none.Get()));
  ok = ok && SUCCEEDED(paidouts->TotalInvoice());
  ok = ok && SUCCEEDED(paidouts->CloseInvoice(TRUE));
  return ok;
}

std::unique_ptr<zov::bench::PostedRows>& Posted() {
  static std::unique_ptr<zov::bench::PostedRows> posted;
  return posted;
}

// Posts the paid-outs of a run into fresh books; false when one failed.
bool PostPaidouts(benchmark::State* state) {
  Stations& s = TheStations();
  if (state) state->PauseTiming();
  s.Fresh(s.Books());
  ComPtr<IZovStation> station = OpenStation();
  ComPtr<IZovPaidouts> paidouts =
      station ? OpenOn<IZovPaidouts>(station.Get(), u"Ledgrin.Paidouts", IID_IZovPaidouts) : nullptr;
  if (!paidouts) return false;
  paidouts->put_ExpandLinkedItems(TRUE);
  if (state) state->ResumeTiming();
  bool ok = true;
  station->BeginTrans();
  for (int i = 0; i < kPaidouts && ok; ++i) ok = PostPaidout(paidouts.Get(), i);
  station->CommitTrans();
  if (state) state->PauseTiming();
  if (!ok) std::fprintf(stderr, "purchase_bench: a paid-out member failed: %s\n", LastError().c_str());
  paidouts->CloseStation();
  station->CloseStation();
  if (ok)
    Posted() = zov::bench::ReadPostedRows(
        s.Books(), {{"tx_invoices", ""}, {"tx_purchases_line_items", ""}, {"tx_invoice_accounts", ""},
                    {"tx_payments", ""}});
  if (state) state->ResumeTiming();
  return ok;
}

void BM_Paidouts(benchmark::State& state) {
  for (auto _ : state)
    if (!PostPaidouts(&state)) state.SkipWithError("a member failed");
  state.SetItemsProcessed(state.iterations() * kPaidouts);
}
BENCHMARK(BM_Paidouts)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RawPaidouts(benchmark::State& state) {
  Stations& s = TheStations();
  // Without a posting run before (a filter left it out): one now.
  if (!Posted() && !PostPaidouts(nullptr)) {
    state.SkipWithError("cannot post");
    return;
  }
  const zov::bench::PostedRows& posted = *Posted();
  for (auto _ : state) {
    state.PauseTiming();
    s.Fresh(s.Copy());
    state.ResumeTiming();
    Raw raw(s.Copy());
    if (!zov::bench::InsertPostedRows(raw, posted)) state.SkipWithError("insert failed");
  }
  state.SetItemsProcessed(state.iterations() * kPaidouts);
}
BENCHMARK(BM_RawPaidouts)->Unit(benchmark::kMillisecond)->Iterations(3);

// ---- Fuel invoices -------------------------------------------------------------------

// One invoice's values: three tanks, and the vendor's total due.
struct FuelInvoiceValues {
  std::string number, due;
  double gross[3], net[3], cost[3];
};
std::vector<FuelInvoiceValues> MakeInvoices() {
  std::vector<FuelInvoiceValues> out;
  for (int i = 0; i < kInvoices; ++i) {
    FuelInvoiceValues v;
    v.number = "F" + std::to_string(i);
    double total = 0;
    for (int k = 0; k < 3; ++k) {
      v.gross[k] = 4000 + 10 * k + i % 7;
      v.net[k] = v.gross[k] - 12;
      v.cost[k] = 2.105 + 0.1 * k;
      total += v.net[k] * v.cost[k] * 1.05;
    }
    char due[32];
    std::snprintf(due, sizeof due, "%.2f", total + 3.5);
    v.due = due;
    out.push_back(v);
  }
  return out;
}
const std::vector<FuelInvoiceValues>& Invoices() {
  static const std::vector<FuelInvoiceValues> invoices = MakeInvoices();
  return invoices;
}

std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", value);
  return text;
}

// The calls the builder makes, made directly on the fuel delivery object.
bool PostDirect(IZovFuelDelivery* delivery, const FuelInvoiceValues& v) {
  Bstr number(v.number), vendor("FUELCO"), tax("SALES TAX");
  bool ok = SUCCEEDED(delivery->CreateFuelDeliveryInvoice(number.Get(), 39875.5, vendor.Get(), FALSE));
  for (SHORT k = 0; k < 3 && ok; ++k)
    ok = SUCCEEDED(delivery->AddProductPurchase(static_cast<SHORT>(k + 1), v.gross[k], v.net[k], v.cost[k]));
  ok = ok && SUCCEEDED(delivery->AddSalesTax(tax.Get(), 0.05));
  double total = 0;
  ok = ok && SUCCEEDED(delivery->get_Total(&total));
  ok = ok && SUCCEEDED(delivery->AddAdditionalCost(std::stod(v.due) - total));
  ok = ok && SUCCEEDED(delivery->CloseInvoice());
  return ok;
}

// The invoice element by element, as a reader sends it.
bool PostThroughBuilder(IZovFuelInvoiceBuilder* builder, const FuelInvoiceValues& v) {
  static const char* kProducts[] = {"UNL87", "PRE93", "DSL"};
  VARIANT_BOOL accepted = VARIANT_FALSE;
  const auto value = [&](const char* name, const std::string& text) {
    return SUCCEEDED(builder->AddValue(Bstr(name).Get(), Bstr(text).Get()));
  };
  bool ok = SUCCEEDED(builder->Create(Bstr("Invoice").Get(), &accepted)) && accepted;
  ok = ok && value("invoice_id", v.number) && value("invoice_date", "3/3/2009 12:00:00 PM") &&
       value("total_due", v.due);
  for (int k = 0; k < 3 && ok; ++k) {
    ok = SUCCEEDED(builder->Create(Bstr("Detail").Get(), &accepted)) && accepted;
    ok = ok && value("product_id", kProducts[k]) && value("gross", Number(v.gross[k])) &&
         value("net", Number(v.net[k])) && value("unit_cost", Number(v.cost[k]));
    ok = ok && SUCCEEDED(builder->Done());
  }
  return ok && SUCCEEDED(builder->Done());
}

void FuelInvoices(benchmark::State& state, bool builder) {
  Stations& s = TheStations();
  for (auto _ : state) {
    state.PauseTiming();
    s.Fresh(s.Books());
    ComPtr<IZovStation> station = OpenStation();
    if (!station) {
      state.SkipWithError("cannot open");
      return;
    }
    ComPtr<IZovFuelDelivery> delivery;
    ComPtr<IZovFuelInvoiceBuilder> invoices;
    if (builder) {
      invoices = OpenOn<IZovFuelInvoiceBuilder>(station.Get(), u"Ledgrin.FuelInvoiceBuilder",
                                                IID_IZovFuelInvoiceBuilder);
      auto map = Create<IZovStringBuilder>(u"ZovStringMap.StringMapper", IID_IZovStringBuilder);
      if (!invoices || !map) {
        state.SkipWithError("cannot make the builder");
        return;
      }
      map->Add(Bstr("UNL87").Get(), Bstr("1").Get());
      map->Add(Bstr("PRE93").Get(), Bstr("2").Get());
      map->Add(Bstr("DSL").Get(), Bstr("3").Get());
      invoices->SetStringMapper(map.Get());
      invoices->put_Vendor(Bstr("FUELCO").Get());
      invoices->AddSalesTax(Bstr("SALES TAX").Get(), 0.05);
    } else {
      delivery = OpenOn<IZovFuelDelivery>(station.Get(), u"Ledgrin.FuelDelivery", IID_IZovFuelDelivery);
      if (!delivery) {
        state.SkipWithError("cannot open the delivery");
        return;
      }
    }
    state.ResumeTiming();
    bool ok = true;
    station->BeginTrans();
    for (const FuelInvoiceValues& v : Invoices()) {
      ok = builder ? PostThroughBuilder(invoices.Get(), v) : PostDirect(delivery.Get(), v);
      if (!ok) break;
    }
    station->CommitTrans();
    state.PauseTiming();
    if (!ok) state.SkipWithError(("a member failed: " + LastError()).c_str());
    if (invoices) invoices->Close();
    if (delivery) delivery->CloseStation();
    station->CloseStation();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kInvoices);
}
void BM_FuelInvoicesThroughBuilder(benchmark::State& state) { FuelInvoices(state, true); }
void BM_FuelInvoicesDirect(benchmark::State& state) { FuelInvoices(state, false); }
BENCHMARK(BM_FuelInvoicesThroughBuilder)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FuelInvoicesDirect)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  if (!TheStations().ok) return 1;
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto& t = reporter.times;
  PrintRatio(t, "10,000 paid-outs through IZovPaidouts / raw SQLite inserts of their rows",
             "BM_Paidouts/iterations:3", "BM_RawPaidouts/iterations:3", "aim: at most 3x");
  PrintRatio(t, "2,000 fuel invoices through the builder / the same calls on IZovFuelDelivery",
             "BM_FuelInvoicesThroughBuilder/iterations:3", "BM_FuelInvoicesDirect/iterations:3", "aim: at most 1.5x");
  benchmark::Shutdown();
  return 0;
}
