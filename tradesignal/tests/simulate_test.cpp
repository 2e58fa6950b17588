// The simulation pass: each entry, re-entry and exit rule made to fire on a seeded set and
// checked against what the rule says and against the trade list; the resume rule; the newest
// bar's alerts and orders.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tradesignal/tests/signalsets.h"

namespace {

using namespace sigtest;

class SimulateTest : public SignalTestBase {
 protected:
  CZoneScope m_zone{"America/New_York"};
};

const CTradeRecord* TradeClosedOn(const CTradeSignalIndicator& ts, int bar) {
  for (const CTradeRecord& t : ts.Trades()) {
    if (t.m_closeBar == bar) return &t;
  }
  return nullptr;
}

struct CRuleCase {
  const char* name;
  std::vector<CIndicatorParam> params;
  const char* code;
  bool intraday;
  // Checks bar i, where the rule fired, against the rule.
  std::function<void(const CTradeSignalIndicator&, const CBarSet&, int)> check;
};

int Side(int32_t position) {
  return position > 0 ? 1 : position < 0 ? -1 : 0;
}

std::vector<CRuleCase> RuleCases() {
  std::vector<CRuleCase> cases;
  cases.push_back({"NB",
                   {Mode(kTsNthBar), Int("NthBar", 3)},
                   "NB",
                   false,
                   [](const CTradeSignalIndicator& ts, const CBarSet& set, int i) {
                     const CTradeRecord* t = TradeClosedOn(ts, i);
                     ASSERT_NE(t, nullptr);
                     EXPECT_EQ(i, t->m_entryBar + 2);
                     EXPECT_EQ(ts.Record(i).m_exitPrice, set.GetBar(i).close);
                     EXPECT_EQ(ts.Record(i).m_position, 0);
                     EXPECT_FALSE(ts.Record(i).m_exitRealTime);
                   }});
  cases.push_back({"ES",
                   {Mode(kTsVeltrixStop)},
                   "ES",
                   false,
                   [](const CTradeSignalIndicator& ts, const CBarSet& set, int i) {
                     const CTradeSignalBar& r = ts.Record(i);
                     const CTradeSignalBar& rp = ts.Record(i - 1);
                     const CBar& b = set.GetBar(i);
                     if (rp.m_position > 0) {
                       EXPECT_EQ(r.m_exitPrice, std::min(b.open, rp.m_longTrail));
                       EXPECT_LE(b.low, rp.m_longTrail);
                     } else {
                       EXPECT_EQ(r.m_exitPrice, std::max(b.open, rp.m_shortTrail));
                       EXPECT_GE(b.high, rp.m_shortTrail);
                     }
                     EXPECT_TRUE(r.m_exitRealTime);
                     const CTradeRecord* t = TradeClosedOn(ts, i);
                     ASSERT_NE(t, nullptr);
                     // Never on the first bar after the entry.
                     EXPECT_GE(i - t->m_entryBar, 2);
                   }});
  cases.push_back(
      {"EC",
       {Mode(kTsExtremeRisk), Float("MONYRISK", 0.5f)},
       "EC",
       false,
       [](const CTradeSignalIndicator& ts, const CBarSet& set, int i) {
         const CTradeSignalBar& rp = ts.Record(i - 1);
         const CBar& b = set.GetBar(i);
         const CBar& pb = set.GetBar(i - 1);
         const float range = pb.high - pb.low;
         if (rp.m_position > 0) {
           EXPECT_EQ(ts.Record(i).m_exitPrice, std::min(b.open, rp.m_longTrail - range));
           EXPECT_EQ(ts.Record(i).m_position, ts.Record(i).m_entered ? -2 : 13);
         } else {
           EXPECT_EQ(ts.Record(i).m_exitPrice, std::max(b.open, rp.m_shortTrail + range));
         }
       }});
  cases.push_back({"GB",
                   {Mode(kTsGreenBar)},
                   "GB",
                   false,
                   [](const CTradeSignalIndicator& ts, const CBarSet& set, int i) {
                     int quiet = 0;
                     for (int k = i - 2; k <= i; ++k) quiet += ts.Record(k).m_signal.m_noSignal;
                     EXPECT_GE(quiet, 2);
                     EXPECT_EQ(ts.Record(i).m_exitPrice, set.GetBar(i).close);
                     EXPECT_EQ(ts.Record(i).m_position, 0);
                   }});
  cases.push_back({"BE",
                   {Mode(kTsBreakEven), Float("ProfitLevel", 1.0f)},
                   "BE",
                   false,
                   [](const CTradeSignalIndicator& ts, const CBarSet& set, int i) {
                     const CTradeRecord* t = TradeClosedOn(ts, i);
                     ASSERT_NE(t, nullptr);
                     const CBar& b = set.GetBar(i);
                     EXPECT_TRUE(t->m_exitPrice == t->m_entryPrice || t->m_exitPrice == b.open);
                     EXPECT_GE(ts.Record(i).m_maxFavorable / t->m_entryPrice, 0.01f);
                     EXPECT_GE(i - t->m_entryBar, 2);
                   }});
  cases.push_back({"TR",
                   {Mode(kTsTrailing), Float("ProfitLevel", 1.0f)},
                   "TR",
                   false,
                   [](const CTradeSignalIndicator& ts, const CBarSet&, int i) {
                     const CTradeSignalBar& r = ts.Record(i);
                     EXPECT_EQ(r.m_exitPrice, r.m_trailPrice);
                     EXPECT_EQ(std::abs(r.m_position), 9);
                     EXPECT_TRUE(r.m_exitRealTime);
                     EXPECT_FALSE(r.TrailText().empty());
                     EXPECT_FALSE(r.FloorText().empty());
                   }});
  cases.push_back({"TR at the close",
                   {Mode(kTsTrailing | kTsExitAtClose), Float("ProfitLevel", 1.0f)},
                   "TR",
                   false,
                   [](const CTradeSignalIndicator& ts, const CBarSet& set, int i) {
                     EXPECT_EQ(ts.Record(i).m_exitPrice, set.GetBar(i).close);
                     EXPECT_FALSE(ts.Record(i).m_exitRealTime);
                   }});
  cases.push_back({"TR with ATE",
                   {Mode(kTsTrailing | kTsAdaptiveTrailing), Float("ProfitLevel", 1.0f)},
                   "TR",
                   false,
                   [](const CTradeSignalIndicator& ts, const CBarSet& set, int i) {
                     const CTradeSignalBar& r = ts.Record(i);
                     EXPECT_EQ(r.m_exitPrice, set.GetBar(i).close);
                     EXPECT_TRUE(r.m_position > 0 ? r.m_resistanceTest : r.m_supportTest);
                     EXPECT_FALSE(r.m_exitRealTime);
                     EXPECT_EQ(r.TrailText().substr(r.TrailText().size() - 3), "ATE");
                   }});
  cases.push_back(
      {"IT",
       {Mode(kTsTrailing | kTsHalfSize), Float("ProfitLevel", 1.0f), Int("ContractSize", 5)},
       "IT",
       false,
       [](const CTradeSignalIndicator& ts, const CBarSet&, int i) {
         EXPECT_EQ(std::abs(ts.Record(i).m_position), 7);
         const CTradeRecord* t = TradeClosedOn(ts, i);
         ASSERT_NE(t, nullptr);
         EXPECT_EQ(t->m_lot, 2);
         EXPECT_EQ(t->m_quantity, 2);
         // The other half stays open until a reversal or the end of the bars.
         int halves = 0;
         for (const CTradeRecord& other : ts.Trades()) {
           if (other.m_entryBar == t->m_entryBar && &other != t) {
             EXPECT_EQ(other.m_lot, 2);
             EXPECT_EQ(other.m_quantity, 3);
             EXPECT_NE(other.m_closeBar, i);
             ++halves;
           }
         }
         EXPECT_EQ(halves, 1);
       }});
  cases.push_back({"MA",
                   {Mode(kTsMovingAverage)},
                   "MA",
                   false,
                   [](const CTradeSignalIndicator& ts, const CBarSet& set, int i) {
                     const CTradeSignalBar& r = ts.Record(i);
                     const CTradeSignalBar& rp = ts.Record(i - 1);
                     const bool longCross =
                         r.m_exitMa1 < r.m_exitMa2 && rp.m_exitMa1 > rp.m_exitMa2;
                     const bool shortCross =
                         r.m_exitMa1 > r.m_exitMa2 && rp.m_exitMa1 < rp.m_exitMa2;
                     EXPECT_TRUE(longCross || shortCross);
                     EXPECT_EQ(r.m_exitPrice, set.GetBar(i).close);
                     float sum = 0;
                     for (int k = i - 4; k <= i; ++k) sum += set.GetBar(k).close;
                     EXPECT_FLOAT_EQ(r.m_exitMa1, sum / 5);
                   }});
  cases.push_back({"NI",
                   {Mode(kTsIntelligentNth)},
                   "IN",
                   false,
                   [](const CTradeSignalIndicator& ts, const CBarSet& set, int i) {
                     const CTradeSignalBar& r = ts.Record(i);
                     EXPECT_EQ(std::abs(r.m_position), 3);
                     EXPECT_EQ(r.m_exitPrice, set.GetBar(i).close);
                     if (r.m_position > 0) {
                       EXPECT_GT(set.GetBar(i - 2).close, set.GetBar(i).close);
                     } else {
                       EXPECT_LT(set.GetBar(i - 2).close, set.GetBar(i).close);
                     }
                   }});
  cases.push_back({"IC",
                   {Mode(kTsIntraTradeRisk)},
                   "IC",
                   false,
                   [](const CTradeSignalIndicator& ts, const CBarSet& set, int i) {
                     const CTradeSignalBar& r = ts.Record(i);
                     EXPECT_EQ(std::abs(r.m_position), 13);
                     EXPECT_EQ(r.m_exitPrice, set.GetBar(i).close);
                     EXPECT_FALSE(r.m_exitRealTime);
                   }});
  cases.push_back({"ED",
                   {Mode(kTsDayTrading)},
                   "ED",
                   true,
                   [](const CTradeSignalIndicator& ts, const CBarSet& set, int i) {
                     const CTradeSignalBar& r = ts.Record(i);
                     EXPECT_EQ(r.m_exitPrice, set.GetBar(i).close);
                     EXPECT_EQ(std::abs(r.m_position), 5);
                     // The last bar of a session: the next starts on another day.
                     ASSERT_LT(i + 1, set.GetCount());
                     EXPECT_GT(set.GetBar(i + 1).time - set.GetBar(i).time, 3600);
                   }});
  return cases;
}

// Each rule fires on some seeded set; where it fires it does what the rule says, and the trade
// list closes a trade there with the rule's code and price.
TEST_F(SimulateTest, EachExitRuleFires) {
  for (const CRuleCase& c : RuleCases()) {
    SCOPED_TRACE(c.name);
    CSignalSet s;
    const int i = FindBar(
        100, 60, c.intraday ? 800 : 400, c.params,
        [&](const CTradeSignalIndicator& ts, int bar) { return HasExitCode(ts, bar, c.code); }, &s,
        c.intraday);
    ASSERT_GE(i, 0) << "the rule never fired";
    s.signal->BuildTradeList(0, s.set->GetCount() - 1);
    c.check(*s.signal, *s.set, i);
    const CTradeRecord* t = TradeClosedOn(*s.signal, i);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->m_exitCodes, c.code);
    const CTradeSignalBar& r = s.signal->Record(i);
    EXPECT_EQ(t->m_exitPrice, r.m_exit2 ? r.m_exitPrice2 : r.m_exitPrice);
    EXPECT_EQ(t->m_exitTime, s.set->GetBar(i).time);
  }
}

