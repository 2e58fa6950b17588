/*
 * A chart window: a QWidget holding the split of panes, a hidden horizontal scroll bar, the bar
 * set and the CChartOrders that ties its trade signal to the main window's order poster.
 * RequestData drops the old set and indicators and builds a set request from the first view's
 * chart request. It then loads a bar text file at once or starts a live set, and remakes the
 * indicators. Bar set notices go to the split and, for a complete history, to Filter Charts of the
 * workspace. Those Filter Charts find their source by chart id, retrying on a timer, and close
 * when it closes.
 */
#include "chart/childframe.h"

#include <QCloseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "base/log.h"
#include "base/marketclock.h"
#include "chart/chartorders.h"
#include "chart/split.h"
#include "chart/ui/editbardlg.h"
#include "chart/veltrixdoc.h"
#include "data/barset.h"
#include "data/bartextfile.h"
#include "gui/msgdlg.h"
#include "indicators/indicator.h"
#include "indicators/kinds.h"
#include "tradesignal/tradesignal.h"

namespace {

// Each frame takes the next id at construction. Ids start at 1 and are not reused during the run.
int32_t g_nextChartId = 1;

// The market's time: a chart's dates follow a replayed day.
int64_t Now() {
  return MarketNow();
}

}  // namespace

FrameIconKind IconKindOf(const CIndicatorSettings& ts) {
  // The icon is still unless the trade signal is inserted, listed and executing orders. Money
  // management then picks the colour.
  if (ts.m_inserted == 0 || ts.m_listed == 0 || ts.m_orderExec.m_enabled == 0) {
    return FrameIconKind::kStill;
  }
  return ts.m_format.mm.m_mmEnabled != 0 ? FrameIconKind::kOrderExecutionMoneyManagement
                                         : FrameIconKind::kOrderExecution;
}

namespace {

// Picture `picture` of an icon set: a small chart on a plate, with a turning arrow while
// orders go out (green, or gold with money management).
QIcon FrameIcon(FrameIconKind kind, int picture) {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::white);
  QPainter painter(&pixmap);
  painter.setPen(QColor(0, 128, 0));
  painter.drawLine(2, 13, 6, 8);
  painter.drawLine(6, 8, 9, 10);
  painter.drawLine(9, 10, 13, 3);
  if (kind != FrameIconKind::kStill) {
    painter.setBrush(kind == FrameIconKind::kOrderExecution ? QColor(0, 200, 0)
                                                            : QColor(230, 180, 0));
    painter.setPen(Qt::NoPen);
    static constexpr QPoint kCorners[4] = {{1, 1}, {10, 1}, {10, 10}, {1, 10}};
    // picture % 4 picks one of four corners in clockwise order, so successive timer ticks move the
    // dot around the plate.
    painter.drawEllipse(QRect(kCorners[picture % 4], QSize(5, 5)));
  }
  return QIcon(pixmap);
}

}  // namespace

// --- CFilterLink ---

CFilterLink::CFilterLink(CChildFrame* source, CChildFrame* filter)
    : m_source(source), m_sourceSymbol(source->Request().m_symbol), m_filter(filter) {}

float CFilterLink::Convert(float price) const {
  const CBarSet* own = m_filter->BarSet();
  const int n = own != nullptr ? own->GetCount() : 0;
  // With fewer than two own bars the answer is 0.
  if (n < 2) return 0;
  const CBarSet* sourceSet = m_source ? m_source->BarSet() : nullptr;
  const auto* signal = dynamic_cast<const CTradeSignalIndicator*>(
      m_source ? m_source->Split()->m_indicatorSettings[kTradeSignalKind].m_indicator : nullptr);
  // Without the source's trade signal or bars, the answer is the newest own close.
  if (signal == nullptr || sourceSet == nullptr) return own->GetBar(n - 1).close;
  const float base =
      n < sourceSet->GetCount() ? own->GetBar(n - 1).close : own->GetBar(n - 2).close;
  return base + signal->LastBarProfit();
}

// --- CChildFrame ---

