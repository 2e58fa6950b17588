#include "mdc/market.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <numeric>

#include "base/localtime.h"
#include "base/tests/tempdir.h"
#include "data/tests/testsupport.h"

using namespace mdc;  // NOLINT: the stand-in under test

namespace {

class MarketTest : public ::testing::Test {
 protected:
  CZoneScope m_zone{"America/New_York"};
};

struct Aggregate {
  double open = 0, high = -1e9, low = 1e9, close = 0;
  int64_t volume = 0;
  size_t count = 0;
};

template <typename Bars>
Aggregate Fold(const Bars& bars) {
  Aggregate a;
  for (const auto& b : bars) {
    if (a.count++ == 0) a.open = b.open;
    a.high = std::max(a.high, double(b.high));
    a.low = std::min(a.low, double(b.low));
    a.close = b.close;
    a.volume += b.volume;
  }
  return a;
}

void ExpectDailyMatches(const CHistRecord& day, const Aggregate& a) {
  EXPECT_FLOAT_EQ(day.open, float(a.open));
  EXPECT_FLOAT_EQ(day.high, float(a.high));
  EXPECT_FLOAT_EQ(day.low, float(a.low));
  EXPECT_FLOAT_EQ(day.close, float(a.close));
  EXPECT_EQ(day.volume, a.volume);
}

}  // namespace

// Ticks, minute bars of any size and the daily bar of a model day tell the same day.
TEST_F(MarketTest, ModelDayAgreesAcrossTicksMinuteBarsAndDailyBar) {
  CMarketData market("");
  const int32_t now = Local(2024, 6, 1);
  const int32_t dayStart = Local(2024, 3, 6);  // a Wednesday
  const int32_t dayEnd = Local(2024, 3, 6, 23, 59, 59);
  const std::vector<CHistRecord> daily = market.DailyBars("ibm", dayStart, dayEnd, now);
  ASSERT_EQ(daily.size(), 1u);
  EXPECT_EQ(daily[0].time, dayStart);

  const std::vector<CTickRecord> ticks = market.Ticks("IBM", dayStart, dayEnd, now);
  std::vector<CTickRecord> trades;
  std::copy_if(ticks.begin(), ticks.end(), std::back_inserter(trades),
               [](const CTickRecord& t) { return t.flags & kTickFlagTrade; });
  ASSERT_GT(trades.size(), 500u);
  EXPECT_LT(trades.size(), ticks.size());  // bid/ask records in between
  struct PriceBar {
    double open, high, low, close;
    int32_t volume;
  };
  std::vector<PriceBar> asBars;
  for (const CTickRecord& t : trades)
    asBars.push_back({t.price, t.price, t.price, t.price, t.volume});
  ExpectDailyMatches(daily[0], Fold(asBars));
  EXPECT_GE(trades.front().time, Local(2024, 3, 6, 9, 30));
  EXPECT_LT(trades.back().time, Local(2024, 3, 6, 16, 0));

  for (int minutes : {1, 5, 7, 30, 60, 390}) {
    SCOPED_TRACE(minutes);
    const std::vector<CBarRecord> bars = market.MinuteBars("IBM", dayStart, dayEnd, minutes, now);
    ASSERT_FALSE(bars.empty());
    ExpectDailyMatches(daily[0], Fold(bars));
    for (size_t i = 0; i < bars.size(); ++i) {
      const LocalFields f = LocalTimeFields(bars[i].time);
      EXPECT_EQ((f.hour * 60 + f.minute) % minutes, 0) << "slots count from midnight";
      if (i > 0) {
        EXPECT_GT(bars[i].time, bars[i - 1].time);
      }
    }
  }
}