struct CEntryCase {
  const char* name;
  std::vector<CIndicatorParam> params;
  int32_t position;  // the code of the entry, long side
  bool intraday;
};

// The re-entries: after a stop (D), at the start of a trading day (E) and on the bar pattern
// after a trailing exit (F); each enters at the close.
// The two averages of the MA exit slide along the pass. Over a million bars, with a few freak
// closes that no double sum of the window holds exactly, each average is within half a float
// step of its window's mean and never further from it than the plain float sum of the window
// over its length.
TEST_F(SimulateTest, ExitAveragesAreTheWindowMeansOverAMillionBars) {
  constexpr int kCount = 1000000;
  std::vector<COhlc> ohlc = RandomWalk(21, kCount);
  for (int freak : {1000, 1003, 500000, 999990}) ohlc[freak].close = 3.0e12f;
  // Five-minute bars: a million days would run past the last time a bar can hold.
  std::unique_ptr<CBarSet> set = MakeBars(ohlc, BarInterval::Minutes, kFirstDay, 300);
  const CTradeSignalIndicator* ts =
      AttachSignal(*set, {Mode(kTsMovingAverage), Int("ExitMA1", 5), Int("ExitMA2", 9)});
  ASSERT_NE(ts, nullptr);
  struct Line {
    int length;
    float CTradeSignalBar::*average;
  };
  for (const Line line :
       {Line{5, &CTradeSignalBar::m_exitMa1}, Line{9, &CTradeSignalBar::m_exitMa2}}) {
    SCOPED_TRACE(line.length);
    int offStep = 0, worse = 0;
    for (int i = 0; i < kCount; ++i) {
      const int from = std::max(i - line.length + 1, 0);
      long double sum = 0;
      float plainSum = 0;
      for (int k = from; k <= i; ++k) {
        sum += ohlc[k].close;
        plainSum += ohlc[k].close;
      }
      const long double mean = sum / (i - from + 1);
      const float plain = plainSum / static_cast<float>(i - from + 1);
      const float got = ts->Record(i).*line.average;
      const long double off = std::fabs(got - mean);
      const long double step = std::nextafter(std::fabs(got), INFINITY) - std::fabs(got);
      offStep += off > 0.5L * step;
      worse += off > std::fabs(plain - mean);
    }
    EXPECT_EQ(offStep, 0);
    EXPECT_EQ(worse, 0);
  }
}

