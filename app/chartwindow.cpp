/*
 * Builds a CChildFrame tagged with its workspace number and maps the main window's chart commands
 * onto CChildFrame's own calls.
 */
#include "app/chartwindow.h"

#include "app/mainframereports.h"
#include "chart/split.h"

CAppChartFrame::CAppChartFrame(const CChartContext& context, const CChartRecord& record,
                               bool loaded, int workspace, QWidget* parent)
    : CChildFrame(context, record, loaded, parent), m_workspace(workspace) {}

// Order execution counts only when the trade-signal settings have all three fields nonzero:
// inserted, listed and order-execution enabled.
bool CAppChartFrame::OrderExecutionEnabled() const {
  const CIndicatorSettings& ts = Split()->m_indicatorSettings[kTradeSignalKind];
  return ts.m_inserted != 0 && ts.m_listed != 0 && ts.m_orderExec.m_enabled != 0;
}

// Maps each command value one to one onto the matching ChangeIntervalKind.
void CAppChartFrame::ChangeInterval(ChartIntervalCommand interval) {
  switch (interval) {
    case ChartIntervalCommand::Daily:
      return CChildFrame::ChangeInterval(ChangeIntervalKind::Daily);
    case ChartIntervalCommand::Weekly:
      return CChildFrame::ChangeInterval(ChangeIntervalKind::Weekly);
    case ChartIntervalCommand::Monthly:
      return CChildFrame::ChangeInterval(ChangeIntervalKind::Monthly);
  }
}
