// The simulation pass of the trade signal: the signal core of every bar, then the entry,
// re-entry and exit rules in their fixed order, the newest bar's alerts and orders, and the
// running state saved for the next ordinary pass.
#include <algorithm>
#include <cmath>
#include <ctime>

#include "base/localtime.h"
#include "data/barset.h"
#include "indicators/primitives.h"
#include "tradesignal/optimize.h"
#include "tradesignal/tradesignal.h"

namespace {

inline bool InLong(int32_t p) {
  return p == 2 || p == 4 || p == 6 || p == 8;
}
inline bool InShort(int32_t p) {
  return p == -2 || p == -4 || p == -6 || p == -8;
}
// The positions the end of the day closes: in position, or the half left by a half-size exit.
inline bool EndOfDayCloses(int32_t p) {
  return InLong(p) || InShort(p) || p == 7 || p == -7;
}
inline int32_t Sign(int32_t p) {
  return p > 0 ? 1 : p < 0 ? -1 : 0;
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
    const int32_t side = Sign(held);
    const int32_t quantity =
        (held == 7 || held == -7) ? contractSize - contractSize / 2 : contractSize;
    if (!r.m_exited) {
      profit += money(side, close - prevClose, quantity);
    } else if (r.HasExitCode(kExitHalfSize) && (r.m_position == 7 || r.m_position == -7)) {
      const int32_t half = quantity / 2;
      profit += money(side, r.m_exitPrice - prevClose, half);
      profit += money(side, close - prevClose, quantity - half);
    } else {
      profit += money(side, r.m_exitPrice - prevClose, quantity);
    }
  }
  if (r.m_entered) {
    const float exit = r.m_exit2 ? r.m_exitPrice2 : close;
    profit += money(Sign(r.m_entryPosition), exit - r.m_entryPrice, contractSize);
  }
  const float cost =
      pointValues == 1.0f ? costPerTrade : costPerTrade * static_cast<float>(contractSize);
  if (r.m_entered && r.m_entryRealTime) profit -= cost;
  if (rp.m_entered && !rp.m_entryRealTime) profit -= cost;
  return profit;
}

// What happened on a bar, for its alerts and orders.
enum EntryKind { kNoEntry, kSignalEntry, kStopReentry, kDayReentry, kPatternReentry };

const CTradeSignalBar kEmptyBar{};

}  // namespace

