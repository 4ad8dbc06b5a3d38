// The payables through the registered libledgrin.so, in one run:
// - ExportADD of a shift of 100,000 A/P transactions over 20,000 vendors
//   (among 100,000 of another shift) against one raw SQLite query of the
//   same rows with their vendors' G/L numbers, each record formatted with
//   snprintf and written with fwrite (aim: at most 3x: the vendor is found
//   through the contacts' index, not by a scan);
// - the shift's APTRANS exported from one station and imported into
//   another's books (replacing the shift) against libxml2 building,
//   serialising, parsing and reading the same document and raw SQLite
//   deleting and inserting the same rows (aim: at most 3x).
// Prints the ratios at the end.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <libxml/parser.h>
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/bench_station.h"
#include "bench/bench_summary.h"
#include "bench/bench_xml.h"
#include "platform/com/ptr.h"
#include "platform/com/test_support.h"
#include "platform/dao/dao.h"
#include "purchasing_idl.h"

namespace {

using Raw = zov::bench::RawDb;
using zov::bench::Create;
using zov::bench::PrintRatio;
using zov::bench::SummaryReporter;

using zov::Bstr;
using zov::ComPtr;
using zov::Variant;

constexpr int kShiftRows = 100000;
constexpr int kVendors = 20000;

std::string VendorId(int i) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%05d", i);
  return buf;
}

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void RemoveDatabase(const std::string& path) {
  std::error_code ec;
  for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path + suffix, ec);
}

// A station whose corporate books are its own database: shift 57 open, the
// ADD settings, the vendors (and as many customers), and, for the exporting
// station, kShiftRows transactions of shift 57 and as many of shift 56.
void MakeStation(const std::string& path, bool withRows) {
  RemoveDatabase(path);
  zov::dao::CreateDatabaseFromSchema(path, ZOV_SCHEMA_DIR "/station.sql");
  Raw raw(path);
  raw.Exec("BEGIN");
  raw.Exec("INSERT INTO t_settings (key_setting, data) VALUES ('TableVersion', '12')");
  raw.Exec("INSERT INTO t_settings (key_setting, data) VALUES ('ADDAPCompanyNumber', '7')");
  raw.Exec("INSERT INTO t_settings (key_setting, data) VALUES ('ADDAPLocationNumber', '3')");
  raw.Exec("INSERT INTO t_sequence (seq_no, seq_dttm, site_no, shift_no, num_shifts) VALUES (56, 39874.75, 3, 2, 2)");
  raw.Exec("INSERT INTO t_sequence (seq_no, seq_dttm, site_no, shift_no, num_shifts) VALUES (57, 39875.25, 3, 1, 2)");
  raw.Exec("INSERT INTO t_current (seq_no, beg_month_seq_no, beg_year_seq_no) VALUES (57, 56, 56)");
  raw.Each("INSERT INTO t_contacts (contact_id, type, company_name, gl) VALUES (?1, 'V', ?1, ?2)", kVendors,
           [](sqlite3_stmt* s, int i) {
             zov::bench::BindText(s, 1, VendorId(i));
             zov::bench::BindText(s, 2, std::to_string(2000 + i % 500));
           });
  raw.Each("INSERT INTO t_contacts (contact_id, type, company_name) VALUES (?1, 'C', ?1)", kVendors,
           [](sqlite3_stmt* s, int i) { zov::bench::BindText(s, 1, "C" + VendorId(i)); });
  if (withRows) {
    for (int seq : {56, 57})
      raw.Each(
          "INSERT INTO tx_ap (stat_no, invoice_id, invoice, [date], due_date, vendor_id, total, charges, account_no, "
          "seq_no, seq_dttm) VALUES (3, ?1, ?2, 39873, 39903, ?3, ?4, ?4, 'A/P-Vendor', ?5, 39875.25)",
          kShiftRows, [seq](sqlite3_stmt* s, int i) {
            sqlite3_bind_int(s, 1, 1000 + i);
            zov::bench::BindText(s, 2, "INV-" + std::to_string(seq) + "-" + std::to_string(i));
            zov::bench::BindText(s, 3, VendorId(i % kVendors));
            sqlite3_bind_double(s, 4, 10 + (i % 9000) * 0.37);
            sqlite3_bind_int(s, 5, seq);
          });
  }
  raw.Exec("COMMIT");
}

