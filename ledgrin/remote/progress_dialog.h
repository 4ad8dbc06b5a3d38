// The progress dialog with a Cancel button, for hosts that have a console
// and no windows: showing it writes "caption: message" on standard error,
// its timers run in a loop that wakes at least every 100 ms, and SIGINT
// (Ctrl-C) is its Cancel button while it is shown.
//
//   class Work : public CProgressCancelDlg {
//     void OnWork() override { ... PumpMessages(); if (Canceled()) ...; }
//   };
//   Work dialog("Caption", "Working...", false);
//   if (dialog.DoModal() == IDCANCEL) ...
//
// Life: DoModal shows it and starts timer 1 at 100 ms; the first tick of
// timer 1 kills it and runs the work hook once; the dialog then ends with
// IDCANCEL when Cancel was pressed meanwhile, otherwise with IDOK. Cancel
// only records the press: the work decides whether to stop early. Derived
// dialogs may take over OnTimer and end themselves with EndDialog.
#pragma once

#include <chrono>
#include <map>
#include <string>

namespace zov {

inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;

class CProgressCancelDlg {
 public:
  // The parent window has no meaning on a console and is not used.
  CProgressCancelDlg(std::string caption, std::string message, bool showProgress, void* parent = nullptr);
  virtual ~CProgressCancelDlg() = default;
  CProgressCancelDlg(const CProgressCancelDlg&) = delete;
  CProgressCancelDlg& operator=(const CProgressCancelDlg&) = delete;

  // Shows the dialog and runs its loop until EndDialog; IDOK or IDCANCEL.
  int DoModal();
  // Starts (or restarts) a timer of `ms` milliseconds; false for ms < 1.
  bool SetTimer(int id, int ms);
  void KillTimer(int id);
  // Ends the loop after the current handler returns.
  void EndDialog(int result);
  // Takes a pending Cancel press into account (work hooks call it).
  void PumpMessages();
  bool Canceled() const { return canceled_; }

  const std::string& Caption() const { return caption_; }
  const std::string& Message() const { return message_; }

 protected:
  // The work hook: runs once, from the first tick of timer 1.
  virtual void OnWork() {}
  virtual void OnTimer(int id);
  // The Cancel button (SIGINT): records the press.
  virtual void OnCancel() { canceled_ = true; }

 private:
  using Clock = std::chrono::steady_clock;

  std::string caption_;
  std::string message_;
  bool showProgress_;
  bool canceled_ = false;
  bool ended_ = false;
  int result_ = IDCANCEL;
  std::map<int, std::pair<std::chrono::milliseconds, Clock::time_point>> timers_;  // interval, next tick
};

}  // namespace zov
