// The report and analysis windows in the main window under the offscreen platform, on the
// samples: "TradeSignal Report" opens the chart's report window in the MDI area, a row clicked
// in it highlights the trade's entry bar in the chart, a bar clicked in the chart selects its
// trade in the report, closing the chart closes its report; "Support / Resistance
// Distribution" lists the levels of the chart's Veltrix2 or says that it is missing.
#include <gtest/gtest.h>

#include <functional>

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <QTreeWidget>
#include <map>

#include "app/chartwindow.h"
#include "app/commands.h"
#include "app/tests/chartsframe.h"
#include "base/localtime.h"
#include "chart/split.h"
#include "gui/msgdlg.h"
#include "gui/tests/scripteduser.h"
#include "indicators/primitives.h"
#include "tools/ui/srdistdlg.h"
#include "tradesignal/ui/report/reportwnd.h"
#include "tradesignal/signalreport.h"

namespace {

// A chart of a sample file with the indicator kinds `kinds` inserted.
CChartRecord SampleChart(const CAppState& state, const char* name,
                         std::initializer_list<int> kinds) {
  CChartRequest r = InitialSymbolWindowFormat(1700000000).request;
  r.m_interval = static_cast<int32_t>(ChartInterval::File);
  r.m_filePath = std::string(APPREPORTS_SAMPLES) + "/" + name;
  r.m_symbol = name;
  r.m_firstDate = static_cast<int32_t>(*MakeLocalTime(2020, 1, 2, 5, 0, 0));
  r.m_lastDate = static_cast<int32_t>(*MakeLocalTime(2026, 6, 30, 23, 59, 59));
  r.m_openHour = 0;
  r.m_closeHour = 23;
  r.m_closeMinute = 59;
  r.m_daysBack = 730;
  CChartRecord record = NewChartRecord(state.indicatorDefaults, state.formatBlocks.m_default, r);
  for (int kind : kinds) record.m_indicatorSettings[kind].m_inserted = 1;
  record.m_lastVisiblePane = LowestPaneInUse(record.m_indicatorSettings);
  return record;
}

class AppReportsTest : public ChartsFrameTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(PrimitivesBound() || BindPrimitives());
    ChartsFrameTest::SetUp();
    m_frame->resize(1200, 900);
  }
  CAppChartFrame* OpenChart(const char* name, std::initializer_list<int> kinds) {
    CAppChartFrame* chart = m_frame->CreateChartWindow(SampleChart(m_state, name, kinds), true, 1);
    EXPECT_NE(chart, nullptr);
    if (chart == nullptr) return nullptr;
    auto* sub = qobject_cast<QMdiSubWindow*>(chart->parentWidget());
    sub->resize(1000, 600);
    m_frame->MdiArea()->setActiveSubWindow(sub);
    EXPECT_TRUE(WaitFor([chart] { return chart->BarSet() && chart->BarSet()->GetCount() > 0; }));
    return chart;
  }
};

// Windows closed here are deleted later: no event loop runs to do it.
bool Deleted(const QPointer<QObject>& object) {
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  return object.isNull();
}

