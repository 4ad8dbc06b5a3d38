// The accounting export readers through the registered libledgrin.so into an
// in-process builder that counts what it receives, in one run:
// - "Ledgrin.ARInvoices" over 20,000 charge sales with three department
//   lines and a tax each, against raw SQLite running the same queries (the
//   sales of the period, each one's customer contact, taxes and lines, the
//   accounts once) and reading the same rows as text (aim: at most 3x);
// - "Ledgrin.APInvoices" over 20,000 paid invoices with two account lines
//   each, once among 100,000 vendors and once among 1,000 (aim: at most
//   3x; the per-invoice look-ups of charge and vendor are indexed).
// Prints the ratios at the end.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_station.h"
#include "bench/bench_summary.h"
#include "bench/counting_builder.h"
#include "builders_idl.h"
#include "interchange_idl.h"
#include "platform/com/ptr.h"
#include "platform/com/test_support.h"
#include "platform/dao/dao.h"
#include "station_idl.h"

namespace {

using Raw = zov::bench::RawDb;
using zov::bench::CountingBuilder;
using zov::bench::Create;
using zov::bench::LastErrorText;
using zov::bench::PrintRatio;
using zov::bench::RemoveDatabaseFiles;
using zov::bench::SummaryReporter;
using zov::Bstr;
using zov::ComPtr;

constexpr int kSales = 20000;
constexpr int kInvoices = 20000;
constexpr int kCustomers = 1000;
constexpr int kManyVendors = 100000;
constexpr int kFewVendors = 1000;
// The period: 3/7/2024 (all of the books' documents close in it).
constexpr double kBegin = 45358.0, kEnd = 45358.0 + 86399.0 / 86400.0;

// ---- The books -----------------------------------------------------------------------

// The prefix followed by the number: "C17".
std::string Numbered(const char* prefix, long long number) {
  char text[32];
  std::snprintf(text, sizeof text, "%s%lld", prefix, number);
  return text;
}

void Common(Raw& raw) {
  raw.Exec("INSERT INTO t_settings (key_setting, data) VALUES ('TableVersion', '12')");
  raw.Exec("INSERT INTO t_sequence (seq_no, seq_dttm, site_no, shift_no, closed) VALUES (1, 45358.25, 3, 1, 1)");
  raw.Exec("INSERT INTO t_sequence (seq_no, seq_dttm, site_no, shift_no, closed) VALUES (2, 45359.25, 3, 1, 0)");
  raw.Exec("INSERT INTO t_current (seq_no, stat_no) VALUES (2, 3)");
  raw.Exec("INSERT INTO t_accounts (account_no, name, gl, type) VALUES ('A/R', 'AR', '1200', 'AR')");
  raw.Exec("INSERT INTO t_accounts (account_no, name, gl, type) VALUES ('SALES TAX', 'TAX', '2300', 'LT')");
  raw.Exec("INSERT INTO t_accounts (account_no, name, gl, type) VALUES ('LP1', 'AP', '2100', 'LP')");
  raw.Exec("INSERT INTO t_accounts (account_no, name, gl, type) VALUES ('6010', 'Supplies', '6010', 'EX')");
  for (int d = 2; d <= 4; ++d) {
    const std::string dept = std::to_string(d);
    raw.Exec("INSERT INTO t_accounts (account_no, name, gl, type) VALUES ('" + dept + "', 'Dept', '40" + dept +
             "0', 'DE')");
    raw.Exec("INSERT INTO td_department_accounts (account_no, dept_no, tax1_no, group_no, gl_inventory) VALUES ('" +
             dept + "', " + dept + ", 1, 1, '1300')");
  }
}

// 20,000 charge sales of 1,000 customers, three department lines and a tax
// each, paid on account.
void MakeSalesBooks(const std::string& path) {
  RemoveDatabaseFiles(path);
  zov::dao::CreateDatabaseFromSchema(path, ZOV_SCHEMA_DIR "/station.sql");
  Raw raw(path);
  raw.Exec("BEGIN");
  Common(raw);
  raw.Each("INSERT INTO t_contacts (contact_id, type, external_id) VALUES (?1, 'C', ?2)", kCustomers,
           [](sqlite3_stmt* s, int i) {
             zov::bench::BindText(s, 1, Numbered("C", i));
             zov::bench::BindText(s, 2, Numbered("EXT-", i));
           });
  raw.Each("INSERT INTO tx_sales (id, type, cust_id, ref_no, taxable, date_in, date_out, total, total_tax, "
           "included_tax, discount, post_type, sale_closed_seq_no, odometer) "
           "VALUES (?1, 'S', ?2, ?3, -1, 45358.5, 45388, 31.5, 1.5, 0, 0, 'C', 1, 12345)",
           kSales, [](sqlite3_stmt* s, int i) {
             sqlite3_bind_int(s, 1, i + 1);
             zov::bench::BindText(s, 2, Numbered("C", i % kCustomers));
             zov::bench::BindText(s, 3, Numbered("R-", i));
           });
  raw.Each("INSERT INTO tx_customer_payments (id, pay_id, payment) VALUES (?1, 2, 31.5)", kSales,
           [](sqlite3_stmt* s, int i) { sqlite3_bind_int(s, 1, i + 1); });
  raw.Each("INSERT INTO tx_sales_invoice_taxes (id, account_no, amount) VALUES (?1, 'SALES TAX', 1.5)", kSales,
           [](sqlite3_stmt* s, int i) { sqlite3_bind_int(s, 1, i + 1); });
  raw.Each("INSERT INTO tx_sales_invoice_accounts (id, dept_no, amount, cost) VALUES (?1, ?2, 10, 6.25)", kSales * 3,
           [](sqlite3_stmt* s, int i) {
             sqlite3_bind_int(s, 1, i / 3 + 1);
             sqlite3_bind_int(s, 2, 2 + i % 3);
           });
  raw.Exec("COMMIT");
}

// 20,000 invoices paid through A/P-Vendor, two account lines each, of
// `vendors` vendors, each invoice with its site's A/P charge.
void MakePurchaseBooks(const std::string& path, int vendors) {
  RemoveDatabaseFiles(path);
  zov::dao::CreateDatabaseFromSchema(path, ZOV_SCHEMA_DIR "/station.sql");
  Raw raw(path);
  raw.Exec("BEGIN");
  Common(raw);
  raw.Each("INSERT INTO t_contacts (contact_id, type, external_id, gl) VALUES (?1, 'V', ?2, '2050')", vendors,
           [](sqlite3_stmt* s, int i) {
             zov::bench::BindText(s, 1, Numbered("V", i));
             zov::bench::BindText(s, 2, Numbered("VEND-", i));
           });
  raw.Each("INSERT INTO tx_invoices (id, type, invoice, date, due_date, vendor_id, print_check, ref_no, total, "
           "pay_closed_seq_no) VALUES (?1, 'P', ?2, 45357, 45387, ?3, -1, 'R', 120.5, 1)",
           kInvoices, [vendors](sqlite3_stmt* s, int i) {
             sqlite3_bind_int(s, 1, i + 1);
             zov::bench::BindText(s, 2, Numbered("INV-", i));
             // Spread over all the vendors.
             zov::bench::BindText(s, 3, Numbered("V", (static_cast<long long>(i) * 7919) % vendors));
           });
  raw.Each("INSERT INTO tx_payments (id, account_no, type) VALUES (?1, 'A/P-Vendor', 'P')", kInvoices,
           [](sqlite3_stmt* s, int i) { sqlite3_bind_int(s, 1, i + 1); });
  raw.Each("INSERT INTO tx_invoice_accounts (id, account_no, amount, list) VALUES (?1, ?2, 60.25, 80)", kInvoices * 2,
           [](sqlite3_stmt* s, int i) {
             sqlite3_bind_int(s, 1, i / 2 + 1);
             zov::bench::BindText(s, 2, i % 2 ? "6010" : "3");
           });
  raw.Each("INSERT INTO tx_ap (stat_no, invoice_id) VALUES (3, ?1)", kInvoices,
           [](sqlite3_stmt* s, int i) { sqlite3_bind_int(s, 1, i + 1); });
  raw.Exec("COMMIT");
}

// Sites 3, 4 and 5 keep their books in files of their own (no separate
// corporate database).
struct Stations {
  zov::testing::ScopedRegistry registry;
  zov::testing::TempDir dir;
  bool ok = false;

