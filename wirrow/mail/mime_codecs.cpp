// base64 and quoted-printable coding of MIME parts.
#include "wirrow/mail/mime_codecs.h"

#include <cstring>

namespace zov {

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// 254 for every byte outside the alphabet; each alphabet character (also
// with its high bit set) its index; '=' (also 189) 255.
struct DecodeTable {
  uint8_t value[256];
  DecodeTable() {
    memset(value, 254, sizeof value);
    for (int i = 0; i < 64; ++i) {
      const auto c = static_cast<unsigned char>(kAlphabet[i]);
      value[c] = static_cast<uint8_t>(i);
      value[c | 0x80] = static_cast<uint8_t>(i);
    }
    value['='] = 255;
    value['=' | 0x80] = 255;
  }
};

const DecodeTable& Base64DecodeTable() {
  static const DecodeTable table;
  return table;
}

// The same values placed where they go in a group of 24 bits, with the top
// bit set for every byte outside the alphabet: four look-ups and three ORs
// decode a whole group of alphabet characters.
struct GroupTables {
  uint32_t shifted[4][256];
  GroupTables() {
    const DecodeTable& t = Base64DecodeTable();
    for (int c = 0; c < 256; ++c) {
      const uint32_t v = t.value[c];
      for (int i = 0; i < 4; ++i) shifted[i][c] = v < 64 ? v << (18 - 6 * i) : 0x80000000u;
    }
  }
};

const GroupTables& Base64GroupTables() {
  static const GroupTables tables;
  return tables;
}

// Four 6-bit values (with their count) to 0 to 3 bytes at `out`.
inline char* JoinGroup(const uint8_t s[4], int count, char* out) {
  if (count <= 1) return out;
  *out++ = static_cast<char>((s[0] << 2) | ((s[1] >> 4) & 3));
  if (count == 2) return out;
  *out++ = static_cast<char>((s[1] << 4) | ((s[2] >> 2) & 15));
  if (count == 3) return out;
  *out++ = static_cast<char>((s[2] << 6) | (s[3] & 63));
  return out;
}

// One full group of four table values: '=' in the third or fourth place
// shortens it.
inline char* DecodeGroup(uint8_t s[4], char* out) {
  int count = 4;
  if (s[2] == 255) {
    s[2] = 0;
    count = 3;
  }
  if (s[3] == 255) {
    s[3] = 0;
    --count;
  }
  return JoinGroup(s, count, out);
}

// Appends the bytes of n base64 characters to `plain`.
void DecodeInto(const char* text, size_t n, std::string& plain) {
  const size_t start = plain.size();
  plain.resize(start + n / 4 * 3 + 6);
  Base64Decoder decoder;
  size_t written = decoder.Update(text, n, plain.data() + start);
  written += decoder.Finish(plain.data() + start + written);
  plain.resize(start + written);
}

// Writes the base64 of n bytes at `out` (4 characters per started 3 bytes).
char* EncodeInto(const unsigned char* in, size_t n, char* out) {
  size_t i = 0;
  for (; i + 3 <= n; i += 3) {
    const unsigned v = (unsigned(in[i]) << 16) | (unsigned(in[i + 1]) << 8) | in[i + 2];
    out[0] = kAlphabet[v >> 18];
    out[1] = kAlphabet[(v >> 12) & 63];
    out[2] = kAlphabet[(v >> 6) & 63];
    out[3] = kAlphabet[v & 63];
    out += 4;
  }
  if (n - i == 1) {
    const unsigned v = unsigned(in[i]) << 16;
    out[0] = kAlphabet[v >> 18];
    out[1] = kAlphabet[(v >> 12) & 63];
    out[2] = '=';
    out[3] = '=';
    out += 4;
  } else if (n - i == 2) {
    const unsigned v = (unsigned(in[i]) << 16) | (unsigned(in[i + 1]) << 8);
    out[0] = kAlphabet[v >> 18];
    out[1] = kAlphabet[(v >> 12) & 63];
    out[2] = kAlphabet[(v >> 6) & 63];
    out[3] = '=';
    out += 4;
  }
  return out;
}

int HexValue(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return 127;
}

// Appends the bytes of a quoted-printable text to `out`.
void QuotedPrintableInto(const char* text, size_t n, std::string& out) {
  const size_t start = out.size();
  out.resize(start + n);
  char* o = out.data() + start;
  size_t i = 0;
  while (i < n) {
    const char* eq = static_cast<const char*>(memchr(text + i, '=', n - i));
    const size_t plainEnd = eq ? static_cast<size_t>(eq - text) : n;
    memcpy(o, text + i, plainEnd - i);
    o += plainEnd - i;
    i = plainEnd;
    if (i >= n) break;
    // text[i] is '='.
    if (i + 2 < n && text[i + 1] == '\r' && text[i + 2] == '\n') {
      i += 3;  // soft line break
    } else if (i + 1 < n && text[i + 1] == '\n') {
      i += 2;
    } else if (i + 2 < n) {
      *o++ = static_cast<char>(HexValue(static_cast<unsigned char>(text[i + 1])) * 16 +
                               HexValue(static_cast<unsigned char>(text[i + 2])));
      i += 3;
    } else if (i + 1 == n || (i + 2 == n && text[i + 1] == '\r')) {
      // '=' (or "=\r") at the very end: a soft line break cut short.
      break;
    } else {
      // '=' with one more character: kept as it stands.
      *o++ = '=';
      *o++ = text[i + 1];
      i += 2;
    }
  }
  out.resize(static_cast<size_t>(o - out.data()));
}

}  // namespace

