/*
 * Checks how live trades, historic ticks and daily quotes change bar sets, and how
 * DistributeRealTimeTick and DistributeDailyQuote route them by symbol, end date, history-only
 * flag, filter owner and scan owner. The recording host, owner and indicator all write into one
 * call log, so a test can check the bars and also the exact order of indicator updates, owner
 * notices and feed requests. LoadedSet gives a set with its load finished and the log empty, and
 * Requests narrows the log to feed requests and stops. Times are built with Local in the fixture's
 * zone, so the slot and midnight arithmetic gives fixed expected times.
 */
#include "data/tickaggregation.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <tuple>

#include "base/localtime.h"
#include "base/strprintf.h"
#include "data/barset.h"
#include "data/tests/testsupport.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// A chart frame whose set follows another symbol through a filter that doubles prices.
class CFilterOwner final : public IBarSetOwner {
 public:
  explicit CFilterOwner(CCallLog* log) : m_log(log) {}
  // The "filter" prefix keeps these notices out of the entries the tests pick by their "notify"
  // prefix.
  void OnBarSetNotify(BarSetNotice notice, int index) override {
    m_log->push_back(StrPrintf("filter notify %d %d", static_cast<int>(notice), index));
  }
  bool ReadsBarTextFile() const override { return false; }
  bool IsFilterChart() const override { return true; }
  // DistributeRealTimeTick and DistributeDailyQuote route trades and quotes for "SRC" to sets with
  // this owner, even though those sets carry another symbol.
  std::string FilterSourceSymbol() const override { return "SRC"; }
  // Applied only to filter sets without a scan owner, so a source price of 7 reaches the chart as
  // 14.
  float ConvertFilterPrice(float price) override { return price * 2; }

 private:
  CCallLog* m_log;
};

// KeepsLive decides whether DistributeDailyQuote may stop the symbol's feed once a scan set has
// taken a quote.
class CScanOwner final : public IBarSetScanOwner {
 public:
  explicit CScanOwner(bool keepLive) : m_keepLive(keepLive) {}
  bool KeepsLive() const override { return m_keepLive; }

 private:
  bool m_keepLive;
};

class TickAggregationTest : public ::testing::Test {
 protected:
  // The expected slot and midnight times assume this zone for Local and for the midnight
  // arithmetic in the code.
  CZoneScope m_zone{"America/New_York"};
  // Declared before the host and owner that keep its address, so it is built first and destroyed
  // after them; one log keeps the order of calls across all of them.
  CCallLog m_calls;
  CRecordingHost m_host{&m_calls};
  CRecordingOwner m_owner{&m_calls};

  // A set whose history of `bars` is complete, with a recording owner and indicator attached
  // and the call log cleared.
  std::unique_ptr<CBarSet> LoadedSet(BarInterval interval, const std::vector<CBar>& bars,
                                     int minutes = 5, const std::string& symbol = "SYM") {
    auto set = MakeSet(interval, minutes, symbol);
    for (const CBar& bar : bars) set->AddBar(bar);
    // Without this, a set with history holds back minute ticks and daily quotes, as the waiting
    // tests below show.
    set->SetLoadComplete(true);
    set->SetOwnerFrame(&m_owner);
    set->AttachIndicator(std::make_unique<CRecordingIndicator>(1, "ind", &m_calls));
    // Cleared so the expectations see only the calls caused by the ticks and quotes under test.
    m_calls.clear();
    return set;
  }

  std::vector<std::string> Requests() const {
    std::vector<std::string> out;
    for (const std::string& call : m_calls) {
      // rfind at position 0 can only match at the start, so this is a prefix test that keeps
      // requests and stops and leaves out notices and indicator calls.
      if (call.rfind("request ", 0) == 0 || call.rfind("stop ", 0) == 0) out.push_back(call);
    }
    return out;
  }
};

