// The order windows under the offscreen platform, with a real order client plug-in (the test
// client built from the public header), real trade log files and real dialogs answered by a
// scripted user: the main window's order queue, the Trading Log window, the Instant Order
// Execution window and the Order Execution settings page.
#include <gtest/gtest.h>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTreeWidget>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/prompts.h"
#include "base/strprintf.h"
#include "base/tests/tempdir.h"
#include "data/barset.h"
#include "data/tests/testsupport.h"
#include "gui/msgdlg.h"
#include "gui/tests/scripteduser.h"
#include "orders/orderclient.h"
#include "orders/ordergen.h"
#include "orders/ui/instantorderdlg.h"
#include "orders/ui/ordercenter.h"
#include "orders/ui/orderexecpage.h"
#include "orders/ui/ordersound.h"
#include "orders/ui/tradelogwindow.h"

namespace fs = std::filesystem;

namespace {

// Wednesday 13 March 2024, 12:00 local time.
int32_t Noon() {
  return Local(2024, 3, 13, 12);
}

std::vector<std::string> Lines(const std::string& text, const std::string& end = "\n") {
  std::vector<std::string> lines;
  size_t from = 0;
  for (size_t at; (at = text.find(end, from)) != std::string::npos; from = at + end.size()) {
    lines.push_back(text.substr(from, at - from));
  }
  return lines;
}

std::unique_ptr<COrder> Order(const char* side, int32_t quantity, float price, const char* mode,
                              const char* client, int32_t time, const char* symbol = "IBM") {
  auto order = std::make_unique<COrder>();
  order->m_symbol = symbol;
  order->m_side = side;
  order->m_orderType = ordertext::kLimit;
  order->m_price = price;
  order->m_quantity = quantity;
  order->m_mode = mode;
  order->m_clientName = client;
  order->m_account = "A-1";
  order->m_time = time;
  order->m_intervalName = "5 Minutes";
  return order;
}

std::string StatusColumn(const CTradeLogWindow* window) {
  std::string statuses;
  for (int row = 0; row < window->RowCount(); ++row) {
    statuses += window->Cell(row, kColSide) + ":" + window->Cell(row, kColStatus) + ";";
  }
  return statuses;
}

// The main window's order center over a home folder with the test client "Good" installed;
// MakeOrder and SetupClient calls land in the file ODEX_TEST_LOG names.
class OrderCenterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(m_home.File("plugins"));
    fs::copy_file(ODEXGOOD_PATH, m_home.File("plugins/odexgood.so"));
    setenv("ODEX_TEST_LOG", m_home.File("client.log").c_str(), 1);
    m_center = std::make_unique<COrderCenter>(&m_window, m_prompts, m_home.Path(), &m_profile);
    ASSERT_EQ(m_center->LoadPlugins({m_home.File("plugins")}), 1);
  }
  void TearDown() override {
    m_center.reset();
    unsetenv("ODEX_TEST_LOG");
  }
  // What the client was given, one line per call.
  std::vector<std::string> ClientCalls() const {
    return Lines(FileText(m_home.File("client.log")));
  }
  std::string LogFileText() const { return FileText(m_center->Desk().Log()->Path()); }

  CTempDir m_home;
  QWidget m_window;
  CDialogPrompts m_prompts{&m_window};
  QSettings m_profile{QString::fromStdString(m_home.File("profile.ini")), QSettings::IniFormat};
  std::unique_ptr<COrderCenter> m_center;
};

