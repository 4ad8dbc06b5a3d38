// The main window on the offscreen platform: the menu and its prompts, the
// caption, the enable rules, the unattended wait, the column, the lines
// from another thread, Open and Save As.
#include <QFileDialog>
#include <QLabel>
#include <QMenuBar>
#include <QScrollBar>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <thread>

#include "quorvane/engine/engine_test_support.h"
#include "quorvane/engine/screen_pipe.h"
#include "quorvane/ui/ui_test_support.h"
#include "quorvane/ui/window_shell.h"

namespace zov::quorvane {
namespace {

using testing::ModalAnswers;
using testing::ReadFile;
using testing::SiteFolders;
using testing::WaitUntil;
using testing::WriteFile;

class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::EnsureApplication();
    ASSERT_TRUE(testing::RegisterServers());
    setenv("ZOV_LOCK_DIR", site_.Path("locks").c_str(), 1);
  }
  // Lines of the window's list.
  static std::vector<std::string> ListLines(const WindowShell& shell) {
    std::vector<std::string> lines;
    for (int i = 0; i < shell.Frame()->View()->LineCount(); ++i)
      lines.push_back(shell.Frame()->View()->Line(i).toStdString());
    return lines;
  }
  SiteFolders site_;
};

TEST_F(MainWindowTest, TheMenuItsPromptsAndTheCaption) {
  CQuorvaneApp app(site_.program);
  WindowShell shell(&app);
  ASSERT_TRUE(app.InitInstance(shell, {"/SITESETUP=4"}));
  CMainFrame* frame = shell.Frame();
  EXPECT_EQ(frame->windowTitle().toStdString(), "Quorvane - Site 4 - [" + site_.program + "QUORVANE.004]");

  struct Item {
    int id;
    const char* text;
    const char* prompt;
    const char* tip;
  };
  const Item items[] = {
      {32771, "&Transfer Data", "Transfer site data.", "Transfer Data"},
      {32776, "&Open...", "Open", "Open"},
      {32775, "Save &As...", "Save as", "Save As"},
      {57665, "E&xit", "Quit the application; prompts to save documents", "Exit"},
      {32773, "&Site Number...", "Sets up site number.", "Site"},
      {32774, "&Settings...", "Quorvane Settings", "Settings"},
      {57664, "&About Quorvane...", "Display program information, version number and copyright", "About"},
  };
  for (const Item& item : items) {
    QAction* action = frame->Command(item.id);
    ASSERT_NE(action, nullptr) << item.id;
    EXPECT_EQ(action->text().toStdString(), item.text);
    EXPECT_EQ(action->statusTip().toStdString(), item.prompt);
    EXPECT_EQ(action->toolTip().toStdString(), item.tip);
    EXPECT_TRUE(action->isEnabled()) << item.text;
  }
  QStringList menus;
  for (QAction* menu : frame->menuBar()->actions()) menus << menu->text();
  EXPECT_EQ(menus, (QStringList{"&File", "&Setup", "&Help"}));
  // File: Transfer Data, a separator, Open, Save As, a separator, Exit.
  const QList<QAction*> file = frame->menuBar()->actions()[0]->menu()->actions();
  ASSERT_EQ(file.size(), 6);
  EXPECT_TRUE(file[1]->isSeparator() && file[4]->isSeparator());
  ASSERT_EQ(frame->ToolBar()->actions().size(), 1);
  EXPECT_EQ(frame->ToolBar()->actions()[0], frame->Command(kCommandTransferData));
  EXPECT_EQ(frame->ToolBar()->iconSize(), QSize(16, 15));

  // The message pane: "Ready", a prompt while an item is under the pointer,
  // then "Ready" again; the lock keys' panes are off without an X display.
  EXPECT_EQ(frame->MessageText().toStdString(), "Ready");
  QStatusTipEvent prompt(frame->Command(kCommandSettings)->statusTip());
  QCoreApplication::sendEvent(frame, &prompt);
  EXPECT_EQ(frame->MessageText().toStdString(), "Quorvane Settings");
  QStatusTipEvent none{QString()};
  QCoreApplication::sendEvent(frame, &none);
  EXPECT_EQ(frame->MessageText().toStdString(), "Ready");
  EXPECT_TRUE(frame->CapsPane()->text().isEmpty());
  EXPECT_TRUE(frame->NumPane()->text().isEmpty());
  EXPECT_TRUE(frame->CapsPane()->isVisible());

  WriteMessage(LogScreenSink(), "A line for the picture.");
  WriteMessage(StatusSink(), "Status text");
  EXPECT_EQ(frame->MessageText().toStdString(), "Status text");
  WriteMessage(StatusSink(), "%s", "");
  EXPECT_EQ(frame->MessageText().toStdString(), "Ready");
  WriteMessage(StatusSink(), "Status text");
  frame->resize(700, 420);
  ASSERT_TRUE(WaitUntil([&] { return frame->View()->LineCount() == 1; }));
  EXPECT_TRUE(testing::ScreenshotLooksRight(frame, "main_window"));
  EXPECT_EQ(app.ExitInstance(), 0);
}

