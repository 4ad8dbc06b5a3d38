// Where a launched program runs: the program part of a command line, whose
// folder (PathFolder, station/path_helpers.h) is the working folder of the
// launcher's starts and the PROGRAMDIR of its commands over the channel.
#pragma once

#include <string>
#include <string_view>

#include "ledgrin/base/path_helpers.h"

namespace zov {

// The part of a command line that names the program: a quoted name without
// its quotes; in a line holding a "\" (a stored Windows path, which may
// hold blanks) the text up to the first blank after the first "." (trimmed)
// when that holds a "."; otherwise the first word.
//   "C:\Program Files\POS\POLL.EXE 3 /POST"  C:\Program Files\POS\POLL.EXE
//   "/usr/bin/touch /srv/a.b/f.txt"          /usr/bin/touch
//   "\"/opt/My POS/poll\" 3"                 /opt/My POS/poll
std::string ProgramPart(std::string_view line);

}  // namespace zov
