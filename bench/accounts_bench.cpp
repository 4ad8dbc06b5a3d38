// The chart of accounts through the registered libledgrin.so against raw
// SQLite statements (and libxml2) doing the same work, in one run:
// - a sale line's department work: FindFirst of one of 500 departments,
//   then GetIncludedTaxAmount2 and GetCostAmount, against prepared look-ups
//   of the department's row and its tax rows feeding the same formulas of
//   the calculation library (aim: at most 3x);
// - FindFirst of a labour rate and of a service by id on 100,000 rows
//   against 1,000 rows (aim: at most 3x, no row-by-row scan);
// - the current assets' XML of 10,000 accounts with openings and shift
//   totals written and read back into the station, against raw statements
//   and libxml2 making the same document and writing the same rows
//   (aim: at most 3x).
// Prints the ratios at the end.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "ledgrin/calc/calc.h"
#include "ledgrin/calc/tax_math.h"
#include "masterdata_idl.h"
#include "platform/com/ptr.h"
#include "platform/com/test_support.h"
#include "platform/dao/dao.h"

#include "bench/bench_summary.h"

namespace {

using zov::bench::SummaryReporter;
using zov::bench::PrintRatio;

using zov::Bstr;
using zov::ComPtr;

constexpr int kDepartments = 500;
constexpr long kXmlAccounts = 10000;
constexpr long kCurrentSeq = 7;

std::string Text(const char* format, long i) {
  char buf[64];
  std::snprintf(buf, sizeof buf, format, i);
  return buf;
}

void Run(sqlite3* db, const std::string& sql) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    std::fprintf(stderr, "accounts_bench: %s: %s\n", sql.c_str(), error ? error : "");
    sqlite3_free(error);
  }
}

// A registry, a setup database with four sites and their station databases,
// Ledgrin and the DOM class registered; made once for the program.
//   site 3: 500 departments over 4 taxes, 1,000 rates and services
//   site 4: 100,000 rates and services
//   site 5: 10,000 current assets with openings and shift totals
struct Books {
  zov::testing::ScopedRegistry registry;
  zov::testing::TempDir dir;
  std::string setup = dir.File("setup.db");
  bool ok = true;

  Books() {
    const std::string schema = ZOV_SCHEMA_DIR;
    zov::dao::CreateDatabaseFromSchema(setup, schema + "/setup.sql");
    auto db = zov::dao::OpenDatabase(setup);
    db->Execute("INSERT INTO t_zovsetup_settings (key_setting, data) VALUES ('Version', '40')");
    for (int site : {3, 4, 5}) {
      const std::string path = StationPath(site);
      zov::dao::CreateDatabaseFromSchema(path, schema + "/station.sql");
      db->Execute("INSERT INTO t_sites (site_no, location_num, data_location) VALUES (" + std::to_string(site) +
                  ", 'L', '" + path + "')");
      Fill(site);
    }
    db->Close();
    for (const char* library : {ZOV_LEDGRIN_LIBRARY, ZOV_XML_LIBRARY}) {
      void* handle = dlopen(library, RTLD_NOW | RTLD_LOCAL);
      auto reg = handle ? reinterpret_cast<HRESULT (*)()>(dlsym(handle, "DllRegisterServer")) : nullptr;
      if (!reg || reg() != S_OK) {
        std::fprintf(stderr, "accounts_bench: cannot register %s\n", library);
        ok = false;
      }
    }
  }

  std::string StationPath(int site) const { return dir.File("s" + std::to_string(site) + ".db"); }

