/*
 * Computes the signal core one bar per call, in two halves. Steps 1 to 12 work out the averages,
 * range measures, %K, reflection, stop candidates and running stops, and depend only on risk,
 * money risk and the chart kind. Steps 13 on work out the trailing stops, the buy and sell signals
 * (by the calibration vote or by the overbought and oversold states) and the markers or entry
 * prices. SignalCoreStep runs both halves. BuildCoreCache runs the first half over all bars once,
 * and SignalCoreStepCached replays it, restoring the state the second half reads. Bars must go in
 * order from j = 0, as each reads the previous record and the caller's CSignalCoreState.
 */
#include "tradesignal/signalcore.h"

#include <algorithm>
#include <cmath>

#include "data/bar.h"
#include "indicators/primitives.h"
#include "indicators/trendseries-inl.h"
#include "tradesignal/tradesignalbar.h"

namespace {

// A Filter Chart's equity bars can stand still for many bars; a window without range then
// keeps the extremes last seen, so the oscillator does not fall to 0 and flip the signal.
inline void HoldExtremes(bool filterChart, int j, int window, float* highest, float* lowest,
                         float* heldHigh, float* heldLow) {
  // The held pair is restored only when the window is flat and fully past the warm-up. Otherwise
  // it is saved, so it tracks the last window that had a range. Example: equity at 100 over all
  // nine bars gives hh = ll = 100, and the previous bar's extremes are used instead.
  if (filterChart && *highest == *lowest && j >= window) {
    *highest = *heldHigh;
    *lowest = *heldLow;
  } else {
    *heldHigh = *highest;
    *heldLow = *lowest;
  }
}

// Bars since the last large opening gap, remembered for seven bars.
inline int32_t NextGapCount(int j, float gap, float avgRange, int32_t prev) {
  // -1 means no gap is being counted. Example: a gap of 2.5 with an average range of 1 gives 0,
  // the following bars give 1 to 7, and the bar after 7 gives -1 again.
  if (j < 9) return -1;
  if (static_cast<double>(gap) >= 2.0 * static_cast<double>(avgRange)) return 0;
  if (prev == -1 || prev == 7) return -1;
  return prev + 1;
}

// Bars since the last large three-bar move, remembered for four bars.
inline int32_t NextSignalSurgeCount(int j, float move3, float avgRange, int32_t prev) {
  // The same scheme as the gap count, with a 4.6 range threshold, so the count runs 0 to 4.
  if (j < 9) return -1;
  if (static_cast<double>(move3) >= 4.6 * static_cast<double>(avgRange)) return 0;
  if (prev == -1 || prev == 4) return -1;
  return prev + 1;
}

// Filled from levelUp and levelDown bits 1, 3 and 5, each gated by the zone q lies in (see the
// vote in SignalCoreSteps13On).
struct CVoteInputs {
  bool x1, m3, c5, y1, n3, d5;
};

inline bool Bit(uint8_t flags, int k) {
  return (flags >> k) & 1;
}

// Blocks 6 and 0 share their assignments: each input moves the state to its own level.
int32_t RunLevelBlock(int32_t s, const CVoteInputs& in) {
  // Later assignments override earlier ones, so a down input wins over an up input on the same
  // bar, and d5 wins over all.
  if (in.x1) s = 1;
  if (in.m3) s = 4;
  if (in.c5) s = 6;
  if (in.y1) s = -1;
  if (in.n3) s = -4;
  if (in.d5) s = -6;
  return s;
}

// One pass of the rule blocks, keys 6, 4, 1, -6, -4, -1, 0 in this order; a block runs when the
// state equals its key as it is reached, so a bar may run several.
int32_t RunVote(int32_t s, const CVoteInputs& in, uint8_t up, uint8_t down) {
  // A block that moves s to a key checked later makes that block run too. Example: s = 6 with only
  // y1 gives -1 in the first block. Block -1 keeps -1, and if its reset condition then sets 0,
  // block 0 turns it back to -1.
  if (s == 6) s = RunLevelBlock(s, in);
  if (s == 4) {
    if (in.x1) s = 1;
    if (in.m3) s = 4;
    if (in.c5) s = 6;
    if (in.y1) s = -1;
    // d5 sets 4 before n3 is tested, so n3 still moves the state to -4.
    if (in.d5) s = 4;
    if (in.n3) s = -4;
    // Back to 0 when level 4 has flipped down while level 6 is flipped up, unless n3 held the
    // state at -4.
    if (!in.n3 && Bit(down, 4) && Bit(up, 6)) s = 0;
  }
  if (s == 1) {
    if (in.x1) s = 1;
    if (in.m3) s = 4;
    if (in.c5) s = 6;
    if (in.n3) s = 1;
    if (in.d5) s = 1;
    if (in.y1) s = -1;
    if (!in.y1 && Bit(down, 0) && (Bit(up, 4) || Bit(up, 6))) s = 0;
  }
  if (s == -6) {
    if (in.y1) s = -1;
    if (in.n3) s = -4;
    if (in.d5) s = -6;
    if (in.x1) s = 1;
    if (in.m3) s = 4;
    if (in.c5) s = 6;
  }
  if (s == -4) {
    if (in.y1) s = -1;
    if (in.n3) s = -4;
    if (in.d5) s = -4;
    if (in.x1) s = 1;
    if (in.c5) s = -4;
    if (in.m3) s = 4;
    if (!in.m3 && Bit(up, 4) && Bit(down, 6)) s = 0;
  }
  // Every down input, and m3 or c5, keeps -1; only x1 leaves this state.
  if (s == -1) {
    if (in.y1) s = -1;
    if (in.n3) s = -1;
    if (in.d5) s = -1;
    if (in.m3) s = -1;
    if (in.c5) s = -1;
    if (in.x1) s = 1;
    if (!in.x1 && Bit(up, 0) && (Bit(down, 4) || Bit(down, 6))) s = 0;
  }
  // Running last lets a state reset to 0 earlier in this pass take a new level on the same bar.
  if (s == 0) s = RunLevelBlock(s, in);
  return s;
}

// Steps 1 and 2 of the vote: the seven level oscillators with their flips, and the 7-bar %K
// (level 3's window) it returns.
float UpdateLevels(const CPrimitiveTable& p, const CSignalCoreConfig& cfg, const CBar* bars, int j,
                   CSignalCoreState* s) {
  const CBar& bar = bars[j];
  float q = 0;
  for (int k = 0; k < kCalibrationLevels; ++k) {
    // Windows 1, 3, 5, …, 13 for levels 0 to 6; level 3's window is 7 bars.
    const int window = 2 * k + 1;
    auto [hh, ll] = WindowHighLow(bars, j, window);
    HoldExtremes(cfg.filterChart, j, window, &hh, &ll, &s->levelHeldHigh[k], &s->levelHeldLow[k]);
    const float pctK = p.KOVERAT(ll, hh, bar.high, bar.low, bar.close, 50, 25);
    if (k == 3) q = pctK;
    const uint8_t mask = static_cast<uint8_t>(1u << k);
    // The states before this bar, so that a flip is seen as a change from the previous bar.
    const bool wasOverbought = (s->levelOverbought & mask) != 0;
    const bool wasOversold = (s->levelOversold & mask) != 0;
    if (OverboughtTest(p, pctK, k, bar)) {
      s->levelOverbought |= mask;
      s->levelOversold &= static_cast<uint8_t>(~mask);
    }
    // Runs after the overbought test, so when both tests pass the level ends oversold.
    if (OversoldTest(p, pctK, k, bar)) {
      s->levelOversold |= mask;
      s->levelOverbought &= static_cast<uint8_t>(~mask);
    }
    // Up and down flips are kept mutually exclusive per level, and a flip stays set until the
    // opposite one.
    if (j > 0) {
      if ((s->levelOverbought & mask) && wasOversold) {
        s->levelUp |= mask;
        s->levelDown &= static_cast<uint8_t>(~mask);
      }
      if (wasOverbought && (s->levelOversold & mask)) {
        s->levelDown |= mask;
        s->levelUp &= static_cast<uint8_t>(~mask);
      }
    }
  }
  return q;
}

}  // namespace

