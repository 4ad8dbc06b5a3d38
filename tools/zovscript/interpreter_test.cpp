// Scripts that need no objects, run in-process: expressions, conversions,
// control flow, procedures, Echo's text forms, runtime errors and On Error,
// Arg/ArgCount, arrays. Each table row is a script, what it prints and how it
// exits, as VBScript prints and exits.
#include <gtest/gtest.h>

#include "tools/zovscript/builtins.h"
#include "tools/zovscript/fast_paths.h"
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

// A For loop steps a counter that is a plain integer as the operators
// would: the same values and types (a sum that outgrows its type widens),
// and a body that stores something else in the counter is followed. Each
// script runs with the fast paths on and off.
TEST(Interpreter, ForCountersTakeTheTypesOfTheOperators) {
  const std::vector<ScriptCase> cases = {
      {"For i = 1 To 2 : Echo TypeName(i), i : Next\nEcho TypeName(i), i", "Long 1\nLong 2\nLong 3\n"},
      {"For i = CByte(254) To CByte(255) Step CByte(1) : Echo TypeName(i) : Next\nEcho TypeName(i), i",
       "Byte\nByte\nInteger 256\n"},
      {"For i = CByte(1) To 2 : Echo TypeName(i) : Next", "Byte\nLong\n"},
      {"For i = CInt(32766) To 32767 Step CInt(1) : Next\nEcho TypeName(i), i", "Long 32768\n"},
      {"For i = 2147483646 To 2147483647 : Next\nEcho TypeName(i), i", "Double 2147483648\n"},
      {"For i = CInt(2) To CInt(-2) Step CInt(-2) : Echo TypeName(i), i : Next",
       "Integer 2\nInteger 0\nInteger -2\n"},
      {"For i = 1 To 5\n  Echo i\n  If i = 2 Then i = \"3\"\nNext\nEcho TypeName(i)", "1\n2\n4\n5\nDouble\n"},
      {"For i = 1 To 3\n  Echo i\n  i = i + 0.5\nNext", "1\n2.5\n"},
      {"For i = 1 To 3 Step 1.5 : Echo TypeName(i), i : Next", "Long 1\nDouble 2.5\n"},
      {"For i = 0 To 3\n  i = Empty\n  n = n + 1\n  If n = 3 Then Exit For\nNext\nEcho TypeName(i), i, n",
       "Empty  3\n"},
  };
  for (bool fast : {true, false}) {
    SCOPED_TRACE(fast ? "fast paths" : "general paths");
    SetFastPaths(fast);
    ExpectAll(cases);
  }
  SetFastPaths(true);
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
          // A missing argument is named by its place, counting from 1.
          {"Echo Arg(2)", "", 1, "t.vbs(1): zovscript: Script expects an argument 3 (0x800A0009)\n"},
          {"Echo Arg(-1)", "", 1, "t.vbs(1): zovscript: Subscript out of range (0x800A0009)\n"},
      },
      {"first", "2"});
  ExpectAll({
      {"Echo ArgCount", "0\n"},
      {"x = 1\nsetup = Arg(0)", "", 1, "t.vbs(2): zovscript: Script expects an argument 1 (0x800A0009)\n"},
  });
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
      // An unknown function is named as such, wherever it is called.
      {"Echo Foo(1)", "", 1, "t.vbs(1): zovscript: Undefined function 'Foo' (0x800A0023)\n"},
      {"Foo 1", "", 1, "t.vbs(1): zovscript: Undefined function 'Foo' (0x800A0023)\n"},
      {"x = 1\nx = Replace2(\"a\", \"b\", \"c\")", "", 1,
       "t.vbs(2): zovscript: Undefined function 'Replace2' (0x800A0023)\n"},
      {"Call Nope()", "", 1, "t.vbs(1): zovscript: Undefined function 'Nope' (0x800A0023)\n"},
      {"Option Explicit\nEcho Nope(1)", "", 1, "t.vbs(2): zovscript: Undefined function 'Nope' (0x800A0023)\n"},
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
      // A failing If condition goes on with the statement after it: the
      // first one of the Then branch.
      {"On Error Resume Next\nIf 1 / 0 Then\n  Echo \"then\"\nElse\n  Echo \"else\"\nEnd If\nEcho \"after\"",
       "then\nafter\n"},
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

