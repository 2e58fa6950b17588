/*
 * The workstation's main window: it builds its actions from the command table, then the menus,
 * toolbar and workspace tabs that share those actions, over an MDI area that holds the chart
 * windows of all workspaces. Start-up runs as a chain of timers: the second tick and status tick
 * repeat, the post-start timer reads the preference tables and swaps the splash, and the
 * startup-complete timer opens the files from the command line or the New Session dialog. The
 * frame shares its flags (idle, startupComplete, infoMode, autoHighlight) with the rest of the
 * program through m_state. Closing is two-phase: closeEvent checks, writes and hides the window,
 * and the final-close timer waits for the feed worker before the real close.
 */
#include "app/mainframe.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QSettings>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "app/apptexts.h"
#include "app/chartwindow.h"
#include "app/commands.h"
#include "app/mainframescan.h"
#include "app/messages.h"
#include "app/newsessiondlg.h"
#include "app/splash.h"
#include "app/statusbar.h"
#include "base/fileio.h"
#include "base/log.h"
#include "base/marketclock.h"
#include "base/prompts.h"
#include "chart/infomode.h"
#include "chart/kit/print.h"
#include "chart/veltrixview.h"
#include "data/datahost.h"
#include "data/ui/holidaydlg.h"
#include "data/ui/marketzonedlg.h"
#include "feed/accountsettings.h"
#include "feed/inetif.h"
#include "feed/ui/logindlg.h"
#include "gui/fonts.h"
#include "gui/helpwindow.h"
#include "gui/msgdlg.h"
#include "gui/printsetup.h"
#include "orders/ui/ordercenter.h"
#include "prefs/prefs.h"

namespace {

// The one frame reached through MainFrame(); set by the constructor and cleared only by the
// destructor of the frame it points at, so it is null before the frame exists and after it is
// gone.
CMainFrame* g_mainFrame = nullptr;

// The market's time (a replayed day's while the feed replays one): chart dates, the daily
// rollover.
int64_t Now() {
  return MarketNow();
}

}  // namespace

CMainFrame* MainFrame() {
  return g_mainFrame;
}

// Each delay starts from its constant; the frame keeps its own copy of whatever timings it is
// given.
CFrameTimings::CFrameTimings()
    : secondMs(kSecondTimerMs),
      postStartMs(kPostStartDelayMs),
      startupCompleteMs(kStartupCompleteDelayMs),
      statusMs(kStatusTimerMs),
      finalCloseMs(kFinalCloseDelayMs),
      printDelayMs(kPrintDelayMs) {}

// The rollover check is seeded with the market time cut to 32 bits, the same cast OnStatusTick
// uses, so both compare like with like.
CMainFrame::CMainFrame(CAppState* state, const CFrameTimings& timings)
    : m_state(state),
      m_timings(timings),
      m_rollover(static_cast<int32_t>(Now())),
      m_chartCommands(this),
      m_lastFormat(InitialSymbolWindowFormat(Now())) {
  // Set before the rest of construction runs, so work done from here on already finds this frame
  // through MainFrame().
  g_mainFrame = this;
  // The chart context holds pointers into the shared state, not copies: a change to the working
  // format or indicator defaults is seen by every chart through it.
  m_chartContext.format = &m_state->workingChartFormat;
  m_chartContext.indicatorDefaults = &m_state->indicatorDefaults;
  m_chartContext.defaultBlocks = &m_state->formatBlocks.m_default;
  // Gives the charts of the workspace a chart belongs to, the chart itself included; for a chart
  // that is not yet a CAppChartFrame the workspace being created (m_creatingWorkspace) is used
  // instead.
  m_chartContext.workspaceCharts = [this](const CChildFrame* chart) {
    std::vector<CChildFrame*> charts;
    // A chart still being made is not yet a chart window of the frame: it belongs to the
    // workspace it is made for.
    const auto* own = dynamic_cast<const CAppChartFrame*>(chart);
    for (CAppChartFrame* other :
         ChartsOfWorkspace(own != nullptr ? own->Workspace() : m_creatingWorkspace)) {
      charts.push_back(other);
    }
    return charts;
  };
  // The context keeps only a raw pointer; the frame owns the info mode object for its whole life.
  m_infoMode = std::make_unique<CInfoMode>(this);
  m_chartContext.info = m_infoMode.get();
  m_chartContext.autoHighlight = &m_state->autoHighlight;
  SetUpTradeSignalWindows();
  setObjectName("MainFrame");
  resize(1280, 800);
  // With the error_code form a failing current_path gives an empty path instead of throwing, so
  // m_homeDir is then "", and the two reads below, which look in m_homeDir, need it set first.
  std::error_code error;
  m_homeDir = std::filesystem::current_path(error).string();
  ReadRecentFiles();
  ReadLastSession();
  CreateOrderCenter();
  // The nine workspaces exist from construction; m_current stays 0 until the posted
  // set-current-workspace runs.
}

CMainFrame::~CMainFrame() {
  // Stopped first so no timeout reaches OnTimer while the frame is being taken apart.
  for (auto& [id, timer] : m_timers) timer->stop();
  // The chart windows go first, while the workspaces and menus they report to still exist.
  if (m_mdi != nullptr) {
    for (QMdiSubWindow* window : m_mdi->subWindowList()) {
      // Disconnected before deletion so a window's closing signals do not call back into a frame
      // that is half destroyed.
      disconnect(window, nullptr, this, nullptr);
      delete window;
    }
  }
  m_scan.reset();  // its scan lets its symbols go while the feed is there
  if (m_inetIf) {
    // The data host is cleared before the feed is destroyed, so it never points at a deleted
    // CInetIf.
    SetDataHost(nullptr);
    m_inetIf.reset();
  }
  // Only the frame the global points at clears it and the help topic handler set in Create.
  if (g_mainFrame == this) {
    g_mainFrame = nullptr;
    SetHelpTopicHandler(nullptr);
  }
}

// onHidden runs when closeEvent hides the window; onFinalClose runs after the final close in
// OnFinalCloseTick.
void CMainFrame::SetCloseCallbacks(std::function<void()> onHidden,
                                   std::function<void()> onFinalClose) {
  m_onHidden = std::move(onHidden);
  m_onFinalClose = std::move(onFinalClose);
}

