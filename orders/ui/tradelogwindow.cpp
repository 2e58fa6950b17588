/*
 * Shows the trade log as a list in a modeless dialog, with a pale summary panel that opens over
 * the window when a row is clicked. The constructor builds the File menu and the list, restores
 * column widths from the profile and fills the rows through Refresh. A click passes the list row
 * index to ActivateRow, which uses that same index into m_log->Rows(). That index is valid only
 * because Refresh builds the list rows in the log's row order. ClearAll and closing the window act
 * on the log, the panel and the profile, and the window is hidden rather than destroyed.
 */
#include "orders/ui/tradelogwindow.h"

#include <QCloseEvent>
#include <QCursor>
#include <QFileDialog>
#include <QFormLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenuBar>
#include <QSettings>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "base/prompts.h"

namespace tlw = tradelogwindowtext;

// --- CTradeSummaryPanel ---

CTradeSummaryPanel::CTradeSummaryPanel(QWidget* parent) : QFrame(parent) {
  setObjectName("TradeSummaryPanel");
  setFrameShape(QFrame::Box);
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, QColor(255, 255, 240));
  setPalette(palette);
  auto* form = new QFormLayout(this);
  // Row i pairs kLabels[i] with m_fields[i], and Fill writes its values in the same order, so the
  // two orders must change together.
  for (int i = 0; i < kFields; ++i) {
    m_fields[i] = new QLineEdit(this);
    m_fields[i]->setReadOnly(true);
    form->addRow(kLabels[i], m_fields[i]);
  }
  adjustSize();
}

void CTradeSummaryPanel::Fill(const CTradeSummary& s) {
  // Points at the summary's strings in label order, so symbol lands under "Symbol" and closeProfit
  // under "Close Profit:".
  const std::array<const std::string*, kFields> values = {
      &s.symbol,    &s.totalTrades,  &s.timesOfBuy, &s.timesOfSell,
      &s.openEntry, &s.openPosition, &s.openSize,   &s.closeProfit};
  for (int i = 0; i < kFields; ++i) m_fields[i]->setText(QString::fromStdString(*values[i]));
}

// There is no range check, so i must be from 0 to kFields - 1.
QString CTradeSummaryPanel::Field(int i) const {
  return m_fields[i]->text();
}

// --- CTradeLogWindow ---

CTradeLogWindow::CTradeLogWindow(CTradeLog* log, QSettings* profile, IUserPrompts& prompts,
                                 QWidget* parent)
    : QDialog(parent), m_log(log), m_profile(profile), m_prompts(prompts) {
  setObjectName("TradeLogWindow");
  setWindowTitle(tlw::kTitle);
  // Modeless, so the rest of the program stays usable while the log is open.
  setModal(false);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(tlw::kListMargin, tlw::kListMargin, tlw::kListMargin,
                             tlw::kListMargin);
  auto* menu = new QMenuBar(this);
  QMenu* file = menu->addMenu("&File");
  connect(file->addAction(tlw::kSaveAs), &QAction::triggered, this,
          &CTradeLogWindow::SaveAsCommand);
  connect(file->addAction(tlw::kClearAll), &QAction::triggered, this, &CTradeLogWindow::ClearAll);
  layout->setMenuBar(menu);

  m_list = new QTreeWidget(this);
  m_list->setObjectName("TradeLogList");
  m_list->setRootIsDecorated(false);
  m_list->setUniformRowHeights(true);
  m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
  // QTreeWidget emits itemEntered only while mouse tracking is on, and the hover handler below
  // depends on it.
  m_list->setMouseTracking(true);
  QStringList headings;
  for (const char* heading : tradelogtext::kHeadings) headings << heading;
  m_list->setHeaderLabels(headings);
  for (int c = 0; c < kTradeLogColumns; ++c) {
    // Each width is read from the key "<section>/<column>", for example "TradeLog/3". The default
    // width is used when there is no profile or the key is absent.
    const int width = m_profile != nullptr
                          ? m_profile
                                ->value(QString("%1/%2").arg(tlw::kProfileSection).arg(c),
                                        tlw::kDefaultColumnWidth)
                                .toInt()
                          : tlw::kDefaultColumnWidth;
    m_list->setColumnWidth(c, width);
  }
  layout->addWidget(m_list);
  // One click activates a row; moving over another row hides the panel it showed.
  connect(m_list, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item, int) {
    // The cursor is mapped into window coordinates because the panel is a child of this window and
    // is placed in those coordinates.
    ActivateRow(m_list->indexOfTopLevelItem(item), mapFromGlobal(QCursor::pos()));
  });
  connect(m_list, &QTreeWidget::itemEntered, this, [this](QTreeWidgetItem* item, int) {
    // The panel is hidden only when hovering a row other than the current one, so moving over the
    // clicked row keeps it open.
    if (m_list->currentItem() != item) m_summary->hide();
  });

  m_summary = new CTradeSummaryPanel(this);
  m_summary->hide();
  // Sized so every column fits at its default width, plus both margins and 20 pixels: n columns
  // give n × 100 + 48 pixels.
  resize(kTradeLogColumns * tlw::kDefaultColumnWidth + 2 * tlw::kListMargin + 20, 360);
  Refresh();
}

