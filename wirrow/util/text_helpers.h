// Small text helpers that several Wirrow objects share: month names, token
// splitting, the system's texts for error numbers, wildcard matching, and
// stored Windows-style paths turned into local ones.
//
//   std::string rest = "  ab cd";
//   zov::NextToken(rest, " \t");        // "ab"; rest is now " cd"
//   zov::WildcardMatch("x.txt", "*.txt"); // 1
#pragma once

#include <string>
#include <string_view>

namespace zov {

// 1 to 12 when the whole text is "Jan" .. "Dec" in any case, else 0.
int MonthNumber(std::string_view text);

// Removes the leading run of separator characters from `text`, then takes
// and returns the run up to the next separator (or the end), removing it too;
// the separator after the token stays at the text's start. A text of
// separators only gives "" and is left empty.
std::string NextToken(std::string& text, std::string_view separators);

// The message text for an error number: Windows and internet error numbers
// that Wirrow's objects report (a small table, e.g. 18 "There are no more
// files.", 12002 for a time-out), else the C library's text for an errno
// value; "" when neither knows the number. No line end is appended.
std::string SystemMessageText(int code);

// 1 when the whole text matches the pattern, else 0. "*" matches any run of
// characters (none too), "?" exactly one, every other character itself,
// compared bytewise (or ignoring ASCII case when asked); consecutive "*" act
// as one. A pattern without "*" matches only a text of exactly its length.
int WildcardMatch(std::string_view text, std::string_view pattern, bool ignoreCase = false);

// A stored path as this system opens it: "\" separators become "/".
std::string LocalPath(std::string_view path);

}  // namespace zov
