// The progress dialog and the transfer dialog on the offscreen platform:
// the work 100 ms after the dialog shows, Cancel that only sets the flag,
// and a transfer cancelled from its dialog and from the main window.
#include <QElapsedTimer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>

#include "quorvane/engine/engine_test_support.h"
#include "quorvane/filesystem/file_info.h"
#include "quorvane/ui/progress_dialog.h"
#include "quorvane/ui/ui_test_support.h"
#include "quorvane/ui/window_shell.h"

namespace zov::quorvane {
namespace {

using testing::ModalAnswers;
using testing::ReadFile;
using testing::SiteFolders;
using testing::WaitUntil;
using testing::WriteFile;

// A work that runs `during` with the dialog open and its events going on.
class WorkDialog : public CProgressCancelDlg {
 public:
  WorkDialog(bool showProgress, std::function<void(WorkDialog&)> during)
      : CProgressCancelDlg(QStringLiteral("Counting"), QStringLiteral("Counting..."), showProgress),
        during_(std::move(during)) {}
  int runs = 0;
  bool openDuringWork = false;

 protected:
  void Run() override {
    ++runs;
    openDuringWork = isVisible();
    if (during_) during_(*this);
  }

 private:
  std::function<void(WorkDialog&)> during_;
};

class ProgressDialogTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::EnsureApplication(); }
};

TEST_F(ProgressDialogTest, AnEmptyWorkRunsOnceAfterTheTimerAndClosesWithOk) {
  for (bool showProgress : {false, true}) {
    WorkDialog dialog(showProgress, nullptr);
    bool barShown = false;
    QTimer::singleShot(0, &dialog, [&] { barShown = dialog.ProgressBar()->isVisible(); });
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_GE(clock.elapsed(), 100);
    EXPECT_EQ(dialog.runs, 1);
    EXPECT_TRUE(dialog.openDuringWork);
    EXPECT_EQ(barShown, showProgress);
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Counting");
    EXPECT_EQ(dialog.MessageEdit()->toPlainText().toStdString(), "Counting...");
  }
}

TEST_F(ProgressDialogTest, CancelOnlySetsTheFlagUntilTheWorkReturns) {
  // Cancel, Escape and the close button: each only asks.
  const std::function<void(WorkDialog&)> asks[] = {
      [](WorkDialog& d) { QTest::mouseClick(d.CancelButton(), Qt::LeftButton); },
      [](WorkDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); },
      [](WorkDialog& d) { d.close(); },
  };
  for (const auto& ask : asks) {
    bool stillOpen = false;
    WorkDialog dialog(false, [&](WorkDialog& d) {
      ask(d);
      // The work goes on and sees the flag when it looks.
      QCoreApplication::processEvents();
      stillOpen = d.isVisible() && d.IsCancelFlagSet();
    });
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    EXPECT_TRUE(stillOpen);
  }
}

// The window shell with a hook on the lines that the transfer's thread
// writes (the pipe's echo).
class HookedShell : public WindowShell {
 public:
  using WindowShell::WindowShell;
  std::function<void(const std::string&)> hook;
  LineEcho Echo() override {
    return [this](const std::string& line) {
      if (hook) hook(line);
    };
  }
};

class TransferDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::EnsureApplication();
    ASSERT_TRUE(testing::RegisterServers());
    setenv("ZOV_LOCK_DIR", site_.Path("locks").c_str(), 1);
    source_ = site_.Path("src/");
    mkdir(source_.c_str(), 0700);
    // The mask copy does not make the destination's root.
    mkdir(site_.destination.c_str(), 0700);
    for (int i = 0; i < 20; ++i) WriteFile(source_ + "F" + std::to_string(100 + i) + ".DAT", "file");
  }
  int Copied() const {
    int copied = 0;
    for (int i = 0; i < 20; ++i) copied += FileExists(site_.destination + "F" + std::to_string(100 + i) + ".DAT");
    return copied;
  }
  std::vector<std::string> MaskCopy() const {
    return {"/SOURCEPATH=" + source_, "/SOURCEFILEMASK=*.DAT", "/DESTPATH=" + site_.destination};
  }
  SiteFolders site_;
  std::string source_;
};

