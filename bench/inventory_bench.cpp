// The inventory through the registered libledgrin.so against the same work
// done directly, in one run:
// - FindID and FindUPC on 200,000 items against 2,000 items (aim: at most
//   3x, a seek and not a scan);
// - QtyOnHand of one item in a station with 100,000 sale and purchase lines
//   against one raw SQLite prepared query summing the same lines (aim: at
//   most 3x);
// - the inventory's XML of 20,000 items with two links each written as text
//   and read back into another station's books, against libxml2 and raw
//   SQLite statements making the same document and rows (aim: at most 3x);
// - AddChange2 of 10,000 changes in batch mode and outside it, each run in
//   one client transaction.
// Prints the ratios at the end.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <sqlite3.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "masterdata_idl.h"
#include "platform/com/ptr.h"
#include "platform/com/test_support.h"
#include "platform/dao/dao.h"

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

constexpr int kLines = 100000;      // sale and purchase lines of the quantity station
constexpr int kLineItems = 1000;    // items they are spread over (100 lines each)
constexpr int kXmlItems = 20000;    // items of the XML station, two links each
constexpr int kChanges = 10000;     // changes recorded per run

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

// A station's books: settings, shifts 1 (closed 3/2/2009) and 2 (open from
// 3/3/2009), and count items with their UPCs.
void MakeBooks(const std::string& path, int items) {
  std::error_code ec;
  for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path + suffix, ec);
  zov::dao::CreateDatabaseFromSchema(path, ZOV_SCHEMA_DIR "/station.sql");
  Raw raw(path);
  raw.Exec("BEGIN");
  raw.Exec("INSERT INTO t_settings (key_setting, data) VALUES ('TableVersion', '12')");
  raw.Exec("INSERT INTO t_sequence (seq_no, seq_dttm, site_no, shift_no, num_shifts) VALUES (1, 39874.25, 3, 1, 1)");
  raw.Exec("INSERT INTO t_sequence (seq_no, seq_dttm, site_no, shift_no, num_shifts) VALUES (2, 39875.25, 3, 1, 1)");
  raw.Exec("INSERT INTO t_current (seq_no, beg_month_seq_no, beg_year_seq_no) VALUES (2, 1, 1)");
  raw.Each(
      "INSERT INTO t_inv (id, pack_size, UPC_code, UPC_pack_size, description, vendor_id, department, subdepartment, "
      "unit_cost, ave_cost, unit_list, open_qty, change_flag) VALUES (?1, 1, ?2, 1, ?3, 'VEND', 12, 3, 0.5, 0.5, "
      "1.25, 0, '0')",
      items, [](sqlite3_stmt* s, int i) {
        BindText(s, 1, Id(i));
        BindText(s, 2, Upc(i));
        BindText(s, 3, "Item number " + std::to_string(i));
      });
  raw.Exec("COMMIT");
}

// The registry, the books and the server registered; made once.
struct Stations {
  zov::testing::ScopedRegistry registry;
  zov::testing::TempDir dir;
  bool ok = false;

