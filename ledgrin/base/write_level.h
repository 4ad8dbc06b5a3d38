// A nested transaction level of a writing member: everything the member
// writes goes in one level of its own inside whatever the client has open
// (a savepoint inside the client's transaction, or a transaction of its
// own), so that a failure halfway leaves nothing of the change behind.
//
//   WriteLevel level(*StationDatabase());
//   ... rows written ...
//   level.Commit();  // without it, the destructor rolls the level back
#pragma once

#include "platform/dao/dao.h"

namespace zov {

class WriteLevel {
 public:
  explicit WriteLevel(dao::Database& db) : db_(db) { db_.BeginTrans(); }
  ~WriteLevel() {
    if (open_) {
      try {
        db_.Rollback();
      } catch (...) {
        // The database was closed under us; there is nothing left to undo.
      }
    }
  }
  WriteLevel(const WriteLevel&) = delete;
  WriteLevel& operator=(const WriteLevel&) = delete;

  void Commit() {
    db_.CommitTrans();
    open_ = false;
  }
  // Undoes the level now (what the destructor would do).
  void Rollback() {
    if (!open_) return;
    open_ = false;
    db_.Rollback();
  }

 private:
  dao::Database& db_;
  bool open_ = true;
};

// Drops a pending AddNew or Edit of a set that a failed write left behind,
// so that the next member starts clean. Never throws.
inline void CancelPendingEdit(dao::Recordset* rs) {
  if (!rs) return;
  try {
    if (rs->IsOpen() && rs->GetEditMode() != dao::EditMode::None) rs->CancelUpdate();
  } catch (...) {
  }
}

}  // namespace zov
