// The trade list built from the pass's per-bar records: the trades and their fields, the
// half-size split, the view filter, the counts of the report, the selection, and the gated
// list of a Filter Chart.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <set>

#include "tradesignal/tests/signalsets.h"

namespace {

using namespace sigtest;

class TradeListTest : public SignalTestBase {};

// Every trade takes its fields from the bars it was entered and closed on; the bars between
// are counted, and the excursions are priced with the quantity and point value.
TEST_F(TradeListTest, TradesFollowTheRecords) {
  CSignalSet s = MakeSignalSet(40, 500,
                               {Mode(kTsVeltrixStop | kTsNthBar), Int("NthBar", 6),
                                Int("ContractSize", 3), Float("PointValues", 50.0f)});
  const CTradeSignalIndicator& ts = *s.signal;
  const int last = s.set->GetCount() - 1;
  s.signal->BuildTradeList(0, last);
  ASSERT_GT(ts.Trades().size(), 5u);
  for (const CTradeRecord& t : ts.Trades()) {
    const CTradeSignalBar& entry = ts.Record(t.m_entryBar);
    EXPECT_TRUE(entry.m_entered);
    EXPECT_EQ(t.m_openBar, t.m_entryBar);
    EXPECT_EQ(t.m_entryPrice, entry.m_entryPrice);
    EXPECT_EQ(t.m_entryTime, s.set->GetBar(t.m_entryBar).time);
    EXPECT_EQ(t.m_entryRealTime, entry.m_entryRealTime ? 1 : 0);
    EXPECT_EQ(t.m_position > 0, entry.m_draw[0] != 0);
    EXPECT_EQ(t.m_quantity, 3);
    EXPECT_EQ(t.m_lot, 1);
    if (t.m_closeBar >= 0) {
      const CTradeSignalBar& exit = ts.Record(t.m_closeBar);
      EXPECT_TRUE(exit.m_exited);
      EXPECT_EQ(t.m_exitPrice, exit.m_exitPrice);
      EXPECT_EQ(t.m_exitCodes, exit.ExitCodes());
      EXPECT_EQ(t.m_barsHeld, t.m_closeBar - t.m_entryBar);
      const CTradeSignalBar& before = ts.Record(t.m_closeBar - 1);
      EXPECT_FLOAT_EQ(t.m_maxFavorableMoney, before.m_maxFavorable * 3 * 50);
      EXPECT_FLOAT_EQ(t.m_maxAdverseMoney, before.m_maxAdverse * 3 * 50);
    } else {
      // Still open: valued at the last close, with the excursions of the last bar.
      EXPECT_EQ(&t, &ts.Trades().back());
      EXPECT_EQ(t.m_exitPrice, s.set->GetBar(last).close);
      EXPECT_EQ(t.m_exitTime, s.set->GetBar(last).time);
      EXPECT_FLOAT_EQ(t.m_maxFavorableMoney, ts.Record(last).m_maxFavorable * 3 * 50);
      EXPECT_FLOAT_EQ(t.m_maxAdverseMoney, ts.Record(last).m_maxAdverse * 3 * 50);
    }
  }
}

// A half-size trailing exit splits the trade in two lots of 2 whose quantities add up to the
// contract size, the larger half going to the part that stays open. The half closed keeps the
// excursions of the whole trade up to the bar before the split, priced at the whole quantity.
TEST_F(TradeListTest, HalfSizeExitSplitsTheTrade) {
  for (int32_t size : {1, 4, 7}) {
    SCOPED_TRACE(size);
    CSignalSet s;
    const int i = FindBar(
        60, 60, 400,
        {Mode(kTsTrailing | kTsHalfSize), Float("ProfitLevel", 1.0f), Int("ContractSize", size)},
        [](const CTradeSignalIndicator& ts, int bar) { return HasExitCode(ts, bar, "IT"); }, &s);
    ASSERT_GE(i, 0);
    s.signal->BuildTradeList(0, s.set->GetCount() - 1);
    const std::vector<CTradeRecord>& trades = s.signal->Trades();
    auto closed = std::find_if(trades.begin(), trades.end(),
                               [&](const CTradeRecord& t) { return t.m_closeBar == i; });
    ASSERT_NE(closed, trades.end());
    auto rest = std::find_if(trades.begin(), trades.end(), [&](const CTradeRecord& t) {
      return t.m_entryBar == closed->m_entryBar && &t != &*closed;
    });
    ASSERT_NE(rest, trades.end());
    EXPECT_EQ(closed->m_quantity, size / 2);
    EXPECT_EQ(rest->m_quantity, size - size / 2);
    EXPECT_EQ(closed->m_lot, 2);
    EXPECT_EQ(rest->m_lot, 2);
    EXPECT_EQ(rest->m_entryPrice, closed->m_entryPrice);
    const CTradeSignalBar& before = s.signal->Record(i - 1);
    EXPECT_FLOAT_EQ(closed->m_maxFavorableMoney, before.m_maxFavorable * size);
    EXPECT_FLOAT_EQ(closed->m_maxAdverseMoney, before.m_maxAdverse * size);
    // The half left is closed only by a reversal or the end of the bars.
    if (rest->m_closeBar >= 0) {
      EXPECT_GT(rest->m_closeBar, i);
      EXPECT_TRUE(s.signal->Record(rest->m_closeBar).m_entered);
      EXPECT_EQ(rest->m_exitCodes, "");
    }
  }
}

// Long only and short only views keep the trades of their side; together they make the list
// of the view All.
TEST_F(TradeListTest, ViewFilterKeepsOneSide) {
  CSignalSet s = MakeSignalSet(70, 600, {Mode(kTsVeltrixStop)});
  CTradeSignalIndicator& ts = *s.signal;
  const int last = s.set->GetCount() - 1;
  ts.BuildTradeList(0, last);
  const size_t all = ts.Trades().size();
  ts.m_view.m_viewLong = 1;
  ts.BuildTradeList(0, last);
  const size_t longs = ts.Trades().size();
  for (const CTradeRecord& t : ts.Trades()) EXPECT_TRUE(t.IsLong());
  ts.m_view.m_viewLong = 0;
  ts.m_view.m_viewShort = 1;
  ts.BuildTradeList(0, last);
  for (const CTradeRecord& t : ts.Trades()) EXPECT_FALSE(t.IsLong());
  EXPECT_GT(longs, 0u);
  EXPECT_GT(ts.Trades().size(), 0u);
  EXPECT_EQ(longs + ts.Trades().size(), all);
}

// A range limits the walk: trades entered before it are not listed and a trade still open at
// its end is valued at the range's last close.
TEST_F(TradeListTest, RangeLimitsTheWalk) {
  CSignalSet s = MakeSignalSet(80, 400, {});
  CTradeSignalIndicator& ts = *s.signal;
  ts.BuildTradeList(100, 250);
  ASSERT_FALSE(ts.Trades().empty());
  for (const CTradeRecord& t : ts.Trades()) {
    EXPECT_GE(t.m_entryBar, 100);
    EXPECT_LE(t.m_entryBar, 250);
    EXPECT_LE(t.m_closeBar, 250);
  }
  const CTradeRecord& lastTrade = ts.Trades().back();
  if (lastTrade.m_closeBar < 0) {
    EXPECT_EQ(lastTrade.m_exitPrice, s.set->GetBar(250).close);
  }
  ts.BuildTradeList(300, 200);
  EXPECT_TRUE(ts.Trades().empty());
}

// The counts of the Real Time Signal Accuracy and the buy/hold drawdown; under
// ENTERBARCLOSE every entry is its own real-time bar.
TEST_F(TradeListTest, CountsForTheReport) {
  CSignalSet s = MakeSignalSet(90, 300, {Int("ContractSize", 2), Float("PointValues", 10.0f)});
  CTradeSignalIndicator& ts = *s.signal;
  const int last = s.set->GetCount() - 1;
  CTradeListCounts counts;
  ts.BuildTradeList(0, last, &counts);
  double highest = -std::numeric_limits<double>::infinity();
  double maxDD = 0;
  int entries = 0;
  int realTime = 0;
  bool traded = false;
  for (int i = 0; i <= last; ++i) {
    const CBar& b = s.set->GetBar(i);
    highest = std::max(highest, static_cast<double>(b.high));
    maxDD = std::max(maxDD, (highest - b.low) * 2 * 10);
    const CTradeSignalBar& r = ts.Record(i);
    if (r.m_entered) {
      traded = true;
      if (r.m_position == 2 || r.m_position == -2) ++entries;
    }
    if (traded && r.m_realTimeSignal) ++realTime;
  }
  EXPECT_DOUBLE_EQ(counts.m_buyHoldMaxDD, maxDD);
  EXPECT_EQ(counts.m_signalEntries, entries);
  EXPECT_EQ(counts.m_realTimeBars, realTime);
  EXPECT_GT(entries, 0);
  // The bar of the first entry is itself a real-time bar.
  EXPECT_TRUE(ts.Record(ts.Trades().front().m_entryBar).m_realTimeSignal);

  CSignalSet ebc = MakeSignalSet(90, 300, {Bool("ENTERBARCLOSE", true)});
  ebc.signal->BuildTradeList(0, last, &counts);
  int ebcEntries = 0;
  for (int i = 0; i < last; ++i) ebcEntries += ebc.signal->Record(i).m_entered ? 1 : 0;
  EXPECT_EQ(counts.m_realTimeBars, counts.m_signalEntries);
  EXPECT_EQ(counts.m_signalEntries, ebcEntries);
}

// The bar the chart asked about selects the trade open on it (or entered on it), once.
// The list follows the records as they are, whichever way they came: passed whole, moved by
// a bar inserted in the middle before any pass over it, passed again from there, and with the
// newest bar passed again after a live change. Each trade starts on a bar whose record has an
// entry, every such bar starts one, and the real-time bars are those of the records.
TEST_F(TradeListTest, TheListFollowsTheRecordsThroughLiveChanges) {
  CSignalSet s = MakeSignalSet(95, 400, {Mode(kTsVeltrixStop | kTsNthBar | kTsTrailing)});
  CTradeSignalIndicator& ts = *s.signal;
  CBarSet& set = *s.set;
  const auto expectFollowsTo = [&](int last) {
    CTradeListCounts counts;
    ts.BuildTradeList(0, last, &counts);
    std::set<int32_t> entered;
    int realTime = 0;
    for (int i = 0; i <= last; ++i) {
      const CTradeSignalBar& r = ts.Record(i);
      if (r.m_entered) entered.insert(i);
      if (!entered.empty() && r.m_realTimeSignal) ++realTime;
    }
    std::set<int32_t> listed;
    for (const CTradeRecord& t : ts.Trades()) {
      listed.insert(t.m_entryBar);
      if (t.m_closeBar >= 0) {
        const CTradeSignalBar& exit = ts.Record(t.m_closeBar);
        EXPECT_TRUE(exit.m_exited || exit.m_exit2) << t.m_closeBar << " " << last;
      }
    }
    EXPECT_EQ(listed, entered) << last;
    EXPECT_EQ(counts.m_realTimeBars, realTime) << last;
    EXPECT_FALSE(entered.empty());
  };
  // Over the whole set, and short of its newest bar.
  const auto expectFollows = [&](const char* step) {
    SCOPED_TRACE(step);
    expectFollowsTo(set.GetCount() - 1);
    expectFollowsTo(set.GetCount() - 2);
  };
  expectFollows("passed whole");
  const int mid = set.GetCount() / 2;
  const CBar& before = set.GetBar(mid - 1);
  set.InsertBar(MakeBar(before.close, before.low, before.high, before.close, 100, before.time + 1),
                mid);
  expectFollows("a bar inserted in the middle, not passed");
  set.UpdateIndicatorsFrom(mid);
  expectFollows("passed from the inserted bar");
  const int last = set.GetCount() - 1;
  for (float move : {3.0f, -6.0f}) {
    CBar& b = set.GetMutableBar(last);
    b.close += move;
    b.high = std::max(b.high, b.close);
    b.low = std::min(b.low, b.close);
    set.UpdateIndicatorsFrom(last);
    expectFollows("the newest bar passed again");
  }
}

TEST_F(TradeListTest, SelectBarPicksItsTrade) {
  CSignalSet s = MakeSignalSet(95, 300, {Mode(kTsNthBar), Int("NthBar", 5)});
  CTradeSignalIndicator& ts = *s.signal;
  const int last = s.set->GetCount() - 1;
  ts.BuildTradeList(0, last);
  ASSERT_GT(ts.Trades().size(), 2u);
  const CTradeRecord second = ts.Trades()[1];
  ts.SelectTradeAtBar(second.m_entryBar + 1);
  ts.BuildTradeList(0, last);
  EXPECT_EQ(ts.m_selectedTrade, 1);
  EXPECT_EQ(ts.m_selectBar, -1);
  ts.SelectTradeAtBar(second.m_entryBar);
  ts.BuildTradeList(0, last);
  EXPECT_EQ(ts.m_selectedTrade, 1);
}

class CFilterChart final : public ITradeSignalChart {
 public:
  explicit CFilterChart(CTradeSignalIndicator* source) : m_source(source) {}
  bool IsFilterChart() const override { return true; }
  CTradeSignalIndicator* SourceTradeSignal() const override { return m_source; }