  void Fill(int site) {
    sqlite3* db = nullptr;
    sqlite3_open(StationPath(site).c_str(), &db);
    Run(db, "BEGIN");
    Run(db, "INSERT INTO t_settings (key_setting, data) VALUES ('TableVersion', '12')");
    Run(db, "INSERT INTO t_sequence (seq_no, seq_dttm, shift_no, num_shifts, closed, adjust) VALUES (" +
                std::to_string(kCurrentSeq) + ", 39875.25, 1, 1, 0, 0)");
    Run(db, "INSERT INTO t_current (seq_no, beg_month_seq_no, beg_year_seq_no) VALUES (7, 7, 7)");
    if (site == 3) {
      Run(db, "INSERT INTO t_taxes (tax_no, description, account_no, unit_tax, amount, type) VALUES "
              "(1, 'State', '2310', 0.0725, 0, 'S'), (2, 'County', '2320', 0.01, 0, 'S'), "
              "(3, 'Excise', '2330', 0, 0.85, 'S'), (4, 'City', '2340', 0.005, 0, 'S')");
      for (int d = 2; d < 2 + kDepartments; ++d) {
        const std::string n = std::to_string(d);
        Run(db, "INSERT INTO t_accounts (account_no, name, type, sort) VALUES ('" + n + "', 'Dept " + n + "', 'DE', " +
                    n + ")");
        Run(db, "INSERT INTO td_department_accounts (account_no, dept_no, margin, added_included, tax1_no, tax2_no, "
                "tax3_no, tax4_no, group_no) VALUES ('" + n + "', " + n + ", 25, 'I', 1, " +
                    std::to_string(2 + d % 3) + ", 0, 0, 1)");
      }
    }
    if (site == 3 || site == 4) {
      const long rows = site == 3 ? 1000 : 100000;
      for (long i = 0; i < rows; ++i) {
        Run(db, "INSERT INTO t_rates (id, description, rate) VALUES ('" + Text("R%07ld", i) + "', 'Rate', 50)");
        Run(db, "INSERT INTO t_services (id, dept_no, rate_id, description) VALUES ('" + Text("S%07ld", i) +
                    "', 5, 'R0000001', 'Service')");
      }
    }
    if (site == 5) {
      for (long i = 0; i < kXmlAccounts; ++i) {
        const std::string n = Text("%05ld", i);
        Run(db, "INSERT INTO t_accounts (account_no, name, gl, type, sort, auto_verify, auto_corp_transfer) VALUES "
                "('" + n + "', 'Asset " + n + "', 'G" + n + "', 'CA', " + std::to_string(i % 50) + ", -1, 0)");
        Run(db, "INSERT INTO tx_current_asset_addition (seq_no, account_no, date, amount, verified, site_no) VALUES "
                "(0, '" + n + "', 0, " + std::to_string(i % 977) + ".25, -1, 5)");
        Run(db, "INSERT INTO tx_account_totals (seq_no, account_no, type, \"add\", paid) VALUES (7, '" + n +
                    "', 'CA', " + std::to_string(i % 31) + ".5, 1)");
      }
    }
    Run(db, "COMMIT");
    sqlite3_close(db);
  }
};

Books& TheBooks() {
  static Books books;
  return books;
}

ComPtr<IZovStation> OpenStation(int site) {
  Books& books = TheBooks();
  CLSID clsid{};
  ComPtr<IZovStation> station;
  if (!books.ok || FAILED(CLSIDFromProgID(u"Ledgrin.Station", &clsid)) ||
      FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IZovStation, station.PutVoid())))
    return {};
  Bstr setup(books.setup);
  if (FAILED(station->OpenStation(setup.Get(), static_cast<SHORT>(site)))) return {};
  return station;
}

template <class I>
ComPtr<I> OpenObject(IZovStation* station, const char16_t* progId, const IID& iid) {
  CLSID clsid{};
  ComPtr<I> object;
  if (!station || FAILED(CLSIDFromProgID(progId, &clsid)) ||
      FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, object.PutVoid())) ||
      FAILED(object->Open(station)))
    return {};
  return object;
}

// A different key each time, spread over the range.
struct Keys {
  explicit Keys(long count) : count_(count) {}
  long Next() {
    seed_ = seed_ * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<long>((seed_ >> 33) % static_cast<uint64_t>(count_));
  }
  long count_;
  uint64_t seed_ = 7;
};

constexpr double kList = 10.80;
constexpr double kQty = 2;

// ---- A sale line's department work ------------------------------------------------------

void BM_DepartmentCalc(benchmark::State& state) {
  auto station = OpenStation(3);
  auto departments = OpenObject<IZovDepartments>(station.Get(), u"Ledgrin.Departments", IID_IZovDepartments);
  if (!departments) {
    state.SkipWithError("Ledgrin.Departments cannot be opened");
    return;
  }
  Keys keys(kDepartments);
  double sum = 0;
  for (auto _ : state) {
    VARIANT_BOOL found = VARIANT_FALSE;
    double tax = 0, cost = 0;
    departments->FindFirst(static_cast<SHORT>(2 + keys.Next()), &found);
    if (!found || FAILED(departments->GetIncludedTaxAmount2(kList, kQty, &tax)) ||
        FAILED(departments->GetCostAmount(kList, &cost))) {
      state.SkipWithError("department work failed");
      break;
    }
    sum += tax + cost;
  }
  benchmark::DoNotOptimize(sum);
  departments->CloseStation();
  station->CloseStation();
}
BENCHMARK(BM_DepartmentCalc)->Iterations(100000);

