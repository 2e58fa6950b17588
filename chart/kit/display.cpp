/*
 * Draws a display's series into a painter and finds the item under a point. Resolve turns the
 * display's series numbers into series pointers through the graph, and Clip cuts the visible range
 * down to the items present and the scale's slots. Each drawing path gathers its lines, rectangles
 * or points per look id with CByLook, so the painter gets one call per look. A dense scale sends
 * Draw to DrawColumns, which reads one summary per pixel column from Columns. Columns and
 * VisibleExtremes keep their results in mutable members keyed by range and summed series versions,
 * and SetType and SetSeries drop both caches.
 */
#include "chart/kit/display.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <algorithm>
#include <cmath>
#include <limits>

#include "chart/kit/graph.h"
#include "chart/kit/series.h"

namespace {

// Series positions of a bar display.
constexpr size_t kHigh = 0;
constexpr size_t kLow = 1;
constexpr size_t kOpen = 2;
constexpr size_t kClose = 3;

// Bar types read four series by position (kHigh to kClose); all other types treat each series
// alike.
bool IsBarType(CKitChartType type) {
  return type == CKitChartType::kOhlcBars || type == CKitChartType::kCandles;
}

// An item counts only when it is not null and its value is finite, so a NaN or infinite value is
// skipped like a null.
bool Usable(const CKitSeries& s, size_t i) {
  return !s.IsNull(i) && std::isfinite(s.Value(i));
}

// kSolid, and any value the switch does not name, falls through to a solid line.
Qt::PenStyle PenStyleOf(CKitLineStyle style) {
  switch (style) {
    case CKitLineStyle::kDash:
      return Qt::DashLine;
    case CKitLineStyle::kDot:
      return Qt::DotLine;
    case CKitLineStyle::kDashDot:
      return Qt::DashDotLine;
    case CKitLineStyle::kSolid:
      break;
  }
  return Qt::SolidLine;
}

// The width is at least one pixel, even for a look width of zero. Bars pass withStyle false so
// wicks and ticks stay solid whatever the look's dash style. Flat caps keep line ends at their
// given coordinates.
QPen PenOf(const CKitLook& look, bool withStyle = true) {
  QPen pen(QColor::fromRgba(look.colour));
  pen.setWidth(std::max<int>(1, look.width));
  pen.setStyle(withStyle ? PenStyleOf(look.style) : Qt::SolidLine);
  pen.setCapStyle(Qt::FlatCap);
  pen.setJoinStyle(Qt::MiterJoin);
  return pen;
}

// Collects drawing primitives per look so each look is drawn with one call.
template <typename T>
class CByLook {
 public:
  // Remembers the group used last, so a run of items with one look skips the search. An unseen
  // look is appended, so groups keep the order of first use, which is the order they are drawn in.
  // The returned reference is valid only until a call that adds a group.
  std::vector<T>& For(uint32_t look) {
    // The bound check matters on an empty list, where m_last is already 0.
    if (m_last < m_groups.size() && m_groups[m_last].first == look) return m_groups[m_last].second;
    for (size_t i = 0; i < m_groups.size(); ++i) {
      if (m_groups[i].first == look) {
        m_last = i;
        return m_groups[i].second;
      }
    }
    m_groups.emplace_back(look, std::vector<T>());
    m_last = m_groups.size() - 1;
    return m_groups.back().second;
  }
  const std::vector<std::pair<uint32_t, std::vector<T>>>& Groups() const { return m_groups; }