  Stations() {
    zov::dao::CreateDatabaseFromSchema(dir.File("setup.db"), ZOV_SCHEMA_DIR "/setup.sql");
    zov::dao::CreateDatabaseFromSchema(dir.File("setup2.db"), ZOV_SCHEMA_DIR "/setup.sql");
    {
      Raw setup(dir.File("setup.db"));
      setup.Exec("INSERT INTO t_zovsetup_settings (key_setting, data) VALUES ('Version', '40')");
      for (int site : {3, 4, 5, 6, 7})
        setup.Exec("INSERT INTO t_sites (site_no, location_num, data_location) VALUES (" + std::to_string(site) +
                   ", 'L', '" + dir.File("s" + std::to_string(site) + ".db") + "')");
      Raw other(dir.File("setup2.db"));
      other.Exec("INSERT INTO t_zovsetup_settings (key_setting, data) VALUES ('Version', '40')");
      other.Exec("INSERT INTO t_sites (site_no, location_num, data_location) VALUES (6, 'L', '" +
                 dir.File("office6.db") + "')");
    }
    MakeBooks(dir.File("s3.db"), 2000);
    MakeBooks(dir.File("s4.db"), 200000);
    MakeBooks(dir.File("s5.db"), kLineItems);
    {
      // 100,000 lines: half sales closed in shift 1, half purchases.
      Raw raw(dir.File("s5.db"));
      raw.Exec("BEGIN");
      const int each = kLines / 2;
      raw.Each("INSERT INTO tx_sales (id, type, ref_no, sale_closed_seq_no) VALUES (?1, 'S', 'R', 1)", each,
               [](sqlite3_stmt* s, int i) { sqlite3_bind_int(s, 1, i + 1); });
      raw.Each(
          "INSERT INTO tx_sales_line_items (sale_id, line_id, type, code, inv_id, pack_size, qty, dept_no) "
          "VALUES (?1, 1, 'I', 'N', ?2, 1, 1, 12)",
          each, [](sqlite3_stmt* s, int i) {
            sqlite3_bind_int(s, 1, i + 1);
            BindText(s, 2, Id(i % kLineItems));
          });
      raw.Each("INSERT INTO tx_invoices (id, type, pay_closed_seq_no) VALUES (?1, 'P', 1)", each,
               [](sqlite3_stmt* s, int i) { sqlite3_bind_int(s, 1, i + 1); });
      raw.Each(
          "INSERT INTO tx_purchases_line_items (purchase_id, line_id, type, inv_id, pack_size, qty, dept_no) "
          "VALUES (?1, 1, 'I', ?2, 6, 1, 12)",
          each, [](sqlite3_stmt* s, int i) {
            sqlite3_bind_int(s, 1, i + 1);
            BindText(s, 2, Id(i % kLineItems));
          });
      raw.Exec("COMMIT");
    }
    MakeBooks(dir.File("s6.db"), kXmlItems);
    {
      Raw raw(dir.File("s6.db"));
      raw.Exec("BEGIN");
      raw.Each(
          "INSERT INTO t_inv_links (master_inv_id, master_pack_size, linked_inv_id, linked_pack_size, qty) "
          "VALUES (?1, 1, ?2, 1, ?3)",
          2 * kXmlItems, [](sqlite3_stmt* s, int i) {
            BindText(s, 1, Id(i / 2));
            BindText(s, 2, Id((i / 2 + 1 + i % 2) % kXmlItems));
            sqlite3_bind_int(s, 3, 1 + i % 2);
          });
      raw.Exec("COMMIT");
    }
    MakeBooks(dir.File("s7.db"), 0);
    for (const char* library : {ZOV_LEDGRIN_LIBRARY, ZOV_XML_LIBRARY}) {
      void* handle = dlopen(library, RTLD_NOW | RTLD_LOCAL);
      auto reg = handle ? reinterpret_cast<HRESULT (*)()>(dlsym(handle, "DllRegisterServer")) : nullptr;
      if (!reg || reg() != S_OK) {
        std::fprintf(stderr, "inventory_bench: cannot register %s\n", library);
        return;
      }
    }
    ok = true;
  }
};

Stations& TheStations() {
  static Stations stations;
  return stations;
}

ComPtr<IZovStation> OpenStation(const std::string& setup, SHORT site) {
  auto station = Create<IZovStation>(u"Ledgrin.Station", IID_IZovStation);
  Bstr path(setup);
  if (!station || FAILED(station->OpenStation(path.Get(), site))) return {};
  return station;
}

template <class I>
ComPtr<I> OpenOn(IZovStation* station, const char16_t* progId, const IID& iid) {
  auto object = Create<I>(progId, iid);
  if (!object || !station || FAILED(object->Open(station))) return {};
  return object;
}

// A different existing item each time, spread over the list.
struct Picks {
  explicit Picks(int n) : n_(n) {}
  int Next() {
    seed_ = seed_ * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<int>((seed_ >> 33) % static_cast<uint64_t>(n_));
  }
  int n_;
  uint64_t seed_ = 7;
};

// ---- Key lookups ---------------------------------------------------------------