// The exit averages skip the check of their sums while every close lies on the grid of the
// first window (a span of 2^16 around its newest close). On shapes of closes at the grid's
// ends, on it and off it, each average is its window's own mean rounded once: over a whole
// pass, and over the newest bar passed again from the state before it.
TEST_F(SimulateTest, ExitAveragesOnAndOffTheGridOfTheFirstWindow) {
  // The first close is 100 (2^6 <= 100 < 2^7): the grid runs from 0.25 to below 16384, in steps
  // of 2^-25 at its finest.
  const float fine = std::nextafter(0.25f, 1.0f);
  const float top = std::nextafter(16384.0f, 0.0f);
  constexpr int kCount = 20000;
  const std::vector<COhlc> walk = RandomWalk(5, kCount + 1);
  struct CShape {
    const char* name;
    int length;  // of ExitMA1; ExitMA2 is 9
    std::function<float(int)> close;
  };
  const CShape shapes[] = {
      {"a walk", 5, [&](int i) { return i == 0 ? 100.0f : walk[i].close; }},
      // Windows of 16383 closes at both ends of the grid need all 53 bits of a double.
      {"both ends of the grid", 16383, [&](int i) { return i == 0  ? 100.0f
                                                           : i % 2 ? fine
                                                                   : top; }},
      {"zeros and negatives", 7,
       [&](int i) {
         const float cycle[] = {100.0f, 0.0f, -37.5f, 0.3f, -top, fine};
         return cycle[i % 6];
       }},
      // Off the grid for good after bar 1500, still summed exactly by the checked path.
      {"leaves the grid", 5,
       [](int i) {
         return i == 1500   ? 1.0e6f
                : i == 2000 ? 1.0e-3f
                            : 100.0f + static_cast<float>(i % 13) * 0.125f;
       }},
      {"a window longer than the grid takes", 16384,
       [&](int i) { return i == 0  ? 100.0f
                           : i % 2 ? fine
                                   : top; }},
  };
  for (const CShape& shape : shapes) {
    SCOPED_TRACE(shape.name);
    std::vector<COhlc> ohlc(kCount + 1);
    for (int i = 0; i <= kCount; ++i) {
      const float c = shape.close(i);
      ohlc[i] = COhlc{c, c, c, c};
    }
    // Bar kCount is the newest bar's second value, passed again below.
    std::vector<COhlc> first(ohlc.begin(), ohlc.end() - 1);
    std::unique_ptr<CBarSet> set = MakeBars(first, BarInterval::Minutes, kFirstDay, 300);
    CTradeSignalIndicator* ts = AttachSignal(
        *set, {Mode(kTsMovingAverage), Int("ExitMA1", shape.length), Int("ExitMA2", 9)});
    ASSERT_NE(ts, nullptr);
    std::vector<long double> prefix(1, 0.0L);  // exact: 64 bits hold every sum here
    for (int i = 0; i < kCount; ++i) prefix.push_back(prefix.back() + first[i].close);
    const auto expect = [&](int i, int length, float got) {
      const int from = std::max(i - length + 1, 0);
      const long double sum = prefix[i + 1] - prefix[from];
      ASSERT_EQ(static_cast<long double>(static_cast<double>(sum)), sum) << i;
      const float mean = static_cast<float>(static_cast<double>(sum) / (i - from + 1));
      ASSERT_EQ(got, mean) << i << " " << length;
    };
    for (int i = 0; i < kCount; ++i) {
      expect(i, shape.length, ts->Record(i).m_exitMa1);
      expect(i, 9, ts->Record(i).m_exitMa2);
    }
    const int last = kCount - 1;
    set->GetMutableBar(last).close = ohlc[kCount].close;
    ts->UpdateFrom(last);
    prefix[kCount] = prefix[last] + ohlc[kCount].close;
    expect(last, shape.length, ts->Record(last).m_exitMa1);
    expect(last, 9, ts->Record(last).m_exitMa2);
  }
}

