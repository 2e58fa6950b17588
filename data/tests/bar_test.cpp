#include "data/bar.h"

#include <gtest/gtest.h>

#include "data/tests/testsupport.h"

namespace {

TEST(Bar, MakeBarWidensHighAndLowToOpenAndClose) {
  struct Case {
    float open, low, high, close;
    float wantLow, wantHigh;
  };
  const Case cases[] = {
      {10, 9, 11, 10.5f, 9, 11},  // inside: unchanged
      {10, 9, 11, 12, 9, 12},     // close above high
      {8, 9, 11, 10, 8, 11},      // open below low
      {12, 9, 11, 8, 8, 12},      // both outside
  };
  CZoneScope zone("America/New_York");
  for (const Case& c : cases) {
    const CBar bar = MakeBar(c.open, c.low, c.high, c.close, 5, Local(2024, 3, 4, 9, 30));
    EXPECT_EQ(bar.low, c.wantLow);
    EXPECT_EQ(bar.high, c.wantHigh);
    EXPECT_EQ(bar.tickCount, 1);
    EXPECT_FALSE(bar.realTime);
    EXPECT_EQ(bar.day, 4);
    EXPECT_EQ(bar.month, 3);
  }
}

TEST(Bar, UpdateWithTickKeepsCloseForTicksOfTheLastSecond) {
  CZoneScope zone("America/New_York");
  const int32_t t = Local(2024, 3, 4, 9, 31, 10);
  CBar bar = MakeTickBar(10, 10, 10, 10, 100, Local(2024, 3, 4, 9, 30), t, 9.9f, 10.1f);

  UpdateWithTick(bar, t, 50, 12, 0, 0);  // same second: high moves, close does not
  EXPECT_EQ(bar.high, 12);
  EXPECT_EQ(bar.close, 10);
  EXPECT_EQ(bar.volume, 150);

  UpdateWithTick(bar, t + 5, 0, 9, 9.8f, 0);  // later: close moves; a zero volume counts one
  EXPECT_EQ(bar.close, 9);
  EXPECT_EQ(bar.low, 9);
  EXPECT_EQ(bar.volume, 151);
  EXPECT_EQ(bar.bid, 9.8f);
  EXPECT_EQ(bar.ask, 10.1f);  // a zero ask keeps the last one

  UpdateWithTick(bar, t - 3, 1, 11, 0, 0);  // earlier than the first tick: new open
  EXPECT_EQ(bar.open, 11);
  EXPECT_EQ(bar.firstTickTime, t - 3);
  EXPECT_EQ(bar.tickCount, 4);
}

TEST(Bar, WeekAndMonthKeysStayAtLocalMidnight) {
  CZoneScope zone("America/New_York");
  struct Case {
    int y, m, d, hour;  // the bar
    int wy, wm, wd;     // its week key (Saturday)
    int my, mm;         // its month key
  };
  const Case cases[] = {
      {2024, 3, 2, 0, 2024, 3, 2, 2024, 3},   // a Saturday is its own key
      {2024, 3, 3, 12, 2024, 3, 2, 2024, 3},  // Sunday belongs to the Saturday before
      {2024, 3, 8, 16, 2024, 3, 2, 2024, 3},  // Friday
      {2024, 3, 11, 9, 2024, 3, 9, 2024, 3},  // Monday after the spring-forward Sunday
      {2024, 3, 15, 0, 2024, 3, 9, 2024, 3},
      {2024, 11, 4, 9, 2024, 11, 2, 2024, 11},  // Monday after the fall-back Sunday
      {2024, 11, 30, 23, 2024, 11, 30, 2024, 11},
      {2024, 4, 1, 10, 2024, 3, 30, 2024, 4},  // the month changes inside the week
  };
  for (const Case& c : cases) {
    const CBar bar = MakeBar(1, 1, 1, 1, 1, Local(c.y, c.m, c.d, c.hour));
    EXPECT_EQ(WeekKey(bar), Local(c.wy, c.wm, c.wd)) << c.y << "-" << c.m << "-" << c.d;
    EXPECT_EQ(MonthKey(bar), Local(c.my, c.mm, 1)) << c.y << "-" << c.m << "-" << c.d;
  }
}

}  // namespace
