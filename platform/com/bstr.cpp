// BSTR allocation and the UTF-8 <-> UTF-16 conversions used at the COM
// boundary. A BSTR is one malloc'ed block: a 32-bit byte count, the data, then
// zero bytes; the pointer handed out points at the data. The count is kept in
// bytes so that byte strings of odd length (SysAllocStringByteLen) survive
// copying and measuring.
#include <malloc.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/com/com.h"

namespace {

constexpr size_t kHeaderBytes = sizeof(uint32_t);
// Three zero bytes after the data: with an odd byte count the last data byte
// and the next one form a char16_t, so one more pair is needed for a wide zero.
constexpr size_t kTailBytes = 3;
// Largest byte count accepted; keeps the block size well inside 32 bits.
constexpr UINT kMaxBytes = 0x7FFFFFF0u;

char* BlockOf(BSTR bstr) { return reinterpret_cast<char*>(bstr) - kHeaderBytes; }

uint32_t ByteCountOf(BSTR bstr) {
  uint32_t count;
  std::memcpy(&count, BlockOf(bstr), sizeof count);
  return count;
}

// A new BSTR of `bytes` bytes, terminated, its data left for the caller.
BSTR AllocUnfilled(UINT bytes) {
  if (bytes > kMaxBytes) return nullptr;
  auto* block = static_cast<char*>(std::malloc(kHeaderBytes + bytes + kTailBytes));
  if (!block) return nullptr;
  const uint32_t count = bytes;
  std::memcpy(block, &count, sizeof count);
  char* data = block + kHeaderBytes;
  std::memset(data + bytes, 0, kTailBytes);
  return reinterpret_cast<BSTR>(data);
}

// A new BSTR of `bytes` bytes copied from `src`, or zeroed when src is null.
BSTR AllocBytes(const void* src, UINT bytes) {
  BSTR out = AllocUnfilled(bytes);
  if (!out) return nullptr;
  if (src)
    std::memcpy(out, src, bytes);
  else
    std::memset(out, 0, bytes);
  return out;
}

void AppendUtf16(std::u16string* out, char32_t cp) {
  if (cp < 0x10000) {
    out->push_back(static_cast<char16_t>(cp));
    return;
  }
  cp -= 0x10000;
  out->push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
  out->push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
}

void AppendUtf8(std::string* out, char32_t cp) {
  if (cp < 0x80) {
    out->push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

constexpr char32_t kReplacement = 0xFFFD;

}  // namespace

extern "C" BSTR SysAllocString(const OLECHAR* psz) {
  if (!psz) return nullptr;
  return SysAllocStringLen(psz, static_cast<UINT>(std::char_traits<char16_t>::length(psz)));
}

// pch null: a zeroed string of cch characters.
extern "C" BSTR SysAllocStringLen(const OLECHAR* pch, UINT cch) {
  if (cch > kMaxBytes / sizeof(OLECHAR)) return nullptr;
  return AllocBytes(pch, cch * static_cast<UINT>(sizeof(OLECHAR)));
}

// Copies exactly len bytes (zeros included); psz null gives len zero bytes.
extern "C" BSTR SysAllocStringByteLen(const char* psz, UINT len) { return AllocBytes(psz, len); }

extern "C" void SysFreeString(BSTR bstr) {
  if (bstr) std::free(BlockOf(bstr));
}

extern "C" UINT SysStringLen(BSTR bstr) { return bstr ? ByteCountOf(bstr) / sizeof(OLECHAR) : 0; }

extern "C" UINT SysStringByteLen(BSTR bstr) { return bstr ? ByteCountOf(bstr) : 0; }

// The new string is made before the old one is freed, so psz may point into *pbstr.
extern "C" INT SysReAllocString(BSTR* pbstr, const OLECHAR* psz) {
  if (!pbstr) return FALSE;
  BSTR fresh = nullptr;
  if (psz) {
    fresh = SysAllocString(psz);
    if (!fresh) return FALSE;
  }
  SysFreeString(*pbstr);
  *pbstr = fresh;
  return TRUE;
}

// psz null keeps the old characters (as many as fit) and zeroes the rest.
extern "C" INT SysReAllocStringLen(BSTR* pbstr, const OLECHAR* psz, UINT len) {
  if (!pbstr) return FALSE;
  BSTR fresh = SysAllocStringLen(psz, len);
  if (!fresh) return FALSE;
  if (!psz && *pbstr) {
    const UINT keep = std::min(len, SysStringLen(*pbstr));
    std::memcpy(fresh, *pbstr, keep * sizeof(OLECHAR));
  }
  SysFreeString(*pbstr);
  *pbstr = fresh;
  return TRUE;
}

namespace zov {

bool BstrAppend(BSTR* bstr, std::u16string_view more) {
  const UINT chars = *bstr ? ByteCountOf(*bstr) / sizeof(OLECHAR) : 0;
  if (more.size() > kMaxBytes / sizeof(OLECHAR) - chars) return false;
  const size_t bytes = (chars + more.size()) * sizeof(OLECHAR);
  const size_t needed = kHeaderBytes + bytes + kTailBytes;
  char* block = *bstr ? BlockOf(*bstr) : nullptr;
  const size_t room = block ? malloc_usable_size(block) : 0;
  if (needed > room) {
    // Text appended from the string itself is kept apart before the block moves.
    const auto* data = reinterpret_cast<const char*>(more.data());
    if (block && data >= block && data < block + room) {
      const std::u16string own(more);
      return BstrAppend(bstr, own);
    }
    const size_t grown = std::max(needed, std::min<size_t>(room * 2, kHeaderBytes + kMaxBytes + kTailBytes));
    auto* moved = static_cast<char*>(std::realloc(block, grown));
    if (!moved) return false;
    block = moved;
    *bstr = reinterpret_cast<BSTR>(block + kHeaderBytes);
  }
  char* data = block + kHeaderBytes;
  // An empty view may carry no pointer at all, which memmove must not see.
  if (!more.empty()) std::memmove(data + chars * sizeof(OLECHAR), more.data(), more.size() * sizeof(OLECHAR));
  const uint32_t count = static_cast<uint32_t>(bytes);
  std::memcpy(block, &count, sizeof count);
  std::memset(data + bytes, 0, kTailBytes);
  return true;
}

// Each maximal ill-formed subsequence (an unexpected byte, a truncated
// sequence, an overlong form, an encoded surrogate, a code point above
// U+10FFFF) becomes one U+FFFD, so the text that follows is kept intact.
std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  const size_t n = text.size();
  size_t i = 0;
  while (i < n) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
      out.push_back(lead);
      ++i;
      continue;
    }
    int trail;
    char32_t cp;
    unsigned char low = 0x80, high = 0xBF;  // allowed range of the first trail byte
    if (lead >= 0xC2 && lead <= 0xDF) {
      trail = 1;
      cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      trail = 2;
      cp = lead & 0x0F;
      if (lead == 0xE0) low = 0xA0;   // overlong
      if (lead == 0xED) high = 0x9F;  // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      trail = 3;
      cp = lead & 0x07;
      if (lead == 0xF0) low = 0x90;   // overlong
      if (lead == 0xF4) high = 0x8F;  // above U+10FFFF
    } else {
      out.push_back(kReplacement);
      ++i;
      continue;
    }
    size_t j = i + 1;
    bool ok = true;
    for (int k = 0; k < trail; ++k, ++j) {
      if (j >= n) {
        ok = false;
        break;
      }
      const auto b = static_cast<unsigned char>(text[j]);
      if (b < (k == 0 ? low : 0x80) || b > (k == 0 ? high : 0xBF)) {
        ok = false;
        break;
      }
      cp = (cp << 6) | (b & 0x3F);
    }
    if (ok)
      AppendUtf16(&out, cp);
    else
      out.push_back(kReplacement);
    i = j;  // on failure j is the byte that broke the sequence; it starts the next one
  }
  return out;
}

