/*
 * Shows a trade signal's report in a scrolling window. CReportSurface paints the recorded
 * CReportPicture, shifted by the scroll position, and hands clicks and right-clicks to CReportWnd.
 * CReportWnd owns the picture, the figure and the last report result, whose row rectangles serve
 * both hit-testing and drawing the selection frame. Refresh reruns the report on view changes, on
 * request, and whenever a timer sees the reported bars change. CReportWindowLink keeps at most one
 * window, replacing it for another signal or once it is closing, and deletes it directly when
 * closed.
 */
#include "tradesignal/ui/report/reportwnd.h"

#include <QAction>
#include <QCloseEvent>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "base/fileio.h"
#include "base/strprintf.h"
#include "data/barset.h"
#include "gui/msgdlg.h"
#include "gui/printsetup.h"
#include "tradesignal/signalreport.h"
#include "tradesignal/ui/report/reportprint.h"
#include "tradesignal/ui/report/reportskipdlg.h"

namespace {

// Pairs a command with its menu text; the command also indexes m_actions.
struct CMenuItem {
  ReportCommand command;
  const char* text;
};

constexpr CMenuItem kSaveItems[] = {
    {ReportCommand::kSaveEquityLine, "Equity Line"},
    {ReportCommand::kSaveTradeByTrade, "Trade by Trade Result"},
    {ReportCommand::kSaveAllTradeSummary, "All Trade Summary"},
    {ReportCommand::kSaveNtz, "NTZ"},
};
constexpr CMenuItem kViewItems[] = {
    {ReportCommand::kViewAll, "All Trades"},
    {ReportCommand::kViewLong, "Long Trades Only"},
    {ReportCommand::kViewShort, "Short Trades Only"},
};
constexpr CMenuItem kWindowItems[] = {
    {ReportCommand::kCascade, "Cascade"},
    {ReportCommand::kTileHorizontal, "Horizontal Tile"},
    {ReportCommand::kTileVertical, "Vertical Tile"},
};
constexpr CMenuItem kHelpItems[] = {
    {ReportCommand::kHelpTopics, "&Help Topics"},
    {ReportCommand::kAbout, "&About Veltrix..."},
};

// The page a window starts with: 10 by 50 inches of the screen.
QSize InitialPage() {
  // Falls back to 96 dpi without a screen, giving a 960 by 4800 page.
  const QScreen* screen = QGuiApplication::primaryScreen();
  const int dpiX = screen ? static_cast<int>(screen->logicalDotsPerInchX()) : 96;
  const int dpiY = screen ? static_cast<int>(screen->logicalDotsPerInchY()) : 96;
  return QSize(dpiX * 10, dpiY * 50);
}

// The MDI window that holds `window`, directly or inside a frame of the program's.
QMdiSubWindow* SubWindowOf(QWidget* window) {
  // Starts at the parent and returns the nearest QMdiSubWindow ancestor, or null outside an MDI
  // area.
  for (QWidget* w = window->parentWidget(); w != nullptr; w = w->parentWidget()) {
    if (auto* sub = qobject_cast<QMdiSubWindow*>(w)) return sub;
  }
  return nullptr;
}

void ShowBox(QWidget* parent, QMessageBox::Icon icon, const std::string& text) {
  // Plain text, so paths and messages show as written rather than as markup.
  QMessageBox box(icon, kMessageCaption, QString::fromStdString(text), QMessageBox::Ok, parent);
  box.setTextFormat(Qt::PlainText);
  RunModalDialog(&box);
}

}  // namespace

// --- the surface ---

CReportSurface::CReportSurface(CReportWnd* window) : QAbstractScrollArea(window), m_window(window) {
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  viewport()->setCursor(Qt::ArrowCursor);
  // No background fill: paintEvent whitens the dirty area itself before drawing.
  viewport()->setAutoFillBackground(false);
  horizontalScrollBar()->setSingleStep(kReportLineStep);
  verticalScrollBar()->setSingleStep(kReportLineStep);
}

