// CMainFrame: the workstation's main window. It holds the chart windows in an MDI area, the
// menus and toolbar with every command, the workspace tab bar and the status bar with the
// feed's server lights; it runs the timer-driven start-up sequence (post-start step, startup
// complete, New Session Setup), the one-second and ten-second ticks, the exit check and the
// close sequence, and it is the feed's view of the main window. Steps owned by subsystems that
// come later are virtual hooks named after their step. User-interface thread only.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "app/appstate.h"
#include "app/chartcommands.h"
#include "app/shellstate.h"
#include "chart/chartcontext.h"
#include "chart/record/chartrecord.h"
#include "chart/ui/symbolformatdlg.h"
#include "chart/veltrixview.h"
#include "data/calendar.h"
#include "feed/feedview.h"

class CAppChartFrame;
class CFrameScan;
class CInetIf;
class CMainStatusBar;
class CNewSessionDlg;
class COrderCenter;
class QMdiSubWindow;
class CSplashWindow;
class CHelpWindow;
class CInfoMode;
class CFeedAccount;
class IPasswordStore;
class ILoginDialog;
class QAction;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QPrinter;
class QSettings;
class QTabBar;
class QTimer;
class QToolBar;

// Periods of the start-up and close timers; tests shorten them.
struct CFrameTimings {
  int secondMs;
  int postStartMs;
  int startupCompleteMs;
  int statusMs;
  int finalCloseMs;
  int printDelayMs;
  CFrameTimings();
};

// Which command saves a workspace: they differ in when they ask for a file and in their texts.
enum class WorkspaceSave { kSave, kSaveAs, kSaveAll };

class CSrDistributionDlg;

class CMainFrame : public QMainWindow, public IFeedView, public IChartCommandHost {
  Q_OBJECT
 public:
  // The constructor work: home folder (the working folder), recent and last-session lists,
  // the nine workspaces, the rollover date.
  CMainFrame(CAppState* state, const CFrameTimings& timings = CFrameTimings());
  ~CMainFrame() override;

  // Creates the bars and windows, reads the account settings, starts the feed, shows the first
  // splash window and starts timers 1, 2 and 6.
  bool Create();

  // --- called by the application ---
  // The idle handler: queues the next workspace file and sets the idle flag.
  void OnIdle();
  // The Exit command.
  void OnAppExit();
  // Runs with the lock released once the window hides for good; `onFinalClose` when it closes.
  void SetCloseCallbacks(std::function<void()> onHidden, std::function<void()> onFinalClose);

  // --- state, for the application and tests ---
  const std::string& HomeDir() const { return m_homeDir; }
  CWorkspaceSet& Workspaces() { return m_workspaces; }
  const std::array<std::string, kRecentFileSlots>& RecentFiles() const { return m_recentFiles; }
  int RecentCount() const { return m_recentCount; }
  const std::array<std::string, kLastSessionSlots>& LastSession() const { return m_lastSession; }
  // True when "files.pref" named a workspace file to reopen.
  bool HasLastSession() const;
  CMainStatusBar* MainStatusBar() const { return m_statusBar; }
  QMdiArea* MdiArea() const { return m_mdi; }
  QAction* Action(int id) const;
  QMenu* RecentMenu() const { return m_recentMenu; }
  QTabBar* WorkspaceTabs() const { return m_tabs; }
  bool IsTimerRunning(int id) const;
  bool Closing() const { return m_closing; }
  CInetIf* Feed() const { return m_inetIf.get(); }
  // Order clients, the order queue and the order windows.
  // A chart's order-execution settings were edited: its trade signal takes them, the title
  // and the workspace follow.
  void OrderExecutionChanged(CAppChartFrame* chart);
  COrderCenter* Orders() const { return m_orders.get(); }
  // Runs a command by id as the menu does.
  void RunCommand(int id);
  // The info mode the chart views feed.
  CInfoMode* InfoMode() const { return m_infoMode.get(); }
  // The trade signal's format dialog over the application's and a chart's settings tables (true
  // when completed), as "Format Trade Signal" of Insert Analysis and "Format TS" run it. Without
  // one the button is disabled and "Format TS" inserts the trade signal as it is formatted.
  using TradeSignalFormatter =
      std::function<bool(CIndicatorSettingsTable& app, CIndicatorSettingsTable& chart)>;
  void SetTradeSignalFormatter(TradeSignalFormatter formatter) {
    m_tradeSignalFormatter = std::move(formatter);
  }

