// Test support for the main window with chart windows: the window without the feed, the
// account dialog and the preference files, quick start-up timers, its start-up run to the end with
// New Session Setup cancelled (workspace 1 empty and current), and a fixture that runs each test in
// a home folder of its own with the dialogs' prompts. User-interface thread only.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/mainframe.h"
#include "app/newsessiondlg.h"
#include "base/localtime.h"
#include "base/tests/tempdir.h"
#include "chart/record/chartrequest.h"
#include "gui/msgdlg.h"
#include "gui/tests/scripteduser.h"
#include "workspace/workspacefile.h"

// Runs the event loop until `done` or `ms` milliseconds have passed; false on the timeout.
inline bool WaitFor(const std::function<bool()>& done, int ms = 5000) {
  return ProcessEventsUntil(done, ms);
}

// The main window without the feed and the account dialog.
class CChartsFrame final : public CMainFrame {
 public:
  explicit CChartsFrame(CAppState* state) : CMainFrame(state, Timings()) {}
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
inline std::unique_ptr<CChartsFrame> ShowChartsFrame(CAppState* state, const std::string& home) {
  std::filesystem::current_path(home);
  std::filesystem::create_directory(std::filesystem::path(home) / "workspaces");
  InitIndicatorDefaults(state->indicatorDefaults, state->formatBlocks.m_default);
  auto frame = std::make_unique<CChartsFrame>(state);
  if (!frame->Create()) return nullptr;
  frame->show();
  return frame;
}

// Creates and shows `frame` and lets its start-up end in New Session Setup, which is cancelled:
// workspace 1 is empty and current.
inline void StartChartsFrame(CMainFrame& frame) {
  ASSERT_TRUE(frame.Create());
  frame.show();
  bool answered = false;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* dlg = qobject_cast<CNewSessionDlg*>(QApplication::activeModalWidget());
    if (dlg == nullptr || answered) return;
    answered = true;
    dlg->reject();
  });
  poll.start(10);
  ASSERT_TRUE(WaitFor([&] { return answered && QApplication::activeModalWidget() == nullptr; }));
  ASSERT_TRUE(frame.StartupComplete());
  frame.SelectWorkspace(1);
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

// Each test in a fresh home folder (with its "workspaces" folder) as the working folder, with
// the factory indicator records and a started main window.
class ChartsFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetUserPrompts(&m_prompts);
    m_old = std::filesystem::current_path();
    std::filesystem::current_path(m_dir.Path());
    std::filesystem::create_directory(m_dir.File("workspaces"));
    InitIndicatorDefaults(m_state.indicatorDefaults, m_state.formatBlocks.m_default);
    m_frame = std::make_unique<CChartsFrame>(&m_state);
    StartChartsFrame(*m_frame);
  }
  void TearDown() override {
    m_frame.reset();
    SetUserPrompts(nullptr);
    std::filesystem::current_path(m_old);
  }
  // Writes the workspace file `name`.aws of `records` in the home folder; its path.
  std::string WriteWorkspace(const std::string& name, const std::vector<CChartRecord>& records) {
    CWorkspaceFile file;
    file.name = name;
    for (const CChartRecord& record : records) {
      CWorkspaceChart chart;
      chart.record = record;
      chart.placement.left = 10;
      chart.placement.top = 10;
      chart.placement.right = 610;
      chart.placement.bottom = 410;
      file.charts.push_back(chart);
    }
    const std::string path = m_dir.File(name + ".aws");
    EXPECT_EQ(WriteWorkspaceFile(path, file), WorkspaceWriteStatus::kOk);
    return path;
  }

  CDialogPrompts m_prompts;
  CTempDir m_dir;
  std::filesystem::path m_old;
  CAppState m_state;
  std::unique_ptr<CChartsFrame> m_frame;
};
