/*
 * Tests the bar line parser: splitting one line into date, time, open, high, low, close and volume
 * by a given separator, finding the separator and the start of the data from the first digits, and
 * turning date and time numbers into local times. Time checks run under a fixed New York zone.
 */
#include "data/barlineparser.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "base/localtime.h"
#include "data/tests/testsupport.h"

namespace {

TEST(BarLineParser, FieldsBySeparator) {
  struct Case {
    const char* line;
    char separator;
    int count;
    long date, time;
    float open, high, low, close;
    long volume;
  };
  // The count is the number of fields read before the first one that fails, and the fields after
  // it keep 0. With "20020315 ,0930" the separator must come right after the date, so only the
  // date is read; a time too large for a long is held at LONG_MAX.
  const Case cases[] = {
      {"20020315 0930    1.250    2.000    1.000    1.500      100\r\n", ' ', 7, 20020315, 930,
       1.25f, 2, 1, 1.5f, 100},
      {"20020315\t0930\t1\t2\t0.5\t1.5\t7\n", '\t', 7, 20020315, 930, 1, 2, 0.5f, 1.5f, 7},
      {"20020315,0930,1,2,0.5,1.5,7\n", ',', 7, 20020315, 930, 1, 2, 0.5f, 1.5f, 7},
      {"20020315, 0930, +1, 2e1, -0.5, 1.5, 7", ',', 7, 20020315, 930, 1, 20, -0.5f, 1.5f, 7},
      {"20020315 ,0930,1,2,3,4,5", ',', 1, 20020315, 0, 0, 0, 0, 0, 0},  // literal must follow
      {"20020315;0930;1;2;3;4;5", ';', 7, 20020315, 930, 1, 2, 3, 4, 5},
      {"20020315%0930%1%2%3%4%5", '%', 7, 20020315, 930, 1, 2, 3, 4, 5},
      {"20020315 0930 1 2", ' ', 4, 20020315, 930, 1, 2, 0, 0, 0},  // missing fields stay 0
      {"20020315 0930 1 x 3 4 5", ' ', 3, 20020315, 930, 1, 0, 0, 0, 0},
      {"abc", ' ', 0, 0, 0, 0, 0, 0, 0, 0},
      {"", ' ', 0, 0, 0, 0, 0, 0, 0, 0},
      {"1 99999999999999999999999 1 1 1 1 1", ' ', 7, 1, LONG_MAX, 1, 1, 1, 1, 1},
  };
  for (const Case& c : cases) {
    CBarLineFields f;
    EXPECT_EQ(ParseBarLine(c.line, c.separator, &f), c.count) << c.line;
    EXPECT_EQ(f.date, c.date) << c.line;
    EXPECT_EQ(f.time, c.time) << c.line;
    EXPECT_EQ(f.open, c.open) << c.line;
    EXPECT_EQ(f.high, c.high) << c.line;
    EXPECT_EQ(f.low, c.low) << c.line;
    EXPECT_EQ(f.close, c.close) << c.line;
    EXPECT_EQ(f.volume, c.volume) << c.line;
  }
}

TEST(BarLineParser, ExtremeFloats) {
  CBarLineFields f;
  // A float too large reads as an infinity of its sign and one too small as 0, and "nan" reads as
  // NaN; all seven fields still count.
  EXPECT_EQ(ParseBarLine("1 1 1e60 -1e60 1e-60 nan 1", ' ', &f), 7);
  EXPECT_TRUE(std::isinf(f.open) && f.open > 0);
  EXPECT_TRUE(std::isinf(f.high) && f.high < 0);
  EXPECT_EQ(f.low, 0);
  EXPECT_TRUE(std::isnan(f.close));
}

TEST(BarLineParser, SeparatorIsTheByteAfterTheFirstDigits) {
  struct Case {
    const char* data;
    bool found;
    char separator;
    size_t start;
  };
  // start is where the first digits begin, 16 after "Date Time Open" and its CR LF; with no digits
  // it is the length of the data (17). Digits with no byte after them give no separator, as for
  // "x20020315".
  const Case cases[] = {
      {"Date Time Open\r\n20020315 0930", true, ' ', 16},
      {"Date,Time\n20020315,0930", true, ',', 10},
      {"20020315\t0930", true, '\t', 0},
      {"no digits at all\n", false, ' ', 17},
      {"x20020315", false, ' ', 1},
  };
  for (const Case& c : cases) {
    const CSeparator s = DetectSeparator(c.data);
    EXPECT_EQ(s.found, c.found) << c.data;
    EXPECT_EQ(s.start, c.start) << c.data;
    if (c.found) {
      EXPECT_EQ(s.separator, c.separator) << c.data;
    }
  }
}

TEST(BarLineParser, DateAndTimeRules) {
  CZoneScope zone("America/New_York");
  struct Case {
    long date, time;
    bool valid;
    int y, m, d, hour, minute, second;
  };
  // Dates come as YYYYMMDD, 1YYMMDD (2000s) or YYMMDD (1900s), and times as HHMM or HHMMSS. A
  // month, day, hour, minute or second out of range, a negative field and a date past 32-bit times
  // all fail.
  const Case cases[] = {
      {20020315, 930, true, 2002, 3, 15, 9, 30, 0},
      {20020315, 93000, true, 2002, 3, 15, 9, 30, 0},
      {20020315, 93015, true, 2002, 3, 15, 9, 30, 15},
      {20020315, 183000, true, 2002, 3, 15, 0, 0, 0},  // above 18:00 with minutes: midnight
      {20020315, 180000, true, 2002, 3, 15, 18, 0, 0},
      {20020315, 0, true, 2002, 3, 15, 0, 0, 0},
      {1020315, 930, true, 2002, 3, 15, 9, 30, 0},   // 1YYMMDD
      {990315, 930, true, 1999, 3, 15, 9, 30, 0},    // YYMMDD
      {20240310, 230, true, 2024, 3, 10, 3, 30, 0},  // inside the skipped hour: mktime's pick
      {20021315, 930, false, 0, 0, 0, 0, 0, 0},
      {20020015, 930, false, 0, 0, 0, 0, 0, 0},
      {20020300, 930, false, 0, 0, 0, 0, 0, 0},
      {20020332, 930, false, 0, 0, 0, 0, 0, 0},
      {20020315, 240000, false, 0, 0, 0, 0, 0, 0},
      {20020315, 960, false, 0, 0, 0, 0, 0, 0},
      {20020315, 95960, false, 0, 0, 0, 0, 0, 0},
      {20020315, -5, false, 0, 0, 0, 0, 0, 0},
      {-20020315, 930, false, 0, 0, 0, 0, 0, 0},
      {999990315, 930, false, 0, 0, 0, 0, 0, 0},  // beyond 32-bit times
      {LONG_MAX, LONG_MIN, false, 0, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const std::optional<int32_t> t = BarLineTime(c.date, c.time);
    ASSERT_EQ(t.has_value(), c.valid) << c.date << " " << c.time;
    // 02:30 on 10 March 2024 does not exist in New York, so that case checks only that a time is
    // given.
    if (!c.valid || c.date == 20240310) continue;
    EXPECT_EQ(*t, Local(c.y, c.m, c.d, c.hour, c.minute, c.second)) << c.date << " " << c.time;
  }
}

}  // namespace
