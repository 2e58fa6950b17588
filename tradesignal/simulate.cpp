// The simulation pass of the trade signal: the signal core of every bar, then the entry,
// re-entry and exit rules in their fixed order (one function each, lettered as the rules are),
// the newest bar's alerts and orders, and the running state saved for the next ordinary pass.
#include <algorithm>
#include <bit>
#include <cmath>

#include "base/localtime.h"
#include "base/marketclock.h"
#include "base/prefetch.h"
#include "data/barset.h"
#include "indicators/primitives.h"
#include "indicators/trendseries-inl.h"
#include "tradesignal/optimize.h"
#include "tradesignal/tradesignal.h"

namespace {

// The positions the end of the day closes: in a trade, or the half left by a half-size exit.
inline bool EndOfDayCloses(int32_t p) {
  return IsInTrade(p) || PositionKind(p) == kPosHalfLeft;
}

// The trading day of a bar: the calendar day of its time read at UTC-5, a fixed offset, so the
// day depends on the bar alone (not on the machine's zone, nor on the date the program runs).
inline int32_t TradingDay(int32_t t) {
  const int64_t shifted = static_cast<int64_t>(t) - 18000;
  return static_cast<int32_t>(shifted >= 0 ? shifted / 86400 : (shifted - 86399) / 86400);
}

int LocalMinuteOf(int64_t t) {
  const LocalFields f = LocalTimeFields(t);
  return f.hour * 60 + f.minute;
}

// The result of the newest bar for the chart's equity figures, in money: the trade held into the
// bar (`held`, the position at its start) moves from the previous close to its exit price, or
// to the close when it is still held (a half-size exit takes half the quantity out at its
// price, the rest to the close); a trade entered on the bar moves from its entry price to its
// exit on the bar or to the close, so an entry at the close adds nothing. An entry costs on the
// bar where it can be acted on: its own bar when real time, else the bar after.
float NewestBarProfit(const CTradeSignalBar& r, const CTradeSignalBar& rp, int32_t held,
                      float prevClose, float close, int32_t contractSize, float pointValues,
                      float costPerTrade) {
  const auto money = [&](int32_t side, float change, int32_t quantity) {
    return static_cast<float>(side) * change * static_cast<float>(quantity) * pointValues;
  };
  float profit = 0;
  if (EndOfDayCloses(held)) {
    const int32_t side = PositionSide(held);
    const int32_t quantity =
        PositionKind(held) == kPosHalfLeft ? contractSize - contractSize / 2 : contractSize;
    if (!r.m_exited) {
      profit += money(side, close - prevClose, quantity);
    } else if (r.HasExitCode(kExitHalfSize) &&
               (PositionKind(r.m_position) == kPosHalfLeft || r.HalfAndRestExited())) {
      const int32_t half = quantity / 2;
      const float restExit = r.HalfAndRestExited() ? r.m_exitPrice2 : close;
      profit += money(side, r.m_exitPrice - prevClose, half);
      profit += money(side, restExit - prevClose, quantity - half);
    } else {
      profit += money(side, r.m_exitPrice - prevClose, quantity);
    }
  }
  if (r.m_entered) {
    const float exit = r.m_exit2 ? r.m_exitPrice2 : close;
    profit += money(PositionSide(r.m_entryPosition), exit - r.m_entryPrice, contractSize);
  }
  const float cost =
      pointValues == 1.0f ? costPerTrade : costPerTrade * static_cast<float>(contractSize);
  if (r.m_entered && r.m_entryRealTime) profit -= cost;
  if (rp.m_entered && !rp.m_entryRealTime) profit -= cost;
  return profit;
}

const CTradeSignalBar kEmptyBar{};

}  // namespace

// What happened on a bar, for its alerts and orders.
enum class SimEntryKind { kNone, kSignal, kStopReentry, kDayReentry, kPatternReentry };

namespace {

// The simple average of the close over `length` bars ending at each bar of a pass, bar after
// bar (fewer bars during the warm-up). The sum of the window slides in double, where sums of
// float closes are exact in any realistic price range: the average is then the window's own,
// rounded once. Every addition is checked, and a window whose sum has lost a bit is summed
// afresh, so that a freak close cannot leave rounding behind once it has left the window.
//
// The check is skipped while every close of the pass so far lies on the grid set by the first
// window's newest close c: 0, or a magnitude in [2^(e-8), 2^(e+8)) where 2^e <= |c| < 2^(e+1).
// Such a float is a whole multiple of 2^(e-31), and a sum of up to 2^14 of them stays below
// 2^14 * 2^(e+8) = 2^53 * 2^(e-31): every such sum, so every slide, is exact in double and its
// check would pass. The first close off the grid puts the rest of the pass on the checked path.
class CCloseAverage {
 public:
  // `bars`: how many bars the pass takes the average over. A pass over a few bars (the newest
  // bar's) sets up no grid: it would cost more than the checks it saves.
  CCloseAverage(int32_t length, int bars) : m_n(std::max(length, 1)), m_firstWindow(bars > 64) {}

  // The average of the window ending at bar j of `bars`: the bar after the previous call's, or
  // any bar on the first call.
  float At(const CBar* bars, int j) {
    const int from = std::max(j - m_n + 1, 0);
    if (!Slide(bars, j)) {
      m_sum = 0;
      m_exact = true;
      for (int k = from; k <= j; ++k) Add(bars[k].close);
      if (m_firstWindow) SetGrid(bars, from, j);
    }
    return static_cast<float>(m_sum / (j - from + 1));
  }

 private:
  // Moves the exact sum of the window before bar j on to bar j; false when there was none or
  // the move was rounded.
  bool Slide(const CBar* bars, int j) {
    if (!m_exact) return false;
    const float close = bars[j].close;
    if (m_onGrid && OnGrid(close)) {
      m_sum += close;
      if (j >= m_n) m_sum -= bars[j - m_n].close;
      return true;
    }
    m_onGrid = false;
    Add(close);
    if (j >= m_n) Add(-static_cast<double>(bars[j - m_n].close));
    return m_exact;
  }
  // m_sum + x, noting whether it was rounded (the exact error of a double sum, two-sum style).
  void Add(double x) {
    const double sum = m_sum + x;
    const double xPart = sum - m_sum;
    const double error = (m_sum - (sum - xPart)) + (x - xPart);
    m_exact = m_exact && error == 0;
    m_sum = sum;
  }

