// Database: the connection, action SQL, transactions, and the per-connection
// services record sets rely on (statement cache, table descriptions, counter
// reservations).
#include "platform/dao/database.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>

#include "platform/dao/error_map.h"
#include "platform/dao/jet_sql.h"
#include "platform/dao/parameters.h"
#include "platform/dao/recordset.h"
#include "platform/dao/row_store.h"
#include "platform/dao/sql_shape.h"
#include "platform/dao/statement.h"
#include "platform/dao/table_info.h"
#include "platform/dao/values.h"

namespace zov::dao {
namespace {

// Memory a connection keeps for the row copies of its next record sets.
constexpr size_t kPoolBytes = size_t{16} << 20;

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The failure of an SQLite call made while opening: "busy" means another
// connection holds the file.
[[noreturn]] void ThrowOpenFailure(sqlite3* db, int rc) {
  std::string message = sqlite3_errmsg(db);
  LONG jet = JetErrorFromSqlite(rc, message);
  if ((rc & 0xFF) == SQLITE_BUSY || (rc & 0xFF) == SQLITE_LOCKED) jet = kJetCannotOpenExclusive;
  throw DaoException(jet, message);
}

void ExecOnOpen(sqlite3* db, const char* sql) {
  int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) ThrowOpenFailure(db, sqlite3_extended_errcode(db));
}

}  // namespace

