// Where a launched program runs: the program part of a command line, whose
// folder (PathFolder, station/path_helpers.h) is the working folder of the
// launcher's starts and the PROGRAMDIR of its commands over the channel.
#pragma once

#include <string>
#include <string_view>

#include "ledgrin/station/path_helpers.h"

namespace zov {

// The part of a command line that names the program: the text up to the
// first blank after the first "." (trimmed); when that holds no ".", up to
// the first blank. "C:\POS\POLL.EXE 3 /POST" gives "C:\POS\POLL.EXE",
// "/opt/pos/poll 3 /POST" gives "/opt/pos/poll".
std::string ProgramPart(std::string_view line);

}  // namespace zov