CChildFrame::CChildFrame(const CChartContext& context, const CChartRecord& record, bool loaded,
                         QWidget* parent)
    : QWidget(parent),
      m_context(context),
      m_doc(std::make_unique<CVeltrixDoc>()),
      m_orders(std::make_unique<CChartOrders>(this)) {
  setObjectName("ChartFrame");
  // Closing does not delete the frame; whoever holds it frees it.
  setAttribute(Qt::WA_DeleteOnClose, false);
  m_chartId = g_nextChartId++;
  // The constructor works on a copy, so the caller's record is untouched.
  CChartRecord start = record;
  const int64_t now = Now();
  for (CChartRequest& request : start.m_views) {
    if (loaded) PrepareLoadedRequest(&request, now);
    // Stored scroll offsets are cleared; MakeRecord writes the live offsets back on saving.
    request.m_scrollPosition = 0;
  }
  // A Filter Chart's stored chart id names its source. A loaded ordinary chart keeps its saved id
  // in m_storedId, so Filter Charts saved against that id can still find it after it takes a fresh
  // id.
  if (start.m_views[0].m_filterChart != 0) {
    m_sourceId = start.m_views[0].m_chartId;
  } else if (loaded) {
    m_storedId = start.m_views[0].m_chartId;
  }
  // From here on, every view carries this frame's new id.
  for (CChartRequest& request : start.m_views) request.m_chartId = m_chartId;

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  m_split = new CSplit(this, m_doc.get(), start, this);
  m_split->SetColours(*m_context.format);
  layout->addWidget(m_split, 1);
  m_scrollBar = new QScrollBar(Qt::Horizontal, this);
  m_scrollBar->hide();
  layout->addWidget(m_scrollBar);
  // A thumb move marks the workspace modified and scrolls every pane to the thumb position.
  connect(m_scrollBar, &QScrollBar::valueChanged, this, [this](int position) {
    emit Modified();
    ScrollAll(ScrollCode::Thumb, position);
  });
  if (loaded) m_split->ApplyPaneHeights(start.m_paneHeights);

  for (int pane = 0; pane < kChartPanes; ++pane) {
    CVeltrixView* view = m_split->View(pane);
    view->OnInitialUpdate(*m_context.format);
    connect(view, &CVeltrixView::MenuCommand, this,
            [this, view](ChartMenuCommand command) { OnViewMenuCommand(view, command); });
    connect(view, &CVeltrixView::SymbolTyped, this, &CChildFrame::SymbolTyped);
    connect(view, &CVeltrixView::EditBarRequested, this, [this](int index) { EditBar(index); });
  }
  UpdateTitle();
  setWindowIcon(FrameIcon(m_iconKind, 0));
  m_iconTimer = new QTimer(this);
  connect(m_iconTimer, &QTimer::timeout, this, &CChildFrame::OnIconTimer);
  m_iconTimer->start(kFrameIconTimerMs);
  // A Filter Chart whose source is not open yet keeps looking on a timer. Its data request still
  // goes out now.
  if (IsFilterChart() && !FindFilterSource()) StartFilterRetry();
  RequestData();
}

CChildFrame::~CChildFrame() {
  // Timers stop first. DropBarSet then unties the orders and clears the indicator pointers before
  // the bar set is freed.
  if (m_filterRetry != nullptr) m_filterRetry->stop();
  m_iconTimer->stop();
  DropBarSet();
}

CVeltrixView* CChildFrame::View(int pane) const {
  return m_split->View(pane);
}

const CChartRequest& CChildFrame::Request() const {
  return m_split->View(0)->Request();
}

CChartRecord CChildFrame::MakeRecord() const {
  CChartRecord record;
  record.m_indicatorSettings = m_split->m_indicatorSettings;
  // The record stores settings only, so the live indicator pointers are cleared in the copy.
  for (CIndicatorSettings& s : record.m_indicatorSettings) s.m_indicator = nullptr;
  record.m_lastVisiblePane = m_split->m_lastVisiblePane;
  record.m_paneHeights = m_split->PaneHeights();
  record.m_contractSize = m_split->m_contractSize;
  record.m_calcValue = m_split->m_calcValue;
  const CChildFrame* source = FilterSource();
  // A Filter Chart saves its source's current id, or the stored source id while no source has been
  // found. An ordinary chart saves its own id.
  const int32_t id =
      IsFilterChart() ? (source != nullptr ? source->ChartId() : m_sourceId) : m_chartId;
  for (int pane = 0; pane < kChartPanes; ++pane) {
    record.m_views[pane] = m_split->View(pane)->Request();
    record.m_views[pane].m_row = pane;
    record.m_views[pane].m_chartId = id;
    // The saved scroll position is each pane's current offset.
    record.m_views[pane].m_scrollPosition = m_split->View(pane)->Window().offset;
  }
  return record;
}

