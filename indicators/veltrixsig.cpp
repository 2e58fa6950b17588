/*
 * Produces buy and sell setup points from lower and upper stops, %K, overbought and oversold
 * states, and band tests around the stops. The stop chain runs as in the other Veltrix kinds. The
 * stops that are drawn become the bands BS and SS, and KOVESIG102 and KOVESIG103 test each bar
 * against them. The results become buy and sell signals, a persistent long or short position, and
 * arm flags. The four VLXMODE predicates decide which of these produce a setup. State carried
 * between bars lives in CVeltrixSigState through m_resume; one-bar memory such as the arm flags
 * lives only in the m_bars records.
 */
#include "indicators/veltrixsig.h"

#include <algorithm>

#include "base/prefetch.h"
#include "data/barset.h"
#include "indicators/kinds.h"
#include "indicators/primitives.h"
#include "indicators/trendseries-inl.h"

namespace {

// Stands for an unset upper stop or band; any real price is below it.
constexpr float kNoUpperStop = 1000000.0f;

// The setup kinds each VLXMODE turns on.
bool FreshBuys(int32_t mode) {
  // VLXMODE 1 and 7 give fresh buys and sells, 2 buys only, 3 sells only, 4 position flips, 5
  // state flips, 6 both kinds of flips and 7 everything; any other value gives no setups.
  return mode == 1 || mode == 2 || mode == 7;
}
bool FreshSells(int32_t mode) {
  return mode == 1 || mode == 3 || mode == 7;
}
bool PositionFlips(int32_t mode) {
  return mode == 4 || mode == 6 || mode == 7;
}
bool StateFlips(int32_t mode) {
  return mode == 5 || mode == 6 || mode == 7;
}

}  // namespace

