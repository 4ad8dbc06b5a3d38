// WindowShell: the start-up's window work, the commands and their dialogs,
// and the hand-over of sink output from the transfer's thread.
#include "quorvane/ui/window_shell.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QThread>
#include <QTimer>
#include <cstdlib>

#include "quorvane/engine/message_sinks.h"
#include "quorvane/engine/poller_setup.h"
#include "quorvane/engine/string_table.h"
#include "quorvane/engine/text_utilities.h"
#include "quorvane/ui/dialogs.h"
#include "quorvane/ui/progress_dialog.h"

namespace zov::quorvane {

namespace {

constexpr qint64 kStatusMilliseconds = 50;

bool OnGuiThread() { return QThread::currentThread() == qApp->thread(); }

QString Q(const std::string& text) { return QString::fromStdString(text); }

// Runs `call` on the GUI thread and waits for it.
template <class Call>
void OnGuiThreadAndWait(Call call) {
  if (OnGuiThread())
    call();
  else
    QMetaObject::invokeMethod(qApp, call, Qt::BlockingQueuedConnection);
}

}  // namespace

WindowShell::WindowShell(CQuorvaneApp* app) : app_(app) {}

WindowShell::~WindowShell() = default;

bool WindowShell::IsShiftHeld() {
  return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);
}

bool WindowShell::CreateMainWindow(uint32_t optionFlags) {
  // The poller's configuration tool is waited for: only someone at the
  // window can answer it.
  PollerSetup::AllowConfigTool(!(optionFlags & kOptionAuto));
  frame_ = std::make_unique<CMainFrame>();
  if (!frame_->Create()) return false;
  frame_->SetCommandHandler([this](int id) { RunCommand(id); });
  frame_->SetEnableRule([this](int id) { return EnableRule(id); });
  frame_->SetCloseRule([this] { return MayClose(); });
  frame_->View()->SetDoubleClickHandler([this] { app_->SkipWait(); });
  return true;
}

