// Order generation: the calls the trade signal makes on its newest bar, through the order
// interface, turned into orders with the chart's order-execution settings.
#include "orders/ordergen.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/strprintf.h"
#include "data/barset.h"
#include "data/tests/testsupport.h"

namespace {

// Wednesday 13 March 2024, 12:00 local time.
int32_t Noon() {
  struct tm t {};
  t.tm_year = 124;
  t.tm_mon = 2;
  t.tm_mday = 13;
  t.tm_hour = 12;
  t.tm_isdst = -1;
  return static_cast<int32_t>(mktime(&t));
}
int32_t ThreeInTheMorning() {
  return Noon() - 9 * 3600;
}

class CPostedOrders final : public IOrderPoster {
 public:
  void PostOrder(std::unique_ptr<COrder> order) override { orders.push_back(std::move(order)); }
  // "SIDE quantity SYMBOL TYPE price" of each order.
  std::vector<std::string> Texts() const {
    std::vector<std::string> out;
    for (const auto& o : orders) {
      out.push_back(StrPrintf("%s %d %s %s %.4f", o->m_side.c_str(), o->m_quantity,
                              o->m_symbol.c_str(), o->m_orderType.c_str(), o->m_price));
    }
    return out;
  }
  std::vector<std::unique_ptr<COrder>> orders;
};

// A chart with its trade signal: a 5-minute set of one symbol inside a 9:30-16:00 session,
// the indicator's settings copy and the chart's stored block.
class COrderFixtureHost final : public IOrderSignalHost {
 public:
  COrderFixtureHost() : m_set(MakeSet(BarInterval::Minutes, 5, "IBM")) {
    m_set->m_session_open = 570;
    m_set->m_session_close = 960;
    m_set->InsertBar(MakeBar(25, 24.5f, 25.5f, 25, 1000, Noon() - 300, 24.9f, 25.1f), 0);
    copy.m_enabled = 1;
    copy.m_flags = 0x80 | 0x01;
    copy.m_longTrades = 1;
    copy.m_shortTrades = 1;
    std::strcpy(copy.m_clientName, "Paper Trading");
    std::strcpy(copy.m_account, "A-1");
    stored = copy;
  }
  OrderExecSettings& OrderExecCopy() override { return copy; }
  OrderExecSettings* StoredOrderExec() override { return &stored; }
  int32_t MoneyManagementContractSize() const override { return managedSize; }
  int32_t ContractSize() const override { return contractSize; }
  int32_t PositionCode() const override { return positionCode; }
  const CBarSet& Bars() const override { return *m_set; }
  ITradeSignalOrders* FilterSourceOrders() override { return filterSource; }

  OrderExecSettings copy;
  OrderExecSettings stored;
  int32_t contractSize = 1;
  int32_t managedSize = 0;
  int32_t positionCode = 0;
  ITradeSignalOrders* filterSource = nullptr;  // set on a Filter Chart

