// The main window as the window tests run it: without the feed, the account dialog and the
// preference files, with a short start-up; and waiting on the event loop.
#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <functional>

#include "app/mainframe.h"
#include "app/newsessiondlg.h"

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

// Waits for the start-up to end in New Session Setup and cancels it, which leaves workspace 1
// empty; false when the dialog did not come.
inline bool CancelNewSessionSetup() {
  bool answered = false;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* dlg = qobject_cast<CNewSessionDlg*>(QApplication::activeModalWidget());
    if (dlg == nullptr || answered) return;
    answered = true;
    dlg->reject();
  });
  poll.start(10);
  return WaitFor([&] { return answered && QApplication::activeModalWidget() == nullptr; });
}