CSignalCoreConfig MakeSignalCoreConfig(int32_t risk, float moneyRisk, float deviation) {
  return MakeSignalCoreConfig(Prims(), risk, moneyRisk, deviation);
}

CSignalCoreConfig MakeSignalCoreConfig(const CPrimitiveTable& p, int32_t risk, float moneyRisk,
                                       float deviation) {
  CSignalCoreConfig cfg;
  cfg.risk = risk;
  // Example: risk 4 gives s 3 and window 9. Risk 0 gives s 0 and window 1.
  cfg.s = std::max(risk - 1, 0);
  cfg.slowLength = SlowAvgLength(risk, true);
  cfg.upperLevel = p.KOVECM20(static_cast<float>(risk), 12, 13, 1, 6);
  cfg.lowerLevel = p.KOVECM21(static_cast<float>(risk), 15, 13, 2, 6);
  // A negative sensitivity would give no window at all; the bar alone is the window then.
  cfg.window = std::max(2 * risk + 1, 1);
  cfg.moneyRisk = moneyRisk;
  cfg.deviation = deviation;
  return cfg;
}

namespace {

const CSignalBar kEmptySignalBar;

template <class Rec>
const CSignalBar& PreviousRecord(const Rec* recs, int j) {
  // Indexes with Rec's own stride, so this works for records derived from CSignalBar. Bar 0 reads
  // the empty record.
  return j > 0 ? static_cast<const CSignalBar&>(recs[j - 1]) : kEmptySignalBar;
}

struct CPrices {
  float high, low, open, close;
};
inline CPrices Prices(const CBar& bar) {
  return CPrices{bar.high, bar.low, bar.open, bar.close};
}

}  // namespace