TEST_F(SimulateTest, ReentriesEnterAtTheClose) {
  const CEntryCase cases[] = {
      {"D", {Mode(kTsVeltrixStop), Float("MONYRISK", 0.5f)}, 4, false},
      {"E", {Mode(kTsDayTrading)}, 6, true},
      {"F",
       {Mode(kTsTrailing | kTsReEnter), Float("ProfitLevel", 0.5f), Float("Trailing", 80.0f)},
       8,
       false},
  };
  for (const CEntryCase& c : cases) {
    SCOPED_TRACE(c.name);
    CSignalSet s;
    const int i = FindBar(
        200, 80, c.intraday ? 800 : 500, c.params,
        [&](const CTradeSignalIndicator& ts, int bar) {
          const CTradeSignalBar& r = ts.Record(bar);
          return r.m_entered && (r.m_position == c.position || r.m_position == -c.position);
        },
        &s, c.intraday);
    ASSERT_GE(i, 0) << "never re-entered";
    const CTradeSignalIndicator& ts = *s.signal;
    const CTradeSignalBar& r = ts.Record(i);
    const CTradeSignalBar& rp = ts.Record(i - 1);
    EXPECT_EQ(r.m_entryPrice, s.set->GetBar(i).close);
    const int side = Side(r.m_position);
    if (c.position == 4) {
      EXPECT_EQ(rp.m_position, 3 * side);
      EXPECT_TRUE(side > 0 ? rp.m_long && r.m_long : rp.m_short && r.m_short);
    } else if (c.position == 6) {
      EXPECT_FALSE(r.m_entryRealTime);
      EXPECT_NE(s.set->GetBar(i).day, s.set->GetBar(i - 1).day);
    } else {
      EXPECT_TRUE(rp.m_position == 9 * side || rp.m_position == 13 * side);
      EXPECT_FALSE(r.m_entryRealTime);
    }
    s.signal->BuildTradeList(0, s.set->GetCount() - 1);
    bool listed = false;
    for (const CTradeRecord& t : ts.Trades()) {
      if (t.m_entryBar == i) {
        listed = true;
        EXPECT_EQ(t.m_entryPrice, r.m_entryPrice);
        EXPECT_EQ(t.m_position, r.m_position);
      }
    }
    EXPECT_TRUE(listed);
  }
}

// Day trading on a daily set does nothing: no end-of-day exits and no day re-entries.
TEST_F(SimulateTest, DayTradingIsIgnoredOnDailySets) {
  for (uint32_t seed = 300; seed < 306; ++seed) {
    CSignalSet daily = MakeSignalSet(seed, 300, {Mode(kTsDayTrading)});
    CSignalSet plain = MakeSignalSet(seed, 300, {});
    for (int i = 0; i < 300; ++i) {
      const CTradeSignalBar& a = daily.signal->Record(i);
      ASSERT_EQ(a.m_position, plain.signal->Record(i).m_position) << i;
      ASSERT_NE(std::abs(a.m_position), 5);
      ASSERT_NE(std::abs(a.m_position), 6);
    }
  }
}

// The first signal of a pass is not traded: the first entry is a reversal of a signal.
TEST_F(SimulateTest, FirstSignalIsNotTraded) {
  for (uint32_t seed = 400; seed < 410; ++seed) {
    CSignalSet s = MakeSignalSet(seed, 300, {});
    int firstSignal = -1;
    int firstEntry = -1;
    for (int i = 0; i < 300; ++i) {
      const CTradeSignalBar& r = s.signal->Record(i);
      if (firstSignal < 0 && (r.m_long || r.m_short)) firstSignal = i;
      if (firstEntry < 0 && r.m_entered) firstEntry = i;
    }
    ASSERT_GE(firstSignal, 2);
    EXPECT_FALSE(s.signal->Record(firstSignal).m_entered);
    if (firstEntry >= 0) {
      const CTradeSignalBar& prev = s.signal->Record(firstEntry - 1);
      const CTradeSignalBar& entry = s.signal->Record(firstEntry);
      EXPECT_TRUE((prev.m_short && entry.m_long) || (prev.m_long && entry.m_short));
      EXPECT_EQ(entry.m_tradeCount, 1);
    }
  }
}

// A reversal on a bar whose old position was already stopped out at a better price keeps the
// stop's exit and code; after an extreme-risk exit the reversal keeps that exit.
TEST_F(SimulateTest, ReversalKeepsABetterStopExit) {
  struct CKeep {
    uint32_t bit;
    const char* code;
  };
  for (const CKeep& k : {CKeep{kTsVeltrixStop, "ES"}, CKeep{kTsExtremeRisk, "EC"}}) {
    SCOPED_TRACE(k.code);
    CSignalSet s;
    const int i = FindBar(
        500, 200, 400, {Mode(k.bit), Float("MONYRISK", 0.5f)},
        [&](const CTradeSignalIndicator& ts, int bar) {
          const CTradeSignalBar& r = ts.Record(bar);
          return r.m_entered && r.m_exited && r.ExitCodes() == k.code;
        },
        &s);
    ASSERT_GE(i, 0);
    const CTradeSignalBar& r = s.signal->Record(i);
    if (k.bit == kTsVeltrixStop) {
      // long stopped out below the sell price, or short above the buy price
      if (r.m_draw[1]) {
        EXPECT_LT(r.m_exitPrice, r.m_entryPrice);
      } else {
        EXPECT_GT(r.m_exitPrice, r.m_entryPrice);
      }
    }
    EXPECT_EQ(r.m_draw[2], 1);
    EXPECT_EQ(r.m_value[2], r.m_exitPrice);
  }
}

// The adaptive profit level replaces the indicator's level (not its parameter).
TEST_F(SimulateTest, AdaptiveProfitLevelFollowsTheRange) {
  CSignalSet s = MakeSignalSet(700, 200, {Mode(kTsTrailing | kTsAdaptiveProfit)});
  const int last = s.set->GetCount() - 1;
  float hh = 0;
  float ll = 1e9f;
  for (int k = last - 50; k <= last; ++k) {
    hh = std::max(hh, s.set->GetBar(k).high);
    ll = std::min(ll, s.set->GetBar(k).low);
  }
  EXPECT_FLOAT_EQ(s.signal->Params().m_profitLevel,
                  35.0f * (hh - ll) / s.signal->Record(last).m_slowAvg);
  EXPECT_EQ(s.signal->FindParameter("ProfitLevel")->m_float, 5.0f);
}

constexpr uint32_t kEveryRule = kTsNthBar | kTsGreenBar | kTsBreakEven | kTsTrailing |
                                kTsVeltrixStop | kTsMovingAverage | kTsIntelligentNth |
                                kTsDayTrading | kTsHalfSize | kTsAdaptiveProfit | kTsReEnter |
                                kTsIntraTradeRisk | kTsExtremeRisk;

