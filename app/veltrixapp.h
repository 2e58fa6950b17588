// CVeltrixApp: the application object. InitInstance brings the program up in its fixed order
// (home folder, lock, log, primitives, main window, chart formats, indicator defaults, holiday
// list); the idle handler feeds the main window's idle work; ExitInstance frees what the
// application holds. It owns the process-wide settings for the whole run.
// User-interface thread only.
#pragma once

#include <QApplication>
#include <memory>

#include "app/appstate.h"
#include "app/mainframe.h"
#include "base/instancelock.h"

class IUserPrompts;

class CVeltrixApp : public QApplication {
  Q_OBJECT
 public:
  CVeltrixApp(int& argc, char** argv);
  ~CVeltrixApp() override;

  // The start-up sequence; false ends the program at once (after its message).
  bool InitInstance();
  // Final clean-up after the message loop has ended.
  void ExitInstance();

  CMainFrame* Frame() const { return m_frame.get(); }
  CAppState& State() { return m_state; }

 private:
  // Shows a start-up failure (also on standard error, for scripted runs).
  void Fatal(const char* text);
  void OnIdle();

  CAppState m_state;
  CInstanceLock m_lock;
  std::unique_ptr<IUserPrompts> m_prompts;
  std::unique_ptr<CMainFrame> m_frame;
  bool m_exited = false;
};
