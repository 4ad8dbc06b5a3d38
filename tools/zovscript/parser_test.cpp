// Syntax errors: each stops the script before its first statement runs, with
// exit code 2 and "NAME(LINE): syntax error: WHAT (column C)". Also the
// parser's own limits.
#include <gtest/gtest.h>

#include <string>

#include "tools/zovscript/parser.h"
#include "tools/zovscript/script_test_support.h"

namespace zovscript::testing {
namespace {

struct SyntaxCase {
  const char* script;
  const char* err;
};

TEST(Parser, SyntaxErrorsStopBeforeAnythingRuns) {
  const SyntaxCase cases[] = {
      {"Echo 1\nIf x Then\nEcho 2\n",
       "t.vbs(4): syntax error: expected 'End If' instead of end of script (column 1)\n"},
      {"Echo 1\nEcho \"abc", "t.vbs(2): syntax error: unterminated string (column 6)\n"},
      {"Echo 1\nx =", "t.vbs(2): syntax error: expected an expression instead of end of script (column 4)\n"},
      {"Echo 1\nx = 1 2", "t.vbs(2): syntax error: expected end of statement instead of number (column 7)\n"},
      {"Echo 1 +* 2", "t.vbs(1): syntax error: expected an expression instead of '*' (column 9)\n"},
      {"Echo (1", "t.vbs(1): syntax error: expected ')' instead of end of script (column 8)\n"},
      {"For i = 1 To 3\nNext j", "t.vbs(2): syntax error: 'Next j' does not match 'For i' (column 6)\n"},
      {"For i = 1 To 3\nEcho i", "t.vbs(2): syntax error: expected 'Next' instead of end of script (column 7)\n"},
      {"For i = 1 3\nNext", "t.vbs(1): syntax error: expected 'To' instead of number (column 11)\n"},
      {"Do\nEcho 1", "t.vbs(2): syntax error: expected 'Loop' instead of end of script (column 7)\n"},
      {"Do While 1\nLoop Until 0", "t.vbs(2): syntax error: a loop condition is allowed after 'Do' or after 'Loop', "
                                   "not both (column 6)\n"},
      {"Echo 1\nExit For", "t.vbs(2): syntax error: 'Exit For' outside a For loop (column 1)\n"},
      {"For i = 1 To 2\nExit Do\nNext", "t.vbs(2): syntax error: 'Exit Do' outside a Do loop (column 1)\n"},
      {"Loop", "t.vbs(1): syntax error: unexpected 'Loop' (column 1)\n"},
      {"End If", "t.vbs(1): syntax error: unexpected 'End' (column 1)\n"},
      {"If 1 Then\nElse\nElse\nEnd If", "t.vbs(3): syntax error: unexpected 'Else' (column 1)\n"},
      {"If 1 Then Echo 1\nEnd If", "t.vbs(2): syntax error: unexpected 'End' (column 1)\n"},
      {"If 1 Echo 2", "t.vbs(1): syntax error: expected 'Then' instead of 'Echo' (column 6)\n"},
      {"If 1 Then For i = 1 To 2 : Next", "t.vbs(1): syntax error: 'For' is not allowed in a single-line If (column 11)\n"},
      {"Dim 1", "t.vbs(1): syntax error: expected a name instead of number (column 5)\n"},
      {"Dim next", "t.vbs(1): syntax error: expected a name instead of keyword 'next' (column 5)\n"},
      {"Dim a(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, "
       "30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, "
       "58, 59, 60, 61)",
       "t.vbs(1): syntax error: more than 60 dimensions (column 238)\n"},
      {"x = 5 _ + 1", "t.vbs(1): syntax error: invalid character '_' (column 7)\n"},
      {"x = &H", "t.vbs(1): syntax error: expected hexadecimal digits after '&H' (column 5)\n"},
      {"x = &H123456789", "t.vbs(1): syntax error: hexadecimal number too large (column 5)\n"},
      {"x = 12abc", "t.vbs(1): syntax error: invalid number (column 5)\n"},
      {"Echo 1 # 2", "t.vbs(1): syntax error: invalid character '#' (column 8)\n"},
      {"obj.", "t.vbs(1): syntax error: expected a member name after '.' (column 5)\n"},
      {"obj.Method(1, 2) 3", "t.vbs(1): syntax error: expected end of statement instead of number (column 18)\n"},
      {"On Error GoTo 5", "t.vbs(1): syntax error: only 'On Error GoTo 0' is supported (column 15)\n"},
      {"For Each x y\nNext", "t.vbs(1): syntax error: expected 'In' instead of 'y' (column 12)\n"},
      {"For Each x In a\nNext y", "t.vbs(2): syntax error: 'Next y' does not match 'For Each x' (column 6)\n"},
      {"If 1 Then For Each x In a : Next", "t.vbs(1): syntax error: 'For' is not allowed in a single-line If (column 11)\n"},
      // Procedures.
      {"Sub Show\nEcho 1", "t.vbs(2): syntax error: expected 'End Sub' instead of end of script (column 7)\n"},
      {"Function F\nEnd Sub", "t.vbs(2): syntax error: expected 'Function' instead of 'Sub' (column 5)\n"},
      {"If 1 Then\nSub Show\nEnd Sub\nEnd If",
       "t.vbs(2): syntax error: 'Sub' is allowed only at the top level of a script (column 1)\n"},
      {"Sub Outer\nFunction Inner\nEnd Function\nEnd Sub",
       "t.vbs(2): syntax error: 'Function' is allowed only at the top level of a script (column 1)\n"},
      {"Sub Show\nEnd Sub\nFunction SHOW\nEnd Function", "t.vbs(3): syntax error: name redefined: 'SHOW' (column 10)\n"},
      {"Sub Show(a, ByVal A)\nEnd Sub", "t.vbs(1): syntax error: name redefined: 'A' (column 19)\n"},
      {"Sub Show(ByVal)\nEnd Sub", "t.vbs(1): syntax error: expected a name instead of ')' (column 15)\n"},
      {"Sub Show(a b)\nEnd Sub", "t.vbs(1): syntax error: expected ')' instead of 'b' (column 12)\n"},
      {"Function F\nExit Sub\nEnd Function", "t.vbs(2): syntax error: 'Exit Sub' outside a Sub (column 1)\n"},
      {"Sub Show\nExit Function\nEnd Sub", "t.vbs(2): syntax error: 'Exit Function' outside a Function (column 1)\n"},
      {"Sub Show\nExit For\nEnd Sub", "t.vbs(2): syntax error: 'Exit For' outside a For loop (column 1)\n"},
      {"End Sub", "t.vbs(1): syntax error: unexpected 'End' (column 1)\n"},
      // Select Case.
      {"Select 1\nEnd Select", "t.vbs(1): syntax error: expected 'Case' instead of number (column 8)\n"},
      {"Select Case 1\nEcho 1\nEnd Select",
       "t.vbs(2): syntax error: expected 'Case' or 'End Select' instead of 'Echo' (column 1)\n"},
      {"Select Case 1\nCase 1", "t.vbs(2): syntax error: expected 'Case' or 'End Select' instead of end of script "
                                 "(column 7)\n"},
      {"Select Case 1\nCase Else\nCase 2\nEnd Select", "t.vbs(3): syntax error: 'Case' after 'Case Else' (column 1)\n"},
      {"Select Case 1\nCase\nEnd Select", "t.vbs(2): syntax error: expected an expression instead of end of line "
                                           "(column 5)\n"},
      {"Select Case 1\nCase 1\nEnd If", "t.vbs(3): syntax error: expected 'Select' instead of 'If' (column 5)\n"},
      {"Case 1", "t.vbs(1): syntax error: unexpected 'Case' (column 1)\n"},
      {"If 1 Then Select Case 1 : End Select",
       "t.vbs(1): syntax error: 'Select' is not allowed in a single-line If (column 11)\n"},
      {"Do\nLoop Until", "t.vbs(2): syntax error: expected an expression instead of end of script (column 11)\n"},
      {"Set = 1", "t.vbs(1): syntax error: expected a name instead of '=' (column 5)\n"},
      {"Set x 1", "t.vbs(1): syntax error: expected '=' instead of number (column 7)\n"},
      {"Exit Sub", "t.vbs(1): syntax error: 'Exit Sub' outside a Sub (column 1)\n"},
      {"Exit Loop", "t.vbs(1): syntax error: expected 'For', 'Do', 'Sub' or 'Function' after 'Exit' (column 6)\n"},
  };
  for (const SyntaxCase& c : cases) {
    SCOPED_TRACE(c.script);
    // The Echo before the error must not run.
    ScriptResult r = RunText(c.script);
    EXPECT_EQ(r.code, kExitSyntaxError) << r;
    EXPECT_EQ(r.out, "") << r;
    EXPECT_EQ(r.err, c.err) << r;
  }
}

TEST(Parser, DeepNestingIsASyntaxErrorNotACrash) {
  std::string deep = "x = " + std::string(5000, '(') + "1" + std::string(5000, ')');
  ScriptResult r = RunText(deep);
  EXPECT_EQ(r.code, kExitSyntaxError) << r.err.substr(0, 200);
  EXPECT_NE(r.err.find("too deeply nested"), std::string::npos) << r.err.substr(0, 200);

  std::string minus = "x = " + std::string(5000, '-') + "1";
  EXPECT_EQ(RunText(minus).code, kExitSyntaxError);

  std::string sum = "x = 1";
  for (int i = 0; i < 5000; ++i) sum += " + 1";
  EXPECT_EQ(RunText(sum).code, kExitSyntaxError);

  // Well within the limit.
  EXPECT_EQ(RunText("Echo " + std::string(100, '(') + "1" + std::string(100, ')')).out, "1\n");

  std::string ifs;
  for (int i = 0; i < 5000; ++i) ifs += "If 1 Then\n";
  EXPECT_EQ(RunText(ifs).code, kExitSyntaxError);
}

TEST(Parser, MemberNamesMayBeKeywords) {
  // After "." any word names a member; the parse alone must succeed.
  EXPECT_NO_THROW(Parse("x = obj.Next + obj.End\nobj.Loop = obj.If(1).Then\nCall obj.Step"));
}

}  // namespace
}  // namespace zovscript::testing