// The raw form: the department's row and each of its tax rows by prepared
// look-ups, once for the included tax of the units and once for the cost,
// as the two calls do.
void BM_RawDepartmentCalc(benchmark::State& state) {
  TheBooks();
  sqlite3* db = nullptr;
  sqlite3_open_v2(TheBooks().StationPath(3).c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
  sqlite3_stmt* dept = nullptr;
  sqlite3_stmt* tax = nullptr;
  sqlite3_prepare_v2(db,
                     "SELECT d.added_included, d.margin, d.tax1_no, d.tax2_no, d.tax3_no, d.tax4_no FROM t_accounts a "
                     "JOIN td_department_accounts d ON a.account_no = d.account_no WHERE a.type = 'DE' AND "
                     "d.dept_no = ?1 ORDER BY d.dept_no",
                     -1, &dept, nullptr);
  sqlite3_prepare_v2(db, "SELECT unit_tax, amount FROM t_taxes WHERE tax_no = ?1", -1, &tax, nullptr);
  auto rates = [&](const int taxNo[4]) {
    zov::calc::internal::TaxRates all;
    for (int i = 0; i < 4; ++i) {
      if (taxNo[i] == 0) continue;
      bool seen = false;
      for (int j = 0; j < i; ++j) seen = seen || taxNo[j] == taxNo[i];
      if (seen) continue;
      sqlite3_bind_int(tax, 1, taxNo[i]);
      if (sqlite3_step(tax) == SQLITE_ROW) all += {sqlite3_column_double(tax, 0), sqlite3_column_double(tax, 1)};
      sqlite3_reset(tax);
    }
    return all;
  };
  Keys keys(kDepartments);
  double sum = 0;
  for (auto _ : state) {
    sqlite3_bind_int(dept, 1, static_cast<int>(2 + keys.Next()));
    if (sqlite3_step(dept) != SQLITE_ROW) {
      state.SkipWithError("no department");
      break;
    }
    const bool included = std::strcmp(reinterpret_cast<const char*>(sqlite3_column_text(dept, 0)), "I") == 0;
    const double margin = sqlite3_column_double(dept, 1);
    const int taxNo[4] = {sqlite3_column_int(dept, 2), sqlite3_column_int(dept, 3), sqlite3_column_int(dept, 4),
                          sqlite3_column_int(dept, 5)};
    sqlite3_reset(dept);
    const double taxOfUnits = included ? zov::calc::internal::IncludedTax(kList, kQty, rates(taxNo)) : 0;
    const double taxOfList = included ? zov::calc::internal::IncludedTax(kList, 0, rates(taxNo)) : 0;
    sum += taxOfUnits + zov::calc::CostFromMargin(kList, taxOfList, margin / 100.0);
  }
  benchmark::DoNotOptimize(sum);
  sqlite3_finalize(dept);
  sqlite3_finalize(tax);
  sqlite3_close(db);
}
BENCHMARK(BM_RawDepartmentCalc)->Iterations(100000);

// ---- Finds by id on small and large lists ----------------------------------------------------

template <class I>
void FindById(benchmark::State& state, const char16_t* progId, const IID& iid, const char* format) {
  const long rows = state.range(0);
  auto station = OpenStation(rows == 1000 ? 3 : 4);
  auto list = OpenObject<I>(station.Get(), progId, iid);
  if (!list) {
    state.SkipWithError("the list cannot be opened");
    return;
  }
  Keys picks(rows);
  std::vector<Bstr> keys;
  for (int i = 0; i < 4096; ++i) keys.emplace_back(Text(format, picks.Next()));
  VARIANT_BOOL found = VARIANT_FALSE;
  // Every key once, outside the timing: each run opens the station anew,
  // so its pages are read again, and on a busy machine those of a large
  // table come from the disk. The timed finds measure the seek alone.
  for (const Bstr& key : keys) list->FindFirst(key.Get(), &found);
  size_t k = 0;
  for (auto _ : state) {
    if (FAILED(list->FindFirst(keys[k++ & 4095].Get(), &found)) || !found) {
      state.SkipWithError("not found");
      break;
    }
  }
  list->CloseStation();
  station->CloseStation();
}

void BM_RatesFindFirst(benchmark::State& state) {
  FindById<IZovRates>(state, u"Ledgrin.Rates", IID_IZovRates, "R%07ld");
}
BENCHMARK(BM_RatesFindFirst)->Arg(1000)->Arg(100000);

void BM_ServicesFindFirst(benchmark::State& state) {
  FindById<IZovServices>(state, u"Ledgrin.Services", IID_IZovServices, "S%07ld");
}
BENCHMARK(BM_ServicesFindFirst)->Arg(1000)->Arg(100000);

// ---- An account list's document written and read back ---------------------------------------

void BM_CurrentAssetsXml(benchmark::State& state) {
  auto station = OpenStation(5);
  auto assets = OpenObject<IZovCurrentAssets>(station.Get(), u"Ledgrin.CurrentAssets", IID_IZovCurrentAssets);
  if (!assets) {
    state.SkipWithError("Ledgrin.CurrentAssets cannot be opened");
    return;
  }
  Bstr text;
  for (auto _ : state) {
    station->BeginTrans();
    const bool ok = SUCCEEDED(assets->get_XMLText(text.Put())) && SUCCEEDED(assets->put_XMLText(text.Get()));
    station->CommitTrans();
    if (!ok) {
      state.SkipWithError("XML failed");
      break;
    }
  }
  state.counters["bytes"] = static_cast<double>(text.Utf8().size());
  assets->CloseStation();
  station->CloseStation();
}
BENCHMARK(BM_CurrentAssetsXml)->Unit(benchmark::kMillisecond)->Iterations(3);

xmlNodePtr Child(xmlNodePtr parent, const char* name, const std::string& text) {
  return xmlNewTextChild(parent, nullptr, BAD_CAST name, BAD_CAST text.c_str());
}

std::string Column(sqlite3_stmt* stmt, int i) {
  const unsigned char* text = sqlite3_column_text(stmt, i);
  return text ? reinterpret_cast<const char*>(text) : "";
}

// Money as the document writes it: rounded, then two decimals.
std::string Money(double value) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f", zov::calc::RoundTo(value, 2));
  return buf;
}

