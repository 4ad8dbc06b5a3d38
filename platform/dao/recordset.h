// A record set: the rows of a table or a query, with a current row, moves,
// finds, fields read and written by name as VARIANTs, and edits, in DAO's
// vocabulary. Opened by Database::OpenRecordset.
//
//   auto rs = db.OpenRecordset("SELECT * FROM t_sequence WHERE closed = 0");
//   rs->AddNew();
//   LONG seq = rs->GetField("seq_no").Get()->lVal;  // the counter, before Update
//   rs->SetField("name", zov::Variant::FromString("Night"));
//   rs->Update();
//   rs->SetBookmark(rs->LastModified());             // the new row, even outside the filter
//
// How rows are kept:
// - Table and dynaset sets whose rows each come from one row of each base
//   table are identified by the rowids of those base rows, in the order of
//   the statement with the rowids added as the last sort keys (so that every
//   statement over the set orders its rows alike; a set without ORDER BY is
//   in rowid order). Opening prepares the statement and reads nothing: the
//   first row is read when first needed, and a FindFirst before the key list
//   is read goes straight to SQL (the criteria, the set's WHERE and its order,
//   LIMIT 1), so opening and finding cost the same on any size of table.
//   The key list is read when a move needs it, by one statement walked in
//   key order that also copies the rows' values (up to a memory bound; later
//   rows are fetched one by one). A move serves a row from that copy while
//   it is known to be current: nothing on this connection changed the set's
//   tables (counted per table by SQLite's update hook; rows written through
//   the set itself are fetched again), nothing was rolled back, and no other
//   connection committed (within a transaction none can be seen; outside
//   one, PRAGMA data_version is asked when the copy is more than a few
//   milliseconds old). Otherwise the copy is dropped and each row is fetched
//   when moved to, so the set sees changes made since open, and a row deleted
//   meanwhile is skipped. Rows added through the set are kept at its end
//   until Requery, matching its filter or not.
// - Snapshots, and dynasets over grouped, aggregated, DISTINCT or combined
//   queries (which are then read-only, as in Jet), copy their rows at open.
// - Forward-only sets read their statement one row at a time; a field is
//   read from the statement when asked for.
// Copied values are kept as SQLite gives them and made VARIANTs when read.
// RecordCount has Jet's meaning: the rows visited so far (all of them after
// MoveLast), with rows added through the set; a table-type set counts all
// its rows, a forward-only set those read.
// Finds run the criteria in SQL (with the base rows' keys, so indexes serve
// them) and move to the first matching row of the set after the current one;
// only sets without base rows test their copied rows one at a time. A
// FindFirst by SQL first asks for any two matching rows without the set's
// order (no sort) and orders only when two match. Within a transaction, a
// find's answer (and a row already read) serves again while the same values
// are asked for and the set's tables did not change; Edit then starts from
// the row so read. After Update the row is read again only when needed.
// What opening a source works out (translation, shape, fields) is kept by
// the connection for the next set on the same source while the schema
// version stays the same. Every such copy, kept answer and shortcut is
// taken only while FastPaths() is on (fast_paths.h); tests switch them off
// to show that the plain paths answer alike.
//
// Edits go to the base table of each column, also through joins and aliases
// (SQLite's column-origin metadata). Errors are DaoExceptions with Jet's
// numbers: 3021 no current record, 3020 Update without AddNew/Edit, 3027 set
// not updatable, 3164 column not updatable (counter, expression), 3163 text
// too long for its column, 3464 value of the wrong type, 3265 unknown field,
// 3167 row deleted, 3159 bad bookmark, 3251 not possible on this type of set,
// 3420 set or database closed; the engine's errors (3022 duplicate key, 3314
// required field...) carry SQLite's text.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/com/ptr.h"
#include "platform/dao/column_type.h"
#include "platform/dao/database.h"
#include "platform/dao/row_store.h"
#include "platform/dao/statement.h"

namespace zov::dao {

struct IndexDef;

// A saved position; valid for the record set that gave it (and after its
// Requery, for the same row).
class Bookmark {
 public:
  Bookmark() = default;
  bool IsValid() const { return !key_.empty(); }
  bool operator==(const Bookmark&) const = default;

