// platform/ipc process helper: starting a program directly (posix_spawn, no
// shell ever reads its arguments), handing it chosen descriptors, and taking
// its exit status.
//
//   int report[2];
//   if (ipc::MakePipe(report) != 0) ...;
//   ipc::ChildSetup setup;
//   setup.folder = "/opt/tool";
//   setup.passed = {report[1]};              // descriptor 3 in the child
//   pid_t pid;
//   int error = ipc::StartProgram("/opt/tool/run", {"run", "3"}, setup, &pid);
//   close(report[1]);                        // only the child writes now
//   ... read report[0] ...
//   ipc::ReapWhenDone(pid);                  // or ipc::WaitForExit(pid)
//
// Descriptors. The child gets its three standard streams (the caller's, or
// the ones the setup names, or /dev/null) and the setup's passed descriptors
// as 3, 4, ... in order; every other descriptor is closed in the child,
// whatever its close-on-exec flag. MakePipe makes both ends close-on-exec and
// above the standard range, so a pipe never leaks into another program that
// this process starts meanwhile, on any thread.
//
// Signals. The child starts with no signal blocked and SIGPIPE, SIGINT,
// SIGTERM, SIGHUP, SIGQUIT and SIGCHLD at their defaults, whatever its host
// has blocked or ignored for itself.
//
// Children. A child that is not waited for is handed to ReapWhenDone: one
// thread of the library that links this helper takes the status of each such
// child when it ends, so that none stays a zombie; the thread is joined when
// the library is unloaded.
//
// Errors are errno values (0: none).
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace zov::ipc {

// The standard stream a child gets.
inline constexpr int kInheritStream = -1;  // the caller's own
inline constexpr int kNullStream = -2;     // /dev/null

struct ChildSetup {
  std::string folder;              // working folder; "" keeps the caller's
  int input = kInheritStream;      // descriptor 0: kInheritStream, kNullStream or a descriptor
  int output = kInheritStream;     // descriptor 1
  int error = kInheritStream;      // descriptor 2
  std::vector<int> passed;         // become descriptors 3, 4, ... in the child
};

// A pipe whose ends are close-on-exec and numbered 10 or above; 0 or errno.
int MakePipe(int fds[2]);

// Starts `program` (a path, not looked for in PATH) with `arguments` as its
// argv (the first being the program's own name) and the caller's
// environment. 0 with *pid set, or the errno of the failure: ENOENT for a
// missing program or folder, exec's own for a file that cannot be run,
// EINVAL for empty arguments.
int StartProgram(const std::string& program, const std::vector<std::string>& arguments, const ChildSetup& setup,
                 pid_t* pid);

// Waits for the child to end; its status as waitpid gives it, or -1.
int WaitForExit(pid_t pid);

// Takes the child's exit status when it ends, on a thread of this library.
void ReapWhenDone(pid_t pid);

}  // namespace zov::ipc
