// quorvane: keeps a site's poller folder in step with a folder on a server.
//
//   quorvane --auto [/SITESETUP=n | /SETUP=file] [poller folder] [site] [options]
//
// The windows come with quorvane/ui; until then the program runs unattended
// only (AUTO, see HeadlessShell), and a start without AUTO writes "Can not
// process command line." to standard error and ends with 1. SIGINT or
// SIGTERM during the transfer stops it after the file under way. The program
// folder and quorvane.conf: quorvane/engine/installation.h.
#include <string>
#include <vector>

#include "quorvane/app/headless_shell.h"
#include "quorvane/engine/installation.h"
#include "quorvane/engine/poller_setup.h"
#include "quorvane/engine/quorvane_app.h"

int main(int argc, char** argv) {
  using namespace zov::quorvane;
  // Before any other thread: SIGINT and SIGTERM go to a thread of their own.
  zov::quorvane::HeadlessShell::WatchStopSignals();
  const std::vector<std::string> words(argv + 1, argv + argc);
  const std::string folder = ResolveProgramFolder(nullptr);
  CQuorvaneApp app(folder, LoadInstallationSettings(folder));
  HeadlessShell shell(&app);
  HeadlessShell::CatchSkipSignal();
  // Nobody could answer the poller's configuration tool.
  PollerSetup::AllowConfigTool(false);
  app.InitInstance(shell, words);
  const int code = app.ExitInstance();
  return shell.RefusedWindow() ? 1 : code;
}
