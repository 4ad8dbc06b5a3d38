// The day-data export and the NAXML writer against the same work done more
// directly, in one run:
// - a closed shift of 10,000 sales of three item lines each (with a
//   department total and a tax total per sale) and 1,000 pump meter
//   readings, exported by "Ledgrin.MarlixReader" with "Sales" and
//   "FuelSales" into an in-process builder that only counts the calls,
//   against raw SQLite reading the same rows with the same joins and the
//   same per-sale and previous-reading queries (aim: at most 3x);
// - NAXMLBuilder writing 50,000 items (seven values each) into its DOM
//   document, against libxml2 building the same tree (aim: at most 3x),
//   and beside it the same tree made through the DOM document's COM
//   interfaces (the writer builds on the DOM layer behind them).
// Prints the ratios at the end.
#include <benchmark/benchmark.h>
#include <libxml/tree.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "bench/bench_station.h"
#include "bench/bench_summary.h"
#include "interchange_idl.h"
#include "ledgrin/base/com_test_support.h"
#include "station_idl.h"
#include "ledgrin/interchange/naxml_builder.h"
#include "platform/com/ptr.h"
#include "platform/com/test_support.h"
#include "platform/dao/dao.h"

namespace {

using Raw = zov::bench::RawDb;
using zov::bench::BindText;
using zov::bench::Create;
using zov::bench::LastErrorText;
using zov::bench::PrintRatio;
using zov::bench::RemoveDatabaseFiles;
using zov::bench::SummaryReporter;

using zov::Bstr;
using zov::ComPtr;

constexpr int kItems = 2000;        // items of the station
constexpr int kSales = 10000;       // sales of the exported shift
constexpr int kReadings = 1000;     // its pump meter readings (2 levels, 4 grades, 125 pumps)
constexpr int kPumps = 125;
constexpr int kNaxmlItems = 50000;  // items written as an NAXML request

std::string Upc(int i) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "0%011d", 70000000 + i);
  return buf;
}

// A station's books: shift 1 closed with the sales and readings, shift 2 open.
void MakeBooks(const std::string& path) {
  RemoveDatabaseFiles(path);
  zov::dao::CreateDatabaseFromSchema(path, ZOV_SCHEMA_DIR "/station.sql");
  Raw raw(path);
  raw.Exec("BEGIN");
  raw.Exec("INSERT INTO t_settings (key_setting, data) VALUES ('TableVersion', '12')");
  raw.Exec("INSERT INTO t_sequence (seq_no, seq_dttm, site_no, shift_no, num_shifts, eos_date_time) "
           "VALUES (1, 39874.25, 3, 1, 1, 39874.75)");
  raw.Exec("INSERT INTO t_sequence (seq_no, seq_dttm, site_no, shift_no, num_shifts) VALUES (2, 39875.25, 3, 1, 1)");
  raw.Exec("INSERT INTO t_current (seq_no, beg_month_seq_no, beg_year_seq_no) VALUES (2, 1, 1)");
  raw.Exec("INSERT INTO t_accounts (account_no, name, type) VALUES ('2', 'Grocery', 'DE')");
  raw.Exec("INSERT INTO t_accounts (account_no, name, type) VALUES ('3', 'Beverages', 'DE')");
  raw.Each("INSERT INTO t_inv (id, pack_size, UPC_code, UPC_pack_size, description, department, unit_list, "
           "change_flag) VALUES (?1, 1, ?2, 1, ?3, ?4, 1.99, '0')",
           kItems, [](sqlite3_stmt* s, int i) {
             BindText(s, 1, "ITEM" + std::to_string(i));
             BindText(s, 2, Upc(i));
             BindText(s, 3, "Item number " + std::to_string(i));
             sqlite3_bind_int(s, 4, 2 + i % 2);
           });
  raw.Each("INSERT INTO tx_sales (id, ref_no, taxable, date_in, date_out, post_type, sale_closed_seq_no, cust_id, "
           "total, total_tax, included_tax, discount) VALUES (?1, ?2, -1, 39874.4, 39874.41, 'C', 1, 'C1', 12.5, "
           "0.75, 0, 0)",
           kSales, [](sqlite3_stmt* s, int i) {
             sqlite3_bind_int(s, 1, i + 1);
             BindText(s, 2, "T" + std::to_string(i));
           });
  raw.Each("INSERT INTO tx_sales_line_items (sale_id, line_id, type, inv_id, pack_size, qty, list, ex_list, discount, "
           "dept_no, subdepartment, cost, description, employee_id) VALUES (?1, ?2, 'I', ?3, 1, 2, 1.99, 3.98, 0, ?4, "
           "0, 0.8, 'An item', 'E1')",
           3 * kSales, [](sqlite3_stmt* s, int i) {
             sqlite3_bind_int(s, 1, i / 3 + 1);
             sqlite3_bind_int(s, 2, i % 3 + 1);
             BindText(s, 3, "ITEM" + std::to_string(i * 7 % kItems));
             sqlite3_bind_int(s, 4, 2 + i % 2);
           });
  raw.Each("INSERT INTO tx_sales_invoice_accounts (id, dept_no, amount, cost) VALUES (?1, 2, 11.94, 4.8)", kSales,
           [](sqlite3_stmt* s, int i) { sqlite3_bind_int(s, 1, i + 1); });
  raw.Each("INSERT INTO tx_sales_invoice_taxes (id, account_no, amount) VALUES (?1, '2310', 0.75)", kSales,
           [](sqlite3_stmt* s, int i) { sqlite3_bind_int(s, 1, i + 1); });
  raw.Exec("INSERT INTO t_divisors (divisor_no, divisor) VALUES (1, 1000)");
  for (int level = 1; level <= 2; ++level)
    raw.Exec("INSERT INTO t_levels (level_no, description, grade_sales) VALUES (" + std::to_string(level) +
             ", 'Level', 0)");
  for (int grade = 1; grade <= 4; ++grade)
    raw.Exec("INSERT INTO t_grades (grade_no, description, divisor_no) VALUES (" + std::to_string(grade) +
             ", 'Grade', 1)");
  for (int seq : {0, 1})
    raw.Each("INSERT INTO tx_meter (seq_no, level_no, grade_no, pump_no, money, volume) "
             "VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
             kReadings, [seq](sqlite3_stmt* s, int i) {
               sqlite3_bind_int(s, 1, seq);
               sqlite3_bind_int(s, 2, 1 + i / (4 * kPumps));
               sqlite3_bind_int(s, 3, 1 + i / kPumps % 4);
               sqlite3_bind_int(s, 4, 1 + i % kPumps);
               BindText(s, 5, seq ? "00001234567" : "00001000000");
               BindText(s, 6, seq ? "00000500000" : "00000400000");
             });
  raw.Exec("COMMIT");
}

