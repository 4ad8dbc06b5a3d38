// Small text helpers that the files of the mail message share, and the
// RFC 2047 words of headers (mail_words.cpp). Inside the mail room only.
#pragma once

#include <string>
#include <string_view>

namespace zov::mailtext {

inline constexpr std::string_view kCrLf = "\r\n";
inline constexpr char kSpaces[] = " \t\r\n\v\f";

inline std::string_view Trim(std::string_view s, const char* set = kSpaces) {
  const size_t b = s.find_first_not_of(set);
  if (b == std::string_view::npos) return {};
  return s.substr(b, s.find_last_not_of(set) - b + 1);
}

inline bool IsAscii(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// RFC 2047 words ("=?utf-8?B?...?=") for a non-ASCII text, each of at most
// 45 bytes of whole characters, joined by a space; ASCII text as it is.
std::string EncodeWords(std::string_view text);
// A display name for a header: non-ASCII names (unquoted) as RFC 2047
// words, the blanks around it kept.
std::string EncodeDisplayName(std::string_view name);
// A From text "Name <addr>" with a non-ASCII name written as words.
std::string EncodeAddressText(std::string_view text);

}  // namespace zov::mailtext
