// The market clock: the machine's clock normally, a replay's clock while one is set, running at
// the replay's speed and stopping at the day's end.
#include "base/marketclock.h"

#include <gtest/gtest.h>

#include <ctime>

#include "base/tests/machineclockscope.h"

namespace {

using Steady = CReplayClock::Steady;
using Ms = std::chrono::milliseconds;

// 26 March 2024, 09:29:59 and 16:00 in New York.
constexpr int64_t kDayStart = 1711459799;
constexpr int64_t kDayEnd = 1711483200;
// Sunday 31 March 2024, 19:00 in New York.
constexpr int64_t kSundayEvening = 1711926000;

TEST(MarketClock, ReplayClockReadings) {
  const Steady::time_point t0 = Steady::now();
  struct Case {
    const char* what;
    CReplayClock clock;
    Steady::time_point tick;
    int64_t expected;
  };
  const Case cases[] = {
      {"standing before the day runs", {kDayStart, 0, kDayEnd, t0}, t0 + Ms(3600000), kDayStart},
      {"at the instant learnt", {kDayStart, 120, kDayEnd, t0}, t0, kDayStart},
      {"an earlier tick reads the time learnt",
       {kDayStart, 120, kDayEnd, t0},
       t0 - Ms(5000),
       kDayStart},
      {"120 times real speed", {kDayStart, 120, kDayEnd, t0}, t0 + Ms(10000), kDayStart + 1200},
      {"a second of market time", {kDayStart, 120, kDayEnd, t0}, t0 + Ms(9), kDayStart + 1},
      {"just short of the end", {kDayStart, 120, kDayEnd, t0}, t0 + Ms(195000), kDayEnd - 1},
      {"stops at the day's end", {kDayStart, 120, kDayEnd, t0}, t0 + Ms(195009), kDayEnd},
      {"and stays there", {kDayStart, 120, kDayEnd, t0}, t0 + Ms(86400000), kDayEnd},
      {"told after its end", {kDayEnd, 0, kDayEnd, t0}, t0 + Ms(60000), kDayEnd},
      {"an end before the time holds the time",
       {kDayEnd, 120, kDayStart, t0},
       t0 + Ms(60000),
       kDayEnd},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.clock.At(c.tick), c.expected);
  }
}

TEST(MarketClock, FollowsTheMachineUnlessAReplayIsSet) {
  {
    CMachineClockScope sunday(kSundayEvening);
    EXPECT_NEAR(MachineNow(), kSundayEvening, 2);
    EXPECT_NEAR(MarketNow(), kSundayEvening, 2);
    EXPECT_FALSE(CurrentReplayClock());

    struct Case {
      const char* what;
      CReplayClock clock;
      int64_t low, high;
    };
    const Steady::time_point now = Steady::now();
    const Case cases[] = {
        {"waiting for the day", {kDayStart, 0, kDayEnd, now - Ms(10000)}, kDayStart, kDayStart},
        {"running at 120",
         {kDayStart, 120, kDayEnd, now - Ms(10000)},
         kDayStart + 1200,
         kDayStart + 1200 + 120 * 5},
        {"stopped at the day's end", {kDayStart, 120, kDayEnd, now - Ms(200000)}, kDayEnd, kDayEnd},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      SetReplayClock(c.clock);
      const int64_t market = MarketNow();
      EXPECT_GE(market, c.low);
      EXPECT_LE(market, c.high);
      // The machine's own clock is not moved by a replay: the caption and the logs keep it.
      EXPECT_NEAR(MachineNow(), kSundayEvening, 2);
    }
    ClearReplayClock();
    EXPECT_NEAR(MarketNow(), kSundayEvening, 2);
  }
  // Out of the scope the real clock is back, with no replay left behind.
  EXPECT_FALSE(CurrentReplayClock());
  EXPECT_NEAR(MarketNow(), int64_t(std::time(nullptr)), 2);
}

}  // namespace