 private:
  std::vector<std::pair<uint32_t, std::vector<T>>> m_groups;
  size_t m_last = 0;
};

double MarkerDiameter(const CKitLook& look) {
  return std::max(3.0, 10.0 * static_cast<double>(look.markerSize));
}

// `c` is the centre and `d` the diameter. The caller's pen and brush decide between outline and
// fill; the cross is made of lines only, so only its pen shows.
void DrawMarker(QPainter& painter, CKitMarker marker, QPointF c, double d) {
  const double r = d / 2;
  switch (marker) {
    case CKitMarker::kCircle:
      painter.drawEllipse(c, r, r);
      break;
    case CKitMarker::kCross:
      painter.drawLine(QPointF(c.x() - r, c.y()), QPointF(c.x() + r, c.y()));
      painter.drawLine(QPointF(c.x(), c.y() - r), QPointF(c.x(), c.y() + r));
      break;
    case CKitMarker::kSquare:
      painter.drawRect(QRectF(c.x() - r, c.y() - r, d, d));
      break;
    case CKitMarker::kDiamond: {
      const QPointF p[4] = {
          {c.x(), c.y() - r}, {c.x() + r, c.y()}, {c.x(), c.y() + r}, {c.x() - r, c.y()}};
      painter.drawPolygon(p, 4);
      break;
    }
    case CKitMarker::kTriangle: {
      // Points upward: the apex is r above the centre and the base r below it.
      const QPointF p[3] = {{c.x(), c.y() - r}, {c.x() + r, c.y() + r}, {c.x() - r, c.y() + r}};
      painter.drawPolygon(p, 3);
      break;
    }
  }
}

// Projects p onto the segment and clamps the parameter to [0, 1], so the nearest point always lies
// on the segment. A zero-length segment measures to a. Example: a=(0,0), b=(10,0), p=(15,3) gives
// t=1.5, clamped to 1, so the distance is hypot(5,3), about 5.83.
double DistanceToSegment(QPointF p, QPointF a, QPointF b) {
  const double dx = b.x() - a.x(), dy = b.y() - a.y();
  const double len2 = dx * dx + dy * dy;
  double t = len2 > 0 ? ((p.x() - a.x()) * dx + (p.y() - a.y()) * dy) / len2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(p.x() - (a.x() + t * dx), p.y() - (a.y() + t * dy));
}

// How far `v` lies outside [lo, hi] (0 inside).
double Outside(double v, double lo, double hi) {
  // Example: v=12 with [5, 10] gives 2, and v=3 gives 2 as well.
  if (v < lo) return lo - v;
  if (v > hi) return v - hi;
  return 0;
}

}  // namespace

CKitDisplay::CKitDisplay(CKitChartType type) : m_type(type) {}

CKitDisplay::~CKitDisplay() = default;

void CKitDisplay::SetType(CKitChartType type) {
  // Setting the same type keeps both caches. A new type drops them, because bars and the other
  // types size their data and lay out their columns differently.
  if (type == m_type) return;
  m_type = type;
  m_extremesValid = false;
  m_columnsValid = false;
}

void CKitDisplay::SetSeries(std::vector<int> numbers) {
  m_series = std::move(numbers);
  m_extremesValid = false;
  m_columnsValid = false;
}

// Leaves the caches marked valid: both cache keys hold the range, so a changed range fails the key
// comparison and is rebuilt on the next call.
void CKitDisplay::SetVisibleRange(int first, int last) {
  m_rangeSet = true;
  m_first = first;
  m_last = last;
}

void CKitDisplay::ShowAllItems() {
  m_rangeSet = false;
}

void CKitDisplay::SetFixedRange(double low, double high) {
  m_fixed = true;
  // The bounds are ordered, so SetFixedRange(5, 2) stores 2 to 5.
  m_fixedLow = std::min(low, high);
  m_fixedHigh = std::max(low, high);
}

void CKitDisplay::SetAutoRange() {
  m_fixed = false;
}

std::vector<const CKitSeries*> CKitDisplay::Resolve() const {
  std::vector<const CKitSeries*> out;
  out.reserve(m_series.size());
  // Keeps a null entry for each unresolved number, so positions still match m_series (and kHigh to
  // kClose); without a graph every entry is null.
  for (int number : m_series) out.push_back(m_graph ? m_graph->FindSeries(number) : nullptr);
  return out;
}

uint64_t CKitDisplay::VersionKey(bool withLooks) const {
  // Versions only grow, so their sum changes with every change of any of the series.
  uint64_t key = 0;
  for (const CKitSeries* s : Resolve()) {
    if (!s) continue;
    // Null series add nothing. Columns passes withLooks because its columns store look ids;
    // extremes depend on values only.
    key += s->ValueVersion();
    if (withLooks) key += s->LookVersion();
  }
  return key;
}

// Example: 100 items, a visible range of 20 to 150 and scale slots 0 to 80 give 20 to 80. With
// zero items hi starts at -1, so the result is false. The signed 64-bit arithmetic keeps size - 1
// from wrapping.
bool CKitDisplay::Clip(const CKitScale& scale, size_t size, int* first, int* last) const {
  int64_t lo = 0;
  int64_t hi = static_cast<int64_t>(size) - 1;
  if (m_rangeSet) {
    lo = std::max<int64_t>(lo, m_first);
    hi = std::min<int64_t>(hi, m_last);
  }
  lo = std::max<int64_t>(lo, scale.First());
  hi = std::min<int64_t>(hi, scale.Last());
  if (hi < lo) return false;
  *first = static_cast<int>(lo);
  *last = static_cast<int>(hi);
  return true;
}