  Stations() {
    const std::string setup = dir.File("setup.db");
    zov::dao::CreateDatabaseFromSchema(setup, ZOV_SCHEMA_DIR "/setup.sql");
    Raw raw(setup);
    raw.Exec("INSERT INTO t_zovsetup_settings (key_setting, data) VALUES ('Version', '40')");
    const char* books[] = {"sales.db", "many-vendors.db", "few-vendors.db"};
    for (int site = 3; site <= 5; ++site)
      raw.Exec("INSERT INTO t_sites (site_no, location_num, data_location) VALUES (" + std::to_string(site) +
               ", 'L', '" + dir.File(books[site - 3]) + "')");
    MakeSalesBooks(dir.File("sales.db"));
    MakePurchaseBooks(dir.File("many-vendors.db"), kManyVendors);
    MakePurchaseBooks(dir.File("few-vendors.db"), kFewVendors);
    ok = zov::bench::RegisterServer(ZOV_LEDGRIN_LIBRARY);
  }
};

Stations& TheStations() {
  static Stations stations;
  return stations;
}

// ---- The readers ---------------------------------------------------------------------

template <class I>
void RunReader(benchmark::State& state, const char16_t* progId, const IID& iid, SHORT site, long expectedElements) {
  auto station = Create<IZovStation>(u"Ledgrin.Station", IID_IZovStation);
  Bstr setup(TheStations().dir.File("setup.db"));
  if (!station || FAILED(station->OpenStation(setup.Get(), site))) {
    state.SkipWithError("cannot open the station");
    return;
  }
  auto reader = Create<I>(progId, iid);
  if (!reader || FAILED(reader->Open(station.Get()))) {
    state.SkipWithError("cannot open the reader");
    return;
  }
  reader->put_BeginDate(kBegin);
  reader->put_EndDate(kEnd);
  for (auto _ : state) {
    CountingBuilder builder;
    if (FAILED(reader->Build(&builder))) {
      state.SkipWithError(("Build failed: " + LastErrorText()).c_str());
      break;
    }
    if (builder.elements != expectedElements) {
      state.SkipWithError(("elements sent: " + std::to_string(builder.elements)).c_str());
      break;
    }
  }
  reader->CloseStation();
  station->CloseStation();
}

void BM_ARInvoicesReader(benchmark::State& state) {
  RunReader<IZovARInvoices>(state, u"Ledgrin.ARInvoices", IID_IZovARInvoices, 3, kSales * 5L);
  state.SetItemsProcessed(state.iterations() * kSales);
}

// The same queries on raw SQLite, in SQLite's own words, each row's columns
// read as text.
void BM_ARInvoicesRawSqlite(benchmark::State& state) {
  Raw raw(TheStations().dir.File("sales.db"));
  for (auto _ : state) {
    long bytes = 0, rows = 0;
    auto readRow = [&](sqlite3_stmt* s) {
      for (int c = 0; c < sqlite3_column_count(s); ++c) {
        const unsigned char* text = sqlite3_column_text(s, c);
        if (text) bytes += sqlite3_column_bytes(s, c);
      }
      ++rows;
    };
    sqlite3_stmt *sales, *accounts, *contact, *taxes, *lines;
    sqlite3_prepare_v2(raw.get(),
                       "SELECT id, cust_id, ref_no, taxable, date_in, date_out, ve_id, emp_id, po_number, cust_name, "
                       "license, odometer, total, total_tax, included_tax, discount, post_type, card_number, category "
                       "FROM tx_sales INNER JOIN t_sequence ON tx_sales.sale_closed_seq_no = t_sequence.seq_no WHERE "
                       "t_sequence.seq_dttm >= ?1 AND t_sequence.seq_dttm <= ?2 AND type = 'S' AND EXISTS (SELECT "
                       "payment FROM tx_customer_payments WHERE tx_customer_payments.id = tx_sales.id AND pay_id = 2) "
                       "ORDER BY tx_sales.id",
                       -1, &sales, nullptr);
    sqlite3_prepare_v2(raw.get(),
                       "SELECT t_accounts.account_no, t_accounts.gl, td_department_accounts.dept_no, "
                       "td_department_accounts.tax1_no, td_department_accounts.tax2_no, "
                       "td_department_accounts.tax3_no, td_department_accounts.tax4_no, t_accounts.name FROM "
                       "t_accounts LEFT JOIN td_department_accounts ON t_accounts.account_no = "
                       "td_department_accounts.account_no",
                       -1, &accounts, nullptr);
    sqlite3_prepare_v2(raw.get(), "SELECT external_id FROM t_contacts WHERE contact_id = ?1 AND type = 'C'", -1,
                       &contact, nullptr);
    sqlite3_prepare_v2(raw.get(),
                       "SELECT tx_sales_invoice_taxes.id, tx_sales_invoice_taxes.account_no, "
                       "IFNULL(t_accounts.name, '') AS name, IFNULL(t_accounts.gl, '') AS gl, "
                       "tx_sales_invoice_taxes.amount FROM tx_sales_invoice_taxes LEFT JOIN t_accounts ON "
                       "tx_sales_invoice_taxes.account_no = t_accounts.account_no WHERE tx_sales_invoice_taxes.id = ?1",
                       -1, &taxes, nullptr);
    sqlite3_prepare_v2(raw.get(), "SELECT dept_no, amount, cost FROM tx_sales_invoice_accounts WHERE id = ?1", -1,
                       &lines, nullptr);
    while (sqlite3_step(accounts) == SQLITE_ROW) readRow(accounts);
    sqlite3_bind_double(sales, 1, kBegin);
    sqlite3_bind_double(sales, 2, kEnd);
    while (sqlite3_step(sales) == SQLITE_ROW) {
      readRow(sales);
      const sqlite3_int64 id = sqlite3_column_int64(sales, 0);
      sqlite3_bind_value(contact, 1, sqlite3_column_value(sales, 1));
      while (sqlite3_step(contact) == SQLITE_ROW) readRow(contact);
      sqlite3_reset(contact);
      for (sqlite3_stmt* child : {taxes, lines}) {
        sqlite3_bind_int64(child, 1, id);
        while (sqlite3_step(child) == SQLITE_ROW) readRow(child);
        sqlite3_reset(child);
      }
    }
    for (sqlite3_stmt* s : {sales, accounts, contact, taxes, lines}) sqlite3_finalize(s);
    if (rows != kSales * 6L + 7) state.SkipWithError(("rows read: " + std::to_string(rows)).c_str());
    benchmark::DoNotOptimize(bytes);
  }
  state.SetItemsProcessed(state.iterations() * kSales);
}

void BM_APInvoicesManyVendors(benchmark::State& state) {
  RunReader<IZovAPInvoices>(state, u"Ledgrin.APInvoices", IID_IZovAPInvoices, 4, kInvoices * 3L);
  state.SetItemsProcessed(state.iterations() * kInvoices);
}
void BM_APInvoicesFewVendors(benchmark::State& state) {
  RunReader<IZovAPInvoices>(state, u"Ledgrin.APInvoices", IID_IZovAPInvoices, 5, kInvoices * 3L);
  state.SetItemsProcessed(state.iterations() * kInvoices);
}

BENCHMARK(BM_ARInvoicesReader)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ARInvoicesRawSqlite)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_APInvoicesManyVendors)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_APInvoicesFewVendors)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  if (!zov::bench::InitializeInterleaved(argc, argv)) return 1;
  if (!TheStations().ok) return 1;
  // The aims are about the work done: CPU time.
  SummaryReporter reporter(SummaryReporter::Clock::kCpu);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto& t = reporter.times;
  PrintRatio(t, "Ledgrin.ARInvoices, 20,000 charge sales into a counting builder / raw SQLite, same queries and rows",
             "BM_ARInvoicesReader/iterations:1", "BM_ARInvoicesRawSqlite/iterations:1", "aim: at most 3x");
  PrintRatio(t, "Ledgrin.APInvoices, 20,000 invoices among 100,000 vendors / among 1,000 vendors",
             "BM_APInvoicesManyVendors/iterations:1", "BM_APInvoicesFewVendors/iterations:1", "aim: at most 3x");
  benchmark::Shutdown();
  return 0;
}
