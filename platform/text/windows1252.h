// Windows-1252 text at the edge of the files exchanged with outside programs
// (record files, logs, settings and rule files, poller files): inside the
// programs text is UTF-8, and widths count characters (one Windows-1252 byte
// is one character). This room converts between the two and counts
// characters; nothing else.
//
//   std::string utf8;
//   zov::Windows1252ToUtf8("Caf\xE9", utf8);              // "Café"
//   std::string bytes;
//   zov::Utf8ToWindows1252Lossy("caf\u00E9 \u65E5", bytes); // "caf\xE9 ?"
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zov {

// True when every byte is below 0x80: the text reads the same in both
// encodings and needs no conversion.
bool IsAsciiText(std::string_view text);

// Appends the UTF-8 form of Windows-1252 bytes to `out`. Every byte has one:
// the five codes Windows-1252 leaves unassigned (0x81, 0x8D, 0x8F, 0x90,
// 0x9D) read as the C1 control of the same number, so a file read in is
// written back byte for byte.
void Windows1252ToUtf8(std::string_view bytes, std::string& out);

// The same into `out`, which has room for three bytes per byte; returns
// the length written.
std::size_t Windows1252ToUtf8(std::string_view bytes, char* out);

// Appends the Windows-1252 form of UTF-8 text to `out`. False when the text
// is not valid UTF-8 or holds a character Windows-1252 cannot write (the
// part appended before it stays in `out`).
bool Utf8ToWindows1252(std::string_view text, std::string& out);

// The same into `out`, which has room for text.size() bytes (a character
// never takes more bytes in Windows-1252); `*written` gets the length.
bool Utf8ToWindows1252(std::string_view text, char* out, std::size_t* written);

// Appends the Windows-1252 form of any text to `out`, for files that must
// take whatever they are given (a log line, a settings value): a character
// Windows-1252 cannot write becomes "?", and so does each byte that does not
// begin a UTF-8 sequence.
void Utf8ToWindows1252Lossy(std::string_view text, std::string& out);

// The number of characters of UTF-8 text: bytes that do not continue a
// sequence. A stray continuation byte counts for nothing; such text can
// never be written to a file anyway.
std::size_t CountTextChars(std::string_view text);

// Where `count` characters starting at byte `from` end. `*taken` (when
// given) receives how many characters there were: fewer than `count` only
// when the text ran out, and then the result is text.size().
std::size_t AdvanceTextChars(std::string_view text, std::size_t from, std::size_t count,
                             std::size_t* taken = nullptr);

}  // namespace zov
