/*
 * Tests the bar set: what AddBar does and reports for each interval, weekly and monthly folding of
 * daily bars, the session and range filter, the rebuilding of minute bars from five-minute base
 * bars, the interval names, the id registry, and the order in which indicators, the owner frame
 * and the data host are called. Each test runs under New York time, and its host and indicators
 * write their calls into m_calls.
 */
#include "data/barset.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/strprintf.h"
#include "data/calendar.h"
#include "data/tests/testsupport.h"

namespace {

using ::testing::ElementsAre;

// The expected AddBar results; Changed builds one that carries the bar index.
constexpr CAddBarResult kFirst{AddBarOutcome::First};
constexpr CAddBarResult kAppended{AddBarOutcome::Appended};
constexpr CAddBarResult kUnchanged{AddBarOutcome::Unchanged};
CAddBarResult Changed(int index) {
  return CAddBarResult::ChangedAt(index);
}

class BarSetTest : public ::testing::Test {
 protected:
  CZoneScope m_zone{"America/New_York"};
  CCallLog m_calls;
  CRecordingHost m_host{&m_calls};

  // Bar times in order, to compare whole sets at once.
  std::vector<int32_t> Times(const CBarSet& set) {
    std::vector<int32_t> times;
    for (const CBar& bar : set.GetBars()) times.push_back(bar.time);
    return times;
  }
};

// A minute set appends newer bars and answers a bar at an existing time with that bar's index,
// whether or not its values differ.
TEST_F(BarSetTest, MinutesMergeResults) {
  auto set = MakeSet(BarInterval::Minutes);
  const int32_t t0 = Local(2024, 3, 4, 9, 30);
  EXPECT_EQ(set->AddBar(FlatBar(t0, 10)), kFirst);
  EXPECT_EQ(set->AddBar(FlatBar(t0 + 300, 11)), kAppended);
  EXPECT_EQ(set->AddBar(FlatBar(t0 + 600, 12)), kAppended);
  // Same values: nothing changes, the index still comes back.
  EXPECT_EQ(set->AddBar(FlatBar(t0 + 300, 11)), Changed(1));
  // Changed values overwrite the history bar.
  EXPECT_EQ(set->AddBar(MakeBar(11, 10, 13, 12, 500, t0 + 300)), Changed(1));
  EXPECT_EQ(set->GetBar(1).high, 13);
  EXPECT_EQ(set->GetBar(1).volume, 500);
  // No bar at that time.
  EXPECT_EQ(set->AddBar(FlatBar(t0 - 300, 9)), kUnchanged);
  EXPECT_EQ(set->GetCount(), 3);
}

// A bar marked realTime stays as it is when a history bar arrives for its time.
TEST_F(BarSetTest, MinutesHistoryNeverOverwritesALiveBar) {
  auto set = MakeSet(BarInterval::Minutes);
  const int32_t t0 = Local(2024, 3, 4, 9, 30);
  set->AddBar(FlatBar(t0, 10));
  CBar live = FlatBar(t0 + 300, 11);
  live.realTime = true;
  set->InsertBar(live, 1);
  set->InsertBar(FlatBar(t0 + 600, 12), 2);
  EXPECT_EQ(set->AddBar(FlatBar(t0 + 300, 50)), kUnchanged);
  EXPECT_EQ(set->GetBar(1).close, 11);
}

// Unlike minute sets, a daily set reports an identical duplicate as no change and gives the index
// only when values differ.
TEST_F(BarSetTest, DailyDuplicateIsNoChangeButChangedBarGivesItsIndex) {
  auto set = MakeSet(BarInterval::Daily);
  EXPECT_EQ(set->AddBar(FlatBar(Local(2024, 3, 4), 10)), kFirst);
  EXPECT_EQ(set->AddBar(FlatBar(Local(2024, 3, 5), 11)), kAppended);
  EXPECT_EQ(set->AddBar(FlatBar(Local(2024, 3, 4), 10)), kUnchanged);
  EXPECT_EQ(set->AddBar(FlatBar(Local(2024, 3, 4), 10, 999)), Changed(0));
  EXPECT_EQ(set->GetBar(0).volume, 999);
  // A day before the first bar is not inserted.
  EXPECT_EQ(set->AddBar(FlatBar(Local(2024, 3, 1), 10)), kUnchanged);
}

// A tick set reports every bar as Changed at its insertion point and puts a bar after those with
// the same time. Trace: 1, then 1 2, then 1 3 2, then 1 3 4 2 (4 goes to index 2, after 3), then 5
// first.
TEST_F(BarSetTest, TicksInsertAtTheirTimeWithEqualTimesAfter) {
  auto set = MakeSet(BarInterval::Ticks);
  const int32_t t = Local(2024, 3, 4, 10);
  EXPECT_EQ(set->AddBar(FlatBar(t, 1)), Changed(0));
  EXPECT_EQ(set->AddBar(FlatBar(t + 20, 2)), Changed(1));
  EXPECT_EQ(set->AddBar(FlatBar(t + 10, 3)), Changed(1));
  EXPECT_EQ(set->AddBar(FlatBar(t + 10, 4)), Changed(2));
  EXPECT_EQ(set->AddBar(FlatBar(t - 5, 5)), Changed(0));
  std::vector<float> closes;
  for (const CBar& bar : set->GetBars()) closes.push_back(bar.close);
  EXPECT_THAT(closes, ElementsAre(5, 1, 3, 4, 2));
}

// A weekly bar takes the open of its first day, the close of its last, the highest high, the
// lowest low and the summed volume: 10, 14, 15, 8 and 100 + 200 + 300 = 600.
TEST_F(BarSetTest, WeeklyFoldsDailyBarsIntoSaturdayKeyedWeeks) {
  auto set = MakeSet(BarInterval::Weekly);
  // Sunday 3 March belongs to the week of Saturday 2 March.
  set->AddBar(MakeBar(10, 9, 11, 10, 100, Local(2024, 3, 3)));
  set->AddBar(MakeBar(10, 8, 12, 11, 200, Local(2024, 3, 4)));
  set->AddBar(MakeBar(11, 10, 15, 14, 300, Local(2024, 3, 8)));
  set->AddBar(MakeBar(14, 13, 14, 13.5f, 50, Local(2024, 3, 11)));  // next week
  ASSERT_EQ(set->GetCount(), 2);
  const CBar& week = set->GetBar(0);
  EXPECT_EQ(week.time, Local(2024, 3, 2));
  EXPECT_EQ(week.open, 10);
  EXPECT_EQ(week.close, 14);
  EXPECT_EQ(week.high, 15);
  EXPECT_EQ(week.low, 8);
  EXPECT_EQ(week.volume, 600);
  EXPECT_EQ(set->GetBar(1).time, Local(2024, 3, 9));
  EXPECT_EQ(set->GetBar(1).volume, 50);
  // The daily bars are kept alongside the weeks, all four of them.
  EXPECT_EQ(set->GetDailyBars().size(), 4u);
}

// The week holds 100 + 200 + 40 = 340; when the realTime day grows to 70 the week becomes 370, not
// 410, so the day's earlier volume is replaced rather than added again.
TEST_F(BarSetTest, WeekVolumeIsHistoryPlusTheLatestUpdateBar) {
  auto set = MakeSet(BarInterval::Weekly);
  set->AddBar(FlatBar(Local(2024, 3, 4), 10, 100));
  set->AddBar(FlatBar(Local(2024, 3, 5), 10, 200));
  CBar today = FlatBar(Local(2024, 3, 6), 10, 40);
  today.realTime = true;
  set->AddDailyBar(today);
  EXPECT_EQ(set->GetBar(0).volume, 340);
  today.volume = 70;  // the day's volume grows
  set->ApplyDailyToWeekly(today);
  EXPECT_EQ(set->GetBar(0).volume, 370);
}

// A day older than the first week only writes a log line; the week keeps its close and volume.
TEST_F(BarSetTest, DailyBarOlderThanEveryWeekIsLoggedAndNotApplied) {
  CLogCapture log;
  auto set = MakeSet(BarInterval::Weekly, 5, "IBM");
  set->AddBar(FlatBar(Local(2024, 3, 11), 10, 100));
  set->AddDailyBar(FlatBar(Local(2024, 3, 4, 9, 30), 99, 5));
  ASSERT_EQ(set->GetCount(), 1);
  EXPECT_EQ(set->GetBar(0).close, 10);
  EXPECT_EQ(set->GetBar(0).volume, 100);
  // The daily list still grows even though no week took the day.
  EXPECT_EQ(set->GetDailyBars().size(), 2u);
  EXPECT_NE(
      log.Text().find(
          "*************** daily bar 03/04/24 09:30:00 not applied to any weekly bar for IBM"),
      std::string::npos);
}

// A changed day reports its week's index, but the week is folded again only by RebuildWeekly.
TEST_F(BarSetTest, ChangedDailyBarReportsItsWeekAndRebuildRefolds) {
  auto set = MakeSet(BarInterval::Weekly);
  set->AddBar(FlatBar(Local(2024, 3, 4), 10, 100));
  set->AddBar(FlatBar(Local(2024, 3, 11), 20, 100));
  set->AddBar(FlatBar(Local(2024, 3, 12), 21, 100));
  EXPECT_EQ(set->AddBar(MakeBar(10, 5, 30, 10, 100, Local(2024, 3, 4))), Changed(0));
  EXPECT_EQ(set->GetBar(0).high, 10);  // not refolded yet
  set->RebuildWeekly();
  ASSERT_EQ(set->GetCount(), 2);
  EXPECT_EQ(set->GetBar(0).high, 30);
  EXPECT_EQ(set->GetBar(0).low, 5);
  // The second week holds the days of 11 and 12 March, 100 + 100.
  EXPECT_EQ(set->GetBar(1).volume, 200);
}

// Months are keyed by the first of the month at local midnight, so 1 and 29 March share a bar:
// volume 2 + 3 = 5, close 12.
TEST_F(BarSetTest, MonthlyFoldsByFirstOfTheMonth) {
  auto set = MakeSet(BarInterval::Monthly);
  set->AddBar(FlatBar(Local(2024, 2, 28), 10, 1));
  set->AddBar(FlatBar(Local(2024, 3, 1), 11, 2));
  set->AddBar(FlatBar(Local(2024, 3, 29), 12, 3));
  EXPECT_EQ(Times(*set), (std::vector<int32_t>{Local(2024, 2, 1), Local(2024, 3, 1)}));
  EXPECT_EQ(set->GetBar(1).volume, 5);
  EXPECT_EQ(set->GetBar(1).close, 12);
}

// With a 09:30 to 16:00 session and 5-minute bars, 09:30 through 15:55 pass while 09:25 and 16:00
// do not; with 60-minute bars 08:31 passes and 08:30 does not. In the 18:00 to 17:00 session,
// which runs across midnight, 18:00, 03:00 and 16:55 pass while 17:00 and 17:55 do not.
TEST_F(BarSetTest, AcceptsBarTimeTradingHoursWindow) {
  struct Case {
    int open, close, minutes;
    int hour, minute;
    bool accepted;
  };
  const Case cases[] = {
      {570, 960, 5, 9, 25, false},  {570, 960, 5, 9, 30, true},    {570, 960, 5, 15, 55, true},
      {570, 960, 5, 16, 0, false},  {1080, 1020, 5, 17, 0, false}, {1080, 1020, 5, 17, 55, false},
      {1080, 1020, 5, 18, 0, true}, {1080, 1020, 5, 3, 0, true},   {1080, 1020, 5, 16, 55, true},
      {0, 1439, 1, 23, 59, false},  {0, 1439, 1, 0, 0, true},      {0, 1439, 5, 23, 59, true},
      {0, 1439, 5, 0, 0, true},     {570, 960, 60, 8, 31, true},   {570, 960, 60, 8, 30, false},
  };
  for (const Case& c : cases) {
    auto set = MakeSet(BarInterval::Minutes, c.minutes);
    set->m_session_open = c.open;
    set->m_session_close = c.close;
    EXPECT_EQ(set->AcceptsBarTime(Local(2024, 3, 5, c.hour, c.minute)), c.accepted)
        << c.open << "-" << c.close << " /" << c.minutes << " at " << c.hour << ":" << c.minute;
  }
}

// A daily set applies the start and end of its range but no session window.
TEST_F(BarSetTest, AcceptsBarTimeRangeAndDailyKinds) {
  CBarSetRequest request;
  request.symbol = "SYM";
  request.interval = BarInterval::Daily;
  request.start = Local(2024, 3, 4, 15);  // the set starts at that day's midnight
  request.end = Local(2024, 3, 8, 12);
  CBarSet set(request);
  set.m_session_open = 570;
  set.m_session_close = 960;
  EXPECT_TRUE(set.AcceptsBarTime(Local(2024, 3, 4)));
  EXPECT_FALSE(set.AcceptsBarTime(Local(2024, 3, 4) - 1));
  EXPECT_TRUE(set.AcceptsBarTime(Local(2024, 3, 6, 3)));  // no hours window for daily bars
  EXPECT_FALSE(set.AcceptsBarTime(Local(2024, 3, 8, 12) + 1));
}

// MakeFromBase regroups the kept five-minute bars into the new length. Buckets count from 05:00,
// so 35-minute bars start at 08:30 and 09:05, and 09:25 to 09:35 all fall in 09:05.
TEST_F(BarSetTest, MakeFromBaseRebuildsFromFiveMinuteBars) {
  struct Case {
    int minutes;
    std::vector<std::pair<int, int>> want;  // bar times as hour, minute
  };
  const Case cases[] = {
      {7, {{9, 25}, {9, 30}, {9, 35}}},  // not a multiple of five minutes: unchanged
      {10, {{9, 20}, {9, 30}}},
      {15, {{9, 15}, {9, 30}}},
      {35, {{9, 5}}},  // counted from 05:00, not from midnight
  };
  for (const Case& c : cases) {
    auto set = MakeSet(BarInterval::Minutes, 5);
    set->AddBar(MakeBar(10, 9, 11, 10, 1, Local(2024, 3, 4, 9, 25)));
    set->AddBar(MakeBar(10, 8, 12, 11, 2, Local(2024, 3, 4, 9, 30)));
    set->AddBar(MakeBar(11, 10, 14, 13, 4, Local(2024, 3, 4, 9, 35)));
    set->SetLoadComplete(true);
    set->MakeFromBase(c.minutes);
    std::vector<int32_t> want;
    for (const auto& [h, m] : c.want) want.push_back(Local(2024, 3, 4, h, m));
    EXPECT_EQ(Times(*set), want) << c.minutes;
  }
  auto set = MakeSet(BarInterval::Minutes, 5);
  set->AddBar(MakeBar(10, 9, 11, 10, 1, Local(2024, 3, 4, 9, 25)));
  set->AddBar(MakeBar(10, 8, 12, 11, 2, Local(2024, 3, 4, 9, 30)));
  set->AddBar(MakeBar(11, 10, 14, 13, 4, Local(2024, 3, 4, 9, 35)));
  set->SetLoadComplete(true);
  set->MakeFromBase(10);
  // The 09:30 bar of 10 minutes merges 09:30 and 09:35: open 10, low 8, high 14, close 13, volume
  // 2 + 4 = 6.
  const CBar& merged = set->GetBar(1);
  EXPECT_EQ(merged.open, 10);
  EXPECT_EQ(merged.low, 8);
  EXPECT_EQ(merged.high, 14);
  EXPECT_EQ(merged.close, 13);
  EXPECT_EQ(merged.volume, 6);
  EXPECT_EQ(set->GetIntervalName(), "10 Minutes");
}

// Only the five-minute set keeps its base bars once complete.
TEST_F(BarSetTest, BaseBarsAreKeptOnlyForFiveMinuteSets) {
  auto five = MakeSet(BarInterval::Minutes, 5);
  auto ten = MakeSet(BarInterval::Minutes, 10);
  for (CBarSet* set : {five.get(), ten.get()}) {
    set->AddBar(FlatBar(Local(2024, 3, 4, 9, 30), 1));
    set->SetLoadComplete(true);
  }
  EXPECT_EQ(five->GetBaseBars().size(), 1u);
  EXPECT_TRUE(ten->GetBaseBars().empty());
  ten->MakeFromBase(15);  // nothing to rebuild from
  // Rebuilding without base bars leaves the set empty, not unchanged.
  EXPECT_EQ(ten->GetCount(), 0);
}

TEST_F(BarSetTest, IntervalAndWorkspaceNames) {
  struct Case {
    BarInterval interval;
    const char* name;
  };
  const Case cases[] = {{BarInterval::Minutes, "15 Minutes"},  {BarInterval::Daily, "Daily"},
                        {BarInterval::Weekly, "Weekly"},       {BarInterval::Monthly, "Monthly"},
                        {BarInterval::Ticks, "100-Tick Bars"}, {BarInterval::File, "File"},
                        {static_cast<BarInterval>(9), ""}};
  // The tick name does not use the 15 given to MakeSet, and an interval value outside the known
  // ones has an empty name.
  for (const Case& c : cases) EXPECT_EQ(MakeSet(c.interval, 15)->GetIntervalName(), c.name);

  m_host.workspaceIndex = 1;
  EXPECT_EQ(MakeSet(BarInterval::Daily)->GetWorkspaceName(), "Main");
  m_host.workspaceIndex = 2;
  EXPECT_EQ(MakeSet(BarInterval::Daily)->GetWorkspaceName(), "Workspace 2");
  m_host.workspaceIndex = 7;
  EXPECT_EQ(MakeSet(BarInterval::Daily)->GetWorkspaceName(), "");
  // A chart index past the known ones falls back to Minutes.
  EXPECT_EQ(IntervalFromChartIndex(0), BarInterval::Minutes);
  EXPECT_EQ(IntervalFromChartIndex(5), BarInterval::File);
  EXPECT_EQ(IntervalFromChartIndex(6), BarInterval::Minutes);
}

// Ids come from a 16-bit counter, the next being the last % 65535 + 1, so 65535 is followed by 1
// and 0 is never handed out. A freed id is not handed out again at once: c gets the id after b's.
TEST_F(BarSetTest, RegistryIdsCountUpAndAreNotReused) {
  auto a = MakeSet(BarInterval::Daily, 5, "AAA");
  auto b = MakeSet(BarInterval::Daily, 5, "BBB");
  EXPECT_EQ(b->GetId(), static_cast<uint16_t>(a->GetId() % 65535 + 1));
  const uint16_t bId = b->GetId();
  EXPECT_EQ(FindBarSet(bId), b.get());
  b.reset();
  EXPECT_EQ(FindBarSet(bId), nullptr);
  auto c = MakeSet(BarInterval::Daily, 5, "AAA");
  EXPECT_EQ(c->GetId(), static_cast<uint16_t>(bId % 65535 + 1));
  // Only live sets count: BBB's only set is gone. The Elsewhere form leaves out the set with the
  // given id, so AAA is in use elsewhere only while c exists.
  EXPECT_TRUE(IsSymbolInUse("AAA"));
  EXPECT_FALSE(IsSymbolInUse("BBB"));
  EXPECT_TRUE(IsSymbolInUseElsewhere("AAA", a->GetId()));
  c.reset();
  EXPECT_FALSE(IsSymbolInUseElsewhere("AAA", a->GetId()));
}

// Running the counter once around must skip the id that a living set still holds.
TEST_F(BarSetTest, RegistryWrapSkipsIdsInUse) {
  auto held = MakeSet(BarInterval::Daily, 5, "HELD");
  const uint16_t heldId = held->GetId();
  // Run the 16-bit counter once around; the held set's id must not be given out again.
  for (int i = 0; i < 65535; ++i) {
    auto temp = MakeSet(BarInterval::Daily, 5, "TEMP");
    ASSERT_NE(temp->GetId(), heldId);
    ASSERT_NE(temp->GetId(), 0);
    ASSERT_EQ(FindBarSet(temp->GetId()), temp.get());
  }
  EXPECT_EQ(FindBarSet(heldId), held.get());
}

// Live data stops only when the last minute set of a symbol is destroyed; deleting the daily set
// sends nothing.
TEST_F(BarSetTest, DeletingTheLastMinuteSetOfASymbolStopsItsLiveData) {
  auto first = MakeSet(BarInterval::Minutes, 5, "MSFT");
  auto second = MakeSet(BarInterval::Minutes, 1, "MSFT");
  auto daily = MakeSet(BarInterval::Daily, 5, "IBM");
  m_calls.clear();
  first.reset();
  EXPECT_TRUE(m_calls.empty());
  second.reset();
  daily.reset();
  EXPECT_THAT(m_calls, ElementsAre("stop MSFT"));
}

// Attaching to a set with bars feeds the new indicator every bar, then an update from 0. A new bar
// is given to each indicator in the order attached, and a recompute runs each indicator over all
// bars before moving on to the next.
TEST_F(BarSetTest, ObserverContractOrder) {
  auto set = MakeSet(BarInterval::Minutes);
  const int32_t t0 = Local(2024, 3, 4, 9, 30);
  set->AddBar(FlatBar(t0, 1));
  set->AddBar(FlatBar(t0 + 300, 2));
  set->AttachIndicator(std::make_unique<CRecordingIndicator>(1, "A", &m_calls));
  EXPECT_THAT(m_calls, ElementsAre("A#1 inserted 0", "A#1 inserted 1", "A#1 update 0"));

  m_calls.clear();
  set->AttachIndicator(std::make_unique<CRecordingIndicator>(2, "B", &m_calls));
  m_calls.clear();
  set->AddBar(FlatBar(t0 + 600, 3));
  EXPECT_THAT(m_calls, ElementsAre("A#1 inserted 2", "B#2 inserted 2"));

  m_calls.clear();
  set->RecomputeIndicators();
  EXPECT_THAT(m_calls,
              ElementsAre("A#1 inserted 0", "A#1 inserted 1", "A#1 inserted 2", "A#1 update 0",
                          "B#2 inserted 0", "B#2 inserted 1", "B#2 inserted 2", "B#2 update 0"));

  m_calls.clear();
  set->BuildIndicatorReports("B");
  set->OpenIndicatorReports("A");
  // The report calls reach only the indicator with that name; an unknown name calls nothing.
  set->CloseIndicatorReports("none");
  EXPECT_THAT(m_calls, ElementsAre("B#2 build report", "A#1 open report"));
  EXPECT_EQ(set->FindIndicator("B")->GetId(), 2);
  EXPECT_EQ(set->FindIndicator("C"), nullptr);

  m_calls.clear();
  // An unknown id removes nothing; removing one destroys it.
  set->RemoveIndicator(7);
  set->RemoveIndicator(1);
  EXPECT_THAT(m_calls, ElementsAre("A#1 destroyed"));
  EXPECT_EQ(set->GetIndicatorCount(), 1);

  m_calls.clear();
  set.reset();
  // Destroying the set destroys the indicators it still holds.
  EXPECT_EQ(m_calls.front(), "B#2 destroyed");
}

// With no bars, attaching calls nothing; the first history bar clears the results before it is
// inserted.
TEST_F(BarSetTest, FirstHistoryBarClearsResultsBeforeInserting) {
  auto set = MakeSet(BarInterval::Daily);
  set->AttachIndicator(std::make_unique<CRecordingIndicator>(1, "A", &m_calls));
  EXPECT_TRUE(m_calls.empty());  // no bars: nothing to feed
  set->AddBar(FlatBar(Local(2024, 3, 4), 1));
  EXPECT_THAT(m_calls, ElementsAre("A#1 clear", "A#1 inserted 0"));
}

// Reset empties the set, clears the indicators' results, asks the host again for the set's range
// with flags 0, and tells the owner frame notice 3 with index 0.
TEST_F(BarSetTest, ResetEmptiesAndRequestsAgain) {
  CCallLog frame;
  CRecordingOwner owner(&frame);
  auto set = MakeSet(BarInterval::Minutes, 15, "QQQ");
  set->SetOwnerFrame(&owner);
  set->AttachIndicator(std::make_unique<CRecordingIndicator>(1, "A", &m_calls));
  set->AddBar(FlatBar(Local(2024, 3, 4, 9, 30), 1));
  set->SetLoadComplete(true);
  m_calls.clear();
  set->Reset();
  EXPECT_EQ(set->GetCount(), 0);
  EXPECT_FALSE(set->m_has_history);
  EXPECT_FALSE(set->m_load_complete);
  EXPECT_THAT(m_calls, ElementsAre("A#1 clear", StrPrintf("request QQQ 1 15 %d %d %d 0",
                                                          set->m_start, set->m_end, set->GetId())));
  EXPECT_THAT(frame, ElementsAre("notify 3 0"));

  // For an owner that is a Filter Chart, Reset only clears the indicators: no request is made and
  // the frame is not told.
  CRecordingOwner filter(&frame, false, true);
  set->SetOwnerFrame(&filter);
  m_calls.clear();
  frame.clear();
  set->Reset();
  EXPECT_THAT(m_calls, ElementsAre("A#1 clear"));
  EXPECT_TRUE(frame.empty());
}

// Only load-complete sets are reset; their end moves to the last second of the local day of `now`,
// and each sends one new request.
TEST_F(BarSetTest, ResetLiveBarSetsResetsOnlyCompleteSets) {
  auto complete = MakeSet(BarInterval::Daily, 5, "DONE");
  auto loading = MakeSet(BarInterval::Daily, 5, "LOADING");
  complete->AddBar(FlatBar(Local(2024, 3, 4), 1));
  complete->SetLoadComplete(true);
  loading->AddBar(FlatBar(Local(2024, 3, 4), 1));
  m_calls.clear();
  ResetLiveBarSets(Local(2024, 3, 10, 0, 0, 5));
  EXPECT_EQ(complete->m_end, Local(2024, 3, 10, 23, 59, 59));  // a 23-hour day
  EXPECT_EQ(complete->GetCount(), 0);
  EXPECT_EQ(loading->GetCount(), 1);
  ASSERT_EQ(m_calls.size(), 1u);
  EXPECT_EQ(m_calls[0].rfind("request DONE 2", 0), 0u);
}

}  // namespace
