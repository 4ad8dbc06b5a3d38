// Windows-1252 <-> UTF-8, strict and lossy, and UTF-8 character counting.
#include "platform/text/windows1252.h"

#include <cstdint>
#include <cstring>

namespace zov {

namespace {

// Windows-1252 codes 0x80..0x9F. The unassigned codes 0x81, 0x8D, 0x8F, 0x90
// and 0x9D stand for the C1 control of the same number, both ways.
constexpr char32_t kHighCodes[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

void AppendUtf8(char32_t c, std::string& out) {
  if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
  } else {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
  }
  out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
}

// The Windows-1252 byte of a code point at or above 0x80; -1 when none.
int EncodeHigh(char32_t c) {
  if (c >= 0xA0 && c <= 0xFF) return static_cast<int>(c);
  for (int i = 0; i < 32; ++i)
    if (kHighCodes[i] == c) return 0x80 + i;
  return -1;
}

// Reads one UTF-8 sequence starting at a lead byte of 0x80 or above; strict
// (no overlong forms, surrogates or values past U+10FFFF). Returns the
// sequence length, 0 when it is not UTF-8.
std::size_t DecodeSequence(std::string_view text, std::size_t i, char32_t* out) {
  unsigned char b = static_cast<unsigned char>(text[i]);
  std::size_t extra;
  char32_t c;
  if ((b & 0xE0) == 0xC0) {
    extra = 1;
    c = b & 0x1F;
  } else if ((b & 0xF0) == 0xE0) {
    extra = 2;
    c = b & 0x0F;
  } else if ((b & 0xF8) == 0xF0) {
    extra = 3;
    c = b & 0x07;
  } else {
    return 0;
  }
  if (text.size() - i <= extra) return 0;
  for (std::size_t k = 1; k <= extra; ++k) {
    if (!IsContinuation(text[i + k])) return 0;
    c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
  }
  static constexpr char32_t kSmallest[4] = {0, 0x80, 0x800, 0x10000};
  if (c < kSmallest[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  *out = c;
  return extra + 1;
}

// The first byte of 0x80 or above at or after `from`; text.size() if none.
std::size_t EndOfAscii(std::string_view text, std::size_t from) {
  std::size_t i = from;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + i, 8);
    if (word & 0x8080808080808080ull) break;
  }
  while (i < text.size() && static_cast<unsigned char>(text[i]) < 0x80) ++i;
  return i;
}

}  // namespace

bool IsAsciiText(std::string_view text) {
  const char* p = text.data();
  std::size_t n = text.size();
  std::uint64_t any = 0;
  for (; n >= 8; p += 8, n -= 8) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    any |= word;
  }
  for (; n > 0; ++p, --n) any |= static_cast<unsigned char>(*p);
  return (any & 0x8080808080808080ull) == 0;
}

void Windows1252ToUtf8(std::string_view bytes, std::string& out) {
  out.reserve(out.size() + bytes.size() + bytes.size() / 2);
  std::size_t i = 0;
  while (i < bytes.size()) {
    // Copy the run of ASCII up to the next byte of 0x80 or above at once.
    const std::size_t run = EndOfAscii(bytes, i);
    out.append(bytes.data() + i, run - i);
    if (run == bytes.size()) break;
    unsigned char b = static_cast<unsigned char>(bytes[run]);
    AppendUtf8(b < 0xA0 ? kHighCodes[b - 0x80] : b, out);
    i = run + 1;
  }
}