TEST_F(MarketTest, ModelIsDeterministicPerSymbolAndDay) {
  CMarketData a(""), b("");
  const int32_t now = Local(2024, 6, 1);
  const auto x = a.DailyBars("AAPL", Local(2024, 1, 1), Local(2024, 2, 1), now);
  const auto y = b.DailyBars("aapl", Local(2024, 1, 1), Local(2024, 2, 1), now);
  const auto z = b.DailyBars("MSFT", Local(2024, 1, 1), Local(2024, 2, 1), now);
  ASSERT_EQ(x.size(), y.size());
  ASSERT_FALSE(x.empty());
  for (size_t i = 0; i < x.size(); ++i) {
    EXPECT_EQ(x[i].time, y[i].time);
    EXPECT_EQ(x[i].close, y[i].close);
    EXPECT_EQ(x[i].volume, y[i].volume);
  }
  // Asked again (now from the cache of finished days) the answer is the same.
  const auto again = a.DailyBars("AAPL", Local(2024, 1, 1), Local(2024, 2, 1), now);
  ASSERT_EQ(again.size(), x.size());
  for (size_t i = 0; i < x.size(); ++i) {
    EXPECT_EQ(again[i].time, x[i].time);
    EXPECT_EQ(again[i].high, x[i].high);
    EXPECT_EQ(again[i].volume, x[i].volume);
  }
  ASSERT_EQ(z.size(), x.size());
  EXPECT_NE(z[0].close, x[0].close);
  // Weekdays only, and each day opens near the previous close.
  for (size_t i = 0; i < x.size(); ++i) {
    const int wd = LocalTimeFields(x[i].time).weekday;
    EXPECT_TRUE(wd >= 1 && wd <= 5);
    if (i > 0) {
      EXPECT_NEAR(x[i].open / x[i - 1].close, 1.0, 0.1);
    }
  }
}

TEST_F(MarketTest, NothingAfterNowAndTodayGrows) {
  CMarketData market("");
  const int32_t day = Local(2024, 3, 6);
  const int32_t noon = Local(2024, 3, 6, 12, 0);
  const auto morning = market.DailyBars("IBM", day, Local(2024, 3, 7), noon);
  const auto evening = market.DailyBars("IBM", day, Local(2024, 3, 7), Local(2024, 3, 6, 17, 0));
  ASSERT_EQ(morning.size(), 1u);  // Thursday is still to come
  ASSERT_EQ(evening.size(), 1u);
  EXPECT_LT(morning[0].volume, evening[0].volume);
  EXPECT_EQ(morning[0].open, evening[0].open);
  const auto ticks = market.Ticks("IBM", day, Local(2024, 3, 7), noon);
  ASSERT_FALSE(ticks.empty());
  EXPECT_LE(ticks.back().time, noon);
  const auto bars = market.MinuteBars("IBM", day, Local(2024, 3, 7), 5, noon);
  ASSERT_FALSE(bars.empty());
  EXPECT_LE(bars.back().time, noon);
  EXPECT_TRUE(market.DailyBars("IBM", Local(2024, 3, 9), Local(2024, 3, 10, 23), noon).empty());
}

// Days on file: the trades pass through the file's bars, so every answer agrees with them.
TEST_F(MarketTest, FileDaysAgreeWithTheirBars) {
  CTempDir dir;
  dir.Write("ACME.txt",
            "Date     Time     Open      High      Low       Close      Volume\n"
            "20240304 0000    10.000    11.000     9.500    10.500     10000\n"
            "20240305 0000    10.500    12.000    10.250    11.750     20000\n");
  dir.Write("ACME.5min.txt",
            "20240305 0930    10.500    10.800    10.400    10.700      1000\n"
            "20240305 0935    10.700    11.000    10.600    10.650      1500\n"
            "20240305 0940    10.650    10.700    10.250    10.300       700\n");
  CMarketData market(dir.Path());
  const int32_t now = Local(2024, 6, 1);
  const auto daily = market.DailyBars("ACME", Local(2024, 3, 4), Local(2024, 3, 5, 23), now);
  ASSERT_EQ(daily.size(), 2u);
  // Monday from the daily file.
  EXPECT_FLOAT_EQ(daily[0].open, 10.0f);
  EXPECT_FLOAT_EQ(daily[0].high, 11.0f);
  EXPECT_FLOAT_EQ(daily[0].low, 9.5f);
  EXPECT_FLOAT_EQ(daily[0].close, 10.5f);
  EXPECT_EQ(daily[0].volume, 10000);
  // Tuesday from the finer minute file.
  const auto five = market.MinuteBars("ACME", Local(2024, 3, 5), Local(2024, 3, 5, 23), 5, now);
  ASSERT_EQ(five.size(), 3u);
  EXPECT_EQ(five[1].time, Local(2024, 3, 5, 9, 35));
  EXPECT_DOUBLE_EQ(five[1].open, double(10.7f));
  EXPECT_DOUBLE_EQ(five[1].high, double(11.0f));
  EXPECT_DOUBLE_EQ(five[1].low, double(10.6f));
  EXPECT_DOUBLE_EQ(five[1].close, double(10.65f));
  EXPECT_EQ(five[1].volume, 1500);
  ExpectDailyMatches(daily[1], Fold(five));
  const auto fifteen = market.MinuteBars("ACME", Local(2024, 3, 5), Local(2024, 3, 5, 23), 15, now);
  ASSERT_EQ(fifteen.size(), 1u);
  ExpectDailyMatches(daily[1], Fold(fifteen));
  // Monday's minute bars come from trades through the daily bar.
  const auto monday = market.MinuteBars("ACME", Local(2024, 3, 4), Local(2024, 3, 4, 23), 30, now);
  ExpectDailyMatches(daily[0], Fold(monday));
  // A day on neither file comes from the model.
  EXPECT_EQ(market.DailyBars("ACME", Local(2024, 3, 6), Local(2024, 3, 6, 23), now).size(), 1u);
}

