#include "indicators/trendseries.h"

#include <algorithm>
#include <cmath>

#include "data/bar.h"
#include "indicators/indicator.h"
#include "indicators/primitives.h"

namespace {

// Longest window or average the series work with; a length worked out from an absurd RISK
// must still convert to an integer.
constexpr double kLongestLength = 1 << 30;

// A length worked out in float, as a bar count: truncated, at least `lowest`.
int32_t ToLength(double value, int32_t lowest) {
  if (!(value >= lowest)) return lowest;  // also not-a-number
  if (value > kLongestLength) return static_cast<int32_t>(kLongestLength);
  return static_cast<int32_t>(value);
}

}  // namespace

int32_t IntParam(const CIndicatorParam& param) {
  return param.m_kind == INDPARAM_INT ? param.m_int : 0;
}

float FloatParam(const CIndicatorParam& param) {
  return param.m_kind == INDPARAM_FLOAT ? param.m_float : 0.0f;
}

CRangeSeries NextRangeSeries(const CBar* bars, int j, float prevAvgMove3, float prevAvgRange,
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

int32_t NextSurgeCount(int j, float move3, float avgRange, int32_t prevSurgeCount) {
  if (j < 9) return -1;
  if (static_cast<double>(move3) >= 4.6 * static_cast<double>(avgRange)) return 0;
  if (prevSurgeCount == -1 || prevSurgeCount == 6) return -1;
  return prevSurgeCount + 1;
}

float PctKBaseWindow(int32_t risk) {
  return Prims().KOVECM22(10, static_cast<float>(risk), 9, 11, 12, 4);
}

float NextPctK(const CBar* bars, int j, int32_t surgeCount, float baseWindow) {
  const int32_t window = surgeCount > -1 ? 4 : ToLength(baseWindow, 1);
  const int first = window > j ? 0 : j - window + 1;
  float highest = bars[j].high;
  float lowest = bars[j].low;
  for (int i = first; i < j; ++i) {
    highest = std::max(highest, bars[i].high);
    lowest = std::min(lowest, bars[i].low);
  }
  const CBar& bar = bars[j];
  return Prims().KOVERAT(lowest, highest, bar.high, bar.low, bar.close, 50, 25);
}

bool OverboughtTest(float pctK, int32_t risk, const CBar& bar) {
  return Prims().KOVEMAS101(pctK, static_cast<float>(risk), 17, 25, 0, bar.high, bar.low) == 1;
}

bool OversoldTest(float pctK, int32_t risk, const CBar& bar) {
  return Prims().KOVEMAS102(pctK, static_cast<float>(risk), 17, 25, 0, bar.low, bar.high) == 1;
}

float NextFastAvg(const CBar* bars, int j, float prevFastAvg) {
  const float close = bars[j].close;
  if (j == 0) return close;
  if (j <= 8) {
    return (static_cast<float>(j) * prevFastAvg + close) / static_cast<float>(j + 1);
  }
  return (9.0f * prevFastAvg + close - bars[j - 9].close) * 0.11111111f;
}

int32_t SlowAvgLength(int32_t risk, bool rounded) {
  double length = Prims().KOVECM02(7, 9, 4, static_cast<float>(risk), 22, 3, 5);
  if (rounded) length += 0.5;
  // A RISK of -6 or less would leave no bars to average (and read bars after the current
  // one); the average then follows the close.
  return ToLength(length, 1);
}

float NextSlowAvg(const CBar* bars, int j, float prevSlowAvg, int32_t length) {
  const float close = bars[j].close;
  if (j == 0) return close;
  if (j < length) {
    return (static_cast<float>(j) * prevSlowAvg + close) / static_cast<float>(j + 1);
  }
  const float n = static_cast<float>(length);
  return (n * prevSlowAvg + close - bars[j - length].close) / n;
}

bool NextReflect(const CBar* bars, int j, int32_t risk, float* reflect) {
  // The line reflects the bar against bar j - T; a negative RISK would reach for bars that
  // come later, so such a line is never drawn.
  if (j <= 0 || risk < 0 || j < risk) return false;
  const CBar& bar = bars[j];
  const CBar& prev = bars[j - 1];
  const CBar& back = bars[j - risk];
  *reflect = Prims().KOVEJES(bar.high, bar.low, prev.high, prev.low, back.high, back.low, 15,
                             back.close, 9);
  return true;
}

void UpdatePivotCandidates(const CBar* bars, int j, float j0, float j1, float j2, float j3,
                           float volatility, int32_t risk, CStopCandidates* candidates) {
  const CPrimitiveTable& p = Prims();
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

void UpdateCrossCandidates(const CBar* bars, int j, float volatility, float pctK, float prevPctK,
                           int32_t risk, CStopCandidates* candidates) {
  const CPrimitiveTable& p = Prims();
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

CStopPair StepStops(const CBar& bar, float f, float volatility, float prevVolatility,
                    const CStopPair& stops, const CStopPair& prevStops) {
  const CPrimitiveTable& p = Prims();
  CStopPair steps;
  steps.lower = p.KOVEBS105(bar.low, bar.high, bar.close, f, volatility, prevVolatility,
                            stops.lower, prevStops.lower);
  steps.upper = p.KOVESS105(bar.high, bar.low, bar.close, f, volatility, prevVolatility,
                            stops.upper, prevStops.upper);
  return steps;
}

CStopPair MoneyRiskStops(const CBar& bar, float n, const CStopPair& steps, int32_t risk,
                         float volatility, float moneyRisk) {
  const CPrimitiveTable& p = Prims();
  const float t = static_cast<float>(risk);
  CStopPair stops;
  stops.lower =
      p.KOVEBS0(bar.low, bar.high, bar.close, 5, n, steps.lower, t, volatility, moneyRisk);
  stops.upper =
      p.KOVESS0(bar.high, bar.low, bar.close, 5, n, steps.upper, t, volatility, moneyRisk);
  return stops;
}

void RaiseSetupAlert(CIndicator& indicator, const CBar& bar, const char* text, int32_t sound,
                     bool* alerted) {
  if (!indicator.IsAlertEnabled() || *alerted) return;
  indicator.RaiseAlert(bar.time, bar.close, text);
  SetPendingAlertSound(sound);
  *alerted = true;
}
