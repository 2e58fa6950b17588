// CAppChartFrame: a chart window as the main window's commands see it. It is the widget of a
// QMdiSubWindow of the main window's MDI area and belongs to one workspace (1-8); the
// subwindow's title follows the chart's. User-interface thread only.
#pragma once

#include <memory>

#include "app/chartcommands.h"
#include "chart/childframe.h"

class CChartReports;
class CReportWnd;

class CAppChartFrame : public CChildFrame, public IChartWindow {
  Q_OBJECT
 public:
  CAppChartFrame(const CChartContext& context, const CChartRecord& record, bool loaded,
                 int workspace, QWidget* parent = nullptr);
  ~CAppChartFrame() override;

  int Workspace() const { return m_workspace; }

  // --- IChartWindow ---
  bool IsReportWindow() const override { return false; }
  bool IsFileChart() const override { return ReadsBarTextFile(); }
  bool IsAutoscanChart() const override { return Request().m_autoscan != 0; }
  bool ViewsReady() const override { return true; }
  bool OrderExecutionEnabled() const override;
  bool HasBarSet() const override { return BarSet() != nullptr; }
  void ChangeInterval(ChartIntervalCommand interval) override;
  void IncreaseBarSpacing() override { CChildFrame::IncreaseBarSpacing(false); }
  void DecreaseBarSpacing() override { CChildFrame::DecreaseBarSpacing(false); }
  void ToggleStatusLine() override { CChildFrame::ToggleStatusLine(); }
  void Rebuild() override { RequestData(); }
  void OpenTradeSignalReport() override;
  // The trade signal's report window, or null.
  CReportWnd* ReportWindow() const;

 private:
  int m_workspace;
  std::unique_ptr<CChartReports> m_reports;
};
