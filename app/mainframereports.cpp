#include "app/mainframereports.h"

#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QVBoxLayout>

#include "app/chartwindow.h"
#include "app/commands.h"
#include "app/mainframe.h"
#include "chart/record/chartrecord.h"
#include "chart/split.h"
#include "data/barset.h"
#include "gui/msgdlg.h"
#include "tools/ui/srdistdlg.h"
#include "tradesignal/tradesignal.h"

// --- the chart's report window ---

namespace {

// The report window as the main window's commands see it: a report window, not a chart.
class CAppReportFrame final : public QWidget, public IChartWindow {
 public:
  explicit CAppReportFrame(CReportWnd* report) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(report);
    setWindowTitle(report->windowTitle());
    resize(report->size());
  }
  bool IsReportWindow() const override { return true; }
  bool IsFileChart() const override { return false; }
  bool IsAutoscanChart() const override { return false; }
  bool ViewsReady() const override { return false; }
  bool OrderExecutionEnabled() const override { return false; }
  bool HasBarSet() const override { return false; }
  void ChangeInterval(ChartIntervalCommand) override {}
  void IncreaseBarSpacing() override {}
  void DecreaseBarSpacing() override {}
  void ToggleStatusLine() override {}
  void Rebuild() override {}
  void OpenTradeSignalReport() override {}
};

