/*
 * Computes Veltrix2's two trailing stops bar by bar: the lower stop is drawn while the fast
 * average is at or above the slow one, the upper stop while it is at or below. Each bar updates
 * the averages, the reflection line and the pivot candidates, computes money-risk stops, and lets
 * the candidates and the previous stops adjust them. The candidates, stops and steps are carried
 * in CVeltrix2State across bars and resumed passes through m_resume.
 */
#include "indicators/veltrix2.h"

#include <algorithm>

#include "data/barset.h"
#include "indicators/kinds.h"
#include "indicators/primitives.h"
#include "indicators/trendseries-inl.h"

namespace {

// The level of an upper stop or candidate that no price has set yet; never drawn.
constexpr float kNoUpperStop = 1000000000.0f;

}  // namespace

void CVeltrix2Indicator::UpdateFrom(int index) {
  const int count = PassEnd();
  if (count <= 0 || !PrimitivesBound()) return;
  const CPrimitiveTable& p = Prims();
  const CBar* bars = m_barSet->GetBars().data();

  const int32_t t = m_p.risk;
  const double td = t;
  // `t` is the RISK value and `m` the MONYRISK value, which multiplies the volatility unit `v`
  // below.
  const float m = m_p.moneyRisk;
  const int32_t slowLength = SlowAvgLength(t, false);

  // Lower levels start at 0 and upper ones at kNoUpperStop. Neither can be drawn until a price
  // sets it, because drawing requires a lower above 0 and an upper below kNoUpperStop.
  const CVeltrix2State initial{
      {0, kNoUpperStop, 0, kNoUpperStop}, {0, kNoUpperStop}, {0, kNoUpperStop}};
  const CVeltrix2Bar empty;
  CVeltrix2State s;
  for (int j = m_resume.Begin(index, initial, &s); j < count; ++j) {
    CVeltrix2Bar& rec = m_bars[j];
    const CVeltrix2Bar& prev = j > 0 ? m_bars[j - 1] : empty;
    const CBar& bar = bars[j];

    const CRangeSeries range = BeginBar(bars, j, prev);
    const float v = range.volatility;
    const float fast = NextFastAvg(bars, j, prev.m_fastAvg);
    const float slow = NextSlowAvg(bars, j, prev.m_slowAvg, slowLength);
    rec.m_fastAvg = fast;
    rec.m_slowAvg = slow;
    // A bar without a reflection line takes 0 as its line.
    float reflect = 0;
    NextReflect(p, bars, j, t, &reflect);
    rec.m_reflect = reflect;
    CStopCandidates& c = s.candidates;
    // UpdatePivotCandidates reads the reflection of the three bars before this one, so it starts
    // at bar 3.
    if (j > 2) {
      UpdatePivotCandidates(p, bars, j, reflect, m_bars[j - 1].m_reflect, m_bars[j - 2].m_reflect,
                            m_bars[j - 3].m_reflect, v, t, &c);
    }

    if (j > 0) {
      const float prevClose = bars[j - 1].close;
      // The averages crossing: a new candidate one unit beyond the bar.
      if (prev.m_fastAvg < prev.m_slowAvg && fast > slow) {
        c.lower = std::min(bar.low, prevClose) - v;
      }
      if (prev.m_fastAvg > prev.m_slowAvg && fast < slow) {
        c.upper = std::max(bar.high, prevClose) + v;
      }
      // An opening gap of 1.618 units; the levels 70 and 30 meet the averages as they are.
      const float tf = static_cast<float>(t);
      if (p.KOVECON132(bar.open, prevClose, v, 25, 20, fast, slow, tf, bar.low, 16, 24) == 1) {
        c.lower = static_cast<float>(p.BSTOP(v, reflect, 0, td, bar.low, 1));
      }
      if (p.KOVECON142(bar.open, prevClose, v, 25, 20, fast, slow, tf, bar.high, 16, 24) == 1) {
        c.upper = static_cast<float>(p.SSTOP(v, reflect, 0, td, bar.high, 1));
      }
      // This reads the previous bar's stops and volatility, so it runs only from bar 1 on; bar 0
      // uses the steps from the initial state.
      s.steps = StepStops(p, bar, -0.2f, v, prev.m_volatility, s.stops,
                          CStopPair{prev.m_lowerStop, prev.m_upperStop});
    }
    CStopPair& stops = s.stops;
    stops = MoneyRiskStops(p, bar, 58, s.steps, t, v, m);
    const float moneyRange = m * v;
    // Worked: with m 2 and v 1.5 the allowed gap is 3. A lower stop at 96 under a low of 100 is 4
    // away, so BSTOP replaces it.
    if (moneyRange < bar.low - stops.lower) {
      stops.lower = static_cast<float>(p.BSTOP(v, reflect, 1.5, td, bar.low, 0.1));
    }
    if (moneyRange < stops.upper - bar.high) {
      stops.upper = static_cast<float>(p.SSTOP(v, reflect, 1.5, td, bar.high, 0.1));
    }

    // The candidates take over against the trend.
    if (fast >= slow && c.lower >= stops.lower) stops.lower = c.lower;
    if (fast <= slow) {
      if (c.upper <= stops.upper) stops.upper = c.upper;
      if (c.lower <= stops.lower) stops.lower = c.lower;
    }
    if (fast >= slow && c.upper >= stops.upper) stops.upper = c.upper;

    // While the trend holds, its stop does not give ground.
    if (j > 0) {
      const bool wasUp = prev.m_fastAvg >= prev.m_slowAvg;
      const bool wasDown = prev.m_fastAvg <= prev.m_slowAvg;
      if (fast >= slow && wasUp && stops.lower <= prev.m_lowerStop) {
        stops.lower = prev.m_lowerStop;
      }
      if (fast <= slow && wasDown && stops.upper >= prev.m_upperStop) {
        stops.upper = prev.m_upperStop;
      }
    }
    // The stops are stored before they are drawn, because the next bar reads them as `prev`.
    rec.m_lowerStop = stops.lower;
    rec.m_upperStop = stops.upper;

    if (stops.lower > 0 && fast >= slow && bar.high >= stops.lower) {
      rec.m_draw[0] = 1;
      rec.m_value[0] = stops.lower;
    }
    // The check against kNoUpperStop keeps an upper stop that no price has set from being drawn.
    if (stops.upper > 0 && stops.upper < kNoUpperStop && fast <= slow && bar.low <= stops.upper) {
      rec.m_draw[1] = 1;
      rec.m_value[1] = stops.upper;
    }
    m_resume.AfterBar(j, count, s);
  }
}