TEST_F(MarketTest, OnlyPlainSymbolsNameFiles) {
  struct Case {
    const char* symbol;
    bool safe;
  };
  for (const Case& c : {Case{"IBM", true}, Case{"BRK.B", true}, Case{"ES-H4", true},
                        Case{"../etc/passwd", false}, Case{"A/B", false}, Case{".hidden", false},
                        Case{"A..B", false}, Case{"", false}, Case{"A B", false}}) {
    EXPECT_EQ(CMarketData::FileSafe(c.symbol), c.safe) << c.symbol;
  }
  // An unsafe symbol still gets model data and reads no file.
  CMarketData market("/");
  EXPECT_FALSE(
      market.DailyBars("../etc/passwd", Local(2024, 3, 4), Local(2024, 3, 8), INT32_MAX).empty());
}

// The data folder shipped with the program loads, and its days agree with themselves.
TEST_F(MarketTest, ShippedSamplesLoad) {
  CMarketData market(MDC_SAMPLES);
  const int32_t now = Local(2025, 1, 1);
  const auto zeph = market.DailyBars("zeph", Local(2023, 10, 2), Local(2023, 12, 29, 23), now);
  EXPECT_EQ(zeph.size(), 65u);
  const auto acme = market.DailyBars("ACME", Local(2024, 1, 2), Local(2024, 3, 28, 23), now);
  ASSERT_EQ(acme.size(), 63u);
  EXPECT_EQ(acme.front().volume, 407000);  // the file's first line
  const auto minute = market.MinuteBars("ACME", Local(2024, 3, 26), Local(2024, 3, 26, 23), 5, now);
  ASSERT_EQ(minute.size(), 78u);
  ExpectDailyMatches(acme[acme.size() - 3], Fold(minute));
}