// Steps 1 to 12: everything up to the running stops, none of which depends on DEVIATION or on
// the side the signal is on.
template <class Rec>
CSignalStep SignalCoreSteps1To12(const CPrimitiveTable& p, const CSignalCoreConfig& cfg,
                                 const CBar* bars, Rec* recs, int j, CSignalCoreState* state) {
  CSignalCoreState& st = *state;
  CSignalBar& r = recs[j];
  const CSignalBar& rp = PreviousRecord(recs, j);
  const CBar& bar = bars[j];
  const auto [h, l, o, c] = Prices(bar);
  const int32_t s = cfg.s;
  const double sd = static_cast<double>(s);
  CSignalStep out;

  // 1.
  for (int k = 0; k < 4; ++k) r.m_draw[k] = 0;

  // 2. and 3.
  r.m_fastAvg = NextFastAvg(bars, j, rp.m_fastAvg);
  r.m_slowAvg = NextSlowAvg(bars, j, rp.m_slowAvg, cfg.slowLength);
  // The opening gap against the previous close; 0 on the first bar.
  const float gap = j > 0 ? std::fabs(o - bars[j - 1].close) : 0.0f;
  // The three-bar move of ten bars back enters the range series once j >= 13; before that, 0 is
  // passed.
  const CRangeSeries range =
      NextRangeSeries(bars, j, rp.m_avgMove3, rp.m_avgRange, j >= 13 ? recs[j - 10].m_move3 : 0.0f);
  r.m_move3 = range.move3;
  r.m_avgMove3 = range.avgMove3;
  r.m_avgRange = range.avgRange;
  r.m_volatility = range.volatility;
  const float v = range.volatility;

  // 4.
  r.m_gapCount = NextGapCount(j, gap, range.avgRange, rp.m_gapCount);
  r.m_surgeCount = NextSignalSurgeCount(j, range.move3, range.avgRange, rp.m_surgeCount);

  // 5.
  const int window = r.m_surgeCount >= 0 ? 4 : cfg.window;
  // For the five bars of a surge count (0 to 4) the %K window narrows to 4 bars.
  auto [hh, ll] = WindowHighLow(bars, j, window);
  HoldExtremes(cfg.filterChart, j, window, &hh, &ll, &st.heldHigh, &st.heldLow);
  out.highest = hh;
  out.lowest = ll;
  const float k = p.KOVERAT(ll, hh, h, l, c, 50, 25);
  r.m_pctK = k;

  // 6. and the trigger levels of the trade signal.
  if (OverboughtTest(p, k, s, bar)) {
    // A trigger is set only on a bar where its test passes and is kept otherwise. Example: ll 100,
    // hh 110, upper level 71 give a buy trigger of 107.1.
    st.overbought = true;
    st.oversold = false;
    st.buyTrigger = ll + (hh - ll) * cfg.upperLevel / 100.0f;
  }
  if (OversoldTest(p, k, s, bar)) {
    st.oversold = true;
    st.overbought = false;
    // Example: the same window with a lower level of 29 gives 102.9.
    st.sellTrigger = ll + (hh - ll) * cfg.lowerLevel / 100.0f;
  }
  // The record holds the running state, not just this bar's test, so later bars read it through
  // rp.
  r.m_overbought = st.overbought;
  r.m_oversold = st.oversold;

  // 7.
  if (!NextReflect(p, bars, j, s, &r.m_reflect)) r.m_reflect = 0;

  // 8.
  if (j > 2) {
    // Needs the reflection values of the three previous records.
    UpdatePivotCandidates(p, bars, j, r.m_reflect, recs[j - 1].m_reflect, recs[j - 2].m_reflect,
                          recs[j - 3].m_reflect, v, s, &st.candidates);
  }

  // 9.
  if (j > 1) {
    const float prevClose = bars[j - 1].close;
    // Taking the previous close into the low and high lets a gap count as part of the bar.
    const float lowC = std::min(prevClose, l);
    const float highC = std::max(prevClose, h);
    if (p.KOVECON131(v, k, rp.m_pctK, sd, lowC, 70) == 1) {
      st.candidates.crossLower = static_cast<float>(p.BSTOP(v, k, 0, sd, lowC, 0.1));
    }
    if (p.KOVECON141(v, k, rp.m_pctK, sd, highC, 30) == 1) {
      st.candidates.crossUpper = static_cast<float>(p.SSTOP(v, k, 0, sd, highC, 0.1));
    }
  }

  // 10. and 11.
  const CStopPair steps = j > 0 ? StepStops(p, bar, 0.191f, v, rp.m_volatility, st.stops,
                                            CStopPair{rp.m_lowerStop, rp.m_upperStop})
                                : st.stops;
  CStopPair stops = MoneyRiskStops(p, bar, 50, steps, s, v, cfg.moneyRisk);
  // A stop lying further than M·v from the bar is pulled in. Example: M 2, v 1.5 give 3; with a
  // low of 100 and a lower stop of 96, 3 < 4, so the lower stop is recomputed.
  const float mv = cfg.moneyRisk * v;
  if (mv < l - stops.lower) stops.lower = static_cast<float>(p.BSTOP(v, k, 1.0, sd, l, 0.1));
  if (mv < stops.upper - h) stops.upper = static_cast<float>(p.SSTOP(v, k, 1.0, sd, h, 0.1));

  // 12.
  if (r.m_fastAvg <= r.m_slowAvg && st.candidates.lower <= stops.lower) {
    // While the fast average is not above the slow one, a trough candidate at or below the lower
    // stop takes its place.
    stops.lower = st.candidates.lower;
  }
  if (r.m_fastAvg >= r.m_slowAvg && st.candidates.upper >= stops.upper) {
    stops.upper = st.candidates.upper;
  }
  // Cross candidates only tighten the stops.
  if (st.candidates.crossLower > stops.lower) stops.lower = st.candidates.crossLower;
  if (st.candidates.crossUpper < stops.upper) stops.upper = st.candidates.crossUpper;
  if (j > 0) {
    // Two bars in a row above 70 keep the lower stop from falling below the previous bar's; two
    // below 30 do the same for the upper stop.
    if (k > 70 && rp.m_pctK > 70 && stops.lower <= rp.m_lowerStop) stops.lower = rp.m_lowerStop;
    if (k < 30 && rp.m_pctK < 30 && stops.upper >= rp.m_upperStop) stops.upper = rp.m_upperStop;
  }
  // The state keeps the stops for the next bar's StepStops; the record keeps them for steps 13 on.
  st.stops = stops;
  r.m_lowerStop = stops.lower;
  r.m_upperStop = stops.upper;
  return out;
}

