// The main window: the menu, the toolbar with its one Transfer Data button,
// the status bar (the message pane, then Caps Lock and Num Lock) and the
// list of status lines with its document.
//
//   CMainFrame frame;
//   frame.Create();
//   frame.SetCommandHandler([&](int id) { ... });   // kCommand... below
//   frame.SetEnableRule([&](int id) { return ...; });
//   frame.show();
//
// The caption is "Quorvane - " and the document title ("Quorvane" alone
// while the title is empty). The message pane shows "Ready" when idle and a
// command's prompt while its menu item or button is under the pointer.
#pragma once

#include <QMainWindow>
#include <QTimer>
#include <functional>
#include <memory>

#include "quorvane/ui/status_view.h"

class QLabel;
class QToolBar;

namespace zov::quorvane {

// The menu's command numbers.
inline constexpr int kCommandTransferData = 32771;
inline constexpr int kCommandSiteNumber = 32773;
inline constexpr int kCommandSettings = 32774;
inline constexpr int kCommandSaveAs = 32775;
inline constexpr int kCommandOpen = 32776;
inline constexpr int kCommandAbout = 57664;
inline constexpr int kCommandExit = 57665;

class CMainFrame : public QMainWindow {
 public:
  explicit CMainFrame(QWidget* parent = nullptr);
  ~CMainFrame() override;

  // Makes the toolbar, the status bar, the menu, the view and the document.
  bool Create();

  // The action of a command number; null for a number the menu lacks.
  QAction* Command(int id) const;
  // What a command does (Exit closes the window itself).
  void SetCommandHandler(std::function<void(int id)> handler) { onCommand_ = std::move(handler); }
  // Whether a command is enabled now; asked whenever a menu opens, after
  // every command and by UpdateCommandStates.
  void SetEnableRule(std::function<bool(int id)> rule) { enableRule_ = std::move(rule); }
  // Whether the window may close now; it stays open when this says no.
  void SetCloseRule(std::function<bool()> rule) { closeRule_ = std::move(rule); }
  void UpdateCommandStates();
  // Enables or greys the toolbar and every menu item, the menu bar's own
  // included (the wait greys them all).
  void EnableCommands(bool enable);

  void SetDocumentTitle(const QString& title);
  // Pane 0 of the status bar.
  void SetMessageText(const QString& text);
  QString MessageText() const;
  // Reads Caps Lock and Num Lock into their panes.
  void UpdateIndicators();

  CQuorvaneView* View() const { return view_; }
  CQuorvaneDoc* Doc() const { return doc_.get(); }
  QToolBar* ToolBar() const { return toolBar_; }
  QLabel* CapsPane() const { return capsPane_; }
  QLabel* NumPane() const { return numPane_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void CreateMenu();
  void RunCommand(int id);

  CQuorvaneView* view_ = nullptr;
  std::unique_ptr<CQuorvaneDoc> doc_;
  QToolBar* toolBar_ = nullptr;
  QLabel* messagePane_ = nullptr;
  QLabel* capsPane_ = nullptr;
  QLabel* numPane_ = nullptr;
  QTimer indicatorTimer_;
  std::function<void(int)> onCommand_;
  std::function<bool(int)> enableRule_;
  std::function<bool()> closeRule_;
};

// The program's icon, drawn at the size asked (the toolbar's button uses
// the Transfer Data picture).
QIcon ProgramIcon();
QPixmap TransferDataPicture();

}  // namespace zov::quorvane
