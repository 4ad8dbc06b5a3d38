// Jet column types as the schema files declare them, and the VARIANT type and
// width each one gives. The schema files are SQLite DDL that names Jet types,
// so that the layer knows what a column holds beyond SQLite's storage class:
//
//   declared type                         VARIANT        stored as
//   TEXT(n), VARCHAR(n), CHAR(n)          VT_BSTR        TEXT, at most n characters
//   TEXT (no width)                       VT_BSTR        TEXT, at most 255 characters
//   LONGTEXT (a Jet memo)                 VT_BSTR        TEXT, no limit
//   LONG, INTEGER, INT                    VT_I4          INTEGER
//   INTEGER PRIMARY KEY AUTOINCREMENT     VT_I4          the table's counter (auto-number)
//   SHORT, SMALLINT                       VT_I2          INTEGER
//   BYTE, TINYINT                         VT_UI1         INTEGER
//   DOUBLE, FLOAT, REAL, NUMERIC          VT_R8          REAL
//   SINGLE                                VT_R4          REAL
//   CURRENCY, MONEY                       VT_CY          REAL (the amount, not scaled)
//   DATETIME, DATE, TIME                  VT_DATE        REAL: an OLE date number
//   YESNO, BIT, BOOLEAN, LOGICAL          VT_BOOL        INTEGER -1 or 0
//   LONGBINARY, BINARY, BLOB              VT_ARRAY|VT_UI1 BLOB
//
// Text columns are declared COLLATE NOCASE, so that they compare and sort
// without regard to case as Jet does. A Jet memo is written LONGTEXT, not
// MEMO: SQLite gives a type without TEXT, CHAR or CLOB in its name numeric
// affinity and would turn digit-only text ("00123") into a number.
// A plain INTEGER PRIMARY KEY (without AUTOINCREMENT) is an ordinary LONG key
// that the program writes. CheckSchemaConvention (schema.h) enforces these
// rules on a database.
#pragma once

#include <string_view>

#include "platform/com/types.h"

namespace zov::dao {

struct JetColumnType {
  VARTYPE vt = VT_EMPTY;  // VT_EMPTY: not a Jet type; values keep their storage class
  int width = 0;          // characters for VT_BSTR; 0 = no limit
  bool textAffinity = false;  // SQLite gives the declared type TEXT affinity

  bool known() const { return vt != VT_EMPTY; }
};

// The Jet type of a declared column type such as "TEXT(50)" or "LONG"
// (case and blanks ignored; collation and constraints are not part of it).
// An empty or unknown name gives a type that is not known().
JetColumnType ParseDeclaredType(std::string_view declared);

// Characters of a UTF-16 text as Jet counts them for a column's width: a
// surrogate pair is one character.
size_t CountCharacters(std::u16string_view text);

}  // namespace zov::dao