std::size_t Windows1252ToUtf8(std::string_view bytes, char* out) {
  const char* p = bytes.data();
  const std::size_t n = bytes.size();
  char* at = out;
  std::size_t i = 0;
  while (i < n) {
    // Eight ASCII bytes at a time, then one byte.
    for (; i + 8 <= n; i += 8, at += 8) {
      std::uint64_t word;
      std::memcpy(&word, p + i, 8);
      if (word & 0x8080808080808080ull) break;
      std::memcpy(at, &word, 8);
    }
    if (i == n) break;
    const unsigned char b = static_cast<unsigned char>(p[i++]);
    if (b < 0x80) {
      *at++ = static_cast<char>(b);
      continue;
    }
    const char32_t c = b < 0xA0 ? kHighCodes[b - 0x80] : b;
    if (c < 0x800) {
      *at++ = static_cast<char>(0xC0 | (c >> 6));
    } else {
      *at++ = static_cast<char>(0xE0 | (c >> 12));
      *at++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    }
    *at++ = static_cast<char>(0x80 | (c & 0x3F));
  }
  return static_cast<std::size_t>(at - out);
}

namespace {

// Appends the Windows-1252 form of UTF-8 text. A character without one (or
// a byte that begins no sequence) stops the text with false, or, when
// lossy, becomes "?" (one per byte for a byte that begins no sequence).
bool AppendWindows1252(std::string_view text, std::string& out, bool lossy) {
  out.reserve(out.size() + text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    // Copy the run of ASCII up to the next multi-byte character at once.
    const std::size_t run = EndOfAscii(text, i);
    out.append(text.data() + i, run - i);
    i = run;
    if (i == text.size()) break;
    char32_t c = 0;
    const std::size_t length = DecodeSequence(text, i, &c);
    const int b = length == 0 ? -1 : EncodeHigh(c);
    if (b < 0 && !lossy) return false;
    out.push_back(b < 0 ? '?' : static_cast<char>(b));
    i += length == 0 ? 1 : length;
  }
  return true;
}

}  // namespace

bool Utf8ToWindows1252(std::string_view text, std::string& out) { return AppendWindows1252(text, out, false); }

void Utf8ToWindows1252Lossy(std::string_view text, std::string& out) { AppendWindows1252(text, out, true); }

bool Utf8ToWindows1252(std::string_view text, char* out, std::size_t* written) {
  const char* p = text.data();
  const std::size_t n = text.size();
  char* at = out;
  std::size_t i = 0;
  bool ok = true;
  while (i < n) {
    // Eight ASCII bytes at a time, then one character.
    for (; i + 8 <= n; i += 8, at += 8) {
      std::uint64_t word;
      std::memcpy(&word, p + i, 8);
      if (word & 0x8080808080808080ull) break;
      std::memcpy(at, &word, 8);
    }
    if (i == n) break;
    if (static_cast<unsigned char>(p[i]) < 0x80) {
      *at++ = p[i++];
      continue;
    }
    char32_t c = 0;
    const std::size_t length = DecodeSequence(text, i, &c);
    const int b = length == 0 ? -1 : EncodeHigh(c);
    if (b < 0) {
      ok = false;
      break;
    }
    *at++ = static_cast<char>(b);
    i += length;
  }
  *written = static_cast<std::size_t>(at - out);
  return ok;
}

std::size_t CountTextChars(std::string_view text) {
  // Eight bytes at a time: a continuation byte has bit 7 set and bit 6 clear.
  const char* p = text.data();
  std::size_t n = text.size(), continuations = 0;
  for (; n >= 8; p += 8, n -= 8) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    std::uint64_t marks = (word & ~(word << 1) & 0x8080808080808080ull) >> 7;  // 1 per continuation byte
    continuations += static_cast<std::size_t>((marks * 0x0101010101010101ull) >> 56);
  }
  for (; n > 0; ++p, --n) continuations += IsContinuation(*p);
  return text.size() - continuations;
}

std::size_t AdvanceTextChars(std::string_view text, std::size_t from, std::size_t count, std::size_t* taken) {
  std::size_t i = from < text.size() ? from : text.size(), n = 0;
  if (count > 0) {
    // Continuation bytes at the start belong to no character here.
    while (i < text.size() && IsContinuation(text[i])) ++i;
    while (i < text.size() && n < count) {
      ++i;
      while (i < text.size() && IsContinuation(text[i])) ++i;
      ++n;
    }
  }
  if (taken) *taken = n;
  return i;
}

}  // namespace zov
