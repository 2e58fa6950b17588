// The inline definitions of the per-bar series of trendseries.h: a pass over a million bars
// calls them for every bar, so they are compiled into each kind's loop. Include only from the
// kinds' .cpp files.
#pragma once

#include <algorithm>
#include <cmath>

#include "data/bar.h"
#include "indicators/primitives.h"
#include "indicators/trendseries.h"

namespace trendseries_detail {

// Longest window or average the series work with; a length worked out from an absurd RISK
// must still convert to an integer.
constexpr double kLongestLength = 1 << 30;

// A length worked out in float, as a bar count: truncated, at least `lowest`.
inline int32_t ToLength(double value, int32_t lowest) {
  if (!(value >= lowest)) return lowest;  // also not-a-number
  if (value > kLongestLength) return static_cast<int32_t>(kLongestLength);
  return static_cast<int32_t>(value);
}

}  // namespace trendseries_detail

inline CRangeSeries NextRangeSeries(const CBar* bars, int j, float prevAvgMove3, float prevAvgRange,
                                    float move3TenBack) {
  const CBar& bar = bars[j];
  const float range = bar.high - bar.low;
  CRangeSeries s;
  s.move3 = j > 2 ? std::fabs(bar.close - bars[j - 3].close) : 0.0f;
  // Moves exist from bar 3 on: they are averaged until ten of them exist, then the average
  // rolls over the last ten.
  if (j < 4) {
    s.avgMove3 = s.move3;
  } else if (j <= 12) {
    s.avgMove3 = (static_cast<float>(j - 3) * prevAvgMove3 + s.move3) / static_cast<float>(j - 2);
  } else {
    s.avgMove3 = (10.0f * prevAvgMove3 + s.move3 - move3TenBack) * 0.1f;
  }
  if (j == 0) {
    s.avgRange = range;
  } else if (j <= 9) {
    s.avgRange = (static_cast<float>(j) * prevAvgRange + range) / static_cast<float>(j + 1);
  } else {
    const CBar& old = bars[j - 10];
    s.avgRange = (10.0f * prevAvgRange + range - (old.high - old.low)) * 0.1f;
  }
  // A bar without range would give no volatility; the moves stand in for it.
  s.volatility = range == 0.0f ? s.avgMove3 : s.avgRange;
  return s;
}

// Two chains of max and min, over alternate bars, joined at the end: one chain made every bar
// of the window wait for the one before (a window of 9 bars cost more than the rest of the
// trade signal's step around it). Both chains start at bars[j] and keep the first value seen
// on a tie, so the result is the one chain's, a value that is not a number included.
inline CHighLow WindowHighLow(const CBar* bars, int j, int window) {
  float high = bars[j].high, high2 = high;
  float low = bars[j].low, low2 = low;
  int i = window > j ? 0 : j - window + 1;
  for (; i + 1 < j; i += 2) {
    high = std::max(high, bars[i].high);
    low = std::min(low, bars[i].low);
    high2 = std::max(high2, bars[i + 1].high);
    low2 = std::min(low2, bars[i + 1].low);
  }
  if (i < j) {
    high = std::max(high, bars[i].high);
    low = std::min(low, bars[i].low);
  }
  return CHighLow{std::max(high, high2), std::min(low, low2)};
}

inline int32_t NextSurgeCount(int j, float move3, float avgRange, int32_t prevSurgeCount) {
  if (j < 9) return -1;
  if (static_cast<double>(move3) >= 4.6 * static_cast<double>(avgRange)) return 0;
  if (prevSurgeCount == -1 || prevSurgeCount == 6) return -1;
  return prevSurgeCount + 1;
}

inline float NextPctK(const CPrimitiveTable& p, const CBar* bars, int j, int32_t surgeCount,
                      float baseWindow) {
  const int32_t window = surgeCount > -1 ? 4 : trendseries_detail::ToLength(baseWindow, 1);
  const CHighLow extremes = WindowHighLow(bars, j, window);
  const CBar& bar = bars[j];
  return p.KOVERAT(extremes.low, extremes.high, bar.high, bar.low, bar.close, 50, 25);
}

inline bool OverboughtTest(const CPrimitiveTable& p, float pctK, int32_t risk, const CBar& bar) {
  return p.KOVEMAS101(pctK, static_cast<float>(risk), 17, 25, 0, bar.high, bar.low) == 1;
}

inline bool OversoldTest(const CPrimitiveTable& p, float pctK, int32_t risk, const CBar& bar) {
  return p.KOVEMAS102(pctK, static_cast<float>(risk), 17, 25, 0, bar.low, bar.high) == 1;
}

