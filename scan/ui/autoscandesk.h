// CAutoscanDesk: the autoscan as the trader works it. It keeps the set-up the setup dialog
// edits, the Auto Select flag, the scan with its results, and its windows (the scan results
// window, the mini report, the portfolio profit test window); it runs a scan through the feed
// one symbol at a time from the event loop (progress in the status bar, Stop at any time),
// walks the scanned symbols in the autoscan chart, and chooses each shown symbol's TSPC when
// Auto Select is on.
//
// The main window is reached only through IAutoscanHost (status bar, the autoscan chart), so
// the desk runs the same in the program and in its tests. Messages go through the program's
// message dialogs. User-interface thread only.
#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <string>

#include "indicators/settings.h"
#include "scan/autoscan.h"
#include "scan/autoscansetup.h"

class CFeedAutoscanRun;
class CFeedScanSource;
class CInetIf;
class CMiniReportWnd;
class CPortfolioTestWnd;
class CScanResultsWnd;
class QWidget;

// What the desk needs from the main window.
class IAutoscanHost {
 public:
  virtual ~IAutoscanHost() = default;
  // The status bar: text and progress bar (range 0..progressMax, position progress).
  virtual void ShowScanStatus(const CScanStatus& status) = 0;
  // Opens the autoscan chart on the first symbol with the scan's interval and range, or, when it
  // is open, raises it and switches it to that symbol.
  virtual void OpenAutoscanChart(const CScanDataRequest& first) = 0;
  virtual bool HasAutoscanChart() const = 0;
  // Shows `symbol` in the autoscan chart; with `chosen`, the chart's trade signal takes the
  // chosen TSPC and mode first.
  virtual void ShowInAutoscanChart(const std::string& symbol, const CAutoSelectResult* chosen) = 0;
  // Brings the autoscan chart to the top, switching to its workspace.
  virtual void RaiseAutoscanChart() {}
};

inline constexpr const char* kMiniReportNeedsAutoSelectText =
    "You must set up AutoScan for Auto Select Parameters in order to use the mini report.";
inline constexpr const char* kMiniReportNeedsRunText =
    "You must set up AutoScan for Auto Select Parameters and run AutoScan in order to use the "
    "mini report.";
inline constexpr const char* kScanNoFeedText =
    "The data feed is not running; the autoscan cannot ask for its symbols.";

class CAutoscanDesk : public QObject {
  Q_OBJECT
 public:
  // `kinds` is the application's indicator table (the setup dialog edits its autoscan and alert
  // switches); `feed` gives the feed when a scan starts (null: no scan can run). None is owned;
  // all must outlive the desk. `parent` is the main window the desk's windows belong to.
  using FeedGetter = std::function<CInetIf*()>;
  CAutoscanDesk(IAutoscanHost* host, CIndicatorSettingsTable* kinds, FeedGetter feed,
                std::string home, QWidget* parent);
  ~CAutoscanDesk() override;

  // --- the commands ---
  // "AutoScan Setup": the setup dialog (modal; ignored while open). A "Run Autoscan" in it runs
  // the scan.
  void Setup();
  // "Run AutoScan": the checks (each failing one shows its message and opens the setup dialog),
  // then the scan.
  void Run();
  // "Stop AutoScan": the symbol asked for is dropped and, unless the scan keeps its symbols
  // live, every symbol is let go; the sets loaded so far stay for the walk.
  void Stop();
  void ShowResults();
  void Next();
  void Previous();
  // "View AutoScan Mini Rpt.".
  void ShowMiniReportCommand();
  // "Portfolio Manager AutoScan Profit Test".
  void StartPortfolioTest();

  // --- from the autoscan chart ---
  // Its data first arrived (the chart-ready notice): the first scanned symbol can be shown.
  void OnChartReady();
  // It closed: the scan is reset (its sets deleted) and symbols kept live are let go; the
  // results stay.
  void OnChartClosed();

  // ShowScanSymbol: shows scan entry `entry` in the autoscan chart, choosing its TSPC first when
  // Auto Select is on (`interactive`: with the wait cursor and the mini report's text).
  void ShowScanSymbol(int entry, bool interactive);

  // --- state, for the main window and the tests ---
  CAutoscan& Scan() { return m_scan; }
  CAutoscanSetup& SetupRecord() { return m_setup; }
  bool AutoSelect() const { return m_autoSelect; }
  bool Running() const;
  CScanResultsWnd* ResultsWindow() const { return m_results; }
  CMiniReportWnd* MiniReport() const { return m_mini; }
  CPortfolioTestWnd* PortfolioWindow() const { return m_portfolio; }
  CFeedScanSource* Source() const { return m_source.get(); }

 signals:
  // The scan ended (done or stopped).
  void ScanEnded();

 private:
  bool StartScan();
  void OnProgress();
  void OnFinished();
  void MaybeShowFirst();
  CMiniReportWnd* EnsureMiniReport();
  void Tell(const char* text);

  IAutoscanHost* m_host;
  CIndicatorSettingsTable* m_kinds;
  FeedGetter m_feed;
  std::string m_home;
  QWidget* m_parent;
  CAutoscanSetup m_setup;
  bool m_autoSelect = false;
  bool m_setupOpen = false;
  CAutoscan m_scan;
  std::unique_ptr<CFeedScanSource> m_source;
  std::unique_ptr<CFeedAutoscanRun> m_run;
  CScanResultsWnd* m_results;
  CMiniReportWnd* m_mini = nullptr;
  CPortfolioTestWnd* m_portfolio;
  CAutoSelectResult m_lastChosen;
  bool m_chartReady = false;
  bool m_firstShown = true;
};
