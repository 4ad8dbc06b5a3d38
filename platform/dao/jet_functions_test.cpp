// Tests of the Jet functions as SQLite runs them: each written in Jet's SQL,
// translated and evaluated, compared with the value Jet gives.
#include "platform/dao/jet_functions.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/dao/jet_format.h"
#include "platform/dao/jet_sql.h"
#include "platform/dao/jet_test_support.h"

namespace zov::dao {
namespace {

using testing::JetTestDb;

struct ValueCase {
  const char* jet;       // an expression
  const char* expected;  // its value as JetTestDb writes it
};

void ExpectValues(JetTestDb& db, const ValueCase* begin, const ValueCase* end) {
  for (const ValueCase* c = begin; c != end; ++c) {
    SCOPED_TRACE(c->jet);
    try {
      EXPECT_EQ(db.JetValue(std::string("SELECT ") + c->jet), c->expected);
    } catch (const std::exception& e) {
      ADD_FAILURE() << e.what();
    }
  }
}

TEST(JetFunctions, ConversionsAndNumbers) {
  const ValueCase cases[] = {
      {"Val('&H1F')", "31"},
      {"Val('&HFFFFFFFF')", "-1"},
      {"Val('1,234')", "1"},
      {"Val('  -12.5abc')", "-12.5"},
      {"Val('1e3')", "1000"},
      {"Val('')", "0"},
      {"Val(Null)", "NULL"},
      {"Val(7)", "7"},
      {"CStr(1.5)", "1.5"},
      {"CStr(2.0)", "2"},
      {"CStr(1E20)", "1E+20"},
      {"CStr(0.1 + 0.2)", "0.3"},
      {"CStr(-42)", "-42"},
      {"CLng(2.5)", "2"},
      {"CLng(3.5)", "4"},
      {"CLng('12')", "12"},
      {"CInt(-2.5)", "-2"},
      {"CDbl('1.5')", "1.5"},
      {"CDate('1/2/2020 10:20:30')", "43832.4309027778"},
      {"Round(1.005, 2)", "1"},
      {"Round(-0.5)", "0"},
      {"Round(1.5)", "2"},
      {"Round(12, 1)", "12"},
      {"Round('2.5')", "2"},
      {"Round(Null, 2)", "NULL"},
      {"Int(-1.5)", "-2"},
      {"Fix(-1.5)", "-1"},
      {"Int(7)", "7"},
      {"Abs(-3)", "3"},
      {"Sgn(-0.1)", "-1"},
      {"Nz(Null, 5)", "5"},
      {"IsNull(Null) & IsNull(0)", "-10"},
  };
  JetTestDb db;
  ExpectValues(db, std::begin(cases), std::end(cases));
}

TEST(JetFunctions, TextCountsCharacters) {
  const ValueCase cases[] = {
      {"Left('abcdef', 3)", "abc"},
      {"Left('ab', 5)", "ab"},
      {"Right('abcdef', 2)", "ef"},
      {"Mid('abcdef', 2, 3)", "bcd"},
      {"Mid('abcdef', 5)", "ef"},
      {"Mid('abc', 9)", ""},
      {"Len('h\xC3\xA9llo')", "5"},
      {"Len(12.5)", "4"},
      {"Len(Null)", "NULL"},
      {"Left('h\xC3\xA9llo', 2)", "h\xC3\xA9"},
      {"UCase('h\xC3\xA9llo')", "H\xC3\x89LLO"},
      {"LCase('\xC3\x80"
       "B')",
       "\xC3\xA0"
       "b"},
      {"Trim(' a ') & '|' & LTrim(' a ') & '|' & RTrim(' a ')", "a|a | a"},
      {"InStr('abcabc', 'C')", "3"},
      {"InStr(4, 'abcabc', 'c')", "6"},
      {"InStr(1, 'abc', 'C', 0)", "0"},
      {"InStr('abc', '')", "1"},
      {"InStr('abc', 'z')", "0"},
      {"InStr(Null, 'a')", "NULL"},
      {"Space(3) & '|'", "   |"},
      {"String(3, 'xy')", "xxx"},
      {"String(2, 65)", "AA"},
      {"CHR(128)", "\xE2\x82\xAC"},  // the euro sign of the ANSI code page
      {"'a' & Null & 'b'", "ab"},
      {"Null & Null", "NULL"},
  };
  JetTestDb db;
  ExpectValues(db, std::begin(cases), std::end(cases));
}

TEST(JetFunctions, DatesAreOleDateNumbers) {
  const ValueCase cases[] = {
      {"Year(#2/29/2020#) & '-' & Month(#2/29/2020#) & '-' & Day(#2/29/2020#)", "2020-2-29"},
      {"Hour(#1/1/2020 13:14:15#) & ':' & Minute(#1/1/2020 13:14:15#) & ':' & Second(#1/1/2020 13:14:15#)", "13:14:15"},
      {"Year('1/2/2020')", "2020"},
      {"Day(-1.25)", "29"},
      {"Hour(-1.25)", "6"},
      {"DateValue('1/2/2020 10:20:30')", "43832"},
      {"DateValue(-1.25)", "-1"},
      {"DateSerial(2020, 13, 1)", "44197"},
      {"DateSerial(2020, 3, 0)", "43890"},
      {"DateSerial(99, 1, 1)", "36161"},
      {"#12/30/1899#", "0"},
      {"#12/29/1899 6:00:00#", "-1.25"},
      {"#1/1/100#", "-657434"},
  };
  JetTestDb db;
  ExpectValues(db, std::begin(cases), std::end(cases));
}

TEST(JetFunctions, NowAndDateReadTheClock) {
  SetJetClock([] { return 43832.75; });
  JetTestDb db;
  EXPECT_EQ(db.JetValue("SELECT Now(), Date()"), "43832.75|43832");
  SetJetClock(nullptr);
  double now = std::stod(db.JetValue("SELECT Now()"));
  EXPECT_GT(now, 43832.0);  // after 2020
}

TEST(JetFunctions, FormatWritesNumbersAndDates) {
  const ValueCase cases[] = {
      {"Format(7, '0000')", "0007"},
      {"Format(0.5, '#.##')", ".5"},
      {"Format(5, '#.##')", "5."},
      {"Format(1234567.891, '#,##0.00')", "1,234,567.89"},
      {"Format(-3.5, '0.0')", "-3.5"},
      {"Format(-3.5, '0.0;(0.0)')", "(3.5)"},
      {"Format(0, '0.0;(0.0);\"zero\"')", "zero"},
      {"Format(0.256, '0.0%')", "25.6%"},
      {"Format(2.675, '0.00')", "2.68"},
      {"Format(0.125, '0.00')", "0.13"},
      {"Format(12345, '0.00E+00')", "1.23E+04"},
      {"Format('abc', '0000')", "abc"},
      {"Format('12', '0000')", "0012"},
      {"Format(1.5)", "1.5"},
      {"Format(Null, '0')", "NULL"},
      {"Format(1234.5, 'Currency')", "$1,234.50"},
      {"Format(-1234.5, 'Currency')", "($1,234.50)"},
      {"Format(0.5, 'Percent')", "50.00%"},
      {"Format(3, 'Fixed')", "3.00"},
      {"Format(1234.5, 'Standard')", "1,234.50"},
      {"Format(-1, 'Yes/No')", "Yes"},
      {"Format(#1/2/2020 13:05:09#, 'yyyy-mm-dd hh:nn:ss')", "2020-01-02 13:05:09"},
      {"Format(#1/2/2020 13:05:09#, 'm/d/yy h:mm AM/PM')", "1/2/20 1:05 PM"},
      {"Format(#1/2/2020#, 'dddd, mmmm d')", "Thursday, January 2"},
      {"Format(#1/2/2020#, 'ddd mmm')", "Thu Jan"},
      {"Format(#1/2/2020 13:05:09#, 'Short Date')", "1/2/2020"},
      {"Format(#1/2/2020 13:05:09#, 'General Date')", "1/2/2020 1:05:09 PM"},
      {"Format(0.5, 'hh:mm')", "12:00"},
      {"Format(#2/1/2020#, 'y q')", "32 1"},
      {"Format('1/2/2020', 'yyyy')", "2020"},
      {"Format(#1/2/2020#, '\"on\" mm\\/dd')", "on 01/02"},
  };
  JetTestDb db;
  ExpectValues(db, std::begin(cases), std::end(cases));
}

TEST(JetFunctions, FormatTakesTimeInProportionToItsFormatText) {
  // Runs of one letter are read in groups, not measured again at each
  // letter: long format texts come out at once, read as the short ones are.
  const double date = 43832.5;  // 1/2/2020 12:00:00
  struct Case {
    std::string format;
    size_t repeats;  // of `piece` in the result
    std::string piece;
  };
  const Case cases[] = {
      {std::string(60000, 'd'), 10000, "Thursday, January 2, 2020"},
      {std::string(40000, 'm'), 10000, "January"},
      {std::string(30000, 'q'), 30000, "1"},
      {std::string(20000, 'h'), 10000, "12"},
  };
  for (const Case& c : cases) {
    std::string out = jet::FormatJetValue(jet::FormatArg::Number(date), c.format);
    std::string expected;
    for (size_t i = 0; i < c.repeats; ++i) expected += c.piece;
    EXPECT_TRUE(out == expected) << c.format.substr(0, 8) << "...: " << out.substr(0, 60);
  }
  EXPECT_EQ(jet::FormatJetValue(jet::FormatArg::Number(date), "ddddddd"), "Thursday, January 2, 20202");
  EXPECT_EQ(jet::FormatJetValue(jet::FormatArg::Number(date), "d ttttttt"), "2 12:00:00 PMtt");
}

TEST(JetFunctions, LikeFollowsJetWildcards) {
  struct LikeCase {
    const char* value;
    const char* pattern;
    bool matches;
  };
  const LikeCase cases[] = {
      {"abc", "a*", true},
      {"ABC", "a?c", true},
      {"a1", "a#", true},
      {"ab", "a#", false},
      {"b", "[a-c]", true},
      {"B", "[a-c]", true},
      {"d", "[!a-c]", true},
      {"a", "[!a-c]", false},
      {"*", "[*]", true},
      {"a*b", "a[*]b", true},
      {"axb", "a[*]b", false},
      {"", "*", true},
      {"", "?", false},
      {"abc", "*c", true},
      {"abcbc", "*bc", true},
      {"ab", "a*b*", true},
      {"abd", "a*c*", false},
      {"x]", "x]", true},
      {"-", "[a-]", true},
      {"?", "[?]", true},
      {"x", "[?]", false},
      {"#", "[#]", true},
      {"abc", "abc", true},
      {"abc", "ab", false},
      {"\xC3\xA9t\xC3\xA9", "\xC3\x89T\xC3\x89", true},
      {"a%b", "a%b", true},
      {"a_b", "a_b", true},
      {"axb", "a_b", false},
  };
  JetTestDb db;
  for (const LikeCase& c : cases) {
    SCOPED_TRACE(std::string(c.value) + " LIKE " + c.pattern);
    std::string pattern = c.pattern;
    std::string jet = "SELECT 1 FROM (SELECT 0 AS z) WHERE '" + std::string(c.value) + "' LIKE '" + pattern + "'";
    EXPECT_EQ(db.JetRows(jet).size(), c.matches ? 1u : 0u);
  }
  EXPECT_EQ(db.JetValue("SELECT Null LIKE 'a'"), "NULL");
  EXPECT_EQ(db.JetValue("SELECT 123 LIKE '1*'"), "-1");
}

TEST(JetFunctions, FirstAndLastTakeTheGroupsFirstAndLastRows) {
  JetTestDb db;
  EXPECT_EQ(db.JetValue("SELECT First(v), Last(v) FROM (SELECT NULL AS v, 1 AS k UNION ALL SELECT 'b', 2 "
                        "UNION ALL SELECT 'c', 3 ORDER BY k)"),
            "NULL|c");
  EXPECT_EQ(db.JetValue("SELECT First(v), Last(v) FROM (SELECT 1 AS v) WHERE v = 0"), "NULL|NULL");
  // A statement given up halfway through its groups frees what they kept.
  db.Exec(
      "CREATE TABLE t (g INTEGER, v TEXT); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
      "WHERE i < 50) INSERT INTO t SELECT i % 5, 'value ' || i FROM n;");
  sqlite3_stmt* raw = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db.get(), TranslateJetSql("SELECT g, First(v), Last(v) FROM t GROUP BY g").c_str(), -1,
                               &raw, nullptr),
            SQLITE_OK);
  std::unique_ptr<sqlite3_stmt, testing::StatementFinalizer> st(raw);
  ASSERT_EQ(sqlite3_step(raw), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_type(raw, 1), SQLITE_TEXT);
  EXPECT_EQ(sqlite3_column_type(raw, 2), SQLITE_TEXT);
}

TEST(JetFunctions, BadArgumentsFailTheStatementWithJetsText) {
  struct ErrorCase {
    const char* jet;
    const char* text;
  };
  const ErrorCase cases[] = {
      {"SELECT CLng('abc')", "Data type mismatch"},
      {"SELECT CInt(40000)", "Overflow"},
      {"SELECT 5 \\ 0", "Division by zero"},
      {"SELECT 5 Mod 0", "Division by zero"},
      {"SELECT Mid('abc', 0)", "Invalid procedure call"},
      {"SELECT Round(1.5, -1)", "Invalid procedure call"},
      {"SELECT CHR(299 + 1)", "Invalid procedure call"},
      {"SELECT 'a' LIKE Trim('a[')", "Invalid pattern string"},
      {"SELECT Year('not a date')", "Data type mismatch"},
      {"SELECT DateSerial(10000, 1, 1)", "Invalid procedure call"},
      // Refused before the text is built.
      {"SELECT Len(Space(2147483647))", "string or blob too big"},
      {"SELECT Len(String(2147483647, CHR(128)))", "string or blob too big"},
  };
  JetTestDb db;
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.jet);
    try {
      db.JetRows(c.jet);
      ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.text), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace zov::dao