void CTradeLogWindow::Refresh() {
  // clear deletes the old items, and the list is rebuilt so that list row i is log row i, which
  // ActivateRow relies on.
  m_list->clear();
  QList<QTreeWidgetItem*> items;
  for (const CTradeLogRow& row : m_log->Rows()) {
    QStringList cells;
    for (const std::string& cell : row.cells) cells << QString::fromStdString(cell);
    items << new QTreeWidgetItem(cells);
  }
  m_list->addTopLevelItems(items);
}

int CTradeLogWindow::RowCount() const {
  return m_list->topLevelItemCount();
}

std::string CTradeLogWindow::Cell(int row, int column) const {
  const QTreeWidgetItem* item = m_list->topLevelItem(row);
  // A row out of range gives an empty string instead of failing.
  return item != nullptr ? item->text(column).toStdString() : std::string();
}

void CTradeLogWindow::ActivateRow(int row, QPoint where) {
  const std::vector<CTradeLogRow>& rows = m_log->Rows();
  // Ignores indexes the log does not hold, such as -1 from indexOfTopLevelItem or a row that
  // disappeared from the log after the last Refresh.
  if (row < 0 || row >= static_cast<int>(rows.size())) return;
  m_summary->Fill(ComputeSummary(rows, rows[row].cells[kColSymbol], static_cast<size_t>(row)));
  // The panel is resized to its new text first, so the clamp below uses its real size.
  m_summary->adjustSize();
  // At the mouse, kept inside the window so that all of it can be read.
  const QPoint corner(std::max(0, std::min(where.x(), width() - m_summary->width())),
                      std::max(0, std::min(where.y(), height() - m_summary->height())));
  m_summary->move(corner);
  m_summary->show();
  m_summary->raise();
}

bool CTradeLogWindow::SaveTo(const std::string& path) {
  return m_log->SaveAs(path);
}

void CTradeLogWindow::SaveAsCommand() {
  const QString path = QFileDialog::getSaveFileName(this, tlw::kSaveAs);
  // An empty path means the dialog was cancelled. The result of SaveTo is not reported here.
  if (!path.isEmpty()) SaveTo(path.toStdString());
}

void CTradeLogWindow::ClearAll() {
  // Ask returns the index of the chosen answer, and only 0 ("Yes") clears.
  if (m_prompts.Ask(tlw::kClearQuestion, {"Yes", "No"}) != 0) return;
  m_log->ClearRows();
  // The panel summarised rows that are now gone, so it is hidden before the list is rebuilt.
  m_summary->hide();
  Refresh();
}

void CTradeLogWindow::SaveColumnWidths() {
  if (m_profile == nullptr) return;
  for (int c = 0; c < kTradeLogColumns; ++c) {
    m_profile->setValue(QString("%1/%2").arg(tlw::kProfileSection).arg(c), m_list->columnWidth(c));
  }
}

void CTradeLogWindow::closeEvent(QCloseEvent* event) {
  SaveColumnWidths();
  // Ignoring the event keeps the dialog alive so it can be shown again. Hiding it gives the user
  // the look of a close.
  event->ignore();
  hide();
}

void CTradeLogWindow::hideEvent(QHideEvent* event) {
  // Without this, a panel from an earlier click would reappear when the window is shown again.
  m_summary->hide();
  QDialog::hideEvent(event);
}