const char* ChildText(xmlNodePtr item, const char* name, std::string* holder) {
  for (xmlNodePtr c = item->children; c; c = c->next) {
    if (c->type != XML_ELEMENT_NODE || std::strcmp(reinterpret_cast<const char*>(c->name), name) != 0) continue;
    xmlChar* content = xmlNodeGetContent(c);
    *holder = content ? reinterpret_cast<const char*>(content) : "";
    xmlFree(content);
    return holder->c_str();
  }
  holder->clear();
  return nullptr;
}

// The same document made from the rows by prepared statements and libxml2,
// serialised, parsed again, and its accounts, openings and totals written
// back by prepared statements.
void BM_RawCurrentAssetsXml(benchmark::State& state) {
  TheBooks();
  sqlite3* db = nullptr;
  sqlite3_open_v2(TheBooks().StationPath(5).c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
  auto prepare = [&](const char* sql) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) state.SkipWithError(sql);
    return stmt;
  };
  sqlite3_stmt* shift = prepare("SELECT seq_no, seq_dttm, shift_no, num_shifts FROM t_sequence WHERE seq_no = 7");
  sqlite3_stmt* accounts = prepare(
      "SELECT account_no, name, auto_verify, gl, auto_corp_transfer, type, sort FROM t_accounts WHERE type LIKE 'C%' "
      "ORDER BY sort, account_no");
  sqlite3_stmt* opening = prepare("SELECT amount FROM tx_current_asset_addition WHERE seq_no = 0 AND account_no = ?1");
  sqlite3_stmt* totals = prepare(
      "SELECT a.account_no, t.\"add\", t.paid FROM t_accounts a JOIN tx_account_totals t ON a.account_no = "
      "t.account_no WHERE a.type LIKE 'C%' AND t.seq_no = 7 ORDER BY a.sort, a.account_no");
  sqlite3_stmt* findAccount = prepare("SELECT rowid, type FROM t_accounts WHERE account_no = ?1");
  sqlite3_stmt* updateAccount = prepare(
      "UPDATE t_accounts SET name = ?1, gl = ?2, auto_verify = ?3, auto_corp_transfer = ?4, type = ?5, sort = ?6 "
      "WHERE rowid = ?7");
  sqlite3_stmt* findOpening = prepare("SELECT rowid FROM tx_current_asset_addition WHERE seq_no = 0 AND account_no = ?1");
  sqlite3_stmt* updateOpening = prepare("UPDATE tx_current_asset_addition SET amount = ?1 WHERE rowid = ?2");
  sqlite3_stmt* deleteTotals = prepare("DELETE FROM tx_account_totals WHERE seq_no = 7 AND type LIKE 'C%'");
  sqlite3_stmt* findTotal = prepare("SELECT rowid FROM tx_account_totals WHERE seq_no = 7 AND account_no = ?1");
  sqlite3_stmt* insertTotal =
      prepare("INSERT INTO tx_account_totals (seq_no, account_no, type, \"add\", paid) VALUES (7, ?1, ?2, ?3, ?4)");
  auto step = [](sqlite3_stmt* stmt) { return sqlite3_step(stmt); };

  for (auto _ : state) {
    // Written.
    xmlDocPtr doc = xmlNewDoc(BAD_CAST "1.0");
    xmlNodePtr root = xmlNewNode(nullptr, BAD_CAST "ZOVDATA");
    xmlDocSetRootElement(doc, root);
    xmlNodePtr site = xmlNewChild(root, nullptr, BAD_CAST "SITEDATA", nullptr);
    Child(site, "SITE", "5");
    xmlNodePtr shiftData = xmlNewChild(site, nullptr, BAD_CAST "SHIFTDATA", nullptr);
    const char* const shiftNames[] = {"SEQ", "STARTDATETIME", "SHIFT", "NUMSHIFTS"};
    if (step(shift) == SQLITE_ROW)
      for (int i = 0; i < 4; ++i) Child(shiftData, shiftNames[i], Column(shift, i));
    sqlite3_reset(shift);
    xmlNodePtr collection = xmlNewChild(site, nullptr, BAD_CAST "CURRENTASSETS", nullptr);
    while (step(accounts) == SQLITE_ROW) {
      xmlNodePtr item = xmlNewChild(collection, nullptr, BAD_CAST "CURRENTASSET", nullptr);
      const std::string account = Column(accounts, 0);
      Child(item, "ACCOUNT", account);
      Child(item, "NAME", Column(accounts, 1));
      Child(item, "AUTOVERIFY", sqlite3_column_int(accounts, 2) ? "TRUE" : "FALSE");
      Child(item, "GLACCOUNT", Column(accounts, 3));
      Child(item, "AUTOCORPTRANSFER", sqlite3_column_int(accounts, 4) ? "TRUE" : "FALSE");
      Child(item, "TYPE", Column(accounts, 5));
      Child(item, "SORT", Column(accounts, 6));
      sqlite3_bind_text(opening, 1, account.c_str(), -1, SQLITE_TRANSIENT);
      const double amount = step(opening) == SQLITE_ROW ? sqlite3_column_double(opening, 0) : 0;
      sqlite3_reset(opening);
      Child(item, "OPENADJUST", Money(amount));
    }
    sqlite3_reset(accounts);
    xmlNodePtr shiftCollection = xmlNewChild(shiftData, nullptr, BAD_CAST "CURRENTASSETS", nullptr);
    while (step(totals) == SQLITE_ROW) {
      const double add = sqlite3_column_double(totals, 1), paid = sqlite3_column_double(totals, 2);
      if (add == 0 && paid == 0) continue;
      xmlNodePtr item = xmlNewChild(shiftCollection, nullptr, BAD_CAST "CURRENTASSET", nullptr);
      Child(item, "ACCOUNT", Column(totals, 0));
      Child(item, "ADD", Money(add));
      Child(item, "PAID", Money(paid));
    }
    sqlite3_reset(totals);
    xmlChar* text = nullptr;
    int size = 0;
    xmlDocDumpMemory(doc, &text, &size);
    xmlFreeDoc(doc);

    // Read back.
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    doc = xmlReadMemory(reinterpret_cast<const char*>(text), size, nullptr, nullptr, XML_PARSE_NONET);
    xmlFree(text);
    site = xmlDocGetRootElement(doc)->children;
    std::string holder, account, name, gl, type;
    for (xmlNodePtr part = site->children; part; part = part->next) {
      if (part->type != XML_ELEMENT_NODE) continue;
      if (std::strcmp(reinterpret_cast<const char*>(part->name), "CURRENTASSETS") == 0) {
        for (xmlNodePtr item = part->children; item; item = item->next) {
          account = ChildText(item, "ACCOUNT", &holder) ? holder : "";
          name = ChildText(item, "NAME", &holder) ? holder : "";
          gl = ChildText(item, "GLACCOUNT", &holder) ? holder : "";
          type = ChildText(item, "TYPE", &holder) ? holder : "";
          const int verify = ChildText(item, "AUTOVERIFY", &holder) && holder[0] == 'T' ? -1 : 0;
          const int corp = ChildText(item, "AUTOCORPTRANSFER", &holder) && holder[0] == 'T' ? -1 : 0;
          const int sort = ChildText(item, "SORT", &holder) ? std::atoi(holder.c_str()) : 0;
          const double amount = ChildText(item, "OPENADJUST", &holder) ? std::atof(holder.c_str()) : 0;
          sqlite3_bind_text(findAccount, 1, account.c_str(), -1, SQLITE_TRANSIENT);
          if (step(findAccount) == SQLITE_ROW) {
            sqlite3_bind_text(updateAccount, 1, name.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(updateAccount, 2, gl.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(updateAccount, 3, verify);
            sqlite3_bind_int(updateAccount, 4, corp);
            sqlite3_bind_text(updateAccount, 5, type.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(updateAccount, 6, sort);
            sqlite3_bind_int64(updateAccount, 7, sqlite3_column_int64(findAccount, 0));
            step(updateAccount);
            sqlite3_reset(updateAccount);
          }
          sqlite3_reset(findAccount);
          sqlite3_bind_text(findOpening, 1, account.c_str(), -1, SQLITE_TRANSIENT);
          if (step(findOpening) == SQLITE_ROW) {
            sqlite3_bind_double(updateOpening, 1, amount);
            sqlite3_bind_int64(updateOpening, 2, sqlite3_column_int64(findOpening, 0));
            step(updateOpening);
            sqlite3_reset(updateOpening);
          }
          sqlite3_reset(findOpening);
        }
      } else if (std::strcmp(reinterpret_cast<const char*>(part->name), "SHIFTDATA") == 0) {
        step(deleteTotals);
        sqlite3_reset(deleteTotals);
        for (xmlNodePtr c = part->children; c; c = c->next) {
          if (std::strcmp(reinterpret_cast<const char*>(c->name), "CURRENTASSETS") != 0) continue;
          for (xmlNodePtr item = c->children; item; item = item->next) {
            account = ChildText(item, "ACCOUNT", &holder) ? holder : "";
            const double add = ChildText(item, "ADD", &holder) ? std::atof(holder.c_str()) : 0;
            const double paid = ChildText(item, "PAID", &holder) ? std::atof(holder.c_str()) : 0;
            sqlite3_bind_text(findAccount, 1, account.c_str(), -1, SQLITE_TRANSIENT);
            type = step(findAccount) == SQLITE_ROW ? Column(findAccount, 1) : "CA";
            sqlite3_reset(findAccount);
            sqlite3_bind_text(findTotal, 1, account.c_str(), -1, SQLITE_TRANSIENT);
            step(findTotal);
            sqlite3_reset(findTotal);
            sqlite3_bind_text(insertTotal, 1, account.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insertTotal, 2, type.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_double(insertTotal, 3, add);
            sqlite3_bind_double(insertTotal, 4, paid);
            step(insertTotal);
            sqlite3_reset(insertTotal);
          }
        }
      }
    }
    xmlFreeDoc(doc);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  }
  for (sqlite3_stmt* stmt : {shift, accounts, opening, totals, findAccount, updateAccount, findOpening, updateOpening,
                             deleteTotals, findTotal, insertTotal})
    sqlite3_finalize(stmt);
  sqlite3_close(db);
}
BENCHMARK(BM_RawCurrentAssetsXml)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto& t = reporter.times;
  PrintRatio(t, "Department FindFirst + included tax + cost / raw look-ups, 500 departments",
             "BM_DepartmentCalc/iterations:100000", "BM_RawDepartmentCalc/iterations:100000", "aim: at most 3x");
  PrintRatio(t, "Rates FindFirst 100,000 rows / 1,000 rows", "BM_RatesFindFirst/100000", "BM_RatesFindFirst/1000",
             "aim: at most 3x");
  PrintRatio(t, "Services FindFirst 100,000 rows / 1,000 rows", "BM_ServicesFindFirst/100000",
             "BM_ServicesFindFirst/1000", "aim: at most 3x");
  PrintRatio(t, "Current assets XML written and read back / raw statements and libxml2, 10,000 accounts",
             "BM_CurrentAssetsXml/iterations:3", "BM_RawCurrentAssetsXml/iterations:3", "aim: at most 3x");
  benchmark::Shutdown();
  return 0;
}
