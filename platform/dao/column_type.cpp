// Reading Jet type names out of SQLite's declared column types.
#include "platform/dao/column_type.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace zov::dao {
namespace {

struct TypeName {
  const char* name;
  VARTYPE vt;
  int defaultWidth;
};

// Jet type names and what they hold; widths only matter for text.
constexpr TypeName kTypeNames[] = {
    {"TEXT", VT_BSTR, 255},      {"VARCHAR", VT_BSTR, 255},   {"CHAR", VT_BSTR, 255},
    {"LONGTEXT", VT_BSTR, 0},    {"LONG", VT_I4, 0},          {"INTEGER", VT_I4, 0},
    {"INT", VT_I4, 0},           {"SHORT", VT_I2, 0},         {"SMALLINT", VT_I2, 0},
    {"BYTE", VT_UI1, 0},         {"TINYINT", VT_UI1, 0},      {"DOUBLE", VT_R8, 0},
    {"FLOAT", VT_R8, 0},         {"REAL", VT_R8, 0},          {"NUMERIC", VT_R8, 0},
    {"SINGLE", VT_R4, 0},        {"CURRENCY", VT_CY, 0},      {"MONEY", VT_CY, 0},
    {"DATETIME", VT_DATE, 0},    {"DATE", VT_DATE, 0},        {"TIME", VT_DATE, 0},
    {"YESNO", VT_BOOL, 0},       {"BIT", VT_BOOL, 0},         {"BOOLEAN", VT_BOOL, 0},
    {"LOGICAL", VT_BOOL, 0},     {"LONGBINARY", VT_ARRAY | VT_UI1, 0},
    {"BINARY", VT_ARRAY | VT_UI1, 0}, {"BLOB", VT_ARRAY | VT_UI1, 0},
};

// SQLite's affinity rule 2: a declared type containing CHAR, CLOB or TEXT.
bool HasTextAffinity(const std::string& upper) {
  if (upper.find("INT") != std::string::npos) return false;  // rule 1 wins
  return upper.find("CHAR") != std::string::npos || upper.find("CLOB") != std::string::npos ||
         upper.find("TEXT") != std::string::npos;
}

}  // namespace

JetColumnType ParseDeclaredType(std::string_view declared) {
  std::string upper;
  for (char c : declared) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  JetColumnType result;
  result.textAffinity = HasTextAffinity(upper);

  size_t i = 0;
  while (i < upper.size() && std::isspace(static_cast<unsigned char>(upper[i]))) ++i;
  size_t nameStart = i;
  while (i < upper.size() && (std::isalnum(static_cast<unsigned char>(upper[i])) || upper[i] == '_')) ++i;
  std::string name = upper.substr(nameStart, i - nameStart);
  while (i < upper.size() && std::isspace(static_cast<unsigned char>(upper[i]))) ++i;

  // An optional "(n)" width; "(n, m)" precision forms keep only n.
  int width = -1;
  if (i < upper.size() && upper[i] == '(') {
    ++i;
    while (i < upper.size() && std::isspace(static_cast<unsigned char>(upper[i]))) ++i;
    if (i < upper.size() && std::isdigit(static_cast<unsigned char>(upper[i]))) {
      // No text SQLite holds is longer than a billion bytes, so a wider
      // width limits nothing and is kept as that.
      constexpr long long kWidest = 1000000000;
      width = 0;
      while (i < upper.size() && std::isdigit(static_cast<unsigned char>(upper[i])))
        width = static_cast<int>(std::min(width * 10LL + (upper[i++] - '0'), kWidest));
    }
    size_t close = upper.find(')', i);
    if (close == std::string::npos) return result;
    i = close + 1;
  }
  while (i < upper.size() && std::isspace(static_cast<unsigned char>(upper[i]))) ++i;
  if (i != upper.size()) return result;  // more words: not a Jet type name

  for (const TypeName& t : kTypeNames) {
    if (name == t.name) {
      result.vt = t.vt;
      result.width = t.vt == VT_BSTR ? (width >= 0 && t.defaultWidth != 0 ? width : t.defaultWidth) : 0;
      return result;
    }
  }
  return result;
}

size_t CountCharacters(std::u16string_view text) {
  size_t n = 0;
  for (char16_t c : text)
    if (c < 0xDC00 || c > 0xDFFF) ++n;  // low surrogates complete a pair already counted
  return n;
}

}  // namespace zov::dao