QPoint CReportSurface::ScrollPosition() const {
  return QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

void CReportSurface::ScrollTo(int x, int y) {
  horizontalScrollBar()->setValue(x);
  verticalScrollBar()->setValue(y);
}

void CReportSurface::paintEvent(QPaintEvent* event) {
  QPainter painter(viewport());
  // `dirty` is in viewport coordinates; shifting the painter by -origin and the area by +origin
  // puts both in picture coordinates. Example: scrolled to (0, 500), dirty (0, 0, 800, 100) paints
  // picture area (0, 500, 800, 100).
  const QRect dirty = event->rect();
  painter.fillRect(dirty, Qt::white);
  const QPoint origin = ScrollPosition();
  painter.translate(-origin);
  m_window->PaintReport(painter, dirty.translated(origin));
}

void CReportSurface::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  UpdateRanges();
}

void CReportSurface::UpdateRanges() {
  // The scroll range is the page less the client; a page that fits has none.
  const QSize page = m_window->PageSize();
  const QSize client = viewport()->size();
  // Example: page 960 by 4800 in an 800 by 600 client gives ranges 0–160 and 0–4200.
  horizontalScrollBar()->setRange(0, std::max(0, page.width() - client.width()));
  verticalScrollBar()->setRange(0, std::max(0, page.height() - client.height()));
  horizontalScrollBar()->setPageStep(client.width());
  verticalScrollBar()->setPageStep(client.height());
}

void CReportSurface::wheelEvent(QWheelEvent* event) {
  // A fixed step per wheel message, whatever its size.
  const int delta = event->angleDelta().y();
  if (delta != 0) {
    QScrollBar* bar = verticalScrollBar();
    bar->setValue(bar->value() + (delta > 0 ? -kReportWheelStep : kReportWheelStep));
  }
  // Accepted, so the event does not travel on to parent widgets.
  event->accept();
}

void CReportSurface::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mousePressEvent(event);
  // Viewport position plus scroll offset gives the picture coordinates TradeAt expects; a click
  // off any row selects nothing.
  const int trade = m_window->TradeAt(event->position().toPoint() + ScrollPosition());
  if (trade >= 0) m_window->SelectTrade(trade);
}

void CReportSurface::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::RightButton) return QAbstractScrollArea::mouseReleaseEvent(event);
  // A right-button release pops the File menu up at the cursor.
  m_window->FileMenu()->popup(viewport()->mapToGlobal(event->position().toPoint()));
}

// --- the window ---

CReportWnd::CReportWnd(CTradeSignalIndicator* signal, IReportWindowHost* host, QWidget* parent)
    : QWidget(parent), m_signal(signal), m_host(host), m_page(InitialPage()) {
  // Closing deletes the window; the link learns of it through Closing().
  setAttribute(Qt::WA_DeleteOnClose);
  const CBarSet* set = signal->GetBarSet();
  setWindowTitle(QString::fromStdString(set->GetSymbol() + " " + set->GetIntervalName()));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  BuildMenu();
  layout->setMenuBar(m_menuBar);
  m_surface = new CReportSurface(this);
  layout->addWidget(m_surface);
  resize(820, 600);
  auto* follow = new QTimer(this);
  connect(follow, &QTimer::timeout, this, &CReportWnd::FollowBars);
  // The timer polls the bars every kReportFollowMs and redraws only when their stamp differs from
  // the one the drawing was made from.
  follow->start(kReportFollowMs);
}

// The bar count plus the last bar's time and close detect both added bars and a changed last bar;
// an empty set keeps their defaults.
CReportWnd::CBarsStamp CReportWnd::Stamp() const {
  // A Filter Chart reports on its source's bars.
  const CTradeSignalIndicator* source = m_signal->FilterSource();
  const CBarSet* set = (source ? source : m_signal)->GetBarSet();
  CBarsStamp stamp;
  stamp.count = set->GetCount();
  if (stamp.count > 0) {
    stamp.time = set->GetBar(stamp.count - 1).time;
    stamp.close = set->GetBar(stamp.count - 1).close;
  }
  return stamp;
}

