// Statements an object runs for every invoice, prepared once on the
// station's connection and kept: each use binds its values, steps and is
// reset, with no translation, look-up or VARIANT on the way. A failure is
// thrown as the database layer throws it (DaoException with the engine's
// text and Jet's number). Rows written this way are seen by the record sets
// of the connection as any other change.
//
//   KeptStatements kept;
//   kept.Bind(db);
//   KeptRun run(kept, "UPDATE tx_invoices SET total = ? WHERE id = ?");
//   run.Double(1, total);
//   run.Long(2, id);
//   run.Step();
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

namespace zov {

namespace dao {
class Database;
}

class KeptStatements {
 public:
  KeptStatements() = default;
  ~KeptStatements() { Release(); }
  KeptStatements(const KeptStatements&) = delete;
  KeptStatements& operator=(const KeptStatements&) = delete;

  // The connection the statements run on; another one (or null) finalizes
  // the statements kept for the one before.
  void Bind(dao::Database* db);
  // Finalizes every kept statement (before the station's database closes).
  void Release();
  // Prepares and keeps jetSql now; false when it cannot be prepared (a
  // reader with another way to read takes that one then).
  bool Prepared(const char* jetSql);
  dao::Database* Database() const { return db_; }

 private:
  friend class KeptRun;
  struct Kept {
    sqlite3_stmt* stmt = nullptr;
    bool inUse = false;
  };
  // The statement of jetSql (Jet's dialect with "?" placeholders; its text
  // is the key, so a literal), prepared on first use.
  Kept& Get(const char* jetSql);
  sqlite3_stmt* Prepare(const char* jetSql);

  dao::Database* db_ = nullptr;
  std::unordered_map<const char*, Kept> kept_;
};

// One use of a kept statement: bindings, steps and the row's columns; reset
// and its bindings cleared at the end of the scope. A statement already in
// use (a run inside a run of the same text) is prepared anew for this one.
class KeptRun {
 public:
  KeptRun(KeptStatements& statements, const char* jetSql);
  ~KeptRun();
  KeptRun(const KeptRun&) = delete;
  KeptRun& operator=(const KeptRun&) = delete;

  void Null(int index);
  void Long(int index, int64_t value);
  void Double(int index, double value);
  void Text(int index, std::string_view text);
  // Text as a VARIANT of it binds: text that is not UTF-8 as a BSTR makes
  // it (U+FFFD for each bad sequence).
  void BstrText(int index, std::string_view text);
  // Null for an empty text, else its first width characters.
  void TextOrNull(int index, std::string_view text, size_t width);

  // One step: true for a row, false when done.
  bool Step();
  // Steps to the end; the rows changed.
  long Run();
  // The rowid of the connection's last INSERT.
  int64_t InsertedRowId() const;

  bool IsNull(int col) const;
  // The storage class of column col (SQLITE_INTEGER, SQLITE_FLOAT,
  // SQLITE_TEXT, SQLITE_BLOB or SQLITE_NULL).
  int TypeAt(int col) const;
  // Column col of the row: a number (Null 0; text read as a VARIANT
  // conversion reads it), a whole number the same way, or text (Null empty;
  // a number as a VARIANT conversion writes it). A value stored in another
  // class than the one asked for is read as a record set reads the field,
  // by the column's declared type, then converted.
  double NumberAt(int col) const;
  int32_t LongAt(int col) const;
  std::string TextAt(int col) const;
  // TextAt as a VARIANT read of the column gives it: text that is not
  // UTF-8 as a BSTR makes it (U+FFFD for each bad sequence).
  std::string BstrTextAt(int col) const;
  int64_t RowIdAt(int col) const;

 private:
  sqlite3_stmt* stmt_ = nullptr;
  KeptStatements::Kept* kept_ = nullptr;  // null: a statement of this run's own
};

}  // namespace zov
