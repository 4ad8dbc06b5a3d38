// What the station benchmarks share: raw SQLite over a database file (the
// baseline they measure against), the rows a posting run left read back and
// inserted again, and an object created by ProgID.
#pragma once

#include <dlfcn.h>
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/com/com.h"
#include "platform/com/ptr.h"
#include "platform/dao/dao.h"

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

// The rows a posting run left in its books, per table, as they were stored:
// what the raw baseline inserts again.
struct PostedRows {
  struct Table {
    std::string insert;                              // a prepared INSERT of every column
    std::vector<std::vector<sqlite3_value*>> rows;  // owned copies
  };
  std::vector<Table> tables;
  PostedRows() = default;
  PostedRows(const PostedRows&) = delete;
  PostedRows& operator=(const PostedRows&) = delete;
  ~PostedRows() {
    for (Table& t : tables)
      for (auto& row : t.rows)
        for (sqlite3_value* v : row) sqlite3_value_free(v);
  }
};

// The rows of each table of a database file in rowid order; a table's
// condition (SQL after WHERE) picks its rows, an empty one takes all.
inline std::unique_ptr<PostedRows> ReadPostedRows(
    const std::string& path, const std::vector<std::pair<std::string, std::string>>& tables) {
  auto rows = std::make_unique<PostedRows>();
  RawDb raw(path);
  for (const auto& [table, condition] : tables) {
    PostedRows::Table t;
    sqlite3_stmt* stmt = nullptr;
    const std::string sql =
        "SELECT * FROM " + table + (condition.empty() ? "" : " WHERE " + condition) + " ORDER BY rowid";
    sqlite3_prepare_v2(raw.get(), sql.c_str(), -1, &stmt, nullptr);
    const int n = sqlite3_column_count(stmt);
    std::string names, marks;
    for (int c = 0; c < n; ++c) {
      names += std::string(c ? ", " : "") + "\"" + sqlite3_column_name(stmt, c) + "\"";
      marks += std::string(c ? ", " : "") + "?" + std::to_string(c + 1);
    }
    t.insert = "INSERT INTO " + table + " (" + names + ") VALUES (" + marks + ")";
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      std::vector<sqlite3_value*> row;
      for (int c = 0; c < n; ++c) row.push_back(sqlite3_value_dup(sqlite3_column_value(stmt, c)));
      t.rows.push_back(std::move(row));
    }
    sqlite3_finalize(stmt);
    rows->tables.push_back(std::move(t));
  }
  return rows;
}

// Inserts the rows again, one prepared statement per table, in a
// transaction of its own; false when an insert failed.
inline bool InsertPostedRows(RawDb& raw, const PostedRows& posted) {
  bool ok = true;
  raw.Exec("BEGIN IMMEDIATE");
  for (const PostedRows::Table& table : posted.tables) {
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(raw.get(), table.insert.c_str(), -1, &stmt, nullptr);
    for (const auto& row : table.rows) {
      for (size_t c = 0; c < row.size(); ++c) sqlite3_bind_value(stmt, static_cast<int>(c + 1), row[c]);
      if (sqlite3_step(stmt) != SQLITE_DONE) ok = false;
      sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
  }
  raw.Exec("COMMIT");
  return ok;
}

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

// Registers an in-process server through its DllRegisterServer; false,
// with the reason on standard error, when it cannot be.
inline bool RegisterServer(const char* library) {
  void* handle = dlopen(library, RTLD_NOW | RTLD_LOCAL);
  auto reg = handle ? reinterpret_cast<HRESULT (*)()>(dlsym(handle, "DllRegisterServer")) : nullptr;
  if (reg && reg() == S_OK) return true;
  std::fprintf(stderr, "cannot register %s\n", library);
  return false;
}

// A setup database at setupPath, made from setupSchema, whose site 3 keeps
// its books at booksPath.
inline void MakeSetupOfSite3(const std::string& setupPath, const std::string& setupSchema,
                             const std::string& booksPath) {
  dao::CreateDatabaseFromSchema(setupPath, setupSchema);
  RawDb setup(setupPath);
  setup.Exec("INSERT INTO t_zovsetup_settings (key_setting, data) VALUES ('Version', '40')");
  setup.Exec("INSERT INTO t_sites (site_no, location_num, data_location) VALUES (3, 'L', '" + booksPath + "')");
}

// Removes a database file with its WAL and shared-memory files.
inline void RemoveDatabaseFiles(const std::string& path) {
  std::error_code ec;
  for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path + suffix, ec);
}

// An object of a registered ProgID opened on a station (its Open member);
// null when it cannot be.
template <class I>
ComPtr<I> OpenObjectOn(IUnknown* station, const char16_t* progId, const IID& iid) {
  auto object = Create<I>(progId, iid);
  if (!object || FAILED(object->Open(station))) return {};
  return object;
}

// The description of the thread's error info ("" when there is none).
inline std::string LastErrorText() {
  ComPtr<IErrorInfo> info;
  Bstr text;
  if (GetErrorInfo(0, info.Put()) == S_OK && info) info->GetDescription(text.Put());
  return text.Utf8();
}

}  // namespace zov::bench
