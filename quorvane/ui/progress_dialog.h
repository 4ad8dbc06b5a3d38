// The progress dialog and the transfer dialog on it.
//
// CProgressCancelDlg shows a message, a progress bar when asked for, and
// Cancel. 100 ms after it first shows, it runs its work (Run) once, then
// ends itself: Rejected when Cancel was pressed meanwhile, else Accepted.
// Cancel, Escape and the window's close button only set the cancel flag;
// the dialog stays until the work returns.
//
//   class Count : public CProgressCancelDlg { void Run() override { ... } };
//   Count dialog(QStringLiteral("Synch"), QStringLiteral("Counting..."), true, frame);
//   const bool canceled = dialog.exec() == QDialog::Rejected;
//
// CTransferDlg ("Synch", "Transferring...") runs the application's transfer
// on a thread of its own while the dialog's events go on: the window
// answers, Cancel is seen between two files, and the bar shows the entries
// done of those listed so far.
#pragma once

#include <QDialog>
#include <QEventLoop>
#include <QTimer>
#include <atomic>

#include "quorvane/engine/transfer_progress.h"

class QProgressBar;
class QPushButton;
class QTextEdit;

namespace zov::quorvane {

class CQuorvaneApp;

class CProgressCancelDlg : public QDialog {
 public:
  CProgressCancelDlg(QString caption, QString message, bool showProgress, QWidget* parent = nullptr);

  bool IsCancelFlagSet() const { return cancel_; }
  QTextEdit* MessageEdit() const { return messageEdit_; }
  QProgressBar* ProgressBar() const { return progressBar_; }
  QPushButton* CancelButton() const { return cancelButton_; }

  // The Cancel button, Escape and the close button: the flag only.
  void reject() override;

 protected:
  // The work, run once; this one does nothing.
  virtual void Run() {}
  virtual void OnCancel() { cancel_ = true; }

  void showEvent(QShowEvent* event) override;
  void timerEvent(QTimerEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  QString caption_;
  bool showProgress_;
  QTextEdit* messageEdit_;
  QProgressBar* progressBar_;
  QPushButton* cancelButton_;
  int timerId_ = 0;
  bool started_ = false;
  std::atomic<bool> cancel_{false};
};

class CTransferDlg : public CProgressCancelDlg, public TransferProgress {
 public:
  CTransferDlg(CQuorvaneApp* app, QWidget* parent);

  // Whether the transfer's thread is still at work.
  bool Running() const { return running_; }

 protected:
  // The transfer on its own thread; returns when it has ended.
  void Run() override;
  void OnCancel() override;

 private:
  void ShowProgress();

  CQuorvaneApp* app_;
  QEventLoop loop_;
  QTimer progressTimer_;
  std::atomic<bool> running_{false};
};

}  // namespace zov::quorvane
