// A shift's sales as ZOVDATA through the registered libledgrin.so, against
// the same work done directly, in one run:
// - a shift of 2,000 sales (10,000 lines, a department total, a tax and a
//   payment each) exported with get_XMLText and replacement-imported with
//   put_XMLText into head office's copy of the station; against libxml2
//   building the same document, serialising it, parsing it and reading every
//   value, plus raw SQLite inserts of the rows the import wrote, in one
//   transaction (aim: at most 3x);
// - the same 2,000 sales as a "SALES" element through the posting import
//   (putref_XML of a parsed document) against posting them through the
//   members, each in one client transaction (aim: at most 1.5x).
// Prints the ratios at the end.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <libxml/parser.h>
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/com/ptr.h"
#include "platform/com/test_support.h"
#include "platform/dao/dao.h"
#include "posting_idl.h"
#include "xmldom_idl.h"

#include "bench/bench_station.h"
#include "bench/bench_summary.h"
#include "bench/bench_xml.h"

namespace {

using Raw = zov::bench::RawDb;
using zov::bench::Create;
using zov::bench::SummaryReporter;
using zov::bench::PrintRatio;

using zov::Bstr;
using zov::ComPtr;

constexpr int kItems = 2000;
constexpr int kSales = 2000;  // 5 lines each

std::string Upc(int i) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "0%011d", 40000000 + i);
  return buf;
}

void RemoveDatabase(const std::string& path) {
  std::error_code ec;
  for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path + suffix, ec);
}

