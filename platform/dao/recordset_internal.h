// Inside the database layer: what the record set's files (recordset.cpp for
// opening, fields and bookmarks; recordset_rows.cpp, recordset_copy.cpp,
// recordset_find.cpp, recordset_write.cpp) share: the marks of a key list
// and small statement helpers.
#pragma once

#include <sqlite3.h>

#include <cctype>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/ptr.h"
#include "platform/dao/fast_paths.h"
#include "platform/dao/values.h"

namespace zov::dao::detail {

inline constexpr int64_t kNullKey = INT64_MIN;  // the rowid of a table with no row in an outer join
inline constexpr size_t kNone = static_cast<size_t>(-1);
inline constexpr uint32_t kNoCopy = UINT32_MAX;  // a position whose values were not copied

// The hash of a key of n rowids, for the set's key index.
inline uint64_t HashKey(const int64_t* key, size_t n) {
  uint64_t h = 0x9E3779B97F4A7C15ull;
  for (size_t i = 0; i < n; ++i) {
    h ^= static_cast<uint64_t>(key[i]) + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    h *= 0xFF51AFD7ED558CCDull;
  }
  return h ^ (h >> 33);
}

// s without the blanks around it.
inline std::string Trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return std::string(s.substr(b, e - b));
}

// Binds params to the statement's placeholders from first on.
inline void BindParams(sqlite3_stmt* stmt, std::span<const Variant> params, int first = 1) {
  for (size_t i = 0; i < params.size(); ++i) BindVariant(stmt, first + static_cast<int>(i), *params[i].Get());
}

// Appends the base rows' rowids found in columns first .. first + stride - 1.
inline void ReadKey(sqlite3_stmt* stmt, size_t stride, std::vector<int64_t>* out, int first = 0) {
  for (size_t r = 0; r < stride; ++r) {
    sqlite3_value* v = sqlite3_column_value(stmt, first + static_cast<int>(r));
    out->push_back(sqlite3_value_type(v) == SQLITE_NULL ? kNullKey : sqlite3_value_int64(v));
  }
}

}  // namespace zov::dao::detail