TEST_F(TickAggregationTest, MinuteTicksLandInMidnightAlignedSlots) {
  struct Case {
    int minutes;
    int hour, minute, second;
    int slotHour, slotMinute;
  };
  // Each slot starts a multiple of `minutes` after local midnight: 09:30 is 570 minutes, 570 mod
  // 35 = 10 gives 09:20, and 00:00:01 on a 60-minute set falls into the midnight slot.
  const Case cases[] = {
      {5, 9, 31, 10, 9, 30}, {5, 9, 34, 59, 9, 30},
      {5, 9, 35, 0, 9, 35},  {7, 9, 30, 0, 9, 27},  // 570 minutes after midnight, 570 mod 7 = 3
      {35, 9, 30, 0, 9, 20}, {60, 0, 0, 1, 0, 0},
  };
  for (const Case& c : cases) {
    auto set = MakeSet(BarInterval::Minutes, c.minutes);
    // A fresh set has no bars, so the first tick becomes bar 0 and fromIndex is set to 0 instead
    // of staying at GetCount() - 1 = -1.
    EXPECT_EQ(
        set->AddRealTimeTick(Local(2024, 3, 4, c.hour, c.minute, c.second), 10, 5, 0, 0).fromIndex,
        0);
    ASSERT_EQ(set->GetCount(), 1);
    EXPECT_EQ(set->GetBar(0).time, Local(2024, 3, 4, c.slotHour, c.slotMinute))
        << c.minutes << " min at " << c.hour << ":" << c.minute << ":" << c.second;
    EXPECT_TRUE(set->GetBar(0).realTime);
  }
}

TEST_F(TickAggregationTest, MinuteTicksFoldIntoTheSlotAndStartTheNext) {
  auto set = LoadedSet(BarInterval::Minutes, {FlatBar(Local(2024, 3, 4, 9, 25), 10)});
  set->m_live_bar_seen = true;  // the history refetch is covered below
  // The 09:30 slot lies after the 09:25 history bar, so a bar is appended; fromIndex is the count
  // before the tick minus one, 0.
  EXPECT_EQ(set->AddRealTimeTick(Local(2024, 3, 4, 9, 31, 10), 100, 11, 10.9f, 11.1f).fromIndex, 0);
  // Same 09:30 slot, so bar 1 is updated in place and fromIndex is now 1.
  EXPECT_EQ(set->AddRealTimeTick(Local(2024, 3, 4, 9, 34, 59), 0, 12, 0, 0).fromIndex, 1);
  ASSERT_EQ(set->GetCount(), 2);
  const CBar& bar = set->GetBar(1);
  EXPECT_EQ(bar.time, Local(2024, 3, 4, 9, 30));
  EXPECT_EQ(bar.open, 11);
  EXPECT_EQ(bar.close, 12);
  EXPECT_EQ(bar.high, 12);
  EXPECT_EQ(bar.volume, 101);  // a trade without a size counts one
  EXPECT_EQ(bar.tickCount, 2);
  EXPECT_EQ(bar.bid, 10.9f);  // zero bid and ask leave the last ones
  EXPECT_EQ(bar.ask, 11.1f);
  // 09:35 opens a new slot; fromIndex is again the last index before the tick, 1, and indicator
  // recomputation starts there.
  EXPECT_EQ(set->AddRealTimeTick(Local(2024, 3, 4, 9, 35), 5, 13, 0, 0).fromIndex, 1);
  EXPECT_EQ(set->GetCount(), 3);
  // Indicators recompute from the last bar before each tick.
  EXPECT_THAT(m_calls, ElementsAre("ind#1 inserted 1", "ind#1 update 0", "ind#1 update 1",
                                   "ind#1 inserted 2", "ind#1 update 1"));
}

