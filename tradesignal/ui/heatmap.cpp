/*
 * Draws a scan's figures as a heat map: one column per TSPC and one row per DEVIATION, each cell
 * shaded from red for the lowest figure to green for the highest. SetGrid turns a CScanGrid into
 * cells, with a colour and tooltip text for each, and into column and row labels. GridRect,
 * CellRect and CellAt map between cell numbers and pixels, and painting and tooltips both rely on
 * them. The chosen cell is outlined.
 */
#include "tradesignal/ui/heatmap.h"

#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>
#include <algorithm>

namespace {

constexpr int kLeftMargin = 44;  // room for the DEVIATION labels
constexpr int kTopMargin = 18;   // room for the TSPC labels and the title
// Used only for the minimum size, which gives room for 11 columns and 4 rows.
constexpr int kMinCell = 16;

// Red for the lowest figure through yellow to green for the highest.
QColor Shade(double share) {
  // Share 0 gives (220, 0, 40), 0.25 gives (220, 100, 40), 0.5 gives yellow (220, 200, 40), and 1
  // gives (0, 200, 40).
  share = std::clamp(share, 0.0, 1.0);
  const int red = share < 0.5 ? 220 : static_cast<int>(220 * (1.0 - share) * 2);
  const int green = share > 0.5 ? 200 : static_cast<int>(200 * share * 2);
  return QColor(red, green, 40);
}

}  // namespace

CScanHeatMap::CScanHeatMap(QWidget* parent) : QWidget(parent) {
  setObjectName("ScanHeatMap");
  setMouseTracking(true);
  // 44 + 11 × 16 = 220 pixels wide and 18 + 4 × 16 = 82 high.
  setMinimumSize(kLeftMargin + 11 * kMinCell, kTopMargin + 4 * kMinCell);
}

void CScanHeatMap::SetGrid(const CScanGrid& grid, const QString& criterion) {
  m_cells.clear();
  m_columnLabels.clear();
  m_rowLabels.clear();
  m_criterion = criterion;
  m_columns = static_cast<int>(grid.m_tspcs.size());
  m_rows = static_cast<int>(grid.m_deviations.size());
  m_chosen = -1;
  const size_t count = static_cast<size_t>(m_columns) * static_cast<size_t>(m_rows);
  // An empty grid, or a figure count that is not columns times rows, leaves the map blank.
  if (count == 0 || grid.m_figures.size() != count) {
    m_columns = m_rows = 0;
    update();
    return;
  }
  // When every figure is equal the span is 0, and all cells are shaded green.
  const auto [low, high] = std::minmax_element(grid.m_figures.begin(), grid.m_figures.end());
  const double span = *high - *low;
  for (size_t i = 0; i < count; ++i) {
    const double figure = grid.m_figures[i];
    // Figures run row by row: with 3 TSPCs, figure 7 lies in column 1 and row 2.
    const int32_t tspc = grid.m_tspcs[i % grid.m_tspcs.size()];
    const double deviation = grid.m_deviations[i / grid.m_tspcs.size()];
    // A shorter empty list counts the missing cells as having trades.
    const bool empty = i < grid.m_empty.size() && grid.m_empty[i] != 0;
    CCell cell;
    cell.m_colour = span > 0 ? Shade((figure - *low) / span) : Shade(1.0);
    cell.m_text = QString("TSPC=%1  DEVIATION=%2\n%3: %4%5")
                      .arg(tspc)
                      .arg(deviation, 0, 'f', 2)
                      .arg(criterion)
                      .arg(figure, 0, 'f', 2)
                      .arg(empty ? "  (no trades)" : "");
    m_cells.push_back(cell);
  }
  for (int32_t t : grid.m_tspcs) m_columnLabels.push_back(QString::number(t));
  // Row labels show one decimal, while the tooltips show two.
  for (float d : grid.m_deviations) m_rowLabels.push_back(QString::number(d, 'f', 1));
  // A chosen index outside the cells means no cell is outlined.
  m_chosen = grid.m_chosen >= 0 && static_cast<size_t>(grid.m_chosen) < count ? grid.m_chosen : -1;
  // Clears any tip for the whole widget, so each cell's tip comes from event().
  setToolTip(QString());
  update();
}

QRect CScanHeatMap::GridRect() const {
  // Leaves the label margins on the left and top and 2 pixels on the right and bottom, and never
  // goes below 0.
  return QRect(kLeftMargin, kTopMargin, std::max(0, width() - kLeftMargin - 2),
               std::max(0, height() - kTopMargin - 2));
}