// The registry, the books and the servers registered; made once.
struct Stations {
  zov::testing::ScopedRegistry registry;
  zov::testing::TempDir dir;
  bool ok = false;

  std::string Books() const { return dir.File("s3.db"); }

  Stations() {
    zov::bench::MakeSetupOfSite3(dir.File("setup.db"), ZOV_SCHEMA_DIR "/setup.sql", Books());
    MakeBooks(Books());
    ok = zov::bench::RegisterServer(ZOV_LEDGRIN_LIBRARY) && zov::bench::RegisterServer(ZOV_XML_LIBRARY);
  }
};

Stations& TheStations() {
  static Stations stations;
  return stations;
}

// A builder that only counts what it receives.
class CountingBuilder final : public zov::testing::TestObject<IZovHierarchyDataBuilder> {
 public:
  CountingBuilder() : TestObject(IID_IZovHierarchyDataBuilder) {}
  HRESULT STDMETHODCALLTYPE Create(BSTR, VARIANT_BOOL* Result) override {
    ++calls;
    *Result = VARIANT_TRUE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE AddValue(BSTR, BSTR) override {
    ++calls;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Done() override {
    ++calls;
    return S_OK;
  }
  long calls = 0;
};

// ---- The shift's export ------------------------------------------------------------------

void BM_ShiftThroughMarlixReader(benchmark::State& state) {
  auto station = Create<IZovStation>(u"Ledgrin.Station", IID_IZovStation);
  Bstr setup(TheStations().dir.File("setup.db"));
  if (!station || FAILED(station->OpenStation(setup.Get(), 3))) return state.SkipWithError("no station");
  auto reader = Create<IMarlixReader>(u"Ledgrin.MarlixReader", IID_IMarlixReader);
  if (!reader || FAILED(reader->Open(station.Get()))) return state.SkipWithError("no reader");
  reader->put_BeginDateTime(39874);
  reader->put_EndDateTime(39875);
  for (const char* type : {"Sales", "FuelSales"}) reader->put_ProcessType(Bstr(type).Get(), Bstr("TRUE").Get());
  long calls = 0;
  for (auto _ : state) {
    CountingBuilder builder;
    if (FAILED(reader->Build(&builder))) return state.SkipWithError(LastErrorText().c_str());
    calls = builder.calls;
  }
  state.counters["calls"] = static_cast<double>(calls);
  reader->CloseStation();
  station->CloseStation();
}
BENCHMARK(BM_ShiftThroughMarlixReader)->Unit(benchmark::kMillisecond)->Iterations(1);

// Reads every column of a statement's rows as text; the characters read.
size_t StepAll(sqlite3_stmt* stmt) {
  size_t n = 0;
  while (sqlite3_step(stmt) == SQLITE_ROW)
    for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
      const unsigned char* text = sqlite3_column_text(stmt, c);
      if (text) n += std::strlen(reinterpret_cast<const char*>(text));
    }
  sqlite3_reset(stmt);
  return n;
}

void BM_ShiftByRawSqlite(benchmark::State& state) {
  Raw raw(TheStations().Books());
  sqlite3* db = raw.get();
  size_t read = 0;
  for (auto _ : state) {
    const auto prepare = [db](const char* sql) {
      sqlite3_stmt* stmt = nullptr;
      if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) std::fprintf(stderr, "%s\n", sqlite3_errmsg(db));
      return stmt;
    };
    sqlite3_stmt* periods = prepare(
        "SELECT seq_no, seq_dttm, shift_no FROM t_sequence WHERE seq_dttm >= 39874 AND seq_dttm <= 39875 "
        "AND eos_date_time IS NOT NULL ORDER BY seq_dttm");
    sqlite3_stmt* sales = prepare(
        "SELECT tx_sales.*, tx_sales_line_items.*, t_accounts.name AS dept_name, t_inv.UPC_Code, t_inv.UPC_pack_size "
        "FROM ((tx_sales INNER JOIN tx_sales_line_items ON tx_sales.id = tx_sales_line_items.sale_id) "
        "LEFT JOIN t_accounts ON CAST(tx_sales_line_items.dept_no AS TEXT) = t_accounts.account_no) "
        "LEFT JOIN t_inv ON tx_sales_line_items.inv_id = t_inv.id AND tx_sales_line_items.pack_size = t_inv.pack_size "
        "WHERE tx_sales.sale_closed_seq_no = ?1 ORDER BY tx_sales.date_out, tx_sales.id");
    sqlite3_stmt* departments =
        prepare("SELECT dept_no, cost, amount FROM tx_sales_invoice_accounts WHERE id = ?1 ORDER BY dept_no");
    sqlite3_stmt* taxes = prepare("SELECT account_no, amount FROM tx_sales_invoice_taxes WHERE id = ?1 ORDER BY account_no");
    sqlite3_stmt* totals = prepare(
        "SELECT tx_meter_totals.*, t_grades.description FROM tx_meter_totals LEFT JOIN t_grades ON "
        "tx_meter_totals.grade_no = t_grades.grade_no WHERE seq_no = ?1 ORDER BY level_no, tx_meter_totals.grade_no");
    sqlite3_stmt* readings = prepare(
        "SELECT tx_meter.level_no, tx_meter.grade_no, tx_meter.pump_no, tx_meter.money, tx_meter.volume, "
        "t_divisors.divisor, t_levels.grade_sales FROM ((tx_meter INNER JOIN t_grades ON tx_meter.grade_no = "
        "t_grades.grade_no) INNER JOIN t_divisors ON t_divisors.divisor_no = t_grades.divisor_no) INNER JOIN t_levels "
        "ON tx_meter.level_no = t_levels.level_no WHERE tx_meter.seq_no = ?1 "
        "ORDER BY tx_meter.level_no, tx_meter.grade_no, tx_meter.pump_no");
    sqlite3_stmt* previous = prepare(
        "SELECT level_no, grade_no, pump_no, money, volume FROM tx_meter WHERE seq_no = ?1 "
        "ORDER BY level_no, grade_no, pump_no");
    while (sqlite3_step(periods) == SQLITE_ROW) {
      const int seq = sqlite3_column_int(periods, 0);
      sqlite3_bind_int(sales, 1, seq);
      int last = -1;
      while (sqlite3_step(sales) == SQLITE_ROW) {
        const int id = sqlite3_column_int(sales, 0);
        if (id != last) {
          last = id;
          sqlite3_bind_int(departments, 1, id);
          sqlite3_bind_int(taxes, 1, id);
          read += StepAll(departments) + StepAll(taxes);
        }
        for (int c = 0; c < sqlite3_column_count(sales); ++c) {
          const unsigned char* text = sqlite3_column_text(sales, c);
          if (text) read += std::strlen(reinterpret_cast<const char*>(text));
        }
      }
      sqlite3_reset(sales);
      sqlite3_bind_int(totals, 1, seq);
      sqlite3_bind_int(readings, 1, seq);
      sqlite3_bind_int(previous, 1, 0);
      read += StepAll(totals) + StepAll(readings) + StepAll(previous);
    }
    for (sqlite3_stmt* s : {periods, sales, departments, taxes, totals, readings, previous}) sqlite3_finalize(s);
  }
  benchmark::DoNotOptimize(read);
}
BENCHMARK(BM_ShiftByRawSqlite)->Unit(benchmark::kMillisecond)->Iterations(1);

