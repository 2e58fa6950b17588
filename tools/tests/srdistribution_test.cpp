// The support/resistance distribution: the walk over hand-made stop sequences (runs, gaps,
// degrees, both orders), the list lines, finding Veltrix2 on a chart, and the levels of a real
// Veltrix2 over the daily sample.
#include "tools/srdistribution.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "data/bartextfile.h"
#include "data/tests/testsupport.h"
#include "indicators/kinds.h"
#include "indicators/primitives.h"

namespace {

constexpr int32_t kStart = 1709562600;  // 4 March 2024 09:30 in New York
constexpr float kNone = -1;             // a bar on which neither stop is drawn

// Stops of 5-minute bars from kStart, oldest first.
std::vector<CSrStop> Stops(const std::vector<float>& values) {
  std::vector<CSrStop> stops;
  for (size_t i = 0; i < values.size(); ++i) {
    // Bar i sits 300 seconds after bar i-1, the same spacing Bar() uses, so the expected levels
    // can name their oldest bar by index.
    const int32_t time = kStart + 300 * static_cast<int32_t>(i);
    // kNone becomes a bar with no stop; its value stays 0 and is never read, since ComputeSrLevels
    // skips bars that are not drawn.
    stops.push_back(values[i] == kNone ? CSrStop{false, 0, time} : CSrStop{true, values[i], time});
  }
  return stops;
}

int32_t Bar(int index) {
  return kStart + 300 * index;
}

// Each case is traced from the newest bar back. In the first, 11,11 gives {1,11,Bar 5}, which is
// then replaced by {2,11,Bar 4}; 12 gives {1,12,Bar 3}; and 10,10,10 ends as {3,10,Bar 0}, so by
// price the list runs 12, 11, 10. In the same-price case with degree 2, the newer run of 10 is
// inserted first and the older one lands after it, because Insert goes after equal keys.
TEST(SrLevels, RunsDegreesAndOrders) {
  const struct {
    const char* what;
    std::vector<float> stops;  // oldest first
    int degree;
    SrOrder order;
    std::vector<CSrLevel> levels;
  } cases[] = {
      {"degree 1: each change starts a line, a run is one line with its length",
       {10, 10, 10, 12, 11, 11},
       1,
       SrOrder::kByPrice,
       {{1, 12, Bar(3)}, {2, 11, Bar(4)}, {3, 10, Bar(0)}}},
      {"by time: the same lines, latest time stamp first",
       {10, 10, 10, 12, 11, 11},
       1,
       SrOrder::kByTime,
       {{2, 11, Bar(4)}, {1, 12, Bar(3)}, {3, 10, Bar(0)}}},
      {"bars without a stop neither extend nor break a run",
       {10, kNone, 10, kNone, kNone, 10, 12},
       1,
       SrOrder::kByPrice,
       {{1, 12, Bar(6)}, {3, 10, Bar(0)}}},
      {"degree 2 drops single bars and keeps whole runs",
       {9, 9, 9, 12, 11, 11, 8},
       2,
       SrOrder::kByPrice,
       {{2, 11, Bar(4)}, {3, 9, Bar(0)}}},
      {"degree 3 needs three bars",
       {9, 9, 9, 12, 11, 11, 8},
       3,
       SrOrder::kByPrice,
       {{3, 9, Bar(0)}}},
      {"the same price twice: the newer run first, in either order",
       {10, 10, 12, 10, 10, 10},
       2,
       SrOrder::kByPrice,
       {{3, 10, Bar(3)}, {2, 10, Bar(0)}}},
      {"a run broken by another value is two runs",
       {10, 11, 10},
       1,
       SrOrder::kByTime,
       {{1, 10, Bar(2)}, {1, 11, Bar(1)}, {1, 10, Bar(0)}}},
      {"no stop at all", {kNone, kNone}, 1, SrOrder::kByPrice, {}},
      {"no bars", {}, 1, SrOrder::kByTime, {}},
  };
  // Equality uses CSrLevel's defaulted operator==, so degree, price and time must all match; the
  // case text labels a failure.
  for (const auto& c : cases) {
    EXPECT_EQ(ComputeSrLevels(Stops(c.stops), c.degree, c.order), c.levels) << c.what;
  }
}

TEST(SrLevels, LinesAsTheListShowsThem) {
  // The zone scope fixes the local zone, so the formatted time stamps do not depend on the machine
  // running the test.
  CZoneScope zone("America/New_York");
  EXPECT_EQ(FormatSrLevel({3, 101.25f, kStart}), "       3\t\t101.2500\t\t03/04/24 09:30");
  // A two-digit degree widens the first field, and this time lies 300 days and 5 hours after
  // kStart.
  EXPECT_EQ(FormatSrLevel({12, 0.5f, kStart + 86400 * 300 + 3600 * 5}),
            "       12\t\t0.5000\t\t12/29/24 14:30");
}

TEST(SrLevels, Veltrix2IsFoundByItsExactName) {
  CIndicatorSettingsTable table;
  // The default table has a record named Veltrix2 but no indicator in it yet, so the lookup
  // reports kNotApplied rather than kNoRecord.
  InitIndicatorDefaults(table, CFormatBlocks{});
  EXPECT_EQ(FindSrIndicator(table).source, SrSource::kNotApplied);

  auto set = MakeSet(BarInterval::Daily);
  // Binds the primitives only when they are not bound already, since || stops at the first true.
  ASSERT_TRUE(PrimitivesBound() || BindPrimitives());
  // The expectations below rely on record 2 being the Veltrix2 record and on the made indicator
  // becoming that record's indicator.
  CIndicator* made = MakeIndicatorFromSettings(table[2], 2, set.get());
  ASSERT_NE(made, nullptr);
  const CSrLookup found = FindSrIndicator(table);
  EXPECT_EQ(found.source, SrSource::kFound);
  EXPECT_EQ(found.indicator, made);

  // The name match is exact, so a lower-case name is no match at all.
  table[2].m_name = "veltrix2";
  EXPECT_EQ(FindSrIndicator(table).source, SrSource::kNoRecord);
}

// The daily sample with Veltrix2 at its factory settings.
class SrSampleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(PrimitivesBound() || BindPrimitives());
    m_load = LoadWholeBarFile(std::string(VELTRIX_SAMPLES) + "/daily.txt");
    ASSERT_EQ(m_load.status, BarFileStatus::Ok);
    std::unique_ptr<CIndicator> made = CreateIndicator("Veltrix2", m_load.set.get(), false);
    for (const CIndicatorParam& param : FactoryParameters("Veltrix2")) made->AddParameter(param);
    m_veltrix2 = made.get();
    m_load.set->AttachIndicator(std::move(made));
  }

  CBarFileLoad m_load;
  CIndicator* m_veltrix2 = nullptr;
};