TEST_F(TransferDialogTest, CancelEndsTheTransferAfterTheFileUnderWay) {
  CQuorvaneApp app(site_.program);
  HookedShell shell(&app);
  bool pictured = false, answered = false;
  shell.hook = [&](const std::string& line) {
    if (answered || line.rfind("Transferring file ", 0) != 0) return;
    answered = true;
    // The user, at the window, while this file goes over.
    QMetaObject::invokeMethod(
        qApp,
        [&] {
          CTransferDlg* dialog = shell.TransferDialog();
          ASSERT_NE(dialog, nullptr);
          EXPECT_EQ(dialog->windowTitle().toStdString(), "Synch");
          EXPECT_EQ(dialog->MessageEdit()->toPlainText().toStdString(), "Transferring...");
          EXPECT_TRUE(dialog->ProgressBar()->isVisible());
          pictured = testing::ScreenshotLooksRight(dialog, "transfer_dialog");
          QTest::mouseClick(dialog->CancelButton(), Qt::LeftButton);
        },
        Qt::BlockingQueuedConnection);
  };
  ASSERT_TRUE(app.InitInstance(shell, MaskCopy()));
  ModalAnswers answers;
  shell.Frame()->Command(kCommandTransferData)->trigger();
  EXPECT_TRUE(pictured);
  EXPECT_EQ(Copied(), 1);
  EXPECT_EQ(shell.TransferDialog(), nullptr);
  EXPECT_EQ(answers.boxes, std::vector<std::string>{"Transfer canceled by user."});
  ASSERT_TRUE(WaitUntil([&] { return shell.Frame()->View()->LineCount() >= 2; }));
  const CQuorvaneView* view = shell.Frame()->View();
  EXPECT_EQ(view->Line(view->LineCount() - 2).toStdString().rfind("Transferred 1 files in ", 0), 0u);
  EXPECT_EQ(view->Line(view->LineCount() - 1).toStdString(), "Transfer canceled by user.");
  EXPECT_EQ(app.ExitInstance(), 1);
}

TEST_F(TransferDialogTest, ClosingTheWindowDuringATransferCancelsItThenCloses) {
  CQuorvaneApp app(site_.program);
  HookedShell shell(&app);
  bool stayedOpen = false;
  shell.hook = [&](const std::string& line) {
    if (line.rfind("Transferring file ", 0) != 0 || Copied() != 0) return;
    QMetaObject::invokeMethod(
        qApp,
        [&] {
          shell.Frame()->close();
          stayedOpen = shell.Frame()->isVisible();
        },
        Qt::BlockingQueuedConnection);
  };
  ASSERT_TRUE(app.InitInstance(shell, MaskCopy()));
  ModalAnswers answers;
  shell.Frame()->Command(kCommandTransferData)->trigger();
  EXPECT_TRUE(stayedOpen);
  EXPECT_EQ(Copied(), 1);
  EXPECT_EQ(answers.boxes, std::vector<std::string>{"Transfer canceled by user."});
  ASSERT_TRUE(WaitUntil([&] { return !shell.Frame()->isVisible(); }));
  EXPECT_EQ(app.ExitInstance(), 1);
}

TEST_F(TransferDialogTest, AWholeTransferClosesTheDialogWithOk) {
  CQuorvaneApp app(site_.program);
  WindowShell shell(&app);
  ASSERT_TRUE(app.InitInstance(shell, MaskCopy()));
  ModalAnswers answers;
  shell.Frame()->Command(kCommandTransferData)->trigger();
  EXPECT_EQ(Copied(), 20);
  EXPECT_TRUE(answers.boxes.empty());
  EXPECT_EQ(app.ExitInstance(), 0);
}

}  // namespace
}  // namespace zov::quorvane
