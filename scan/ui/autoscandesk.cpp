/*
 * Drives an autoscan from the user interface. It holds the setup, the scan model, the feed source
 * and the current run, and links them to the host's chart and status line and to the results,
 * portfolio-test and mini-report windows. Setup opens the modal dialog, and Run checks the setup
 * and starts a scan. StartScan stops any earlier run and wires the new run's Progress and Finished
 * to status updates. With Auto Select on, each symbol shown gets parameters from
 * m_scan.AutoSelect, kept in m_lastChosen for the chart and the mini report.
 */
#include "scan/ui/autoscandesk.h"

#include <QApplication>

#include "base/log.h"
#include "base/marketclock.h"
#include "gui/msgdlg.h"
#include "scan/feed/feedscansource.h"
#include "scan/portfolio.h"
#include "scan/ui/autoscansetupdlg.h"
#include "scan/ui/minireport.h"
#include "scan/ui/portfoliotestwnd.h"
#include "scan/ui/scanresultswnd.h"

namespace {

// The wait cursor while a choice of parameters runs.
class CWaitCursor {
 public:
  // With on false, the cursor is left untouched both here and in the destructor.
  explicit CWaitCursor(bool on) : m_on(on) {
    if (m_on) QApplication::setOverrideCursor(Qt::WaitCursor);
  }
  ~CWaitCursor() {
    if (m_on) QApplication::restoreOverrideCursor();
  }

 private:
  bool m_on;
};

}  // namespace

CAutoscanDesk::CAutoscanDesk(IAutoscanHost* host, CIndicatorSettingsTable* kinds, FeedGetter feed,
                             std::string home, QWidget* parent)
    : m_host(host),
      m_kinds(kinds),
      m_feed(std::move(feed)),
      m_home(std::move(home)),
      m_parent(parent),
      m_setup(NewAutoscanSetup(static_cast<int32_t>(MarketNow()))) {
  m_results = new CScanResultsWnd(&m_scan, m_home, parent);
  // A result picked in the results window raises the chart, then shows that entry as if the user
  // had chosen it.
  connect(m_results, &CScanResultsWnd::GotoEntry, this, [this](int entry) {
    m_host->RaiseAutoscanChart();
    ShowScanSymbol(entry, true);
  });
  m_portfolio = new CPortfolioTestWnd(parent);
  // Portfolio text goes to the mini report, which is created and raised if needed.
  connect(m_portfolio, &CPortfolioTestWnd::MiniReportText, this,
          [this](const QString& text) { EnsureMiniReport()->SetText(text.toStdString()); });
  connect(m_portfolio, &CPortfolioTestWnd::Ended, this, [this] { m_host->RaiseAutoscanChart(); });
  // The evaluator below has just stored this entry's choice in m_lastChosen, so the chart gets
  // that choice when it is done.
  connect(m_portfolio, &CPortfolioTestWnd::EntryShown, this, [this](int entry) {
    if (entry < 0 || entry >= m_scan.SetCount()) return;
    m_scan.FindScanSymbol(m_scan.Set(entry)->GetSymbol());
    m_host->ShowInAutoscanChart(m_scan.Set(entry)->GetSymbol(),
                                m_lastChosen.done ? &m_lastChosen : nullptr);
  });
}

// The run was given &m_scan and m_source.get(), so it is destroyed before the scan is reset and
// the source is released.
CAutoscanDesk::~CAutoscanDesk() {
  m_run.reset();
  m_scan.Reset();
  m_source.reset();
}

bool CAutoscanDesk::Running() const {
  return m_run && m_run->Running();
}

void CAutoscanDesk::Tell(const char* text) {
  CMessageDlg(text, m_parent).Run();
}

CMiniReportWnd* CAutoscanDesk::EnsureMiniReport() {
  if (m_mini == nullptr) m_mini = new CMiniReportWnd(m_parent);
  m_mini->show();
  m_mini->raise();
  return m_mini;
}