  // The grid of the first window, bars from..j; none when the window is not on it, when its
  // newest close is 0 or not a normal number, or when the grid's bounds would not be normal.
  void SetGrid(const CBar* bars, int from, int j) {
    m_firstWindow = false;
    constexpr int32_t kMostBars = (1 << 14) - 1;  // n + 1 closes in a sum before a slide
    const float c = std::fabs(bars[j].close);
    if (!m_exact || m_n > kMostBars || !std::isnormal(c)) return;
    // 2^(e-8) and 2^(e+8) from the biased exponent of c, which a normal float keeps in 1..254.
    const int biased = static_cast<int>((std::bit_cast<uint32_t>(c) >> 23) & 0xff);
    if (biased - 8 < 1 || biased + 8 > 254) return;
    m_gridLow = std::bit_cast<float>(static_cast<uint32_t>(biased - 8) << 23);
    m_gridHigh = std::bit_cast<float>(static_cast<uint32_t>(biased + 8) << 23);
    m_onGrid = true;
    for (int k = from; k <= j; ++k) m_onGrid = m_onGrid && OnGrid(bars[k].close);
  }
  bool OnGrid(float close) const {
    const float a = std::fabs(close);
    return a == 0.0f || (a >= m_gridLow && a < m_gridHigh);
  }

  int32_t m_n;
  bool m_exact = false;  // m_sum is the exact sum of the last window
  double m_sum = 0;
  bool m_firstWindow;     // the grid is still to be set up on the first window
  bool m_onGrid = false;  // every close since the first window lies on the grid
  float m_gridLow = 0;
  float m_gridHigh = 0;
};

// What the rules read of the pass: the settings, fixed while it runs.
struct CSimSettings {
  const CPrimitiveTable* prims = nullptr;
  uint32_t tsMode = 0;
  bool ebc = false;          // ENTERBARCLOSE: every entry at the close of its bar
  bool ate = false;          // trailing exits by the stop tests, at the close
  bool exitAtClose = false;  // trailing exits at the close
  bool dayTrading = false;   // the day-trading bit on an intraday set
  bool ordinary = false;
  bool calibrating = false;
  int32_t nthBar = 3;
  float trailing = 50;
  float paramProfitLevel = 5;
  // The two averages of the MA exit, carried along the pass.
  CCloseAverage* exitAverage1 = nullptr;
  CCloseAverage* exitAverage2 = nullptr;
  float s = 0;  // S of the core
  int sessionOpen = 0;
  int sessionClose = 0;
  int64_t now = 0;  // the machine's clock when the pass started
  int count = 0;    // bars of the set the pass sees
  int last = 0;     // the pass's last bar

  bool Has(uint32_t bit) const { return (tsMode & bit) != 0; }
};

// One bar of the pass as the rules see it: the settings, the running state, the bars from the
// pass's first (warm-up) bar, this bar and its record, and what the rules have done on it so far.
struct CSimBarContext {
  CSimBarContext(const CSimSettings& settings, CTradeSignalState& state, const CBar* passBars,
                 CTradeSignalBar* passRecs, int index, int passIndex, const CSignalStep& coreStep)
      : set(settings),
        st(state),
        bars(passBars),
        recs(passRecs),
        a(index),
        j(passIndex),
        r(passRecs[passIndex]),
        rp(passIndex > 0 ? passRecs[passIndex - 1] : kEmptyBar),
        bar(passBars[passIndex]),
        o(bar.open),
        h(bar.high),
        l(bar.low),
        c(bar.close),
        step(coreStep) {}

