// Recordset: keys, copied rows and streamed rows; moves, finds, Seek, field
// access and edits routed to base tables.
#include "platform/dao/recordset.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <ctime>

#include "platform/dao/error_map.h"
#include "platform/dao/parameters.h"
#include "platform/dao/sql_shape.h"
#include "platform/dao/table_info.h"
#include "platform/dao/values.h"

namespace zov::dao {
namespace {

constexpr int64_t kNullKey = INT64_MIN;  // the rowid of a table with no row in an outer join
constexpr size_t kNone = static_cast<size_t>(-1);
constexpr size_t kMaxBaseTables = 32;  // null-key masks are 32 bits
constexpr uint32_t kNoCopy = UINT32_MAX;  // a position whose values were not copied
// Values a keyed set's key walk copies at most; rows past them are fetched
// one by one when moved to.
constexpr size_t kCopyBudget = size_t{64} << 20;
// Outside a transaction, copied values older than this are served only once
// PRAGMA data_version shows that no other connection committed since.
constexpr long long kCopyRecheckMs = 10;

uint64_t HashKey(const int64_t* key, size_t n) {
  uint64_t h = 0x9E3779B97F4A7C15ull;
  for (size_t i = 0; i < n; ++i) {
    h ^= static_cast<uint64_t>(key[i]) + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    h *= 0xFF51AFD7ED558CCDull;
  }
  return h ^ (h >> 33);
}

std::string Trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return std::string(s.substr(b, e - b));
}

// A source is SQL text when it starts with a statement word or holds blanks
// outside a bracketed name; otherwise it names a table or query.
bool IsSqlText(const std::string& source) {
  if (source.size() >= 2 && ((source.front() == '[' && source.back() == ']' &&
                              source.find(']') == source.size() - 1) ||
                             (source.front() == '"' && source.back() == '"')))
    return false;
  std::string first;
  for (char c : source) {
    if (!std::isalpha(static_cast<unsigned char>(c))) break;
    first += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  if (first == "SELECT" || first == "WITH" || first == "TRANSFORM" || first == "PARAMETERS") return true;
  for (char c : source)
    if (std::isspace(static_cast<unsigned char>(c))) return true;
  return false;
}

// True when text holds word as a word of its own, without regard to case.
bool ContainsWord(std::string_view text, std::string_view word) {
  auto isWordChar = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
  for (size_t at = 0; at + word.size() <= text.size(); ++at) {
    if ((at > 0 && isWordChar(text[at - 1])) ||
        (at + word.size() < text.size() && isWordChar(text[at + word.size()])))
      continue;
    if (SameName(text.substr(at, word.size()), word)) return true;
  }
  return false;
}

[[noreturn]] void ThrowNoTable(const std::string& name) {
  ThrowJet(kJetTableNotFound, "The database engine cannot find the input table or query '" + name + "'.");
}

void BindParams(sqlite3_stmt* stmt, std::span<const Variant> params, int first = 1) {
  for (size_t i = 0; i < params.size(); ++i) BindVariant(stmt, first + static_cast<int>(i), *params[i].Get());
}

// Appends the base rows' rowids found in columns first .. first + stride - 1.
void ReadKey(sqlite3_stmt* stmt, size_t stride, std::vector<int64_t>* out, int first = 0) {
  for (size_t r = 0; r < stride; ++r) {
    sqlite3_value* v = sqlite3_column_value(stmt, first + static_cast<int>(r));
    out->push_back(sqlite3_value_type(v) == SQLITE_NULL ? kNullKey : sqlite3_value_int64(v));
  }
}

}  // namespace

// ---- Opening -------------------------------------------------------------------

Recordset::Recordset(Key, Database* db, std::string_view source, RecordsetType type, int options,
                     std::span<const Variant> params)
    : db_(db), type_(type) {
  if (type_ == RecordsetType::Snapshot && (options & kForwardOnly)) type_ = RecordsetType::ForwardOnly;
  forwardOnly_ = type_ == RecordsetType::ForwardOnly;
  params_.assign(params.begin(), params.end());
  Prepare(source, options);
  db_->Register(this);
  try {
    Restart();
  } catch (...) {
    db_->Unregister(this);
    db_ = nullptr;
    throw;
  }
}

Recordset::~Recordset() {
  try {
    Close();
  } catch (...) {
    // Closing only returns leases and counters; nothing to report here.
  }
}

void Recordset::Close() {
  if (!db_) return;
  DropEdit();
  stream_.Release();
  store_.Release();  // the blocks go back to the connection's pool
  copyRow_.clear();
  copyValid_ = false;
  curFromCopy_ = false;
  db_->Unregister(this);
  db_ = nullptr;
}

void Recordset::ThrowClosed() { ThrowJet(kJetObjectClosed); }

// What opening a source works out (its statement, shape, base tables and
// fields), kept by the connection for the next set opened on the same source
// while the schema stays as it was.
struct RecordsetPlan {
  std::string sql, selectList, from, where, orderBy, limit;
  bool keyed = false, keysNullable = false, copied = false, updatable = false;
  size_t stride = 0;
  std::vector<Recordset::BaseRef> refs;
  std::vector<Recordset::Column> columns;
  std::vector<FieldInfo> fields;
  std::vector<JetColumnType> types;
  std::shared_ptr<const TableInfo> table;
};

void Recordset::Prepare(std::string_view source, int options) {
  const bool readOnly = (options & kReadOnly) || !db_->Updatable();
  std::string key(source);
  key += '\0';
  key += static_cast<char>('0' + static_cast<int>(type_));
  key += readOnly ? 'r' : 'w';
  key += std::to_string(params_.size());
  const long long schema = db_->SchemaVersion();
  if (const RecordsetPlan* plan = db_->FindPlan(key, schema)) {
    sql_ = plan->sql;
    selectList_ = plan->selectList;
    from_ = plan->from;
    where_ = plan->where;
    orderBy_ = plan->orderBy;
    limit_ = plan->limit;
    keyed_ = plan->keyed;
    keysNullable_ = plan->keysNullable;
    copied_ = plan->copied;
    updatable_ = plan->updatable;
    stride_ = plan->stride;
    refs_ = plan->refs;
    columns_ = plan->columns;
    fields_ = plan->fields;
    types_ = plan->types;
    table_ = plan->table;
    for (const BaseRef& ref : refs_) changeCounts_.push_back(db_->TableChanges(ref.table->name));
    store_.Reset(fields_.size(), db_->Pool());
    return;
  }
  PrepareSource(source, options);
  auto plan = std::make_shared<RecordsetPlan>();
  plan->sql = sql_;
  plan->selectList = selectList_;
  plan->from = from_;
  plan->where = where_;
  plan->orderBy = orderBy_;
  plan->limit = limit_;
  plan->keyed = keyed_;
  plan->keysNullable = keysNullable_;
  plan->copied = copied_;
  plan->updatable = updatable_;
  plan->stride = stride_;
  plan->refs = refs_;
  plan->columns = columns_;
  plan->fields = fields_;
  plan->types = types_;
  plan->table = table_;
  db_->KeepPlan(std::move(key), schema, std::move(plan));
}

void Recordset::PrepareSource(std::string_view source, int options) {
  std::string text = Trim(source);
  if (text.empty()) ThrowJet(kJetInvalidArgument);
  if (!IsSqlText(text)) {
    if (!params_.empty()) ThrowJet(kJetInvalidArgument, "A table name takes no parameters.");
    std::string name = UnquoteIdentifier(text);
    if (type_ == RecordsetType::Table) {
      table_ = db_->Table(name);
      if (!table_) {
        if (db_->HasTable(name)) ThrowJet(kJetInvalidOperation);  // a view
        ThrowNoTable(name);
      }
      name = table_->name;
    } else if (!db_->HasTable(name)) {
      ThrowNoTable(name);
    }
    sql_ = "SELECT * FROM " + QuoteIdentifier(name);
  } else {
    if (type_ == RecordsetType::Table) ThrowJet(kJetInvalidOperation);
    TranslatedText t = TranslateStatement(text, !params_.empty());
    if (static_cast<size_t>(t.parameters) != params_.size())
      ThrowJet(kJetTooFewParameters, "Too few parameters. Expected " + std::to_string(t.parameters) + ".");
    sql_ = std::move(t.sql);
    if (!IsSelectStatement(sql_)) ThrowJet(kJetInvalidOperation);
  }

  SelectShape shape = AnalyzeSelect(sql_);
  if (!forwardOnly_ && shape.select && shape.keyable && shape.tables.size() <= kMaxBaseTables &&
      (shape.tail.empty() || !shape.orderBy.empty() || !shape.limit.empty())) {
    keyed_ = true;
    for (const TableRef& t : shape.tables) {
      std::shared_ptr<const TableInfo> info = db_->Table(t.table);
      if (!info) {
        keyed_ = false;
        break;
      }
      refs_.push_back({info, t.qualifier});
    }
  }
  if (keyed_) {
    selectList_ = shape.selectList;
    from_ = shape.from;
    // Only an outer join gives rows without a row of some base table.
    for (const char* word : {"left", "right", "full", "outer"})
      if (ContainsWord(from_, word)) keysNullable_ = true;
    where_ = shape.where;
    orderBy_ = shape.orderBy;
    limit_ = shape.limit;
    stride_ = refs_.size();
  } else {
    refs_.clear();
  }
  bool readOnly = (options & kReadOnly) || !db_->Updatable();

  Statement stmt;
  if (keyed_) {
    try {
      stmt = db_->Prepare(KeySql());
    } catch (const DaoException&) {
      // Something the splitter misread; the statement still reads, copied.
      keyed_ = false;
      refs_.clear();
      stride_ = 0;
      orderBy_.clear();
      limit_.clear();
    }
  }
  if (!keyed_) stmt = db_->Prepare(sql_);
  copied_ = !forwardOnly_ && (type_ == RecordsetType::Snapshot || !keyed_);
  updatable_ = keyed_ && !copied_ && !readOnly;
  for (const BaseRef& ref : refs_) changeCounts_.push_back(db_->TableChanges(ref.table->name));
  DescribeColumns(stmt.get(), sqlite3_column_count(stmt.get()) - static_cast<int>(stride_));
}

std::string Recordset::RowidList() const {
  std::string list;
  for (const BaseRef& ref : refs_) {
    if (!list.empty()) list += ", ";
    list += ref.qualifier + ".rowid";
  }
  return list;
}

// The set's order: its ORDER BY, then the base rows' rowids, so that the key
// walk, finds and every later run of the statement order rows alike.
std::string Recordset::OrderSql() const {
  return "ORDER BY " + (orderBy_.empty() ? std::string() : orderBy_ + ", ") + RowidList();
}

// The rowids come last, so that an ORDER BY naming select-list columns by
// position still names the statement's own.
std::string Recordset::KeySql() const {
  std::string sql = "SELECT " + selectList_ + ", " + RowidList() + " FROM " + from_;
  if (!where_.empty()) sql += " WHERE " + where_;
  sql += " " + OrderSql();
  if (!limit_.empty()) sql += " " + limit_;
  return sql;
}

std::string Recordset::FetchSql(const int64_t* key) {
  uint32_t mask = 0;
  for (size_t r = 0; r < stride_; ++r)
    if (key[r] == kNullKey) mask |= 1u << r;
  auto it = fetchSql_.find(mask);
  if (it != fetchSql_.end()) return it->second;
  std::string sql = "SELECT " + selectList_ + " FROM " + from_ + " WHERE ";
  int n = 0;
  for (size_t r = 0; r < stride_; ++r) {
    if (r) sql += " AND ";
    sql += refs_[r].qualifier + ".rowid";
    sql += (mask & (1u << r)) ? " IS NULL" : " = ?" + std::to_string(++n);
  }
  return fetchSql_.emplace(mask, sql).first->second;
}

void Recordset::DescribeColumns(sqlite3_stmt* stmt, int count) {
  for (int c = 0; c < count; ++c) {
    FieldInfo f;
    Column col;
    const char* name = sqlite3_column_name(stmt, c);
    const char* table = sqlite3_column_table_name(stmt, c);
    const char* origin = sqlite3_column_origin_name(stmt, c);
    const char* declared = sqlite3_column_decltype(stmt, c);
    f.name = name ? name : "";
    JetColumnType type = declared ? ParseDeclaredType(declared) : JetColumnType{};
    if (table && origin) {
      f.sourceTable = table;
      f.sourceField = origin;
      int match = -1, matches = 0;
      for (size_t r = 0; r < refs_.size(); ++r)
        if (SameName(refs_[r].table->name, table)) {
          match = static_cast<int>(r);
          ++matches;
        }
      // A table joined to itself leaves its columns without a single base row.
      if (matches == 1) {
        const TableInfo& info = *refs_[match].table;
        int base = info.FindColumn(origin);
        if (base >= 0) {
          col.ref = match;
          col.baseColumn = base;
          type = info.columns[base].type;
          f.required = info.columns[base].notNull;
          f.autoNumber = base == info.counterColumn();
          f.updatable = updatable_ && !f.autoNumber;
        }
      }
    }
    f.type = type.vt;
    f.size = type.vt == VT_BSTR ? type.width : 0;
    fields_.push_back(std::move(f));
    columns_.push_back(col);
    types_.push_back(type);
  }
  store_.Reset(fields_.size(), db_->Pool());
}

// ---- Rows ----------------------------------------------------------------------

void Recordset::Restart() {
  ResetRows();
  // A keyed set looks for its first row when something needs it; the others
  // read (a forward-only set) or copy (a snapshot) their rows now.
  if (!keyed_ || copied_ || forwardOnly_) Start();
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
  if (copied_ || loaded_ || !added_.empty()) {
    EnsureLoaded();
    for (size_t i = 0; i < alive_.size(); ++i)
      if (alive_[i] && LoadRow(i)) return;
    return;
  }
  // Only the first row: a set opened to add rows, to find one or to read
  // one does not pay for reading every key.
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
  long long version = 0;
  if (!copied_) version = db_->InTransaction() ? -1 : db_->DataVersion();
  Statement stmt = db_->Prepare(keyed_ ? KeySql() : sql_);
  BindParams(stmt.get(), params_);
  LoadAll(stmt);
  loaded_ = true;
  if (!copied_) StampCopy(version);
  if (at_ == At::Row && !posKnown_ && stride_ > 0) {
    size_t p = kNone;
    if (posHint_ < alive_.size() &&
        std::equal(curKey_.begin(), curKey_.end(), keys_.begin() + static_cast<long>(posHint_ * stride_)))
      p = posHint_;
    else
      p = Locate(curKey_.data());
    if (p == kNone) {
      AppendRow(curKey_.data(), false);
      p = alive_.size() - 1;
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
}

void Recordset::LoadAll(Statement& stmt) {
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
    } else {
      // A keyed set keeps what the walk read, within a memory bound; rows
      // past it are fetched when moved to.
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
    if (!copied_) copyRow_.push_back(kNoCopy);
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

void Recordset::ForgetCopy(size_t pos) {
  if (pos < copyRow_.size()) copyRow_[pos] = kNoCopy;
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
  // The commonest case at once: a whole number in a LONG column.
  if (value.storage == SQLITE_INTEGER && types_[index].vt == VT_I4 && value.integer >= INT32_MIN &&
      value.integer <= INT32_MAX)
    return Variant::FromLong(static_cast<LONG>(value.integer));
  return ValueFromStorage(value, types_[index]);
}

void Recordset::ThrowNotCurrent() const { ThrowJet(at_ != At::Row ? kJetNoCurrentRecord : kJetRecordDeleted); }

// ---- The copy of a keyed set's values -----------------------------------------------

namespace {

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
  if (keyed_ && !copied_ && !loaded_ && added_.empty()) {
    // The first row again, without the key list.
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
  if (loaded_ && at_ == At::Row && direction > 0) {
    // The usual walk: on a row, to the next live one.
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

// ---- Finds ---------------------------------------------------------------------

bool Recordset::FindFirst(std::string_view criteria, std::span<const Variant> params) {
  return Find(FindKind::First, criteria, params);
}
bool Recordset::FindLast(std::string_view criteria, std::span<const Variant> params) {
  return Find(FindKind::Last, criteria, params);
}
bool Recordset::FindNext(std::string_view criteria, std::span<const Variant> params) {
  return Find(FindKind::Next, criteria, params);
}
bool Recordset::FindPrevious(std::string_view criteria, std::span<const Variant> params) {
  return Find(FindKind::Previous, criteria, params);
}

bool Recordset::CanFindBySql() const {
  // The set's rows are exactly what its statement gives, in its order.
  return keyed_ && !copied_ && !loaded_ && added_.empty() && !strays_ && limit_.empty();
}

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
  return at_ == At::Row && !curStale_ && !curFromCopy_ && !curDeleted_ && !copied_ && !forwardOnly_ &&
         TableStampHolds(curStamp_);
}

Recordset::FindSql& Recordset::FindStatements(std::string_view criteria, bool placeholders) {
  std::string key(criteria);
  key += placeholders ? '\1' : '\0';
  auto it = findSql_.find(key);
  if (it != findSql_.end()) return it->second;
  const int firstIndex = static_cast<int>(params_.size()) + 1;
  TranslatedText condition = TranslateCriteria(criteria, placeholders, firstIndex);
  FindSql sql;
  sql.parameters = condition.parameters;
  std::string head = "SELECT " + selectList_ + ", " + RowidList() + " FROM " + from_ + " WHERE ";
  if (!where_.empty()) head += "(" + where_ + ") AND ";
  head += "(" + condition.sql + ")";
  sql.probe = head + " LIMIT 2";
  sql.ordered = head + " " + OrderSql() + " LIMIT 1";
  if (findSql_.size() >= 64) findSql_.clear();  // a set found by ever new texts
  return findSql_.emplace(std::move(key), std::move(sql)).first->second;
}

bool Recordset::FindBySql(std::string_view criteria, std::span<const Variant> params) {
  const int firstIndex = static_cast<int>(params_.size()) + 1;
  FindSql& sql = FindStatements(criteria, !params.empty());
  if (static_cast<size_t>(sql.parameters) != params.size())
    ThrowJet(kJetTooFewParameters, "Too few parameters. Expected " + std::to_string(sql.parameters) + ".");
  // The same values found again while nothing the set reads changed: the
  // answer is the one found before.
  const auto sameParams = [&](const FoundRow& f) {
    return f.params.size() == params.size() &&
           std::equal(params.begin(), params.end(), f.params.begin(),
                      [](const Variant& a, const Variant& b) { return a.Type() == b.Type() && SameValue(*a.Get(), *b.Get()); });
  };
  for (const FoundRow& f : sql.found) {
    if (!sameParams(f) || !TableStampHolds(f.stamp)) continue;
    if (!f.match) {
      noMatch_ = true;
      return false;
    }
    curKey_ = f.key;
    cur_ = f.row;
    curStamp_ = f.stamp;
    started_ = true;
    at_ = At::Row;
    posKnown_ = false;
    posHint_ = kNone;
    curFromCopy_ = false;
    curDeleted_ = false;
    curStale_ = false;
    noMatch_ = false;
    return true;
  }
  FoundRow answer;
  const bool keep = TableStampNow(&answer.stamp);
  const auto remember = [&]() {
    if (!keep) return;
    answer.params.assign(params.begin(), params.end());
    constexpr size_t kKept = 8;
    if (sql.found.size() < kKept) {
      sql.found.push_back(std::move(answer));
    } else {
      sql.found[sql.nextFound] = std::move(answer);
      sql.nextFound = (sql.nextFound + 1) % kKept;
    }
  };
  try {
    // Most finds match one row, which is then the first in any order: the
    // rows are looked for without the set's order first (no sort), and only
    // when two match is the set's order asked for.
    std::vector<int64_t> key;
    std::vector<Variant> row;
    bool unique = false;
    {
      Statement stmt = db_->Prepare(sql.probe);
      BindParams(stmt.get(), params_);
      BindParams(stmt.get(), params, firstIndex);
      if (!stmt.Step()) {
        noMatch_ = true;
        remember();
        return false;
      }
      ReadKey(stmt.get(), stride_, &key, FieldCount());
      ReadRow(stmt.get(), 0, &row);
      unique = !stmt.Step();
    }
    if (!unique) {
      Statement stmt = db_->Prepare(sql.ordered);
      BindParams(stmt.get(), params_);
      BindParams(stmt.get(), params, firstIndex);
      if (!stmt.Step()) {
        noMatch_ = true;
        return false;
      }
      key.clear();
      ReadKey(stmt.get(), stride_, &key, FieldCount());
      ReadRow(stmt.get(), 0, &row);
    }
    if (keep) {
      answer.match = true;
      answer.key = key;
      answer.row = row;
      remember();
    }
    curKey_ = std::move(key);
    cur_ = std::move(row);
    NoteCurrentRead();
  } catch (const DaoException& e) {
    // A name in the criteria that is no field.
    if (e.jetError() == kJetTooFewParameters) ThrowJet(kJetUnknownName, e.what());
    throw;
  }
  started_ = true;
  at_ = At::Row;
  posKnown_ = false;
  posHint_ = kNone;
  curFromCopy_ = false;
  curDeleted_ = false;
  curStale_ = false;
  noMatch_ = false;
  return true;
}

bool Recordset::Find(FindKind kind, std::string_view criteria, std::span<const Variant> params) {
  CheckOpen();
  if (forwardOnly_) ThrowJet(kJetOperationNotSupported);
  DropEdit();
  if (kind == FindKind::First && CanFindBySql()) return FindBySql(criteria, params);
  if (kind == FindKind::Next || kind == FindKind::Previous) EnsureStarted();
  EnsureLoaded();
  const std::vector<size_t>& matches = Matches(criteria, params);
  const long size = static_cast<long>(alive_.size());
  const long current = !started_ ? -1 : at_ == At::BOF ? -1 : at_ == At::EOF_ ? size : static_cast<long>(pos_);
  auto tryAt = [&](size_t p) { return alive_[p] && LoadRow(p); };
  bool found = false;
  switch (kind) {
    case FindKind::First:
      for (auto it = matches.begin(); it != matches.end() && !found; ++it) found = tryAt(*it);
      break;
    case FindKind::Last:
      for (auto it = matches.rbegin(); it != matches.rend() && !found; ++it) found = tryAt(*it);
      break;
    case FindKind::Next: {
      auto it = current < 0 ? matches.begin() : std::upper_bound(matches.begin(), matches.end(), size_t(current));
      for (; it != matches.end() && !found; ++it) found = tryAt(*it);
      break;
    }
    case FindKind::Previous: {
      auto it = current >= size ? matches.end() : std::lower_bound(matches.begin(), matches.end(), size_t(current));
      while (it != matches.begin() && !found) found = tryAt(*--it);
      break;
    }
  }
  noMatch_ = !found;
  return found;
}

const std::vector<size_t>& Recordset::Matches(std::string_view criteria, std::span<const Variant> params) {
  // Rows added or edited through the set may no longer satisfy its WHERE;
  // then the condition is left out and the set's own keys decide.
  const bool withWhere = !where_.empty() && !strays_;
  const int firstIndex = stride_ ? (withWhere ? static_cast<int>(params_.size()) + 1 : 1)
                                 : static_cast<int>(fields_.size()) + 1;
  // The statement of these criteria, made once per text.
  std::string cacheKey(criteria);
  cacheKey += params.empty() ? '\0' : '\1';
  cacheKey += withWhere ? 'w' : '-';
  auto made = matchSql_.find(cacheKey);
  if (made == matchSql_.end()) {
    TranslatedText condition = TranslateCriteria(criteria, !params.empty(), firstIndex);
    std::string text;
    if (stride_) {
      text = "SELECT ";
      for (const BaseRef& ref : refs_) text += ref.qualifier + ".rowid, ";
      // The select list stays so that the criteria may name its aliases.
      text += selectList_ + " FROM " + from_ + " WHERE ";
      if (withWhere) text += "(" + where_ + ") AND ";
      text += "(" + condition.sql + ")";
    } else {
      text = condition.sql;
    }
    if (matchSql_.size() >= 64) matchSql_.clear();
    made = matchSql_.emplace(std::move(cacheKey), std::make_pair(std::move(text), condition.parameters)).first;
  }
  if (static_cast<size_t>(made->second.second) != params.size())
    ThrowJet(kJetTooFewParameters, "Too few parameters. Expected " + std::to_string(made->second.second) + ".");
  const std::string& sql = made->second.first;

  // The matches found before for the same text and values serve while
  // nothing on the connection changed, or, within a transaction, while the
  // set's tables did not change.
  Database::ChangeStamp stamp = db_->Stamp();
  for (const FindCache& cache : findCache_) {
    if (cache.keysVersion != keysVersion_ || cache.sql != sql || cache.params.size() != params.size() ||
        !std::equal(params.begin(), params.end(), cache.params.begin(),
                    [](const Variant& a, const Variant& b) { return SameValue(*a.Get(), *b.Get()); }))
      continue;
    if (cache.stamp == stamp || TableStampHolds(cache.tables)) return cache.positions;
  }

  std::vector<size_t> positions;
  try {
    if (stride_) {
      Statement stmt = db_->Prepare(sql);
      if (withWhere) BindParams(stmt.get(), params_);
      BindParams(stmt.get(), params, firstIndex);
      std::vector<int64_t> key;
      while (stmt.Step()) {
        key.clear();
        ReadKey(stmt.get(), stride_, &key);
        size_t p = Locate(key.data());
        if (p != kNone) positions.push_back(p);
      }
      std::sort(positions.begin(), positions.end());
      positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    } else {
      MatchCopiedRows(sql, params, &positions);
    }
  } catch (const DaoException& e) {
    // A name in the criteria that is no field.
    if (e.jetError() == kJetTooFewParameters) ThrowJet(kJetUnknownName, e.what());
    throw;
  }
  constexpr size_t kKept = 8;
  if (findCache_.size() < kKept) {
    findCache_.emplace_back();
    nextFindCache_ = findCache_.size() - 1;
  }
  FindCache& cache = findCache_[nextFindCache_];
  nextFindCache_ = (nextFindCache_ + 1) % kKept;
  cache.sql = sql;
  cache.params.assign(params.begin(), params.end());
  cache.stamp = stamp;
  if (!TableStampNow(&cache.tables)) cache.tables = TableStamp{};
  cache.keysVersion = keysVersion_;
  cache.positions = std::move(positions);
  return cache.positions;
}

void Recordset::MatchCopiedRows(const std::string& criteria, std::span<const Variant> params,
                                std::vector<size_t>* out) {
  // Rows without base rows exist only here: each is handed to SQLite as a
  // one-row table under the fields' names, and the criteria are run on it.
  std::string sql = "SELECT 1 FROM (SELECT ";
  std::vector<std::string> seen;
  for (size_t c = 0; c < fields_.size(); ++c) {
    std::string name = fields_[c].name;
    for (const std::string& s : seen)
      if (SameName(s, name)) name = "zov_duplicate_" + std::to_string(c);
    seen.push_back(name);
    if (c) sql += ", ";
    sql += "?" + std::to_string(c + 1) + " COLLATE NOCASE AS " + QuoteIdentifier(name);
  }
  sql += ") WHERE (" + criteria + ")";
  Statement stmt = db_->Prepare(sql);
  const int first = static_cast<int>(fields_.size()) + 1;
  for (size_t row = 0; row < store_.Rows(); ++row) {
    if (!alive_[row]) continue;
    for (size_t c = 0; c < fields_.size(); ++c) BindStored(stmt.get(), static_cast<int>(c + 1), store_.Get(row, c));
    BindParams(stmt.get(), params, first);
    if (stmt.Step()) out->push_back(row);
    stmt.Reset();
  }
}

// ---- Table-type sets -------------------------------------------------------------

void Recordset::SetIndex(std::string_view name) {
  CheckOpen();
  if (type_ != RecordsetType::Table) ThrowJet(kJetOperationNotSupported);
  const IndexDef* index = table_->FindIndex(Trim(name));
  if (!index) ThrowJet(kJetNoIndex, "'" + std::string(name) + "' isn't an index in this table.");
  DropEdit();
  index_ = index;
  indexName_ = index->name;
  orderBy_.clear();
  for (size_t k = 0; k < index->columns.size(); ++k) {
    if (k) orderBy_ += ", ";
    orderBy_ += QuoteIdentifier(table_->columns[static_cast<size_t>(index->columns[k])].name);
    if (index->descending[k]) orderBy_ += " DESC";
  }
  findCache_.clear();
  findSql_.clear();
  Restart();
}

bool Recordset::Seek(std::string_view comparison, std::initializer_list<Variant> key) {
  return Seek(comparison, std::span<const Variant>(key.begin(), key.size()));
}

bool Recordset::Seek(std::string_view comparison, std::span<const Variant> key) {
  CheckOpen();
  if (type_ != RecordsetType::Table) ThrowJet(kJetOperationNotSupported);
  if (!index_) ThrowJet(kJetNoCurrentIndex);
  std::string op = Trim(comparison);
  if (op != "=" && op != ">=" && op != ">" && op != "<=" && op != "<") ThrowJet(kJetInvalidArgument);
  if (key.empty() || key.size() > index_->columns.size()) ThrowJet(kJetInvalidArgument);
  DropEdit();

  // Each key value as its column holds it; a longer text simply finds nothing.
  std::vector<Variant> values;
  std::vector<std::string> names;
  for (size_t k = 0; k < key.size(); ++k) {
    const ColumnDef& column = table_->columns[static_cast<size_t>(index_->columns[k])];
    JetColumnType type = column.type;
    type.width = 0;
    values.push_back(CoerceForColumn(*key[k].Get(), type));
    names.push_back(QuoteIdentifier(column.name));
  }
  const bool backward = op[0] == '<';
  std::string where;
  if (op == "=") {
    for (size_t k = 0; k < names.size(); ++k) {
      if (k) where += " AND ";
      where += names[k] + (values[k].Type() == VT_NULL ? " IS ?" : " = ?") + std::to_string(k + 1);
    }
  } else {
    std::string left, right;
    for (size_t k = 0; k < names.size(); ++k) {
      if (k) {
        left += ", ";
        right += ", ";
      }
      left += names[k];
      right += "?" + std::to_string(k + 1);
    }
    where = names.size() == 1 ? left + " " + op + " " + right : "(" + left + ") " + op + " (" + right + ")";
  }
  std::string order;
  for (size_t k = 0; k < index_->columns.size(); ++k) {
    order += QuoteIdentifier(table_->columns[static_cast<size_t>(index_->columns[k])].name);
    if (index_->descending[k] != backward) order += " DESC";
    order += ", ";
  }
  order += backward ? "rowid DESC" : "rowid";
  // The row's values come with its rowid, in one statement.
  Statement stmt = db_->Prepare("SELECT rowid, " + selectList_ + " FROM " + QuoteIdentifier(table_->name) +
                                " WHERE " + where + " ORDER BY " + order + " LIMIT 1");
  BindParams(stmt.get(), values);
  if (!stmt.Step()) {
    noMatch_ = true;
    return false;
  }
  int64_t rowid = sqlite3_column_int64(stmt.get(), 0);
  std::vector<Variant> row;
  ReadRow(stmt.get(), 1, &row);
  stmt.Release();

  if (loaded_) {
    size_t p = Locate(&rowid);
    if (p == kNone) {
      AppendRow(&rowid, false);
      p = alive_.size() - 1;
    }
    if (!alive_[p]) {
      noMatch_ = true;
      return false;
    }
    ForgetCopy(p);  // the values just read are newer
    cur_ = std::move(row);
    curFromCopy_ = false;
    curKey_.assign(1, rowid);
    pos_ = p;
    posKnown_ = true;
    Reach(p);
  } else {
    cur_ = std::move(row);
    curFromCopy_ = false;
    curKey_.assign(1, rowid);
    posKnown_ = false;
    posHint_ = kNone;
  }
  started_ = true;
  at_ = At::Row;
  curDeleted_ = false;
  curStale_ = false;
  noMatch_ = false;
  NoteCurrentRead();
  return true;
}

// ---- Fields --------------------------------------------------------------------

const FieldInfo& Recordset::Field(int index) const {
  if (index < 0 || index >= FieldCount()) ThrowJet(kJetItemNotFound);
  return fields_[static_cast<size_t>(index)];
}

int Recordset::FieldIndex(std::string_view name) const {
  // The usual name, without blanks or quotes around it, is looked for as it is.
  const auto plain = [](std::string_view n) {
    if (n.empty()) return false;
    const unsigned char first = static_cast<unsigned char>(n.front()), last = static_cast<unsigned char>(n.back());
    return !std::isspace(first) && !std::isspace(last) && first != '"' && first != '`' && first != '[';
  };
  if (plain(name)) {
    // Names of another length are passed over without a call (wide sets are read by name often).
    for (size_t i = 0; i < fields_.size(); ++i)
      if (fields_[i].name.size() == name.size() && SameName(fields_[i].name, name)) return static_cast<int>(i);
    if (name.find('.') == std::string_view::npos) return -1;
  }
  std::string wanted = UnquoteIdentifier(Trim(name));
  for (size_t i = 0; i < fields_.size(); ++i)
    if (SameName(fields_[i].name, wanted)) return static_cast<int>(i);
  // "table.column", as Jet names the columns of a join that share a name.
  size_t dot = wanted.rfind('.');
  if (dot == std::string::npos) return -1;
  std::string table = UnquoteIdentifier(wanted.substr(0, dot));
  std::string column = UnquoteIdentifier(wanted.substr(dot + 1));
  for (size_t i = 0; i < fields_.size(); ++i)
    if (SameName(fields_[i].sourceTable, table) && SameName(fields_[i].sourceField, column))
      return static_cast<int>(i);
  return -1;
}

int Recordset::ResolveField(std::string_view name) const {
  int index = FieldIndex(name);
  if (index < 0) ThrowJet(kJetItemNotFound, "Item not found in this collection: '" + std::string(name) + "'.");
  return index;
}

Variant Recordset::GetField(std::string_view name) const {
  CheckOpen();
  return GetField(ResolveField(name));
}

Variant Recordset::GetField(int index) const {
  CheckOpen();
  if (index < 0 || index >= FieldCount()) ThrowJet(kJetItemNotFound);
  if (editMode_ != EditMode::None) return buffer_[static_cast<size_t>(index)];
  EnsureStarted();
  CheckCurrent();
  return CurrentValue(static_cast<size_t>(index));
}

void Recordset::SetField(std::string_view name, const VARIANT& value) {
  CheckOpen();
  SetField(ResolveField(name), value);
}

void Recordset::SetField(int index, const VARIANT& value) {
  CheckOpen();
  if (index < 0 || index >= FieldCount()) ThrowJet(kJetItemNotFound);
  CheckUpdatable();
  if (editMode_ == EditMode::None) ThrowJet(kJetUpdateWithoutEdit);
  size_t i = static_cast<size_t>(index);
  if (!fields_[i].updatable) ThrowJet(kJetFieldNotUpdatable);
  buffer_[i] = CoerceForColumn(value, types_[i]);
  dirty_[i] = 1;
}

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

void Recordset::InsertRow() {
  // The fields set, by base table; a base column set twice takes the last.
  std::vector<std::vector<std::pair<int, size_t>>> writes(refs_.size());  // (base column, field)
  for (size_t c = 0; c < fields_.size(); ++c) {
    if (!dirty_[c]) continue;
    auto& list = writes[static_cast<size_t>(columns_[c].ref)];
    auto same = std::find_if(list.begin(), list.end(), [&](const auto& w) { return w.first == columns_[c].baseColumn; });
    if (same != list.end())
      same->second = c;
    else
      list.emplace_back(columns_[c].baseColumn, c);
  }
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
}

void Recordset::UpdateRow() {
  std::vector<std::vector<std::pair<int, size_t>>> writes(refs_.size());
  for (size_t c = 0; c < fields_.size(); ++c) {
    if (!dirty_[c]) continue;
    auto& list = writes[static_cast<size_t>(columns_[c].ref)];
    auto same = std::find_if(list.begin(), list.end(), [&](const auto& w) { return w.first == columns_[c].baseColumn; });
    if (same != list.end())
      same->second = c;
    else
      list.emplace_back(columns_[c].baseColumn, c);
  }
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
}

// ---- Bookmarks and Requery -------------------------------------------------------

Bookmark Recordset::GetBookmark() const {
  CheckOpen();
  if (forwardOnly_) ThrowJet(kJetOperationNotSupported);
  EnsureStarted();
  CheckCurrent();
  if (stride_ && copied_)
    return Bookmark(std::vector<int64_t>(keys_.begin() + static_cast<long>(pos_ * stride_),
                                         keys_.begin() + static_cast<long>((pos_ + 1) * stride_)));
  if (stride_) return Bookmark(curKey_);
  return Bookmark(std::vector<int64_t>{static_cast<int64_t>(pos_)});
}

void Recordset::SetBookmark(const Bookmark& mark) {
  CheckOpen();
  if (forwardOnly_) ThrowJet(kJetOperationNotSupported);
  if (!mark.IsValid()) ThrowJet(kJetInvalidBookmark);
  DropEdit();
  if (stride_) {
    if (mark.key_.size() != stride_) ThrowJet(kJetInvalidBookmark);
    if (!loaded_ && !copied_) {
      // Already on that row, read in this transaction with nothing changed
      // since: it stays as it is.
      if (curKey_ == mark.key_ && CurrentIsAsStored()) {
        started_ = true;
        posKnown_ = false;
        posHint_ = kNone;
        return;
      }
      // The common "add, then go to LastModified" needs no key list.
      std::vector<Variant> values;
      if (!FetchRow(mark.key_.data(), &values)) ThrowJet(kJetRecordDeleted);
      cur_ = std::move(values);
      curFromCopy_ = false;
      curKey_ = mark.key_;
      NoteCurrentRead();
      started_ = true;
      at_ = At::Row;
      posKnown_ = false;
      posHint_ = kNone;
      curDeleted_ = false;
      curStale_ = false;
      return;
    }
    EnsureLoaded();
    size_t p = Locate(mark.key_.data());
    if (p == kNone) ThrowJet(kJetInvalidBookmark);
    if (posKnown_ && p == pos_ && alive_[p] && curKey_ == mark.key_ && CurrentIsAsStored()) return;
    if (!alive_[p] || !LoadRow(p)) ThrowJet(kJetRecordDeleted);
    return;
  }
  EnsureLoaded();
  if (mark.key_.size() != 1 || mark.key_[0] < 0 || static_cast<size_t>(mark.key_[0]) >= alive_.size())
    ThrowJet(kJetInvalidBookmark);
  LoadRow(static_cast<size_t>(mark.key_[0]));
}

void Recordset::Requery() {
  CheckOpen();
  DropEdit();
  Restart();
}

}  // namespace zov::dao