// Steps 13 to 15 and the entry prices, after steps 1 to 12 of the same bar.
template <class Rec>
void SignalCoreSteps13On(const CPrimitiveTable& p, const CSignalCoreConfig& cfg, const CBar* bars,
                         Rec* recs, int j, CSignalCoreState* state, CSignalExtras* extras,
                         CSignalStep* out) {
  CSignalCoreState& st = *state;
  CSignalBar& r = recs[j];
  const CSignalBar& rp = PreviousRecord(recs, j);
  const CBar& bar = bars[j];
  const auto [h, l, o, c] = Prices(bar);
  // Read from the record so that the cached and uncached paths see the same stops.
  const CStopPair stops{r.m_lowerStop, r.m_upperStop};

  // 13.
  float longTrail = (1.0f - cfg.deviation / 100.0f) * stops.lower;
  // Example: D 1 moves a lower stop of 100 to 99 and an upper stop of 110 to 111.1.
  float shortTrail = (1.0f + cfg.deviation / 100.0f) * stops.upper;
  if (o <= longTrail) longTrail = o;
  if (shortTrail <= o) shortTrail = o;
  // While long, the long trail does not drop below the previous bar's; while short, the short
  // trail does not rise above it.
  if (st.isLong && longTrail < rp.m_longTrail) longTrail = rp.m_longTrail;
  if (st.isShort && shortTrail > rp.m_shortTrail) shortTrail = rp.m_shortTrail;
  r.m_longTrail = longTrail;
  r.m_shortTrail = shortTrail;

  // 14. (No upper stop yet: the three-bar rule below does not wait for a stop to exist.)
  const bool noUpper = stops.upper == kNoUpperStop;
  const bool noLower = stops.lower == 0.0f;
  bool buy = false;
  bool sell = false;
  if (cfg.autoCalibration && extras) {
    const float q = UpdateLevels(p, cfg, bars, j, &st);
    const float a = (q <= 10 || q >= 90) ? -0.2f : (q >= 40 && q <= 60) ? 0.2f : 0.0f;
    // Uses the previous bar's adjustment. Example: 0.2 with a lower stop of 100 gives 99.8.
    const float adjLower = j > 0 ? (1.0f - st.prevDevAdjust / 100.0f) * stops.lower : stops.lower;
    const float adjUpper = j > 0 ? (1.0f + st.prevDevAdjust / 100.0f) * stops.upper : stops.upper;
    // Before bar 14 the levels are updated but the vote holds, since the widest level window is 13
    // bars.
    if (j > 13) {
      const bool extreme = q >= 90 || q <= 10;
      const bool middle = q >= 40 && q <= 60;
      const bool between = (q > 10 && q < 40) || (q > 60 && q < 90);
      const CVoteInputs in{Bit(st.levelUp, 1) && extreme,   Bit(st.levelUp, 3) && between,
                           Bit(st.levelUp, 5) && middle,    Bit(st.levelDown, 1) && extreme,
                           Bit(st.levelDown, 3) && between, Bit(st.levelDown, 5) && middle};
      st.vote = RunVote(st.vote, in, st.levelUp, st.levelDown);
      const int32_t vote = st.vote;
      // State 1 buys at once. States 4 and 6 buy only when the close reaches the previous bar's
      // adjusted upper stop.
      buy = vote == 1 || ((vote == 4 || vote == 6) && c >= st.prevAdjUpper);
      sell = vote == -1 || ((vote == -4 || vote == -6) && c <= st.prevAdjLower);
    }
    extras->m_levelOverbought = st.levelOverbought;
    extras->m_levelOversold = st.levelOversold;
    extras->m_levelUp = st.levelUp;
    extras->m_levelDown = st.levelDown;
    extras->m_adjLower = adjLower;
    extras->m_adjUpper = adjUpper;
    extras->m_devAdjust = a;
    st.prevDevAdjust = a;
    st.prevAdjLower = adjLower;
    st.prevAdjUpper = adjUpper;
  } else if (j > 1) {
    const bool filter = cfg.filterChart && extras;
    const bool runOverbought = rp.m_overbought && recs[j - 2].m_overbought;
    const bool runOversold = rp.m_oversold && recs[j - 2].m_oversold;
    // A buy needs the overbought state plus one of three: a Filter Chart with extras, a close at
    // or above the previous short trail, or three overbought bars with no upper stop yet.
    buy = st.overbought && (filter || c >= rp.m_shortTrail || (runOverbought && noUpper));
    sell = st.oversold && (filter || c <= rp.m_longTrail || (runOversold && noLower));
  }
  // The sell runs second, so if both fire the state ends short.
  if (buy) {
    st.isLong = true;
    st.isShort = false;
  }
  if (sell) {
    st.isShort = true;
    st.isLong = false;
  }
  r.m_short = st.isShort;
  r.m_long = st.isLong;

  if (!extras) {
    if (buy) {
      r.m_draw[0] = 1;
      r.m_value[0] = h;
    }
    if (sell) {
      r.m_draw[1] = 1;
      r.m_value[1] = l;
    }
    // 15.
    if (longTrail > 0 && st.isLong && h >= longTrail) {
      r.m_draw[2] = 1;
      r.m_value[2] = longTrail;
    }
    if (shortTrail < kNoUpperStop && st.isShort && l <= shortTrail) {
      r.m_draw[3] = 1;
      r.m_value[3] = shortTrail;
    }
    out->buy = buy;
    out->sell = sell;
    return;
  }

  extras->m_noSignal = !buy && !sell;
  // The entry prices: the stop the price has to cross, or the trigger level where the
  // oscillator only now turned; a gap through it enters at the open.
  float buyPrice = 0;
  float sellPrice = 0;
  // Entry starts at the previous bar's opposite trail. A trigger replaces it when the oscillator
  // was not yet in that state on the previous bar and the trigger lies further out.
  if (j > 0) {
    buyPrice = rp.m_shortTrail;
    if (!rp.m_overbought && st.buyTrigger > buyPrice) buyPrice = st.buyTrigger;
    sellPrice = rp.m_longTrail;
    if (!rp.m_oversold && st.sellTrigger < sellPrice) sellPrice = st.sellTrigger;
  }
  if (j > 1) {
    // Three bars in the state with no stop on that side enter at the open.
    if (r.m_overbought && rp.m_overbought && recs[j - 2].m_overbought && noUpper) buyPrice = o;
    if (r.m_oversold && rp.m_oversold && recs[j - 2].m_oversold && noLower) sellPrice = o;
  }
  // A price already passed by the open enters at the open. On a bar with open equal to close, a
  // point a third of the range from the low is used instead (high 12, low 9 give 10); the sell
  // uses a third from the high (11).
  if (buyPrice < o) buyPrice = o != c ? o : (2 * l + h) / 3;
  if (sellPrice > o) sellPrice = o != c ? o : (2 * h + l) / 3;
  extras->m_buyPrice = buyPrice;
  extras->m_sellPrice = sellPrice;
  out->buy = buy;
  out->sell = sell;
}