void CChildFrame::UpdateTitle() {
  CChartRecord record;
  record.m_indicatorSettings = m_split->m_indicatorSettings;
  record.m_views[0] = Request();
  const QString title = QString::fromStdString(ChartTitle(record));
  setWindowTitle(title);
  emit TitleChanged(title);
}

bool CChildFrame::HasTradeSignal() const {
  return m_split->m_indicatorSettings[kTradeSignalKind].m_indicator != nullptr;
}

void CChildFrame::OnIconTimer() {
  // Sync runs first, so the icon reflects a trade signal made outside the chart's own requests.
  m_orders->Sync();
  const FrameIconKind kind = IconKindOf(m_split->m_indicatorSettings[kTradeSignalKind]);
  if (kind != m_iconKind) {
    // A new set starts from its first picture.
    m_iconKind = kind;
    m_iconPicture = 0;
  } else if (kind != FrameIconKind::kStill) {
    // The picture cycles 0 to 3 while orders go out. A still icon stays at picture 0.
    m_iconPicture = (m_iconPicture + 1) % 4;
  }
  setWindowIcon(FrameIcon(m_iconKind, m_iconPicture));
}

// --- data ---

void CChildFrame::DropBarSet() {
  // Order matters: orders are untied from the signal, the settings drop their indicator pointers
  // and the split lets go of the set before the set is freed. Nothing pointing into it outlives
  // it.
  m_orders->Detach();
  for (CIndicatorSettings& s : m_split->m_indicatorSettings) s.m_indicator = nullptr;
  m_split->SetBarSet(nullptr);
  m_barSet.reset();
}

void CChildFrame::AttachIndicators() {
  // The trade signal's walk-forward simulation runs under the progress window, which the
  // indicator knows only once it is made: it is made with the simulation off, then started.
  CIndicatorSettings& ts = m_split->m_indicatorSettings[kTradeSignalKind];
  const int32_t hist = ts.m_format.hist.m_histEnabled;
  // The stored flag is off while indicators are made, so the trade signal is built without
  // simulating. The real value is restored afterwards.
  ts.m_format.hist.m_histEnabled = 0;
  for (int u = 0; u < static_cast<int>(m_split->m_indicatorSettings.size()); ++u) {
    CIndicatorSettings& s = m_split->m_indicatorSettings[u];
    if (s.m_inserted == 0) continue;
    // `u` is the indicator kind. A failure is only logged, and the other kinds are still made.
    if (MakeIndicatorFromSettings(s, u, m_barSet.get()) == nullptr) {
      LogPrintf("Chart %s: indicator kind %d could not be made", Request().m_symbol.c_str(), u);
    }
  }
  ts.m_format.hist.m_histEnabled = hist;
  auto* signal = dynamic_cast<CTradeSignalIndicator*>(ts.m_indicator);
  // Attach runs even for a null signal so that any earlier generator is released.
  m_orders->Attach(signal, m_context.orderPoster);
  if (signal == nullptr) return;
  signal->SetProgress(m_context.progress);
  // The signal's own copy gets the restored flag before it computes.
  signal->m_format.hist.m_histEnabled = hist;
  // A chart still waiting for its bars simulates as they arrive.
  if (hist == 0 || m_barSet->GetCount() == 0) return;
  // The first computation over all bars, with the simulation on.
  signal->UpdateFrom(0);
  // STOP switches the simulation off for the chart too, which then shows its ordinary signal.
  if (signal->m_format.hist.m_histEnabled == 0) {
    // When the run switched its own flag off, the stored settings follow, and the signal
    // recomputes from bar 0 without the simulation.
    ts.m_format.hist.m_histEnabled = 0;
    signal->UpdateFrom(0);
  }
}

