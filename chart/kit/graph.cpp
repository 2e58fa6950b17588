/*
 * Lays out and paints a graph into a rectangle. Draw and ScaleFor first let every display prepare
 * through BeforeDraw. Layout then takes the item slots from the main display, the vertical range
 * from VerticalRange, and the tick step and decimals from the font height, and it builds the
 * frame, the date axis and one CKitScale from them. Draw and HitTest both go through Layout, so
 * painting and pointing use the same scale. Changes to series or displays mark each display's
 * extremes and columns invalid, which makes the next preparation redo them.
 */
#include "chart/kit/graph.h"

#include <QPainter>
#include <QString>
#include <algorithm>
#include <cmath>
#include <limits>

#include "gui/fonts.h"

namespace {

// Room between the plot and the edges of the pane, and around axis texts.
constexpr double kPadTop = 4;
constexpr double kPadBottom = 4;
constexpr double kPadSide = 2;
constexpr double kTextGap = 4;
// Caps the tick loop and the decimals shown, however small the step gets.
constexpr int kMaxTicks = 200;
constexpr int kMaxDecimals = 8;

// Graphs with no display use this format; it is a function-local static, so the returned reference
// stays valid for the whole program.
const CKitDisplayFormat& DefaultFormat() {
  static const CKitDisplayFormat format;
  return format;
}

// A step of 1, 2 or 5 times a power of ten that gives about `count` steps over `span`.
double NiceStep(double span, double count) {
  // A count below 1 is taken as 1. Example: span 100 and count 8 give raw 12.5, magnitude 10 and n
  // 1.25, so the factor is 1 and the step is 10. With n 4 the factor would be 5.
  const double raw = span / std::max(1.0, count);
  const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
  const double n = raw / magnitude;
  const double factor = n < 1.5 ? 1 : n < 3 ? 2 : n < 7 ? 5 : 10;
  return factor * magnitude;
}

}  // namespace

// Example: 8 points give 8 × 96 / 72 ≈ 10.67, which rounds to 11 pixels; zero or negative sizes
// become 1 pixel.
QFont KitFont(const std::string& /*face*/, int pointSize, bool bold, bool italic) {
  QFont font = ProgramFont();
  font.setPixelSize(std::max(1, static_cast<int>(std::lround(pointSize * 96.0 / 72.0))));
  font.setBold(bold);
  font.setItalic(italic);
  return font;
}

CKitGraph::CKitGraph() = default;

CKitGraph::~CKitGraph() = default;

// operator[] inserts an empty slot for a new number. Map nodes do not move, so references already
// handed out survive later inserts.
CKitSeries& CKitGraph::Series(int number) {
  std::unique_ptr<CKitSeries>& slot = m_series[number];
  if (!slot) {
    slot = std::make_unique<CKitSeries>();
    // A display may have been prepared while this number held nothing.
    for (auto& d : m_displays) d->m_extremesValid = d->m_columnsValid = false;
  }
  return *slot;
}

// Looks up without creating, unlike Series; an unknown number gives nullptr.
const CKitSeries* CKitGraph::FindSeries(int number) const {
  const auto found = m_series.find(number);
  return found == m_series.end() ? nullptr : found->second.get();
}

void CKitGraph::RemoveSeries(int number) {
  // Erasing nothing returns at once, leaving the displays' prepared state alone.
  if (m_series.erase(number) == 0) return;
  for (auto& d : m_displays) d->m_extremesValid = d->m_columnsValid = false;
}

void CKitGraph::RemoveAllSeries() {
  m_series.clear();
  for (auto& d : m_displays) d->m_extremesValid = d->m_columnsValid = false;
}

std::vector<int> CKitGraph::SeriesNumbers() const {
  std::vector<int> numbers;
  // The numbers come out ascending because std::map iterates in key order.
  for (const auto& [number, series] : m_series) numbers.push_back(number);
  return numbers;
}

// A null display adds nothing and returns nullptr. Whatever sits at m_displays[0] is the main
// display.
CKitDisplay* CKitGraph::AddDisplay(std::unique_ptr<CKitDisplay> display) {
  if (!display) return nullptr;
  display->m_graph = this;
  display->m_extremesValid = display->m_columnsValid = false;
  m_displays.push_back(std::move(display));
  return m_displays.back().get();
}

void CKitGraph::RemoveDisplay(const CKitDisplay* display) {
  // Matches by pointer; an unknown pointer removes nothing. Removing the first display makes the
  // next one the main display.
  std::erase_if(m_displays, [display](const auto& d) { return d.get() == display; });
}

void CKitGraph::RemoveAllDisplays() {
  m_displays.clear();
}

void CKitGraph::SetVisibleRange(int first, int last) {
  for (auto& d : m_displays) d->SetVisibleRange(first, last);
}

