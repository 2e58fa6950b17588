// The workstation's own work from creating the main window to the startup-complete flag: the
// main window with its bars, the account settings, the feed worker's start, the default
// indicator tables and the preference files, with the start-up timers set to fire at once so
// only our work is measured. Run by hand: build/bin/bench_shell
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/appstate.h"
#include "app/mainframe.h"
#include "base/fileio.h"
#include "base/log.h"
#include "base/prompts.h"
#include "bench/fullprefs.h"
#include "indicators/primitives.h"
#include "prefs/prefs.h"

namespace {

class CSilentPrompts final : public IUserPrompts {
 public:
  void ShowMessage(const std::string&) override {}
  int Ask(const std::string&, const std::vector<std::string>& buttons) override {
    return static_cast<int>(buttons.size()) - 1;
  }
};

// The preference files of a long-used installation: fifteen indicator records with every text
// field full, both block files, and full workspace lists with long paths.
void WriteLargePreferences() {
  const CIndicatorSettingsTable table = FullIndicatorTable();
  WriteIndicatorFormats(".", table);
  WriteMoneyManagementFormats(".", CAppFormatBlocks());
  WriteHistSimFormats(".", CAppFormatBlocks());
  std::vector<std::string> paths;
  for (int i = 0; i < kLastSessionSlots; ++i) {
    paths.push_back("/home/trader/.local/share/veltrix/workspaces/" + std::string(180, 'w') +
                    std::to_string(i) + ".aws");
  }
  WriteLastSession(".", paths);
  paths.resize(kRecentFileSlots);
  WriteRecentFiles(".", paths);
}

void BM_StartToStartupComplete(benchmark::State& state) {
  CSilentPrompts prompts;
  SetUserPrompts(&prompts);
  WriteLargePreferences();
  for (auto _ : state) {
    CAppState app;
    CFrameTimings timings;
    timings.postStartMs = 0;
    timings.startupCompleteMs = 0;
    QElapsedTimer clock;
    clock.start();
    auto frame = std::make_unique<CMainFrame>(&app, timings);
    frame->Create();
    frame->show();
    // New Session Setup opens right after the flag is set, in its own event loop: note the
    // time there and dismiss it.
    qint64 readyNs = -1;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
      if (app.startupComplete && readyNs < 0) readyNs = clock.nsecsElapsed();
      if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
    });
    watch.start(0);
    while (readyNs < 0) QApplication::processEvents(QEventLoop::AllEvents, 5);
    watch.stop();
    state.SetIterationTime(static_cast<double>(readyNs) / 1e9);
    state.PauseTiming();
    frame.reset();
    state.ResumeTiming();
  }
  SetUserPrompts(nullptr);
}
BENCHMARK(BM_StartToStartupComplete)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
  const std::string home = std::filesystem::temp_directory_path() / "veltrix-bench-shell";
  std::filesystem::create_directories(home);
  std::filesystem::current_path(home);
  setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
  // A returning user: the account is stored and the Login dialog is not asked for.
  std::filesystem::create_directories(home + "/config/Quenmark");
  WriteFileAtomically(home + "/config/Quenmark/Veltrix.conf",
                      "[General]\nmdcshowdialog=no\nmdcusername=trader\n");
  setenv("VELTRIX_MDC_SERVER", "127.0.0.1:9", 1);
  setenv("MDCAPI_DM_PORT", "9", 1);
  setenv("VELTRIX_START_DM", "0", 1);
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  QApplication::setOrganizationName("Quenmark");
  QApplication::setApplicationName("Veltrix");
  ProgramLog().Open("VX1.log");
  BindPrimitives();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  ProgramLog().Close();
  std::filesystem::current_path("/");
  std::filesystem::remove_all(home);
  return 0;
}