void CChildFrame::RequestData() {
  // Each new request may report autoscan-ready once more.
  m_autoscanReadySent = false;
  // The views forget the old bars before the set they point into is dropped.
  for (int pane = 0; pane < kChartPanes; ++pane) View(pane)->OnBarSetNotify(BarSetNotice::Reset, 0);
  DropBarSet();
  const CChartRequest& request = Request();
  const CRequestRange range = RequestRange(request);
  CBarSetRequest setRequest;
  setRequest.interval = IntervalFromChartIndex(request.m_interval);
  setRequest.minutes = request.m_minutes;
  setRequest.ticksPerBar = request.m_ticks;
  setRequest.start = range.start;
  setRequest.end = range.end;
  setRequest.name = request.m_symbol;
  // Session times are minutes of the day: 9:30 gives 570.
  const int sessionOpen = request.m_openHour * 60 + request.m_openMinute;
  const int sessionClose = request.m_closeHour * 60 + request.m_closeMinute;
  if (ReadsBarTextFile()) {
    setRequest.symbol = request.m_filePath;
    // A bar text file loads at once, so the complete-history notices follow immediately.
    CBarFileLoad load = LoadBarTextFile(setRequest, sessionOpen, sessionClose);
    m_barSet = std::move(load.set);
    // A failed load leaves the chart with no set and no indicators.
    if (m_barSet == nullptr) return;
    m_barSet->SetOwnerFrame(this);
    m_split->SetBarSet(m_barSet.get());
    AttachIndicators();
    m_split->OnBarSetNotify(BarSetNotice::NewBars, 0);
    // Code 1 makes Filter Charts on this chart request their data again.
    NotifyWorkspace(1);
    return;
  }
  setRequest.symbol = request.m_symbol;
  m_barSet = std::make_unique<CBarSet>(setRequest);
  m_barSet->m_session_open = sessionOpen;
  m_barSet->m_session_close = sessionClose;
  m_barSet->SetOwnerFrame(this);
  m_split->SetBarSet(m_barSet.get());
  // Indicators are attached before Reset so that they compute over bars as they arrive.
  AttachIndicators();
  // Asks the data host for the symbol; a Filter Chart gets its prices from its source.
  m_barSet->Reset();
}

void CChildFrame::OnBarSetNotify(BarSetNotice notice, int index) {
  m_split->OnBarSetNotify(notice, index);
  // A complete history: Filter Charts on this chart refresh.
  if (notice == BarSetNotice::NewBars && index == 3) NotifyWorkspace(1);
  // The autoscan-ready signal goes out at most once per RequestData.
  if (notice == BarSetNotice::NewBars && index == 3 && Request().m_autoscan != 0 &&
      !m_autoscanReadySent) {
    m_autoscanReadySent = true;
    emit AutoscanChartReady();
  }
}

bool CChildFrame::ReadsBarTextFile() const {
  // A file-interval Filter Chart takes its bars from its source, not from a file.
  return Request().m_interval == static_cast<int32_t>(ChartInterval::File) &&
         Request().m_filterChart == 0;
}

bool CChildFrame::IsFilterChart() const {
  return Request().m_filterChart != 0;
}

std::string CChildFrame::FilterSourceSymbol() const {
  return m_link ? m_link->SourceSymbol() : std::string();
}

float CChildFrame::ConvertFilterPrice(float price) {
  // The price is 0 while no source link exists.
  return m_link ? m_link->Convert(price) : 0.0f;
}

// --- request changes ---

void CChildFrame::ApplyRequest(const CChartRequest& request) {
  for (int pane = 0; pane < kChartPanes; ++pane) {
    CChartRequest& own = View(pane)->Request();
    // Each pane takes the whole request, then gets its own row, this frame's id and offset 0.
    own = request;
    own.m_row = pane;
    own.m_chartId = m_chartId;
    own.m_scrollPosition = 0;
  }
  // The link is dropped because the new request may name another source.
  m_link.reset();
  if (IsFilterChart()) {
    // For a Filter Chart the request's chart id names its source.
    m_sourceId = request.m_chartId;
    if (!FindFilterSource()) StartFilterRetry();
  }
  for (int pane = 0; pane < kChartPanes; ++pane) View(pane)->RebuildSeries();
  UpdateTitle();
  RequestData();
  emit Modified();
}

ChangeSymbolOutcome CChildFrame::ChangeSymbol(const std::string& text, bool fileFlag) {
  // The change is made on a copy, so a refusal leaves every view's request untouched.
  CChartRequest request = Request();
  const ChangeSymbolOutcome outcome = ApplyChangeSymbol(&request, text, fileFlag, Now());
  switch (outcome) {
    case ChangeSymbolOutcome::kNothing:
      return outcome;
    case ChangeSymbolOutcome::kFilterInterval:
      CMessageDlg(kFilterIntervalText, this).Run();
      return outcome;
    case ChangeSymbolOutcome::kFileInterval:
      CMessageDlg(kFileIntervalText, this).Run();
      return outcome;
    case ChangeSymbolOutcome::kIntervalChanged:
    case ChangeSymbolOutcome::kSymbolChanged:
      break;
  }
  // Only kIntervalChanged and kSymbolChanged reach this point.
  TakeChangedSymbol(request);
  return outcome;
}