bool CMainFrame::Create() {
  SetHelpTopicHandler([this](int topic) { ShowHelp(topic); });
  m_mdi = new QMdiArea(this);
  m_mdi->setObjectName("MdiArea");
  setCentralWidget(m_mdi);
  // Actions are built before menus and toolbar because both look their commands up with
  // Action(id), which is null for an id not yet built.
  BuildActions();
  BuildMenus();
  BuildToolbar();
  m_statusBar = new CMainStatusBar(this);
  setStatusBar(m_statusBar);
  BuildWorkspaceTabs();

  if (!CreateProfitTestWindow()) ShowMessage(kProfitTestFailedText);
  // They run once the message loop starts, so the first visible workspace is 1.
  QMetaObject::invokeMethod(
      this, [this] { ResetWorkspace(m_workspaces.Current()); }, Qt::QueuedConnection);
  QMetaObject::invokeMethod(
      this, [this] { SelectWorkspace(1); }, Qt::QueuedConnection);
  CreateAlertWindows();

  // False only when the Login dialog was quit; the close is queued so it runs from the message
  // loop, after Create has finished and returned true.
  if (!LoadAccountSettings()) {
    LogPrintf("Login dialog quit: closing");
    QMetaObject::invokeMethod(
        this, [this] { close(); }, Qt::QueuedConnection);
  }
  StartFeed();

  // Stage 0 of the splash; OnPostStart closes it and shows stage 1.
  m_splash[0] = new CSplashWindow(1, this);
  m_splash[0]->show();

  StartTimer(TIMER_SECOND, m_timings.secondMs, false);
  StartTimer(TIMER_POST_START, m_timings.postStartMs, true);
  StartTimer(TIMER_STATUS, m_timings.statusMs, false);
  QMetaObject::invokeMethod(
      this, [this] { RebuildRecentMenu(); }, Qt::QueuedConnection);

  // The value defaults to 1 when absent; only a stored 0 unchecks the action, which BuildActions
  // left checked, and clears the shared flag.
  QSettings profile;
  if (profile.value(QString(kSettingSection) + "/" + kAutoHighlightValue, 1).toInt() == 0) {
    Action(ID_AUTO_HIGHLIGHT)->setChecked(false);
    m_state->autoHighlight = false;
  }
  LogPrintf("Main frame created");
  return true;
}

// --- actions, menus, toolbar, tabs ---

void CMainFrame::BuildActions() {
  // Each table entry becomes one action; the text after a tab is its shortcut, e.g.
  // "&Open\tCtrl+O" gives the text "&Open" and the shortcut Ctrl+O. An entry with an empty menu
  // text takes its tip as text.
  for (const CCommandDef& command : CommandTable()) {
    QString text = command.menuText[0] != '\0' ? QString(command.menuText) : QString(command.tip);
    const int tab = text.indexOf('\t');
    QString shortcut;
    if (tab >= 0) {
      shortcut = text.mid(tab + 1);
      text = text.left(tab);
    }
    auto* action = new QAction(text, this);
    action->setObjectName(QString("ID_%1").arg(command.id));
    action->setData(command.id);
    action->setToolTip(command.tip);
    action->setStatusTip(command.tip);
    if (!shortcut.isEmpty()) action->setShortcut(QKeySequence(shortcut));
    // An action is enabled only when the frame owns the command or one of the chart, indicator,
    // order or trade-signal handlers builds it; every other command starts disabled.
    const bool owned = command.owner == CommandOwner::Frame || ChartCommandBuilt(command.id) ||
                       IndicatorCommandBuilt(command.id) || OrderCommandBuilt(command.id) ||
                       TradeSignalCommandBuilt(command.id);
    action->setEnabled(owned);
    const int id = command.id;
    // Every action, from menu, toolbar or shortcut, ends in RunCommand with its id.
    connect(action, &QAction::triggered, this, [this, id] { RunCommand(id); });
    m_actions[id] = action;
  }
  // F1 replaces any shortcut the table gave the help key command.
  Action(ID_HELP_KEY)->setShortcut(QKeySequence(Qt::Key_F1));
  // Context help (Shift+F1) ends in the old help entry point.
  auto* contextHelp = new QAction(this);
  contextHelp->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F1));
  connect(contextHelp, &QAction::triggered, this, [this] { ShowMessageBox(kOldHelpText); });
  addAction(contextHelp);
  // These three start checked; Create may later uncheck auto-highlight from the stored setting.
  for (int id : {ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR, ID_AUTO_HIGHLIGHT}) {
    Action(id)->setCheckable(true);
    Action(id)->setChecked(true);
  }
}

// Null for an id the command table does not hold.
QAction* CMainFrame::Action(int id) const {
  const auto it = m_actions.find(id);
  return it == m_actions.end() ? nullptr : it->second;
}

// A submenu named as the recent-files menu gets the first recent-file action as a placeholder; any
// other submenu is taken as the workspaces menu and gets all workspace actions. An item with no id
// and no text is a separator; one with text but no id is a disabled label.
void CMainFrame::BuildMenus() {
  for (const CMenuDef& menuDef : MenuTable()) {
    QMenu* menu = menuBar()->addMenu(menuDef.title);
    menu->setObjectName(menuDef.title);
    for (const CMenuItemDef& item : menuDef.items) {
      if (item.submenu != nullptr) {
        QMenu* sub = menu->addMenu(item.submenu);
        sub->setObjectName(item.submenu);
        if (std::string(item.submenu) == kRecentFilesMenuText) {
          m_recentMenu = sub;
          sub->addAction(Action(ID_RECENT_FILE_FIRST));
        } else {
          m_workspacesMenu = sub;
          for (int id = ID_WORKSPACE_MENU_FIRST; id <= ID_WORKSPACE_MENU_LAST; ++id) {
            sub->addAction(Action(id));
          }
        }
      } else if (item.id == ID_NONE && item.text == nullptr) {
        menu->addSeparator();
      } else if (item.id == ID_NONE) {
        QAction* inert = menu->addAction(item.text);
        inert->setEnabled(false);
      } else {
        menu->addAction(Action(item.id));
      }
    }
    // Only the Window menu lists the open windows, rebuilt each time it is about to show.
    if (std::string(menuDef.title) == "&Window") {
      connect(menu, &QMenu::aboutToShow, this, [this, menu] { ListOpenWindows(menu); });
    }
  }
}

