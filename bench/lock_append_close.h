// The baseline of the log benchmarks: lines of the log-file format written
// by hand, each under the log's lock file: take the lock, format the line,
// open the file for appending, write, close.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <string>

#include "platform/ipc/ipc.h"
#include "platform/log/log_file.h"

namespace zov::bench {

// Appends `lines` lines "SITE   <ctime> Transferred file POLLn.DAT to the
// server" to the file at path.
inline void LockAppendCloseLines(const std::string& path, int lines, const char* site) {
  zov::ipc::NamedLock lock;
  lock.Open(zov::ipc::LockPath(zov::LogMutexName(path)));
  for (int i = 0; i < lines; ++i) {
    zov::ipc::NamedLockGuard guard(lock);
    const std::time_t now = std::time(nullptr);
    struct tm t;
    localtime_r(&now, &t);
    char line[160];
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%a %b %e %H:%M:%S %Y", &t);
    const int n =
        std::snprintf(line, sizeof line, "%-6s %s Transferred file POLL%d.DAT to the server\r\n", site, stamp, i);
    const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    (void)!write(fd, line, n);
    close(fd);
  }
}

}  // namespace zov::bench
