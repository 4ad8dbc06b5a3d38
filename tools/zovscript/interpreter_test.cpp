// Scripts that need no objects, run in-process: expressions, conversions,
// control flow, Echo's text forms, runtime errors and On Error, Arg/ArgCount,
// arrays. Each table row is a script, what it prints and how it exits.
#include <gtest/gtest.h>

#include "tools/zovscript/script_test_support.h"

namespace zovscript::testing {
namespace {

void ExpectAll(const std::vector<ScriptCase>& cases, const std::vector<std::string>& args = {}) {
  for (const ScriptCase& c : cases) {
    SCOPED_TRACE(c.script);
    ScriptResult r = RunText(c.script, args);
    EXPECT_EQ(r.out, c.out) << r;
    EXPECT_EQ(r.code, c.code) << r;
    EXPECT_EQ(r.err, c.err) << r;
  }
}

TEST(Interpreter, ArithmeticAndPrecedence) {
  ExpectAll({
      {"Echo 1 + 2 * 3, (1 + 2) * 3", "7 9\n"},
      {"Echo 7 / 2, 7 \\ 2, 7 Mod 3, -7 Mod 3", "3.5 3 1 -1\n"},
      {"Echo 2 ^ 10, -2 ^ 2, 2 ^ -1", "1024 -4 0.5\n"},
      {"Echo 10 - 2 - 3, 2 * 3 Mod 4, 1 + 6 \\ 4", "5 2 2\n"},
      {"Echo 0.1 + 0.2, 1 / 3, 1e20, 2.5e-3", "0.3 0.333333333333333 1E+20 0.0025\n"},
      // Integers widen to Double instead of overflowing.
      {"Echo 2147483647 + 1, TypeName(2147483647 + 1), 65536 * 65536", "2147483648 Double 4294967296\n"},
      {"Echo 3000000000, TypeName(3000000000), TypeName(2147483647)", "3000000000 Double Long\n"},
      // Strings are numbers where a number is needed; "+" on two strings joins.
      {"Echo \"3\" + 4, \"3\" + \"4\", \"6\" * \"7\", \"a\" + Empty", "7 34 42 a\n"},
      {"Echo -x, x + 1, TypeName(-x)", "0 1 Integer\n"},
      {"Echo True + True, TypeName(True + 1)", "-2 Long\n"},
  });
}

TEST(Interpreter, ConcatenationAndNull) {
  ExpectAll({
      {"Echo \"a\" & 1 & Null & True & 2.5", "a1True2.5\n"},
      {"Echo Null + 1, Null * 2, -Null, Null = Null, Null & Null", "Null Null Null Null Null\n"},
      {"Echo IsNull(Null + 1), IsNull(Null & \"\"), Null & \"x\"", "True False x\n"},
      {"Echo 1 & 2 + 3", "15\n"},
  });
}

TEST(Interpreter, Comparisons) {
  ExpectAll({
      {"Echo 1 < 2, 2 <= 2, 3 > 4, 3 >= 4, 1 = 1.0, 1 <> 1", "True True False False True False\n"},
      // Strings compare by code unit: upper case sorts first.
      {"Echo \"a\" < \"b\", \"B\" < \"a\", \"abc\" = \"ABC\", \"ab\" < \"abc\"", "True True False True\n"},
      // A string against a number is read as a number when it is one.
      {"Echo 10 = \"10\", \"9\" < 10, \"abc\" = 1, \"abc\" > 1", "True True False True\n"},
      {"Echo Empty = 0, Empty = \"\", x = 0, True = -1", "True True True True\n"},
  });
}

TEST(Interpreter, LogicalOperatorsAreBitwiseOnIntegers) {
  ExpectAll({
      {"Echo 5 And 3, 5 Or 3, 5 Xor 3, Not 0, Not 5", "1 7 6 -1 -6\n"},
      {"Echo True And False, True Or False, True Xor True, Not True", "False True False False\n"},
      {"Echo Not 1 = 2, 1 = 1 And 2 = 2, 1 = 2 Or 3 = 3", "True True True\n"},
      // Null is unknown: False And Null is False, True Or Null is True.
      {"Echo False And Null, True Or Null, True And Null, Not Null", "False True Null Null\n"},
  });
}

TEST(Interpreter, Literals) {
  ExpectAll({
      {"Echo &HFF, &h10, &H7FFFFFFF, &HFFFFFFFF, &HFFFF&", "255 16 2147483647 -1 65535\n"},
      {"Echo \"say \"\"hi\"\"\", \"\"\"\"", "say \"hi\" \"\n"},
      {"Echo True, False, Empty, Null, .5", "True False  Null 0.5\n"},
      {"Echo TypeName(Nothing), IsObject(Nothing)", "Nothing True\n"},
  });
}

TEST(Interpreter, EchoFormats) {
  ExpectAll({
      {"Echo", "\n"},
      {"Echo Empty", "\n"},
      {"Echo Empty, 1, Empty", " 1 \n"},
      {"Echo 1.5, -0.25, 100000000000000000000", "1.5 -0.25 1E+20\n"},
      {"Echo CDate(\"1/2/2003\"), CDate(\"3/4/2005 13:05:06\"), CCur(1.5)", "1/2/2003 3/4/2005 1:05:06 PM 1.5\n"},
      {"Echo \"h\u00e9llo\", Len(\"h\u00e9llo\")", "h\u00e9llo 5\n"},
  });
}

TEST(Interpreter, BuiltinFunctions) {
  ExpectAll({
      {"Echo Hex(255), Hex(-1), Hex(CInt(-1)), Hex(0), Hex(Empty), Hex(Null)", "FF FFFFFFFF FFFF 0 0 Null\n"},
      {"Echo TypeName(1), TypeName(2.5), TypeName(\"x\"), TypeName(True), TypeName(Empty), TypeName(Null)",
       "Long Double String Boolean Empty Null\n"},
      {"Echo TypeName(CInt(1)), TypeName(CByte(1)), TypeName(CSng(1)), TypeName(CCur(1)), TypeName(CDate(1))",
       "Integer Byte Single Currency Date\n"},
      {"Echo CStr(12) & \"!\", CLng(\"42\") + 1, CDbl(\"2.5\") * 2, CBool(1), CBool(\"false\")", "12! 43 5 True False\n"},
      // Conversions to integers round half to even.
      {"Echo CLng(2.5), CLng(3.5), CInt(-2.5), CLng(\"7.5\")", "2 4 -2 8\n"},
      {"Echo Len(\"hello\"), Len(12345), Len(\"\"), Len(Null)", "5 5 0 Null\n"},
      {"Echo IsEmpty(x), IsEmpty(\"\"), IsNull(Null), IsNull(Empty), IsObject(1), IsNumeric(\"1.5\"), IsNumeric(\"a\")",
       "True False True False False True False\n"},
      {"Echo UCase(\"abC\"), LCase(\"AbC\"), Left(\"abcdef\", 2), Right(\"abcdef\", 2), Mid(\"abcdef\", 2, 3)",
       "ABC abc ab ef bcd\n"},
      {"Echo InStr(\"abcabc\", \"c\"), InStr(4, \"abcabc\", \"c\"), InStr(\"abc\", \"x\"), Trim(\"  a b  \") & \"|\"",
       "3 6 0 a b|\n"},
  });
}

TEST(Interpreter, NamesIgnoreCaseAndCommentsAreSkipped) {
  ExpectAll({
      {"DIM Total\ntotal = 3\nECHO TOTAL + Total", "6\n"},
      {"Echo 1 ' a comment\n' a whole line\nRem another\nrem\nEcho 2 : REM after a colon", "1\n2\n"},
      {"Echo 1 + _\n  2, _\n  3", "3 3\n"},
      {"x = 1 : y = 2 : Echo x + y", "3\n"},
      {"\n\n  Echo \"indented\"  \n\n", "indented\n"},
      {"Echo 1\r\nEcho 2\r\n", "1\n2\n"},
  });
}

TEST(Interpreter, IfStatements) {
  const char* chain =
      "For n = 1 To 4\n"
      "  If n = 1 Then\n"
      "    Echo \"one\"\n"
      "  ElseIf n = 2 Then\n"
      "    Echo \"two\"\n"
      "  ElseIf n = 3 Then Echo \"three\"\n"
      "  Else\n"
      "    Echo \"many\"\n"
      "  End If\n"
      "Next";
  ExpectAll({
      {chain, "one\ntwo\nthree\nmany\n"},
      {"If 1 < 2 Then Echo \"yes\" Else Echo \"no\"", "yes\n"},
      {"If 1 > 2 Then Echo \"yes\" Else Echo \"no\" : Echo \"again\"", "no\nagain\n"},
      {"If 1 > 2 Then Echo \"a\" : Echo \"b\"\nEcho \"c\"", "c\n"},
      {"If 1 Then If 0 Then Echo \"a\" Else Echo \"b\"", "b\n"},
      // Conditions: Empty and Null are false, numbers when not zero, text "True"/"False".
      {"If Empty Then Echo 1\nIf Null Then Echo 2\nIf 0.5 Then Echo 3\nIf \"true\" Then Echo 4\nIf \"0\" Then Echo 5",
       "3\n4\n"},
  });
}

TEST(Interpreter, Loops) {
  ExpectAll({
      {"For i = 1 To 10 Step 4 : Echo i : Next\nEcho \"after\", i", "1\n5\n9\nafter 13\n"},
      {"For i = 3 To 1 Step -1\nEcho i\nNext i", "3\n2\n1\n"},
      {"For i = 5 To 1\nEcho i\nNext\nEcho i", "5\n"},
      {"For i = 0 To 1 Step 0.5 : Echo i : Next", "0\n0.5\n1\n"},
      {"For i = 1 To 3\n  For j = 1 To 3\n    If j > i Then Exit For\n    Echo i & j\n  Next\nNext",
       "11\n21\n22\n31\n32\n33\n"},
      // The body may change the counter; the limit is read once.
      {"n = 3\nFor i = 1 To n\n  n = 10\n  i = i + 1\n  Echo i\nNext", "2\n4\n"},
      {"i = 0\nDo While i < 3\n  i = i + 1\nLoop\nEcho i", "3\n"},
      {"i = 0\nDo Until i >= 3\n  i = i + 1\nLoop\nEcho i", "3\n"},
      {"i = 10\nDo\n  i = i + 1\nLoop While i < 3\nEcho i", "11\n"},
      {"i = 0\nDo\n  i = i + 1\n  If i = 4 Then Exit Do\nLoop\nEcho i", "4\n"},
      {"i = 0\nWhile i < 2\n  i = i + 1\n  Echo i\nWend", "1\n2\n"},
      // Exit Do inside a For inside a Do leaves both.
      {"Do\n  For i = 1 To 5\n    If i = 2 Then Exit Do\n  Next\nLoop\nEcho i", "2\n"},
  });
}

TEST(Interpreter, Arrays) {
  ExpectAll({
      {"a = Array(1, \"two\", 3.5)\nEcho UBound(a), LBound(a), a(1), TypeName(a), IsArray(a)", "2 0 two Variant() True\n"},
      {"Dim b(2)\nb(0) = \"x\"\nb(2) = b(0) & \"y\"\nEcho b(0), IsEmpty(b(1)), b(2), UBound(b)", "x True xy 2\n"},
      {"Dim e()\nEcho IsArray(e), UBound(e), UBound(Array())", "True -1 -1\n"},
      // Assignment copies an array.
      {"a = Array(1, 2)\nb = a\nb(0) = 9\nEcho a(0), b(0)", "1 9\n"},
      {"a = Array(1)\nEcho a(1)", "", 1, "t.vbs(2): zovscript: Subscript out of range (0x800A0009)\n"},
      {"Echo UBound(5)", "", 1, "t.vbs(1): zovscript: Type mismatch (0x80020005)\n"},
  });
}

TEST(Interpreter, ScriptArguments) {
  ExpectAll(
      {
          {"Echo ArgCount, Arg(0), Arg(1) + 1, TypeName(Arg(1))", "2 first 3 String\n"},
          {"Echo Arg(2)", "", 1, "t.vbs(1): zovscript: Subscript out of range (0x800A0009)\n"},
          {"Echo Arg(-1)", "", 1, "t.vbs(1): zovscript: Subscript out of range (0x800A0009)\n"},
      },
      {"first", "2"});
  ExpectAll({{"Echo ArgCount", "0\n"}});
}

TEST(Interpreter, RuntimeErrorsStopTheScript) {
  ExpectAll({
      {"Echo 1\nEcho 1 / 0\nEcho 2", "1\n", 1, "t.vbs(2): zovscript: Division by zero (0x800A000B)\n"},
      {"x = 0\n\nEcho 5 Mod x", "", 1, "t.vbs(3): zovscript: Division by zero (0x800A000B)\n"},
      {"Echo \"a\" - 1", "", 1, "t.vbs(1): zovscript: Type mismatch (0x80020005)\n"},
      {"x.Prop = 1", "", 1, "t.vbs(1): zovscript: Object required (0x800A01A8)\n"},
      {"x = 5\nEcho x.Prop", "", 1, "t.vbs(2): zovscript: Object required (0x800A01A8)\n"},
      {"Set x = 5", "", 1, "t.vbs(1): zovscript: Object required (0x800A01A8)\n"},
      {"x = Nothing", "", 1, "t.vbs(1): zovscript: Object variable not set (0x800A005B)\n"},
      {"Echo Foo(1)", "", 1, "t.vbs(1): zovscript: Type mismatch: 'Foo' (0x80020005)\n"},
      {"Foo 1", "", 1, "t.vbs(1): zovscript: Type mismatch: 'Foo' (0x80020005)\n"},
      {"Echo Len(1, 2)", "", 1,
       "t.vbs(1): zovscript: Wrong number of arguments or invalid property assignment (0x800A01C2)\n"},
      {"Echo CLng(\"x\")", "", 1, "t.vbs(1): zovscript: Type mismatch (0x80020005)\n"},
      {"Echo CLng(3000000000)", "", 1, "t.vbs(1): zovscript: Overflow (0x800A0006)\n"},
      {"Echo CStr(Null)", "", 1, "t.vbs(1): zovscript: Invalid use of Null (0x800A005E)\n"},
      {"For i = 1 To \"x\"\nNext", "", 1, "t.vbs(1): zovscript: Type mismatch (0x80020005)\n"},
      // The line is the statement's first line, also inside blocks.
      {"For i = 1 To 2\n  If i = 2 Then\n    Echo 1 / 0\n  End If\nNext", "", 1,
       "t.vbs(3): zovscript: Division by zero (0x800A000B)\n"},
      {"Echo 1 + _\n  (2 / 0)", "", 1, "t.vbs(1): zovscript: Division by zero (0x800A000B)\n"},
  });
}

TEST(Interpreter, OptionExplicit) {
  ExpectAll({
      {"Option Explicit\nDim a\na = 1\nb = 2", "", 1, "t.vbs(4): zovscript: Variable is undefined: 'b' (0x800A01F4)\n"},
      {"Option Explicit\nEcho c", "", 1, "t.vbs(2): zovscript: Variable is undefined: 'c' (0x800A01F4)\n"},
      {"Option Explicit\nDim i\nFor i = 1 To 2 : Next\nEcho i, ArgCount", "3 0\n"},
  });
}

TEST(Interpreter, OnErrorResumeNext) {
  ExpectAll({
      {"On Error Resume Next\nx = 1 / 0\nEcho Err.Number, Err.Description, Err.Source\nErr.Clear\nEcho Err.Number, "
       "Err.Description & \"|\"",
       "-2146828277 Division by zero zovscript\n0 |\n"},
      // The failing statement is skipped; the next one runs.
      {"On Error Resume Next\nx = 1\nx = \"a\" - 1\nEcho x, Err.Number = &H80020005", "1 True\n"},
      {"On Error Resume Next\nFor i = 1 To 3\n  Echo 6 / (2 - i)\nNext\nEcho Hex(Err)", "6\n-6\n800A000B\n"},
      // An error in a condition skips the whole statement.
      {"On Error Resume Next\nIf 1 / 0 Then\n  Echo \"then\"\nElse\n  Echo \"else\"\nEnd If\nEcho \"after\"",
       "after\n"},
      // Err keeps the last error until cleared or until On Error runs again.
      {"On Error Resume Next\nx = 1 / 0\nx = 1\nEcho Err.Number <> 0\nOn Error Resume Next\nEcho Err.Number",
       "True\n0\n"},
      {"On Error Resume Next\nx = 1 / 0\nOn Error GoTo 0\nEcho Err.Number\nEcho 1 / 0\nEcho \"not reached\"", "0\n", 1,
       "t.vbs(5): zovscript: Division by zero (0x800A000B)\n"},
  });
}

TEST(Interpreter, ErrRaise) {
  ExpectAll({
      {"Err.Raise &H80040001, \"Mine\", \"Broken\"", "", 1, "t.vbs(1): Mine: Broken (0x80040001)\n"},
      {"Err.Raise 11", "", 1, "t.vbs(1): zovscript: Division by zero (0x0000000B)\n"},
      {"On Error Resume Next\nErr.Raise 1000, , \"custom\"\nEcho Err.Number, Err.Source, Err.Description",
       "1000 zovscript custom\n"},
      {"On Error Resume Next\nErr.Number = 7\nErr.Description = \"set\"\nEcho Err.Number, Err.Description, Err",
       "7 set 7\n"},
      {"Echo Err.Nope", "", 1, "t.vbs(1): zovscript: Object doesn't support this property or method (0x80020003)\n"},
  });
}

}  // namespace
}  // namespace zovscript::testing