 private:
  CTradeSignalIndicator* m_source;
};

// A Filter Chart lists the source's trades while its own signal is long: its long entry opens
// the gate (joining a running source trade at the source's close) and its exit closes the
// running trade at the source's close and shuts the gate.
TEST_F(TradeListTest, FilterChartGatesTheSourceTrades) {
  CSignalSet source = MakeSignalSet(120, 500, {Mode(kTsNthBar), Int("NthBar", 12)});
  CSignalSet filter = MakeSignalSet(121, 500, {});
  CFilterChart chart(source.signal);
  filter.signal->SetChart(&chart);
  filter.signal->UpdateFrom(0);
  const int last = 499;
  filter.signal->BuildTradeList(0, last);
  const std::vector<CTradeRecord>& trades = filter.signal->Trades();
  ASSERT_FALSE(trades.empty());

  // The gate as the filter's own records open and shut it.
  std::vector<bool> open(500, false);
  bool gate = false;
  for (int i = 0; i <= last; ++i) {
    const CTradeSignalBar& own = filter.signal->Record(i);
    const bool exitBar = own.m_exited || (own.m_entered && own.m_draw[1]);
    if (!gate && own.m_entered && own.m_draw[0]) {
      gate = true;
      open[i] = true;
    } else if (gate && exitBar) {
      open[i] = true;
      gate = false;
    } else {
      open[i] = gate;
    }
  }
  for (const CTradeRecord& t : trades) {
    EXPECT_TRUE(open[t.m_entryBar]) << t.m_entryBar;
    const CTradeSignalBar& src = source.signal->Record(t.m_entryBar);
    if (!src.m_entered) {
      // joined at the gate's opening
      EXPECT_EQ(t.m_entryPrice, source.set->GetBar(t.m_entryBar).close);
    }
    if (t.m_closeBar >= 0) {
      EXPECT_TRUE(open[t.m_closeBar]);
    }
  }
}

}  // namespace

