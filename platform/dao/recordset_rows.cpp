// Recordset rows: the three ways a set keeps its rows (a keyed set's key
// list, a copied set's rows, a forward-only set's statement), the current
// row, moves and Jet's record count. See "How rows are kept" in recordset.h.
//
// Cache: a keyed set's key list (keys_, alive_, ownAdd_, its hash index) is
// read once and kept until Requery or SetIndex; rows deleted meanwhile are
// marked dead when met, rows added through the set appended. The values the
// key walk copies are kept in recordset_copy.cpp. A row read before the key
// list (the first row, a found row, a bookmark's row) is placed in the list
// when it is read (posHint_ or the hash index).
#include "platform/dao/recordset.h"

#include <sqlite3.h>

#include <algorithm>
#include <cassert>
#include <climits>

#include "platform/dao/error_map.h"
#include "platform/dao/recordset_internal.h"
#include "platform/dao/values.h"

namespace zov::dao {

using detail::BindParams;
using detail::HashKey;
using detail::kNoCopy;
using detail::kNone;
using detail::kNullKey;
using detail::ReadKey;

namespace {

// Values a keyed set's key walk copies at most; rows past them are fetched
// one by one when moved to.
constexpr size_t kCopyBudget = size_t{64} << 20;

}  // namespace

// ---- Rows ----------------------------------------------------------------------

void Recordset::Restart() {
  ResetRows();
  // A keyed set looks for its first row when something needs it; the others
  // read (a forward-only set) or copy (a snapshot) their rows now.
  if (!keyed_ || copied_ || forwardOnly_) Start();
  AssertKeyList();
}

void Recordset::StartFromConst() const {
  // Looking for the first row changes no state a caller can see: the set is
  // on its first row from open on, and only reads it now. Record sets are
  // made only by Database::OpenRecordset, never as const objects.
  const_cast<Recordset*>(this)->Start();
}

void Recordset::Start() {
  started_ = true;
  at_ = At::EOF_;
  posKnown_ = false;
  curDeleted_ = false;
  curStale_ = false;
  curFromCopy_ = false;
  if (forwardOnly_) {
    stream_ = db_->Prepare(sql_);
    BindParams(stream_.get(), params_);
    StreamNext();
    return;
  }
  if (copied_ || loaded_ || !added_.empty() || !FastPaths()) {
    EnsureLoaded();
    for (size_t i = 0; i < alive_.size(); ++i)
      if (alive_[i] && LoadRow(i)) return;
    return;
  }
  // Fast path: only the first row, so that a set opened to add rows, to
  // find one or to read one does not pay for reading every key.
  Statement stmt = db_->Prepare(KeySql());
  BindParams(stmt.get(), params_);
  if (!stmt.Step()) {
    loaded_ = true;  // an empty set: the key list is read
    return;
  }
  curKey_.clear();
  ReadKey(stmt.get(), stride_, &curKey_, FieldCount());
  ReadRow(stmt.get(), 0, &cur_);
  NoteCurrentRead();
  at_ = At::Row;
  posHint_ = 0;
  reach_ = 1;
  reachLive_ = 1;
}

void Recordset::StandOnRow(std::vector<int64_t> key, std::vector<Variant> row, const TableStamp* stamp) {
  curKey_ = std::move(key);
  cur_ = std::move(row);
  if (stamp)
    curStamp_ = *stamp;
  else
    NoteCurrentRead();
  started_ = true;
  at_ = At::Row;
  posKnown_ = false;
  posHint_ = kNone;
  curFromCopy_ = false;
  curDeleted_ = false;
  curStale_ = false;
}

void Recordset::ResetRows() {
  started_ = false;
  loaded_ = false;
  keys_.clear();
  alive_.clear();
  ownAdd_.clear();
  liveCount_ = 0;
  keyIndex_.clear();
  keyIndexBuilt_ = false;
  added_.clear();
  strays_ = false;
  ++keysVersion_;
  findCache_.clear();
  stream_.Release();
  streamed_ = 0;
  store_.Reset(fields_.size(), db_->Pool());
  copyRow_.clear();
  copyValid_ = false;
  reach_ = 0;
  reachLive_ = 0;
  addedAhead_ = 0;
  at_ = At::EOF_;
  posKnown_ = false;
  posHint_ = kNone;
  curDeleted_ = false;
  curStale_ = false;
  curFromCopy_ = false;
  cur_.clear();
  curKey_.clear();
}

void Recordset::EnsureLoaded() {
  if (loaded_ || forwardOnly_) return;
  // Asked before the walk: a commit by another connection while it runs
  // then only drops the copy. Within a transaction none can be seen: the
  // version is asked for only once the copy outlives the transaction (an
  // unknown version, -1, then drops it).
  const bool copy = !copied_ && FastPaths();  // Cache: the copy of a keyed set's values
  long long version = 0;
  if (copy) version = db_->InTransaction() ? -1 : db_->DataVersion();
  Statement stmt = db_->Prepare(keyed_ ? KeySql() : sql_);
  BindParams(stmt.get(), params_);
  LoadAll(stmt, copy);
  loaded_ = true;
  if (copy) StampCopy(version);
  if (at_ == At::Row && !posKnown_ && stride_ > 0) {
    size_t p = kNone;
    // Fast path: the row's place when it was read as the first row.
    if (FastPaths() && posHint_ < alive_.size() &&
        std::equal(curKey_.begin(), curKey_.end(), keys_.begin() + static_cast<long>(posHint_ * stride_)))
      p = posHint_;
    else
      p = Locate(curKey_.data());
    if (p == kNone) {
      // The row no longer matches the set's query (edited through the set
      // out of its filter): it stays where it was read, so a walk that
      // clears the flag it selects on goes on to the next row. A row read
      // by a find or a bookmark has no known place and goes to the end.
      if (posHint_ != kNone && posHint_ <= alive_.size()) {
        p = posHint_;
        InsertRow(p, curKey_.data());
      } else {
        AppendRow(curKey_.data(), false);
        p = alive_.size() - 1;
      }
    }
    pos_ = p;
    posKnown_ = true;
    if (curStale_) RefreshCurrent();
    if (curDeleted_ && alive_[p]) MarkDead(p);
  }
  // What was visited before the key list was read.
  reachLive_ = 0;
  if (reach_ > alive_.size()) reach_ = alive_.size();
  for (size_t i = 0; i < reach_; ++i) reachLive_ += alive_[i];
  if (at_ == At::Row && posKnown_) Reach(pos_);
  AssertKeyList();
}

void Recordset::LoadAll(Statement& stmt, bool copy) {
  keys_.clear();
  alive_.clear();
  ownAdd_.clear();
  keyIndex_.clear();
  keyIndexBuilt_ = false;
  store_.Reset(fields_.size(), db_->Pool());
  copyRow_.clear();
  // Rows added through the set before the keys were read go at the end, as
  // they would have had the keys been read first.
  std::unordered_multimap<uint64_t, size_t> added;
  for (size_t i = 0; i < added_.size(); i += stride_) added.emplace(HashKey(&added_[i], stride_), i);
  const int first = 0;  // the key walk's values come before the rowids
  while (stmt.Step()) {
    const size_t at = keys_.size();
    if (keysNullable_) {
      ReadKey(stmt.get(), stride_, &keys_, FieldCount());
    } else {
      for (size_t r = 0; r < stride_; ++r)
        keys_.push_back(sqlite3_column_int64(stmt.get(), FieldCount() + static_cast<int>(r)));
    }
    if (!added.empty()) {
      const int64_t* key = keys_.data() + at;
      bool skip = false;
      auto range = added.equal_range(HashKey(key, stride_));
      for (auto it = range.first; it != range.second && !skip; ++it)
        skip = std::equal(key, key + stride_, added_.begin() + static_cast<long>(it->second));
      if (skip) {
        keys_.resize(at);
        continue;
      }
    }
    if (copied_) {
      store_.Append(stmt.get(), first);
    } else if (copy) {
      // Cache: a keyed set keeps what the walk read, within a memory bound;
      // rows past it are fetched when moved to.
      copyRow_.push_back(store_.Bytes() < kCopyBudget ? static_cast<uint32_t>(store_.Append(stmt.get(), first))
                                                      : kNoCopy);
    }
  }
  // Every row read is alive and none was added through the set.
  const size_t read = stride_ ? keys_.size() / stride_ : store_.Rows();
  alive_.assign(read, 1);
  ownAdd_.assign(read, 0);
  for (size_t i = 0; i < added_.size(); i += stride_) {
    keys_.insert(keys_.end(), added_.begin() + static_cast<long>(i), added_.begin() + static_cast<long>(i + stride_));
    alive_.push_back(1);
    ownAdd_.push_back(1);
    if (copy) copyRow_.push_back(kNoCopy);
  }
  added_.clear();
  liveCount_ = alive_.size();
  ++keysVersion_;
}

size_t Recordset::Locate(const int64_t* key) {
  if (stride_ == 0) return kNone;
  if (!keyIndexBuilt_) {
    keyIndex_.reserve(alive_.size());
    for (size_t p = 0; p < alive_.size(); ++p) IndexKey(p);
    keyIndexBuilt_ = true;
  }
  auto range = keyIndex_.equal_range(HashKey(key, stride_));
  for (auto it = range.first; it != range.second; ++it)
    if (std::equal(key, key + stride_, keys_.begin() + static_cast<long>(it->second * stride_))) return it->second;
  return kNone;
}

void Recordset::IndexKey(size_t pos) { keyIndex_.emplace(HashKey(&keys_[pos * stride_], stride_), pos); }

void Recordset::AppendRow(const int64_t* key, bool ownAdd) {
  keys_.insert(keys_.end(), key, key + stride_);
  alive_.push_back(1);
  ownAdd_.push_back(ownAdd ? 1 : 0);
  if (copyValid_) copyRow_.push_back(kNoCopy);
  ++liveCount_;
  if (keyIndexBuilt_) IndexKey(alive_.size() - 1);
  ++keysVersion_;
}

void Recordset::InsertRow(size_t pos, const int64_t* key) {
  keys_.insert(keys_.begin() + static_cast<long>(pos * stride_), key, key + stride_);
  alive_.insert(alive_.begin() + static_cast<long>(pos), 1);
  ownAdd_.insert(ownAdd_.begin() + static_cast<long>(pos), 0);
  if (copyValid_) copyRow_.insert(copyRow_.begin() + static_cast<long>(pos), kNoCopy);
  ++liveCount_;
  // Places after pos moved: the hash index is built again when next needed.
  keyIndex_.clear();
  keyIndexBuilt_ = false;
  ++keysVersion_;
}

void Recordset::MarkDead(size_t pos) {
  if (!alive_[pos]) return;
  alive_[pos] = 0;
  --liveCount_;
  if (pos < reach_)
    --reachLive_;
  else if (ownAdd_[pos])
    --addedAhead_;
}

void Recordset::ReachFurther(size_t pos) {
  for (; reach_ <= pos && reach_ < alive_.size(); ++reach_) {
    if (!alive_[reach_]) continue;
    ++reachLive_;
    if (ownAdd_[reach_]) --addedAhead_;
  }
}

void Recordset::ReadRow(sqlite3_stmt* stmt, int first, std::vector<Variant>* out) const {
  out->clear();
  out->reserve(fields_.size());
  for (size_t c = 0; c < fields_.size(); ++c) out->push_back(ReadColumn(stmt, first + static_cast<int>(c), types_[c]));
}

bool Recordset::FetchRow(const int64_t* key, std::vector<Variant>* out) {
  Statement stmt = db_->Prepare(FetchSql(key));
  int n = 0;
  for (size_t r = 0; r < stride_; ++r)
    if (key[r] != kNullKey) sqlite3_bind_int64(stmt.get(), ++n, key[r]);
  if (!stmt.Step()) return false;
  ReadRow(stmt.get(), 0, out);
  return true;
}

bool Recordset::LoadRow(size_t pos) {
  const int64_t* key = stride_ ? &keys_[pos * stride_] : nullptr;
  if (!copied_) {
    if (pos < copyRow_.size() && copyRow_[pos] != kNoCopy && CopyUsable()) {
      curFromCopy_ = true;
    } else {
      std::vector<Variant> values;
      if (!FetchRow(key, &values)) {
        // Deleted since the keys were read: skipped from now on.
        MarkDead(pos);
        return false;
      }
      cur_ = std::move(values);
      curFromCopy_ = false;
      NoteCurrentRead();
    }
  }
  if (key && !copied_) curKey_.assign(key, key + stride_);
  pos_ = pos;
  posKnown_ = true;
  at_ = At::Row;
  curDeleted_ = false;
  curStale_ = false;
  started_ = true;
  Reach(pos);
  return true;
}

void Recordset::StreamNext() {
  if (!stream_) {
    at_ = At::EOF_;
    return;
  }
  if (!stream_.Step()) {
    stream_.Release();
    at_ = At::EOF_;
    return;
  }
  at_ = At::Row;
  ++streamed_;
}

void Recordset::RefreshCurrent() const {
  // Reading the row again changes nothing a caller can see but when it is
  // read; record sets are never const objects (see StartFromConst).
  auto* self = const_cast<Recordset*>(this);
  self->curStale_ = false;
  if (at_ != At::Row || curDeleted_ || copied_ || forwardOnly_ || curKey_.empty()) return;
  std::vector<Variant> values;
  if (self->FetchRow(curKey_.data(), &values)) {
    self->cur_ = std::move(values);
    self->curFromCopy_ = false;
    NoteCurrentRead();
  } else {
    self->curDeleted_ = true;
  }
}

Variant Recordset::CurrentValue(size_t index) const {
  if (curStale_) RefreshCurrent();
  if (forwardOnly_) return ReadColumn(stream_.get(), static_cast<int>(index), types_[index]);
  if (!copied_ && !curFromCopy_) return cur_[index];
  const StoredValue value = store_.Get(copied_ ? pos_ : copyRow_[pos_], index);
  // Fast path: the commonest case at once, a whole number in a LONG column.
  if (FastPaths() && value.storage == SQLITE_INTEGER && types_[index].vt == VT_I4 && value.integer >= INT32_MIN &&
      value.integer <= INT32_MAX)
    return Variant::FromLong(static_cast<LONG>(value.integer));
  return ValueFromStorage(value, types_[index]);
}

#ifndef NDEBUG
void Recordset::AssertRowState() const {
  // The kind of set.
  assert(!forwardOnly_ || (!keyed_ && !copied_ && !loaded_));
  assert(!updatable_ || (keyed_ && !copied_));
  assert(stride_ == (keyed_ ? refs_.size() : 0));
  assert(changeCounts_.size() == refs_.size());
  // The key list, once read.
  if (loaded_) {
    assert(keys_.size() == alive_.size() * stride_);
    assert(ownAdd_.size() == alive_.size());
    assert(liveCount_ <= alive_.size());
    assert(reachLive_ <= reach_ && reach_ <= alive_.size());
    assert(added_.empty());
    assert(!copied_ || store_.Rows() == alive_.size());
  }
  // The copy of a keyed set's values.
  assert(!copyValid_ || (loaded_ && !copied_ && copyRow_.size() == alive_.size()));
  assert(!copyValid_ || copyStamp_.tables.size() == changeCounts_.size());
  assert(copyValid_ || copied_ || copyRow_.empty());
  // The current row.
  if (at_ == At::Row && !forwardOnly_) {
    assert(posKnown_ || (keyed_ && !copied_ && !loaded_));
    assert(!posKnown_ || pos_ < alive_.size());
    assert(copied_ || curKey_.size() == stride_);
    assert(!curFromCopy_ || (posKnown_ && copyValid_ && copyRow_[pos_] != detail::kNoCopy));
    assert(copied_ || curFromCopy_ || curStale_ || cur_.size() == fields_.size());
  }
  assert(!curStamp_.taken || curStamp_.tables.size() == changeCounts_.size());
  // An edit.
  assert(editMode_ == EditMode::None || (buffer_.size() == fields_.size() && dirty_.size() == fields_.size()));
  assert(editMode_ == EditMode::Add || reserved_.empty());
}

void Recordset::AssertKeyList() const {
  AssertRowState();
  if (!loaded_) return;
  size_t live = 0, reachLive = 0, addedAhead = 0;
  for (size_t i = 0; i < alive_.size(); ++i) {
    live += alive_[i];
    if (i < reach_)
      reachLive += alive_[i];
    else if (alive_[i] && ownAdd_[i])
      ++addedAhead;
  }
  assert(live == liveCount_);
  assert(reachLive == reachLive_);
  assert(addedAhead == addedAhead_);
  for (uint32_t row : copyRow_) assert(row == detail::kNoCopy || row < store_.Rows());
  assert(!keyIndexBuilt_ || keyIndex_.size() == alive_.size());
}
#endif

void Recordset::ThrowNotCurrent() const { ThrowJet(at_ != At::Row ? kJetNoCurrentRecord : kJetRecordDeleted); }

// ---- Moves ---------------------------------------------------------------------

bool Recordset::IsBOF() const {
  EnsureStarted();
  if (forwardOnly_) return at_ == At::EOF_ && streamed_ == 0;
  return at_ == At::BOF || (at_ == At::EOF_ && loaded_ && liveCount_ == 0);
}

bool Recordset::IsEOF() const {
  EnsureStarted();
  if (forwardOnly_) return at_ == At::EOF_;
  return at_ == At::EOF_ || (at_ == At::BOF && loaded_ && liveCount_ == 0);
}

void Recordset::MoveFirst() {
  CheckOpen();
  DropEdit();
  if (forwardOnly_) {
    if (at_ == At::Row && streamed_ == 1) return;
    ThrowJet(at_ == At::EOF_ && streamed_ == 0 ? kJetNoCurrentRecord : kJetOperationNotSupported);
  }
  if (FastPaths() && keyed_ && !copied_ && !loaded_ && added_.empty()) {
    // Fast path: the first row again, without the key list.
    size_t reach = reach_, reachLive = reachLive_;
    Start();
    reach_ = std::max(reach, reach_);
    reachLive_ = std::max(reachLive, reachLive_);
    if (at_ != At::Row) ThrowJet(kJetNoCurrentRecord);
    return;
  }
  EnsureLoaded();
  for (size_t i = 0; i < alive_.size(); ++i)
    if (alive_[i] && LoadRow(i)) return;
  ThrowJet(kJetNoCurrentRecord);
}

void Recordset::MoveLast() {
  CheckOpen();
  DropEdit();
  if (forwardOnly_) ThrowJet(kJetOperationNotSupported);
  EnsureLoaded();
  for (size_t i = alive_.size(); i-- > 0;)
    if (alive_[i] && LoadRow(i)) {
      Reach(alive_.size() - 1);
      return;
    }
  ThrowJet(kJetNoCurrentRecord);
}

void Recordset::MoveNext() { Step(+1); }

void Recordset::MovePrevious() { Step(-1); }

void Recordset::Step(int direction) {
  CheckOpen();
  DropEdit();
  EnsureStarted();
  if (forwardOnly_) {
    if (direction < 0) ThrowJet(kJetOperationNotSupported);
    if (at_ == At::EOF_) ThrowJet(kJetNoCurrentRecord);
    StreamNext();
    return;
  }
  if (FastPaths() && loaded_ && at_ == At::Row && direction > 0) {
    // Fast path: the usual walk, from a row to the next live one.
    for (size_t i = pos_ + 1; i < alive_.size(); ++i)
      if (alive_[i] && LoadRow(i)) return;
    at_ = At::EOF_;
    curDeleted_ = false;
    curStale_ = false;
    Reach(alive_.size());
    return;
  }
  if (IsEOF() && direction > 0) ThrowJet(kJetNoCurrentRecord);
  if (IsBOF() && direction < 0) ThrowJet(kJetNoCurrentRecord);
  EnsureLoaded();
  long size = static_cast<long>(alive_.size());
  long i = at_ == At::BOF ? -1 : at_ == At::EOF_ ? size : static_cast<long>(pos_);
  for (i += direction; i >= 0 && i < size; i += direction)
    if (alive_[static_cast<size_t>(i)] && LoadRow(static_cast<size_t>(i))) return;
  at_ = direction > 0 ? At::EOF_ : At::BOF;
  curDeleted_ = false;
  curStale_ = false;
  if (direction > 0) Reach(alive_.size());
}

void Recordset::Move(long rows) {
  CheckOpen();
  EnsureStarted();
  if (rows == 0) {
    CheckCurrent();
    if (!copied_ && !forwardOnly_) {
      std::vector<Variant> values;
      curStale_ = false;
      if (!FetchRow(curKey_.data(), &values)) ThrowJet(kJetRecordDeleted);
      cur_ = std::move(values);
      curFromCopy_ = false;
      NoteCurrentRead();
      if (posKnown_) ForgetCopy(pos_);
    }
    return;
  }
  int direction = rows > 0 ? 1 : -1;
  for (long n = rows > 0 ? rows : -rows; n > 0; --n) {
    if ((direction > 0 && IsEOF()) || (direction < 0 && IsBOF())) break;
    Step(direction);
  }
}

long Recordset::RecordCount() {
  CheckOpen();
  if (forwardOnly_) return streamed_;
  EnsureStarted();
  if (type_ == RecordsetType::Table) {
    EnsureLoaded();
    return static_cast<long>(liveCount_);
  }
  // A row found before the key list was read lies somewhere in it.
  if (at_ == At::Row && !posKnown_ && posHint_ == kNone) EnsureLoaded();
  return static_cast<long>(reachLive_ + addedAhead_);
}

}  // namespace zov::dao
