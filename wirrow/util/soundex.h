// Soundex codes and the word-by-word similarity score of two texts.
//
//   zov::SoundexCode("Tractor");   // "T623 "
//   zov::SoundexScore(zov::SoundexWordCodes("red apple"),
//                     zov::SoundexWordCodes("apple red"));  // 1.0
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zov {

// Five characters: the upper-cased first letter, up to three digits, then
// spaces; "" when the text does not start with an ASCII letter. Letters coded
// "0" (vowels, H, W, Y) write nothing and do not separate equal digits; the
// first letter's own digit does not count as written; coding stops at the
// first character that is not a letter.
std::string SoundexCode(std::string_view text);

// The code of the whole text, then the code of the text from every letter
// that follows a non-letter on.
std::vector<std::string> SoundexWordCodes(std::string_view text);

// 2 x S / (codes in both lists), where S counts 1 for every equal pair of
// codes across the lists and 0.5 more when the pair stands at the same
// position; 0 when both lists are empty.
double SoundexScore(const std::vector<std::string>& first, const std::vector<std::string>& second);

}  // namespace zov
