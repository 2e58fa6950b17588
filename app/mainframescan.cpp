// The main window's scan and alert commands, its alert sounds around each feed response, and
// the autoscan chart.
#include "app/mainframescan.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <algorithm>
#include <cstdlib>

#include "app/appstate.h"
#include "app/chartwindow.h"
#include "app/commands.h"
#include "app/mainframe.h"
#include "app/statusbar.h"
#include "base/strprintf.h"
#include "chart/split.h"
#include "indicators/kinds.h"

namespace {

// Sets parameter `name` of `record` from `value`, when the record has it.
void SetParam(CIndicatorSettings& record, const char* name, int value) {
  // The loop stops at both m_paramCount and kMaxIndicatorParams, so a larger count reads no
  // further. Every parameter with that name is set, and a record without it is left unchanged.
  for (int p = 0; p < record.m_paramCount && p < kMaxIndicatorParams; ++p) {
    if (record.m_params[p].m_name == name) record.m_params[p].SetFromText(StrPrintf("%d", value));
  }
}

// The days-back entry nearest to `days`.
int32_t DaysBackIndexOf(int32_t days) {
  // Starting at entry 0 means an empty list gives 0. The strict less-than keeps the earlier entry
  // on a tie: with entries of 30 and 60 days, a request for 45 gives the 30-day index.
  int32_t best = 0;
  for (size_t i = 0; i < kDaysBackList.size(); ++i) {
    if (std::abs(kDaysBackList[i].days - days) < std::abs(kDaysBackList[best].days - days)) {
      best = static_cast<int32_t>(i);
    }
  }
  return best;
}

// The autoscan chart's request for the scan's first symbol, its interval and its range.
void TakeScanRange(CChartRequest* request, const CScanDataRequest& first) {
  request->m_symbol = first.symbol;
  request->m_interval = static_cast<int32_t>(
      first.interval == BarInterval::Weekly ? ChartInterval::Weekly : ChartInterval::Daily);
  request->m_dateMode = static_cast<int32_t>(ChartDateMode::DaysBack);
  request->m_lastDate = first.end;
  // The values are widened to 64 bits before the subtraction, so it cannot overflow. The division
  // truncates: a span of 2,592,000 gives 30, and one of 86,399 gives 0.
  request->m_daysBack =
      static_cast<int32_t>((static_cast<int64_t>(first.end) - first.start) / 86400);
  request->m_daysBackIndex = DaysBackIndexOf(request->m_daysBack);
  request->m_filterChart = 0;
}

}  // namespace

CFrameScan::CFrameScan(CMainFrame* frame, CAppState* state) : m_frame(frame), m_state(state) {
  // The feed is handed over as a callback, so each use reads whatever feed the main window holds
  // at that moment.
  m_desk = std::make_unique<CAutoscanDesk>(
      this, &state->indicatorDefaults, [frame] { return frame->Feed(); }, frame->HomeDir(), frame);
}

CFrameScan::~CFrameScan() {
  // The desk goes first, while the router and alert windows still exist. The sink is cleared only
  // when it is still this router, so a sink installed elsewhere stays.
  m_desk.reset();
  if (&AlertSink() == &m_router) SetAlertSink(nullptr);
  m_alertWindows.reset();
}

void CFrameScan::CreateAlertWindows() {
  // Later calls keep the existing windows. The router becomes the sink only after the windows it
  // feeds exist.
  if (m_alertWindows) return;
  m_alertWindows = std::make_unique<CAlertWindows>(&m_router, m_frame);
  m_alertWindows->SetGotoChart(
      [this](IBarSetOwner* frame, int32_t workspace) { GotoChart(frame, workspace); });
  SetAlertSink(&m_router);
}

bool CFrameScan::RunCommand(int id) {
  const CCommandDef* command = FindCommand(id);
  switch (id) {
    case ID_ALERT_CENTER:
    case ID_SHOW_ALERT_CENTER:
      // Before start-up completes, the command still returns true, so it counts as handled while
      // doing nothing.
      if (command->waitsForStartup && !m_frame->StartupComplete()) return true;
      CreateAlertWindows();
      m_alertWindows->ShowAlertCenter();
      return true;
    case ID_MUSIC_ALERT:
      m_frame->ShowMessage(m_sounds.Toggle());
      return true;
    case ID_INSERT_PORTFOLIO_LIST:
    case ID_AUTOSCAN_SETUP:
      m_desk->Setup();
      return true;
    case ID_AUTOSCAN_RUN:
      m_desk->Run();
      return true;
    case ID_AUTOSCAN_STOP:
      m_desk->Stop();
      return true;
    case ID_AUTOSCAN_RESULTS:
      m_desk->ShowResults();
      return true;
    case ID_AUTOSCAN_PORTFOLIO:
      m_desk->ShowMiniReportCommand();
      return true;
    case ID_AUTOSCAN_NEXT:
      m_desk->Next();
      return true;
    case ID_AUTOSCAN_PREVIOUS:
      m_desk->Previous();
      return true;
    case ID_PORTFOLIO_PROFIT_TEST:
      m_desk->StartPortfolioTest();
      return true;
    default:
      return false;
  }
}

void CFrameScan::ShowScanStatus(const CScanStatus& status) {
  m_frame->ShowStatusMessage(status.text);
  if (CMainStatusBar* bar = m_frame->MainStatusBar()) {
    // The maximum is at least 1, so a progressMax of 0 gives 0 to 1 rather than 0 to 0, which
    // QProgressBar shows as a busy indicator.
    bar->Progress()->setRange(0, std::max(1, status.progressMax));
    bar->Progress()->setValue(status.progress);
  }
}

