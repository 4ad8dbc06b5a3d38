// Recordset finds: FindFirst, FindLast, FindNext and FindPrevious by Jet
// criteria, and Seek on a table-type set's index.
//
// A FindFirst before the key list is read runs in SQL; so does one on a set
// of one base table with rows added through it since (the set's WHERE or
// those rows' rowids), as long as at most one row matches: with two, the key
// list is read to say which comes first.
//
// Cache: the SQL of each criteria text (findSql_, matchSql_; at most 64
// texts each, all dropped when full; findSql_, which holds the set's order,
// also at SetIndex).
// Cache: within a transaction, each FindFirst by SQL keeps its answer (the
// row found, or none) for its last eight values; an answer serves while the
// set's tables are unchanged in the same transaction (TableStampHolds).
// Cache: the matches of a find over the key list (findCache_, eight) serve
// the same criteria and values while nothing on the connection changed (its
// ChangeStamp) or, within a transaction, the set's tables did not; after
// any change of the key list (keysVersion_) they serve no more, and Requery
// and SetIndex drop them.
#include "platform/dao/recordset.h"

#include <sqlite3.h>

#include <algorithm>
#include <cassert>

#include "platform/dao/error_map.h"
#include "platform/dao/parameters.h"
#include "platform/dao/recordset_internal.h"
#include "platform/dao/sql_shape.h"
#include "platform/dao/table_info.h"
#include "platform/dao/values.h"

