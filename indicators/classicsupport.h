// Small helpers shared by the classic indicator kinds: the simple running average, drawing a plot
// and the price of a bar by price type. Inline because they sit in loops over every bar. Any
// thread.
#pragma once

#include <cstdint>
#include <cstring>

#include "data/bar.h"
#include "indicators/indicator.h"

namespace classic {

// The price field of a price type: 1 open, 2 high, 3 low, anything else close (chosen once
// per pass instead of once per bar).
inline float CBar::*PriceField(int type) {
  switch (type) {
    case 1:
      return &CBar::open;
    case 2:
      return &CBar::high;
    case 3:
      return &CBar::low;
    default:
      return &CBar::close;
  }
}

// The simple running average of a series x with length n > 0 at bar i, from the previous
// bar's average: bar 0 takes x itself, the first n bars average everything so far, later
// bars drop x[i - n] and take x[i].
inline float RunningAverage(int i, int n, float previous, float x, float dropped) {
  if (i == 0) return x;
  if (i < n) return (static_cast<float>(i) * previous + x) / static_cast<float>(i + 1);
  return (static_cast<float>(n) * previous + x - dropped) / static_cast<float>(n);
}

inline void ClearDrawn(CIndicatorBar& bar) {
  std::memset(bar.m_draw, 0, sizeof bar.m_draw);
}

// Plot k shows `value` on this bar when `drawn`; an undrawn plot holds 0.
inline void SetPlot(CIndicatorBar& bar, int k, bool drawn, float value) {
  bar.m_value[k] = drawn ? value : 0.0f;
  bar.m_draw[k] = drawn ? 1 : 0;
}

// Whether bar i lies at or after bar `first` (computed without overflow for any lengths).
inline bool From(int i, int64_t first) {
  return static_cast<int64_t>(i) >= first;
}

}  // namespace classic
