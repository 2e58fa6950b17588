/*
 * Turns a report's trades into the equity figure and paints it. MakeEquityFigure asks
 * ComputeEquity for per-bar low, high and close equity from the earliest trade entry to the last
 * bar. It then groups those bars into at most `columns` columns, keeping each column's low, high
 * and deepest drawdown against a running peak, plus figure-wide extremes. DrawEquityFigure maps
 * those columns to two filled bands (equity above, drawdown below) and adds dollar scales and the
 * first and last dates. EquityFigureTitle builds the caption the figure carries.
 */
#include "tradesignal/ui/report/reportfigure.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QPolygonF>
#include <algorithm>
#include <cmath>

#include "base/localtime.h"
#include "gui/fonts.h"
#include "tradesignal/report.h"
#include "tradesignal/reportcanvas.h"
#include "tradesignal/ui/report/reportpainter.h"

CEquityFigure MakeEquityFigure(const std::vector<CBar>& bars, std::vector<CTradeRecord>& trades,
                               const CTradeParams& params, const CMoneyManagementBlock& mm,
                               int columns, std::string title) {
  CEquityFigure figure;
  figure.m_title = std::move(title);
  // With no trades, no bars or no columns, the figure holds only its title, and Empty() is true.
  if (trades.empty() || bars.empty() || columns <= 0) return figure;
  const int32_t last = static_cast<int32_t>(bars.size()) - 1;
  // The start is the earliest entry bar, clamped into the chart. For example, with 100 bars and
  // entries at 40 and 12, the first bar is 12; an entry of -3 becomes 0.
  int32_t first = last;
  for (const CTradeRecord& t : trades) first = std::min(first, t.m_entryBar);
  first = std::clamp(first, 0, last);

  CEquityRequest request;
  request.m_firstBar = first;
  request.m_lastBar = last;
  request.m_withMM = mm.m_mmEnabled != 0;
  request.m_startBalance = static_cast<float>(mm.m_startBalance);
  // The four arrays of a long history are kept for the next figure rather than made again.
  static thread_local CEquitySeries series;
  ComputeEquity(bars, trades, params, last, request, &series);
  const size_t n = series.m_close.size();
  if (n == 0) return figure;

  // The series starts at the first walked bar, which the request may have widened.
  const size_t walkedFirst = bars.size() - n;
  // At most one column per walked bar, so every column covers at least one bar.
  const size_t cols = std::min(n, static_cast<size_t>(columns));
  figure.m_low.assign(cols, 0);
  figure.m_high.assign(cols, 0);
  figure.m_drawDown.assign(cols, 0);
  // With money management the peak and both equity extremes start at the start balance, so the
  // scale always includes it; without it they start at 0.
  double peak = request.m_withMM ? request.m_startBalance : 0;
  figure.m_minEquity = figure.m_maxEquity = static_cast<float>(peak);
  for (size_t c = 0; c < cols; ++c) {
    // Bars are split as evenly as integer division allows. For example, n = 10 and cols = 4 give
    // ranges [0,2), [2,5), [5,7) and [7,10).
    const size_t from = c * n / cols, to = (c + 1) * n / cols;
    float low = series.m_low[from], high = series.m_high[from], deepest = 0;
    for (size_t i = from; i < to; ++i) {
      // The peak carries across columns and is raised before the drawdown is taken. The drawdown
      // is therefore measured from the highest equity so far; for example, peak 500 and low 420
      // give 80.
      peak = std::max(peak, static_cast<double>(series.m_high[i]));
      low = std::min(low, series.m_low[i]);
      high = std::max(high, series.m_high[i]);
      deepest = std::max(deepest, static_cast<float>(peak - series.m_low[i]));
    }
    figure.m_low[c] = low;
    figure.m_high[c] = high;
    figure.m_drawDown[c] = deepest;
    figure.m_minEquity = std::min(figure.m_minEquity, low);
    figure.m_maxEquity = std::max(figure.m_maxEquity, high);
    figure.m_maxDrawDown = std::max(figure.m_maxDrawDown, deepest);
  }
  // The first date is the first walked bar, not the first trade's entry, since the series may
  // start earlier.
  figure.m_firstTime = bars[walkedFirst].time;
  figure.m_lastTime = bars.back().time;
  return figure;
}

// A chart filter always yields "Long Trades". Without it, viewing all wins over long, and long
// wins over short; a view with none set falls back to "All Trades".
std::string EquityFigureTitle(const CReportView& view, bool filterChart, bool withMM) {
  std::string title = "Equity Curve: ";
  if (view.m_viewAll && !filterChart) {
    title += "All Trades";
  } else if (view.m_viewLong || filterChart) {
    title += "Long Trades";
  } else if (view.m_viewShort) {
    title += "Short Trades";
  } else {
    title += "All Trades";
  }
  if (withMM) title += " with Money Management";
  return title + " (drawdown below)";
}