CKitLabel* CKitGraph::AddLabel() {
  m_labels.push_back(std::make_unique<CKitLabel>());
  return m_labels.back().get();
}

void CKitGraph::RemoveLabel(const CKitLabel* label) {
  std::erase_if(m_labels, [label](const auto& l) { return l.get() == label; });
}

void CKitGraph::CallBeforeDraw() {
  for (auto& d : m_displays) d->BeforeDraw();
}

// The first display's format governs the axes, grid and background of the whole pane.
const CKitDisplayFormat& CKitGraph::MainFormat() const {
  return m_displays.empty() ? DefaultFormat() : m_displays[0]->Format();
}

bool CKitGraph::VerticalRange(double* low, double* high) const {
  for (const auto& d : m_displays) {
    if (d->HasFixedRange()) {
      *low = d->FixedLow();
      *high = d->FixedHigh();
      return true;
    }
  }
  bool any = false;
  for (const auto& d : m_displays) {
    double lo = 0, hi = 0;
    if (!d->VisibleExtremes(&lo, &hi)) continue;
    if (!any) {
      *low = lo;
      *high = hi;
      any = true;
    } else {
      *low = std::min(*low, lo);
      *high = std::max(*high, hi);
    }
  }
  return any;
}

CKitGraph::CLayout CKitGraph::Layout(const QRectF& area, const QFontMetricsF& metrics) const {
  CLayout layout;
  const CKitDisplayFormat& format = MainFormat();
  const CKitDisplay* main = MainDisplay();

  // The item slots across the plot.
  int first = 0, last = -1;
  // With no main display, first 0 and last -1 give an empty scale, and Draw skips the displays.
  if (main) {
    if (main->HasVisibleRange()) {
      first = main->FirstVisible();
      last = main->LastVisible();
    } else {
      // With no visible range, all items are shown. For bar and candle displays the shortest
      // series sets the count, for other types the longest: series of 100, 98 and 99 items give 98
      // or 100 slots.
      size_t size = 0;
      bool bars =
          main->Type() == CKitChartType::kOhlcBars || main->Type() == CKitChartType::kCandles;
      bool firstSeries = true;
      for (int number : main->Series()) {
        const CKitSeries* s = FindSeries(number);
        const size_t n = s ? s->Size() : 0;
        size = bars ? (firstSeries ? n : std::min(size, n)) : std::max(size, n);
        firstSeries = false;
      }
      // Clamped to int before subtracting 1; a size of 0 gives last -1, an empty range.
      last = static_cast<int>(std::min<size_t>(size, std::numeric_limits<int>::max())) - 1;
    }
    // The date axis reads the labels of the first of the main display's series that has any.
    for (int number : main->Series()) {
      const CKitSeries* s = FindSeries(number);
      if (s && s->HasLabels()) {
        layout.dateLabels = s;
        break;
      }
    }
  }
  // Hidden axis labels also drop the date band, so the frame reaches the bottom of the area.
  if (!format.axisLabelsShown) layout.dateLabels = nullptr;

  // The defaults 0..1 stay when no display reports any data.
  double low = 0, high = 1;
  VerticalRange(&low, &high);
  if (!(high > low)) {
    // The same widening as the scale's, so the ticks match what is drawn.
    const double half = std::max(0.5, std::fabs(low) * 0.005);
    low -= half;
    high += half;
  }

  const double fontHeight = metrics.height();
  const double dateBand = layout.dateLabels ? fontHeight + kTextGap : 0;
  // Estimates the plot height the way the frame and padding below cut it, minus 1 for the axis
  // line. One tick is aimed at every 2.5 font heights: 291 pixels with a 15-pixel font ask for
  // about 7.8 steps.
  const double plotHeight = std::max(1.0, area.height() - dateBand - kPadTop - kPadBottom - 1);
  const double step = NiceStep(high - low, plotHeight / (fontHeight * 2.5));
  // The 1e-9 keeps log10 of a step like 0.1 from landing just under -1 and giving 2 decimals. A
  // step of 10 gives 0 decimals, and steps of 0.1, 0.2 or 0.5 give 1.
  layout.decimals =
      std::clamp(static_cast<int>(-std::floor(std::log10(step) + 1e-9)), 0, kMaxDecimals);
  // Ticks start at the first multiple of the step at or above low and run to high, with a small
  // tolerance. Example: 12..47 with step 10 gives 20, 30 and 40. Values within rounding of zero
  // become exactly 0, so no "-0.0" label appears.
  for (double t = std::ceil(low / step) * step; t <= high + step * 1e-9; t += step) {
    layout.ticks.push_back(std::fabs(t) < step * 1e-9 ? 0.0 : t);
    if (layout.ticks.size() >= kMaxTicks) break;
  }
  // The value axis is as wide as the widest tick text plus a gap on each side; it stays kPadSide
  // when labels are hidden.
  double axisWidth = kPadSide;
  if (format.axisLabelsShown) {
    for (double t : layout.ticks) {
      axisWidth =
          std::max(axisWidth, metrics.horizontalAdvance(QString::number(t, 'f', layout.decimals)) +
                                  2 * kTextGap);
    }
  }
  // The frame gives up the axis column, the date band and 1 pixel for the axis lines, but never
  // shrinks below 1×1.
  layout.frame = QRectF(area.left(), area.top(), std::max(1.0, area.width() - axisWidth - 1),
                        std::max(1.0, area.height() - dateBand - 1));
  if (layout.dateLabels) {
    layout.dateAxis =
        QRectF(area.left(), layout.frame.bottom() + 1, layout.frame.width(), dateBand);
  }
  const QRectF plot = layout.frame.adjusted(kPadSide, kPadTop, -kPadSide, -kPadBottom);
  // Padding can invert a tiny frame. A 1×1 plot at its top-left then keeps the scale's slot width
  // and pixels per value positive.
  layout.scale = CKitScale(plot.isValid() ? plot : QRectF(plot.topLeft(), QSizeF(1, 1)), first,
                           last, low, high);
  return layout;
}

