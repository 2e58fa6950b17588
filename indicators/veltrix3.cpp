/*
 * Computes, bar by bar, a lower and an upper stop from volatility, %K, a fast and a slow average,
 * reflection-line pivots and %K crosses. It draws the lower stop while the overbought state holds
 * and the upper stop while the oversold state holds. Running values live in CVeltrix3State, which
 * m_resume supplies at the start bar and takes back after each bar. Per-bar values go into m_bars
 * so later bars can read earlier ones. In VLXMODE 1 it also marks closes that break through a
 * stop, and raises an alert when that happens on the last bar.
 */
#include "indicators/veltrix3.h"

#include "base/prefetch.h"
#include "data/barset.h"
#include "indicators/kinds.h"
#include "indicators/primitives.h"
#include "indicators/trendseries-inl.h"

void CVeltrix3Indicator::UpdateFrom(int index) {
  const int count = PassEnd();
  // With no bars to compute, or with the primitives unbound, nothing in m_bars is written.
  if (count <= 0 || !PrimitivesBound()) return;
  const CPrimitiveTable& p = Prims();
  const CBar* bars = m_barSet->GetBars().data();
  const int last = count - 1;

  const int32_t t = m_p.risk;
  const double td = t;
  const float m = m_p.moneyRisk;
  const int32_t slowLength = SlowAvgLength(t, false);
  const bool breakouts = m_p.mode == 1;

  // Lower candidates and stops start at 0 and upper ones at a large value, so the first real
  // candidate wins the max and min comparisons below.
  const CVeltrix3State initial{
      0, {0, 1000000.0f, 0, 1000000.0f}, {0, 0}, {0, 10000000.0f}, false, false};
  const CVeltrix3Bar empty;
  CVeltrix3State s;
  // Begin picks the first bar to compute and fills s with the state to start from; AfterBar at the
  // end of the body stores s so a later call can continue from there.
  for (int j = m_resume.Begin(index, initial, &s); j < count; ++j) {
    FetchAhead(bars, j);
    FetchAheadToWrite(m_bars.data(), j);
    CVeltrix3Bar& rec = m_bars[j];
    // Bar 0 reads its previous values from a default-constructed record.
    const CVeltrix3Bar& prev = j > 0 ? m_bars[j - 1] : empty;
    const CBar& bar = bars[j];

    const CRangeSeries range = BeginBar(bars, j, prev);
    const float v = range.volatility;
    rec.m_surgeCount = NextSurgeCount(j, range.move3, range.avgRange, prev.m_surgeCount);
    const float k = NextPctK(p, bars, j, rec.m_surgeCount, 9.0f);
    rec.m_pctK = k;
    const bool overboughtBar = OverboughtTest(p, k, t, bar);
    const bool oversoldBar = OversoldTest(p, k, t, bar);
    if (overboughtBar) {
      s.overbought = true;
      s.oversold = false;
    }
    // A bar that passes both tests ends in the oversold state, because this branch runs second.
    if (oversoldBar) {
      s.overbought = false;
      s.oversold = true;
    }

    const float fast = NextFastAvg(bars, j, prev.m_fastAvg);
    const float slow = NextSlowAvg(bars, j, prev.m_slowAvg, slowLength);
    rec.m_fastAvg = fast;
    rec.m_slowAvg = slow;
    float reflect = 0;
    // When NextReflect yields no value, s.reflect keeps the last computed line and this record's
    // m_reflect stays at its default.
    if (NextReflect(p, bars, j, t, &reflect)) {
      rec.m_reflect = reflect;
      s.reflect = reflect;
    }
    CStopCandidates& c = s.candidates;
    // The pivot update reads the reflection lines of the three earlier records, so it starts at
    // bar 3.
    if (j > 2) {
      UpdatePivotCandidates(p, bars, j, s.reflect, m_bars[j - 1].m_reflect, m_bars[j - 2].m_reflect,
                            m_bars[j - 3].m_reflect, v, t, &c);
    }
    if (j > 0) {
      UpdateCrossCandidates(p, bars, j, v, k, prev.m_pctK, t, &c);
      s.steps = StepStops(p, bar, 0.191f, v, prev.m_volatility, s.stops,
                          CStopPair{prev.m_lowerStop, prev.m_upperStop});
    }
    CStopPair& stops = s.stops;
    // Until T bars exist the money-risk step has nothing to measure against.
    if (j >= t) stops = MoneyRiskStops(p, bar, 50, s.steps, t, v, m);
    const float moneyRange = m * v;
    // A lower stop more than m * v below the low is pulled up to BSTOP's level; for example, m = 2
    // and v = 1.5 give 3, and a low of 100 with a stop of 96 leaves a gap of 4, so the stop is
    // replaced.
    if (moneyRange < bar.low - stops.lower) {
      stops.lower = static_cast<float>(p.BSTOP(v, k, 1, td, bar.low, 0.1));
    }
    if (moneyRange < stops.upper - bar.high) {
      stops.upper = static_cast<float>(p.SSTOP(v, k, 1, td, bar.high, 0.1));
    }
    if (fast <= slow && c.lower <= stops.lower) stops.lower = c.lower;
    if (fast >= slow && c.upper >= stops.upper) stops.upper = c.upper;
    // Cross candidates apply on every bar whatever the averages: they can only raise the lower
    // stop and lower the upper stop.
    if (c.crossLower > stops.lower) stops.lower = c.crossLower;
    if (c.crossUpper < stops.upper) stops.upper = c.crossUpper;
    // While %K stays extreme the stop on that side is held.
    if (j > 0) {
      // Across two bars with %K above 70, the lower stop is held at the previous value whenever
      // the new one is not above it.
      if (k > 70 && prev.m_pctK > 70 && stops.lower <= prev.m_lowerStop) {
        stops.lower = prev.m_lowerStop;
      }
      if (k < 30 && prev.m_pctK < 30 && stops.upper >= prev.m_upperStop) {
        stops.upper = prev.m_upperStop;
      }
    }
    rec.m_lowerStop = stops.lower;
    rec.m_upperStop = stops.upper;

    // A lower stop of 0 is not drawn, and neither is one above the bar's high.
    if (stops.lower > 0 && s.overbought && stops.lower <= bar.high) {
      rec.m_draw[0] = 1;
      rec.m_value[0] = stops.lower;
    }
    if (stops.upper > 0 && s.oversold && stops.upper >= bar.low) {
      rec.m_draw[1] = 1;
      rec.m_value[1] = stops.upper;
    }

    // The breakout tests compare against the previous bar's close and stops, so they start at bar
    // 1; only the last bar raises an alert.
    if (breakouts && j > 0) {
      const float prevClose = bars[j - 1].close;
      if (overboughtBar && prevClose < prev.m_upperStop && bar.close > stops.upper) {
        rec.m_draw[2] = 1;
        rec.m_value[2] = stops.upper;
        if (j == last) {
          RaiseSetupAlert(*this, bar, kBuySetupText, kAlertSoundUp, &rec.m_buyAlerted);
        }
      }
      if (oversoldBar && prevClose > prev.m_lowerStop && bar.close < stops.lower) {
        rec.m_draw[3] = 1;
        rec.m_value[3] = stops.lower;
        if (j == last) {
          RaiseSetupAlert(*this, bar, kSellSetupText, kAlertSoundDown, &rec.m_sellAlerted);
        }
      }
    }
    m_resume.AfterBar(j, count, s);
  }
}
