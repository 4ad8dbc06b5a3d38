// HeadlessShell: standard output, standard error and SIGUSR1.
#include "quorvane/app/headless_shell.h"

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <thread>

namespace zov::quorvane {

namespace {

std::atomic<bool> skipRequested{false};
std::atomic<bool> transferRunning{false};
std::atomic<bool> stopRequested{false};

void OnSkipSignal(int) { skipRequested = true; }

// A transfer that SIGINT or SIGTERM stops between two entries.
class StopSignalProgress : public TransferProgress {
 public:
  StopSignalProgress() {
    stopRequested = false;
    transferRunning = true;
  }
  ~StopSignalProgress() override { transferRunning = false; }
  void PumpMessages() override {
    if (stopRequested.exchange(false)) Cancel();
  }
};

}  // namespace

void HeadlessShell::WatchStopSignals() {
  static std::once_flag once;
  std::call_once(once, [] {
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGINT);
    sigaddset(&stops, SIGTERM);
    // Blocked here and in every thread made from now on; only the watcher
    // takes them.
    pthread_sigmask(SIG_BLOCK, &stops, nullptr);
    std::thread([stops] {
      for (;;) {
        int signal = 0;
        if (sigwait(&stops, &signal) != 0) continue;
        if (transferRunning) {
          stopRequested = true;
          continue;
        }
        // Outside a transfer the signal does what it always does.
        ::signal(signal, SIG_DFL);
        pthread_sigmask(SIG_UNBLOCK, &stops, nullptr);
        raise(signal);
      }
    }).detach();
  });
}

bool HeadlessShell::StopRequested() { return stopRequested; }

std::unique_ptr<TransferProgress> HeadlessShell::CreateTransferProgress() {
  return std::make_unique<StopSignalProgress>();
}

void HeadlessShell::CatchSkipSignal() {
  struct sigaction action {};
  action.sa_handler = OnSkipSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGUSR1, &action, nullptr);
}

bool HeadlessShell::CreateMainWindow(uint32_t optionFlags) {
  // Only an unattended run does without a window.
  return !refuseWindows_ && (optionFlags & kOptionAuto);
}

void HeadlessShell::ShowMessageBox(const std::string& text) {
  std::lock_guard<std::mutex> guard(output_);
  std::fprintf(stderr, "%s\n", text.c_str());
  std::fflush(stderr);
}

void HeadlessShell::EnableCommands(bool enable) {
  // The wait begins: a signal sent before it does not count.
  if (!enable) skipRequested = false;
}

bool HeadlessShell::PumpMessages() {
  if (skipRequested.exchange(false) && app_) app_->SkipWait();
  return true;
}

LineEcho HeadlessShell::Echo() {
  return [this](const std::string& line) {
    std::lock_guard<std::mutex> guard(output_);
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
  };
}

}  // namespace zov::quorvane