// A live change of the newest bar, passed from that bar, gives the same records and the same
// trade list as a pass from bar 0, with every rule on.
TEST_F(SimulateTest, IncrementalPassEqualsFullPass) {
  const std::vector<std::vector<CIndicatorParam>> variants = {
      {Mode(kEveryRule), Float("ProfitLevel", 1.0f), Int("ContractSize", 3)},
      {Mode(kEveryRule | kTsAdaptiveTrailing | kTsExitAtClose), Bool("ENTERBARCLOSE", true)},
      {Mode(kEveryRule | kTsAutoCalibration), Float("DEVIATION", 0.3f)},
  };
  for (size_t v = 0; v < variants.size(); ++v) {
    for (uint32_t seed = 800; seed < 803; ++seed) {
      SCOPED_TRACE(testing::Message() << "variant " << v << " seed " << seed);
      CSignalSet s = MakeSignalSet(seed, 700, variants[v], true);
      CBarSet& set = *s.set;
      std::mt19937 rng(seed);
      std::uniform_real_distribution<float> move(-1.5f, 1.5f);
      for (int round = 0; round < 30; ++round) {
        // Grow the set now and then, as live bars do.
        if (round % 6 == 5) {
          const CBar& last = set.GetBar(set.GetCount() - 1);
          set.InsertBar(MakeBar(last.close, last.close, last.close, last.close, 1, last.time + 300),
                        set.GetCount());
          set.UpdateIndicatorsFrom(set.GetCount() - 1);
        }
        const int last = set.GetCount() - 1;
        CBar& b = set.GetMutableBar(last);
        b.close += move(rng);
        b.high = std::max(b.high, b.close);
        b.low = std::min(b.low, b.close);
        set.UpdateIndicatorsFrom(last);
        std::vector<CTradeSignalBar> live(s.signal->AllRecords().begin(),
                                          s.signal->AllRecords().end());
        const float liveProfit = s.signal->LastBarProfit();
        s.signal->BuildTradeList(0, last);
        const std::vector<CTradeRecord> liveTrades = s.signal->Trades();
        s.signal->UpdateFrom(0);
        for (int i = 0; i <= last; ++i) {
          ASSERT_EQ(std::memcmp(&live[i], &s.signal->Record(i), sizeof(CTradeSignalBar)), 0)
              << "round " << round << " bar " << i;
        }
        EXPECT_EQ(liveProfit, s.signal->LastBarProfit());
        s.signal->BuildTradeList(0, last);
        ASSERT_EQ(liveTrades.size(), s.signal->Trades().size());
        for (size_t t = 0; t < liveTrades.size(); ++t) {
          const CTradeRecord& a = liveTrades[t];
          const CTradeRecord& b2 = s.signal->Trades()[t];
          EXPECT_EQ(a.m_entryBar, b2.m_entryBar);
          EXPECT_EQ(a.m_closeBar, b2.m_closeBar);
          EXPECT_EQ(a.m_exitPrice, b2.m_exitPrice);
          EXPECT_EQ(a.m_exitCodes, b2.m_exitCodes);
          EXPECT_EQ(a.m_quantity, b2.m_quantity);
        }
      }
      // Every rule should have had its chance: the set trades.
      EXPECT_GT(s.signal->Trades().size(), 3u);
    }
  }
}

class CAlertLog final : public IAlertSink {
 public:
  CAlertLog() { SetAlertSink(this); }
  ~CAlertLog() override { SetAlertSink(nullptr); }
  void AddAlert(const CAlertRecord& alert) override { alerts.push_back(alert); }
  std::vector<CAlertRecord> alerts;
};

// The newest bar raises each of its buy, sell and exit alerts once however often it is
// recomputed, with the texts of the pass; earlier bars raise none.
TEST_F(SimulateTest, AlertsOncePerBar) {
  const std::set<std::string> texts = {"Buy",
                                       "Sell",
                                       "Reenter Buy",
                                       "Reenter Sell",
                                       "Reenter Buy (Day Trading)",
                                       "Reenter Sell (Day Trading)",
                                       "Exit",
                                       "extreme Control Exit",
                                       "Trailing Exit",
                                       "Exit Half Size",
                                       "Day Trading Exit",
                                       "Buy Protection Exit",
                                       "Sell Protection Exit",
                                       "EBC Buy",
                                       "EBC Sell",
                                       "EBC Exit"};
  CAlertLog log;
  std::vector<COhlc> ohlc = RandomWalk(900, 600);
  std::vector<int32_t> times = SessionTimes(600);
  const std::vector<CIndicatorParam> params = {Mode(kEveryRule), Float("ProfitLevel", 1.0f)};
  // Feed the bars one by one, recomputing each newest bar three times.
  std::vector<COhlc> first(ohlc.begin(), ohlc.begin() + 20);
  auto set = MakeTimedBars(first, times);
  CTradeSignalIndicator* ts = AttachSignal(*set, params, true);
  ts->SetClock([] { return static_cast<int64_t>(Local(2024, 1, 2)); });  // local midnight
  int entries = 0;
  for (int i = 20; i < 600; ++i) {
    const COhlc& b = ohlc[i];
    set->InsertBar(MakeBar(b.open, b.open, b.open, b.open, 1, times[i]), i);
    set->UpdateIndicatorsFrom(i);
    for (int step = 0; step < 3; ++step) {
      CBar& bar = set->GetMutableBar(i);
      bar.low = step == 0 ? std::min(b.open, b.close) : b.low;
      bar.high = step == 0 ? std::max(b.open, b.close) : b.high;
      bar.close = b.close;
      set->UpdateIndicatorsFrom(i);
    }
    if (ts->Record(i).m_entered) ++entries;
  }
  ASSERT_GT(entries, 0);
  ASSERT_FALSE(log.alerts.empty());
  std::map<std::pair<int32_t, std::string>, int> seen;
  for (const CAlertRecord& a : log.alerts) {
    const std::string text = a.alertName.substr(std::string("VeltrixTS ").size());
    EXPECT_TRUE(texts.count(text)) << text;
    const bool isExit = text.find("Exit") != std::string::npos;
    const bool isBuy = !isExit && text.find("Buy") != std::string::npos;
    const std::string kind = isExit ? "exit" : isBuy ? "buy" : "sell";
    const int times = ++seen[std::make_pair(a.time, kind)];
    EXPECT_EQ(times, 1) << text << " at " << a.time;
  }
}

class COrderLog final : public ITradeSignalOrders {
 public:
  int32_t OrderQuantity() override { return 10; }
  int32_t HeldQuantity() override { return 7; }
  void OrderBuy(float price, int32_t quantity, bool exit) override {
    calls.push_back(StrCall("BUY", price, quantity, exit));
  }
  void OrderSell(float price, int32_t quantity, bool exit) override {
    calls.push_back(StrCall("SELL", price, quantity, exit));
  }
  static std::string StrCall(const char* side, float price, int32_t quantity, bool exit) {
    return std::string(side) + " " + std::to_string(price) + " " + std::to_string(quantity) +
           (exit ? " exit" : "");
  }
  std::vector<std::string> calls;
};