TEST(Interpreter, SubsAndFunctions) {
  ExpectAll({
      {"Sub Greet(name)\n  Echo \"Hello, \" & name\nEnd Sub\nGreet \"Ann\"\nCall Greet(\"Bob\")\nGreet(\"Cy\")",
       "Hello, Ann\nHello, Bob\nHello, Cy\n"},
      // Procedures are known before the line that defines them.
      {"Echo Twice(21), Twice(\"2\")\nFunction Twice(n)\n  Twice = n * 2\nEnd Function", "42 4\n"},
      // A function's name is its result; with parentheses it calls itself.
      {"Function Fact(n)\n  If n <= 1 Then\n    Fact = 1\n  Else\n    Fact = n * Fact(n - 1)\n  End If\nEnd Function\n"
       "Echo Fact(10)",
       "3628800\n"},
      {"Function Count()\n  Count = 1\n  Count = Count + 1\nEnd Function\nEcho Count, Count()", "2 2\n"},
      {"Function Nothing1\nEnd Function\nEcho IsEmpty(Nothing1)", "True\n"},
      {"Sub Quiet\nEnd Sub\nx = Quiet\nEcho IsEmpty(x)", "True\n"},
      // ByRef (the default) shares a variable; ByVal, an expression or
      // parentheses around the argument pass a copy.
      {"Sub Bump(ByRef a, ByVal b)\n  a = a + 1\n  b = b + 1\nEnd Sub\nx = 1 : y = 1\nBump x, y\nEcho x, y", "2 1\n"},
      {"Sub Inc(n)\n  n = n + 1\nEnd Sub\nx = 1\nInc x\nInc (x)\nInc x + 0\nCall Inc(x)\nEcho x", "3\n"},
      {"Sub Inc(n)\n  n = n + 1\nEnd Sub\nSub Twice(m)\n  Inc m\n  Inc m\nEnd Sub\nx = 5\nTwice x\nEcho x", "7\n"},
      {"Sub Fill(a)\n  a(0) = \"filled\"\nEnd Sub\nDim v(1)\nFill v\nEcho v(0)", "filled\n"},
      {"Sub Fill(ByVal a)\n  a(0) = \"filled\"\nEnd Sub\nDim v(1)\nv(0) = \"kept\"\nFill v\nEcho v(0)", "kept\n"},
      // A variable passed ByRef that did not exist yet is made by the call.
      {"Sub SetIt(v)\n  v = 9\nEnd Sub\nSetIt fresh\nEcho fresh", "9\n"},
      // Dim in a procedure and names it assigns without Dim are its own;
      // names it only reads are the script's.
      {"x = \"global\"\nSub Show\n  Dim x\n  x = \"local\"\n  y = \"implicit\"\n  Echo x, z\nEnd Sub\nz = \"seen\"\n"
       "Show\nEcho x, IsEmpty(y)",
       "local seen\nglobal True\n"},
      {"total = 0\nSub Add(n)\n  total = total + n\nEnd Sub\nAdd 2 : Add 3\nEcho total", "5\n"},
      {"Function Sign(n)\n  Sign = \"zero\"\n  If n = 0 Then Exit Function\n  Sign = \"other\"\nEnd Function\n"
       "Echo Sign(0), Sign(5)",
       "zero other\n"},
      {"Sub Loops\n  For i = 1 To 10\n    If i = 3 Then Exit Sub\n    Echo i\n  Next\n  Echo \"not reached\"\nEnd Sub\n"
       "Loops\nEcho \"back\"",
       "1\n2\nback\n"},
      {"sub MIXED(A)\n  echo a\nEND SUB\nMixed 1\ncall mixed(2)", "1\n2\n"},
  });
}

