// Test support for the main window with chart windows: the window without the feed and the
// account dialog, quick start-up timers, its start-up run to the end with New Session Setup
// cancelled (workspace 1 empty and current), and a fixture that runs each test in a home folder
// of its own with the dialogs' prompts. User-interface thread only.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/mainframe.h"
#include "app/newsessiondlg.h"
#include "base/tests/tempdir.h"
#include "gui/msgdlg.h"
#include "workspace/workspacefile.h"

// Runs the event loop until `done` or `ms` milliseconds have passed; false on the timeout.
inline bool WaitFor(const std::function<bool()>& done, int ms = 5000) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > ms) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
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

// Creates and shows `frame` and lets its start-up end in New Session Setup, which is cancelled.
inline void StartChartsFrame(CChartsFrame& frame, const CAppState& state) {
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
  ASSERT_TRUE(state.startupComplete);
  frame.SelectWorkspace(1);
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
    StartChartsFrame(*m_frame, m_state);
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