TEST_F(MainWindowTest, TransferDataNeedsASiteInPollerSourceModeOnly) {
  struct Case {
    std::vector<std::string> words;
    bool enabled;
  };
  const Case cases[] = {
      {{"/SITESETUP=4"}, true},
      // No TARNSET.007: the site stays 0.
      {{"/SITESETUP=7"}, false},
      // The mask copy needs no site.
      {{"/SOURCEPATH=" + site_.data, "/SOURCEFILEMASK=*.DAT", "/DESTPATH=" + site_.destination}, true},
  };
  for (const Case& c : cases) {
    ModalAnswers answers;
    CQuorvaneApp app(site_.program);
    WindowShell shell(&app);
    ASSERT_TRUE(app.InitInstance(shell, c.words));
    EXPECT_EQ(shell.Frame()->Command(kCommandTransferData)->isEnabled(), c.enabled) << c.words[0];
    EXPECT_EQ(shell.Frame()->ToolBar()->widgetForAction(shell.Frame()->Command(kCommandTransferData))->isEnabled(),
              c.enabled);
    EXPECT_TRUE(shell.Frame()->Command(kCommandSettings)->isEnabled());
    app.ExitInstance();
  }
}

TEST_F(MainWindowTest, TheWaitGreysEveryCommandAndADoubleClickEndsIt) {
  CQuorvaneApp app(site_.program);
  WindowShell shell(&app);
  app.SetRandom([] { return 59; });
  std::vector<std::string> enabledDuringTheWait;
  bool toolBarEnabled = true, sawTheWait = false;
  QTimer look;
  QObject::connect(&look, &QTimer::timeout, [&] {
    if (!app.IsWaiting() || sawTheWait) return;
    sawTheWait = true;
    CMainFrame* frame = shell.Frame();
    toolBarEnabled = frame->ToolBar()->isEnabled();
    std::function<void(QWidget*)> walk = [&](QWidget* menu) {
      for (QAction* action : menu->actions()) {
        if (!action->isSeparator() && action->isEnabled()) enabledDuringTheWait.push_back(action->text().toStdString());
        if (action->menu()) walk(action->menu());
      }
    };
    walk(frame->menuBar());
    QTest::mouseDClick(frame->View()->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
  });
  look.start(20);
  EXPECT_FALSE(app.InitInstance(shell, {"/AUTO", "/SITESETUP=4"}));
  look.stop();
  EXPECT_TRUE(sawTheWait);
  EXPECT_TRUE(enabledDuringTheWait.empty()) << enabledDuringTheWait[0];
  EXPECT_FALSE(toolBarEnabled);
  // The wait ended long before its 59 seconds, and the transfer ran.
  EXPECT_EQ(ReadFile(site_.destination + "SALES.004"), "sales");
  EXPECT_TRUE(shell.Frame()->Command(kCommandExit)->isEnabled());
  EXPECT_TRUE(shell.Frame()->ToolBar()->isEnabled());
  ASSERT_TRUE(WaitUntil([&] { return shell.Frame()->View()->LineCount() >= 2; }));
  const std::vector<std::string> lines = ListLines(shell);
  EXPECT_EQ(lines.front(),
            "Checking server load, waiting 59 seconds before synching... (double-click here to skip wait time)");
  EXPECT_EQ(lines.back().rfind("Transferred 1 files in ", 0), 0u) << lines.back();
  EXPECT_EQ(app.ExitInstance(), 0);
}

TEST_F(MainWindowTest, TheColumnIsAsWideAsTheList) {
  CMainFrame frame;
  ASSERT_TRUE(frame.Create());
  EXPECT_EQ(frame.View()->columnWidth(0), 1024);
  frame.show();
  for (int width : {500, 900, 380, 640}) {
    frame.resize(width, 300);
    ASSERT_TRUE(WaitUntil([&] { return frame.width() == width && frame.View()->width() <= width; })) << width;
    QCoreApplication::processEvents();
    EXPECT_EQ(frame.View()->columnWidth(0), frame.View()->viewport()->width()) << width;
    EXPECT_EQ(frame.View()->horizontalScrollBar()->maximum(), 0) << width;
  }
}

TEST_F(MainWindowTest, LinesFromAnyThreadArriveInOrderAndTheLastIsShown) {
  CMainFrame frame;
  ASSERT_TRUE(frame.Create());
  frame.show();
  ScreenMessagePipe pipe;
  frame.Doc()->SetPipe(&pipe);
  constexpr int kLines = 5000;
  std::thread poster([&] {
    for (int i = 0; i < kLines; ++i) pipe.Post("line " + std::to_string(i));
  });
  // Lines posted here meanwhile go straight in, after what was queued.
  pipe.Post("first on the GUI thread");
  poster.join();
  pipe.Post("last");
  CQuorvaneView* view = frame.View();
  ASSERT_TRUE(WaitUntil([&] { return view->LineCount() == kLines + 2; })) << view->LineCount();
  EXPECT_EQ(view->Line(kLines + 1).toStdString(), "last");
  int next = 0;
  for (int row = 0; row < view->LineCount() - 1; ++row) {
    const std::string line = view->Line(row).toStdString();
    if (line == "first on the GUI thread") continue;
    ASSERT_EQ(line, "line " + std::to_string(next++));
  }
  EXPECT_EQ(next, kLines);
  // Scrolled to the bottom within the repaint's 50 ms.
  EXPECT_TRUE(WaitUntil([&] {
    return view->viewport()->rect().contains(view->visualRect(view->model()->index(kLines + 1, 0)));
  }));
  EXPECT_GT(view->verticalScrollBar()->maximum(), 0);
  frame.Doc()->SetPipe(nullptr);
  pipe.Post("after the document let go");
  EXPECT_TRUE(pipe.TakeLines().empty());
}

// Answers the file dialog with a path.
std::function<void(QWidget*)> ChooseFile(const std::string& path) {
  return [path](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    dialog->selectFile(QString::fromStdString(path));
    QMetaObject::invokeMethod(dialog, "accept");
  };
}

TEST_F(MainWindowTest, OpenAndSaveAs) {
  CQuorvaneApp app(site_.program);
  WindowShell shell(&app);
  ASSERT_TRUE(app.InitInstance(shell, {"/SITESETUP=4"}));
  // A file that is not there: it becomes the settings file, loads nothing,
  // and the defaults stay.
  const std::string missing = site_.Path("nothing-here.004");
  {
    ModalAnswers answers(ChooseFile(missing));
    shell.OnFileOpen();
  }
  EXPECT_EQ(app.settingsFilePath(), missing);
  EXPECT_EQ(app.settings().destinationPath, "");
  EXPECT_EQ(app.settings().destKeepDays, 100);
  EXPECT_NE(shell.Frame()->windowTitle().toStdString().find("[" + missing + "]"), std::string::npos);

  // A file that cannot be written: the message, and the settings file stays.
  {
    ModalAnswers answers;
    EXPECT_FALSE(app.SaveSettingsAs(site_.Path("no-such-folder/site.004")));
    ASSERT_TRUE(WaitUntil([&] { return answers.boxes.size() == 1; }));
    EXPECT_EQ(answers.boxes[0], "Unable to open settings file " + site_.Path("no-such-folder/site.004") + ".");
  }
  EXPECT_EQ(app.settingsFilePath(), missing);

  // A name without an extension gets the site's three digits; an existing
  // file is overwritten without a question.
  WriteFile(site_.Path("saved.004"), "old");
  app.settings().destKeepDays = 12;
  {
    ModalAnswers answers(ChooseFile(site_.Path("saved")));
    shell.OnFileSaveAs();
    EXPECT_TRUE(answers.boxes.empty());
  }
  EXPECT_EQ(app.settingsFilePath(), site_.Path("saved.004"));
  EXPECT_NE(ReadFile(site_.Path("saved.004")).find("DestKeepDays=12\r\n"), std::string::npos);
  app.ExitInstance();
}

}  // namespace
}  // namespace zov::quorvane
