// The program with its windows: what the application's start-up asks of
// them (ShellFrontEnd), the menu's commands with their dialogs, and the
// transfer dialog. Needs a QApplication.
//
//   QApplication qt(argc, argv);
//   CQuorvaneApp app(folder, installation);
//   WindowShell shell(&app);
//   if (app.InitInstance(shell, words)) qt.exec();
//   return app.ExitInstance();
//
// Sinks may write from the transfer's thread: lines travel through the
// screen-line pipe, the status text and the title are handed to the GUI
// thread, and a message box holds the writing thread until it is answered.
//
// Closing the window during a transfer is its Cancel: the file under way
// finishes, the dialog ends, and the window closes. A transfer that does not
// end within kCloseGraceSeconds after that (a server that no longer
// answers) is left behind: the program logs the cancel and ends with 1.
// During the unattended wait the window does not close (Exit is greyed
// then too); a double-click on the list ends the wait.
#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "quorvane/engine/quorvane_app.h"
#include "quorvane/ui/main_frame.h"

namespace zov::quorvane {

class CTransferDlg;

class WindowShell : public ShellFrontEnd {
 public:
  static constexpr int kCloseGraceSeconds = 10;

  explicit WindowShell(CQuorvaneApp* app);
  ~WindowShell() override;

  bool IsShiftHeld() override;
  bool CreateMainWindow(uint32_t optionFlags) override;
  void ShowMainWindow() override;
  void ShowMessageBox(const std::string& text) override;
  void SetStatusText(const std::string& text) override;
  void SetDocumentTitle(const std::string& title) override;
  void EnableCommands(bool enable) override;
  bool PumpMessages() override;
  void AttachPipe(ScreenMessagePipe& pipe) override;
  void DetachPipe(ScreenMessagePipe& pipe) override;
  bool RunTransferDialog(CQuorvaneApp& app) override;
  void PostCloseRequest() override;
  // The first-time setup's "Quorvane Setup" dialog, over the main window.
  SetupDialogResult RunSetupDialog(SetupDialogValues* values) override;

  // The menu's commands that show a dialog.
  void OnFileOpen();
  void OnFileSaveAs();
  void OnSiteNumber();
  void OnSettings();
  void OnAppAbout();

  CMainFrame* Frame() const { return frame_.get(); }
  // The transfer dialog while a transfer runs.
  CTransferDlg* TransferDialog() const { return transfer_; }

 private:
  void RunCommand(int id);
  bool EnableRule(int id) const;
  // The main window asks to close: not during the wait; during a transfer
  // the transfer is cancelled first.
  bool MayClose();

  CQuorvaneApp* app_;
  std::unique_ptr<CMainFrame> frame_;
  CTransferDlg* transfer_ = nullptr;
  bool closeAfterTransfer_ = false;
  // The status text on its way to the GUI thread (the last one wins).
  std::mutex statusMutex_;
  std::string pendingStatus_;
  std::atomic<bool> statusQueued_{false};
  QElapsedTimer statusShown_;  // GUI thread
};

}  // namespace zov::quorvane