TEST_F(TickAggregationTest, OutOfSequenceTicksChangeNothing) {
  CLogCapture log;
  auto minutes = LoadedSet(BarInterval::Minutes, {FlatBar(Local(2024, 3, 4, 9, 30), 10)});
  // 09:29 falls into the 09:25 slot, older than the 09:30 bar, so nothing changes and fromIndex
  // stays GetCount() - 1 = 0.
  EXPECT_EQ(minutes->AddRealTimeTick(Local(2024, 3, 4, 9, 29), 1, 99, 0, 0).fromIndex, 0);
  EXPECT_EQ(minutes->GetCount(), 1);
  EXPECT_EQ(minutes->GetBar(0).high, 10);

  auto ticks = LoadedSet(BarInterval::Ticks, {FlatBar(Local(2024, 3, 4, 9, 30), 10)});
  // A tick set compares the raw tick time with the last bar's last tick time, not a slot.
  EXPECT_EQ(ticks->AddRealTimeTick(Local(2024, 3, 4, 9, 29), 1, 99, 0, 0).fromIndex, 0);
  EXPECT_EQ(ticks->GetBar(0).high, 10);

  auto daily = LoadedSet(BarInterval::Daily, {FlatBar(Local(2024, 3, 4), 10)});
  // The quote's day lies before the last daily bar, so ApplyLubToDailyWeeklyMonthly refuses it and
  // logs the quote's midnight.
  daily->AddTickToDaily(Local(2024, 3, 1, 12), 11, 9, 10, 10.5f, 100, true);
  EXPECT_EQ(daily->GetCount(), 1);
  EXPECT_EQ(daily->GetBar(0).high, 10);

  // Every logged call must be an indicator update, so an insert anywhere fails this.
  EXPECT_THAT(m_calls, ::testing::Each(HasSubstr("update")));  // no bar inserted anywhere
  const std::string text = log.Text();
  // The minute message carries the slot start b, 09:25, not the 09:29 tick time.
  EXPECT_THAT(text, HasSubstr(StrPrintf(
                        "AddRealTimeTick: tick out of sequence: SYM, tick time %d, latest bar "
                        "time %d",
                        Local(2024, 3, 4, 9, 25), Local(2024, 3, 4, 9, 30))));
  EXPECT_THAT(text,
              HasSubstr(StrPrintf(
                  "CBarSet::AddRealTimeTick: error: tick out of sequence, tick_time: %d, "
                  "latest: %d, earliest: %d, (symbol: SYM)",
                  Local(2024, 3, 4, 9, 29), Local(2024, 3, 4, 9, 30), Local(2024, 3, 4, 9, 30))));
  EXPECT_THAT(text, HasSubstr(StrPrintf(
                        "ApplyLubToDailyWeeklyMonthly: tick out of sequence: SYM, tick time %d, "
                        "latest bar time %d",
                        Local(2024, 3, 1), Local(2024, 3, 4))));
}

TEST_F(TickAggregationTest, WrongIntervalsAreLoggedAndIgnored) {
  CLogCapture log;
  auto daily = MakeSet(BarInterval::Daily);
  // A daily set falls through both interval branches; with no bars, fromIndex is GetCount() - 1 =
  // -1.
  EXPECT_EQ(daily->AddRealTimeTick(Local(2024, 3, 4, 10), 1, 5, 0, 0).fromIndex, -1);
  daily->AddHistoricTick(Local(2024, 3, 4, 10), 1, 5);
  EXPECT_EQ(daily->GetCount(), 0);
  // The real-time path logs under the name AddTick, and 2 is the daily interval cast to int.
  EXPECT_THAT(log.Text(), HasSubstr("CBarSet::AddTick: error: called for wrong m_interval: 2 "
                                    "(symbol: SYM)"));
  EXPECT_THAT(log.Text(), HasSubstr("CBarSet::AddHistoricTick: error: called for wrong "
                                    "m_interval: 2 (symbol: SYM)"));
}

TEST_F(TickAggregationTest, MinuteTicksWaitWhileTheHistoryLoads) {
  auto set = MakeSet(BarInterval::Minutes);
  set->AddBar(FlatBar(Local(2024, 3, 4, 9, 30), 10));
  // The set has a bar but its load is not complete, so the 09:40 tick is held back and fromIndex
  // is GetCount() - 1 = 0.
  EXPECT_EQ(set->AddRealTimeTick(Local(2024, 3, 4, 9, 40), 1, 99, 0, 0).fromIndex, 0);
  EXPECT_EQ(set->GetCount(), 1);
  EXPECT_EQ(set->GetBar(0).close, 10);
}

