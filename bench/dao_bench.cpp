// The database layer against raw SQLite prepared statements, in one run:
// AddNew/Update of 100,000 rows in one transaction through a dynaset against
// raw inserts (aim: at most 3x); FindFirst by an indexed key and Seek on an
// index, on 1,000 and on 100,000 rows (aim: the larger table at most 3x the
// smaller, i.e. no row-by-row scan); walks of every row of a dynaset, a
// snapshot and a forward-only set against raw sqlite3_step over the same
// rows, outside and inside a client transaction (aims: dynaset at most 3x,
// snapshot and forward-only at most 2x); and opening a set plus its first
// indexed FindFirst (aim for a dynaset: 100,000 rows at most 3x 1,000 rows).
// Benchmarks run three times; the ratios take the fastest run of each by the
// CPU time of the process, the measure least disturbed by other work on a
// shared machine.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/dao/dao.h"

#include "bench/bench_summary.h"

namespace {

using zov::Variant;
using zov::dao::Database;
using zov::dao::Recordset;
using zov::dao::RecordsetType;
using zov::bench::PrintRatio;
using zov::bench::SummaryReporter;

constexpr const char* kSchema = R"sql(
CREATE TABLE t_bench (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  code TEXT(10) COLLATE NOCASE NOT NULL,
  name TEXT(30) COLLATE NOCASE,
  qty LONG,
  amount DOUBLE
);
CREATE UNIQUE INDEX ix_bench_code ON t_bench (code);
)sql";

// A temporary folder for the run's databases.
class Folder {
 public:
  Folder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zovbench-XXXXXX").string();
    if (mkdtemp(pattern.data())) path_ = pattern;
  }
  ~Folder() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

Folder& TheFolder() {
  static Folder folder;
  return folder;
}

std::string Code(long i) {
  char buf[24];  // "K" and up to 19 digits and a sign
  std::snprintf(buf, sizeof buf, "K%07ld", i);
  return buf;
}

// A fresh empty database for one iteration.
std::string FreshDatabase(const std::string& name) {
  std::string path = TheFolder().File(name);
  std::error_code ec;
  for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path + suffix, ec);
  zov::dao::CreateDatabaseFromSql(path, kSchema);
  return path;
}

// A database holding rows K0000000.. for the lookups, made once per size.
std::string FilledDatabase(long rows) {
  static std::map<long, std::string> made;
  auto it = made.find(rows);
  if (it != made.end()) return it->second;
  std::string path = FreshDatabase("filled" + std::to_string(rows) + ".db");
  Database db(path);
  db.BeginTrans();
  for (long i = 0; i < rows; ++i) {
    std::vector<Variant> params{Variant::FromString(Code(i)), Variant::FromString("item"), Variant::FromLong(i)};
    db.Execute("INSERT INTO t_bench (code, name, qty) VALUES (?, ?, ?)", params);
  }
  db.CommitTrans();
  return made.emplace(rows, path).first->second;
}

constexpr long kAddRows = 100000;

void BM_AddNewUpdate(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    Database db(FreshDatabase("add.db"));
    state.ResumeTiming();
    auto rs = db.OpenRecordset("SELECT * FROM t_bench");
    db.BeginTrans();
    Variant name = Variant::FromString("item");
    for (long i = 0; i < kAddRows; ++i) {
      rs->AddNew();
      rs->SetField("code", Variant::FromString(Code(i)));
      rs->SetField("name", name);
      rs->SetField("qty", Variant::FromLong(i));
      rs->Update();
    }
    db.CommitTrans();
  }
  state.SetItemsProcessed(state.iterations() * kAddRows);
}
BENCHMARK(BM_AddNewUpdate)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);

void BM_RawInsert(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    std::string path = FreshDatabase("raw.db");
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_exec(db, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr);
    state.ResumeTiming();
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO t_bench (code, name, qty) VALUES (?1, ?2, ?3)", -1, &stmt, nullptr);
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    for (long i = 0; i < kAddRows; ++i) {
      std::string code = Code(i);
      sqlite3_bind_text(stmt, 1, code.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(stmt, 2, "item", -1, SQLITE_STATIC);
      sqlite3_bind_int64(stmt, 3, i);
      if (sqlite3_step(stmt) != SQLITE_DONE) state.SkipWithError("insert failed");
      sqlite3_reset(stmt);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
  }
  state.SetItemsProcessed(state.iterations() * kAddRows);
}
BENCHMARK(BM_RawInsert)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);

// A different existing key each time, spread over the table.
struct Keys {
  explicit Keys(long rows) : rows_(rows) {}
  std::string Next() {
    seed_ = seed_ * 6364136223846793005ull + 1442695040888963407ull;
    return Code(static_cast<long>((seed_ >> 33) % static_cast<uint64_t>(rows_)));
  }
  long rows_;
  uint64_t seed_ = 7;
};

