// Soundex codes and scores.
#include "wirrow/util/soundex.h"

namespace zov {

namespace {

constexpr char kCodes[] = "01230120022455012623010202";

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

std::string SoundexCode(std::string_view text) {
  if (text.empty() || !IsLetter(text[0])) return {};
  std::string code(5, ' ');
  code[0] = Upper(text[0]);
  size_t written = 1;
  char last = 0;
  for (size_t i = 1; i < text.size() && written < 4 && IsLetter(text[i]); ++i) {
    char digit = kCodes[Upper(text[i]) - 'A'];
    if (digit == '0' || digit == last) continue;
    code[written++] = digit;
    last = digit;
  }
  return code;
}

std::vector<std::string> SoundexWordCodes(std::string_view text) {
  std::vector<std::string> codes{SoundexCode(text)};
  for (size_t i = 1; i < text.size(); ++i)
    if (IsLetter(text[i]) && !IsLetter(text[i - 1])) codes.push_back(SoundexCode(text.substr(i)));
  return codes;
}

double SoundexScore(const std::vector<std::string>& first, const std::vector<std::string>& second) {
  const size_t total = first.size() + second.size();
  if (total == 0) return 0;
  double s = 0;
  for (size_t i = 0; i < first.size(); ++i)
    for (size_t j = 0; j < second.size(); ++j)
      if (first[i] == second[j]) s += i == j ? 1.5 : 1.0;
  return 2 * s / static_cast<double>(total);
}

}  // namespace zov
