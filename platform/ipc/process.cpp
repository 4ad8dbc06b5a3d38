// Starting programs: pipes, posix_spawn with chosen descriptors, waiting.
#include "platform/ipc/process.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace zov::ipc {

namespace {

// Moves a descriptor to 10 or above (close-on-exec), closing the original.
int HighDescriptor(int fd) {
  const int high = fcntl(fd, F_DUPFD_CLOEXEC, 10);
  close(fd);
  return high;
}

// The file action that gives the child's descriptor `target` its stream.
void SetStream(posix_spawn_file_actions_t* actions, int stream, int target, int readMode) {
  if (stream == kNullStream)
    posix_spawn_file_actions_addopen(actions, target, "/dev/null", readMode, 0);
  else if (stream >= 0)
    posix_spawn_file_actions_adddup2(actions, stream, target);
}

}  // namespace

int MakePipe(int fds[2]) {
  int raw[2];
  if (pipe2(raw, O_CLOEXEC) != 0) return errno;
  fds[0] = HighDescriptor(raw[0]);
  fds[1] = HighDescriptor(raw[1]);
  if (fds[0] >= 0 && fds[1] >= 0) return 0;
  const int error = errno;
  if (fds[0] >= 0) close(fds[0]);
  if (fds[1] >= 0) close(fds[1]);
  return error;
}

int StartProgram(const std::string& program, const std::vector<std::string>& arguments, const ChildSetup& setup,
                 pid_t* pid) {
  if (arguments.empty() || program.empty()) return EINVAL;
  std::vector<char*> argv;
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  if (!setup.folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, setup.folder.c_str());
  SetStream(&actions, setup.input, 0, O_RDONLY);
  SetStream(&actions, setup.output, 1, O_WRONLY);
  SetStream(&actions, setup.error, 2, O_WRONLY);
  // The passed descriptors are close-on-exec at or above 10 (MakePipe), so
  // moving them down to 3, 4, ... never overwrites one still to be moved.
  int next = 3;
  for (int fd : setup.passed) posix_spawn_file_actions_adddup2(&actions, fd, next++);
  posix_spawn_file_actions_addclosefrom_np(&actions, next);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  for (int s : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGCHLD}) sigaddset(&defaults, s);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t child = 0;
  const int result = posix_spawn(&child, program.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (result != 0) return result;
  *pid = child;
  return 0;
}

int WaitForExit(pid_t pid) {
  int status = 0;
  pid_t r;
  do {
    r = waitpid(pid, &status, 0);
  } while (r < 0 && errno == EINTR);
  return r == pid ? status : -1;
}

}  // namespace zov::ipc