TEST_F(TickAggregationTest, FirstLiveBarAfterTheHistoryRefetchesItOnce) {
  for (const int historyBars : {1, 3}) {
    std::vector<CBar> history;
    for (int i = 0; i < historyBars; ++i) {
      // The history bars sit on consecutive 5-minute slots from 09:30, and next is the slot right
      // after them.
      history.push_back(FlatBar(Local(2024, 3, 4, 9, 30 + 5 * i), 10));
    }
    auto set = LoadedSet(BarInterval::Minutes, history);
    const int32_t next = Local(2024, 3, 4, 9, 30 + 5 * historyBars);
    // The first tick past the history appends a bar; because no live bar was seen yet, it also
    // asks the feed for the history.
    DistributeRealTimeTick("SYM", next + 10, 1, 11, 0, 0);
    EXPECT_TRUE(set->m_live_bar_seen);
    DistributeRealTimeTick("SYM", next + 20, 1, 12, 0, 0);   // same bar
    DistributeRealTimeTick("SYM", next + 300, 1, 13, 0, 0);  // a later new bar: no refetch
    // The request carries the set's own range and id, and only one request may appear over all
    // three ticks.
    EXPECT_THAT(Requests(), ElementsAre(StrPrintf("request SYM 1 5 %d %d %d 0", set->m_start,
                                                  set->m_end, set->GetId())))
        << historyBars << " history bars";
    std::vector<std::string> notices;
    for (const std::string& call : m_calls) {
      if (call.rfind("notify", 0) == 0) notices.push_back(call);
    }
    EXPECT_THAT(notices,
                ElementsAre("notify 1 1", StrPrintf("notify 2 %d", historyBars), "notify 1 1"));
    // The refetched history completes the old bars but never overwrites the live ones.
    CBar live = FlatBar(next, 50);
    // An answer bar at the live bar's time must leave that bar alone: AddBar reports Unchanged and
    // the close stays at the live 12.
    EXPECT_EQ(set->AddBar(live).outcome, AddBarOutcome::Unchanged);
    EXPECT_EQ(set->GetBar(historyBars).close, 12);
    // Cleared so the next pass starts with empty requests and notices.
    m_calls.clear();
  }
}

// The refetch is answered as of the server's moment, and the live trades travel a longer way:
// the answer may hold bars past the newest one the live trades have built so far. From the
// first live bar on the live trades build every bar; whatever the answer reaches, the set ends
// with the bars of the trades themselves, none dropped as out of sequence and none counted
// twice.
TEST_F(TickAggregationTest, RefetchReachingPastTheLiveBarsLeavesThemToTheLiveTrades) {
  const int32_t t0 = Local(2024, 3, 4, 9, 30);
  const CBar history = MakeBar(10, 9, 11, 10, 1000, t0);
  struct CTrade {
    int32_t time;
    float price;
    int32_t volume;
  };
  // After the history's 09:30 bar: three trades in the 09:35 bar, two in 09:40, one in 09:45.
  const std::vector<CTrade> trades = {{t0 + 310, 11, 100}, {t0 + 420, 14, 200},
                                      {t0 + 590, 12, 300}, {t0 + 600, 13, 400},
                                      {t0 + 700, 9, 500},  {t0 + 900, 10, 600}};
  // The history up to `moment`, as the server aggregates it.
  auto answerAt = [&](int32_t moment) {
    std::vector<CBar> bars = {history};
    for (const CTrade& t : trades) {
      // The trades are in time order, so the first one after moment ends the answer.
      if (t.time > moment) break;
      // t0 lies on a 5-minute boundary, so taking away the offset mod 300 gives the slot: t0 + 590
      // gives 590 mod 300 = 290 and slot t0 + 300, 09:35.
      const int32_t slot = t.time - (t.time - t0) % 300;
      if (bars.back().time != slot) {
        // A trade that opens a slot makes a bar whose four prices all equal its price.
        bars.push_back(MakeBar(t.price, t.price, t.price, t.price, t.volume, slot));
      } else {
        UpdateWithTick(bars.back(), t.time, t.volume, t.price, 0, 0);
      }
    }
    return bars;
  };
  // What a chart shows of a bar, and whether live trades made it.
  auto barValues = [](const CBar& b) {
    // Bid, ask and tick count are left out; realTime tells whether live trades built the bar.
    return std::tuple(b.time, b.open, b.high, b.low, b.close, b.volume, b.realTime);
  };
  auto liveTrade = [](CBarSet& set, const CTrade& t) {
    return set.AddRealTimeTick(t.time, t.volume, t.price, 0, 0);
  };

  // The same trades taken live with no answer merged give the history bar plus the 09:35, 09:40
  // and 09:45 bars.
  auto reference = LoadedSet(BarInterval::Minutes, {history});
  for (const CTrade& t : trades) liveTrade(*reference, t);
  ASSERT_EQ(reference->GetCount(), 4);

  struct Case {
    const char* what;
    size_t liveBefore;  // trades the set has taken when the answer is merged
    int32_t moment;     // what the answer reaches
  };
  // In the first case the answer covers exactly the two trades the set already took. In the others
  // the set has taken one trade, while the answer already holds the whole 09:35 bar and either the
  // start of 09:40 or every bar through 09:45.
  for (const Case& c : {
           Case{"the live bar only", 2, t0 + 420},
           Case{"one bar past the live one", 1, t0 + 600},
           Case{"two bars past, ahead of every live trade after the first", 1, t0 + 900},
       }) {
    SCOPED_TRACE(c.what);
    auto set = LoadedSet(BarInterval::Minutes, {history});
    // The set has history and has seen no live bar, so the first trade after the history must ask
    // for the refetch.
    ASSERT_TRUE(liveTrade(*set, trades[0]).refetchHistory);
    for (size_t i = 1; i < c.liveBefore; ++i) liveTrade(*set, trades[i]);
    // The answer is merged through AddBar between the live trades.
    for (const CBar& bar : answerAt(c.moment)) set->AddBar(bar);
    for (size_t i = c.liveBefore; i < trades.size(); ++i) liveTrade(*set, trades[i]);
    // Equal counts and equal values show that no bar was dropped as out of sequence or counted
    // twice.
    ASSERT_EQ(set->GetCount(), reference->GetCount());
    for (int i = 0; i < set->GetCount(); ++i) {
      EXPECT_EQ(barValues(set->GetBar(i)), barValues(reference->GetBar(i))) << "bar " << i;
    }
  }
}