int CTradeSignalIndicator::Simulate(int mode, int first, int last, int count) {
  count = std::min(count, PassEnd());
  last = std::min(last, count - 1);
  if (count <= 0 || first < 0 || first > last || !PrimitivesBound()) return kPassDone;
  const CPrimitiveTable& p = Prims();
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

  CSignalCoreConfig cfg = CoreConfig();
  const CBar* allBars = m_barSet->GetBars().data();
  const CBar* bars = allBars + base;
  CTradeSignalBar* recs = m_bars.data() + base;
  const CCoreCache* cache = m_coreCache;
  if (cache && !(cache->m_risk == m_risk && cache->m_moneyRisk == m_monyRisk &&
                 cache->m_filterChart == cfg.filterChart && cache->m_bars == bars &&
                 begin == base && static_cast<size_t>(last - base) < cache->m_recs.size())) {
    cache = nullptr;
  }
  const BarInterval interval = m_barSet->GetInterval();
  const bool intraday = interval == BarInterval::Minutes || interval == BarInterval::Ticks;
  const bool dayTrading = Has(kTsDayTrading) && intraday;
  // The historical simulation keeps a snapshot of every bar it reaches first; its calibration
  // pass stops after a bar where the parameters are due for re-selection.
  const bool calibrating = mode == kSimCalibration;
  const bool snapshotting = calibrating || mode == kSimContinuation;
  int stoppedAt = kPassDone;
  const bool ebc = m_enterBarClose;
  const bool ate = Has(kTsAdaptiveTrailing);
  const bool exitAtClose = Has(kTsExitAtClose);
  const int sessionOpen = m_barSet->m_session_open;
  const int sessionClose = m_barSet->m_session_close;
  const int64_t now = m_clock ? m_clock() : static_cast<int64_t>(std::time(nullptr));
  const int newest = count - 1;

  // O. APL: 35 times the range of the last 51 bars (from the pass's first bar on) over the
  // slow average, worked out when a trade or the saved state needs it.
  auto resolveAdaptive = [&] {
    if (st.adaptiveBar < 0) return;
    const int at = st.adaptiveBar;
    float hh = bars[at].high;
    float ll = bars[at].low;
    for (int k = std::max(at - 50, 0); k < at; ++k) {
      hh = std::max(hh, bars[k].high);
      ll = std::min(ll, bars[k].low);
    }
    st.profitLevel = 35.0f * (hh - ll) / st.adaptiveSlowAvg;
    st.adaptiveBar = -1;
  };

  CSignalStep step;
  for (int a = begin; a <= last; ++a) {
    const int j = a - base;
    CTradeSignalBar& r = recs[j];
    const CTradeSignalBar& rp = j > 0 ? recs[j - 1] : kEmptyBar;
    const CBar& bar = bars[j];
    const float o = bar.open;
    const float h = bar.high;
    const float l = bar.low;
    const float c = bar.close;

    r.m_entered = false;
    r.m_exited = false;
    r.m_exit2 = false;
    r.m_entryPosition = 0;
    r.m_entryRealTime = false;
    r.m_exitRealTime = false;
    r.m_realTimeSignal = false;
    r.m_textFlags = 0;
    r.ClearExitCodes();

    step = cache ? SignalCoreStepCached(p, cfg, bars, recs, j, &st.core, &r.m_signal, *cache)
                 : SignalCoreStep(p, cfg, bars, recs, j, &st.core, &r.m_signal);
    for (int k = 0; k < 4; ++k) r.m_value[k] = 0;
    if (ebc) r.m_signal.m_buyPrice = r.m_signal.m_sellPrice = c;

    const bool reselect = calibrating && IsReselectionBar(a);
    const int32_t startPosition = st.position;
    const float startEntry = st.entryPrice;
    const int32_t startBarsInTrade = st.barsInTrade;
    EntryKind entryKind = kNoEntry;
    uint8_t exitCode = kExitNone;  // the last exit rule that fired
    int32_t exitSide = 0;          // the side that exit closed

    // What every exit marks, whichever price field carries it.
    auto markExit = [&](float price, uint8_t code) {
      exitSide = Sign(st.position);
      r.AddExitCode(code);
      r.m_draw[2] = 1;
      r.m_value[2] = price;
      st.barsSinceExit = 0;
      exitCode = code;
    };
    auto exitAt = [&](float price, uint8_t code, bool realTime) {
      markExit(price, code);
      r.m_exited = true;
      r.m_exitPrice = price;
      r.m_exitRealTime = realTime;
    };
    // An exit of the trade held: a trade entered on this bar and closed on it keeps its exit in
    // the second price, so the exit of the trade the entry reversed stays as it was.
    auto closeAt = [&](float price, uint8_t code, bool realTime) {
      if (!r.m_entered) {
        exitAt(price, code, realTime);
        return;
      }
      if (!r.m_exit2) {
        int codes = 0;
        while (codes < kMaxExitCodes && r.m_exitCodeList[codes] != kExitNone) ++codes;
        r.m_exit2CodeFrom = static_cast<uint8_t>(codes);
      }
      markExit(price, code);
      r.m_exit2 = true;
      r.m_exitPrice2 = price;
    };
    // A reversal closes the old position at the new entry's price; the entry marker shows it.
    auto reverseAt = [&](float price) {
      exitSide = Sign(st.position) != 0 ? Sign(st.position) : exitSide;
      r.m_exited = true;
      r.m_exitPrice = price;
      r.m_exitRealTime = !ebc;
      r.ClearExitCodes();
      r.m_draw[2] = 0;
      r.m_value[2] = 0;
      st.barsSinceExit = 0;
      exitCode = kExitNone;
    };
    auto enter = [&](int32_t side, float price, int32_t position, bool realTime, EntryKind kind) {
      r.m_entered = true;
      r.m_entryPrice = price;
      r.m_entryRealTime = realTime;
      r.m_entryPosition = static_cast<int8_t>(position);
      const int plot = side > 0 ? 0 : 1;
      r.m_draw[plot] = 1;
      r.m_value[plot] = price;
      st.entryPrice = price;
      st.position = position;
      st.barsInTrade = 0;
      ++st.entries;
      entryKind = kind;
    };

    if (j >= 1) {
      const CBar& pb = bars[j - 1];
      // A. ES
      if (Has(kTsVeltrixStop) && st.barsInTrade > 1) {
        if (InLong(st.position) && l <= rp.m_longTrail) {
          exitAt(std::min(o, rp.m_longTrail), kExitVeltrixStop, true);
          st.position = 3;
        } else if (InShort(st.position) && h >= rp.m_shortTrail) {
          exitAt(std::max(o, rp.m_shortTrail), kExitVeltrixStop, true);
          st.position = -3;
        }
      }
      // B. EC
      if (Has(kTsExtremeRisk) && st.barsInTrade >= 2) {
        const float prevRange = pb.high - pb.low;
        if (InLong(st.position)) {
          const float level = rp.m_longTrail - prevRange;
          if (l <= level) {
            exitAt(std::min(o, level), kExitExtreme, true);
            st.position = 13;
          }
        } else if (InShort(st.position)) {
          const float level = rp.m_shortTrail + prevRange;
          if (h >= level) {
            exitAt(std::max(o, level), kExitExtreme, true);
            st.position = -13;
          }
        }
      }
      // C. Signal entries
      const bool buyEntry = rp.m_short && r.m_long;
      const bool sellEntry = rp.m_long && r.m_short;
      if (buyEntry || sellEntry) {
        const int32_t side = buyEntry ? 1 : -1;
        const float price = buyEntry ? r.m_signal.m_buyPrice : r.m_signal.m_sellPrice;
        const int32_t pos = st.position;
        const bool opposite = buyEntry ? (InShort(pos) || pos == -7) : (InLong(pos) || pos == 7);
        const bool stoppedNoBetter = r.m_exited && r.HasExitCode(kExitVeltrixStop) && !ebc &&
                                     (buyEntry ? r.m_exitPrice <= price : r.m_exitPrice >= price);
        if (opposite) {
          reverseAt(price);
        } else if (r.m_exited && r.HasExitCode(kExitExtreme)) {
          // the extreme-risk exit stands
        } else if (stoppedNoBetter) {
          reverseAt(price);
        }
        enter(side, price, side, !ebc, kSignalEntry);
        st.reentries = 0;
        st.trailed = false;
      }
      // D. Re-entry after a stop
      if (st.position == 3 && r.m_long && rp.m_long && st.barsSinceExit >= 2 &&
          st.barsInTrade + st.barsSinceExit <= 30 && c > r.m_lowerStop && step.buy) {
        enter(1, c, 4, !ebc, kStopReentry);
        st.reentries = 0;
      } else if (st.position == -3 && r.m_short && rp.m_short && st.barsSinceExit >= 2 &&
                 st.barsInTrade + st.barsSinceExit <= 30 && c < r.m_upperStop && step.sell) {
        enter(-1, c, -4, !ebc, kStopReentry);
        st.reentries = 0;
      }
    }

    // E. Day-trading re-entry
    if (dayTrading && j >= 1) {
      const CBar& pb = bars[j - 1];
      const int32_t pos = st.position;
      const bool newDay = TradingDay(bar.time) != TradingDay(pb.time);
      if (newDay && r.m_long && (pos == 5 || pos == 10 || pos == 0 || pos == 9)) {
        enter(1, c, 6, false, kDayReentry);
        if (st.trailed) st.reentries = (l <= pb.high || c <= o) ? st.reentries + 1 : 0;
      } else if (newDay && r.m_short && (pos == -5 || pos == -10 || pos == 0 || pos == -9)) {
        enter(-1, c, -6, false, kDayReentry);
        if (st.trailed) st.reentries = (h >= pb.low || c >= o) ? st.reentries + 1 : 0;
      }
    }

    // F. Pattern re-entry
    if (j > 2) {
      const bool reEnter = Has(kTsReEnter);
      const CBar& b1 = bars[j - 1];
      const CBar& b2 = bars[j - 2];
      const CBar& b3 = bars[j - 3];
      const int32_t pos = st.position;
      if (((pos == 9 && reEnter) || pos == 13) && st.reentries <= 2 && r.m_long &&
          ((h > b1.high && h > b2.high) || (2 * (h - o) < o - l && 2 * (h - c) < c - l)) && c > o &&
          (b1.close < b1.open || b2.close < b2.open || b3.close < b3.open) && c > r.m_longTrail) {
        enter(1, c, 8, false, kPatternReentry);
        if (st.trailed) ++st.reentries;
      } else if (((pos == -9 && reEnter) || pos == -13) && st.reentries <= 2 && r.m_short &&
                 ((l < b1.low && l < b2.low) || (2 * (o - l) < h - o && 2 * (c - l) < h - c)) &&
                 c < o && (b1.close > b1.open || b2.close > b2.open || b3.close > b3.open) &&
                 c < r.m_shortTrail) {
        enter(-1, c, -8, false, kPatternReentry);
        if (st.trailed) ++st.reentries;
      }
    }

    // G. The profit level of the trailing stop (as the bar before left it)
    auto profitLevel = [&] {
      resolveAdaptive();
      float level = st.profitLevel;
      if (m_trailing != 100.0f && st.reentries > 0 && !Has(kTsAdaptiveProfit)) {
        level = st.profitLevel / (static_cast<float>(st.reentries) * 1.618f);
      }
      return level;
    };
    const bool trailing = Has(kTsTrailing) && (InLong(st.position) || InShort(st.position));
    const float pl = trailing ? profitLevel() : 0.0f;

    // H. Real-time signal accounting
    if (ebc) {
      st.realTimeSignals = st.entries;
      r.m_realTimeSignal = r.m_entered;
    } else if (j > 0) {
      // The oscillator at the bar's high and at its low, worked out only when a stop was
      // touched (the only bars where they matter).
      const float s = static_cast<float>(cfg.s);
      auto overboughtAtHigh = [&] {
        const float kHigh = p.KOVERAT(step.lowest, step.highest, h, l, h, 50, 25);
        return p.KOVEMAS101(kHigh, s, 17, 25, 0, h, l) == 1;
      };
      auto oversoldAtLow = [&] {
        const float kLow = p.KOVERAT(step.lowest, step.highest, h, l, l, 50, 25);
        return p.KOVEMAS102(kLow, s, 17, 25, 0, l, h) == 1;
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

    // I. Bars in trade
    if (st.position != 0) {
      ++st.barsInTrade;
      if ((st.position == 1 || st.position == -1) && a != last) {
        st.position *= 2;
        if (r.m_entered) r.m_entryPosition = static_cast<int8_t>(st.position);
      }
    }
    r.m_tradeCount = st.entries;

    // J. Excursions
    if (st.barsInTrade < 2) {
      st.favorable = 0;
      st.adverse = 0;
    } else if (InLong(st.position)) {
      st.adverse = std::min(st.adverse, l - st.entryPrice);
      st.favorable = std::max(st.favorable, h - st.entryPrice);
    } else if (InShort(st.position)) {
      st.adverse = std::min(st.adverse, st.entryPrice - h);
      st.favorable = std::max(st.favorable, st.entryPrice - l);
    }
    r.m_maxFavorable = st.favorable;
    r.m_maxAdverse = st.adverse;

    // K. NB
    if (Has(kTsNthBar) && st.barsInTrade == m_nthBar && (st.position == 2 || st.position == -2)) {
      closeAt(c, kExitNthBar, false);
      st.position = 0;
    }

    // L. GB
    if (Has(kTsGreenBar) && st.barsInTrade >= 2 && j >= 3 &&
        (st.position == 2 || st.position == -2)) {
      int quiet = 0;
      for (int k = j - 2; k <= j; ++k) quiet += recs[k].m_signal.m_noSignal ? 1 : 0;
      const float close2 = bars[j - 2].close;
      if (quiet >= 2) {
        if (st.position == 2 && (c < st.entryPrice || c < close2) &&
            r.m_lowerStop <= recs[j - 1].m_lowerStop &&
            recs[j - 1].m_lowerStop <= recs[j - 2].m_lowerStop &&
            recs[j - 2].m_lowerStop <= recs[j - 3].m_lowerStop) {
          closeAt(c, kExitGreenBar, false);
          st.position = 0;
        } else if (st.position == -2 && (c > st.entryPrice || c > close2) &&
                   r.m_upperStop >= recs[j - 1].m_upperStop &&
                   recs[j - 1].m_upperStop >= recs[j - 2].m_upperStop &&
                   recs[j - 2].m_upperStop >= recs[j - 3].m_upperStop) {
          closeAt(c, kExitGreenBar, false);
          st.position = 0;
        }
      }
    }

    // M. BE
    if (Has(kTsBreakEven) && st.entryPrice > 0 && st.barsInTrade >= 3) {
      const float floorShare = m_paramProfitLevel / 100.0f;
      const float entry = st.entryPrice;
      const bool reached = st.favorable / entry >= floorShare;
      const bool reachedBefore = rp.m_maxFavorable / entry >= floorShare;
      if (reached && InLong(st.position)) {
        float level = entry;
        bool confirmed = c < o || c < entry;
        if (reachedBefore && o <= entry) {
          level = o;
          confirmed = true;
        }
        if (l <= level && confirmed) {
          closeAt(level, kExitBreakEven, true);
          st.position = 0;
        }
      } else if (reached && InShort(st.position)) {
        float level = entry;
        bool confirmed = c > o || c > entry;
        if (reachedBefore && o >= entry) {
          level = o;
          confirmed = true;
        }
        if (h >= level && confirmed) {
          closeAt(level, kExitBreakEven, true);
          st.position = 0;
        }
      }
    }

    // N. Band tests
    if (j > 0) {
      const CBar& pb = bars[j - 1];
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
                      p.KOVEMAS101(r.m_pctK, 1, 17, 25, 0, h, l) == 1;
    r.m_resistanceTest = (r.m_resistanceBand == 1.0f || rp.m_resistanceBand == 1.0f) &&
                         p.KOVEMAS102(r.m_pctK, 1, 17, 25, 0, l, h) == 1;

    // O. APL
    if (Has(kTsTrailing) && Has(kTsAdaptiveProfit) && j > 1 && r.m_slowAvg > 0) {
      st.adaptiveBar = j;
      st.adaptiveSlowAvg = r.m_slowAvg;
    }

    // P. TR
    if (trailing && (InLong(st.position) || InShort(st.position))) {
      const bool isLong = st.position > 0;
      const float entry = st.entryPrice;
      const float floorPrice = isLong ? (1 + pl / 100) * entry : (1 - pl / 100) * entry;
      r.m_floorPrice = floorPrice;
      r.m_textFlags |= isLong ? kTextFloor : kTextFloor | kTextFloorShort;
      if (entry > 0 && st.favorable / entry >= pl / 100 && st.barsInTrade > 1) {
        float trail;
        bool confirmed;
        if (m_trailing == 100.0f) {
          trail = floorPrice;
          if (isLong ? o < trail : o > trail) trail = o;
          confirmed = true;
        } else {
          const float offset = m_trailing / 100 * st.favorable;
          trail = isLong ? entry + offset : entry - offset;
          confirmed = isLong ? (c < o || c < trail) : (c > o || c > trail);
          if (rp.m_maxFavorable / entry >= pl / 100) {
            const float prevOffset = m_trailing / 100 * rp.m_maxFavorable;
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
        r.m_textFlags |= kTextTrail | (isLong ? 0 : kTextTrailShort) | (ate ? kTextTrailAte : 0);
        bool fires;
        float price;
        if (ate) {
          fires = j > 1 && (isLong ? r.m_resistanceTest : r.m_supportTest);
          price = c;
        } else {
          fires = (isLong ? l <= trail : h >= trail) && confirmed;
          price = exitAtClose ? c : trail;
        }
        if (fires) {
          const bool half = Has(kTsHalfSize);
          closeAt(price, half ? kExitHalfSize : kExitTrailing, !(ate || exitAtClose));
          st.position = (half ? 7 : 9) * (isLong ? 1 : -1);
          st.trailed = true;
        }
      }
    }

    // Q. MA
    {
      auto average = [&](int32_t length) {
        const int32_t n = std::max(length, 1);
        const int from = std::max(j - n + 1, 0);
        float sum = 0;
        for (int k = from; k <= j; ++k) sum += bars[k].close;
        return sum / static_cast<float>(j - from + 1);
      };
      r.m_exitMa1 = average(m_exitMa1);
      r.m_exitMa2 = average(m_exitMa2);
      if (Has(kTsMovingAverage) && j > 0 && st.barsInTrade > 1) {
        if (st.position == 2 && r.m_exitMa1 < r.m_exitMa2 && rp.m_exitMa1 > rp.m_exitMa2) {
          closeAt(c, kExitMovingAverage, false);
          st.position = 0;
        } else if (st.position == -2 && r.m_exitMa1 > r.m_exitMa2 && rp.m_exitMa1 < rp.m_exitMa2) {
          closeAt(c, kExitMovingAverage, false);
          st.position = 0;
        }
      }
    }

    // R. NI
    if (Has(kTsIntelligentNth) && st.barsInTrade >= m_nthBar && j >= 3 &&
        (st.position == 2 || st.position == -2)) {
      const float close2 = bars[j - 2].close;
      if (st.position == 2 && close2 > c && r.m_lowerStop <= recs[j - 1].m_lowerStop &&
          recs[j - 1].m_lowerStop <= recs[j - 2].m_lowerStop &&
          recs[j - 2].m_lowerStop <= recs[j - 3].m_lowerStop) {
        closeAt(c, kExitIntelligentNth, false);
        st.position = 3;
      } else if (st.position == -2 && close2 < c && r.m_upperStop >= recs[j - 1].m_upperStop &&
                 recs[j - 1].m_upperStop >= recs[j - 2].m_upperStop &&
                 recs[j - 2].m_upperStop >= recs[j - 3].m_upperStop) {
        closeAt(c, kExitIntelligentNth, false);
        st.position = -3;
      }
    }

    // S. ED (or the calibration day boundary, RC)
    if (dayTrading || reselect) {
      bool ends = reselect;
      if (reselect) {
        // The re-selection bar closes the day whatever the session says.
      } else if (a + 1 < count) {
        const CBar& next = allBars[a + 1];
        if (TradingDay(next.time) != TradingDay(bar.time)) {
          ends = true;
        } else {
          const LocalFields f = LocalTimeFields(next.time);
          const int minute = f.hour * 60 + f.minute;
          ends = sessionClose >= sessionOpen ? (minute < sessionOpen || minute > sessionClose)
                                             : (minute > sessionClose && minute < sessionOpen);
        }
      } else if (ordinary && dayTrading && a == newest) {
        const int minute = LocalMinuteOf(now);
        ends = minute == sessionClose - 1 || minute == sessionClose - 2;
      }
      if (ends) {
        const bool calibration = reselect;
        const uint8_t code = calibration ? kExitCalibrationDay : kExitEndOfDay;
        if ((ebc || calibration) && r.m_entered) {
          // The day ends before a trade entered at its last close could be held.
          r.m_entered = false;
          r.m_entryRealTime = false;
          r.m_entryPosition = 0;
          r.m_draw[0] = r.m_draw[1] = 0;
          r.m_value[0] = r.m_value[1] = 0;
          --st.entries;
          r.m_tradeCount = st.entries;
          if (ebc) {
            // At the close every entry counts as seen in time; one that never happened does not.
            st.realTimeSignals = st.entries;
            r.m_realTimeSignal = false;
          }
          if (r.m_exit2) {
            // So is the exit a rule made of that trade on this bar.
            r.m_exit2 = false;
            r.m_exitPrice2 = 0;
            r.m_exitCodeList[r.m_exit2CodeFrom] = kExitNone;
            exitCode = kExitNone;
            for (int k = 0; k < kMaxExitCodes && r.m_exitCodeList[k] != kExitNone; ++k) {
              exitCode = r.m_exitCodeList[k];
            }
            r.m_draw[2] = exitCode != kExitNone ? 1 : 0;
            r.m_value[2] = exitCode != kExitNone ? r.m_exitPrice : 0;
          }
          st.position = startPosition;
          st.entryPrice = startEntry;
          st.barsInTrade = startBarsInTrade + (startPosition != 0 ? 1 : 0);
          entryKind = kNoEntry;
        }
        if (EndOfDayCloses(st.position)) closeAt(c, code, false);
        if (st.position != 0) {
          st.position = Sign(st.position) * (calibration ? 10 : 5);
        } else if (calibration) {
          st.position = -10;
        }
      }
    }

    // T. IC
    if (Has(kTsIntraTradeRisk) && m_nthBar > 0) {
      const bool isLong = InLong(st.position);
      const bool isShort = InShort(st.position);
      if (st.barsInTrade == 1) {
        st.protection = st.position >= 0 ? 0.0f : 1e12f;
      } else if (st.barsInTrade == 2) {
        st.protection = st.position >= 0 ? l : h;
      } else if (st.barsInTrade == 5) {
        if (st.position >= 0) {
          st.protection = std::max(st.protection, l);
        } else {
          st.protection = std::min(st.protection, h);
        }
      }
      if (st.barsInTrade >= 2) {
        if (isLong && c <= st.protection) {
          closeAt(c, kExitIntraTrade, false);
          st.position = 13;
        } else if (isShort && c >= st.protection) {
          closeAt(c, kExitIntraTrade, false);
          st.position = -13;
        }
      }
    }

    // U.
    if (st.position == 0 || st.position == 3 || st.position == -3) ++st.barsSinceExit;
    r.m_position = st.position;

    if (liveMode && a == newest) {
      // Alerts, once per bar each for buy, sell and exit.
      if (m_alertEnabled) {
        auto alert = [&](bool* raised, const char* text, float price, int32_t sound) {
          if (*raised) return;
          RaiseAlert(bar.time, price, text);
          SetPendingAlertSound(sound);
          *raised = true;
        };
        if (j > 0 && rp.m_entered && !rp.m_entryRealTime) {
          if (rp.m_position > 0 || (rp.m_position == 0 && rp.m_draw[0])) {
            alert(&r.m_buyAlerted, tsalert::kEbcBuy, rp.m_entryPrice, kAlertSoundSecondUp);
          } else {
            alert(&r.m_sellAlerted, tsalert::kEbcSell, rp.m_entryPrice, kAlertSoundSecondDown);
          }
        }
        if (j > 0 && (rp.m_exited || rp.m_exit2) && !rp.m_exitRealTime &&
            rp.m_exitCodeList[0] != kExitNone) {
          alert(&r.m_exitAlerted, tsalert::kEbcExit, rp.m_exit2 ? rp.m_exitPrice2 : rp.m_exitPrice,
                kAlertSoundSecondDown);
        }
        if (r.m_entered) {
          const bool isBuy = r.m_draw[0] != 0;
          const char* text = nullptr;
          switch (entryKind) {
            case kDayReentry:
              text = isBuy ? tsalert::kReenterBuyDay : tsalert::kReenterSellDay;
              break;
            case kStopReentry:
            case kPatternReentry:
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
        if (exitCode != kExitNone) {
          const char* text = tsalert::kExit;
          switch (exitCode) {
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
              text = exitSide > 0 ? tsalert::kBuyProtectionExit : tsalert::kSellProtectionExit;
              break;
            default:
              break;
          }
          alert(&r.m_exitAlerted, text, r.m_exit2 ? r.m_exitPrice2 : r.m_exitPrice,
                kAlertSoundDown);
        }
      }

      // Orders.
      if (m_orders) {
        const float lastPrice = c;
        if (r.m_entered) r.m_orderFlags |= kOrderEntrySeen;
        if (exitCode != kExitNone) r.m_orderFlags |= kOrderExitSeen;
        if (j > 0 && !(r.m_orderFlags & kOrderBarCloseDone)) {
          r.m_orderFlags |= kOrderBarCloseDone;
          const bool entryAtClose =
              rp.m_entered && !rp.m_entryRealTime && (rp.m_orderFlags & kOrderEntrySeen);
          const bool prevBuy = entryAtClose && rp.m_draw[0] != 0;
          const bool prevSell = entryAtClose && rp.m_draw[1] != 0;
          const bool trailingAtClose =
              (rp.HasExitCode(kExitTrailing) || rp.HasExitCode(kExitHalfSize)) &&
              (ate || exitAtClose);
          const bool exitAtBarClose = (rp.m_exited || rp.m_exit2) && !rp.m_exitRealTime &&
                                      (rp.m_orderFlags & kOrderExitSeen) &&
                                      (trailingAtClose || rp.HasExitCode(kExitIntraTrade));
          if (prevBuy) {
            m_orders->OrderBuy(lastPrice, m_orders->OrderQuantity(), false);
          } else if (exitAtBarClose) {
            const int32_t quantity = rp.HasExitCode(kExitHalfSize) ? m_orders->OrderQuantity() / 2
                                                                   : m_orders->HeldQuantity();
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
            ((exitCode == kExitTrailing || exitCode == kExitHalfSize) && (ate || exitAtClose)) ||
            exitCode == kExitIntraTrade;
        if (exitCode != kExitNone && !waitsForClose && !(r.m_orderFlags & kOrderExitDone)) {
          r.m_orderFlags |= kOrderExitDone;
          const int32_t quantity =
              exitCode == kExitHalfSize ? m_orders->OrderQuantity() / 2 : m_orders->HeldQuantity();
          if (exitSide > 0) {
            m_orders->OrderSell(lastPrice, quantity, true);
          } else {
            m_orders->OrderBuy(lastPrice, quantity, true);
          }
        }
      }
    }

    // The open trade's result of the newest bar, for the chart's equity figures.
    if (ordinary && a == newest) {
      m_lastBarProfit = NewestBarProfit(r, rp, startPosition, j > 0 ? bars[j - 1].close : c, c,
                                        m_contractSize, m_pointValues, m_costPerTrade);
    }

    if (ordinary && a == count - 2) resolveAdaptive();
    // A cached pass leaves the state of steps 1 to 12 behind: nothing may resume from it.
    if (ordinary && !cache) m_resume.AfterBar(a, count, st);
    if (snapshotting) {
      StoreSnapshot(a, reselect);
      if (reselect) {
        stoppedAt = a;
        break;
      }
      if (calibrating && a % 10 == 9 && m_progress && m_progress->Update(a + 1, count)) {
        stoppedAt = kPassStopped;
        break;
      }
    }
  }
  resolveAdaptive();

  if (last == newest && stoppedAt == kPassDone) {
    m_changePrices = SignalChangePrices(p, bars[last - base], step, recs[last - base]);
  }
  m_profitLevel = st.profitLevel;
  if (mode == kSimCalibration) m_alertEnabled = alertsWere;
  return stoppedAt;
}