bool CKitDisplay::VisibleExtremes(double* low, double* high) const {
  const std::vector<const CKitSeries*> series = Resolve();
  const bool bars = IsBarType(m_type);
  // For bars only indexes present in all four series count, so the size is the smallest, with an
  // unresolved series counting as 0.
  size_t size = std::numeric_limits<size_t>::max();
  for (const CKitSeries* s : series) size = std::min(size, s ? s->Size() : 0);
  // With no series the minimum would stay at the size_t maximum, so it is reset to 0.
  if (series.empty()) size = 0;
  // Other types use the longest series; each shorter series is limited to its own size in the loop
  // below.
  if (!bars) {
    size = 0;
    for (const CKitSeries* s : series) size = std::max(size, s ? s->Size() : 0);
  }
  int first = 0, last = -1;
  if (m_rangeSet) {
    first = m_first;
    last = m_last;
  } else {
    // Without a set range every item up to size - 1 is shown, with size capped to the int range.
    last = static_cast<int>(std::min<size_t>(size, std::numeric_limits<int>::max())) - 1;
  }
  // The key holds only range and versions; a type or series change is caught by the flags SetType
  // and SetSeries clear.
  const CExtremesKey key{first, last, VersionKey(false)};
  if (!m_extremesValid || !(key == m_extremesKey)) {
    m_extremesKey = key;
    m_extremesValid = true;
    float lo = std::numeric_limits<float>::infinity();
    float hi = -std::numeric_limits<float>::infinity();
    // A set range may start below zero, so the scan starts at index 0 at the earliest.
    const int64_t from = std::max(0, first);
    for (const CKitSeries* s : series) {
      if (!s) continue;
      // A bar counts only where all four of its series have an item.
      const size_t limit = bars ? size : s->Size();
      const int64_t to = std::min<int64_t>(last, static_cast<int64_t>(limit) - 1);
      if (to < from) continue;
      float seriesLo = 0, seriesHi = 0;
      // A series with no extremes in from..to adds nothing.
      if (!s->Extremes(from, to, &seriesLo, &seriesHi)) continue;
      lo = std::min(lo, seriesLo);
      hi = std::max(hi, seriesHi);
    }
    // If no series gave a value, lo is still +infinity and hi -infinity, so there are no extremes.
    m_hasExtremes = lo <= hi;
    // Example: values from 3 to 7 give 0 to 7; values from -4 to -1 give -4 to 0.
    if (m_hasExtremes && m_type == CKitChartType::kHistogram) {
      lo = std::min(lo, 0.0f);
      hi = std::max(hi, 0.0f);
    }
    m_low = lo;
    m_high = hi;
  }
  if (!m_hasExtremes) return false;
  *low = m_low;
  *high = m_high;
  return true;
}