struct Books {
  zov::testing::ScopedRegistry registry;
  zov::testing::TempDir dir;
  bool ok = false;

  std::string Station(int site) const { return dir.File("s" + std::to_string(site) + ".db"); }
  std::string Template(int site) const { return dir.File("t" + std::to_string(site) + ".db"); }

  Books() {
    zov::dao::CreateDatabaseFromSchema(dir.File("setup.db"), ZOV_SCHEMA_DIR "/setup.sql");
    {
      Raw setup(dir.File("setup.db"));
      setup.Exec("INSERT INTO t_zovsetup_settings (key_setting, data) VALUES ('Version', '40')");
      for (int site : {3, 4})
        setup.Exec("INSERT INTO t_sites (site_no, location_num, data_location) VALUES (" + std::to_string(site) +
                   ", 'L', '" + Station(site) + "')");
    }
    MakeStation(Station(3), true);
    MakeStation(Template(4), false);
    Fresh(4);
    void* handle = dlopen(ZOV_LEDGRIN_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    auto reg = handle ? reinterpret_cast<HRESULT (*)()>(dlsym(handle, "DllRegisterServer")) : nullptr;
    void* xml = dlopen(ZOV_XML_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    auto regXml = xml ? reinterpret_cast<HRESULT (*)()>(dlsym(xml, "DllRegisterServer")) : nullptr;
    if (!reg || reg() != S_OK || !regXml || regXml() != S_OK) {
      std::fprintf(stderr, "ap_bench: cannot register the servers\n");
      return;
    }
    ok = true;
  }
  void Fresh(int site) const {
    RemoveDatabase(Station(site));
    std::filesystem::copy_file(Template(site), Station(site));
  }
};

Books& TheBooks() {
  static Books books;
  return books;
}

struct Opened {
  ComPtr<IZovStation> station;
  ComPtr<IZovAP> ap;
  void Close() {
    if (ap) ap->CloseStation();
    if (station) station->CloseStation();
  }
};

Opened Open(SHORT site) {
  Opened o;
  o.station = Create<IZovStation>(u"Ledgrin.Station", IID_IZovStation);
  o.ap = Create<IZovAP>(u"Ledgrin.AP", IID_IZovAP);
  Bstr path(TheBooks().dir.File("setup.db"));
  if (!o.station || !o.ap || FAILED(o.station->OpenStation(path.Get(), site)) || FAILED(o.ap->Open(o.station.Get())))
    return {};
  return o;
}

// ---- ExportADD against a raw query and fwrite ------------------------------------------

void BM_ExportADD(benchmark::State& state) {
  Opened home = Open(3);
  if (!home.ap) {
    state.SkipWithError("cannot open");
    return;
  }
  const std::string file = TheBooks().dir.File("ADDAP.DAT");
  Bstr name(file);
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove(file);
    state.ResumeTiming();
    if (FAILED(home.ap->ExportADD(name.Get(), 57))) state.SkipWithError("the export failed");
  }
  if (std::filesystem::file_size(file) != 200u * kShiftRows) state.SkipWithError("not every record was written");
  home.Close();
  state.SetItemsProcessed(state.iterations() * kShiftRows);
}
BENCHMARK(BM_ExportADD)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_RawQueryAndFwrite(benchmark::State& state) {
  Raw raw(TheBooks().Station(3));
  // The page cache the database layer gives its connections.
  raw.Exec("PRAGMA cache_size = -65536");
  const std::string file = TheBooks().dir.File("RAW.DAT");
  sqlite3_stmt* rows = nullptr;
  sqlite3_prepare_v2(raw.get(),
                     "SELECT tx_ap.vendor_id, tx_ap.\"date\", tx_ap.id, tx_ap.invoice, tx_ap.charges, t_contacts.gl "
                     "FROM tx_ap JOIN t_contacts ON t_contacts.contact_id = tx_ap.vendor_id AND t_contacts.type = 'V' "
                     "WHERE tx_ap.stat_no = 3 AND tx_ap.seq_no = 57 ORDER BY tx_ap.id",
                     -1, &rows, nullptr);
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove(file);
    state.ResumeTiming();
    std::FILE* out = std::fopen(file.c_str(), "a");
    while (sqlite3_step(rows) == SQLITE_ROW) {
      // The date as its days since 30 December 1899, as YYMMDD.
      const time_t seconds = static_cast<time_t>((sqlite3_column_double(rows, 1) - 25569.0) * 86400.0);
      std::tm day{};
      gmtime_r(&seconds, &day);
      char record[256];
      std::snprintf(record, sizeof record,
                    "%5.5s%02d%02d%02d%-15.15s%-12lld%-16.16s%11lld%11s%11s%2.2s%-10.10s%67s%s%33s",
                    reinterpret_cast<const char*>(sqlite3_column_text(rows, 0)), day.tm_year % 100, day.tm_mon + 1,
                    day.tm_mday, reinterpret_cast<const char*>(sqlite3_column_text(rows, 3)),
                    static_cast<long long>(sqlite3_column_int64(rows, 2)),
                    (std::string(reinterpret_cast<const char*>(sqlite3_column_text(rows, 5))) + ".03").c_str(),
                    static_cast<long long>(sqlite3_column_double(rows, 4) * 100 + 0.5), "000", "000", "7", "ZOV003",
                    "", "Y", "");
      std::fwrite(record, 1, 200, out);
    }
    std::fclose(out);
    sqlite3_reset(rows);
  }
  sqlite3_finalize(rows);
  if (std::filesystem::file_size(file) != 200u * kShiftRows) state.SkipWithError("not every record was written");
  // The same bytes as ExportADD's (run before).
  const std::string exported = TheBooks().dir.File("ADDAP.DAT");
  if (std::filesystem::exists(exported) && FileText(exported) != FileText(file))
    state.SkipWithError("the records differ from ExportADD's");
  state.SetItemsProcessed(state.iterations() * kShiftRows);
}
BENCHMARK(BM_RawQueryAndFwrite)->Unit(benchmark::kMillisecond)->Iterations(5);