// "s = s & ..." and chains of "&": strings are values, every operand is read
// in order and converted as "&" converts it, and a failing operand leaves the
// variable as it was.
TEST(Interpreter, AppendingToAVariable) {
  const std::vector<ScriptCase> cases = {
      // A copy taken before or between appends keeps its text.
      {"s = \"ab\"\nt = s\ns = s & \"c\"\nu = s\ns = s & \"d\" & \"e\"\nEcho s, t, u", "abcde ab abc\n"},
      {"For i = 1 To 12\n  s = s & i Mod 10\n  If i = 5 Then t = s\nNext\nEcho s, t, Len(s)", "123456789012 12345 12\n"},
      {"a = \"x\"\nb = a & \"y\" & \"z\"\nc = b & b\nEcho a, b, c", "x xyz xyzxyz\n"},
      // Null is empty text unless both sides are Null; numbers, dates,
      // booleans and currency take their text forms.
      {"s = \"<\"\ns = s & Null & 1.5 & True & DateSerial(2003, 1, 2) & CCur(\"2.5\") & Empty & -7\nEcho s, TypeName(s)",
       "<1.5True1/2/20032.5-7 String\n"},
      {"s = Null\ns = s & Null\nEcho IsNull(s)\ns = s & Null & \"x\"\nEcho s", "True\nx\n"},
      {"s = 12\ns = s & 3\nEcho s, TypeName(s)", "123 String\n"},
      {"s = \"\"\ns = s & \"\"\ns = s & \"\" & \"\"\nEcho Len(s), TypeName(s), s = \"\"", "0 String True\n"},
      {"s = \"a\" & Chr(0)\ns = s & Chr(0) & \"b\"\nEcho Len(s), AscW(Mid(s, 3, 1)), Mid(s, 4)", "4 0 b\n"},
      // The variable read again later in the same chain, and changed by a
      // function the chain calls: each read sees the text of that moment.
      {"s = \"ab\"\ns = s & s & \"-\" & s\nEcho s", "abab-ab\n"},
      {"Function Bump()\n  s = s & \"!\"\n  Bump = \"+\"\nEnd Function\ns = \"ab\"\ns = s & Bump() & s\nEcho s",
       "ab+ab!\n"},
      {"Function Take(v)\n  v = \"z\"\n  Take = \"+\"\nEnd Function\ns = \"ab\"\ns = s & Take(s)\nEcho s", "ab+\n"},
      {"Function Loop3()\n  For s = 1 To 3 : Next\n  Loop3 = \"+\"\nEnd Function\ns = \"ab\"\ns = s & Loop3()\nEcho s",
       "ab+\n"},
      // Appends through a ByRef parameter reach the caller's variable.
      {"Sub Add(text, part)\n  text = text & part\nEnd Sub\ns = \"a\"\nAdd s, \"b\"\nAdd s, s\nEcho s", "abab\n"},
      {"Sub Build\n  Dim s\n  For i = 1 To 3\n    s = s & Chr(64 + i)\n  Next\n  Echo s\nEnd Sub\nBuild\nBuild",
       "ABC\nABC\n"},
      // A failing operand: the statement is skipped and the text is kept.
      {"On Error Resume Next\ns = \"ab\"\ns = s & \"c\" & Array(1)\nEcho s, Hex(Err)\ns = s & \"c\" & 1 / 0\nEcho s, Hex(Err)",
       "ab 80020005\nab 800A000B\n"},
      {"s = \"ab\"\ns = s & Array(1)", "", 1, "t.vbs(2): zovscript: Type mismatch (0x80020005)\n"},
      // One operand, a variable or a literal, appended where it lies.
      {"s = \"a\"\nt = \"bc\"\nn = 7\ns = s & t\ns = s & s\ns = s & n\ns = s & (t)\nEcho s, t", "abcabc7bc bc\n"},
  };
  for (bool fast : {true, false}) {
    SCOPED_TRACE(fast ? "fast paths" : "general paths");
    SetFastPaths(fast);
    ExpectAll(cases);
  }
  SetFastPaths(true);
}

