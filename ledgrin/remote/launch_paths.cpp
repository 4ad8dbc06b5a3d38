// Program parts of command lines.
#include "ledgrin/remote/launch_paths.h"

#include "ledgrin/station/variant_helpers.h"

namespace zov {

std::string ProgramPart(std::string_view line) {
  std::string part = CutAtBlankAfterDot(line);
  if (part.find('.') != std::string::npos) return part;
  // Without a ".", a program holds no blank: Linux programs rarely have an
  // extension, and the folder must not run into the arguments.
  const size_t start = part.find_first_not_of(' ');
  if (start == std::string::npos) return {};
  const size_t end = part.find(' ', start);
  return part.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

}  // namespace zov
