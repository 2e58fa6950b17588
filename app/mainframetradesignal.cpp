// The main window's side of the trade signal's settings windows: "Format Trade Signal",
// "Format TS" (the trade signal on the active chart with the global formats) and the
// money-management calculator, and the chart windows and application records as those windows
// see them.
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

#include "app/chartwindow.h"
#include "app/commands.h"
#include "app/mainframe.h"
#include "chart/split.h"
#include "data/barset.h"
#include "feed/inetif.h"
#include "gui/msgdlg.h"
#include "tradesignal/tradesignal.h"
#include "tradesignal/ui/moneymgmtcalc.h"
#include "tradesignal/ui/optimizedlg.h"
#include "tradesignal/ui/settingsdlg.h"
#include "tradesignal/ui/settingshost.h"
#include "tradesignal/ui/tsproperty.h"

namespace {

inline constexpr const char* kNoChartFocusText =
    "No symbol window has focus. Please select a symbol window.";
inline constexpr const char* kTsOnReportText =
    "The TradeSignal Indicator cannot be applied to a report window.\nPlease select a regular "
    "chart window";
inline constexpr const char* kTsOnAutoscanText =
    "You may not insert trade signal on the autoscan window.\n Please use autoscan setup for "
    "autoscan";

// A chart window as the trade signal's windows edit it; a child of the chart window, so it goes
// with it.
class CTsChartAdapter final : public QObject, public ITsChart {
 public:
  CTsChartAdapter(CAppChartFrame* frame, CMainFrame* main)
      : QObject(frame), m_frame(frame), m_main(main) {}

  CIndicatorSettingsTable& Records() override { return m_frame->Split()->m_indicatorSettings; }
  CTradeSignalIndicator* Signal() override {
    return dynamic_cast<CTradeSignalIndicator*>(Records()[kTradeSignalKind].m_indicator);
  }
  CBarSet* BarSet() override { return m_frame->BarSet(); }

  void RebuildIndicators() override {
    m_frame->ApplyIndicatorSettings();
    // The title tells whether the walk-forward simulation is on.
    m_frame->UpdateTitle();
  }
  void Redraw() override { m_frame->Split()->OnBarSetNotify(BarSetNotice::BarsChanged, 0); }
  int32_t& AutoContractSize() override { return m_frame->Split()->m_contractSize; }
  int32_t& CalcValue() override { return m_frame->Split()->m_calcValue; }
  std::string Title() const override { return m_frame->windowTitle().toStdString(); }
  void MarkModified() override { m_main->MarkCurrentWorkspaceModified(); }
  QWidget* Widget() override { return m_frame; }

 private:
  CAppChartFrame* m_frame;
  CMainFrame* m_main;
};

// The direct child of `parent` of class T (a class without its own meta-object, so found by
// its C++ type), or null.
template <class T>
T* ChildOf(QObject* parent) {
  for (QObject* child : parent->children()) {
    if (auto* found = dynamic_cast<T*>(child)) return found;
  }
  return nullptr;
}

ITsChart* AdapterOf(CAppChartFrame* frame, CMainFrame* main) {
  if (frame == nullptr) return nullptr;
  auto* adapter = ChildOf<CTsChartAdapter>(frame);
  return adapter != nullptr ? adapter : new CTsChartAdapter(frame, main);
}

// The application as the trade signal's windows see it; a child of the main window.
class CTsHost final : public QObject, public ITsSettingsHost {
 public:
  CTsHost(CMainFrame* main, CAppState* state) : QObject(main), m_main(main), m_state(state) {}

  CIndicatorSettingsTable& AppRecords() override { return m_state->indicatorDefaults; }
  CAppFormatBlocks& Blocks() override { return m_state->formatBlocks; }
  ITsChart* ActiveChart() override {
    return AdapterOf(dynamic_cast<CAppChartFrame*>(m_main->ActiveChart()), m_main);
  }
  std::vector<ITsChart*> WorkspaceCharts() override {
    std::vector<ITsChart*> charts;
    for (CAppChartFrame* frame : m_main->ChartsOfWorkspace(m_main->Workspaces().Current())) {
      charts.push_back(AdapterOf(frame, m_main));
    }
    return charts;
  }