// Every entry added here, the separator included, carries the "openWindow" property, which is how
// the next opening finds and removes exactly these entries.
void CMainFrame::ListOpenWindows(QMenu* menu) {
  // The menu's fixed commands stay; the list below them is made anew each time it opens.
  for (QAction* action : menu->actions()) {
    if (action->property("openWindow").isValid()) {
      menu->removeAction(action);
      action->deleteLater();
    }
  }
  if (m_mdi == nullptr) return;
  const QList<QMdiSubWindow*> windows = m_mdi->subWindowList(QMdiArea::CreationOrder);
  int number = 0;
  for (QMdiSubWindow* window : windows) {
    if (window->isHidden()) continue;  // another workspace's
    if (number == 0) menu->addSeparator()->setProperty("openWindow", true);
    ++number;
    // Only windows 1 to 9 get a keyboard accelerator: the tenth reads "10 Title" without the
    // ampersand.
    const QString text = number < 10 ? QString("&%1 %2").arg(number).arg(window->windowTitle())
                                     : QString("%1 %2").arg(number).arg(window->windowTitle());
    QAction* action = menu->addAction(text);
    action->setProperty("openWindow", true);
    action->setCheckable(true);
    action->setChecked(window == m_mdi->activeSubWindow());
    // The QPointer turns null if the window is closed before the entry is chosen, and the entry
    // then does nothing.
    QPointer<QMdiSubWindow> target(window);
    connect(action, &QAction::triggered, this, [this, target] {
      if (target.isNull()) return;
      if (target->isMinimized()) target->showNormal();
      m_mdi->setActiveSubWindow(target);
    });
  }
}

// A toolbar picture: the button's short name on a small plate.
static QIcon ToolbarIcon(const QString& label) {
  // 28 by 22 pixels, the icon size BuildToolbar sets. Labels longer than two characters get a 9
  // pixel font, so "Sym" is drawn at 9 and "Op" at 11.
  QPixmap pixmap(28, 22);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QColor(90, 90, 110));
  painter.setBrush(QColor(225, 232, 245));
  painter.drawRoundedRect(QRectF(0.5, 0.5, 27, 21), 3, 3);
  QFont font = ProgramFont();
  font.setPixelSize(label.size() > 2 ? 9 : 11);
  font.setBold(true);
  painter.setFont(font);
  painter.setPen(QColor(20, 40, 90));
  painter.drawText(pixmap.rect(), Qt::AlignCenter, label);
  return QIcon(pixmap);
}

// Ids without a label here get an empty string, which draws a blank plate.
static QString ToolbarLabel(int id) {
  switch (id) {
    case ID_OPEN_WS_BUTTON:
      return "Op";
    case ID_CLOSE_WS_BUTTON:
      return "Cl";
    case ID_SAVE_WS_BUTTON:
      return "Sv";
    case ID_PRINT_ACTIVE_WINDOW:
      return "Pr";
    case ID_COPY_WINDOW:
      return "Cp";
    case ID_PASTE_WINDOW:
      return "Ps";
    case ID_OPEN_INFORMATION_WINDOW:
      return "i";
    case ID_MODIFY_SYMBOL:
      return "Sym";
    case ID_DAILY_CHART:
      return "D";
    case ID_WEEKLY_CHART:
      return "W";
    case ID_MONTHLY_CHART:
      return "M";
    case ID_SETUP_ANALYSIS:
      return "An";
    case ID_FORMAT_TS:
      return "TS";
    case ID_MONEY_MANAGEMENT_CALCULATOR:
      return "MM";
    case ID_TRADESIGNAL_REPORT:
      return "Rpt";
    case ID_BAR_SPACE_INCREASE:
      return "+";
    case ID_BAR_SPACE_DECREASE:
      return "\u2212";
    case ID_AUTOSCAN_RUN:
      return "AS";
    case ID_PORTFOLIO_PROFIT_TEST:
      return "PT";
    case ID_AUTOSCAN_PREVIOUS:
      return "<";
    case ID_AUTOSCAN_NEXT:
      return ">";
    case ID_MUSIC_ALERT:
      return "\u266A";
    case ID_MARKET_CLOSED_DAYS:
      return "Hol";
    case ID_INSTANT_ORDER:
      return "Ord";
    case ID_APP_ABOUT:
      return "?";
    case ID_SR_DISTRIBUTION:
      return "S/R";
    default:
      return "";
  }
}

void CMainFrame::BuildToolbar() {
  m_toolbar = addToolBar("Toolbar");
  m_toolbar->setObjectName("Toolbar");
  m_toolbar->setToolButtonStyle(Qt::ToolButtonIconOnly);
  m_toolbar->setIconSize(QSize(28, 22));
  // ID_NONE in the toolbar order stands for a separator.
  for (int id : ToolbarOrder()) {
    if (id == ID_NONE) {
      m_toolbar->addSeparator();
      continue;
    }
    // Toolbar and menu share the command; the toolbar shows it as a picture with its tip.
    QAction* action = Action(id);
    action->setIcon(ToolbarIcon(ToolbarLabel(id)));
    action->setIconVisibleInMenu(false);
    m_toolbar->addAction(action);
  }
}

// Workspace 0 has no tab: tab i - 1 stands for workspace i, so there are kWorkspaceCount - 1 tabs.
// The toolbar break puts them on a row of their own below the toolbar.
void CMainFrame::BuildWorkspaceTabs() {
  addToolBarBreak();
  m_tabBarHolder = addToolBar("Workspaces");
  m_tabBarHolder->setObjectName("WorkspaceTabBar");
  m_tabBarHolder->setMovable(false);
  m_tabs = new QTabBar(m_tabBarHolder);
  m_tabs->setObjectName("WorkspaceTabs");
  m_tabs->setFixedHeight(25);
  m_tabs->setExpanding(false);
  for (int i = 1; i < kWorkspaceCount; ++i) {
    m_tabs->addTab(QString::fromStdString(m_workspaces.TabText(i)));
  }
  m_tabBarHolder->addWidget(m_tabs);
  // The signal gives the tab index; SwitchWorkspace turns it into the workspace number by adding
  // 1.
  connect(m_tabs, &QTabBar::currentChanged, this, [this](int tab) { SwitchWorkspace(tab); });
}

// --- timers ---

void CMainFrame::StartTimer(int id, int ms, bool singleShot) {
  // One QTimer per id, made on first use and kept; starting an id that is already running restarts
  // it with the new interval and mode.
  QTimer*& timer = m_timers[id];
  if (timer == nullptr) {
    timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, [this, id] { OnTimer(id); });
  }
  timer->setSingleShot(singleShot);
  timer->start(ms);
}

