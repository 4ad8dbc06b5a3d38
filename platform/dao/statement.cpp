// The per-connection cache of prepared statements.
#include "platform/dao/statement.h"

#include <sqlite3.h>

#include <cassert>
#include <cctype>

#include "platform/dao/error_map.h"

namespace zov::dao {

Statement::Statement(Statement&& o) noexcept : cache_(o.cache_), entry_(o.entry_), stmt_(o.stmt_) {
  o.cache_ = nullptr;
  o.entry_ = nullptr;
  o.stmt_ = nullptr;
}

Statement& Statement::operator=(Statement&& o) noexcept {
  if (this != &o) {
    Release();
    cache_ = o.cache_;
    entry_ = o.entry_;
    stmt_ = o.stmt_;
    o.cache_ = nullptr;
    o.entry_ = nullptr;
    o.stmt_ = nullptr;
  }
  return *this;
}

Statement::~Statement() { Release(); }

void Statement::Release() {
  if (!stmt_) return;
  sqlite3_stmt* stmt = stmt_;
  stmt_ = nullptr;
  if (cache_)
    cache_->Return(entry_, stmt);
  else
    sqlite3_finalize(stmt);
}

bool Statement::Step() {
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  sqlite3* db = sqlite3_db_handle(stmt_);
  int code = sqlite3_extended_errcode(db);
  std::string message = sqlite3_errmsg(db);
  sqlite3_reset(stmt_);
  throw DaoException(JetErrorFromSqlite(code, message), message);
}

void Statement::Reset() { sqlite3_reset(stmt_); }

StatementCache::StatementCache(sqlite3* db, size_t capacity) : db_(db), capacity_(capacity) {}

StatementCache::~StatementCache() {
  assert(leased_ == 0);
  Clear();
}

Statement StatementCache::Acquire(const std::string& sql) {
  auto it = entries_.find(sql);
  if (it != entries_.end() && !it->second->idle.empty()) {
    StatementCacheEntry* entry = it->second.get();
    sqlite3_stmt* stmt = entry->idle.back();
    entry->idle.pop_back();
    --idleCount_;
    if (entry->idle.empty()) {
      lru_.erase(entry->lru);
      entry->inLru = false;
    }
    ++entry->leased;
    ++leased_;
    return Statement(this, entry, stmt);
  }
  sqlite3_stmt* stmt = nullptr;
  const char* tail = nullptr;
  int rc = sqlite3_prepare_v3(db_, sql.c_str(), static_cast<int>(sql.size() + 1), SQLITE_PREPARE_PERSISTENT,
                              &stmt, &tail);
  if (rc != SQLITE_OK) ThrowSqlite(db_, sqlite3_extended_errcode(db_));
  if (!stmt) ThrowJet(kJetSqlSyntax, "The SQL text holds no statement.");
  for (const char* p = tail; p && *p; ++p) {
    if (!std::isspace(static_cast<unsigned char>(*p)) && *p != ';') {
      sqlite3_finalize(stmt);
      ThrowJet(kJetSqlSyntax, "Characters found after end of SQL statement.");
    }
  }
  if (it == entries_.end()) {
    it = entries_.emplace(sql, std::make_unique<StatementCacheEntry>()).first;
    it->second->sql = &it->first;
  }
  StatementCacheEntry* entry = it->second.get();
  ++entry->leased;
  ++leased_;
  return Statement(this, entry, stmt);
}

void StatementCache::Return(StatementCacheEntry* entry, sqlite3_stmt* stmt) {
  assert(leased_ > 0 && entry->leased > 0);
  --leased_;
  --entry->leased;
  sqlite3_reset(stmt);
  sqlite3_clear_bindings(stmt);
  entry->idle.push_back(stmt);
  ++idleCount_;
  // To the front of the list: its node moved when it has one (no allocation).
  if (entry->inLru) {
    lru_.splice(lru_.begin(), lru_, entry->lru);
  } else {
    lru_.push_front(entry);
    entry->lru = lru_.begin();
    entry->inLru = true;
  }
  while (idleCount_ > capacity_ && !lru_.empty()) Drop(lru_.back());
}

void StatementCache::Drop(StatementCacheEntry* entry) {
  for (sqlite3_stmt* s : entry->idle) sqlite3_finalize(s);
  idleCount_ -= entry->idle.size();
  entry->idle.clear();
  if (entry->inLru) {
    lru_.erase(entry->lru);
    entry->inLru = false;
  }
  if (entry->leased == 0) {
    std::string key = *entry->sql;  // the key dies with the node
    entries_.erase(key);
  }
}

void StatementCache::Clear() {
  std::vector<StatementCacheEntry*> all;
  for (auto& [sql, entry] : entries_) all.push_back(entry.get());
  for (StatementCacheEntry* entry : all) Drop(entry);
}

}  // namespace zov::dao
