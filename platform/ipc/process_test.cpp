// platform/ipc process helper: what a child inherits (its streams, the passed
// descriptors as 3, 4, ..., nothing else), its folder, and the failures to
// start.
#include "platform/ipc/process.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "platform/com/test_support.h"

namespace zov::ipc {
namespace {

// Everything a descriptor gives until its end.
std::string ReadAll(int fd) {
  std::string text;
  char buffer[256];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
  return text;
}

TEST(StartProgram, ChildGetsItsStreamsThePassedDescriptorsAndNothingElse) {
  zov::testing::TempDir dir;
  int out[2], passed[2], stray[2];
  ASSERT_EQ(MakePipe(out), 0);
  ASSERT_EQ(MakePipe(passed), 0);
  ASSERT_EQ(pipe(stray), 0);  // not close-on-exec: must not reach the child either
  EXPECT_GE(out[0], 10);
  EXPECT_GE(passed[1], 10);
  ChildSetup setup;
  setup.folder = dir.path();
  setup.input = kNullStream;
  setup.output = out[1];
  setup.passed = {passed[1]};
  pid_t pid = 0;
  ASSERT_EQ(StartProgram("/bin/sh",
                         {"sh", "-c", "pwd; ls /proc/self/fd | sort -n | tr '\\n' ' '; echo 7 >&3", "x"}, setup,
                         &pid),
            0);
  close(out[1]);
  close(passed[1]);
  close(stray[1]);
  const std::string text = ReadAll(out[0]);
  EXPECT_EQ(ReadAll(passed[0]), "7\n");
  int status = WaitForExit(pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // ls sees its own listing descriptor (3 is the passed pipe, 4 ls's own).
  EXPECT_EQ(text, std::string(dir.path()) + "\n0 1 2 3 4 ") << text;
  close(out[0]);
  close(passed[0]);
  close(stray[0]);
}

TEST(StartProgram, FailuresToStart) {
  ChildSetup setup;
  pid_t pid = 0;
  EXPECT_EQ(StartProgram("/no/such/program", {"p"}, setup, &pid), ENOENT);
  EXPECT_EQ(StartProgram("/bin/sh", {}, setup, &pid), EINVAL);
  setup.folder = "/no/such/folder";
  EXPECT_EQ(StartProgram("/bin/true", {"true"}, setup, &pid), ENOENT);
}

TEST(ReapWhenDone, LeavesNoZombie) {
  pid_t pid = 0;
  ASSERT_EQ(StartProgram("/bin/true", {"true"}, ChildSetup(), &pid), 0);
  ReapWhenDone(pid);
  bool gone = false;
  for (int i = 0; i < 200 && !gone; ++i) {
    usleep(10000);
    gone = waitpid(pid, nullptr, WNOHANG) < 0 && errno == ECHILD;
  }
  EXPECT_TRUE(gone);
}

}  // namespace
}  // namespace zov::ipc
