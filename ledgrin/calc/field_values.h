// Inside the calculation library: reading the fields it works on, with Null
// and empty read as zero or empty text, and walking a set from its first row.
#pragma once

#include <string>
#include <string_view>

namespace zov::dao {
class Recordset;
}

namespace zov::calc::internal {

// The field of the current row as a double; Null, Empty and text that is no
// number read 0.
double NumberField(const dao::Recordset& rs, std::string_view name);
// The field as a long (rounded as VARIANT conversion rounds); Null reads 0.
long WholeField(const dao::Recordset& rs, std::string_view name);
// The field as UTF-8 text; Null reads "".
std::string TextField(const dao::Recordset& rs, std::string_view name);

// Moves to the first row; false when the set has none. A forward-only set
// must still stand on its first row.
bool MoveToFirstRow(dao::Recordset& rs);

// ASCII upper case, for keys that the database compares without regard to
// case.
std::string UpperAscii(std::string_view text);

}  // namespace zov::calc::internal
