/*
 * Implements the shared table window: the constructor builds the menu bar and a read-only,
 * single-row table with centred titles. FillRows rewrites every cell from the rows a subclass
 * supplies. Deleting a line goes through the subclass's DeleteRow, then Refresh, then reselects a
 * row.
 */
#include "scan/ui/linelistwnd.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMenuBar>
#include <QTableWidget>

CLineListWnd::CLineListWnd(const char* caption, const char* tableName, const QStringList& titles,
                           const std::vector<int>& widths, QWidget* parent)
    : QDialog(parent) {
  setWindowTitle(caption);
  setModal(false);
  m_menu = new QMenuBar(this);
  m_table = new QTableWidget(0, static_cast<int>(titles.size()), this);
  m_table->setObjectName(tableName);
  m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_table->setSelectionMode(QAbstractItemView::SingleSelection);
  m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_table->verticalHeader()->hide();
  for (int c = 0; c < titles.size(); ++c) {
    auto* header = new QTableWidgetItem(titles[c]);
    header->setTextAlignment(Qt::AlignCenter);
    m_table->setHorizontalHeaderItem(c, header);
    // When there are fewer widths than titles, the remaining columns keep the default width.
    if (c < static_cast<int>(widths.size()))
      m_table->setColumnWidth(c, widths[static_cast<size_t>(c)]);
  }
}

void CLineListWnd::FillRows(const std::vector<QStringList>& rows, Qt::Alignment alignment) {
  const int selected = m_table->currentRow();
  m_table->setRowCount(static_cast<int>(rows.size()));
  for (int row = 0; row < static_cast<int>(rows.size()); ++row) {
    const QStringList& cells = rows[static_cast<size_t>(row)];
    for (int c = 0; c < m_table->columnCount(); ++c) {
      // Missing cells become empty and cells beyond the column count are dropped.
      auto* item = new QTableWidgetItem(c < cells.size() ? cells[c] : QString());
      item->setTextAlignment(alignment);
      m_table->setItem(row, c, item);
    }
  }
  // The selection survives only while its row still exists; for example, with row 4 selected and
  // the rows cut to 3, nothing stays selected.
  if (selected >= m_table->rowCount()) m_table->setCurrentCell(-1, -1);
}

void CLineListWnd::DeleteSelectedLine() {
  const int row = m_table->currentRow();
  if (row < 0) return;
  // The order matters: the model loses the row first, Refresh redraws from it, and only then is
  // the returned row selected in the new table.
  const int next = DeleteRow(row);
  Refresh();
  if (next >= 0) m_table->selectRow(next);
}

void CLineListWnd::hideEvent(QHideEvent* event) {
  QDialog::hideEvent(event);
  emit Hidden();
}

void CLineListWnd::keyPressEvent(QKeyEvent* event) {
  // Delete deletes the selected line; every other key, Escape included, goes on to QDialog.
  if (event->key() == Qt::Key_Delete) return DeleteSelectedLine();
  QDialog::keyPressEvent(event);
}