inline float NextFastAvg(const CBar* bars, int j, float prevFastAvg) {
  const float close = bars[j].close;
  if (j == 0) return close;
  if (j <= 8) {
    return (static_cast<float>(j) * prevFastAvg + close) / static_cast<float>(j + 1);
  }
  return (9.0f * prevFastAvg + close - bars[j - 9].close) * 0.11111111f;
}

inline float NextSlowAvg(const CBar* bars, int j, float prevSlowAvg, int32_t length) {
  const float close = bars[j].close;
  if (j == 0) return close;
  if (j < length) {
    return (static_cast<float>(j) * prevSlowAvg + close) / static_cast<float>(j + 1);
  }
  const float n = static_cast<float>(length);
  return (n * prevSlowAvg + close - bars[j - length].close) / n;
}

inline bool NextReflect(const CPrimitiveTable& p, const CBar* bars, int j, int32_t risk,
                        float* reflect) {
  // The line reflects the bar against bar j - T; a negative RISK would reach for bars that
  // come later, so such a line is never drawn.
  if (j <= 0 || risk < 0 || j < risk) return false;
  const CBar& bar = bars[j];
  const CBar& prev = bars[j - 1];
  const CBar& back = bars[j - risk];
  *reflect =
      p.KOVEJES(bar.high, bar.low, prev.high, prev.low, back.high, back.low, 15, back.close, 9);
  return true;
}

inline void UpdatePivotCandidates(const CPrimitiveTable& p, const CBar* bars, int j, float j0,
                                  float j1, float j2, float j3, float volatility, int32_t risk,
                                  CStopCandidates* candidates) {
  const CBar& bar1 = bars[j - 1];
  const CBar& bar2 = bars[j - 2];
  const float t = static_cast<float>(risk);
  if (p.KOVECM07(j0, j1, j2, j3, 0.382f, bar1.low, volatility, t, bar2.low) == 1) {
    candidates->lower = static_cast<float>(p.BSTOP(volatility, 0, 0.382, risk, j1, 0.1));
  }
  if (p.KOVECM08(j0, j1, j2, j3, 0.382f, bar1.high, volatility, t, bar2.high) == 1) {
    candidates->upper = static_cast<float>(p.SSTOP(volatility, 0, 0.382, risk, j1, 0.1));
  }
}

inline void UpdateCrossCandidates(const CPrimitiveTable& p, const CBar* bars, int j,
                                  float volatility, float pctK, float prevPctK, int32_t risk,
                                  CStopCandidates* candidates) {
  const CBar& bar = bars[j];
  const float prevClose = bars[j - 1].close;
  const float lowC = std::min(bar.low, prevClose);
  const float highC = std::max(bar.high, prevClose);
  const float t = static_cast<float>(risk);
  if (p.KOVECON131(volatility, pctK, prevPctK, risk, lowC, 70) == 1 ||
      p.KOVECON132(bar.open, prevClose, volatility, 25, 20, pctK, prevPctK, t, bar.low, 16, 24) ==
          1) {
    candidates->crossLower = static_cast<float>(p.BSTOP(volatility, pctK, 0, risk, lowC, 0.1));
  }
  if (p.KOVECON141(volatility, pctK, prevPctK, risk, highC, 30) == 1 ||
      p.KOVECON142(bar.open, prevClose, volatility, 25, 20, pctK, prevPctK, t, bar.high, 16, 24) ==
          1) {
    candidates->crossUpper = static_cast<float>(p.SSTOP(volatility, pctK, 0, risk, highC, 0.1));
  }
}

inline CStopPair StepStops(const CPrimitiveTable& p, const CBar& bar, float f, float volatility,
                           float prevVolatility, const CStopPair& stops,
                           const CStopPair& prevStops) {
  CStopPair steps;
  steps.lower = p.KOVEBS105(bar.low, bar.high, bar.close, f, volatility, prevVolatility,
                            stops.lower, prevStops.lower);
  steps.upper = p.KOVESS105(bar.high, bar.low, bar.close, f, volatility, prevVolatility,
                            stops.upper, prevStops.upper);
  return steps;
}

inline CStopPair MoneyRiskStops(const CPrimitiveTable& p, const CBar& bar, float n,
                                const CStopPair& steps, int32_t risk, float volatility,
                                float moneyRisk) {
  const float t = static_cast<float>(risk);
  CStopPair stops;
  stops.lower =
      p.KOVEBS0(bar.low, bar.high, bar.close, 5, n, steps.lower, t, volatility, moneyRisk);
  stops.upper =
      p.KOVESS0(bar.high, bar.low, bar.close, 5, n, steps.upper, t, volatility, moneyRisk);
  return stops;
}