 private:
  friend class Recordset;
  explicit Bookmark(std::vector<int64_t> key) : key_(std::move(key)) {}
  std::vector<int64_t> key_;  // the base rows' rowids, or {ordinal} for copied rows
};

// DAO's EditMode values.
enum class EditMode { None = 0, InProgress = 1, Add = 2 };

struct FieldInfo {
  std::string name;         // the column's name in the statement (its alias when it has one)
  std::string sourceTable;  // base table, empty for a computed column
  std::string sourceField;  // base column, empty for a computed column
  VARTYPE type = VT_EMPTY;  // Jet type's VARIANT type; VT_EMPTY: each value has its own
  int size = 0;             // width of a text column in characters; 0 = none
  bool autoNumber = false;  // the table's counter
  bool required = false;    // NOT NULL
  bool updatable = false;   // can be written through this record set
};

class Recordset {
 public:
  // Only Database::OpenRecordset makes record sets.
  class Key {
    friend class Database;
    Key() = default;
  };
  Recordset(Key, Database* db, std::string_view source, RecordsetType type, int options,
            std::span<const Variant> params);
  ~Recordset();
  Recordset(const Recordset&) = delete;
  Recordset& operator=(const Recordset&) = delete;

  // Closes the set (a pending AddNew or Edit is dropped). Later calls throw
  // 3420; closing twice does nothing.
  void Close();
  bool IsOpen() const { return db_ != nullptr; }
  RecordsetType Type() const { return type_; }
  bool Updatable() const { return updatable_; }
  EditMode GetEditMode() const { return editMode_; }

  // ---- Position ----------------------------------------------------------
  // BOF: before the first row; EOF: after the last. Both true when empty.
  bool IsBOF() const;
  bool IsEOF() const;
  // Each move drops a pending AddNew or Edit. MoveFirst and MoveLast throw
  // 3021 on an empty set; MoveNext at EOF and MovePrevious at BOF throw 3021.
  // Forward-only sets only move forward (3251).
  void MoveFirst();
  void MoveLast();
  void MoveNext();
  void MovePrevious();
  // rows forward (negative: back) from the current row, stopping at BOF/EOF.
  // Move(0) reads the current row again from the file.
  void Move(long rows);
  // Jet's count: the rows visited so far (without those deleted through the
  // set), all of them once MoveLast was done, and the rows added through the
  // set; a table-type set counts all its rows, a forward-only set the rows
  // read so far.
  long RecordCount();

  // ---- Finds -------------------------------------------------------------
  // Criteria are a Jet expression (translated), such as "key_setting = 'x'";
  // params bind its "?" placeholders in order. FindFirst looks from the
  // first row, FindNext after the current one, FindPrevious before it and
  // FindLast from the end. Found: that row is current and true is returned.
  // Not found: NoMatch is true and the current row stays. 3251 on a
  // forward-only set.
  bool FindFirst(std::string_view criteria, std::span<const Variant> params = {});
  bool FindLast(std::string_view criteria, std::span<const Variant> params = {});
  bool FindNext(std::string_view criteria, std::span<const Variant> params = {});
  bool FindPrevious(std::string_view criteria, std::span<const Variant> params = {});
  bool NoMatch() const { return noMatch_; }

  // ---- Table-type sets ---------------------------------------------------
  // Orders the set by an index of the table ("PrimaryKey" or an index name,
  // without regard to case; 3015 for none) and moves to its first row.
  void SetIndex(std::string_view name);
  const std::string& Index() const { return indexName_; }
  // Finds by the current index's leading columns: comparison "=", ">=", ">",
  // "<=" or "<"; "<" and "<=" give the last row in index order that
  // satisfies it, the others the first. Found: that row is current, true.
  // Not found: NoMatch is true, the current row stays. 3019 without an
  // index; 3251 on other types; 3001 for a bad comparison or key count.
  bool Seek(std::string_view comparison, std::span<const Variant> key);
  bool Seek(std::string_view comparison, std::initializer_list<Variant> key);

  // ---- Fields ------------------------------------------------------------
  int FieldCount() const { return static_cast<int>(fields_.size()); }
  const FieldInfo& Field(int index) const;  // 3265 out of range
  // Position of a field by its name or alias, or by "table.column" of its
  // base column (without regard to case); -1 when none.
  int FieldIndex(std::string_view name) const;
  bool HasField(std::string_view name) const { return FieldIndex(name) >= 0; }
  // The field's value in the current row, or in the row being added or
  // edited. 3265 for an unknown name, 3021 without a current row, 3167 when
  // the row was deleted.
  Variant GetField(std::string_view name) const;
  Variant GetField(int index) const;
  // Writes the field of the row being added or edited, coerced to its type.
  // 3027 set not updatable, 3020 without AddNew or Edit, 3164 counter or
  // computed column, 3464 wrong type, 3349 overflow, 3163 too long.
  void SetField(std::string_view name, const VARIANT& value);
  void SetField(std::string_view name, const Variant& value) { SetField(name, *value.Get()); }
  void SetField(int index, const VARIANT& value);