  // --- steps and commands ---
  bool ExitCheck();
  void ShowNewSessionSetup();
  void OnNewSessionChoice(int choice);
  void SelectWorkspace(int index);
  void ShowStatusMessage(const std::string& text);
  void RebuildRecentMenu();
  void RefreshWorkspaceMenus();
  // Prints a capture of `window` (or the whole main window when null) stretched over the page.
  // False when nothing could be printed.
  static bool PrintCapture(QPrinter* printer, QWidget* window);
  // Prints the active window: a chart window through the chart kit, drawn afresh at the page's
  // resolution as it is shown, any other window as a capture.
  static bool PrintActiveWindow(QPrinter* printer, QMdiSubWindow* window);

  // --- IFeedView ---
  void SetServerStatus(int server, int state) override;
  void ShowStatusText(const std::string& text) override;
  int CurrentWorkspaceIndex() const override { return m_workspaces.Current(); }
  bool GetWorkspaceName(int index, std::string* name) const override;
  // The alert sounds around each feed response, and after a chart was rebuilt by Insert
  // Analysis or Format TS (up and down sounds only); the pending sound is cleared afterwards.
  void BeginFeedRecord() override;
  void EndFeedRecord() override;
  void PlayDialogAlertSound();

  // The scan and alert side (made by the start-up hooks).
  CFrameScan* Scan() const { return m_scan.get(); }

  // --- IChartCommandHost ---
  bool StartupComplete() const override { return m_state->startupComplete; }
  IChartWindow* ActiveChart() override;
  std::vector<IChartWindow*> AllCharts() override;
  void MarkCurrentWorkspaceModified() override;
  void ShowMessage(const char* text) override;
  void ShowMessageBox(const char* text) override;

  // --- chart windows and workspace files ---
  // The chart windows of workspace `index` (1-8), in creation order.
  std::vector<CAppChartFrame*> ChartsOfWorkspace(int index) const;
  // Makes a chart window in workspace `index` and shows it when that workspace is current.
  CAppChartFrame* CreateChartWindow(const CChartRecord& record, bool loaded, int index);
  // "Format Active Symbol Window".
  void FormatSymbolCommand();
  // The charts of workspace `index` a Filter Chart may follow: not Filter Charts themselves,
  // not `formatted`, with their trade signal made.
  std::vector<CFilterSourceChoice> FilterSources(int index, const CAppChartFrame* formatted) const;
  // Opens a workspace file into workspace `index`; false (with message 30014 shown) when it
  // does not read, and then nothing is opened.
  bool OpenWorkspaceFile(const std::string& path, int index);
  // Save Workspace, Save Workspace As, and Save All for one workspace: the file dialog when
  // needed, the refusals, the write.
  void SaveWorkspaceCommand(int index, WorkspaceSave kind);
  // Writes the charts of workspace `index` to `path`; false when it cannot be written.
  bool SaveWorkspaceFile(int index, const std::string& path);
  // "Import From Text File": the active chart becomes a file chart of the chosen bar text file.
  void ImportTextFileCommand();
  // "Output ASCII Data File" / "Export To File": the active chart's bars into a bar text file.
  void ExportTextFileCommand();
  // The Change Symbol box with `typed` already in it.
  void ChangeSymbolBox(const QString& typed);
  CSymbolWindowFormat& LastSymbolFormat() { return m_lastFormat; }
  // Workspace files named on the command line: opened into workspaces 1, 2, ... once start-up
  // is complete, instead of New Session Setup.
  void SetStartupFiles(std::vector<std::string> files) { m_startupFiles = std::move(files); }
  void OpenStartupFiles();
  // The recent workspace files: a path already listed stays where it is; a fifth pushes the
  // oldest out.
  void AddRecent(const std::string& path);
  void RemoveRecent(const std::string& path);
  // Delete Workspace: its charts close, and with the user's agreement its file goes too.
  void DeleteWorkspace(int index);
  // A recent file: into the current workspace, or the first empty one when it has charts.
  void OpenRecentFile(const std::string& path);
  // First start: while the home folder's "workspaces" holds no workspace file, the sample
  // workspace that travels with the program is put there, so "open a workspace" offers it.
  void OfferSampleWorkspace();

