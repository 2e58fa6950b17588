#include "app/veltrixapp.h"

#include <unistd.h>

#include <QAbstractEventDispatcher>
#include <QMessageBox>
#include <cstdio>
#include <ctime>

#include "app/apptexts.h"
#include "app/shellstate.h"
#include "base/log.h"
#include "base/prompts.h"
#include "data/calendar.h"
#include "gui/msgdlg.h"
#include "indicators/primitives.h"

CVeltrixApp::CVeltrixApp(int& argc, char** argv) : QApplication(argc, argv) {
  setOrganizationName("Quenmark");
  setApplicationName(kAppTitle);
  setApplicationVersion(kAppVersion);
  setQuitOnLastWindowClosed(false);
}

CVeltrixApp::~CVeltrixApp() {
  ExitInstance();
}

void CVeltrixApp::Fatal(const char* text) {
  std::fprintf(stderr, "veltrix: %s\n", text);
  UserPrompts().ShowMessageBox(text);
}

bool CVeltrixApp::InitInstance() {
  // The profile values live under the company key; the program's messages go through its
  // dialogs from here on.
  m_prompts = std::make_unique<CDialogPrompts>();
  SetUserPrompts(m_prompts.get());

  // The home folder is the working folder of the whole run.
  const std::string home = HomeFolderFromEnvironment();
  const std::string homeError = PrepareHomeFolder(home);
  if (!homeError.empty() || ::chdir(home.c_str()) != 0) {
    Fatal(homeError.empty() ? ("Cannot enter the folder " + home).c_str() : homeError.c_str());
    return false;
  }

  switch (m_lock.Acquire(kLockFileName)) {
    case LockResult::Acquired:
      break;
    case LockResult::HeldByAnother:
      Fatal(kAnotherCopyText);
      return false;
    case LockResult::CannotOpen:
      Fatal(CannotOpenLockText(home, m_lock.Error()).c_str());
      return false;
  }
  const std::string logName = ChooseLogFileName("VX", 3);
  if (!ProgramLog().Open(logName)) {
    Fatal(kLogOpenFailedText);
    return false;
  }
  LogPrintf("Veltrix %s starting in %s, log %s", kAppVersion, home.c_str(), logName.c_str());
  // With the lock held no other instance is saving here; a temporary whose process is gone
  // was left by a save that was killed.
  std::vector<std::string> workspaceFiles = ReadRecentFiles(".");
  for (const std::string& file : ReadLastSession(".")) workspaceFiles.push_back(file);
  for (const std::string& name : RemoveStaleProgramTemporaries(".", workspaceFiles)) {
    LogPrintf("Removed the stale temporary %s", name.c_str());
  }

  LogPrintf("Loading DLLs");
  if (!BindPrimitives()) return false;

  LogPrintf("Creating the main frame");
  m_frame = std::make_unique<CMainFrame>(&m_state);
  m_frame->SetCloseCallbacks(
      [this] {
        m_lock.Release();
        LogPrintf("Lock released");
      },
      [this] { quit(); });
  if (!m_frame->Create()) return false;
  // The symbol window format and portfolio list states come with their windows.

  m_frame->setWindowTitle(QString::fromStdString(StartCaption(std::time(nullptr))));
  m_frame->showMaximized();
  LogPrintf("Main window shown");

  m_state.factoryChartFormat = CChartFormat();
  m_state.workingChartFormat = m_state.factoryChartFormat;
  if (!LoadCustomChartFormat(kCustomDefaultsFileName, &m_state.workingChartFormat)) {
    m_state.workingChartFormat = m_state.factoryChartFormat;
  }
  LogPrintf("Chart formats set");

  // The records get their real defaults at the post-start step; until then they are empty and
  // only the display-format blocks they copy hold their factory values.
  m_state.indicatorDefaults = CIndicatorSettingsTable();
  m_state.formatBlocks = CAppFormatBlocks();

  NoTradingDays().Load(kHolidaysFileName);
  LogPrintf("Holiday list read: %zu days", NoTradingDays().Entries().size());

  if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance()) {
    connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &CVeltrixApp::OnIdle);
  }
  return true;
}

void CVeltrixApp::OnIdle() {
  if (m_frame) m_frame->OnIdle();
}

void CVeltrixApp::ExitInstance() {
  if (m_exited) return;
  m_exited = true;
  if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance()) {
    disconnect(dispatcher, nullptr, this, nullptr);
  }
  if (ProgramLog().IsOpen()) LogPrintf("OnAppExitInstance: cleaning up");
  m_state.infoMode = false;
  // The main window takes the feed worker down with it.
  m_frame.reset();
  if (ProgramLog().IsOpen()) LogPrintf("OnAppExitInstance: done");
  ProgramLog().Close();
  m_lock.Release();
  SetUserPrompts(nullptr);
  m_prompts.reset();
}