void Lookups(benchmark::State& state, bool upc) {
  Stations& s = TheStations();
  const int items = static_cast<int>(state.range(0));
  auto station = OpenStation(s.dir.File("setup.db"), items == 2000 ? 3 : 4);
  auto inventory = OpenOn<IZovInventory>(station.Get(), u"Ledgrin.Inventory", IID_IZovInventory);
  if (!inventory) {
    state.SkipWithError("no inventory");
    return;
  }
  std::vector<Bstr> keys;
  Picks picks(items);
  for (int i = 0; i < 4096; ++i) keys.emplace_back(upc ? Upc(picks.Next()) : Id(picks.Next()));
  VARIANT_BOOL found = VARIANT_FALSE;
  // Every key once, outside the timing: each run opens the station anew,
  // so its pages are read again, and on a busy machine those of a large
  // table come from the disk. The timed finds measure the seek alone.
  for (const Bstr& key : keys) upc ? inventory->FindUPC(key.Get(), 1, &found) : inventory->FindID(key.Get(), 1, &found);
  size_t k = 0;
  for (auto _ : state) {
    const BSTR key = keys[k++ & 4095].Get();
    const HRESULT hr = upc ? inventory->FindUPC(key, 1, &found) : inventory->FindID(key, 1, &found);
    if (FAILED(hr) || !found) state.SkipWithError("not found");
  }
  inventory->CloseStation();
  station->CloseStation();
}
void BM_FindID(benchmark::State& state) { Lookups(state, false); }
void BM_FindUPC(benchmark::State& state) { Lookups(state, true); }
BENCHMARK(BM_FindID)->Arg(2000)->Arg(200000);
BENCHMARK(BM_FindUPC)->Arg(2000)->Arg(200000);

// ---- Quantity on hand ----------------------------------------------------------

void BM_QtyOnHand(benchmark::State& state) {
  Stations& s = TheStations();
  auto station = OpenStation(s.dir.File("setup.db"), 5);
  auto inventory = OpenOn<IZovInventory>(station.Get(), u"Ledgrin.Inventory", IID_IZovInventory);
  Bstr id(Id(17));
  VARIANT_BOOL found = VARIANT_FALSE;
  if (!inventory || FAILED(inventory->FindID(id.Get(), 1, &found)) || !found) {
    state.SkipWithError("no item");
    return;
  }
  double quantity = 0;
  for (auto _ : state) {
    if (FAILED(inventory->get_QtyOnHand(&quantity))) state.SkipWithError("QtyOnHand failed");
  }
  // 50 purchases of 6 units, 50 sales of 1.
  if (quantity != 250) state.SkipWithError("wrong quantity");
  inventory->CloseStation();
  station->CloseStation();
}
BENCHMARK(BM_QtyOnHand);

void BM_RawQuantity(benchmark::State& state) {
  Stations& s = TheStations();
  Raw raw(s.dir.File("s5.db"));
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(raw.get(),
                     "SELECT (SELECT TOTAL(p.qty * p.pack_size) FROM tx_purchases_line_items p JOIN tx_invoices i ON "
                     "p.purchase_id = i.id JOIN t_sequence q ON i.pay_closed_seq_no = q.seq_no WHERE p.inv_id = ?1 "
                     "AND (p.type = 'I' OR p.type = 'X') AND q.seq_dttm < ?2) - (SELECT TOTAL(l.qty * l.pack_size) "
                     "FROM tx_sales_line_items l JOIN tx_sales t ON l.sale_id = t.id JOIN t_sequence q ON "
                     "t.sale_closed_seq_no = q.seq_no WHERE l.inv_id = ?1 AND l.type = 'I' AND q.seq_dttm < ?2)",
                     -1, &stmt, nullptr);
  const std::string id = Id(17);
  double quantity = 0;
  for (auto _ : state) {
    sqlite3_bind_text(stmt, 1, id.c_str(), -1, SQLITE_STATIC);
    sqlite3_bind_double(stmt, 2, 39875.25);
    if (sqlite3_step(stmt) == SQLITE_ROW) quantity = sqlite3_column_double(stmt, 0);
    sqlite3_reset(stmt);
  }
  sqlite3_finalize(stmt);
  if (quantity != 250) state.SkipWithError("wrong quantity");
}
BENCHMARK(BM_RawQuantity);

// ---- The inventory's XML ---------------------------------------------------------

// Empty books for head office's copy of station 6, for each run.
void FreshOffice(const std::string& path) {
  MakeBooks(path, 0);
}

void BM_InventoryXml(benchmark::State& state) {
  Stations& s = TheStations();
  auto station = OpenStation(s.dir.File("setup.db"), 6);
  auto inventory = OpenOn<IZovInventory>(station.Get(), u"Ledgrin.Inventory", IID_IZovInventory);
  if (!inventory) {
    state.SkipWithError("no inventory");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    FreshOffice(s.dir.File("office6.db"));
    auto office = OpenStation(s.dir.File("setup2.db"), 6);
    auto copy = OpenOn<IZovInventory>(office.Get(), u"Ledgrin.Inventory", IID_IZovInventory);
    state.ResumeTiming();
    Bstr text;
    if (FAILED(inventory->get_XMLText(text.Put())) || FAILED(copy->put_XMLText(text.Get())))
      state.SkipWithError("XML failed");
    state.PauseTiming();
    copy->CloseStation();
    office->CloseStation();
    Raw check(s.dir.File("office6.db"));
    sqlite3_stmt* count = nullptr;
    sqlite3_prepare_v2(check.get(), "SELECT (SELECT COUNT(*) FROM t_inv) + (SELECT COUNT(*) FROM t_inv_links)", -1,
                       &count, nullptr);
    if (sqlite3_step(count) != SQLITE_ROW || sqlite3_column_int(count, 0) != 3 * kXmlItems)
      state.SkipWithError("rows missing");
    sqlite3_finalize(count);
    state.ResumeTiming();
  }
  inventory->CloseStation();
  station->CloseStation();
}
BENCHMARK(BM_InventoryXml)->Unit(benchmark::kMillisecond)->Iterations(3);