namespace {

using namespace sigtest;

class DayEndListTest : public SignalTestBase {};

// A half-size trailing exit on the last bar of a day takes half the trade out at the trailing
// level, and the end of the day the half it left at the close: the bar keeps both exits, and
// the list splits the trade into two halves closed on that bar, each at its own price.
TEST_F(DayEndListTest, HalfSizeExitOnADaysLastBarKeepsItsPrice) {
  for (int32_t size : {4, 7}) {
    SCOPED_TRACE(testing::Message() << "ContractSize " << size);
    CSignalSet s;
    const int i = FindBar(
        2600, 60, 800,
        {Mode(kTsDayTrading | kTsTrailing | kTsHalfSize), Float("ProfitLevel", 0.3f),
         Int("ContractSize", size)},
        [](const CTradeSignalIndicator& ts, int bar) {
          const CTradeSignalBar& r = ts.Record(bar);
          return r.HasExitCode(kExitHalfSize) && r.HasExitCode(kExitEndOfDay);
        },
        &s, true);
    ASSERT_GE(i, 0) << "no half-size exit on a day's last bar";
    const CTradeSignalBar& r = s.signal->Record(i);
    const float close = s.set->GetBar(i).close;
    EXPECT_TRUE(r.m_exited);
    EXPECT_EQ(r.m_exitPrice, r.m_trailPrice);
    EXPECT_EQ(r.FirstExitCodes(), "IT");
    EXPECT_TRUE(r.m_exit2);
    EXPECT_EQ(r.m_exitPrice2, close);
    EXPECT_EQ(r.SecondExitCodes(), "ED");
    EXPECT_EQ(PositionKind(r.m_position), kPosDayEnded);

    s.signal->BuildTradeList(0, s.set->GetCount() - 1);
    std::vector<CTradeRecord> closed;
    for (const CTradeRecord& t : s.signal->Trades()) {
      if (t.m_closeBar == i) closed.push_back(t);
    }
    ASSERT_EQ(closed.size(), 2u);
    EXPECT_EQ(closed[0].m_entryBar, closed[1].m_entryBar);
    EXPECT_EQ(closed[0].m_lot, 2);
    EXPECT_EQ(closed[1].m_lot, 2);
    EXPECT_EQ(closed[0].m_quantity, size / 2);
    EXPECT_EQ(closed[1].m_quantity, size - size / 2);
    EXPECT_EQ(closed[0].m_exitPrice, r.m_exitPrice);
    EXPECT_EQ(closed[0].m_exitCodes, "IT");
    EXPECT_EQ(closed[1].m_exitPrice, close);
    EXPECT_EQ(closed[1].m_exitCodes, "ED");
    EXPECT_EQ(closed[1].m_exitRealTime, 0);
  }
}

// The signal entries of the Real Time Signal Accuracy are the entries whose bar ends in a
// signal trade (+-2), and the entries closed on their bar by the end of the day alone. What a
// bar adds to the count is the count up to it less the count up to the bar before.
TEST_F(DayEndListTest, SignalEntriesAreThoseTheBarsEndKeeps) {
  using Wanted = std::function<bool(const CTradeSignalBar&)>;
  const auto kind = [](const CTradeSignalBar& r) { return PositionKind(r.m_entryPosition); };
  struct CCase {
    const char* name;
    std::vector<CIndicatorParam> params;
    Wanted wanted;
    int counted;
  };
  const CCase cases[] = {
      {"a signal entry held",
       {Mode(0)},
       [&](const CTradeSignalBar& r) { return r.m_entered && kind(r) == kPosSignalTrade; },
       1},
      {"a re-entry after a stop, held",
       {Mode(kTsVeltrixStop)},
       [&](const CTradeSignalBar& r) {
         return r.m_entered && kind(r) == kPosStopReentry && !r.m_exit2;
       },
       0},
      {"a signal entry closed at once by the day's end",
       {Mode(kTsDayTrading)},
       [&](const CTradeSignalBar& r) {
         return kind(r) == kPosSignalTrade && r.m_exit2 && r.SecondExitCodes() == "ED";
       },
       1},
      {"a re-entry after a stop closed at once by the day's end",
       {Mode(kTsDayTrading | kTsVeltrixStop)},
       [&](const CTradeSignalBar& r) {
         return kind(r) == kPosStopReentry && r.m_exit2 && r.SecondExitCodes() == "ED";
       },
       1},
      {"a signal entry closed at once by the Nth bar",
       {Mode(kTsNthBar), Int("NthBar", 1)},
       [&](const CTradeSignalBar& r) {
         return kind(r) == kPosSignalTrade && r.m_exit2 && r.SecondExitCodes() == "NB";
       },
       0},
  };
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.name);
    CSignalSet s;
    const int i = FindBar(
        2700, 80, 800, c.params,
        [&](const CTradeSignalIndicator& ts, int bar) {
          return bar > 0 && bar + 1 < ts.GetBarSet()->GetCount() && c.wanted(ts.Record(bar));
        },
        &s, true);
    ASSERT_GE(i, 0) << "no such entry";
    CTradeListCounts upTo;
    CTradeListCounts before;
    s.signal->BuildTradeList(0, i, &upTo);
    s.signal->BuildTradeList(0, i - 1, &before);
    EXPECT_EQ(upTo.m_signalEntries - before.m_signalEntries, c.counted) << "bar " << i;
  }
}

}  // namespace
