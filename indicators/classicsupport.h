// Small helpers shared by the classic indicator kinds: the simple running average, drawing a plot
// and the price of a bar by price type. Inline because they sit in loops over every bar. Any
// thread.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <utility>

#include "base/prefetch.h"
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

// A plot's value on one bar and whether it is drawn there.
struct CPlotValue {
  bool drawn = false;
  float value = 0;
};

namespace detail {
template <size_t... K, class... Plots>
inline void SetPlotsAt(CIndicatorBar& bar, std::index_sequence<K...>, Plots... plots) {
  ((bar.m_value[K] = plots.drawn ? plots.value : 0.0f), ...);
  // Flag k is byte k of the word.
  static_assert(std::endian::native == std::endian::little);
  const uint32_t drawn = ((uint32_t{plots.drawn} << (8 * K)) | ... | 0u);
  std::memcpy(bar.m_draw, &drawn, sizeof drawn);
}
}  // namespace detail

// Plots 0, 1, ... of a bar from `plots` (an undrawn plot holds 0), and the drawn flags of all
// four at once: the plots not given are not drawn, and their values are left as they are (a
// kind passes every plot it ever draws). The flags go out as one 4-byte store; byte stores
// can alias anything, and would make a kind's loop reload its pointers at every bar.
template <class... Plots>
inline void SetPlots(CIndicatorBar& bar, Plots... plots) {
  static_assert(sizeof...(Plots) <= 4, "a bar has four plots");
  detail::SetPlotsAt(bar, std::index_sequence_for<Plots...>{}, CPlotValue(plots)...);
}

// The four drawn flags of a bar at once from `drawn`, whose byte k is flag k (see SetPlots).
inline void SetDrawn(CIndicatorBar& bar, uint32_t drawn) {
  static_assert(std::endian::native == std::endian::little);
  std::memcpy(bar.m_draw, &drawn, sizeof drawn);
}

// Whether bar i lies at or after bar `first` (computed without overflow for any lengths).
inline bool From(int i, int64_t first) {
  return static_cast<int64_t>(i) >= first;
}

}  // namespace classic
