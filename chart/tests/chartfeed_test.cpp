// A feed chart against the market-data stand-in on 127.0.0.1: the chart window asks the data
// host for its symbol and shows the bars the feed answers, the same bars a bar set asking the
// feed directly gets; and live trades, replayed by mdcd from a day of the sample's minute bars,
// rewrite only the chart's newest bar.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <ctime>
#include <map>
#include <vector>

#include "base/localtime.h"
#include "base/strprintf.h"
#include "base/tests/tempdir.h"
#include "chart/childframe.h"
#include "chart/kit/graph.h"
#include "chart/veltrixdoc.h"
#include "data/barset.h"
#include "feed/feedconfig.h"
#include "feed/inetif.h"
#include "feed/tests/feedtestsupport.h"

namespace {

constexpr const char* kUser = "chartuser";
constexpr const char* kPassword = "chart password";

// The servers and the feed, and what a chart window needs besides.
class ChartFeed : public ::testing::Test {
 protected:
  void TearDown() override { SetDataHost(nullptr); }

  // Starts mdcd (with `mdcdArguments`) and mdcdm, and the feed logged on to them.
  bool StartFeed(const std::vector<std::string>& mdcdArguments) {
    if (!m_servers.Start(mdcdArguments)) return false;
    m_feed = std::make_unique<CInetIf>(m_servers.FeedConfig(), &m_view);
    SetDataHost(m_feed.get());
    return true;
  }

  // A new chart of `request` with RSI in pane 1.
  std::unique_ptr<CChildFrame> OpenWithRsi(const CChartRequest& request) {
    CChartRecord record = NewChartRecord(m_table, m_blocks, request);
    record.m_indicatorSettings[11].m_inserted = 1;
    record.m_lastVisiblePane = 1;
    return std::make_unique<CChildFrame>(m_context, record, false);
  }

