// RFC 2047 words: how a non-ASCII subject, sender or display name is
// written into a header (as "=?utf-8?B?...?=" words of whole characters).
#include "wirrow/mail/mail_text.h"
#include "wirrow/mail/mime_codecs.h"

namespace zov::mailtext {

std::string EncodeWords(std::string_view text) {
  if (IsAscii(text)) return std::string(text);
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    size_t end = i + 45 < text.size() ? i + 45 : text.size();
    // Never split a character: back off continuation bytes.
    while (end < text.size() && end > i + 1 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    if (!out.empty()) out += ' ';
    out += "=?utf-8?B?" + CBase64::EncodeText(text.data() + i, end - i) + "?=";
    i = end;
  }
  return out;
}

std::string EncodeDisplayName(std::string_view name) {
  if (IsAscii(name)) return std::string(name);
  const size_t b = name.find_first_not_of(" \t");
  const size_t e = name.find_last_not_of(" \t");
  std::string_view core = name.substr(b, e - b + 1);
  if (core.size() >= 2 && core.front() == '"' && core.back() == '"') core = core.substr(1, core.size() - 2);
  return std::string(name.substr(0, b)) + EncodeWords(core) + std::string(name.substr(e + 1));
}

std::string EncodeAddressText(std::string_view text) {
  if (IsAscii(text)) return std::string(text);
  const size_t lt = text.rfind('<');
  if (lt == std::string_view::npos || Trim(text.substr(0, lt)).empty()) return std::string(text);
  return EncodeDisplayName(text.substr(0, lt)) + std::string(text.substr(lt));
}

}  // namespace zov::mailtext
