// HeadlessShell: standard output, standard error and SIGUSR1.
#include "quorvane/app/headless_shell.h"

#include <signal.h>

#include <atomic>
#include <cstdio>

namespace zov::quorvane {

namespace {

std::atomic<bool> skipRequested{false};

void OnSkipSignal(int) { skipRequested = true; }

}  // namespace

void HeadlessShell::CatchSkipSignal() {
  struct sigaction action {};
  action.sa_handler = OnSkipSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGUSR1, &action, nullptr);
}

bool HeadlessShell::CreateMainWindow(uint32_t optionFlags) {
  // The windows come with quorvane/ui; only an unattended run needs none.
  refusedWindow_ = !(optionFlags & kOptionAuto);
  return !refusedWindow_;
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