CKitScale CKitGraph::ScaleFor(const QRectF& area) {
  // Prepares first so the extremes are current, then builds the same font and layout Draw uses.
  // The returned scale therefore matches a drawing into the same area.
  CallBeforeDraw();
  const CKitDisplayFormat& format = MainFormat();
  const QFont font =
      KitFont(format.labelFace, format.labelSize, format.labelBold, format.labelItalic);
  return Layout(area, QFontMetricsF(font)).scale;
}

// Layers in order: background, the dotted grid under the data, the displays clipped to the frame,
// and then the axes and labels unclipped on top. The outer save and restore hand the painter back
// unchanged, which lets print draw several panes with one painter.
void CKitGraph::Draw(QPainter& painter, const QRectF& area) {
  CallBeforeDraw();
  const CKitDisplayFormat& format = MainFormat();
  const QFont axisFont =
      KitFont(format.labelFace, format.labelSize, format.labelBold, format.labelItalic);
  const QFontMetricsF metrics(axisFont);
  const CLayout layout = Layout(area, metrics);

  painter.save();
  // With antialiasing off, lines at floor + 0.5 sit on pixel centres and draw crisp and 1 pixel
  // wide.
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.fillRect(area, format.backgroundColour);
  painter.setFont(axisFont);

  if (format.gridShown) {
    QPen grid(format.gridColour);
    grid.setWidth(1);
    grid.setStyle(Qt::DotLine);
    painter.setPen(grid);
    for (double t : layout.ticks) {
      const double y = std::floor(layout.scale.Y(t)) + 0.5;
      // Ticks that fall outside the frame get no grid line.
      if (y < layout.frame.top() || y > layout.frame.bottom()) continue;
      painter.drawLine(QPointF(layout.frame.left(), y), QPointF(layout.frame.right(), y));
    }
  }

  painter.save();
  // The nested save limits the clip to the displays; IntersectClip keeps any clip the caller
  // already set.
  painter.setClipRect(layout.frame, Qt::IntersectClip);
  if (layout.scale.Count() > 0) {
    for (const auto& d : m_displays) d->Draw(painter, layout.scale);
  }
  painter.restore();

  DrawValueAxis(painter, layout);
  if (layout.dateLabels) DrawDateAxis(painter, layout, metrics);

  // Labels stack from 2 pixels below the top, each one moving down by its own font height; an
  // empty text takes no row.
  double y = area.top() + 2;
  for (const auto& label : m_labels) {
    if (label->text.empty()) continue;
    const QFont font = KitFont(label->face, label->size, label->bold, label->italic);
    const QFontMetricsF m(font);
    painter.setFont(font);
    painter.setPen(label->colour);
    painter.drawText(QPointF(area.left() + kTextGap, y + m.ascent()),
                     QString::fromStdString(label->text));
    y += m.height();
  }
  painter.restore();
}