// Orders posted together are handled one at a time in arrival order: while one order's message
// is open the others wait as "Pending"; an automatic order whose client is not loaded is told,
// never handed to a plug-in, and stays pending in the log with its reason; manual orders need
// no plug-in; each automatic order reaches MakeOrder exactly once.
TEST_F(OrderCenterTest, QueueHandlesOrdersOneAtATime) {
  const int32_t t = Noon();
  CScriptedUser user;
  user.Then([&](QDialog* dialog) {
    // The first order is with its plug-in while its message is open; the rest wait.
    EXPECT_EQ(ClientCalls().size(), 1u);
    EXPECT_EQ(m_center->Desk().Pending().size(), 4u);
    EXPECT_EQ(m_center->TradeLogWindow(), nullptr);
    Click(dialog, kCloseButtonText);
  });
  user.Then([&](QDialog* dialog) {
    const CTradeLogWindow* log = m_center->TradeLogWindow();
    EXPECT_NE(log, nullptr);
    if (log != nullptr) {
      EXPECT_EQ(StatusColumn(log), "BUY:Placed;SELL:Pending;SHORT:Pending;BUY:Pending;");
      EXPECT_FALSE(log->isVisible());  // made hidden by the first order
    }
    Click(dialog, kCloseButtonText);
  });
  user.Then([&](QDialog* dialog) {
    EXPECT_EQ(ClientCalls().size(), 1u);  // the manual order goes to no plug-in
    Click(dialog, kCloseButtonText);
  });
  user.Then([&](QDialog* dialog) { Click(dialog, kCloseButtonText); });
  m_center->PostOrder(Order("BUY", 100, 25.5f, ordertext::kSemiAuto, "Good", t));
  m_center->PostOrder(Order("SELL", 40, 26, ordertext::kSemiAuto, "Nobody", t + 1));
  m_center->PostOrder(Order("SHORT", 30, 26.5f, ordertext::kManual, "", t + 2));
  m_center->PostOrder(Order("BUY", 70, 24, ordertext::kSemiAuto, "Good", t + 3));
  ASSERT_TRUE(ProcessEventsUntil(
      [&] { return m_center->Desk().Pending().empty() && user.Pending() == 0; }));

  EXPECT_EQ(user.texts, (std::vector<std::string>{
                            std::string(orderdesktext::kSemiAutoPrefix) +
                                "BUY IBM 100 shares at LIMIT, Price: 25.500000",
                            orderdesktext::kCantFindClient,
                            std::string(orderdesktext::kManualPrefix) +
                                "SHORT IBM 30 shares at LIMIT, Price: 26.500000",
                            std::string(orderdesktext::kSemiAutoPrefix) +
                                "BUY IBM 70 shares at LIMIT, Price: 24.000000",
                        }));
  EXPECT_EQ(ClientCalls(), (std::vector<std::string>{
                               "good|IBM|BUY|100|LIMIT|25.5000|SEMI AUTO|A-1",
                               "good|IBM|BUY|70|LIMIT|24.0000|SEMI AUTO|A-1",
                           }));
  EXPECT_EQ(StatusColumn(m_center->TradeLogWindow()),
            "BUY:Placed;SELL:Pending (Can't find the client.);SHORT:Placed;BUY:Placed;");
  // The file holds the same, and the unsent order counts in no summary.
  const std::string text = LogFileText();
  EXPECT_NE(text.find("SELL\tLIMIT\t26.0000(0.0000, 0.0000)\t40\tSEMI AUTO\tPending (Can't find "
                      "the client.)\t\r\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("Total Trades:\t\t3\r\n"), std::string::npos) << text;
}

// Full-auto orders do not wait for the user: each goes to its plug-in, the latest notice stays
// open, and no modal message runs.
TEST_F(OrderCenterTest, FullAutoOrdersDoNotWait) {
  CScriptedUser user;
  m_center->PostOrder(Order("BUY", 100, 25.5f, ordertext::kFullAuto, "Good", Noon()));
  m_center->PostOrder(Order("SELL", 100, 26, ordertext::kFullAuto, "Good", Noon() + 60));
  ASSERT_TRUE(ProcessEventsUntil([&] { return m_center->Desk().Placed().size() == 2; }));
  EXPECT_TRUE(user.captions.empty());
  EXPECT_EQ(m_center->Sound().Played(), 0);  // no "order.wav" in the home folder: silence
  EXPECT_EQ(ClientCalls(), (std::vector<std::string>{
                               "good|IBM|BUY|100|LIMIT|25.5000|FULL AUTO|A-1",
                               "good|IBM|SELL|100|LIMIT|26.0000|FULL AUTO|A-1",
                           }));
  ASSERT_NE(m_center->LatestNotice(), nullptr);
  // The message window shows the line break of the text as one.
  EXPECT_EQ(m_center->LatestNotice()->Text().toStdString(),
            "Order Alert: This order has been submitted automatically.\n"
            "SELL IBM 100 shares at LIMIT, Price: 26.000000");
  EXPECT_TRUE(m_center->LatestNotice()->isVisible());
}

// The Trading Log window lists exactly the rows of the log file, shows the summary of a
// clicked row's symbol, clears its rows without touching the file, and keeps its column widths
// in the profile when closed.
TEST_F(OrderCenterTest, TradeLogWindowShowsTheLogFilesRows) {
  CTradeLogWindow* window = m_center->ShowTradeLog();
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->RowCount(), 0);
  EXPECT_FALSE(fs::exists(m_center->Desk().Log()->Path()));  // written at the first refresh

  CScriptedUser user;
  for (int i = 0; i < 3; ++i) user.ThenClick(kCloseButtonText);
  m_center->PostOrder(Order("BUY", 100, 10, ordertext::kManual, "", Noon()));
  m_center->PostOrder(Order("BUY", 50, 20, ordertext::kManual, "", Noon() + 60, "MSFT"));
  m_center->PostOrder(Order("SELL", 100, 11, ordertext::kManual, "", Noon() + 120));
  ASSERT_TRUE(ProcessEventsUntil([&] { return m_center->Desk().Placed().size() == 3; }));

  const std::string text = LogFileText();
  const std::vector<std::string> lines = Lines(text, "\r\n");
  ASSERT_GE(lines.size(), 6u) << text;
  std::vector<std::string> fileRows(lines.begin() + 2, lines.begin() + 5);
  EXPECT_EQ(lines[5], tradelogtext::kSummaryLine);
  ASSERT_EQ(window->RowCount(), 3);
  for (int row = 0; row < 3; ++row) {
    std::string shown;
    for (int c = 0; c < kTradeLogColumns; ++c) shown += window->Cell(row, c) + "\t";
    EXPECT_EQ(shown, fileRows[row]);
  }

  window->ActivateRow(0, QPoint(20, 40));
  const CTradeSummaryPanel* panel = window->Summary();
  EXPECT_TRUE(panel->isVisible());
  const std::vector<std::string> expected = {"IBM(5 Minutes)", "2",    "1", "1",
                                             "None",           "None", "0", "100.0000"};
  for (int i = 0; i < CTradeSummaryPanel::kFields; ++i) {
    EXPECT_EQ(panel->Field(i).toStdString(), expected[i]) << CTradeSummaryPanel::kLabels[i];
  }

  user.ThenClick(kNoButtonText);
  window->ClearAll();
  EXPECT_EQ(window->RowCount(), 3);
  user.ThenClick(kYesButtonText);
  window->ClearAll();
  EXPECT_EQ(window->RowCount(), 0);
  EXPECT_FALSE(panel->isVisible());
  EXPECT_EQ(LogFileText(), text);

  window->List()->setColumnWidth(kColSymbol, 150);
  window->close();
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(m_profile.value("TradeLog/2").toInt(), 150);
  EXPECT_EQ(m_profile.value("TradeLog/0").toInt(), 100);
  EXPECT_EQ(m_center->TradeLogWindow(), window);  // hidden, not destroyed
}

// --- Instant Order Execution ---

class CPostedOrders final : public IOrderPoster {
 public:
  void PostOrder(std::unique_ptr<COrder> order) override { orders.push_back(std::move(order)); }
  std::vector<std::unique_ptr<COrder>> orders;
};

// A chart with the trade signal: three 5-minute bars of IBM, its stored block and the signal's
// copy of it, and the signal's order generator.
class CInstantChart final : public IOrderSignalHost {
 public:
  CInstantChart() : set(MakeSet(BarInterval::Minutes, 5, "IBM")), generator(*this, posted, Noon) {
    set->m_session_open = 570;
    set->m_session_close = 960;
    for (int i = 0; i < 3; ++i) {
      set->InsertBar(
          MakeBar(25, 24, 27, 25.5f + i, 1000, Noon() - 900 + 300 * i, 25.4f + i, 25.6f + i), i);
    }
    stored.m_enabled = 1;
    stored.m_flags = 0x41;
    stored.m_limit = 1;
    stored.m_buySlippage = 0.25f;
    stored.m_sellSlippage = 0.5f;
    std::strcpy(stored.m_clientName, "Good");
    std::strcpy(stored.m_account, "A-1");
    copy = stored;
  }
  OrderExecSettings& OrderExecCopy() override { return copy; }
  OrderExecSettings* StoredOrderExec() override { return &stored; }
  int32_t MoneyManagementContractSize() const override { return 0; }
  int32_t ContractSize() const override { return 1; }
  int32_t PositionCode() const override { return 0; }
  const CBarSet& Bars() const override { return *set; }

  CInstantOrderChart Target() {
    CInstantOrderChart target;
    target.window = window.get();
    target.bars = [this] { return set.get(); };
    target.settings = [this] { return &stored; };
    target.generator = [this] { return &generator; };
    target.setOrderExecution = [this](bool on) {
      stored.m_enabled = on ? 1 : 0;
      copy.m_enabled = on ? 1 : 0;
    };
    return target;
  }

  std::unique_ptr<CBarSet> set;
  OrderExecSettings stored;
  OrderExecSettings copy;
  CPostedOrders posted;
  COrderGenerator generator;
  std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
};

std::string OrderLine(const COrder& o) {
  return StrPrintf("%s %d %s %s %.4f %s %s %s bid %.2f ask %.2f%s at %+d", o.m_side.c_str(),
                   o.m_quantity, o.m_symbol.c_str(), o.m_orderType.c_str(), o.m_price,
                   o.m_mode.c_str(), o.m_clientName.c_str(), o.m_account.c_str(), o.m_bid, o.m_ask,
                   o.m_instant ? " instant" : "", o.m_time - Noon());
}

// What each way of using the window orders: nothing without Manual Override or once the chart
// has closed; for a chart, an order with the chart's settings for its newest bar; in test mode
// a manual test order for the pointed bar.
TEST(InstantOrderTest, WhatTheButtonsOrder) {
  struct Case {
    const char* name;
    bool test;         // VPT at bar 1, else the chart's newest bar
    bool override;     // Manual Override checked
    bool chartClosed;  // the chart window has gone
    int size;          // typed into Size:
    const char* button;
    std::vector<std::string> orders;  // to the chart's generator's poster, then the dialog's
  };
  const std::vector<Case> cases = {
      {"no override", false, false, false, 5, "Buy", {}},
      {"chart buy",
       false,
       true,
       false,
       5,
       "Buy",
       {"BUY 5 IBM LIMIT 27.7500 SEMI AUTO Good A-1 bid 27.40 ask 27.60 instant at -300"}},
      {"chart short",
       false,
       true,
       false,
       3,
       "Short",
       {"SHORT 3 IBM LIMIT 27.0000 SEMI AUTO Good A-1 bid 27.40 ask 27.60 instant at -300"}},
      {"size clamps to the top",
       false,
       true,
       false,
       20000000,
       "Sell",
       {"SELL 10000000 IBM LIMIT 27.0000 SEMI AUTO Good A-1 bid 27.40 ask 27.60 instant at -300"}},
      {"test sell",
       true,
       true,
       false,
       2,
       "Sell",
       {"SELL 2 IBM MARKET 26.5000 MANUAL Manual Test Manual Test bid 26.40 ask 26.60 instant at "
        "-600"}},
      {"test without override", true, false, false, 2, "Sell", {}},
      {"chart closed", false, true, true, 5, "Buy", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CInstantChart chart;
    CPostedOrders dialogOrders;
    CInstantOrderDlg dialog(dialogOrders, UserPrompts());
    if (c.test) {
      dialog.FillForTest(chart.Target(), 1);
    } else {
      dialog.FillForChart(chart.Target());
    }
    dialog.Override()->setChecked(c.override);
    dialog.Size()->setValue(c.size);
    if (c.chartClosed) {
      dialog.show();
      chart.window.reset();
    }
    EXPECT_EQ(dialog.Button(c.button)->isEnabled(), c.override);
    dialog.Button(c.button)->click();
    std::vector<std::string> orders;
    for (const auto& o : chart.posted.orders) orders.push_back(OrderLine(*o));
    for (const auto& o : dialogOrders.orders) orders.push_back(OrderLine(*o));
    EXPECT_EQ(orders, c.orders);
    if (c.chartClosed) {
      EXPECT_FALSE(dialog.isVisible());
    }
  }
}

// Manual Override takes the chart's automatic orders off while it is checked; closing the
// window asks whether to keep that, and "No" undoes it. A test-mode window asks nothing, and a
// window whose chart closes goes back to test values without asking.
TEST(InstantOrderTest, ManualOverrideAndTheCloseQuestion) {
  CScriptedUser user;
  CDialogPrompts prompts;
  CInstantChart chart;
  CPostedOrders dialogOrders;
  CInstantOrderDlg dialog(dialogOrders, prompts);
  dialog.FillForChart(chart.Target());
  EXPECT_EQ(dialog.windowTitle().toStdString(), instantordertext::kChartTitle);
  EXPECT_EQ(dialog.AccountText()->text().toStdString(), "A-1");
  EXPECT_EQ(dialog.ClientText()->text().toStdString(), "Good");
  EXPECT_EQ(dialog.PriceText()->text().toStdString(), "27.5000");
  EXPECT_FALSE(dialog.Override()->isChecked());
  dialog.show();
  dialog.Override()->setChecked(true);
  EXPECT_EQ(chart.stored.m_enabled, 0);
  EXPECT_EQ(chart.copy.m_enabled, 0);
  user.ThenClick(kNoButtonText);
  dialog.close();
  ASSERT_EQ(user.texts.size(), 1u);
  EXPECT_EQ(user.texts[0],
            "You have turned OFF Auto Order Execution, are you sure? \nPress 'Yes' to keep it "
            "OFF,Press 'No' to turn it ON");
  EXPECT_EQ(chart.stored.m_enabled, 1);
  EXPECT_EQ(chart.copy.m_enabled, 1);
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_FALSE(dialog.Attached());

  // Filled again for a chart whose orders are off, the override shows checked.
  chart.stored.m_enabled = 0;
  dialog.FillForChart(chart.Target());
  EXPECT_TRUE(dialog.Override()->isChecked());
  EXPECT_EQ(chart.stored.m_enabled, 0);  // filling changes nothing

  // Test mode asks nothing on closing.
  dialog.FillForTest(chart.Target(), 0);
  EXPECT_EQ(dialog.windowTitle().toStdString(), instantordertext::kTestTitle);
  EXPECT_EQ(dialog.AccountText()->text().toStdString(), instantordertext::kTestAccount);
  dialog.show();
  dialog.close();
  EXPECT_EQ(user.texts.size(), 1u);

  // The chart closes under a window filled for it.
  dialog.FillForChart(chart.Target());
  dialog.show();
  QObject* window = chart.window.get();
  chart.window.reset();
  dialog.ChartClosed(window);
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_FALSE(dialog.Attached());
  EXPECT_FALSE(dialog.Override()->isChecked());
  EXPECT_EQ(dialog.AccountText()->text().toStdString(), instantordertext::kTestAccount);
  EXPECT_EQ(user.texts.size(), 1u);
  EXPECT_EQ(chart.stored.m_enabled, 0);
}

// --- the Order Execution page ---

class CRecordedPrompts final : public IUserPrompts {
 public:
  void ShowMessage(const std::string& text) override { messages.push_back(text); }
  int Ask(const std::string&, const std::vector<std::string>&) override { return 0; }
  std::vector<std::string> messages;
};

// Every field of a block, as text, to compare blocks.
std::string Dump(const OrderExecSettings& s) {
  return StrPrintf(
      "on %d flags %02x limit %d slip %.3f/%.3f pos %d/%d sep %d client '%s' "
      "account '%s' other %d '%s' rt %d %d %d %.1f long %d short %d",
      s.m_enabled, s.m_flags, s.m_limit, s.m_buySlippage, s.m_sellSlippage, s.m_positionKind,
      s.m_positionSize, s.m_separateShortSell,
      FieldText(s.m_clientName, sizeof s.m_clientName).c_str(),
      FieldText(s.m_account, sizeof s.m_account).c_str(), s.m_otherSymbol,
      FieldText(s.m_tradingSymbol, sizeof s.m_tradingSymbol).c_str(), s.m_rtMode, s.m_damping,
      s.m_dampingSeconds, s.m_dampingPercent, s.m_longTrades, s.m_shortTrades);
}

class OrderExecPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::copy_file(ODEXGOOD_PATH, m_plugins.File("odexgood.so"));
    setenv("ODEX_TEST_LOG", m_plugins.File("client.log").c_str(), 1);
    m_clients.LoadOrderClients({m_plugins.Path()}, m_prompts);
    ASSERT_EQ(m_clients.Size(), 1u);
  }
  void TearDown() override { unsetenv("ODEX_TEST_LOG"); }
  static OrderExecSettings Block() {
    OrderExecSettings s;
    s.m_enabled = 1;
    s.m_flags = 0x82;
    s.m_limit = 1;
    s.m_buySlippage = 0.25f;
    s.m_sellSlippage = 0.125f;
    s.m_positionKind = 2;
    s.m_positionSize = 300;
    s.m_separateShortSell = 1;
    std::strcpy(s.m_clientName, "Good");
    std::strcpy(s.m_account, "ACC-0042");
    s.m_otherSymbol = 1;
    std::strcpy(s.m_tradingSymbol, "MSFT");
    s.m_rtMode = 1;
    s.m_damping = 1;
    s.m_dampingSeconds = 45;
    s.m_dampingPercent = 12.5f;
    s.m_longTrades = 1;
    s.m_shortTrades = 0;
    return s;
  }
  CTempDir m_plugins;
  CRecordedPrompts m_prompts;
  COrderClientMap m_clients;
};

