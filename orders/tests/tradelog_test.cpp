// The trade log's rows, summaries and file, and the order desk that fills it: real files in a
// scratch home folder and a real test plug-in.
#include "orders/tradelog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/localtime.h"
#include "base/tests/tempdir.h"
#include "data/tests/testsupport.h"
#include "orders/orderclient.h"
#include "orders/orderdesk.h"

namespace {

namespace fs = std::filesystem;

// 15 March 2024 09:30:00 UTC; the tests run in UTC.
constexpr int32_t kT0 = 1710495000;

// The trade log's stamps are taken in the market zone; these tests set it to UTC.
class UtcZone {
 public:
  // Saves the current market zone name and switches to UTC. The destructor restores the saved
  // name, so the zone change never leaks into other tests.
  UtcZone() : m_old(MarketTimeZoneName()) { UseMarketTimeZone("UTC"); }
  ~UtcZone() { UseMarketTimeZone(m_old); }

 private:
  std::string m_old;
};

// Builds a pending order with fixed defaults. Bid and ask sit 0.05 below and above the price,
// which is why price cells read like "10.0000(9.9500, 10.0500)".
std::unique_ptr<COrder> MakeOrder(const char* side, int32_t quantity, float price,
                                  int32_t time = kT0, const char* symbol = "IBM",
                                  const char* interval = "Daily") {
  auto o = std::make_unique<COrder>();
  o->m_side = side;
  o->m_quantity = quantity;
  o->m_price = price;
  o->m_bid = price - 0.05f;
  o->m_ask = price + 0.05f;
  o->m_symbol = symbol;
  o->m_intervalName = interval;
  o->m_orderType = "MARKET";
  o->m_mode = "FULL AUTO";
  o->m_clientName = "Good";
  o->m_account = "A-1";
  o->m_time = time;
  return o;
}

// Converts each order to its log row in list order, the form that ComputeSummary and TradeLogText
// take.
std::vector<CTradeLogRow> Rows(const std::vector<std::unique_ptr<COrder>>& orders) {
  std::vector<CTradeLogRow> rows;
  for (const auto& o : orders) rows.push_back(MakeTradeLogRow(*o));
  return rows;
}

TEST(TradeLogTest, RowCells) {
  UtcZone utc;
  auto o = MakeOrder("SELL", 250, 25.5f);
  // An instant order shows as "/IOE" after its mode in the mode cell.
  o->m_instant = true;
  o->m_mode = "MANUAL";
  const CTradeLogRow row = MakeTradeLogRow(*o);
  const std::array<std::string, kTradeLogColumns> expected = {
      "03/15/24", "09:30:00",   "IBM(Daily)", "A-1", "SELL", "MARKET", "25.5000(25.4500, 25.5500)",
      "250",      "MANUAL/IOE", "Pending"};
  EXPECT_EQ(row.cells, expected);
  // A pending order is not flagged unsent. Only OrderStatus::Unsent sets the flag and adds the
  // reason in parentheses to the status.
  EXPECT_FALSE(row.unsent);
  o->m_status = OrderStatus::Placed;
  EXPECT_EQ(MakeTradeLogRow(*o).cells[kColStatus], "Placed");
  o->m_status = OrderStatus::Unsent;
  o->m_reason = "Can't find the client.";
  EXPECT_EQ(MakeTradeLogRow(*o).cells[kColStatus], "Pending (Can't find the client.)");
  EXPECT_TRUE(MakeTradeLogRow(*o).unsent);
}

TEST(TradeLogTest, Summaries) {
  struct Case {
    const char* name;
    std::vector<std::tuple<const char*, int32_t, float>> orders;
    CTradeSummary expected;
  };
  // In "bought and sold back", 100 bought at 10 and sold at 11 close for 100 × 1 = 100, leaving no
  // open position.
  const std::vector<Case> cases = {
      {"bought and sold back",
       {{"BUY", 100, 10}, {"SELL", 100, 11}},
       {"IBM(Daily)", "1", "1", "None", "0", "None", "100.0000", "2"}},
      {"two buys: marked at the latest entry",
       {{"BUY", 100, 10}, {"BUY", 50, 12}},
       {"IBM(Daily)", "2", "0", "Long", "150", "12.0000", "200.0000", "2"}},
      {"short: marked at the latest row",
       {{"SHORT", 100, 10}, {"BUY", 40, 9}},
       {"IBM(Daily)", "1", "1", "Short", "60", "9.0000", "100.0000", "2"}},
      {"long after a short sale: the short row is not the entry",
       {{"BUY", 200, 10}, {"SHORT", 50, 11}},
       {"IBM(Daily)", "1", "1", "Long", "150", "10.0000", "50.0000", "2"}},
      {"sides in lower case; a long is marked at its latest row that is not a short sale",
       {{"buy", 10, 5}, {"sell", 5, 6}},
       {"IBM(Daily)", "1", "1", "Long", "5", "6.0000", "10.0000", "2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::unique_ptr<COrder>> orders;
    // Each order gets a time one second after the previous one, so the rows keep booking order.
    int32_t t = kT0;
    for (const auto& [side, quantity, price] : c.orders) {
      orders.push_back(MakeOrder(side, quantity, price, t++));
    }
    // The last argument is the index of the first row summed; 0 takes every row.
    const CTradeSummary s = ComputeSummary(Rows(orders), "IBM(Daily)", 0);
    const CTradeSummary& e = c.expected;
    EXPECT_EQ(std::vector<std::string>({s.symbol, s.timesOfBuy, s.timesOfSell, s.openPosition,
                                        s.openSize, s.openEntry, s.closeProfit, s.totalTrades}),
              std::vector<std::string>({e.symbol, e.timesOfBuy, e.timesOfSell, e.openPosition,
                                        e.openSize, e.openEntry, e.closeProfit, e.totalTrades}));
  }
}

// Orders of one symbol on charts of different intervals, and orders that were never sent, are
// not mixed into a summary; a summary from a later row sums that row and those after it.
TEST(TradeLogTest, SummaryScope) {
  std::vector<std::unique_ptr<COrder>> orders;
  orders.push_back(MakeOrder("BUY", 100, 10, kT0, "IBM", "Daily"));
  // The interval's leading space makes this row's symbol "IBM( 5 Minute)", a separate key from
  // "IBM(Daily)".
  orders.push_back(MakeOrder("BUY", 30, 11, kT0 + 1, "IBM", " 5 Minute"));
  orders.push_back(MakeOrder("SELL", 100, 12, kT0 + 2, "IBM", "Daily"));
  orders.push_back(MakeOrder("SELL", 70, 13, kT0 + 3, "IBM", "Daily"));
  orders.back()->m_status = OrderStatus::Unsent;
  orders.back()->m_reason = "Can't find the client.";
  const std::vector<CTradeLogRow> rows = Rows(orders);
  // The Daily summary counts the buy at 10 and the sell at 12, giving 100 × 2 = 200 closed. The
  // unsent sell at 13 is left out, so the position is flat.
  CTradeSummary daily = ComputeSummary(rows, "IBM(Daily)", 0);
  EXPECT_EQ(daily.totalTrades, "2");
  EXPECT_EQ(daily.openPosition, "None");
  EXPECT_EQ(daily.closeProfit, "200.0000");
  CTradeSummary minute = ComputeSummary(rows, "IBM( 5 Minute)", 0);
  EXPECT_EQ(minute.openSize, "30");
  // From row 1 on, the only sent Daily row is the sell of 100 at 12. On its own it reads as an
  // open short entered at 12, with nothing closed.
  CTradeSummary fromSecond = ComputeSummary(rows, "IBM(Daily)", 1);
  EXPECT_EQ(fromSecond.openPosition, "Short");
  EXPECT_EQ(fromSecond.openEntry, "12.0000");
  EXPECT_EQ(fromSecond.closeProfit, "0.0000");
}

TEST(TradeLogTest, MergeOrderByTimeKeepsListOrderAmongEqualTimes) {
  auto p1 = MakeOrder("BUY", 1, 1, kT0 + 5);
  auto p2 = MakeOrder("BUY", 2, 1, kT0);
  auto u1 = MakeOrder("BUY", 3, 1, kT0);
  auto d1 = MakeOrder("BUY", 4, 1, kT0);
  auto d2 = MakeOrder("BUY", 5, 1, kT0 - 5);
  // Orders are merged by time, and ties keep argument order. d2 at kT0 − 5 comes first, then p2,
  // u1 and d1 at kT0, then p1 at kT0 + 5, giving quantities 5, 2, 3, 4, 1.
  const std::vector<const COrder*> merged =
      MergeOrders({p1.get(), p2.get()}, {u1.get()}, {d1.get(), d2.get()});
  std::vector<int32_t> quantities;
  for (const COrder* o : merged) quantities.push_back(o->m_quantity);
  EXPECT_EQ(quantities, (std::vector<int32_t>{5, 2, 3, 4, 1}));
}

TEST(TradeLogTest, FileText) {
  UtcZone utc;
  std::vector<std::unique_ptr<COrder>> orders;
  orders.push_back(MakeOrder("BUY", 100, 10));
  orders.push_back(MakeOrder("SELL", 100, 11, kT0 + 60));
  orders.push_back(MakeOrder("SHORT", 5, 20, kT0 + 120, "MSFT"));
  orders[0]->m_status = OrderStatus::Placed;
  // Every cell, headings included, is followed by a tab, and every line ends in CRLF. A 94-dash
  // rule follows the headings. After the rows comes one summary per symbol in order of first
  // appearance, each ending in two empty lines. Orders with no status set read "Pending".
  const std::string expected =
      "Date\tTime\tSymbol\tAccount\tOrder Side\tOrder Type\tOrder Price\tOrder Size\t"
      "Execution Mode\tStatus\t\r\n" +
      std::string(94, '-') +
      "\r\n"
      "03/15/24\t09:30:00\tIBM(Daily)\tA-1\tBUY\tMARKET\t10.0000(9.9500, 10.0500)\t100\t"
      "FULL AUTO\tPlaced\t\r\n"
      "03/15/24\t09:31:00\tIBM(Daily)\tA-1\tSELL\tMARKET\t11.0000(10.9500, 11.0500)\t100\t"
      "FULL AUTO\tPending\t\r\n"
      "03/15/24\t09:32:00\tMSFT(Daily)\tA-1\tSHORT\tMARKET\t20.0000(19.9500, 20.0500)\t5\t"
      "FULL AUTO\tPending\t\r\n"
      "------------------------------ Summary -----------------------------------------------\r\n"
      "Symbol: IBM(Daily)\r\n"
      "Total Trades:\t\t2\r\n"
      "   Long Trades:\t\t1\r\n"
      "   Short Trades:\t1\r\n"
      "Open Entry:\t\tNone\r\n"
      "Open Position:\t\tNone\r\n"
      "Open Size:\t\t0\r\n"
      "Close Profit:\t\t100.0000\r\n"
      "\r\n"
      "\r\n"
      "Symbol: MSFT(Daily)\r\n"
      "Total Trades:\t\t1\r\n"
      "   Long Trades:\t\t0\r\n"
      "   Short Trades:\t1\r\n"
      "Open Entry:\t\t20.0000\r\n"
      "Open Position:\t\tShort\r\n"
      "Open Size:\t\t5\r\n"
      "Close Profit:\t\t0.0000\r\n"
      "\r\n"
      "\r\n";
  EXPECT_EQ(TradeLogText(Rows(orders)), expected);
}

TEST(TradeLogTest, OneFilePerRunOfADay) {
  UtcZone utc;
  CTempDir home;
  // A file name is TL, the date as MMDDYY and a three-digit run number; the date is taken in the
  // market zone, here UTC.
  const std::string first = ChooseTradeLogPath(home.Path(), kT0);
  EXPECT_EQ(first, home.File("tradelog/TL031524.000"));
  // Choosing a path creates nothing, so asking again before anything is written gives the same
  // .000 name.
  EXPECT_EQ(ChooseTradeLogPath(home.Path(), kT0), first);  // nothing written yet
  CTradeLog log(first);
  auto o = MakeOrder("BUY", 1, 1);
  EXPECT_TRUE(log.Refresh({o.get()}, {}, {}));
  // Once the .000 file exists, the same day's next run gets .001, while the next day starts again
  // at .000.
  EXPECT_EQ(ChooseTradeLogPath(home.Path(), kT0), home.File("tradelog/TL031524.001"));
  EXPECT_EQ(ChooseTradeLogPath(home.Path(), kT0 + 86400), home.File("tradelog/TL031624.000"));

  // A "tradelog" that cannot be a folder: the file goes into the home folder itself.
  CTempDir other;
  // A file named tradelog blocks the folder, so the log goes directly into the home folder.
  other.Write("tradelog", "a file in the way");
  EXPECT_EQ(ChooseTradeLogPath(other.Path(), kT0), other.File("TL031524.000"));
}

TEST(TradeLogTest, ClearRowsAndSaveAs) {
  CTempDir home;
  CTradeLog log(home.File("TL.000"));
  auto o = MakeOrder("BUY", 1, 1);
  // Refresh writes the file from the given orders, so there is text on disk before the rows are
  // cleared.
  log.Refresh({}, {}, {o.get()});
  const std::string written = FileText(log.Path());
  // ClearRows empties only the rows held in memory; the file keeps its old text until the next
  // refresh.
  log.ClearRows();
  EXPECT_TRUE(log.Rows().empty());
  EXPECT_EQ(FileText(log.Path()), written);  // untouched until the next refresh
  EXPECT_TRUE(log.SaveAs(home.File("saved.txt")));
  // SaveAs writes the current rows, now empty, so the copy equals TradeLogText of no rows.
  EXPECT_EQ(FileText(home.File("saved.txt")), TradeLogText({}));
  // A path inside a missing folder makes SaveAs return false.
  EXPECT_FALSE(log.SaveAs(home.File("no/such/folder/x.txt")));
}

// --- the order desk ---

// Prompts whose messages may run code, as a message box runs the event loop.
class CScriptedPrompts final : public IUserPrompts {
 public:
  // The pending action is moved out and cleared before it runs, so a message shown from inside the
  // action does not run it again.
  void ShowMessage(const std::string& text) override {
    messages.push_back(text);
    if (onMessage) {
      auto action = std::move(onMessage);
      onMessage = nullptr;
      action();
    }
  }
  // Records the question and always picks the first choice.
  int Ask(const std::string& text, const std::vector<std::string>&) override {
    messages.push_back(text);
    return 0;
  }
  std::vector<std::string> messages;
  std::function<void()> onMessage;
};

// Counts sounds and view refreshes and keeps notices, so tests can check what the desk reported.
class CDeskView final : public IOrderDeskView {
 public:
  void PlayOrderSound() override { ++sounds; }
  void ShowOrderNotice(const std::string& text) override { notices.push_back(text); }
  void OrdersChanged() override { ++changes; }
  int sounds = 0;
  int changes = 0;
  std::vector<std::string> notices;
};

class OrderDeskTest : public ::testing::Test {
 protected:
  // Only a copy of the good test plug-in sits in a fresh folder, so the map should hold the client
  // named "Good". ODEX_TEST_LOG makes that plug-in append one line per MakeOrder call to
  // calls.log.
  void SetUp() override {
    fs::copy_file(std::string(ORDERS_TEST_PLUGIN_DIR) + "/odexgood.so",
                  plugins.File("odexgood.so"));
    clients.LoadOrderClients({plugins.Path()}, prompts);
    ASSERT_NE(clients.FindOrderClient("Good"), nullptr);
    setenv("ODEX_TEST_LOG", calls().c_str(), 1);
  }
  void TearDown() override { unsetenv("ODEX_TEST_LOG"); }
  std::string calls() const { return scratch.File("calls.log"); }
  // A fixed clock at kT0 makes the desk name its log TL031524.000.
  static int32_t Clock() { return kT0; }

  UtcZone utc;
  CTempDir plugins;
  CTempDir home;
  CTempDir scratch;
  CScriptedPrompts prompts;
  CDeskView view;
  COrderClientMap clients;
  // Declared last, so the desk is built after, and destroyed before, the clients, prompts, view
  // and home folder it is given.
  COrderDesk desk{clients, prompts, view, home.Path(), Clock};
};

TEST_F(OrderDeskTest, FullAutoGoesToThePluginOnce) {
  auto o = MakeOrder("BUY", 100, 25.5f);
  o->m_orderType = "LIMIT";
  desk.OnNewOrder(std::move(o));
  // The line follows the test client's format: its identity, then the order fields with the price
  // to four decimals.
  EXPECT_EQ(FileText(calls()), "good|IBM|BUY|100|LIMIT|25.5000|FULL AUTO|A-1\n");
  EXPECT_EQ(view.sounds, 1);
  ASSERT_EQ(view.notices.size(), 1u);
  // The notice prints the price to six decimals and joins its lines with CRLF.
  EXPECT_EQ(view.notices[0],
            "Order Alert: This order has been submitted automatically.\r\n"
            "BUY IBM 100 shares at LIMIT, Price: 25.500000");
  EXPECT_TRUE(prompts.messages.empty());
  ASSERT_EQ(desk.Placed().size(), 1u);
  EXPECT_TRUE(desk.Pending().empty());
  ASSERT_NE(desk.Log(), nullptr);
  EXPECT_EQ(desk.Log()->Path(), home.File("tradelog/TL031524.000"));
  // The file on disk matches the rows the desk holds, with the order marked Placed.
  EXPECT_EQ(FileText(desk.Log()->Path()), TradeLogText(desk.Log()->Rows()));
  EXPECT_EQ(desk.Log()->Rows().at(0).cells[kColStatus], "Placed");
}

TEST_F(OrderDeskTest, MessagesByMode) {
  struct Case {
    const char* mode;
    const char* client;
    std::string message;
    bool pluginCalled;
  };
  const std::vector<Case> cases = {
      {"SEMI AUTO", "Good",
       "Order Alert: Please go to your order bar and submit your order first. Then come back "
       "and click 'OK' here.\nSELL IBM 10 shares at MARKET, Price: 20.000000",
       true},
      {"MANUAL", "Nobody",
       "Now you can manually place the order:\nSELL IBM 10 shares at MARKET, "
       "Price: 20.000000",
       false},
  };
  // A SEMI AUTO order is sent to its plug-in and then shows a message. A MANUAL order for the
  // unloaded "Nobody" is not sent. Both end up Placed.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    fs::remove(calls());
    prompts.messages.clear();
    auto o = MakeOrder("SELL", 10, 20);
    o->m_mode = c.mode;
    o->m_clientName = c.client;
    desk.OnNewOrder(std::move(o));
    EXPECT_EQ(prompts.messages, std::vector<std::string>{c.message});
    EXPECT_EQ(!FileText(calls()).empty(), c.pluginCalled);
    EXPECT_EQ(desk.Placed().back()->m_status, OrderStatus::Placed);
  }
  // Each placed order sounds once, two in all.
  EXPECT_EQ(view.sounds, 2);
}

// An automatic order for a client that is not loaded is not sent, not sounded, and stays in the
// log as pending with the reason; it is not sent later either.
TEST_F(OrderDeskTest, UnknownClientStaysPendingWithItsReason) {
  auto o = MakeOrder("BUY", 100, 10);
  o->m_clientName = "good";  // names are exact
  desk.OnNewOrder(std::move(o));
  EXPECT_EQ(prompts.messages, std::vector<std::string>{"Can't find the client."});
  EXPECT_EQ(view.sounds, 0);
  EXPECT_TRUE(desk.Placed().empty());
  ASSERT_EQ(desk.Unsent().size(), 1u);
  // A later order for the loaded client goes through, and the earlier unsent order is not sent
  // with it: calls.log holds only the SELL.
  desk.OnNewOrder(MakeOrder("SELL", 5, 11, kT0 + 1));
  EXPECT_EQ(FileText(calls()), "good|IBM|SELL|5|MARKET|11.0000|FULL AUTO|A-1\n");
  const std::string text = FileText(desk.Log()->Path());
  EXPECT_NE(text.find("\tBUY\tMARKET\t10.0000(9.9500, 10.0500)\t100\tFULL AUTO\t"
                      "Pending (Can't find the client.)\t\r\n"),
            std::string::npos)
      << text;
  // The unsent order appears among the rows but not in the summary's trade count.
  EXPECT_NE(text.find("Total Trades:\t\t1\r\n"), std::string::npos) << text;
}

// Orders that arrive while an order's message is open wait, show as pending, and are handled
// after it in arrival order, each sent once.
TEST_F(OrderDeskTest, OrdersArrivingDuringAMessageWaitTheirTurn) {
  std::string logDuringMessage;
  // The action runs while the first order's SEMI AUTO message is open. It stands in for orders
  // that reach the desk while a modal message box runs the event loop.
  prompts.onMessage = [&] {
    desk.OnNewOrder(MakeOrder("SELL", 2, 21, kT0 + 1));
    desk.OnNewOrder(MakeOrder("SELL", 3, 22, kT0 + 2));
    EXPECT_TRUE(desk.Busy());
    EXPECT_EQ(desk.Pending().size(), 3u);  // the open one and the two new ones
    logDuringMessage = FileText(desk.Log()->Path());
  };
  // Without this call the desk has no log while the message is open, and Log() would be null
  // inside the action.
  desk.ShowTradeLog();  // the log exists before the first order
  auto first = MakeOrder("BUY", 1, 20);
  first->m_mode = "SEMI AUTO";
  desk.OnNewOrder(std::move(first));
  EXPECT_FALSE(desk.Busy());
  EXPECT_TRUE(desk.Pending().empty());
  // After the message closes, the waiting orders are sent after the first one in arrival order,
  // each once.
  EXPECT_EQ(FileText(calls()),
            "good|IBM|BUY|1|MARKET|20.0000|SEMI AUTO|A-1\n"
            "good|IBM|SELL|2|MARKET|21.0000|FULL AUTO|A-1\n"
            "good|IBM|SELL|3|MARKET|22.0000|FULL AUTO|A-1\n");
  EXPECT_NE(logDuringMessage.find("\t2\tFULL AUTO\tPending\t"), std::string::npos)
      << logDuringMessage;
  EXPECT_NE(logDuringMessage.find("\t3\tFULL AUTO\tPending\t"), std::string::npos);
  ASSERT_EQ(desk.Placed().size(), 3u);
  EXPECT_EQ(desk.Placed()[1]->m_quantity, 2);
  EXPECT_EQ(desk.Placed()[2]->m_quantity, 3);
  // Once the queue is drained every row shows Placed, though the two later orders read Pending in
  // the file written during the message.
  for (const CTradeLogRow& row : desk.Log()->Rows()) EXPECT_EQ(row.cells[kColStatus], "Placed");
}

// Showing the log gives it a path but writes nothing until an order arrives.
TEST_F(OrderDeskTest, ShowingTheLogBeforeAnyOrderWritesNoFile) {
  const CTradeLog& log = desk.ShowTradeLog();
  EXPECT_TRUE(log.Rows().empty());
  EXPECT_FALSE(fs::exists(log.Path()));
}

}  // namespace
