// Quorvane's window, on the offscreen platform (set here unless
// QT_QPA_PLATFORM names another):
//   - a mask copy of 10,000 small files between two local folders through
//     the window (Transfer Data: the transfer dialog, the transfer on its
//     own thread, its lines and status texts handed to the window) against
//     the same copy run where it is called, with no window. Aim: at most
//     1.1x. The dialog's 100 ms before the work starts is part of it.
//   - 100,000 lines posted to the window's list through the screen-line
//     pipe against adding them to a bare QListWidget that is never shown
//     (so never repainted). Aim: at most 3x.
// Prints the ratios at the end.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QApplication>
#include <QListWidget>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_summary.h"
#include "quorvane/engine/quorvane_app.h"
#include "quorvane/engine/screen_pipe.h"
#include "quorvane/ui/window_shell.h"

namespace {

using zov::bench::PrintRatio;
using zov::bench::SummaryReporter;
using namespace zov::quorvane;

constexpr int kFiles = 10000;
constexpr int kLines = 100000;

// The run's folder: a program folder, 10,000 files of 100 bytes, and the
// destination.
const std::string& Folder() {
  static std::string folder = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "zovbench-XXXXXX").string();
    mkdtemp(pattern.data());
    const std::string root = pattern + "/";
    setenv("ZOV_LOCK_DIR", (root + "locks").c_str(), 1);
    setenv("ZOV_REGISTRY", (root + "registry.db").c_str(), 1);
    for (const char* sub : {"q", "src", "dst"}) std::filesystem::create_directories(root + sub);
    const std::string line(99, 'x');
    for (int i = 0; i < kFiles; ++i) std::ofstream(root + "src/F" + std::to_string(10000 + i) + ".DAT") << line << '\n';
    return root;
  }();
  return folder;
}

// Every file copied on each run, into an empty destination (so that each run
// does the same work).
std::vector<std::string> MaskCopy() {
  std::filesystem::remove_all(Folder() + "dst");
  std::filesystem::create_directories(Folder() + "dst");
  return {"/SOURCEPATH=" + Folder() + "src/", "/SOURCEFILEMASK=*.DAT", "/DESTPATH=" + Folder() + "dst/",
          "/TRANSFER_UNCHANGED"};
}

// The program with no window: the transfer runs where it is called.
class NoWindow : public ShellFrontEnd {
 public:
  bool IsShiftHeld() override { return false; }
  bool CreateMainWindow(uint32_t) override { return true; }
  void ShowMessageBox(const std::string&) override {}
};

void BM_TransferHeadless(benchmark::State& state) {
  CQuorvaneApp app(Folder() + "q/");
  NoWindow front;
  app.InitInstance(front, MaskCopy());
  for (auto _ : state) app.OnTransferData();
  app.ExitInstance();
}
BENCHMARK(BM_TransferHeadless)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_TransferThroughTheWindow(benchmark::State& state) {
  CQuorvaneApp app(Folder() + "q/");
  WindowShell shell(&app);
  app.InitInstance(shell, MaskCopy());
  QAction* transfer = shell.Frame()->Command(kCommandTransferData);
  for (auto _ : state) transfer->trigger();
  app.ExitInstance();
}
BENCHMARK(BM_TransferThroughTheWindow)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_LinesToTheView(benchmark::State& state) {
  std::vector<std::string> lines;
  for (int i = 0; i < kLines; ++i) lines.push_back("Transferring file /srv/poller/DATA/F" + std::to_string(i) + ".DAT");
  for (auto _ : state) {
    CMainFrame frame;
    frame.Create();
    frame.show();
    ScreenMessagePipe pipe;
    frame.Doc()->SetPipe(&pipe);
    for (const std::string& line : lines) pipe.Post(line);
    // The lines become the list's rows (within 50 ms), and it repaints.
    while (frame.View()->model()->rowCount() != kLines) QCoreApplication::processEvents();
    if (frame.View()->LineCount() != kLines) state.SkipWithError("lines lost");
    frame.Doc()->SetPipe(nullptr);
  }
}
BENCHMARK(BM_LinesToTheView)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_BareListWidget(benchmark::State& state) {
  std::vector<std::string> lines;
  for (int i = 0; i < kLines; ++i) lines.push_back("Transferring file /srv/poller/DATA/F" + std::to_string(i) + ".DAT");
  for (auto _ : state) {
    QListWidget list;
    for (const std::string& line : lines) list.addItem(QString::fromStdString(line));
    if (list.count() != kLines) state.SkipWithError("lines lost");
  }
}
BENCHMARK(BM_BareListWidget)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  if (!getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication qt(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  Folder();
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto& t = reporter.times;
  PrintRatio(t, "Mask copy of 10,000 files, through the window / without it", "BM_TransferThroughTheWindow/iterations:1",
             "BM_TransferHeadless/iterations:1", "aim: at most 1.1x");
  PrintRatio(t, "100,000 lines to the window's list / to a bare QListWidget", "BM_LinesToTheView/iterations:3",
             "BM_BareListWidget/iterations:3", "aim: at most 3x");
  std::error_code ec;
  std::filesystem::remove_all(Folder(), ec);
  benchmark::Shutdown();
  return 0;
}