const std::vector<std::vector<CKitColumn>>& CKitDisplay::Columns(const CKitScale& scale) const {
  // A scale that is not dense gets this shared empty list; nothing is cached for it.
  static const std::vector<std::vector<CKitColumn>> kNone;
  if (!scale.Dense()) return kNone;
  const CColumnsKey key{
      m_rangeSet ? m_first : 0, m_rangeSet ? m_last : -1, scale.First(), scale.Last(),
      scale.ColumnCount(),      VersionKey(true)};
  // The returned reference stays valid until a call with a different key rebuilds the columns.
  if (m_columnsValid && key == m_columnsKey) return m_columns;
  m_columnsKey = key;
  m_columnsValid = true;
  m_columns.clear();

  const std::vector<const CKitSeries*> series = Resolve();
  const size_t columns = static_cast<size_t>(scale.ColumnCount());
  // Walks the items of one pixel column after the other: the column of an item is found by
  // comparing with the next column's first index, without a division per item.
  auto forEachColumn = [&](size_t size, auto&& visit) {
    // An empty clip leaves `visit` uncalled, so every column stays unused.
    int first = 0, last = -1;
    if (!Clip(scale, size, &first, &last)) return;
    const int64_t count = scale.Count();
    int64_t i = first;
    while (i <= last) {
      const int column = scale.ColumnOf(static_cast<int>(i));
      // First index of the next column: the smallest j with (j - f) * columns / count > column.
      const int64_t next = scale.First() + ((static_cast<int64_t>(column) + 1) * count +
                                            static_cast<int64_t>(columns) - 1) /
                                               static_cast<int64_t>(columns);
      // Taking at least i guarantees the loop advances; the bound keeps it inside the clipped
      // range.
      const int64_t end = std::min<int64_t>(last, std::max<int64_t>(next - 1, i));
      visit(column, static_cast<size_t>(i), static_cast<size_t>(end));
      i = end + 1;
    }
  };

  if (IsBarType(m_type)) {
    // Bars need all four series; otherwise the cache stays empty.
    if (series.size() < 4 || !series[kHigh] || !series[kLow] || !series[kOpen] || !series[kClose]) {
      return m_columns;
    }
    size_t size = series[0]->Size();
    for (size_t k = 1; k < 4; ++k) size = std::min(size, series[k]->Size());
    // One vector of `columns` entries, all unused until an item fills them.
    m_columns.assign(1, std::vector<CKitColumn>(columns));
    std::vector<CKitColumn>& out = m_columns[0];
    const CKitSeries& close = *series[kClose];
    forEachColumn(size, [&](int column, size_t from, size_t to) {
      // The column spans every price present in it, as the full drawing of its bars does.
      float lo = std::numeric_limits<float>::infinity();
      float hi = -lo;
      for (size_t k = 0; k < 4; ++k) {
        float a = 0, b = 0;
        if (!series[k]->Extremes(from, to, &a, &b)) continue;
        lo = std::min(lo, a);
        hi = std::max(hi, b);
      }
      // The newest drawn bar (high and low present) gives the colour.
      size_t newest = to;
      // Walks back from the column's last index to the newest bar with both high and low, stopping
      // at the column's first index.
      while (newest > from && !(series[kHigh]->Usable(newest) && series[kLow]->Usable(newest))) {
        --newest;
      }
      // The walk can stop at `from` without a usable bar, so the check is repeated before the
      // column is marked used.
      if (lo <= hi && series[kHigh]->Usable(newest) && series[kLow]->Usable(newest)) {
        CKitColumn& c = out[column];
        c.used = true;
        c.low = lo;
        c.high = hi;
        c.look = close.LookId(newest);
      }
    });
    return m_columns;
  }

  for (const CKitSeries* s : series) {
    // Each series gets a vector, an unresolved one too, so vector k in DrawColumns still belongs
    // to series k.
    m_columns.emplace_back(columns);
    if (!s) continue;
    std::vector<CKitColumn>& out = m_columns.back();
    forEachColumn(s->Size(), [&](int column, size_t from, size_t to) {
      CKitColumn& c = out[column];
      // If the series has no extremes here, the column stays unused.
      if (!s->Extremes(from, to, &c.low, &c.high)) return;
      // f and l become the first and last usable items of the column; a line's joins run through
      // their values, and the look comes from l.
      size_t f = from;
      while (!s->Usable(f)) ++f;
      size_t l = to;
      while (!s->Usable(l)) --l;
      c.used = true;
      c.first = s->Value(f);
      c.last = s->Value(l);
      c.look = s->LookId(l);
      // Joined when the item before the column's first is drawn too (the line runs on).
      c.joined = f > 0 && s->Usable(f - 1);
    });
  }
  return m_columns;
}

double CKitDisplay::BarWidth(const CKitScale& scale) const {
  // Seventy per cent of a slot, capped by maxBarWidth when it is positive. Example: a slot of 10
  // gives 7; with maxBarWidth 5 it gives 5.
  double width = scale.SlotWidth() * 0.7;
  if (m_format.maxBarWidth > 0) width = std::min(width, static_cast<double>(m_format.maxBarWidth));
  return width;
}

void CKitDisplay::Draw(QPainter& painter, const CKitScale& scale) const {
  // A dense scale draws pixel columns whatever the type.
  if (scale.Dense()) {
    DrawColumns(painter, scale);
    return;
  }
  switch (m_type) {
    case CKitChartType::kOhlcBars:
    case CKitChartType::kCandles:
      DrawBars(painter, scale);
      break;
    case CKitChartType::kLine:
      DrawLines(painter, scale);
      break;
    case CKitChartType::kMarkers:
      DrawMarkers(painter, scale);
      break;
    case CKitChartType::kHistogram:
      DrawHistogram(painter, scale);
      break;
  }
}

