// Order generation driven by a real trade signal: a set replayed bar by bar, as live bars
// arrive, with the generator as the signal's order interface.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/strprintf.h"
#include "orders/ordergen.h"
#include "tradesignal/tests/signalsets.h"

namespace {

using namespace sigtest;

class CChartBlock final : public IOrderChart {
 public:
  OrderExecSettings* StoredOrderExec() override { return &stored; }
  int32_t MoneyManagementContractSize() const override { return managed; }
  OrderExecSettings stored;
  int32_t managed = 0;
};

class CPosted final : public IOrderPoster {
 public:
  void PostOrder(std::unique_ptr<COrder> order) override { orders.push_back(std::move(order)); }
  std::vector<std::unique_ptr<COrder>> orders;
};

// Wednesday noon, inside the range of every daily set.
int32_t Clock() {
  return kFirstDay + 12 * 3600;
}

class OrderSignalTest : public SignalTestBase {};

// A daily set replayed from bar 60 on: every trade of the trade list that starts in the replay
// gives an opening order on the bar after its entry (the entry is at the bar's close) and a
// closing order on its exit bar, each at that bar's close with the slippage of its side, sized
// by the contract size or, when it is on, the money-management size.
TEST_F(OrderSignalTest, ReplayedBarsOrderTheTradeList) {
  const std::vector<CIndicatorParam> params = {
      Mode(kTsNthBar), Int("NthBar", 3), Bool("ENTERBARCLOSE", true), Int("ContractSize", 10)};
  const int count = 160;
  const int warm = 60;
  const float buySlippage = 0.25f;
  const float sellSlippage = 0.5f;
  CSignalSet full = MakeSignalSet(1000, count, params);
  full.signal->BuildTradeList(0, count - 1);

  for (const int32_t managed : {0, 7}) {
    SCOPED_TRACE(managed);
    const int32_t size = managed > 0 ? managed : 10;
    // The orders the trade list calls for.
    std::vector<std::string> expected;
    int lastClose = -1;
    auto text = [](const char* side, int32_t quantity, float price) {
      return StrPrintf("%s %d %.4f", side, quantity, price);
    };
    for (const CTradeRecord& t : full.signal->Trades()) {
      if (t.m_entryBar < warm || t.m_entryBar + 1 >= count) continue;
      ASSERT_EQ(t.m_entryRealTime, 0);
      ASSERT_LT(lastClose, t.m_entryBar + 1);  // flat before each entry: no reversals here
      const float entryClose = full.ohlc[t.m_entryBar + 1].close;
      expected.push_back(t.IsLong() ? text("BUY", size, entryClose + buySlippage)
                                    : text("SELL", size, entryClose - sellSlippage));
      if (t.m_closeBar < 0 || t.m_closeBar >= count) break;
      const float exitClose = full.ohlc[t.m_closeBar].close;
      expected.push_back(t.IsLong() ? text("SELL", size, exitClose - sellSlippage)
                                    : text("BUY", size, exitClose + buySlippage));
      lastClose = t.m_closeBar;
    }
    ASSERT_GE(expected.size(), 6u);

    std::vector<COhlc> part(full.ohlc.begin(), full.ohlc.begin() + warm);
    auto set = MakeBars(part);
    CTradeSignalIndicator* ts = AttachSignal(*set, params);
    CChartBlock chart;
    chart.managed = managed;
    OrderExecSettings& oe = ts->m_orderExec;
    oe.m_enabled = 1;
    oe.m_flags = 0x81;
    oe.m_longTrades = 1;
    oe.m_shortTrades = 1;
    oe.m_buySlippage = buySlippage;
    oe.m_sellSlippage = sellSlippage;
    chart.stored = oe;
    CTradeSignalOrderHost host(*ts, &chart);
    CPosted posted;
    COrderGenerator generator(host, posted, Clock);
    ts->SetOrders(&generator);
    for (int b = warm; b < count; ++b) {
      const COhlc& o = full.ohlc[b];
      set->InsertBar(MakeBar(o.open, o.low, o.high, o.close, 100, kFirstDay + 86400 * b), b);
      // A live bar is computed more than once; each entry and exit orders once.
      set->UpdateIndicatorsFrom(b);
      set->UpdateIndicatorsFrom(b);
    }
    std::vector<std::string> orders;
    for (const auto& o : posted.orders) {
      orders.push_back(text(o->m_side.c_str(), o->m_quantity, o->m_price));
      EXPECT_EQ(o->m_symbol, set->GetSymbol());
      EXPECT_EQ(o->m_mode, "FULL AUTO");
    }
    EXPECT_EQ(orders, expected);
    EXPECT_EQ(chart.stored.m_positionKind, 2);
    EXPECT_EQ(chart.stored.m_positionSize, generator.OrderPosition());
  }
}

}  // namespace