// ---- The NAXML request ------------------------------------------------------------------

struct NaxmlItem {
  std::string code, pack, department, description, vendorItem, price;
};

const std::vector<NaxmlItem>& TheItems() {
  static const std::vector<NaxmlItem> items = [] {
    std::vector<NaxmlItem> v;
    for (int i = 0; i < kNaxmlItems; ++i)
      v.push_back({Upc(i), i % 10 ? "1" : "12", std::to_string(2 + i % 20), "Item number " + std::to_string(i),
                   "V" + std::to_string(i), std::to_string(1 + i % 9) + ".99"});
    return v;
  }();
  return items;
}

void BM_NaxmlThroughBuilder(benchmark::State& state) {
  size_t length = 0;
  for (auto _ : state) {
    zov::NAXMLBuilder builder;
    builder.AddValue("StoreLocationID", "3");
    builder.Create("Setup");
    builder.Create("Inventory");
    for (const NaxmlItem& item : TheItems()) {
      builder.Create("Item");
      builder.AddValue("POSCode", item.code.c_str());
      builder.AddValue("PackSize", item.pack.c_str());
      builder.AddValue("MerchandiseCode", item.department.c_str());
      builder.AddValue("Description", item.description.c_str());
      builder.AddValue("ItemID", item.vendorItem.c_str());
      builder.AddValue("RegularSellPrice", item.price.c_str());
      builder.AddValue("ActiveFlag", "TRUE");
      builder.Done();
    }
    builder.Done();
    builder.Done();
    length = builder.Depth();
  }
  benchmark::DoNotOptimize(length);
}
BENCHMARK(BM_NaxmlThroughBuilder)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same tree made through the document's COM interfaces (createElement,
// text, setAttribute, appendChild), without the builder: what a node made
// through them costs.
void BM_NaxmlByDomCalls(benchmark::State& state) {
  const auto element = [](IXMLDOMDocument* doc, IXMLDOMNode* parent, const char* name, const std::string* text,
                          const char* attribute = nullptr, const char* value = nullptr) {
    ComPtr<IXMLDOMElement> e;
    doc->createElement(Bstr(name).Get(), e.Put());
    if (text) e->put_text(Bstr(*text).Get());
    if (attribute) e->setAttribute(Bstr(attribute).Get(), *zov::Variant::FromString(value).Get());
    parent->appendChild(e.Get(), nullptr);
    return ComPtr<IXMLDOMNode>(e.Get());
  };
  for (auto _ : state) {
    zov::NAXMLBuilder empty;  // a document with its declaration, made as the writer makes it
    ComPtr<IXMLDOMDocument> doc = empty.GetDocument();
    auto root = element(doc.Get(), doc.Get(), "NAXML-MaintenanceRequest", nullptr, "version", "3.2");
    auto header = element(doc.Get(), root.Get(), "TransmissionHeader", nullptr);
    const std::string three = "3", none;
    element(doc.Get(), header.Get(), "StoreLocationID", &three);
    element(doc.Get(), header.Get(), "VendorName", &none);
    element(doc.Get(), header.Get(), "VendorModelVersion", &none);
    auto maintenance = element(doc.Get(), root.Get(), "ItemMaintenance", nullptr);
    for (const NaxmlItem& item : TheItems()) {
      auto detail = element(doc.Get(), maintenance.Get(), "ITTDetail", nullptr);
      element(doc.Get(), detail.Get(), "RecordAction", nullptr, "type", "addchange");
      auto code = element(doc.Get(), detail.Get(), "ItemCode", nullptr);
      auto data = element(doc.Get(), detail.Get(), "ITTData", nullptr);
      element(doc.Get(), code.Get(), "POSCodeFormat", nullptr, "format", "0");
      element(doc.Get(), code.Get(), "POSCode", &item.code);
      const std::string modifier = item.pack == "1" ? "0" : item.pack;
      element(doc.Get(), code.Get(), "POSCodeModifier", &modifier);
      element(doc.Get(), data.Get(), "ActiveFlag", nullptr, "value", "Yes");
      element(doc.Get(), data.Get(), "InventoryValuePrice", &item.price);
      element(doc.Get(), data.Get(), "MerchandiseCode", &item.department);
      element(doc.Get(), data.Get(), "RegularSellPrice", &item.price);
      element(doc.Get(), data.Get(), "Description", &item.description);
      element(doc.Get(), data.Get(), "ItemID", &item.vendorItem);
      element(doc.Get(), data.Get(), "SellingUnits", &item.pack);
    }
  }
}
BENCHMARK(BM_NaxmlByDomCalls)->Unit(benchmark::kMillisecond)->Iterations(1);

