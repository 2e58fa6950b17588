// The indicator dialogs under the offscreen platform, driven through their controls: the
// refusals of the plot, pane, alert and value controls of Format Indicators, the three default
// buttons, and what Insert Analysis gives a chart with and without a completed format dialog.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTest>
#include <functional>
#include <string>

#include "base/tests/tempdir.h"
#include "gui/msgdlg.h"
#include "gui/tests/scripteduser.h"
#include "indicators/kinds.h"
#include "indicators/settings.h"
#include "indicators/ui/formatindicatorsdlg.h"
#include "indicators/ui/indicatorformat.h"
#include "indicators/ui/insertanalysisdlg.h"
#include "indicators/ui/tests/formatdriver.h"

namespace {

// Kind numbers used as both table indexes and list rows: Check and LineText reach `item(kind)` and
// `m_chart[kind]` with the same value, so each names one kind in the dialog and in the tables.
constexpr int kVeltrix1 = 1;
constexpr int kVeltrix2 = 2;
constexpr int kMovingAverage = 5;
constexpr int kStochastic = 6;
constexpr int kVolume = 7;
constexpr int kBollinger = 13;

// Each call builds a new table from InitIndicatorDefaults with an empty CFormatBlocks and returns
// it by value, so every test starts from its own factory copy. The values the cases rely on
// include Stochastic 8, 3, 3, 20, 80, Bollinger 0, 20, 2.0, -2.0, 0 and Veltrix2 3, 2.0.
CIndicatorSettingsTable Factory() {
  CIndicatorSettingsTable table;
  InitIndicatorDefaults(table, CFormatBlocks{});
  return table;
}

// The combos are named from 1 (`style1` is plot 0). Qt emits activated only for a user's choice,
// not for setCurrentIndex, so the test emits it by hand to reach the dialog's handler.
void ChooseStyle(CFormatIndicatorsDlg& dlg, int plot, int style) {
  auto* combo = Child<QComboBox>(&dlg, ("style" + std::to_string(plot + 1)).c_str());
  combo->setCurrentIndex(style);
  emit combo->activated(style);
}

// The pane boxes are numbered from 0, the same as the record's m_subgraph, so `Subgraph(d, 2)`
// stands for pane 2.
QCheckBox* Subgraph(CFormatIndicatorsDlg& dlg, int pane) {
  return Child<QCheckBox>(&dlg, ("subgraph" + std::to_string(pane)).c_str());
}

// Format Indicators on the factory records in application mode, shown with `kind` chosen, and
// the user who answers its messages.
struct CShownKind {
  // The body runs after every member is built. The dialog and the scripted user therefore exist
  // before the kind is chosen, and any message raised by the choice reaches `user`.
  explicit CShownKind(int kind) {
    dlg.show();
    ChooseKind(dlg, kind);
  }
  // The declaration order matters: `dlg` keeps a reference to `app`, so `app` must be built before
  // it.
  CIndicatorSettingsTable app = Factory();
  CScriptedUser user;
  CFormatIndicatorsDlg dlg{app, nullptr};
};

// One control case: a kind, what the user does, the message shown (null: none) and what the
// record and the controls hold afterwards.
struct ControlCase {
  const char* name;
  int kind;
  std::function<void(CFormatIndicatorsDlg&)> act;
  const char* message;
  std::function<void(const CIndicatorSettings&, CFormatIndicatorsDlg&)> check;
};

// Each case below runs on a new CShownKind. For example, choosing Line (index 0) for Veltrix1's
// first plot is refused with kOnlyBarPaintText. The record stays kPlotStyleBar and the combo goes
// back to "Bar".
TEST(FormatIndicatorsDlg, ControlsRefuseWhatTheKindCannotTake) {
  const ControlCase cases[] = {
      {"a bar paint plot refuses Line", kVeltrix1, [](auto& d) { ChooseStyle(d, 0, 0); },
       kOnlyBarPaintText,
       [](const CIndicatorSettings& r, CFormatIndicatorsDlg& d) {
         EXPECT_EQ(r.m_plots[0].m_style, kPlotStyleBar);
         EXPECT_EQ(Child<QComboBox>(&d, "style1")->currentText(), "Bar");
       }},
      {"a line plot refuses Bar", kMovingAverage, [](auto& d) { ChooseStyle(d, 1, 3); },
       kNotBarPaintText,
       [](const CIndicatorSettings& r, CFormatIndicatorsDlg& d) {
         EXPECT_EQ(r.m_plots[1].m_style, 0);
         EXPECT_EQ(Child<QComboBox>(&d, "style2")->currentText(), "Line");
       }},
      {"a histogram hides the weight", kMovingAverage, [](auto& d) { ChooseStyle(d, 0, 2); },
       nullptr,
       [](const CIndicatorSettings& r, CFormatIndicatorsDlg& d) {
         EXPECT_EQ(r.m_plots[0].m_style, kPlotStyleHistogram);
         EXPECT_TRUE(Child<QComboBox>(&d, "weight1")->isHidden());
       }},
      {"a bar paint kind stays on subgraph 0", kVeltrix1, [](auto& d) { Subgraph(d, 2)->click(); },
       kOnlySubgraph0Text,
       [](const CIndicatorSettings& r, CFormatIndicatorsDlg& d) {
         EXPECT_EQ(r.m_subgraph, 0);
         EXPECT_TRUE(Subgraph(d, 0)->isChecked());
         EXPECT_FALSE(Subgraph(d, 2)->isChecked());
       }},
      {"an oscillator may move to subgraph 0", kStochastic,
       [](auto& d) { Subgraph(d, 0)->click(); }, nullptr,
       [](const CIndicatorSettings& r, CFormatIndicatorsDlg& d) {
         EXPECT_EQ(r.m_subgraph, 0);
         EXPECT_FALSE(Subgraph(d, 1)->isChecked());
       }},
      {"the checked pane cannot be cleared", kStochastic, [](auto& d) { Subgraph(d, 1)->click(); },
       nullptr,
       [](const CIndicatorSettings& r, CFormatIndicatorsDlg& d) {
         EXPECT_EQ(r.m_subgraph, 1);
         EXPECT_TRUE(Subgraph(d, 1)->isChecked());
       }},
      {"a kind without an alert refuses it", kMovingAverage,
       [](auto& d) { Child<QCheckBox>(&d, "alert")->click(); }, kNoAlertText,
       [](const CIndicatorSettings& r, CFormatIndicatorsDlg& d) {
         EXPECT_EQ(r.m_alert, 0);
         EXPECT_FALSE(Child<QCheckBox>(&d, "alert")->isChecked());
       }},
      {"a kind with an alert takes it", kBollinger,
       [](auto& d) { Child<QCheckBox>(&d, "alert")->click(); }, nullptr,
       [](const CIndicatorSettings& r, CFormatIndicatorsDlg&) { EXPECT_EQ(r.m_alert, 1); }},
      {"a colour acts at once", kMovingAverage,
       [](auto& d) {
         auto* combo = Child<QComboBox>(&d, "colour1");
         combo->setCurrentIndex(5);
         emit combo->activated(5);
       },
       nullptr,
       [](const CIndicatorSettings& r, CFormatIndicatorsDlg&) {
         EXPECT_EQ(r.m_plots[0].m_colour, 0xFFFF00u);
       }},
  };
  // SCOPED_TRACE adds the case name to every failure inside the loop. An ASSERT failure ends the
  // whole test, so the cases after it do not run.
  for (const ControlCase& c : cases) {
    SCOPED_TRACE(c.name);
    CShownKind shown(c.kind);
    CIndicatorSettingsTable& app = shown.app;
    CScriptedUser& user = shown.user;
    CFormatIndicatorsDlg& dlg = shown.dlg;
    c.act(dlg);
    if (c.message != nullptr) {
      // The count is asserted before `texts[0]` is read, so an empty list cannot be indexed.
      ASSERT_EQ(user.texts.size(), 1u);
      EXPECT_EQ(user.texts[0], c.message);
    } else {
      EXPECT_TRUE(user.texts.empty());
    }
    // The check reads the application table itself, not a copy. This shows that the controls wrote
    // to the record at once, before any OK.
    c.check(app[c.kind], dlg);
  }
}

// The values box: what is typed, the message OK answers (null: it closes) and the parameters
// afterwards, as texts.
struct ValuesCase {
  const char* name;
  int kind;
  const char* typed;
  const char* message;
  std::vector<std::string> params;
};

TEST(FormatIndicatorsDlg, ValuesAreCheckedBeforeAnyIsApplied) {
  // Worked cases, each from the factory values. With CRLF ends and a blank line, "12" and "6"
  // become the first two Stochastic values and 3, 20, 80 stay. For "5\nthree\n4" the message names
  // FastDL and all five stay 8, 3, 3, 20, 80; the good "5" before the bad line is not applied
  // either. A comma decimal and "inf" are both refused for MONYRISK.
  const ValuesCase cases[] = {
      {"whole numbers", kStochastic, "5\n2\n4\n25\n75\n", nullptr, {"5", "2", "4", "25", "75"}},
      {"fewer lines change only the first",
       kStochastic,
       "12\r\n\r\n6",
       nullptr,
       {"12", "6", "3", "20", "80"}},
      {"blanks around a value are allowed", kVeltrix2, " 4 \n 2.5\n", nullptr, {"4", "2.5"}},
      {"a word for a whole number",
       kStochastic,
       "5\nthree\n4",
       "FastDL",
       {"8", "3", "3", "20", "80"}},
      {"a fraction for a whole number", kStochastic, "5.5", "FastKL", {"8", "3", "3", "20", "80"}},
      {"beyond 32 bits", kStochastic, "99999999999", "FastKL", {"8", "3", "3", "20", "80"}},
      {"not a number", kVeltrix2, "3\n2,5", "MONYRISK", {"3", "2.0"}},
      {"an endless number", kVeltrix2, "3\ninf", "MONYRISK", {"3", "2.0"}},
  };
  for (const ValuesCase& c : cases) {
    SCOPED_TRACE(c.name);
    CShownKind shown(c.kind);
    CIndicatorSettingsTable& app = shown.app;
    CScriptedUser& user = shown.user;
    CFormatIndicatorsDlg& dlg = shown.dlg;
    TypeValues(&dlg, c.typed);
    Click(&dlg, "OK");
    if (c.message != nullptr) {
      ASSERT_EQ(user.texts.size(), 1u);
      // The named key is searched for inside the message rather than compared with the whole text.
      EXPECT_NE(user.texts[0].find(c.message), std::string::npos) << user.texts[0];
      EXPECT_TRUE(dlg.isVisible()) << "the dialog stays open";
    } else {
      // gtest evaluates the streamed text only when the expectation fails, that is only when
      // `texts` is not empty, so `front()` is never read from an empty vector here.
      EXPECT_TRUE(user.texts.empty()) << user.texts.front();
      EXPECT_EQ(dlg.result(), QDialog::Accepted);
    }
    // Each parameter is compared as its ToText form. Floats show as "2.0" or "2.5", and whole
    // numbers without a point.
    std::vector<std::string> params;
    for (int i = 0; i < app[c.kind].m_paramCount; ++i)
      params.push_back(app[c.kind].m_params[i].ToText());
    EXPECT_EQ(params, c.params);
  }
}

// A bad box blocks the change of kind: Moving Average stays chosen and one message is shown. Once
// the box holds "21", the next change of kind applies it to Moving Average. After that, Cancel
// drops the box's "1", so Stochastic keeps 8, but the Histogram style set through its control
// stays.
TEST(FormatIndicatorsDlg, ABadValueKeepsItsKindChosenAndAGoodOneIsKeptOnTheWay) {
  CIndicatorSettingsTable app = Factory();
  CScriptedUser user;
  CFormatIndicatorsDlg dlg(app, nullptr);
  dlg.show();
  ChooseKind(dlg, kMovingAverage);
  TypeValues(&dlg, "x");
  ChooseKind(dlg, kStochastic);
  EXPECT_EQ(dlg.ShownKind(), kMovingAverage);
  EXPECT_EQ(Child<QListWidget>(&dlg, "kinds")->currentItem()->text(), "Moving Average");
  ASSERT_EQ(user.texts.size(), 1u);
  TypeValues(&dlg, "21");
  ChooseKind(dlg, kStochastic);
  EXPECT_EQ(dlg.ShownKind(), kStochastic);
  EXPECT_EQ(app[kMovingAverage].m_params[0].m_int, 21);
  // Cancel does not apply the box, but what the controls did stays.
  TypeValues(&dlg, "1");
  ChooseStyle(dlg, 0, 2);
  Click(&dlg, "Cancel");
  EXPECT_EQ(app[kStochastic].m_params[0].m_int, 8);
  EXPECT_EQ(app[kStochastic].m_plots[0].m_style, kPlotStyleHistogram);
}

TEST(FormatIndicatorsDlg, ListsAndShowsEachKindFromItsRecord) {
  CIndicatorSettingsTable app = Factory();
  CFormatIndicatorsDlg dlg(app, nullptr);
  EXPECT_EQ(dlg.windowTitle(), kFormatIndicatorsCaption);
  // Every listed kind but the trade signal.
  EXPECT_EQ(dlg.ListedKinds().size(), static_cast<size_t>(kIndicatorKindCount - 1));
  EXPECT_EQ(dlg.ListedKinds().front(), kVeltrix1);
  dlg.show();
  ChooseKind(dlg, kVolume);
  EXPECT_EQ(Child<QPlainTextEdit>(&dlg, "keys")->toPlainText(), "");
  EXPECT_TRUE(Child<QComboBox>(&dlg, "style2")->isHidden()) << "Volume has one plot";
  EXPECT_TRUE(Child<QComboBox>(&dlg, "weight1")->isHidden()) << "a histogram has no weight";
  // Volume comes up on pane 1, with no keys, one plot and no weight box.
  EXPECT_TRUE(Subgraph(dlg, 1)->isChecked());
  ChooseKind(dlg, kVeltrix2);
  EXPECT_EQ(Child<QPlainTextEdit>(&dlg, "keys")->toPlainText(), "RISK\nMONYRISK\n");
  EXPECT_EQ(Child<QPlainTextEdit>(&dlg, "values")->toPlainText(), "3\n2.0\n");
  EXPECT_FALSE(Child<QComboBox>(&dlg, "style2")->isHidden());
  EXPECT_TRUE(Child<QComboBox>(&dlg, "style3")->isHidden());

  // Chart mode lists the kinds the chart shows; with none it says so and does not open.
  CIndicatorSettingsTable chart = Factory();
  // Every kind is removed from the chart and only the trade signal is put back. Format Indicators
  // does not list the trade signal, so the chart has nothing to format.
  for (CIndicatorSettings& s : chart) s.m_inserted = 0;
  chart[kTradeSignalKindIndex].m_inserted = 1;
  CScriptedUser user;
  CFormatIndicatorsDlg none(app, &chart);
  EXPECT_EQ(none.windowTitle(), kFormatChartIndicatorsCaption);
  // Run refuses to open: it returns Rejected after a single kNothingToFormatText message.
  EXPECT_EQ(none.Run(), QDialog::Rejected);
  ASSERT_EQ(user.texts.size(), 1u);
  EXPECT_EQ(user.texts[0], kNothingToFormatText);
  chart[kBollinger].m_inserted = 1;
  CFormatIndicatorsDlg one(app, &chart);
  EXPECT_EQ(one.ListedKinds(), std::vector<int>{kBollinger});
}

// Three layers are tested. Save Custom copies the box and the pane into the custom fields and
// leaves the current values (20) alone. Reset Custom puts 1, 30, 2.5 back into the box and into
// the current record. Reset Factory shows 0, 20, 2.0 and pane 0.
TEST(FormatIndicatorsDlg, DefaultButtonsMoveBetweenTheLayers) {
  CIndicatorSettingsTable app = Factory();
  CFormatIndicatorsDlg dlg(app, nullptr);
  dlg.show();
  ChooseKind(dlg, kBollinger);
  TypeValues(&dlg, "1\n30\n2.5");
  Subgraph(dlg, 2)->click();
  Click(&dlg, kSaveCustomText);
  EXPECT_EQ(app[kBollinger].m_paramsCustom[1].m_int, 30);
  EXPECT_EQ(app[kBollinger].m_subgraphCustom, 2);
  EXPECT_EQ(app[kBollinger].m_params[1].m_int, 20) << "saving as custom leaves the current";
  Click(&dlg, kResetCustomText);
  EXPECT_EQ(Child<QPlainTextEdit>(&dlg, "values")->toPlainText(), "1\n30\n2.5\n-2.0\n0\n");
  EXPECT_EQ(app[kBollinger].m_params[2].m_float, 2.5f);
  Click(&dlg, kResetFactoryText);
  EXPECT_EQ(Child<QPlainTextEdit>(&dlg, "values")->toPlainText(), "0\n20\n2.0\n-2.0\n0\n");
  EXPECT_TRUE(Subgraph(dlg, 0)->isChecked());
  // A bad value is not saved as custom.
  CScriptedUser user;
  TypeValues(&dlg, "zero");
  Click(&dlg, kSaveCustomText);
  EXPECT_EQ(user.texts.size(), 1u);
  EXPECT_EQ(app[kBollinger].m_paramsCustom[1].m_int, 30);
}

// `owner` stands for the chart's object. It is declared before `insert` and so is destroyed after
// it, which keeps the chart's object alive for the whole life of the dialog.
TEST(IndicatorDialogs, ShowUnderTheirCaptions) {
  CIndicatorSettingsTable app = Factory();
  CIndicatorSettingsTable chart = Factory();
  QObject owner;
  CTempDir dir;
  CFormatIndicatorsDlg format(app, nullptr);
  ChooseKind(format, kVeltrix1);
  ExpectCapturedUnderCaption(&format, kFormatIndicatorsCaption, dir.File("formatindicators.png"));
  CInsertAnalysisDlg insert(app, &chart, &owner);
  ExpectCapturedUnderCaption(&insert, kInsertAnalysisCaption, dir.File("insertanalysis.png"));
}

// --- Insert Analysis ---

class InsertAnalysisTest : public ::testing::Test {
 protected:
  // Both tables start at the factory values. The chart then shows only Moving Average, whose first
  // value is 33, unlike the application's. That difference lets each test tell whose values the
  // chart ends up with.
  void SetUp() override {
    m_app = Factory();
    m_chart = Factory();
    for (CIndicatorSettings& s : m_chart) s.m_inserted = 0;
    // The chart shows a moving average of its own.
    m_chart[kMovingAverage].m_inserted = 1;
    m_chart[kMovingAverage].m_params[0].m_int = 33;
  }
  void Check(CInsertAnalysisDlg& dlg, int kind, bool on) {
    // The row's check state is set directly; this is the same state that LineChecked and OK read.
    Child<QListWidget>(&dlg, "kinds")->item(kind)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
  }

