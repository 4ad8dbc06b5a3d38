// The shared text helpers: months, tokens, error texts, wildcards, paths.
#include "wirrow/util/text_helpers.h"

#include <string.h>

#include <algorithm>

namespace zov {

namespace {

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  return true;
}

// The Windows and internet error numbers whose texts Wirrow's objects show.
struct ErrorText {
  int code;
  const char* text;
};
constexpr ErrorText kErrorTexts[] = {
    {18, "There are no more files."},
    {12001, "No more internet handles could be allocated."},
    {12002, "The operation timed out."},
    {12003, "An extended error was returned from the server."},
    {12004, "An internal error occurred."},
    {12005, "The URL is not valid."},
    {12006, "The URL scheme is not recognised or not supported."},
    {12007, "The server name could not be resolved."},
    {12012, "The internet functions have been shut down."},
    {12013, "The user name was not accepted."},
    {12014, "The password was not accepted."},
    {12015, "The login was refused."},
    {12017, "The operation was cancelled."},
    {12018, "The handle is of the wrong type for this operation."},
    {12019, "The handle is not in the state this operation needs."},
    {12029, "No connection could be made to the server."},
    {12030, "The connection to the server ended abnormally."},
    {12031, "The connection to the server was reset."},
    {12110, "Another FTP transfer is in progress on this session."},
    {12111, "The FTP session was ended before the operation completed."},
    {12152, "The server's response could not be understood."},
    {12157, "An error occurred in the secure channel."},
    {12175, "A security error occurred."},
};

bool SegmentAt(std::string_view text, size_t at, std::string_view segment, bool ignoreCase) {
  if (at > text.size() || text.size() - at < segment.size()) return false;
  for (size_t i = 0; i < segment.size(); ++i) {
    char p = segment[i], t = text[at + i];
    if (p == '?') continue;
    if (ignoreCase ? LowerAscii(p) != LowerAscii(t) : p != t) return false;
  }
  return true;
}

}  // namespace

int MonthNumber(std::string_view text) {
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  for (int i = 0; i < 12; ++i)
    if (EqualIgnoringCase(text, kMonths[i])) return i + 1;
  return 0;
}

std::string NextToken(std::string& text, std::string_view separators) {
  size_t start = text.find_first_not_of(separators);
  if (start == std::string::npos) {
    text.clear();
    return {};
  }
  size_t end = text.find_first_of(separators, start);
  if (end == std::string::npos) end = text.size();
  std::string token = text.substr(start, end - start);
  text.erase(0, end);
  return token;
}

std::string SystemMessageText(int code) {
  for (const ErrorText& e : kErrorTexts)
    if (e.code == code) return e.text;
  if (code <= 0) return {};
  char buffer[256];
  // GNU strerror_r may return a static text instead of filling the buffer.
  const char* text = strerror_r(code, buffer, sizeof buffer);
  std::string result = text ? text : "";
  if (result.rfind("Unknown error", 0) == 0) return {};
  return result;
}

int WildcardMatch(std::string_view text, std::string_view pattern, bool ignoreCase) {
  size_t p = 0, t = 0;
  size_t star = pattern.find('*');
  if (star == std::string_view::npos)
    return text.size() == pattern.size() && SegmentAt(text, 0, pattern, ignoreCase) ? 1 : 0;
  if (star > 0) {
    if (!SegmentAt(text, 0, pattern.substr(0, star), ignoreCase)) return 0;
    p = t = star;
  }
  for (;;) {
    while (p < pattern.size() && pattern[p] == '*') ++p;
    if (p == pattern.size()) return 1;
    if (t == text.size()) return 0;
    size_t next = pattern.find('*', p);
    if (next == std::string_view::npos) {
      // The last segment must end the text.
      std::string_view segment = pattern.substr(p);
      if (text.size() - t < segment.size()) return 0;
      return SegmentAt(text, text.size() - segment.size(), segment, ignoreCase) ? 1 : 0;
    }
    std::string_view segment = pattern.substr(p, next - p);
    size_t at = t;
    while (at + segment.size() <= text.size() && !SegmentAt(text, at, segment, ignoreCase)) ++at;
    if (at + segment.size() > text.size()) return 0;
    t = at + segment.size();
    p = next;
  }
}

std::string LocalPath(std::string_view path) {
  std::string out(path);
  std::replace(out.begin(), out.end(), '\\', '/');
  return out;
}

}  // namespace zov
