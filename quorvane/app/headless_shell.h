// The program without windows: an unattended run with no display. Screen and
// status lines go to standard output, one per line; a message box goes to
// standard error; the Shift key is never held; SIGUSR1 during the wait is
// the list's double-click that ends it. A start that needs a window fails
// ("Can not process command line." on standard error, exit code 1).
//
// SIGINT and SIGTERM during a transfer are its Cancel button: the file under
// way finishes, the run stops and says "Transfer canceled by user.".
// Outside a transfer they end the program as usual. They are taken by a
// thread of their own (WatchStopSignals, before any other thread is made),
// so that no transfer's wait on the network is interrupted.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "quorvane/engine/quorvane_app.h"

namespace zov::quorvane {

class HeadlessShell : public ShellFrontEnd {
 public:
  explicit HeadlessShell(CQuorvaneApp* app) : app_(app) {}

  // Makes SIGUSR1 a request to end the wait (it would end the process).
  static void CatchSkipSignal();
  // Takes SIGINT and SIGTERM on a thread of their own from now on.
  static void WatchStopSignals();
  // A stop was asked for during the transfer under way.
  static bool StopRequested();

  bool IsShiftHeld() override { return false; }
  bool CreateMainWindow(uint32_t optionFlags) override;
  void ShowMessageBox(const std::string& text) override;
  void EnableCommands(bool enable) override;
  bool PumpMessages() override;
  LineEcho Echo() override;
  // Stopped by SIGINT or SIGTERM.
  std::unique_ptr<TransferProgress> CreateTransferProgress() override;

  // No window can be made even for an unattended run (a display is named
  // but cannot be opened).
  void RefuseWindows() { refuseWindows_ = true; }

 private:
  CQuorvaneApp* app_;
  bool refuseWindows_ = false;
  std::mutex output_;
};

}  // namespace zov::quorvane