// Variables and string literals are read where they lie when nothing can
// change them before the read is used; an operand evaluated later that does
// change them must not show through, and a literal stays as written however
// often the text made from it grows.
TEST(Interpreter, ReadsOfVariablesAndLiterals) {
  ExpectAll({
      {"For i = 1 To 3\n  s = \"a\"\n  s = s & \"b\"\n  t = \"a\" & \"b\"\n  t = t & \"c\" & \"d\"\n  Echo s, t\nNext",
       "ab abcd\nab abcd\nab abcd\n"},
      {"s = \"ab\"\ns = s & s\nEcho s", "abab\n"},
      {"Function Bump()\n  s = s & \"!\"\n  Bump = \"+\"\nEnd Function\ns = \"ab\"\ns = s & Bump()\nEcho s", "ab+\n"},
      {"Function Bump()\n  n = n + 1\n  Bump = 10\nEnd Function\nn = 1\nEcho n + Bump(), n\nEcho n < Bump(), n, (n) & Bump()",
       "11 2\nTrue 3 310\n"},
      {"Function Twice(x)\n  TWICE = x * 2\nEnd Function\nDim Total\ntotal = Twice(3)\nEcho TOTAL, twice(total)", "6 12\n"},
      // A built-in reads each argument as it was when evaluated, though a
      // later argument changes the variable; a variable or literal after
      // the last call is read where it lies.
      {"Function Cut()\n  s = \"xyz\"\n  Cut = 2\nEnd Function\ns = \"abc\"\nEcho Left(s, Cut()), Mid(s, Cut(), 1), Len(s)",
       "ab y 3\n"},
      {"Function Swap()\n  s = \"zzb\"\n  Swap = \"b\"\nEnd Function\ns = \"abc\"\nEcho InStr(s, Swap()), InStr(1, s, \"z\"), s",
       "2 1 zzb\n"},
  });
  // A global defined by the host, used in another case; one the script
  // never names does no harm.
  RunOptions options;
  options.globals.emplace_back("Station", zov::Variant::FromString(std::string_view("north")));
  options.globals.emplace_back("Unused", zov::Variant::FromLong(1));
  ScriptResult r = RunText("Option Explicit\nstation = STATION & \"-1\"\nEcho station", {}, options);
  EXPECT_EQ(r.out, "north-1\n") << r;
  EXPECT_EQ(r.code, 0) << r;
}

TEST(Interpreter, ProcedureErrors) {
  ExpectAll({
      {"Sub Two(a, b)\nEnd Sub\nTwo 1", "", 1,
       "t.vbs(3): zovscript: Wrong number of arguments or invalid property assignment (0x800A01C2)\n"},
      {"Function One(a)\nEnd Function\nx = One", "", 1,
       "t.vbs(3): zovscript: Wrong number of arguments or invalid property assignment (0x800A01C2)\n"},
      // The line of an error inside a procedure is its own.
      {"Sub Fail\n  Echo \"in\"\n  x = 1 / 0\n  Echo \"not reached\"\nEnd Sub\nFail", "in\n", 1,
       "t.vbs(3): zovscript: Division by zero (0x800A000B)\n"},
      {"Sub Show\nEnd Sub\nShow = 1", "", 1, "t.vbs(3): zovscript: Illegal assignment: 'Show' (0x800A01F5)\n"},
      {"Option Explicit\nSub Show\n  Dim a\n  a = 1\n  b = 2\nEnd Sub\nShow", "", 1,
       "t.vbs(5): zovscript: Variable is undefined: 'b' (0x800A01F4)\n"},
      {"Option Explicit\nFunction F(p)\n  F = p + 1\nEnd Function\nEcho F(1)", "2\n"},
      // Endless recursion ends as VBScript's does, not with a crash.
      {"Function Deep(n)\n  Deep = Deep(n + 1)\nEnd Function\nx = Deep(1)", "", 1,
       "t.vbs(2): zovscript: Out of stack space (0x800A001C)\n"},
  });
}

