/*
 * Tests the shared no-trading-day list: its time window around a listed day, its use by bar sets,
 * its holidays file, and the midnight rollover that re-requests complete sets. NoTradingDays() is
 * shared, so TearDown empties it after every test.
 */
#include "data/calendar.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/fileio.h"
#include "data/tests/testsupport.h"

namespace {

class CalendarTest : public ::testing::Test {
 protected:
  // Runs even when an assertion ends the test early, so no listed day leaks into later tests.
  void TearDown() override { NoTradingDays().SetEntries({}); }

  CZoneScope m_zone{"America/New_York"};
  CCallLog m_calls;
  CRecordingHost m_host{&m_calls};
};

TEST_F(CalendarTest, NoTradingDayWindowIncludesBothEnds) {
  struct Case {
    int open, close;
    int y, m, d, hour, minute, second;
    bool closed;
  };
  // Listed: Thursday 2002-07-04 and Monday 2002-07-08 (entries carry any time of their day).
  const Case cases[] = {
      {570, 960, 2002, 7, 4, 9, 30, 0, true},     {570, 960, 2002, 7, 4, 16, 0, 0, true},
      {570, 960, 2002, 7, 4, 9, 29, 59, false},   {570, 960, 2002, 7, 4, 16, 0, 1, false},
      {570, 960, 2002, 7, 5, 10, 0, 0, false},    {0, 1439, 2002, 7, 4, 0, 0, 0, true},
      {0, 1439, 2002, 7, 4, 23, 59, 0, true},     {0, 1439, 2002, 7, 4, 23, 59, 30, false},
      {1080, 1020, 2002, 7, 8, 18, 0, 0, true},   {1080, 1020, 2002, 7, 9, 17, 0, 0, true},
      {1080, 1020, 2002, 7, 8, 17, 59, 0, false}, {1080, 1020, 2002, 7, 9, 18, 0, 0, false},
  };
  NoTradingDays().SetEntries({Local(2002, 7, 4, 13, 7), Local(2002, 7, 8)});
  for (const Case& c : cases) {
    EXPECT_EQ(NoTradingDays().IsNoTradingDay(Local(c.y, c.m, c.d, c.hour, c.minute, c.second),
                                             c.open, c.close),
              c.closed)
        << c.open << "-" << c.close << " " << c.m << "/" << c.d << " " << c.hour << ":" << c.minute
        << ":" << c.second;
  }
  NoTradingDays().SetEntries({});
  // An empty list marks no day.
  EXPECT_FALSE(NoTradingDays().IsNoTradingDay(Local(2002, 7, 4, 12), 0, 1439));
}

TEST_F(CalendarTest, BarFilterAppliesTheCalendarToEveryInterval) {
  NoTradingDays().SetEntries({Local(2002, 7, 4)});
  auto minutes = MakeSet(BarInterval::Minutes, 5);
  auto daily = MakeSet(BarInterval::Daily);
  for (CBarSet* set : {minutes.get(), daily.get()}) {
    set->m_session_open = 570;
    set->m_session_close = 960;
  }
  // On the listed day, minute bars at 09:30 and 16:00 both fall inside the 570 to 960 window and
  // are rejected.
  EXPECT_FALSE(minutes->AcceptsBarTime(Local(2002, 7, 4, 9, 30)));
  EXPECT_FALSE(minutes->AcceptsBarTime(Local(2002, 7, 4, 16, 0)));
  EXPECT_TRUE(minutes->AcceptsBarTime(Local(2002, 7, 5, 9, 30)));
  // A daily bar stamped at midnight lies outside the listed day's session and is kept.
  EXPECT_TRUE(daily->AcceptsBarTime(Local(2002, 7, 4)));
  EXPECT_FALSE(daily->AcceptsBarTime(Local(2002, 7, 4, 10)));
}

TEST_F(CalendarTest, HolidaysFileRoundTripAndLenientReading) {
  CTempDir dir;
  const std::string path = dir.File(kHolidaysFileName);
  NoTradingDays().Load(path);  // missing file: empty list
  EXPECT_TRUE(NoTradingDays().Entries().empty());

  // Negative times are written and read back like any other.
  ASSERT_TRUE(NoTradingDays().Save(path, {1025755200, -86400, 1026100000}));
  EXPECT_EQ(ReadWholeFile(path).value(), "1025755200\n-86400\n1026100000\n");
  NoTradingDays().SetEntries({});
  NoTradingDays().Load(path);
  EXPECT_EQ(NoTradingDays().Entries(), (std::vector<int32_t>{1025755200, -86400, 1026100000}));

  dir.Write(kHolidaysFileName, "1025755200\r\nholiday\n\n77abc\n1026100000");
  NoTradingDays().Load(path);
  // Reading is lenient: "holiday" and the empty line become 0, "77abc" becomes 77, and CRLF or a
  // missing last line end make no difference.
  EXPECT_EQ(NoTradingDays().Entries(), (std::vector<int32_t>{1025755200, 0, 0, 77, 1026100000}));

  // A folder that cannot be written keeps the new list in memory all the same.
  EXPECT_FALSE(NoTradingDays().Save(dir.File("missing/Holidays"), {5}));
  EXPECT_EQ(NoTradingDays().Entries(), (std::vector<int32_t>{5}));
}

TEST_F(CalendarTest, RolloverHappensOnceAfterMidnightAndResetsCompleteSets) {
  // The last rollover is taken as 2024-03-04, 10:00.
  CRolloverCheck rollover(Local(2024, 3, 4, 10, 0));
  auto complete = MakeSet(BarInterval::Daily, 5, "LIVE");
  complete->AddBar(FlatBar(Local(2024, 3, 1), 1));
  complete->SetLoadComplete(true);
  // Never marked complete.
  auto loading = MakeSet(BarInterval::Daily, 5, "WAIT");
  m_calls.clear();

  EXPECT_FALSE(rollover.Check(Local(2024, 3, 4, 23, 59, 59)));
  EXPECT_TRUE(m_calls.empty());
  // The first check after midnight rolls over: the date becomes the new day's midnight and a
  // complete set's end moves to that day's 23:59:59.
  EXPECT_TRUE(rollover.Check(Local(2024, 3, 5, 0, 0, 7)));
  EXPECT_EQ(rollover.LastRolloverDate(), Local(2024, 3, 5));
  EXPECT_EQ(complete->m_end, Local(2024, 3, 5, 23, 59, 59));
  ASSERT_EQ(m_calls.size(), 1u);
  // Only the complete set is requested again; the one still loading is not.
  EXPECT_EQ(m_calls[0].rfind("request LIVE", 0), 0u);
  // Later checks on the same day do nothing.
  EXPECT_FALSE(rollover.Check(Local(2024, 3, 5, 0, 0, 17)));
  EXPECT_FALSE(rollover.Check(Local(2024, 3, 5, 12, 0, 0)));
  EXPECT_EQ(m_calls.size(), 1u);
}

TEST_F(CalendarTest, RolloverTimeOfDayIsComparedAsATime) {
  // Rollover at 01:30.
  CRolloverCheck rollover(Local(2024, 3, 4, 10, 0), 1, 30);
  EXPECT_FALSE(rollover.Check(Local(2024, 3, 5, 1, 29)));
  // 02:10 is past 01:30 even though its minutes, 10, are below 30, so hour and minute are compared
  // together.
  EXPECT_TRUE(rollover.Check(Local(2024, 3, 5, 2, 10)));
}

}  // namespace