  const CSimSettings& set;
  CTradeSignalState& st;
  const CBar* bars;       // from the pass's first bar: bars[j] is this bar
  CTradeSignalBar* recs;  // records, indexed like bars
  int a;                  // index in the set
  int j;                  // index from the pass's first bar
  CTradeSignalBar& r;
  const CTradeSignalBar& rp;  // the previous record, or an empty one on the first bar
  const CBar& bar;
  float o, h, l, c;
  const CSignalStep& step;  // what the core's step found
  bool reselect = false;    // the calibration pass re-selects the parameters after this bar
  int32_t startPosition = 0;
  float startEntry = 0;
  int32_t startBarsInTrade = 0;
  SimEntryKind entryKind = SimEntryKind::kNone;
  uint8_t exitCode = kExitNone;  // the last exit rule that fired
  int32_t exitSide = 0;          // the side that exit closed
  bool trailing = false;         // the trailing stop is watched on this bar (rule G)
  float pl = 0;                  // its profit level (rule G)
};

// --- what the rules do to a bar ---

// What every exit marks, whichever price field carries it.
void MarkExit(CSimBarContext& x, float price, uint8_t code) {
  x.exitSide = PositionSide(x.st.position);
  x.r.AddExitCode(code);
  x.r.m_draw[2] = 1;
  x.r.m_value[2] = price;
  x.st.barsSinceExit = 0;
  x.exitCode = code;
}

void ExitAt(CSimBarContext& x, float price, uint8_t code, bool realTime) {
  MarkExit(x, price, code);
  x.r.m_exited = true;
  x.r.m_exitPrice = price;
  x.r.m_exitRealTime = realTime;
}

// An exit of the trade held. When the bar already carries the exit of another part of the
// bar's trades, this one goes into the second price so that the first stays as it was: a trade
// entered on this bar and closed on it (the first is the exit of the trade the entry reversed),
// and the half a half-size exit left on this bar (the first is the exit of the other half).
void CloseAt(CSimBarContext& x, float price, uint8_t code, bool realTime) {
  CTradeSignalBar& r = x.r;
  const bool halfLeftHere = r.m_exited && PositionKind(x.st.position) == kPosHalfLeft;
  if (!r.m_entered && !halfLeftHere) {
    ExitAt(x, price, code, realTime);
    return;
  }
  if (!r.m_exit2) {
    int codes = 0;
    while (codes < kMaxExitCodes && r.m_exitCodeList[codes] != kExitNone) ++codes;
    r.m_exit2CodeFrom = static_cast<uint8_t>(codes);
  }
  MarkExit(x, price, code);
  r.m_exit2 = true;
  r.m_exitPrice2 = price;
}

// A reversal closes the old position at the new entry's price; the entry marker shows it.
void ReverseAt(CSimBarContext& x, float price) {
  const int32_t side = PositionSide(x.st.position);
  x.exitSide = side != 0 ? side : x.exitSide;
  x.r.m_exited = true;
  x.r.m_exitPrice = price;
  x.r.m_exitRealTime = !x.set.ebc;
  x.r.ClearExitCodes();
  x.r.m_draw[2] = 0;
  x.r.m_value[2] = 0;
  x.st.barsSinceExit = 0;
  x.exitCode = kExitNone;
}

void Enter(CSimBarContext& x, int32_t side, float price, PositionCode kind, bool realTime,
           SimEntryKind entryKind) {
  const int32_t position = SidedPosition(side, kind);
  CTradeSignalBar& r = x.r;
  r.m_entered = true;
  r.m_entryPrice = price;
  r.m_entryRealTime = realTime;
  r.m_entryPosition = static_cast<int8_t>(position);
  const int plot = side > 0 ? 0 : 1;
  r.m_draw[plot] = 1;
  r.m_value[plot] = price;
  x.st.entryPrice = price;
  x.st.position = position;
  x.st.barsInTrade = 0;
  ++x.st.entries;
  x.entryKind = entryKind;
}

// O's level, worked out when a trade or the saved state needs it: 35 times the range of the last
// 51 bars (from the pass's first bar on) over the slow average.
inline void ResolveAdaptiveLevel(CTradeSignalState& st, const CBar* bars) {
  if (st.adaptiveBar < 0) return;
  const int at = st.adaptiveBar;
  const CHighLow extremes = WindowHighLow(bars, at, 51);
  st.profitLevel = 35.0f * (extremes.high - extremes.low) / st.adaptiveSlowAvg;
  st.adaptiveBar = -1;
}

// Whether the lower stop did not rise (long) or the upper stop did not fall (short) over the
// last three bars, ending at record j.
inline bool StopsHeld(const CTradeSignalBar* recs, int j, bool isLong) {
  if (isLong) {
    return recs[j].m_lowerStop <= recs[j - 1].m_lowerStop &&
           recs[j - 1].m_lowerStop <= recs[j - 2].m_lowerStop &&
           recs[j - 2].m_lowerStop <= recs[j - 3].m_lowerStop;
  }
  return recs[j].m_upperStop >= recs[j - 1].m_upperStop &&
         recs[j - 1].m_upperStop >= recs[j - 2].m_upperStop &&
         recs[j - 2].m_upperStop >= recs[j - 3].m_upperStop;
}

// What a bar's record says of the bar's entries and exits, emptied before the rules run.
void ClearBarEvents(CTradeSignalBar& r) {
  r.m_entered = false;
  r.m_exited = false;
  r.m_exit2 = false;
  r.m_entryPosition = 0;
  r.m_entryRealTime = false;
  r.m_exitRealTime = false;
  r.m_realTimeSignal = false;
  r.m_textFlags = 0;
  r.ClearExitCodes();
}

// --- the rules, in the order they run ---

// A. ES: the previous bar's trailing stop touched, from the second bar in the trade on.
void VeltrixStop(CSimBarContext& x) {
  if (!x.set.Has(kTsVeltrixStop) || x.st.barsInTrade <= 1) return;
  const int32_t p = x.st.position;
  if (IsInTrade(p) && p > 0 && x.l <= x.rp.m_longTrail) {
    ExitAt(x, std::min(x.o, x.rp.m_longTrail), kExitVeltrixStop, true);
    x.st.position = SidedPosition(1, kPosStopped);
  } else if (IsInTrade(p) && p < 0 && x.h >= x.rp.m_shortTrail) {
    ExitAt(x, std::max(x.o, x.rp.m_shortTrail), kExitVeltrixStop, true);
    x.st.position = SidedPosition(-1, kPosStopped);
  }
}

// B. EC: the trailing stop pushed out by the previous bar's range, touched.
void ExtremeRisk(CSimBarContext& x) {
  if (!x.set.Has(kTsExtremeRisk) || x.st.barsInTrade < 2) return;
  const CBar& pb = x.bars[x.j - 1];
  const float prevRange = pb.high - pb.low;
  const int32_t p = x.st.position;
  if (!IsInTrade(p)) return;
  if (p > 0) {
    const float level = x.rp.m_longTrail - prevRange;
    if (x.l <= level) {
      ExitAt(x, std::min(x.o, level), kExitExtreme, true);
      x.st.position = SidedPosition(1, kPosRiskExit);
    }
  } else {
    const float level = x.rp.m_shortTrail + prevRange;
    if (x.h >= level) {
      ExitAt(x, std::max(x.o, level), kExitExtreme, true);
      x.st.position = SidedPosition(-1, kPosRiskExit);
    }
  }
}

// C. Signal entries: a reversal of the core's state; an open opposite trade is closed at the
// entry price unless a better stop or the extreme-risk exit already closed it.
void SignalEntry(CSimBarContext& x) {
  CTradeSignalBar& r = x.r;
  const bool buyEntry = x.rp.m_short && r.m_long;
  const bool sellEntry = x.rp.m_long && r.m_short;
  if (!buyEntry && !sellEntry) return;
  const int32_t side = buyEntry ? 1 : -1;
  const float price = buyEntry ? r.m_signal.m_buyPrice : r.m_signal.m_sellPrice;
  const int32_t pos = x.st.position;
  const bool opposite =
      PositionSide(pos) == -side && (IsInTrade(pos) || PositionKind(pos) == kPosHalfLeft);
  const bool stoppedNoBetter = r.m_exited && r.HasExitCode(kExitVeltrixStop) && !x.set.ebc &&
                               (buyEntry ? r.m_exitPrice <= price : r.m_exitPrice >= price);
  if (opposite) {
    ReverseAt(x, price);
  } else if (r.m_exited && r.HasExitCode(kExitExtreme)) {
    // the extreme-risk exit stands
  } else if (stoppedNoBetter) {
    ReverseAt(x, price);
  }
  Enter(x, side, price, kPosEntered, !x.set.ebc, SimEntryKind::kSignal);
  x.st.reentries = 0;
  x.st.trailed = false;
}

// D. Re-entry after a stop, at the close, while the signal still holds and the stopped trade
// is recent.
void StopReentry(CSimBarContext& x) {
  CTradeSignalState& st = x.st;
  const CTradeSignalBar& r = x.r;
  if (st.position != kPosStopped && st.position != -kPosStopped) return;
  const bool recent = st.barsSinceExit >= 2 && st.barsInTrade + st.barsSinceExit <= 30;
  if (st.position == SidedPosition(1, kPosStopped) && r.m_long && x.rp.m_long && recent &&
      x.c > r.m_lowerStop && x.step.buy) {
    Enter(x, 1, x.c, kPosStopReentry, !x.set.ebc, SimEntryKind::kStopReentry);
    st.reentries = 0;
  } else if (st.position == SidedPosition(-1, kPosStopped) && r.m_short && x.rp.m_short && recent &&
             x.c < r.m_upperStop && x.step.sell) {
    Enter(x, -1, x.c, kPosStopReentry, !x.set.ebc, SimEntryKind::kStopReentry);
    st.reentries = 0;
  }
}

// E. Day-trading re-entry on the first bar of a trading day, at its close.
void DayReentry(CSimBarContext& x) {
  if (!x.set.dayTrading || x.j < 1) return;
  const CBar& pb = x.bars[x.j - 1];
  if (TradingDay(x.bar.time) == TradingDay(pb.time)) return;
  CTradeSignalState& st = x.st;
  // Flat by the end of a day, a calibration day, a trailing exit, or any other flat exit.
  const auto mayReenter = [&](int32_t side) {
    const int32_t p = st.position;
    return p == kPosFlat || p == SidedPosition(side, kPosDayEnded) ||
           p == SidedPosition(side, kPosCalibrationDay) || p == SidedPosition(side, kPosTrailed);
  };
  if (x.r.m_long && mayReenter(1)) {
    Enter(x, 1, x.c, kPosDayReentry, false, SimEntryKind::kDayReentry);
    if (st.trailed) st.reentries = (x.l <= pb.high || x.c <= x.o) ? st.reentries + 1 : 0;
  } else if (x.r.m_short && mayReenter(-1)) {
    Enter(x, -1, x.c, kPosDayReentry, false, SimEntryKind::kDayReentry);
    if (st.trailed) st.reentries = (x.h >= pb.low || x.c >= x.o) ? st.reentries + 1 : 0;
  }
}

// F. Pattern re-entry after a trailing exit (with RE-ENTER) or a risk-control exit.
void PatternReentry(CSimBarContext& x) {
  const PositionCode kind = PositionKind(x.st.position);
  if (x.j <= 2 || (kind != kPosTrailed && kind != kPosRiskExit)) return;
  const bool reEnter = x.set.Has(kTsReEnter);
  const CBar& b1 = x.bars[x.j - 1];
  const CBar& b2 = x.bars[x.j - 2];
  const CBar& b3 = x.bars[x.j - 3];
  CTradeSignalState& st = x.st;
  const CTradeSignalBar& r = x.r;
  const float o = x.o, h = x.h, l = x.l, c = x.c;
  const auto afterExit = [&](int32_t side) {
    return (st.position == SidedPosition(side, kPosTrailed) && reEnter) ||
           st.position == SidedPosition(side, kPosRiskExit);
  };
  if (afterExit(1) && st.reentries <= 2 && r.m_long &&
      ((h > b1.high && h > b2.high) || (2 * (h - o) < o - l && 2 * (h - c) < c - l)) && c > o &&
      (b1.close < b1.open || b2.close < b2.open || b3.close < b3.open) && c > r.m_longTrail) {
    Enter(x, 1, c, kPosPatternReentry, false, SimEntryKind::kPatternReentry);
    if (st.trailed) ++st.reentries;
  } else if (afterExit(-1) && st.reentries <= 2 && r.m_short &&
             ((l < b1.low && l < b2.low) || (2 * (o - l) < h - o && 2 * (c - l) < h - c)) &&
             c < o && (b1.close > b1.open || b2.close > b2.open || b3.close > b3.open) &&
             c < r.m_shortTrail) {
    Enter(x, -1, c, kPosPatternReentry, false, SimEntryKind::kPatternReentry);
    if (st.trailed) ++st.reentries;
  }
}

// G. The profit level of the trailing stop (as the bar before left it), lowered by re-entries.
void TrailingProfitLevel(CSimBarContext& x) {
  x.trailing = x.set.Has(kTsTrailing) && IsInTrade(x.st.position);
  if (!x.trailing) {
    x.pl = 0;
    return;
  }
  ResolveAdaptiveLevel(x.st, x.bars);
  float level = x.st.profitLevel;
  if (x.set.trailing != 100.0f && x.st.reentries > 0 && !x.set.Has(kTsAdaptiveProfit)) {
    level = x.st.profitLevel / (static_cast<float>(x.st.reentries) * 1.618f);
  }
  x.pl = level;
}

// H. Real-time signal accounting.
void RealTimeSignal(CSimBarContext& x) {
  CTradeSignalState& st = x.st;
  CTradeSignalBar& r = x.r;
  const CTradeSignalBar& rp = x.rp;
  if (x.set.ebc) {
    st.realTimeSignals = st.entries;
    r.m_realTimeSignal = r.m_entered;
    return;
  }
  if (x.j <= 0) return;
  // The oscillator at the bar's high and at its low, worked out only when a stop was touched
  // (the only bars where they matter).
  const CPrimitiveTable& p = *x.set.prims;
  const float h = x.h;
  const float l = x.l;
  const auto overboughtAtHigh = [&] {
    const float kHigh = p.KOVERAT(x.step.lowest, x.step.highest, h, l, h, 50, 25);
    return p.KOVEMAS101(kHigh, x.set.s, 17, 25, 0, h, l) == 1;
  };
  const auto oversoldAtLow = [&] {
    const float kLow = p.KOVERAT(x.step.lowest, x.step.highest, h, l, l, 50, 25);
    return p.KOVEMAS102(kLow, x.set.s, 17, 25, 0, l, h) == 1;
  };
  const bool prevFlat = !rp.m_long && !rp.m_short;
  if (r.m_entered && st.entries == 1) {
    st.realTimeSignals = 1;
    r.m_realTimeSignal = true;
  } else if ((rp.m_long && l <= rp.m_longTrail && oversoldAtLow()) ||
             (rp.m_short && h >= rp.m_shortTrail && overboughtAtHigh()) ||
             (prevFlat &&
              ((l <= rp.m_longTrail && r.m_long) || (h >= rp.m_shortTrail && r.m_short)))) {
    ++st.realTimeSignals;
    r.m_realTimeSignal = true;
  }
}

// I. Bars in trade; an entry becomes a held trade unless its bar is the pass's last.
void CountBarsInTrade(CSimBarContext& x) {
  CTradeSignalState& st = x.st;
  if (st.position != kPosFlat) {
    ++st.barsInTrade;
    if ((st.position == kPosEntered || st.position == -kPosEntered) && x.a != x.set.last) {
      st.position = SidedPosition(PositionSide(st.position), kPosSignalTrade);
      if (x.r.m_entered) x.r.m_entryPosition = static_cast<int8_t>(st.position);
    }
  }
  x.r.m_tradeCount = st.entries;
}

// J. The trade's worst and best excursions, from its second bar on.
void Excursions(CSimBarContext& x) {
  CTradeSignalState& st = x.st;
  if (st.barsInTrade < 2) {
    st.favorable = 0;
    st.adverse = 0;
  } else if (!IsInTrade(st.position)) {
    // a half position keeps the excursions of its trade
  } else if (st.position > 0) {
    st.adverse = std::min(st.adverse, x.l - st.entryPrice);
    st.favorable = std::max(st.favorable, x.h - st.entryPrice);
  } else {
    st.adverse = std::min(st.adverse, st.entryPrice - x.h);
    st.favorable = std::max(st.favorable, st.entryPrice - x.l);
  }
  x.r.m_maxFavorable = st.favorable;
  x.r.m_maxAdverse = st.adverse;
}

// K. NB: a signal trade's Nth bar, at its close.
void NthBarExit(CSimBarContext& x) {
  if (!x.set.Has(kTsNthBar) || x.st.barsInTrade != x.set.nthBar ||
      PositionKind(x.st.position) != kPosSignalTrade) {
    return;
  }
  CloseAt(x, x.c, kExitNthBar, false);
  x.st.position = kPosFlat;
}

// L. GB: a quiet signal trade that goes against its entry while the stop stands still.
void GreenBarExit(CSimBarContext& x) {
  const int j = x.j;
  if (!x.set.Has(kTsGreenBar) || x.st.barsInTrade < 2 || j < 3 ||
      PositionKind(x.st.position) != kPosSignalTrade) {
    return;
  }
  int quiet = 0;
  for (int k = j - 2; k <= j; ++k) quiet += x.recs[k].m_signal.m_noSignal ? 1 : 0;
  if (quiet < 2) return;
  const float close2 = x.bars[j - 2].close;
  const float c = x.c;
  const float entry = x.st.entryPrice;
  if (x.st.position > 0 ? (c < entry || c < close2) && StopsHeld(x.recs, j, true)
                        : (c > entry || c > close2) && StopsHeld(x.recs, j, false)) {
    CloseAt(x, c, kExitGreenBar, false);
    x.st.position = kPosFlat;
  }
}

// M. BE: back to the entry price once the profit floor was reached.
void BreakEvenExit(CSimBarContext& x) {
  CTradeSignalState& st = x.st;
  if (!x.set.Has(kTsBreakEven) || st.entryPrice <= 0 || st.barsInTrade < 3) return;
  if (!IsInTrade(st.position)) return;
  const float floorShare = x.set.paramProfitLevel / 100.0f;
  const float entry = st.entryPrice;
  if (!(st.favorable / entry >= floorShare)) return;
  const bool reachedBefore = x.rp.m_maxFavorable / entry >= floorShare;
  const float o = x.o;
  const float c = x.c;
  float level = entry;
  if (st.position > 0) {
    bool confirmed = c < o || c < entry;
    if (reachedBefore && o <= entry) {
      level = o;
      confirmed = true;
    }
    if (x.l <= level && confirmed) {
      CloseAt(x, level, kExitBreakEven, true);
      st.position = kPosFlat;
    }
  } else {
    bool confirmed = c > o || c > entry;
    if (reachedBefore && o >= entry) {
      level = o;
      confirmed = true;
    }
    if (x.h >= level && confirmed) {
      CloseAt(x, level, kExitBreakEven, true);
      st.position = kPosFlat;
    }
  }
}

// N. The support and resistance band tests of the stops. Only the trailing exit under ATE
// reads them: a pass without ATE leaves them clear and saves four primitive calls a bar.
void BandTests(CSimBarContext& x) {
  const CPrimitiveTable& p = *x.set.prims;
  CTradeSignalBar& r = x.r;
  const CTradeSignalBar& rp = x.rp;
  const float c = x.c;
  if (!x.set.ate) {
    r.m_supportBand = r.m_resistanceBand = 0;
    r.m_supportTest = r.m_resistanceTest = false;
    return;
  }
  if (x.j > 0) {
    const CBar& pb = x.bars[x.j - 1];
    const float vPct = r.m_volatility / c * 100.0f;
    r.m_supportBand = static_cast<float>(
        p.KOVESIG102(pb.low, 50, r.m_lowerStop, rp.m_lowerStop, c, 25, 26, 25, pb.close, vPct));
    r.m_resistanceBand = static_cast<float>(
        p.KOVESIG103(pb.high, 50, r.m_upperStop, rp.m_upperStop, c, 25, 26, 25, pb.close, vPct));
  } else {
    r.m_supportBand = 0;
    r.m_resistanceBand = 0;
  }
  r.m_supportTest = (r.m_supportBand == 1.0f || rp.m_supportBand == 1.0f) &&
                    p.KOVEMAS101(r.m_pctK, 1, 17, 25, 0, x.h, x.l) == 1;
  r.m_resistanceTest = (r.m_resistanceBand == 1.0f || rp.m_resistanceBand == 1.0f) &&
                       p.KOVEMAS102(r.m_pctK, 1, 17, 25, 0, x.l, x.h) == 1;
}

// O. APL: the adaptive profit level follows this bar (worked out when needed).
void AdaptiveProfitLevel(CSimBarContext& x) {
  if (x.set.Has(kTsTrailing) && x.set.Has(kTsAdaptiveProfit) && x.j > 1 && x.r.m_slowAvg > 0) {
    x.st.adaptiveBar = x.j;
    x.st.adaptiveSlowAvg = x.r.m_slowAvg;
  }
}

// P. TR (IT with the half-size option): the trailing stop above the profit floor.
void TrailingStopExit(CSimBarContext& x) {
  CTradeSignalState& st = x.st;
  if (!x.trailing || !IsInTrade(st.position)) return;
  CTradeSignalBar& r = x.r;
  const CSimSettings& set = x.set;
  const bool isLong = st.position > 0;
  const float pl = x.pl;
  const float o = x.o;
  const float c = x.c;
  const float entry = st.entryPrice;
  const float floorPrice = isLong ? (1 + pl / 100) * entry : (1 - pl / 100) * entry;
  r.m_floorPrice = floorPrice;
  r.m_textFlags |= isLong ? kTextFloor : kTextFloor | kTextFloorShort;
  if (!(entry > 0 && st.favorable / entry >= pl / 100 && st.barsInTrade > 1)) return;
  float trail;
  bool confirmed;
  if (set.trailing == 100.0f) {
    trail = floorPrice;
    if (isLong ? o < trail : o > trail) trail = o;
    confirmed = true;
  } else {
    const float offset = set.trailing / 100 * st.favorable;
    trail = isLong ? entry + offset : entry - offset;
    confirmed = isLong ? (c < o || c < trail) : (c > o || c > trail);
    if (x.rp.m_maxFavorable / entry >= pl / 100) {
      const float prevOffset = set.trailing / 100 * x.rp.m_maxFavorable;
      const double prevTrail =
          std::round((isLong ? entry + prevOffset : entry - prevOffset) * 10000.0) / 10000.0;
      const double open = std::round(o * 10000.0) / 10000.0;
      if (isLong ? open < prevTrail : open > prevTrail) {
        trail = o;
        confirmed = true;
      }
    }
  }
  r.m_trailPrice = trail;
  r.m_textFlags |= kTextTrail | (isLong ? 0 : kTextTrailShort) | (set.ate ? kTextTrailAte : 0);
  bool fires;
  float price;
  if (set.ate) {
    fires = x.j > 1 && (isLong ? r.m_resistanceTest : r.m_supportTest);
    price = c;
  } else {
    fires = (isLong ? x.l <= trail : x.h >= trail) && confirmed;
    price = set.exitAtClose ? c : trail;
  }
  if (fires) {
    const bool half = set.Has(kTsHalfSize);
    CloseAt(x, price, half ? kExitHalfSize : kExitTrailing, !(set.ate || set.exitAtClose));
    st.position = SidedPosition(isLong ? 1 : -1, half ? kPosHalfLeft : kPosTrailed);
    st.trailed = true;
  }
}

// Q. MA: the two averages of the close cross against a signal trade.
void MovingAverageExit(CSimBarContext& x) {
  CTradeSignalBar& r = x.r;
  const CTradeSignalBar& rp = x.rp;
  // The averages are this rule's alone: a pass without it leaves them at 0 and saves two
  // sliding sums and two divisions on every bar.
  if (!x.set.Has(kTsMovingAverage)) {
    r.m_exitMa1 = r.m_exitMa2 = 0;
    return;
  }
  r.m_exitMa1 = x.set.exitAverage1->At(x.bars, x.j);
  r.m_exitMa2 = x.set.exitAverage2->At(x.bars, x.j);
  if (x.j <= 0 || x.st.barsInTrade <= 1) return;
  const int32_t p = x.st.position;
  if ((p == SidedPosition(1, kPosSignalTrade) && r.m_exitMa1 < r.m_exitMa2 &&
       rp.m_exitMa1 > rp.m_exitMa2) ||
      (p == SidedPosition(-1, kPosSignalTrade) && r.m_exitMa1 > r.m_exitMa2 &&
       rp.m_exitMa1 < rp.m_exitMa2)) {
    CloseAt(x, x.c, kExitMovingAverage, false);
    x.st.position = kPosFlat;
  }
}

// R. NI: from the Nth bar on, a signal trade that loses ground while the stop stands still;
// flat as after a stop, so the re-entry after a stop may follow.
void IntelligentNthBarExit(CSimBarContext& x) {
  const int j = x.j;
  const int32_t p = x.st.position;
  if (!x.set.Has(kTsIntelligentNth) || x.st.barsInTrade < x.set.nthBar || j < 3 ||
      PositionKind(p) != kPosSignalTrade) {
    return;
  }
  const float close2 = x.bars[j - 2].close;
  const bool isLong = p > 0;
  if (isLong ? close2 > x.c && StopsHeld(x.recs, j, true)
             : close2 < x.c && StopsHeld(x.recs, j, false)) {
    CloseAt(x, x.c, kExitIntelligentNth, false);
    x.st.position = SidedPosition(isLong ? 1 : -1, kPosStopped);
  }
}

// Whether this bar ends a trading day: the next bar lies on another day or outside the
// session, or, on the newest bar of an ordinary pass, the clock is just before the close.
bool EndsTradingDay(const CSimBarContext& x) {
  const CSimSettings& set = x.set;
  if (x.a + 1 < set.count) {
    const CBar& next = x.bars[x.j + 1];
    if (TradingDay(next.time) != TradingDay(x.bar.time)) return true;
    const LocalFields f = LocalTimeFields(next.time);
    const int minute = f.hour * 60 + f.minute;
    return set.sessionClose >= set.sessionOpen
               ? (minute < set.sessionOpen || minute > set.sessionClose)
               : (minute > set.sessionClose && minute < set.sessionOpen);
  }
  if (set.ordinary && set.dayTrading && x.a == set.count - 1) {
    const int minute = LocalMinuteOf(set.now);
    return minute == set.sessionClose - 1 || minute == set.sessionClose - 2;
  }
  return false;
}

// S's cancel: an entry made at the last close of a day never happens; the position held before
// the bar is taken up again.
void CancelEntry(CSimBarContext& x) {
  CTradeSignalBar& r = x.r;
  CTradeSignalState& st = x.st;
  r.m_entered = false;
  r.m_entryRealTime = false;
  r.m_entryPosition = 0;
  r.m_draw[0] = r.m_draw[1] = 0;
  r.m_value[0] = r.m_value[1] = 0;
  --st.entries;
  r.m_tradeCount = st.entries;
  if (x.set.ebc) {
    // At the close every entry counts as seen in time; one that never happened does not.
    st.realTimeSignals = st.entries;
    r.m_realTimeSignal = false;
  }
  if (r.m_exit2) {
    // So is the exit a rule made of that trade on this bar.
    r.m_exit2 = false;
    r.m_exitPrice2 = 0;
    r.m_exitCodeList[r.m_exit2CodeFrom] = kExitNone;
    x.exitCode = kExitNone;
    for (int k = 0; k < kMaxExitCodes && r.m_exitCodeList[k] != kExitNone; ++k) {
      x.exitCode = r.m_exitCodeList[k];
    }
    r.m_draw[2] = x.exitCode != kExitNone ? 1 : 0;
    r.m_value[2] = x.exitCode != kExitNone ? r.m_exitPrice : 0;
  }
  st.position = x.startPosition;
  st.entryPrice = x.startEntry;
  st.barsInTrade = x.startBarsInTrade + (x.startPosition != kPosFlat ? 1 : 0);
  x.entryKind = SimEntryKind::kNone;
}

// S. ED: the end of a trading day closes what is held, at the close (RC for the calibration
// pass's day boundary, which also cancels an entry of the bar).
void EndOfDayExit(CSimBarContext& x) {
  if (!x.set.dayTrading && !x.reselect) return;
  // The re-selection bar closes the day whatever the session says.
  if (!x.reselect && !EndsTradingDay(x)) return;
  const bool calibration = x.reselect;
  if ((x.set.ebc || calibration) && x.r.m_entered) CancelEntry(x);
  CTradeSignalState& st = x.st;
  if (EndOfDayCloses(st.position)) {
    CloseAt(x, x.c, calibration ? kExitCalibrationDay : kExitEndOfDay, false);
  }
  const PositionCode flat = calibration ? kPosCalibrationDay : kPosDayEnded;
  if (st.position != kPosFlat) {
    st.position = SidedPosition(PositionSide(st.position), flat);
  } else if (calibration) {
    st.position = SidedPosition(-1, kPosCalibrationDay);
  }
}

// T. IC: the close falls back to the reference level of the trade's first bars.
void IntraTradeRiskExit(CSimBarContext& x) {
  if (!x.set.Has(kTsIntraTradeRisk) || x.set.nthBar <= 0) return;
  CTradeSignalState& st = x.st;
  const bool longSide = st.position >= 0;
  if (st.barsInTrade == 1) {
    st.protection = longSide ? 0.0f : 1e12f;
  } else if (st.barsInTrade == 2) {
    st.protection = longSide ? x.l : x.h;
  } else if (st.barsInTrade == 5) {
    st.protection = longSide ? std::max(st.protection, x.l) : std::min(st.protection, x.h);
  }
  if (st.barsInTrade < 2 || !IsInTrade(st.position)) return;
  const bool isLong = st.position > 0;
  if (isLong ? x.c <= st.protection : x.c >= st.protection) {
    CloseAt(x, x.c, kExitIntraTrade, false);
    st.position = SidedPosition(isLong ? 1 : -1, kPosRiskExit);
  }
}

// U. End of the bar: bars since the exit count while flat, and the record takes P.
void EndOfBar(CSimBarContext& x) {
  const int32_t p = x.st.position;
  if (p == kPosFlat || p == kPosStopped || p == -kPosStopped) ++x.st.barsSinceExit;
  x.r.m_position = x.st.position;
}

}  // namespace

