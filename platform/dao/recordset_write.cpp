// Recordset edits: AddNew, Edit, Update, CancelUpdate and Delete, each row
// written to the base table of its columns (several tables under one
// savepoint).
//
// Cache: the INSERT and UPDATE statements made so far (writeSql_), by base
// table and the columns written, for the set's life. The copy of a keyed
// set's values survives the set's own writes when they changed exactly the
// rows written (AfterOwnWrite, recordset_copy.cpp); the row written is
// fetched again when next needed.
#include "platform/dao/recordset.h"

#include <sqlite3.h>

#include <algorithm>

#include "platform/dao/error_map.h"
#include "platform/dao/recordset_internal.h"
#include "platform/dao/sql_shape.h"
#include "platform/dao/table_info.h"
#include "platform/dao/values.h"

namespace zov::dao {

using detail::kNullKey;

// ---- Edits ---------------------------------------------------------------------

void Recordset::CheckUpdatable() const {
  if (!updatable_) ThrowJet(kJetNotUpdatable);
}

void Recordset::DropEdit() {
  if (editMode_ == EditMode::None) return;
  ReleaseCounters();
  editMode_ = EditMode::None;
  buffer_.clear();
  dirty_.clear();
}

void Recordset::ReleaseCounters() {
  for (const auto& [ref, value] : reserved_) db_->ReleaseCounter(*refs_[static_cast<size_t>(ref)].table, value);
  reserved_.clear();
}

void Recordset::AddNew() {
  CheckOpen();
  CheckUpdatable();
  DropEdit();
  buffer_.assign(fields_.size(), Variant::Null());
  dirty_.assign(fields_.size(), 0);
  std::vector<std::vector<Variant>> defaults(refs_.size());
  for (size_t r = 0; r < refs_.size(); ++r)
    if (refs_[r].table->hasDefaults) defaults[r] = db_->DefaultValues(*refs_[r].table);
  std::vector<int64_t> counters(refs_.size(), kNullKey);
  for (size_t c = 0; c < fields_.size(); ++c) {
    const Column& col = columns_[c];
    if (col.ref < 0) continue;
    size_t r = static_cast<size_t>(col.ref);
    const TableInfo& table = *refs_[r].table;
    if (col.baseColumn == table.counterColumn()) {
      // Jet numbers the row at AddNew; the number is kept for this row
      // until Update or CancelUpdate.
      if (counters[r] == kNullKey) {
        counters[r] = db_->ReserveCounter(table);
        reserved_.emplace_back(static_cast<int>(r), counters[r]);
      }
      buffer_[c] = Variant::FromLong(static_cast<LONG>(counters[r]));
    } else if (!defaults[r].empty() && defaults[r][static_cast<size_t>(col.baseColumn)].Type() != VT_EMPTY) {
      buffer_[c] = defaults[r][static_cast<size_t>(col.baseColumn)];
    }
  }
  editMode_ = EditMode::Add;
}

void Recordset::Edit() {
  CheckOpen();
  CheckUpdatable();
  DropEdit();
  EnsureStarted();
  curStale_ = false;  // read again just below
  CheckCurrent();
  // Edit starts from the row as it is now in the file: read again, unless
  // it was read in this transaction and its tables did not change since.
  if (!CurrentIsAsStored()) {
    std::vector<Variant> values;
    if (!FetchRow(curKey_.data(), &values)) {
      curDeleted_ = true;
      if (posKnown_) MarkDead(pos_);
      ThrowJet(kJetRecordDeleted);
    }
    cur_ = std::move(values);
    curFromCopy_ = false;
    NoteCurrentRead();
  }
  if (posKnown_) ForgetCopy(pos_);
  buffer_ = cur_;
  dirty_.assign(fields_.size(), 0);
  editMode_ = EditMode::InProgress;
}

void Recordset::Update() {
  CheckOpen();
  if (editMode_ == EditMode::None) ThrowJet(kJetUpdateWithoutEdit);
  if (editMode_ == EditMode::Add)
    InsertRow();
  else
    UpdateRow();
}

void Recordset::CancelUpdate() {
  CheckOpen();
  if (editMode_ == EditMode::None) ThrowJet(kJetUpdateWithoutEdit);
  DropEdit();
}

namespace {

// Runs several statements as one: all or none.
class Savepoint {
 public:
  Savepoint(sqlite3* db, bool needed) : db_(needed ? db : nullptr) {
    if (db_ && sqlite3_exec(db_, "SAVEPOINT zov_update", nullptr, nullptr, nullptr) != SQLITE_OK)
      ThrowSqlite(db_, sqlite3_extended_errcode(db_));
  }
  ~Savepoint() {
    if (db_) sqlite3_exec(db_, "ROLLBACK TO zov_update; RELEASE zov_update", nullptr, nullptr, nullptr);
  }
  void Commit() {
    if (db_ && sqlite3_exec(db_, "RELEASE zov_update", nullptr, nullptr, nullptr) != SQLITE_OK)
      ThrowSqlite(db_, sqlite3_extended_errcode(db_));
    db_ = nullptr;
  }

