// The receivables through the registered libledgrin.so, in one run:
// - a collection invoice with AddCharge(0, 1.00) for a customer with 50
//   unpaid charges, among 100,000 charges of 2,000 customers against among
//   1,000 charges (aim: at most 3x: the unpaid charges are found by index);
// - the import of a site's shift of 10,000 charges through "Ledgrin.AR"
//   (the document parsed beforehand) against raw SQLite inserts of the same
//   rows in one transaction (aim: at most 3x);
// - 5,000 card-batch report lines against 5,000 deposits, with the release
//   (for information).
// Prints the ratios at the end.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "platform/com/dispatch_driver.h"
#include "platform/com/ptr.h"
#include "platform/com/test_support.h"
#include "platform/dao/dao.h"
#include "posting_idl.h"

#include "bench/bench_station.h"
#include "bench/bench_summary.h"

namespace {

using Raw = zov::bench::RawDb;
using zov::bench::Create;
using zov::bench::SummaryReporter;
using zov::bench::PrintRatio;

using zov::Bstr;
using zov::ComPtr;
using zov::Variant;

constexpr int kBigCharges = 100000;
constexpr int kSmallCharges = 1000;
constexpr int kCustomers = 2000;
constexpr int kShiftCharges = 10000;
constexpr int kReportLines = 5000;

std::string Customer(int i) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "C%05d", i);
  return buf;
}

void RemoveDatabase(const std::string& path) {
  std::error_code ec;
  for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path + suffix, ec);
}

