// Recordset copy: the values a keyed set's key walk copied, and the stamps
// that say whether something read earlier still holds.
//
// Cache: the copy (store_, copyRow_) serves a move while it is known to be
// current: nothing on this connection changed the set's tables (rows written
// through the set itself are fetched again and keep the copy), nothing was
// rolled back, and no other connection committed (within a transaction none
// can; outside one PRAGMA data_version is asked when the copy was last
// checked more than kCopyRecheckMs ago). Otherwise it is dropped for good
// (DropCopy) and each row is fetched when moved to, until Requery.
// Cache: the current row as read from the file (curStamp_) stands for the
// row as stored while the set's tables do not change within the same
// transaction; any change, a rollback or the end of the transaction drops
// it.
#include "platform/dao/recordset.h"

#include <ctime>

#include "platform/dao/recordset_internal.h"

namespace zov::dao {

using detail::kNoCopy;

namespace {

// Outside a transaction, copied values older than this are served only once
// PRAGMA data_version shows that no other connection committed since.
constexpr long long kCopyRecheckMs = 10;

long long CoarseMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

}  // namespace

std::vector<uint64_t> Recordset::ChangeCounts() const {
  std::vector<uint64_t> counts;
  counts.reserve(changeCounts_.size());
  for (const uint64_t* c : changeCounts_) counts.push_back(*c);
  return counts;
}

void Recordset::StampCopy(long long dataVersion) {
  copyValid_ = true;
  copyStamp_.tables = ChangeCounts();
  copyStamp_.unhooked = db_->UnhookedChanges();
  copyStamp_.rollbacks = db_->Rollbacks();
  copyStamp_.dataVersion = dataVersion;
  copyStamp_.checkedAt = CoarseMilliseconds();
  copyStamp_.checkedInTransaction = db_->InTransaction();
  copyStamp_.transactionEnds = db_->TransactionEnds();
}

bool Recordset::CopyUsable() {
  if (!copyValid_) return false;
  if (!FastPaths()) {  // switched off since the copy was made
    DropCopy();
    return false;
  }
  for (size_t r = 0; r < changeCounts_.size(); ++r)
    if (*changeCounts_[r] != copyStamp_.tables[r]) {
      DropCopy();
      return false;
    }
  if (db_->UnhookedChanges() != copyStamp_.unhooked || db_->Rollbacks() != copyStamp_.rollbacks) {
    DropCopy();
    return false;
  }
  // Other connections: none can commit anything this transaction would see.
  const bool inTransaction = db_->InTransaction();
  if (inTransaction && copyStamp_.checkedInTransaction && copyStamp_.transactionEnds == db_->TransactionEnds())
    return true;
  const long long now = CoarseMilliseconds();
  if (now - copyStamp_.checkedAt < kCopyRecheckMs) return true;
  if (db_->DataVersion() != copyStamp_.dataVersion) {
    DropCopy();
    return false;
  }
  copyStamp_.checkedAt = now;
  copyStamp_.checkedInTransaction = inTransaction;
  copyStamp_.transactionEnds = db_->TransactionEnds();
  return true;
}

void Recordset::DropCopy() {
  if (curFromCopy_) {
    // The current row keeps the values it was moved to with.
    std::vector<Variant> values;
    values.reserve(fields_.size());
    for (size_t c = 0; c < fields_.size(); ++c) values.push_back(store_.Value(copyRow_[pos_], c, types_[c]));
    cur_ = std::move(values);
    curFromCopy_ = false;
    curStamp_.taken = false;
  }
  copyValid_ = false;
  store_.Reset(fields_.size(), db_->Pool());
  copyRow_.clear();
  copyRow_.shrink_to_fit();
}

void Recordset::ForgetCopy(size_t pos) {
  if (pos < copyRow_.size()) copyRow_[pos] = kNoCopy;
}

void Recordset::AfterOwnWrite(bool copyWasUsable, const std::vector<uint64_t>& before,
                              const std::vector<int>& writtenRefs) {
  if (!copyValid_) return;
  // The copy stays good when the write changed exactly the rows written
  // through the set (each of which is fetched again): one row per write of
  // each base table, nothing unseen, nothing rolled back.
  bool exact = copyWasUsable && db_->UnhookedChanges() == copyStamp_.unhooked &&
               db_->Rollbacks() == copyStamp_.rollbacks;
  std::vector<uint64_t> now = ChangeCounts();
  for (size_t r = 0; exact && r < changeCounts_.size(); ++r) {
    uint64_t expected = 0;
    for (int w : writtenRefs)
      if (changeCounts_[static_cast<size_t>(w)] == changeCounts_[r]) ++expected;
    exact = now[r] - before[r] == expected;
  }
  if (!exact) {
    DropCopy();
    return;
  }
  copyStamp_.tables = std::move(now);
}

// ---- Stamps of the set's tables ---------------------------------------------------

bool Recordset::TableStampNow(TableStamp* stamp) const {
  if (!db_->InTransaction()) return false;
  stamp->taken = true;
  stamp->tables.resize(changeCounts_.size());
  for (size_t r = 0; r < changeCounts_.size(); ++r) stamp->tables[r] = *changeCounts_[r];
  stamp->unhooked = db_->UnhookedChanges();
  stamp->rollbacks = db_->Rollbacks();
  stamp->transactionEnds = db_->TransactionEnds();
  return true;
}

bool Recordset::TableStampHolds(const TableStamp& stamp) const {
  // Within one transaction no other connection's commit can be seen; the
  // changes on this connection are counted per table.
  if (!stamp.taken || !db_->InTransaction() || stamp.transactionEnds != db_->TransactionEnds() ||
      stamp.rollbacks != db_->Rollbacks() || stamp.unhooked != db_->UnhookedChanges() ||
      stamp.tables.size() != changeCounts_.size())
    return false;
  for (size_t r = 0; r < changeCounts_.size(); ++r)
    if (*changeCounts_[r] != stamp.tables[r]) return false;
  return true;
}

void Recordset::NoteCurrentRead() const {
  auto* self = const_cast<Recordset*>(this);
  if (!TableStampNow(&self->curStamp_)) self->curStamp_.taken = false;
}

bool Recordset::CurrentIsAsStored() const {
  // Cache: the row read earlier stands for the row as stored.
  return FastPaths() && at_ == At::Row && !curStale_ && !curFromCopy_ && !curDeleted_ && !copied_ && !forwardOnly_ &&
         TableStampHolds(curStamp_);
}

}  // namespace zov::dao
