// The chart windows under the offscreen platform: the rules of the panes (range, scrolling, bar
// spacing, status texts), the symbol format dialog's checks driven through its controls, real
// file charts compared with the command-line tool, titles, a live tick into a feed chart, and a
// Filter Chart that finds its source created after it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QProcess>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <ctime>
#include <sstream>

#include "base/localtime.h"
#include "base/strprintf.h"
#include "base/tests/tempdir.h"
#include "chart/chartrules.h"
#include "chart/childframe.h"
#include "chart/kit/graph.h"
#include "chart/split.h"
#include "chart/ui/chartformatdlg.h"
#include "chart/ui/colorcombo.h"
#include "chart/ui/editbardlg.h"
#include "chart/ui/symbolformatdlg.h"
#include "chart/veltrixdoc.h"
#include "chart/veltrixview.h"
#include "data/bar.h"
#include "data/barset.h"
#include "data/tickaggregation.h"
#include "gui/tests/scripteduser.h"
#include "tradesignal/tradesignal.h"

namespace {

// Whole seconds since the epoch; the tests derive their expected dates from this value.
int64_t Now() {
  return static_cast<int64_t>(std::time(nullptr));
}

// --- the pane rules ---

struct ScrollCase {
  const char* name;
  CPaneWindow window;
  ScrollCode code;
  int offset;
};

// Offsets count back from the newest bar, so 0 shows the newest. With 100 bars, page up from
// offset 90 stops at 99, and home with 20 bars in a page of 40 stays at 0.
TEST(PaneRules, ScrollingKeepsTheBarsInView) {
  const ScrollCase cases[] = {
      {"home shows 39 from the oldest", {100, 40, 0}, ScrollCode::Oldest, 61},
      {"page up stops at the oldest bar", {100, 40, 90}, ScrollCode::PageBack, 99},
      {"page down stops at the newest", {100, 40, 10}, ScrollCode::PageForward, 0},
      {"left while the first bar is out of view", {100, 40, 0}, ScrollCode::LineBack, 1},
      {"left with the first bar in view", {100, 40, 60}, ScrollCode::LineBack, 60},
      {"right at the newest", {100, 40, 0}, ScrollCode::LineForward, 0},
      {"end", {100, 40, 33}, ScrollCode::Newest, 0},
      {"home with fewer bars than a page", {20, 40, 0}, ScrollCode::Oldest, 0},
  };
  for (const ScrollCase& c : cases) {
    EXPECT_EQ(ScrolledOffset(c.window, c.code), c.offset) << c.name;
  }
  // The thumb and the scroll bar position are inverse.
  const CPaneWindow w{100, 40, 25};
  // Feeding ScrollBarPosition back in as the thumb position gives the same offset again.
  EXPECT_EQ(ScrolledOffset(w, ScrollCode::Thumb, ScrollBarPosition(w)), 25);
}

// With 30 bars, a page of 40 cannot show more, so decreasing is refused. Increasing steps the page
// from 40 to 20 and then to 2, and after that it is refused. With the second argument true, one
// step goes from 150 straight to 2.
TEST(PaneRules, BarSpacingStepsAndStops) {
  CPaneWindow w{30, 40, 0};
  EXPECT_FALSE(DecreaseBarSpacing(&w, false));
  EXPECT_TRUE(IncreaseBarSpacing(&w, false));
  EXPECT_EQ(w.page, 20);
  EXPECT_TRUE(IncreaseBarSpacing(&w, false));
  EXPECT_EQ(w.page, 2);
  EXPECT_FALSE(IncreaseBarSpacing(&w, false));
  CPaneWindow ctrl{500, 150, 0};
  EXPECT_TRUE(IncreaseBarSpacing(&ctrl, true));
  EXPECT_EQ(ctrl.page, 2);
  // Showing more bars near the oldest end keeps the page full.
  CPaneWindow old{100, 40, 80};
  // Near the oldest end, the wider page is moved so that it shows indices 0 to 59, 60 bars, with
  // none of the page falling before the oldest bar.
  EXPECT_TRUE(DecreaseBarSpacing(&old, false));
  EXPECT_EQ(old.page, 60);
  EXPECT_EQ(FirstVisibleIndex(old), 0);
  EXPECT_EQ(LastVisibleIndex(old), 59);
}

TEST(PaneRules, StatusTexts) {
  struct ChangeCase {
    double close, previous;
    const char* text;
  };
  // The change keeps the sign and as many decimals as the cases show: 1.2345 against 1.2300 gives
  // "+0.0045", and equal closes give "+0.0". A negative previous close gives no text.
  for (const ChangeCase& c :
       {ChangeCase{1.2345, 1.2300, "+0.0045"}, ChangeCase{12.50, 12.75, "-0.25"},
        ChangeCase{5, 5, "+0.0"}, ChangeCase{5, -1, ""}}) {
    EXPECT_EQ(StatusChangeText(c.close, c.previous), c.text) << c.close;
  }
  // Millions and thousands get two decimals and a suffix; smaller volumes are right-aligned, and a
  // single digit gets a leading zero.
  EXPECT_EQ(StatusVolumeText(2500000), "  2.50M");
  EXPECT_EQ(StatusVolumeText(1500), "  1.50K");
  EXPECT_EQ(StatusVolumeText(999), "   999");
  EXPECT_EQ(StatusVolumeText(5), "    05");
}

TEST(PaneRules, DailyAxisLabelsShowTheYearOverMoreThanAYear) {
  const int32_t t = static_cast<int32_t>(*MakeLocalTime(2002, 3, 15, 0, 0, 0));
  // The last argument is the span shown, in seconds: 366 days includes the year in the label,
  // while 200 days shows only month and day.
  EXPECT_EQ(AxisLabel(static_cast<int32_t>(ChartInterval::Daily), t, 0, false, 366 * 86400LL),
            " 03/15/02 ");
  EXPECT_EQ(AxisLabel(static_cast<int32_t>(ChartInterval::Daily), t, 0, false, 200 * 86400LL),
            " 03/15 ");
}

// --- the symbol format dialog ---

CChartRequest ValidRequest() {
  // The baseline that each check case changes; on its own it passes every check.
  CChartRequest r = InitialSymbolWindowFormat(Now()).request;
  r.m_symbol = "ACME";
  return r;
}

struct CheckCase {
  const char* name;
  // Applied to a valid request; `sourceChosen` says whether a filter source is picked in the
  // dialog.
  std::function<void(CChartRequest*)> change;
  bool sourceChosen;
  SymbolFormatCheck expected;
};

std::vector<CheckCase> CheckCases() {
  const int64_t day = 86400;
  // The order of the cases matters: with an empty symbol and 0 minutes together, the symbol
  // failure is reported.
  return {
      {"valid", [](CChartRequest*) {}, false, SymbolFormatCheck::kOk},
      {"empty symbol", [](CChartRequest* r) { r->m_symbol.clear(); }, false,
       SymbolFormatCheck::kNoSymbol},
      {"empty symbol before bad minutes",
       [](CChartRequest* r) {
         r->m_symbol.clear();
         r->m_minutes = 0;
       },
       false, SymbolFormatCheck::kNoSymbol},
      {"0 minutes", [](CChartRequest* r) { r->m_minutes = 0; }, false,
       SymbolFormatCheck::kBadMinutes},
      {"721 minutes", [](CChartRequest* r) { r->m_minutes = 721; }, false,
       SymbolFormatCheck::kBadMinutes},
      {"720 minutes", [](CChartRequest* r) { r->m_minutes = 720; }, false, SymbolFormatCheck::kOk},
      {"file without a path",
       [](CChartRequest* r) { r->m_interval = static_cast<int32_t>(ChartInterval::File); }, false,
       SymbolFormatCheck::kNoFile},
      // From 05:00 of the first day to 23:59:59 of the last: a first date 3652 calendar days
      // back spans just under 3653 days, one day more just over.
      {"3652 days back",
       [day](CChartRequest* r) {
         r->m_firstDate = static_cast<int32_t>(r->m_lastDate - 3652 * day);
       },
       false, SymbolFormatCheck::kOk},
      {"3653 days back",
       [day](CChartRequest* r) {
         r->m_firstDate = static_cast<int32_t>(r->m_lastDate - 3653 * day);
       },
       false, SymbolFormatCheck::kFirstDateOutOfRange},
      {"3653 days back of a file",
       [day](CChartRequest* r) {
         // Same span as the case before, but a file chart is not held to the ten-year limit.
         r->m_firstDate = static_cast<int32_t>(r->m_lastDate - 3653 * day);
         r->m_interval = static_cast<int32_t>(ChartInterval::File);
         r->m_filePath = "/tmp/x.txt";
       },
       false, SymbolFormatCheck::kOk},
      {"first after last",
       [day](CChartRequest* r) { r->m_firstDate = static_cast<int32_t>(r->m_lastDate + 2 * day); },
       false, SymbolFormatCheck::kFirstDateOutOfRange},
      {"a file reads from its first date in days-back mode too",
       [day](CChartRequest* r) {
         // Even in days-back mode, a file is read from its first date, so a first date after the
         // last one still fails.
         r->m_firstDate = static_cast<int32_t>(r->m_lastDate + 2 * day);
         r->m_dateMode = static_cast<int32_t>(ChartDateMode::DaysBack);
         r->m_interval = static_cast<int32_t>(ChartInterval::File);
         r->m_filePath = "/tmp/x.txt";
       },
       false, SymbolFormatCheck::kFirstDateOutOfRange},
      {"days back ignores the first date",
       [day](CChartRequest* r) {
         // A feed chart in days-back mode does not look at the first date, so one after the last
         // date passes.
         r->m_firstDate = static_cast<int32_t>(r->m_lastDate + 2 * day);
         r->m_dateMode = static_cast<int32_t>(ChartDateMode::DaysBack);
       },
       false, SymbolFormatCheck::kOk},
      {"filter without a source", [](CChartRequest* r) { r->m_filterChart = 1; }, false,
       SymbolFormatCheck::kBadFilter},
      {"filter with a source", [](CChartRequest* r) { r->m_filterChart = 1; }, true,
       SymbolFormatCheck::kOk},
  };
}

// A bar file is read from market midnight of its first day, whatever time of that day the
// request holds (workspaces saved on a machine in another zone, or before file charts started
// at midnight, hold 05:00 or the machine's midnight); the feed's requests keep their times.
TEST(RequestRange, AFileIsReadFromMidnightOfItsFirstDay) {
  // The request holds 05:00 of the first day; a file chart should start at that day's midnight.
  const int32_t first = *MakeLocalTime(2023, 1, 3, 5, 0, 0);
  const int32_t midnight = *MakeLocalTime(2023, 1, 3, 0, 0, 0);
  struct Case {
    const char* name;
    ChartInterval interval;
    int32_t filter;
    ChartDateMode mode;
    int32_t start;
  };
  const Case cases[] = {
      {"file", ChartInterval::File, 0, ChartDateMode::FirstDate, midnight},
      {"file in days-back mode", ChartInterval::File, 0, ChartDateMode::DaysBack, midnight},
      {"filter of a file chart", ChartInterval::File, 1, ChartDateMode::FirstDate, first},
      {"daily", ChartInterval::Daily, 0, ChartDateMode::FirstDate, first},
  };
  for (const Case& c : cases) {
    CChartRequest r = ValidRequest();
    r.m_interval = static_cast<int32_t>(c.interval);
    r.m_filterChart = c.filter;
    r.m_dateMode = static_cast<int32_t>(c.mode);
    r.m_firstDate = first;
    // RequestRange computes the start without changing the request it is given.
    EXPECT_EQ(RequestRange(r).start, c.start) << c.name;
    EXPECT_EQ(r.m_firstDate, first) << c.name;  // the stored request is left as it is
  }
}

TEST(SymbolFormatCheck, FirstFailureInOrder) {
  for (const CheckCase& c : CheckCases()) {
    CChartRequest r = ValidRequest();
    c.change(&r);
    // CheckSymbolFormat takes the request by pointer and normalises its dates as well as checking
    // them, which the next two expectations rely on.
    EXPECT_EQ(CheckSymbolFormat(&r, c.sourceChosen, true), c.expected) << c.name;
    // The range is normalised before the checks.
    EXPECT_EQ(SecondsOfDay(r.m_lastDate), 23 * 3600 + 59 * 60 + 59) << c.name;
    // A file's first day starts at midnight, so a file's bars of 00:00 are in.
    const bool fileBars = r.m_interval == static_cast<int32_t>(ChartInterval::File) &&
                          r.m_filterChart == 0;
    EXPECT_EQ(SecondsOfDay(r.m_firstDate), fileBars ? 0 : 5 * 3600) << c.name;
  }
}

// Local calendar date of a time, to compare with the dialog's date edits.
QDate DateOf(int64_t t) {
  const LocalFields f = LocalTimeFields(t);
  return QDate(f.year, f.month, f.day);
}

// The same table through the dialog's controls: each failure shows its text and keeps the
// dialog open; a valid request closes it with the normalised request.
TEST(SymbolFormatDlg, OkShowsTheFirstFailureAndStaysOpen) {
  for (const CheckCase& c : CheckCases()) {
    CSymbolWindowFormat format = InitialSymbolWindowFormat(Now());
    format.request.m_symbol = "ACME";
    c.change(&format.request);
    std::vector<CFilterSourceChoice> sources;
    CChartRequest source = ValidRequest();
    // One source with id 42 is offered, and it is selected only in the cases that choose a source.
    sources.push_back({FilterSourceLabel(source), 42, source});
    CSymbolFormatDlg dlg(kInsertSymbolCaption, format, sources);
    if (c.sourceChosen) dlg.FilterSourceList()->setCurrentIndex(0);
    // CScriptedUser collects the texts of the messages shown while it lives; ThenClick queues the
    // button used to close the next one.
    CScriptedUser user;
    user.ThenClick("Close");
    dlg.show();
    // accept() runs the same checks as pressing OK.
    dlg.accept();
    const char* text = SymbolFormatCheckText(c.expected);
    if (c.expected == SymbolFormatCheck::kOk) {
      EXPECT_TRUE(user.texts.empty()) << c.name;
      EXPECT_EQ(dlg.result(), QDialog::Accepted) << c.name;
      // 86399 seconds is 23:59:59, the normalised end of the last day.
      EXPECT_EQ(SecondsOfDay(dlg.Result().request.m_lastDate), 86399) << c.name;
    } else {
      EXPECT_THAT(user.texts, ::testing::ElementsAre(text)) << c.name;
      EXPECT_TRUE(dlg.isVisible()) << c.name;
    }
  }
}

// The symbol starts selected so typing replaces it; a name typed over a file chart's path names
// the chart; Tab walks the dates in the order they read.
TEST(SymbolFormatDlg, SymbolSelectedTypedFileNameKeptAndTabInReadingOrder) {
  CSymbolWindowFormat format = InitialSymbolWindowFormat(Now());
  format.request.m_symbol = "ACME";
  CSymbolFormatDlg dlg(kInsertSymbolCaption, format, {});
  EXPECT_EQ(dlg.SymbolEdit()->selectedText(), "ACME");
  std::vector<QWidget*> chain;
  QWidget* w = dlg.SymbolEdit();
  // Follows the focus chain from the symbol box until it comes back around, with a cap of 40 steps
  // so a chain that never returns still ends.
  for (int i = 0; i < 40 && (chain.empty() || w != dlg.SymbolEdit()); ++i) {
    chain.push_back(w);
    w = w->nextInFocusChain();
  }
  auto position = [&](QWidget* widget) {
    // A widget's index in the chain, or the chain's length if the widget is not in it.
    return std::find(chain.begin(), chain.end(), widget) - chain.begin();
  };
  EXPECT_LT(position(dlg.LastDateEdit()), position(dlg.FirstDateEdit()));
  EXPECT_LT(position(dlg.FirstDateEdit()), position(dlg.DaysBackList()));
  EXPECT_LT(position(dlg.DaysBackList()), position(dlg.MinutesEdit()));
  EXPECT_LT(position(dlg.MinutesEdit()), position(dlg.PathEdit()));

  const std::string path = std::string(CHART_TEST_SAMPLES) + "/daily.txt";
  struct Case {
    const char* typed;  // null: leave the path the dialog put in the symbol box
    std::string symbol;
  };
  // With nothing typed, the symbol stays the file name that PathEditingFinished put in the symbol
  // box; a typed name replaces it.
  const Case cases[] = {{nullptr, "daily.txt"}, {"MYDAILY", "MYDAILY"}};
  for (const Case& c : cases) {
    CScriptedUser user;  // any message is closed unanswered, and then seen below
    CSymbolFormatDlg file(kInsertSymbolCaption, format, {});
    file.PathEdit()->setText(QString::fromStdString(path));
    // Called directly, as the path edit would call it when editing finishes.
    file.PathEditingFinished();
    if (c.typed != nullptr) file.SymbolEdit()->setText(c.typed);
    file.accept();
    ASSERT_EQ(file.result(), QDialog::Accepted) << (c.typed ? c.typed : "path");
    EXPECT_EQ(file.Result().request.m_symbol, c.symbol);
    EXPECT_TRUE(user.texts.empty());
  }
}

TEST(SymbolFormatDlg, ControlRules) {
  CSymbolWindowFormat format = InitialSymbolWindowFormat(Now());
  std::vector<CFilterSourceChoice> sources;
  CChartRequest source = ValidRequest();
  source.m_interval = static_cast<int32_t>(ChartInterval::Minutes);
  source.m_minutes = 15;
  source.m_openHour = 9;
  sources.push_back({FilterSourceLabel(source), 42, source});
  // A source's label is its symbol followed by its minutes.
  EXPECT_EQ(sources[0].label, "ACME 15");
  CSymbolFormatDlg dlg(kFormatSymbolCaption, format, sources);
  EXPECT_FALSE(dlg.Changed());
  // The dialog pictures are taken only when CHART_SHOTS names a directory.
  if (const char* keep = std::getenv("CHART_SHOTS")) {
    ExpectCapturedUnderCaption(&dlg, kFormatSymbolCaption, std::string(keep) + "/symbolformat.png");
    CChartFormatDlg chartFormat(CChartFormat(), CChartFormat(), "/nonexistent/CustomDefaults");
    ExpectCapturedUnderCaption(&chartFormat, kChartFormatCaption,
                               std::string(keep) + "/chartformat.png");
  }
  EXPECT_FALSE(dlg.FilterSourceList()->isEnabled());
  dlg.ChooseInterval(ChartInterval::Daily);
  EXPECT_TRUE(dlg.Changed());
  // Daily sets the first date 7776000 s (90 days) back, and Weekly sets it 31536000 s (365 days)
  // back.
  EXPECT_EQ(dlg.FirstDateEdit()->date(), DateOf(Now() - 7776000));
  dlg.ChooseInterval(ChartInterval::Weekly);
  EXPECT_EQ(dlg.FirstDateEdit()->date(), DateOf(Now() - 31536000));
  // Ticks warn in one message and start a day back.
  {
    CScriptedUser user;
    user.ThenClick("Close");
    CSymbolFormatDlg ticks(kInsertSymbolCaption, format, {});
    ticks.ChooseInterval(ChartInterval::Ticks);
    ASSERT_EQ(user.texts.size(), 1u);
    EXPECT_EQ(user.texts[0], kTickWarningText);
    EXPECT_EQ(ticks.FirstDateEdit()->date(), DateOf(Now() - 86400));
  }
  // Typing upper-cases the symbol.
  dlg.SymbolEdit()->setFocus();
  dlg.SymbolEdit()->clear();
  // Real key events go through the edit's own handling, which upper-cases the text; setText would
  // bypass it.
  QTest::keyClicks(dlg.SymbolEdit(), "acme");
  EXPECT_EQ(dlg.SymbolEdit()->text(), "ACME");
  // Choosing a source copies its interval and session and names the chart after it.
  dlg.FilterCheck()->setChecked(true);
  EXPECT_TRUE(dlg.FilterSourceList()->isEnabled());
  dlg.FilterSourceList()->setCurrentIndex(0);
  // setCurrentIndex does not emit activated, which QComboBox emits only for a user's choice, so
  // the test emits it to run the dialog's reaction.
  emit dlg.FilterSourceList()->activated(0);
  EXPECT_EQ(dlg.SymbolEdit()->text(), "Filter of ACME");
  EXPECT_EQ(dlg.MinutesEdit()->value(), 15);
  // Without a filter type the setting is refused.
  {
    CScriptedUser user;
    user.ThenClick("Close");
    dlg.accept();
    EXPECT_THAT(user.texts, ::testing::ElementsAre(kBadFilterText));
  }
  // With a filter type chosen, the request takes the source's id 42 and its 09 open hour.
  dlg.FilterTypeList()->setCurrentIndex(0);
  dlg.accept();
  EXPECT_EQ(dlg.Result().request.m_filterChart, 1);
  EXPECT_EQ(dlg.Result().request.m_chartId, 42);
  EXPECT_EQ(dlg.Result().request.m_openHour, 9);
}

// --- Chart Format and the colour lists ---

TEST(ChartFormatDlg, StoresPickersAndRefusesAWidthOutOfRange) {
  CChartFormat working;
  CTempDir dir;
  CChartFormatDlg dlg(working, CChartFormat(), dir.File("CustomDefaults"));
  // Picker 2 is the one that sets the background colour, as the results below show.
  EXPECT_EQ(dlg.Picker(2)->Position(), working.m_backgroundColourIndex);
  dlg.Picker(2)->SelectPosition(3);  // white
  dlg.ShowGridCheck()->setChecked(true);
  dlg.BarSpacingEdit()->setText("60");
  // 1001 is refused with its message and 12 is accepted, so the dialog stays open only until the
  // width is back in range.
  dlg.MaxBarWidthEdit()->setText("1001");
  dlg.show();
  {
    CScriptedUser user;
    user.ThenClick("Close");
    dlg.accept();
    EXPECT_THAT(user.texts, ::testing::ElementsAre(kMaxBarWidthRangeText));
    EXPECT_TRUE(dlg.isVisible());
  }
  dlg.MaxBarWidthEdit()->setText("12");
  dlg.accept();
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_EQ(dlg.Result().m_backgroundColourIndex, 3);
  EXPECT_EQ(dlg.Result().m_backgroundColour, 0xFFFFFFu);
  EXPECT_EQ(dlg.Result().m_showGrid, 1);
  EXPECT_EQ(dlg.Result().m_barSpacing, 60);
  EXPECT_EQ(dlg.Result().m_maxBarWidth, 12);
  // Saved as custom defaults and read back after the factory reset.
  CChartFormatDlg again(dlg.Result(), CChartFormat(), dir.File("CustomDefaults"));
  again.SaveAsCustom();
  again.ResetToFactory();
  EXPECT_EQ(again.Picker(2)->Position(), 0);
  again.ResetToCustom();
  EXPECT_EQ(again.Picker(2)->Position(), 3);
}

TEST(ColorCombo, ColoursOutsideTheListSelectTheFirst) {
  CColorCombo line(ColourList::Line);
  // The line list has 12 colours. A colour that is not in it selects position 0 instead of leaving
  // the selection unchanged.
  EXPECT_EQ(line.count(), 12);
  line.SelectColour(0x1073FE);  // orange
  EXPECT_EQ(line.Position(), 9);
  line.SelectColour(0x123456);
  EXPECT_EQ(line.Position(), 0);
  CColorCombo chart(ColourList::Chart);
  EXPECT_EQ(chart.count(), 17);
  // With nothing selected, the combo reports colour 0.
  chart.setCurrentIndex(-1);
  EXPECT_EQ(chart.Colour(), 0u);
}

// --- chart windows ---

struct CTestCharts {
  CChartFormat format;
  CIndicatorSettingsTable table;
  CFormatBlocks blocks;
  std::vector<CChildFrame*> charts;
  CChartContext context;