size_t Base64Decoder::Update(const char* text, size_t n, char* start) {
  const uint8_t* table = Base64DecodeTable().value;
  const auto& g = Base64GroupTables().shifted;
  char* out = start;
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  const auto* end = p + n;
  while (p < end) {
    // Whole groups of alphabet characters in one step.
    if (have_ == 0) {
      while (end - p >= 4) {
        const uint32_t x = g[0][p[0]] | g[1][p[1]] | g[2][p[2]] | g[3][p[3]];
        if (x & 0x80000000u) break;
        out[0] = static_cast<char>(x >> 16);
        out[1] = static_cast<char>(x >> 8);
        out[2] = static_cast<char>(x);
        out += 3;
        p += 4;
      }
      if (p == end) break;
    }
    const unsigned char c = *p++;
    if (AltBase64::CBase64::IsIgnorable(c)) continue;
    group_[have_++] = table[c];
    if (have_ == 4) {
      out = DecodeGroup(group_, out);
      have_ = 0;
    }
  }
  return static_cast<size_t>(out - start);
}

size_t Base64Decoder::Finish(char* start) {
  // An unpadded tail decodes as if padded; one character alone holds no byte.
  char* out = start;
  if (have_ >= 2) {
    for (int i = have_; i < 4; ++i) group_[i] = 255;
    out = DecodeGroup(group_, out);
  }
  have_ = 0;
  return static_cast<size_t>(out - start);
}

namespace AltBase64 {

void CBase64::Reserve(std::string& buffer, size_t n) {
  if (n > buffer.capacity()) buffer.reserve((n / 4096 + 1) * 4096);
  buffer.clear();
}

void CBase64::EncodeBytes(const void* bytes, size_t n) {
  Reserve(plain_, n);
  plain_.assign(static_cast<const char*>(bytes), n);
  Reserve(encoded_, 2 * n);
  encoded_.resize((n + 2) / 3 * 4);
  EncodeInto(reinterpret_cast<const unsigned char*>(plain_.data()), n, encoded_.data());
}

void CBase64::EncodeText(const char* text) {
  if (text) EncodeBytes(text, strlen(text));
}

void CBase64::DecodeBytes(const char* text, size_t n) {
  Reserve(encoded_, n);
  for (size_t i = 0; i < n; ++i)
    if (!IsIgnorable(static_cast<unsigned char>(text[i]))) encoded_.push_back(text[i]);
  Reserve(plain_, n);
  DecodeInto(encoded_.data(), encoded_.size(), plain_);
}

void CBase64::DecodeText(const char* text) {
  if (text) DecodeBytes(text, strlen(text));
}

}  // namespace AltBase64

size_t CBase64::Decode(const char* source, unsigned char* destination) {
  AltBase64::CBase64 engine;
  engine.DecodeText(source);
  const std::string& plain = engine.PlainData();
  if (!plain.empty()) memcpy(destination, plain.data(), plain.size());
  return plain.size();
}

std::string CBase64::Encode(const unsigned char* bytes, size_t n) { return EncodeText(bytes, n); }

std::string CBase64::DecodeText(std::string_view text) {
  std::string plain;
  DecodeInto(text.data(), text.size(), plain);
  return plain;
}

std::string CBase64::EncodeText(const void* bytes, size_t n) {
  std::string out((n + 2) / 3 * 4, '\0');
  EncodeInto(static_cast<const unsigned char*>(bytes), n, out.data());
  return out;
}

void CBase64::EncodeLines(const void* bytes, size_t n, std::string& out) {
  constexpr size_t kChunk = 57;
  const size_t start = out.size();
  out.resize(start + (n + 2) / 3 * 4 + (n + kChunk - 1) / kChunk * 2);
  char* o = out.data() + start;
  const auto* in = static_cast<const unsigned char*>(bytes);
  for (size_t done = 0; done < n; done += kChunk) {
    const size_t len = n - done < kChunk ? n - done : kChunk;
    o = EncodeInto(in + done, len, o);
    *o++ = '\r';
    *o++ = '\n';
  }
  out.resize(static_cast<size_t>(o - out.data()));
}

size_t CQuotedPrintable::Decode(const char* source, unsigned char* destination) {
  std::string plain;
  QuotedPrintableInto(source, strlen(source), plain);
  if (!plain.empty()) memcpy(destination, plain.data(), plain.size());
  return plain.size();
}

std::string CQuotedPrintable::DecodeText(std::string_view text) {
  std::string out;
  QuotedPrintableInto(text.data(), text.size(), out);
  return out;
}

}  // namespace zov
