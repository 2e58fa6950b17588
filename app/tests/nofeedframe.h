// The main window as the window tests drive it: no feed, no account dialog and no preference
// files, the start-up timers shortened, started up to an empty workspace 1.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include "app/mainframe.h"
#include "app/newsessiondlg.h"
#include "gui/tests/scripteduser.h"

class CNoFeedFrame final : public CMainFrame {
 public:
  explicit CNoFeedFrame(CAppState* state) : CMainFrame(state, Timings()) {}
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

// Creates and shows the frame and runs its start-up; New Session Setup, cancelled, leaves
// workspace 1 empty and current.
inline void StartNoFeedFrame(CMainFrame& frame) {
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
  ASSERT_TRUE(
      ProcessEventsUntil([&] { return answered && QApplication::activeModalWidget() == nullptr; }));
  frame.SelectWorkspace(1);
}