TEST_F(TickAggregationTest, TickSetsFoldUpToNTicksPerBar) {
  auto set = LoadedSet(BarInterval::Ticks, {});
  set->m_ticks_per_bar = 3;
  const int32_t t = Local(2024, 3, 4, 10);
  std::vector<int> results;
  for (int i = 0; i < 7; ++i) {
    // Ticks 0 to 2 fill bar 0. The first sets fromIndex 0 on the empty set, and the next two
    // return count - 1 = 0. Tick 3 finds the bar full and appends, still returning 0, and tick 6
    // appends the third bar and returns 1.
    results.push_back(set->AddRealTimeTick(t + i, 10, 100.0f + i, 0, 0).fromIndex);
  }
  EXPECT_THAT(results, ElementsAre(0, 0, 0, 0, 1, 1, 1));
  ASSERT_EQ(set->GetCount(), 3);
  EXPECT_EQ(set->GetBar(0).close, 102);
  EXPECT_EQ(set->GetBar(1).open, 103);
  EXPECT_EQ(set->GetBar(1).time, t + 3);
  // Three ticks with a volume of 10 each.
  EXPECT_EQ(set->GetBar(1).volume, 30);
  // The tick branch builds bars with MakeBar and never sets realTime, unlike the minute branch.
  EXPECT_FALSE(set->GetBar(1).realTime);
  EXPECT_EQ(set->GetBar(2).tickCount, 1);
}

TEST_F(TickAggregationTest, HistoricTicksGrowAtBothEndsAndDropTheMiddle) {
  auto set = MakeSet(BarInterval::Ticks);
  set->m_ticks_per_bar = 2;
  const int32_t t = Local(2024, 3, 4, 10);
  // With two ticks per bar, t + 10 and t + 11 fill bar 0.
  set->AddHistoricTick(t + 10, 1, 10);
  set->AddHistoricTick(t + 11, 1, 11);
  set->AddHistoricTick(t + 12, 1, 12);  // second bar
  set->AddHistoricTick(t + 5, 1, 5);    // older than everything, first bar full: new first bar
  set->AddHistoricTick(t + 4, 1, 4);    // folds into the new first bar
  set->AddHistoricTick(t + 11, 1, 99);  // between first and last bar: dropped
  // The dropped tick at t + 11 was neither at or after the last bar's last tick, t + 12, nor at or
  // before the first bar's first tick, t + 4.
  ASSERT_EQ(set->GetCount(), 3);
  EXPECT_EQ(set->GetBar(0).open, 4);
  EXPECT_EQ(set->GetBar(0).close, 5);
  EXPECT_EQ(set->GetBar(1).close, 11);
  EXPECT_EQ(set->GetBar(2).close, 12);
  // Price 99 must appear in no bar.
  for (const CBar& bar : set->GetBars()) EXPECT_LT(bar.high, 99);
}