  CTempDir m_dir;
  CLoopbackServers m_servers{m_dir.Path(), kUser, kPassword};
  CRecordingView m_view;
  std::unique_ptr<CInetIf> m_feed;
  CChartFormat m_format;
  CIndicatorSettingsTable m_table;
  CFormatBlocks m_blocks;
  CChartContext m_context = [this] {
    InitIndicatorDefaults(m_table, m_blocks);
    CChartContext context;
    context.format = &m_format;
    context.indicatorDefaults = &m_table;
    context.defaultBlocks = &m_blocks;
    return context;
  }();
};

TEST_F(ChartFeed, FeedChartShowsTheBarsOfTheFeed) {
  ASSERT_TRUE(StartFeed({"--data", m_dir.Path()}));
  const int64_t now = std::time(nullptr);
  CChartRequest request = InitialSymbolWindowFormat(now).request;
  request.m_symbol = "ZZFEED";
  request.m_interval = static_cast<int32_t>(ChartInterval::Daily);
  request.m_dateMode = static_cast<int32_t>(ChartDateMode::FirstDate);
  request.m_firstDate = static_cast<int32_t>(now - 120 * 86400LL);
  request.m_lastDate = AtLocalTime(now, 23, 59, 59);
  auto frame = OpenWithRsi(request);
  CChildFrame& chart = *frame;
  ASSERT_TRUE(WaitFor([&] { return chart.BarSet()->m_load_complete; }, 15000));

  // The same range asked of the feed by a bar set of its own.
  CBarSetRequest direct;
  direct.symbol = "ZZFEED";
  direct.interval = BarInterval::Daily;
  direct.start = request.m_firstDate;
  direct.end = request.m_lastDate;
  auto set = m_feed->GetData(direct, CChartDataOptions());
  ASSERT_TRUE(WaitFor([&] { return set->m_load_complete; }, 15000));

  ASSERT_GT(set->GetCount(), 60);
  const CKitSeries* close = chart.Doc()->Graph(0).FindSeries(kCloseSeries);
  const CKitSeries* open = chart.Doc()->Graph(0).FindSeries(kOpenSeries);
  ASSERT_NE(close, nullptr);
  ASSERT_EQ(static_cast<int>(close->Size()), set->GetCount());
  for (int i = 0; i < set->GetCount(); ++i) {
    ASSERT_FLOAT_EQ(close->Value(i), set->GetBar(i).close) << i;
    ASSERT_FLOAT_EQ(open->Value(i), set->GetBar(i).open) << i;
  }
  EXPECT_EQ(chart.View(1)->ItemCount(), set->GetCount());
  EXPECT_EQ(chart.windowTitle().toStdString(), "ZZFEED Daily");
}

// The items of every series of a pane's graph, by series number.
using CPaneItems = std::map<int, std::vector<std::pair<float, uint8_t>>>;

CPaneItems ItemsOf(const CKitGraph& graph) {
  CPaneItems items;
  for (int number : graph.SeriesNumbers()) {
    const CKitSeries& series = *graph.FindSeries(number);
    auto& copy = items[number];
    for (size_t i = 0; i < series.Size(); ++i) {
      copy.emplace_back(series.Value(i), series.IsNull(i) ? 1 : 0);
    }
  }
  return items;
}

// A live 5-minute chart of the sample's ACME while mdcd replays 26 March 2024 at 120 times real
// speed: the history is the file's bars up to the replayed moment, and each trade that arrives
// afterwards leaves every item before the newest bar as it was, in the price pane and in the
// RSI pane, whether it changes the newest bar or opens the next one. The replay fixes the
// market's clock, so the test sees the same trades whatever the time of day it runs.
TEST_F(ChartFeed, LiveTradesRewriteOnlyTheNewestBar) {
  ASSERT_TRUE(
      StartFeed({"--data", CHARTFEED_SAMPLES_MDC, "--replay", "20240326", "--speed", "120"}));
  const int64_t now = std::time(nullptr);
  CChartRequest request = InitialSymbolWindowFormat(now).request;
  request.m_symbol = "ACME";
  request.m_interval = static_cast<int32_t>(ChartInterval::Minutes);
  request.m_minutes = 5;
  request.m_dateMode = static_cast<int32_t>(ChartDateMode::FirstDate);
  request.m_firstDate = static_cast<int32_t>(*MakeLocalTime(2024, 3, 25, 0, 0, 0));
  // Up to today, so the chart takes live trades.
  request.m_lastDate = AtLocalTime(now, 23, 59, 59);
  auto frame = OpenWithRsi(request);
  CChildFrame& chart = *frame;
  chart.resize(800, 600);
  chart.show();
  ASSERT_TRUE(WaitFor([&] { return chart.BarSet()->m_load_complete; }, 15000));
  // The history stops at the replayed moment: the 78 bars of 25 March, 09:30 to 15:55; any bar
  // after them is a live one of the replayed day.
  const int dayBefore = 78;
  const int64_t replayedDay = *MakeLocalTime(2024, 3, 26, 0, 0, 0);
  {
    const CBarSet& set = *chart.BarSet();
    ASSERT_GE(set.GetCount(), dayBefore);
    EXPECT_EQ(set.GetBar(0).time, *MakeLocalTime(2024, 3, 25, 9, 30, 0));
    EXPECT_EQ(set.GetBar(dayBefore - 1).time, *MakeLocalTime(2024, 3, 25, 15, 55, 0));
    for (int i = dayBefore; i < set.GetCount(); ++i) {
      EXPECT_TRUE(set.GetBar(i).realTime && set.GetBar(i).time >= replayedDay) << i;
    }
  }

  // Two bars of the replayed day: the history asked again after the first live bar is in.
  ASSERT_TRUE(WaitFor([&] { return chart.BarSet()->GetCount() >= dayBefore + 2; }, 15000));
  bool sawInsideBar = false;
  bool sawNewBar = false;
  for (int round = 0; round < 200 && !(sawInsideBar && sawNewBar); ++round) {
    CBarSet& set = *chart.BarSet();
    const int before = set.GetCount();
    const CBar newest = set.GetBar(before - 1);
    const CPaneItems prices = ItemsOf(chart.Doc()->Graph(0));
    const CPaneItems rsi = ItemsOf(chart.Doc()->Graph(1));
    ASSERT_TRUE(WaitFor(
        [&] { return set.GetCount() != before || set.GetBar(before - 1).volume != newest.volume; },
        10000))
        << "no trade arrived";
    const int after = set.GetCount();
    (after == before ? sawInsideBar : sawNewBar) = true;
    SCOPED_TRACE(StrPrintf("bars %d -> %d", before, after));
    for (const auto& [pane, items] : {std::pair{0, &prices}, std::pair{1, &rsi}}) {
      const CPaneItems now = ItemsOf(chart.Doc()->Graph(pane));
      for (const auto& [number, old] : *items) {
        const auto& current = now.at(number);
        ASSERT_EQ(static_cast<int>(current.size()), after)
            << "pane " << pane << " series " << number;
        for (int i = 0; i + 1 < before; ++i) {
          ASSERT_EQ(current[i], old[i]) << "pane " << pane << " series " << number << " bar " << i;
        }
      }
      EXPECT_GE(chart.View(pane)->LastRewriteFrom(), before - 1) << "pane " << pane;
    }
    const CKitSeries& close = *chart.Doc()->Graph(0).FindSeries(kCloseSeries);
    for (int i = before - 1; i < after; ++i) EXPECT_FLOAT_EQ(close.Value(i), set.GetBar(i).close);
  }
  EXPECT_TRUE(sawInsideBar);
  EXPECT_TRUE(sawNewBar);
}

}  // namespace

int main(int argc, char** argv) {
  SetLocalTimeZone("America/New_York");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
