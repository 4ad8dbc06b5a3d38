// A stand-in for the programs the tests start: appends one record of how it
// was started (its working folder, then each argument) to the file named by
// $ZOV_LAUNCH_RECORD, in one write:
//   cwd=<folder>\n arg=<argument>\n ... end\n
// With $ZOV_LAUNCH_HOLD set it then waits until that file exists (or its
// folder has gone, or a minute has passed), so that a test can see a start
// that is not waited for.
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

int main(int argc, char** argv) {
  const char* file = getenv("ZOV_LAUNCH_RECORD");
  if (!file) return 3;
  char folder[PATH_MAX];
  std::string record = std::string("cwd=") + (getcwd(folder, sizeof folder) ? folder : "?") + "\n";
  for (int i = 0; i < argc; ++i) record += std::string("arg=") + argv[i] + "\n";
  record += "end\n";
  const int fd = open(file, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return 4;
  const bool written = write(fd, record.data(), record.size()) == static_cast<ssize_t>(record.size());
  close(fd);
  if (const char* hold = getenv("ZOV_LAUNCH_HOLD")) {
    const std::string folder = std::string(hold).substr(0, std::string(hold).find_last_of('/') + 1);
    for (int i = 0; i < 6000 && access(hold, F_OK) != 0 && access(folder.c_str(), F_OK) == 0; ++i) usleep(10000);
  }
  return written ? 0 : 5;
}
