// Starting a program from a command line written for the stores' machines:
// the line is split into arguments as the Windows runtime splits it, the
// program is found (in PATH when its name holds no "/"), and it is started
// directly (platform/ipc/process.h) in a given folder. No shell ever reads
// the line.
//
//   pid_t pid;
//   int error = StartCommandLine("poll.exe 3 \"/NAME=A B\"", "/srv/pos", &pid);
//   if (error == 0) ReapWhenDone(pid);     // or WaitForExit(pid)
//
// Used by the channel add-in's RUNCOMMAND and by the utility library's
// ExecuteCommandLine, which each link their own copy.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/ipc/process.h"

namespace zov {

// The arguments of a command line, by the Windows runtime's rules:
//  - blanks and tabs outside double quotes separate arguments;
//  - a double quote starts or ends a quoted part and is dropped; inside a
//    quoted part two double quotes give one;
//  - 2n backslashes before a double quote give n backslashes (the quote
//    then starts or ends a quoted part), 2n+1 give n and a literal quote;
//    backslashes anywhere else are kept as they are;
//  - the program name (the first argument) knows no backslash rule: quotes
//    only group, so "C:\Program Files\pos.exe" stays whole.
// A quoted part left open runs to the end of the line.
//   SplitCommandLine("a \"b c\" d\\\"e") is {"a", "b c", "d\"e"}.
std::vector<std::string> SplitCommandLine(std::string_view line);

// The file that runs for a program name: a name holding "/" is taken as it
// stands, relative to the current folder (made absolute); any other name is
// looked for in the folders of PATH. "" with *error set (ENOENT when there is
// no such program, EACCES when it is not an executable file).
std::string FindProgram(const std::string& name, int* error);

// Starts the command line's program with its arguments, in `folder` (the
// caller's own folder when empty), with the caller's environment, standard
// streams and no other open descriptor, signals at their defaults. 0 with
// *pid set, or the errno value of the failure (ENOENT for a missing program
// or folder, EINVAL for a line without a program).
int StartCommandLine(std::string_view line, const std::string& folder, pid_t* pid);

// Waiting for the child, or having its status taken when it ends so that
// no zombie stays behind (platform/ipc/process.h).
using ipc::ReapWhenDone;
using ipc::WaitForExit;

}  // namespace zov