// A block loaded and stored again comes back unchanged, the hidden real-time fields included.
TEST_F(OrderExecPageTest, StoresWhatItLoaded) {
  COrderExecPage page(&m_clients, m_prompts);
  const OrderExecSettings block = Block();
  page.Load(block);
  ASSERT_TRUE(page.Validate());
  OrderExecSettings stored;
  page.Store(&stored);
  EXPECT_EQ(Dump(stored), Dump(block));
  EXPECT_TRUE(m_prompts.messages.empty());
  EXPECT_FALSE(page.RealTimeGroup()->isVisibleTo(&page));
}

// How the method and scope bits read, and the one method bit and one scope bit written back;
// a damaged block reads as the nearest sensible settings.
TEST_F(OrderExecPageTest, MethodScopeAndDamagedFields) {
  struct Case {
    uint8_t flags;
    int method;
    uint8_t written;
  };
  const std::vector<Case> cases = {
      {0x81, COrderExecPage::kMethodFull, 0x81},   {0xC1, COrderExecPage::kMethodFull, 0x81},
      {0x21, COrderExecPage::kMethodManual, 0x21}, {0x61, COrderExecPage::kMethodSemi, 0x41},
      {0x00, COrderExecPage::kMethodSemi, 0x41},   {0x22, COrderExecPage::kMethodManual, 0x22},
  };
  COrderExecPage page(&m_clients, m_prompts);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    OrderExecSettings s = Block();
    s.m_flags = c.flags;
    page.Load(s);
    EXPECT_EQ(page.MethodGroup()->checkedId(), c.method);
    OrderExecSettings stored;
    page.Store(&stored);
    EXPECT_EQ(stored.m_flags, c.written);
  }
  // A block never set up offers both kinds of trades; one set up keeps its choice.
  for (const uint8_t flags : {uint8_t{0x00}, uint8_t{0x41}}) {
    OrderExecSettings fresh;
    fresh.m_flags = flags;
    page.Load(fresh);
    OrderExecSettings stored;
    page.Store(&stored);
    EXPECT_EQ(stored.m_longTrades, flags == 0 ? 1 : 0);
    EXPECT_EQ(stored.m_shortTrades, flags == 0 ? 1 : 0);
  }
  OrderExecSettings damaged = Block();
  damaged.m_positionKind = 7;
  damaged.m_positionSize = -5;
  damaged.m_limit = 9;
  damaged.m_buySlippage = std::numeric_limits<float>::quiet_NaN();
  std::memset(damaged.m_account, 'x', sizeof damaged.m_account);  // no terminating NUL
  page.Load(damaged);
  ASSERT_TRUE(page.Validate());
  OrderExecSettings stored;
  page.Store(&stored);
  EXPECT_EQ(stored.m_positionKind, 1);
  EXPECT_EQ(stored.m_positionSize, 0);
  EXPECT_EQ(stored.m_limit, 0);
  EXPECT_EQ(stored.m_buySlippage, 0.0f);
  EXPECT_EQ(FieldText(stored.m_account, sizeof stored.m_account), std::string(49, 'x'));
}

