// printf into a std::string, for the folder's texts with printf fields
// (error texts of com_error.h, status lines, reply texts).
#pragma once

#include <cstdarg>
#include <string>

namespace zov {

// The formatted text; empty when the format cannot be formatted.
std::string Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The same over a va_list, for functions of their own printf form.
std::string PrintfV(const char* format, va_list args) __attribute__((format(printf, 1, 0)));

}  // namespace zov