// Stops without deleting, so the same id can be started again; an id never started is ignored.
void CMainFrame::KillTimer(int id) {
  const auto it = m_timers.find(id);
  if (it != m_timers.end()) it->second->stop();
}

bool CMainFrame::IsTimerRunning(int id) const {
  const auto it = m_timers.find(id);
  return it != m_timers.end() && it->second->isActive();
}

void CMainFrame::OnTimer(int id) {
  switch (id) {
    case TIMER_SECOND:
      return OnSecondTick();
    case TIMER_POST_START:
      return OnPostStart();
    case TIMER_STARTUP_COMPLETE:
      return OnStartupCompleteTimer();
    case TIMER_STATUS:
      return OnStatusTick();
    case TIMER_FINAL_CLOSE:
      return OnFinalCloseTick();
    case TIMER_PRINT_ACTIVE:
      // The capture is queued so it runs from the event loop after this timeout handler has
      // returned.
      KillTimer(TIMER_PRINT_ACTIVE);
      QMetaObject::invokeMethod(
          this, [this] { OnPrintCapture(true); }, Qt::QueuedConnection);
      return;
    case TIMER_PRINT_SCREEN:
      KillTimer(TIMER_PRINT_SCREEN);
      QMetaObject::invokeMethod(
          this, [this] { OnPrintCapture(false); }, Qt::QueuedConnection);
      return;
    default:
      return;
  }
}

void CMainFrame::OnSecondTick() {
  // Works only once OnIdle has marked the program idle, and clears the flag, so the caption and
  // charts are refreshed at most once per idle period.
  if (!m_state->idle) return;
  const int current = m_workspaces.Current();
  setWindowTitle(QString::fromStdString(WorkspaceCaption(m_workspaces.At(current), MachineNow())));
  RefreshChartsOfCurrentWorkspace();
  m_state->idle = false;
}

// Each flag is set after its table is read, so WritePreferenceFiles at close writes back only the
// tables this run actually read.
void CMainFrame::OnPostStart() {
  KillTimer(TIMER_POST_START);
  LogPrintf("Post-start: discovering order plug-ins");
  DiscoverOrderPlugins();
  LogPrintf("Post-start: applying the default indicator tables");
  ApplyDefaultIndicatorTables();
  m_prefsLoaded.indicatorFormats = true;
  LogPrintf("Post-start: reading mmgmt.pref and hft.pref");
  ReadMoneyManagementPrefs();
  m_prefsLoaded.moneyManagement = true;
  ReadHistSimPrefs();
  m_prefsLoaded.histSim = true;
  CloseSplash(0);
  m_splash[1] = new CSplashWindow(2, this);
  m_splash[1]->show();
  StartTimer(TIMER_STARTUP_COMPLETE, m_timings.startupCompleteMs, true);
}

// startupComplete is set before the queued choice runs, so the commands it starts see a finished
// start-up.
void CMainFrame::OnStartupCompleteTimer() {
  CloseSplash(1);
  QMetaObject::invokeMethod(
      this,
      [this] {
        if (m_startupFiles.empty()) {
          ShowNewSessionSetup();
        } else {
          OpenStartupFiles();
        }
      },
      Qt::QueuedConnection);
  m_state->startupComplete = true;
  LogPrintf("Startup complete");
  KillTimer(TIMER_STARTUP_COMPLETE);
}

void CMainFrame::OnStatusTick() {
  // Status messages age by the machine's clock; the day rolls over by the market's.
  if (m_statusBar != nullptr) m_statusBar->ClearOldStatusMessage(MachineNow());
  // Check is given the market time cut to 32 bits; a true result means the market day changed
  // since the last tick.
  if (m_rollover.Check(static_cast<int32_t>(Now()))) ShowStatusMessage(kRolledOverText);
}

// Runs every 100 ms once closeEvent starts it. With a limit of 5000 ms, a worker still busy at
// 4900 ms keeps the frame hidden; at 5000 ms it closes anyway.
void CMainFrame::OnFinalCloseTick() {
  // The hidden phase lasts until the feed worker has ended, five seconds at most.
  const bool workerDone = !m_inetIf || m_inetIf->WaitForWorker(0);
  const int64_t elapsedMs =
      static_cast<int64_t>(QDateTime::currentMSecsSinceEpoch()) - m_hiddenSince;
  if (!workerDone && elapsedMs < m_timings.finalCloseMs) return;
  KillTimer(TIMER_FINAL_CLOSE);
  LogPrintf("Final close");
  // Set before close() so closeEvent accepts this close instead of starting the close sequence
  // again.
  m_finalClose = true;
  close();
  if (m_onFinalClose) m_onFinalClose();
}

// The pointer is cleared, so closing a stage twice does nothing the second time.
void CMainFrame::CloseSplash(int stage) {
  if (m_splash[stage]) m_splash[stage]->close();
  m_splash[stage] = nullptr;
}

// --- idle, New Session Setup ---

void CMainFrame::OnIdle() {
  // Queued workspace files are opened one per idle call, and none while closing; the queued step
  // checks the queue again because it may have been emptied before it runs.
  if (!m_workspaces.QueueEmpty() && !m_closing) {
    QMetaObject::invokeMethod(
        this,
        [this] {
          if (m_workspaces.QueueEmpty()) return;
          OpenQueuedWorkspace(m_workspaces.TakeQueued());
        },
        Qt::QueuedConnection);
  }
  // Read and cleared by OnSecondTick.
  m_state->idle = true;
}

void CMainFrame::ShowNewSessionSetup() {
  if (m_closing) return;
  OfferSampleWorkspace();
  // The dialog's choice is posted to the frame's queue rather than acted on inside the dialog's
  // callback.
  CNewSessionDlg dlg(this, [this](int choice) {
    QMetaObject::invokeMethod(
        this, [this, choice] { OnNewSessionChoice(choice); }, Qt::QueuedConnection);
  });
  // Without a last session to start from, the preselected choice is the one that shows
  // something: opening a workspace (the sample, on a first start).
  if (!HasLastSession()) dlg.Select(NEW_SESSION_OPEN);
  // Points at the dialog on the stack only while it runs, so closeEvent can reject it; it is null
  // again as soon as the dialog returns.
  m_newSessionDlg = &dlg;
  RunModalDialog(&dlg);
  m_newSessionDlg = nullptr;
  raise();
  activateWindow();
}