TEST_F(AppReportsTest, ReportWindowSelectsTradesBothWaysWithItsChart) {
  CAppChartFrame* chart = OpenChart("5min.txt", {kTradeSignalKind});
  ASSERT_NE(chart, nullptr);
  m_frame->RunCommand(ID_TRADESIGNAL_REPORT);
  CReportWnd* report = chart->ReportWindow();
  ASSERT_NE(report, nullptr);
  QMdiSubWindow* sub = m_frame->MdiArea()->activeSubWindow();
  ASSERT_NE(sub, nullptr);
  EXPECT_TRUE(sub->isAncestorOf(report));
  // With the report window active, the command says so and opens nothing more.
  {
    CScriptedUser user;
    user.ThenClick("OK");
    m_frame->RunCommand(ID_TRADESIGNAL_REPORT);
    ASSERT_EQ(user.texts.size(), 1u);
    EXPECT_EQ(user.texts[0], "The report window is already active.");
    EXPECT_EQ(m_frame->MdiArea()->subWindowList().size(), 2);
  }
  auto* signal = dynamic_cast<CTradeSignalIndicator*>(
      chart->Split()->m_indicatorSettings[kTradeSignalKind].m_indicator);
  ASSERT_NE(signal, nullptr);
  const std::vector<CTradeRecord> trades = signal->Trades();
  ASSERT_GT(trades.size(), 3u);

  // Report to chart: the clicked row's entry bar is highlighted in every pane in use.
  const CReportRowRect row = report->Result().m_rows[1];
  report->Surface()->ScrollTo(0, std::max(0, row.m_rect.m_top - 40));
  const QPoint at((row.m_rect.m_left + row.m_rect.m_right) / 2,
                  (row.m_rect.m_top + row.m_rect.m_bottom) / 2);
  QTest::mouseClick(report->Surface()->viewport(), Qt::LeftButton, {},
                    at - report->Surface()->ScrollPosition());
  EXPECT_EQ(report->SelectedTrade(), row.m_trade);
  EXPECT_EQ(chart->View(0)->HighlightedBar(), trades[row.m_trade].m_entryBar);

  // Chart to report: the bars under the pointer across pane 0, then a click on a bar inside
  // a trade of those in view.
  QWidget* pane = chart->View(0);
  std::map<int, int> xOfBar;
  for (int x = 0; x < pane->width(); ++x) {
    QTest::mouseMove(pane, QPoint(x, pane->height() / 2));
    const int bar = chart->View(0)->HighlightedBar();
    if (bar >= 0 && !xOfBar.count(bar)) xOfBar[bar] = x;
  }
  ASSERT_FALSE(xOfBar.empty());
  int wanted = -1, trade = -1;
  for (size_t k = 0; k < trades.size() && wanted < 0; ++k) {
    const int inside = trades[k].m_entryBar + 1;
    if (inside <= trades[k].m_closeBar && xOfBar.count(inside) &&
        static_cast<int>(k) != row.m_trade) {
      wanted = inside;
      trade = static_cast<int>(k);
    }
  }
  ASSERT_GE(wanted, 0);
  QTest::mouseClick(pane, Qt::LeftButton, {}, QPoint(xOfBar[wanted], pane->height() / 2));
  EXPECT_EQ(report->SelectedTrade(), trade);
  EXPECT_EQ(chart->View(0)->HighlightedBar(), trades[trade].m_entryBar);

  // It shows with its chart's workspace (once the chart's change is over).
  m_frame->SelectWorkspace(2);
  QApplication::processEvents();
  EXPECT_FALSE(report->isVisibleTo(m_frame.get()));
  m_frame->SelectWorkspace(1);
  QApplication::processEvents();
  EXPECT_TRUE(report->isVisibleTo(m_frame.get()));

  // The report window goes with its chart.
  QPointer<QObject> gone(report);
  chart->CloseWithoutAsking();
  ASSERT_TRUE(WaitFor([&] { return Deleted(gone); }));
}

// A report follows its chart's window: maximising, tiling and cascading with the report open
// return (they once recursed until the program crashed) and leave both windows shown; hiding
// the chart (as a change of workspace does) hides its report.
TEST_F(AppReportsTest, ReportFollowsItsChartThroughMaximiseTileAndCascade) {
  CAppChartFrame* chart = OpenChart("5min.txt", {kTradeSignalKind});
  ASSERT_NE(chart, nullptr);
  auto* chartSub = qobject_cast<QMdiSubWindow*>(chart->parentWidget());
  m_frame->RunCommand(ID_TRADESIGNAL_REPORT);
  ASSERT_NE(chart->ReportWindow(), nullptr);
  QMdiSubWindow* reportSub = m_frame->MdiArea()->activeSubWindow();
  ASSERT_NE(reportSub, chartSub);
  m_frame->show();
  const std::function<void()> steps[] = {
      [&] { m_frame->RunCommand(ID_WINDOW_TILE_HORZ); },
      [&] { chartSub->showMaximized(); },
      [&] { chartSub->showNormal(); },
      [&] { reportSub->showMaximized(); },
      [&] { chartSub->showMaximized(); },
      [&] { m_frame->RunCommand(ID_WINDOW_CASCADE); },
      [&] { m_frame->RunCommand(ID_WINDOW_TILE_VERT); },
  };
  for (size_t i = 0; i < std::size(steps); ++i) {
    steps[i]();
    QApplication::processEvents();
    EXPECT_TRUE(chartSub->isVisible()) << "step " << i;
    EXPECT_TRUE(reportSub->isVisible()) << "step " << i;
  }
  chartSub->hide();
  QApplication::processEvents();
  EXPECT_FALSE(reportSub->isVisible());
  chartSub->show();
  QApplication::processEvents();
  EXPECT_TRUE(reportSub->isVisible());
  m_frame->hide();
}

