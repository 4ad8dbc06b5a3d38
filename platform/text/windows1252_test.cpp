// Windows-1252 at the file's edge, strict and lossy, and UTF-8 character
// counting.
#include "platform/text/windows1252.h"

#include <gtest/gtest.h>

#include <string>

namespace zov {
namespace {

struct CodeCase {
  std::string windows1252;
  std::string utf8;
};

TEST(Windows1252Text, BytesAndCharactersCorrespond) {
  const CodeCase cases[] = {
      {"plain ASCII, 42", "plain ASCII, 42"},
      {"Caf\xE9", "Caf\u00E9"},
      {"\x80 5", "\u20AC 5"},
      {"\x9F\xFF\xA0", "\u0178\u00FF\u00A0"},
      {"\x93quoted\x94 \x96 \x85", "\u201Cquoted\u201D \u2013 \u2026"},
      // Codes Windows-1252 leaves unassigned travel as the C1 control.
      {"\x81\x8D\x8F\x90\x9D", "\u0081\u008D\u008F\u0090\u009D"},
      {std::string("a\0b", 3), std::string("a\0b", 3)},
  };
  for (const CodeCase& c : cases) {
    std::string utf8, bytes;
    Windows1252ToUtf8(c.windows1252, utf8);
    EXPECT_EQ(utf8, c.utf8) << c.utf8;
    ASSERT_TRUE(Utf8ToWindows1252(c.utf8, bytes)) << c.utf8;
    EXPECT_EQ(bytes, c.windows1252) << c.utf8;
  }
}

TEST(Windows1252Text, EveryByteComesBackUnchanged) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  std::string utf8, back;
  Windows1252ToUtf8(all, utf8);
  ASSERT_TRUE(Utf8ToWindows1252(utf8, back));
  EXPECT_EQ(back, all);
}

TEST(Windows1252Text, TextWindows1252CannotHoldIsRefused) {
  const std::string refused[] = {
      "\u4E2D",           // no Windows-1252 form
      "ok \U0001F600",    // outside the basic plane
      "\u0080",           // a C1 control Windows-1252 gives another meaning
      "\xC3",             // a sequence cut short
      "\xC3(",            // lead byte without continuation
      "\xC1\x81",         // overlong "A"
      "\xED\xA0\x80",     // surrogate
      "\x80",             // stray continuation byte
      "\xF8\x88\x80\x80", // five-byte form
  };
  for (const std::string& text : refused) {
    std::string bytes;
    EXPECT_FALSE(Utf8ToWindows1252(text, bytes)) << text;
  }
}

TEST(Windows1252Text, LossyFormWritesAQuestionMarkForWhatItCannotHold) {
  const CodeCase cases[] = {
      {"plain", "plain"},
      {"caf\xE9 \x80 ? a", "caf\u00E9 \u20AC \u65E5 a"},
      {"\x81", "\u0081"},
      {"ok ?", "ok \U0001F600"},
      {"?\?(", "\xC1\x81("},  // overlong: each byte
      {"?", "\xC3"},          // cut short
      {"???x", "\xED\xA0\x80x"},
      {std::string("a\0b", 3), std::string("a\0b", 3)},
  };
  for (const CodeCase& c : cases) {
    std::string bytes = ">";
    Utf8ToWindows1252Lossy(c.utf8, bytes);
    EXPECT_EQ(bytes, ">" + c.windows1252) << c.utf8;
  }
}

TEST(Windows1252Text, AsciiIsRecognisedWholeWordsAndTails) {
  EXPECT_TRUE(IsAsciiText(""));
  EXPECT_TRUE(IsAsciiText("0123456789abcdefXYZ"));
  EXPECT_FALSE(IsAsciiText("0123456789abcde\xE9XYZ"));
  EXPECT_FALSE(IsAsciiText("0123456789abcdefXY\x80"));
  EXPECT_FALSE(IsAsciiText("\xC3\xA9"));
}

TEST(Windows1252Text, CharactersAreCountedAndStepped) {
  const std::string text = "a\u00E9\u20ACb";  // 1 + 2 + 3 + 1 bytes
  EXPECT_EQ(CountTextChars(text), 4u);
  EXPECT_EQ(CountTextChars(""), 0u);

  struct Step {
    std::size_t from, count, end, taken;
  };
  const Step steps[] = {
      {0, 0, 0, 0}, {0, 1, 1, 1}, {0, 2, 3, 2}, {0, 3, 6, 3}, {0, 4, 7, 4},
      {0, 9, 7, 4},  // runs out: the end of the text and how many there were
      {3, 1, 6, 1}, {6, 5, 7, 1}, {7, 1, 7, 0}, {50, 1, 7, 0},
  };
  for (const Step& s : steps) {
    std::size_t taken = 99;
    EXPECT_EQ(AdvanceTextChars(text, s.from, s.count, &taken), s.end) << s.from << "+" << s.count;
    EXPECT_EQ(taken, s.taken) << s.from << "+" << s.count;
  }
}

}  // namespace
}  // namespace zov