// Surrogate pairs combine; a lone surrogate becomes U+FFFD.
void Utf16ToUtf8(std::u16string_view text, std::string* out) {
  // The ASCII start (usually all of it) measured a few units at a time and
  // narrowed in one go; the rest from the first other character on.
  const size_t n = text.size();
  size_t ascii = 0;
  for (; ascii + 4 <= n; ascii += 4) {
    uint64_t units;
    std::memcpy(&units, text.data() + ascii, 8);
    if (units & 0xFF80FF80FF80FF80ull) break;
  }
  while (ascii < n && text[ascii] < 0x80) ++ascii;
  out->resize(ascii);
  char* narrow = out->data();
  for (size_t i = 0; i < ascii; ++i) narrow[i] = static_cast<char>(text[i]);
  if (ascii == n) return;
  for (size_t i = ascii; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c < 0x80) {
      out->push_back(static_cast<char>(c));
    } else if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      AppendUtf8(out, 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (text[i + 1] - 0xDC00));
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      // A lone surrogate is never joined with the unit after it.
      AppendUtf8(out, kReplacement);
    } else {
      AppendUtf8(out, c);
    }
  }
}

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  Utf16ToUtf8(text, &out);
  return out;
}

BSTR BstrFromUtf8(std::string_view text) {
  // ASCII, the usual case: widened into a string of the same length in one
  // pass, eight bytes at a time; other text from the first byte above 127 on.
  const size_t n = text.size();
  if (n > kMaxBytes / sizeof(OLECHAR)) return nullptr;
  BSTR out = AllocUnfilled(static_cast<UINT>(n * sizeof(OLECHAR)));
  if (!out) return nullptr;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t word;
    std::memcpy(&word, bytes + i, 8);
    if (word & 0x8080808080808080ull) break;
    for (size_t k = 0; k < 8; ++k) out[i + k] = bytes[i + k];
  }
  for (; i < n && bytes[i] < 0x80; ++i) out[i] = bytes[i];
  if (i == n) return out;
  SysFreeString(out);
  const std::u16string wide = Utf8ToUtf16(text);
  return SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
}

std::string Utf8FromBstr(BSTR bstr) { return Utf16ToUtf8(BstrView(bstr)); }

}  // namespace zov