TEST_F(AppReportsTest, FilterChartReportsTheLongSideOnItsSourceBars) {
  CChartRecord sourceRecord = SampleChart(m_state, "daily.txt", {kTradeSignalKind});
  for (CChartRequest& view : sourceRecord.m_views) view.m_chartId = 31;
  CAppChartFrame* source = m_frame->CreateChartWindow(sourceRecord, true, 1);
  ASSERT_NE(source, nullptr);
  CChartRequest filterRequest = InitialSymbolWindowFormat(1700000000).request;
  filterRequest.m_symbol = "Filter of daily.txt";
  filterRequest.m_filterChart = 1;
  filterRequest.m_chartId = 31;
  CChartRecord filterRecord =
      NewChartRecord(m_state.indicatorDefaults, m_state.formatBlocks.m_default, filterRequest);
  filterRecord.m_indicatorSettings[kTradeSignalKind].m_inserted = 1;
  CAppChartFrame* filter = m_frame->CreateChartWindow(filterRecord, true, 1);
  ASSERT_NE(filter, nullptr);
  ASSERT_TRUE(WaitFor([&] { return filter->FilterSourceFound() && filter->BarSet(); }));
  // Without the feed, the Filter Chart's bars are its source's equity curve as the report
  // makes them.
  auto* sourceSignal = dynamic_cast<CTradeSignalIndicator*>(
      source->Split()->m_indicatorSettings[kTradeSignalKind].m_indicator);
  ASSERT_NE(sourceSignal, nullptr);
  CReportRequest equity;
  equity.m_equityBarSet = filter->BarSet();
  RunTradeSignalReport(*sourceSignal, equity);
  ASSERT_GT(filter->BarSet()->GetCount(), 0);
  filter->BarSet()->UpdateIndicatorsFrom(0);
  m_frame->MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(filter->parentWidget()));
  m_frame->RunCommand(ID_TRADESIGNAL_REPORT);
  CReportWnd* report = filter->ReportWindow();
  ASSERT_NE(report, nullptr);
  for (ReportCommand view :
       {ReportCommand::kViewAll, ReportCommand::kViewLong, ReportCommand::kViewShort}) {
    EXPECT_FALSE(report->Action(view)->isEnabled());
  }
  auto* signal = dynamic_cast<CTradeSignalIndicator*>(
      filter->Split()->m_indicatorSettings[kTradeSignalKind].m_indicator);
  ASSERT_NE(signal, nullptr);
  EXPECT_EQ(signal->m_view.m_viewLong, 1);
  ASSERT_FALSE(report->Result().m_rows.empty());
  // A row's entry bar (a bar of the source) is highlighted in the source chart.
  const CReportRowRect row = report->Result().m_rows.front();
  report->SelectTrade(row.m_trade);
  const int entry = signal->Trades()[row.m_trade].m_entryBar;
  EXPECT_EQ(source->View(0)->HighlightedBar(), entry);
}

TEST_F(AppReportsTest, SupportResistanceWindowServesTheActiveChart) {
  // Without Veltrix2 applied, the message; no window.
  CAppChartFrame* plain = OpenChart("daily.txt", {kTradeSignalKind});
  ASSERT_NE(plain, nullptr);
  {
    CScriptedUser user;
    user.ThenClick("OK");
    m_frame->RunCommand(ID_SR_DISTRIBUTION);
    ASSERT_EQ(user.texts.size(), 1u);
    EXPECT_EQ(user.texts[0], kSrNoVeltrix2Text);
  }
  EXPECT_EQ(m_frame->findChild<CSrDistributionDlg*>(), nullptr);

  // With it, the window lists the levels; it is kept and hides when its chart closes.
  CAppChartFrame* chart = OpenChart("daily.txt", {kTradeSignalKind, 2});
  ASSERT_NE(chart, nullptr);
  m_frame->RunCommand(ID_SR_DISTRIBUTION);
  auto* dialog = m_frame->findChild<CSrDistributionDlg*>();
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_GT(dialog->List()->topLevelItemCount(), 0);
  QPointer<QObject> closed(chart);
  chart->CloseWithoutAsking();
  ASSERT_TRUE(WaitFor([&] { return Deleted(closed); }));
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_EQ(dialog->List()->topLevelItemCount(), 0);
  EXPECT_EQ(m_frame->findChild<CSrDistributionDlg*>(), dialog);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