void CKitDisplay::DrawBars(QPainter& painter, const CKitScale& scale) const {
  const std::vector<const CKitSeries*> series = Resolve();
  if (series.size() < 4 || !series[kHigh] || !series[kLow] || !series[kOpen] || !series[kClose]) {
    return;
  }
  const CKitSeries& high = *series[kHigh];
  const CKitSeries& low = *series[kLow];
  const CKitSeries& open = *series[kOpen];
  const CKitSeries& close = *series[kClose];
  // Only indexes present in all four series are drawn.
  size_t size = std::min(std::min(high.Size(), low.Size()), std::min(open.Size(), close.Size()));
  int first = 0, last = -1;
  if (!Clip(scale, size, &first, &last)) return;

  const bool candles = m_type == CKitChartType::kCandles;
  // Half the bar's width in whole pixels; below three pixels a slot shows the range line only.
  const int half = scale.SlotWidth() >= 3 ? std::max(1, static_cast<int>(BarWidth(scale) / 2)) : 0;
  CByLook<QLineF> lines;
  CByLook<QRectF> filled;
  CByLook<QRectF> hollow;
  // Coordinates are rounded to whole pixels; x at floor + 0.5 puts a one-pixel vertical line on a
  // single pixel column.
  painter.setRenderHint(QPainter::Antialiasing, false);
  for (int i = first; i <= last; ++i) {
    if (!Usable(high, i) || !Usable(low, i)) continue;
    const uint32_t look = close.LookId(i);
    const double x = std::floor(scale.X(i)) + 0.5;
    const double yh = std::round(scale.Y(high.Value(i)));
    const double yl = std::round(scale.Y(low.Value(i)));
    const bool hasOpen = Usable(open, i);
    const bool hasClose = Usable(close, i);
    // A candle needs room for a body and both open and close. Otherwise it falls back to the range
    // line, and OHLC bars add their ticks there.
    if (candles && half > 0 && hasOpen && hasClose) {
      const double yo = std::round(scale.Y(open.Value(i)));
      const double yc = std::round(scale.Y(close.Value(i)));
      const double top = std::min(yo, yc), bottom = std::max(yo, yc);
      // Equal open and close still give a body one pixel tall.
      const QRectF body(x - half, top, 2.0 * half, std::max(1.0, bottom - top));
      std::vector<QLineF>& wick = lines.For(look);
      const double yTop = std::min(yh, yl), yBottom = std::max(yh, yl);
      // An open equal to the close counts as filled.
      if (open.Value(i) < close.Value(i)) {
        // Hollow: the wick stops at the body so the inside stays empty.
        if (yTop < top) wick.emplace_back(x, yTop, x, top);
        if (yBottom > bottom) wick.emplace_back(x, bottom, x, yBottom);
        hollow.For(look).push_back(body);
      } else {
        wick.emplace_back(x, yTop, x, yBottom);
        filled.For(look).push_back(body);
      }
      continue;
    }
    std::vector<QLineF>& out = lines.For(look);
    out.emplace_back(x, yh, x, yl);
    if (!candles && half > 0) {
      if (hasOpen) {
        // The half pixel centres the one-pixel tick on a row.
        const double yo = std::round(scale.Y(open.Value(i))) + 0.5;
        out.emplace_back(x - half, yo, x, yo);
      }
      if (hasClose) {
        const double yc = std::round(scale.Y(close.Value(i))) + 0.5;
        out.emplace_back(x, yc, x + half, yc);
      }
    }
  }
  // Wicks and range lines are drawn first, so filled bodies drawn next cover any wick inside them.
  for (const auto& [look, group] : lines.Groups()) {
    painter.setPen(PenOf(close.LookById(look), false));
    painter.drawLines(group.data(), static_cast<int>(group.size()));
  }
  for (const auto& [look, group] : filled.Groups()) {
    const QColor colour = QColor::fromRgba(close.LookById(look).colour);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawRects(group.data(), static_cast<int>(group.size()));
  }
  for (const auto& [look, group] : hollow.Groups()) {
    QPen pen = PenOf(close.LookById(look), false);
    pen.setWidth(1);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // The half-pixel inset keeps a one-pixel outline on the body's own pixels.
    for (const QRectF& r : group) painter.drawRect(r.adjusted(0.5, 0.5, -0.5, -0.5));
  }
  // Resets the brush so later drawing with this painter is not filled.
  painter.setBrush(Qt::NoBrush);
}

