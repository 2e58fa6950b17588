#include "chart/kit/scale.h"

#include <algorithm>
#include <cmath>

CKitScale::CKitScale(const QRectF& plot, int first, int last, double low, double high)
    : m_plot(plot), m_first(first), m_last(last), m_low(low), m_high(high) {
  if (!(m_high > m_low)) {
    // A flat range: centre the value in a span of one unit (or of its own size for large
    // values) so a single price still sits in the middle of the pane.
    const double half = std::max(0.5, std::fabs(m_low) * 0.005);
    m_low -= half;
    m_high += half;
  }
  const int count = Count();
  m_slot = count > 0 ? m_plot.width() / count : m_plot.width();
  m_pixelsPerValue = m_plot.height() / (m_high - m_low);
}

int CKitScale::IndexAt(double x) const {
  if (m_slot <= 0) return m_first;
  return m_first + static_cast<int>(std::floor((x - m_plot.left()) / m_slot));
}

int CKitScale::ColumnCount() const {
  return std::max(1, static_cast<int>(std::floor(m_plot.width())));
}

int CKitScale::ColumnOf(int index) const {
  const int count = Count();
  if (count <= 0) return 0;
  const int64_t column = static_cast<int64_t>(index - m_first) * ColumnCount() / count;
  return static_cast<int>(std::clamp<int64_t>(column, 0, ColumnCount() - 1));
}