  // The feed notice (WM_APP+1): handed to the feed interface.
  void OnAppInetIfMain(int kind, int value);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

  // --- hooks of steps owned elsewhere ---
  virtual bool CreateProfitTestWindow();
  virtual void CreateAlertWindows();
  // Reads the account settings (showing the Login dialog unless the user declined it); false
  // when the user quit from the dialog.
  virtual bool LoadAccountSettings();
  virtual void StartFeed();
  virtual void DiscoverOrderPlugins();
  virtual void ApplyDefaultIndicatorTables();
  virtual void ReadMoneyManagementPrefs();
  virtual void ReadHistSimPrefs();
  virtual void WritePreferenceFiles();
  virtual void ReadRecentFiles();
  virtual void ReadLastSession();
  // Writes "files.pref"; false when it cannot be written.
  virtual bool WriteFilesPref(const std::vector<std::string>& paths);
  virtual bool WriteMruPref();
  virtual void OpenWorkspaceCommand();
  virtual void NewChartWindowCommand();
  virtual void SaveAllWorkspaces();
  // One queued name (a full path, or a name in the queue's folder) into the current workspace,
  // or the first empty one when it has charts.
  virtual void OpenQueuedWorkspace(const std::string& name);
  // The periodic refresh of two chart windows of the current workspace in turn.
  virtual void RefreshChartsOfCurrentWorkspace();
  virtual void CloseOwnedDialogs();
  virtual void ShowMarketClosedDays();
  virtual void ShowMarketTimeZone();
  // The Window menu's list of the open windows of the current workspace, one item each.
  void ListOpenWindows(QMenu* menu);
  virtual void ChangePassword();
  virtual void ShowChangeSymbolBox();

 private:
  void BuildActions();
  void BuildMenus();
  void BuildToolbar();
  void BuildWorkspaceTabs();
  void StartTimer(int id, int ms, bool singleShot);
  void KillTimer(int id);
  void OnTimer(int id);
  void OnSecondTick();
  void OnPostStart();
  void OnStartupCompleteTimer();
  void OnStatusTick();
  void OnFinalCloseTick();
  void ResetWorkspace(int index);
  void SwitchWorkspace(int tab);
  void UpdatePrintItems();
  void OnInfoWindow();
  void OnAutoHighlight();
  // The Support/Resistance Distribution window for the active chart.
  void OnSrDistribution();
  void PrintWindow(bool activeOnly);
  void OnPrintCapture(bool activeOnly);
  void ShowHelp(int topic);
  void ShowAbout();
  void CloseSplash(int stage);
  void TileWindows(bool horizontal);
  void OnRecentFile(int position);
  void WriteFilesPrefOnce();
  void OnChartMenuCommand(ChartMenuCommand command);
  // The chart and workspace commands this program carries out; true when `id` was one.
  bool RunChartCommand(int id);
  static bool ChartCommandBuilt(int id);
  // Insert Analysis, Format Indicators and Format TS (mainframeindicators.cpp).
  bool RunIndicatorCommand(int id);
  static bool IndicatorCommandBuilt(int id);
  void InsertAnalysisCommand();
  void FormatIndicatorsCommand();
  void FormatTsCommand();
  // The trade signal's settings windows (mainframetradesignal.cpp); true when `id` was one.
  bool RunTradeSignalCommand(int id);
  static bool TradeSignalCommandBuilt(int id);
  void SetUpTradeSignalWindows();
  void ShowWorkspaceCharts();
  // One of workspaces 1-8 with charts has the name `name`.
  bool WorkspaceNameOpen(const std::string& name) const;
  // Order execution (mainframeorders.cpp).
  void CreateOrderCenter();
  void AttachChartOrders(CAppChartFrame* chart, QMdiSubWindow* window);
  void OrderExecutionDialog(CAppChartFrame* chart);
  static bool OrderCommandBuilt(int id);
  bool RunOrderCommand(int id);

