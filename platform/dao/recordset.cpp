// Recordset: opening a set on a table or a query (what it reads, which base
// tables its rows come from, its fields), field access by name, bookmarks
// and Requery. Rows and moves are in recordset_rows.cpp, the copy of a keyed
// set's values in recordset_copy.cpp, finds and Seek in recordset_find.cpp,
// edits in recordset_write.cpp.
//
// Cache: what opening a source works out (RecordsetPlan) is kept by the
// connection for the next set on the same source, type, options and number
// of parameters; all plans are dropped when the schema version changes.
// The statements a set builds (FetchSql by null-key mask) are kept by the
// set for its life.
#include "platform/dao/recordset.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>

#include "platform/dao/error_map.h"
#include "platform/dao/parameters.h"
#include "platform/dao/recordset_internal.h"
#include "platform/dao/sql_shape.h"
#include "platform/dao/table_info.h"
#include "platform/dao/values.h"

namespace zov::dao {

using detail::BindParams;
using detail::kNone;
using detail::kNullKey;
using detail::Trim;

namespace {

constexpr size_t kMaxBaseTables = 32;  // null-key masks are 32 bits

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
  // Cache: the plan of the same source, made earlier on this connection.
  if (const RecordsetPlan* plan = FastPaths() ? db_->FindPlan(key, schema) : nullptr) {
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

// ---- Fields --------------------------------------------------------------------

const FieldInfo& Recordset::Field(int index) const {
  if (index < 0 || index >= FieldCount()) ThrowJet(kJetItemNotFound);
  return fields_[static_cast<size_t>(index)];
}

int Recordset::FieldIndex(std::string_view name) const {
  const auto plain = [](std::string_view n) {
    if (n.empty()) return false;
    const unsigned char first = static_cast<unsigned char>(n.front()), last = static_cast<unsigned char>(n.back());
    return !std::isspace(first) && !std::isspace(last) && first != '"' && first != '`' && first != '[';
  };
  // Fast path: the usual name, without blanks or quotes around it.
  if (FastPaths() && plain(name)) {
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
    if (FastPaths() && !loaded_ && !copied_) {
      // Fast path: the row without the key list. Already on that row, read
      // in this transaction with nothing changed since: it stays as it is.
      if (curKey_ == mark.key_ && CurrentIsAsStored()) {
        started_ = true;
        posKnown_ = false;
        posHint_ = kNone;
        return;
      }
      // The common "add, then go to LastModified" needs no key list.
      std::vector<Variant> values;
      if (!FetchRow(mark.key_.data(), &values)) ThrowJet(kJetRecordDeleted);
      StandOnRow(mark.key_, std::move(values), nullptr);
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

void Recordset::Requery(std::span<const Variant> params) {
  CheckOpen();
  if (params.size() != params_.size())
    ThrowJet(kJetTooFewParameters, "Too few parameters. Expected " + std::to_string(params_.size()) + ".");
  DropEdit();
  params_.assign(params.begin(), params.end());
  // The finds' kept answers were found for the old values.
  for (auto& [criteria, sql] : findSql_) {
    sql.found.clear();
    sql.nextFound = 0;
  }
  Restart();
}

}  // namespace zov::dao