xmlNodePtr Child(xmlNodePtr parent, const char* name, const unsigned char* text) {
  return xmlNewTextChild(parent, nullptr, reinterpret_cast<const xmlChar*>(name), text);
}

// The same document made with libxml2 from raw selects, its text parsed
// back, and the same rows written with raw statements (the item by its key,
// updated or added, its change recorded, each link by its four keys).
void BM_RawXml(benchmark::State& state) {
  Stations& s = TheStations();
  static const char* kColumns[][2] = {
      {"id", "ID"}, {"pack_size", "PACKSIZE"}, {"description", "DESCRIPTION"}, {"vendor_id", "VENDORID"},
      {"department", "DEPT"}, {"subdepartment", "SUBDEPT"}, {"unit_cost", "COST"}, {"ave_cost", "AVERAGECOST"},
      {"unapplied_cost", "UNAPPLIEDCOST"}, {"unit_list", "LIST"}, {"open_qty", "OPENQTY"},
      {"min_reorder_level", "MINREORDERLEVEL"}, {"max_reorder_level", "MAXREORDERLEVEL"},
      {"min_reorder_qty", "MINREORDERQTY"}, {"UPC_code", "UPC"}, {"UPC_pack_size", "UPCPACKSIZE"},
      {"vendor_item", "VENDORITEMCODE"}, {"crv_id", "CRVID"}};
  for (auto _ : state) {
    state.PauseTiming();
    FreshOffice(s.dir.File("office6.db"));
    state.ResumeTiming();
    // Writing.
    Raw from(s.dir.File("s6.db"));
    xmlDocPtr doc = xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"));
    xmlNodePtr root = xmlNewNode(nullptr, reinterpret_cast<const xmlChar*>("ZOVDATA"));
    xmlDocSetRootElement(doc, root);
    xmlNodePtr site = xmlNewChild(root, nullptr, reinterpret_cast<const xmlChar*>("SITEDATA"), nullptr);
    Child(site, "SITE", reinterpret_cast<const unsigned char*>("6"));
    xmlNodePtr collection = xmlNewChild(site, nullptr, reinterpret_cast<const xmlChar*>("INVENTORY"), nullptr);
    sqlite3_stmt *items = nullptr, *links = nullptr;
    std::string select = "SELECT ";
    for (size_t c = 0; c < std::size(kColumns); ++c) select += std::string(c ? ", " : "") + kColumns[c][0];
    sqlite3_prepare_v2(from.get(), (select + " FROM t_inv ORDER BY id, pack_size").c_str(), -1, &items, nullptr);
    sqlite3_prepare_v2(from.get(),
                       "SELECT linked_inv_id, linked_pack_size, qty FROM t_inv_links WHERE master_inv_id = ?1 AND "
                       "master_pack_size = ?2",
                       -1, &links, nullptr);
    while (sqlite3_step(items) == SQLITE_ROW) {
      xmlNodePtr item = xmlNewChild(collection, nullptr, reinterpret_cast<const xmlChar*>("ITEM"), nullptr);
      for (size_t c = 0; c < std::size(kColumns); ++c)
        if (sqlite3_column_type(items, static_cast<int>(c)) != SQLITE_NULL)
          Child(item, kColumns[c][1], sqlite3_column_text(items, static_cast<int>(c)));
      sqlite3_bind_text(links, 1, reinterpret_cast<const char*>(sqlite3_column_text(items, 0)), -1,
                        SQLITE_TRANSIENT);
      sqlite3_bind_int(links, 2, sqlite3_column_int(items, 1));
      while (sqlite3_step(links) == SQLITE_ROW) {
        xmlNodePtr link = xmlNewChild(item, nullptr, reinterpret_cast<const xmlChar*>("LINKEDITEM"), nullptr);
        Child(link, "ID", sqlite3_column_text(links, 0));
        Child(link, "PACKSIZE", sqlite3_column_text(links, 1));
        Child(link, "QTY", sqlite3_column_text(links, 2));
      }
      sqlite3_reset(links);
    }
    sqlite3_finalize(items);
    sqlite3_finalize(links);
    xmlChar* text = nullptr;
    int size = 0;
    xmlDocDumpMemory(doc, &text, &size);
    xmlFreeDoc(doc);

    // Reading.
    xmlDocPtr back = xmlReadMemory(reinterpret_cast<const char*>(text), size, nullptr, nullptr, XML_PARSE_NOBLANKS);
    xmlFree(text);
    Raw to(s.dir.File("office6.db"));
    to.Exec("BEGIN IMMEDIATE");
    sqlite3_stmt *seek = nullptr, *add = nullptr, *change = nullptr, *seekLink = nullptr, *addLink = nullptr;
    sqlite3_prepare_v2(to.get(), "SELECT rowid FROM t_inv WHERE id = ?1 AND pack_size = ?2", -1, &seek, nullptr);
    sqlite3_prepare_v2(to.get(),
                       "INSERT INTO t_inv (id, pack_size, description, vendor_id, department, subdepartment, "
                       "unit_cost, ave_cost, unit_list, UPC_code, UPC_pack_size, change_flag) VALUES (?1, ?2, ?3, "
                       "?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, '6')",
                       -1, &add, nullptr);
    sqlite3_prepare_v2(to.get(),
                       "INSERT INTO td_inv_history (inv_history_id, id, pack_size, zov_dept_no, zov_subdepartment, "
                       "list, dttm, action) VALUES (1, ?1, ?2, ?3, ?4, ?5, 39875.5, 'A')",
                       -1, &change, nullptr);
    sqlite3_prepare_v2(to.get(),
                       "SELECT rowid FROM t_inv_links WHERE master_inv_id = ?1 AND master_pack_size = ?2 AND "
                       "linked_inv_id = ?3 AND linked_pack_size = ?4",
                       -1, &seekLink, nullptr);
    sqlite3_prepare_v2(to.get(),
                       "INSERT INTO t_inv_links (master_inv_id, master_pack_size, linked_inv_id, linked_pack_size, "
                       "qty) VALUES (?1, ?2, ?3, ?4, ?5)",
                       -1, &addLink, nullptr);
    xmlNodePtr inventoryNode = xmlDocGetRootElement(back)->children->children->next;
    for (xmlNodePtr item = inventoryNode->children; item; item = item->next) {
      std::map<std::string, std::string> values;
      std::vector<std::array<std::string, 3>> itemLinks;
      for (xmlNodePtr field = item->children; field; field = field->next) {
        if (std::strcmp(reinterpret_cast<const char*>(field->name), "LINKEDITEM") == 0) {
          std::array<std::string, 3> link;
          int n = 0;
          for (xmlNodePtr part = field->children; part && n < 3; part = part->next, ++n) {
            xmlChar* content = xmlNodeGetContent(part);
            link[static_cast<size_t>(n)] = reinterpret_cast<const char*>(content);
            xmlFree(content);
          }
          itemLinks.push_back(link);
          continue;
        }
        xmlChar* content = xmlNodeGetContent(field);
        values[reinterpret_cast<const char*>(field->name)] = reinterpret_cast<const char*>(content);
        xmlFree(content);
      }
      const std::string& id = values["ID"];
      const int pack = std::atoi(values["PACKSIZE"].c_str());
      BindText(seek, 1, id);
      sqlite3_bind_int(seek, 2, pack);
      const bool known = sqlite3_step(seek) == SQLITE_ROW;
      sqlite3_reset(seek);
      if (!known) {
        BindText(add, 1, id);
        sqlite3_bind_int(add, 2, pack);
        BindText(add, 3, values["DESCRIPTION"]);
        BindText(add, 4, values["VENDORID"]);
        sqlite3_bind_int(add, 5, std::atoi(values["DEPT"].c_str()));
        sqlite3_bind_int(add, 6, std::atoi(values["SUBDEPT"].c_str()));
        sqlite3_bind_double(add, 7, std::atof(values["COST"].c_str()));
        sqlite3_bind_double(add, 8, std::atof(values["AVERAGECOST"].c_str()));
        sqlite3_bind_double(add, 9, std::atof(values["LIST"].c_str()));
        BindText(add, 10, values["UPC"]);
        sqlite3_bind_int(add, 11, std::atoi(values["UPCPACKSIZE"].c_str()));
        sqlite3_step(add);
        sqlite3_reset(add);
        BindText(change, 1, id);
        sqlite3_bind_int(change, 2, pack);
        sqlite3_bind_int(change, 3, std::atoi(values["DEPT"].c_str()));
        sqlite3_bind_int(change, 4, std::atoi(values["SUBDEPT"].c_str()));
        sqlite3_bind_double(change, 5, std::atof(values["LIST"].c_str()));
        sqlite3_step(change);
        sqlite3_reset(change);
      }
      for (const auto& link : itemLinks) {
        BindText(seekLink, 1, id);
        sqlite3_bind_int(seekLink, 2, pack);
        BindText(seekLink, 3, link[0]);
        sqlite3_bind_int(seekLink, 4, std::atoi(link[1].c_str()));
        const bool linked = sqlite3_step(seekLink) == SQLITE_ROW;
        sqlite3_reset(seekLink);
        if (linked) continue;
        BindText(addLink, 1, id);
        sqlite3_bind_int(addLink, 2, pack);
        BindText(addLink, 3, link[0]);
        sqlite3_bind_int(addLink, 4, std::atoi(link[1].c_str()));
        sqlite3_bind_double(addLink, 5, std::atof(link[2].c_str()));
        sqlite3_step(addLink);
        sqlite3_reset(addLink);
      }
    }
    for (sqlite3_stmt* st : {seek, add, change, seekLink, addLink}) sqlite3_finalize(st);
    to.Exec("COMMIT");
    xmlFreeDoc(back);
  }
}
BENCHMARK(BM_RawXml)->Unit(benchmark::kMillisecond)->Iterations(3);

