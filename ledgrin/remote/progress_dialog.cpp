// The progress dialog on a console.
#include "ledgrin/remote/progress_dialog.h"

#include <poll.h>
#include <signal.h>

#include <algorithm>
#include <vector>

#include "ledgrin/remote/message_box.h"

namespace zov {

namespace {

// The loop's longest sleep: timers are looked at at least this often.
constexpr std::chrono::milliseconds kPollInterval(100);

volatile sig_atomic_t g_interrupted = 0;
int g_shown = 0;  // dialogs shown on this process (nested ones share the handler)
struct sigaction g_previous;

extern "C" void OnInterrupt(int) { g_interrupted = 1; }

// SIGINT is the Cancel button while any dialog is shown.
class InterruptAsCancel {
 public:
  InterruptAsCancel() {
    if (g_shown++ > 0) return;
    g_interrupted = 0;
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &g_previous);
  }
  ~InterruptAsCancel() {
    if (--g_shown > 0) return;
    sigaction(SIGINT, &g_previous, nullptr);
  }
};

}  // namespace

CProgressCancelDlg::CProgressCancelDlg(std::string caption, std::string message, bool showProgress, void*)
    : caption_(std::move(caption)), message_(std::move(message)), showProgress_(showProgress) {}

int CProgressCancelDlg::DoModal() {
  InterruptAsCancel interrupt;
  ShowMessageBox(caption_, message_);
  ended_ = false;
  SetTimer(1, 100);
  while (!ended_) {
    const Clock::time_point now = Clock::now();
    Clock::time_point wake = now + kPollInterval;
    for (const auto& [id, timer] : timers_) wake = std::min(wake, timer.second);
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(wake - now).count();
    if (wait > 0) poll(nullptr, 0, static_cast<int>(wait));
    PumpMessages();
    // Every timer that is due ticks once; a handler may kill or set timers
    // and end the dialog.
    std::vector<int> due;
    for (const auto& [id, timer] : timers_)
      if (timer.second <= Clock::now()) due.push_back(id);
    for (int id : due) {
      if (ended_) break;
      auto it = timers_.find(id);
      if (it == timers_.end()) continue;
      it->second.second = Clock::now() + it->second.first;
      OnTimer(id);
    }
  }
  timers_.clear();
  return result_;
}

bool CProgressCancelDlg::SetTimer(int id, int ms) {
  if (ms < 1) return false;
  const std::chrono::milliseconds interval(ms);
  timers_[id] = {interval, Clock::now() + interval};
  return true;
}

void CProgressCancelDlg::KillTimer(int id) { timers_.erase(id); }

void CProgressCancelDlg::EndDialog(int result) {
  result_ = result;
  ended_ = true;
}

void CProgressCancelDlg::PumpMessages() {
  if (g_interrupted) {
    g_interrupted = 0;
    OnCancel();
  }
}

void CProgressCancelDlg::OnTimer(int id) {
  if (id != 1) return;
  KillTimer(1);
  OnWork();
  EndDialog(canceled_ ? IDCANCEL : IDOK);
}

}  // namespace zov