// The whole step is one function for the compiler (flatten), so that what steps 1 to 12 found
// stays in registers on its way to the later steps.
template <class Rec>
__attribute__((flatten)) void SignalCoreStep(const CPrimitiveTable& p, const CSignalCoreConfig& cfg,
                                             const CBar* bars, Rec* recs, int j,
                                             CSignalCoreState* state, CSignalExtras* extras,
                                             CSignalStep* step) {
  const CSignalStep first = SignalCoreSteps1To12(p, cfg, bars, recs, j, state);
  step->highest = first.highest;
  step->lowest = first.lowest;
  SignalCoreSteps13On(p, cfg, bars, recs, j, state, extras, step);
}

void BuildCoreCache(const CPrimitiveTable& p, const CSignalCoreConfig& cfg, const CBar* bars,
                    int count, CCoreCache* cache) {
  // Every record starts from the default, and a negative count gives an empty cache.
  cache->m_recs.assign(static_cast<size_t>(std::max(count, 0)), CSignalBar{});
  cache->m_steps.resize(cache->m_recs.size());
  // A fresh state, as a pass starting at bar 0 would have, so the cached records match only such a
  // pass.
  CSignalCoreState st;
  for (int j = 0; j < count; ++j) {
    const CSignalStep out = SignalCoreSteps1To12(p, cfg, bars, cache->m_recs.data(), j, &st);
    CCoreCacheStep& step = cache->m_steps[static_cast<size_t>(j)];
    step.highest = out.highest;
    step.lowest = out.lowest;
    // The triggers are running state rather than record fields, so they are kept per bar for the
    // replay.
    step.buyTrigger = st.buyTrigger;
    step.sellTrigger = st.sellTrigger;
  }
}