TEST(Interpreter, OnErrorBelongsToEachProcedure) {
  ExpectAll({
      // The caller's On Error Resume Next goes on after the call; the
      // procedure itself stops at the error.
      {"Sub Fail\n  Echo \"in\"\n  x = 1 / 0\n  Echo \"not reached\"\nEnd Sub\nOn Error Resume Next\nFail\n"
       "Echo \"after\", Hex(Err.Number)",
       "in\nafter 800A000B\n"},
      // A procedure's own On Error Resume Next ends with it.
      {"Sub Careful\n  On Error Resume Next\n  x = 1 / 0\n  Echo \"careful goes on\", Hex(Err.Number)\nEnd Sub\n"
       "Careful\nx = 1 / 0\nEcho \"not reached\"",
       "careful goes on 800A000B\n", 1, "t.vbs(7): zovscript: Division by zero (0x800A000B)\n"},
      // Exit Sub and Exit Function clear Err.
      {"Sub Leave\n  On Error Resume Next\n  x = 1 / 0\n  Exit Sub\nEnd Sub\nLeave\nEcho Err.Number", "0\n"},
  });
}

TEST(Interpreter, ForEach) {
  ExpectAll({
      {"For Each x In Array(1, \"b\", 2.5)\n  Echo x\nNext", "1\nb\n2.5\n"},
      {"For Each x In Array()\n  Echo x\nNext\nEcho \"none\"", "none\n"},
      {"For Each w In Split(\"a b c\")\n  If w = \"c\" Then Exit For\n  Echo w\nNext w\nEcho \"last\", w", "a\nb\nlast c\n"},
      // The loop visits the array as it was; changing the variable or the
      // element variable changes nothing of the loop.
      {"a = Array(1, 2, 3)\nFor Each x In a\n  a = Array()\n  x = x * 10\n  Echo x\nNext\nEcho UBound(a)",
       "10\n20\n30\n-1\n"},
      // Every element of a two-dimensional array, the first index fastest.
      {"Dim m(1, 2)\nFor i = 0 To 1\n  For j = 0 To 2\n    m(i, j) = i & j\n  Next\nNext\n"
       "s = \"\"\nFor Each v In m\n  s = s & v & \" \"\nNext\nEcho s",
       "00 10 01 11 02 12 \n"},
      {"For Each x In Array(Array(1, 2), Array(3))\n  For Each y In x\n    Echo y\n  Next\nNext", "1\n2\n3\n"},
      {"For Each x In 5\nNext", "", 1, "t.vbs(1): zovscript: Object not a collection (0x800A01C3)\n"},
      {"For Each x In \"abc\"\nNext", "", 1, "t.vbs(1): zovscript: Object not a collection (0x800A01C3)\n"},
      {"For Each x In Empty\nNext", "", 1, "t.vbs(1): zovscript: Object not a collection (0x800A01C3)\n"},
  });
}

