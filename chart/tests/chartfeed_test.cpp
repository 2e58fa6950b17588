// A feed chart against the market-data stand-in on 127.0.0.1: the chart window asks the data
// host for its symbol and shows the bars the feed answers, the same bars a bar set asking the
// feed directly gets.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <ctime>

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

TEST(ChartFeed, FeedChartShowsTheBarsOfTheFeed) {
  CTempDir dir;
  ASSERT_TRUE(WriteAccounts(dir.File("accounts"), kUser, kPassword));
  const int serverPort = FreePort();
  const int dmPort = FreePort();
  CServerProcess mdcd(ProgramFolder() + "/mdcd",
                      {"--data", dir.Path(), "--listen", StrPrintf("127.0.0.1:%d", serverPort),
                       "--accounts", dir.File("accounts")});
  CServerProcess mdcdm(ProgramFolder() + "/mdcdm",
                       {"--server", StrPrintf("127.0.0.1:%d", serverPort), "--listen",
                        StrPrintf("127.0.0.1:%d", dmPort)});
  ASSERT_TRUE(mdcd.Start(serverPort));
  ASSERT_TRUE(mdcdm.Start(dmPort));
  CFeedConfig config;
  config.account.mdcUser = kUser;
  config.account.mdcPassword = kPassword;
  config.serverHost = StrPrintf("127.0.0.1:%d", serverPort);
  config.dmHost = StrPrintf("localhost:%d", dmPort);
  config.logFolder = dir.Path();
  config.startDataManager = false;
  CRecordingView view;
  CInetIf feed(config, &view);
  SetDataHost(&feed);

  CChartFormat format;
  CIndicatorSettingsTable table;
  CFormatBlocks blocks;
  InitIndicatorDefaults(table, blocks);
  CChartContext context;
  context.format = &format;
  context.indicatorDefaults = &table;
  context.defaultBlocks = &blocks;
  const int64_t now = std::time(nullptr);
  CChartRequest request = InitialSymbolWindowFormat(now).request;
  request.m_symbol = "ZZFEED";
  request.m_interval = static_cast<int32_t>(ChartInterval::Daily);
  request.m_dateMode = static_cast<int32_t>(ChartDateMode::FirstDate);
  request.m_firstDate = static_cast<int32_t>(now - 120 * 86400LL);
  request.m_lastDate = AtLocalTime(now, 23, 59, 59);
  CChartRecord record = NewChartRecord(table, blocks, request);
  record.m_indicatorSettings[11].m_inserted = 1;  // RSI, pane 1
  record.m_lastVisiblePane = 1;
  CChildFrame chart(context, record, false);
  ASSERT_TRUE(WaitFor([&] { return chart.BarSet()->m_load_complete; }, 15000));

  // The same range asked of the feed by a bar set of its own.
  CBarSetRequest direct;
  direct.symbol = "ZZFEED";
  direct.interval = BarInterval::Daily;
  direct.start = request.m_firstDate;
  direct.end = request.m_lastDate;
  auto set = feed.GetData(direct, CChartDataOptions());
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

  // The autoscan's chart tells once per data request that its history is in; other charts
  // never do.
  int ready = 0;
  QObject::connect(&chart, &CChildFrame::AutoscanChartReady, [&] { ++ready; });
  request.m_autoscan = 1;
  CChildFrame autoscanChart(context, NewChartRecord(table, blocks, request), false);
  QObject::connect(&autoscanChart, &CChildFrame::AutoscanChartReady, [&] { ready += 100; });
  ASSERT_TRUE(WaitFor([&] { return autoscanChart.BarSet()->m_load_complete; }, 15000));
  PumpFor(200);
  EXPECT_EQ(ready, 100);
  autoscanChart.RequestData();
  ASSERT_TRUE(WaitFor([&] { return autoscanChart.BarSet()->m_load_complete; }, 15000));
  PumpFor(200);
  EXPECT_EQ(ready, 200);
  EXPECT_EQ(autoscanChart.windowTitle().toStdString(), "ZZFEED Daily (Autoscan)");
  SetDataHost(nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  SetLocalTimeZone("America/New_York");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
