// Practice trading on a replayed day, run on a Sunday evening: mdcd replays 26 March 2024 from
// the sample's minute bars, the feed follows the replay's clock, and a trade signal on a live
// 5-minute ACME set orders through the order generator, the order desk, the Trading Log and the
// paper-trading plug-in. The machine's clock says the market is shut; the market clock says it
// is the replayed Tuesday, so the day's orders go out, each stamped with the replayed time of
// the bar it was made on.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/localtime.h"
#include "base/marketclock.h"
#include "base/prompts.h"
#include "base/tests/machineclockscope.h"
#include "base/tests/tempdir.h"
#include "data/tests/testsupport.h"
#include "data/datahost.h"
#include "feed/inetif.h"
#include "feed/tests/feedtestsupport.h"
#include "indicators/primitives.h"
#include "orders/orderclient.h"
#include "orders/orderdesk.h"
#include "orders/ordergen.h"
#include "orders/plugins/paperledger.h"
#include "tradesignal/tests/signalsets.h"

namespace {

using namespace sigtest;

constexpr const char* kUser = "practice";
constexpr const char* kPassword = "practice password";

class CNoChart final : public IOrderChart {
 public:
  OrderExecSettings* StoredOrderExec() override { return &stored; }
  int32_t MoneyManagementContractSize() const override { return 0; }
  OrderExecSettings stored;
};

// One order as it left the generator, with the newest bar it was made on.
struct CPlaced {
  std::string side;
  int32_t time = 0;
  int32_t barTime = 0;
};

// Hands every order to the desk at once, as the main window's queued call would, and notes
// the bar it was made on.
class CDeskPoster final : public IOrderPoster {
 public:
  CDeskPoster(COrderDesk& desk, const CBarSet& set) : m_desk(desk), m_set(set) {}
  void PostOrder(std::unique_ptr<COrder> order) override {
    placed.push_back({order->m_side, order->m_time, m_set.GetBar(m_set.GetCount() - 1).time});
    m_desk.OnNewOrder(std::move(order));
  }
  std::vector<CPlaced> placed;