template <class Rec>
__attribute__((flatten)) void SignalCoreStepCached(const CPrimitiveTable& p,
                                                   const CSignalCoreConfig& cfg, const CBar* bars,
                                                   Rec* recs, int j, CSignalCoreState* state,
                                                   CSignalExtras* extras, const CCoreCache& cache,
                                                   CSignalStep* out) {
  const size_t at = static_cast<size_t>(j);
  // Copies only the CSignalBar part; the derived record's own fields stay as they were.
  static_cast<CSignalBar&>(recs[j]) = cache.m_recs[at];
  const CCoreCacheStep& step = cache.m_steps[at];
  CSignalCoreState& st = *state;
  // Restores just the state fields the later steps read. The running stops, candidates and held
  // extremes are not touched.
  st.overbought = cache.m_recs[at].m_overbought;
  st.oversold = cache.m_recs[at].m_oversold;
  st.buyTrigger = step.buyTrigger;
  st.sellTrigger = step.sellTrigger;
  out->highest = step.highest;
  out->lowest = step.lowest;
  SignalCoreSteps13On(p, cfg, bars, recs, j, state, extras, out);
}

template void SignalCoreStepCached<CTradeSignalBar>(const CPrimitiveTable&,
                                                    const CSignalCoreConfig&, const CBar*,
                                                    CTradeSignalBar*, int, CSignalCoreState*,
                                                    CSignalExtras*, const CCoreCache&,
                                                    CSignalStep*);
template void SignalCoreStep<CSignalBar>(const CPrimitiveTable&, const CSignalCoreConfig&,
                                         const CBar*, CSignalBar*, int, CSignalCoreState*,
                                         CSignalExtras*, CSignalStep*);
template void SignalCoreStep<CTradeSignalBar>(const CPrimitiveTable&, const CSignalCoreConfig&,
                                              const CBar*, CTradeSignalBar*, int, CSignalCoreState*,
                                              CSignalExtras*, CSignalStep*);

CChangePrices SignalChangePrices(const CPrimitiveTable& p, const CBar& bar, const CSignalStep& step,
                                 const CSignalBar& rec) {
  CChangePrices prices;
  // The buy price is the further of the short trail and the primitive's entry level; there is none
  // while long, and no sell price while short.
  if (!rec.m_long) {
    prices.buy = std::max(rec.m_shortTrail,
                          p.KOVEBENTRY(step.highest, step.lowest, bar.open, 55, 50, 68, 32.5f, 15));
  }
  if (!rec.m_short) {
    prices.sell = std::min(
        rec.m_longTrail, p.KOVESENTRY(50, 10, 32.5f, 15, step.highest, step.lowest, bar.open, -20));
  }
  return prices;
}
