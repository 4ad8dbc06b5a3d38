// quorvane: keeps a site's poller folder in step with a folder on a server.
//
//   quorvane [/AUTO] [/SITESETUP=n | /SETUP=file] [poller folder] [site] [options]
//
// With a display (DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM set) the
// program opens its window (quorvane/ui): interactive without AUTO, and
// unattended with it, the window showing the wait and the transfer. Without
// a display only an unattended run can start (quorvane/app/headless_shell.h);
// a start that needs a window it cannot have writes "Can not process
// command line." to standard error and ends with 1. The program folder and
// quorvane.conf: quorvane/engine/installation.h.
#include <QApplication>
#include <string>
#include <vector>

#include "quorvane/app/headless_shell.h"
#include "quorvane/engine/command_line.h"
#include "quorvane/engine/installation.h"
#include "quorvane/engine/poller_setup.h"
#include "quorvane/engine/quorvane_app.h"
#include "quorvane/ui/display.h"
#include "quorvane/ui/window_shell.h"

int main(int argc, char** argv) {
  using namespace zov::quorvane;
  // Before any other thread: SIGINT and SIGTERM go to a thread of their own.
  HeadlessShell::WatchStopSignals();
  const std::vector<std::string> words(argv + 1, argv + argc);
  // The run keeps its own copy; nobody else is to read a password in it.
  HideArgumentPasswords(argc, argv);
  const std::string folder = ResolveProgramFolder(nullptr);
  CQuorvaneApp app(folder, LoadInstallationSettings(folder));

  if (HasDisplay() && CanOpenDisplay()) {
    QApplication qt(argc, argv);
    WindowShell shell(&app);
    if (app.InitInstance(shell, words)) qt.exec();
    return app.ExitInstance();
  }

  HeadlessShell shell(&app);
  // A display that is named but cannot be opened: no window for any run.
  if (HasDisplay()) shell.RefuseWindows();
  HeadlessShell::CatchSkipSignal();
  // Nobody could answer the poller's configuration tool.
  PollerSetup::AllowConfigTool(false);
  app.InitInstance(shell, words);
  return app.ExitInstance();
}