// ---- APTRANS exported and imported against libxml2 and raw rows -----------------------

void BM_APTRANSExportImport(benchmark::State& state) {
  TheBooks().Fresh(4);
  Opened home = Open(3);
  Opened office = Open(4);
  if (!home.ap || !office.ap) {
    state.SkipWithError("cannot open");
    return;
  }
  Bstr option("CorpImport");
  Variant on = Variant::FromBool(true);
  office.ap->put_XMLOption(option.Get(), *on.Get());
  for (auto _ : state) {
    Bstr text;
    HRESULT hr = home.ap->get_XMLText(text.Put());
    if (SUCCEEDED(hr)) hr = office.ap->put_XMLText(text.Get());
    if (FAILED(hr)) state.SkipWithError("the export or import failed");
  }
  office.Close();
  home.Close();
  Raw check(TheBooks().Station(4));
  sqlite3_stmt* count = nullptr;
  sqlite3_prepare_v2(check.get(), "SELECT COUNT(*) FROM tx_ap", -1, &count, nullptr);
  if (sqlite3_step(count) != SQLITE_ROW || sqlite3_column_int(count, 0) != kShiftRows)
    state.SkipWithError("the import left another count of rows");
  sqlite3_finalize(count);
  state.SetItemsProcessed(state.iterations() * kShiftRows);
}
BENCHMARK(BM_APTRANSExportImport)->Unit(benchmark::kMillisecond)->Iterations(3);