QRect CScanHeatMap::CellRect(int cell) const {
  // Returns a null rectangle for a cell number that has no cell.
  if (cell < 0 || cell >= static_cast<int>(m_cells.size())) return QRect();
  const QRect area = GridRect();
  const int column = cell % m_columns;
  const int row = cell / m_columns;
  // Edges come from proportional integer division, so the cells exactly fill the area: a width of
  // 100 over 3 columns puts the edges at 0, 33, 66 and 100.
  const int left = area.left() + area.width() * column / m_columns;
  const int right = area.left() + area.width() * (column + 1) / m_columns;
  const int top = area.top() + area.height() * row / m_rows;
  const int bottom = area.top() + area.height() * (row + 1) / m_rows;
  // QRect's corner points are inclusive, hence one pixel less on the right and bottom.
  return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

int CScanHeatMap::CellAt(QPoint point) const {
  const QRect area = GridRect();
  if (m_cells.empty() || !area.contains(point)) return -1;
  // The inverse of CellRect's mapping; the max guards against an area with no width or height.
  const int column = (point.x() - area.left()) * m_columns / std::max(1, area.width());
  const int row = (point.y() - area.top()) * m_rows / std::max(1, area.height());
  if (column < 0 || column >= m_columns || row < 0 || row >= m_rows) return -1;
  return row * m_columns + column;
}

QString CScanHeatMap::CellText(int cell) const {
  return cell >= 0 && cell < static_cast<int>(m_cells.size()) ? m_cells[cell].m_text : QString();
}

QColor CScanHeatMap::CellColour(int cell) const {
  return cell >= 0 && cell < static_cast<int>(m_cells.size()) ? m_cells[cell].m_colour : QColor();
}

QSize CScanHeatMap::sizeHint() const {
  // 28 pixels per column and 14 per row, for at least 11 columns and 4 rows.
  return QSize(kLeftMargin + std::max(m_columns, 11) * 28, kTopMargin + std::max(m_rows, 4) * 14);
}

void CScanHeatMap::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().window());
  if (m_cells.empty()) return;
  const QRect area = GridRect();
  for (size_t i = 0; i < m_cells.size(); ++i) {
    painter.fillRect(CellRect(static_cast<int>(i)), m_cells[i].m_colour);
  }
  painter.setPen(palette().windowText().color());
  const QFontMetrics metrics(font());
  // Each column's label sits in the top margin above that column's first-row cell.
  for (int c = 0; c < m_columns; ++c) {
    const QRect cell = CellRect(c);
    painter.drawText(QRect(cell.left(), 0, cell.width(), kTopMargin), Qt::AlignCenter,
                     m_columnLabels[static_cast<size_t>(c)]);
  }
  // Every label where there is room for it.
  const int step = std::max(1, metrics.height() * m_rows / std::max(1, area.height()) + 1);
  // With a 14-pixel font, 40 rows and a 200-pixel grid, step is 14 × 40 / 200 + 1 = 3, so every
  // third row is labelled.
  for (int r = 0; r < m_rows; r += step) {
    const QRect cell = CellRect(r * m_columns);
    painter.drawText(QRect(0, cell.top(), kLeftMargin - 4, cell.height()),
                     Qt::AlignRight | Qt::AlignVCenter, m_rowLabels[static_cast<size_t>(r)]);
  }
  if (m_chosen >= 0) {
    // A thick black outline with a thin white one on top stays visible on any shade.
    QPen pen(Qt::black, 3);
    painter.setPen(pen);
    // Without a brush, the outline leaves the cell's colour showing.
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(CellRect(m_chosen).adjusted(1, 1, -1, -1));
    painter.setPen(QPen(Qt::white, 1));
    painter.drawRect(CellRect(m_chosen).adjusted(1, 1, -1, -1));
  }
}

bool CScanHeatMap::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const int cell = CellAt(help->pos());
    if (cell >= 0) {
      // Passing the cell's rectangle hides the tip once the pointer leaves that cell.
      QToolTip::showText(help->globalPos(), CellText(cell), this, CellRect(cell));
    } else {
      QToolTip::hideText();
      // Outside every cell the tip is hidden and the event ignored, but it still counts as
      // handled.
      event->ignore();
    }
    return true;
  }
  return QWidget::event(event);
}
