// Test support of every Ledgrin test program: databases made from the
// schema files with rows written in Jet SQL, rows read back by query, the
// error info of a failed call, and a library's own exports. Test programs
// only; a program that includes it defines ZOV_SCHEMA_DIR.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "ledgrin/base/variant_helpers.h"
#include "platform/com/ptr.h"
#include "platform/com/test_support.h"
#include "platform/dao/dao.h"

namespace zov::testing {

inline std::string SchemaFile(const char* name) { return std::string(ZOV_SCHEMA_DIR) + "/" + name; }

// A new database at path from a schema file, with the statements run in
// order (Jet's dialect, so dates may be written #m/d/yyyy hh:mm:ss#).
inline void MakeDatabase(const std::string& path, const char* schema, const std::vector<std::string>& statements) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  dao::CreateDatabaseFromSchema(path, SchemaFile(schema));
  auto db = dao::OpenDatabase(path);
  for (const std::string& sql : statements) db->Execute(sql);
  db->Close();
}

// Runs SQLite's own SQL on a database file, past the database layer: values
// of any storage class, triggers, changed tables.
inline void RunSqlite(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "") << sql;
  sqlite3_free(error);
  sqlite3_close(db);
}

// Every row of a query on a file, columns joined by "|", rows by ";"
// ("<null>" for Null; values as VariantToString gives them).
inline std::string QueryRows(const std::string& path, const std::string& sql) {
  auto db = dao::OpenDatabase(path);
  auto rs = db->OpenRecordset(sql, dao::RecordsetType::Snapshot);
  std::string out;
  for (; !rs->IsEOF(); rs->MoveNext()) {
    if (!out.empty()) out += ";";
    for (int i = 0; i < rs->FieldCount(); ++i) {
      if (i) out += "|";
      Variant v = rs->GetField(i);
      out += v.Type() == VT_NULL ? "<null>" : VariantToString(v);
    }
  }
  rs->Close();
  db->Close();
  return out;
}

// One text value by raw SQL on a file ("<null>" for NULL, "<none>" for no row).
inline std::string QueryText(const std::string& path, const std::string& sql) {
  auto db = dao::OpenDatabase(path);
  auto rs = db->OpenRecordset(sql, dao::RecordsetType::Snapshot);
  std::string out = "<none>";
  if (!rs->IsEOF()) {
    Variant v = rs->GetField(0);
    if (v.Type() == VT_NULL) {
      out = "<null>";
    } else {
      v.ChangeType(VT_BSTR);
      out = Utf8FromBstr(v.Get()->bstrVal);
    }
  }
  rs->Close();
  db->Close();
  return out;
}

// What a failed call left: its HRESULT and the thread's error info.
struct CallError {
  HRESULT hr = S_OK;
  std::string source;
  std::string description;
};

inline std::ostream& operator<<(std::ostream& os, const CallError& e) {
  char hr[16];
  std::snprintf(hr, sizeof hr, "0x%08X", static_cast<unsigned>(e.hr));
  return os << hr << " [" << e.source << "] " << e.description;
}

// Takes the thread's error info after a call that returned hr.
inline CallError ErrorOf(HRESULT hr) {
  CallError e;
  e.hr = hr;
  ComPtr<IErrorInfo> info;
  if (GetErrorInfo(0, info.Put()) == S_OK && info) {
    Bstr source, description;
    info->GetSource(source.Put());
    info->GetDescription(description.Put());
    e.source = source.Utf8();
    e.description = description.Utf8();
  }
  return e;
}

// A library's own export.
template <class F>
F Export(const char* library, const char* name) {
  void* handle = dlopen(library, RTLD_NOW | RTLD_LOCAL);
  return handle ? reinterpret_cast<F>(dlsym(handle, name)) : nullptr;
}

}  // namespace zov::testing
