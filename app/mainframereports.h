// The main window's side of the report windows and the analysis windows: a chart's trade
// signal report window (opened by "TradeSignal Report", placed in the main window's MDI area,
// highlighting the selected trade's entry bar in the chart and in a Filter Chart's source),
// and the Support/Resistance Distribution window. User-interface thread only.
#pragma once

#include "tradesignal/ui/report/reportwnd.h"

class CAppChartFrame;
class CMainFrame;

// The report window of one chart's trade signal, and the chart as that signal's report sees
// it (a Filter Chart reports its source chart's trades). The chart owns it; it detaches itself
// from the signal before the chart drops its bar set.
class CChartReports final : public IReportWindowHost, public ITradeSignalChart {
 public:
  explicit CChartReports(CAppChartFrame* chart) : m_chart(chart), m_link(this) {}
  ~CChartReports() override;
  // The chart's trade signal opens its report window (nothing without a trade signal).
  void Open();
  CReportWnd* Window() const { return m_link.Window(); }

  void PlaceReportWindow(CReportWnd* window) override;
  void ActivateReportWindow(CReportWnd* window) override;
  void HighlightTradeBar(int index) override;
  void RunWindowCommand(ReportCommand command) override;

  bool IsFilterChart() const override;
  CTradeSignalIndicator* SourceTradeSignal() const override;

 private:
  CTradeSignalIndicator* Signal() const;
  CMainFrame* MainFrame() const;

  CAppChartFrame* m_chart;
  CReportWindowLink m_link;
  CTradeSignalIndicator* m_attached = nullptr;
};
