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
#include "base/prompts.h"
#include "chart/chartorders.h"
#include "chart/split.h"
#include "data/barset.h"
#include "feed/inetif.h"
#include "gui/msgdlg.h"
#include "orders/ui/ordercenter.h"
#include "orders/ui/orderexecpage.h"
#include "tradesignal/tradesignal.h"
#include "tradesignal/ui/moneymgmtcalc.h"
#include "tradesignal/ui/optimizedlg.h"
#include "tradesignal/ui/settingsdlg.h"
#include "tradesignal/ui/settingshost.h"
#include "tradesignal/ui/tsproperty.h"

namespace {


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

// The order-execution page of the "Advanced Functions" sheet is the order subsystem's page
// over the sheet's chart; OK stores it into the chart's trade signal record.
void InstallOrderExecPage(CMainFrame* main) {
  QPointer<CMainFrame> self(main);
  SetOrderExecPageFactory([self](const CAdvancedSheetContext& context) {
    CTsSheetPage sheetPage;
    auto* chart = qobject_cast<CAppChartFrame*>(context.chart->Widget());
    if (!self || chart == nullptr || self->Orders() == nullptr) return sheetPage;
    auto* page = new COrderExecPage(&self->Orders()->Clients(), UserPrompts());
    page->Load(*chart->Orders()->StoredOrderExec());
    QPointer<CAppChartFrame> target(chart);
    sheetPage.widget = page;
    sheetPage.title = kOrderExecutionTitle;
    sheetPage.helpTopic = kOrderExecHelpTopic;
    sheetPage.apply = [self, target, page] {
      if (!page->Validate()) return false;
      if (!self || !target) return true;
      page->Store(target->Orders()->StoredOrderExec());
      self->OrderExecutionChanged(target);
      return true;
    };
    return sheetPage;
  });
}

// The main window's one settings host, made when first needed.
CTsHost* TsHostOf(CMainFrame* main, CAppState* state) {
  auto* host = ChildOf<CTsHost>(main);
  return host != nullptr ? host : new CTsHost(main, state);
}

}  // namespace

void CMainFrame::SetUpTradeSignalWindows() {
  m_chartContext.progress = &ProgramScanProgress();
  // The searches read a chart's bars from worker threads: the feed's records wait meanwhile.
  QPointer<CMainFrame> self(this);
  SetMarketDataHold([self](bool hold) {
    if (self && self->Feed() != nullptr) self->Feed()->HoldRecords(hold);
  });
  InstallOrderExecPage(this);
  // Insert Analysis's "Format Trade Signal" (and so "Format TS") runs the trade signal's own
  // format dialog over the active chart.
  CAppState* state = m_state;
  SetTradeSignalFormatter([self, state](CIndicatorSettingsTable&, CIndicatorSettingsTable&) {
    auto* frame = self ? dynamic_cast<CAppChartFrame*>(self->ActiveChart()) : nullptr;
    if (frame == nullptr) return false;
    CFormatTradeSignalDlg dlg(TsHostOf(self, state), AdapterOf(frame, self), self);
    return RunModalDialog(&dlg) == QDialog::Accepted;
  });
}

bool CMainFrame::TradeSignalCommandBuilt(int id) {
  return id == ID_FORMAT_TRADE_SIGNAL || id == ID_MONEY_MANAGEMENT_CALCULATOR;
}

bool CMainFrame::RunTradeSignalCommand(int id) {
  if (!TradeSignalCommandBuilt(id)) return false;
  const CCommandDef* command = FindCommand(id);
  if (command != nullptr && command->waitsForStartup && !m_state->startupComplete) return true;
  CTsHost* host = TsHostOf(this, m_state);
  IChartWindow* active = ActiveChart();
  auto* frame = dynamic_cast<CAppChartFrame*>(active);
  switch (id) {
    case ID_FORMAT_TRADE_SIGNAL: {
      // Without a chart in focus the dialog sets the global formats.
      CFormatTradeSignalDlg dlg(host, AdapterOf(frame, this), this);
      RunModalDialog(&dlg);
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