xmlNodePtr Text(xmlNodePtr parent, const char* name, const std::string& text) {
  return xmlNewTextChild(parent, nullptr, BAD_CAST name, BAD_CAST text.c_str());
}

void BM_NaxmlByLibxml2(benchmark::State& state) {
  for (auto _ : state) {
    xmlDocPtr doc = xmlNewDoc(BAD_CAST "1.0");
    xmlNodePtr root = xmlNewNode(nullptr, BAD_CAST "NAXML-MaintenanceRequest");
    xmlDocSetRootElement(doc, root);
    xmlNewProp(root, BAD_CAST "version", BAD_CAST "3.2");
    xmlNodePtr header = xmlNewChild(root, nullptr, BAD_CAST "TransmissionHeader", nullptr);
    Text(header, "StoreLocationID", "3");
    Text(header, "VendorName", "");
    Text(header, "VendorModelVersion", "");
    xmlNodePtr maintenance = xmlNewChild(root, nullptr, BAD_CAST "ItemMaintenance", nullptr);
    for (const NaxmlItem& item : TheItems()) {
      xmlNodePtr detail = xmlNewChild(maintenance, nullptr, BAD_CAST "ITTDetail", nullptr);
      xmlNewProp(xmlNewChild(detail, nullptr, BAD_CAST "RecordAction", nullptr), BAD_CAST "type", BAD_CAST "addchange");
      xmlNodePtr code = xmlNewChild(detail, nullptr, BAD_CAST "ItemCode", nullptr);
      xmlNodePtr data = xmlNewChild(detail, nullptr, BAD_CAST "ITTData", nullptr);
      xmlNewProp(xmlNewChild(code, nullptr, BAD_CAST "POSCodeFormat", nullptr), BAD_CAST "format", BAD_CAST "0");
      Text(code, "POSCode", item.code);
      Text(code, "POSCodeModifier", item.pack == "1" ? "0" : item.pack);
      xmlNewProp(xmlNewChild(data, nullptr, BAD_CAST "ActiveFlag", nullptr), BAD_CAST "value", BAD_CAST "Yes");
      Text(data, "InventoryValuePrice", item.price);
      Text(data, "MerchandiseCode", item.department);
      Text(data, "RegularSellPrice", item.price);
      Text(data, "Description", item.description);
      Text(data, "ItemID", item.vendorItem);
      Text(data, "SellingUnits", item.pack);
    }
    xmlFreeDoc(doc);
  }
}
BENCHMARK(BM_NaxmlByLibxml2)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  if (!zov::bench::InitializeInterleaved(argc, argv)) return 1;
  if (!TheStations().ok) return 1;
  // The aims are about the work done: CPU time.
  SummaryReporter reporter(SummaryReporter::Clock::kCpu);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto& t = reporter.times;
  PrintRatio(t, "A shift of 10,000 sales and 1,000 readings through the reader / raw SQLite reading the same rows",
             "BM_ShiftThroughMarlixReader/iterations:1", "BM_ShiftByRawSqlite/iterations:1", "aim: at most 3x");
  PrintRatio(t, "50,000 items through NAXMLBuilder / libxml2 building the same tree",
             "BM_NaxmlThroughBuilder/iterations:1", "BM_NaxmlByLibxml2/iterations:1", "aim: at most 3x");
  PrintRatio(t, "50,000 items through NAXMLBuilder / the same tree through the DOM's COM interfaces",
             "BM_NaxmlThroughBuilder/iterations:1", "BM_NaxmlByDomCalls/iterations:1", "no aim");
  benchmark::Shutdown();
  return 0;
}
