// Inside the database layer: VARIANT values in and out of SQLite. Reading
// gives the column's Jet type (column_type.h) or, for a computed column, the
// type of the stored value; writing coerces to the column's type with
// VariantChangeType and checks the text width.
#pragma once

#include "platform/com/ptr.h"
#include "platform/dao/column_type.h"

struct sqlite3_stmt;

namespace zov::dao {

// One value as SQLite stores it: its storage class (SQLITE_INTEGER,
// SQLITE_FLOAT, SQLITE_TEXT, SQLITE_BLOB or SQLITE_NULL) and its content;
// text is UTF-8. `data` points at memory the caller keeps alive.
struct StoredValue {
  int storage = 0;
  long long integer = 0;
  double real = 0;
  const char* data = nullptr;
  size_t bytes = 0;
};

// Column col of the statement's current row as a StoredValue (valid until
// the statement moves).
StoredValue ColumnValue(sqlite3_stmt* stmt, int col);
// The VARIANT of a stored value, as ReadColumn describes.
Variant ValueFromStorage(const StoredValue& value, const JetColumnType& type);
// Binds a stored value to parameter index (1-based), copying its bytes.
void BindStored(sqlite3_stmt* stmt, int index, const StoredValue& value);

// Binds value to parameter index (1-based): integers and booleans as
// INTEGER, floating values, dates and currency as REAL, BSTR as TEXT, byte
// arrays as BLOB, Null and Empty as NULL; VT_BYREF is followed. Other types
// throw kJetTypeMismatch. Text is bound as UTF-8 converted here, so that a
// lone surrogate becomes U+FFFD (SQLite's own conversion would join it with
// the next unit) and a leading U+FEFF is kept (SQLite would drop it as a
// byte-order mark).
void BindVariant(sqlite3_stmt* stmt, int index, const VARIANT& value);

// Column col of the current row. With a known type the value has that type
// (Null stays VT_NULL); a value the type cannot hold (text in a LONG column)
// comes back with its storage class's type. Without a known type: INTEGER is
// VT_I4 when it fits, else VT_R8; REAL VT_R8; TEXT VT_BSTR; BLOB a byte array.
Variant ReadColumn(sqlite3_stmt* stmt, int col, const JetColumnType& type);

// The value to store in a column of that type: Null or Empty give VT_NULL;
// otherwise the value converted to the type (kJetTypeMismatch when it cannot
// be, kJetNumericOverflow when it does not fit), text longer than the width
// refused with kJetFieldTooSmall. An unknown type keeps the value.
Variant CoerceForColumn(const VARIANT& value, const JetColumnType& type);

// Same type and value (BSTRs compared exactly); used to compare parameters.
bool SameValue(const VARIANT& a, const VARIANT& b);

}  // namespace zov::dao
