// The program without windows: an unattended run with no display. Screen and
// status lines go to standard output, one per line; a message box goes to
// standard error; the Shift key is never held; SIGUSR1 during the wait is
// the list's double-click that ends it. A start that needs a window fails.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "quorvane/engine/quorvane_app.h"

namespace zov::quorvane {

class HeadlessShell : public ShellFrontEnd {
 public:
  explicit HeadlessShell(CQuorvaneApp* app) : app_(app) {}

  // Makes SIGUSR1 a request to end the wait (it would end the process).
  static void CatchSkipSignal();

  bool IsShiftHeld() override { return false; }
  bool CreateMainWindow(uint32_t optionFlags) override;
  void ShowMessageBox(const std::string& text) override;
  void EnableCommands(bool enable) override;
  bool PumpMessages() override;
  LineEcho Echo() override;

  // A window was asked for and could not be made.
  bool RefusedWindow() const { return refusedWindow_; }

 private:
  CQuorvaneApp* app_;
  bool refusedWindow_ = false;
  std::mutex output_;
};

}  // namespace zov::quorvane
