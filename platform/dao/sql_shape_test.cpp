// The SELECT splitter behind updatable record sets.
#include "platform/dao/sql_shape.h"

#include <gtest/gtest.h>

namespace zov::dao {
namespace {

struct ShapeCase {
  const char* sql;
  bool keyable;
  const char* tables;  // "table/qualifier" joined by blanks
  const char* where;
};

std::string Tables(const SelectShape& s) {
  std::string out;
  for (const TableRef& t : s.tables) out += (out.empty() ? "" : " ") + t.table + "/" + t.qualifier;
  return out;
}

TEST(SqlShape, TablesQualifiersAndKeyability) {
  const ShapeCase cases[] = {
      {"SELECT * FROM t", true, "t/t", ""},
      {"SELECT a, b FROM t WHERE a = 1 ORDER BY b", true, "t/t", "a = 1"},
      {"SELECT * FROM \"t x\" AS y WHERE y.a = 'from where'", true, "t x/y", "y.a = 'from where'"},
      {"SELECT i.name, s.location FROM t_items AS i INNER JOIN t_sites s ON i.site_no = s.site_no", true,
       "t_items/i t_sites/s", ""},
      {"SELECT * FROM (a INNER JOIN b ON a.k = b.k) LEFT JOIN c ON b.j = c.j WHERE c.x IS NULL", true,
       "a/a b/b c/c", "c.x IS NULL"},
      {"SELECT * FROM a, b WHERE a.k = b.k;", true, "a/a b/b", "a.k = b.k"},
      {"SELECT * FROM main.t", true, "t/main.t", ""},
      {"SELECT DISTINCT a FROM t", false, "t/t", ""},
      {"SELECT a, count(*) FROM t GROUP BY a", false, "t/t", ""},
      {"SELECT max(a) FROM t", false, "t/t", ""},
      {"SELECT a FROM t UNION SELECT a FROM u", false, "t/t", ""},
      {"SELECT * FROM (SELECT a FROM t)", false, "", ""},
      {"SELECT * FROM t WHERE a IN (SELECT a FROM u WHERE b = 2) ORDER BY a", true, "t/t",
       "a IN (SELECT a FROM u WHERE b = 2)"},
      {"SELECT ? AS p, a FROM t", false, "t/t", ""},
      {"SELECT a FROM t WHERE b = ?1 LIMIT ?2", false, "t/t", "b = ?1"},
      {"SELECT a FROM t WHERE b = ?1 ORDER BY a", true, "t/t", "b = ?1"},
      {"SELECT 1", false, "", ""},
  };
  for (const ShapeCase& c : cases) {
    SelectShape s = AnalyzeSelect(c.sql);
    EXPECT_EQ(s.keyable, c.keyable) << c.sql;
    EXPECT_EQ(Tables(s), c.tables) << c.sql;
    EXPECT_EQ(s.where, c.where) << c.sql;
  }
}

TEST(SqlShape, ClausesAreSplitAtDepthZero) {
  SelectShape s = AnalyzeSelect("SELECT a, (SELECT max(b) FROM u WHERE u.k = t.k) AS m FROM t WHERE a > 2 "
                                "ORDER BY a DESC LIMIT 5");
  EXPECT_EQ(s.selectList, "a, (SELECT max(b) FROM u WHERE u.k = t.k) AS m");
  EXPECT_EQ(s.from, "t");
  EXPECT_EQ(s.where, "a > 2");
  EXPECT_EQ(s.tail, "ORDER BY a DESC LIMIT 5");
  EXPECT_EQ(s.orderBy, "a DESC");
  EXPECT_EQ(s.limit, "LIMIT 5");
  EXPECT_TRUE(s.keyable);  // the subquery's max folds its own rows
  s = AnalyzeSelect("SELECT a FROM t ORDER BY substr(a, 1, 2), b");
  EXPECT_EQ(s.orderBy, "substr(a, 1, 2), b");
  EXPECT_EQ(s.limit, "");
  s = AnalyzeSelect("SELECT a FROM t LIMIT 3 OFFSET 1");
  EXPECT_EQ(s.orderBy, "");
  EXPECT_EQ(s.limit, "LIMIT 3 OFFSET 1");
}

TEST(SqlShape, Identifiers) {
  EXPECT_EQ(QuoteIdentifier("a\"b"), "\"a\"\"b\"");
  EXPECT_EQ(UnquoteIdentifier("\"a\"\"b\""), "a\"b");
  EXPECT_EQ(UnquoteIdentifier("[t sites]"), "t sites");
  EXPECT_TRUE(SameName("T_Sites", "t_sites"));
  EXPECT_EQ(FirstKeyword("  -- note\n insert into t values (1)"), "INSERT");
}

}  // namespace
}  // namespace zov::dao