TEST_F(TickAggregationTest, LiveTicksBeforeTheTickHistoryDoNotCostTheHistory) {
  auto set = MakeSet(BarInterval::Ticks);
  set->SetOwnerFrame(&m_owner);
  set->m_ticks_per_bar = 2;
  const int32_t t = Local(2024, 3, 4, 10);
  DistributeRealTimeTick("SYM", t + 100, 1, 50, 0, 0);  // the quote beats the history answer
  // Six ticks at two per bar make three bars; the earlier live tick at t + 100 was not kept, so it
  // takes no place after them.
  for (int i = 0; i < 6; ++i) set->AddHistoricTick(t + i, 1, 10.0f + i);
  set->SetLoadComplete(true);
  EXPECT_EQ(set->GetCount(), 3);
  // t + 101 comes after the last tick, t + 5, and the last bar is full, so a fourth bar is
  // appended and the owner gets NewBars.
  DistributeRealTimeTick("SYM", t + 101, 1, 51, 0, 0);
  EXPECT_EQ(set->GetCount(), 4);
  EXPECT_THAT(m_calls, ElementsAre("notify 1 1"));  // nobody hears of the held-back tick
}

TEST_F(TickAggregationTest, QuoteWithoutHighLowOpenUsesTheLastPrice) {
  struct Case {
    float high, low, open;
    float wantHigh, wantLow, wantOpen;
  };
  // A field counts as missing when IsNearZeroPrice holds, so each zero here marks a missing field.
  const Case cases[] = {
      {0, 0, 0, 20, 20, 20},
      {25, 0, 0, 20, 20, 20},   // two missing: all three take the last price
      {25, 0, 19, 25, 19, 19},  // one missing: only that one, so the low does not drop to 0
      {25, 18, 19, 25, 18, 19},
  };
  for (const Case& c : cases) {
    auto set = MakeSet(BarInterval::Daily);
    // The set is empty, so the quote builds the first latest-update bar, which becomes bar 0 at
    // the quote's local midnight.
    set->AddTickToDaily(Local(2024, 3, 4, 11), c.high, c.low, c.open, 20, 500, true);
    ASSERT_EQ(set->GetCount(), 1);
    const CBar& bar = set->GetBar(0);
    EXPECT_EQ(bar.high, c.wantHigh);
    EXPECT_EQ(bar.low, c.wantLow);
    EXPECT_EQ(bar.open, c.wantOpen);
    EXPECT_EQ(bar.close, 20);
    EXPECT_EQ(bar.time, Local(2024, 3, 4));
    EXPECT_TRUE(bar.realTime);
  }
}

TEST_F(TickAggregationTest, ClosedMarketQuoteRepeatingTheLastDayIsDropped) {
  // Open 10, low 9, high 12, close 11, in the order MakeBar takes in AddTickToDaily, so the quote
  // below repeats it when the closes match.
  const CBar last = MakeBar(10, 9, 12, 11, 1000, Local(2024, 3, 4));
  struct Case {
    bool sessionOpen;
    float close;
    bool wantLub;
  };
  const Case cases[] = {
      {false, 11, false}, {false, 11.000001f, false}, {false, 11.01f, true}, {true, 11, true}};
  for (const Case& c : cases) {
    auto set = LoadedSet(BarInterval::Daily, {last});
    set->AddTickToDaily(Local(2024, 3, 4, 18), 12, 9, 10, c.close, 1000, c.sessionOpen);
    // A dropped quote leaves no latest-update bar. The count stays 1 in every case because the
    // quote's day is the history's last day.
    EXPECT_EQ(set->GetLatestUpdateBar().has_value(), c.wantLub) << c.sessionOpen << c.close;
    EXPECT_EQ(set->GetCount(), 1);
  }
}

TEST_F(TickAggregationTest, QuoteUpdatesTodayAndNextDayAppendsAndRefetches) {
  auto set = LoadedSet(BarInterval::Daily,
                       {FlatBar(Local(2024, 3, 1), 10, 100), FlatBar(Local(2024, 3, 4), 11, 200)});
  // Same day as the last history bar: it widens that bar and takes the day's volume.
  DistributeDailyQuote("SYM", Local(2024, 3, 4, 15), 13, 10.5f, 11, 12, 300, true);
  ASSERT_EQ(set->GetCount(), 2);
  EXPECT_EQ(set->GetBar(1).high, 13);
  EXPECT_EQ(set->GetBar(1).close, 12);
  // The quote carries the day's total, so the volume becomes 300 instead of growing from 200.
  EXPECT_EQ(set->GetBar(1).volume, 300);
  EXPECT_TRUE(Requests().empty());
  // The next day: a real-time bar is appended and the last days are fetched again.
  DistributeDailyQuote("SYM", Local(2024, 3, 5, 10), 13, 10.5f, 11, 12.5f, 400, true);
  ASSERT_EQ(set->GetCount(), 3);
  EXPECT_TRUE(set->GetBar(2).realTime);
  EXPECT_EQ(set->GetBar(2).time, Local(2024, 3, 5));
  EXPECT_THAT(Requests(),
              ElementsAre(StrPrintf("request SYM 2 5 %d %d %d 0", Local(2024, 3, 4) - 432000,
                                    set->m_end, set->GetId())));
  EXPECT_THAT(m_calls,
              ElementsAre("ind#1 update 1", "notify 2 1", "ind#1 inserted 2", "ind#1 update 1",
                          StrPrintf("request SYM 2 5 %d %d %d 0", Local(2024, 3, 4) - 432000,
                                    set->m_end, set->GetId()),
                          "notify 1 1"));
}