// False for an empty list and for a list of empty names alike.
bool CMainFrame::HasLastSession() const {
  return std::any_of(m_lastSession.begin(), m_lastSession.end(),
                     [](const std::string& name) { return !name.empty(); });
}

void CMainFrame::OnNewSessionChoice(int choice) {
  LogPrintf("New session choice %d", choice);
  switch (choice) {
    case NEW_SESSION_LAST:
      // Queued files are opened later, one per idle call, by OnIdle.
      m_workspaces.QueueLastSession(m_lastSession);
      break;
    case NEW_SESSION_OPEN:
      OpenWorkspaceCommand();
      break;
    case NEW_SESSION_CREATE:
      NewChartWindowCommand();
      break;
    case NEW_SESSION_EXIT:
      OnAppExit();
      break;
    default:
      break;
  }
}

// --- exit ---

void CMainFrame::OnAppExit() {
  LogPrintf("OnAppExit");
  // close() goes through closeEvent, which runs ExitCheck a second time; that run finds the
  // workspaces reset and the list already written.
  if (ExitCheck()) close();
}

void CMainFrame::CloseOwnedDialogs() {
  // The dialogs are found by their window titles; "Insert Analysis" is closed through the queue,
  // the others at once.
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    const QString title = widget->windowTitle();
    if (title == "Format Trade Signal" || title == "Format Trade Signal for Active Chart") {
      widget->close();
    } else if (title == "Insert Analysis") {
      QMetaObject::invokeMethod(widget, &QWidget::close, Qt::QueuedConnection);
    }
  }
}

bool CMainFrame::ExitCheck() {
  CloseOwnedDialogs();
  // Before start-up is complete nothing is asked or written: the start-up timers are stopped so
  // the chain does not go on, and the exit may proceed.
  if (!m_state->startupComplete) {
    KillTimer(TIMER_STARTUP_COMPLETE);
    KillTimer(TIMER_POST_START);
    return true;
  }
  if (m_workspaces.AnyUnsavedCharts()) {
    // Answers are indexes into the buttons: 0 Yes saves all, 1 No goes on without saving, 2 Cancel
    // stops the exit.
    const int answer = UserPrompts().Ask(kSaveAllQuestion, {"Yes", "No", "Cancel"});
    if (answer == 2) return false;
    if (answer == 0) SaveAllWorkspaces();
  }
  WriteFilesPrefOnce();
  // All workspaces are reset, workspace 0 included, closing their charts without asking.
  for (int i = 0; i < kWorkspaceCount; ++i) ResetWorkspace(i);
  return true;
}

void CMainFrame::WriteFilesPrefOnce() {
  // Within one exit the list is written once: a later run finds the workspaces already reset,
  // and the list of what was open when the exit was asked for must stand.
  if (m_filesPrefWritten) return;
  m_filesPrefWritten = true;
  if (!WriteFilesPref(m_workspaces.OpenWorkspacePaths())) ShowMessage(kFilesPrefWriteFailedText);
}

// The event is ignored unless OnFinalCloseTick set m_finalClose: this first close only hides the
// window, and the real one comes later from the final-close timer.
void CMainFrame::closeEvent(QCloseEvent* event) {
  if (m_finalClose) {
    event->accept();
    return;
  }
  event->ignore();
  // A close asked for during the hidden phase does nothing more.
  if (m_closing) return;
  if (!ExitCheck()) {
    // Nothing was written: a later exit writes the list of that moment.
    m_filesPrefWritten = false;
    return;
  }
  m_closing = true;
  LogPrintf("Close sequence");
  // Every timer is stopped, then only the final-close timer is started again below.
  for (auto& [id, timer] : m_timers) timer->stop();
  if (m_newSessionDlg) QMetaObject::invokeMethod(m_newSessionDlg, &QDialog::reject);
  CloseSplash(0);
  CloseSplash(1);
  WritePreferenceFiles();
  if (!WriteMruPref()) ShowMessage(kMruPrefWriteFailedText);
  if (m_workspaces.AnyCharts()) {
    if (!WriteFilesPref(m_workspaces.OpenWorkspacePaths())) {
      ShowMessage(kFilesPrefWriteFailedText);
    }
    for (int i = 0; i < kWorkspaceCount; ++i) ResetWorkspace(i);
  }
  if (m_inetIf) m_inetIf->Shutdown();
  m_state->infoMode = false;
  m_infoMode->SetOn(false);
  // The start of the hidden phase, in milliseconds, against which OnFinalCloseTick measures its
  // limit.
  m_hiddenSince = QDateTime::currentMSecsSinceEpoch();
  StartTimer(TIMER_FINAL_CLOSE, 100, false);
  hide();
  if (m_onHidden) m_onHidden();
}

// --- workspaces as far as the frame keeps them ---

void CMainFrame::ResetWorkspace(int index) {
  // Taken before Reset clears the name; only a named workspace with a tab changes the tab and menu
  // texts when emptied.
  const bool hadName = !m_workspaces.At(index).m_name.empty();
  for (CAppChartFrame* chart : ChartsOfWorkspace(index)) chart->CloseWithoutAsking();
  m_workspaces.Reset(index);
  if (hadName && index >= 1) RefreshWorkspaceMenus();
}

void CMainFrame::SelectWorkspace(int index) {
  // Takes a workspace number 1 to kWorkspaceCount - 1; others are ignored. Workspace 3 selects tab
  // 2.
  if (index < 1 || index >= kWorkspaceCount) return;
  if (m_tabs != nullptr) {
    // Blocked so setting the tab does not switch a second time through currentChanged.
    const QSignalBlocker block(m_tabs);
    m_tabs->setCurrentIndex(index - 1);
  }
  SwitchWorkspace(index - 1);
}

void CMainFrame::SwitchWorkspace(int tab) {
  // Valid tabs are 0 to kWorkspaceCount - 2; tab t shows workspace t + 1.
  if (tab < 0 || tab >= kWorkspaceCount - 1) {
    ShowMessage("workspace out of range");
    return;
  }
  m_workspaces.SetCurrent(tab + 1);
  ShowWorkspaceCharts();
  UpdatePrintItems();
  RebuildRecentMenu();
}

void CMainFrame::UpdatePrintItems() {
  // Both print commands are enabled only while the current workspace has charts.
  const bool charts = m_workspaces.At(m_workspaces.Current()).HasCharts();
  if (QAction* a = Action(ID_PRINT_ACTIVE_WINDOW)) a->setEnabled(charts);
  if (QAction* a = Action(ID_PRINT_WORKSPACE_SCREEN)) a->setEnabled(charts);
}

