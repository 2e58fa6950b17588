#include "chart/kit/scale.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

CKitScale::CKitScale(const QRectF& plot, int first, int last, double low, double high)
    : m_plot(plot), m_first(first), m_last(last), m_low(low), m_high(high) {
  if (!(m_high > m_low)) {
    // A flat range: centre the value in a span of one unit (or of its own size for large
    // values) so a single price still sits in the middle of the pane.
    const double half = std::max(0.5, std::fabs(m_low) * 0.005);
    m_low -= half;
    m_high += half;
  }
  // Counted wide: a range such as 0..INT_MAX must not overflow.
  const int64_t span = static_cast<int64_t>(m_last) - m_first + 1;
  m_count = static_cast<int>(std::clamp<int64_t>(span, 0, std::numeric_limits<int>::max()));
  const int count = m_count;
  m_slot = count > 0 ? m_plot.width() / count : m_plot.width();
  m_pixelsPerValue = m_plot.height() / (m_high - m_low);
}

int CKitScale::IndexAt(double x) const {
  if (m_slot <= 0) return m_first;
  const double index = m_first + std::floor((x - m_plot.left()) / m_slot);
  return static_cast<int>(
      std::clamp<double>(index, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

int CKitScale::ColumnCount() const {
  return std::max(1, static_cast<int>(std::floor(m_plot.width())));
}

int CKitScale::ColumnOf(int index) const {
  const int count = Count();
  if (count <= 0) return 0;
  const int64_t column = (static_cast<int64_t>(index) - m_first) * ColumnCount() / count;
  return static_cast<int>(std::clamp<int64_t>(column, 0, ColumnCount() - 1));
}