Database::Database(const std::string& path, const OpenOptions& options) : path_(path), options_(options) {
  struct stat st{};
  bool exists = ::stat(path.c_str(), &st) == 0;
  if (!exists) ThrowJet(kJetCannotOpen, "Could not find file '" + path + "'.");
  if (S_ISDIR(st.st_mode)) ThrowJet(kJetCannotOpen, "'" + path + "' is a folder, not a database file.");
  // SQLite takes an empty file for an empty database; Jet never wrote one.
  if (S_ISREG(st.st_mode) && st.st_size == 0) ThrowJet(kJetNotADatabase, "file is not a database");

  // A Database is used by one thread at a time, so SQLite need not lock the
  // connection around every call (a walk makes several per row).
  int flags = (options.readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_NOMUTEX;
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
  std::unique_ptr<sqlite3, int (*)(sqlite3*)> owner(db, sqlite3_close_v2);
  if (rc != SQLITE_OK) {
    std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    LONG jet = (rc & 0xFF) == SQLITE_CANTOPEN ? kJetFileNoPermission : JetErrorFromSqlite(rc, message);
    throw DaoException(jet, message);
  }
  sqlite3_extended_result_codes(db, 1);
  sqlite3_busy_timeout(db, options.busyTimeoutMs);
  // Double-quoted text is a name, never a literal: the translator turns Jet's
  // "text" into 'text', and a name that is not a column must fail.
  sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
  sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
  if (options.exclusive) ExecOnOpen(db, "PRAGMA locking_mode = EXCLUSIVE");
  // Reading the catalogue proves the file is a database (and not locked).
  ExecOnOpen(db, "SELECT count(*) FROM sqlite_schema");
  // A file the process may not write is opened read-only by SQLite; it keeps
  // its journal mode.
  if (!options.readOnly && sqlite3_db_readonly(db, "main") == 0) ExecOnOpen(db, "PRAGMA journal_mode = WAL");
  ExecOnOpen(db, "PRAGMA foreign_keys = ON");
  ExecOnOpen(db, "PRAGMA temp_store = MEMORY");
  // Item lists and their indexes are looked up row by row at random, while
  // a long transaction keeps the pages it wrote: more pages are kept than
  // SQLite's 2 MB (memory taken only as pages are read).
  ExecOnOpen(db, "PRAGMA cache_size = -65536");
  if (options.exclusive) ExecOnOpen(db, options.readOnly ? "BEGIN; SELECT count(*) FROM sqlite_schema; COMMIT"
                                                         : "BEGIN EXCLUSIVE; COMMIT");
  RegisterJetFunctions(db);
  sqlite3_update_hook(db, &OnRowChange, this);
  sqlite3_commit_hook(db, &OnCommit, this);
  sqlite3_rollback_hook(db, &OnRollback, this);
  cache_ = std::make_unique<StatementCache>(db);
  pool_ = std::make_unique<BlockPool>(kPoolBytes);
  db_ = owner.release();
}

Database::~Database() {
  try {
    Close();
  } catch (...) {
    // A destructor must not throw; the connection is closed regardless.
  }
}

void Database::Close() {
  if (!db_) return;
  std::vector<Recordset*> open = recordsets_;
  for (Recordset* rs : open) rs->Close();
  if (depth_ > 0 && !sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  depth_ = 0;
  cache_.reset();
  pool_.reset();
  tables_.clear();
  plans_.clear();
  reserved_.clear();
  sqlite3_close_v2(db_);
  db_ = nullptr;
}

void Database::CheckOpen() const {
  if (!db_) ThrowJet(kJetObjectClosed);
}

Statement Database::Prepare(const std::string& sql) { return cache_->Acquire(sql); }

long Database::Execute(std::string_view jetSql, std::span<const Variant> params) {
  bool schema = false;
  Statement stmt = PrepareAction(jetSql, params.size(), &schema);
  for (size_t i = 0; i < params.size(); ++i) BindVariant(stmt.get(), static_cast<int>(i + 1), *params[i].Get());
  RunAction(stmt);
  stmt.Release();
  return EndAction(schema);
}

long Database::Execute(std::string_view jetSql, std::span<const StoredValue> params) {
  bool schema = false;
  Statement stmt = PrepareAction(jetSql, params.size(), &schema);
  for (size_t i = 0; i < params.size(); ++i) BindStored(stmt.get(), static_cast<int>(i + 1), params[i]);
  RunAction(stmt);
  stmt.Release();
  return EndAction(schema);
}

Statement Database::PrepareAction(std::string_view jetSql, size_t params, bool* schema) {
  CheckOpen();
  if (options_.readOnly) ThrowJet(kJetNotUpdatable);
  // The translation depends on the text alone (and on whether it has
  // placeholders, which the count tells).
  constexpr size_t kKeptActions = 256;
  const bool placeholders = params != 0;
  auto it = placeholders ? actions_.find(jetSql) : actions_.end();
  if (it == actions_.end()) {
    const TranslatedText text = TranslateStatement(jetSql, placeholders);
    const std::string verb = FirstKeyword(text.sql);
    ActionSql action{text.sql, text.parameters, verb == "CREATE" || verb == "ALTER" || verb == "DROP"};
    if (!placeholders) {
      if (action.parameters != 0)
        ThrowJet(kJetTooFewParameters, "Too few parameters. Expected " + std::to_string(action.parameters) + ".");
      *schema = action.schema;
      Statement stmt = Prepare(action.sql);
      if (sqlite3_column_count(stmt.get()) > 0) ThrowJet(kJetSelectInExecute);
      return stmt;
    }
    if (actions_.size() >= kKeptActions) actions_.clear();
    it = actions_.emplace(std::string(jetSql), std::move(action)).first;
  }
  const ActionSql& action = it->second;
  if (static_cast<size_t>(action.parameters) != params)
    ThrowJet(kJetTooFewParameters, "Too few parameters. Expected " + std::to_string(action.parameters) + ".");
  *schema = action.schema;
  Statement stmt = Prepare(action.sql);
  if (sqlite3_column_count(stmt.get()) > 0) ThrowJet(kJetSelectInExecute);
  return stmt;
}

long Database::EndAction(bool schema) {
  if (schema) {
    tables_.clear();
    plans_.clear();
  }
  SyncDepth();
  return recordsAffected_;
}

void Database::RunAction(Statement& stmt) {
  while (stmt.Step()) {
  }
  recordsAffected_ = static_cast<long>(sqlite3_changes64(db_));
}

std::unique_ptr<Recordset> Database::OpenRecordset(std::string_view source, RecordsetType type, int options,
                                                   std::span<const Variant> params) {
  CheckOpen();
  return std::make_unique<Recordset>(Recordset::Key(), this, source, type, options, params);
}

void Database::SyncDepth() {
  // SQLite ends a transaction itself after some failures (a full disk, a
  // busy commit); the levels we counted are gone then.
  if (depth_ > 0 && sqlite3_get_autocommit(db_)) depth_ = 0;
}

void Database::OnRowChange(void* self, int, const char*, const char* table, long long) {
  auto* db = static_cast<Database*>(self);
  ++db->hookedChanges_;
  auto it = db->tableChanges_.find(std::string_view(table));
  if (it == db->tableChanges_.end()) it = db->tableChanges_.emplace(table, 0).first;
  ++it->second;
}

int Database::OnCommit(void* self) {
  ++static_cast<Database*>(self)->transactionEnds_;
  return 0;  // let the commit go ahead
}

void Database::OnRollback(void* self) {
  auto* db = static_cast<Database*>(self);
  ++db->transactionEnds_;
  ++db->rollbacks_;
}

const uint64_t* Database::TableChanges(const std::string& table) {
  auto it = tableChanges_.find(table);
  if (it == tableChanges_.end()) it = tableChanges_.emplace(table, 0).first;
  return &it->second;
}

uint64_t Database::UnhookedChanges() const {
  return static_cast<uint64_t>(sqlite3_total_changes64(db_)) - hookedChanges_;
}

bool Database::InTransaction() const { return db_ && !sqlite3_get_autocommit(db_); }

long long Database::DataVersion() {
  Statement stmt = Prepare("PRAGMA data_version");
  return stmt.Step() ? sqlite3_column_int64(stmt.get(), 0) : 0;
}

void Database::RunControl(const std::string& sql) {
  // Transaction statements are prepared once, like any other statement.
  Statement stmt = Prepare(sql);
  stmt.Step();
}

const Database::LevelSql& Database::Level(int depth) {
  while (levelSql_.size() <= static_cast<size_t>(depth)) {
    const std::string name = "zov_level_" + std::to_string(levelSql_.size());
    levelSql_.push_back({"SAVEPOINT " + name, "RELEASE " + name, "ROLLBACK TO " + name});
  }
  return levelSql_[static_cast<size_t>(depth)];
}

void Database::BeginTrans() {
  CheckOpen();
  SyncDepth();
  if (depth_ == 0) {
    // IMMEDIATE takes the write lock now, so two writers wait for each other
    // at the start instead of failing half-way.
    static const std::string kBegin = "BEGIN", kBeginImmediate = "BEGIN IMMEDIATE";
    RunControl(options_.readOnly ? kBegin : kBeginImmediate);
  } else {
    RunControl(Level(depth_ + 1).begin);
  }
  ++depth_;
}

void Database::CommitTrans() {
  CheckOpen();
  SyncDepth();
  if (depth_ == 0) ThrowJet(kJetNoTransaction);
  if (depth_ == 1) {
    static const std::string kCommit = "COMMIT";
    RunControl(kCommit);
  } else {
    RunControl(Level(depth_).release);
  }
  --depth_;
}

void Database::Rollback() {
  CheckOpen();
  SyncDepth();
  if (depth_ == 0) ThrowJet(kJetNoTransaction);
  if (depth_ == 1) {
    static const std::string kRollback = "ROLLBACK";
    RunControl(kRollback);
  } else {
    const LevelSql& level = Level(depth_);
    RunControl(level.rollback);
    RunControl(level.release);
  }
  --depth_;
  ++rollbacks_;
}

bool Database::HasTable(std::string_view name) {
  CheckOpen();
  Statement stmt =
      Prepare("SELECT 1 FROM sqlite_schema WHERE type IN ('table', 'view') AND name = ?1 COLLATE NOCASE");
  sqlite3_bind_text(stmt.get(), 1, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
  return stmt.Step();
}

std::shared_ptr<const TableInfo> Database::Table(std::string_view name) {
  std::string key = Lower(name);
  auto it = tables_.find(key);
  if (it == tables_.end()) it = tables_.emplace(key, LoadTableInfo(db_, name)).first;
  return it->second;
}

int64_t Database::ReserveCounter(const TableInfo& table) {
  // AUTOINCREMENT keeps the highest number ever used in sqlite_sequence, so a
  // number of a deleted last row is not given again, as with Jet's counters.
  Statement stmt = Prepare("SELECT max(coalesce((SELECT max(rowid) FROM " + QuoteIdentifier(table.name) +
                           "), 0), coalesce((SELECT seq FROM sqlite_sequence WHERE name = ?1), 0))");
  sqlite3_bind_text(stmt.get(), 1, table.name.c_str(), -1, SQLITE_STATIC);
  int64_t next = (stmt.Step() ? sqlite3_column_int64(stmt.get(), 0) : 0) + 1;
  std::set<int64_t>& taken = reserved_[Lower(table.name)];
  if (!taken.empty()) next = std::max(next, *taken.rbegin() + 1);
  taken.insert(next);
  return next;
}

void Database::ReleaseCounter(const TableInfo& table, int64_t value) {
  auto it = reserved_.find(Lower(table.name));
  if (it != reserved_.end()) it->second.erase(value);
}

std::vector<Variant> Database::DefaultValues(const TableInfo& table) {
  std::vector<Variant> values(table.columns.size());
  if (!table.hasDefaults) return values;
  std::string sql = "SELECT ";
  std::vector<size_t> which;
  for (size_t i = 0; i < table.columns.size(); ++i) {
    if (table.columns[i].defaultSql.empty()) continue;
    if (!which.empty()) sql += ", ";
    sql += "(" + table.columns[i].defaultSql + ")";
    which.push_back(i);
  }
  Statement stmt = Prepare(sql);
  if (stmt.Step())
    for (size_t k = 0; k < which.size(); ++k)
      values[which[k]] = ReadColumn(stmt.get(), static_cast<int>(k), table.columns[which[k]].type);
  return values;
}

Database::ChangeStamp Database::Stamp() const {
  ChangeStamp stamp;
  stamp.changes = sqlite3_total_changes64(db_);
  sqlite3_file_control(db_, "main", SQLITE_FCNTL_DATA_VERSION, &stamp.dataVersion);
  stamp.rollbacks = rollbacks_;
  return stamp;
}

long long Database::SchemaVersion() {
  static const std::string kSql = "PRAGMA schema_version";
  Statement stmt = Prepare(kSql);
  return stmt.Step() ? sqlite3_column_int64(stmt.get(), 0) : 0;
}

const RecordsetPlan* Database::FindPlan(const std::string& key, long long schemaVersion) {
  if (schemaVersion != plansSchema_) {
    plans_.clear();
    plansSchema_ = schemaVersion;
    return nullptr;
  }
  auto it = plans_.find(key);
  return it == plans_.end() ? nullptr : it->second.get();
}

void Database::KeepPlan(std::string key, long long schemaVersion, std::shared_ptr<const RecordsetPlan> plan) {
  constexpr size_t kPlans = 512;
  if (schemaVersion != plansSchema_) {
    plans_.clear();
    plansSchema_ = schemaVersion;
  }
  if (plans_.size() >= kPlans) plans_.clear();
  plans_[std::move(key)] = std::move(plan);
}

void Database::Register(Recordset* rs) { recordsets_.push_back(rs); }

void Database::Unregister(Recordset* rs) {
  recordsets_.erase(std::remove(recordsets_.begin(), recordsets_.end(), rs), recordsets_.end());
}

std::unique_ptr<Database> OpenDatabase(const std::string& path, const OpenOptions& options) {
  return std::make_unique<Database>(path, options);
}

}  // namespace zov::dao
