// The progress dialog's life: shown, its work 100 ms later, ended by itself.
#include "quorvane/ui/progress_dialog.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QTextEdit>
#include <QTimerEvent>
#include <QVBoxLayout>
#include <exception>
#include <thread>

#include "quorvane/engine/message_sinks.h"
#include "quorvane/engine/quorvane_app.h"

namespace zov::quorvane {

namespace {

constexpr int kStartMilliseconds = 100;
constexpr int kProgressMilliseconds = 100;

}  // namespace

CProgressCancelDlg::CProgressCancelDlg(QString caption, QString message, bool showProgress, QWidget* parent)
    : QDialog(parent), caption_(std::move(caption)), showProgress_(showProgress) {
  setWindowTitle(QStringLiteral("Dialog"));
  setModal(true);
  messageEdit_ = new QTextEdit;
  messageEdit_->setObjectName(QStringLiteral("control1003"));
  messageEdit_->setReadOnly(true);
  messageEdit_->setFrameShape(QFrame::NoFrame);
  messageEdit_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  messageEdit_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  messageEdit_->setPlainText(message);
  messageEdit_->setAlignment(Qt::AlignCenter);
  messageEdit_->setFixedHeight(messageEdit_->fontMetrics().lineSpacing() * 2 + 8);
  messageEdit_->setFocusPolicy(Qt::NoFocus);
  progressBar_ = new QProgressBar;
  progressBar_->setObjectName(QStringLiteral("control1002"));
  progressBar_->setTextVisible(false);
  cancelButton_ = new QPushButton(QStringLiteral("Cancel"));
  cancelButton_->setObjectName(QStringLiteral("control2"));
  QObject::connect(cancelButton_, &QPushButton::clicked, this, [this] { reject(); });

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(cancelButton_);
  buttons->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(messageEdit_);
  layout->addWidget(progressBar_);
  layout->addLayout(buttons);
  setMinimumWidth(360);
}

void CProgressCancelDlg::reject() { OnCancel(); }

void CProgressCancelDlg::closeEvent(QCloseEvent* event) {
  event->ignore();
  OnCancel();
}

void CProgressCancelDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (started_) return;
  started_ = true;
  setWindowTitle(caption_);
  progressBar_->setVisible(showProgress_);
  timerId_ = startTimer(kStartMilliseconds, Qt::PreciseTimer);
}

void CProgressCancelDlg::timerEvent(QTimerEvent* event) {
  if (event->timerId() != timerId_) {
    QDialog::timerEvent(event);
    return;
  }
  // Once: the work runs inside this tick, and the dialog ends after it.
  killTimer(timerId_);
  timerId_ = 0;
  Run();
  done(cancel_ ? QDialog::Rejected : QDialog::Accepted);
}

// ---- The transfer ----------------------------------------------------------------

CTransferDlg::CTransferDlg(CQuorvaneApp* app, QWidget* parent)
    : CProgressCancelDlg(QStringLiteral("Synch"), QStringLiteral("Transferring..."), true, parent), app_(app) {
  QObject::connect(&progressTimer_, &QTimer::timeout, this, [this] { ShowProgress(); });
}

void CTransferDlg::OnCancel() {
  CProgressCancelDlg::OnCancel();
  TransferProgress::Cancel();
}

void CTransferDlg::ShowProgress() {
  const long listed = Listed(), done = Done();
  // Nothing listed yet: the bar says only that work goes on.
  if (listed <= 0) {
    ProgressBar()->setRange(0, 0);
    return;
  }
  ProgressBar()->setRange(0, static_cast<int>(std::min<long>(listed, INT32_MAX)));
  ProgressBar()->setValue(static_cast<int>(std::min(done, listed)));
}

void CTransferDlg::Run() {
  running_ = true;
  std::thread worker([this] {
    try {
      app_->RunTransfer(this);
    } catch (const std::exception& error) {
      ErrorSink().WriteException(error);
    }
    running_ = false;
    QMetaObject::invokeMethod(&loop_, [this] { loop_.quit(); }, Qt::QueuedConnection);
  });
  ShowProgress();
  progressTimer_.start(kProgressMilliseconds);
  loop_.exec();
  progressTimer_.stop();
  worker.join();
  ShowProgress();
}

}  // namespace zov::quorvane
