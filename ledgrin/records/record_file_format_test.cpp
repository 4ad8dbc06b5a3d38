// The formatter of a format row: fill, width, quotes, decimals, implied
// point and sign modes, both ways, and numbers too wide for their field.
#include "ledgrin/records/record_file_format.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

namespace zov {
namespace {

// A row with the given widths and placement; no decimals, space fill.
DataFieldFormat Row(int min, int max, int justification = kJustifyLeft, char quote = 0, int sign = kSignLeading,
                    int decimals = 0, bool implied = false, char fill = ' ') {
  return {"F", min, max, decimals, implied, justification, fill, quote, sign};
}

std::optional<std::string> Text(const DataFieldFormat& row, std::string_view text) {
  std::string out;
  if (!StandardDataFormatter<char>(row).FormatText(text, out)) return std::nullopt;
  return out;
}
std::optional<std::string> Long(const DataFieldFormat& row, long value) {
  std::string out;
  if (!StandardDataFormatter<char>(row).FormatLong(value, out)) return std::nullopt;
  return out;
}
std::optional<std::string> Double(const DataFieldFormat& row, double value) {
  std::string out;
  if (!StandardDataFormatter<char>(row).FormatDouble(value, out)) return std::nullopt;
  return out;
}

struct TextCase {
  DataFieldFormat row;
  std::string in, out;
};

TEST(RecordFileFormat, TextIsFilledCutAndQuoted) {
  const TextCase cases[] = {
      {Row(5, -1, kJustifyRight), "42", "   42"},
      {Row(5, -1, kJustifyLeft), "42", "42   "},
      {Row(5, -1, 0), "42", "42   "},  // only 1 is right
      {Row(5, 5, kJustifyRight, 0, 0, 0, false, '0'), "7", "00007"},
      {Row(-1, 3), "ABCDE", "ABC"},
      {Row(-1, 3, kJustifyRight), "ABCDE", "ABC"},  // cut keeps the first characters
      {Row(-1, 0), "ABCDE", "ABCDE"},
      {Row(-1, -1), "ABCDE", "ABCDE"},
      {Row(2, 4), "ABCD", "ABCD"},
      {Row(-1, 10, kJustifyLeft, '"'), "Honda", "\"Honda\""},
      {Row(-1, 10, kJustifyLeft, '"'), "", "\"\""},
      {Row(-1, 3, kJustifyLeft, '"'), "ABCDE", "\"ABC\""},
      {Row(4, -1, kJustifyRight, '"'), "AB", "\"  AB\""},
      {Row(3, 3), "", "   "},
      // Widths count characters, not bytes.
      {Row(4, -1, kJustifyRight), "\u00E9", "   \u00E9"},
      {Row(-1, 2), "\u00E9\u20ACx", "\u00E9\u20AC"},
  };
  for (const TextCase& c : cases) EXPECT_EQ(Text(c.row, c.in), c.out) << c.in;
}

struct NumberCase {
  DataFieldFormat row;
  long value;
  std::optional<std::string> out;  // none: refused
};

TEST(RecordFileFormat, WholeNumbersTakeTheSignModeAndNeverLoseDigits) {
  const NumberCase cases[] = {
      {Row(5, -1, kJustifyRight), 42, "   42"},
      {Row(5, -1, kJustifyLeft), 42, "42   "},
      {Row(5, -1, kJustifyRight), -42, "  -42"},
      {Row(-1, -1, 0, 0, kSignTrailing), -3, "3-"},
      {Row(-1, -1, 0, 0, kSignTrailing), 3, "3+"},
      {Row(-1, -1, 0, 0, kSignTrailingSpace), 3, "3 "},
      {Row(-1, -1, 0, 0, kSignTrailingSpace), -3, "3-"},
      {Row(-1, -1, 0, 0, 7), -3, "-3"},  // an unknown mode keeps the leading sign
      {Row(4, 4, kJustifyRight, 0, kSignTrailing), -12, " 12-"},
      {Row(-1, 6, kJustifyLeft, '"'), 1234, "\"1234\""},
      {Row(-1, -1), LONG_MIN, std::to_string(LONG_MIN)},
      // Exactly as wide as the field.
      {Row(4, 4, kJustifyRight), 1234, "1234"},
      {Row(-1, 3, 0, 0, kSignTrailing), -12, "12-"},
      // Wider than the field: refused, never cut to another number.
      {Row(-1, 3), 1234, std::nullopt},
      {Row(2, 2, kJustifyRight), 123, std::nullopt},
      {Row(-1, 3), -123, std::nullopt},
      {Row(-1, 3, 0, 0, kSignTrailing), -123, std::nullopt},      // would lose the sign
      {Row(-1, 3, 0, 0, kSignTrailingSpace), 123, std::nullopt},  // the space counts too
      {Row(-1, 6, kJustifyLeft, '"'), 1234567, std::nullopt},     // quotes are not part of the width
  };
  for (const NumberCase& c : cases) EXPECT_EQ(Long(c.row, c.value), c.out) << c.value;
}

struct DoubleCase {
  DataFieldFormat row;
  double value;
  std::optional<std::string> out;
};

TEST(RecordFileFormat, DecimalsImpliedPointAndSign) {
  const DataFieldFormat dollars = Row(11, 11, kJustifyRight, 0, kSignLeading, 2, true);
  const DoubleCase cases[] = {
      {Row(5, 5, kJustifyRight, 0, kSignLeading, 2, true), 12.5, " 1250"},
      {dollars, 12.34, "       1234"},
      {dollars, -5.5, "       -550"},
      {dollars, 0.0, "        000"},
      {dollars, 123456789.99, "12345678999"},
      {dollars, 1234567890.0, std::nullopt},  // twelve digits in eleven places
      {Row(-1, -1, 0, 0, kSignLeading, 2), 12.5, "12.50"},
      {Row(-1, -1, 0, 0, kSignLeading, 0, true), 12.0, "12"},  // no decimals: nothing to take out
      {Row(-1, -1, 0, 0, kSignLeading, -1), 1.5, "1.500000"},  // as printf with no precision
      {Row(-1, -1, 0, 0, kSignTrailing, 2, true), -12.5, "1250-"},
      {Row(-1, -1, 0, 0, kSignTrailing, 2), 12.5, "12.50+"},
      {Row(-1, -1, 0, 0, kSignTrailingSpace, 1), 2.0, "2.0 "},
      {Row(-1, 10, kJustifyLeft, '"', kSignLeading, 2), 25.0, "\"25.00\""},
      {Row(-1, 4, 0, 0, kSignLeading, 2, true), 123.45, std::nullopt},
      {Row(-1, 4, 0, 0, kSignTrailing, 2, true), -12.34, std::nullopt},
      {Row(-1, 8, kJustifyLeft, '"', kSignLeading, 2), 1234567.0, std::nullopt},
  };
  for (const DoubleCase& c : cases) EXPECT_EQ(Double(c.row, c.value), c.out) << c.value;
}

TEST(RecordFileFormat, DoublesRoundAsPrintfDoes) {
  const double values[] = {0.125, 0.375, 2.675, 1.005, -0.004, 1e15 + 0.5, 5e-324, 1e300, -1234.5678, 0.5, 1.5, 2.5};
  for (int decimals : {0, 1, 2, 3, 8}) {
    for (double v : values) {
      char expected[512];
      std::snprintf(expected, sizeof expected, "%0.*lf", decimals, v);
      EXPECT_EQ(Double(Row(-1, -1, 0, 0, kSignLeading, decimals), v), std::string(expected)) << v << " " << decimals;
    }
  }
}

struct ParseCase {
  DataFieldFormat row;
  std::string text;
  long whole;
  double decimal;
};

TEST(RecordFileFormat, NumbersAreReadAsTheCLibraryReadsThem) {
  const DataFieldFormat plain = Row(-1, -1);
  const DataFieldFormat quoted = Row(-1, -1, 0, '"');
  const DataFieldFormat trailing = Row(-1, -1, 0, 0, kSignTrailing);
  const DataFieldFormat trailing_space = Row(-1, -1, 0, 0, kSignTrailingSpace);
  const DataFieldFormat implied = Row(-1, -1, kJustifyRight, 0, kSignLeading, 2, true);
  const ParseCase cases[] = {
      {plain, "   42", 42, 42.0},
      {plain, "42   ", 42, 42.0},
      {plain, "  -7.25", -7, -7.25},
      {plain, "+3", 3, 3.0},
      {plain, "12abc", 12, 12.0},
      {plain, "1e3", 1, 1000.0},
      {plain, "  .5", 0, 0.5},
      {plain, "1,5", 1, 1.0},  // the point is "." whatever the locale
      {plain, "99999999999999999999", LONG_MAX, 1e20},
      {plain, "-99999999999999999999", LONG_MIN, -1e20},
      // Not numbers at all.
      {plain, "", 0, 0.0},
      {plain, "abc", 0, 0.0},
      {plain, "-", 0, 0.0},
      {plain, " \t ", 0, 0.0},
      {plain, "$12", 0, 0.0},
      {quoted, "\"12\"", 12, 12.0},
      {quoted, "\"-3.5\"", -3, -3.5},
      {quoted, "\"", 0, 0.0},
      {quoted, "12", 12, 12.0},
      {trailing, "3-", -3, -3.0},
      {trailing, "3+", 3, 3.0},
      {trailing_space, "3-", -3, -3.0},
      {trailing_space, "2.5 ", 2, 2.5},
      {plain, "3-", 3, 3.0},  // only the trailing modes read a trailing sign
      {Row(-1, -1, 0, '"', kSignTrailing), "\"4-\"", -4, -4.0},
      {implied, "     -1250", -1250, -12.5},
      {implied, "   1250", 1250, 12.5},
      {Row(-1, -1, kJustifyRight, 0, kSignTrailing, 2, true), " 1250-", -1250, -12.5},
  };
  for (const ParseCase& c : cases) {
    StandardDataFormatter<char> formatter(c.row);
    EXPECT_EQ(formatter.ParseLong(c.text), c.whole) << c.text;
    EXPECT_DOUBLE_EQ(formatter.ParseDouble(c.text), c.decimal) << c.text;
  }
}

TEST(RecordFileFormat, DoublesReadExactlyAsStrtodReadsThem) {
  // The fast reading and strtod agree on every form, also where from_chars
  // alone would read differently (hexadecimal, infinities, out of range).
  const char* texts[] = {"1e",  "1e+",   "1.5e-3x", ".",     "+.5",       "-0",      "00012.50", "1e400",
                         "-1e400", "1e-400", "4.9e-324", "0x1p4", "-0X10", "inf", "-Infinity", "nan", "  \v12",
                         "0.1000000000000000055511151231257827", "123456789012345678901234567890", "9."};
  StandardDataFormatter<char> formatter(Row(-1, -1));
  for (const char* text : texts) {
    double expected = std::strtod(text, nullptr);
    double read = formatter.ParseDouble(text);
    if (std::isnan(expected))
      EXPECT_TRUE(std::isnan(read)) << text;
    else
      EXPECT_EQ(std::memcmp(&read, &expected, sizeof read), 0) << text << ": " << read << " against " << expected;
  }
}

TEST(RecordFileFormat, WrittenNumbersReadBack) {
  const DataFieldFormat rows[] = {
      Row(11, 11, kJustifyRight, 0, kSignLeading, 2, true),
      Row(8, 8, kJustifyRight, 0, kSignTrailing, 2, true),
      Row(10, 10, kJustifyRight, 0, kSignTrailingSpace, 3),
      Row(-1, 12, kJustifyLeft, '"', kSignLeading, 2),
  };
  for (const DataFieldFormat& row : rows) {
    StandardDataFormatter<char> formatter(row);
    for (double v : {0.0, 12.5, -12.5, 99.99, -0.01, 1234.5}) {
      std::string text;
      ASSERT_TRUE(formatter.FormatDouble(v, text)) << v;
      EXPECT_DOUBLE_EQ(formatter.ParseDouble(text), v) << text;
    }
  }
}

struct TextReadCase {
  DataFieldFormat row;
  std::string raw;
  std::size_t capacity;
  std::string text;
};

TEST(RecordFileFormat, TextIsReadWithoutQuotesUpToTheCapacity) {
  const DataFieldFormat quoted = Row(-1, -1, 0, '"');
  const std::size_t all = DataFormatter<char>::kNoLimit;
  const TextReadCase cases[] = {
      {quoted, "\"Honda\"", all, "Honda"},
      {quoted, "\"Honda\"", 3, "Hon"},
      {quoted, "\"AB\"", 3, "AB"},  // the closing quote was among the characters kept
      {quoted, "\"\"", all, ""},
      {quoted, "\"", all, ""},
      {quoted, "", all, ""},
      {quoted, "Honda", all, "Honda"},
      {quoted, "\"03/07/2004\"", 8, "03/07/20"},
      {quoted, "\"a\"b\"", all, "a\"b"},
      {Row(-1, -1), "\"x\"", all, "\"x\""},  // no quote character: kept as it is
      {Row(-1, -1), "  12 ", all, "  12 "},
      {Row(-1, -1), "\u00E9\u20ACx", 2, "\u00E9\u20AC"},
      {Row(-1, -1), "abc", 0, ""},
  };
  for (const TextReadCase& c : cases) {
    std::string out = "stale";
    StandardDataFormatter<char>(c.row).ParseText(c.raw, out, c.capacity);
    EXPECT_EQ(out, c.text) << c.raw << " " << c.capacity;
  }
}

TEST(RecordFileFormat, DefaultFormatterLeavesTextAsItIs) {
  StandardDataFormatter<char> formatter;
  std::string out;
  ASSERT_TRUE(formatter.FormatText(" a,\"b\" ", out));
  EXPECT_EQ(out, " a,\"b\" ");
  ASSERT_TRUE(formatter.FormatLong(-17, out));
  EXPECT_EQ(out, "-17");
  ASSERT_TRUE(formatter.FormatDouble(2.5, out));
  EXPECT_EQ(out, "2");  // no decimals, half to even as printf
}

TEST(RecordFileFormat, FormatRowsOutsideTheTableAreNone) {
  static constexpr DataFieldFormat kRows[] = {
      {"A", 1, 1, 0, false, kJustifyLeft, ' ', 0, kSignLeading},
      {"B", 2, 2, 0, false, kJustifyLeft, ' ', 0, kSignLeading},
  };
  StandardDataFieldFormatsStaticStruct<char> rows(kRows);
  EXPECT_EQ(rows.Count(), 2);
  EXPECT_STREQ(rows.Row(1)->name, "B");
  EXPECT_EQ(rows.Row(2), nullptr);
  EXPECT_EQ(rows.Row(-1), nullptr);
  EXPECT_EQ(StandardDataFieldFormatsStaticStruct<char>(nullptr, 3).Count(), 0);
}

TEST(RecordFileFormat, TrimStringRemovesTheGivenCharactersAtBothEnds) {
  EXPECT_EQ(TrimString("  12 ", " \t\r\n"), "12");
  EXPECT_EQ(TrimString("\t\r\n", " \t\r\n"), "");
  EXPECT_EQ(TrimString("a b", " "), "a b");
  EXPECT_EQ(TrimString("xxaxx", "x"), "a");
  EXPECT_EQ(TrimString("", "x"), "");
}

}  // namespace
}  // namespace zov
