// The main window's order execution under the offscreen platform: order plug-ins loaded at
// start-up from the program's and the user's plugins folders (never the current folder), one
// message per bad file, unloaded at exit; and a chart's trade signal ordering through the
// Instant Order Execution window into the order queue and the Trading Log.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>

#include "app/appstate.h"
#include "app/chartwindow.h"
#include "app/commands.h"
#include "app/mainframe.h"
#include "app/tests/chartsframe.h"
#include "base/prompts.h"
#include "base/strprintf.h"
#include "base/tests/tempdir.h"
#include "chart/chartorders.h"
#include "chart/split.h"
#include "data/barset.h"
#include "indicators/kinds.h"
#include "orders/orderclient.h"
#include "orders/ui/instantorderdlg.h"
#include "orders/ui/ordercenter.h"
#include "orders/ui/orderexecpage.h"
#include "orders/ui/tradelogwindow.h"

namespace fs = std::filesystem;

namespace {

class CRecordedPrompts final : public IUserPrompts {
 public:
  void ShowMessage(const std::string& text) override { messages.push_back(text); }
  int Ask(const std::string& text, const std::vector<std::string>&) override {
    messages.push_back(text);
    return 0;
  }
  std::vector<std::string> messages;
};

std::string Built(const char* name) {
  return std::string(APPORDERS_TEST_PLUGINS) + "/" + name + ".so";
}

// A home folder ($VELTRIX_HOME, also the working folder) with a plugins folder holding a good
// client, an out-of-date one, a file that is no library and a file of another name; the home
// folder itself (the current folder) holds a client that must never load.
class AppOrdersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_old = fs::current_path();
    fs::current_path(m_home.Path());
    setenv("VELTRIX_HOME", m_home.Path().c_str(), 1);
    fs::create_directory(m_home.File("workspaces"));
    fs::create_directory(m_home.File("plugins"));
    fs::copy_file(Built("odexgood"), m_home.File("plugins/odexgood.so"));
    fs::copy_file(Built("odexv100"), m_home.File("plugins/odexv100.so"));
    m_home.Write("plugins/odexjunk.so", "not a library\n");
    m_home.Write("plugins/notes.so", "not a plug-in name\n");
    fs::copy_file(Built("odextwina"), m_home.File("odextwina.so"));
    SetUserPrompts(&m_prompts);
    InitIndicatorDefaults(m_state.indicatorDefaults, m_state.formatBlocks.m_default);
    m_frame = std::make_unique<CChartsFrame>(&m_state);
    StartChartsFrame(*m_frame);
  }
  void TearDown() override {
    m_frame.reset();
    SetUserPrompts(nullptr);
    unsetenv("VELTRIX_HOME");
    fs::current_path(m_old);
  }

  // A daily file chart with the trade signal, its orders manual and on, account "PRACTICE".
  CChartRecord TradeSignalChart() const {
    CChartRequest request = FileChartRequest(std::string(APPORDERS_SAMPLES) + "/daily.txt");
    request.m_openHour = 9;
    request.m_openMinute = 30;
    request.m_closeHour = 16;
    request.m_closeMinute = 5;
    CChartRecord record =
        NewChartRecord(m_state.indicatorDefaults, m_state.formatBlocks.m_default, request);
    CIndicatorSettings& ts = record.m_indicatorSettings[kTradeSignalKind];
    ts.m_inserted = 1;
    ts.m_orderExec.m_enabled = 1;
    ts.m_orderExec.m_flags = 0x21;  // manual, all trades
    std::strcpy(ts.m_orderExec.m_account, "PRACTICE");
    return record;
  }

  CTempDir m_home;
  fs::path m_old;
  CRecordedPrompts m_prompts;
  CAppState m_state;
  std::unique_ptr<CChartsFrame> m_frame;
};

