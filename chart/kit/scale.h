// The one mapping between the values of a graph and the pixels of its plot area: item indices
// run left to right in equal slots, values bottom to top. Everything the kit draws or hit tests
// goes through it, so drawing and pointing always agree. User-interface thread only.
#pragma once

#include <QRectF>

class CKitScale {
 public:
  CKitScale() = default;
  // `plot`: the plot area; `first`..`last`: the item indices shown across it (empty when
  // last < first); `low`..`high`: the values at the bottom and the top edge (a span of zero is
  // widened so that no division by zero can happen).
  CKitScale(const QRectF& plot, int first, int last, double low, double high);

  const QRectF& Plot() const { return m_plot; }
  int First() const { return m_first; }
  int Last() const { return m_last; }
  // Number of item slots across the plot (0 when nothing is shown).
  int Count() const { return m_count; }
  double Low() const { return m_low; }
  double High() const { return m_high; }

  // Width of one item's slot in pixels.
  double SlotWidth() const { return m_slot; }
  // Horizontal centre of item `index`'s slot.
  double X(double index) const { return m_plot.left() + (index - m_first + 0.5) * m_slot; }
  // Vertical pixel of `value`.
  double Y(double value) const { return m_plot.bottom() - (value - m_low) * m_pixelsPerValue; }
  // The value at pixel row `y`.
  double ValueAt(double y) const { return m_low + (m_plot.bottom() - y) / m_pixelsPerValue; }
  // The index whose slot holds pixel column `x` (may lie outside First()..Last()).
  int IndexAt(double x) const;
  // Whether more items are shown than the plot has pixel columns.
  bool Dense() const { return Count() > ColumnCount(); }
  // Number of whole pixel columns of the plot (at least 1).
  int ColumnCount() const;
  // The pixel column (0-based from the plot's left) that item `index` falls into.
  int ColumnOf(int index) const;

 private:
  QRectF m_plot;
  int m_first = 0;
  int m_last = -1;
  double m_low = 0;
  double m_high = 1;
  int m_count = 0;
  double m_slot = 1;
  double m_pixelsPerValue = 1;
};