void CKitGraph::DrawValueAxis(QPainter& painter, const CLayout& layout) const {
  const CKitDisplayFormat& format = MainFormat();
  const QRectF& frame = layout.frame;
  // The axes run along the frame's right and bottom edges, with 3-pixel tick marks pointing
  // outward to the right.
  painter.setPen(QPen(format.axisColour, 1));
  const double right = std::floor(frame.right()) + 0.5;
  const double bottom = std::floor(frame.bottom()) + 0.5;
  painter.drawLine(QPointF(right, frame.top()), QPointF(right, bottom));
  painter.drawLine(QPointF(frame.left(), bottom), QPointF(right, bottom));
  for (double t : layout.ticks) {
    const double y = std::floor(layout.scale.Y(t)) + 0.5;
    if (y < frame.top() || y > frame.bottom()) continue;
    painter.drawLine(QPointF(right, y), QPointF(right + 3, y));
  }
  if (!format.axisLabelsShown) return;
  painter.setPen(format.labelColour);
  // Measures with the painter's current font, which Draw set to the axis font, so the text widths
  // agree with Layout's.
  const QFontMetricsF metrics(painter.font());
  for (double t : layout.ticks) {
    const double y = layout.scale.Y(t);
    if (y < frame.top() || y > frame.bottom()) continue;
    // Centres the text on its tick while keeping it inside the frame. Example: a tick at the frame
    // top with ascent 12 gives 0 + 6 - 1 = 5, which is raised to 12.
    const double baseline =
        std::clamp(y + metrics.ascent() / 2 - 1, frame.top() + metrics.ascent(), frame.bottom());
    painter.drawText(QPointF(right + kTextGap, baseline), QString::number(t, 'f', layout.decimals));
  }
}

void CKitGraph::DrawDateAxis(QPainter& painter, const CLayout& layout,
                             const QFontMetricsF& metrics) const {
  const CKitDisplayFormat& format = MainFormat();
  const CKitScale& scale = layout.scale;
  const CKitSeries& labels = *layout.dateLabels;
  const int first = std::max(0, scale.First());
  // The range is clipped to the labelled series. The int64_t arithmetic makes an empty series give
  // -1, and the function then returns.
  const int last = std::min<int64_t>(scale.Last(), static_cast<int64_t>(labels.Size()) - 1);
  if (last < first) return;
  // Labels are as wide as the widest of the first and last shown; every k-th index gets one,
  // counted from index 0 so the labels stay on their bars while the pane scrolls.
  double width = 0;
  for (int i : {first, last}) {
    width = std::max(width, metrics.horizontalAdvance(QString::fromStdString(labels.Label(i))));
  }
  // When both end labels are empty, a placeholder text sets the width.
  if (width <= 0) width = metrics.horizontalAdvance(QStringLiteral(" 00/00/00 "));
  // k is the number of slots each label needs. Example: width 50 plus gaps of 8 is 58; with
  // 6-pixel slots that is ceil(9.67) = 10, so every 10th index gets a label.
  const int64_t k = std::max<int64_t>(1, std::ceil((width + 2 * kTextGap) / scale.SlotWidth()));
  const double baseline = layout.dateAxis.top() + kTextGap / 2 + metrics.ascent();
  QPen grid(format.gridColour);
  grid.setStyle(Qt::DotLine);
  // Starts at the first multiple of k at or after first: first 23 with k 10 gives 30, 40 and so
  // on.
  for (int64_t i = (first + k - 1) / k * k; i <= last; i += k) {
    const std::string& text = labels.Label(static_cast<size_t>(i));
    if (text.empty()) continue;
    const QString q = QString::fromStdString(text);
    const double x = scale.X(static_cast<double>(i));
    const double w = metrics.horizontalAdvance(q);
    // A label that would stick out of the date band is skipped together with its grid line and
    // tick.
    if (x - w / 2 < layout.dateAxis.left() || x + w / 2 > layout.dateAxis.right()) continue;
    if (format.gridShown) {
      painter.setPen(grid);
      painter.drawLine(QPointF(std::floor(x) + 0.5, layout.frame.top()),
                       QPointF(std::floor(x) + 0.5, layout.frame.bottom()));
    }
    painter.setPen(QPen(format.axisColour, 1));
    painter.drawLine(QPointF(std::floor(x) + 0.5, layout.frame.bottom()),
                     QPointF(std::floor(x) + 0.5, layout.frame.bottom() + 3));
    painter.setPen(format.labelColour);
    painter.drawText(QPointF(x - w / 2, baseline), q);
  }
}

// ScaleFor prepares the displays and builds the drawing's scale; an empty scale finds nothing.
// Walking in reverse while replacing only on a strictly smaller distance keeps the later display
// on a tie.
std::optional<CKitHit> CKitGraph::HitTest(const QRectF& area, QPointF point, double tolerance) {
  const CKitScale scale = ScaleFor(area);
  if (scale.Count() <= 0) return std::nullopt;
  std::optional<CKitHit> best;
  double bestDistance = 0;
  // Later displays are drawn on top: they win among equals.
  for (auto it = m_displays.rbegin(); it != m_displays.rend(); ++it) {
    CKitDisplay::CHit hit;
    if (!(*it)->HitTest(scale, point.x(), point.y(), tolerance, &hit)) continue;
    if (!best || hit.distance < bestDistance) {
      best = CKitHit{it->get(), hit.series, hit.index};
      bestDistance = hit.distance;
    }
  }
  return best;
}
