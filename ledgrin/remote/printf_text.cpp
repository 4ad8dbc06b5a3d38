// printf into a std::string.
#include "ledgrin/remote/printf_text.h"

#include <cstdio>

namespace zov {

std::string PrintfV(const char* format, va_list args) {
  va_list again;
  va_copy(again, args);
  const int n = std::vsnprintf(nullptr, 0, format, args);
  std::string text(n > 0 ? static_cast<size_t>(n) : 0, '\0');
  if (n > 0) std::vsnprintf(text.data(), text.size() + 1, format, again);
  va_end(again);
  return text;
}

std::string Printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = PrintfV(format, args);
  va_end(args);
  return text;
}

}  // namespace zov
