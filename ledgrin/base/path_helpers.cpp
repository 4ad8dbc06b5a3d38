// Stored paths and file names.
#include "ledgrin/base/path_helpers.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/com/com.h"

namespace zov {
namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

char32_t FoldCase(char32_t c) {
  if (c >= U'A' && c <= U'Z') return c + 32;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
  return c;
}

// Any directory entry has the name: a link counts, dangling or not.
bool NameTaken(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

}  // namespace

std::string PathFolder(std::string_view path) {
  size_t i = path.size();
  while (i > 0 && !IsSeparator(path[i - 1])) --i;
  return std::string(path.substr(0, i));
}

std::string ToLocalPath(std::string_view path) {
  std::string local(path);
  if (!local.empty() && local[0] == '/')
    for (char& c : local)
      if (c == '\\') c = '/';
  return local;
}

bool EndsWithSeparator(std::string_view path) { return !path.empty() && IsSeparator(path.back()); }

std::string WithFinalSeparator(std::string path) {
  if (EndsWithSeparator(path)) return path;
  const bool slashesOnly = path.find('/') != std::string::npos && path.find('\\') == std::string::npos;
  return path + (slashesOnly ? '/' : '\\');
}

bool EqualNoCase(std::string_view a, std::string_view b) {
  const std::u16string wa = Utf8ToUtf16(a), wb = Utf8ToUtf16(b);
  if (wa.size() != wb.size()) return false;
  for (size_t i = 0; i < wa.size(); ++i)
    if (FoldCase(wa[i]) != FoldCase(wb[i])) return false;
  return true;
}

std::optional<std::string> UniqueFileName(const std::string& fileName) {
  if (!NameTaken(fileName)) return fileName;
  const std::string folder = PathFolder(fileName);
  const std::string name = fileName.substr(folder.size());
  const size_t dot = name.rfind('.');
  const std::string base = dot == std::string::npos ? name : name.substr(0, dot);
  const std::string extension = dot == std::string::npos ? std::string() : name.substr(dot);
  for (int n = 1; n <= 9999; ++n) {
    std::string candidate = folder + base + "-" + std::to_string(n) + extension;
    if (!NameTaken(candidate)) return candidate;
  }
  return std::nullopt;
}

}  // namespace zov