void CMainFrame::RefreshWorkspaceMenus() {
  for (int i = 1; i < kWorkspaceCount; ++i) {
    if (m_tabs != nullptr)
      m_tabs->setTabText(i - 1, QString::fromStdString(m_workspaces.TabText(i)));
    // Workspace i has the menu action ID_WORKSPACE_MENU_FIRST + i - 1.
    if (QAction* a = Action(ID_WORKSPACE_MENU_FIRST + i - 1)) {
      a->setText(QString::fromStdString(m_workspaces.MenuText(i)));
    }
  }
  UpdatePrintItems();
}

void CMainFrame::RebuildRecentMenu() {
  // With no recent files the menu is left as BuildMenus made it, with its placeholder action.
  if (m_recentMenu == nullptr || m_recentCount == 0) return;
  m_recentMenu->clear();
  for (int k = 0; k < m_recentCount; ++k) {
    QAction* action = Action(ID_RECENT_FILE_FIRST + k);
    action->setText(QString::fromStdString(m_recentFiles[k]));
    action->setEnabled(true);
    m_recentMenu->addAction(action);
  }
}

void CMainFrame::OnRecentFile(int position) {
  // Position 0 with an empty list is the placeholder entry, which tells that there are no files.
  if (position == 0 && m_recentCount == 0) return CErrorDlg(WS_MSG_NO_FILES, this).Run();
  if (!m_state->startupComplete || position < 0 || position >= m_recentCount) return;
  OpenRecentFile(m_recentFiles[position]);
}

// A path already listed is ignored and keeps its place. When all slots are full the oldest, at
// index 0, is dropped: with four slots, [a, b, c, d] plus e gives [b, c, d, e].
void CMainFrame::AddRecent(const std::string& path) {
  for (int k = 0; k < m_recentCount; ++k) {
    if (m_recentFiles[k] == path) return;
  }
  if (m_recentCount == kRecentFileSlots) {
    for (int k = 1; k < kRecentFileSlots; ++k) m_recentFiles[k - 1] = m_recentFiles[k];
    --m_recentCount;
  }
  m_recentFiles[m_recentCount++] = path;
  QMetaObject::invokeMethod(
      this, [this] { RebuildRecentMenu(); }, Qt::QueuedConnection);
}

void CMainFrame::MarkCurrentWorkspaceModified() {
  m_workspaces.At(m_workspaces.Current()).m_modified = true;
}

bool CMainFrame::GetWorkspaceName(int index, std::string* name) const {
  // An index out of range returns false and leaves *name untouched.
  if (index < 0 || index >= kWorkspaceCount) return false;
  *name = m_workspaces.At(index).m_name;
  return true;
}

// --- preference lists (recent and last-session workspace files) ---

void CMainFrame::ReadRecentFiles() {
  const std::vector<std::string> recent = ::ReadRecentFiles(m_homeDir);
  m_recentCount = 0;
  for (const std::string& path : recent) {
    // Entries beyond kRecentFileSlots are dropped.
    if (m_recentCount == kRecentFileSlots) break;
    m_recentFiles[m_recentCount++] = path;
  }
}

void CMainFrame::ReadLastSession() {
  m_lastSession = ::ReadLastSession(m_homeDir);
}

bool CMainFrame::WriteFilesPref(const std::vector<std::string>& paths) {
  return WriteLastSession(m_homeDir, paths).Ok();
}

bool CMainFrame::WriteMruPref() {
  const std::vector<std::string> recent(m_recentFiles.begin(),
                                        m_recentFiles.begin() + m_recentCount);
  return WriteRecentFiles(m_homeDir, recent).Ok();
}

void CMainFrame::ReadMoneyManagementPrefs() {
  const PrefsReadStatus status = ReadMoneyManagementFormats(m_homeDir, &m_state->formatBlocks);
  LogPrintf("%s: %s", kMoneyManagementFormatsFileName, PrefsReadStatusName(status));
}

void CMainFrame::ReadHistSimPrefs() {
  const PrefsReadStatus status = ReadHistSimFormats(m_homeDir, &m_state->formatBlocks);
  LogPrintf("%s: %s", kHistSimFormatsFileName, PrefsReadStatusName(status));
}

void CMainFrame::WritePreferenceFiles() {
  // A table this run never read holds only cleared or factory values: writing it would wipe
  // what the user had saved.
  std::vector<CPrefsWriteResult> results;
  if (m_prefsLoaded.indicatorFormats) {
    results.push_back(WriteIndicatorFormats(m_homeDir, m_state->indicatorDefaults));
  }
  if (m_prefsLoaded.moneyManagement) {
    results.push_back(WriteMoneyManagementFormats(m_homeDir, m_state->formatBlocks));
  }
  if (m_prefsLoaded.histSim) {
    results.push_back(WriteHistSimFormats(m_homeDir, m_state->formatBlocks));
  }
  for (const CPrefsWriteResult& result : results) {
    if (!result.Ok()) ShowMessage(result.m_message);
  }
}

void CMainFrame::ShowMarketClosedDays() {
  CHolidayDlg dialog(m_homeDir + "/" + kHolidaysFileName, &NoTradingDays(), this);
  dialog.Run();
}

void CMainFrame::ShowMarketTimeZone() {
  QSettings settings;
  CMarketZoneDlg dialog(&settings, this);
  // The zone is stored for the next start; this run keeps the zone it started with.
  if (dialog.Run()) LogPrintf("Market time zone %s chosen for the next start", dialog.ChosenZone().c_str());
}

// --- feed ---

bool CMainFrame::LoadAccountSettings() {
  // The account is given raw pointers to the settings, password store and Login dialog, so the
  // frame keeps all three as members.
  m_settingsStore = std::make_unique<QSettings>();
  m_passwords = MakeUserPasswordStore(DefaultPasswordFilePath());
  m_loginDlg = std::make_unique<CLoginDlg>(this);
  m_account =
      std::make_unique<CFeedAccount>(m_settingsStore.get(), m_passwords.get(), m_loginDlg.get());
  m_account->LoadAccountSettings(false);
  // False only when the user quit the Login dialog.
  return !m_account->QuitRequested();
}