void CVeltrixSigIndicator::UpdateFrom(int index) {
  const int count = PassEnd();
  if (count <= 0 || !PrimitivesBound()) return;
  const CPrimitiveTable& p = Prims();
  const CBar* bars = m_barSet->GetBars().data();
  const int last = count - 1;

  const int32_t t = m_p.risk;
  const float tf = static_cast<float>(t);
  const float m = m_p.moneyRisk;
  const float baseWindow = PctKBaseWindow(t);
  const int32_t slowLength = SlowAvgLength(t, true);
  const bool freshBuys = FreshBuys(m_p.mode);
  const bool freshSells = FreshSells(m_p.mode);
  const bool positionFlips = PositionFlips(m_p.mode);
  const bool stateFlips = StateFlips(m_p.mode);

  // Zero-initialised first, so reflect, the states and the position flags start false or 0 before
  // the sentinels are set.
  CVeltrixSigState initial{};
  initial.candidates = {0, kNoUpperStop, 0, kNoUpperStop};
  initial.steps = {0, 0};
  initial.stops = {0, kNoUpperStop};
  initial.bands = {0, kNoUpperStop};
  initial.bandWidth = 1.0f;
  const CVeltrixSigBar empty;
  CVeltrixSigState s;
  for (int j = m_resume.Begin(index, initial, &s); j < count; ++j) {
    FetchAhead(bars, j);
    FetchAheadToWrite(m_bars.data(), j);
    CVeltrixSigBar& rec = m_bars[j];
    const CVeltrixSigBar& prev = j > 0 ? m_bars[j - 1] : empty;
    const CBar& bar = bars[j];

    const CRangeSeries range = BeginBar(bars, j, prev);
    const float v = range.volatility;
    rec.m_surgeCount = NextSurgeCount(j, range.move3, range.avgRange, prev.m_surgeCount);
    const float k = NextPctK(p, bars, j, rec.m_surgeCount, baseWindow);
    rec.m_pctK = k;
    const float fast = NextFastAvg(bars, j, prev.m_fastAvg);
    const float slow = NextSlowAvg(bars, j, prev.m_slowAvg, slowLength);
    rec.m_fastAvg = fast;
    rec.m_slowAvg = slow;

    // The record's flags say whether the test passed on this bar; the states persist.
    const bool overboughtBar = OverboughtTest(p, k, t, bar);
    const bool oversoldBar = OversoldTest(p, k, t, bar);
    // If both tests pass, the oversold branch runs last and wins, in the state and in the record.
    if (overboughtBar) {
      s.overbought = true;
      s.oversold = false;
      rec.m_overbought = true;
      rec.m_oversold = false;
    }
    if (oversoldBar) {
      s.overbought = false;
      s.oversold = true;
      rec.m_overbought = false;
      rec.m_oversold = true;
    }

    float reflect = 0;
    if (NextReflect(p, bars, j, t, &reflect)) {
      rec.m_reflect = reflect;
      s.reflect = reflect;
    }
    CStopCandidates& c = s.candidates;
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
    // Unlike Veltrix3, the money-risk step is applied from bar 0.
    stops = MoneyRiskStops(p, bar, 50, s.steps, t, v, m);
    // When fast equals slow, both branches run and the lower stop ends at c.lower. For example,
    // with a stop of 10: a candidate of 12 raises it to 12, and a candidate of 8 lowers it to 8.
    // The upper stop likewise ends at c.upper.
    if (fast >= slow && c.lower > stops.lower) stops.lower = c.lower;
    if (fast <= slow) {
      if (c.upper < stops.upper) stops.upper = c.upper;
      if (c.lower < stops.lower) stops.lower = c.lower;
    }
    if (fast >= slow && c.upper > stops.upper) stops.upper = c.upper;
    if (c.crossLower > stops.lower) stops.lower = c.crossLower;
    if (c.crossUpper < stops.upper) stops.upper = c.crossUpper;
    if (j > 0) {
      // While %K stays above 60 + T (below 40 - T) the stop on that side is held.
      const float prevClose = bars[j - 1].close;
      const float lowC = std::min(bar.low, prevClose);
      const float highC = std::max(bar.high, prevClose);
      // The held stop is computed from the previous stop and %K, with lowC (highC) the lower
      // (higher) of this bar's extreme and the previous close.
      stops.lower = p.KOVECM111(stops.lower, prev.m_lowerStop, 50, 5, k, prev.m_pctK, tf, lowC);
      stops.upper = p.KOVECM121(stops.upper, prev.m_upperStop, 50, 5, k, prev.m_pctK, tf, highC);
    }
    rec.m_lowerStop = stops.lower;
    rec.m_upperStop = stops.upper;

    // The bands keep the last stop that passed the draw test; m_buyBand and m_sellBand stay 0 on
    // other bars.
    if (stops.lower > 0 && s.overbought && stops.lower <= bar.high) {
      s.bands.lower = stops.lower;
      rec.m_buyBand = stops.lower;
    }
    if (stops.upper > 0 && s.oversold && stops.upper >= bar.low) {
      s.bands.upper = stops.upper;
      rec.m_sellBand = stops.upper;
    }
    // A bar without a price keeps the previous width.
    if (bar.close > 0) s.bandWidth = v / bar.close * m_p.offset * 100.0f;

    // For example, v = 2, a close of 100 and an offset of 0.5 give a width of 2 / 100 * 0.5 * 100
    // = 1.
    if (j > 0) {
      const CBar& prevBar = bars[j - 1];
      rec.m_buyTest =
          static_cast<float>(p.KOVESIG102(prevBar.low, 50, s.bands.lower, prev.m_buyBand, bar.close,
                                          25, 26, 25, prevBar.close, s.bandWidth));
      rec.m_sellTest =
          static_cast<float>(p.KOVESIG103(prevBar.high, 50, s.bands.upper, prev.m_sellBand,
                                          bar.close, 25, 26, 25, prevBar.close, s.bandWidth));
      // A signal needs this bar's own overbought (oversold) test and a band test result of exactly
      // 1 on this bar or the previous one.
      rec.m_buySignal = overboughtBar && (rec.m_buyTest == 1.0f || prev.m_buyTest == 1.0f);
      rec.m_sellSignal = oversoldBar && (rec.m_sellTest == 1.0f || prev.m_sellTest == 1.0f);
    }
    // The position persists in the state until the opposite signal; if both signals fire, short
    // wins.
    if (rec.m_buySignal) {
      s.isLong = true;
      s.isShort = false;
    }
    if (rec.m_sellSignal) {
      s.isLong = false;
      s.isShort = true;
    }
    rec.m_long = s.isLong;
    rec.m_short = s.isShort;

    bool buy = false;
    bool sell = false;
    // A fresh setup needs the signal on this bar but on neither of the two before, so it starts at
    // bar 2.
    if (j > 1 && freshBuys && rec.m_buySignal && !m_bars[j - 1].m_buySignal &&
        !m_bars[j - 2].m_buySignal) {
      buy = true;
    }
    if (j > 1 && freshSells && rec.m_sellSignal && !m_bars[j - 1].m_sellSignal &&
        !m_bars[j - 2].m_sellSignal) {
      sell = true;
    }
    // A position flip is a change from the previous record's short to long now, or from long to
    // short.
    if (j > 0 && positionFlips) {
      if (s.isLong && prev.m_short) buy = true;
      if (s.isShort && prev.m_long) sell = true;
    }
    if (j > 0 && stateFlips) {
      // Prev.m_overbought is the previous bar's test result, not the state, so this fires whenever
      // the overbought state holds and the previous bar's test did not pass.
      if (s.overbought && !prev.m_overbought && prev.m_short) {
        buy = true;
        rec.m_buyArm = true;
        rec.m_sellArm = false;
      }
      // An arm lives only in one record, so it can trigger a setup only on the next bar.
      if (prev.m_sellArm && s.overbought && !prev.m_overbought) buy = true;
      if (s.oversold && !prev.m_oversold && prev.m_long) {
        sell = true;
        rec.m_sellArm = true;
        rec.m_buyArm = false;
      }
      if (prev.m_buyArm && s.oversold && !prev.m_oversold) sell = true;
    }

    if (buy) {
      rec.m_draw[0] = 1;
      // Buy points sit half a volatility below the low and sell points half a volatility above the
      // high.
      rec.m_value[0] = bar.low - 0.5f * v;
      if (j == last) {
        RaiseSetupAlert(*this, bar, kBuySetupText, kAlertSoundUp, &rec.m_buyAlerted);
      }
    }
    if (sell) {
      rec.m_draw[1] = 1;
      rec.m_value[1] = bar.high + 0.5f * v;
      if (j == last) {
        RaiseSetupAlert(*this, bar, kSellSetupText, kAlertSoundDown, &rec.m_sellAlerted);
      }
    }
    m_resume.AfterBar(j, count, s);
  }
}