// An exit rule on the newest bar orders the held quantity at the close once; an entry at a
// bar's close is ordered on the first pass over the next bar.
TEST_F(SimulateTest, OrdersOfTheNewestBar) {
  CSignalSet found;
  const std::vector<CIndicatorParam> params = {Mode(kTsNthBar), Int("NthBar", 3),
                                               Bool("ENTERBARCLOSE", true)};
  const int i = FindBar(
      1000, 40, 300, params,
      [](const CTradeSignalIndicator& ts, int bar) { return HasExitCode(ts, bar, "NB"); }, &found);
  ASSERT_GE(i, 0);
  const int entryBar = i - 2;
  ASSERT_TRUE(found.signal->Record(entryBar).m_entered);
  const bool wasLong = found.signal->Record(entryBar).m_draw[0] != 0;

  // The set grows bar by bar up to the exit bar, with the orders attached.
  std::vector<COhlc> part(found.ohlc.begin(), found.ohlc.begin() + entryBar + 1);
  auto set = MakeBars(part);
  CTradeSignalIndicator* ts = AttachSignal(*set, params);
  COrderLog orders;
  ts->SetOrders(&orders);
  set->UpdateIndicatorsFrom(entryBar);
  EXPECT_TRUE(orders.calls.empty());  // an entry while its bar forms: no order
  for (int b = entryBar + 1; b <= i; ++b) {
    const COhlc& o = found.ohlc[b];
    set->InsertBar(MakeBar(o.open, o.low, o.high, o.close, 100, kFirstDay + 86400 * b), b);
    set->UpdateIndicatorsFrom(b);
    set->UpdateIndicatorsFrom(b);
  }
  const float entryOrderPrice = found.ohlc[entryBar + 1].close;
  const float exitPrice = found.ohlc[i].close;
  ASSERT_EQ(orders.calls.size(), 2u);
  EXPECT_EQ(orders.calls[0],
            COrderLog::StrCall(wasLong ? "BUY" : "SELL", entryOrderPrice, 10, false));
  EXPECT_EQ(orders.calls[1], COrderLog::StrCall(wasLong ? "SELL" : "BUY", exitPrice, 7, true));
}

int64_t ClockAtClose() {
  return Local(2024, 3, 1, 15, 59);  // one minute before the 16:00 close
}

// Day trading: one or two minutes before the session closes, the newest bar closes the
// position at its close with the "Day Trading Exit" alert.
TEST_F(SimulateTest, DayTradingExitByTheClock) {
  CAlertLog log;
  for (uint32_t seed = 1200; seed < 1260; ++seed) {
    std::vector<COhlc> ohlc = RandomWalk(seed, 70);
    auto set = MakeTimedBars(ohlc, SessionTimes(70));
    CTradeSignalIndicator* ts = AttachSignal(*set, {Mode(kTsDayTrading)}, true);
    const int last = set->GetCount() - 1;
    const int32_t held = ts->Record(last).m_position;
    if (!(held == 2 || held == -2 || held == 4 || held == -4)) continue;
    log.alerts.clear();
    ts->SetClock(ClockAtClose);
    set->UpdateIndicatorsFrom(last);
    const CTradeSignalBar& r = ts->Record(last);
    EXPECT_EQ(r.ExitCodes(), "ED");
    EXPECT_EQ(r.m_exitPrice, set->GetBar(last).close);
    EXPECT_EQ(r.m_position, held > 0 ? 5 : -5);
    ASSERT_EQ(log.alerts.size(), 1u);
    EXPECT_EQ(log.alerts[0].alertName, "VeltrixTS Day Trading Exit");
    return;
  }
  FAIL() << "no set ends in a position";
}

// Under ENTERBARCLOSE an entry on the last bar of a day is cancelled: no trade starts at a
// close that cannot be held overnight.
TEST_F(SimulateTest, EntryAtTheDaysLastCloseIsCancelled) {
  int cancelled = 0;
  for (uint32_t seed = 1300; seed < 1310; ++seed) {
    CSignalSet s =
        MakeSignalSet(seed, 800, {Mode(kTsDayTrading), Bool("ENTERBARCLOSE", true)}, true);
    for (int i = 1; i + 1 < s.set->GetCount(); ++i) {
      const bool dayEnd = s.set->GetBar(i + 1).time - s.set->GetBar(i).time > 3600;
      if (!dayEnd) continue;
      const CTradeSignalBar& r = s.signal->Record(i);
      const CTradeSignalBar& rp = s.signal->Record(i - 1);
      EXPECT_FALSE(r.m_entered) << seed << " bar " << i;
      if ((rp.m_short && r.m_long) || (rp.m_long && r.m_short)) ++cancelled;
    }
  }
  EXPECT_GT(cancelled, 0);
}

// The open trade's result of the newest bar, for the chart's equity figures.
TEST_F(SimulateTest, LastBarProfitOfTheOpenTrade) {
  for (uint32_t seed = 1100; seed < 1110; ++seed) {
    CSignalSet s = MakeSignalSet(seed, 200, {Int("ContractSize", 4), Float("PointValues", 2.5f)});
    const int last = s.set->GetCount() - 1;
    const CTradeSignalBar& r = s.signal->Record(last);
    if (r.m_entered || r.m_exited || r.m_position == 0) continue;
    const float change = s.set->GetBar(last).close - s.set->GetBar(last - 1).close;
    const float side = r.m_position > 0 ? 1.0f : -1.0f;
    EXPECT_FLOAT_EQ(s.signal->LastBarProfit(), side * change * 4 * 2.5f) << seed;
  }
}

bool InPosition(int32_t p) {
  const int32_t a = p < 0 ? -p : p;
  return a == 2 || a == 4 || a == 6 || a == 8;
}