namespace {

// Negative amounts go in parentheses: -12.5 gives "($12.50)".
QString Amount(double value) {
  return value < 0 ? QString("($%1)").arg(-value, 0, 'f', 2) : QString("$%1").arg(value, 0, 'f', 2);
}

// The polygon between two series of a panel, left to right along `top`, back along `bottom`.
QPolygonF Band(const QRectF& panel, const std::vector<float>& top, const std::vector<float>& bottom,
               double minValue, double maxValue) {
  // A flat series (min equal to max) uses a span of 1 to avoid dividing by zero; it is drawn at
  // the bottom of the panel.
  const double span = maxValue > minValue ? maxValue - minValue : 1.0;
  const size_t n = top.size();
  // Each column's point sits at the middle of its slot; for example, with 4 columns, column 0 is
  // at 12.5% of the width.
  auto x = [&](size_t c) { return panel.left() + panel.width() * (c + 0.5) / n; };
  auto y = [&](float v) { return panel.bottom() - (v - minValue) / span * panel.height(); };
  QPolygonF band;
  band.reserve(static_cast<qsizetype>(2 * n + 2));
  for (size_t c = 0; c < n; ++c) band << QPointF(x(c), y(top[c]));
  // Walking `bottom` backwards closes the outline into one polygon without crossing itself.
  for (size_t c = n; c-- > 0;) band << QPointF(x(c), y(bottom[c]));
  return band;
}

}  // namespace

void DrawEquityFigure(QPainter& painter, const QRect& rect, const CEquityFigure& figure) {
  // Pen widths and gaps grow with the device's resolution but never drop below 1; a 600-dpi
  // printer gives 6.25.
  const double unit = std::max(1.0, painter.device()->logicalDpiY() / 96.0);
  QFont font = ProgramFont();
  font.setPointSize(8);
  QFont titleFont = ProgramFont();
  titleFont.setPointSize(10);
  titleFont.setBold(true);
  painter.setFont(titleFont);
  painter.setPen(Qt::black);
  const QFontMetricsF titleMetrics(titleFont, painter.device());
  painter.drawText(QPointF(rect.left(), rect.top() + titleMetrics.ascent()),
                   QString::fromStdString(figure.m_title));
  // The title is drawn even for an empty figure, which then shows nothing else.
  if (figure.Empty()) return;

  painter.setFont(font);
  const QFontMetricsF metrics(font, painter.device());
  // The left gutter is as wide as a sample amount, so the scale labels fit beside the panels.
  const double labelWidth = metrics.horizontalAdvance("$0000000.0000") + 4 * unit;
  const double top = rect.top() + titleMetrics.height() + 2 * unit;
  const double bottom = rect.bottom() - metrics.height() - 2 * unit;
  const double left = rect.left() + labelWidth;
  const double width = std::max(1.0, rect.right() - left);
  const double height = std::max(2.0, bottom - top);
  // The equity panel takes 68% of the height, a 4% gap follows, and the drawdown panel takes the
  // last 28%.
  const QRectF equityPanel(left, top, width, height * 0.68);
  const QRectF drawDownPanel(left, top + height * 0.72, width, height * 0.28);

  painter.setRenderHint(QPainter::Antialiasing, true);
  const std::vector<float> zero(figure.m_drawDown.size(), 0.0f);
  std::vector<float> negative(figure.m_drawDown.size());
  std::transform(figure.m_drawDown.begin(), figure.m_drawDown.end(), negative.begin(),
                 [](float d) { return -d; });
  painter.setPen(QPen(QColor(0, 0, 160), unit));
  painter.setBrush(QColor(0, 0, 160, 90));
  painter.drawPolygon(
      Band(equityPanel, figure.m_high, figure.m_low, figure.m_minEquity, figure.m_maxEquity));
  painter.setPen(QPen(ReportColour(kReportRed), unit));
  painter.setBrush(QColor(255, 0, 0, 110));
  // Drawdowns are negated and drawn on a scale from -max to 0, so zero lies at the panel's top and
  // deeper losses hang lower.
  painter.drawPolygon(Band(drawDownPanel, zero, negative, -figure.m_maxDrawDown, 0.0));
  painter.setRenderHint(QPainter::Antialiasing, false);

  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(Qt::gray, unit));
  painter.drawRect(equityPanel);
  painter.drawRect(drawDownPanel);
  painter.setPen(Qt::black);
  // `below` puts the text's top on the line (for a panel's top edge); otherwise its bottom sits on
  // the line.
  auto label = [&](double y, const QString& text, bool below) {
    const double baseline = below ? y + metrics.ascent() : y - metrics.descent();
    painter.drawText(QPointF(rect.left(), baseline), text);
  };
  label(equityPanel.top(), Amount(figure.m_maxEquity), true);
  label(equityPanel.bottom(), Amount(figure.m_minEquity), false);
  label(drawDownPanel.top(), Amount(0), true);
  label(drawDownPanel.bottom(), Amount(-figure.m_maxDrawDown), false);
  const QString firstDate = QString::fromStdString(FormatLocalTime(figure.m_firstTime, "%m/%d/%y"));
  const QString lastDate = QString::fromStdString(FormatLocalTime(figure.m_lastTime, "%m/%d/%y"));
  const double dateY = rect.bottom() - metrics.descent();
  painter.drawText(QPointF(left, dateY), firstDate);
  // The last date is right-aligned to the panels' right edge.
  painter.drawText(QPointF(left + width - metrics.horizontalAdvance(lastDate), dateY), lastDate);
}