// The keys a find benchmark cycles through: 4,096 spread over the table. A
// run looks each up once outside the timing: each run opens its database
// anew, so its pages are read again, and on a busy machine those of a large
// table come from the disk. The timed finds measure the seek alone.
constexpr size_t kPicks = 4096;
std::vector<std::string> Picks(long rows) {
  Keys keys(rows);
  std::vector<std::string> out;
  for (size_t i = 0; i < kPicks; ++i) out.push_back(keys.Next());
  return out;
}

void BM_FindFirst(benchmark::State& state) {
  long rows = state.range(0);
  Database db(FilledDatabase(rows));
  auto rs = db.OpenRecordset("SELECT * FROM t_bench ORDER BY qty");
  const std::vector<std::string> picks = Picks(rows);
  std::vector<Variant> key(1);
  for (const std::string& code : picks) {
    key[0] = Variant::FromString(code);
    rs->FindFirst("code = ?", key);
  }
  size_t k = 0;
  for (auto _ : state) {
    key[0] = Variant::FromString(picks[k++ % kPicks]);
    if (!rs->FindFirst("code = ?", key)) state.SkipWithError("not found");
  }
}
BENCHMARK(BM_FindFirst)->Arg(1000)->Arg(100000)->Repetitions(3);

void BM_Seek(benchmark::State& state) {
  long rows = state.range(0);
  Database db(FilledDatabase(rows));
  auto rs = db.OpenRecordset("t_bench", RecordsetType::Table);
  rs->SetIndex("ix_bench_code");
  const std::vector<std::string> picks = Picks(rows);
  for (const std::string& code : picks) rs->Seek("=", {Variant::FromString(code)});
  size_t k = 0;
  for (auto _ : state) {
    if (!rs->Seek("=", {Variant::FromString(picks[k++ % kPicks])})) state.SkipWithError("not found");
  }
}
BENCHMARK(BM_Seek)->Arg(1000)->Arg(100000)->Repetitions(3);

void BM_RawSelect(benchmark::State& state) {
  long rows = state.range(0);
  sqlite3* db = nullptr;
  sqlite3_open_v2(FilledDatabase(rows).c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db, "SELECT * FROM t_bench WHERE code = ?1", -1, &stmt, nullptr);
  const std::vector<std::string> picks = Picks(rows);
  for (const std::string& code : picks) {
    sqlite3_bind_text(stmt, 1, code.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_step(stmt);
    sqlite3_reset(stmt);
  }
  size_t k = 0;
  for (auto _ : state) {
    const std::string& code = picks[k++ % kPicks];
    sqlite3_bind_text(stmt, 1, code.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(stmt) != SQLITE_ROW) state.SkipWithError("not found");
    benchmark::DoNotOptimize(sqlite3_column_int64(stmt, 0));
    sqlite3_reset(stmt);
  }
  sqlite3_finalize(stmt);
  sqlite3_close(db);
}
BENCHMARK(BM_RawSelect)->Arg(1000)->Arg(100000)->Repetitions(3);

// ---- Walks: every row visited and its qty read --------------------------------

// A walk's arguments: rows, and 1 when it runs inside a client transaction.
void WalkArgs(benchmark::internal::Benchmark* b) {
  for (long rows : {1000L, 100000L})
    for (long trans : {0L, 1L}) b->Args({rows, trans});
  b->Unit(benchmark::kMillisecond)->Repetitions(3);
}

void WalkSet(benchmark::State& state, RecordsetType type) {
  long rows = state.range(0);
  bool trans = state.range(1) != 0;
  Database db(FilledDatabase(rows));
  for (auto _ : state) {
    if (trans) db.BeginTrans();
    auto rs = db.OpenRecordset("SELECT * FROM t_bench", type);
    const int qty = rs->FieldIndex("qty");
    long sum = 0, seen = 0;
    for (; !rs->IsEOF(); rs->MoveNext()) {
      sum += rs->GetField(qty).Get()->lVal;
      ++seen;
    }
    rs->Close();
    if (trans) db.CommitTrans();
    if (seen != rows) state.SkipWithError("short walk");
    benchmark::DoNotOptimize(sum);
  }
}

void BM_WalkDynaset(benchmark::State& state) { WalkSet(state, RecordsetType::Dynaset); }
void BM_WalkSnapshot(benchmark::State& state) { WalkSet(state, RecordsetType::Snapshot); }
void BM_WalkForwardOnly(benchmark::State& state) { WalkSet(state, RecordsetType::ForwardOnly); }

void BM_WalkRaw(benchmark::State& state) {
  long rows = state.range(0);
  bool trans = state.range(1) != 0;
  sqlite3* db = nullptr;
  sqlite3_open_v2(FilledDatabase(rows).c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
  // Prepared once, as a program written for speed would keep it.
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db, "SELECT * FROM t_bench", -1, &stmt, nullptr);
  for (auto _ : state) {
    if (trans) sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    long sum = 0, seen = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      sum += sqlite3_column_int(stmt, 3);
      ++seen;
    }
    sqlite3_reset(stmt);
    if (trans) sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    if (seen != rows) state.SkipWithError("short walk");
    benchmark::DoNotOptimize(sum);
  }
  sqlite3_finalize(stmt);
  sqlite3_close(db);
}