// Shows and hides a report's window with its chart's window, so that a report goes with its
// chart's workspace. A child of the report's window: it goes with it.
class CFollowChartWindow final : public QObject {
 public:
  CFollowChartWindow(QMdiSubWindow* chart, QMdiSubWindow* report)
      : QObject(report), m_chart(chart), m_report(report) {
    chart->installEventFilter(this);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    // The report takes its chart's state once the chart's own change is over: maximising a
    // window hides and shows it again, and a report shown or hidden in the middle of that is
    // maximised by the area in turn, which maximises the chart again (an endless round that
    // ended in a crash).
    if ((event->type() == QEvent::Show || event->type() == QEvent::Hide) && !m_syncQueued) {
      m_syncQueued = true;
      QMetaObject::invokeMethod(this, &CFollowChartWindow::Sync, Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  void Sync() {
    m_syncQueued = false;
    if (m_chart.isNull()) return;
    const bool shown = !m_chart->isHidden();
    if (m_report->isHidden() == shown) m_report->setVisible(shown);
  }

  QPointer<QMdiSubWindow> m_chart;
  QMdiSubWindow* m_report;
  bool m_syncQueued = false;
};

QMdiSubWindow* SubWindowOf(QWidget* window) {
  for (QWidget* w = window->parentWidget(); w != nullptr; w = w->parentWidget()) {
    if (auto* sub = qobject_cast<QMdiSubWindow*>(w)) return sub;
  }
  return nullptr;
}

}  // namespace

CChartReports::~CChartReports() {
  // The signal outlives this object (the chart drops its bar set afterwards): it must not
  // call a link that is gone.
  if (CTradeSignalIndicator* signal = Signal(); signal && signal == m_attached) {
    signal->SetReportWindow(nullptr);
    signal->SetChart(nullptr);
  }
}

namespace {

CTradeSignalIndicator* TradeSignalOf(const CChildFrame& chart) {
  return dynamic_cast<CTradeSignalIndicator*>(
      chart.Split()->m_indicatorSettings[kTradeSignalKind].m_indicator);
}

}  // namespace

CTradeSignalIndicator* CChartReports::Signal() const {
  return TradeSignalOf(*m_chart);
}

bool CChartReports::IsFilterChart() const {
  return m_chart->IsFilterChart();
}

CTradeSignalIndicator* CChartReports::SourceTradeSignal() const {
  const CChildFrame* source = m_chart->FilterSource();
  return source ? TradeSignalOf(*source) : nullptr;
}

CMainFrame* CChartReports::MainFrame() const {
  for (QWidget* w = m_chart->parentWidget(); w != nullptr; w = w->parentWidget()) {
    if (auto* frame = qobject_cast<CMainFrame*>(w)) return frame;
  }
  return nullptr;
}

void CChartReports::Open() {
  CTradeSignalIndicator* signal = Signal();
  if (signal == nullptr) return;
  signal->SetReportWindow(&m_link);
  signal->SetChart(this);
  m_attached = signal;
  signal->OpenReport();
}

void CChartReports::PlaceReportWindow(CReportWnd* window) {
  CMainFrame* frame = MainFrame();
  if (frame == nullptr || frame->MdiArea() == nullptr) {
    window->show();
    return;
  }
  auto* holder = new CAppReportFrame(window);
  QMdiSubWindow* sub = frame->MdiArea()->addSubWindow(holder);
  sub->setAttribute(Qt::WA_DeleteOnClose);
  sub->setWindowTitle(holder->windowTitle());
  sub->resize(holder->size());
  sub->show();
  if (QMdiSubWindow* chart = SubWindowOf(m_chart)) new CFollowChartWindow(chart, sub);
}

void CChartReports::ActivateReportWindow(CReportWnd* window) {
  if (QMdiSubWindow* sub = SubWindowOf(window)) {
    sub->mdiArea()->setActiveSubWindow(sub);
  } else {
    window->raise();
    window->activateWindow();
  }
}

void CChartReports::HighlightTradeBar(int index) {
  m_chart->HighlightAll(index);
  // A Filter Chart's trades are its source chart's, on the source's bars.
  if (CChildFrame* source = m_chart->FilterSource()) source->HighlightAll(index);
}

void CChartReports::RunWindowCommand(ReportCommand command) {
  CMainFrame* frame = MainFrame();
  if (frame == nullptr) return;
  switch (command) {
    case ReportCommand::kCascade:
      return frame->RunCommand(ID_WINDOW_CASCADE);
    case ReportCommand::kTileHorizontal:
      return frame->RunCommand(ID_WINDOW_TILE_HORZ);
    case ReportCommand::kTileVertical:
      return frame->RunCommand(ID_WINDOW_TILE_VERT);
    case ReportCommand::kHelpTopics:
      return frame->RunCommand(ID_HELP_TOPICS);
    case ReportCommand::kAbout:
      return frame->RunCommand(ID_APP_ABOUT);
    default:
      return;
  }
}

CAppChartFrame::~CAppChartFrame() = default;

void CAppChartFrame::OpenTradeSignalReport() {
  if (!m_reports) m_reports = std::make_unique<CChartReports>(this);
  m_reports->Open();
}

CReportWnd* CAppChartFrame::ReportWindow() const {
  return m_reports ? m_reports->Window() : nullptr;
}

// --- the Support/Resistance Distribution window ---

void CMainFrame::OnSrDistribution() {
  auto* chart = dynamic_cast<CAppChartFrame*>(ActiveChart());
  if (chart == nullptr) return;
  const CSrLookup found = FindSrIndicator(chart->Split()->m_indicatorSettings);
  if (found.source == SrSource::kNoRecord) return;
  if (found.source == SrSource::kNotApplied) {
    ShowPlainMessageBox(kSrNoVeltrix2Text, this);
    return;
  }
  const bool created = m_srDialog == nullptr;
  if (created) m_srDialog = new CSrDistributionDlg(this);
  // The chart and its Veltrix2 are looked up at every recomputation: either may go first.
  QPointer<CAppChartFrame> served(chart);
  m_srDialog->Serve([served]() -> CSrChart {
    if (served == nullptr || served->BarSet() == nullptr) return CSrChart();
    return CSrChart{served->BarSet(),
                    FindSrIndicator(served->Split()->m_indicatorSettings).indicator};
  });
  QObject::disconnect(m_srChartClosed);
  QPointer<CSrDistributionDlg> dialog(m_srDialog);
  m_srChartClosed = connect(chart, &QObject::destroyed, this, [dialog] {
    if (dialog) dialog->Release();
  });
  if (created) {
    m_srDialog->adjustSize();
    m_srDialog->move(geometry().center() - m_srDialog->rect().center());
  }
  m_srDialog->show();
  m_srDialog->raise();
}