  CAppState* m_state;
  CFrameTimings m_timings;
  std::string m_homeDir;
  std::array<std::string, kRecentFileSlots> m_recentFiles;
  int m_recentCount = 0;
  std::array<std::string, kLastSessionSlots> m_lastSession;
  CWorkspaceSet m_workspaces;
  CRolloverCheck m_rollover;
  CChartCommands m_chartCommands;
  CSymbolWindowFormat m_lastFormat;
  CChartContext m_chartContext;
  std::unique_ptr<CInfoMode> m_infoMode;
  TradeSignalFormatter m_tradeSignalFormatter;
  // Copy Window's in-process copy: the chart record and the window's place.
  std::optional<CChartRecord> m_copiedChart;
  QRect m_copiedGeometry;
  std::vector<std::string> m_startupFiles;
  int m_creatingWorkspace = 0;
  // The next chart window of the periodic refresh.
  int m_refreshCounter = 0;

  QMdiArea* m_mdi = nullptr;
  // Made on first use and kept; it serves the chart that opened it last.
  CSrDistributionDlg* m_srDialog = nullptr;
  QMetaObject::Connection m_srChartClosed;
  CMainStatusBar* m_statusBar = nullptr;
  QToolBar* m_toolbar = nullptr;
  QToolBar* m_tabBarHolder = nullptr;
  QTabBar* m_tabs = nullptr;
  QMenu* m_recentMenu = nullptr;
  QMenu* m_workspacesMenu = nullptr;
  std::map<int, QAction*> m_actions;
  std::map<int, QTimer*> m_timers;
  std::array<QPointer<CSplashWindow>, 2> m_splash;
  QPointer<CNewSessionDlg> m_newSessionDlg;
  QPointer<CHelpWindow> m_help;
  std::unique_ptr<QPrinter> m_printer;

  std::unique_ptr<QSettings> m_settingsStore;
  std::unique_ptr<IPasswordStore> m_passwords;
  std::unique_ptr<CFeedAccount> m_account;
  std::unique_ptr<ILoginDialog> m_loginDlg;
  std::unique_ptr<CInetIf> m_inetIf;
  std::unique_ptr<CFrameScan> m_scan;

  std::function<void()> m_onHidden;
  std::function<void()> m_onFinalClose;
  int64_t m_hiddenSince = 0;
  bool m_closing = false;
  bool m_finalClose = false;
  bool m_filesPrefWritten = false;
  bool m_refreshing = false;
  // Which preference files this run has read (or set up from the factory values): the close
  // sequence writes only those, so an exit before the post-start step leaves the user's files
  // as they were.
  struct CPrefsLoaded {
    bool indicatorFormats = false;
    bool moneyManagement = false;
    bool histSim = false;
  } m_prefsLoaded;
  // Last, so it goes first: the charts that post to it are gone by then.
  std::unique_ptr<COrderCenter> m_orders;
};

// The main window while it exists (for code that reports status without a window at hand).
CMainFrame* MainFrame();