TEST(Interpreter, ForEachOverArraysOfAnyElementType) {
  // Arrays as servers hand them out: typed elements, bounds other than 0.
  auto vector = [](VARTYPE vt, LONG lower, const std::vector<zov::Variant>& values) {
    SAFEARRAY* psa = SafeArrayCreateVector(vt, lower, static_cast<ULONG>(values.size()));
    zov::Variant array;
    array.Get()->vt = VT_ARRAY | vt;
    array.Get()->parray = psa;
    for (size_t i = 0; i < values.size(); ++i) PutArrayElement(*array.Get(), {lower + static_cast<LONG>(i)}, *values[i].Get());
    return array;
  };
  RunOptions options;
  options.globals.emplace_back("Longs", vector(VT_I4, 1, {zov::Variant::FromLong(7), zov::Variant::FromLong(8)}));
  options.globals.emplace_back("Texts", vector(VT_BSTR, 0, {zov::Variant::FromString("x"), zov::Variant::FromString("y")}));
  options.globals.emplace_back("Flags", vector(VT_BOOL, 0, {zov::Variant::FromBool(true)}));
  options.globals.emplace_back("Days", vector(VT_DATE, 0, {zov::Variant::FromDate(37623.5)}));
  ScriptResult r = RunText(
      "For Each a In Longs : Echo a, TypeName(a) : Next\n"
      "For Each a In Texts : Echo a, TypeName(a) : Next\n"
      "For Each a In Flags : Echo a, TypeName(a) : Next\n"
      "For Each a In Days : Echo a, TypeName(a) : Next\n"
      "Echo LBound(Longs), UBound(Longs), TypeName(Longs)",
      {}, options);
  EXPECT_EQ(r.out,
            "7 Long\n8 Long\nx String\ny String\nTrue Boolean\n1/2/2003 12:00:00 PM Date\n1 2 Long()\n")
      << r;
  EXPECT_EQ(r.code, 0) << r;
}

TEST(Interpreter, ArraysOfSeveralDimensions) {
  ExpectAll({
      {"Dim m(2, 4)\nEcho UBound(m), UBound(m, 1), UBound(m, 2), LBound(m, 2)", "2 2 4 0\n"},
      {"Dim m(1, 1)\nm(1, 0) = \"x\"\nEcho m(1, 0), IsEmpty(m(0, 1))\nc = m\nc(1, 0) = \"y\"\nEcho m(1, 0), c(1, 0)",
       "x True\nx y\n"},
      {"Dim m(1, 1)\nEcho UBound(m, 3)", "", 1, "t.vbs(2): zovscript: Subscript out of range (0x800A0009)\n"},
      {"Dim m(1, 1)\nEcho m(0)", "", 1, "t.vbs(2): zovscript: Subscript out of range (0x800A0009)\n"},
      {"Dim m(1, 1)\nm(2, 0) = 1", "", 1, "t.vbs(2): zovscript: Subscript out of range (0x800A0009)\n"},
      {"Dim m(1)\nEcho m(0, 0)", "", 1, "t.vbs(2): zovscript: Subscript out of range (0x800A0009)\n"},
  });
}

TEST(Interpreter, SelectCase) {
  const char* grades =
      "For Each v In Array(1, 2, 5, \"x\", 7, Null)\n"
      "  Select Case v\n"
      "    Case 1\n"
      "      Echo v, \"one\"\n"
      "    Case 2, 3, 4\n"
      "      Echo v, \"few\"\n"
      "    Case \"x\"\n"
      "      Echo v, \"letter\"\n"
      "    Case Else\n"
      "      Echo v, \"other\"\n"
      "  End Select\n"
      "Next";
  ExpectAll({
      {grades, "1 one\n2 few\n5 other\nx letter\n7 other\nNull other\n"},
      // The first Case that matches wins; no match and no Case Else runs nothing.
      {"Select Case 2\n  Case 1 + 1\n    Echo \"first\"\n  Case 2\n    Echo \"second\"\nEnd Select", "first\n"},
      {"Select Case \"A\"\n  Case \"a\"\n    Echo \"no\"\nEnd Select\nEcho \"done\"", "done\n"},
      {"Select Case 3\n  Case 1: Echo \"a\"\n  Case 3: Echo \"c\" : Echo \"again\"\n  Case Else: Echo \"z\"\nEnd Select",
       "c\nagain\n"},
      // The value is read once.
      {"Function Next1()\n  n = n + 1\n  Next1 = n\nEnd Function\nSelect Case Next1()\n  Case 2\n    Echo \"two\"\n"
       "  Case 1\n    Echo \"one\"\nEnd Select",
       "one\n"},
      {"Select Case 1\nEnd Select\nEcho \"empty\"", "empty\n"},
      {"Select Case x\n  Case Empty\n    Select Case 2\n      Case 2\n        Echo \"nested\"\n    End Select\nEnd Select",
       "nested\n"},
  });
}