 private:
  sqlite3* db_;
};

}  // namespace

Recordset::Writes Recordset::WritesByTable() const {
  Writes writes(refs_.size());
  for (size_t c = 0; c < fields_.size(); ++c) {
    if (!dirty_[c]) continue;
    auto& list = writes[static_cast<size_t>(columns_[c].ref)];
    auto same = std::find_if(list.begin(), list.end(), [&](const auto& w) { return w.first == columns_[c].baseColumn; });
    if (same != list.end())
      same->second = c;
    else
      list.emplace_back(columns_[c].baseColumn, c);
  }
  return writes;
}

void Recordset::InsertRow() {
  const Writes writes = WritesByTable();
  std::vector<int64_t> counters(refs_.size(), kNullKey);
  for (const auto& [ref, value] : reserved_) counters[static_cast<size_t>(ref)] = value;

  sqlite3* db = db_->Handle();
  std::vector<int64_t> key(stride_, kNullKey);
  size_t tables = 0;
  for (size_t r = 0; r < refs_.size(); ++r)
    if (refs_.size() == 1 || !writes[r].empty()) ++tables;
  const bool copyUsable = CopyUsable();
  const std::vector<uint64_t> before = copyValid_ ? ChangeCounts() : std::vector<uint64_t>();
  std::vector<int> written;
  Savepoint savepoint(db, tables > 1);
  for (size_t r = 0; r < refs_.size(); ++r) {
    // In a join only the tables given values get a row.
    if (refs_.size() > 1 && writes[r].empty()) continue;
    if (copyValid_) written.push_back(static_cast<int>(r));
    const TableInfo& table = *refs_[r].table;
    // The statement of this table and these columns, made once.
    std::vector<int> shape{static_cast<int>(r)};
    if (counters[r] != kNullKey) shape.push_back(table.counterColumn());
    for (const auto& w : writes[r]) shape.push_back(w.first);
    auto made = writeSql_[0].find(shape);
    if (made == writeSql_[0].end()) {
      std::string names, marks;
      for (size_t k = 1; k < shape.size(); ++k) {
        if (k > 1) {
          names += ", ";
          marks += ", ";
        }
        names += QuoteIdentifier(table.columns[static_cast<size_t>(shape[k])].name);
        marks += "?" + std::to_string(k);
      }
      std::string text = "INSERT INTO " + QuoteIdentifier(table.name) +
                         (shape.size() > 1 ? " (" + names + ") VALUES (" + marks + ")" : " DEFAULT VALUES");
      made = writeSql_[0].emplace(std::move(shape), std::move(text)).first;
    }
    Statement stmt = db_->Prepare(made->second);
    int i = 0;
    if (counters[r] != kNullKey) sqlite3_bind_int64(stmt.get(), ++i, counters[r]);
    for (const auto& w : writes[r]) BindVariant(stmt.get(), ++i, *buffer_[w.second].Get());
    try {
      stmt.Step();
    } catch (...) {
      if (tables > 1) db_->NoteRollback();  // the savepoint undoes the rows already written
      throw;
    }
    key[r] = sqlite3_last_insert_rowid(db);
  }
  savepoint.Commit();
  AfterOwnWrite(copyUsable, before, written);

  DropEdit();  // gives the counters back: their rows exist now
  if (loaded_)
    AppendRow(key.data(), true);
  else
    added_.insert(added_.end(), key.begin(), key.end());
  ++addedAhead_;
  strays_ = true;
  ++keysVersion_;
  lastModified_ = Bookmark(std::move(key));
  AssertKeyList();
}

void Recordset::UpdateRow() {
  const Writes writes = WritesByTable();
  size_t tables = 0;
  for (size_t r = 0; r < refs_.size(); ++r)
    if (!writes[r].empty()) {
      ++tables;
      if (curKey_[r] == kNullKey)
        ThrowJet(kJetNotUpdatable, "Cannot update: the row has no '" + refs_[r].table->name + "' part.");
    }

  sqlite3* db = db_->Handle();
  const bool copyUsable = CopyUsable();
  const std::vector<uint64_t> before = copyValid_ ? ChangeCounts() : std::vector<uint64_t>();
  std::vector<int> written;
  Savepoint savepoint(db, tables > 1);
  for (size_t r = 0; r < refs_.size(); ++r) {
    if (writes[r].empty()) continue;
    if (copyValid_) written.push_back(static_cast<int>(r));
    const TableInfo& table = *refs_[r].table;
    std::vector<int> shape{static_cast<int>(r)};
    for (const auto& w : writes[r]) shape.push_back(w.first);
    auto made = writeSql_[1].find(shape);
    if (made == writeSql_[1].end()) {
      std::string text = "UPDATE " + QuoteIdentifier(table.name) + " SET ";
      for (size_t k = 1; k < shape.size(); ++k) {
        if (k > 1) text += ", ";
        text += QuoteIdentifier(table.columns[static_cast<size_t>(shape[k])].name) + " = ?" + std::to_string(k);
      }
      text += " WHERE rowid = ?" + std::to_string(shape.size());
      made = writeSql_[1].emplace(std::move(shape), std::move(text)).first;
    }
    Statement stmt = db_->Prepare(made->second);
    int i = 0;
    for (const auto& w : writes[r]) BindVariant(stmt.get(), ++i, *buffer_[w.second].Get());
    sqlite3_bind_int64(stmt.get(), ++i, curKey_[r]);
    try {
      stmt.Step();
      if (sqlite3_changes64(db) == 0) ThrowJet(kJetRecordDeleted);
    } catch (...) {
      if (tables > 1) db_->NoteRollback();  // the savepoint undoes the rows already written
      throw;
    }
  }
  savepoint.Commit();
  AfterOwnWrite(copyUsable, before, written);

  DropEdit();
  if (!where_.empty()) strays_ = true;
  lastModified_ = Bookmark(curKey_);
  if (posKnown_) ForgetCopy(pos_);
  // The row as stored (defaults, conversions) is read when next needed.
  curFromCopy_ = false;
  curStale_ = true;
  curStamp_.taken = false;
}

void Recordset::Delete() {
  CheckOpen();
  CheckUpdatable();
  if (refs_.size() != 1) ThrowJet(kJetOperationNotSupported);
  DropEdit();
  EnsureStarted();
  CheckCurrent();
  EnsureLoaded();  // the row's place in the set, while it is still in the file
  const bool copyUsable = CopyUsable();
  const std::vector<uint64_t> before = copyValid_ ? ChangeCounts() : std::vector<uint64_t>();
  Statement stmt = db_->Prepare("DELETE FROM " + QuoteIdentifier(refs_[0].table->name) + " WHERE rowid = ?1");
  sqlite3_bind_int64(stmt.get(), 1, curKey_[0]);
  stmt.Step();
  AfterOwnWrite(copyUsable, before, {0});
  curDeleted_ = true;
  if (posKnown_) MarkDead(pos_);
  AssertKeyList();
}

}  // namespace zov::dao
