// The console progress dialog: the work runs once from timer 1 and the
// dialog ends with OK, or with Cancel when Ctrl-C came meanwhile; derived
// dialogs run timers of their own.
#include "ledgrin/remote/progress_dialog.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <vector>

namespace zov {
namespace {

class CountingDialog : public CProgressCancelDlg {
 public:
  explicit CountingDialog(bool interrupt) : CProgressCancelDlg("Caption", "Working...", false), interrupt_(interrupt) {}
  int works = 0;
  bool sawCancel = false;

 protected:
  void OnWork() override {
    ++works;
    if (interrupt_) raise(SIGINT);  // the user presses Cancel while the work runs
    PumpMessages();
    sawCancel = Canceled();
  }

 private:
  bool interrupt_;
};

TEST(ProgressDialog, TheWorkRunsOnceThenOkOrCancel) {
  CountingDialog plain(false);
  EXPECT_EQ(plain.DoModal(), IDOK);
  EXPECT_EQ(plain.works, 1);
  EXPECT_FALSE(plain.sawCancel);

  CountingDialog canceled(true);
  EXPECT_EQ(canceled.DoModal(), IDCANCEL);
  EXPECT_EQ(canceled.works, 1);
  EXPECT_TRUE(canceled.sawCancel) << "the work sees the press and decides";

  // Outside a dialog SIGINT has its own meaning again.
  struct sigaction current {};
  sigaction(SIGINT, nullptr, &current);
  EXPECT_EQ(current.sa_handler, SIG_DFL);
}

// Timer 1 starts timer 2, which ticks three times and ends the dialog.
class TimerDialog : public CProgressCancelDlg {
 public:
  TimerDialog() : CProgressCancelDlg("Timers", "", false) {}
  std::vector<int> ticks;

 protected:
  void OnTimer(int id) override {
    ticks.push_back(id);
    if (id == 1) {
      KillTimer(1);
      EXPECT_TRUE(SetTimer(2, 5));
      EXPECT_FALSE(SetTimer(3, 0));
    } else if (ticks.size() == 4) {
      EndDialog(IDOK);
    }
  }
};

TEST(ProgressDialog, DerivedDialogsRunTheirTimers) {
  TimerDialog dialog;
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(dialog.ticks, (std::vector<int>{1, 2, 2, 2}));
}

}  // namespace
}  // namespace zov