void CKitDisplay::DrawLines(QPainter& painter, const CKitScale& scale) const {
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setBrush(Qt::NoBrush);
  // `run` collects consecutive usable points of one look and is shared by all series; the flush
  // after each series empties it.
  std::vector<QPointF> run;
  for (const CKitSeries* s : Resolve()) {
    if (!s) continue;
    int first = 0, last = -1;
    if (!Clip(scale, s->Size(), &first, &last)) continue;
    uint32_t runLook = 0;
    auto flush = [&]() {
      if (run.empty()) return;
      painter.setPen(PenOf(s->LookById(runLook)));
      // An isolated item between nulls is drawn as a single point.
      if (run.size() == 1) {
        painter.drawPoint(run[0]);
      } else {
        painter.drawPolyline(run.data(), static_cast<int>(run.size()));
      }
      run.clear();
    };
    // A line enters the visible range from the item just before it, so scrolling does not cut
    // the first segment away.
    const int from = first > 0 && Usable(*s, first - 1) ? first - 1 : first;
    for (int i = from; i <= last; ++i) {
      // A null item ends the current run, so the line breaks there.
      if (!Usable(*s, i)) {
        flush();
        continue;
      }
      const QPointF p(scale.X(i), scale.Y(s->Value(i)));
      const uint32_t look = s->LookId(i);
      if (run.empty()) {
        runLook = look;
      } else if (look != runLook) {
        // The segment into an item takes that item's look.
        const QPointF previous = run.back();
        // Example: looks A, A, B. Points 0 and 1 are flushed in look A, then point 1 starts the
        // new run, so the segment from 1 to 2 is drawn in look B and the line stays unbroken.
        flush();
        run.push_back(previous);
        runLook = look;
      }
      run.push_back(p);
    }
    flush();
  }
}

void CKitDisplay::DrawMarkers(QPainter& painter, const CKitScale& scale) const {
  painter.setRenderHint(QPainter::Antialiasing, true);
  for (const CKitSeries* s : Resolve()) {
    if (!s) continue;
    int first = 0, last = -1;
    if (!Clip(scale, s->Size(), &first, &last)) continue;
    CByLook<QPointF> centres;
    for (int i = first; i <= last; ++i) {
      if (Usable(*s, i)) centres.For(s->LookId(i)).emplace_back(scale.X(i), scale.Y(s->Value(i)));
    }
    for (const auto& [id, group] : centres.Groups()) {
      const CKitLook& look = s->LookById(id);
      const QColor colour = QColor::fromRgba(look.colour);
      // A cross is drawn with a pen one sixth of the diameter wide, at least one pixel (a diameter
      // of 10 gives about 1.67); other markers are filled with no outline.
      if (look.marker == CKitMarker::kCross) {
        QPen pen(colour);
        pen.setWidthF(std::max(1.0, MarkerDiameter(look) / 6));
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
      } else {
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
      }
      const double d = MarkerDiameter(look);
      for (const QPointF& c : group) DrawMarker(painter, look.marker, c, d);
    }
  }
  painter.setBrush(Qt::NoBrush);
}

void CKitDisplay::DrawHistogram(QPainter& painter, const CKitScale& scale) const {
  painter.setRenderHint(QPainter::Antialiasing, false);
  // The pixel row of value zero, where every bar starts.
  const double y0 = std::round(scale.Y(0));
  const int half = scale.SlotWidth() >= 3 ? std::max(1, static_cast<int>(BarWidth(scale) / 2)) : 0;
  for (const CKitSeries* s : Resolve()) {
    if (!s) continue;
    int first = 0, last = -1;
    if (!Clip(scale, s->Size(), &first, &last)) continue;
    CByLook<QRectF> bars;
    for (int i = first; i <= last; ++i) {
      if (!Usable(*s, i)) continue;
      const double x = std::floor(scale.X(i));
      const double y = std::round(scale.Y(s->Value(i)));
      const double top = std::min(y, y0), bottom = std::max(y, y0);
      // Slots narrower than three pixels give one-pixel-wide bars at the item's pixel column.
      const double left = half > 0 ? x - half : x;
      const double width = half > 0 ? 2.0 * half : 1.0;
      // A value at zero still gets a bar one pixel tall.
      bars.For(s->LookId(i)).emplace_back(left, top, width, std::max(1.0, bottom - top));
    }
    painter.setPen(Qt::NoPen);
    for (const auto& [id, group] : bars.Groups()) {
      painter.setBrush(QColor::fromRgba(s->LookById(id).colour));
      painter.drawRects(group.data(), static_cast<int>(group.size()));
    }
  }
  painter.setBrush(Qt::NoBrush);
}