// What the newest bar's alerts and orders read of the bar's pass.
struct CNewestBarEvents {
  CTradeSignalBar& r;
  const CTradeSignalBar& rp;
  bool hasPrevious;  // the bar is not the pass's first
  int32_t time;
  float close;
  SimEntryKind entryKind;
  uint8_t exitCode;      // the last exit rule that fired
  int32_t exitSide;      // the side that exit closed
  bool trailingAtClose;  // trailing exits are taken at the close
};

// Kept out of the pass's loop (see Simulate): it runs on one bar of a pass at most.
__attribute__((noinline)) void CTradeSignalIndicator::RaiseNewestBarAlerts(
    const CNewestBarEvents& x) {
  CTradeSignalBar& r = x.r;
  const CTradeSignalBar& rp = x.rp;
  const auto alert = [&](bool* raised, const char* text, float price, int32_t sound) {
    if (*raised) return;
    RaiseAlert(x.time, price, text);
    SetPendingAlertSound(sound);
    *raised = true;
  };
  // Entries and exits made at the previous bar's close, now that it closed.
  if (x.hasPrevious && rp.m_entered && !rp.m_entryRealTime) {
    if (rp.m_position > 0 || (rp.m_position == kPosFlat && rp.m_draw[0])) {
      alert(&r.m_buyAlerted, tsalert::kEbcBuy, rp.m_entryPrice, kAlertSoundSecondUp);
    } else {
      alert(&r.m_sellAlerted, tsalert::kEbcSell, rp.m_entryPrice, kAlertSoundSecondDown);
    }
  }
  // The day's end of the half a half-size exit left is made at the close, whatever the half's.
  if (x.hasPrevious && (rp.m_exited || rp.m_exit2) &&
      (!rp.m_exitRealTime || rp.HalfAndRestExited()) && rp.m_exitCodeList[0] != kExitNone) {
    alert(&r.m_exitAlerted, tsalert::kEbcExit, rp.m_exit2 ? rp.m_exitPrice2 : rp.m_exitPrice,
          kAlertSoundSecondDown);
  }
  if (r.m_entered) {
    const bool isBuy = r.m_draw[0] != 0;
    const char* text = nullptr;
    switch (x.entryKind) {
      case SimEntryKind::kDayReentry:
        text = isBuy ? tsalert::kReenterBuyDay : tsalert::kReenterSellDay;
        break;
      case SimEntryKind::kStopReentry:
      case SimEntryKind::kPatternReentry:
        text = isBuy ? tsalert::kReenterBuy : tsalert::kReenterSell;
        break;
      default:
        text = isBuy ? tsalert::kBuy : tsalert::kSell;
        break;
    }
    if (isBuy) {
      alert(&r.m_buyAlerted, text, r.m_entryPrice, kAlertSoundUp);
    } else {
      alert(&r.m_sellAlerted, text, r.m_entryPrice, kAlertSoundDown);
    }
  }
  if (x.exitCode != kExitNone) {
    const char* text = tsalert::kExit;
    switch (x.exitCode) {
      case kExitExtreme:
        text = tsalert::kExtremeExit;
        break;
      case kExitTrailing:
        text = tsalert::kTrailingExit;
        break;
      case kExitHalfSize:
        text = tsalert::kHalfSizeExit;
        break;
      case kExitEndOfDay:
      case kExitCalibrationDay:
        text = tsalert::kDayTradingExit;
        break;
      case kExitIntraTrade:
        text = x.exitSide > 0 ? tsalert::kBuyProtectionExit : tsalert::kSellProtectionExit;
        break;
      default:
        break;
    }
    alert(&r.m_exitAlerted, text, r.m_exit2 ? r.m_exitPrice2 : r.m_exitPrice, kAlertSoundDown);
  }
}