// The rows of the shift as the import writes them.
struct APRowCopy {
  int invoiceId;
  std::string invoice, vendor;
  double date, due, total, charges, seqDttm;
};

void BM_LibxmlAndRawInserts(benchmark::State& state) {
  TheBooks().Fresh(4);
  std::string document;
  {
    Opened home = Open(3);
    Bstr text;
    if (!home.ap || FAILED(home.ap->get_XMLText(text.Put()))) {
      state.SkipWithError("cannot export");
      return;
    }
    document = text.Utf8();
    home.Close();
  }
  xmlDocPtr source = xmlReadMemory(document.data(), static_cast<int>(document.size()), nullptr, nullptr,
                                   XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_HUGE);
  if (!source) {
    state.SkipWithError("cannot parse");
    return;
  }
  std::vector<APRowCopy> rows;
  {
    Raw raw(TheBooks().Station(3));
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(raw.get(),
                       "SELECT invoice_id, invoice, vendor_id, \"date\", due_date, total, charges, seq_dttm FROM tx_ap "
                       "WHERE stat_no = 3 AND seq_no = 57 ORDER BY id",
                       -1, &s, nullptr);
    while (sqlite3_step(s) == SQLITE_ROW)
      rows.push_back({sqlite3_column_int(s, 0), reinterpret_cast<const char*>(sqlite3_column_text(s, 1)),
                      reinterpret_cast<const char*>(sqlite3_column_text(s, 2)), sqlite3_column_double(s, 3),
                      sqlite3_column_double(s, 4), sqlite3_column_double(s, 5), sqlite3_column_double(s, 6),
                      sqlite3_column_double(s, 7)});
    sqlite3_finalize(s);
  }
  Raw raw(TheBooks().Station(4));
  raw.Exec("PRAGMA cache_size = -65536");
  size_t read = 0;
  for (auto _ : state) {
    read += zov::bench::LibxmlRoundTrip(source);
    raw.Exec("BEGIN IMMEDIATE");
    raw.Exec("DELETE FROM tx_ap WHERE stat_no = 3 AND seq_no = 57");
    raw.Each(
        "INSERT INTO tx_ap (stat_no, invoice_id, invoice, [date], due_date, vendor_id, total, charges, account_no, "
        "seq_no, seq_dttm) VALUES (3, ?1, ?2, ?3, ?4, ?5, ?6, ?7, 'A/P-Vendor', 57, ?8)",
        static_cast<int>(rows.size()), [&](sqlite3_stmt* s, int i) {
          const APRowCopy& r = rows[static_cast<size_t>(i)];
          sqlite3_bind_int(s, 1, r.invoiceId);
          zov::bench::BindText(s, 2, r.invoice);
          sqlite3_bind_double(s, 3, r.date);
          sqlite3_bind_double(s, 4, r.due);
          zov::bench::BindText(s, 5, r.vendor);
          sqlite3_bind_double(s, 6, r.total);
          sqlite3_bind_double(s, 7, r.charges);
          sqlite3_bind_double(s, 8, r.seqDttm);
        });
    raw.Exec("COMMIT");
  }
  benchmark::DoNotOptimize(read);
  xmlFreeDoc(source);
  state.SetItemsProcessed(state.iterations() * kShiftRows);
}
BENCHMARK(BM_LibxmlAndRawInserts)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  if (!TheBooks().ok) return 1;
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto& t = reporter.times;
  PrintRatio(t, "ExportADD of 100,000 A/P rows over 20,000 vendors / one raw SQLite query and fwrite",
             "BM_ExportADD/iterations:5", "BM_RawQueryAndFwrite/iterations:5", "aim: at most 3x");
  PrintRatio(t, "APTRANS of 100,000 rows exported and imported / libxml2 and raw SQLite inserts",
             "BM_APTRANSExportImport/iterations:3", "BM_LibxmlAndRawInserts/iterations:3", "aim: at most 3x");
  benchmark::Shutdown();
  return 0;
}
