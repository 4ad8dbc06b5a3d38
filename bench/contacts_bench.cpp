// Customers, vendors and item groups through the registered libledgrin.so
// against the same work done directly, in one run:
// - FindID of "Ledgrin.Customers" and of "Ledgrin.Vendors" on 100,000
//   contacts of each kind against 1,000 (aim: at most 3x, an indexed find
//   and not a scan);
// - the customers' XML of 20,000 customers with terms written as text and
//   read back into another station's books, against libxml2 and raw SQLite
//   statements making the same document and rows (aim: at most 3x);
// - FindItemGroup on 100,000 group members against 1,000 (aim: at most 3x).
// Prints the ratios at the end.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <sqlite3.h>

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

constexpr int kSmall = 1000;      // contacts of each kind, members of the small list
constexpr int kLarge = 100000;    // the same in the large books
constexpr int kXmlCustomers = 20000;
constexpr int kGroupsPerItem = 4;  // each item is a member of four groups

std::string Numbered(const char* format, int i) {
  char buf[32];
  std::snprintf(buf, sizeof buf, format, i);
  return buf;
}
std::string Customer(int i) { return Numbered("C%06d", i); }
std::string Vendor(int i) { return Numbered("V%06d", i); }
std::string Item(int i) { return Numbered("ITEM%06d", i); }
std::string Group(int i) { return Numbered("G%03d", i); }