void CAutoscanDesk::Setup() {
  // Guards against opening a second setup dialog while one is open.
  if (m_setupOpen) return;
  m_setupOpen = true;
  CAutoscanSetupDlg dialog(&m_setup, m_kinds, &m_autoSelect, m_home, m_parent);
  connect(&dialog, &CAutoscanSetupDlg::ViewResultsRequested, this, &CAutoscanDesk::ShowResults);
  connect(&dialog, &CAutoscanSetupDlg::AutoSelectChanged, this, [this](bool on) {
    if (!on && m_mini != nullptr) m_mini->hide();
  });
  RunModalDialog(&dialog);
  m_setupOpen = false;
  // The run starts only after the dialog has closed and m_setupOpen is cleared.
  if (dialog.Result() == CAutoscanSetupDlg::Outcome::kRun) Run();
}

void CAutoscanDesk::Run() {
  // A failed check shows its message when it has one, then reopens the setup. Run and Setup repeat
  // until the check passes or the dialog ends without kRun.
  const ScanRunCheck check = CheckScanRun(&m_setup, *m_kinds);
  if (check != ScanRunCheck::kOk) {
    const char* message = ScanRunMessage(check);
    if (message[0] != '\0') Tell(message);
    return Setup();
  }
  // Both a missing feed getter and a null feed stop here with a message.
  if (!m_feed || m_feed() == nullptr) return Tell(kScanNoFeedText);
  StartScan();
}

bool CAutoscanDesk::StartScan() {
  // A run still going ends first; its sets go with the reset of the new start.
  if (m_run) m_run->Stop();
  m_run.reset();
  // The source is built once from the feed and reused by later scans, with its earlier symbols
  // stopped.
  if (!m_source) m_source = std::make_unique<CFeedScanSource>(m_feed());
  m_source->StopAll();
  const CScanOptions options = ScanOptionsOf(m_setup, m_autoSelect);
  m_host->ShowScanStatus(CScanStatus{kScanRequestingText, 0, 0});
  // When the scan cannot start, the chart is not opened and the old run is already gone.
  if (!m_scan.Start(m_setup.m_symbols, *m_kinds, options)) {
    Tell(kScanSetupListText);
    return false;
  }
  m_host->ShowScanStatus(m_scan.Status());
  if (m_autoSelect) EnsureMiniReport();
  // Per-scan flags start over, so MaybeShowFirst waits again for this scan's chart.
  m_chartReady = false;
  m_firstShown = false;
  m_lastChosen = CAutoSelectResult{};
  m_host->OpenAutoscanChart(ScanRequestFor(m_scan.Symbols().front(), options));
  m_results->Refresh();

  // The run is owned here and uses the scan and source by pointer.
  m_run = std::make_unique<CFeedAutoscanRun>(&m_scan, m_source.get());
  connect(m_run.get(), &CFeedAutoscanRun::Progress, this, &CAutoscanDesk::OnProgress);
  connect(m_run.get(), &CFeedAutoscanRun::Finished, this, &CAutoscanDesk::OnFinished);
  m_run->Start();
  return true;
}

void CAutoscanDesk::Stop() {
  if (m_run && m_run->Running()) m_run->Stop();
}

void CAutoscanDesk::OnProgress() {
  m_host->ShowScanStatus(m_scan.Status());
  // During a scan, the results are refreshed only while visible; OnFinished always refreshes them.
  if (m_results->isVisible()) m_results->Refresh();
  MaybeShowFirst();
}

void CAutoscanDesk::OnFinished() {
  m_host->ShowScanStatus(m_scan.Status());
  m_results->Refresh();
  LogPrintf("Autoscan: %d of %d symbols loaded, %zu alerts", m_scan.Loaded(), m_scan.Total(),
            m_scan.Results().size());
  MaybeShowFirst();
  emit ScanEnded();
}

void CAutoscanDesk::OnChartReady() {
  m_chartReady = true;
  MaybeShowFirst();
}

