// Files made new: never over an existing entry and never through a link, so
// a name planted by someone else (a link to a file of theirs or ours) makes
// the call fail rather than write where it points. And a write that
// finishes whatever the kernel hands back short.
//
//   std::string why = fs::WriteNewFile(path, [&](int fd) {
//     return fs::WriteAllBytes(fd, text.data(), text.size());
//   }, 0600);
//   if (!why.empty()) ... the system's text for the failure ...
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

namespace zov::fs {

// A new file at `path`, open for writing: never over an existing entry and
// never through a link (O_CREAT | O_EXCL | O_NOFOLLOW), so a link planted
// under the name makes it fail with EEXIST. The descriptor, or -1 with errno.
int CreateNewFile(const std::string& path, mode_t mode = 0666);

// Makes a new file at `path` (CreateNewFile) and fills it through `fill`,
// which writes to the descriptor and returns false with errno set when it
// cannot. "" when the file is complete; otherwise the reason (the system's
// text), with nothing left behind at `path` by this call.
std::string WriteNewFile(const std::string& path, const std::function<bool(int fd)>& fill, mode_t mode = 0666);

// Writes all `length` bytes to `fd` (EINTR retried); false with errno.
bool WriteAllBytes(int fd, const char* data, size_t length);

}  // namespace zov::fs