TEST(Interpreter, LoopsEndedByTheirCondition) {
  ExpectAll({
      {"i = 0\nDo\n  i = i + 1\nLoop Until i >= 3\nEcho i", "3\n"},
      {"i = 0\nDo\n  i = i + 1\nLoop While i < 3\nEcho i", "3\n"},
      {"i = 5\nDo Until i >= 3\n  i = i + 1\nLoop\nEcho i", "5\n"},
      {"i = 0\nDo\n  i = i + 1\n  If i = 2 Then Exit Do\nLoop Until i >= 9\nEcho i", "2\n"},
      {"For i = 1 To 3\n  Do\n    Exit Do\n  Loop\n  If i = 2 Then Exit For\nNext\nEcho i", "2\n"},
  });
}

// On Error Resume Next goes on with the statement that follows the one that
// failed in the text. In a compound statement that is the statement after
// the failing condition, bound or value.
TEST(Interpreter, OnErrorResumeNextInCompoundStatements) {
  ExpectAll({
      {"On Error Resume Next\nx = 2\nIf x = 1 Then\n  Echo \"one\"\nElseIf 1 / 0 Then\n  Echo \"elseif\"\nElse\n"
       "  Echo \"else\"\nEnd If\nEcho Hex(Err.Number)",
       "elseif\n800A000B\n"},
      {"On Error Resume Next\nIf 1 / 0 Then Echo \"then\" Else Echo \"else\"\nEcho \"after\"", "then\nafter\n"},
      // Do While: the body runs, and the condition is read again at Loop.
      {"On Error Resume Next\nn = 2\nDo While 10 / (2 - n) > 0\n  n = n + 1\n  Echo \"body\", n\nLoop\n"
       "Echo \"after\", Hex(Err.Number)",
       "body 3\nafter 800A000B\n"},
      {"On Error Resume Next\nn = 2\nWhile 10 / (2 - n) > 0\n  n = n + 1\n  Echo \"body\", n\nWend\nEcho \"after\"",
       "body 3\nafter\n"},
      // Loop Until: the loop ends.
      {"On Error Resume Next\nDo\n  n = n + 1\n  Echo \"body\", n\nLoop Until 1 / 0\nEcho \"after\"", "body 1\nafter\n"},
      // Select Case: the first Case's statements; a failing Case value: its own.
      {"On Error Resume Next\nSelect Case 1 / 0\n  Case 7\n    Echo \"first case\"\n  Case Else\n    Echo \"else\"\n"
       "End Select\nEcho \"after\"",
       "first case\nafter\n"},
      {"On Error Resume Next\nSelect Case 2\n  Case 1\n    Echo \"one\"\n  Case 1 / 0\n    Echo \"failed case\"\n"
       "  Case 2\n    Echo \"two\"\nEnd Select",
       "failed case\n"},
      // For and For Each: the body once, then the statement after Next.
      {"On Error Resume Next\nFor i = 1 To 1 / 0\n  Echo \"body\", IsEmpty(i)\nNext\nEcho \"after\"",
       "body True\nafter\n"},
      {"On Error Resume Next\nFor Each x In 5\n  Echo \"body\"\nNext\nEcho Hex(Err.Number)", "body\n800A01C3\n"},
      // Without On Error, the error names the line of its own condition.
      {"x = 2\nIf x = 1 Then\n  Echo 1\nElseIf 1 / 0 Then\n  Echo 2\nEnd If", "", 1,
       "t.vbs(4): zovscript: Division by zero (0x800A000B)\n"},
      {"Do\n  n = n + 1\nLoop Until 1 / 0", "", 1, "t.vbs(3): zovscript: Division by zero (0x800A000B)\n"},
      {"Select Case 1\n  Case 2\n  Case 1 / 0\nEnd Select", "", 1, "t.vbs(3): zovscript: Division by zero (0x800A000B)\n"},
  });
}

}  // namespace
}  // namespace zovscript::testing
