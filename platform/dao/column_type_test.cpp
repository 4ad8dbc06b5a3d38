// Jet type names in declared column types.
#include "platform/dao/column_type.h"

#include <gtest/gtest.h>

namespace zov::dao {
namespace {

struct TypeCase {
  const char* declared;
  VARTYPE vt;
  int width;
};

TEST(ColumnType, DeclaredTypesGiveVariantTypeAndWidth) {
  const TypeCase cases[] = {
      {"TEXT(50)", VT_BSTR, 50},      {"text ( 2 )", VT_BSTR, 2},    {"VARCHAR(10)", VT_BSTR, 10},
      {"TEXT", VT_BSTR, 255},         {"LONGTEXT", VT_BSTR, 0},      {"LONG", VT_I4, 0},
      {"INTEGER", VT_I4, 0},          {"SHORT", VT_I2, 0},           {"BYTE", VT_UI1, 0},
      {"DOUBLE", VT_R8, 0},           {"SINGLE", VT_R4, 0},          {"CURRENCY", VT_CY, 0},
      {"DATETIME", VT_DATE, 0},       {"YESNO", VT_BOOL, 0},         {"LONGBINARY", VT_ARRAY | VT_UI1, 0},
      {"", VT_EMPTY, 0},              {"MEMO", VT_EMPTY, 0},         {"TEXT NOT", VT_EMPTY, 0},
      {"GUID", VT_EMPTY, 0},          {"TEXT(12345678)", VT_BSTR, 12345678},
      {"TEXT(99999999999)", VT_BSTR, 1000000000},
  };
  for (const TypeCase& c : cases) {
    JetColumnType t = ParseDeclaredType(c.declared);
    EXPECT_EQ(t.vt, c.vt) << c.declared;
    EXPECT_EQ(t.width, c.width) << c.declared;
  }
}

TEST(ColumnType, TextAffinityFollowsSqliteRules) {
  EXPECT_TRUE(ParseDeclaredType("TEXT(5)").textAffinity);
  EXPECT_TRUE(ParseDeclaredType("LONGTEXT").textAffinity);
  EXPECT_FALSE(ParseDeclaredType("MEMO").textAffinity);
  EXPECT_FALSE(ParseDeclaredType("LONG").textAffinity);
}

TEST(ColumnType, SurrogatePairsCountAsOneCharacter) {
  EXPECT_EQ(CountCharacters(u"abc"), 3u);
  EXPECT_EQ(CountCharacters(u"a\U0001F600b"), 3u);
}

}  // namespace
}  // namespace zov::dao
