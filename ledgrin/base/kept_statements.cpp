// Statements kept prepared on the station's connection.
#include "ledgrin/base/kept_statements.h"

#include <sqlite3.h>

#include <algorithm>

#include "ledgrin/base/list_finds.h"
#include "ledgrin/base/variant_helpers.h"
#include "platform/dao/column_type.h"
#include "platform/dao/dao.h"
#include "platform/dao/error_map.h"
#include "platform/dao/parameters.h"
#include "platform/dao/values.h"

namespace zov {

namespace {

[[noreturn]] void ThrowFailure(sqlite3_stmt* stmt) {
  sqlite3* db = sqlite3_db_handle(stmt);
  const int code = sqlite3_extended_errcode(db);
  const std::string message = sqlite3_errmsg(db);
  sqlite3_reset(stmt);
  throw dao::DaoException(dao::JetErrorFromSqlite(code, message), message);
}

void Check(sqlite3_stmt* stmt, int rc) {
  if (rc != SQLITE_OK) ThrowFailure(stmt);
}

// A column's value as a record set reads its field: by the column's
// declared type.
Variant ColumnVariant(sqlite3_stmt* stmt, int col) {
  const char* declared = sqlite3_column_decltype(stmt, col);
  return dao::ReadColumn(stmt, col, dao::ParseDeclaredType(declared ? declared : ""));
}

}  // namespace

// ---- KeptStatements ---------------------------------------------------------------

void KeptStatements::Bind(dao::Database* db) {
  if (db == db_) return;
  Release();
  db_ = db;
}

void KeptStatements::Release() {
  for (auto& [sql, kept] : kept_) sqlite3_finalize(kept.stmt);
  kept_.clear();
  db_ = nullptr;
}

sqlite3_stmt* KeptStatements::Prepare(const char* jetSql) {
  if (!db_ || !db_->IsOpen()) dao::ThrowJet(dao::kJetObjectClosed);
  const std::string sql = dao::TranslateStatement(jetSql, true).sql;
  sqlite3_stmt* stmt = nullptr;
  const int rc = sqlite3_prepare_v3(db_->Handle(), sql.c_str(), static_cast<int>(sql.size()) + 1,
                                    SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(stmt);
    dao::ThrowSqlite(db_->Handle(), rc);
  }
  return stmt;
}

KeptStatements::Kept& KeptStatements::Get(const char* jetSql) {
  Kept& kept = kept_[jetSql];
  if (!kept.stmt) {
    try {
      kept.stmt = Prepare(jetSql);
    } catch (...) {
      kept_.erase(jetSql);
      throw;
    }
  }
  return kept;
}

bool KeptStatements::Prepared(const char* jetSql) {
  try {
    Get(jetSql);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// ---- KeptRun --------------------------------------------------------------------------

KeptRun::KeptRun(KeptStatements& statements, const char* jetSql) {
  KeptStatements::Kept& kept = statements.Get(jetSql);
  if (kept.inUse) {
    stmt_ = statements.Prepare(jetSql);
    return;
  }
  kept.inUse = true;
  kept_ = &kept;
  stmt_ = kept.stmt;
}

KeptRun::~KeptRun() {
  if (!kept_) {
    sqlite3_finalize(stmt_);
    return;
  }
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
  kept_->inUse = false;
}

void KeptRun::Null(int index) { Check(stmt_, sqlite3_bind_null(stmt_, index)); }

void KeptRun::Long(int index, int64_t value) { Check(stmt_, sqlite3_bind_int64(stmt_, index, value)); }

void KeptRun::Double(int index, double value) { Check(stmt_, sqlite3_bind_double(stmt_, index, value)); }

void KeptRun::Text(int index, std::string_view text) {
  Check(stmt_, sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT));
}

void KeptRun::BstrText(int index, std::string_view text) {
  if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
    return Text(index, text);
  Text(index, Utf16ToUtf8(Utf8ToUtf16(text)));
}

void KeptRun::TextOrNull(int index, std::string_view text, size_t width) {
  if (text.empty()) return Null(index);
  if (width == 0) return Text(index, text);
  const std::string cut = CutToCharacters(text, width);
  Text(index, cut);
}

bool KeptRun::Step() {
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  ThrowFailure(stmt_);
}

long KeptRun::Run() {
  while (Step()) {
  }
  return static_cast<long>(sqlite3_changes64(sqlite3_db_handle(stmt_)));
}

int64_t KeptRun::InsertedRowId() const { return sqlite3_last_insert_rowid(sqlite3_db_handle(stmt_)); }

bool KeptRun::IsNull(int col) const { return sqlite3_column_type(stmt_, col) == SQLITE_NULL; }

int KeptRun::TypeAt(int col) const { return sqlite3_column_type(stmt_, col); }

double KeptRun::NumberAt(int col) const {
  switch (sqlite3_column_type(stmt_, col)) {
    case SQLITE_NULL: return 0;
    case SQLITE_INTEGER: return static_cast<double>(sqlite3_column_int64(stmt_, col));
    case SQLITE_FLOAT: return sqlite3_column_double(stmt_, col);
    default: return VariantToDouble(ColumnVariant(stmt_, col));
  }
}

int32_t KeptRun::LongAt(int col) const {
  switch (sqlite3_column_type(stmt_, col)) {
    case SQLITE_NULL: return 0;
    case SQLITE_INTEGER: {
      const sqlite3_int64 v = sqlite3_column_int64(stmt_, col);
      if (v >= INT32_MIN && v <= INT32_MAX) return static_cast<int32_t>(v);
      break;
    }
    default: break;
  }
  return VariantToLong(ColumnVariant(stmt_, col));
}

std::string KeptRun::TextAt(int col) const {
  switch (sqlite3_column_type(stmt_, col)) {
    case SQLITE_NULL: return {};
    case SQLITE_TEXT:
      return std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col)),
                         static_cast<size_t>(sqlite3_column_bytes(stmt_, col)));
    default: return VariantToString(ColumnVariant(stmt_, col));
  }
}

std::string KeptRun::BstrTextAt(int col) const {
  std::string text = TextAt(col);
  if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) return text;
  return Utf16ToUtf8(Utf8ToUtf16(text));
}

int64_t KeptRun::RowIdAt(int col) const { return sqlite3_column_int64(stmt_, col); }

}  // namespace zov
