// Message boxes as lines on standard error.
#include "ledgrin/remote/message_box.h"

#include <unistd.h>

#include <string>

namespace zov {

void ShowMessageBox(std::string_view caption, std::string_view text) {
  std::string line;
  line.reserve(caption.size() + text.size() + 3);
  for (std::string_view part : {caption, std::string_view(": "), text})
    for (char c : part) line += (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) ? '?' : c;
  line += '\n';
  // One write, so that lines of several threads do not interleave.
  size_t at = 0;
  while (at < line.size()) {
    const ssize_t n = write(STDERR_FILENO, line.data() + at, line.size() - at);
    if (n <= 0) break;
    at += static_cast<size_t>(n);
  }
}

}  // namespace zov