// Kept out of the pass's loop, like the alerts.
__attribute__((noinline)) void CTradeSignalIndicator::PlaceNewestBarOrders(
    const CNewestBarEvents& x) {
  CTradeSignalBar& r = x.r;
  const CTradeSignalBar& rp = x.rp;
  const bool atClose = x.trailingAtClose;
  const float lastPrice = x.close;
  if (r.m_entered) r.m_orderFlags |= kOrderEntrySeen;
  if (x.exitCode != kExitNone) r.m_orderFlags |= kOrderExitSeen;
  if (x.hasPrevious && !(r.m_orderFlags & kOrderBarCloseDone)) {
    // What the previous bar did at its close is ordered on the first pass over this bar.
    r.m_orderFlags |= kOrderBarCloseDone;
    const bool entryAtClose =
        rp.m_entered && !rp.m_entryRealTime && (rp.m_orderFlags & kOrderEntrySeen);
    const bool prevBuy = entryAtClose && rp.m_draw[0] != 0;
    const bool prevSell = entryAtClose && rp.m_draw[1] != 0;
    const bool trailingAtClose =
        (rp.HasExitCode(kExitTrailing) || rp.HasExitCode(kExitHalfSize)) && atClose;
    const bool exitAtBarClose = (rp.m_exited || rp.m_exit2) && !rp.m_exitRealTime &&
                                (rp.m_orderFlags & kOrderExitSeen) &&
                                (trailingAtClose || rp.HasExitCode(kExitIntraTrade));
    if (prevBuy) {
      m_orders->OrderBuy(lastPrice, m_orders->OrderQuantity(), false);
    } else if (exitAtBarClose) {
      const int32_t quantity =
          rp.HasExitCode(kExitHalfSize) ? m_orders->OrderQuantity() / 2 : m_orders->HeldQuantity();
      if (rp.m_position > 0) {
        m_orders->OrderSell(lastPrice, quantity, true);
      } else {
        m_orders->OrderBuy(lastPrice, quantity, true);
      }
    } else if (prevSell) {
      m_orders->OrderSell(lastPrice, m_orders->OrderQuantity(), false);
    }
  }
  const bool waitsForClose =
      ((x.exitCode == kExitTrailing || x.exitCode == kExitHalfSize) && atClose) ||
      x.exitCode == kExitIntraTrade;
  if (x.exitCode != kExitNone && !waitsForClose && !(r.m_orderFlags & kOrderExitDone)) {
    r.m_orderFlags |= kOrderExitDone;
    const int32_t quantity =
        x.exitCode == kExitHalfSize ? m_orders->OrderQuantity() / 2 : m_orders->HeldQuantity();
    if (x.exitSide > 0) {
      m_orders->OrderSell(lastPrice, quantity, true);
    } else {
      m_orders->OrderBuy(lastPrice, quantity, true);
    }
  }
}