TEST_F(TickAggregationTest, QuotesWaitWhileTheHistoryLoadsAndApplyAfterwards) {
  auto set = MakeSet(BarInterval::Daily);
  set->AddBar(FlatBar(Local(2024, 3, 4), 10));
  // While the history loads, the quote is only kept, and fromIndex is GetCount() - 1 = 0.
  EXPECT_EQ(set->AddTickToDaily(Local(2024, 3, 5, 10), 11, 9, 10, 10.5f, 50, true), CLiveChange{0});
  EXPECT_EQ(set->GetCount(), 1);
  set->SetLoadComplete(true);
  // The held-back day is a new day after a history of one bar: from bar 0, and the history is
  // asked for again.
  EXPECT_EQ(set->ApplyLubToDailyWeeklyMonthly(set->GetCount() - 1), (CLiveChange{0, true}));
  ASSERT_EQ(set->GetCount(), 2);
  EXPECT_EQ(set->GetBar(1).close, 10.5f);
}

TEST_F(TickAggregationTest, WeekVolumeIsHistoryDaysPlusTodaysTotal) {
  // Monday and Tuesday from the history, Wednesday from quotes.
  auto set = LoadedSet(BarInterval::Weekly,
                       {FlatBar(Local(2024, 3, 1), 9, 1000), FlatBar(Local(2024, 3, 4), 10, 100),
                        FlatBar(Local(2024, 3, 5), 11, 200)});
  // The three daily history bars fold into two weekly bars, with the first day in an earlier week.
  ASSERT_EQ(set->GetCount(), 2);
  DistributeDailyQuote("SYM", Local(2024, 3, 6, 10), 12, 10, 11, 11.5f, 40, true);
  EXPECT_EQ(set->GetCount(), 2);
  // 100 + 200 from the history days plus the quote's total of 40.
  EXPECT_EQ(set->GetBar(1).volume, 340);
  EXPECT_EQ(set->GetBar(1).high, 12);
  DistributeDailyQuote("SYM", Local(2024, 3, 6, 11), 12, 10, 11, 11.7f, 70, true);
  // The second total, 70, replaces 40 instead of adding to it, giving 100 + 200 + 70.
  EXPECT_EQ(set->GetBar(1).volume, 370);
  EXPECT_EQ(set->GetBar(1).close, 11.7f);
  // The earlier week is untouched.
  EXPECT_EQ(set->GetBar(0).volume, 1000);
}