BENCHMARK(BM_WalkRaw)->Apply(WalkArgs);
BENCHMARK(BM_WalkDynaset)->Apply(WalkArgs);
BENCHMARK(BM_WalkSnapshot)->Apply(WalkArgs);
BENCHMARK(BM_WalkForwardOnly)->Apply(WalkArgs);

// ---- Opening a set and finding one row by an indexed key ----------------------

void OpenAndFind(benchmark::State& state, RecordsetType type) {
  long rows = state.range(0);
  Database db(FilledDatabase(rows));
  Keys keys(rows);
  std::vector<Variant> key(1);
  for (auto _ : state) {
    key[0] = Variant::FromString(keys.Next());
    auto rs = db.OpenRecordset("SELECT * FROM t_bench ORDER BY qty", type);
    if (type == RecordsetType::ForwardOnly) {
      // A forward-only set cannot find: opening it and reading its first row.
      benchmark::DoNotOptimize(rs->GetField(0));
    } else if (!rs->FindFirst("code = ?", key)) {
      state.SkipWithError("not found");
    }
  }
}

void BM_OpenFindDynaset(benchmark::State& state) { OpenAndFind(state, RecordsetType::Dynaset); }
void BM_OpenFindSnapshot(benchmark::State& state) { OpenAndFind(state, RecordsetType::Snapshot); }
void BM_OpenFirstForwardOnly(benchmark::State& state) { OpenAndFind(state, RecordsetType::ForwardOnly); }
BENCHMARK(BM_OpenFindDynaset)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond)->Repetitions(3);
BENCHMARK(BM_OpenFindSnapshot)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond)->Repetitions(3);
BENCHMARK(BM_OpenFirstForwardOnly)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond)->Repetitions(3);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  SummaryReporter reporter(SummaryReporter::Clock::kCpu);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto& t = reporter.times;
  std::printf("\nRatios (CPU time, fastest of the repetitions):\n");
  PrintRatio(t, "AddNew/Update / raw insert, 100,000 rows", "BM_AddNewUpdate/iterations:3/repeats:3",
             "BM_RawInsert/iterations:3/repeats:3", "aim: at most 3x");
  PrintRatio(t, "FindFirst 100,000 rows / 1,000 rows", "BM_FindFirst/100000/repeats:3", "BM_FindFirst/1000/repeats:3",
             "aim: at most 3x");
  PrintRatio(t, "Seek 100,000 rows / 1,000 rows", "BM_Seek/100000/repeats:3", "BM_Seek/1000/repeats:3", "aim: at most 3x");
  PrintRatio(t, "FindFirst / raw select, 100,000 rows", "BM_FindFirst/100000/repeats:3", "BM_RawSelect/100000/repeats:3",
             "for information");
  PrintRatio(t, "Seek / raw select, 100,000 rows", "BM_Seek/100000/repeats:3", "BM_RawSelect/100000/repeats:3", "for information");
  for (const char* rows : {"1000", "100000"}) {
    for (const char* trans : {"0", "1"}) {
      std::string args = std::string("/") + rows + "/" + trans + "/repeats:3";
      std::string where = std::string(rows) + " rows" + (trans[0] == '1' ? ", in a transaction" : "");
      std::string raw = "BM_WalkRaw" + args;
      PrintRatio(t, "walk dynaset / raw step, " + where, "BM_WalkDynaset" + args, raw, "aim: at most 3x");
      PrintRatio(t, "walk snapshot / raw step, " + where, "BM_WalkSnapshot" + args, raw, "aim: at most 2x");
      PrintRatio(t, "walk forward-only / raw step, " + where, "BM_WalkForwardOnly" + args, raw,
                 "aim: at most 2x");
    }
  }
  PrintRatio(t, "open + FindFirst, dynaset, 100,000 rows / 1,000 rows", "BM_OpenFindDynaset/100000/repeats:3",
             "BM_OpenFindDynaset/1000/repeats:3", "aim: at most 3x");
  PrintRatio(t, "open + FindFirst, snapshot, 100,000 rows / 1,000 rows", "BM_OpenFindSnapshot/100000/repeats:3",
             "BM_OpenFindSnapshot/1000/repeats:3", "for information: a snapshot copies its rows at open");
  PrintRatio(t, "open + first row, forward-only, 100,000 rows / 1,000 rows",
             "BM_OpenFirstForwardOnly/100000/repeats:3", "BM_OpenFirstForwardOnly/1000/repeats:3",
             "for information: no finds on a forward-only set");
  benchmark::Shutdown();
  return 0;
}