  CTestCharts() {
    InitIndicatorDefaults(table, blocks);
    context.format = &format;
    context.indicatorDefaults = &table;
    context.defaultBlocks = &blocks;
    // The lambda captures `this`, so a CTestCharts must stay where it was built; a copy would
    // still list the charts of the original.
    context.workspaceCharts = [this](const CChildFrame*) { return charts; };
  }
  CChartRecord Record(const CChartRequest& request, std::initializer_list<int> kinds = {}) {
    CChartRecord record = NewChartRecord(table, blocks, request);
    // Marks each listed indicator kind inserted and sets the lowest pane in use from them, as
    // CSplit does when it is built.
    for (int kind : kinds) record.m_indicatorSettings[kind].m_inserted = 1;
    record.m_lastVisiblePane = LowestPaneInUse(record.m_indicatorSettings);
    return record;
  }
  std::unique_ptr<CChildFrame> Open(const CChartRecord& record, bool loaded = false) {
    // Each frame is sized 900 by 600 and added to the list that workspaceCharts hands to every
    // frame; the list keeps only a raw pointer, and the caller owns the frame.
    auto frame = std::make_unique<CChildFrame>(context, record, loaded);
    frame->resize(900, 600);
    charts.push_back(frame.get());
    return frame;
  }
};

CChartRequest FileRequest(const std::string& path) {
  CChartRequest r = InitialSymbolWindowFormat(Now()).request;
  r.m_interval = static_cast<int32_t>(ChartInterval::File);
  r.m_filePath = path;
  // The symbol is the part after the last "/"; with no "/" at all, rfind gives npos, npos + 1 is
  // 0, and the whole path becomes the symbol.
  r.m_symbol = path.substr(path.rfind('/') + 1);
  r.m_dateMode = static_cast<int32_t>(ChartDateMode::FirstDate);
  // The range runs from 1990-01-01 05:00 to a day past now, wide enough for every sample file.
  r.m_firstDate = static_cast<int32_t>(*MakeLocalTime(1990, 1, 1, 5, 0, 0));
  r.m_lastDate = static_cast<int32_t>(Now() + 86400);
  return r;
}

// The bars "veltrix-cli bars" prints for a file, as open high low close per line.
std::vector<std::string> CliBars(const std::string& path) {
  QProcess cli;
  cli.start(CHART_TEST_CLI, {"bars", QString::fromStdString(path)});
  // Waits up to 30 seconds for the tool to exit before reading its output.
  EXPECT_TRUE(cli.waitForFinished(30000));
  std::vector<std::string> bars;
  std::istringstream lines(cli.readAllStandardOutput().toStdString());
  std::string line;
  while (std::getline(lines, line)) {
    // rfind with position 0 matches only at the start, so this skips the header lines.
    if (line.rfind("Interval:", 0) == 0 || line.rfind("Bars:", 0) == 0) continue;
    std::istringstream fields(line);
    std::string date, time;
    double open, high, low, close;
    fields >> date >> time >> open >> high >> low >> close;
    // Prices are written with three decimals, so the chart's floats and the tool's parsed doubles
    // compare as equal strings.
    bars.push_back(StrPrintf("%.3f %.3f %.3f %.3f", open, high, low, close));
  }
  return bars;
}

TEST(ChartFrame, FileChartShowsTheBarsOfTheCommandLineTool) {
  for (const char* file : {"daily.txt", "5min.txt"}) {
    const std::string path = std::string(CHART_TEST_SAMPLES) + "/" + file;
    CTestCharts charts;
    auto frame = charts.Open(charts.Record(FileRequest(path)));
    const CKitGraph& graph = frame->Doc()->Graph(0);
    const CKitSeries* open = graph.FindSeries(kOpenSeries);
    const CKitSeries* high = graph.FindSeries(kHighSeries);
    const CKitSeries* low = graph.FindSeries(kLowSeries);
    const CKitSeries* close = graph.FindSeries(kCloseSeries);
    ASSERT_TRUE(open && high && low && close);
    std::vector<std::string> shown;
    // Builds the same four-price lines from the chart's series, in bar order.
    for (size_t i = 0; i < close->Size(); ++i) {
      shown.push_back(StrPrintf("%.3f %.3f %.3f %.3f", open->Value(i), high->Value(i),
                                low->Value(i), close->Value(i)));
    }
    const std::vector<std::string> expected = CliBars(path);
    ASSERT_FALSE(expected.empty()) << file;
    // The first low is lowered only when it equals its high, which no sample bar does.
    EXPECT_EQ(shown, expected) << file;
    EXPECT_EQ(frame->windowTitle().toStdString(), file);
    // The newest bar is in view and the status line describes it.
    EXPECT_EQ(graph.MainDisplay()->LastVisible(), static_cast<int>(close->Size()) - 1);
    EXPECT_THAT(frame->View(0)->StatusText().toStdString(), ::testing::StartsWith(file));
  }
}

TEST(ChartFrame, TitleRules) {
  struct TitleCase {
    const char* name;
    std::function<void(CChartRecord*)> change;
    const char* title;
  };
  auto interval = [](ChartInterval i) {
    // Returns a change that sets only pane 0's interval; the loop below copies pane 0 to the other
    // panes.
    return [i](CChartRecord* r) { r->m_views[0].m_interval = static_cast<int32_t>(i); };
  };
  const TitleCase cases[] = {
      {"minutes", [](CChartRecord*) {}, "ZZTITLE 5 Minute Interval"},
      {"daily", interval(ChartInterval::Daily), "ZZTITLE Daily"},
      {"weekly", interval(ChartInterval::Weekly), "ZZTITLE Weekly"},
      {"monthly", interval(ChartInterval::Monthly), "ZZTITLE Monthly"},
      {"ticks",
       [](CChartRecord* r) {
         r->m_views[0].m_interval = static_cast<int32_t>(ChartInterval::Ticks);
         r->m_views[0].m_ticks = 500;
       },
       "ZZTITLE 500-Tick Bars"},
      {"order execution on another symbol",
       [](CChartRecord* r) {
         OrderExecSettings& oe = r->m_indicatorSettings[kTradeSignalKind].m_orderExec;
         oe.m_enabled = 1;
         oe.m_otherSymbol = 1;
         std::snprintf(oe.m_tradingSymbol, sizeof oe.m_tradingSymbol, "%s", "ZZX");
       },
       "ZZTITLE(OE:ZZX)  5 Minute Interval"},
      {"historical simulation",
       [](CChartRecord* r) {
         r->m_indicatorSettings[5].m_inserted = 1;
         r->m_indicatorSettings[5].m_format.hist.m_histEnabled = 1;
       },
       "ZZTITLE 5 Minute Interval (Historical Simulation)"},
  };
  for (const TitleCase& c : cases) {
    CTestCharts charts;
    CChartRequest request = InitialSymbolWindowFormat(Now()).request;
    request.m_symbol = "ZZTITLE";
    CChartRecord record = charts.Record(request);
    // Every pane starts from the base request, and after the change the loop below copies pane 0
    // to panes 1 to 3, so all four agree.
    for (CChartRequest& view : record.m_views) view = request;
    c.change(&record);
    for (int pane = 1; pane < kChartPanes; ++pane) record.m_views[pane] = record.m_views[0];
    auto frame = charts.Open(record);
    EXPECT_EQ(frame->windowTitle().toStdString(), c.title) << c.name;
  }
  // Only the symbol changed: a file chart says so; only the interval: symbol and interval.
  CTestCharts charts;
  auto frame =
      charts.Open(charts.Record(FileRequest(std::string(CHART_TEST_SAMPLES) + "/daily.txt")));
  EXPECT_EQ(frame->ChangeSymbol(std::string(CHART_TEST_SAMPLES) + "/5min.txt", true),
            ChangeSymbolOutcome::kSymbolChanged);
  EXPECT_THAT(frame->windowTitle().toStdString(), ::testing::EndsWith("5min.txt  File Source"));
}

TEST(ChartFrame, TypedMinutesChangeTheIntervalOrAreRefused) {
  CTestCharts charts;
  CChartRequest request = InitialSymbolWindowFormat(Now()).request;
  request.m_symbol = "ZZMIN";
  auto frame = charts.Open(charts.Record(request));
  // Typed minutes outside 1..720 change nothing, and the chart keeps its initial 5 minutes.
  EXPECT_EQ(frame->ChangeSymbol("0", false), ChangeSymbolOutcome::kNothing);
  EXPECT_EQ(frame->ChangeSymbol("721", false), ChangeSymbolOutcome::kNothing);
  EXPECT_EQ(frame->Request().m_minutes, 5);
  // Valid minutes reach all four views, and each view keeps its own row.
  EXPECT_EQ(frame->ChangeSymbol("15", false), ChangeSymbolOutcome::kIntervalChanged);
  for (int pane = 0; pane < kChartPanes; ++pane) {
    EXPECT_EQ(frame->View(pane)->Request().m_minutes, 15);
    EXPECT_EQ(frame->View(pane)->Request().m_row, pane);
  }
  EXPECT_EQ(frame->windowTitle().toStdString(), "ZZMIN 15 Minute Interval");
  // A new minute interval reaches back 1209600 s (14 days), within 5 seconds of slack.
  EXPECT_NEAR(frame->Request().m_firstDate, Now() - 1209600, 5);

  auto file =
      charts.Open(charts.Record(FileRequest(std::string(CHART_TEST_SAMPLES) + "/daily.txt")));
  const CChartRequest before = file->Request();
  CScriptedUser user;
  user.ThenClick("Close");
  // A file chart refuses a typed interval with one message; its request stays as it was, and its
  // bars are still loaded.
  EXPECT_EQ(file->ChangeSymbol("15", false), ChangeSymbolOutcome::kFileInterval);
  EXPECT_THAT(user.texts, ::testing::ElementsAre(kFileIntervalText));
  EXPECT_EQ(file->Request(), before);
  EXPECT_GT(file->BarSet()->GetCount(), 0);
}

TEST(ChartFrame, DailyWeeklyMonthlyReachBackOneThreeAndTenYears) {
  struct IntervalCase {
    ChangeIntervalKind kind;
    ChartInterval interval;
    int years, daysBack, daysBackIndex;
    const char* title;
  };
  // Each reach back is 365 days per year: 365, 1095 and 3650.
  const IntervalCase cases[] = {
      {ChangeIntervalKind::Daily, ChartInterval::Daily, 1, 365, 2, "ZZINT Daily"},
      {ChangeIntervalKind::Weekly, ChartInterval::Weekly, 3, 1095, 4, "ZZINT Weekly"},
      {ChangeIntervalKind::Monthly, ChartInterval::Monthly, 10, 3650, 6, "ZZINT Monthly"},
  };
  for (const IntervalCase& c : cases) {
    CTestCharts charts;
    CChartRequest request = InitialSymbolWindowFormat(Now()).request;
    request.m_symbol = "ZZINT";
    auto frame = charts.Open(charts.Record(request));
    frame->ChangeInterval(c.kind);
    const LocalFields today = LocalTimeFields(Now());
    for (int pane = 0; pane < kChartPanes; ++pane) {
      const CChartRequest& r = frame->View(pane)->Request();
      EXPECT_EQ(r.m_interval, static_cast<int32_t>(c.interval)) << c.title;
      EXPECT_EQ(r.m_dateMode, static_cast<int32_t>(ChartDateMode::DaysBack)) << c.title;
      EXPECT_EQ(r.m_daysBack, c.daysBack) << c.title;
      EXPECT_EQ(r.m_daysBackIndex, c.daysBackIndex) << c.title;
      // The range ends at 23:59:59 today and starts at 05:00 the given number of years earlier.
      EXPECT_EQ(r.m_lastDate, AtLocalTime(Now(), 23, 59, 59)) << c.title;
      const LocalFields first = LocalTimeFields(r.m_firstDate);
      EXPECT_EQ(first.year, today.year - c.years) << c.title;
      EXPECT_EQ(first.hour, 5) << c.title;
    }
    EXPECT_EQ(frame->windowTitle().toStdString(), c.title);
    // The bar set is asked again with the new interval.
    EXPECT_EQ(frame->BarSet()->GetInterval(), IntervalFromChartIndex(static_cast<int>(c.interval)));
  }
}

// A feed chart of today's 5-minute bars; the default data host drops the request, so the test
// plays the feed's part on the bar set.
// A 5-minute chart of `symbol` from yesterday through today, so it takes live ticks.
CChartRequest LiveRequest(const std::string& symbol) {
  CChartRequest request = InitialSymbolWindowFormat(Now()).request;
  request.m_symbol = symbol;
  request.m_lastDate = AtLocalTime(Now(), 23, 59, 59);
  request.m_firstDate = AtLocalTime(Now() - 86400, 5, 0, 0);
  return request;
}

// Bar `i` of a day of 5-minute bars from `midnight` on, each a little higher than the one before.
CBar RisingBar(int64_t midnight, int i) {
  CBar bar;
  // Bars are 300 s apart, and each opens 0.1 higher than the one before: bar 2 opens at 100.2,
  // with high 101.2, low 99.2 and close 100.7.
  bar.time = static_cast<int32_t>(midnight + i * 300);
  bar.open = 100 + i * 0.1f;
  bar.high = bar.open + 1;
  bar.low = bar.open - 1;
  bar.close = bar.open + 0.5f;
  bar.volume = 1000;
  return bar;
}

TEST(ChartFrame, LiveTickRewritesOnlyTheNewestBar) {
  CTestCharts charts;
  const CChartRequest request = LiveRequest("ZZLIVE");
  auto frame = charts.Open(charts.Record(request, {5, 11}));  // moving average, RSI in pane 1
  CBarSet* set = frame->BarSet();
  ASSERT_NE(set, nullptr);
  const int64_t midnight = LocalMidnight(Now());
  // Plays the feed: 60 bars, indicators worked out from bar 0, and a set marked complete, so the
  // NewBars notice reaches the panes at once and is not gathered.
  for (int i = 0; i < 60; ++i) set->AddBar(RisingBar(midnight, i));
  set->UpdateIndicatorsFrom(0);
  set->m_has_history = true;
  set->SetLoadComplete(true);
  set->NotifyOwner(BarSetNotice::NewBars, 3);
  const CKitGraph& graph = frame->Doc()->Graph(0);
  ASSERT_EQ(graph.FindSeries(kCloseSeries)->Size(), 60u);
  ASSERT_EQ(frame->View(1)->ItemCount(), 60);
  auto snapshot = [&](const CKitGraph& g, int number) {
    std::vector<float> values;
    const CKitSeries* s = g.FindSeries(number);
    for (size_t i = 0; s != nullptr && i < s->Size(); ++i) values.push_back(s->Value(i));
    return values;
  };
  const std::vector<float> closes = snapshot(graph, kCloseSeries);
  const std::vector<float> average = snapshot(graph, PlotSeries(5, 0));

  const CBar newest = set->GetBar(59);
  // The tick is 60 s into the newest bar's 300-s slot, at a price above its high, so that bar's
  // high and close both become the tick price.
  DistributeRealTimeTick("ZZLIVE", newest.time + 60, 10, newest.high + 2, 0, 0);

  ASSERT_EQ(set->GetCount(), 60) << "the tick falls into the newest bar";
  // Both panes rewrite their items only from bar 59 on.
  EXPECT_EQ(frame->View(0)->LastRewriteFrom(), 59);
  EXPECT_EQ(frame->View(1)->LastRewriteFrom(), 59);
  const std::vector<float> after = snapshot(graph, kCloseSeries);
  ASSERT_EQ(after.size(), 60u);
  // Every close but the newest is unchanged, and so is every moving-average value but the newest.
  EXPECT_TRUE(std::equal(closes.begin(), closes.end() - 1, after.begin()));
  EXPECT_FLOAT_EQ(after[59], newest.high + 2);
  EXPECT_FLOAT_EQ(graph.FindSeries(kHighSeries)->Value(59), newest.high + 2);
  const std::vector<float> averageAfter = snapshot(graph, PlotSeries(5, 0));
  EXPECT_TRUE(std::equal(average.begin(), average.end() - 1, averageAfter.begin()));
  EXPECT_THAT(frame->View(0)->StatusText().toStdString(), ::testing::HasSubstr(", H "));

  // A tick in the next slot appends one bar.
  DistributeRealTimeTick("ZZLIVE", newest.time + 300 + 5, 10, newest.close, 0, 0);
  EXPECT_EQ(set->GetCount(), 61);
  EXPECT_EQ(graph.FindSeries(kCloseSeries)->Size(), 61u);
  EXPECT_EQ(frame->View(0)->LastRewriteFrom(), 60);
}

// The feed tells a loading chart of every answer packet, and each packet after the first resets
// the set. The panes take those notices together: a packet leaves them as they were until the
// gathering interval ends, they then show every bar loaded so far, and the last packet, which
// completes the set, reaches them at once.
TEST(ChartFrame, PacketsOfALoadingSetReachThePanesTogether) {
  CTestCharts charts;
  const CChartRequest request = LiveRequest("ZZLOAD");
  // The set starts incomplete, so CSplit gathers its notices until the relay timer fires.
  auto frame = charts.Open(charts.Record(request, {11}));  // RSI in pane 1
  frame->show();
  CBarSet* set = frame->BarSet();
  ASSERT_NE(set, nullptr);
  const int64_t midnight = LocalMidnight(Now());
  int next = 0;
  auto packet = [&](int count) {
    // Each packet appends `count` more rising bars and reports a reset followed by NewBars, as the
    // feed does.
    for (int k = 0; k < count; ++k) set->AddBar(RisingBar(midnight, next++));
    set->UpdateIndicatorsFrom(0);
    // What the feed tells after each packet of a set that has history.
    set->NotifyOwner(BarSetNotice::Reset, 0);
    set->NotifyOwner(BarSetNotice::NewBars, 3);
  };
  auto shown = [&](int pane) { return frame->View(pane)->ItemCount(); };

  packet(40);
  packet(40);
  // Two packets are gathered into one pending reset, and the panes are still empty until the timer
  // fires.
  EXPECT_EQ(shown(0), 0) << "gathered, not yet handed on";
  QElapsedTimer clock;
  clock.start();
  while (shown(0) != 80 && clock.elapsed() < 5000) QApplication::processEvents();
  EXPECT_EQ(shown(0), 80);
  EXPECT_EQ(shown(1), 80);

  // Once the set is complete, the packet's reset and NewBars are handed on as they come, so all
  // 100 bars show without the event loop running.
  set->SetLoadComplete(true);
  packet(20);
  ASSERT_EQ(shown(0), 100) << "the completing packet is handed on at once";
  EXPECT_EQ(shown(1), 100);
  const CKitSeries& close = *frame->Doc()->Graph(0).FindSeries(kCloseSeries);
  for (int i = 0; i < 100; ++i) ASSERT_FLOAT_EQ(close.Value(i), set->GetBar(i).close) << i;
}

// An edited bar changes the bar set, the indicators from that bar on and the drawn items; the
// file stays as it was.
TEST(ChartFrame, EditBarChangesTheBarUntilTheDataComesAgain) {
  CTestCharts charts;
  const std::string path = std::string(CHART_TEST_SAMPLES) + "/daily.txt";
  // The file's text before the edit, so the test can check that editing the bar does not write to
  // the file.
  const std::string before = FileText(path);
  auto frame = charts.Open(charts.Record(FileRequest(path), {5}));
  const int index = frame->BarSet()->GetCount() - 3;
  const float average = frame->Doc()->Graph(0).FindSeries(PlotSeries(5, 0))->Value(index);
  CScriptedUser user;
  // The scripted user fills in the Edit Bar dialog's High and Close boxes and presses OK.
  user.Then([](QDialog* dialog) {
    dialog->findChild<QLineEdit*>("High")->setText("250");
    dialog->findChild<QLineEdit*>("Close")->setText("240.5");
    Click(dialog, "OK");
  });
  ASSERT_TRUE(frame->EditBar(index));
  EXPECT_EQ(user.captions, std::vector<std::string>{kEditBarCaption});
  EXPECT_FLOAT_EQ(frame->BarSet()->GetBar(index).close, 240.5f);
  const CKitGraph& graph = frame->Doc()->Graph(0);
  EXPECT_FLOAT_EQ(graph.FindSeries(kCloseSeries)->Value(index), 240.5f);
  EXPECT_FLOAT_EQ(graph.FindSeries(kHighSeries)->Value(index), 250.0f);
  // The raised close enters the moving average, so its value at that bar goes up.
  EXPECT_GT(graph.FindSeries(PlotSeries(5, 0))->Value(index), average);
  EXPECT_EQ(FileText(path), before);
  // An index equal to the bar count is past the newest bar, and the edit is refused.
  EXPECT_FALSE(frame->EditBar(frame->BarSet()->GetCount()));
  // Asked for again, the chart shows the file's bar.
  frame->RequestData();
  // Reloading the file replaces the edited close with the file's own close, which is below 200.
  EXPECT_LT(frame->BarSet()->GetBar(index).close, 200.0f);
}

TEST(ChartFrame, ChartFormatAppliesToAllPanes) {
  CTestCharts charts;
  auto frame =
      charts.Open(charts.Record(FileRequest(std::string(CHART_TEST_SAMPLES) + "/daily.txt"), {11}));
  CChartFormat format = charts.format;
  // White background, bar spacing 80 and grid on; panes 0 and 1 are in use because RSI sits in
  // pane 1.
  format.m_backgroundColour = 0xFFFFFF;
  format.m_barSpacing = 80;
  format.m_showGrid = 1;
  frame->ApplyChartFormat(format);
  for (int pane = 0; pane <= 1; ++pane) {
    const CKitDisplayFormat& kit = frame->Doc()->Graph(pane).MainDisplay()->Format();
    EXPECT_EQ(kit.backgroundColour, QColor(255, 255, 255)) << pane;
    EXPECT_TRUE(kit.gridShown) << pane;
    // Bar spacing 80 becomes a page of 80 bars in each pane.
    EXPECT_EQ(frame->View(pane)->Window().page, 80) << pane;
  }
}

TEST(ChartFrame, IconTurnsWhileOrdersGoOut) {
  CTestCharts charts;
  CChartRecord record =
      charts.Record(FileRequest(std::string(CHART_TEST_SAMPLES) + "/daily.txt"), {0});
  auto frame = charts.Open(record);
  // Each OnIconTimer call re-reads the trade signal's settings; with order execution off, the icon
  // stays still.
  frame->OnIconTimer();
  EXPECT_EQ(frame->IconKind(), FrameIconKind::kStill);
  CIndicatorSettings& ts = frame->Split()->m_indicatorSettings[kTradeSignalKind];
  ts.m_orderExec.m_enabled = 1;
  frame->OnIconTimer();
  EXPECT_EQ(frame->IconKind(), FrameIconKind::kOrderExecution);
  EXPECT_EQ(frame->IconPicture(), 0);
  // While orders go out, each tick moves to the next picture: two ticks after the switch, the
  // picture is 2.
  frame->OnIconTimer();
  frame->OnIconTimer();
  EXPECT_EQ(frame->IconPicture(), 2);
  ts.m_format.mm.m_mmEnabled = 1;
  // A change of icon kind starts the pictures again at 0.
  frame->OnIconTimer();
  EXPECT_EQ(frame->IconKind(), FrameIconKind::kOrderExecutionMoneyManagement);
  EXPECT_EQ(frame->IconPicture(), 0);
  // Switched off, the still icon is back at the next tick.
  ts.m_orderExec.m_enabled = 0;
  frame->OnIconTimer();
  EXPECT_EQ(frame->IconKind(), FrameIconKind::kStill);
}

TEST(ChartFrame, ScrollingAndSpacingMoveAllPanes) {
  CTestCharts charts;
  auto frame =
      charts.Open(charts.Record(FileRequest(std::string(CHART_TEST_SAMPLES) + "/daily.txt"), {11}));
  frame->show();
  const int n = frame->BarSet()->GetCount();
  // More than 100 bars are needed so that paging back by 40 is not limited by the oldest bar.
  ASSERT_GT(n, 100);
  EXPECT_TRUE(frame->ScrollBar()->isVisible());
  // Paging back moves both panes' offsets to 40, so the newest visible bar is n - 1 - 40, which is
  // n - 41.
  frame->ScrollAll(ScrollCode::PageBack);
  for (int pane = 0; pane <= 1; ++pane) {
    EXPECT_EQ(frame->View(pane)->Window().offset, 40) << pane;
  }
  EXPECT_EQ(frame->Doc()->Graph(0).MainDisplay()->LastVisible(), n - 41);
  // The spacing step is the same as in the pane rules: a page of 40 becomes 20, in both panes.
  frame->IncreaseBarSpacing(false);
  EXPECT_EQ(frame->View(0)->Window().page, 20);
  EXPECT_EQ(frame->View(1)->Window().page, 20);
  // The lowest pane in use holds the date labels; panes beyond it are hidden.
  EXPECT_TRUE(frame->Doc()->Graph(1).FindSeries(kLabelSeries)->HasLabels());
  EXPECT_FALSE(frame->Doc()->Graph(0).FindSeries(kHighSeries)->HasLabels());
  EXPECT_TRUE(frame->View(1)->isVisible());
  EXPECT_FALSE(frame->View(2)->isVisible());
  // Highlighting recolours that bar's close item in every pane; -1 clears it back to the request's
  // bar colour.
  frame->HighlightAll(n - 45);
  EXPECT_EQ(frame->View(0)->HighlightedBar(), n - 45);
  EXPECT_EQ(frame->Doc()->Graph(0).FindSeries(kCloseSeries)->Item(n - 45).colour.rgb(),
            kHighlightPriceColour);
  frame->HighlightAll(-1);
  EXPECT_EQ(frame->Doc()->Graph(0).FindSeries(kCloseSeries)->Item(n - 45).colour,
            KitColourFromRgb(frame->Request().m_barColour));
}

TEST(ChartFrame, FilterChartFindsASourceCreatedAfterIt) {
  CTestCharts charts;
  // The filter chart with id 4711 is opened before any chart carries that id, so at first it finds
  // no source.
  CChartRequest filter = InitialSymbolWindowFormat(Now()).request;
  filter.m_symbol = "Filter of ZZSRC";
  filter.m_filterChart = 1;
  filter.m_chartId = 4711;
  auto filterFrame = charts.Open(charts.Record(filter), true);
  EXPECT_FALSE(filterFrame->FilterSourceFound());
  CChartRequest source = FileRequest(std::string(CHART_TEST_SAMPLES) + "/daily.txt");
  source.m_chartId = 4711;
  auto sourceFrame = charts.Open(charts.Record(source, {0}), true);
  QElapsedTimer clock;
  clock.start();
  // Runs events for up to 3 seconds until the filter chart finds the source that was opened later.
  while (!filterFrame->FilterSourceFound() && clock.elapsed() < 3000) {
    QApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  ASSERT_TRUE(filterFrame->FilterSourceFound());
  EXPECT_EQ(filterFrame->FilterSource(), sourceFrame.get());
  EXPECT_EQ(filterFrame->FilterSourceSymbol(), "daily.txt");
  // Written together, the Filter Chart carries its source's identity.
  EXPECT_EQ(filterFrame->MakeRecord().m_views[0].m_chartId,
            sourceFrame->MakeRecord().m_views[0].m_chartId);
  // With fewer than two bars of its own, NTZ gives 0.
  EXPECT_EQ(filterFrame->ConvertFilterPrice(123.0f), 0.0f);
  // With fewer bars than its source: its newest close plus the source trade signal's result of
  // the newest bar; the incoming price plays no part.
  for (int i = 0; i < 3; ++i) {
    CBar bar;
    bar.time = static_cast<int32_t>(LocalMidnight(Now()) + i * 300);
    bar.open = bar.high = bar.low = bar.close = 50.0f + static_cast<float>(i);
    filterFrame->BarSet()->AddBar(bar);
  }
  const auto* signal = dynamic_cast<const CTradeSignalIndicator*>(
      sourceFrame->Split()->m_indicatorSettings[kTradeSignalKind].m_indicator);
  ASSERT_NE(signal, nullptr);
  // Prices 1 and 999 give the same result, which shows the incoming price is ignored.
  EXPECT_FLOAT_EQ(filterFrame->ConvertFilterPrice(1.0f), 52.0f + signal->LastBarProfit());
  EXPECT_FLOAT_EQ(filterFrame->ConvertFilterPrice(999.0f), 52.0f + signal->LastBarProfit());
  // Closing the source closes the Filter Chart without asking.
  filterFrame->show();
  sourceFrame->show();
  CScriptedUser user;
  // Closing the source shows one question, answered OK; the filter chart closes once the queued
  // events run.
  user.ThenClick("OK");
  sourceFrame->close();
  EXPECT_EQ(user.captions.size(), 1u);
  QApplication::processEvents();
  EXPECT_FALSE(filterFrame->isVisible());
}

// Each chart style with indicators in the price pane and below it, drawn offscreen: the panes
// in use are painted with bars and plots, not left as background. The pictures are kept in
// CHART_SHOTS when that is set.
TEST(ChartFrame, PicturesOfEachStyle) {
  struct StyleCase {
    const char* name;
    ChartStyle style;
    std::initializer_list<int> kinds;
  };
  // Each style gets its own mix of indicator kinds, so at least one of them lands below the price
  // pane.
  const StyleCase cases[] = {
      {"ohlc", ChartStyle::OhlcBar, {0, 5, 11}},
      {"candles", ChartStyle::Candlestick, {13, 9, 7}},
      {"line", ChartStyle::LineOnClose, {8, 6}},
  };
  CTempDir dir;
  const char* keep = std::getenv("CHART_SHOTS");
  for (const StyleCase& c : cases) {
    CTestCharts charts;
    CChartRequest request = FileRequest(std::string(CHART_TEST_SAMPLES) + "/daily.txt");
    request.m_style = static_cast<int32_t>(c.style);
    auto frame = charts.Open(charts.Record(request, c.kinds));
    frame->resize(900, 600);
    frame->show();
    QApplication::processEvents();
    // grab() renders the frame into an image, which works under the offscreen platform.
    const QImage image = frame->grab().toImage();
    const std::string file =
        (keep != nullptr ? std::string(keep) : dir.Path()) + "/chart-" + c.name + ".png";
    EXPECT_TRUE(image.save(QString::fromStdString(file))) << file;
    // Count the lit pixels of pane 0 and of the lowest pane.
    for (int pane : {0, frame->Split()->m_lastVisiblePane}) {
      const QRect area = frame->View(pane)->geometry();
      ASSERT_GT(area.height(), 20) << c.name << " pane " << pane;
      int lit = 0;
      // Samples every second pixel in both directions, leaving out the rightmost 80 pixels of each
      // row. A pixel counts as lit when its HSV value is above 60.
      for (int y = area.top(); y < area.bottom(); y += 2) {
        for (int x = area.left(); x < area.right() - 80; x += 2) {
          if (QColor(image.pixel(x, y)).value() > 60) ++lit;
        }
      }
      EXPECT_GT(lit, 200) << c.name << " pane " << pane;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Fixes the local zone both for the C library and for the program's own local-time functions, so
  // the expected midnights, 05:00 starts and dates do not depend on the machine.
  setenv("TZ", "America/New_York", 1);
  SetLocalTimeZone("America/New_York");
  // The QApplication must exist before any test builds a widget.
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