 private:
  COrderDesk& m_desk;
  const CBarSet& m_set;
};

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

// The time of a ledger stamp "YYYY-MM-DD HH:MM:SS".
std::optional<int64_t> StampTime(const std::string& stamp) {
  int year = 0, month = 0, dayOfMonth = 0, hour = 0, minute = 0, second = 0;
  if (std::sscanf(stamp.c_str(), "%d-%d-%d %d:%d:%d", &year, &month, &dayOfMonth, &hour, &minute,
                  &second) != 6) {
    return std::nullopt;
  }
  return MakeLocalTime(year, month, dayOfMonth, hour, minute, second);
}

TEST(PracticeReplay, OrdersOfAReplayedDayCarryTheReplaysTimes) {
  CZoneScope zone("America/New_York");
  CMachineClockScope sunday(Local(2024, 3, 31, 19));
  ASSERT_TRUE(PrimitivesBound() || BindPrimitives());
  const int32_t dayBefore = Local(2024, 3, 25);
  const int32_t day = Local(2024, 3, 26);
  const int32_t open = Local(2024, 3, 26, 9, 30);
  const int32_t close = Local(2024, 3, 26, 16);

  CTempDir home;
  setenv("VELTRIX_HOME", home.Path().c_str(), 1);
  CRecordingPrompts prompts;
  IOrderDeskView view;
  COrderClientMap clients;
  {
    auto paper = std::make_unique<COrderClient>();
    ASSERT_TRUE(paper->Load(ODEXPAPER_PATH)) << paper->Error();
    clients.Add(std::move(paper));
  }
  ASSERT_NE(clients.FindOrderClient("Paper Trading"), nullptr);
  COrderDesk desk(clients, prompts, view, home.Path());

  CLoopbackServers servers(home.Path(), kUser, kPassword);
  ASSERT_TRUE(
      servers.Start({"--data", ORDERS_SAMPLES_MDC, "--replay", "20240326", "--speed", "1200"}));
  CRecordingView feedView;
  CInetIf feed(servers.FeedConfig(), &feedView);
  SetDataHost(&feed);
  // The feed learns the replay's clock as its tick server logs it on: the market's day is the
  // replayed Tuesday, while the machine's stays Sunday.
  ASSERT_TRUE(WaitFor([] { return CurrentReplayClock().has_value(); }, 15000));
  EXPECT_EQ(LocalMidnight(MarketNow()), day);
  EXPECT_EQ(LocalMidnight(MachineNow()), Local(2024, 3, 31));

  CBarSetRequest request;
  request.symbol = "ACME";
  request.interval = BarInterval::Minutes;
  request.minutes = 5;
  request.start = dayBefore;
  request.end = day + 86399;
  CChartDataOptions chart;
  chart.sessionOpen = 570;
  chart.sessionClose = 960;
  std::unique_ptr<CBarSet> set = feed.GetData(request, chart);
  ASSERT_TRUE(WaitFor([&] { return set->m_load_complete; }, 15000));
  EXPECT_FALSE(set->m_history_only);  // the replayed day is today: the set takes live trades

  const std::vector<CIndicatorParam> params = {
      Mode(kTsNthBar), Int("NthBar", 3), Bool("ENTERBARCLOSE", true), Int("ContractSize", 10)};
  CTradeSignalIndicator* ts = AttachSignal(*set, params);
  ASSERT_NE(ts, nullptr);
  OrderExecSettings& oe = ts->m_orderExec;
  oe.m_enabled = 1;
  oe.m_flags = 0x81;  // full auto, all trades
  oe.m_longTrades = 1;
  oe.m_shortTrades = 1;
  snprintf(oe.m_clientName, sizeof oe.m_clientName, "%s", "Paper Trading");
  snprintf(oe.m_account, sizeof oe.m_account, "%s", "P-1");
  CNoChart noChart;
  noChart.stored = oe;
  CTradeSignalOrderHost host(*ts, &noChart);
  CDeskPoster poster(desk, *set);
  COrderGenerator generator(host, poster);  // no clock of its own: the market clock
  ts->SetOrders(&generator);
  set->UpdateIndicatorsFrom(0);
  const int firstLive = set->GetCount();

  // The whole replayed session: the clock stops at the close, with the day's bars in.
  ASSERT_TRUE(WaitFor(
      [&] {
        const std::optional<CReplayClock> clock = CurrentReplayClock();
        return clock && clock->speed == 0 && clock->time == clock->end;
      },
      60000))
      << "the replay did not end";
  PumpFor(500);
  ts->SetOrders(nullptr);
  ASSERT_GE(set->GetCount(), firstLive + 70);
  EXPECT_EQ(set->GetBar(set->GetCount() - 1).time, Local(2024, 3, 26, 15, 55));

  // The orders of the day's trade list: an entry at a bar's close is ordered on the next bar,
  // an exit on its own bar.
  ts->BuildTradeList(0, set->GetCount() - 1);
  std::vector<std::pair<std::string, int32_t>> expected;
  for (const CTradeRecord& t : ts->Trades()) {
    if (t.m_entryBar < firstLive || t.m_entryBar + 1 >= set->GetCount()) continue;
    expected.emplace_back(t.IsLong() ? "BUY" : "SELL", set->GetBar(t.m_entryBar + 1).time);
    if (t.m_closeBar < 0 || t.m_closeBar >= set->GetCount()) break;
    expected.emplace_back(t.IsLong() ? "SELL" : "BUY", set->GetBar(t.m_closeBar).time);
  }
  ASSERT_GE(expected.size(), 6u);
  std::vector<std::pair<std::string, int32_t>> ordered;
  for (const CPlaced& p : poster.placed) ordered.emplace_back(p.side, p.barTime);
  EXPECT_EQ(ordered, expected);

  // Each order carries the replayed time of its bar, not the machine's Sunday.
  for (const CPlaced& p : poster.placed) {
    SCOPED_TRACE(FormatLocalTime(p.barTime, "%H:%M"));
    EXPECT_GE(p.time, p.barTime);
    EXPECT_LT(p.time, p.barTime + 300 + 60);
    EXPECT_GE(p.time, open);
    EXPECT_LE(p.time, close);
  }

  // The Trading Log: this day's file, a row per order with the replayed date and time.
  ASSERT_NE(desk.Log(), nullptr);
  EXPECT_EQ(desk.Log()->Path(), home.Path() + "/tradelog/TL032624.000");
  const std::vector<CTradeLogRow>& rows = desk.Log()->Rows();
  ASSERT_EQ(rows.size(), poster.placed.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(rows[i].cells[kColDate], "03/26/24");
    EXPECT_EQ(rows[i].cells[kColTime], FormatLocalTime(poster.placed[i].time, "%H:%M:%S"));
    EXPECT_EQ(rows[i].cells[kColStatus], "Placed");
  }

  // The paper ledger: a line per order, stamped within a few replayed seconds of it.
  const std::vector<std::string> lines = Lines(FileText(home.File("paper/orders.csv")));
  ASSERT_EQ(lines.size(), poster.placed.size() + 1);
  for (size_t i = 0; i < poster.placed.size(); ++i) {
    SCOPED_TRACE(lines[i + 1]);
    const std::vector<std::string> fields = paper::SplitCsv(lines[i + 1]);
    ASSERT_EQ(fields.size(), 8u);
    EXPECT_EQ(fields[1], "ACME");
    EXPECT_EQ(fields[2], poster.placed[i].side);
    const std::optional<int64_t> stamp = StampTime(fields[0]);
    ASSERT_TRUE(stamp);
    // The plug-in asks the clock a moment after the generator did: at 1,200 times real speed
    // a millisecond is more than a replayed second.
    EXPECT_GE(*stamp, poster.placed[i].time);
    EXPECT_LE(*stamp, poster.placed[i].time + 30);
  }
  EXPECT_TRUE(prompts.messages.empty());

  set.reset();
  SetDataHost(nullptr);
  unsetenv("VELTRIX_HOME");
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
