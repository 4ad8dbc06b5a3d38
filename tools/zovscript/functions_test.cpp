// The built-in functions against what VBScript gives for the same calls:
// text, numbers, dates (with "now" fixed), formats and the vb... constants.
// Each row is a script and what it prints, or the error it stops with.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tools/zovscript/script_test_support.h"

namespace zovscript::testing {
namespace {

// 1/2/2003 4:05:06 PM, a Thursday.
constexpr DATE kFixedNow = 37623.0 + (16 * 3600 + 5 * 60 + 6) / 86400.0;

void ExpectAtFixedNow(const std::vector<ScriptCase>& cases) {
  RunOptions options;
  options.now = [] { return kFixedNow; };
  for (const ScriptCase& c : cases) {
    SCOPED_TRACE(c.script);
    ScriptResult r = RunText(c.script, {}, options);
    EXPECT_EQ(r.out, c.out) << r;
    EXPECT_EQ(r.code, c.code) << r;
    EXPECT_EQ(r.err, c.err) << r;
  }
}

constexpr const char* kInvalidCall = "t.vbs(1): zovscript: Invalid procedure call or argument (0x800A0005)\n";

TEST(Functions, ReplaceSplitJoin) {
  ExpectAtFixedNow({
      {"Echo Replace(\"a-b-c\", \"-\", \"+\"), Replace(\"a-b-c\", \"-\", \"+\", 1, 1)", "a+b+c a+b-c\n"},
      // The result starts at `start`: what comes before it is dropped.
      {"Echo Replace(\"abcabc\", \"b\", \"X\", 3)", "caXc\n"},
      {"Echo Replace(\"ABab\", \"a\", \"x\", 1, -1, vbTextCompare), Replace(\"ABab\", \"a\", \"x\")", "xBxb ABxb\n"},
      {"Echo Replace(\"abc\", \"\", \"x\"), Replace(\"abc\", \"b\", \"\"), Replace(\"abc\", \"b\", \"x\", 1, 0)",
       "abc ac abc\n"},
      {"Echo \"[\" & Replace(\"abc\", \"a\", \"x\", 4) & \"]\"", "[]\n"},
      {"Echo Replace(Null, \"a\", \"b\")", "", 1, "t.vbs(1): zovscript: Invalid use of Null (0x800A005E)\n"},
      {"Echo Replace(\"abc\", \"a\", \"b\", 0)", "", 1, kInvalidCall},
      {"a = Split(\"a,b,,c\", \",\")\nEcho UBound(a), Join(a, \"|\"), TypeName(a), TypeName(a(0))",
       "3 a|b||c Variant() String\n"},
      {"Echo UBound(Split(\"\")), UBound(Split(\"a b c\")), Join(Split(\"a,b,c\", \",\", 2), \"|\")", "-1 2 a|b,c\n"},
      {"Echo Join(Split(\"aXbxc\", \"x\", -1, vbTextCompare), \"|\"), Join(Split(\"aXbxc\", \"x\"), \"|\")",
       "a|b|c aXb|c\n"},
      {"Echo UBound(Split(\"abc\", \"\")), UBound(Split(\"abc\", \",\", 0))", "0 -1\n"},
      {"Echo Join(Array(1, 2, 3)), Join(Array(\"a\", \"b\"), \"\"), \"[\" & Join(Array(), \",\") & \"]\"",
       "1 2 3 ab []\n"},
      {"Echo Join(\"abc\")", "", 1, "t.vbs(1): zovscript: Type mismatch (0x80020005)\n"},
  });
}

TEST(Functions, TrimSpaceStringStrComp) {
  ExpectAtFixedNow({
      {"Echo LTrim(\"  a  \") & \"|\", RTrim(\"  a  \") & \"|\", Trim(\"  a  \") & \"|\", IsNull(LTrim(Null))",
       "a  |   a| a| True\n"},
      {"Echo Space(3) & \"|\", Len(Space(0)), String(3, \"ab\"), String(2, 65), Len(String(0, \"x\"))",
       "   | 0 aaa AA 0\n"},
      {"Echo Space(-1)", "", 1, kInvalidCall},
      {"Echo StrComp(\"a\", \"b\"), StrComp(\"b\", \"a\"), StrComp(\"a\", \"a\"), StrComp(\"A\", \"a\")", "-1 1 0 -1\n"},
      {"Echo StrComp(\"A\", \"a\", vbTextCompare), StrComp(\"ab\", \"a\"), StrComp(Null, \"a\"), "
       "TypeName(StrComp(\"a\", \"b\"))",
       "0 1 Null Integer\n"},
  });
}

TEST(Functions, SearchingAndCharacters) {
  ExpectAtFixedNow({
      {"Echo InStrRev(\"abcabc\", \"b\"), InStrRev(\"abcabc\", \"b\", 4), InStrRev(\"abc\", \"x\"), InStrRev(\"abc\", \"\")",
       "5 2 0 3\n"},
      {"Echo InStrRev(\"abcABC\", \"b\", -1, vbTextCompare), InStrRev(\"abc\", \"c\", 2), InStrRev(\"abc\", \"a\", 9)",
       "5 0 0\n"},
      {"Echo InStr(1, \"ABC\", \"b\", vbTextCompare), InStr(1, \"ABC\", \"b\"), InStr(\"abc\", \"\")", "2 0 1\n"},
      {"Echo Chr(65), Chr(128), AscW(Chr(150)), ChrW(8364), ChrW(-1) = ChrW(65535)", "A \u20ac 8211 \u20ac True\n"},
      {"Echo Asc(\"A\"), Asc(\"\u20ac\"), Asc(\"\u0100\"), AscW(\"\u20ac\"), AscW(ChrW(&HFFFF)), TypeName(Asc(\"A\"))",
       "65 128 63 8364 -1 Integer\n"},
      {"Echo Chr(256)", "", 1, kInvalidCall},
      {"Echo Asc(\"\")", "", 1, kInvalidCall},
      {"Echo ChrW(65536)", "", 1, kInvalidCall},
  });
}

TEST(Functions, Numbers) {
  ExpectAtFixedNow({
      {"Echo Abs(-5), Abs(-2.5), Abs(3), Abs(Null), Abs(Empty), TypeName(Abs(CInt(-3))), TypeName(Abs(\"-1\"))",
       "5 2.5 3 Null 0 Integer Double\n"},
      {"Echo Abs(CInt(-32768)), TypeName(Abs(CInt(-32768)))", "32768 Long\n"},
      {"Echo Int(2.7), Int(-2.7), Fix(2.7), Fix(-2.7), Int(5), TypeName(Int(2.7)), Int(Null)", "2 -3 2 -2 5 Double Null\n"},
      {"Echo Int(CCur(-2.5)), Fix(CCur(-2.5)), TypeName(Int(CCur(1.5)))", "-3 -2 Currency\n"},
      // Half to even.
      {"Echo Round(2.5), Round(3.5), Round(-2.5), Round(0.5), Round(1.5), Round(12.345)", "2 4 -2 0 2 12\n"},
      {"Echo Round(0.125, 2), Round(0.375, 2), Round(2.4999, 2), Round(-0.4), Round(7, 2)", "0.12 0.38 2.5 0 7\n"},
      {"Echo Round(CCur(2.125), 2), TypeName(Round(CCur(2.5))), Round(CCur(3.5)), TypeName(Round(2.5))",
       "2.12 Currency 4 Double\n"},
      {"Echo Round(1.5, -1)", "", 1, kInvalidCall},
      {"Echo Sgn(-3), Sgn(0), Sgn(2.5), TypeName(Sgn(5)), Sgn(Null)", "-1 0 1 Integer Null\n"},
      {"Echo Sqr(16), Sqr(2), TypeName(Sqr(4))", "4 1.4142135623731 Double\n"},
      {"Echo Sqr(-1)", "", 1, kInvalidCall},
      {"Echo Abs(\"x\")", "", 1, "t.vbs(1): zovscript: Type mismatch (0x80020005)\n"},
  });
}

TEST(Functions, FormatNumberAndCurrency) {
  ExpectAtFixedNow({
      // Half away from zero, unlike Round.
      {"Echo FormatNumber(1234.5), FormatNumber(-1234.567, 1), FormatNumber(2.5, 0), FormatNumber(0.125)",
       "1,234.50 -1,234.6 3 0.13\n"},
      {"Echo FormatNumber(0.25, 2, 0), FormatNumber(-5, 2, , -1), FormatNumber(1234567, 0, , , 0), FormatNumber(0)",
       ".25 (5.00) 1234567 0.00\n"},
      {"Echo FormatNumber(1E+20, 0), FormatNumber(\"12.3\", 3), FormatNumber(-0.5, 0)",
       "100,000,000,000,000,000,000 12.300 -1\n"},
      {"Echo FormatCurrency(1234.5), FormatCurrency(-3), FormatCurrency(-3, 2, , 0), FormatCurrency(0.5, 0)",
       "$1,234.50 ($3.00) -$3.00 $1\n"},
      {"Echo FormatNumber(\"x\")", "", 1, "t.vbs(1): zovscript: Type mismatch (0x80020005)\n"},
      {"Echo FormatNumber(1, 2, 5)", "", 1, kInvalidCall},
  });
}

TEST(Functions, DatesAndTheirParts) {
  ExpectAtFixedNow({
      {"Echo Now, Date, Time, TypeName(Now), TypeName(Date)", "1/2/2003 4:05:06 PM 1/2/2003 4:05:06 PM Date Date\n"},
      {"d = CDate(\"1/2/2003 4:05:06 PM\")\nEcho Year(d), Month(d), Day(d), Hour(d), Minute(d), Second(d), "
       "TypeName(Year(d))",
       "2003 1 2 16 5 6 Integer\n"},
      {"Echo Year(\"12/31/1999\"), Month(Null), Day(36526), Hour(0.75)", "1999 Null 1 18\n"},
      {"Echo Weekday(Now), Weekday(Now, vbMonday), Weekday(DateSerial(2003, 1, 5)), Weekday(\"1/4/2003\")",
       "5 4 1 7\n"},
      {"Echo DateSerial(2003, 1, 2), DateSerial(2003, 13, 1), DateSerial(2003, 3, 0), DateSerial(2004, 2, 30)",
       "1/2/2003 1/1/2004 2/28/2003 3/1/2004\n"},
      {"Echo DateSerial(99, 1, 1), DateSerial(2003, 0, 1), DateSerial(2003, 1, -1), TypeName(DateSerial(2003, 1, 1))",
       "1/1/1999 12/1/2002 12/30/2002 Date\n"},
      {"Echo DateValue(\"1/2/2003 4:05:06 PM\"), DateValue(Now) = Date, IsNull(DateValue(Null))", "1/2/2003 True True\n"},
      {"Echo IsDate(\"1/2/2003\"), IsDate(\"hello\"), IsDate(Now), IsDate(5), IsDate(Null)",
       "True False True False False\n"},
      {"Echo Year(\"hello\")", "", 1, "t.vbs(1): zovscript: Type mismatch (0x80020005)\n"},
      {"Echo DateSerial(10000, 1, 1)", "", 1, kInvalidCall},
  });
}

TEST(Functions, DateArithmetic) {
  ExpectAtFixedNow({
      // A month later keeps the day, or the month's last.
      {"Echo DateAdd(\"m\", 1, \"1/31/2003\"), DateAdd(\"q\", 1, \"1/31/2003\"), DateAdd(\"yyyy\", 1, \"2/29/2004\")",
       "2/28/2003 4/30/2003 2/28/2005\n"},
      {"Echo DateAdd(\"d\", -1, \"3/1/2004\"), DateAdd(\"ww\", 2, \"1/1/2003\"), DateAdd(\"h\", 25, \"1/1/2003\")",
       "2/29/2004 1/15/2003 1/2/2003 1:00:00 AM\n"},
      {"Echo DateAdd(\"n\", 90, Now), DateAdd(\"s\", -6, Now), DateAdd(\"M\", -13, Now), DateAdd(\"y\", 1, Now)",
       "1/2/2003 5:35:06 PM 1/2/2003 4:05:00 PM 12/2/2001 4:05:06 PM 1/3/2003 4:05:06 PM\n"},
      {"Echo DateDiff(\"d\", \"1/1/2003\", \"3/1/2003\"), DateDiff(\"d\", \"3/1/2003\", \"1/1/2003\"), "
       "DateDiff(\"m\", \"1/31/2003\", \"2/1/2003\"), DateDiff(\"yyyy\", \"12/31/2002\", \"1/1/2003\")",
       "59 -59 1 1\n"},
      {"Echo DateDiff(\"h\", \"1/1/2003 1:59\", \"1/1/2003 2:00\"), DateDiff(\"n\", \"1/1/2003 1:00\", \"1/1/2003 2:30\"), "
       "DateDiff(\"s\", \"1/1/2003\", \"1/1/2003 0:01\"), DateDiff(\"q\", \"3/31/2003\", \"4/1/2003\")",
       "1 90 60 1\n"},
      // "w" counts whole weeks, "ww" the Sundays after the first date.
      {"Echo DateDiff(\"w\", \"1/1/2003\", \"1/31/2003\"), DateDiff(\"ww\", \"1/1/2003\", \"1/31/2003\"), "
       "DateDiff(\"ww\", \"1/4/2003\", \"1/5/2003\"), DateDiff(\"ww\", \"1/5/2003\", \"1/11/2003\")",
       "4 4 1 0\n"},
      {"Echo DateDiff(\"ww\", \"1/5/2003\", \"1/6/2003\", vbMonday), TypeName(DateDiff(\"d\", Now, Now)), "
       "DateDiff(\"d\", Null, Now)",
       "1 Long Null\n"},
      {"Echo DateAdd(\"x\", 1, Now)", "", 1, kInvalidCall},
      {"Echo DateAdd(\"yyyy\", 8000, Now)", "", 1, kInvalidCall},
  });
}

TEST(Functions, FormatDateTime) {
  ExpectAtFixedNow({
      {"Echo FormatDateTime(Now), FormatDateTime(Now, vbLongDate)", "1/2/2003 4:05:06 PM Thursday, January 2, 2003\n"},
      {"Echo FormatDateTime(Now, vbShortDate), FormatDateTime(Now, vbLongTime), FormatDateTime(Now, vbShortTime)",
       "1/2/2003 4:05:06 PM 16:05\n"},
      {"Echo FormatDateTime(\"3/4/2005\", 0), FormatDateTime(\"9:07\", 4), FormatDateTime(0.5, vbLongTime)",
       "3/4/2005 09:07 12:00:00 PM\n"},
      {"Echo FormatDateTime(Now, 5)", "", 1, kInvalidCall},
  });
}

TEST(Functions, Constants) {
  ExpectAtFixedNow({
      {"Echo Len(vbCrLf), AscW(vbCr), AscW(vbLf), AscW(vbTab), vbNewLine = vbCrLf, Len(vbNullString)",
       "2 13 10 9 True 0\n"},
      {"Echo vbSunday, vbSaturday, vbBinaryCompare, vbTextCompare, vbGeneralDate, vbShortTime, vbUseDefault",
       "1 7 0 1 0 4 -2\n"},
  });
}

// Without a clock of the test's own, Now reads ZOVSCRIPT_NOW when it is set,
// else the machine's clock.
TEST(Functions, NowFromTheEnvironment) {
  setenv("ZOVSCRIPT_NOW", "7/4/2010 9:30:00 AM", 1);
  ScriptResult r = RunText("Echo Now, Date, Time");
  EXPECT_EQ(r.out, "7/4/2010 9:30:00 AM 7/4/2010 9:30:00 AM\n") << r;
  setenv("ZOVSCRIPT_NOW", "not a date", 1);
  r = RunText("Echo 1\nEcho Now");
  EXPECT_EQ(r.err, "t.vbs(2): zovscript: ZOVSCRIPT_NOW is not a date: not a date (0x800A0005)\n") << r;
  unsetenv("ZOVSCRIPT_NOW");
  r = RunText("Echo Year(Now) >= 2024, Now - Date < 1, Time < 1");
  EXPECT_EQ(r.out, "True True True\n") << r;
}

}  // namespace
}  // namespace zovscript::testing