void CReportWnd::FollowBars() {
  // A closing or hidden window does not redraw.
  if (!m_closing && isVisible() && !(Stamp() == m_drawnFrom)) Refresh();
}

CReportWnd::~CReportWnd() = default;

void CReportWnd::BuildMenu() {
  m_menuBar = new QMenuBar(this);
  m_menuBar->setNativeMenuBar(false);
  // Sized so every command up to kAbout indexes it; commands with no menu item stay null.
  m_actions.assign(static_cast<size_t>(ReportCommand::kAbout) + 1, nullptr);
  auto add = [this](QMenu* menu, const CMenuItem& item) {
    QAction* action = menu->addAction(item.text);
    m_actions[static_cast<size_t>(item.command)] = action;
    const ReportCommand command = item.command;
    // The command is captured by value, since `item` may be a temporary.
    connect(action, &QAction::triggered, this, [this, command] { Run(command); });
    return action;
  };
  m_fileMenu = m_menuBar->addMenu("File");
  QMenu* saveAs = m_fileMenu->addMenu("Save As");
  for (const CMenuItem& item : kSaveItems) add(saveAs, item);
  add(m_fileMenu, {ReportCommand::kPrint, "Print..."});
  QMenu* view = m_menuBar->addMenu("View");
  // View items are checkable; UpdateViewChecks sets their checks from the signal.
  for (const CMenuItem& item : kViewItems) add(view, item)->setCheckable(true);
  QMenu* window = m_menuBar->addMenu("&Window");
  for (const CMenuItem& item : kWindowItems) add(window, item);
  QMenu* help = m_menuBar->addMenu("&Help");
  for (const CMenuItem& item : kHelpItems) add(help, item);
  UpdateViewChecks();
}

QAction* CReportWnd::Action(ReportCommand command) const {
  return m_actions[static_cast<size_t>(command)];
}

void CReportWnd::UpdateViewChecks() {
  const CReportView& view = m_signal->m_view;
  Action(ReportCommand::kViewAll)->setChecked(view.m_viewAll != 0);
  Action(ReportCommand::kViewLong)->setChecked(view.m_viewLong != 0);
  Action(ReportCommand::kViewShort)->setChecked(view.m_viewShort != 0);
  // A Filter Chart reports its long side only.
  const bool choosable = !m_signal->IsFilterChart();
  for (ReportCommand c :
       {ReportCommand::kViewAll, ReportCommand::kViewLong, ReportCommand::kViewShort}) {
    Action(c)->setEnabled(choosable);
  }
}

void CReportWnd::Run(ReportCommand command) {
  switch (command) {
    case ReportCommand::kSaveEquityLine:
      return SaveAs(kExportEquityLine);
    case ReportCommand::kSaveTradeByTrade:
      return SaveAs(kExportTradeByTrade);
    case ReportCommand::kSaveAllTradeSummary:
      return SaveAs(kExportAllTradeSummary);
    case ReportCommand::kSaveNtz:
      return SaveAs(kExportNtz);
    case ReportCommand::kPrint:
      return Print();
    case ReportCommand::kViewAll:
    case ReportCommand::kViewLong:
    case ReportCommand::kViewShort:
      return SetView(command);
    default:
      // Window and help commands go to the host; without a host they do nothing.
      if (m_host) m_host->RunWindowCommand(command);
      return;
  }
}

void CReportWnd::SetView(ReportCommand command) {
  if (m_signal->IsFilterChart()) return;
  CReportView& view = m_signal->m_view;
  // Exactly one of the three flags is set, from the command chosen.
  view.m_viewAll = command == ReportCommand::kViewAll;
  view.m_viewLong = command == ReportCommand::kViewLong;
  view.m_viewShort = command == ReportCommand::kViewShort;
  UpdateViewChecks();
  Refresh();
}

