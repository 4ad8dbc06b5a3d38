// Small text and file helpers the engine's rooms share: trimming, the
// key=value split, the C library's integer reading, the printf form, the
// password kept out of reports, the system's error texts, whole files in
// Windows-1252, and the line reader for poller logs.
//
//   std::string key, value;
//   zov::quorvane::SplitKeyValue(" Site = 5 ", &key, &value);  // "Site", "5"
//   zov::quorvane::HideUrlPasswords("ftp://bob:pw@host/x");    // "ftp://bob@host/x"
#pragma once

#include <cstdarg>
#include <string>
#include <string_view>

namespace zov::quorvane {

// The text without white space (blank, tab, CR, LF, VT, FF) at either end.
std::string TrimWhite(std::string_view text);

// Trims white space at both ends, then appends `c` when the text is not empty
// and does not end with it.
std::string EnsureTrailingChar(std::string_view text, char c);

// False when the separator does not occur. Otherwise the key is the text
// before its first occurrence and the value the text after it, cut at the
// first line feed; both trimmed of white space.
bool SplitKeyValue(std::string_view text, std::string* key, std::string* value, char separator = '=');

// The C library's atoi: leading white space, a sign, then decimal digits up
// to the first other character; 0 without digits. A number past the range
// of int gives INT_MAX or INT_MIN rather than undefined behaviour.
int AsciiToInt(std::string_view text);

// printf into a string.
std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string FormatTextV(const char* format, va_list args);

// The text with the password of every "scheme://user:password@" removed
// ("scheme://user@"), so that no report shows one.
std::string HideUrlPasswords(std::string_view text);

// The system's text for an errno value, at most 511 characters; "" when the
// system knows no text for it.
std::string GetSystemErrorText(int code);

// A whole file's bytes; false when it cannot be opened or read (a folder too).
bool ReadFileBytes(const std::string& path, std::string* bytes);

// Writes the bytes as the whole file (made with the mode, or emptied); 0, or
// the errno of the failure.
int WriteFileBytes(const std::string& path, std::string_view bytes, unsigned mode);

// The message part of a line near the end of a log in the shared log-file
// format: the line before the last when the file ends in a line feed, with
// its site and time columns (31 characters) dropped and white space trimmed.
// "" for an empty path, a file that cannot be read, one with fewer than three
// line feeds, and a separator line ("---").
std::string ReadLastLogLine(const std::string& path);

}  // namespace zov::quorvane