void CChildFrame::ImportBarFile(const std::string& path) {
  CChartRequest request = Request();
  ApplyImportFile(&request, path, Now());
  TakeChangedSymbol(request);
}

void CChildFrame::TakeChangedSymbol(const CChartRequest& request) {
  for (int pane = 0; pane < kChartPanes; ++pane) {
    CChartRequest& own = View(pane)->Request();
    // Each pane keeps its row; everything else comes from the edited copy of the first view's
    // request.
    const int32_t row = own.m_row;
    own = request;
    own.m_row = row;
  }
  m_link.reset();
  for (int pane = 0; pane < kChartPanes; ++pane) View(pane)->RebuildSeries();
  RequestData();
  const QString title = QString::fromStdString(ChangedSymbolTitle(Request()));
  setWindowTitle(title);
  emit TitleChanged(title);
  emit Modified();
}

void CChildFrame::ChangeInterval(ChangeIntervalKind kind) {
  for (int pane = 0; pane < kChartPanes; ++pane) {
    // Each pane's request is changed in place, so all panes share the new interval and dates.
    ApplyChangeInterval(&View(pane)->Request(), kind, Now());
  }
  for (int pane = 0; pane < kChartPanes; ++pane) View(pane)->RebuildSeries();
  RequestData();
  const QString title = QString::fromStdString(ChangedIntervalTitle(Request()));
  setWindowTitle(title);
  emit TitleChanged(title);
}

void CChildFrame::ApplyIndicatorSettings() {
  m_split->UpdateLastVisiblePane();
  // Without a set only the views are rebuilt; indicators are made at the next RequestData.
  if (m_barSet != nullptr) {
    // The bars stay; the indicators are made again from the records and compute over them.
    for (CIndicatorSettings& s : m_split->m_indicatorSettings) {
      // Each indicator is removed from the set by its id before its pointer is cleared, so the set
      // never keeps a stale one.
      if (s.m_indicator != nullptr) m_barSet->RemoveIndicator(s.m_indicator->GetId());
      s.m_indicator = nullptr;
    }
    AttachIndicators();
  }
  for (int pane = 0; pane < kChartPanes; ++pane) View(pane)->RebuildSeries();
  emit Modified();
  // Only a visible chart tells Filter Charts to reload.
  if (isVisible()) NotifyWorkspace(1);
}

int CChildFrame::RefreshPanes() {
  int refreshed = 0;
  // Panes up to the last visible one are refreshed. The loop stops at the first uninitialised
  // view, skips hidden or empty ones and returns how many were refreshed.
  for (int pane = 0; pane <= m_split->m_lastVisiblePane; ++pane) {
    CVeltrixView* view = View(pane);
    if (!view->Initialised()) break;
    if (!view->isVisible() || view->ItemCount() == 0) continue;
    view->update();
    // The bar info shows the newest bar.
    if (m_barSet != nullptr) view->ShowBarInfo(m_barSet->GetCount() - 1, false);
    ++refreshed;
  }
  return refreshed;
}

void CChildFrame::ApplyChartFormat(const CChartFormat& format) {
  m_split->SetColours(format);
  for (int pane = 0; pane < kChartPanes; ++pane) View(pane)->ApplyChartFormat(format);
}

void CChildFrame::OnViewMenuCommand(CVeltrixView* view, ChartMenuCommand command) {
  if (command == ChartMenuCommand::EditThisBar) {
    EditBar(view->PointedBar());
    return;
  }
  emit MenuCommand(command);
}