void CReportWnd::Refresh() {
  // Read before the run; a selection bar set beforehand and cleared by the run means the chart
  // asked for a trade, which is then highlighted and scrolled to below.
  const bool chartSelects = m_signal->m_selectBar >= 0;
  // Stamped before drawing, so bars arriving during the run trigger another refresh.
  m_drawnFrom = Stamp();
  m_result = DrawTradeSignalReport(*m_signal, &m_picture, &m_figure);
  // An empty report keeps the size of the last drawing.
  if (!m_result.m_empty || m_page.isEmpty()) m_page = QSize(m_result.m_width, m_result.m_height);
  // A first drawing that is empty falls back to the initial page.
  if (m_page.isEmpty()) m_page = InitialPage();
  m_selected = m_signal->m_selectedTrade;
  const int trades = static_cast<int>(m_signal->Trades().size());
  // A selection beyond the current trade count is dropped.
  if (m_selected >= trades) m_selected = -1;
  // Ranges follow the new page size.
  m_surface->UpdateRanges();
  if (chartSelects && m_signal->m_selectBar < 0 && m_selected >= 0) {
    if (m_host) m_host->HighlightTradeBar(m_signal->Trades()[m_selected].m_entryBar);
    ShowScrolledToSelection();
  }
  m_surface->viewport()->update();
}

void CReportWnd::ShowScrolledToSelection() {
  // Negative means the report has no selected row.
  const int rowY = m_result.m_selectedRowY;
  if (rowY < 0) return;
  const QPoint at = m_surface->ScrollPosition();
  const int client = m_surface->viewport()->height();
  // A row above the view, or more than a client height below its top, comes to the top.
  if (rowY < at.y() || rowY > at.y() + client) m_surface->ScrollTo(at.x(), rowY);
}

QRect CReportWnd::RowRect(int trade) const {
  const std::vector<CReportRowRect>& rows = m_result.m_rows;
  // Needs m_rows sorted by trade; a missing trade, including -1, gives a null QRect.
  auto it = std::lower_bound(rows.begin(), rows.end(), trade,
                             [](const CReportRowRect& r, int t) { return r.m_trade < t; });
  if (it == rows.end() || it->m_trade != trade) return QRect();
  const CReportRect& r = it->m_rect;
  return QRect(r.m_left, r.m_top, r.m_right - r.m_left, r.m_bottom - r.m_top);
}

int CReportWnd::TradeAt(QPoint point) const {
  const std::vector<CReportRowRect>& rows = m_result.m_rows;
  auto it = std::upper_bound(rows.begin(), rows.end(), point.y(),
                             [](int y, const CReportRowRect& r) { return y < r.m_rect.m_top; });
  if (it == rows.begin()) return -1;
  --it;
  return it->m_rect.Contains(point.x(), point.y()) ? it->m_trade : -1;
}

void CReportWnd::SelectTrade(int trade) {
  const std::vector<CTradeRecord>& trades = m_signal->Trades();
  if (trade < 0 || trade >= static_cast<int>(trades.size())) return;
  // Taken before the change, so only the old and new rows repaint, each enlarged by 2 pixels to
  // cover the frame's pen.
  const QRect before = RowRect(m_selected);
  m_selected = trade;
  // Kept on the signal so the next Refresh restores it.
  m_signal->m_selectedTrade = trade;
  const QPoint origin = m_surface->ScrollPosition();
  m_surface->viewport()->update(before.translated(-origin).adjusted(-2, -2, 2, 2));
  m_surface->viewport()->update(RowRect(trade).translated(-origin).adjusted(-2, -2, 2, 2));
  if (m_host) m_host->HighlightTradeBar(trades[trade].m_entryBar);
}

void CReportWnd::PaintReport(QPainter& painter, const QRect& area) const {
  const CEquityFigure& figure = m_figure;
  m_picture.Paint(painter, area,
                  [&figure](QPainter& p, const QRect& rect) { DrawEquityFigure(p, rect, figure); });
  const QRect row = RowRect(m_selected);
  // A null rect means no row is selected, so no frame is drawn.
  if (!row.isNull()) {
    painter.setPen(Qt::black);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(row);
  }
}

