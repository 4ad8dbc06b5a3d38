// An open Jet database: one SQLite file, one connection of its own in WAL mode
// with a busy time-out and a page cache of up to 64 MB, the Jet functions
// registered on it. It executes action SQL written in Jet's dialect
// (translated, prepared once and cached), opens record sets (recordset.h)
// and runs transactions: the outer level is a transaction, nested levels
// are savepoints (their statements prepared once too).
//
//   zov::dao::Database db("/data/station.db");
//   db.BeginTrans();
//   db.Execute("UPDATE t_settings SET data = '1' WHERE key_setting = 'UpdateTotalAssets'");
//   auto rs = db.OpenRecordset("SELECT * FROM t_sequence", zov::dao::RecordsetType::Dynaset);
//   db.CommitTrans();
//
// Failures throw DaoException with a Jet error number and, where SQLite gave
// one, SQLite's text. A Database is used by one thread at a time.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/com/ptr.h"
#include "platform/dao/dao_error.h"
#include "platform/dao/values.h"

struct sqlite3;

namespace zov::dao {

class BlockPool;
class Recordset;
struct RecordsetPlan;
class Statement;
class StatementCache;
struct TableInfo;

// DAO's record-set types, with DAO's values.
enum class RecordsetType {
  Table = 1,        // a base table in the order of its current index; Seek
  Dynaset = 2,      // rows of a table or query, updatable when each row has base rows
  Snapshot = 4,     // a read-only copy of the rows taken at open
  ForwardOnly = 8,  // a snapshot read once, front to back
};

// OpenRecordset options (DAO's values).
enum RecordsetOption : int {
  kReadOnly = 4,       // a dynaset or table that refuses edits (3027)
  kForwardOnly = 256,  // with Snapshot: the same as RecordsetType::ForwardOnly
};

struct OpenOptions {
  bool exclusive = false;    // no other connection may use the file while this one is open
  bool readOnly = false;     // edits and action SQL fail with 3027
  int busyTimeoutMs = 5000;  // how long a lock held by another connection is waited for
};

class Database {
 public:
  // Opens the database file at path. Throws DaoException: 3024 when there is
  // no such file, 3051 when it cannot be opened (permissions), 3343 when it is
  // not a database, 3045 when another connection holds it exclusively (or,
  // for an exclusive open, uses it).
  explicit Database(const std::string& path, const OpenOptions& options = {});
  ~Database();  // closes, as Close
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // Closes the record sets opened on this database (their later use throws
  // 3420), rolls back an open transaction and closes the connection.
  // Closing twice does nothing.
  void Close();
  bool IsOpen() const { return db_ != nullptr; }
  const std::string& Name() const { return path_; }
  bool Updatable() const { return !options_.readOnly; }

  // Runs one action statement in Jet's dialect (translated); params bind its
  // "?" placeholders in order. Returns the rows affected, also kept as
  // RecordsAffected. A statement that returns rows throws 3065.
  long Execute(std::string_view jetSql, std::span<const Variant> params = {});
  // The same with values as SQLite stores them (values.h; text as UTF-8,
  // kept alive by the caller until the call returns): for writers that hold
  // plain C++ values and would otherwise make a VARIANT of each.
  long Execute(std::string_view jetSql, std::span<const StoredValue> params);
  long RecordsAffected() const { return recordsAffected_; }

  // Opens a record set on a table name or on SELECT text in Jet's dialect
  // (translated); params bind its "?" placeholders. Throws 3078 for an
  // unknown table, 3219 for a table-type set on SQL text or a view.
  std::unique_ptr<Recordset> OpenRecordset(std::string_view source, RecordsetType type = RecordsetType::Dynaset,
                                           int options = 0, std::span<const Variant> params = {});

  // Transactions nest: the first BeginTrans begins a transaction (taking the
  // write lock at once), each further one a savepoint. CommitTrans and
  // Rollback end the innermost level; Rollback of a nested level undoes only
  // that level. Without a level they throw 3034.
  void BeginTrans();
  void CommitTrans();
  void Rollback();
  int TransactionDepth() const { return depth_; }

  // A base table or view of that name exists (without regard to case).
  bool HasTable(std::string_view name);

  // The connection, for the translator's functions and for tests.
  sqlite3* Handle() const { return db_; }

 private:
  friend class Recordset;

  // What changed since a find's matches were computed.
  struct ChangeStamp {
    int64_t changes = 0;
    unsigned dataVersion = 0;
    uint64_t rollbacks = 0;
    bool operator==(const ChangeStamp&) const = default;
  };

