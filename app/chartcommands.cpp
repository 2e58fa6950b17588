/*
 * Carries out the main window's chart-wide commands by checking the host's state and the active
 * chart, then handing the command to IChartWindow. Each handler asks the host for the start-up
 * flag and the active chart. It refuses a missing chart, a report window and, for some commands, a
 * file or autoscan chart, each with its own text, and only then calls the chart. The Check
 * functions only decide and show refusals; their caller runs the command when they return true.
 * RefreshAllCharts applies RefreshChart to every chart the host lists.
 */
#include "app/chartcommands.h"

#include "app/apptexts.h"

// The order of the checks picks the message: a null chart wins over a report window, and a report
// window over a file chart. The workspace is marked modified after the file-chart refusal but
// before the autoscan refusal, so an autoscan chart marks the workspace and keeps its interval.
void CChartCommands::OnInterval(ChartIntervalCommand interval) {
  if (!m_host->StartupComplete()) return;
  IChartWindow* chart = m_host->ActiveChart();
  if (chart == nullptr) return m_host->ShowMessageBox(kIntervalNoChartText);
  if (chart->IsReportWindow()) return m_host->ShowMessageBox(kIntervalReportText);
  if (chart->IsFileChart()) return m_host->ShowMessage(kIntervalFileText);
  m_host->MarkCurrentWorkspaceModified();
  if (chart->IsAutoscanChart()) return m_host->ShowMessage(kIntervalAutoscanText);
  chart->ChangeInterval(interval);
}

void CChartCommands::OnBarSpacing(bool increase) {
  // Only widening waits for the end of start-up; narrowing works at once.
  if (increase && !m_host->StartupComplete()) return;
  IChartWindow* chart = m_host->ActiveChart();
  if (chart == nullptr) return m_host->ShowMessage(kBarSpacingNoChartText);
  if (chart->IsReportWindow()) return m_host->ShowMessageBox(kBarSpacingReportText);
  if (increase) {
    chart->IncreaseBarSpacing();
  } else {
    chart->DecreaseBarSpacing();
  }
}

void CChartCommands::OnStatusLine() {
  IChartWindow* chart = m_host->ActiveChart();
  if (chart == nullptr || chart->IsReportWindow()) return;
  chart->ToggleStatusLine();
  m_host->MarkCurrentWorkspaceModified();
}

// The report check needs a non-null chart, so a null chart falls through to the no-chart text.
bool CChartCommands::CheckInformationWindow() {
  if (!m_host->StartupComplete()) return false;
  IChartWindow* chart = m_host->ActiveChart();
  if (chart != nullptr && chart->IsReportWindow()) {
    m_host->ShowMessage(kInfoReportText);
    return false;
  }
  if (chart == nullptr) {
    m_host->ShowMessage(kInfoNoChartText);
    return false;
  }
  return true;
}

// `refusal` stays null when every check passes, so one pointer both chooses the message and gives
// the result.
bool CChartCommands::CheckCopyWindow() {
  if (!m_host->StartupComplete()) return false;
  IChartWindow* chart = m_host->ActiveChart();
  const char* refusal = nullptr;
  if (chart == nullptr) {
    refusal = kCopyNoChartText;
  } else if (chart->IsReportWindow()) {
    refusal = kCopyReportText;
  } else if (chart->IsAutoscanChart()) {
    refusal = kCopyAutoscanText;
  }
  if (refusal != nullptr) m_host->ShowMessage(refusal);
  return refusal == nullptr;
}

// A null chart, a report window or a chart whose views are not ready is skipped without a message;
// only order execution produces one.
bool CChartCommands::RefreshChart(IChartWindow* chart) {
  if (chart == nullptr || chart->IsReportWindow() || !chart->ViewsReady()) return false;
  if (chart->OrderExecutionEnabled()) {
    m_host->ShowMessageBox(kRefreshOrderExecText);
    return false;
  }
  chart->Rebuild();
  return true;
}

// Counts only the charts RefreshChart rebuilt. With no charts it returns 0. Each chart with order
// execution shows its own message, so Refresh All can show the text several times.
int CChartCommands::RefreshAllCharts() {
  int refreshed = 0;
  for (IChartWindow* chart : m_host->AllCharts()) {
    if (RefreshChart(chart)) ++refreshed;
  }
  return refreshed;
}

void CChartCommands::OnTradeSignalReport() {
  IChartWindow* chart = m_host->ActiveChart();
  if (chart == nullptr) return m_host->ShowMessage(kReportNoChartText);
  if (chart->IsReportWindow()) return m_host->ShowMessageBox(kReportActiveText);
  // Without a bar set, the command does nothing and shows nothing.
  if (chart->HasBarSet()) chart->OpenTradeSignalReport();
}