void CKitDisplay::DrawColumns(QPainter& painter, const CKitScale& scale) const {
  const std::vector<std::vector<CKitColumn>>& columns = Columns(scale);
  const std::vector<const CKitSeries*> series = Resolve();
  // Column c is drawn at pixel column left + c.
  const double left = std::floor(scale.Plot().left());
  const bool bars = IsBarType(m_type);
  painter.setRenderHint(QPainter::Antialiasing, false);
  for (size_t k = 0; k < columns.size(); ++k) {
    // Bar columns take their looks from the close series; other types take them from the series of
    // the same position.
    const CKitSeries* looks = bars ? (series.size() > kClose ? series[kClose] : nullptr)
                                   : (k < series.size() ? series[k] : nullptr);
    if (!looks) continue;
    const std::vector<CKitColumn>& cols = columns[k];
    if (m_type == CKitChartType::kMarkers) {
      CByLook<QPointF> centres;
      for (size_t c = 0; c < cols.size(); ++c) {
        if (!cols[c].used) continue;
        // Dense markers are drawn at a column's high and, when it differs, also at its low.
        const double x = left + c + 0.5;
        std::vector<QPointF>& out = centres.For(cols[c].look);
        out.emplace_back(x, scale.Y(cols[c].high));
        if (cols[c].low != cols[c].high) out.emplace_back(x, scale.Y(cols[c].low));
      }
      painter.setRenderHint(QPainter::Antialiasing, true);
      for (const auto& [id, group] : centres.Groups()) {
        const CKitLook& look = looks->LookById(id);
        const QColor colour = QColor::fromRgba(look.colour);
        // Here a cross gets a default pen without the width DrawMarkers gives it.
        painter.setPen(look.marker == CKitMarker::kCross ? QPen(colour) : QPen(Qt::NoPen));
        painter.setBrush(look.marker == CKitMarker::kCross ? QBrush() : QBrush(colour));
        for (const QPointF& p : group) DrawMarker(painter, look.marker, p, MarkerDiameter(look));
      }
      painter.setBrush(Qt::NoBrush);
      continue;
    }
    // Each column is a one-pixel-wide span from its highest to its lowest row, filled as a
    // rectangle (the cheapest thing the painter draws); a line's joins between columns follow.
    CByLook<QRect> spans;
    CByLook<QLineF> joins;
    const double y0 = std::round(scale.Y(0));
    const int leftPixel = static_cast<int>(left);
    for (size_t c = 0; c < cols.size(); ++c) {
      const CKitColumn& col = cols[c];
      if (!col.used) continue;
      double top = std::round(scale.Y(col.high));
      double bottom = std::round(scale.Y(col.low));
      // Histogram spans always reach the zero row.
      if (m_type == CKitChartType::kHistogram) {
        top = std::min(top, y0);
        bottom = std::max(bottom, y0);
      }
      // The height adds one so both the top and the bottom rows are filled: top 10 and bottom 12
      // give three rows.
      spans.For(col.look).emplace_back(leftPixel + static_cast<int>(c), static_cast<int>(top), 1,
                                       static_cast<int>(bottom - top) + 1);
      // A join runs from the previous column's last value at x - 1 to this column's first value at
      // x, so a line crossing columns shows no gap.
      if (m_type == CKitChartType::kLine && col.joined && c > 0 && cols[c - 1].used) {
        const double x = left + c + 0.5;
        joins.For(col.look).emplace_back(x - 1, scale.Y(cols[c - 1].last), x, scale.Y(col.first));
      }
    }
    painter.setPen(Qt::NoPen);
    for (const auto& [id, group] : spans.Groups()) {
      painter.setBrush(QColor::fromRgba(looks->LookById(id).colour));
      painter.drawRects(group.data(), static_cast<int>(group.size()));
    }
    painter.setBrush(Qt::NoBrush);
    for (const auto& [id, group] : joins.Groups()) {
      QPen pen(QColor::fromRgba(looks->LookById(id).colour));
      pen.setWidth(1);
      pen.setCapStyle(Qt::FlatCap);
      painter.setPen(pen);
      painter.drawLines(group.data(), static_cast<int>(group.size()));
    }
  }
}

