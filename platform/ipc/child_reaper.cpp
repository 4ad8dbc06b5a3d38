// The reaper of the programs started without waiting: one thread, started at
// the first such program, waits on a pidfd per child and takes each child's
// status when it ends, so that none stays a zombie. The thread is stopped
// and joined when the library is unloaded (children still running are then
// left to whoever inherits them). Where pidfds are missing the thread looks
// at its children once a second instead.
#include <errno.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <mutex>
#include <thread>
#include <vector>

#include "platform/ipc/process.h"

namespace zov::ipc {

namespace {

class ChildReaper {
 public:
  ~ChildReaper() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!thread_.joinable()) return;
    stopping_ = true;
    Wake();
    lock.unlock();
    thread_.join();
    for (const Child& child : children_)
      if (child.pidfd >= 0) close(child.pidfd);
    close(wake_);
  }

  void Watch(pid_t pid) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!thread_.joinable()) {
      wake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
      if (wake_ < 0) {
        // No thread can be woken: take the status at once if it is there.
        int status;
        waitpid(pid, &status, WNOHANG);
        return;
      }
      thread_ = std::thread([this] { Run(); });
    }
    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    children_.push_back({pid, pidfd >= 0 ? pidfd : -1});
    Wake();
  }

 private:
  struct Child {
    pid_t pid;
    int pidfd;  // -1: looked at once a second
  };

  void Wake() {
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t n = write(wake_, &one, sizeof one);
  }

  void Run() {
    std::vector<pollfd> fds;
    for (;;) {
      bool polling = false;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopping_) return;
        ReapEnded();
        fds.assign(1, pollfd{wake_, POLLIN, 0});
        for (const Child& child : children_) {
          if (child.pidfd >= 0)
            fds.push_back(pollfd{child.pidfd, POLLIN, 0});
          else
            polling = true;
        }
      }
      if (poll(fds.data(), fds.size(), polling ? 1000 : -1) > 0 && (fds[0].revents & POLLIN)) {
        uint64_t count;
        [[maybe_unused]] ssize_t n = read(wake_, &count, sizeof count);
      }
    }
  }

  // Under the mutex: takes the status of every child that has ended.
  void ReapEnded() {
    for (size_t i = 0; i < children_.size();) {
      int status;
      const pid_t r = waitpid(children_[i].pid, &status, WNOHANG);
      if (r == 0 || (r < 0 && errno == EINTR)) {
        ++i;
        continue;
      }
      // Ended, or no longer ours to wait for.
      if (children_[i].pidfd >= 0) close(children_[i].pidfd);
      children_.erase(children_.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }

  std::mutex mutex_;
  std::thread thread_;
  std::vector<Child> children_;
  int wake_ = -1;
  bool stopping_ = false;
};

ChildReaper& Reaper() {
  static ChildReaper reaper;
  return reaper;
}

}  // namespace

void ReapWhenDone(pid_t pid) { Reaper().Watch(pid); }

}  // namespace zov::ipc