  QObject m_owner;
  CIndicatorSettingsTable m_app;
  CIndicatorSettingsTable m_chart;
};

// Worked: the application has Moving Average 12 and Stochastic 14. The newly checked Stochastic
// gets 14 from the application. Moving Average was already inserted, so it keeps the chart's 33.
// Checking the trade signal also inserts kTradeSignal13KindIndex.
TEST_F(InsertAnalysisTest, NewKindsTakeTheApplicationsFormatAndShownKindsKeepTheirs) {
  m_app[kMovingAverage].m_params[0].m_int = 12;
  m_app[kStochastic].m_params[0].m_int = 14;
  CInsertAnalysisDlg dlg(m_app, &m_chart, &m_owner);
  EXPECT_EQ(dlg.windowTitle(), kInsertAnalysisCaption);
  EXPECT_EQ(Child<QListWidget>(&dlg, "kinds")->count(), kListedKindCount);
  Check(dlg, kStochastic, true);
  Check(dlg, kTradeSignalKindIndex, true);
  Click(&dlg, "OK");
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_EQ(m_chart[kStochastic].m_inserted, 1);
  EXPECT_EQ(m_chart[kStochastic].m_params[0].m_int, 14);
  EXPECT_EQ(m_chart[kMovingAverage].m_params[0].m_int, 33);
  EXPECT_EQ(m_chart[kTradeSignal13KindIndex].m_inserted, 1) << "Veltrix13 follows the signal";
}

// FormatIndicator opens one dialog in chart mode. It lists Moving Average, which is inserted, and
// Bollinger, which is only checked, and it shows the chart's 33. The user types 40; switching to
// Bollinger applies the 40, then Bollinger takes 0, 25. After OK, the chart has Moving Average 40
// and Bollinger 25 and is inserted. The application gets its own 12 and 20 back.
TEST_F(InsertAnalysisTest, AFormatGivesTheChartTheFormattedValuesAndRestoresTheApplication) {
  m_app[kMovingAverage].m_params[0].m_int = 12;
  CInsertAnalysisDlg dlg(m_app, &m_chart, &m_owner);
  Check(dlg, kBollinger, true);
  CScriptedUser user;
  // This is the step the scripted user takes on the dialog that FormatIndicator opens, with that
  // dialog passed in as `d`.
  user.Then([](QDialog* d) {
    auto& format = *static_cast<CFormatIndicatorsDlg*>(d);
    // The chart's own moving average is what the format dialog shows.
    EXPECT_EQ(format.ListedKinds(), (std::vector<int>{kMovingAverage, kBollinger}));
    EXPECT_EQ(Child<QPlainTextEdit>(d, "values")->toPlainText().split('\n')[0], "33");
    TypeValues(&format, "40");
    ChooseKind(format, kBollinger);
    TypeValues(&format, "0\n25");
    Click(d, "OK");
  });
  EXPECT_TRUE(dlg.FormatIndicator());
  ASSERT_EQ(user.captions, std::vector<std::string>{kFormatChartIndicatorsCaption});
  Click(&dlg, "OK");
  EXPECT_EQ(m_chart[kMovingAverage].m_params[0].m_int, 40);
  EXPECT_EQ(m_chart[kBollinger].m_params[1].m_int, 25);
  EXPECT_EQ(m_chart[kBollinger].m_inserted, 1);
  EXPECT_EQ(m_app[kMovingAverage].m_params[0].m_int, 12) << "the defaults come back";
  EXPECT_EQ(m_app[kBollinger].m_params[1].m_int, 20);
}

TEST_F(InsertAnalysisTest, CancelAfterAFormatLeavesBothTablesAsTheyWere) {
  m_app[kMovingAverage].m_params[0].m_int = 12;
  // Both tables are saved as constants, and every case starts again from these copies.
  const CIndicatorSettingsTable app = m_app;
  const CIndicatorSettingsTable chart = m_chart;
  struct CancelCase {
    const char* name;
    const char* formatButton;  // the format dialog's button
    const char* insertButton;  // then Insert Analysis's
  };
  // In each case a format dialog is opened on its first kind, Moving Average. The controls write
  // to the record at once, so the pane change to 3 reaches the record even when that dialog is
  // cancelled. Only the restore from the backup keeps the application at 12 on pane 0.
  for (const CancelCase& c : {CancelCase{"format done, then Cancel", "OK", "Cancel"},
                              CancelCase{"format cancelled, then Cancel", "Cancel", "Cancel"},
                              CancelCase{"format cancelled, then OK", "Cancel", "OK"}}) {
    SCOPED_TRACE(c.name);
    m_app = app;
    m_chart = chart;
    CInsertAnalysisDlg dlg(m_app, &m_chart, &m_owner);
    Check(dlg, kBollinger, true);
    // Double-clicking switches Bollinger's alert in the chart. A later Cancel must set it back to
    // the alert it had at opening.
    emit Child<QListWidget>(&dlg, "kinds")
        ->itemDoubleClicked(Child<QListWidget>(&dlg, "kinds")->item(kBollinger));
    CScriptedUser user;
    user.Then([&](QDialog* d) {
      TypeValues(d, "40");
      Child<QCheckBox>(d, "subgraph3")->click();
      Click(d, c.formatButton);
    });
    dlg.FormatIndicator();
    Click(&dlg, c.insertButton);
    // The application's defaults never take the chart's values.
    EXPECT_EQ(m_app[kMovingAverage].m_params[0].m_int, 12);
    EXPECT_EQ(m_app[kMovingAverage].m_subgraph, 0);
    // After Cancel, Bollinger is uninserted again with its alert back, and Moving Average is still
    // 33. After OK, Bollinger is inserted, and Moving Average keeps 33 because no format was
    // completed.
    if (std::string(c.insertButton) == "Cancel") {
      EXPECT_EQ(m_chart[kBollinger].m_inserted, 0);
      EXPECT_EQ(m_chart[kBollinger].m_alert, chart[kBollinger].m_alert);
      EXPECT_EQ(m_chart[kMovingAverage].m_params[0].m_int, 33);
    } else {
      EXPECT_EQ(m_chart[kBollinger].m_inserted, 1);
      EXPECT_EQ(m_chart[kMovingAverage].m_params[0].m_int, 33) << "not formatted: kept";
    }
  }
}

TEST_F(InsertAnalysisTest, LinesShowAlertsAndDoubleClicksSwitchThem) {
  CInsertAnalysisDlg dlg(m_app, &m_chart, &m_owner);
  auto* list = Child<QListWidget>(&dlg, "kinds");
  // Lines of kinds with an alert pad the name to 32 characters and add " Alert On" or " Alert
  // Off". Moving Average has no alert, so its name is padded to 33 with nothing after it.
  const QString padded = QString("Bollinger Bands").leftJustified(32, ' ');
  EXPECT_EQ(dlg.LineText(kMovingAverage), QString("Moving Average").leftJustified(33, ' '));
  EXPECT_EQ(dlg.LineText(kBollinger), padded + " Alert Off");
  EXPECT_EQ(dlg.LineText(kTradeSignalKindIndex),
            QString("VeltrixTS").leftJustified(32, ' ') + " Alert On");
  EXPECT_EQ(list->item(kMovingAverage)->checkState(), Qt::Checked);
  // A double-click switches only the alert: Bollinger turns on but stays unchecked. Moving Average
  // has no alert, so its alert stays 0.
  emit list->itemDoubleClicked(list->item(kBollinger));
  EXPECT_EQ(dlg.LineText(kBollinger), padded + " Alert On");
  EXPECT_EQ(m_chart[kBollinger].m_alert, 1);
  EXPECT_EQ(list->item(kBollinger)->checkState(), Qt::Unchecked);
  emit list->itemDoubleClicked(list->item(kMovingAverage));
  EXPECT_EQ(m_chart[kMovingAverage].m_alert, 0) << "a kind without an alert";
  // The keyboard: "A" switches the alert of the current line, Space its check mark.
  list->setCurrentRow(kBollinger);
  QTest::keyClick(list, Qt::Key_A);
  EXPECT_EQ(dlg.LineText(kBollinger), padded + " Alert Off");
  QTest::keyClick(list, Qt::Key_Space);
  EXPECT_EQ(list->item(kBollinger)->checkState(), Qt::Checked);
}

TEST(InsertAnalysisDlg, AChartThatWentAwayIsReported) {
  CIndicatorSettingsTable app = Factory();
  CIndicatorSettingsTable chart = Factory();
  auto* owner = new QObject;
  CInsertAnalysisDlg dlg(app, &chart, owner);
  // Deleting the owner clears the dialog's QPointer, so Chart() returns null from here on.
  delete owner;
  CScriptedUser user;
  EXPECT_FALSE(dlg.FormatIndicator());
  emit Child<QListWidget>(&dlg, "kinds")
      ->itemDoubleClicked(Child<QListWidget>(&dlg, "kinds")->item(kBollinger));
  // Both the format button and the double-click end in the same message, once each.
  EXPECT_EQ(user.texts, (std::vector<std::string>(2, kNoChartFocusClickText)));
}

}  // namespace

int main(int argc, char** argv) {
  // The QApplication is built before any test runs, because every dialog and widget the tests
  // create needs one to exist.
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
