// The main window's indicator commands: "Insert Analysis" (also the toolbar's "Setup
// Analysis") for the active chart, "Format Indicators" on the application's default records,
// whose result the active chart then takes, and "Format TS", which puts the trade signal on the
// active chart through Insert Analysis without showing it.
#include <QMdiArea>

#include "app/chartwindow.h"
#include "app/commands.h"
#include "app/mainframe.h"
#include "base/log.h"
#include "chart/split.h"
#include "gui/msgdlg.h"
#include "indicators/indicator.h"
#include "indicators/ui/formatindicatorsdlg.h"
#include "indicators/ui/indicatorformat.h"
#include "indicators/ui/insertanalysisdlg.h"

// The dialogs' Help buttons open the help of their commands.
static_assert(kInsertAnalysisHelpTopic == ID_INSERT_ANALYSIS);
static_assert(kFormatIndicatorsHelpTopic == ID_FORMAT_INDICATORS);

bool CMainFrame::IndicatorCommandBuilt(int id) {
  return id == ID_INSERT_ANALYSIS || id == ID_SETUP_ANALYSIS || id == ID_FORMAT_INDICATORS ||
         id == ID_FORMAT_TS;
}

bool CMainFrame::RunIndicatorCommand(int id) {
  if (!IndicatorCommandBuilt(id)) return false;
  if (id == ID_FORMAT_INDICATORS) {
    FormatIndicatorsCommand();
  } else if (id == ID_FORMAT_TS) {
    FormatTsCommand();
  } else {
    InsertAnalysisCommand();
  }
  return true;
}

void CMainFrame::InsertAnalysisCommand() {
  IChartWindow* active = ActiveChart();
  if (active != nullptr && active->IsReportWindow()) return ShowMessageBox(kReportWindowText);
  auto* chart = dynamic_cast<CAppChartFrame*>(active);
  if (chart == nullptr) return ShowMessage(kNoChartFocusText);
  if (chart->IsAutoscanChart()) return ShowMessageBox(kAutoscanWindowText);
  CSplit* split = chart->Split();
  CInsertAnalysisDlg dlg(m_state->indicatorDefaults, &split->m_indicatorSettings, split, this);
  dlg.SetTradeSignalFormatter(m_tradeSignalFormatter);
  if (RunModalDialog(&dlg) != QDialog::Accepted) return;
  // The chart may have closed while the dialog was open.
  if (ChartsOfWorkspace(chart->Workspace()).empty()) return;
  LogPrintf("Insert Analysis: chart %s rebuilt", chart->Request().m_symbol.c_str());
  chart->ApplyIndicatorSettings();
  SetPendingAlertSound(kAlertSoundNone);
}

void CMainFrame::FormatIndicatorsCommand() {
  CFormatIndicatorsDlg dlg(m_state->indicatorDefaults, nullptr, this);
  if (dlg.Run() != QDialog::Accepted) return;
  // The active chart, when one is shown, takes the application's records as they now are.
  auto* chart = dynamic_cast<CAppChartFrame*>(ActiveChart());
  if (chart == nullptr || !chart->isVisible()) return;
  CIndicatorSettingsTable& records = chart->Split()->m_indicatorSettings;
  for (int kind = 0; kind < kIndicatorKindCount && records[kind].m_listed != 0; ++kind) {
    CopyAsFormat(m_state->indicatorDefaults[kind], records[kind], kCopyBlocks);
  }
  chart->ApplyIndicatorSettings();
  SetPendingAlertSound(kAlertSoundNone);
}

void CMainFrame::FormatTsCommand() {
  IChartWindow* active = ActiveChart();
  if (active != nullptr && active->IsReportWindow()) {
    return ShowMessageBox(kTradeSignalReportWindowText);
  }
  auto* chart = dynamic_cast<CAppChartFrame*>(active);
  if (chart == nullptr) return ShowMessage(kNoChartFocusText);
  if (chart->IsAutoscanChart()) return ShowMessageBox(kTradeSignalAutoscanText);
  CSplit* split = chart->Split();
  CIndicatorSettingsTable& records = split->m_indicatorSettings;
  for (int kind : {kTradeSignalKindIndex, kTradeSignal13KindIndex}) {
    records[kind].m_listed = 1;
    records[kind].m_inserted = 1;
  }
  CInsertAnalysisDlg dlg(m_state->indicatorDefaults, &records, split, this);
  dlg.SetTradeSignalOnly(true);
  dlg.SetTradeSignalFormatter(m_tradeSignalFormatter);
  dlg.FormatTradeSignal();
  dlg.accept();
  chart->ApplyIndicatorSettings();
  SetPendingAlertSound(kAlertSoundNone);
}
