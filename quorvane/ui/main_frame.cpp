// CMainFrame: the menu as a table, the toolbar, the status bar's panes and
// the enable rules.
#include "quorvane/ui/main_frame.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPainterPath>
#include <QStatusBar>
#include <QToolBar>
#include <cstring>

#include "quorvane/engine/string_table.h"
#include "quorvane/ui/display.h"

namespace zov::quorvane {

namespace {

// Menu 128: each item with its command and its prompt ("status text\ntool
// tip"); a row without text is a separator.
struct MenuRow {
  const char* menu;
  const char* text;
  int id;
  const char* prompt;
};

constexpr MenuRow kMenu[] = {
    {"&File", "&Transfer Data", kCommandTransferData, "Transfer site data."},
    {"&File", nullptr, 0, nullptr},
    {"&File", "&Open...", kCommandOpen, "Open\nOpen"},
    {"&File", "Save &As...", kCommandSaveAs, "Save as\nSave As"},
    {"&File", nullptr, 0, nullptr},
    {"&File", "E&xit", kCommandExit, "Quit the application; prompts to save documents\nExit"},
    {"&Setup", "&Site Number...", kCommandSiteNumber, "Sets up site number.\nSite"},
    {"&Setup", "&Settings...", kCommandSettings, "Quorvane Settings\nSettings"},
    {"&Help", "&About Quorvane...", kCommandAbout, "Display program information, version number and copyright\nAbout"},
};

constexpr char kIdleMessage[] = "Ready";
constexpr int kIndicatorMilliseconds = 250;

QString ProgramTitle() { return QString::fromUtf8(LoadStringId(kIdsProgramTitle)); }

// Every action of the menu bar and its menus, depth first.
void ForEachMenuAction(QWidget* menu, const std::function<void(QAction*)>& visit) {
  for (QAction* action : menu->actions()) {
    visit(action);
    if (QMenu* sub = action->menu()) ForEachMenuAction(sub, visit);
  }
}

// Two arrows, up and down, in a 16 x 15 picture: data going both ways.
void DrawArrows(QPainter& p, const QRectF& r) {
  p.setRenderHint(QPainter::Antialiasing);
  const qreal w = r.width(), h = r.height();
  QPainterPath up;
  up.moveTo(r.left() + w * 0.28, r.top());
  up.lineTo(r.left() + w * 0.53, r.top() + h * 0.45);
  up.lineTo(r.left() + w * 0.38, r.top() + h * 0.45);
  up.lineTo(r.left() + w * 0.38, r.bottom());
  up.lineTo(r.left() + w * 0.18, r.bottom());
  up.lineTo(r.left() + w * 0.18, r.top() + h * 0.45);
  up.lineTo(r.left() + w * 0.03, r.top() + h * 0.45);
  up.closeSubpath();
  p.fillPath(up, QColor(0, 110, 0));
  QPainterPath down;
  down.moveTo(r.left() + w * 0.72, r.bottom());
  down.lineTo(r.left() + w * 0.97, r.top() + h * 0.55);
  down.lineTo(r.left() + w * 0.82, r.top() + h * 0.55);
  down.lineTo(r.left() + w * 0.82, r.top());
  down.lineTo(r.left() + w * 0.62, r.top());
  down.lineTo(r.left() + w * 0.62, r.top() + h * 0.55);
  down.lineTo(r.left() + w * 0.47, r.top() + h * 0.55);
  down.closeSubpath();
  p.fillPath(down, QColor(0, 60, 170));
}

}  // namespace

QPixmap TransferDataPicture() {
  QPixmap picture(16, 15);
  picture.fill(Qt::transparent);
  QPainter p(&picture);
  DrawArrows(p, QRectF(0, 0, 16, 15));
  return picture;
}

QIcon ProgramIcon() {
  QPixmap picture(32, 32);
  picture.fill(Qt::transparent);
  QPainter p(&picture);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(QColor(250, 250, 240));
  p.setPen(QPen(QColor(90, 90, 90), 1.5));
  p.drawRoundedRect(QRectF(1, 1, 30, 30), 5, 5);
  DrawArrows(p, QRectF(5, 5, 22, 22));
  p.end();
  return QIcon(picture);
}

CMainFrame::CMainFrame(QWidget* parent) : QMainWindow(parent) { setWindowTitle(ProgramTitle()); }

CMainFrame::~CMainFrame() {
  // Before the view: the document stops the pipe from reaching it.
  doc_.reset();
}

bool CMainFrame::Create() {
  setWindowIcon(ProgramIcon());
  toolBar_ = addToolBar(QStringLiteral("Standard"));
  toolBar_->setObjectName(QStringLiteral("toolbar128"));
  toolBar_->setIconSize(QSize(16, 15));
  toolBar_->setMovable(true);
  toolBar_->setFloatable(true);

  messagePane_ = new QLabel(QString::fromLatin1(kIdleMessage));
  capsPane_ = new QLabel;
  numPane_ = new QLabel;
  const int paneWidth = capsPane_->fontMetrics().horizontalAdvance(QStringLiteral(" CAP ")) + 8;
  for (QLabel* pane : {capsPane_, numPane_}) {
    pane->setMinimumWidth(paneWidth);
    pane->setAlignment(Qt::AlignCenter);
    pane->setFrameShape(QFrame::Panel);
    pane->setFrameShadow(QFrame::Sunken);
  }
  statusBar()->addWidget(messagePane_, 1);
  statusBar()->addPermanentWidget(capsPane_);
  statusBar()->addPermanentWidget(numPane_);

  CreateMenu();
  toolBar_->addAction(Command(kCommandTransferData));

  view_ = new CQuorvaneView(this);
  setCentralWidget(view_);
  view_->OnInitialUpdate();
  doc_ = std::make_unique<CQuorvaneDoc>();
  doc_->SetView(view_);

  UpdateIndicators();
  if (QGuiApplication::platformName() == QLatin1String("xcb")) {
    QObject::connect(&indicatorTimer_, &QTimer::timeout, this, [this] { UpdateIndicators(); });
    indicatorTimer_.start(kIndicatorMilliseconds);
  }
  resize(640, 400);
  return toolBar_ && statusBar() && menuBar() && view_;
}

void CMainFrame::CreateMenu() {
  QMenu* menu = nullptr;
  const char* menuTitle = nullptr;
  for (const MenuRow& row : kMenu) {
    if (!menuTitle || std::strcmp(menuTitle, row.menu) != 0) {
      menuTitle = row.menu;
      menu = menuBar()->addMenu(QString::fromLatin1(row.menu));
      QObject::connect(menu, &QMenu::aboutToShow, this, [this] { UpdateCommandStates(); });
      QObject::connect(menu, &QMenu::aboutToHide, this, [this] { SetMessageText(QString::fromLatin1(kIdleMessage)); });
    }
    if (!row.text) {
      menu->addSeparator();
      continue;
    }
    QAction* action = menu->addAction(QString::fromLatin1(row.text));
    action->setData(row.id);
    const QString prompt = QString::fromLatin1(row.prompt);
    action->setStatusTip(prompt.section(QLatin1Char('\n'), 0, 0));
    if (prompt.contains(QLatin1Char('\n'))) action->setToolTip(prompt.section(QLatin1Char('\n'), 1));
    if (row.id == kCommandTransferData) action->setIcon(QIcon(TransferDataPicture()));
    const int id = row.id;
    QObject::connect(action, &QAction::triggered, this, [this, id] { RunCommand(id); });
  }
}

QAction* CMainFrame::Command(int id) const {
  QAction* found = nullptr;
  ForEachMenuAction(menuBar(), [&](QAction* action) {
    if (!found && action->data().toInt() == id) found = action;
  });
  return found;
}

void CMainFrame::RunCommand(int id) {
  if (id == kCommandExit) {
    close();
  } else if (onCommand_) {
    onCommand_(id);
  }
  UpdateCommandStates();
}

void CMainFrame::UpdateCommandStates() {
  if (!enableRule_) return;
  ForEachMenuAction(menuBar(), [&](QAction* action) {
    if (const int id = action->data().toInt()) action->setEnabled(enableRule_(id));
  });
}

void CMainFrame::EnableCommands(bool enable) {
  toolBar_->setEnabled(enable);
  ForEachMenuAction(menuBar(), [&](QAction* action) { action->setEnabled(enable); });
  // The rules take over again once the caller is done (the wait clears its
  // flag after this).
  if (enable) QTimer::singleShot(0, this, [this] { UpdateCommandStates(); });
  menuBar()->update();
}

void CMainFrame::SetDocumentTitle(const QString& title) {
  setWindowTitle(title.isEmpty() ? ProgramTitle() : ProgramTitle() + QStringLiteral(" - ") + title);
  UpdateCommandStates();
}

void CMainFrame::SetMessageText(const QString& text) {
  statusBar()->clearMessage();
  // A step that ends clears its text: the window is idle again.
  messagePane_->setText(text.isEmpty() ? QString::fromLatin1(kIdleMessage) : text);
  messagePane_->update();
}

QString CMainFrame::MessageText() const {
  const QString shown = statusBar()->currentMessage();
  return shown.isEmpty() ? messagePane_->text() : shown;
}

void CMainFrame::UpdateIndicators() {
  const LockKeys keys = ReadLockKeys();
  capsPane_->setText(keys.capsLock ? QStringLiteral("CAP") : QString());
  numPane_->setText(keys.numLock ? QStringLiteral("NUM") : QString());
}

void CMainFrame::closeEvent(QCloseEvent* event) {
  if (closeRule_ && !closeRule_()) {
    event->ignore();
    return;
  }
  QMainWindow::closeEvent(event);
}

}  // namespace zov::quorvane
