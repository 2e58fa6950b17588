// Test support for tests that drive the main window: the window without the feed, the account
// dialog and the preference files, with a quick start-up sequence, and waiting on its event
// loop. User-interface thread only.
#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/mainframe.h"
#include "base/localtime.h"
#include "chart/record/chartrequest.h"

// Processes events until `done` holds or `ms` passed; returns `done()`.
inline bool WaitFor(const std::function<bool()>& done, int ms = 5000) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > ms) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

class CFeedlessFrame final : public CMainFrame {
 public:
  explicit CFeedlessFrame(CAppState* state) : CMainFrame(state, Timings()) {}
  static CFrameTimings Timings() {
    CFrameTimings t;
    t.postStartMs = 20;
    t.startupCompleteMs = 20;
    return t;
  }

 protected:
  bool LoadAccountSettings() override { return true; }
  void StartFeed() override {}
  void ReadMoneyManagementPrefs() override {}
  void ReadHistSimPrefs() override {}
  void WritePreferenceFiles() override {}
};

// Makes `home` the working folder (with its "workspaces" folder), gives `state` the factory
// indicator table and shows the main window over it; the start-up sequence then runs on the
// event loop. Null when the window could not be made.
inline std::unique_ptr<CFeedlessFrame> ShowFeedlessFrame(CAppState* state,
                                                         const std::string& home) {
  std::filesystem::current_path(home);
  std::filesystem::create_directory(std::filesystem::path(home) / "workspaces");
  InitIndicatorDefaults(state->indicatorDefaults, state->formatBlocks.m_default);
  auto frame = std::make_unique<CFeedlessFrame>(state);
  if (!frame->Create()) return nullptr;
  frame->show();
  return frame;
}

// The request of a chart of the bar text file `path` with every bar from 2020 to mid-2026.
inline CChartRequest FileChartRequest(const std::string& path) {
  CChartRequest r = InitialSymbolWindowFormat(1700000000).request;
  r.m_interval = static_cast<int32_t>(ChartInterval::File);
  r.m_filePath = path;
  r.m_symbol = std::filesystem::path(path).filename().string();
  r.m_firstDate = static_cast<int32_t>(*MakeLocalTime(2020, 1, 2, 5, 0, 0));
  r.m_lastDate = static_cast<int32_t>(*MakeLocalTime(2026, 6, 30, 23, 59, 59));
  return r;
}
