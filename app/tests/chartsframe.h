// What the main-window tests share: waiting for the event loop to bring something about, and
// the main window without the feed, the account dialog and the preference files, with a quick
// start-up. User-interface thread only.
#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <functional>

#include "app/mainframe.h"

// Runs the events (and the deletions of closed windows) until `done` or `ms` have passed.
inline bool WaitFor(const std::function<bool()>& done, int ms = 5000) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > ms) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    // Windows closed here are deleted later: no event loop runs to do it.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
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
