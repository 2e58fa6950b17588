// Test support for the main window with chart windows: the window without the feed and the
// account dialog, quick start-up timers, and its start-up run to the end with New Session Setup
// cancelled (workspace 1 empty and current). User-interface thread only.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <functional>

#include "app/mainframe.h"
#include "app/newsessiondlg.h"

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
