// Tests of BSTR allocation (byte strings of odd length, embedded zeros,
// reallocation) and of the UTF-8 <-> UTF-16 conversions.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "platform/com/ptr.h"

namespace {

using zov::Bstr;

TEST(Bstr, LengthPrefixCountsBytesAndStringIsZeroTerminated) {
  Bstr s = Bstr::Attach(SysAllocString(u"Ledger"));
  ASSERT_TRUE(s);
  EXPECT_EQ(SysStringLen(s.Get()), 6u);
  EXPECT_EQ(SysStringByteLen(s.Get()), 12u);
  uint32_t prefix;
  std::memcpy(&prefix, reinterpret_cast<const char*>(s.Get()) - 4, 4);
  EXPECT_EQ(prefix, 12u);
  EXPECT_EQ(s.Get()[6], u'\0');
}

TEST(Bstr, NullIsAnEmptyStringToEveryReader) {
  EXPECT_EQ(SysAllocString(nullptr), nullptr);
  EXPECT_EQ(SysStringLen(nullptr), 0u);
  EXPECT_EQ(SysStringByteLen(nullptr), 0u);
  EXPECT_TRUE(zov::BstrView(nullptr).empty());
  EXPECT_EQ(zov::Utf8FromBstr(nullptr), "");
  SysFreeString(nullptr);
}

TEST(Bstr, ByteStringsOfAnyLengthKeepEveryByte) {
  const char bytes[] = {'a', '\0', 'b', 'c', '\xff', 'd', 'e'};
  for (UINT len : {0u, 1u, 2u, 3u, 5u, 7u}) {
    SCOPED_TRACE(len);
    Bstr s = Bstr::Attach(SysAllocStringByteLen(bytes, len));
    ASSERT_TRUE(s);
    EXPECT_EQ(SysStringByteLen(s.Get()), len);
    EXPECT_EQ(SysStringLen(s.Get()), len / 2);
    const char* data = reinterpret_cast<const char*>(s.Get());
    EXPECT_EQ(std::memcmp(data, bytes, len), 0);
    EXPECT_EQ(data[len], '\0');
    EXPECT_EQ(data[len + 1], '\0');
    // A copy made through the owner keeps the odd byte.
    Bstr copy(s);
    EXPECT_EQ(SysStringByteLen(copy.Get()), len);
    EXPECT_EQ(std::memcmp(copy.Get(), bytes, len), 0);
  }
}

TEST(Bstr, NullSourceGivesZeroedString) {
  Bstr chars = Bstr::Attach(SysAllocStringLen(nullptr, 4));
  EXPECT_EQ(chars.View(), std::u16string_view(u"\0\0\0\0", 4));
  Bstr bytes = Bstr::Attach(SysAllocStringByteLen(nullptr, 3));
  EXPECT_EQ(SysStringByteLen(bytes.Get()), 3u);
  EXPECT_EQ(std::memcmp(bytes.Get(), "\0\0\0", 3), 0);
}

TEST(Bstr, EmbeddedZerosCountInTheLength) {
  Bstr s = Bstr::Attach(SysAllocStringLen(u"a\0b", 3));
  EXPECT_EQ(SysStringLen(s.Get()), 3u);
  EXPECT_EQ(s.View(), std::u16string_view(u"a\0b", 3));
}

TEST(Bstr, ImpossibleLengthFails) {
  EXPECT_EQ(SysAllocStringLen(u"x", 0xFFFFFFFFu), nullptr);
  EXPECT_EQ(SysAllocStringByteLen("x", 0xFFFFFFFFu), nullptr);
}

TEST(Bstr, ReAllocReplacesEvenFromItsOwnCharacters) {
  BSTR s = SysAllocString(u"station");
  ASSERT_TRUE(SysReAllocString(&s, s + 3));  // the source lives inside the old string
  EXPECT_EQ(zov::BstrView(s), u"tion");
  ASSERT_TRUE(SysReAllocStringLen(&s, u"posting", 4));
  EXPECT_EQ(zov::BstrView(s), u"post");
  // Null source: the old characters are kept and the new tail is zero.
  ASSERT_TRUE(SysReAllocStringLen(&s, nullptr, 6));
  EXPECT_EQ(zov::BstrView(s), std::u16string_view(u"post\0\0", 6));
  ASSERT_TRUE(SysReAllocStringLen(&s, nullptr, 2));
  EXPECT_EQ(zov::BstrView(s), u"po");
  ASSERT_TRUE(SysReAllocString(&s, nullptr));
  EXPECT_EQ(s, nullptr);
  EXPECT_FALSE(SysReAllocString(nullptr, u"x"));
}

// Appends grow the block with room to spare; whatever the block, the string
// reads as an exact BSTR after every step, copies of it stay as they were,
// and text taken from the string itself survives the block moving.
TEST(Bstr, AppendKeepsAnExactStringThroughGrowth) {
  BSTR s = nullptr;
  std::u16string expected;
  ASSERT_TRUE(zov::BstrAppend(&s, u""));
  ASSERT_TRUE(zov::BstrAppend(&s, std::u16string_view{}));  // an empty view without a pointer
  EXPECT_EQ(SysStringByteLen(s), 0u);
  Bstr copy;
  for (int i = 0; i < 300; ++i) {
    const std::u16string part = i % 7 == 0 ? std::u16string(u"x\0y", 3) : u"<Sale/>";
    ASSERT_TRUE(zov::BstrAppend(&s, part));
    expected += part;
    ASSERT_EQ(zov::BstrView(s), expected);
    ASSERT_EQ(s[expected.size()], u'\0');
    if (i == 100) copy = Bstr::Attach(SysAllocStringLen(s, SysStringLen(s)));
  }
  const size_t at_copy = copy.View().size();
  EXPECT_EQ(copy.View(), std::u16string_view(expected).substr(0, at_copy));
  ASSERT_TRUE(zov::BstrAppend(&s, zov::BstrView(s)));  // from its own characters
  EXPECT_EQ(zov::BstrView(s), expected + expected);
  SysFreeString(s);

  // A byte string of odd length loses its last byte, as reading it as text does.
  BSTR odd = SysAllocStringByteLen("abc", 3);
  ASSERT_TRUE(zov::BstrAppend(&odd, u"z"));
  EXPECT_EQ(SysStringByteLen(odd), 4u);
  EXPECT_EQ(zov::BstrView(odd)[1], u'z');
  SysFreeString(odd);
}

TEST(Utf8Utf16, RoundTripsEveryPlane) {
  const std::string text = "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z";  // A é € 😀 z
  const std::u16string wide = zov::Utf8ToUtf16(text);
  EXPECT_EQ(wide, u"A\u00E9\u20AC\U0001F600z");
  EXPECT_EQ(zov::Utf16ToUtf8(wide), text);
  Bstr b = Bstr::Attach(zov::BstrFromUtf8(text));
  EXPECT_EQ(SysStringLen(b.Get()), 6u);  // the emoji is a surrogate pair
  EXPECT_EQ(zov::Utf8FromBstr(b.Get()), text);
  // ASCII runs of every length before and after other characters.
  for (size_t run = 0; run <= 17; ++run) {
    const std::string ascii(run, 'x');
    const std::string mixed = ascii + text + ascii;
    Bstr back = Bstr::Attach(zov::BstrFromUtf8(mixed));
    EXPECT_EQ(zov::BstrView(back.Get()), std::u16string(run, u'x') + wide + std::u16string(run, u'x'));
    EXPECT_EQ(zov::Utf8FromBstr(back.Get()), mixed);
  }
}

TEST(Utf8Utf16, InvalidUtf8BecomesReplacementCharacters) {
  struct Case {
    std::string in;
    std::u16string out;
  };
  const Case cases[] = {
      {"a\x80z", u"a\uFFFDz"},                     // stray continuation byte
      {"a\xC3", u"a\uFFFD"},                       // truncated at the end
      {"a\xE2\x82z", u"a\uFFFDz"},                 // truncated inside: one replacement
      {"\xC0\xAF", u"\uFFFD\uFFFD"},               // overlong two-byte form
      {"\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},     // overlong three-byte form
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},     // encoded surrogate
      {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
      {"\xFF", u"\uFFFD"},
      {"\xF0\x9F\x98", u"\uFFFD"},                 // truncated four-byte form
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(zov::Utf8ToUtf16(c.in), c.out);
  }
}

TEST(Utf8Utf16, LoneSurrogatesBecomeReplacementCharacters) {
  EXPECT_EQ(zov::Utf16ToUtf8(std::u16string(u"a") + char16_t(0xD800) + u"b"), "a\xEF\xBF\xBD" "b");
  EXPECT_EQ(zov::Utf16ToUtf8(std::u16string(1, char16_t(0xDC00))), "\xEF\xBF\xBD");
  EXPECT_EQ(zov::Utf16ToUtf8(std::u16string(1, char16_t(0xD83D))), "\xEF\xBF\xBD");  // high at the end
  std::string out = "stale";
  zov::Utf16ToUtf8(u"\xD800\xD800\xDC00", &out);  // the second high surrogate has its low one
  EXPECT_EQ(out, "\xEF\xBF\xBD\xF0\x90\x80\x80");
}

TEST(Utf8Utf16, ByteOrderMarksAndZerosAreCharacters) {
  const std::string texts[] = {"\xEF\xBB\xBF" "start", std::string("a\0b", 3), "plain ascii text, long enough"};
  for (const std::string& text : texts) {
    zov::Bstr b(text);
    EXPECT_EQ(zov::Utf8FromBstr(b.Get()), text);
    EXPECT_EQ(SysStringLen(b.Get()), zov::Utf8ToUtf16(text).size());
  }
  EXPECT_EQ(zov::Utf8ToUtf16("\xEF\xBB\xBF" "x"), u"\xFEFF" u"x");
}

}  // namespace