// A trade entered on a reversal bar and closed on that bar by the Nth-bar rules keeps its exit
// apart from the reversal's: the trade reversed closes at the entry price, the new one at the
// close, and the trade list agrees with the records, one trade after the other.
TEST_F(SimulateTest, TradeClosedOnItsEntryBarKeepsBothExits) {
  struct CCase {
    const char* name;
    std::vector<CIndicatorParam> params;
    const char* code;
    bool reversal;  // look for an entry that also reverses a trade held into the bar
  };
  const CCase cases[] = {
      {"NB with NthBar 1", {Mode(kTsNthBar), Int("NthBar", 1)}, "NB", false},
      {"NI with NthBar 1", {Mode(kTsIntelligentNth), Int("NthBar", 1)}, "IN", true},
      {"NI with NthBar 0", {Mode(kTsIntelligentNth), Int("NthBar", 0)}, "IN", true},
  };
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.name);
    CSignalSet s;
    const int i = FindBar(
        1400, 40, 400, c.params,
        [&](const CTradeSignalIndicator& ts, int bar) {
          const CTradeSignalBar& r = ts.Record(bar);
          return bar > 0 && r.m_entered &&
                 r.HasExitCode(c.code == std::string("NB") ? kExitNthBar : kExitIntelligentNth) &&
                 InPosition(ts.Record(bar - 1).m_position) == c.reversal;
        },
        &s);
    ASSERT_GE(i, 0) << "the rule never closed a trade on its entry bar";
    const CTradeSignalIndicator& ts = *s.signal;
    const CTradeSignalBar& r = ts.Record(i);
    // The rule's exit is at the close, in the second price; a reversal's at the entry price.
    EXPECT_TRUE(r.m_exit2);
    EXPECT_EQ(r.m_exitPrice2, s.set->GetBar(i).close);
    EXPECT_EQ(r.SecondExitCodes(), c.code);
    EXPECT_EQ(r.m_exited, c.reversal);
    if (c.reversal) {
      EXPECT_EQ(r.m_exitPrice, r.m_entryPrice);
      EXPECT_EQ(r.FirstExitCodes(), "");
    }

    const int last = s.set->GetCount() - 1;
    s.signal->BuildTradeList(0, last);
    const std::vector<CTradeRecord>& trades = ts.Trades();
    ASSERT_GT(trades.size(), 3u);
    for (size_t k = 0; k < trades.size(); ++k) {
      const CTradeRecord& t = trades[k];
      SCOPED_TRACE(testing::Message() << "trade " << k << " entered on " << t.m_entryBar);
      const CTradeSignalBar& entry = ts.Record(t.m_entryBar);
      EXPECT_TRUE(entry.m_entered);
      EXPECT_EQ(t.m_position, entry.m_entryPosition);
      if (k + 1 < trades.size()) {
        // Closed before (or on) the bar the next one enters on.
        ASSERT_GE(t.m_closeBar, 0);
        EXPECT_LE(t.m_closeBar, trades[k + 1].m_entryBar);
      }
      if (t.m_closeBar == t.m_entryBar) {
        EXPECT_TRUE(entry.m_exit2);
        EXPECT_EQ(t.m_exitPrice, entry.m_exitPrice2);
        EXPECT_EQ(t.m_exitCodes, entry.SecondExitCodes());
      } else if (t.m_closeBar >= 0) {
        const CTradeSignalBar& exit = ts.Record(t.m_closeBar);
        EXPECT_TRUE(exit.m_exited);
        EXPECT_EQ(t.m_exitPrice, exit.m_exitPrice);
        EXPECT_EQ(t.m_exitCodes, exit.FirstExitCodes());
      }
    }
    // Every one of these trades was entered on a signal; those the rule closed on their entry
    // bar are no signal entries of the Real Time Signal Accuracy, the others are.
    CTradeListCounts counts;
    s.signal->BuildTradeList(0, last, &counts);
    int signalEntries = 0;
    int closedAtOnce = 0;
    for (const CTradeRecord& t : trades) {
      if (std::abs(t.m_position) != 2) continue;
      if (t.m_closeBar == t.m_entryBar) {
        ++closedAtOnce;
      } else {
        ++signalEntries;
      }
    }
    EXPECT_EQ(counts.m_signalEntries, signalEntries);
    EXPECT_GT(closedAtOnce, 0);
  }
}

// Under ENTERBARCLOSE every entry is a real-time signal and nothing else is: an entry that the
// end of the day cancels is no entry and no real-time signal.
TEST_F(SimulateTest, CancelledEntryIsNoRealTimeSignal) {
  struct CCase {
    const char* name;
    std::vector<CIndicatorParam> params;
  };
  const CCase cases[] = {
      {"day trading", {Mode(kTsDayTrading), Bool("ENTERBARCLOSE", true)}},
      {"day trading with NB",
       {Mode(kTsDayTrading | kTsNthBar), Int("NthBar", 1), Bool("ENTERBARCLOSE", true)}},
  };
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.name);
    int cancelled = 0;
    for (uint32_t seed = 1300; seed < 1306; ++seed) {
      CSignalSet s = MakeSignalSet(seed, 800, c.params, true);
      const int last = s.set->GetCount() - 1;
      int entries = 0;
      int realTime = 0;
      for (int i = 1; i <= last; ++i) {
        const CTradeSignalBar& r = s.signal->Record(i);
        const CTradeSignalBar& rp = s.signal->Record(i - 1);
        EXPECT_EQ(r.m_realTimeSignal, r.m_entered) << seed << " bar " << i;
        // A cancelled entry leaves no exit of its own behind.
        EXPECT_TRUE(r.m_entered || !r.m_exit2) << seed << " bar " << i;
        entries += r.m_entered ? 1 : 0;
        realTime += r.m_realTimeSignal ? 1 : 0;
        if (!r.m_entered && ((rp.m_short && r.m_long) || (rp.m_long && r.m_short))) ++cancelled;
      }
      EXPECT_EQ(realTime, entries) << seed;
      CTradeListCounts counts;
      s.signal->BuildTradeList(0, last, &counts);
      EXPECT_LE(counts.m_realTimeBars, static_cast<int>(s.signal->Trades().size())) << seed;
    }
    EXPECT_GT(cancelled, 0);
  }
}

int64_t g_runDate = 0;
int64_t RunDateClock() {
  return g_runDate;
}

