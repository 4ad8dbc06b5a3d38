// Inside the database layer: prepared statements, cached per connection by
// their SQL text, and lent out one user at a time. A Statement is a lease:
// when it goes out of scope the statement is reset, its bindings cleared and
// it goes back to the cache. When the cached statement of a text is lent out
// already (a record set that reads while another writes with the same text),
// a second one is prepared.
#pragma once

#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace zov::dao {

class StatementCache;
struct StatementCacheEntry;

class Statement {
 public:
  Statement() = default;
  Statement(Statement&& o) noexcept;
  Statement& operator=(Statement&& o) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement();

  sqlite3_stmt* get() const { return stmt_; }
  explicit operator bool() const { return stmt_ != nullptr; }
  // One step: true for a row, false when done; a failure throws the engine's
  // error as a DaoException.
  bool Step();
  // Back to the start, bindings kept.
  void Reset();
  // Returns the statement to its cache now.
  void Release();

 private:
  friend class StatementCache;
  Statement(StatementCache* cache, StatementCacheEntry* entry, sqlite3_stmt* stmt)
      : cache_(cache), entry_(entry), stmt_(stmt) {}
  StatementCache* cache_ = nullptr;
  StatementCacheEntry* entry_ = nullptr;  // stays in the cache while lent out
  sqlite3_stmt* stmt_ = nullptr;
};

class StatementCache {
 public:
  // capacity: idle statements kept; the least recently used beyond it are
  // finalized.
  explicit StatementCache(sqlite3* db, size_t capacity = 256);
  ~StatementCache();  // all leases must have been returned
  StatementCache(const StatementCache&) = delete;
  StatementCache& operator=(const StatementCache&) = delete;

  // A prepared statement for sql. Throws DaoException with the engine's
  // text when SQLite cannot prepare it, or kJetSqlSyntax when sql holds more
  // than one statement.
  Statement Acquire(const std::string& sql);
  // Finalizes every idle statement (after a schema change).
  void Clear();
  size_t leased() const { return leased_; }

 private:
  friend class Statement;
  void Return(StatementCacheEntry* entry, sqlite3_stmt* stmt);
  void Drop(StatementCacheEntry* entry);  // finalizes its idle statements; erases it when none is lent

  sqlite3* db_;
  size_t capacity_;
  size_t idleCount_ = 0;
  size_t leased_ = 0;
  std::unordered_map<std::string, std::unique_ptr<StatementCacheEntry>> entries_;
  std::list<StatementCacheEntry*> lru_;  // entries with idle statements, most recently used first
};

struct StatementCacheEntry {
  const std::string* sql = nullptr;  // the map's key
  std::vector<sqlite3_stmt*> idle;
  int leased = 0;
  std::list<StatementCacheEntry*>::iterator lru;  // valid when inLru
  bool inLru = false;
};

}  // namespace zov::dao
