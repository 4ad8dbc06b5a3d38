// Text and file helpers shared by the engine's rooms.
#include "quorvane/engine/text_utilities.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>

#include "platform/text/windows1252.h"

namespace zov::quorvane {

namespace {

bool IsWhite(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

}  // namespace

std::string TrimWhite(std::string_view text) {
  size_t begin = 0, end = text.size();
  while (begin < end && IsWhite(text[begin])) ++begin;
  while (end > begin && IsWhite(text[end - 1])) --end;
  return std::string(text.substr(begin, end - begin));
}

std::string EnsureTrailingChar(std::string_view text, char c) {
  std::string out = TrimWhite(text);
  if (!out.empty() && out.back() != c) out += c;
  return out;
}

bool SplitKeyValue(std::string_view text, std::string* key, std::string* value, char separator) {
  const size_t at = text.find(separator);
  if (at == std::string_view::npos) return false;
  std::string_view rest = text.substr(at + 1);
  rest = rest.substr(0, rest.find('\n'));
  *key = TrimWhite(text.substr(0, at));
  *value = TrimWhite(rest);
  return true;
}

int AsciiToInt(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && IsWhite(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
  }
  if (negative) return static_cast<int>(-value);
  return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

std::string FormatTextV(const char* format, va_list args) {
  va_list copy;
  va_copy(copy, args);
  char small[256];
  const int n = std::vsnprintf(small, sizeof small, format, copy);
  va_end(copy);
  if (n < 0) return {};
  if (static_cast<size_t>(n) < sizeof small) return std::string(small, static_cast<size_t>(n));
  std::string out(static_cast<size_t>(n) + 1, '\0');
  std::vsnprintf(out.data(), out.size(), format, args);
  out.resize(static_cast<size_t>(n));
  return out;
}

std::string FormatText(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string out = FormatTextV(format, args);
  va_end(args);
  return out;
}

std::string HideUrlPasswords(std::string_view text) {
  std::string out;
  size_t from = 0, scheme = text.find("://");
  while (scheme != std::string_view::npos) {
    const size_t start = scheme + 3;
    // As SplitFtpUrl reads an address, the login part runs to the first "@"
    // (a blank ends the address).
    size_t at = start;
    while (at < text.size() && text[at] != '@' && !IsWhite(text[at])) ++at;
    const size_t colon = text.substr(start, at - start).find(':');
    if (at < text.size() && text[at] == '@' && colon != std::string_view::npos) {
      out.append(text.substr(from, start + colon - from));
      from = at;
    }
    scheme = text.find("://", start);
  }
  out.append(text.substr(from));
  return out;
}

std::string GetSystemErrorText(int code) {
  char buffer[512];
  const char* text = strerror_r(code, buffer, sizeof buffer);
  std::string out = text ? text : "";
  if (out.rfind("Unknown error", 0) == 0) return {};
  if (out.size() > 511) out.resize(511);
  return out;
}

bool ReadFileBytes(const std::string& path, std::string* bytes) {
  bytes->clear();
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  if (fstat(fd, &st) == 0 && st.st_size > 0) bytes->reserve(static_cast<size_t>(st.st_size));
  char buffer[65536];
  bool ok = true;
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    bytes->append(buffer, static_cast<size_t>(n));
  }
  close(fd);
  return ok;
}

int WriteFileBytes(const std::string& path, std::string_view bytes, unsigned mode) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0) return errno;
  int failure = 0;
  while (!bytes.empty() && !failure) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0)
      failure = n < 0 ? errno : EIO;
    else
      bytes.remove_prefix(static_cast<size_t>(n));
  }
  if (close(fd) != 0 && !failure) failure = errno;
  return failure;
}

std::string ReadLastLogLine(const std::string& path) {
  std::string bytes;
  if (path.empty() || !ReadFileBytes(path, &bytes)) return {};
  size_t lineFeeds = 0;
  for (char c : bytes) lineFeeds += c == '\n';
  if (lineFeeds < 3) return {};
  // Skip n - 2 lines; the next one, with its line feed, is the result.
  size_t start = 0;
  for (size_t skipped = 0; skipped < lineFeeds - 2; ++skipped) start = bytes.find('\n', start) + 1;
  const size_t end = bytes.find('\n', start);
  std::string_view line = std::string_view(bytes).substr(start, end == std::string::npos ? end : end + 1 - start);
  line.remove_prefix(line.size() < 31 ? line.size() : 31);
  std::string message;
  Windows1252ToUtf8(TrimWhite(line), message);
  if (message.rfind("---", 0) == 0) return {};
  return message;
}

}  // namespace zov::quorvane