bool CChildFrame::EditBar(int index) {
  // Returns false with no set, with an index out of range or when the dialog is cancelled.
  if (m_barSet == nullptr || index < 0 || index >= m_barSet->GetCount()) return false;
  CEditBarDlg dlg(Request().m_symbol, m_barSet->GetBar(index), this);
  if (RunModalDialog(&dlg) != QDialog::Accepted) return false;
  // Only open, high, low and close are replaced. The indicators then recompute from that bar and
  // the panes are told.
  CBar& bar = m_barSet->GetMutableBar(index);
  bar.open = dlg.Result().open;
  bar.high = dlg.Result().high;
  bar.low = dlg.Result().low;
  bar.close = dlg.Result().close;
  m_barSet->UpdateIndicatorsFrom(index);
  m_split->OnBarSetNotify(BarSetNotice::BarsChanged, index);
  return true;
}

// --- scrolling ---

void CChildFrame::ScrollAll(ScrollCode code, int position) {
  for (int pane = 0; pane < kChartPanes; ++pane) View(pane)->ScrollBars(code, position);
}

void CChildFrame::IncreaseBarSpacing(bool ctrl) {
  for (int pane = 0; pane < kChartPanes; ++pane) View(pane)->IncreaseBarSpacing(ctrl);
}

void CChildFrame::DecreaseBarSpacing(bool ctrl) {
  for (int pane = 0; pane < kChartPanes; ++pane) View(pane)->DecreaseBarSpacing(ctrl);
}

void CChildFrame::ToggleStatusLine() {
  for (int pane = 0; pane < kChartPanes; ++pane) {
    View(pane)->ToggleStatusLine(*m_context.format);
  }
}

void CChildFrame::HighlightAll(int index) {
  // Only panes up to the last visible one highlight the bar.
  for (int pane = 0; pane <= m_split->m_lastVisiblePane; ++pane) View(pane)->HighlightBar(index);
}

// --- Filter Charts ---

bool CChildFrame::FindFilterSource() {
  if (!IsFilterChart() || !m_context.workspaceCharts) return false;
  for (CChildFrame* chart : m_context.workspaceCharts(this)) {
    // A source must be an ordinary chart other than this one.
    if (chart == this || chart->IsFilterChart()) continue;
    // A chart matches by its current id, or, for a nonzero source id, by the id it was saved with.
    if (chart->ChartId() == m_sourceId || (m_sourceId != 0 && chart->StoredId() == m_sourceId)) {
      m_link = std::make_unique<CFilterLink>(chart, this);
      return true;
    }
  }
  return false;
}

void CChildFrame::StartFilterRetry() {
  // The retry timer is made once and reused by later calls.
  if (m_filterRetry == nullptr) {
    m_filterRetry = new QTimer(this);
    m_filterRetry->setInterval(kFilterRetryMs);
    connect(m_filterRetry, &QTimer::timeout, this, [this] {
      if (!FindFilterSource()) return;
      m_filterRetry->stop();
      // Once a source is found, the chart requests its prices again from it.
      RequestData();
    });
  }
  m_filterRetry->start();
}

void CChildFrame::NotifyWorkspace(int code) {
  if (!m_context.workspaceCharts) return;
  for (CChildFrame* chart : m_context.workspaceCharts(this)) {
    // Code 0 closes the Filter Charts on this chart, and any other code makes them reload.
    if (chart != this) chart->OnSourceNotice(this, code);
  }
}

void CChildFrame::OnSourceNotice(CChildFrame* source, int code) {
  if (!IsFilterChart() || FilterSource() != source) return;
  if (code == 0) {
    // Queued, so the close runs after the source's closeEvent has returned, not inside it.
    QMetaObject::invokeMethod(this, &CChildFrame::CloseWithoutAsking, Qt::QueuedConnection);
  } else {
    RequestData();
  }
}

void CChildFrame::CloseWithoutAsking() {
  // This is set first so that closeEvent closes without asking the user.
  m_closeAsked = true;
  // In an MDI area the subwindow is closed, which closes this frame; otherwise the widget closes
  // itself.
  if (QWidget* window = parentWidget(); window != nullptr && window->inherits("QMdiSubWindow")) {
    window->close();
  } else {
    close();
  }
}

void CChildFrame::closeEvent(QCloseEvent* event) {
  // Ordinary charts ask for confirmation unless a close was already asked for. Filter Charts never
  // ask.
  if (!m_closeAsked && !IsFilterChart() && !COkCancelDlg(kConfirmCloseText, this).Confirm()) {
    event->ignore();
    return;
  }
  m_closeAsked = true;
  // Code 0 makes this chart's Filter Charts close too.
  NotifyWorkspace(0);
  event->accept();
}