TEST_F(TickAggregationTest, RoutingBySymbolEndDateAndHistoryOnly) {
  auto minutes = LoadedSet(BarInterval::Minutes, {FlatBar(Local(2024, 3, 4, 9, 30), 10)});
  // Marked as seen so the tick below asks for no refetch and only the routing is tested.
  minutes->m_live_bar_seen = true;
  auto other = LoadedSet(BarInterval::Minutes, {FlatBar(Local(2024, 3, 4, 9, 30), 10)}, 5, "OTH");
  auto ended = LoadedSet(BarInterval::Minutes, {FlatBar(Local(2024, 3, 4, 9, 30), 10)});
  ended->m_end = Local(2024, 3, 4, 16);  // an old chart: its end lies before today
  auto daily = LoadedSet(BarInterval::Daily, {FlatBar(Local(2024, 3, 4), 10)});
  auto historyOnly = LoadedSet(BarInterval::Daily, {FlatBar(Local(2024, 3, 4), 10)});
  historyOnly->m_history_only = true;
  // An end in a later month of a later year than today still takes ticks.
  const LocalFields now = LocalTimeFields(std::time(nullptr));
  // The first day of the next month, one year on, lies after today whatever the current date, so
  // this set passes the end check.
  minutes->m_end = Local(now.year + 1, now.month == 12 ? 1 : now.month + 1, 1);

  DistributeRealTimeTick("SYM", Local(2024, 3, 4, 9, 31), 1, 11, 0, 0);
  // The daily set takes the close 11; the history-only set with the same symbol is skipped.
  DistributeDailyQuote("SYM", Local(2024, 3, 4, 15), 12, 9, 10, 11, 300, true);
  // A near-zero price makes the whole quote be skipped, so the daily close stays 11.
  DistributeDailyQuote("SYM", Local(2024, 3, 4, 15), 12, 9, 10, 0.000001f, 300, true);
  EXPECT_EQ(minutes->GetBar(0).close, 11);
  // other differs in symbol, and ended has its end's midnight before the market's today, so both
  // keep 10.
  EXPECT_EQ(other->GetBar(0).close, 10);
  EXPECT_EQ(ended->GetBar(0).close, 10);
  EXPECT_EQ(daily->GetBar(0).close, 11);
  EXPECT_EQ(historyOnly->GetBar(0).close, 10);
  EXPECT_FALSE(historyOnly->GetLatestUpdateBar().has_value());
}

TEST_F(TickAggregationTest, FilterChartsFollowTheirSourceThroughTheFilter) {
  CFilterOwner filterOwner(&m_calls);
  // The set's own symbol is not the filter source, so only FollowsSymbol routes ticks for SRC to
  // it.
  auto minutes = MakeSet(BarInterval::Minutes, 5, "EQUITY");
  minutes->SetOwnerFrame(&filterOwner);
  minutes->AddBar(FlatBar(Local(2024, 3, 4, 9, 30), 10));
  minutes->SetLoadComplete(true);
  auto daily = MakeSet(BarInterval::Daily, 5, "EQUITY");
  daily->SetOwnerFrame(&filterOwner);
  m_calls.clear();
  // The price 7 is doubled to 14, and the 09:40 slot lies after the 09:30 bar, so a second bar is
  // appended.
  DistributeRealTimeTick("SRC", Local(2024, 3, 4, 9, 40), 1, 7, 0, 0);
  // For a filter set the quote's high, low and open are all replaced by the converted price, so
  // the day's high and low are both 14.
  DistributeDailyQuote("SRC", Local(2024, 3, 4, 15), 12, 9, 10, 7, 300, true);
  ASSERT_EQ(minutes->GetCount(), 2);
  EXPECT_EQ(minutes->GetBar(1).close, 14);
  ASSERT_EQ(daily->GetCount(), 1);
  EXPECT_EQ(daily->GetBar(0).high, 14);
  EXPECT_EQ(daily->GetBar(0).low, 14);
  // A Filter Chart never asks the feed for a history.
  EXPECT_TRUE(Requests().empty());
}

TEST_F(TickAggregationTest, ScanSetsStopTheirSymbolAfterOneQuote) {
  struct Case {
    bool keepLive;
    bool otherSet;
    bool wantStop;
  };
  // A stop is expected only when the scan owner does not keep the symbol live and no other set
  // uses it.
  const Case cases[] = {{false, false, true}, {true, false, false}, {false, true, false}};
  for (const Case& c : cases) {
    CScanOwner scan(c.keepLive);
    CBarSetRequest request;
    request.symbol = "SCN";
    request.interval = BarInterval::Daily;
    request.start = Local(2024, 1, 1);
    request.end = INT32_MAX;
    request.scanOwner = &scan;
    // Built straight from a request that carries a scan owner, not through MakeSet.
    CBarSet set(request);
    std::unique_ptr<CBarSet> other;
    // A minute set of the same symbol counts as use elsewhere; it gets no bar change from the
    // quote, since its interval is not daily, weekly or monthly.
    if (c.otherSet) other = MakeSet(BarInterval::Minutes, 5, "SCN");
    m_calls.clear();
    DistributeDailyQuote("SCN", Local(2024, 3, 4, 15), 12, 9, 10, 11, 300, true);
    // The log must hold exactly one stop for the symbol and no request, or nothing at all.
    EXPECT_EQ(Requests() == std::vector<std::string>{"stop SCN"}, c.wantStop)
        << c.keepLive << c.otherSet;
  }
}

}  // namespace