TEST_F(AppOrdersTest, PluginsLoadAtStartUpFromThePluginsFoldersOnly) {
  std::vector<std::string> names = m_frame->Orders()->Clients().GetOrderClientNames();
  std::sort(names.begin(), names.end());
  // The program's own folder brings the paper-trading client, the user's folder "Good"; the
  // client in the current folder and the two bad files are not there.
  EXPECT_EQ(names, (std::vector<std::string>{"Good", "Paper Trading"}));
  const std::string junk = m_home.File("plugins/odexjunk.so");
  const std::string old = m_home.File("plugins/odexv100.so");
  ASSERT_EQ(m_prompts.messages.size(), 2u);
  EXPECT_EQ(
      m_prompts.messages[0].rfind(StrPrintf(orderclienttext::kErrorWhileLoading, junk.c_str()) +
                                      orderclienttext::kCannotLoad,
                                  0),
      0u)
      << m_prompts.messages[0];
  EXPECT_EQ(m_prompts.messages[1], StrPrintf(orderclienttext::kErrorWhileLoading, old.c_str()) +
                                       orderclienttext::kOutOfDate);

  // At exit every client is unloaded.
  const std::string good = m_home.File("plugins/odexgood.so");
  void* loaded = dlopen(good.c_str(), RTLD_NOW | RTLD_NOLOAD);
  EXPECT_NE(loaded, nullptr);
  if (loaded != nullptr) dlclose(loaded);
  m_frame.reset();
  EXPECT_EQ(dlopen(good.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);
}

// A chart whose trade signal has manual order execution: Instant Order Execution opens for its
// newest bar, an order placed there goes through the chart's signal into the main window's
// queue, is shown to the user to place, and is listed in the Trading Log.
TEST_F(AppOrdersTest, InstantOrderFromAChartReachesTheTradingLog) {
  CChartRecord record = TradeSignalChart();
  CAppChartFrame* chart = m_frame->CreateChartWindow(record, true, 1);
  ASSERT_NE(chart, nullptr);
  ASSERT_TRUE(ProcessEventsUntil([&] { return chart->HasTradeSignal(); }));
  ASSERT_NE(chart->Orders()->Generator(), nullptr);
  EXPECT_TRUE(chart->OrderExecutionEnabled());

  m_frame->RunCommand(ID_INSTANT_ORDER);
  CInstantOrderDlg* dialog = m_frame->Orders()->InstantOrderDialog();
  ASSERT_TRUE(dialog->isVisible());
  EXPECT_EQ(dialog->windowTitle().toStdString(), instantordertext::kChartTitle);
  EXPECT_EQ(dialog->AccountText()->text().toStdString(), "PRACTICE");
  EXPECT_FALSE(dialog->Override()->isChecked());
  dialog->Override()->setChecked(true);
  EXPECT_FALSE(chart->OrderExecutionEnabled());  // the user trades by hand now
  dialog->Size()->setValue(25);
  dialog->Button(instantordertext::kBuy)->click();
  ASSERT_TRUE(ProcessEventsUntil([&] { return m_frame->Orders()->Desk().Placed().size() == 1; }));
  const std::string close = dialog->PriceText()->text().toStdString();
  EXPECT_EQ(m_prompts.messages.back(),
            "Now you can manually place the order:\nBUY " + chart->BarSet()->GetSymbol() +
                " 25 shares at MARKET, Price: " + StrPrintf("%f", std::stof(close)));

  m_frame->RunCommand(ID_SHOW_TRADE_LOG);
  const CTradeLogWindow* log = m_frame->Orders()->TradeLogWindow();
  ASSERT_NE(log, nullptr);
  EXPECT_TRUE(log->isVisible());
  ASSERT_EQ(log->RowCount(), 1);
  EXPECT_EQ(log->Cell(0, kColAccount), "PRACTICE");
  EXPECT_EQ(log->Cell(0, kColMode), "MANUAL/IOE");
  EXPECT_EQ(log->Cell(0, kColStatus), "Placed");
  EXPECT_TRUE(fs::exists(m_home.File("tradelog")));

  // Closing the chart lets the window go without a question.
  const size_t asked = m_prompts.messages.size();
  QPointer<CAppChartFrame> closing(chart);
  chart->CloseWithoutAsking();
  ASSERT_TRUE(ProcessEventsUntil([&] {
    // The window goes by a deferred delete, which only an event loop (not this one) runs.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return closing.isNull();
  }));
  ASSERT_TRUE(ProcessEventsUntil([&] { return !dialog->isVisible(); }));
  EXPECT_FALSE(dialog->Attached());
  EXPECT_EQ(m_prompts.messages.size(), asked);
}

// The chart window's menu opens its Order Execution settings; OK stores them into the chart,
// whose signal orders with them from then on, and the workspace counts as changed.
TEST_F(AppOrdersTest, OrderExecutionSettingsFromTheChartWindowMenu) {
  CAppChartFrame* chart = m_frame->CreateChartWindow(TradeSignalChart(), true, 1);
  ASSERT_NE(chart, nullptr);
  ASSERT_TRUE(ProcessEventsUntil([&] { return chart->HasTradeSignal(); }));
  m_frame->Workspaces().At(1).m_modified = false;
  auto* window = qobject_cast<QMdiSubWindow*>(chart->parentWidget());
  ASSERT_NE(window, nullptr);
  QAction* settings = nullptr;
  for (QAction* action : window->systemMenu()->actions()) {
    if (action->text() == "Order Execution...") settings = action;
  }
  ASSERT_NE(settings, nullptr);

  CScriptedUser user;
  user.Then([](QDialog* dialog) {
    auto* page = dialog->findChild<COrderExecPage*>();
    ASSERT_NE(page, nullptr);
    page->EnableBox()->setChecked(false);
    page->MethodGroup()->button(COrderExecPage::kMethodSemi)->setChecked(true);
    page->Account()->setText("LIVE-7");
    Click(dialog, "OK");
  });
  settings->trigger();
  EXPECT_EQ(user.captions, std::vector<std::string>{orderexectext::kTitle});
  const OrderExecSettings& stored = *chart->Orders()->StoredOrderExec();
  EXPECT_EQ(stored.m_enabled, 0);
  EXPECT_EQ(stored.m_flags, kOrderSemiAuto | kOrderAllTrades);
  EXPECT_EQ(FieldText(stored.m_account, sizeof stored.m_account), "LIVE-7");
  EXPECT_FALSE(chart->OrderExecutionEnabled());
  EXPECT_EQ(chart->Orders()->Signal()->m_orderExec.m_enabled, 0);
  EXPECT_EQ(FieldText(chart->Orders()->Signal()->m_orderExec.m_account, 50), "LIVE-7");
  EXPECT_TRUE(m_frame->Workspaces().At(1).m_modified);
}

// A trade signal the chart's settings come to hold by another way than the chart's own data
// request (a settings dialog remaking it) is given its orders at the frame's next tick.
TEST_F(AppOrdersTest, ARemadeTradeSignalIsGivenItsOrders) {
  CAppChartFrame* chart = m_frame->CreateChartWindow(TradeSignalChart(), true, 1);
  ASSERT_NE(chart, nullptr);
  ASSERT_TRUE(ProcessEventsUntil([&] { return chart->HasTradeSignal(); }));
  CIndicatorSettings& ts = chart->Split()->m_indicatorSettings[kTradeSignalKind];
  chart->BarSet()->RemoveIndicator(ts.m_indicator->GetId());
  auto* remade = static_cast<CTradeSignalIndicator*>(
      MakeIndicatorFromSettings(ts, kTradeSignalKind, chart->BarSet()));
  ASSERT_NE(remade, nullptr);
  chart->OnIconTimer();
  ASSERT_NE(chart->Orders()->Generator(), nullptr);
  EXPECT_EQ(remade->Orders(), chart->Orders()->Generator());
  EXPECT_EQ(chart->Orders()->Signal(), remade);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