  // ---- Edits -------------------------------------------------------------
  // AddNew starts a new row: defaults filled in, the counter assigned (and
  // readable) at once. The current row does not change; after Update the new
  // row is LastModified and stays in the set.
  void AddNew();
  // Edit starts editing the current row (3021 / 3167 when there is none).
  void Edit();
  // Writes the row being added or edited (only the fields set). On failure
  // the edit stays pending, to be corrected or cancelled.
  void Update();
  void CancelUpdate();
  // Deletes the current row; it stays current (reading it throws 3167) until
  // a move. Not possible on a set over a join (3251).
  void Delete();

  // ---- Bookmarks and the rest ---------------------------------------------
  Bookmark GetBookmark() const;           // 3021 without a current row
  void SetBookmark(const Bookmark& mark);  // 3159 not a row of this set, 3167 deleted
  // The bookmark of the last row added or edited through the set; not
  // IsValid() before the first.
  Bookmark LastModified() const { return lastModified_; }
  // Runs the query again: rows added or changed since are seen, rows added
  // through the set are placed by the query; the first row becomes current.
  void Requery();
  // Requery with new values for the "?" placeholders the set was opened
  // with (as many as then; 3061 otherwise): the same set re-pointed, so that
  // a set read again and again for other keys is opened once.
  void Requery(std::span<const Variant> params);

 private:
  enum class At { BOF, Row, EOF_ };
  enum class FindKind { First, Last, Next, Previous };

  struct BaseRef {
    std::shared_ptr<const TableInfo> table;
    std::string qualifier;
  };
  struct Column {
    int ref = -1;      // base table (key slot), -1 when the column has none
    int baseColumn = -1;  // position in that table's columns
  };
  // What the copied values of a keyed set were read against.
  struct CopyStamp {
    std::vector<uint64_t> tables;  // the base tables' change counts
    uint64_t unhooked = 0;
    uint64_t rollbacks = 0;
    long long dataVersion = 0;
    long long checkedAt = 0;  // milliseconds, coarse monotonic clock
    bool checkedInTransaction = false;
    uint64_t transactionEnds = 0;
  };

  // What the set's base tables looked like at some moment within a
  // transaction: while none of them changed and the transaction goes on,
  // what was read then is still what the file holds.
  struct TableStamp {
    bool taken = false;  // made within a transaction
    std::vector<uint64_t> tables;
    uint64_t unhooked = 0;
    uint64_t rollbacks = 0;
    uint64_t transactionEnds = 0;
  };
  // A find's answer kept for its values: the row found, or none.
  struct FoundRow {
    std::vector<Variant> params;
    bool match = false;
    std::vector<int64_t> key;
    std::vector<Variant> row;
    TableStamp stamp;
  };
  // A find's statements: any matching row (LIMIT 2, unordered) and the
  // first in the set's order; with the answers of recent values.
  struct FindSql {
    std::string probe, ordered;
    std::string condition;       // the criteria as translated
    std::string probeWithAdded;  // the probe over the set's rows and those added through it (made when needed)
    int parameters = 0;
    std::vector<FoundRow> found;
    size_t nextFound = 0;  // the answer replaced next
  };
  // The matches of a find over the set's rows (positions in the key list).
  struct FindCache {
    std::string sql;
    std::vector<Variant> params;
    Database::ChangeStamp stamp;
    TableStamp tables;  // empty outside a transaction
    uint64_t keysVersion = 0;
    std::vector<size_t> positions;
  };

  // ---- Opening, fields, bookmarks (recordset.cpp) ----
  void CheckOpen() const {
    if (!db_ || !db_->IsOpen()) ThrowClosed();
    AssertRowState();
  }
  [[noreturn]] static void ThrowClosed();
  friend struct RecordsetPlan;
  void Prepare(std::string_view source, int options);
  void PrepareSource(std::string_view source, int options);
  void DescribeColumns(sqlite3_stmt* stmt, int count);
  std::string RowidList() const;
  std::string OrderSql() const;
  std::string KeySql() const;
  std::string FetchSql(const int64_t* key);
  int ResolveField(std::string_view name) const;

