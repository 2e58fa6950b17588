// The indicator dialogs and the info panel in the main window under the offscreen platform, on
// real chart windows of a real workspace file: settings made in Insert Analysis and Format
// Indicators reach the chart's indicators and come back from a saved workspace, the commands'
// refusals, and clicks on bars in info mode showing each bar in the panel.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <filesystem>
#include <functional>

#include "app/appstate.h"
#include "app/chartwindow.h"
#include "app/commands.h"
#include "app/mainframe.h"
#include "app/tests/chartsframe.h"
#include "base/localtime.h"
#include "base/tests/tempdir.h"
#include "chart/info/infoplace.h"
#include "chart/info/infotext.h"
#include "chart/infomode.h"
#include "chart/kit/graph.h"
#include "chart/split.h"
#include "chart/ui/infopanel.h"
#include "chart/veltrixview.h"
#include "data/barset.h"
#include "gui/msgdlg.h"
#include "gui/tests/scripteduser.h"
#include "indicators/kinds.h"
#include "indicators/ui/formatindicatorsdlg.h"
#include "indicators/ui/indicatorformat.h"
#include "indicators/ui/tests/formatdriver.h"
#include "workspace/workspacefile.h"

namespace fs = std::filesystem;

namespace {

// Used both as indices into a chart's indicator settings table and as row numbers of the Insert
// Analysis "kinds" list (see list->item(kStochastic)), so the tests depend on the list rows
// following the table's order.
constexpr int kMovingAverage = 5;
constexpr int kStochastic = 6;
constexpr int kBollinger = 13;

// Starts from the request InitialSymbolWindowFormat gives and turns it into a file chart. The
// symbol is the bare file name, so ".../daily.txt" gives "daily.txt". Both date bounds are made in
// the local time zone that main fixes.
CChartRequest FileRequest(const std::string& path) {
  CChartRequest r = InitialSymbolWindowFormat(1700000000).request;
  r.m_interval = static_cast<int32_t>(ChartInterval::File);
  r.m_filePath = path;
  r.m_symbol = fs::path(path).filename().string();
  r.m_firstDate = static_cast<int32_t>(*MakeLocalTime(2020, 1, 2, 5, 0, 0));
  r.m_lastDate = static_cast<int32_t>(*MakeLocalTime(2026, 6, 30, 23, 59, 59));
  return r;
}

// The simple average of the closes of the `n` bars up to bar `i`.
double CloseAverage(const CBarSet& set, int i, int n) {
  // Sums bars i-n+1 through i, so the caller needs i >= n-1. For i = 100 and n = 21 that is bars
  // 80..100, which is 21 closes.
  double sum = 0;
  for (int k = i - n + 1; k <= i; ++k) sum += set.GetBar(k).close;
  return sum / n;
}

// Each test gets a frame from ChartsFrameTest with m_frame, m_state and m_dir. Charts here are
// opened into numbered workspaces, and workspace 1 is the default.
class AppIndicatorsTest : public ChartsFrameTest {
 protected:
  // Opens a workspace of one daily file chart with `kinds` inserted into workspace `index`.
  CAppChartFrame* OpenChart(std::initializer_list<int> kinds, int index = 1) {
    // The record takes the application's indicator defaults, so a chart starts with the same
    // parameters that m_state.indicatorDefaults holds.
    CChartRecord record =
        NewChartRecord(m_state.indicatorDefaults, m_state.formatBlocks.m_default,
                       FileRequest(std::string(APPINDICATORS_SAMPLES) + "/daily.txt"));
    for (int kind : kinds) record.m_indicatorSettings[kind].m_inserted = 1;
    // EXPECT is used rather than ASSERT because gtest's ASSERT macros only work in functions
    // returning void. The helper returns nullptr instead, and each test asserts on that.
    EXPECT_TRUE(m_frame->OpenWorkspaceFile(WriteWorkspace("charts", {record}), index));
    const std::vector<CAppChartFrame*> charts = m_frame->ChartsOfWorkspace(index);
    EXPECT_EQ(charts.size(), 1u);
    if (charts.empty()) return nullptr;
    // Commands such as Insert Analysis act on the active chart, so the new chart's MDI subwindow
    // is made active before any RunCommand.
    m_frame->MdiArea()->setActiveSubWindow(
        qobject_cast<QMdiSubWindow*>(charts.front()->parentWidget()));
    return charts.front();
  }
};

TEST_F(AppIndicatorsTest, DialogSettingsReachTheIndicatorsAndComeBackFromTheWorkspace) {
  CAppChartFrame* chart = OpenChart({kMovingAverage});
  ASSERT_NE(chart, nullptr);
  ASSERT_NE(chart->BarSet(), nullptr);
  CScriptedUser user;
  // Scripted steps answer dialogs in the order they show up. The captions check below confirms
  // that order: Insert Analysis first, then the Format Indicators dialog its button opens.
  user.Then([](QDialog* insert) {
    auto* list = Child<QListWidget>(insert, "kinds");
    list->item(kStochastic)->setCheckState(Qt::Checked);
    Click(insert, kFormatIndicatorButtonText);
    Click(insert, "OK");
  });
  user.Then([](QDialog* d) {
    auto& format = *static_cast<CFormatIndicatorsDlg*>(d);
    ChooseKind(format, kMovingAverage);
    // One value per line. Here the moving average's first parameter becomes 21, and that period is
    // checked against CloseAverage(set, bar, 21) below.
    TypeValues(d, "21");
    ChooseKind(format, kStochastic);
    TypeValues(d, "5\n2");
    // This moves the stochastic to subgraph 2, which is why pane 2 must become the last visible
    // pane and hold items.
    Child<QCheckBox>(d, "subgraph2")->click();
    Click(d, "OK");
  });
  m_frame->RunCommand(ID_INSERT_ANALYSIS);
  ASSERT_EQ(user.captions,
            (std::vector<std::string>{kInsertAnalysisCaption, kFormatChartIndicatorsCaption}));

  // The chart's indicators are made again from the formatted records and computed.
  const CIndicatorSettingsTable& records = chart->Split()->m_indicatorSettings;
  const CBarSet& set = *chart->BarSet();
  // The newest bar is used, and CloseAverage needs at least 21 bars before it.
  const int bar = set.GetCount() - 1;
  ASSERT_NE(records[kMovingAverage].m_indicator, nullptr);
  ASSERT_NE(records[kStochastic].m_indicator, nullptr);
  EXPECT_NEAR(records[kMovingAverage].m_indicator->GetBar(bar)->m_value[0],
              CloseAverage(set, bar, 21), 1e-3);
  EXPECT_EQ(records[kStochastic].m_indicator->GetParameters()[1].m_int, 2);
  EXPECT_EQ(chart->Split()->m_lastVisiblePane, 2);
  EXPECT_TRUE(chart->View(2)->isVisibleTo(chart));
  EXPECT_GT(chart->View(2)->ItemCount(), 0);
  EXPECT_TRUE(m_frame->Workspaces().At(1).m_modified);
  // The application's defaults are as they were.
  EXPECT_EQ(m_state.indicatorDefaults[kMovingAverage].m_params[0].m_int, 10);
  EXPECT_EQ(m_state.indicatorDefaults[kStochastic].m_subgraph, 1);

  // This is a round trip: save workspace 1 to a file, then open that file as workspace 2, which
  // builds a second chart from the stored records alone.
  const std::string saved = m_dir.File("saved.aws");
  ASSERT_TRUE(m_frame->SaveWorkspaceFile(1, saved));
  ASSERT_TRUE(m_frame->OpenWorkspaceFile(saved, 2));
  const std::vector<CAppChartFrame*> reopened = m_frame->ChartsOfWorkspace(2);
  ASSERT_EQ(reopened.size(), 1u);
  const CIndicatorSettingsTable& again = reopened[0]->Split()->m_indicatorSettings;
  ASSERT_NE(again[kMovingAverage].m_indicator, nullptr);
  EXPECT_EQ(again[kMovingAverage].m_indicator->GetParameters()[0].m_int, 21);
  // The reopened chart loads the same file, so the first chart's bar set and bar index still give
  // the expected average.
  EXPECT_NEAR(again[kMovingAverage].m_indicator->GetBar(bar)->m_value[0],
              CloseAverage(set, bar, 21), 1e-3);
  EXPECT_EQ(again[kStochastic].m_inserted, 1);
  EXPECT_EQ(again[kStochastic].m_subgraph, 2);
  EXPECT_EQ(again[kStochastic].m_params[0].m_int, 5);
  EXPECT_EQ(reopened[0]->Split()->m_lastVisiblePane, 2);
}

TEST_F(AppIndicatorsTest, FormatIndicatorsChangesTheDefaultsAndTheActiveChart) {
  CAppChartFrame* chart = OpenChart({kBollinger});
  ASSERT_NE(chart, nullptr);
  CScriptedUser user;
  user.Then([](QDialog* d) {
    ChooseKind(*static_cast<CFormatIndicatorsDlg*>(d), kBollinger);
    // Only the second value, 30, is checked. The Format Indicators command writes it both to the
    // defaults and to the active chart's record.
    TypeValues(d, "0\n30");
    Click(d, "OK");
  });
  m_frame->RunCommand(ID_FORMAT_INDICATORS);
  ASSERT_EQ(user.captions, std::vector<std::string>{kFormatIndicatorsCaption});
  EXPECT_EQ(m_state.indicatorDefaults[kBollinger].m_params[1].m_int, 30);
  const CIndicatorSettings& record = chart->Split()->m_indicatorSettings[kBollinger];
  EXPECT_EQ(record.m_params[1].m_int, 30);
  ASSERT_NE(record.m_indicator, nullptr);
  EXPECT_EQ(record.m_indicator->GetParameters()[1].m_int, 30);

  // Cancel leaves the chart alone.
  user.Then([](QDialog* d) {
    ChooseKind(*static_cast<CFormatIndicatorsDlg*>(d), kBollinger);
    Child<QCheckBox>(d, "subgraph3")->click();
    Click(d, "Cancel");
  });
  m_frame->RunCommand(ID_FORMAT_INDICATORS);
  EXPECT_EQ(m_state.indicatorDefaults[kBollinger].m_subgraph, 3) << "the control acted at once";
  // `record` refers to the chart's own settings entry, so it would show any change the cancelled
  // dialog made.
  EXPECT_EQ(record.m_subgraph, 0);
}

TEST_F(AppIndicatorsTest, InsertAnalysisAndFormatTsRefusals) {
  struct RefusalCase {
    const char* name;
    bool autoscanChart;  // else no chart window at all
    int command;
    const char* text;
  };
  // Each case runs a command with nothing usable in focus. It expects exactly one message, under
  // kMessageCaption, with the text for that case.
  const RefusalCase cases[] = {
      {"no chart window", false, ID_INSERT_ANALYSIS, kNoChartFocusText},
      {"no chart window for the trade signal", false, ID_FORMAT_TS, kNoChartFocusText},
      {"the autoscan's chart", true, ID_INSERT_ANALYSIS, kAutoscanWindowText},
      {"the autoscan's chart for the trade signal", true, ID_FORMAT_TS, kTradeSignalAutoscanText},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case starts with workspace 1 empty. Closing finishes later, so the loop waits until no
    // chart is left.
    for (CAppChartFrame* chart : m_frame->ChartsOfWorkspace(1)) chart->CloseWithoutAsking();
    ASSERT_TRUE(WaitFor([&] { return m_frame->ChartsOfWorkspace(1).empty(); }));
    CAppChartFrame* autoscan = nullptr;
    if (c.autoscanChart) {
      CChartRecord record =
          NewChartRecord(m_state.indicatorDefaults, m_state.formatBlocks.m_default,
                         FileRequest(std::string(APPINDICATORS_SAMPLES) + "/daily.txt"));
      // Each view of the record is marked as autoscan, which is what makes this chart one the
      // commands must refuse.
      for (CChartRequest& view : record.m_views) view.m_autoscan = 1;
      autoscan = m_frame->CreateChartWindow(record, false, 1);
      ASSERT_NE(autoscan, nullptr);
    }
    CScriptedUser user;
    // No scripted steps are queued, so the only thing recorded is the refusal message box.
    m_frame->RunCommand(c.command);
    ASSERT_EQ(user.texts.size(), 1u);
    EXPECT_EQ(user.captions[0], kMessageCaption);
    EXPECT_EQ(user.texts[0], c.text);
    if (autoscan != nullptr) {
      EXPECT_EQ(autoscan->Split()->m_indicatorSettings[kTradeSignalKindIndex].m_inserted, 0)
          << "a refusal changes nothing";
    }
  }
}

TEST_F(AppIndicatorsTest, FormatTsPutsTheTradeSignalOnTheChart) {
  CAppChartFrame* chart = OpenChart({kMovingAverage});
  ASSERT_NE(chart, nullptr);
  const CIndicatorSettingsTable& records = chart->Split()->m_indicatorSettings;
  // Without the trade signal's own dialog it goes on as it is formatted.
  m_frame->SetTradeSignalFormatter(nullptr);
  m_frame->RunCommand(ID_FORMAT_TS);
  for (int kind : {kTradeSignalKindIndex, kTradeSignal13KindIndex, kMovingAverage}) {
    EXPECT_EQ(records[kind].m_inserted, 1) << kind;
    EXPECT_NE(records[kind].m_indicator, nullptr) << kind;
  }
  EXPECT_TRUE(chart->HasTradeSignal());

  // With it, the chart takes what the dialog formatted and the defaults come back after.
  int opened = 0;
  // The formatter is handed the application table and the chart's table. Writing 6 into the
  // application table is enough for the chart to take it, while the default itself goes back to
  // its earlier value after the call.
  m_frame->SetTradeSignalFormatter(
      [&](CIndicatorSettingsTable& app, CIndicatorSettingsTable& chartRecords) {
        ++opened;
        EXPECT_EQ(&chartRecords, &records);
        app[kTradeSignalKindIndex].m_params[0].m_int = 6;
        return true;
      });
  m_frame->RunCommand(ID_FORMAT_TS);
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(records[kTradeSignalKindIndex].m_indicator->GetParameters()[0].m_int, 6);
  EXPECT_EQ(m_state.indicatorDefaults[kTradeSignalKindIndex].m_params[0].m_int, 4);
  EXPECT_EQ(records[kMovingAverage].m_inserted, 1) << "the other kinds stay as they are";
}

// A point inside the price pane over bar `index`.
QPoint PointOfBar(CVeltrixView* view, int index) {
  const CKitScale scale = view->Graph()->ScaleFor(QRectF(view->rect()));
  return QPoint(static_cast<int>(scale.X(index)), static_cast<int>(scale.Plot().center().y()));
}

TEST_F(AppIndicatorsTest, ClickingABarInInfoModeShowsItInThePanel) {
  CAppChartFrame* chart =
      OpenChart({kTradeSignalKindIndex, kTradeSignal13KindIndex, kMovingAverage, kStochastic});
  ASSERT_NE(chart, nullptr);
  CVeltrixView* view = chart->View(0);
  const CBarSet& set = *chart->BarSet();
  const int newest = set.GetCount() - 1;
  // This is built from the same symbol, bars and settings the panel reads, so BuildInfoText gives
  // the exact text the mode should hold.
  const CInfoChart info{chart->Request().m_symbol, &set, &chart->Split()->m_indicatorSettings};
  CInfoMode& mode = *m_frame->InfoMode();

  // Outside info mode a click shows nothing.
  QTest::mouseClick(view, Qt::LeftButton, {}, PointOfBar(view, newest));
  EXPECT_EQ(mode.Panel(), nullptr);

  // The same command switches info mode off again at the end of the test.
  m_frame->RunCommand(ID_INFO_WINDOW);
  ASSERT_TRUE(mode.On());
  struct ClickCase {
    const char* name;
    int bar;
    bool follows;
  };
  for (const ClickCase& c :
       {ClickCase{"the newest bar", newest, true}, ClickCase{"an older bar", newest - 5, false}}) {
    SCOPED_TRACE(c.name);
    const QPoint at = PointOfBar(view, c.bar);
    ASSERT_EQ(view->Graph()->ScaleFor(QRectF(view->rect())).IndexAt(at.x()), c.bar);
    QTest::mouseClick(view, Qt::LeftButton, {}, at);
    CInfoPanel* panel = mode.Panel();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(mode.InfoView(), view);
    EXPECT_EQ(mode.ShownBar(), c.bar);
    EXPECT_EQ(mode.FollowsNewest(), c.follows);
    EXPECT_EQ(mode.LastText(), BuildInfoText(info, c.bar));
    const QString shown = panel->PlainText();
    EXPECT_TRUE(shown.contains(QString("Bar No. = %1").arg(c.bar))) << shown.toStdString();
    EXPECT_TRUE(shown.contains("VeltrixTS")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("Moving Average")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("SlowK")) << shown.toStdString();
    EXPECT_FALSE(shown.contains("\\par")) << "no rich text is left";
    // At the click, flipped to stay on the desktop.
    const QRect desk = QGuiApplication::primaryScreen()->availableVirtualGeometry();
    const QPoint click = view->mapToGlobal(at);
    const CInfoPoint placed =
        PlaceInfoPanel({click.x(), click.y()}, panel->width(), panel->height(),
                       {desk.left(), desk.top(), desk.right() + 1, desk.bottom() + 1});
    EXPECT_EQ(panel->pos(), QPoint(placed.x, placed.y));
  }
  // The periodic refresh rebuilds only a panel that follows the newest bar.
  chart->RefreshPanes();
  EXPECT_EQ(mode.ShownBar(), newest - 5);

  // A move without a button hides a loose panel; a pinned one stays where it is.
  CInfoPanel* panel = mode.Panel();
  // The panel is not pinned at this point, so a move with no button pressed hides it.
  QTest::mouseMove(view, PointOfBar(view, newest - 8));
  EXPECT_FALSE(panel->isVisible());
  QTest::mouseClick(view, Qt::LeftButton, {}, PointOfBar(view, newest - 2));
  // Once pinned, a click elsewhere changes the text but not the position, and later moves no
  // longer hide the panel.
  panel->SetPinned(true);
  const QPoint pinnedAt = panel->pos();
  QTest::mouseClick(view, Qt::LeftButton, {}, PointOfBar(view, newest - 10));
  EXPECT_EQ(mode.ShownBar(), newest - 10) << "the text follows the click";
  EXPECT_EQ(panel->pos(), pinnedAt);
  QTest::mouseMove(view, PointOfBar(view, newest - 12));
  EXPECT_TRUE(panel->isVisible());
  // The close button unpins and hides it; leaving info mode closes it.
  panel->CloseButton()->click();
  EXPECT_FALSE(panel->Pinned());
  EXPECT_FALSE(panel->isVisible());
  QTest::mouseClick(view, Qt::LeftButton, {}, PointOfBar(view, newest));
  EXPECT_TRUE(panel->isVisible());
  m_frame->RunCommand(ID_INFO_WINDOW);
  EXPECT_FALSE(mode.On());
  EXPECT_FALSE(panel->isVisible());
}

TEST_F(AppIndicatorsTest, ThePanelFollowsNewBarsOnlyFromTheNewestBar) {
  CAppChartFrame* chart = OpenChart({kMovingAverage});
  ASSERT_NE(chart, nullptr);
  CVeltrixView* view = chart->View(0);
  CBarSet& set = *chart->BarSet();
  CInfoMode& mode = *m_frame->InfoMode();
  m_frame->RunCommand(ID_INFO_WINDOW);
  struct FollowCase {
    const char* name;
    int back;  // bars before the newest that are clicked
    bool follows;
  };
  for (const FollowCase& c :
       {FollowCase{"the newest bar", 0, true}, FollowCase{"an older bar", 3, false}}) {
    SCOPED_TRACE(c.name);
    // Each case reads the count afresh, because the first case has already added a bar.
    const int clicked = set.GetCount() - 1 - c.back;
    QTest::mouseClick(view, Qt::LeftButton, {}, PointOfBar(view, clicked));
    ASSERT_EQ(mode.ShownBar(), clicked);
    // A new bar arrives and the periodic refresh runs.
    CBar bar = set.GetBar(set.GetCount() - 1);
    // The new bar copies the newest one, one day (86400 s) later, with its close 1 higher. The
    // indicators are then updated from it and the owner is told, in that order, before the refresh
    // runs as the periodic timer would.
    bar.time += 86400;
    bar.close += 1;
    set.AddBar(bar);
    set.UpdateIndicatorsFrom(set.GetCount() - 1);
    set.NotifyOwner(BarSetNotice::NewBars, set.GetCount() - 1);
    chart->RefreshPanes();
    // With N bars, the first case clicks N-1 and expects N after the new bar. The second case then
    // has N+1 bars, clicks N-2 and expects N-2 to stay.
    const int expected = c.follows ? set.GetCount() - 1 : clicked;
    EXPECT_EQ(mode.ShownBar(), expected);
    EXPECT_TRUE(mode.Panel()->PlainText().contains(QString("Bar No. = %1").arg(expected)));
  }
}

TEST_F(AppIndicatorsTest, AutoHighlightSwitchesTheHighlightUnderTheMouse) {
  CAppChartFrame* chart = OpenChart({kStochastic});
  ASSERT_NE(chart, nullptr);
  CVeltrixView* view = chart->View(0);
  const int newest = chart->BarSet()->GetCount() - 1;
  // The mouse moves over the price pane, but it is the stochastic pane, View(1), that is checked.
  // Auto highlight carries the bar under the mouse across panes.
  QTest::mouseMove(view, PointOfBar(view, newest - 3));
  EXPECT_EQ(chart->View(1)->HighlightedBar(), newest - 3);
  m_frame->Action(ID_AUTO_HIGHLIGHT)->trigger();
  EXPECT_FALSE(m_state.autoHighlight);
  QTest::mouseMove(view, PointOfBar(view, newest - 6));
  // With auto highlight off, the earlier highlight stays even though the mouse moved.
  EXPECT_EQ(chart->View(1)->HighlightedBar(), newest - 3);
  m_frame->Action(ID_AUTO_HIGHLIGHT)->trigger();
  QTest::mouseMove(view, PointOfBar(view, newest - 7));
  EXPECT_EQ(chart->View(1)->HighlightedBar(), newest - 7);
}

}  // namespace

int main(int argc, char** argv) {
  // The zone is set both for the C library and for the program's own local time code, so
  // MakeLocalTime gives the same dates on any machine.
  setenv("TZ", "America/New_York", 1);
  SetLocalTimeZone("America/New_York");
  // Auto Highlight writes the profile: a profile of the test's own.
  CTempDir config;
  // This is set before the QApplication exists and before any test runs. `config` outlives
  // RUN_ALL_TESTS.
  setenv("XDG_CONFIG_HOME", config.Path().c_str(), 1);
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
