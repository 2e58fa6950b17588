// The main window's scan and alert side: the alert routing installed at start-up, the Alert
// Center and pop-up commands, "Goto Chart" across workspaces, the alert sounds around a feed
// response and "Music Alert", and the autoscan chart as a chart window of the main window.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTableWidget>
#include <filesystem>
#include <functional>

#include "app/appstate.h"
#include "app/chartwindow.h"
#include "app/commands.h"
#include "app/mainframe.h"
#include "app/mainframescan.h"
#include "app/tests/chartsframe.h"
#include "base/tests/tempdir.h"
#include "chart/split.h"
#include "data/barset.h"
#include "data/tests/testsupport.h"
#include "gui/tests/scripteduser.h"
#include "indicators/kinds.h"

namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;

std::string Param(const CIndicatorSettings& record, const char* name) {
  for (int p = 0; p < record.m_paramCount; ++p) {
    if (record.m_params[p].m_name == name) return record.m_params[p].ToText();
  }
  return "<none>";
}

class AppScanTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetUserPrompts(&m_prompts);
    m_old = fs::current_path();
    fs::current_path(m_dir.Path());
    m_frame = std::make_unique<CChartsFrame>(&m_state);
    StartChartsFrame(*m_frame);
    ASSERT_FALSE(HasFatalFailure());
    m_scan = m_frame->Scan();
    ASSERT_NE(m_scan, nullptr);
  }
  void TearDown() override {
    m_frame.reset();
    SetUserPrompts(nullptr);
    fs::current_path(m_old);
  }
  CScanDataRequest Range(const std::string& symbol) {
    CScanOptions options;
    options.lastDate = Local(2024, 12, 2, 12);
    options.days = 366;
    return ScanRequestFor(symbol, options);
  }
  CAlertRecord Alert(const CBarSet* set, int workspace) {
    CAlertRecord alert;
    alert.time = Local(2024, 12, 2, 16);
    alert.symbol = set->GetSymbol();
    alert.intervalName = "Daily";
    alert.alertName = "Veltrix1 Buy Setup";
    alert.price = 12.5f;
    alert.workspaceName = "Workspace 1";
    alert.workspaceNumber = workspace;
    alert.barSetId = set->GetId();
    return alert;
  }

  CZoneScope m_zone{"America/New_York"};
  CRecordingPrompts m_prompts;
  CTempDir m_dir;
  fs::path m_old;
  CAppState m_state;
  std::unique_ptr<CChartsFrame> m_frame;
  CFrameScan* m_scan = nullptr;
};

TEST_F(AppScanTest, AlertsReachTheAlertCenterAndPopupsWhichLeadBackToTheChart) {
  // The scan and alert commands are live; RaiseAlert's sink is the frame's router.
  for (int id : {ID_ALERT_CENTER, ID_AUTOSCAN_SETUP, ID_AUTOSCAN_RUN, ID_AUTOSCAN_STOP,
                 ID_AUTOSCAN_RESULTS, ID_PORTFOLIO_PROFIT_TEST, ID_MUSIC_ALERT}) {
    EXPECT_TRUE(m_frame->Action(id)->isEnabled()) << id;
  }
  EXPECT_EQ(&AlertSink(), &m_scan->Router());

  // A chart in workspace 1 whose set alerts while workspace 3 is shown.
  m_scan->OpenAutoscanChart(Range("ZZA"));
  CAppChartFrame* chart = m_scan->AutoscanChart();
  ASSERT_NE(chart, nullptr);
  ASSERT_NE(chart->BarSet(), nullptr);
  m_frame->SelectWorkspace(3);
  AlertSink().AddAlert(Alert(chart->BarSet(), 1));
  m_frame->RunCommand(ID_SHOW_ALERT_CENTER);
  CAlertWindows* windows = m_scan->AlertWindows();
  EXPECT_TRUE(windows->AlertCenter()->isVisible());
  ASSERT_EQ(windows->AlertCenter()->Table()->rowCount(), 1);
  EXPECT_EQ(windows->AlertCenter()->Table()->item(0, 1)->text(), "ZZA");
  ASSERT_EQ(windows->ShownPopups(), 1);
  Click(windows->Popup(0), kGotoChartButtonText);
  EXPECT_EQ(m_frame->Workspaces().Current(), 1);
  EXPECT_EQ(m_frame->MdiArea()->activeSubWindow(), chart->parentWidget());
  EXPECT_EQ(windows->ShownPopups(), 0);
}