// The rules are one function each for the reader and one loop body for the compiler: the pass
// inlines everything it calls in this file (flatten), as the per-bar cost depends on it.
__attribute__((flatten)) int CTradeSignalIndicator::Simulate(int mode, int first, int last,
                                                             int count) {
  count = std::min(count, PassEnd());
  last = std::min(last, count - 1);
  const CPrimitiveTable* table = Primitives();
  if (count <= 0 || first < 0 || first > last || !table) return kPassDone;
  const CPrimitiveTable& p = *table;
  const bool ordinary = mode == kSimOrdinary;
  const bool liveMode = ordinary || mode == kSimContinuation;
  const bool alertsWere = m_alertEnabled;
  if (mode == kSimCalibration) m_alertEnabled = false;

  CTradeSignalState initial;
  initial.profitLevel = m_paramProfitLevel;
  CTradeSignalState st;
  int begin;
  int base;
  if (ordinary) {
    begin = m_resume.Begin(first, initial, &st);
    base = 0;
  } else {
    // The other passes start clean and overwrite the records a resumed pass would rely on.
    m_resume.Forget(first);
    st = initial;
    begin = first;
    base = first;
  }

  const CSignalCoreConfig cfg = CoreConfig(p);
  const CBar* allBars = m_barSet->GetBars().data();
  const CBar* bars = allBars + base;
  CTradeSignalBar* recs = m_bars.data() + base;
  if (m_events.size() < m_bars.size()) m_events.resize(m_bars.size());
  uint8_t* events = m_events.data() + base;
  // The event bytes stay known from bar 0 on when this pass carries them on.
  const bool eventsCarryOn = begin <= m_eventsKnown;
  int written = begin - 1;
  const CCoreCache* cache = m_coreCache;
  if (cache && !(cache->m_risk == m_risk && cache->m_moneyRisk == m_monyRisk &&
                 cache->m_filterChart == cfg.filterChart && cache->m_bars == bars &&
                 begin == base && static_cast<size_t>(last - base) < cache->m_recs.size())) {
    cache = nullptr;
  }
  const BarInterval interval = m_barSet->GetInterval();
  const bool intraday = interval == BarInterval::Minutes || interval == BarInterval::Ticks;

  CSimSettings set;
  set.prims = &p;
  set.tsMode = static_cast<uint32_t>(m_tsMode);
  set.ebc = m_enterBarClose;
  set.ate = Has(kTsAdaptiveTrailing);
  set.exitAtClose = Has(kTsExitAtClose);
  set.dayTrading = Has(kTsDayTrading) && intraday;
  set.ordinary = ordinary;
  // The historical simulation keeps a snapshot of every bar it reaches first; its calibration
  // pass stops after a bar where the parameters are due for re-selection.
  set.calibrating = mode == kSimCalibration;
  set.nthBar = m_nthBar;
  set.trailing = m_trailing;
  set.paramProfitLevel = m_paramProfitLevel;
  CCloseAverage exitAverage1(m_exitMa1, last - begin + 1);
  CCloseAverage exitAverage2(m_exitMa2, last - begin + 1);
  set.exitAverage1 = &exitAverage1;
  set.exitAverage2 = &exitAverage2;
  set.s = static_cast<float>(cfg.s);
  set.sessionOpen = m_barSet->m_session_open;
  set.sessionClose = m_barSet->m_session_close;
  set.now = m_fixedNow >= 0 ? m_fixedNow : m_clock ? m_clock() : MarketNow();
  set.count = count;
  set.last = last;
  const bool snapshotting = set.calibrating || mode == kSimContinuation;
  const int newest = count - 1;
  int stoppedAt = kPassDone;

  CSignalStep step;
  for (int a = begin; a <= last; ++a) {
    const int j = a - base;
    FetchAhead(bars, j);
    FetchAheadToWrite(recs, j);
    CTradeSignalBar& r = recs[j];
    const CBar& bar = bars[j];
    CSimBarContext x(set, st, bars, recs, a, j, step);
    ClearBarEvents(r);
    if (cache) {
      SignalCoreStepCached(p, cfg, bars, recs, j, &st.core, &r.m_signal, *cache, &step);
    } else {
      SignalCoreStep(p, cfg, bars, recs, j, &st.core, &r.m_signal, &step);
    }
    for (int k = 0; k < 4; ++k) r.m_value[k] = 0;
    if (set.ebc) r.m_signal.m_buyPrice = r.m_signal.m_sellPrice = x.c;

    x.reselect = set.calibrating && IsReselectionBar(a);
    x.startPosition = st.position;
    x.startEntry = st.entryPrice;
    x.startBarsInTrade = st.barsInTrade;

    if (j >= 1) {      // the pass's first bar runs rule E and the later ones only
      VeltrixStop(x);  // A
      ExtremeRisk(x);  // B
      SignalEntry(x);  // C
      StopReentry(x);  // D
    }
    DayReentry(x);             // E
    PatternReentry(x);         // F
    TrailingProfitLevel(x);    // G
    RealTimeSignal(x);         // H
    CountBarsInTrade(x);       // I
    Excursions(x);             // J
    NthBarExit(x);             // K
    GreenBarExit(x);           // L
    BreakEvenExit(x);          // M
    BandTests(x);              // N
    AdaptiveProfitLevel(x);    // O
    TrailingStopExit(x);       // P
    MovingAverageExit(x);      // Q
    IntelligentNthBarExit(x);  // R
    EndOfDayExit(x);           // S
    IntraTradeRiskExit(x);     // T
    EndOfBar(x);               // U

    if (liveMode && a == newest && (m_alertEnabled || m_orders)) {
      const CNewestBarEvents events{r,          x.rp,       j > 0,
                                    bar.time,   x.c,        x.entryKind,
                                    x.exitCode, x.exitSide, set.ate || set.exitAtClose};
      if (m_alertEnabled) RaiseNewestBarAlerts(events);
      if (m_orders) PlaceNewestBarOrders(events);
    }
    // The open trade's result of the newest bar, for the chart's equity figures.
    if (ordinary && a == newest) {
      m_lastBarProfit = NewestBarProfit(r, x.rp, x.startPosition, j > 0 ? bars[j - 1].close : x.c,
                                        x.c, m_contractSize, m_pointValues, m_costPerTrade);
    }

    events[j] = r.ListEvents();
    written = a;

    if (ordinary && a == count - 2) ResolveAdaptiveLevel(st, bars);
    // A cached pass leaves the state of steps 1 to 12 behind: nothing may resume from it.
    if (ordinary && !cache) m_resume.AfterBar(a, count, st);
    if (snapshotting) {
      StoreSnapshot(a, x.reselect);
      if (x.reselect) {
        stoppedAt = a;
        break;
      }
      if (set.calibrating && a % 10 == 9 && m_progress && m_progress->Update(a + 1, count)) {
        stoppedAt = kPassStopped;
        break;
      }
    }
  }
  ResolveAdaptiveLevel(st, bars);
  if (eventsCarryOn) m_eventsKnown = std::max(m_eventsKnown, written + 1);

  if (last == newest && stoppedAt == kPassDone) {
    m_changePrices = SignalChangePrices(p, bars[last - base], step, recs[last - base]);
  }
  m_profitLevel = st.profitLevel;
  if (mode == kSimCalibration) m_alertEnabled = alertsWere;
  return stoppedAt;
}