 private:
  CMainFrame* m_main;
  CAppState* m_state;
};

// The order-execution page of the "Advanced Functions" sheet comes from the order subsystem's
// windows: install here a factory (SetOrderExecPageFactory) that builds its page for
// `context.chart` and applies it on OK. Until then the sheet shows that order execution is
// not available.
void InstallOrderExecPage() {}

}  // namespace

void CMainFrame::SetUpTradeSignalWindows() {
  m_chartContext.progress = &ProgramScanProgress();
  // The searches read a chart's bars from worker threads: the feed's records wait meanwhile.
  QPointer<CMainFrame> self(this);
  SetMarketDataHold([self](bool hold) {
    if (self && self->Feed() != nullptr) self->Feed()->HoldRecords(hold);
  });
  InstallOrderExecPage();
}

bool CMainFrame::TradeSignalCommandBuilt(int id) {
  return id == ID_FORMAT_TRADE_SIGNAL || id == ID_FORMAT_TS || id == ID_MONEY_MANAGEMENT_CALCULATOR;
}

bool CMainFrame::RunTradeSignalCommand(int id) {
  if (!TradeSignalCommandBuilt(id)) return false;
  const CCommandDef* command = FindCommand(id);
  if (command != nullptr && command->waitsForStartup && !m_state->startupComplete) return true;
  auto* host = ChildOf<CTsHost>(this);
  if (host == nullptr) {
    host = new CTsHost(this, m_state);
  }
  IChartWindow* active = ActiveChart();
  auto* frame = dynamic_cast<CAppChartFrame*>(active);
  switch (id) {
    case ID_FORMAT_TRADE_SIGNAL: {
      // Without a chart in focus the dialog sets the global formats.
      CFormatTradeSignalDlg dlg(host, AdapterOf(frame, this), this);
      RunModalDialog(&dlg);
      break;
    }
    case ID_FORMAT_TS: {
      if (active != nullptr && active->IsReportWindow()) {
        ShowMessageBox(kTsOnReportText);
        break;
      }
      if (frame == nullptr) {
        ShowMessage(kNoChartFocusText);
        break;
      }
      if (frame->IsAutoscanChart()) {
        ShowMessageBox(kTsOnAutoscanText);
        break;
      }
      ITsChart* chart = AdapterOf(frame, this);
      const bool hadSignal = chart->Records()[kTradeSignalKind].m_inserted != 0;
      CFormatTradeSignalDlg dlg(host, chart, this);
      // A completed dialog has put the trade signal on the chart; otherwise a chart without one
      // takes the global formats.
      if (RunModalDialog(&dlg) != QDialog::Accepted && !hadSignal) {
        CopyTradeSignalToChart(m_state->indicatorDefaults, &chart->Records());
        chart->RebuildIndicators();
      }
      SetPendingAlertSound(kAlertSoundNone);
      MarkCurrentWorkspaceModified();
      break;
    }
    case ID_MONEY_MANAGEMENT_CALCULATOR: {
      auto* calculator = findChild<CMoneyMgmtCalculator*>();
      if (calculator == nullptr) {
        calculator = new CMoneyMgmtCalculator(host, this);
        calculator->setWindowFlag(Qt::Tool);
        // A chart coming into focus is the one the calculator shows.
        connect(m_mdi, &QMdiArea::subWindowActivated, calculator, [calculator] {
          if (calculator->isVisible()) calculator->Refresh();
        });
      }
      calculator->Refresh();
      calculator->show();
      calculator->raise();
      break;
    }
    default:
      break;
  }
  return true;
}
