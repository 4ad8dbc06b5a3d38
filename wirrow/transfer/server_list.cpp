// The server-list rule and its text helpers.
#include "wirrow/transfer/server_list.h"

namespace zov {

std::vector<std::string> SplitByString(std::string_view text, std::string_view separator) {
  std::vector<std::string> pieces;
  if (text.empty()) return pieces;
  if (separator.empty()) {
    pieces.emplace_back(text);
    return pieces;
  }
  size_t start = 0;
  for (;;) {
    size_t at = text.find(separator, start);
    if (at == std::string_view::npos) {
      if (start < text.size()) pieces.emplace_back(text.substr(start));
      return pieces;
    }
    pieces.emplace_back(text.substr(start, at - start));
    start = at + separator.size();
  }
}

std::string TrimCharacters(std::string_view text, std::string_view characters) {
  size_t end = text.find_last_not_of(characters);
  if (end == std::string_view::npos) return {};
  text = text.substr(0, end + 1);
  size_t start = text.find_first_not_of(characters);
  return std::string(text.substr(start));
}

HRESULT ConnectToServerList(const std::string& server, const ConnectOneServer& attempt, VARIANT_BOOL* result) {
  *result = VARIANT_FALSE;
  HRESULT hr = S_OK;
  for (const std::string& piece : SplitByString(server, ";")) {
    std::string host = TrimCharacters(piece, " \t\r\n");
    if (host.empty()) continue;
    hr = attempt(host, result);
    if (SUCCEEDED(hr) && *result) break;
  }
  return hr;
}

}  // namespace zov