namespace {

CFeedConfig FeedConfigFor(const CAccountSettings& account) {
  CFeedConfig config;
  config.account = account;
  // A scripted or test run points the feed at its own servers and may keep the program from
  // starting a data manager that would outlive it.
  if (const char* server = std::getenv("VELTRIX_MDC_SERVER"); server != nullptr && *server) {
    config.serverHost = server;
    config.dmArguments = {"--server", server};
  }
  if (const char* start = std::getenv("VELTRIX_START_DM"); start != nullptr) {
    // "0" turns the data manager off, any other value turns it on, and leaving it unset keeps the
    // config's default.
    config.startDataManager = std::string(start) != "0";
  }
  // Logs go to the current folder.
  config.logFolder = ".";
  return config;
}

}  // namespace

void CMainFrame::StartFeed() {
  // Without an account object the feed starts with default settings.
  const CAccountSettings account = m_account ? m_account->Settings() : CAccountSettings();
  m_inetIf = std::make_unique<CInetIf>(FeedConfigFor(account), this);
  SetDataHost(m_inetIf.get());
  LogPrintf("Feed worker started");
}

void CMainFrame::ChangePassword() {
  if (!m_account) return;
  // Asks again (the true argument); quitting the dialog leaves the feed as it was, and any other
  // ending restarts it with the new settings.
  m_account->LoadAccountSettings(true);
  if (m_account->QuitRequested()) return;
  if (m_inetIf) m_inetIf->Reinitialise(FeedConfigFor(m_account->Settings()));
}

void CMainFrame::OnAppInetIfMain(int kind, int value) {
  if (m_inetIf) m_inetIf->OnInetIfMain(kind, value);
}

void CMainFrame::SetServerStatus(int server, int state) {
  if (m_statusBar != nullptr) m_statusBar->SetServerState(server, state);
}

void CMainFrame::ShowStatusText(const std::string& text) {
  ShowStatusMessage(text);
}

void CMainFrame::ShowStatusMessage(const std::string& text) {
  if (m_statusBar != nullptr)
    m_statusBar->ShowStatusMessage(QString::fromStdString(text), MachineNow());
}

void CMainFrame::ApplyDefaultIndicatorTables() {
  InitIndicatorDefaults(m_state->indicatorDefaults, m_state->formatBlocks.m_default);
  // The stored records overlay the factory ones.
  const PrefsReadStatus status = ReadIndicatorFormats(m_homeDir, &m_state->indicatorDefaults);
  LogPrintf("%s: %s", kIndicatorFormatsFileName, PrefsReadStatusName(status));
}

// --- commands ---

IChartWindow* CMainFrame::ActiveChart() {
  // Chart windows register as IChartWindow through their widget.
  QMdiSubWindow* sub = m_mdi != nullptr ? m_mdi->activeSubWindow() : nullptr;
  // Null when there is no MDI area, no active window, or its widget is not a chart.
  return sub != nullptr ? dynamic_cast<IChartWindow*>(sub->widget()) : nullptr;
}

std::vector<IChartWindow*> CMainFrame::AllCharts() {
  std::vector<IChartWindow*> charts;
  if (m_mdi == nullptr) return charts;
  for (QMdiSubWindow* sub : m_mdi->subWindowList()) {
    if (auto* chart = dynamic_cast<IChartWindow*>(sub->widget())) charts.push_back(chart);
  }
  return charts;
}

void CMainFrame::ShowMessage(const char* text) {
  UserPrompts().ShowMessage(text);
}

void CMainFrame::ShowMessageBox(const char* text) {
  UserPrompts().ShowMessageBox(text);
}

void CMainFrame::RunCommand(int id) {
  // Ids the command table does not hold are ignored. The chart, indicator, order and trade-signal
  // handlers and the scan get the command first; only frame-owned commands none of them took reach
  // the switch.
  const CCommandDef* command = FindCommand(id);
  if (command == nullptr) return;
  if (RunChartCommand(id) || RunIndicatorCommand(id) || RunOrderCommand(id)) return;
  if (RunTradeSignalCommand(id)) return;
  if (m_scan && m_scan->RunCommand(id)) return;
  if (command->owner != CommandOwner::Frame) return;
  if (id >= ID_WORKSPACE_MENU_FIRST && id <= ID_WORKSPACE_MENU_LAST) {
    // The workspace menu id gives the workspace number: ID_WORKSPACE_MENU_FIRST + 2 selects
    // workspace 3.
    return SelectWorkspace(id - ID_WORKSPACE_MENU_FIRST + 1);
  }
  switch (id) {
    case ID_RECENT_FILE_FIRST:
      return OnRecentFile(0);
    case ID_FILE_PRINT_SETUP: {
      // The printer is made on first use and kept in m_printer.
      if (!m_printer) m_printer = std::make_unique<QPrinter>();
      QPrintDialog dialog(m_printer.get(), this);
      dialog.exec();
      return;
    }
    case ID_PRINT_ACTIVE_WINDOW:
      return PrintWindow(true);
    case ID_PRINT_WORKSPACE_SCREEN:
      return PrintWindow(false);
    case ID_APP_EXIT:
      return OnAppExit();
    case ID_VIEW_TOOLBAR:
      m_toolbar->setVisible(Action(id)->isChecked());
      return;
    case ID_VIEW_STATUS_BAR:
      m_statusBar->setVisible(Action(id)->isChecked());
      return;
    case ID_INFO_WINDOW:
      if (m_state->startupComplete) OnInfoWindow();
      return;
    case ID_OPEN_INFORMATION_WINDOW:
      if (m_chartCommands.CheckInformationWindow()) OnInfoWindow();
      return;
    case ID_STATUS_LINE:
      return m_chartCommands.OnStatusLine();
    case ID_DAILY_CHART:
      return m_chartCommands.OnInterval(ChartIntervalCommand::Daily);
    case ID_WEEKLY_CHART:
      return m_chartCommands.OnInterval(ChartIntervalCommand::Weekly);
    case ID_MONTHLY_CHART:
      return m_chartCommands.OnInterval(ChartIntervalCommand::Monthly);
    case ID_BAR_SPACE_INCREASE:
      return m_chartCommands.OnBarSpacing(true);
    case ID_BAR_SPACE_DECREASE:
      return m_chartCommands.OnBarSpacing(false);
    case ID_REFRESH_CURRENT_CHART:
    case ID_REFRESH:
      if (m_state->startupComplete) m_chartCommands.RefreshChart(ActiveChart());
      return;
    case ID_REFRESH_ALL_CHARTS:
    case ID_REFRESH_ALL:
      m_chartCommands.RefreshAllCharts();
      return;
    case ID_TRADESIGNAL_REPORT:
      return m_chartCommands.OnTradeSignalReport();
    case ID_AUTO_HIGHLIGHT:
      return OnAutoHighlight();
    case ID_SR_DISTRIBUTION:
      return OnSrDistribution();
    case ID_CHANGE_PASSWORD:
      return ChangePassword();
    case ID_RESET_TIC_SERVER:
      if (m_state->startupComplete && m_inetIf) m_inetIf->ResetTicServer();
      return;
    case ID_MARKET_CLOSED_DAYS:
      return ShowMarketClosedDays();
    case ID_MARKET_TIME_ZONE:
      return ShowMarketTimeZone();
    case ID_HELP_TOPICS:
    case ID_HELP_KEY:
      return ShowHelp(HELP_TOPIC_MAIN);
    case ID_APP_ABOUT:
      return ShowAbout();
    case ID_WINDOW_CASCADE:
      m_mdi->cascadeSubWindows();
      return;
    case ID_WINDOW_TILE_HORZ:
      return TileWindows(true);
    case ID_WINDOW_TILE_VERT:
      return TileWindows(false);
    default:
      return;
  }
}