 private:
  std::unique_ptr<CBarSet> m_set;
};

struct CCall {
  enum Kind { Buy, Sell, CurrentPosition } kind;
  float price;
  int32_t quantity;  // -1: the held quantity at the time of the call, as the pass asks for it
  bool exit;
};

// One case: the settings as changed from the fixture's, the calls, the orders and what is held
// afterwards.
struct CGenCase {
  const char* name;
  std::function<void(COrderFixtureHost&)> setup;
  std::vector<CCall> calls;
  std::vector<std::string> orders;
  int32_t heldAfter;
  bool enabledAfter = true;
};

void Hold(COrderFixtureHost& h, int32_t size) {
  h.copy.m_positionKind = 2;
  h.copy.m_positionSize = size;
}

TEST(OrderGenerationTest, OrdersFromEntriesAndExits) {
  const std::vector<CGenCase> cases = {
      {"flat: a sell entry sells 100, a buy entry buys back and opens in one order",
       [](COrderFixtureHost&) {},
       {{CCall::Sell, 25, 100, false}, {CCall::Buy, 26, 100, false}},
       {"SELL 100 IBM MARKET 25.0000", "BUY 200 IBM MARKET 26.0000"},
       100},
      {"separate SHORT and SELL: holding 100 long a sell entry closes, then shorts",
       [](COrderFixtureHost& h) {
         h.copy.m_separateShortSell = 1;
         Hold(h, 100);
       },
       {{CCall::Sell, 25, 100, false}},
       {"SELL 100 IBM MARKET 25.0000", "SHORT 100 IBM MARKET 25.0000"},
       100},
      {"separate SHORT and SELL while flat: only the short",
       [](COrderFixtureHost& h) { h.copy.m_separateShortSell = 1; },
       {{CCall::Sell, 25, 40, false}},
       {"SHORT 40 IBM MARKET 25.0000"},
       40},
      {"short trades off: holding 100 a sell entry only closes",
       [](COrderFixtureHost& h) {
         h.copy.m_shortTrades = 0;
         Hold(h, 100);
       },
       {{CCall::Sell, 25, 100, false}, {CCall::Sell, 25, 100, false}},
       {"SELL 100 IBM MARKET 25.0000"},
       0},
      {"long trades off: holding 100 short a buy entry only covers",
       [](COrderFixtureHost& h) {
         h.copy.m_longTrades = 0;
         Hold(h, 100);
       },
       {{CCall::Buy, 25, 100, false}},
       {"BUY 100 IBM MARKET 25.0000"},
       0},
      {"an exit asking for more than is held sells what is held",
       [](COrderFixtureHost& h) { Hold(h, 30); },
       {{CCall::Sell, 25, 50, true}},
       {"SELL 30 IBM MARKET 25.0000"},
       0},
      {"an exit asking for 0 sells everything held",
       [](COrderFixtureHost& h) { Hold(h, 30); },
       {{CCall::Sell, 25, 0, true}},
       {"SELL 30 IBM MARKET 25.0000"},
       0},
      {"a half-size exit buys back half",
       [](COrderFixtureHost& h) { Hold(h, 30); },
       {{CCall::Buy, 25, 15, true}, {CCall::Buy, 25, -1, true}},
       {"BUY 15 IBM MARKET 25.0000", "BUY 15 IBM MARKET 25.0000"},
       0},
      {"close position: holding 100 short a buy entry only covers and switches off",
       [](COrderFixtureHost& h) {
         h.copy.m_flags = 0x80 | 0x02;
         Hold(h, 100);
       },
       {{CCall::Buy, 25, 100, false}, {CCall::Sell, 25, 100, false}},
       {"BUY 100 IBM MARKET 25.0000"},
       0,
       false},
      {"held 1x contract size, indicator new: the first exit sells the contract size",
       [](COrderFixtureHost& h) {
         h.contractSize = 5;
         h.copy.m_positionKind = 1;
       },
       {{CCall::Sell, 25, -1, true}},
       {"SELL 5 IBM MARKET 25.0000"},
       0},
      {"held none with an unknown kind: the contract size",
       [](COrderFixtureHost& h) {
         h.contractSize = 3;
         h.copy.m_positionKind = 7;
       },
       {{CCall::Buy, 25, 0, true}},
       {"BUY 3 IBM MARKET 25.0000"},
       0},
      {"nothing held: closing orders are no-ops",
       [](COrderFixtureHost&) {},
       {{CCall::Sell, 25, 10, true}, {CCall::Buy, 25, -1, true}},
       {},
       0},
      {"limit order with buy slippage; price 0 is a market order at the close",
       [](COrderFixtureHost& h) {
         h.copy.m_limit = 1;
         h.copy.m_buySlippage = 0.25f;
         h.copy.m_sellSlippage = 0.5f;
       },
       {{CCall::Buy, 25.5f, 10, false}, {CCall::Sell, 0, 10, false}},
       {"BUY 10 IBM LIMIT 25.7500", "SELL 20 IBM MARKET 24.5000"},
       10},
      {"sell slippage applies to SHORT orders too",
       [](COrderFixtureHost& h) {
         h.copy.m_separateShortSell = 1;
         h.copy.m_sellSlippage = 0.125f;
       },
       {{CCall::Sell, 30, 10, false}},
       {"SHORT 10 IBM MARKET 29.8750"},
       10},
      {"trading symbol Other: MSFT",
       [](COrderFixtureHost& h) {
         h.copy.m_otherSymbol = 1;
         std::strcpy(h.copy.m_tradingSymbol, "MSFT");
       },
       {{CCall::Buy, 25, 10, false}},
       {"BUY 10 MSFT MARKET 25.0000"},
       10},
      {"trading symbol Other left empty: the chart's symbol",
       [](COrderFixtureHost& h) { h.copy.m_otherSymbol = 1; },
       {{CCall::Buy, 25, 10, false}},
       {"BUY 10 IBM MARKET 25.0000"},
       10},
      {"order execution off: nothing",
       [](COrderFixtureHost& h) { h.copy.m_enabled = 0; },
       {{CCall::Buy, 25, 10, false}, {CCall::Sell, 25, 10, true}},
       {},
       0,
       false},
      {"current position long: buys the contract size, then the exit sells it",
       [](COrderFixtureHost& h) {
         h.contractSize = 4;
         h.positionCode = 2;
       },
       {{CCall::CurrentPosition, 0, 0, false}, {CCall::CurrentPosition, 0, 0, true}},
       {"BUY 4 IBM MARKET 25.0000", "SELL 4 IBM MARKET 25.0000"},
       0},
      {"current position short with money management: sells the managed size",
       [](COrderFixtureHost& h) {
         h.contractSize = 4;
         h.managedSize = 9;
         h.positionCode = -6;
       },
       {{CCall::CurrentPosition, 0, 0, false}},
       {"SELL 9 IBM MARKET 25.0000"},
       9},
      {"current position code without a position: nothing",
       [](COrderFixtureHost& h) { h.positionCode = 5; },
       {{CCall::CurrentPosition, 0, 0, false}},
       {},
       0},
  };
  for (const CGenCase& c : cases) {
    SCOPED_TRACE(c.name);
    COrderFixtureHost host;
    c.setup(host);
    CPostedOrders posted;
    COrderGenerator generator(host, posted, Noon);
    for (const CCall& call : c.calls) {
      const int32_t q = call.quantity < 0 ? generator.HeldQuantity() : call.quantity;
      switch (call.kind) {
        case CCall::Buy:
          generator.OrderBuy(call.price, q, call.exit);
          break;
        case CCall::Sell:
          generator.OrderSell(call.price, q, call.exit);
          break;
        case CCall::CurrentPosition:
          generator.OrderCurrentPosition(call.exit);
          break;
      }
    }
    EXPECT_EQ(posted.Texts(), c.orders);
    EXPECT_EQ(generator.OrderPosition(), c.heldAfter);
    EXPECT_EQ(host.copy.m_enabled != 0, c.enabledAfter);
    // The position is mirrored into both blocks after every order operation.
    if (!c.orders.empty()) {
      for (const OrderExecSettings* block : {&host.copy, &host.stored}) {
        EXPECT_EQ(block->m_positionKind, 2);
        EXPECT_EQ(block->m_positionSize, c.heldAfter);
      }
      EXPECT_EQ(host.stored.m_enabled, host.copy.m_enabled);
    }
  }
}

// Every field of the record, from the settings and the newest bar.
TEST(OrderGenerationTest, OrderRecordFields) {
  COrderFixtureHost host;
  host.copy.m_flags = 0x40 | 0x01;
  CPostedOrders posted;
  COrderGenerator generator(host, posted, Noon);
  generator.OrderBuy(25.5f, 10, false);
  ASSERT_EQ(posted.orders.size(), 1u);
  const COrder& o = *posted.orders[0];
  EXPECT_EQ(o.m_side, "BUY");
  EXPECT_EQ(o.m_mode, "SEMI AUTO");
  EXPECT_EQ(o.m_clientName, "Paper Trading");
  EXPECT_EQ(o.m_account, "A-1");
  EXPECT_EQ(o.m_time, Noon());
  EXPECT_EQ(o.m_intervalName, host.Bars().GetIntervalName());
  EXPECT_FLOAT_EQ(o.m_bid, 24.9f);
  EXPECT_FLOAT_EQ(o.m_ask, 25.1f);
  EXPECT_FALSE(o.m_instant);
  EXPECT_EQ(o.m_status, OrderStatus::Pending);

  // A dialog order: no hours check, its own time, marked instant.
  generator.PlaceOrder("SHORT", 26, 3, true, false, Noon() - 600);
  ASSERT_EQ(posted.orders.size(), 2u);
  EXPECT_TRUE(posted.orders[1]->m_instant);
  EXPECT_EQ(posted.orders[1]->m_time, Noon() - 600);
}

// Texts filling their fields to the last byte (no terminating NUL) are taken whole, never read
// past the field.
TEST(OrderGenerationTest, FullWidthTextFields) {
  COrderFixtureHost host;
  std::memset(host.copy.m_account, 'A', sizeof host.copy.m_account);
  std::memset(host.copy.m_clientName, 'C', sizeof host.copy.m_clientName);
  host.copy.m_otherSymbol = 1;
  std::memset(host.copy.m_tradingSymbol, 'S', sizeof host.copy.m_tradingSymbol);
  CPostedOrders posted;
  COrderGenerator generator(host, posted, Noon);
  generator.OrderBuy(25, 1, false);
  ASSERT_EQ(posted.orders.size(), 1u);
  EXPECT_EQ(posted.orders[0]->m_account, std::string(50, 'A'));
  EXPECT_EQ(posted.orders[0]->m_clientName, std::string(20, 'C'));
  EXPECT_EQ(posted.orders[0]->m_symbol, std::string(21, 'S'));
}

int32_t g_now = 0;
int32_t SettableClock() {
  return g_now;
}

// Automatic orders only inside the bar set's trading hours, dialog orders at any time. An
// automatic order that cannot go out changes nothing: the held quantity and "Close Position"
// wait for the next order inside the hours.
TEST(OrderGenerationTest, TradingHoursCheck) {
  COrderFixtureHost host;
  host.copy.m_flags = 0x80 | 0x02;
  Hold(host, 100);
  CPostedOrders posted;
  COrderGenerator generator(host, posted, SettableClock);
  g_now = ThreeInTheMorning();
  generator.OrderSell(25, 100, false);
  generator.OrderBuy(25, 0, true);
  EXPECT_TRUE(posted.orders.empty());
  EXPECT_TRUE(generator.PositionStale());
  EXPECT_EQ(host.copy.m_enabled, 1);
  EXPECT_EQ(host.stored.m_enabled, 1);
  EXPECT_TRUE(generator.PlaceOrder("BUY", 25, 10, true, false, 0));
  EXPECT_FALSE(generator.PlaceOrder("BUY", 25, 10, true, true, 0));
  EXPECT_FALSE(generator.PlaceOrder("BUY", 25, 0, true, false, 0));
  ASSERT_EQ(posted.orders.size(), 1u);
  EXPECT_TRUE(posted.orders[0]->m_instant);

  g_now = Noon();
  generator.OrderSell(25, 100, false);
  EXPECT_EQ(posted.Texts().back(), "SELL 100 IBM MARKET 25.0000");
  EXPECT_EQ(generator.OrderPosition(), 0);
  EXPECT_EQ(host.copy.m_enabled, 0);
}

TEST(OrderGenerationTest, ExecutionModeText) {
  const std::vector<std::pair<uint8_t, const char*>> cases = {
      {0x80, "FULL AUTO"}, {0x40, "SEMI AUTO"}, {0x20, "MANUAL"},
      {0x81, "FULL AUTO"}, {0xC0, "SEMI AUTO"}, {0xA0, "MANUAL"},
      {0xE2, "MANUAL"},    {0x01, ""},          {0x00, ""}};
  for (const auto& [flags, text] : cases) {
    EXPECT_EQ(ExecutionModeText(flags), text) << static_cast<int>(flags);
  }
}

// A new indicator takes the held quantity back from the stored settings before its first
// order and not again after.
TEST(OrderGenerationTest, StalePositionIsTakenOnce) {
  COrderFixtureHost host;
  Hold(host, 60);
  CPostedOrders posted;
  COrderGenerator generator(host, posted, Noon);
  EXPECT_TRUE(generator.PositionStale());
  EXPECT_EQ(generator.HeldQuantity(), 0);
  generator.OrderSell(25, 20, true);
  EXPECT_FALSE(generator.PositionStale());
  EXPECT_EQ(generator.OrderPosition(), 40);
  host.copy.m_positionSize = 500;  // what a settings dialog might write meanwhile
  generator.OrderSell(25, 0, true);
  EXPECT_EQ(posted.Texts(),
            (std::vector<std::string>{"SELL 20 IBM MARKET 25.0000", "SELL 40 IBM MARKET 25.0000"}));
}

// A Filter Chart's entries trade its source chart's signal: a buy entry switches the source's
// order execution on and opens the source's position, a sell entry closes it and switches it
// off; the Filter Chart itself orders nothing for its entries, while its exits stay its own.
TEST(OrderGenerationTest, FilterChartEntriesTradeThroughTheSource) {
  COrderFixtureHost sourceHost;
  sourceHost.copy.m_enabled = 0;
  sourceHost.contractSize = 100;
  sourceHost.positionCode = 2;  // the source's signal is long
  CPostedOrders sourcePosted;
  COrderGenerator source(sourceHost, sourcePosted, Noon);

  COrderFixtureHost filterHost;
  filterHost.filterSource = &source;
  Hold(filterHost, 10);
  CPostedOrders filterPosted;
  COrderGenerator filter(filterHost, filterPosted, Noon);

  filter.OrderBuy(25, 5, false);
  EXPECT_EQ(sourceHost.copy.m_enabled, 1);
  EXPECT_EQ(sourcePosted.Texts(), (std::vector<std::string>{"BUY 100 IBM MARKET 25.0000"}));
  EXPECT_EQ(source.OrderPosition(), 100);

  filter.OrderSell(25, 5, false);
  EXPECT_EQ(sourceHost.copy.m_enabled, 0);
  EXPECT_EQ(sourcePosted.Texts(), (std::vector<std::string>{"BUY 100 IBM MARKET 25.0000",
                                                            "SELL 100 IBM MARKET 25.0000"}));
  EXPECT_EQ(source.OrderPosition(), 0);
  EXPECT_TRUE(filterPosted.orders.empty());

  // With its own order execution off the Filter Chart leaves the source alone.
  filterHost.copy.m_enabled = 0;
  filter.OrderBuy(25, 5, false);
  EXPECT_EQ(sourceHost.copy.m_enabled, 0);
  EXPECT_EQ(sourcePosted.orders.size(), 2u);

  // Its exits close what the Filter Chart itself holds.
  filterHost.copy.m_enabled = 1;
  filter.OrderSell(25, 0, true);
  EXPECT_EQ(filterPosted.Texts(), (std::vector<std::string>{"SELL 10 IBM MARKET 25.0000"}));
}

}  // namespace