// ---- Recording changes ----------------------------------------------------------

void Changes(benchmark::State& state, bool batch) {
  Stations& s = TheStations();
  auto station = OpenStation(s.dir.File("setup.db"), 7);
  auto history = OpenOn<IZovInventoryHistory>(station.Get(), u"Ledgrin.InventoryHistory", IID_IZovInventoryHistory);
  Bstr user("Bench"), source(batch ? "batch" : "single");
  LONG id = 0;
  if (!history || FAILED(history->StartChanges(user.Get(), source.Get(), &id))) {
    state.SkipWithError("no history");
    return;
  }
  std::vector<Bstr> ids;
  for (int i = 0; i < kChanges; ++i) ids.emplace_back(Id(i));
  double list = batch ? 1000 : 0;
  for (auto _ : state) {
    list += 1;  // every change differs from the item's newest
    // In the client's transaction, as an import runs: the time is the
    // look-ups' and the writes', not one disk flush per change.
    station->BeginTrans();
    if (batch) history->StartBatch();
    for (int i = 0; i < kChanges; ++i)
      if (FAILED(history->AddChange2(ids[static_cast<size_t>(i)].Get(), 1, 12, 3, list, nullptr)))
        state.SkipWithError("AddChange2 failed");
    if (batch) history->EndBatch();
    station->CommitTrans();
  }
  state.SetItemsProcessed(state.iterations() * kChanges);
  history->CloseStation();
  station->CloseStation();
}
void BM_AddChange2(benchmark::State& state) { Changes(state, false); }
void BM_AddChange2Batch(benchmark::State& state) { Changes(state, true); }
BENCHMARK(BM_AddChange2)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_AddChange2Batch)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  if (!TheStations().ok) return 1;
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto& t = reporter.times;
  PrintRatio(t, "FindID 200,000 items / 2,000 items", "BM_FindID/200000", "BM_FindID/2000", "aim: at most 3x");
  PrintRatio(t, "FindUPC 200,000 items / 2,000 items", "BM_FindUPC/200000", "BM_FindUPC/2000", "aim: at most 3x");
  PrintRatio(t, "QtyOnHand / raw prepared query, 100,000 lines", "BM_QtyOnHand", "BM_RawQuantity",
             "aim: at most 3x");
  PrintRatio(t, "Inventory XML written and read back / libxml2 and raw SQLite, 20,000 items",
             "BM_InventoryXml/iterations:3", "BM_RawXml/iterations:3", "aim: at most 3x");
  PrintRatio(t, "AddChange2 of 10,000 changes outside / in batch mode", "BM_AddChange2/iterations:3",
             "BM_AddChange2Batch/iterations:3", "for information");
  benchmark::Shutdown();
  return 0;
}