// Inside a bar file's range only the file's bars are served (a missing day is a holiday);
// around it the model meets the file's ends with the file's usual volume instead of jumping to
// a price of its own.
TEST_F(MarketTest, FileRangeHoldsOnlyFileBarsAndTheModelMeetsItsEnds) {
  CTempDir dir;
  dir.Write("HOLI.txt",
            "Date     Time     Open      High      Low       Close      Volume\n"
            "20240701 0000    52.000    52.800    51.700    52.500     40000\n"
            "20240702 0000    52.500    53.000    52.100    52.200     42000\n"
            "20240703 0000    52.200    52.400    51.800    52.000     38000\n"
            "20240705 0000    52.000    52.600    51.900    52.400     41000\n"
            "20240708 0000    52.400    52.900    52.300    52.700     39000\n");
  CMarketData market(dir.Path());
  const int32_t now = Local(2024, 9, 1);
  const auto bars = market.DailyBars("HOLI", Local(2024, 6, 17), Local(2024, 7, 19, 23), now);
  std::vector<CHistRecord> before, inside, after;
  for (const CHistRecord& b : bars) {
    (b.time < Local(2024, 7, 1)   ? before
     : b.time > Local(2024, 7, 8) ? after
                                  : inside)
        .push_back(b);
  }
  struct FileBar {
    int32_t time;
    float open, high, low, close;
    int32_t volume;
  };
  const FileBar file[] = {
      {Local(2024, 7, 1), 52.0f, 52.8f, 51.7f, 52.5f, 40000},
      {Local(2024, 7, 2), 52.5f, 53.0f, 52.1f, 52.2f, 42000},
      {Local(2024, 7, 3), 52.2f, 52.4f, 51.8f, 52.0f, 38000},
      {Local(2024, 7, 5), 52.0f, 52.6f, 51.9f, 52.4f, 41000},
      {Local(2024, 7, 8), 52.4f, 52.9f, 52.3f, 52.7f, 39000},
  };
  ASSERT_EQ(inside.size(), std::size(file));  // no bar on the holiday of July 4
  for (size_t i = 0; i < inside.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(inside[i].time, file[i].time);
    EXPECT_FLOAT_EQ(inside[i].open, file[i].open);
    EXPECT_FLOAT_EQ(inside[i].high, file[i].high);
    EXPECT_FLOAT_EQ(inside[i].low, file[i].low);
    EXPECT_FLOAT_EQ(inside[i].close, file[i].close);
    EXPECT_EQ(inside[i].volume, file[i].volume);
  }
  ASSERT_EQ(after.size(), 9u);
  ASSERT_EQ(before.size(), 10u);
  // The model's first day opens near the last close and its last day before the file closes
  // near the first open: a day's usual move, not a jump to another price level.
  EXPECT_NEAR(after.front().open, 52.7, 52.7 * 0.04);
  EXPECT_NEAR(before.back().close, 52.0, 52.0 * 0.04);
  for (const CHistRecord& b : after) {
    EXPECT_NEAR(b.close, 52.7, 52.7 * 0.2);
    EXPECT_GE(b.volume, 40000 * 3 / 4 - 1);
    EXPECT_LE(b.volume, 40000 * 5 / 4 + 1);
  }
}

// A bar file is read as plain bars: no bar set is registered and no message is shown (the
// server has no one to show it to); lines out of order are put in order, a later line for the
// same day replaces an earlier one, and the bars before a bad line are kept.
TEST_F(MarketTest, FilesAreReadAsPlainBarsWithoutSetsOrMessages) {
  CTempDir dir;
  dir.Write("ODD.txt",
            "Date     Time     Open      High      Low       Close      Volume\n"
            "20240305 0000    10.500    12.000    10.250    11.750     20000\n"
            "20240304 0000    10.000    11.000     9.500    10.500     10000\n"
            "20240305 0000    10.500    12.500    10.250    12.250     25000\n"
            "20241399 0000    10.000    11.000     9.500    10.500     10000\n"
            "20240306 0000    10.000    11.000     9.500    10.500     10000\n");
  CRecordingPrompts prompts;
  const uint16_t before = MakeSet(BarInterval::Daily)->GetId();
  CMarketData market(dir.Path());
  const auto bars = market.DailyBars("ODD", Local(2024, 3, 4), Local(2024, 3, 5, 23), INT32_MAX);
  const uint16_t after = MakeSet(BarInterval::Daily)->GetId();
  EXPECT_EQ(after, uint16_t(before + 1));
  EXPECT_TRUE(prompts.messages.empty());
  ASSERT_EQ(bars.size(), 2u);
  EXPECT_EQ(bars[0].time, Local(2024, 3, 4));
  EXPECT_FLOAT_EQ(bars[1].close, 12.25f);
  EXPECT_EQ(bars[1].volume, 25000);
  // March 6 lies after the bad line: not on file, so the model's.
  EXPECT_EQ(market.DailyBars("ODD", Local(2024, 3, 6), Local(2024, 3, 6, 23), INT32_MAX).size(),
            1u);
}
