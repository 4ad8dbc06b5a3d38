// Message boxes of remote operation. Ledgrin runs inside console hosts (the
// channel host, script hosts), so a box is one line "caption: text" on
// standard error; control characters in the text are shown as "?", so that
// no text can steer the terminal.
#pragma once

#include <string_view>

namespace zov {

void ShowMessageBox(std::string_view caption, std::string_view text);

}  // namespace zov
