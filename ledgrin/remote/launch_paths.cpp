// Program parts of command lines.
#include "ledgrin/remote/launch_paths.h"

#include "ledgrin/base/variant_helpers.h"

namespace zov {

std::string ProgramPart(std::string_view line) {
  const size_t start = line.find_first_not_of(' ');
  if (start == std::string_view::npos) return {};
  line.remove_prefix(start);
  if (line.front() == '"') {
    const size_t close = line.find('"', 1);
    return std::string(line.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
  }
  const std::string firstWord(line.substr(0, line.find(' ')));
  // A stored Windows path may hold blanks before its program's extension.
  // A Linux program rarely has an extension while its arguments often hold
  // dots, so there the program is the first word.
  if (line.find('\\') == std::string_view::npos) return firstWord;
  std::string part = CutAtBlankAfterDot(line);
  return part.find('.') != std::string::npos ? part : firstWord;
}

}  // namespace zov