// What the page refuses, with the message it shows; a refused page stores nothing.
TEST_F(OrderExecPageTest, Validation) {
  struct Case {
    const char* name;
    std::function<void(COrderExecPage&)> edit;
    const char* message;  // null: accepted
  };
  const std::vector<Case> cases = {
      {"as loaded", [](COrderExecPage&) {}, nullptr},
      {"slippage not a number", [](COrderExecPage& p) { p.BuySlippage()->setText("abc"); },
       orderexectext::kBadSlippage},
      {"negative slippage", [](COrderExecPage& p) { p.SellSlippage()->setText("-0.5"); },
       orderexectext::kBadSlippage},
      {"huge slippage", [](COrderExecPage& p) { p.SellSlippage()->setText("1e9"); },
       orderexectext::kBadSlippage},
      {"other symbol empty", [](COrderExecPage& p) { p.OtherSymbol()->setText("  "); },
       orderexectext::kNoOtherSymbol},
      {"default symbol, other empty",
       [](COrderExecPage& p) {
         p.OtherSymbol()->setText("");
         p.SymbolGroup()->button(0)->setChecked(true);
       },
       nullptr},
      {"account longer than its field",
       [](COrderExecPage& p) { p.Account()->setText(QString(80, 'a')); }, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_prompts.messages.clear();
    COrderExecPage page(&m_clients, m_prompts);
    page.Load(Block());
    c.edit(page);
    EXPECT_EQ(page.Validate(), c.message == nullptr);
    EXPECT_EQ(m_prompts.messages,
              c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
    if (c.message == nullptr) {
      OrderExecSettings stored;
      page.Store(&stored);
      EXPECT_LE(FieldText(stored.m_account, sizeof stored.m_account).size(), 49u);
    }
  }
}

// The client list: the stored name chooses the first client it begins (ignoring case); a name
// no client matches is reported; "i" lets the chosen client set itself up.
TEST_F(OrderExecPageTest, ClientChoiceAndSetUp) {
  struct Case {
    const char* stored;
    bool reported;
  };
  for (const Case& c : std::vector<Case>{
           {"", false}, {"good", false}, {"Go", false}, {"Nobody", true}, {"Goodbye", true}}) {
    SCOPED_TRACE(c.stored);
    m_prompts.messages.clear();
    COrderExecPage page(&m_clients, m_prompts);
    OrderExecSettings s = Block();
    std::strcpy(s.m_clientName, c.stored);
    page.Load(s);
    EXPECT_EQ(page.ClientList()->currentText().toStdString(), "Good");
    EXPECT_EQ(m_prompts.messages,
              c.reported ? std::vector<std::string>{orderclienttext::kClientNoLongerAvailable}
                         : std::vector<std::string>{});
  }
  COrderExecPage page(&m_clients, m_prompts);
  page.Load(Block());
  page.SetupChosenClient();
  EXPECT_EQ(FileText(m_plugins.File("client.log")), "good|setup\n");
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