bool CReportWnd::SaveExport(int exportType, int step, const std::string& path) {
  std::string text;
  CReportRequest request;
  // An export run draws nothing; it only writes its text into `text`, and the report's result is
  // not used.
  request.m_withTables = false;
  request.m_withTrades = false;
  request.m_exportType = exportType;
  request.m_exportStep = step;
  request.m_exportSink = &text;
  RunTradeSignalReport(*m_signal, request);
  // Written atomically; failure shows an error box, success names the path.
  if (!WriteFileAtomically(path, text)) {
    ShowBox(this, QMessageBox::Critical, kReportOpenFailedText);
    return false;
  }
  ShowBox(this, QMessageBox::Information, StrPrintf(kReportWriteOkFormat, path.c_str()));
  return true;
}

void CReportWnd::SaveAs(int exportType) {
  int step = 0;
  // Only the equity line and NTZ exports ask for a skip count; Cancel there abandons the save.
  if (exportType == kExportEquityLine || exportType == kExportNtz) {
    const std::optional<int> skip = CReportSkipDlg::Ask(this);
    if (!skip) return;
    step = *skip;
  }
  QFileDialog dialog(this, "Save As", QString(), kReportSaveFilter);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  if (RunModalDialog(&dialog) != QDialog::Accepted) return;
  const QStringList files = dialog.selectedFiles();
  if (files.isEmpty()) return;
  SaveExport(exportType, step, files.front().toStdString());
}

void CReportWnd::Print() {
  QPrinter printer(QPrinter::HighResolution);
  printer.setDocName(kReportDocumentName);
  printer.setPageMargins(ReportPageMargins(), QPageLayout::Millimeter);
  const bool hasPrinter = PreparePrinter(printer, kReportDocumentName);
  QPrintDialog dialog(&printer, this);
  OfferPrintToFile(dialog, hasPrinter);
  if (RunModalDialog(&dialog) != QDialog::Accepted) return;
  const CReportPrintResult printed = PrintTradeSignalReport(
      *m_signal, printer,
      [&printer](const std::string& name) { printer.setDocName(QString::fromStdString(name)); });
  // Only a printer that failed to start is reported; a report with no trades prints nothing,
  // silently.
  if (printed.status == ReportPrintStatus::kPrinterFailed) {
    ShowBox(this, QMessageBox::Critical, kReportPrinterFailedText);
  }
}

void CReportWnd::closeEvent(QCloseEvent* event) {
  // Set before the base handler, so the link treats the window as gone and the follow timer stops
  // refreshing from here on.
  m_closing = true;
  QWidget::closeEvent(event);
}

// --- the link ---

CReportWindowLink::~CReportWindowLink() {
  // Destroying the link deletes its window.
  Close();
}

void CReportWindowLink::Open(CTradeSignalIndicator& signal) {
  // A closing window, or one showing another signal, is discarded before a new one is made.
  if (m_window && (m_window->Closing() || m_signal != &signal)) Close();
  m_signal = &signal;
  if (!m_window) {
    // Made without a parent: the host places it, or it shows as a top-level window.
    m_window = new CReportWnd(&signal, m_host);
    if (m_host) {
      m_host->PlaceReportWindow(m_window);
    } else {
      m_window->show();
    }
  }
  // Each Open redraws, even when the window was already showing this signal.
  m_window->Refresh();
  if (m_host) m_host->ActivateReportWindow(m_window);
}

void CReportWindowLink::Close() {
  if (!m_window) return;
  CReportWnd* window = m_window;
  // Cleared first, so IsOpen and Repaint see no window while it is being deleted.
  m_window = nullptr;
  // The window goes now: the signal it reads may be on its way out.
  QMdiSubWindow* sub = SubWindowOf(window);
  delete window;
  // The now empty MDI frame is closed as well.
  if (sub) sub->close();
}

bool CReportWindowLink::IsOpen() const {
  return m_window && !m_window->Closing();
}

void CReportWindowLink::Repaint() {
  if (IsOpen()) m_window->Refresh();
}