TEST_F(AppScanTest, SoundsFollowEachFeedResponseAndMusicAlertSwitchesThem) {
  m_frame->BeginFeedRecord();
  SetPendingAlertSound(kAlertSoundDown);
  m_frame->EndFeedRecord();
  m_frame->RunCommand(ID_MUSIC_ALERT);
  m_frame->BeginFeedRecord();
  SetPendingAlertSound(kAlertSoundUp);
  m_frame->EndFeedRecord();
  m_frame->RunCommand(ID_MUSIC_ALERT);
  // After a dialog rebuilt a chart only the up and down sounds play.
  for (int32_t code : {kAlertSoundSecondDown, kAlertSoundUp}) {
    SetPendingAlertSound(code);
    m_frame->PlayDialogAlertSound();
    EXPECT_EQ(PendingAlertSound(), kAlertSoundNone);
  }
  // The program's own sound files, from the sounds folder beside it.
  EXPECT_THAT(m_scan->Player().Played(), ElementsAre("dn.wav", "up.wav", "up.wav"));
  EXPECT_THAT(m_prompts.messages, ElementsAre(kSoundNowOffText, kSoundNowOnText));
}

TEST_F(AppScanTest, TheAutoscanChartIsOneChartWindowThatFollowsTheScan) {
  // The kinds chosen for autoscan are inserted in the chart.
  m_state.indicatorDefaults[kTradeSignalKindIndex].m_autoscan = 1;
  m_scan->OpenAutoscanChart(Range("ZZA"));
  QPointer<CAppChartFrame> chart = m_scan->AutoscanChart();
  ASSERT_NE(chart, nullptr);
  EXPECT_TRUE(chart->IsAutoscanChart());
  EXPECT_EQ(chart->windowTitle().toStdString(), "ZZA Daily (Autoscan)");
  EXPECT_EQ(chart->Split()->m_indicatorSettings[kTradeSignalKindIndex].m_inserted, 1);
  EXPECT_EQ(chart->Request().m_daysBack, 366);
  EXPECT_EQ(m_frame->LastSymbolFormat().request.m_symbol, "ZZA");

  // A second run reuses it; a chosen TSPC reaches its trade signal records.
  m_scan->OpenAutoscanChart(Range("ZZB"));
  EXPECT_EQ(m_scan->AutoscanChart(), chart.data());
  EXPECT_EQ(chart->Request().m_symbol, "ZZB");
  CAutoSelectResult chosen;
  chosen.done = true;
  chosen.tspc = 7;
  chosen.tsMode = 4;
  m_scan->ShowInAutoscanChart("ZZC", &chosen);
  EXPECT_EQ(chart->Request().m_symbol, "ZZC");
  EXPECT_EQ(Param(chart->Split()->m_indicatorSettings[kTradeSignalKindIndex], "RISK"), "7");
  EXPECT_EQ(Param(chart->Split()->m_indicatorSettings[kTradeSignalKindIndex], "TSMODE"), "4");
  EXPECT_EQ(Param(chart->Split()->m_indicatorSettings[kTradeSignal13KindIndex], "RISK"), "7");
  EXPECT_EQ(m_frame->MdiArea()->subWindowList().size(), 1);

  // Typing into it is refused; closing it resets the scan.
  m_frame->ChangeSymbolBox("Q");
  EXPECT_THAT(m_prompts.messages, ElementsAre(kAutoscanSymbolText));
  chart->CloseWithoutAsking();
  ASSERT_TRUE(WaitFor([&] {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return chart.isNull();
  }));
  EXPECT_FALSE(m_scan->HasAutoscanChart());
  EXPECT_EQ(m_scan->Desk()->Scan().SetCount(), 0);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