  // ---- Rows and moves (recordset_rows.cpp) ----
  void Start();  // first positioning
  void EnsureStarted() const {
    if (!started_) StartFromConst();
  }
  void StartFromConst() const;
  void Restart();  // at open and Requery
  void ResetRows();
  void EnsureLoaded();
  // Reads the key list (and a copied set's rows); copy: a keyed set keeps
  // the values read.
  void LoadAll(Statement& stmt, bool copy);
  size_t Locate(const int64_t* key);
  void IndexKey(size_t pos);
  bool FetchRow(const int64_t* key, std::vector<Variant>* out);
  void ReadRow(sqlite3_stmt* stmt, int first, std::vector<Variant>* out) const;
  // Stands on position pos of the key list (or of the copied rows): false,
  // and the row marked dead, when it is no longer in the file.
  bool LoadRow(size_t pos);
  // Stands on a row read outside the key list (a find, a Seek, a bookmark):
  // its key and values are current, its place in the list is looked up
  // when needed. stamp: what its tables looked like when the values were
  // read (null: now). The one way onto a row that LoadRow did not read.
  void StandOnRow(std::vector<int64_t> key, std::vector<Variant> row, const TableStamp* stamp);
  void AppendRow(const int64_t* key, bool ownAdd);
  void InsertRow(size_t pos, const int64_t* key);
  void MarkDead(size_t pos);
  void Reach(size_t pos) {
    if (pos >= reach_) ReachFurther(pos);
  }
  void ReachFurther(size_t pos);
  void Step(int direction);  // MoveNext / MovePrevious
  void StreamNext();
  Variant CurrentValue(size_t index) const;
  void CheckCurrent() const {
    if (curStale_) RefreshCurrent();
    if (at_ != At::Row || curDeleted_) ThrowNotCurrent();
  }
  // Reads the current row again after it was written through the set (only
  // once something needs its values or whether it still exists).
  void RefreshCurrent() const;
  [[noreturn]] void ThrowNotCurrent() const;
  // Debug builds: assert what the row state promises (see the members
  // below). AssertRowState runs at the start of every member that checks
  // the set is open; AssertKeyList walks the key list, so it runs only where
  // the list was just read or written.
#ifdef NDEBUG
  void AssertRowState() const {}
  void AssertKeyList() const {}
#else
  void AssertRowState() const;
  void AssertKeyList() const;
#endif

  // ---- The copied values and the stamps (recordset_copy.cpp) ----
  void StampCopy(long long dataVersion);
  bool CopyUsable();
  void DropCopy();
  void ForgetCopy(size_t pos);
  std::vector<uint64_t> ChangeCounts() const;
  void AfterOwnWrite(bool copyWasUsable, const std::vector<uint64_t>& before, const std::vector<int>& writtenRefs);
  // The stamp of now, and whether one still holds (false outside a transaction).
  bool TableStampNow(TableStamp* stamp) const;
  bool TableStampHolds(const TableStamp& stamp) const;
  // Notes that cur_ was just read from the file; whether it still is the
  // row as stored (read in this transaction, its tables unchanged since).
  void NoteCurrentRead() const;
  bool CurrentIsAsStored() const;

  // ---- Finds and Seek (recordset_find.cpp) ----
  bool Find(FindKind kind, std::string_view criteria, std::span<const Variant> params);
  FindSql& FindStatements(std::string_view criteria, bool placeholders);
  bool CanFindBySql() const;
  bool FindBySql(std::string_view criteria, std::span<const Variant> params);
  // A FindFirst on a set whose rows were added to before its key list was
  // read: answered in SQL when at most one of its rows matches (0: no
  // match); -1 when two do and the key list must decide.
  bool CanFindAddedBySql() const;
  int FindAddedBySql(std::string_view criteria, std::span<const Variant> params);
  const std::vector<size_t>& Matches(std::string_view criteria, std::span<const Variant> params);
  void MatchCopiedRows(const std::string& criteria, std::span<const Variant> params, std::vector<size_t>* out);
  // Debug builds: asserts what a kept find answer promises.
#ifdef NDEBUG
  void AssertFoundRow(const FoundRow&) const {}
  void AssertMatches(const FindCache&) const {}
#else
  void AssertFoundRow(const FoundRow& found) const;
  void AssertMatches(const FindCache& cache) const;
#endif

  // ---- Edits (recordset_write.cpp) ----
  void CheckUpdatable() const;
  void DropEdit();
  void ReleaseCounters();
  // The fields set in the edit, by base table: (base column, field) pairs,
  // a base column set twice taking the last value.
  using Writes = std::vector<std::vector<std::pair<int, size_t>>>;
  Writes WritesByTable() const;
  void InsertRow();
  void UpdateRow();