bool CKitDisplay::HitTest(const CKitScale& scale, double x, double y, double tolerance,
                          CHit* hit) const {
  const std::vector<const CKitSeries*> series = Resolve();
  // The searched indexes widen the point by the tolerance plus half a slot and one pixel on each
  // side, so items whose drawing reaches the point are included.
  const int from = scale.IndexAt(x - tolerance - (scale.SlotWidth() / 2 + 1));
  const int to = scale.IndexAt(x + tolerance + (scale.SlotWidth() / 2 + 1));
  const QPointF point(x, y);
  bool found = false;
  // Keeps the smallest distance within the tolerance; on a tie the earlier offer stays. `hit` is
  // written only once something is found.
  auto offer = [&](int number, int index, double distance) {
    if (distance > tolerance) return;
    if (!found || distance < hit->distance) {
      found = true;
      hit->series = number;
      hit->index = index;
      hit->distance = distance;
    }
  };

  if (IsBarType(m_type)) {
    if (series.size() < 4 || !series[kHigh] || !series[kLow] || !series[kOpen] || !series[kClose]) {
      return false;
    }
    size_t size = series[0]->Size();
    for (size_t k = 1; k < 4; ++k) size = std::min(size, series[k]->Size());
    int first = 0, last = -1;
    if (!Clip(scale, size, &first, &last)) return false;
    // The bar's half width is at least half a pixel, so even a thin bar can be hit.
    const double half = std::max(0.5, BarWidth(scale) / 2);
    for (int i = std::max(first, from); i <= std::min(last, to); ++i) {
      if (!Usable(*series[kHigh], i) || !Usable(*series[kLow], i)) continue;
      const double yh = scale.Y(series[kHigh]->Value(i));
      const double yl = scale.Y(series[kLow]->Value(i));
      const double cx = scale.X(i);
      const double dx = Outside(x, cx - half, cx + half);
      const double dy = Outside(y, std::min(yh, yl), std::max(yh, yl));
      // The larger of the two distances outside the bar's box, so any point inside the box is at
      // distance 0.
      const double distance = std::max(dx, dy);
      if (distance > tolerance) continue;
      // The item of the bar nearest to the point in height.
      size_t nearest = kHigh;
      double best = std::numeric_limits<double>::infinity();
      for (size_t k = 0; k < 4; ++k) {
        if (!Usable(*series[k], i)) continue;
        const double d = std::fabs(scale.Y(series[k]->Value(i)) - y);
        if (d < best) {
          best = d;
          nearest = k;
        }
      }
      // The position of the nearest value is mapped back to its series number: a point beside the
      // open tick reports the open series.
      offer(m_series[nearest], i, distance);
    }
    return found;
  }

  for (size_t k = 0; k < series.size(); ++k) {
    const CKitSeries* s = series[k];
    if (!s) continue;
    int first = 0, last = -1;
    if (!Clip(scale, s->Size(), &first, &last)) continue;
    const int lo = std::max(first, from), hi = std::min(last, to);
    for (int i = lo; i <= hi; ++i) {
      if (!Usable(*s, i)) continue;
      const QPointF p(scale.X(i), scale.Y(s->Value(i)));
      switch (m_type) {
        case CKitChartType::kLine: {
          // First the distance to the item itself.
          offer(m_series[k], i, std::hypot(x - p.x(), y - p.y()));
          // On the line between two items: the nearer item.
          if (i < last && Usable(*s, i + 1)) {
            const QPointF q(scale.X(i + 1), scale.Y(s->Value(i + 1)));
            const double d = DistanceToSegment(point, p, q);
            // The segment's distance goes to whichever end is nearer in x; a tie goes to i.
            offer(m_series[k], std::fabs(x - p.x()) <= std::fabs(x - q.x()) ? i : i + 1, d);
          }
          break;
        }
        case CKitChartType::kMarkers: {
          const double r = MarkerDiameter(s->Look(i)) / 2;
          // Measured from the marker's edge, so any point inside the marker counts as 0.
          offer(m_series[k], i, std::max(0.0, std::hypot(x - p.x(), y - p.y()) - r));
          break;
        }
        case CKitChartType::kHistogram: {
          const double half = std::max(0.5, BarWidth(scale) / 2);
          const double y0 = scale.Y(0);
          const double dx = Outside(x, p.x() - half, p.x() + half);
          // Like a bar's box: the bar spans from the value to zero and is at least half a pixel
          // wide each side.
          const double dy = Outside(y, std::min(p.y(), y0), std::max(p.y(), y0));
          offer(m_series[k], i, std::max(dx, dy));
          break;
        }
        // Bar types return above, so this branch takes no other case.
        default:
          break;
      }
    }
  }
  return found;
}