void CAutoscanDesk::MaybeShowFirst() {
  // The chart already shows the first symbol; with Auto Select its TSPC is chosen once both the
  // symbol's scan set and the chart's own data are there.
  if (m_firstShown || m_scan.SetCount() == 0) return;
  // The first symbol waits for chart data only when the host has an autoscan chart; without one it
  // goes ahead.
  if (!m_chartReady && m_host->HasAutoscanChart()) return;
  m_firstShown = true;
  // Without Auto Select, the first symbol is marked as shown and the chart keeps what it opened
  // with.
  if (m_autoSelect) ShowScanSymbol(m_scan.Current(), true);
}

void CAutoscanDesk::OnChartClosed() {
  if (m_run && m_run->Running()) m_run->Stop();
  // The reset follows the stop, so the run no longer touches the scan sets being cleared.
  m_scan.Reset();
  // Real-Time kept the symbols for the walk; with the chart gone there is nothing to walk.
  if (m_source) m_source->StopAll();
  m_chartReady = false;
  CScanStatus status = m_scan.Status();
  // The status keeps the scan's counts but shows no progress.
  status.progress = 0;
  m_host->ShowScanStatus(status);
}

void CAutoscanDesk::ShowScanSymbol(int entry, bool interactive) {
  if (entry < 0 || entry >= m_scan.SetCount()) return;
  // A mini report left over from Auto Select is hidden when the option is off.
  if (!m_autoSelect && m_mini != nullptr && m_mini->isVisible()) m_mini->hide();
  const std::string symbol = m_scan.Set(entry)->GetSymbol();
  if (!m_autoSelect) return m_host->ShowInAutoscanChart(symbol, nullptr);
  {
    // The cursor's scope ends before the chart update, so only the choice runs under it.
    CWaitCursor wait(interactive);
    m_lastChosen = m_scan.AutoSelect(entry);
  }
  // The chart gets the choice only when the selection finished; otherwise the symbol is shown
  // alone.
  m_host->ShowInAutoscanChart(symbol, m_lastChosen.done ? &m_lastChosen : nullptr);
  // Automatic first showings leave the mini report text unchanged.
  if (interactive && m_mini != nullptr) m_mini->SetText(m_lastChosen.text);
}

void CAutoscanDesk::ShowResults() {
  m_results->Refresh();
  m_results->show();
  m_results->raise();
}

void CAutoscanDesk::Next() {
  const int entry = m_scan.Next();
  // A negative entry means the scan did not move, so nothing is shown.
  if (entry >= 0) ShowScanSymbol(entry, true);
}

void CAutoscanDesk::Previous() {
  const int entry = m_scan.Previous();
  if (entry >= 0) ShowScanSymbol(entry, true);
}

void CAutoscanDesk::ShowMiniReportCommand() {
  // Auto Select is checked before the presence of scan sets, so each gets its own message.
  if (!m_autoSelect) return Tell(kMiniReportNeedsAutoSelectText);
  if (m_scan.SetCount() == 0) return Tell(kMiniReportNeedsRunText);
  EnsureMiniReport();
}

void CAutoscanDesk::StartPortfolioTest() {
  const PortfolioStartCheck check =
      CheckPortfolioStart(m_autoSelect, m_scan.SetCount(), m_scan.Loaded(), m_scan.Total());
  // Only the still-loading case uses the plain message box; other failures use the standard
  // dialog.
  if (check == PortfolioStartCheck::kStillLoading) {
    return ShowPlainMessageBox(PortfolioStartMessage(check), m_parent);
  }
  if (check != PortfolioStartCheck::kOk) return Tell(PortfolioStartMessage(check));
  EnsureMiniReport();
  // Each evaluation stores its choice in m_lastChosen before returning its values, so EntryShown
  // can draw the same choice.
  m_portfolio->Start(m_scan.SetCount(), m_scan.Current(), [this](int entry) {
    // The chart follows each symbol with its chosen parameters (EntryShown).
    m_lastChosen = m_scan.AutoSelect(entry);
    return PortfolioValuesOfChoice(m_lastChosen);
  });
}
