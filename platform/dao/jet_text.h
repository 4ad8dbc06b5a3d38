// Text helpers of the Jet translator and functions: UTF-8 walking, the case
// folding Jet's text comparisons use, the ANSI code page behind CHR, and the
// text forms Jet gives numbers. Internal to the database layer.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zov::dao::jet {

// Decodes UTF-8 into code points; a malformed byte stands for itself (as
// Windows-1252 would read it) so that no input is ever refused.
std::u32string DecodeUtf8(std::string_view text);
void AppendUtf8(std::u32string_view codePoints, std::string* out);
void AppendUtf8(char32_t codePoint, std::string* out);
std::string EncodeUtf8(std::u32string_view codePoints);

// Case mapping of one code point for ASCII, Latin-1, Latin Extended-A, Greek
// and Cyrillic; other code points map to themselves.
char32_t ToLowerChar(char32_t c);
char32_t ToUpperChar(char32_t c);
std::string ToLowerText(std::string_view text);
std::string ToUpperText(std::string_view text);

// The character CHR(code) gives: codes 0..255 read in Windows-1252, the
// system's ANSI code page. False for a code outside 0..255.
bool AnsiCharFromCode(long long code, char32_t* out);

// Jet's text form of a double (as CStr and `&` write it): up to 15
// significant digits, no trailing zeros, "E+nn"/"E-nn" for large and small
// magnitudes, "-" for negatives.
std::string NumberText(double value);

// True when the whole text (blanks around it allowed) is a number Jet would
// accept where one is expected ("12", " -3.5 ", "1E3", ".5"); *out gets it.
bool ParseNumberText(std::string_view text, double* out);

}  // namespace zov::dao::jet
