// What the station benchmarks share: raw SQLite over a database file (the
// baseline they measure against), and an object created by ProgID.
#pragma once

#include <sqlite3.h>

#include <cstdio>
#include <functional>
#include <string>

#include "platform/com/com.h"
#include "platform/com/ptr.h"

namespace zov::bench {

// Raw SQLite over a database file; failures are printed, not thrown.
class RawDb {
 public:
  explicit RawDb(const std::string& path) { sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr); }
  ~RawDb() { sqlite3_close(db_); }
  RawDb(const RawDb&) = delete;
  RawDb& operator=(const RawDb&) = delete;

  void Exec(const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
      std::fprintf(stderr, "raw SQLite: %s: %s\n", sql.c_str(), error ? error : "");
      sqlite3_free(error);
    }
  }
  // Runs sql once per i in [0, n) with fill binding its parameters.
  void Each(const std::string& sql, int n, const std::function<void(sqlite3_stmt*, int)>& fill) {
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr);
    for (int i = 0; i < n; ++i) {
      fill(stmt, i);
      if (sqlite3_step(stmt) != SQLITE_DONE) std::fprintf(stderr, "raw SQLite: %s\n", sqlite3_errmsg(db_));
      sqlite3_reset(stmt);
      sqlite3_clear_bindings(stmt);
    }
    sqlite3_finalize(stmt);
  }
  sqlite3* get() const { return db_; }

 private:
  sqlite3* db_ = nullptr;
};

inline void BindText(sqlite3_stmt* s, int n, const std::string& text) {
  sqlite3_bind_text(s, n, text.c_str(), -1, SQLITE_TRANSIENT);
}

// An in-process object of a registered ProgID through interface iid; null
// when it cannot be made.
template <class I>
ComPtr<I> Create(const char16_t* progId, const IID& iid) {
  CLSID clsid{};
  ComPtr<I> object;
  if (SUCCEEDED(CLSIDFromProgID(progId, &clsid)))
    CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, object.PutVoid());
  return object;
}

}  // namespace zov::bench