// A station whose corporate books are its own database: shift 57 open, the
// customers, and `charges` charges of 100.00: 50 of customer C00000, the
// rest spread over the other customers.
void MakeStation(const std::string& path, int charges) {
  RemoveDatabase(path);
  zov::dao::CreateDatabaseFromSchema(path, ZOV_SCHEMA_DIR "/station.sql");
  Raw raw(path);
  raw.Exec("BEGIN");
  raw.Exec("INSERT INTO t_settings (key_setting, data) VALUES ('TableVersion', '12')");
  raw.Exec("INSERT INTO t_sequence (seq_no, seq_dttm, site_no, shift_no, num_shifts) VALUES (57, 39875.25, 3, 1, 1)");
  raw.Exec("INSERT INTO t_current (seq_no, beg_month_seq_no, beg_year_seq_no) VALUES (57, 57, 57)");
  raw.Each("INSERT INTO t_contacts (contact_id, type, contact_name, company_name) VALUES (?1, 'C', 'First', ?1)",
           kCustomers,
           [](sqlite3_stmt* s, int i) { sqlite3_bind_text(s, 1, Customer(i).c_str(), -1, SQLITE_TRANSIENT); });
  raw.Each("INSERT INTO td_customer_contacts (id, charge, auto_link_payments) VALUES (?1, -1, 0)", kCustomers,
           [](sqlite3_stmt* s, int i) { sqlite3_bind_text(s, 1, Customer(i).c_str(), -1, SQLITE_TRANSIENT); });
  raw.Each(
      "INSERT INTO tx_ar (type, stat_no, cust_id, dttm, amount, code, eos_seq, ar_statement_id, paid) "
      "VALUES ('C', 3, ?1, ?2, 100, 'C', 56, 0, 0)",
      charges, [](sqlite3_stmt* s, int i) {
        const int customer = i < 50 ? 0 : 1 + i % (kCustomers - 1);
        sqlite3_bind_text(s, 1, Customer(customer).c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_double(s, 2, 39000.0 + i * 0.01);
      });
  raw.Exec("COMMIT");
}

// The document of site 9's shift 57 with kShiftCharges charges.
std::string ShiftDocument() {
  std::string xml =
      "<ZOVDATA><SITEDATA><SITE>9</SITE><SHIFTDATA><SEQ>57</SEQ>"
      "<STARTDATETIME>3/3/2009 6:00:00 AM</STARTDATETIME><ARTRANS>";
  for (int i = 0; i < kShiftCharges; ++i)
    xml +=
        "<AR><ID>" + std::to_string(i + 1) + "</ID><TYPE>C</TYPE><CUSTID>" + Customer(i % kCustomers) +
        "</CUSTID><DATETIME>3/3/2009 9:00:00 AM</DATETIME><TOTAL>12.5</TOTAL><REFNUMBER>R" + std::to_string(i) +
        "</REFNUMBER><DISCOUNT>0</DISCOUNT><PONUMBER/><VEHICLEID/><ODOMETER>0</ODOMETER><CODE>C</CODE><QTY>1</QTY>"
        "<DESCRIPTION>Fuel</DESCRIPTION><SEQ>57</SEQ><STATEMENTID>0</STATEMENTID><CARDNUMBER/><PAID>FALSE</PAID></AR>";
  return xml + "</ARTRANS></SHIFTDATA></SITEDATA></ZOVDATA>";
}

struct Books {
  zov::testing::ScopedRegistry registry;
  zov::testing::TempDir dir;
  bool ok = false;

  std::string Station(int site) const { return dir.File("s" + std::to_string(site) + ".db"); }
  std::string Template(int site) const { return dir.File("t" + std::to_string(site) + ".db"); }
  std::string Work() const { return dir.File("verify.db"); }
  std::string WorkTemplate() const { return dir.File("verify.tmpl"); }

  Books() {
    zov::dao::CreateDatabaseFromSchema(dir.File("setup.db"), ZOV_SCHEMA_DIR "/setup.sql");
    {
      Raw setup(dir.File("setup.db"));
      setup.Exec("INSERT INTO t_zovsetup_settings (key_setting, data) VALUES ('Version', '40')");
      for (int site : {3, 4, 5})
        setup.Exec("INSERT INTO t_sites (site_no, location_num, data_location) VALUES (" + std::to_string(site) +
                   ", 'L', '" + Station(site) + "')");
    }
    MakeStation(Template(3), kBigCharges);
    MakeStation(Template(4), kSmallCharges);
    MakeStation(Template(5), 0);
    for (int site : {3, 4, 5}) Fresh(site);
    zov::dao::CreateDatabaseFromSchema(WorkTemplate(), ZOV_SCHEMA_DIR "/card_verify.sql");
    {
      Raw work(WorkTemplate());
      work.Exec("BEGIN");
      work.Each(
          "INSERT INTO t_verify_temp ([date], batch_no, amount, site_no, fee, net, verified, changed) VALUES "
          "(45366, ?1, ?2, 3, 0, 0, 0, 0)",
          kReportLines, [](sqlite3_stmt* s, int i) {
            sqlite3_bind_text(s, 1, ("B" + std::to_string(i)).c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_double(s, 2, 10 + i * 0.25);
          });
      work.Exec("COMMIT");
    }
    void* handle = dlopen(ZOV_LEDGRIN_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    auto reg = handle ? reinterpret_cast<HRESULT (*)()>(dlsym(handle, "DllRegisterServer")) : nullptr;
    void* xml = dlopen(ZOV_XML_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    auto regXml = xml ? reinterpret_cast<HRESULT (*)()>(dlsym(xml, "DllRegisterServer")) : nullptr;
    if (!reg || reg() != S_OK || !regXml || regXml() != S_OK) {
      std::fprintf(stderr, "receivables_bench: cannot register the servers\n");
      return;
    }
    ok = true;
  }
  void Fresh(int site) const {
    RemoveDatabase(Station(site));
    std::filesystem::copy_file(Template(site), Station(site));
  }
  void FreshWork() const {
    RemoveDatabase(Work());
    std::filesystem::copy_file(WorkTemplate(), Work());
  }
};

Books& TheBooks() {
  static Books books;
  return books;
}

ComPtr<IZovStation> OpenStation(SHORT site) {
  auto station = Create<IZovStation>(u"Ledgrin.Station", IID_IZovStation);
  Bstr path(TheBooks().dir.File("setup.db"));
  if (!station || FAILED(station->OpenStation(path.Get(), site))) return {};
  return station;
}

// ---- AddCharge among many charges and among few ------------------------------------------

void BM_AddCharge(benchmark::State& state) {
  const SHORT site = static_cast<SHORT>(state.range(0));
  TheBooks().Fresh(site);
  ComPtr<IZovStation> station = OpenStation(site);
  auto collections = Create<IZovCollections>(u"Ledgrin.Collections", IID_IZovCollections);
  if (!station || !collections || FAILED(collections->Open(station.Get()))) {
    state.SkipWithError("cannot open");
    return;
  }
  Bstr ref("B1"), cust("C00000"), check("");
  station->BeginTrans();
  for (auto _ : state) {
    if (FAILED(collections->CreateInvoice(ref.Get(), 39875.5, cust.Get(), check.Get())) ||
        FAILED(collections->AddCharge(0, 1.00))) {
      state.SkipWithError("a member failed");
      break;
    }
  }
  collections->CloseInvoice(FALSE);
  station->Rollback();
  collections->CloseStation();
  station->CloseStation();
}
BENCHMARK(BM_AddCharge)->Arg(3)->Arg(4)->Unit(benchmark::kMicrosecond);

// ---- A shift's import against raw inserts --------------------------------------------------

void BM_ImportShift(benchmark::State& state) {
  Books& books = TheBooks();
  const std::string text = ShiftDocument();
  for (auto _ : state) {
    state.PauseTiming();
    books.Fresh(5);
    ComPtr<IZovStation> station = OpenStation(5);
    auto ar = Create<IZovAR>(u"Ledgrin.AR", IID_IZovAR);
    zov::DispatchDriver document;
    try {
      document.CreateDispatch("Microsoft.XMLDOM");
      document.Call("loadXML", {Variant::FromString(text)});
    } catch (const zov::ComError& e) {
      state.SkipWithError(e.what());
      return;
    }
    if (!station || !ar || FAILED(ar->Open(station.Get()))) {
      state.SkipWithError("cannot open");
      return;
    }
    Bstr option("CorpImport");
    Variant on = Variant::FromBool(true);
    ar->put_XMLOption(option.Get(), *on.Get());
    state.ResumeTiming();
    if (FAILED(ar->putref_XML(document.Get()))) state.SkipWithError("the import failed");
    state.PauseTiming();
    ar->CloseStation();
    station->CloseStation();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kShiftCharges);
}
BENCHMARK(BM_ImportShift)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RawShiftInserts(benchmark::State& state) {
  Books& books = TheBooks();
  for (auto _ : state) {
    state.PauseTiming();
    books.Fresh(5);
    state.ResumeTiming();
    Raw raw(books.Station(5));
    raw.Exec("BEGIN IMMEDIATE");
    raw.Each(
        "INSERT INTO tx_ar (type, stat_no, cust_id, dttm, amount, ref_no, discount, po_number, ve_id, odometer, "
        "code, qty, description, eos_seq, ar_statement_id, card_number, paid) "
        "VALUES ('C', 9, ?1, 39875.375, 12.5, ?2, 0, NULL, NULL, 0, 'C', 1, 'Fuel', 57, 0, NULL, 0)",
        kShiftCharges, [](sqlite3_stmt* s, int i) {
          sqlite3_bind_text(s, 1, Customer(i % kCustomers).c_str(), -1, SQLITE_TRANSIENT);
          sqlite3_bind_text(s, 2, ("R" + std::to_string(i)).c_str(), -1, SQLITE_TRANSIENT);
        });
    raw.Exec("COMMIT");
  }
  state.SetItemsProcessed(state.iterations() * kShiftCharges);
}
BENCHMARK(BM_RawShiftInserts)->Unit(benchmark::kMillisecond)->Iterations(3);

// ---- A card batch report ------------------------------------------------------------------

void BM_VerifyReport(benchmark::State& state) {
  Books& books = TheBooks();
  books.Fresh(3);
  for (auto _ : state) {
    state.PauseTiming();
    books.FreshWork();
    ComPtr<IZovStation> station = OpenStation(4);
    auto verifier = Create<IZovCreditCardVerificationTemp>(u"Ledgrin.CreditCardVerificationTemp",
                                                           IID_IZovCreditCardVerificationTemp);
    Bstr location(books.Work());
    if (!station || !verifier || FAILED(verifier->put_Location(location.Get())) ||
        FAILED(verifier->Open(station.Get()))) {
      state.SkipWithError("cannot open");
      return;
    }
    state.ResumeTiming();
    Bstr verify("Verify");
    const char* names[] = {"Station", "Batch", "InvDate", "InvAmount", "Chargeback", "EFTAmount"};
    for (int i = 0; i < kReportLines; ++i) {
      char amount[32], chargeback[16], eft[16];
      std::snprintf(amount, sizeof amount, "%.2f", 10 + i * 0.25);
      std::snprintf(chargeback, sizeof chargeback, "%.2f", (i % 7) * 0.5);
      std::snprintf(eft, sizeof eft, "%d", i / 10);
      const std::string batch = "B" + std::to_string(i);
      const char* values[] = {"Store 3", batch.c_str(), "3/15/2024", amount, chargeback, eft};
      VARIANT_BOOL accepted = VARIANT_FALSE;
      verifier->Create(verify.Get(), &accepted);
      for (int v = 0; v < 6; ++v) verifier->AddValue(Bstr(names[v]).Get(), Bstr(values[v]).Get());
      if (FAILED(verifier->Done())) {
        state.SkipWithError("a line failed");
        break;
      }
    }
    verifier->CloseStation();
    verifier.Reset();  // the chargebacks are spread here
    state.PauseTiming();
    station->CloseStation();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kReportLines);
}
BENCHMARK(BM_VerifyReport)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  if (!TheBooks().ok) return 1;
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto& t = reporter.times;
  PrintRatio(t, "AddCharge(0, 1.00) with 50 unpaid charges among 100,000 / among 1,000", "BM_AddCharge/3",
             "BM_AddCharge/4", "aim: at most 3x");
  PrintRatio(t, "Import of a shift of 10,000 charges through Ledgrin.AR / raw SQLite inserts of the rows",
             "BM_ImportShift/iterations:3", "BM_RawShiftInserts/iterations:3", "aim: at most 3x");
  if (t.count("BM_VerifyReport/iterations:1"))
    std::printf("5,000 report lines against 5,000 deposits, with the release: %.0f ms (for information)\n",
                t["BM_VerifyReport/iterations:1"]);
  benchmark::Shutdown();
  return 0;
}
