// The chart-wide commands of the main window (interval, bar spacing, status line, information,
// refresh, trade signal report): the checks the window makes before it hands a command to a
// chart, and the messages it shows when they fail. The chart windows implement IChartWindow;
// the main window implements IChartCommandHost. User-interface thread only.
#pragma once

#include <vector>

enum class ChartIntervalCommand { Daily, Weekly, Monthly };

// A chart window (or a trade-signal report window) as the main window's commands see it.
class IChartWindow {
 public:
  virtual ~IChartWindow() = default;
  virtual bool IsReportWindow() const = 0;
  // Pane 0 shows bars read from a text file.
  virtual bool IsFileChart() const = 0;
  // The chart the autoscan steps through.
  virtual bool IsAutoscanChart() const = 0;
  // The chart's views have been set up.
  virtual bool ViewsReady() const = 0;
  // The chart's "VeltrixTS" sends orders.
  virtual bool OrderExecutionEnabled() const = 0;
  virtual bool HasBarSet() const = 0;
  virtual void ChangeInterval(ChartIntervalCommand interval) = 0;
  // On all four panes.
  virtual void IncreaseBarSpacing() = 0;
  virtual void DecreaseBarSpacing() = 0;
  virtual void ToggleStatusLine() = 0;
  // Drops the chart's data and requests it again with its current request.
  virtual void Rebuild() = 0;
  // The "VeltrixTS" of the chart opens its report window.
  virtual void OpenTradeSignalReport() = 0;
};

class IChartCommandHost {
 public:
  virtual ~IChartCommandHost() = default;
  virtual bool StartupComplete() const = 0;
  // The active chart or report window, or null.
  virtual IChartWindow* ActiveChart() = 0;
  // Every chart window of workspaces 1 to 8, in workspace order.
  virtual std::vector<IChartWindow*> AllCharts() = 0;
  virtual void MarkCurrentWorkspaceModified() = 0;
  // Shows a message with one button.
  virtual void ShowMessage(const char* text) = 0;
  // Shows a message in the toolkit's plain message box with "OK".
  virtual void ShowMessageBox(const char* text) = 0;
};

class CChartCommands {
 public:
  explicit CChartCommands(IChartCommandHost* host) : m_host(host) {}

  void OnInterval(ChartIntervalCommand interval);
  void OnBarSpacing(bool increase);
  void OnStatusLine();
  // The toolbar's "Open Information Window": true when the Info Window command should run.
  bool CheckInformationWindow();
  // Copy Window: true when the active window is a chart that may be copied; the refusals are
  // shown (before the end of start-up nothing is copied and nothing shown).
  bool CheckCopyWindow();
  // True when the chart was rebuilt.
  bool RefreshChart(IChartWindow* chart);
  // Returns the number of charts rebuilt.
  int RefreshAllCharts();
  void OnTradeSignalReport();

 private:
  IChartCommandHost* m_host;
};