  Database* db_;
  RecordsetType type_;
  bool updatable_ = false;
  bool forwardOnly_ = false;
  bool keyed_ = false;        // rows identified by their base rows' rowids
  bool copied_ = false;       // values copied at open (snapshot, or no base rows)
  std::string sql_;           // the statement as translated
  std::string selectList_, from_, where_, orderBy_, limit_;
  std::vector<Variant> params_;
  std::vector<BaseRef> refs_;
  std::vector<const uint64_t*> changeCounts_;  // of each base table, kept by the database
  size_t stride_ = 0;         // key values per row (refs_.size() when keyed_)
  bool keysNullable_ = false;  // an outer join: a base table's rowid may be Null
  std::vector<Column> columns_;
  std::vector<FieldInfo> fields_;
  std::vector<JetColumnType> types_;
  std::unordered_map<uint32_t, std::string> fetchSql_;  // by null-key mask

  // Table type
  std::shared_ptr<const TableInfo> table_;
  const IndexDef* index_ = nullptr;  // in table_
  std::string indexName_;

  // Rows
  bool started_ = false;      // the first row was looked for
  bool loaded_ = false;
  std::vector<int64_t> keys_;                // stride_ values per row
  std::vector<uint8_t> alive_;
  std::vector<uint8_t> ownAdd_;              // rows added through the set
  size_t liveCount_ = 0;
  std::unordered_multimap<uint64_t, size_t> keyIndex_;
  bool keyIndexBuilt_ = false;
  std::vector<int64_t> added_;  // keys added before the rows were read
  bool strays_ = false;         // rows added or edited through the set may lie outside its WHERE
  uint64_t keysVersion_ = 0;
  Statement stream_;
  long streamed_ = 0;
  // Copied values: every row of a copied set, or what a keyed set's key walk
  // read, position p in row copyRow_[p].
  RowStore store_;
  std::vector<uint32_t> copyRow_;
  bool copyValid_ = false;
  CopyStamp copyStamp_;
  // Jet's record count: rows up to reach_ visited, reachLive_ of them live;
  // addedAhead_ live rows added through the set beyond reach_.
  size_t reach_ = 0;
  size_t reachLive_ = 0;
  size_t addedAhead_ = 0;

  // Current row. Its states, and the members that put the set in them:
  //   BOF, EOF_          no current row [Start, Step, ResetRows]
  //   Row, posKnown_     position pos_ of the key list or of the copied rows
  //                      [LoadRow; Seek once the list is read]
  //   Row, !posKnown_    a keyed set's row read before its key list: the
  //                      first row (posHint_ 0) [Start], a found row, a
  //                      Seek's or a bookmark's row [StandOnRow]; placed in
  //                      the list by EnsureLoaded
  //   Row, forward-only  the statement's current row [StreamNext]
  // On a row, curDeleted_: deleted through the set or found gone; curStale_:
  // written through the set, to be read again; curFromCopy_: the values are
  // the copy's (copyRow_[pos_]), otherwise cur_.
  At at_ = At::EOF_;
  size_t pos_ = 0;
  bool posKnown_ = false;
  size_t posHint_ = static_cast<size_t>(-1);  // where a row read before the key list lies in it
  std::vector<int64_t> curKey_;
  std::vector<Variant> cur_;
  bool curFromCopy_ = false;  // the values are copyRow_[pos_] of store_, not cur_
  bool curDeleted_ = false;
  bool curStale_ = false;     // cur_ is to be read again from the file (after an Update)
  TableStamp curStamp_;       // when cur_ was read from the file
  bool noMatch_ = false;

  // Edit
  EditMode editMode_ = EditMode::None;
  std::vector<Variant> buffer_;
  std::vector<uint8_t> dirty_;
  std::vector<std::pair<int, int64_t>> reserved_;  // (ref, counter) taken by AddNew
  Bookmark lastModified_;

  std::vector<FindCache> findCache_;  // the matches of recent criteria and values
  size_t nextFindCache_ = 0;          // the entry replaced next
  std::unordered_map<std::string, FindSql> findSql_;  // by criteria text (and placeholders)
  // The INSERT [0] and UPDATE [1] statements made so far, by base table and
  // the base columns written.
  std::map<std::vector<int>, std::string> writeSql_[2];
  // The statement (and its placeholders) Matches runs for criteria.
  std::unordered_map<std::string, std::pair<std::string, int>> matchSql_;
};

}  // namespace zov::dao