// A station's books: shifts 1 (closed) and 2 (open), `customers` customers
// with addresses and terms, `vendors` vendors with terms, and `members`
// item-group members over members / 4 items.
void MakeBooks(const std::string& path, int customers, int vendors, int members) {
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
      "INSERT INTO t_contacts (contact_id, type, contact_name, company_name, email, ph1, add1, city1, state1, zip1, "
      "remark, gl) VALUES (?1, 'C', 'First', ?2, 'someone@example.com', '5035550100', '1 Harbor Road', 'Salem', "
      "'OR', '97301', 'Pays on time', '1200')",
      customers, [](sqlite3_stmt* s, int i) {
        BindText(s, 1, Customer(i));
        BindText(s, 2, Numbered("Last %d", i));
      });
  raw.Each(
      "INSERT INTO td_customer_contacts (id, title, charge, apply_finance_charge, remark_on_statement, require_po, "
      "statements_per_month, \"limit\", auto_link_payments) VALUES (?1, 'MR', -1, 0, -1, 0, 2, 500, -1)",
      customers, [](sqlite3_stmt* s, int i) { BindText(s, 1, Customer(i)); });
  raw.Each(
      "INSERT INTO t_contacts (contact_id, type, account_no, company_name, days, days2, payment_terms_type) "
      "VALUES (?1, 'V', 'A/P-Vendor', ?2, 10, 25, 3)",
      vendors, [](sqlite3_stmt* s, int i) {
        BindText(s, 1, Vendor(i));
        BindText(s, 2, Numbered("Vendor %d", i));
      });
  const int items = members / kGroupsPerItem;
  raw.Each("INSERT INTO t_inv (id, pack_size, UPC_code, UPC_pack_size, department) VALUES (?1, 1, ?2, 1, 12)", items,
           [](sqlite3_stmt* s, int i) {
             BindText(s, 1, Item(i));
             BindText(s, 2, Numbered("0%011d", 40000000 + i));
           });
  raw.Each("INSERT INTO td_item_group (item_group_id, id, pack_size) VALUES (?1, ?2, 1)", items * kGroupsPerItem,
           [items](sqlite3_stmt* s, int i) {
             BindText(s, 1, Group(i / items * 7 + 3));
             BindText(s, 2, Item(i % items));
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
      for (int site : {3, 4, 5})
        setup.Exec("INSERT INTO t_sites (site_no, location_num, data_location) VALUES (" + std::to_string(site) +
                   ", 'L', '" + dir.File("s" + std::to_string(site) + ".db") + "')");
      Raw other(dir.File("setup2.db"));
      other.Exec("INSERT INTO t_zovsetup_settings (key_setting, data) VALUES ('Version', '40')");
      other.Exec("INSERT INTO t_sites (site_no, location_num, data_location) VALUES (5, 'L', '" +
                 dir.File("office5.db") + "')");
    }
    MakeBooks(dir.File("s3.db"), kSmall, kSmall, kSmall);
    MakeBooks(dir.File("s4.db"), kLarge, kLarge, kLarge);
    MakeBooks(dir.File("s5.db"), kXmlCustomers, 0, 0);
    for (const char* library : {ZOV_LEDGRIN_LIBRARY, ZOV_XML_LIBRARY}) {
      void* handle = dlopen(library, RTLD_NOW | RTLD_LOCAL);
      auto reg = handle ? reinterpret_cast<HRESULT (*)()>(dlsym(handle, "DllRegisterServer")) : nullptr;
      if (!reg || reg() != S_OK) {
        std::fprintf(stderr, "contacts_bench: cannot register %s\n", library);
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

// A different existing key each time, spread over the list.
struct Picks {
  explicit Picks(int n) : n_(n) {}
  int Next() {
    seed_ = seed_ * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<int>((seed_ >> 33) % static_cast<uint64_t>(n_));
  }
  int n_;
  uint64_t seed_ = 7;
};

// ---- FindID -----------------------------------------------------------------------

template <class I>
void Finds(benchmark::State& state, const char16_t* progId, const IID& iid, std::string (*key)(int)) {
  Stations& s = TheStations();
  const int contacts = static_cast<int>(state.range(0));
  auto station = OpenStation(s.dir.File("setup.db"), contacts == kSmall ? 3 : 4);
  auto list = OpenOn<I>(station.Get(), progId, iid);
  if (!list) {
    state.SkipWithError("no list");
    return;
  }
  std::vector<Bstr> keys;
  Picks picks(contacts);
  for (int i = 0; i < 4096; ++i) keys.emplace_back(key(picks.Next()));
  VARIANT_BOOL found = VARIANT_FALSE;
  // Every key once, outside the timing: each run opens the station anew,
  // so its pages are read again, and on a busy machine those of a large
  // table come from the disk. The timed finds measure the seek alone.
  for (const Bstr& key : keys) list->FindID(key.Get(), &found);
  size_t k = 0;
  for (auto _ : state) {
    if (FAILED(list->FindID(keys[k++ & 4095].Get(), &found)) || !found) state.SkipWithError("not found");
  }
  list->CloseStation();
  station->CloseStation();
}
void BM_CustomersFindID(benchmark::State& state) {
  Finds<IZovCustomers>(state, u"Ledgrin.Customers", IID_IZovCustomers, Customer);
}
void BM_VendorsFindID(benchmark::State& state) {
  Finds<IZovVendors>(state, u"Ledgrin.Vendors", IID_IZovVendors, Vendor);
}
BENCHMARK(BM_CustomersFindID)->Arg(kSmall)->Arg(kLarge);
BENCHMARK(BM_VendorsFindID)->Arg(kSmall)->Arg(kLarge);

// ---- FindItemGroup ------------------------------------------------------------------

void BM_FindItemGroup(benchmark::State& state) {
  Stations& s = TheStations();
  const int members = static_cast<int>(state.range(0));
  auto station = OpenStation(s.dir.File("setup.db"), members == kSmall ? 3 : 4);
  auto list = OpenOn<IZovItemGroupItems>(station.Get(), u"Ledgrin.ItemGroupItems", IID_IZovItemGroupItems);
  if (!list) {
    state.SkipWithError("no list");
    return;
  }
  std::vector<Bstr> keys;
  Picks picks(members / kGroupsPerItem);
  for (int i = 0; i < 4096; ++i) keys.emplace_back(Item(picks.Next()));
  // Every key once, outside the timing: each run opens the station anew,
  // so its pages are read again, and on a busy machine those of a large
  // table come from the disk. The timed finds measure the seek alone.
  for (const Bstr& key : keys) {
    Bstr group;
    list->FindItemGroup(key.Get(), 1, group.Put());
  }
  size_t k = 0;
  for (auto _ : state) {
    BSTR result = nullptr;
    if (FAILED(list->FindItemGroup(keys[k++ & 4095].Get(), 1, &result)) || !result) state.SkipWithError("not found");
    SysFreeString(result);
  }
  list->CloseStation();
  station->CloseStation();
}
BENCHMARK(BM_FindItemGroup)->Arg(kSmall)->Arg(kLarge);

// ---- The customers' XML ---------------------------------------------------------------

void BM_CustomersXml(benchmark::State& state) {
  Stations& s = TheStations();
  auto station = OpenStation(s.dir.File("setup.db"), 5);
  auto customers = OpenOn<IZovCustomers>(station.Get(), u"Ledgrin.Customers", IID_IZovCustomers);
  if (!customers) {
    state.SkipWithError("no customers");
    return;
  }
  {
    // The first writing loads the DOM class and the sequence object and
    // brings the books into the cache, outside the timing.
    Bstr warm;
    customers->get_XMLText(warm.Put());
  }
  for (auto _ : state) {
    state.PauseTiming();
    MakeBooks(s.dir.File("office5.db"), 0, 0, 0);
    auto office = OpenStation(s.dir.File("setup2.db"), 5);
    auto copy = OpenOn<IZovCustomers>(office.Get(), u"Ledgrin.Customers", IID_IZovCustomers);
    state.ResumeTiming();
    Bstr text;
    if (FAILED(customers->get_XMLText(text.Put())) || FAILED(copy->put_XMLText(text.Get())))
      state.SkipWithError("XML failed");
    state.PauseTiming();
    copy->CloseStation();
    office->CloseStation();
    Raw check(s.dir.File("office5.db"));
    sqlite3_stmt* count = nullptr;
    sqlite3_prepare_v2(check.get(),
                       "SELECT (SELECT COUNT(*) FROM t_contacts) + (SELECT COUNT(*) FROM td_customer_contacts)", -1,
                       &count, nullptr);
    if (sqlite3_step(count) != SQLITE_ROW || sqlite3_column_int(count, 0) != 2 * kXmlCustomers)
      state.SkipWithError("rows missing");
    sqlite3_finalize(count);
    state.ResumeTiming();
  }
  customers->CloseStation();
  station->CloseStation();
}
BENCHMARK(BM_CustomersXml)->Unit(benchmark::kMillisecond)->Iterations(3);

xmlNodePtr Child(xmlNodePtr parent, const char* name, const unsigned char* text) {
  return xmlNewTextChild(parent, nullptr, reinterpret_cast<const xmlChar*>(name), text);
}

// The same document made with libxml2 from one raw select of the customers
// joined to their terms, its text parsed back, and the same rows written
// with raw statements (each customer looked up by its id, its contact and
// its terms added).
void BM_RawCustomersXml(benchmark::State& state) {
  Stations& s = TheStations();
  static const char* kContact[][2] = {
      {"contact_id", "ID"},   {"contact_name", "FIRSTNAME"}, {"company_name", "LASTNAME"}, {"\"desc\"", "BUSINESSNAME"},
      {"email", "EMAIL"},     {"ph1", "PHONE"},              {"ext1", "EXTENSION"},        {"add1", "ADDRESS"},
      {"city1", "CITY"},      {"state1", "STATE"},           {"zip1", "ZIP"},              {"ph2", "PHONE2"},
      {"ext2", "EXTENSION2"}, {"add2", "ADDRESS2"},          {"city2", "CITY2"},           {"state2", "STATE2"},
      {"zip2", "ZIP2"},       {"remark", "REMARK"},          {"gl", "GLACCOUNT"},          {"title", "TITLE"},
      {"statements_per_month", "STATEMENTSPERMONTH"},        {"\"limit\"", "LIMIT"}};
  static const char* kFlags[][2] = {{"charge", "CHARGE"},
                                    {"apply_finance_charge", "APPLYFINANCECHARGE"},
                                    {"remark_on_statement", "REMARKONSTATEMENT"},
                                    {"require_po", "REQUIREPO"},
                                    {"auto_link_payments", "AUTOLINKCREDITS"}};
  for (auto _ : state) {
    state.PauseTiming();
    MakeBooks(s.dir.File("office5.db"), 0, 0, 0);
    state.ResumeTiming();
    // Writing.
    Raw from(s.dir.File("s5.db"));
    xmlDocPtr doc = xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"));
    xmlNodePtr root = xmlNewNode(nullptr, reinterpret_cast<const xmlChar*>("ZOVDATA"));
    xmlDocSetRootElement(doc, root);
    xmlNodePtr site = xmlNewChild(root, nullptr, reinterpret_cast<const xmlChar*>("SITEDATA"), nullptr);
    Child(site, "SITE", reinterpret_cast<const unsigned char*>("5"));
    xmlNodePtr collection = xmlNewChild(site, nullptr, reinterpret_cast<const xmlChar*>("CUSTOMERS"), nullptr);
    std::string select = "SELECT ";
    for (size_t c = 0; c < std::size(kContact); ++c) select += std::string(c ? ", " : "") + kContact[c][0];
    for (const auto& flag : kFlags) select += std::string(", ") + flag[0];
    select += " FROM t_contacts JOIN td_customer_contacts ON td_customer_contacts.id = t_contacts.contact_id "
              "WHERE type = 'C' ORDER BY contact_id";
    sqlite3_stmt* rows = nullptr;
    sqlite3_prepare_v2(from.get(), select.c_str(), -1, &rows, nullptr);
    while (sqlite3_step(rows) == SQLITE_ROW) {
      xmlNodePtr customer = xmlNewChild(collection, nullptr, reinterpret_cast<const xmlChar*>("CUSTOMER"), nullptr);
      int c = 0;
      for (; c < static_cast<int>(std::size(kContact)); ++c)
        if (sqlite3_column_type(rows, c) != SQLITE_NULL) Child(customer, kContact[c][1], sqlite3_column_text(rows, c));
      for (const auto& flag : kFlags)
        Child(customer, flag[1],
              reinterpret_cast<const unsigned char*>(sqlite3_column_int(rows, c++) ? "TRUE" : "FALSE"));
    }
    sqlite3_finalize(rows);
    xmlChar* text = nullptr;
    int size = 0;
    xmlDocDumpMemory(doc, &text, &size);
    xmlFreeDoc(doc);

    // Reading.
    xmlDocPtr back = xmlReadMemory(reinterpret_cast<const char*>(text), size, nullptr, nullptr, XML_PARSE_NOBLANKS);
    xmlFree(text);
    Raw to(s.dir.File("office5.db"));
    to.Exec("BEGIN IMMEDIATE");
    sqlite3_stmt *seek = nullptr, *add = nullptr, *seekTerms = nullptr, *addTerms = nullptr;
    sqlite3_prepare_v2(to.get(), "SELECT rowid FROM t_contacts WHERE contact_id = ?1 AND type = 'C'", -1, &seek,
                       nullptr);
    sqlite3_prepare_v2(to.get(),
                       "INSERT INTO t_contacts (contact_id, type, contact_name, company_name, \"desc\", email, ph1, "
                       "ext1, add1, city1, state1, zip1, ph2, ext2, add2, city2, state2, zip2, remark, gl) VALUES "
                       "(?1, 'C', ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19)",
                       -1, &add, nullptr);
    sqlite3_prepare_v2(to.get(), "SELECT rowid FROM td_customer_contacts WHERE id = ?1", -1, &seekTerms, nullptr);
    sqlite3_prepare_v2(to.get(),
                       "INSERT INTO td_customer_contacts (id, title, charge, apply_finance_charge, remark_on_statement, "
                       "require_po, statements_per_month, \"limit\", auto_link_payments) VALUES (?1, ?2, ?3, ?4, ?5, "
                       "?6, ?7, ?8, ?9)",
                       -1, &addTerms, nullptr);
    xmlNodePtr customers = xmlDocGetRootElement(back)->children->children->next;
    for (xmlNodePtr customer = customers->children; customer; customer = customer->next) {
      std::map<std::string, std::string> values;
      for (xmlNodePtr field = customer->children; field; field = field->next) {
        xmlChar* content = xmlNodeGetContent(field);
        values[reinterpret_cast<const char*>(field->name)] = reinterpret_cast<const char*>(content);
        xmlFree(content);
      }
      const std::string& id = values["ID"];
      BindText(seek, 1, id);
      const bool known = sqlite3_step(seek) == SQLITE_ROW;
      sqlite3_reset(seek);
      if (known) continue;
      BindText(add, 1, id);
      for (int c = 1; c < 19; ++c) {
        const auto it = values.find(kContact[c][1]);
        if (it == values.end())
          sqlite3_bind_null(add, c + 1);
        else
          BindText(add, c + 1, it->second);
      }
      sqlite3_step(add);
      sqlite3_reset(add);
      BindText(seekTerms, 1, id);
      const bool hasTerms = sqlite3_step(seekTerms) == SQLITE_ROW;
      sqlite3_reset(seekTerms);
      if (hasTerms) continue;
      BindText(addTerms, 1, id);
      BindText(addTerms, 2, values["TITLE"]);
      sqlite3_bind_int(addTerms, 3, values["CHARGE"] == "TRUE" ? -1 : 0);
      sqlite3_bind_int(addTerms, 4, values["APPLYFINANCECHARGE"] == "TRUE" ? -1 : 0);
      sqlite3_bind_int(addTerms, 5, values["REMARKONSTATEMENT"] == "TRUE" ? -1 : 0);
      sqlite3_bind_int(addTerms, 6, values["REQUIREPO"] == "TRUE" ? -1 : 0);
      sqlite3_bind_int(addTerms, 7, std::atoi(values["STATEMENTSPERMONTH"].c_str()));
      sqlite3_bind_double(addTerms, 8, std::atof(values["LIMIT"].c_str()));
      sqlite3_bind_int(addTerms, 9, values["AUTOLINKCREDITS"] == "TRUE" ? -1 : 0);
      sqlite3_step(addTerms);
      sqlite3_reset(addTerms);
    }
    for (sqlite3_stmt* st : {seek, add, seekTerms, addTerms}) sqlite3_finalize(st);
    to.Exec("COMMIT");
    xmlFreeDoc(back);
  }
}
BENCHMARK(BM_RawCustomersXml)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  if (!TheStations().ok) return 1;
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto& t = reporter.times;
  const std::string small = "/" + std::to_string(kSmall), large = "/" + std::to_string(kLarge);
  PrintRatio(t, "Customers FindID 100,000 customers / 1,000", "BM_CustomersFindID" + large,
             "BM_CustomersFindID" + small, "aim: at most 3x");
  PrintRatio(t, "Vendors FindID 100,000 vendors / 1,000", "BM_VendorsFindID" + large, "BM_VendorsFindID" + small,
             "aim: at most 3x");
  PrintRatio(t, "FindItemGroup 100,000 members / 1,000", "BM_FindItemGroup" + large, "BM_FindItemGroup" + small,
             "aim: at most 3x");
  PrintRatio(t, "Customers XML written and read back / libxml2 and raw SQLite, 20,000 customers",
             "BM_CustomersXml/iterations:3", "BM_RawCustomersXml/iterations:3", "aim: at most 3x");
  benchmark::Shutdown();
  return 0;
}
