// The MIME codecs: base64 groups, padding and junk, line-wise encoding,
// quoted-printable escapes and soft breaks, and a short fuzz of both
// decoders.
#include "wirrow/mail/mime_codecs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace zov {
namespace {

TEST(MimeCodecs, Base64EncodesGroupsAndPads) {
  const struct {
    std::string plain, encoded;
  } cases[] = {
      {"", ""}, {"a", "YQ=="}, {"ab", "YWI="}, {"abc", "YWJj"}, {"abcd", "YWJjZA=="},
      {std::string("\0\xff\x10", 3), "AP8Q"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CBase64::EncodeText(c.plain.data(), c.plain.size()), c.encoded) << c.plain;
    CBase64 coder;
    EXPECT_EQ(coder.Encode(reinterpret_cast<const unsigned char*>(c.plain.data()), c.plain.size()), c.encoded);
    EXPECT_EQ(CBase64::DecodeText(c.encoded), c.plain) << c.encoded;
  }
  // 57 bytes are one line of 76 characters.
  const std::string bytes(57, 'x');
  EXPECT_EQ(CBase64::EncodeText(bytes.data(), bytes.size()).size(), 76u);
  AltBase64::CBase64 engine;
  engine.EncodeText("abc");
  EXPECT_EQ(engine.EncodedText(), "YWJj");
  engine.EncodeText(nullptr);  // nothing for a null text
  EXPECT_EQ(engine.EncodedText(), "YWJj");
}

TEST(MimeCodecs, Base64DecodingSkipsBlanksAndKeepsTheTableQuirks) {
  const struct {
    std::string encoded, plain;
  } cases[] = {
      {"YQ==", "a"},
      {"YW\r\nJj\tZA =\r\n=", "abcd"},  // line ends, tabs and spaces are not there
      {"YWI", "ab"},                    // an unpadded tail decodes as if padded
      {"YQ", "a"},
      {"YWJjZ", "abc"},                 // one last character holds no byte
      {"\xD9\xD1==", "a"},              // alphabet characters with the high bit set
      {"!!!!", "\xFB\xEF\xBE"},         // junk enters the arithmetic as 254
      {"YQ==YWI=", "aab"},              // padding inside the text ends only its group
      {"Y=Q=", "c\xF4"},               // '=' second counts as 255 in the arithmetic
  };
  for (const auto& c : cases) EXPECT_EQ(CBase64::DecodeText(c.encoded), c.plain) << c.encoded;
  // Through the coder interface: a NUL-terminated text into a buffer.
  unsigned char out[16] = {};
  CBase64 coder;
  ASSERT_EQ(coder.Decode("YWJj", out), 3u);
  EXPECT_EQ(memcmp(out, "abc", 3), 0);
}

TEST(MimeCodecs, EncodeLinesWritesLinesOf76Characters) {
  std::string bytes(58, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
  std::string out = "head";
  CBase64::EncodeLines(bytes.data(), bytes.size(), out);
  const std::string first = CBase64::EncodeText(bytes.data(), 57);
  EXPECT_EQ(out, "head" + first + "\r\n" + CBase64::EncodeText(bytes.data() + 57, 1) + "\r\n");
  EXPECT_EQ(CBase64::DecodeText(out.substr(4)), bytes);
  std::string empty;
  CBase64::EncodeLines("", 0, empty);
  EXPECT_EQ(empty, "");
}

TEST(MimeCodecs, QuotedPrintableDecodesEscapesAndSoftBreaks) {
  const struct {
    std::string encoded, plain;
  } cases[] = {
      {"=41=0D=0A", "A\r\n"},
      {"ab=\r\ncd", "abcd"},
      {"ab=\ncd", "abcd"},
      {"=3d", "="},
      {"plain text", "plain text"},
      {"end=", "end"},          // '=' at the very end: a soft break cut short
      {"end=\r", "end"},
      {"a=4", "a=4"},           // one character after '=': kept as it stands
      {"=ZZ", "o"},             // not hex: each digit counts 127 (0x7F7, low byte 0x6F)
      {"=\rA", "\xFA"},        // CR without LF is no soft break
  };
  for (const auto& c : cases) EXPECT_EQ(CQuotedPrintable::DecodeText(c.encoded), c.plain) << c.encoded;
  CQuotedPrintable coder;
  unsigned char out[8] = {};
  EXPECT_EQ(coder.Decode("=41b", out), 2u);
  EXPECT_EQ(memcmp(out, "Ab", 2), 0);
  EXPECT_EQ(coder.Encode(reinterpret_cast<const unsigned char*>("abc"), 3), "");
}

TEST(MimeCodecs, RoundTripsAndShortFuzz) {
  std::mt19937 gen(20);
  for (size_t n = 0; n < 400; ++n) {
    std::string bytes(n, '\0');
    for (char& c : bytes) c = static_cast<char>(gen());
    std::string lines;
    CBase64::EncodeLines(bytes.data(), bytes.size(), lines);
    ASSERT_EQ(CBase64::DecodeText(lines), bytes) << n;
    ASSERT_EQ(CBase64::DecodeText(CBase64::EncodeText(bytes.data(), bytes.size())), bytes) << n;
  }
  // Any bytes at all: no crash, and no more out than the arithmetic allows.
  std::uniform_int_distribution<int> length(0, 300);
  const char kInteresting[] = "=\r\n \tAZaz09+/\x80\xff\0";
  for (int round = 0; round < 20000; ++round) {
    std::string text(length(gen), '\0');
    for (char& c : text) c = gen() % 3 ? kInteresting[gen() % (sizeof kInteresting)] : static_cast<char>(gen());
    const std::string b = CBase64::DecodeText(text);
    ASSERT_LE(b.size(), text.size() / 4 * 3 + 3);
    const std::string q = CQuotedPrintable::DecodeText(text);
    ASSERT_LE(q.size(), text.size());
  }
}

}  // namespace
}  // namespace zov