// A bar's trading day is its time read at UTC-5, whatever the machine's zone and whatever the
// date the program runs on: a set of half-hour bars around the clock, in winter and in summer,
// ends its positions where the UTC-5 day changes, and only there, under every zone and run date.
TEST_F(SimulateTest, TradingDayDependsOnTheBarAlone) {
  constexpr int32_t kWinter = 1704672000;  // 2024-01-08 00:00 UTC
  constexpr int32_t kSummer = 1720396800;  // 2024-07-08 00:00 UTC
  constexpr int kPerBlock = 288;           // six days of half hours
  std::vector<int32_t> times;
  for (int32_t start : {kWinter, kSummer}) {
    for (int k = 0; k < kPerBlock; ++k) times.push_back(start + 1800 * k);
  }
  const int count = static_cast<int>(times.size());
  auto dayOf = [](int32_t t) { return (static_cast<int64_t>(t) - 18000) / 86400; };
  const std::vector<COhlc> ohlc = RandomWalk(1500, count);

  struct CRun {
    const char* zone;
    int64_t runDate;
  };
  const CRun runs[] = {{"America/New_York", 1736942400},  // 2025-01-15 12:00 UTC
                       {"America/New_York", 1752580800},  // 2025-07-15 12:00 UTC
                       {"Europe/Berlin", 1736942400},
                       {"Europe/Berlin", 1752580800}};
  std::vector<int32_t> firstPositions;
  std::vector<float> firstExits;
  for (const CRun& run : runs) {
    SCOPED_TRACE(testing::Message() << run.zone << " run at " << run.runDate);
    CZoneScope zone(run.zone);
    g_runDate = run.runDate;
    std::unique_ptr<CBarSet> set = MakeSet(BarInterval::Minutes, 30);
    set->m_session_open = 0;
    set->m_session_close = 24 * 60 - 1;  // the session never ends a day
    for (int i = 0; i < count; ++i) {
      const COhlc& b = ohlc[i];
      set->InsertBar(MakeBar(b.open, b.low, b.high, b.close, 100, times[i]), i);
    }
    CTradeSignalIndicator* ts = AttachSignal(*set, {Mode(kTsDayTrading)});
    ts->SetClock(RunDateClock);
    set->UpdateIndicatorsFrom(0);

    int dayEnds = 0;
    std::vector<int32_t> positions;
    std::vector<float> exits;
    for (int i = 0; i < count; ++i) {
      const CTradeSignalBar& r = ts->Record(i);
      positions.push_back(r.m_position);
      exits.push_back(r.m_exit2 ? r.m_exitPrice2 : r.m_exited ? r.m_exitPrice : 0.0f);
      const bool endsDay = i + 1 < count && dayOf(times[i + 1]) != dayOf(times[i]);
      if (endsDay) {
        EXPECT_FALSE(InPosition(r.m_position)) << "bar " << i;
      }
      if (r.HasExitCode(kExitEndOfDay)) {
        EXPECT_TRUE(endsDay) << "bar " << i;
        ++dayEnds;
      }
      if (r.m_entered && std::abs(r.m_entryPosition) == 6) {
        EXPECT_NE(dayOf(times[i]), dayOf(times[i - 1])) << "bar " << i;
      }
    }
    EXPECT_GT(dayEnds, 4);
    if (firstPositions.empty()) {
      firstPositions = positions;
      firstExits = exits;
    } else {
      EXPECT_EQ(positions, firstPositions);
      EXPECT_EQ(exits, firstExits);
    }
  }
}

// The newest bar's result for the chart's equity figures: the trade held into the bar counts
// from the previous close to its exit, a trade entered on the bar from its entry price, with the
// cost of an entry where it can be acted on.
TEST_F(SimulateTest, NewestBarProfitOfEveryExit) {
  struct CCase {
    const char* name;
    std::vector<CIndicatorParam> params;
    std::function<bool(const CTradeSignalBar& r, const CTradeSignalBar& rp)> wanted;
  };
  const auto exitAtClose = [](const CTradeSignalBar& r, const CTradeSignalBar& rp) {
    return r.m_exited && !r.m_exitRealTime && !r.m_entered && InPosition(rp.m_position);
  };
  const auto reversal = [](const CTradeSignalBar& r, const CTradeSignalBar& rp) {
    return r.m_entered && r.m_exited && InPosition(rp.m_position) &&
           Side(rp.m_position) != Side(r.m_entryPosition);
  };
  const CCase cases[] = {
      {"NB", {Mode(kTsNthBar)}, exitAtClose},
      {"MA", {Mode(kTsMovingAverage)}, exitAtClose},
      {"IC", {Mode(kTsIntraTradeRisk)}, exitAtClose},
      {"TR at the close",
       {Mode(kTsTrailing | kTsExitAtClose), Float("ProfitLevel", 1.0f)},
       exitAtClose},
      {"ES while the bar forms",
       {Mode(kTsVeltrixStop)},
       [](const CTradeSignalBar& r, const CTradeSignalBar& rp) {
         return r.m_exited && r.m_exitRealTime && !r.m_entered && InPosition(rp.m_position);
       }},
      {"reversal at the close", {Bool("ENTERBARCLOSE", true)}, reversal},
      {"reversal while the bar forms", {}, reversal},
  };
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<CIndicatorParam> params = c.params;
    params.push_back(Int("ContractSize", 4));
    params.push_back(Float("PointValues", 2.5f));
    params.push_back(Float("CostPerTrade", 0.5f));
    CSignalSet found;
    const int i = FindBar(
        1600, 40, 300, params,
        [&](const CTradeSignalIndicator& ts, int bar) {
          return bar > 2 && c.wanted(ts.Record(bar), ts.Record(bar - 1));
        },
        &found);
    ASSERT_GE(i, 0);
    // The same bars up to the one found, which is then the newest.
    auto set = MakeBars(std::vector<COhlc>(found.ohlc.begin(), found.ohlc.begin() + i + 1));
    CTradeSignalIndicator* ts = AttachSignal(*set, params);
    const CTradeSignalBar& r = ts->Record(i);
    const CTradeSignalBar& rp = ts->Record(i - 1);
    ASSERT_TRUE(c.wanted(r, rp));
    const float close = set->GetBar(i).close;
    const float prevClose = set->GetBar(i - 1).close;
    const int side = Side(rp.m_position);
    double expected = side * ((r.m_exited ? r.m_exitPrice : close) - prevClose) * 4 * 2.5;
    if (r.m_entered) {
      expected += Side(r.m_entryPosition) * (close - r.m_entryPrice) * 4 * 2.5;
      if (r.m_entryRealTime) expected -= 0.5 * 4;
    }
    if (rp.m_entered && !rp.m_entryRealTime) expected -= 0.5 * 4;
    EXPECT_NEAR(ts->LastBarProfit(), expected, 1e-3);
    EXPECT_NE(ts->LastBarProfit(), 0.0f);
  }
}

}  // namespace