TEST_F(SrSampleTest, ScansTheLastBarAndTheBarsBackBeforeIt) {
  const CBarSet& set = *m_load.set;
  const int last = set.GetCount() - 1;
  for (const int barsBack : {50, 200}) {
    const std::vector<CSrStop> stops = ReadSrStops(set, *m_veltrix2, barsBack);
    // The last bar plus barsBack bars before it, so the sample must hold more than 200 bars for
    // the larger case to pass.
    ASSERT_EQ(stops.size(), static_cast<size_t>(barsBack + 1));
    int drawn = 0;
    for (size_t k = 0; k < stops.size(); ++k) {
      // Stop k belongs to bar last - barsBack + k: k = 0 is the oldest scanned bar, and k =
      // barsBack is the last bar.
      const int j = last - barsBack + static_cast<int>(k);
      const CIndicatorBar* result = m_veltrix2->GetBar(j);
      EXPECT_EQ(stops[k].time, set.GetBar(j).time);
      // The lower stop wins when both are drawn.
      const bool lower = result->m_draw[0] != 0;
      const bool upper = result->m_draw[1] != 0;
      EXPECT_EQ(stops[k].drawn, lower || upper) << j;
      if (lower || upper) {
        EXPECT_EQ(stops[k].value, result->m_value[lower ? 0 : 1]) << j;
      }
      drawn += lower || upper;
    }
    // Without a drawn bar, the total check below would pass trivially at 0.
    ASSERT_GT(drawn, 0);
    // With degree 1 every drawn bar belongs to exactly one line.
    const std::vector<CSrLevel> levels =
        ComputeSrDistribution(set, *m_veltrix2, {barsBack, 1, SrOrder::kByPrice});
    int total = 0;
    for (const CSrLevel& level : levels) total += level.degree;
    EXPECT_EQ(total, drawn) << barsBack;
  }
}

TEST_F(SrSampleTest, BothOrdersListTheSameLevels) {
  // Degree 5 is the slider's top; higher degrees drop more runs, and both orders must drop the
  // same ones.
  for (const int degree : {1, 2, 3, 5}) {
    std::vector<CSrLevel> byPrice =
        ComputeSrDistribution(*m_load.set, *m_veltrix2, {120, degree, SrOrder::kByPrice});
    std::vector<CSrLevel> byTime =
        ComputeSrDistribution(*m_load.set, *m_veltrix2, {120, degree, SrOrder::kByTime});
    // is_sorted with a > comparator accepts equal neighbours, so it checks only for a
    // non-increasing key and leaves the order of ties open.
    EXPECT_TRUE(
        std::is_sorted(byPrice.begin(), byPrice.end(),
                       [](const CSrLevel& a, const CSrLevel& b) { return a.price > b.price; }));
    EXPECT_TRUE(
        std::is_sorted(byTime.begin(), byTime.end(),
                       [](const CSrLevel& a, const CSrLevel& b) { return a.time > b.time; }));
    for (const CSrLevel& level : byTime) EXPECT_GE(level.degree, degree);
    const auto byTimeThenPrice = [](const CSrLevel& a, const CSrLevel& b) {
      return a.time != b.time ? a.time > b.time : a.price > b.price;
    };
    // Re-sorting the price list into time order, with price breaking ties, lets one comparison
    // show that both orders list exactly the same levels.
    std::sort(byPrice.begin(), byPrice.end(), byTimeThenPrice);
    EXPECT_EQ(byPrice, byTime) << degree;
  }
}

}  // namespace
