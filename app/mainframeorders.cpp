// The main window's part in order execution: the order center (plug-ins, the order queue, the
// order windows), its commands, and what each chart window is given: somewhere to post its
// orders, the Order Execution settings in its window menu, and the Instant Order Execution
// window letting go of it when it closes.
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QSettings>

#include "app/chartwindow.h"
#include "app/commands.h"
#include "app/mainframe.h"
#include "base/log.h"
#include "chart/chartorders.h"
#include "chart/split.h"
#include "data/barset.h"
#include "gui/msgdlg.h"
#include "orders/ui/instantorderdlg.h"
#include "orders/ui/ordercenter.h"
#include "orders/ui/orderexecpage.h"

namespace {

inline constexpr const char* kOrderExecutionMenuText = "Order Execution...";

// The Instant Order Execution window's view of a chart window, asked afresh at each use.
CInstantOrderChart InstantOrderChart(CAppChartFrame* chart) {
  QPointer<CAppChartFrame> frame(chart);
  CInstantOrderChart target;
  target.window = chart;
  target.bars = [frame]() -> const CBarSet* { return frame ? frame->BarSet() : nullptr; };
  target.settings = [frame]() -> const OrderExecSettings* {
    return frame ? frame->Orders()->StoredOrderExec() : nullptr;
  };
  target.generator = [frame]() -> COrderGenerator* {
    return frame ? frame->Orders()->Generator() : nullptr;
  };
  target.setOrderExecution = [frame](bool on) {
    if (frame) frame->Orders()->SetOrderExecution(on);
  };
  return target;
}

// The bar the user pointed at last in any pane of the chart, else its newest bar.
int PointedBar(const CAppChartFrame* chart) {
  for (int pane = 0; pane < kChartPanes; ++pane) {
    const int index = chart->View(pane)->PointedBar();
    if (index >= 0) return index;
  }
  return chart->BarSet() != nullptr ? chart->BarSet()->GetCount() - 1 : -1;
}

}  // namespace

void CMainFrame::CreateOrderCenter() {
  m_orders =
      std::make_unique<COrderCenter>(this, ProcessWidePrompts(), m_homeDir, new QSettings(this));
  m_chartContext.orderPoster = m_orders.get();
}

void CMainFrame::DiscoverOrderPlugins() {
  // The program's own plug-ins, then the user's; never the current folder.
  m_orders->LoadPlugins(OrderPluginFolders(m_homeDir));
}

void CMainFrame::AttachChartOrders(CAppChartFrame* chart, QMdiSubWindow* window) {
  connect(chart, &QObject::destroyed, this, [this](QObject* gone) {
    if (m_orders) m_orders->ChartClosed(gone);
  });
  QAction* settings = new QAction(kOrderExecutionMenuText, window);
  connect(settings, &QAction::triggered, this, [this, frame = QPointer<CAppChartFrame>(chart)] {
    if (frame) OrderExecutionDialog(frame);
  });
  if (QMenu* menu = window->systemMenu()) {
    menu->insertAction(menu->actions().value(0), settings);
  }
}

void CMainFrame::OrderExecutionDialog(CAppChartFrame* chart) {
  OrderExecSettings* stored = chart->Orders()->StoredOrderExec();
  COrderExecDialog dialog(stored, &m_orders->Clients(), UserPrompts(), this);
  if (RunModalDialog(&dialog) != QDialog::Accepted) return;
  // The signal takes the new settings and, as a new signal would, the position held from them.
  if (CTradeSignalIndicator* signal = chart->Orders()->Signal()) {
    signal->m_orderExec = *stored;
    chart->Orders()->Attach(signal, m_orders.get());
  }
  chart->UpdateTitle();
  m_workspaces.At(chart->Workspace()).m_modified = true;
}

bool CMainFrame::OrderCommandBuilt(int id) {
  return id == ID_INSTANT_ORDER || id == ID_VPT_AT_BAR || id == ID_SHOW_TRADE_LOG;
}

bool CMainFrame::RunOrderCommand(int id) {
  if (!OrderCommandBuilt(id)) return false;
  if (id == ID_SHOW_TRADE_LOG) {
    m_orders->ShowTradeLog();
    return true;
  }
  auto* chart = dynamic_cast<CAppChartFrame*>(ActiveChart());
  if (chart == nullptr) return true;
  CInstantOrderDlg* dialog = m_orders->InstantOrderDialog();
  if (id == ID_INSTANT_ORDER) {
    if (chart->IsReportWindow() || !chart->HasTradeSignal()) return true;
    dialog->FillForChart(InstantOrderChart(chart));
    // Centred in a rectangle of the main window's client size at the screen's corner.
    const QSize client = centralWidget() != nullptr ? centralWidget()->size() : size();
    dialog->adjustSize();
    dialog->move((client.width() - dialog->width()) / 2, (client.height() - dialog->height()) / 2);
  } else {
    const bool shown = dialog->isVisible();
    dialog->FillForTest(InstantOrderChart(chart), PointedBar(chart));
    if (!shown) {
      dialog->adjustSize();
      dialog->move(geometry().center() - QPoint(dialog->width() / 2, dialog->height() / 2));
    }
  }
  dialog->show();
  chart->setFocus();
  return true;
}