namespace zov::dao {

using detail::BindParams;
using detail::kNone;
using detail::ReadKey;
using detail::Trim;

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

Recordset::FindSql& Recordset::FindStatements(std::string_view criteria, bool placeholders) {
  std::string key(criteria);
  key += placeholders ? '\1' : '\0';
  auto it = findSql_.find(key);
  if (it != findSql_.end()) return it->second;
  const int firstIndex = static_cast<int>(params_.size()) + 1;
  TranslatedText condition = TranslateCriteria(criteria, placeholders, firstIndex);
  FindSql sql;
  sql.parameters = condition.parameters;
  sql.condition = condition.sql;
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
  // Cache: the same values found again while nothing the set reads
  // changed: the answer is the one found before.
  const auto sameParams = [&](const FoundRow& f) {
    return f.params.size() == params.size() &&
           std::equal(params.begin(), params.end(), f.params.begin(),
                      [](const Variant& a, const Variant& b) { return a.Type() == b.Type() && SameValue(*a.Get(), *b.Get()); });
  };
  for (const FoundRow& f : sql.found) {
    if (!sameParams(f) || !TableStampHolds(f.stamp)) continue;
    AssertFoundRow(f);
    if (!f.match) {
      noMatch_ = true;
      return false;
    }
    StandOnRow(f.key, f.row, &f.stamp);
    noMatch_ = false;
    return true;
  }
  FoundRow answer;
  const bool keep = TableStampNow(&answer.stamp);
  const auto remember = [&]() {
    if (!keep) return;
    answer.params.assign(params.begin(), params.end());
    AssertFoundRow(answer);
    constexpr size_t kKept = 8;
    if (sql.found.size() < kKept) {
      sql.found.push_back(std::move(answer));
    } else {
      sql.found[sql.nextFound] = std::move(answer);
      sql.nextFound = (sql.nextFound + 1) % kKept;
    }
  };
  std::vector<int64_t> key;
  std::vector<Variant> row;
  try {
    // Fast path (with the find by SQL): most finds match one row, which is
    // then the first in any order. The rows are looked for without the
    // set's order first (no sort), and only when two match is the set's
    // order asked for.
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
  } catch (const DaoException& e) {
    // A name in the criteria that is no field.
    if (e.jetError() == kJetTooFewParameters) ThrowJet(kJetUnknownName, e.what());
    throw;
  }
  StandOnRow(std::move(key), std::move(row), nullptr);
  noMatch_ = false;
  return true;
}

bool Recordset::CanFindAddedBySql() const {
  // One base table: the rows are its rows the statement gives, then those
  // added through the set (whatever the WHERE says), in that order.
  return keyed_ && !copied_ && !loaded_ && !added_.empty() && limit_.empty() && stride_ == 1 && refs_.size() == 1 &&
         !keysNullable_;
}

int Recordset::FindAddedBySql(std::string_view criteria, std::span<const Variant> params) {
  FindSql& sql = FindStatements(criteria, !params.empty());
  if (static_cast<size_t>(sql.parameters) != params.size())
    ThrowJet(kJetTooFewParameters, "Too few parameters. Expected " + std::to_string(sql.parameters) + ".");
  const int firstIndex = static_cast<int>(params_.size()) + 1;
  const int addedIndex = firstIndex + sql.parameters;
  if (!where_.empty() && sql.probeWithAdded.empty()) {
    // The added rows' rowids come as one JSON array after the criteria's
    // parameters.
    std::string text = "SELECT " + selectList_ + ", " + RowidList() + " FROM " + from_ + " WHERE ((" + where_ +
                       ") OR " + refs_[0].qualifier + ".rowid IN (SELECT value FROM json_each(?" +
                       std::to_string(addedIndex) + "))) AND ";
    text += "(" + sql.condition + ") LIMIT 2";
    sql.probeWithAdded = std::move(text);
  }
  // Only a set with a WHERE needs the list (without one, every row of the
  // table is the set's): made for it alone, as it grows with the set.
  std::string added;
  if (!where_.empty()) {
    added = "[";
    for (size_t i = 0; i < added_.size(); ++i) {
      if (i) added += ',';
      added += std::to_string(added_[i]);
    }
    added += ']';
  }
  std::vector<int64_t> key;
  std::vector<Variant> row;
  try {
    Statement stmt = db_->Prepare(where_.empty() ? sql.probe : sql.probeWithAdded);
    BindParams(stmt.get(), params_);
    BindParams(stmt.get(), params, firstIndex);
    if (!where_.empty()) {
      StoredValue list;
      list.storage = SQLITE_TEXT;
      list.data = added.data();
      list.bytes = added.size();
      BindStored(stmt.get(), addedIndex, list);
    }
    if (!stmt.Step()) {
      noMatch_ = true;
      return 0;
    }
    ReadKey(stmt.get(), stride_, &key, FieldCount());
    ReadRow(stmt.get(), 0, &row);
    // Two match: which comes first is the key list's to say.
    if (stmt.Step()) return -1;
  } catch (const DaoException& e) {
    // A name in the criteria that is no field.
    if (e.jetError() == kJetTooFewParameters) ThrowJet(kJetUnknownName, e.what());
    throw;
  }
  StandOnRow(std::move(key), std::move(row), nullptr);
  noMatch_ = false;
  return 1;
}

bool Recordset::Find(FindKind kind, std::string_view criteria, std::span<const Variant> params) {
  CheckOpen();
  if (forwardOnly_) ThrowJet(kJetOperationNotSupported);
  DropEdit();
  // Fast path: a FindFirst before the key list is read runs in SQL alone.
  if (kind == FindKind::First && FastPaths() && CanFindBySql()) return FindBySql(criteria, params);
  if (kind == FindKind::First && FastPaths() && CanFindAddedBySql()) {
    const int found = FindAddedBySql(criteria, params);
    if (found >= 0) return found != 0;
  }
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

  // Cache: the matches found before for the same text and values serve
  // while nothing on the connection changed, or, within a transaction,
  // while the set's tables did not change.
  Database::ChangeStamp stamp = db_->Stamp();
  if (FastPaths()) {
    for (const FindCache& cache : findCache_) {
      if (cache.keysVersion != keysVersion_ || cache.sql != sql || cache.params.size() != params.size() ||
          !std::equal(params.begin(), params.end(), cache.params.begin(),
                      [](const Variant& a, const Variant& b) { return SameValue(*a.Get(), *b.Get()); }))
        continue;
      if (cache.stamp == stamp || TableStampHolds(cache.tables)) return cache.positions;
    }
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
  AssertMatches(cache);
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

#ifndef NDEBUG
void Recordset::AssertFoundRow(const FoundRow& found) const {
  // Kept only within a transaction, for rows of this set's shape.
  assert(found.stamp.taken && found.stamp.tables.size() == changeCounts_.size());
  assert(!found.match || (found.key.size() == stride_ && found.row.size() == fields_.size()));
  assert(found.match || (found.key.empty() && found.row.empty()));
}

void Recordset::AssertMatches(const FindCache& cache) const {
  // Ascending positions of the key list it was made on, each once.
  assert(cache.keysVersion == keysVersion_);
  assert(std::adjacent_find(cache.positions.begin(), cache.positions.end(), std::greater_equal<size_t>()) ==
         cache.positions.end());
  assert(cache.positions.empty() || cache.positions.back() < alive_.size());
  assert(!cache.tables.taken || cache.tables.tables.size() == changeCounts_.size());
}
#endif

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
  // Without the fast paths a Seek, as a find, stands only on rows of the key list.
  if (!FastPaths()) EnsureLoaded();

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

  size_t p = kNone;
  if (loaded_) {
    p = Locate(&rowid);
    if (p == kNone) {
      AppendRow(&rowid, false);
      p = alive_.size() - 1;
    }
    if (!alive_[p]) {
      noMatch_ = true;
      return false;
    }
    ForgetCopy(p);  // the values just read are newer
  }
  StandOnRow({rowid}, std::move(row), nullptr);
  if (p != kNone) {
    pos_ = p;
    posKnown_ = true;
    Reach(p);
  }
  noMatch_ = false;
  return true;
}

}  // namespace zov::dao
