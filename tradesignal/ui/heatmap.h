// The heat map of a Scan TSPC result: the criterion's figure of every candidate over the
// TSPC x DEVIATION grid (TSPC across, DEVIATION down), from red for the lowest figure to green
// for the highest, the chosen candidate outlined, and each cell's figure in its tool tip.
// Painting only reads the cells prepared by SetGrid. User-interface thread only.
#pragma once

#include <QColor>
#include <QString>
#include <QWidget>
#include <vector>

#include "tradesignal/optimize.h"

class CScanHeatMap : public QWidget {
  Q_OBJECT
 public:
  explicit CScanHeatMap(QWidget* parent = nullptr);

  // Takes the grid of a scan; `criterion` names the figure ("Best Profit (All Trades)").
  void SetGrid(const CScanGrid& grid, const QString& criterion);
  bool HasGrid() const { return !m_cells.empty(); }
  int Columns() const { return m_columns; }  // TSPC values
  int Rows() const { return m_rows; }        // DEVIATION values
  // The chosen cell's column and row; -1 without a grid.
  int ChosenColumn() const { return m_chosen < 0 ? -1 : m_chosen % m_columns; }
  int ChosenRow() const { return m_chosen < 0 ? -1 : m_chosen / m_columns; }
  // The cell under `point` (a widget position) as row * Columns() + column, or -1.
  int CellAt(QPoint point) const;
  // The text a cell's tool tip shows: TSPC, DEVIATION and the figure.
  QString CellText(int cell) const;
  QColor CellColour(int cell) const;
  // Where a cell is drawn.
  QRect CellRect(int cell) const;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool event(QEvent* event) override;

 private:
  struct CCell {
    QColor m_colour;
    QString m_text;
  };
  QRect GridRect() const;

  std::vector<CCell> m_cells;
  std::vector<QString> m_columnLabels;
  std::vector<QString> m_rowLabels;
  QString m_criterion;
  int m_columns = 0;
  int m_rows = 0;
  int m_chosen = -1;
};