void WindowShell::ShowMainWindow() {
  frame_->show();
  frame_->UpdateCommandStates();
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void WindowShell::ShowMessageBox(const std::string& text) {
  QWidget* parent = frame_.get();
  OnGuiThreadAndWait([parent, text] {
    QMessageBox box(QMessageBox::Warning, QString::fromUtf8(LoadStringId(kIdsProgramTitle)), Q(text),
                    QMessageBox::Ok, parent);
    box.exec();
  });
}

void WindowShell::SetStatusText(const std::string& text) {
  if (!frame_) return;
  {
    // Also on the GUI thread: a text still on its way shows this one.
    std::lock_guard<std::mutex> guard(statusMutex_);
    pendingStatus_ = text;
  }
  if (OnGuiThread()) {
    frame_->SetMessageText(Q(text));
    return;
  }
  // One call on its way at a time, and the pane changed at most every
  // kStatusMilliseconds: a transfer sets two texts a file, and each change
  // lays out the status bar again.
  if (statusQueued_.exchange(true)) return;
  QMetaObject::invokeMethod(
      frame_.get(),
      [this] {
        auto show = [this] {
          statusQueued_ = false;
          std::string shown;
          {
            std::lock_guard<std::mutex> guard(statusMutex_);
            shown = pendingStatus_;
          }
          frame_->SetMessageText(Q(shown));
          statusShown_.restart();
        };
        const qint64 since = statusShown_.isValid() ? statusShown_.elapsed() : kStatusMilliseconds;
        if (since >= kStatusMilliseconds)
          show();
        else
          QTimer::singleShot(static_cast<int>(kStatusMilliseconds - since), frame_.get(), show);
      },
      Qt::QueuedConnection);
}

void WindowShell::SetDocumentTitle(const std::string& title) {
  if (!frame_) return;
  if (OnGuiThread())
    frame_->SetDocumentTitle(Q(title));
  else
    QMetaObject::invokeMethod(frame_.get(), [this, title] { frame_->SetDocumentTitle(Q(title)); },
                              Qt::QueuedConnection);
}

void WindowShell::EnableCommands(bool enable) {
  if (frame_) frame_->EnableCommands(enable);
}

bool WindowShell::PumpMessages() {
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  return !QCoreApplication::closingDown();
}

void WindowShell::AttachPipe(ScreenMessagePipe& pipe) {
  if (frame_) frame_->Doc()->SetPipe(&pipe);
}

void WindowShell::DetachPipe(ScreenMessagePipe&) {
  if (frame_) frame_->Doc()->SetPipe(nullptr);
}

bool WindowShell::RunTransferDialog(CQuorvaneApp& app) {
  CTransferDlg dialog(&app, frame_.get());
  transfer_ = &dialog;
  dialog.exec();
  transfer_ = nullptr;
  if (closeAfterTransfer_) QMetaObject::invokeMethod(frame_.get(), [this] { frame_->close(); }, Qt::QueuedConnection);
  return dialog.IsCancelFlagSet();
}

void WindowShell::PostCloseRequest() {
  if (frame_) QMetaObject::invokeMethod(frame_.get(), [this] { frame_->close(); }, Qt::QueuedConnection);
}

SetupDialogResult WindowShell::RunSetupDialog(SetupDialogValues* values) {
  CSetupDlg dialog(frame_.get());
  dialog.SetValues(*values);
  if (dialog.exec() != QDialog::Accepted) return SetupDialogResult::kCancel;
  *values = dialog.Values();
  return SetupDialogResult::kOk;
}

bool WindowShell::MayClose() {
  if (app_->IsWaiting()) return false;
  if (!transfer_) return true;
  closeAfterTransfer_ = true;
  transfer_->reject();
  QTimer::singleShot(kCloseGraceSeconds * 1000, frame_.get(), [this] {
    if (!transfer_ || !transfer_->Running()) return;
    // The transfer's thread is stuck (a server that does not answer): it
    // cannot be stopped, and what it uses cannot be freed under it.
    WriteMessage(LogScreenSink(), "Transfer canceled by user.");
    std::_Exit(1);
  });
  return false;
}

// ---- Commands ----------------------------------------------------------------------

bool WindowShell::EnableRule(int id) const {
  return id == kCommandTransferData ? app_->OnUpdateTransferData() : app_->OnUpdateWhenNotWaiting();
}

void WindowShell::RunCommand(int id) {
  switch (id) {
    case kCommandTransferData:
      app_->OnTransferData();
      break;
    case kCommandOpen:
      OnFileOpen();
      break;
    case kCommandSaveAs:
      OnFileSaveAs();
      break;
    case kCommandSiteNumber:
      OnSiteNumber();
      break;
    case kCommandSettings:
      OnSettings();
      break;
    case kCommandAbout:
      OnAppAbout();
      break;
    default:
      break;
  }
}

namespace {

// The settings-file dialogs: any file, the site's three digits as the
// default suffix, no question before a file is overwritten.
std::string AskForSettingsFile(QWidget* parent, QFileDialog::AcceptMode mode, short site, const std::string& folder) {
  QFileDialog dialog(parent, QString(), Q(folder), QStringLiteral("All Files (*)"));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
  dialog.setAcceptMode(mode);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setDefaultSuffix(QStringLiteral("%1").arg(site, 3, 10, QLatin1Char('0')));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().first().toStdString();
}

}  // namespace

void WindowShell::OnFileOpen() {
  const std::string path =
      AskForSettingsFile(frame_.get(), QFileDialog::AcceptOpen, app_->settings().site, app_->programFolder());
  if (!path.empty()) app_->OpenSettingsFile(path);
}

void WindowShell::OnFileSaveAs() {
  const std::string path =
      AskForSettingsFile(frame_.get(), QFileDialog::AcceptSave, app_->settings().site, app_->programFolder());
  if (!path.empty()) app_->SaveSettingsAs(path);
}

void WindowShell::OnSiteNumber() {
  CStationDlgOld dialog(app_->settings().site, app_->settings().pollerPath, frame_.get());
  if (dialog.exec() != QDialog::Accepted) return;
  app_->ChangeSite(static_cast<short>(AsciiToInt(dialog.SiteText().toStdString())));
}

void WindowShell::OnSettings() {
  CSettingsDlg dialog(frame_.get());
  dialog.SetValues(app_->GetSettingsDialogValues());
  if (dialog.exec() != QDialog::Accepted) return;
  app_->ApplySettingsDialog(dialog.Values());
}

void WindowShell::OnAppAbout() {
  CAboutDlg dialog(frame_.get());
  dialog.exec();
}

}  // namespace zov::quorvane