void CFrameScan::RaiseAutoscanChart() {
  CAppChartFrame* chart = AutoscanChart();
  if (chart == nullptr) return;
  m_frame->SelectWorkspace(chart->Workspace());
  if (auto* window = qobject_cast<QMdiSubWindow*>(chart->parentWidget())) {
    window->show();
    m_frame->MdiArea()->setActiveSubWindow(window);
  }
}

void CFrameScan::OpenAutoscanChart(const CScanDataRequest& first) {
  CSymbolWindowFormat& last = m_frame->LastSymbolFormat();
  // The last symbol format takes the scan's range first, so a chart built from it starts on the
  // scan's symbol and range.
  TakeScanRange(&last.request, first);
  if (CAppChartFrame* chart = AutoscanChart()) {
    // An existing autoscan chart is reused and takes only the scan's symbol, interval and range.
    RaiseAutoscanChart();
    CChartRequest request = chart->Request();
    TakeScanRange(&request, first);
    chart->ApplyRequest(request);
    return;
  }
  CChartRequest request = last.request;
  request.m_autoscan = 1;
  // The chart shows the kinds chosen for autoscan, each in its default pane.
  CChartRecord record =
      NewChartRecord(m_state->indicatorDefaults, m_state->formatBlocks.m_default, request);
  for (int k = 0; k < kIndicatorKindCount; ++k) {
    CIndicatorSettings& own = record.m_indicatorSettings[static_cast<size_t>(k)];
    const CIndicatorSettings& app = m_state->indicatorDefaults[static_cast<size_t>(k)];
    own.m_inserted = app.m_autoscan;
    own.m_subgraph = app.m_subgraphDefault;
  }
  record.m_lastVisiblePane = LowestPaneInUse(record.m_indicatorSettings);
  // A current workspace of 0 becomes 1.
  const int workspace = std::max(1, m_frame->Workspaces().Current());
  CAppChartFrame* chart = m_frame->CreateChartWindow(record, false, workspace);
  if (chart == nullptr) return;
  // m_autoscanChart is a QPointer, so HasAutoscanChart turns false once the chart is destroyed.
  m_autoscanChart = chart;
  connect(chart, &CChildFrame::AutoscanChartReady, this, [this] { m_desk->OnChartReady(); });
  connect(chart, &QObject::destroyed, this, [this] { m_desk->OnChartClosed(); });
}

void CFrameScan::ShowInAutoscanChart(const std::string& symbol, const CAutoSelectResult* chosen) {
  CAppChartFrame* chart = AutoscanChart();
  if (chart == nullptr) return;
  if (chosen != nullptr) {
    // The chosen risk goes to both trade signal kinds and to the application defaults; the mode
    // goes only to the first kind.
    for (int k : {kTradeSignalKindIndex, kTradeSignal13KindIndex}) {
      SetParam(chart->Split()->m_indicatorSettings[static_cast<size_t>(k)], "RISK", chosen->tspc);
    }
    SetParam(chart->Split()->m_indicatorSettings[kTradeSignalKindIndex], "TSMODE", chosen->tsMode);
    SetParam(m_state->indicatorDefaults[kTradeSignalKindIndex], "RISK", chosen->tspc);
    SetParam(m_state->indicatorDefaults[kTradeSignal13KindIndex], "RISK", chosen->tspc);
  }
  if (chart->Request().m_symbol == symbol) {
    // The same symbol: the chart is rebuilt only when its parameters changed.
    if (chosen != nullptr) chart->RequestData();
    return;
  }
  CChartRequest request = chart->Request();
  request.m_symbol = symbol;
  chart->ApplyRequest(request);
}

void CFrameScan::GotoChart(IBarSetOwner* frame, int32_t workspaceNumber) {
  for (QMdiSubWindow* window : m_frame->MdiArea()->subWindowList()) {
    auto* chart = dynamic_cast<CAppChartFrame*>(window->widget());
    if (chart == nullptr || static_cast<IBarSetOwner*>(chart) != frame) continue;
    // Only workspaces 1 to 8 are selected; other numbers keep the current one. A chart not found
    // does nothing.
    if (workspaceNumber >= 1 && workspaceNumber <= 8) m_frame->SelectWorkspace(workspaceNumber);
    window->show();
    m_frame->MdiArea()->setActiveSubWindow(window);
    if (m_frame->isMinimized()) m_frame->showMaximized();
    return;
  }
}

// --- the main window's hooks ---

bool CMainFrame::CreateProfitTestWindow() {
  // The scan part is made on first use.
  if (!m_scan) m_scan = std::make_unique<CFrameScan>(this, m_state);
  return m_scan->Desk()->PortfolioWindow() != nullptr;
}

void CMainFrame::CreateAlertWindows() {
  if (!m_scan) m_scan = std::make_unique<CFrameScan>(this, m_state);
  m_scan->CreateAlertWindows();
}

void CMainFrame::BeginFeedRecord() {
  if (m_scan) m_scan->Sounds().Begin();
}

void CMainFrame::EndFeedRecord() {
  if (m_scan) m_scan->Sounds().End();
}

void CMainFrame::PlayDialogAlertSound() {
  if (m_scan) m_scan->Sounds().End(true);
  // The pending sound is cleared even without the scan part.
  SetPendingAlertSound(kAlertSoundNone);
}