// A station's books: two shifts (numbered first and first + 1, the second
// open, started 3 and 4 March 2009 06:00), taxes, departments and items.
void MakeBooks(const std::string& path, int first) {
  RemoveDatabase(path);
  zov::dao::CreateDatabaseFromSchema(path, ZOV_SCHEMA_DIR "/station.sql");
  Raw raw(path);
  raw.Exec("BEGIN");
  raw.Exec("INSERT INTO t_settings (key_setting, data) VALUES ('TableVersion', '12')");
  const std::string a = std::to_string(first), b = std::to_string(first + 1);
  raw.Exec("INSERT INTO t_sequence (seq_no, seq_dttm, site_no, shift_no, num_shifts) VALUES (" + a +
           ", 39875.25, 3, 1, 1)");
  raw.Exec("INSERT INTO t_sequence (seq_no, seq_dttm, site_no, shift_no, num_shifts) VALUES (" + b +
           ", 39876.25, 3, 1, 1)");
  raw.Exec("INSERT INTO t_current (seq_no, beg_month_seq_no, beg_year_seq_no) VALUES (" + b + ", " + a + ", " + a +
           ")");
  raw.Exec("INSERT INTO t_taxes (tax_no, description, account_no, unit_tax, amount) VALUES (1, 'State', '2310', "
           "0.06, 0)");
  raw.Exec("INSERT INTO t_taxes (tax_no, description, account_no, unit_tax, amount) VALUES (2, 'City', '2320', "
           "0.015, 0)");
  for (const char* d : {"2", "4"}) {
    raw.Exec(std::string("INSERT INTO t_accounts (account_no, name, type) VALUES ('D") + d + "', 'Dept', 'DE')");
    raw.Exec(std::string("INSERT INTO td_department_accounts (account_no, dept_no, margin, added_included, tax1_no, "
                         "tax2_no, tax3_no, tax4_no) VALUES ('D") +
             d + "', " + d + ", 30, 'A', " + (d[0] == '2' ? "1, 2" : "0, 0") + ", 0, 0)");
  }
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(raw.get(),
                     "INSERT INTO t_inv (id, pack_size, UPC_code, UPC_pack_size, description, department, "
                     "subdepartment, unit_cost, ave_cost, unit_list, open_qty, inv_type, change_flag) VALUES (?1, 1, "
                     "?1, 1, 'Item', 2, 1, 0.5, 0.5, 1.25, 0, 'I', '0')",
                     -1, &stmt, nullptr);
  for (int i = 0; i < kItems; ++i) {
    const std::string upc = Upc(i);
    sqlite3_bind_text(stmt, 1, upc.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_step(stmt);
    sqlite3_reset(stmt);
  }
  sqlite3_finalize(stmt);
  raw.Exec("COMMIT");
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

std::string LastError() {
  ComPtr<IErrorInfo> info;
  Bstr text;
  if (GetErrorInfo(0, info.Put()) == S_OK && info) info->GetDescription(text.Put());
  return text.Utf8();
}

// One sale of five lines through the members; false when one failed.
bool PostSale(ILedgrinSales* sales, int i, BOOL intoShift) {
  Bstr none(""), cash("Cash"), ref("B" + std::to_string(i)), post("S"), ice("Ice");
  Bstr upcs[] = {Bstr(Upc((i * 7) % kItems)), Bstr(Upc((i * 7 + 1) % kItems)), Bstr(Upc((i * 7 + 2) % kItems))};
  bool ok = SUCCEEDED(sales->CreateSale(none.Get(), cash.Get(), ref.Get(), 39876.5, 39876.5, TRUE, FALSE, post.Get()));
  ok = ok && SUCCEEDED(sales->AddItemSale(upcs[0].Get(), 1, 2, 1.25, 0));
  ok = ok && SUCCEEDED(sales->AddItemSale(upcs[1].Get(), 1, 1, 1.25, 0.25));
  ok = ok && SUCCEEDED(sales->AddItemSale(upcs[2].Get(), 1, 3, 1.25, 0));
  ok = ok && SUCCEEDED(sales->AddDepartmentSale(4, 5.00));
  ok = ok && SUCCEEDED(sales->AddNonStockSale(1, 3.50, 0, 2.0, 2, ice.Get()));
  ok = ok && SUCCEEDED(sales->AddPayment(1, 20));
  ok = ok && SUCCEEDED(sales->TotalSaleLineItems());
  ok = ok && SUCCEEDED(sales->TotalSalesTax());
  ok = ok && SUCCEEDED(sales->CloseSale(intoShift));
  return ok;
}

// The same sale as a "SALE" element of the posting import.
std::string SaleElement(int i) {
  std::string s = "<SALE><NAME>Cash</NAME><REFNUMBER>B" + std::to_string(i) +
                  "</REFNUMBER><DATEIN>3/4/2009</DATEIN><DATEOUT>3/4/2009</DATEOUT><POSTTYPE>S</POSTTYPE>";
  const char* items[][3] = {{"2", "0", "0"}, {"1", "0.25", "1"}, {"3", "0", "2"}};
  for (const auto& item : items)
    s += "<INVENTORYITEM><ID>" + Upc((i * 7 + std::atoi(item[2])) % kItems) + "</ID><QTY>" + item[0] +
         "</QTY><LIST>1.25</LIST><DISCOUNT>" + item[1] + "</DISCOUNT></INVENTORYITEM>";
  s += "<DEPARTMENT><DEPT>4</DEPT><LIST>5</LIST></DEPARTMENT>"
       "<NONSTOCK><QTY>1</QTY><LIST>3.5</LIST><COST>2</COST><DEPT>2</DEPT><DESCRIPTION>Ice</DESCRIPTION></NONSTOCK>"
       "<PAYMENT><ID>1</ID><AMOUNT>20</AMOUNT></PAYMENT></SALE>";
  return s;
}

// The registry, the stations and the server registered; the home station's
// shift of 2,000 sales posted once.
struct Stations {
  zov::testing::ScopedRegistry registry;
  zov::testing::TempDir dir;
  bool ok = false;
  std::string shiftText;  // the home shift's document
  std::string salesText;  // the same sales as a "SALES" element

  std::string Home() const { return dir.File("home.db"); }
  std::string Hq() const { return dir.File("hq.db"); }
  std::string HqTemplate() const { return dir.File("hq.tmpl"); }
  std::string Posting() const { return dir.File("posting.db"); }
  std::string PostingTemplate() const { return dir.File("posting.tmpl"); }
  std::string Raws() const { return dir.File("raw.db"); }

  Stations() {
    for (const char* name : {"setup.db", "hqsetup.db", "postsetup.db"})
      zov::dao::CreateDatabaseFromSchema(dir.File(name), ZOV_SCHEMA_DIR "/setup.sql");
    const std::pair<const char*, std::string> setups[] = {
        {"setup.db", Home()}, {"hqsetup.db", Hq()}, {"postsetup.db", Posting()}};
    for (const auto& [name, books] : setups) {
      Raw setup(dir.File(name));
      setup.Exec("INSERT INTO t_zovsetup_settings (key_setting, data) VALUES ('Version', '40')");
      setup.Exec("INSERT INTO t_sites (site_no, location_num, data_location) VALUES (3, 'L', '" + books + "')");
    }
    MakeBooks(Home(), 1);
    MakeBooks(HqTemplate(), 101);
    MakeBooks(PostingTemplate(), 1);
    void* ledgrin = dlopen(ZOV_LEDGRIN_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    void* xml = dlopen(ZOV_XML_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    for (void* handle : {ledgrin, xml}) {
      auto reg = handle ? reinterpret_cast<HRESULT (*)()>(dlsym(handle, "DllRegisterServer")) : nullptr;
      if (!reg || reg() != S_OK) {
        std::fprintf(stderr, "shiftdata_bench: cannot register the servers\n");
        return;
      }
    }
    Opened home = Open("setup.db");
    if (!home.sales) return;
    home.station->BeginTrans();
    bool posted = true;
    for (int i = 0; i < kSales && posted; ++i) posted = PostSale(home.sales.Get(), i, TRUE);
    home.station->CommitTrans();
    Bstr text;
    if (!posted || FAILED(home.sales->get_XMLText(text.Put()))) {
      std::fprintf(stderr, "shiftdata_bench: the home shift failed: %s\n", LastError().c_str());
      return;
    }
    shiftText = text.Utf8();
    home.Close();
    salesText = "<SALES>";
    for (int i = 0; i < kSales; ++i) salesText += SaleElement(i);
    salesText += "</SALES>";
    ok = true;
  }

  Opened Open(const char* setup) const {
    Opened o;
    o.station = Create<IZovStation>(u"Ledgrin.Station", IID_IZovStation);
    Bstr path(dir.File(setup));
    if (!o.station || FAILED(o.station->OpenStation(path.Get(), 3))) return {};
    o.sales = Create<ILedgrinSales>(u"Ledgrin.Sales", IID_ILedgrinSales);
    if (!o.sales || FAILED(o.sales->Open(o.station.Get()))) return {};
    return o;
  }
  void Fresh(const std::string& path, const std::string& from) const {
    RemoveDatabase(path);
    std::filesystem::copy_file(from, path);
  }
};

Stations& TheStations() {
  static Stations stations;
  return stations;
}

// ---- The shift exported and replacement-imported -----------------------------------------

void BM_ShiftExportImport(benchmark::State& state) {
  Stations& s = TheStations();
  Opened home = s.Open("setup.db");
  if (!home.sales) {
    state.SkipWithError("cannot open");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    s.Fresh(s.Hq(), s.HqTemplate());
    Opened hq = s.Open("hqsetup.db");
    state.ResumeTiming();
    Bstr text;
    HRESULT hr = home.sales->get_XMLText(text.Put());
    if (SUCCEEDED(hr)) hr = hq.sales->put_XMLText(text.Get());
    state.PauseTiming();
    if (FAILED(hr)) state.SkipWithError(("the import failed: " + LastError()).c_str());
    hq.Close();
    state.ResumeTiming();
  }
  home.Close();
  state.SetItemsProcessed(state.iterations() * kSales);
}
BENCHMARK(BM_ShiftExportImport)->Unit(benchmark::kMillisecond)->Iterations(3);

// The rows an import wrote, per table, as inserts to replay.
struct ImportedRows {
  struct Table {
    std::string insert;
    std::vector<std::vector<sqlite3_value*>> rows;
  };
  std::vector<Table> tables;
  ~ImportedRows() {
    for (Table& t : tables)
      for (auto& row : t.rows)
        for (sqlite3_value* v : row) sqlite3_value_free(v);
  }
};

std::unique_ptr<ImportedRows> ReadImported(const std::string& path) {
  auto rows = std::make_unique<ImportedRows>();
  Raw raw(path);
  for (const char* table : {"tx_sales", "tx_sales_line_items", "tx_sales_invoice_accounts", "tx_sales_invoice_taxes",
                            "tx_customer_payments"}) {
    ImportedRows::Table t;
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(raw.get(), (std::string("SELECT * FROM ") + table + " ORDER BY rowid").c_str(), -1, &stmt,
                       nullptr);
    const int n = sqlite3_column_count(stmt);
    std::string names, marks;
    for (int c = 0; c < n; ++c) {
      names += std::string(c ? ", " : "") + "\"" + sqlite3_column_name(stmt, c) + "\"";
      marks += std::string(c ? ", " : "") + "?" + std::to_string(c + 1);
    }
    t.insert = std::string("INSERT INTO ") + table + " (" + names + ") VALUES (" + marks + ")";
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      std::vector<sqlite3_value*> row;
      for (int c = 0; c < n; ++c) row.push_back(sqlite3_value_dup(sqlite3_column_value(stmt, c)));
      t.rows.push_back(std::move(row));
    }
    sqlite3_finalize(stmt);
    rows->tables.push_back(std::move(t));
  }
  return rows;
}

void BM_LibxmlAndRawInserts(benchmark::State& state) {
  Stations& s = TheStations();
  // The document as the layer wrote it, and the rows the import wrote.
  xmlDocPtr source = xmlReadMemory(s.shiftText.data(), static_cast<int>(s.shiftText.size()), nullptr, nullptr,
                                   XML_PARSE_NONET | XML_PARSE_NOBLANKS);
  {
    s.Fresh(s.Hq(), s.HqTemplate());
    Opened hq = s.Open("hqsetup.db");
    Bstr text(s.shiftText);
    if (!source || !hq.sales || FAILED(hq.sales->put_XMLText(text.Get()))) {
      state.SkipWithError("cannot prepare");
      return;
    }
    hq.Close();
  }
  auto imported = ReadImported(s.Hq());
  size_t read = 0;
  for (auto _ : state) {
    state.PauseTiming();
    s.Fresh(s.Raws(), s.HqTemplate());
    state.ResumeTiming();
    read += zov::bench::LibxmlRoundTrip(source);
    Raw raw(s.Raws());
    raw.Exec("BEGIN IMMEDIATE");
    for (const ImportedRows::Table& table : imported->tables) {
      sqlite3_stmt* stmt = nullptr;
      sqlite3_prepare_v2(raw.get(), table.insert.c_str(), -1, &stmt, nullptr);
      for (const auto& row : table.rows) {
        for (size_t c = 0; c < row.size(); ++c) sqlite3_bind_value(stmt, static_cast<int>(c + 1), row[c]);
        if (sqlite3_step(stmt) != SQLITE_DONE) state.SkipWithError("insert failed");
        sqlite3_reset(stmt);
      }
      sqlite3_finalize(stmt);
    }
    raw.Exec("COMMIT");
  }
  benchmark::DoNotOptimize(read);
  xmlFreeDoc(source);
  state.SetItemsProcessed(state.iterations() * kSales);
}
BENCHMARK(BM_LibxmlAndRawInserts)->Unit(benchmark::kMillisecond)->Iterations(3);

// ---- The posting import against the members -------------------------------------------------

void Posting(benchmark::State& state, bool import) {
  Stations& s = TheStations();
  ComPtr<IUnknown> document;
  if (import) {
    ComPtr<IXMLDOMDocument> doc;
    CoCreateInstance(CLSID_DOMDocument, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument, doc.PutVoid());
    VARIANT_BOOL parsed = VARIANT_FALSE;
    Bstr text(s.salesText);
    if (!doc || FAILED(doc->loadXML(text.Get(), &parsed)) || parsed != VARIANT_TRUE) {
      state.SkipWithError("cannot parse the sales");
      return;
    }
    doc->QueryInterface(IID_IUnknown, document.PutVoid());
  }
  for (auto _ : state) {
    state.PauseTiming();
    s.Fresh(s.Posting(), s.PostingTemplate());
    Opened o = s.Open("postsetup.db");
    if (!o.sales) {
      state.SkipWithError("cannot open");
      return;
    }
    state.ResumeTiming();
    bool ok = true;
    o.station->BeginTrans();
    if (import) {
      ok = SUCCEEDED(o.sales->putref_XML(document.Get()));
    } else {
      for (int i = 0; i < kSales && ok; ++i) ok = PostSale(o.sales.Get(), i, FALSE);
    }
    o.station->CommitTrans();
    state.PauseTiming();
    if (!ok) state.SkipWithError(("posting failed: " + LastError()).c_str());
    o.Close();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kSales);
}
void BM_PostingImport(benchmark::State& state) { Posting(state, true); }
void BM_PostThroughMembers(benchmark::State& state) { Posting(state, false); }
BENCHMARK(BM_PostingImport)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PostThroughMembers)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  if (!TheStations().ok) return 1;
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto& t = reporter.times;
  PrintRatio(t, "A shift of 2,000 sales exported and replacement-imported / libxml2 and raw SQLite inserts",
             "BM_ShiftExportImport/iterations:3", "BM_LibxmlAndRawInserts/iterations:3", "aim: at most 3x");
  PrintRatio(t, "2,000 sales through the posting import / through the members", "BM_PostingImport/iterations:3",
             "BM_PostThroughMembers/iterations:3", "aim: at most 1.5x");
  benchmark::Shutdown();
  return 0;
}