void CMainFrame::OnInfoWindow() {
  // Toggles the shared flag and tells the info mode; the cursor is a cross while it is on and an
  // arrow once it is off.
  if (m_state->infoMode) {
    m_state->infoMode = false;
    QApplication::restoreOverrideCursor();
    unsetCursor();
  } else {
    m_state->infoMode = true;
    setCursor(Qt::CrossCursor);
  }
  m_infoMode->SetOn(m_state->infoMode);
  if (!m_state->infoMode) setCursor(Qt::ArrowCursor);
}

void CMainFrame::OnAutoHighlight() {
  QAction* action = Action(ID_AUTO_HIGHLIGHT);
  QSettings profile;
  // Stored as 1 or 0, the values Create reads back at the next start.
  profile.setValue(QString(kSettingSection) + "/" + kAutoHighlightValue,
                   action->isChecked() ? 1 : 0);
  m_state->autoHighlight = action->isChecked();
}

void CMainFrame::TileWindows(bool horizontal) {
  const QList<QMdiSubWindow*> windows = m_mdi->subWindowList();
  if (windows.isEmpty()) return;
  // Each window gets an equal share of the viewport, rounded down: three windows in 601 pixels get
  // 200 each, leaving the last pixel unused.
  const QRect area = m_mdi->viewport()->rect();
  const int n = static_cast<int>(windows.size());
  for (int i = 0; i < n; ++i) {
    QMdiSubWindow* w = windows[i];
    if (w->isMaximized() || w->isMinimized()) w->showNormal();
    if (horizontal) {
      const int h = area.height() / n;
      w->setGeometry(0, i * h, area.width(), h);
    } else {
      const int wd = area.width() / n;
      w->setGeometry(i * wd, 0, wd, area.height());
    }
  }
}

void CMainFrame::PrintWindow(bool activeOnly) {
  if (!m_state->startupComplete) return;
  // A fresh printer for each print; a cancelled dialog drops it, and OnPrintCapture checks for it
  // before printing.
  m_printer = std::make_unique<QPrinter>();
  m_printer->setDocName(kPrintDocumentName);
  const bool hasPrinter = PreparePrinter(*m_printer, kPrintDocumentName);
  QPrintDialog dialog(m_printer.get(), this);
  dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
  dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
  OfferPrintToFile(dialog, hasPrinter);
  if (RunModalDialog(&dialog) != QDialog::Accepted) {
    m_printer.reset();
    return;
  }
  // The capture waits until the screen under the dialog is fully drawn again.
  repaint();
  // The capture runs after printDelayMs, from OnTimer, through the queue.
  StartTimer(activeOnly ? TIMER_PRINT_ACTIVE : TIMER_PRINT_SCREEN, m_timings.printDelayMs, true);
}

void CMainFrame::OnPrintCapture(bool activeOnly) {
  // Without a printer there is nothing to print, as after a cancelled dialog.
  if (!m_printer) return;
  QWidget* window = nullptr;
  if (activeOnly) {
    window = m_mdi->activeSubWindow();
    if (window == nullptr) {
      ShowMessage("There is no active window in the workspace to print.");
      m_printer.reset();
      return;
    }
  }
  if (window != nullptr) {
    PrintActiveWindow(m_printer.get(), m_mdi->activeSubWindow());
  } else {
    PrintCapture(m_printer.get(), this);
  }
  // The printer is dropped after each print, printed or not.
  m_printer.reset();
}

bool CMainFrame::PrintCapture(QPrinter* printer, QWidget* window) {
  printer->setDocName(kPrintDocumentName);
  QPainter painter;
  // Fails when the printer cannot be opened for painting; the message is shown and nothing is
  // printed.
  if (!painter.begin(printer)) {
    UserPrompts().ShowMessageBox(kKitPrinterFailedText);
    return false;
  }
  const QPixmap capture = window->grab();
  // An empty grab aborts the started print job before telling.
  if (capture.isNull()) {
    printer->abort();
    UserPrompts().ShowMessageBox(kPrintMemoryText);
    return false;
  }
  // Stretched over the whole printable area; the aspect ratio is not kept.
  const QRect page(0, 0, printer->width(), printer->height());
  painter.drawPixmap(page, capture);
  painter.end();
  return true;
}

void CMainFrame::ShowHelp(int topic) {
  // Made once, on first need, and reused for later topics.
  if (!m_help) m_help = new CHelpWindow(this);
  if (!m_help->ShowPage(HelpPageForTopic(topic))) ShowMessage("The help pages cannot be found.");
}

void CMainFrame::ShowAbout() {
  QString text = QString(kAboutPrefix) + kAppVersion;
  // The feed library's version is added on a second line only when a feed exists.
  if (m_inetIf) text += "\n" + QString::fromStdString(m_inetIf->LibraryVersion());
  QMessageBox::about(this, "About Veltrix", text);
}

void CMainFrame::keyPressEvent(QKeyEvent* event) {
  // Only typing opens the Change Symbol box; modifiers, function keys and shortcuts that
  // reach the main window are left to the menus.
  const QString typed = SymbolKeyText(*event);
  if (!typed.isEmpty()) return ChangeSymbolBox(typed);
  QMainWindow::keyPressEvent(event);
}
