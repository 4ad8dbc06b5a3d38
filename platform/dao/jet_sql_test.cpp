// Tests of the Jet-to-SQLite translator: Jet statements and criteria, as the
// system writes them, run against a small station-like database, compared by
// the rows they give; and the texts the translator must refuse.
#include "platform/dao/jet_sql.h"

#include <gtest/gtest.h>
#include <strings.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "platform/dao/dao_error.h"
#include "platform/dao/jet_test_support.h"

namespace zov::dao {
namespace {

using Rows = std::vector<std::string>;
using testing::JetTestDb;

// Tables named as the station's are, text columns without regard to case.
constexpr const char* kSchema = R"sql(
CREATE TABLE t_settings (key_setting TEXT COLLATE NOCASE PRIMARY KEY, data TEXT COLLATE NOCASE);
INSERT INTO t_settings VALUES ('TableVersion', '12'), ('data', 'the row keyed data'), ('same', 'same'),
  ('O''Brien', 'apostrophe'), ('say "hi"', 'double quotes'), ('a"b''c', 'both quotes'), ('', 'empty key');

CREATE TABLE t_sequence (seq_no INTEGER PRIMARY KEY, seq_dttm REAL, shift_no INTEGER, eos_date_time REAL);
INSERT INTO t_sequence VALUES (1, 29221.0, 1, 29221.5), (2, 43832.430902777778, 2, NULL),
  (3, 43832.75, 3, 43833.0), (4, 43833.0, 1, NULL);

CREATE TABLE t_current (seq_no INTEGER, stat_no INTEGER);
INSERT INTO t_current VALUES (3, 7);

CREATE TABLE t_accounts (account_no TEXT COLLATE NOCASE PRIMARY KEY, name TEXT COLLATE NOCASE,
  type TEXT COLLATE NOCASE, sort INTEGER, gl TEXT COLLATE NOCASE);
INSERT INTO t_accounts VALUES ('1', 'Fuel', 'DE', 1, '4000'), ('2', 'Shop', 'DE', 2, '4100'),
  ('3', 'Lube', 'DE', 3, NULL), ('CASH', 'Cash', 'CA', 1, '1000'), ('A/R', 'Receivables', 'CR', 2, '1200'),
  ('E1', 'Rent', 'EX', 5, '6000'), ('L7', 'Loan', 'LP', 6, '2000'), ('99X', 'Odd', 'd1', 7, NULL);

CREATE TABLE td_department_accounts (account_no TEXT COLLATE NOCASE, dept_no INTEGER, group_no INTEGER,
  margin REAL);
INSERT INTO td_department_accounts VALUES ('1', 1, 10, 0.1), ('2', 2, 20, 0.25), ('3', 3, 10, 0.3);

CREATE TABLE tx_sales_department_totals (seq_no INTEGER, account_no TEXT COLLATE NOCASE, cost REAL, list REAL);
INSERT INTO tx_sales_department_totals VALUES (3, '1', 10, 12), (3, '2', 5, 9), (3, '3', 1, 2), (2, '1', 7, 8);

CREATE TABLE t_subdepartments (dept_no INTEGER, subdepartment INTEGER, name TEXT COLLATE NOCASE);
INSERT INTO t_subdepartments VALUES (1, 1, 'Regular'), (2, 5, 'Snacks');

CREATE TABLE t_inv (id TEXT COLLATE NOCASE, pack_size INTEGER, UPC_code TEXT COLLATE NOCASE, department INTEGER,
  subdepartment INTEGER, open_qty REAL);
INSERT INTO t_inv VALUES ('COLA', 1, '012000001', 2, 5, 4), ('cola', 6, '012000006', 2, 5, 0),
  ('CHIPS-1', 1, '028400001', 2, 7, 2), ('C*STAR', 1, 'X', 2, 7, 0), ('OIL5W30', 1, '071000001', 3, 1, 9);

CREATE TABLE tx_counts (seq_no INTEGER, inv_id TEXT COLLATE NOCASE, qty REAL);
INSERT INTO tx_counts VALUES (1, 'COLA', 11), (1, 'OIL5W30', 13), (2, 'COLA', 99);

CREATE TABLE tx_sales_line_items (sale_id INTEGER, line_id INTEGER, inv_id TEXT COLLATE NOCASE, dept_no INTEGER,
  qty REAL, cost REAL, ex_list REAL);
INSERT INTO tx_sales_line_items VALUES (1, 1, 'COLA', 2, 2, 0.5, 2.5), (1, 2, 'OIL5W30', 3, 1, 3, 6),
  (2, 1, 'GAS', 9, 10, 2, 30);

CREATE TABLE t_contacts (contact_id TEXT COLLATE NOCASE, type TEXT COLLATE NOCASE,
  contact_name TEXT COLLATE NOCASE, company_name TEXT COLLATE NOCASE, "desc" TEXT COLLATE NOCASE);
INSERT INTO t_contacts VALUES ('E1', 'E', 'Ann', 'Acme', 'day shift'), ('E2', 'E', 'Bob', NULL, NULL),
  ('E3', 'E', NULL, NULL, NULL), ('C1', 'C', 'Cy', 'Cyco', 'fleet');
CREATE TABLE td_employee_contacts (id TEXT COLLATE NOCASE);
INSERT INTO td_employee_contacts VALUES ('E1'), ('E2'), ('E3');

CREATE TABLE t_promotion (promotion_id TEXT COLLATE NOCASE, "begin" REAL, "end" REAL, active INTEGER,
  change_flag TEXT COLLATE NOCASE);
INSERT INTO t_promotion VALUES ('P1', 43831, 43861, -1, '1'), ('P2', 43862, 43890, 0, '0'),
  ('P3', 43891, 43920, -1, '0');

CREATE TABLE tx_account_totals (seq_no INTEGER, account_no TEXT COLLATE NOCASE, type TEXT COLLATE NOCASE,
  "add" REAL, paid REAL);
INSERT INTO tx_account_totals VALUES (3, 'CASH', 'CA', 100, 40), (3, '9999', 'EO', 0, -5);
CREATE TABLE td_customer_contacts (id TEXT COLLATE NOCASE, "limit" REAL);
INSERT INTO td_customer_contacts VALUES ('C1', 500);

CREATE TABLE t_corp (corp_no INTEGER, corp_data_location TEXT, corp_site_no INTEGER);
INSERT INTO t_corp VALUES (1, '/corp/one.db', 100);
CREATE TABLE t_sites (site_no INTEGER, corp_no INTEGER, data_location TEXT, location_num TEXT);
INSERT INTO t_sites VALUES (100, 1, '/st/100.db', 'L100'), (200, NULL, '/st/200.db', 'L200');

CREATE TABLE tx_ar (id INTEGER PRIMARY KEY, amount REAL, paid INTEGER);
INSERT INTO tx_ar VALUES (1, 10, 0), (2, 10.01, 0), (3, 25, -1);

CREATE TABLE t_products (tank_no INTEGER, description TEXT COLLATE NOCASE);
INSERT INTO t_products VALUES (1, 'Regular'), (2, 'Diesel');

CREATE TABLE t_contact_times (contact_id TEXT COLLATE NOCASE, EndDateTime REAL);
INSERT INTO t_contact_times VALUES ('E1', 0.3), ('E1', 0.125);
)sql";

class JetSqlTest : public ::testing::Test {
 protected:
  void SetUp() override { db_.Exec(kSchema); }
  JetTestDb db_;
};

struct QueryCase {
  const char* what;
  const char* jet;
  Rows rows;
};

// One table of cases, one per construct; each row is the result the Jet
// engine gives for the statement.
const QueryCase kQueries[] = {
    // Text literals in both quotes; a literal never becomes a name.
    {"double-quoted literal", R"(SELECT data FROM t_settings WHERE key_setting = "TableVersion")", {"12"}},
    {"literal equal to a column name stays a literal",
     R"(SELECT key_setting FROM t_settings WHERE key_setting = "data")",
     {"data"}},
    {"single-quoted literal equal to a column name",
     "SELECT data FROM t_settings WHERE key_setting = 'data'",
     {"the row keyed data"}},
    {"doubled apostrophe", "SELECT data FROM t_settings WHERE key_setting = 'O''Brien'", {"apostrophe"}},
    {"doubled double quote inside double quotes",
     R"(SELECT data FROM t_settings WHERE key_setting = "say ""hi""")",
     {"double quotes"}},
    {"double quote inside apostrophes",
     R"(SELECT data FROM t_settings WHERE key_setting = 'say "hi"')",
     {"double quotes"}},
    {"quoted runs joined with CHR, as JetQuoteText writes both quotes",
     "SELECT data FROM t_settings WHERE key_setting = 'a' & CHR(34) & 'b' & CHR(39) & 'c'",
     {"both quotes"}},
    {"empty literal", R"(SELECT data FROM t_settings WHERE key_setting = "")", {"empty key"}},
    {"text compares without regard to case", "SELECT data FROM t_settings WHERE key_setting = 'TABLEVERSION'", {"12"}},
    {"find criteria form",
     "SELECT data FROM t_settings WHERE key_setting = 'Version' OR key_setting = 'same'",
     {"same"}},

    // Date literals.
    {"date-only literal", "SELECT * FROM t_sequence WHERE seq_dttm = #1/1/1980#", {"1|29221|1|29221.5"}},
    {"date and time literal", "SELECT seq_no FROM t_sequence WHERE seq_dttm = #1/2/2020 10:20:30#", {"2"}},
    {"zero-padded literal", "SELECT seq_no FROM t_sequence WHERE seq_dttm = #01/02/2020 18:00:00#", {"3"}},
    {"date range, both ends inclusive",
     "SELECT seq_no FROM t_sequence WHERE t_sequence.seq_dttm >= #1/2/2020 0:0:0# AND "
     "t_sequence.seq_dttm <= #1/3/2020 0:0:0# ORDER BY t_sequence.seq_dttm",
     {"2", "3", "4"}},
    {"date with AM/PM", "SELECT seq_no FROM t_sequence WHERE seq_dttm = #1/2/2020 6:00:00 PM#", {"3"}},
    {"ISO date literal", "SELECT seq_no FROM t_sequence WHERE seq_dttm = #2020-01-03#", {"4"}},
    {"time-only literal", "SELECT #6:00:00 AM# AS t", {"0.25"}},
    {"closed periods only",
     "SELECT seq_no FROM t_sequence WHERE eos_date_time is not null ORDER BY seq_no",
     {"1", "3"}},

    // True and False are -1 and 0; a comparison used as a value is too.
    {"True", "SELECT promotion_id FROM t_promotion WHERE active = TRUE ORDER BY promotion_id", {"P1", "P3"}},
    {"false in lower case", "SELECT promotion_id FROM t_promotion WHERE active = false", {"P2"}},
    {"comparison as a value", "SELECT 2 > 1 AS a, 1 > 2 AS b, True AS c, Not True AS d", {"-1|0|-1|0"}},

    // & concatenates; Null reads as empty; all Null stays Null.
    {"& with Null",
     "SELECT t_contacts.contact_id, t_contacts.contact_name & ' ' & t_contacts.company_name AS name "
     "FROM t_contacts INNER JOIN td_employee_contacts ON t_contacts.contact_id = td_employee_contacts.id "
     "WHERE t_contacts.type='E' ORDER BY t_contacts.contact_id;",
     {"E1|Ann Acme", "E2|Bob ", "E3| "}},
    {"& of Nulls only is Null", "SELECT contact_name & company_name FROM t_contacts WHERE contact_id = 'E3'", {"NULL"}},
    {"& writes numbers as Jet does", "SELECT 5 & 'x' & 1.5 & 2.0", {"5x1.52"}},
    {"& binds looser than +", "SELECT 1 + 2 & 3", {"33"}},

    // CHR.
    {"CHR of a literal", "SELECT CHR(65) & CHR(97)", {"Aa"}},
    {"CHR of a column", "SELECT CHR(sort + 64) FROM t_accounts WHERE account_no = '2'", {"B"}},
    {"CHR(0) is a character like any other", "SELECT Len('a' & CHR(0) & 'b'), Len(CHR(0))", {"3|1"}},

    // TOP, DISTINCTROW, DISTINCT.
    {"TOP with ORDER BY", "SELECT TOP 2 seq_no FROM t_sequence ORDER BY seq_dttm DESC", {"4", "3"}},
    {"TOP 1 *", "SELECT TOP 1 * FROM t_sequence WHERE shift_no = 1 ORDER BY seq_dttm DESC", {"4|43833|1|NULL"}},
    {"DISTINCTROW is a plain select", "SELECT DISTINCTROW type FROM t_accounts WHERE type = 'DE'", {"DE", "DE", "DE"}},
    {"DISTINCT", "SELECT DISTINCT type FROM t_accounts WHERE type = 'DE'", {"DE"}},

    // LIKE with Jet's wildcards, without regard to case.
    {"LIKE *", "SELECT account_no FROM t_accounts WHERE type LIKE 'c*' ORDER BY sort, account_no", {"CASH", "A/R"}},
    {"LIKE ?", "SELECT account_no FROM t_accounts WHERE type LIKE '?X'", {"E1"}},
    {"LIKE #", "SELECT account_no FROM t_accounts WHERE type LIKE 'd#'", {"99X"}},
    {"LIKE [list]",
     "SELECT account_no FROM t_accounts WHERE type LIKE '[CL]*' ORDER BY account_no",
     {"A/R", "CASH", "L7"}},
    {"LIKE [!list]",
     "SELECT account_no FROM t_accounts WHERE account_no LIKE '[!0-9]*' ORDER BY account_no",
     {"A/R", "CASH", "E1", "L7"}},
    {"LIKE [range] ignores case", "SELECT id FROM t_inv WHERE id LIKE '[a-c]hips-#'", {"CHIPS-1"}},
    {"LIKE [*] is a literal star", "SELECT id FROM t_inv WHERE id LIKE 'C[*]*'", {"C*STAR"}},
    {"NOT LIKE",
     "SELECT account_no FROM t_accounts WHERE account_no NOT LIKE '*[0-9]*' ORDER BY account_no",
     {"A/R", "CASH"}},
    {"LIKE on Null is not a match",
     "SELECT account_no FROM t_accounts WHERE gl LIKE '*' AND sort > 2 ORDER BY account_no",
     {"E1", "L7"}},

    // Names: brackets, qualified names, !, keywords as names.
    {"bracketed keyword", "SELECT contact_id FROM t_contacts WHERE [type] = 'C'", {"C1"}},
    {"bracketed qualified parts",
     "SELECT [t_accounts].[name] FROM [t_accounts] WHERE [t_accounts].[type] = 'EX'",
     {"Rent"}},
    {"dotted name in one bracket",
     "SELECT [t_accounts.name] FROM t_accounts GROUP BY [t_accounts.name] "
     "HAVING [t_accounts.name] = 'Loan'",
     {"Loan"}},
    {"! qualifier",
     "SELECT Sum(Round([t_contact_times]![EndDateTime]*24,2)) AS HoursWorked FROM t_contact_times",
     {"10.2"}},
    {"bracketed alias with a blank and #",
     "SELECT t_products.tank_no AS [Product #] FROM t_products WHERE "
     "t_products.description = 'Diesel'",
     {"2"}},
    {"keyword names add, desc",
     "SELECT seq_no, account_no, type, add, paid FROM tx_account_totals WHERE type = 'EO'",
     {"3|9999|EO|0|-5"}},
    {"keyword names begin, end",
     "SELECT promotion_id, begin, end FROM t_promotion WHERE change_flag <> '0' AND active = TRUE;",
     {"P1|43831|43861"}},
    {"keyword name limit", "SELECT id, limit FROM td_customer_contacts", {"C1|500"}},
    {"keyword name desc among columns",
     "SELECT contact_id, desc FROM t_contacts WHERE [type] = 'C' ORDER BY "
     "contact_id",
     {"C1|fleet"}},
    {"desc still orders",
     "SELECT desc FROM t_contacts WHERE desc Is Not Null ORDER BY desc DESC",
     {"fleet", "day shift"}},
    {"bracketed date column name", "SELECT [end] - [begin] FROM t_promotion WHERE promotion_id = 'P2'", {"28"}},

    // Operators.
    {"<>", "SELECT count(*) FROM t_accounts WHERE type <> 'DE'", {"5"}},
    {"/ divides as reals", "SELECT 7 / 2", {"3.5"}},
    {"\\ divides whole numbers, operands rounded half to even", "SELECT 7 \\ 2, 7.5 \\ 2, -7 \\ 2", {"3|4|-3"}},
    {"Mod", "SELECT 7 Mod 3, -7 Mod 3, 6.5 Mod 4", {"1|-1|2"}},
    {"Mod binds looser than *", "SELECT 2 * 5 Mod 3", {"1"}},
    {"^", "SELECT 2 ^ 10, -2 ^ 2", {"1024|-4"}},
    {"double negation is no comment", "SELECT - -2, -True, 3 - -1", {"2|1|4"}},
    {"Is Null and Not", "SELECT account_no FROM t_accounts WHERE gl Is Null AND Not (type = 'DE')", {"99X"}},
    {"Between", "SELECT seq_no FROM t_sequence WHERE seq_no BETWEEN 2 AND 3 AND shift_no > 2", {"3"}},
    {"Not Between", "SELECT seq_no FROM t_sequence WHERE seq_no NOT BETWEEN 2 AND 3 ORDER BY seq_no", {"1", "4"}},
    {"In",
     "SELECT account_no FROM t_accounts WHERE account_no In ('1', 'cash', 'zz') ORDER BY account_no",
     {"1", "CASH"}},
    {"Not In with a subquery",
     "SELECT account_no FROM t_accounts WHERE type = 'DE' AND account_no NOT IN (SELECT account_no FROM "
     "tx_sales_department_totals WHERE seq_no = 2) ORDER BY account_no",
     {"2", "3"}},
    {"Exists",
     "SELECT t_sequence.seq_no FROM t_sequence WHERE EXISTS (SELECT seq_no FROM t_current WHERE "
     "t_current.seq_no = t_sequence.seq_no)",
     {"3"}},
    {"redundant parentheses as Jet writes them",
     "SELECT account_no FROM t_accounts WHERE (((t_accounts.type)='DE') AND ((t_accounts.sort)=2))",
     {"2"}},
    {"trailing semicolon", "SELECT id FROM t_inv WHERE pack_size = 6;", {"cola"}},

    // Functions.
    {"Val of text", "SELECT Val('12abc'), Val(' 1 2 '), Val('abc'), Val('-3.5e1x')", {"12|12|0|-35"}},
    {"Val in a join",
     "SELECT td_department_accounts.dept_no FROM td_department_accounts INNER JOIN t_accounts "
     "ON td_department_accounts.dept_no = Val(t_accounts.account_no) ORDER BY 1",
     {"1", "2", "3"}},
    {"cstr in a join",
     "SELECT tx_sales_line_items.inv_id, t_accounts.name as dept_name FROM tx_sales_line_items LEFT JOIN "
     "t_accounts ON cstr(tx_sales_line_items.dept_no) = t_accounts.account_no ORDER BY sale_id, line_id",
     {"COLA|Shop", "OIL5W30|Lube", "GAS|NULL"}},
    {"Nz with the value left out", "SELECT Nz(gl,) AS gl FROM t_accounts WHERE account_no = '99X'", {""}},
    {"Nz with a value", "SELECT Nz(gl, 'none'), Nz(sort, 0) FROM t_accounts WHERE account_no = '3'", {"none|3"}},
    {"IIf",
     "SELECT IIf(sort > 1, 'big', 'small') FROM t_accounts WHERE type = 'DE' ORDER BY sort",
     {"small", "big", "big"}},
    {"IIf on Null takes the false part",
     "SELECT IIf(gl = '6000', 'rent', 'other') FROM t_accounts WHERE "
     "account_no = '3'",
     {"other"}},
    {"Round half to even",
     "SELECT Round(2.5), Round(3.5), Round(-2.5), Round(0.125, 2), Round(1.23456, 3)",
     {"2|4|-2|0.12|1.235"}},
    {"FIRST of a grouped column",
     "SELECT FIRST(td_department_accounts.group_no) as group_no FROM t_accounts INNER JOIN "
     "td_department_accounts ON t_accounts.account_no = td_department_accounts.account_no WHERE t_accounts.type "
     "= 'DE' GROUP BY td_department_accounts.group_no ORDER BY td_department_accounts.group_no",
     {"10", "20"}},
    {"Format",
     "SELECT Format(7, '0000'), Format(#1/2/2020 10:20:30#, 'mm/dd/yyyy'), Format(1234.5, '#,##0.00')",
     {"0007|01/02/2020|1,234.50"}},
    {"text functions",
     "SELECT UCase(Left(name, 2)) & LCase(Mid(name, 3)) & Len(name) & Trim('  x  ') FROM "
     "t_accounts WHERE account_no = 'A/R'",
     {"REceivables11x"}},
    {"date functions",
     "SELECT Year(seq_dttm), Month(seq_dttm), Day(seq_dttm), DateValue(seq_dttm) FROM "
     "t_sequence WHERE seq_no = 2",
     {"2020|1|2|43832"}},
    {"an unnamed expression is named Expr1000", "SELECT MAX(crv) FROM (SELECT 3 AS crv)", {"3"}},

    // Joins as Jet nests them.
    {"left-nested join in parentheses",
     "SELECT td_department_accounts.group_no, SUM(tx_sales_department_totals.cost) as sales_cost, "
     "SUM(tx_sales_department_totals.list) as sales_list FROM (t_accounts INNER JOIN td_department_accounts ON "
     "t_accounts.account_no = td_department_accounts.account_no) INNER JOIN tx_sales_department_totals ON "
     "t_accounts.account_no = tx_sales_department_totals.account_no WHERE t_accounts.type = 'DE' AND "
     "tx_sales_department_totals.seq_no = 3 GROUP BY group_no ORDER BY group_no",
     {"10|11|14", "20|5|9"}},
    {"right-nested join in parentheses",
     "SELECT sum(ex_list) as total_list, sum(qty * cost) as total_cost, t_accounts.account_no FROM "
     "tx_sales_line_items INNER JOIN (t_accounts INNER JOIN td_department_accounts ON t_accounts.account_no = "
     "td_department_accounts.account_no) ON tx_sales_line_items.dept_no = td_department_accounts.dept_no "
     "WHERE [sale_id] = 1 GROUP BY [t_accounts.account_no] ORDER BY 3",
     {"2.5|1|2", "6|3|3"}},
    {"join in parentheses alone",
     "SELECT seq_dttm FROM (t_current INNER JOIN t_sequence ON t_current.seq_no = t_sequence.seq_no)",
     {"43832.75"}},
    {"LEFT JOIN keeps rows without a match",
     "SELECT t_sites.site_no, t_corp.corp_data_location FROM t_sites LEFT JOIN t_corp ON t_sites.corp_no = "
     "t_corp.corp_no ORDER BY t_sites.site_no",
     {"100|/corp/one.db", "200|NULL"}},
    {"RIGHT JOIN",
     "SELECT t_sites.location_num, t_sites.site_no, t_corp.corp_data_location, t_sites.data_location, "
     "t_corp.corp_site_no FROM t_corp RIGHT JOIN t_sites ON t_corp.corp_no = t_sites.corp_no WHERE "
     "t_sites.site_no = 200;",
     {"L200|200|NULL|/st/200.db|NULL"}},
    {"subquery joined with an alias",
     "SELECT t_inv.id FROM t_inv INNER JOIN (SELECT inv_id FROM tx_counts WHERE seq_no = 1 GROUP BY inv_id) as "
     "counted ON (t_inv.id = counted.inv_id) AND (t_inv.pack_size = 1) ORDER BY t_inv.id",
     {"COLA", "OIL5W30"}},
    {"UNION ALL ordered by the first select's qualified columns",
     "SELECT t_subdepartments.dept_no, t_subdepartments.subdepartment, t_subdepartments.name FROM "
     "t_subdepartments UNION ALL SELECT t_inv.department, t_inv.subdepartment, null as name FROM t_inv WHERE "
     "NOT EXISTS (SELECT t_subdepartments.dept_no FROM t_subdepartments WHERE t_subdepartments.dept_no = "
     "t_inv.department AND t_subdepartments.subdepartment = t_inv.subdepartment) GROUP BY t_inv.department, "
     "t_inv.subdepartment ORDER BY t_subdepartments.dept_no, t_subdepartments.subdepartment",
     {"1|1|Regular", "2|5|Snacks", "2|7|NULL", "3|1|NULL"}},
    {"UNION of grouped selects with bracketed aliases",
     "SELECT inv_id as [id] FROM tx_counts WHERE seq_no = 1 GROUP BY inv_id UNION SELECT inv_id as [id] FROM "
     "tx_sales_line_items WHERE sale_id = 2 GROUP BY inv_id ORDER BY 1",
     {"COLA", "GAS", "OIL5W30"}},
    {"subquery in FROM without an alias",
     "SELECT SUM(tot) AS total, account_no FROM (SELECT sum(cost) as tot, account_no FROM "
     "tx_sales_department_totals WHERE seq_no = 3 GROUP BY [account_no] UNION ALL SELECT sum(cost) as tot, "
     "account_no FROM tx_sales_department_totals WHERE seq_no = 2 GROUP BY [account_no])  GROUP BY [account_no] "
     "ORDER BY account_no",
     {"17|1", "5|2", "1|3"}},
};

TEST_F(JetSqlTest, StatementsGiveTheRowsJetGives) {
  for (const QueryCase& c : kQueries) {
    SCOPED_TRACE(c.what);
    std::string sql;
    try {
      sql = TranslateJetSql(c.jet);
    } catch (const DaoException& e) {
      ADD_FAILURE() << "translation failed: " << e.what();
      continue;
    }
    try {
      EXPECT_EQ(db_.Rows(sql), c.rows) << "SQLite text: " << sql;
    } catch (const std::exception& e) {
      ADD_FAILURE() << e.what();
    }
  }
}

struct CriteriaCase {
  const char* criteria;
  Rows keys;  // t_settings.key_setting of the rows that match, in key order
};

TEST_F(JetSqlTest, CriteriaSelectTheRowsJetSelects) {
  const CriteriaCase cases[] = {
      {"key_setting = 'TableVersion'", {"TableVersion"}},
      {"key_setting = \"data\"", {"data"}},
      {"key_setting = data", {"same"}},  // a name, unquoted, is the column
      {"[key_setting] = [data]", {"same"}},
      {"key_setting = 'a' & CHR(34) & 'b' & CHR(39) & 'c'", {"a\"b'c"}},
      {"key_setting LIKE 's*'", {"same", "say \"hi\""}},
      {"data LIKE '*quote*' AND NOT key_setting LIKE 'a*'", {"say \"hi\""}},
      {"Len(key_setting) = 0", {""}},
      {"t_settings.key_setting In ('same', 'O''Brien')", {"O'Brien", "same"}},
  };
  for (const CriteriaCase& c : cases) {
    SCOPED_TRACE(c.criteria);
    std::string where = TranslateJetExpression(c.criteria);
    EXPECT_EQ(db_.Rows("SELECT key_setting FROM t_settings WHERE " + where + " ORDER BY key_setting"), c.keys)
        << "SQLite text: " << where;
  }
}

TEST_F(JetSqlTest, UnnamedExpressionsAreNamedAsJetNamesThem) {
  std::vector<std::string> names;
  db_.JetRows("SELECT MAX(seq_no), seq_no, t_sequence.shift_no, Count(*) AS n, seq_no + 1 FROM t_sequence", &names);
  EXPECT_EQ(names, (std::vector<std::string>{"Expr1000", "seq_no", "shift_no", "n", "Expr1001"}));
  db_.JetRows("SELECT t_products.tank_no AS [Product #], t_products.description AS Description FROM t_products",
              &names);
  EXPECT_EQ(names, (std::vector<std::string>{"Product #", "Description"}));
}

TEST_F(JetSqlTest, RightJoinsRunAsLeftJoinsUnlessAStarOrdersTheColumns) {
  // The same rows either way; as a LEFT JOIN SQLite can find the site by an
  // index instead of reading every site for every corporation.
  std::string sql = TranslateJetSql(
      "SELECT t_sites.site_no, t_corp.corp_data_location FROM t_corp RIGHT JOIN t_sites ON t_corp.corp_no = "
      "t_sites.corp_no WHERE t_sites.site_no = 200");
  EXPECT_NE(sql.find("FROM t_sites LEFT JOIN t_corp ON"), std::string::npos) << sql;
  EXPECT_EQ(db_.Rows(sql), (std::vector<std::string>{"200|NULL"}));
  std::vector<std::string> names;
  db_.JetRows("SELECT * FROM t_corp RIGHT JOIN t_sites ON t_corp.corp_no = t_sites.corp_no", &names);
  EXPECT_EQ(names.front(), "corp_no");  // t_corp's columns first, as written
  sql = TranslateJetSql("SELECT * FROM t_corp RIGHT JOIN t_sites ON t_corp.corp_no = t_sites.corp_no");
  EXPECT_NE(sql.find("RIGHT JOIN"), std::string::npos) << sql;
}

// Action statements: the rows they leave behind.
TEST_F(JetSqlTest, ActionStatementsChangeWhatJetChanges) {
  // A comparison stored as a value is a Jet boolean: -1 or 0.
  db_.Rows(
      TranslateJetSql("UPDATE tx_ar SET paid = (tx_ar.amount + 0.005 > 10.000000 AND "
                      "tx_ar.amount - 0.005 < 10.000000) WHERE tx_ar.id < 3"));
  EXPECT_EQ(db_.Rows("SELECT id, paid FROM tx_ar ORDER BY id"), (Rows{"1|-1", "2|0", "3|-1"}));

  db_.Rows(TranslateJetSql("UPDATE t_inv SET open_qty = 0 WHERE open_qty <> 0 AND id LIKE 'CHIPS*'"));
  EXPECT_EQ(db_.Rows("SELECT open_qty FROM t_inv WHERE id = 'CHIPS-1'"), (Rows{"0"}));

  // Jet's join update: the counted quantity goes to the item of the same id.
  db_.Rows(
      TranslateJetSql("UPDATE t_inv INNER JOIN tx_counts ON t_inv.id = tx_counts.inv_id SET "
                      "t_inv.open_qty = tx_counts.qty WHERE tx_counts.seq_no = 1 AND t_inv.pack_size = 1"));
  EXPECT_EQ(db_.Rows("SELECT id, pack_size, open_qty FROM t_inv ORDER BY id, pack_size"),
            (Rows{"C*STAR|1|0", "CHIPS-1|1|0", "COLA|1|11", "cola|6|0", "OIL5W30|1|13"}));

  db_.Rows(
      TranslateJetSql("INSERT INTO t_sequence (seq_no, seq_dttm, shift_no) VALUES (9, #12/31/2020 23:59:59#, "
                      "True)"));
  EXPECT_EQ(db_.Rows("SELECT seq_dttm, shift_no FROM t_sequence WHERE seq_no = 9"), (Rows{"44196.9999884259|-1"}));

  db_.Rows(TranslateJetSql("INSERT INTO tx_counts SELECT 3, id, open_qty FROM t_inv WHERE open_qty > 10"));
  EXPECT_EQ(db_.Rows("SELECT inv_id, qty FROM tx_counts WHERE seq_no = 3 ORDER BY inv_id"),
            (Rows{"COLA|11", "OIL5W30|13"}));

  db_.Rows(TranslateJetSql("DELETE * FROM tx_counts WHERE seq_no = 3;"));
  db_.Rows(TranslateJetSql("DELETE FROM tx_counts WHERE inv_id = \"cola\""));
  db_.Rows(TranslateJetSql("DELETE tx_ar.* FROM tx_ar WHERE paid = True"));
  EXPECT_EQ(db_.Rows("SELECT count(*) FROM tx_counts"), (Rows{"1"}));
  EXPECT_EQ(db_.Rows("SELECT id FROM tx_ar"), (Rows{"2"}));
}

struct ErrorCase {
  const char* what;
  const char* jet;
  LONG jetError;
  const char* message;  // a part of the text
};

TEST(JetSqlErrors, UnreadableStatementsAreRefusedWithPosition) {
  const ErrorCase cases[] = {
      {"unterminated literal", "SELECT * FROM t_settings WHERE key_setting = 'abc", kJetSyntaxError,
       "unterminated text literal at position 46"},
      {"unterminated double-quoted literal", "SELECT * FROM t_settings WHERE key_setting = \"abc", kJetSyntaxError,
       "unterminated text literal"},
      {"impossible date", "SELECT * FROM t_sequence WHERE seq_dttm = #13/45/2020#", kJetSyntaxError,
       "invalid date literal #13/45/2020# at position 43"},
      {"February 30", "DELETE FROM t_sequence WHERE seq_dttm < #2/30/2021#", kJetSyntaxError, "invalid date"},
      {"date of a null date", "SELECT * FROM t_sequence WHERE seq_dttm = #-1/-1/-1 -1:-1:-1#", kJetSyntaxError,
       "invalid date"},
      {"unterminated date", "SELECT * FROM t_sequence WHERE seq_dttm = #1/1/1980", kJetSyntaxError,
       "unterminated date literal"},
      {"unterminated bracket", "SELECT [type FROM t_accounts", kJetSyntaxError, "unterminated bracketed name"},
      {"unknown function", "SELECT Foo(1) FROM t_accounts", kJetUndefinedFunction, "undefined function 'Foo'"},
      {"wrong argument count", "SELECT Left('abc') FROM t_accounts", kJetSyntaxError, "wrong number of arguments"},
      {"not a statement", "SELEC * FROM t_accounts", kJetSqlSyntax, "expected SELECT, INSERT, UPDATE or DELETE"},
      {"no table after FROM", "SELECT * FROM", kJetSqlSyntax, "expected a table name"},
      {"text after the statement", "SELECT * FROM t_accounts; DROP TABLE t_accounts", kJetSqlSyntax,
       "after the end of the statement"},
      {"missing operator", "SELECT * FROM t_accounts WHERE type 'DE'", kJetSqlSyntax, "position 37"},
      {"join without ON", "SELECT * FROM t_accounts INNER JOIN td_department_accounts WHERE 1 = 1", kJetSqlSyntax,
       "expected ON"},
      {"bad LIKE pattern", "SELECT * FROM t_accounts WHERE type LIKE 'a[bc'", kJetSyntaxError, "unclosed '['"},
      {"TOP PERCENT", "SELECT TOP 10 PERCENT * FROM t_accounts", kJetSqlSyntax, "PERCENT"},
      {"SELECT INTO", "SELECT * INTO t_copy FROM t_accounts", kJetSqlSyntax, "INTO"},
      {"stray character", "SELECT * FROM t_accounts WHERE sort = 1 ? 2", kJetSyntaxError, "unexpected character '?'"},
      {"empty", "", kJetSqlSyntax, "expected SELECT"},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      std::string sql = TranslateJetSql(c.jet);
      ADD_FAILURE() << "translated to: " << sql;
    } catch (const DaoException& e) {
      EXPECT_EQ(e.jetError(), c.jetError) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

TEST(JetSqlErrors, UnreadableCriteriaAreRefused) {
  const char* cases[] = {
      "key_setting = 'x",
      "key_setting = ",
      "",
      "key_setting = 'x' key_setting",
      "seq_dttm = #2/29/2021#",
      "(key_setting = 'x'",
      "key_setting == 'x'",
      "[key_setting = 'x'",
  };
  for (const char* c : cases) {
    SCOPED_TRACE(c);
    EXPECT_THROW(TranslateJetExpression(c), DaoException);
  }
  try {
    TranslateJetExpression("key_setting = 'x");
  } catch (const DaoException& e) {
    EXPECT_EQ(e.jetError(), kJetSyntaxError);
    EXPECT_EQ(e.scode(), static_cast<SCODE>(0x800A0000u | kJetSyntaxError));
  }
}

// The most involved statement the system runs: nested joins, a grouped
// subquery joined by an alias, Jet's redundant parentheses, HAVING over
// Min/Max with Is Null. Items whose closed purchase invoices were all closed
// in the shift (or that have none) are chosen.
TEST_F(JetSqlTest, ItemsDecidedByTheShiftsPurchases) {
  db_.Exec(R"sql(
    CREATE TABLE tx_invoices (id INTEGER PRIMARY KEY, pay_closed_seq_no INTEGER);
    INSERT INTO tx_invoices VALUES (1, 5), (2, 4), (3, NULL), (4, 5);
    CREATE TABLE tx_purchases_line_items (purchase_id INTEGER, inv_id TEXT COLLATE NOCASE, pack_size INTEGER,
      type TEXT COLLATE NOCASE);
    INSERT INTO tx_purchases_line_items VALUES (1, 'A', 1, 'I'), (3, 'a', 1, 'i'), (1, 'B', 1, 'I'),
      (2, 'B', 1, 'I'), (3, 'C', 1, 'X'), (4, 'D', 1, 'E');
  )sql");
  Rows rows = db_.JetRows(
      "SELECT tx_purchases_line_items.inv_id, tx_purchases_line_items.pack_size FROM (tx_purchases_line_items "
      "INNER JOIN tx_invoices ON tx_purchases_line_items.purchase_id = tx_invoices.id) INNER JOIN (SELECT "
      "tx_purchases_line_items.inv_id, tx_purchases_line_items.pack_size FROM tx_purchases_line_items INNER JOIN "
      "tx_invoices ON tx_purchases_line_items.purchase_id = tx_invoices.id WHERE (pay_closed_seq_no=5  OR "
      "pay_closed_seq_no is null) AND (((tx_purchases_line_items.type)='I' OR "
      "(tx_purchases_line_items.type)='X')) GROUP BY tx_purchases_line_items.inv_id, "
      "tx_purchases_line_items.pack_size) as possible_items ON (tx_purchases_line_items.inv_id = "
      "possible_items.inv_id) AND (tx_purchases_line_items.pack_size = possible_items.pack_size) WHERE "
      "(((tx_purchases_line_items.type)='I' OR (tx_purchases_line_items.type)='X')) GROUP BY "
      "tx_purchases_line_items.inv_id, tx_purchases_line_items.pack_size HAVING "
      "(((Min(tx_invoices.pay_closed_seq_no))=5) AND ((Max(tx_invoices.pay_closed_seq_no))=5)) OR "
      "(((Min(tx_invoices.pay_closed_seq_no)) Is Null) AND ((Max(tx_invoices.pay_closed_seq_no)) Is Null))");
  std::sort(rows.begin(), rows.end(),
            [](const std::string& x, const std::string& y) { return strcasecmp(x.c_str(), y.c_str()) < 0; });
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(strcasecmp(rows[0].c_str(), "A|1"), 0) << rows[0];
  EXPECT_EQ(rows[1], "C|1");
}

// Long OR chains (as the managed-departments criteria builds) translate;
// text nested or chained beyond what SQLite accepts is refused, not a crash.
TEST_F(JetSqlTest, LongConditionsTranslateAndExcessiveOnesAreRefused) {
  std::string chain = "dept_no = 0";
  for (int i = 1; i < 500; ++i) chain += " OR dept_no = " + std::to_string(i);
  EXPECT_EQ(db_.JetRows("SELECT count(*) FROM td_department_accounts WHERE " + chain), (Rows{"3"}));
  for (int i = 500; i < 5000; ++i) chain += " OR dept_no = " + std::to_string(i);
  EXPECT_THROW(TranslateJetExpression(chain), DaoException);
  std::string nested = std::string(3000, '(') + "dept_no = 1" + std::string(3000, ')');
  EXPECT_THROW(TranslateJetExpression(nested), DaoException);
  EXPECT_THROW(TranslateJetSql("SELECT " + std::string(3000, '-') + "1"), DaoException);
  // Chains stacked through subqueries, each within the limit alone, and a
  // long chain of joins.
  std::string stacked = "1";
  for (int level = 0; level < 20; ++level) {
    std::string chain;
    for (int i = 0; i < 900; ++i) chain += " + 1";
    stacked = "(SELECT " + stacked + chain + ")";
  }
  EXPECT_THROW(TranslateJetSql("SELECT " + stacked), DaoException);
  EXPECT_THROW(TranslateJetExpression("dept_no IN " + stacked), DaoException);
  std::string joins = "SELECT * FROM t_accounts";
  for (int i = 0; i < 20000; ++i) joins += " INNER JOIN td_department_accounts ON 1 = 1";
  EXPECT_THROW(TranslateJetSql(joins), DaoException);
}

// Every function the translator writes must exist on a prepared connection.
TEST(JetSqlFunctions, EveryJetFunctionIsRegistered) {
  JetTestDb db;
  const char* calls[] = {
      "Val('1')",
      "CStr(1)",
      "CLng(1)",
      "CInt(1)",
      "CDbl(1)",
      "CDate(1)",
      "Round(1)",
      "Round(1.5, 1)",
      "Int(1)",
      "Fix(1)",
      "Abs(1)",
      "Sgn(1)",
      "Format(1)",
      "Format(1, '0')",
      "Left('a', 1)",
      "Right('a', 1)",
      "Mid('a', 1)",
      "Mid('a', 1, 1)",
      "Len('a')",
      "UCase('a')",
      "LCase('a')",
      "Trim('a')",
      "LTrim('a')",
      "RTrim('a')",
      "InStr('a', 'a')",
      "InStr(1, 'a', 'a')",
      "InStr(1, 'a', 'a', 0)",
      "Space(1)",
      "String(2, 'a')",
      "Year(1)",
      "Month(1)",
      "Day(1)",
      "Hour(1)",
      "Minute(1)",
      "Second(1)",
      "DateValue(1)",
      "DateSerial(2020, 1, 1)",
      "Now()",
      "Date()",
      "IIf(1, 2, 3)",
      "Nz(1)",
      "Nz(1, 2)",
      "IsNull(1)",
      "CHR(65)",
      "CHR(64 + 1)",
      "Sum(1)",
      "Avg(1)",
      "Min(1)",
      "Max(1)",
      "Count(*)",
      "Count(1)",
      "First(1)",
      "Last(1)",
      "1 Mod 2",
      "1 \\ 2",
      "2 ^ 2",
      "1 & 2",
      "'a' LIKE 'a'",
  };
  for (const char* call : calls) {
    SCOPED_TRACE(call);
    EXPECT_NO_THROW(db.JetRows(std::string("SELECT ") + call));
  }
}

TEST(JetSqlCache, SameTextSameTranslationFromManyThreads) {
  std::vector<std::string> texts;
  for (int i = 0; i < 300; ++i)
    texts.push_back("SELECT * FROM t_inv WHERE id = \"item" + std::to_string(i) +
                    "\" AND pack_size = " + std::to_string(i % 7));
  std::vector<std::string> expected;
  for (const std::string& t : texts) expected.push_back(TranslateJetSql(t));
  EXPECT_EQ(expected[5], "SELECT * FROM t_inv WHERE id = 'item5' AND pack_size = 5");
  std::vector<std::thread> threads;
  std::vector<int> mismatches(8, 0);
  for (int k = 0; k < 8; ++k) {
    threads.emplace_back([&, k] {
      for (int round = 0; round < 3; ++round)
        for (size_t i = 0; i < texts.size(); ++i)
          if (TranslateJetSql(texts[(i * (k + 1)) % texts.size()]) != expected[(i * (k + 1)) % texts.size()])
            ++mismatches[k];
    });
  }
  for (std::thread& t : threads) t.join();
  for (int m : mismatches) EXPECT_EQ(m, 0);
  // More texts than the cache holds still translate the same.
  for (int i = 0; i < 5000; ++i) TranslateJetExpression("seq_no = " + std::to_string(i));
  EXPECT_EQ(TranslateJetExpression("seq_no = 1"), "seq_no = 1");
}

}  // namespace
}  // namespace zov::dao
