// CLineListWnd: what the scan's two list windows (the Alert Center and the scan results) share:
// a menu bar, a table of single-selection read-only lines under column titles, "Delete line"
// on the selected line (the line at the same place, or the new last one, is selected after it)
// also by the Delete key, and the notice that the window was hidden. A window fills the table
// from its model in Refresh and removes a line from the model in DeleteRow.
// User-interface thread only.
#pragma once

#include <QDialog>
#include <QStringList>
#include <vector>

class QMenuBar;
class QTableWidget;

class CLineListWnd : public QDialog {
  Q_OBJECT
 public:
  QTableWidget* Table() const { return m_table; }
  QMenuBar* Menu() const { return m_menu; }
  // Draws the model's lines again.
  virtual void Refresh() = 0;
  // "Delete line" on the selected line; nothing when none is selected.
  void DeleteSelectedLine();

 signals:
  // "Close", "Cancel" or the close box: the window was hidden.
  void Hidden();

 protected:
  // `titles` and `widths` (pixels) give the columns.
  CLineListWnd(const char* caption, const char* tableName, const QStringList& titles,
               const std::vector<int>& widths, QWidget* parent);
  // Removes `row` from the model; returns the row to select afterwards (-1: none).
  virtual int DeleteRow(int row) = 0;
  // Puts `rows` into the table, each cell with `alignment`, keeping the selection while it is
  // still a row.
  void FillRows(const std::vector<QStringList>& rows, Qt::Alignment alignment);

  void hideEvent(QHideEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

  QMenuBar* m_menu;
  QTableWidget* m_table;
};