  // The statements of a nested level: its savepoint, release and rollback.
  struct LevelSql {
    std::string begin, release, rollback;
  };
  void CheckOpen() const;
  void RunControl(const std::string& sql);
  const LevelSql& Level(int depth);
  void SyncDepth();
  void RunAction(Statement& stmt);
  // The prepared statement of an action in Jet's dialect with that many
  // parameters (the translation kept per text); *schema: it changes the
  // schema (CREATE, ALTER, DROP).
  Statement PrepareAction(std::string_view jetSql, size_t params, bool* schema);
  // After an action ran: the schema's caches dropped when it changed it,
  // the depth checked; the rows affected.
  long EndAction(bool schema);
  Statement Prepare(const std::string& sql);
  // The description of a base table (cached), or null when there is none.
  std::shared_ptr<const TableInfo> Table(std::string_view name);
  // The next counter of the table: above every row and every number still
  // reserved by an AddNew on this connection. Reserved until Release.
  int64_t ReserveCounter(const TableInfo& table);
  void ReleaseCounter(const TableInfo& table, int64_t value);
  // The DEFAULT values of the table's columns (VT_EMPTY where none).
  std::vector<Variant> DefaultValues(const TableInfo& table);
  ChangeStamp Stamp() const;
  // PRAGMA schema_version: it changes with every change of the schema.
  long long SchemaVersion();
  // What opening a record set on a source worked out, kept for the next set
  // on the same source (key) while the schema version stays the same.
  const RecordsetPlan* FindPlan(const std::string& key, long long schemaVersion);
  void KeepPlan(std::string key, long long schemaVersion, std::shared_ptr<const RecordsetPlan> plan);
  void Register(Recordset* rs);
  void Unregister(Recordset* rs);

  // What record sets check before serving rows they copied earlier. Changes
  // made on this connection are counted per table as SQLite reports them
  // (its update hook); changes the hook does not see (a DELETE without WHERE
  // empties a table at once) show as UnhookedChanges; rolled-back work
  // counts in Rollbacks, since undone changes are not reported. Changes other
  // connections commit are seen through DataVersion.
  const uint64_t* TableChanges(const std::string& table);
  uint64_t UnhookedChanges() const;
  uint64_t Rollbacks() const { return rollbacks_; }
  void NoteRollback() { ++rollbacks_; }
  // Counts the ends of transactions (commits and rollbacks, also of single
  // statements outside a transaction).
  uint64_t TransactionEnds() const { return transactionEnds_; }
  bool InTransaction() const;
  // PRAGMA data_version: it changes when another connection commits.
  long long DataVersion();
  // Memory blocks record sets copy rows into, kept for the next set.
  BlockPool* Pool() const { return pool_.get(); }
  static void OnRowChange(void* self, int op, const char* database, const char* table, long long rowid);
  static int OnCommit(void* self);
  static void OnRollback(void* self);

  std::string path_;
  OpenOptions options_;
  sqlite3* db_ = nullptr;
  std::unique_ptr<StatementCache> cache_;
  std::unique_ptr<BlockPool> pool_;
  std::map<std::string, std::shared_ptr<const TableInfo>> tables_;  // by lower-case name; null: none
  std::map<std::string, std::set<int64_t>> reserved_;          // counters handed out by AddNew
  std::unordered_map<std::string, std::shared_ptr<const RecordsetPlan>> plans_;  // by source, type and options
  long long plansSchema_ = -1;                                 // the schema version the plans were made on
  std::vector<Recordset*> recordsets_;                         // open, not owned
  int depth_ = 0;
  std::vector<LevelSql> levelSql_;  // by depth
  uint64_t rollbacks_ = 0;
  uint64_t transactionEnds_ = 0;
  std::map<std::string, uint64_t, std::less<>> tableChanges_;  // by the table's name as SQLite spells it
  uint64_t hookedChanges_ = 0;
  long recordsAffected_ = 0;
  // Translated action texts by their Jet text, with their parameter count
  // and whether they change the schema (bounded; the translation does not
  // depend on the file).
  struct ActionSql {
    std::string sql;
    int parameters = 0;
    bool schema = false;
  };
  struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
  };
  std::unordered_map<std::string, ActionSql, TextHash, std::equal_to<>> actions_;
};

// DAO's OpenDatabase: a new open database (see Database's constructor).
std::unique_ptr<Database> OpenDatabase(const std::string& path, const OpenOptions& options = {});

}  // namespace zov::dao
