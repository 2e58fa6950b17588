// The trade signal's settings windows in the main window under the offscreen platform, on a
// chart of a sample bar file: every field's refusal, settings that reach the chart's trade
// signal and come back from a saved workspace, a scan stopped from its progress window, the
// heat map of a finished scan, and the money-management calculator.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QTreeWidget>
#include <filesystem>
#include <functional>

#include "app/appstate.h"
#include "app/chartwindow.h"
#include "app/commands.h"
#include "app/mainframe.h"
#include "app/newsessiondlg.h"
#include "app/tests/chartsframe.h"
#include "base/localtime.h"
#include "base/tests/tempdir.h"
#include "chart/split.h"
#include "data/barset.h"
#include "gui/msgdlg.h"
#include "gui/progresswindow.h"
#include "gui/tests/scripteduser.h"
#include "indicators/primitives.h"
#include "tradesignal/tradesignal.h"
#include "tradesignal/ui/heatmap.h"
#include "tradesignal/ui/moneymgmtcalc.h"
#include "tradesignal/ui/moneymgmtpage.h"
#include "tradesignal/ui/optimizedlg.h"
#include "tradesignal/ui/optimizepage.h"
#include "tradesignal/ui/settingsdlg.h"
#include "tradesignal/ui/settingshost.h"
#include "tradesignal/ui/settingsshort.h"
#include "tradesignal/ui/tsproperty.h"
#include "workspace/workspacefile.h"

namespace fs = std::filesystem;

namespace {

// The widget of `type` whose text is `text`, or null.
template <class W>
W* Find(QWidget* parent, const QString& text) {
  // Searches every descendant of the given class, not only direct children, and returns the first
  // one whose text matches exactly; when two widgets share a text, Qt's child order decides which
  // one is returned.
  for (W* w : parent->findChildren<W*>()) {
    if (w->text() == text) return w;
  }
  // Returns null when no widget of that class carries the text.
  return nullptr;
}

// Setting the text from code does not emit textEdited, which Qt sends only for user edits. The
// signal is emitted by hand so that the page's handlers run as they would when someone types.
void Type(QLineEdit* edit, const QString& text) {
  edit->setText(text);
  emit edit->textEdited(text);
}

// The sample is a 5-minute chart, where Scan TSPC waits for a double click on the dialog's
// background.
void OfferScanTspc(CFormatTradeSignalDlg* dlg) {
  // On this 5-minute sample the button starts disabled; only the double click below makes it
  // usable.
  EXPECT_FALSE(Find<QPushButton>(dlg, "Scan TSPC")->isEnabled());
  // QTest delivers the double click to the dialog widget itself at (2, 2) in the dialog's own
  // coordinates, which reaches the dialog's background handler rather than a child control.
  QTest::mouseDClick(dlg, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
  EXPECT_TRUE(Find<QPushButton>(dlg, "Scan TSPC")->isEnabled());
}

// Yields null for any other dialog class. Callers assert on the result, so a scripted step that
// lands on the wrong dialog fails the test.
CFormatTradeSignalDlg* AsFormat(QDialog* dialog) {
  return qobject_cast<CFormatTradeSignalDlg*>(dialog);
}

// A parameter's text in a record, by key.
std::string Param(const CIndicatorSettings& record, const std::string& key) {
  // Checks only the first m_paramCount entries and returns the text of the first name that
  // matches. The "?" marks a missing key, so a comparison with any real value fails visibly.
  for (int i = 0; i < record.m_paramCount; ++i) {
    if (record.m_params[i].m_name == key) return record.m_params[i].ToText();
  }
  return "?";
}

// Clicks STOP as soon as the progress window shows.
class CStopper {
 public:
  // Polls every top-level widget on each tick. While a progress window stays visible it clicks
  // STOP again on every tick, and m_title keeps the title of the last visible window seen.
  CStopper() {
    QObject::connect(&m_poll, &QTimer::timeout, [this] {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* window = qobject_cast<CProgressWindow*>(w);
        if (window == nullptr || !window->isVisible()) continue;
        m_title = window->windowTitle().toStdString();
        Click(window, kStopButtonText);
        m_clicked = true;
      }
    });
    // A 1 ms timer fires only when an event loop processes events, so it acts during any event
    // processing done while the progress window is shown. The timer is a member, so destroying the
    // stopper ends the polling.
    m_poll.start(1);
  }
  bool Clicked() const { return m_clicked; }
  const std::string& Title() const { return m_title; }

 private:
  QTimer m_poll;
  // Once set, this flag is never reset for the life of the stopper.
  bool m_clicked = false;
  std::string m_title;
};

class TradeSignalUiTest : public ::testing::Test {
 protected:
  // Runs once per suite. The PrimitivesBound() check makes binding a no-op when an earlier suite
  // in the process already did it.
  static void SetUpTestSuite() { ASSERT_TRUE(PrimitivesBound() || BindPrimitives()); }
  void SetUp() override {
    // Points user-scope native QSettings at this test's temporary directory, together with the
    // organisation and application names set in main, so that settings written by the dialogs
    // start empty for each test.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       QString::fromStdString(m_dir.Path()));
    SetUserPrompts(&m_prompts);
    // Saved so TearDown can restore the working directory whatever the frame's start-up does with
    // it.
    m_old = fs::current_path();
    m_frame = ShowChartsFrame(&m_state, m_dir.Path());
    ASSERT_NE(m_frame, nullptr);
    // The start-up ends in New Session Setup, which the scripted user leaves unanswered: it
    // is cancelled and workspace 1 stays empty.
    ASSERT_TRUE(WaitFor(
        [&] { return m_state.startupComplete && QApplication::activeModalWidget() == nullptr; }));
    // The first caption shows that the start-up's New Session Setup reached the scripted user.
    // Both logs are then cleared so that later index checks, such as captions[1] being the Caution
    // prompt, count only from the test's own first dialog.
    ASSERT_TRUE(WaitFor([&] { return !m_user.captions.empty(); }));
    m_user.captions.clear();
    m_user.texts.clear();
    // Makes workspace 1 current before the chart is created into it (the last argument of
    // CreateChartWindow).
    m_frame->SelectWorkspace(1);
    // The record starts from the application's defaults and format blocks; both trade-signal kinds
    // are inserted so that dialogs touching either kind have a live record.
    CChartRecord record =
        NewChartRecord(m_state.indicatorDefaults, m_state.formatBlocks.m_default,
                       FileChartRequest(std::string(APPTS_SAMPLES) + "/5min.txt"));
    record.m_indicatorSettings[kTradeSignalKind].m_inserted = 1;
    record.m_indicatorSettings[kSecondTradeSignalKind].m_inserted = 1;
    m_chart = m_frame->CreateChartWindow(record, true, 1);
    ASSERT_NE(m_chart, nullptr);
    // Both are polled because the bars and the indicator arrive after CreateChartWindow returns.
    // Signal() is null until the chart has built its trade-signal indicator.
    ASSERT_TRUE(
        WaitFor([&] { return Signal() != nullptr && m_chart->BarSet()->GetCount() > 700; }));
  }
  void TearDown() override {
    // Tears down in the reverse order of SetUp: the frame goes first, then the prompt hook, then
    // the working directory.
    m_frame.reset();
    SetUserPrompts(nullptr);
    fs::current_path(m_old);
  }
  // Null when the kind is not built or holds another class. Tests compare the returned pointer
  // before and after a step to tell whether the chart rebuilt its indicator.
  CTradeSignalIndicator* Signal() const {
    return dynamic_cast<CTradeSignalIndicator*>(
        m_chart->Split()->m_indicatorSettings[kTradeSignalKind].m_indicator);
  }
  // A reference to the live record, so reads made after a dialog closes see what the dialog wrote.
  CIndicatorSettings& ChartTs() const {
    return m_chart->Split()->m_indicatorSettings[kTradeSignalKind];
  }
  // Runs Format Trade Signal for the chart; `drive` works the dialog, then Cancel closes it
  // unless `drive` closed it.
  void WithFormatDialog(const std::function<void(CFormatTradeSignalDlg*)>& drive) {
    // The handler is queued on the scripted user before the command runs, because the modal dialog
    // blocks inside RunCommand. The ran flag proves that a dialog actually appeared and reached
    // `drive`.
    bool ran = false;
    m_user.Then([&](QDialog* dialog) {
      CFormatTradeSignalDlg* dlg = AsFormat(dialog);
      ASSERT_NE(dlg, nullptr);
      ran = true;
      drive(dlg);
    });
    m_frame->RunCommand(ID_FORMAT_TRADE_SIGNAL);
    EXPECT_TRUE(ran);
  }

  CDialogPrompts m_prompts;
  CTempDir m_dir;
  fs::path m_old;
  CAppState m_state;
  std::unique_ptr<CChartsFrame> m_frame;
  // Owned by the frame's MDI area, not by the fixture. The calculator test nulls it after closing
  // the chart.
  CAppChartFrame* m_chart = nullptr;
  // Answers the dialogs that the tests queue handlers for; its texts and captions logs record
  // every message and caption shown.
  CScriptedUser m_user;
};

// --- refusals: a bad value keeps the dialog open with its message and changes nothing ---

TEST_F(TradeSignalUiTest, FormatDialogRefusesEachBadParameter) {
  // Each case names a line index, a bad value for it and the exact refusal. TSPC is tried out of
  // range, fractional and empty; DEVIATION is tried as a word and in exponent form.
  const struct {
    int line;
    const char* value;
    const char* message;
  } kCases[] = {
      {kLineRisk, "11", "TSPC must be a whole number from 0 to 10."},
      {kLineRisk, "2.5", "TSPC must be a whole number from 0 to 10."},
      {kLineRisk, "", "TSPC must be a whole number from 0 to 10."},
      {kLineMonyRisk, "0", "MONYRISK must be a number from 0.01 to 100."},
      {kLineDeviation, "abc", "DEVIATION must be a number from -100 to 100."},
      {kLineDeviation, "1e3", "DEVIATION must be a number from -100 to 100."},
      {kLineNthBar, "0", "NthBar must be a whole number from 1 to 1000."},
      {kLineTrailing, "101", "Trailing must be a number from 0 to 100."},
      {kLineExitMa2, "-3", "ExitMA2 must be a whole number from 1 to 1000."},
      {kLineContractSize, "0", "ContractSize must be a whole number from 1 to 100000000."},
      {kLinePointValues, "0", "PointValues must be a number above 0."},
      {kLineCostPerTrade, "-1", "CostPerTrade must be a number from 0 up."},
  };
  // Captured before the dialog opens, to prove that Cancel after all the refusals leaves the
  // record as it was.
  const std::string riskBefore = Param(ChartTs(), "RISK");
  CTradeSignalIndicator* signal = Signal();
  WithFormatDialog([&](CFormatTradeSignalDlg* dlg) {
    EXPECT_EQ(dlg->windowTitle().toStdString(), kFormatForChartCaption);
    const std::vector<CParamLine> good = dlg->Lines();
    // The eleven parameter lines; the kLine constants index straight into this vector.
    ASSERT_EQ(good.size(), 11u);
    EXPECT_EQ(good[kLineRisk].m_name, "TSPC");
    for (const auto& c : kCases) {
      dlg->SetLine(c.line, c.value);
      // Counted before each click, so every refusal must add exactly one message.
      const size_t shown = m_user.texts.size();
      Click(dlg, "OK");
      ASSERT_EQ(m_user.texts.size(), shown + 1) << c.value;
      EXPECT_EQ(m_user.texts.back(), c.message) << c.value;
      EXPECT_TRUE(dlg->isVisible()) << c.value;
      // Restores the good value so the next case's refusal comes only from its own line. Without
      // this, the first bad line would keep refusing for every later case.
      dlg->SetLine(c.line, good[static_cast<size_t>(c.line)].m_value);
    }
    Click(dlg, "Cancel");
  });
  EXPECT_EQ(Param(ChartTs(), "RISK"), riskBefore);
  // An unchanged pointer means the chart did not rebuild its signal.
  EXPECT_EQ(Signal(), signal) << "nothing was rebuilt";
}

TEST_F(TradeSignalUiTest, ScanDeviationFieldsRefuseBadRanges) {
  // The cases are a non-number start, an empty end, a zero step, an oversized step of 11, and a
  // start above the end.
  const struct {
    const char* start;
    const char* end;
    const char* step;
    const char* message;
  } kCases[] = {
      {"x", "1", "0.1", "Start must be a number from -100 to 100."},
      {"0", "", "0.1", "End must be a number from -100 to 100."},
      {"0", "1", "0", kOptBadStepText},
      {"0", "1", "11", kOptBadStepText},
      {"2", "1", "0.1", kStartAboveEndText},
  };
  const std::string deviationBefore = Param(ChartTs(), "DEVIATION");
  WithFormatDialog([&](CFormatTradeSignalDlg* dlg) {
    for (const auto& c : kCases) {
      // The fields are found by object name, not by label text.
      dlg->findChild<QLineEdit*>("Start")->setText(c.start);
      dlg->findChild<QLineEdit*>("End")->setText(c.end);
      dlg->findChild<QLineEdit*>("Step")->setText(c.step);
      const size_t shown = m_user.texts.size();
      Click(dlg, "Scan Deviation");
      ASSERT_EQ(m_user.texts.size(), shown + 1) << c.message;
      EXPECT_EQ(m_user.texts.back(), c.message);
      // An empty result area shows that the refusal came before any scan started.
      EXPECT_TRUE(dlg->ResultText().isEmpty()) << "no scan ran";
    }
    Click(dlg, "Cancel");
  });
  EXPECT_EQ(Param(ChartTs(), "DEVIATION"), deviationBefore);
}

TEST_F(TradeSignalUiTest, SheetPagesRefuseBadFieldsAndStayOpen) {
  using Setter = std::function<void(QWidget * page)>;
  // Returns a setter that types into the page's QLineEdit with the given object name, asserting
  // that the field exists.
  auto edit = [](const char* label) {
    return [label](QWidget* page, const QString& text) {
      // The field beside its label, or the named field.
      auto* field = page->findChild<QLineEdit*>(label);
      ASSERT_NE(field, nullptr) << label;
      Type(field, text);
    };
  };
  const struct {
    CAdvancedSheet::Page page;
    Setter set;
    const char* message;
  } kCases[] = {
      {CAdvancedSheet::kMoneyPage, [&](QWidget* p) { edit("IncreaseAmount")(p, "0"); },
       kWrongIncreaseText},
      {CAdvancedSheet::kMoneyPage,
       [&](QWidget* p) {
         // A valid increase is typed first and the custom decrease is chosen, so that only the
         // decrease amount is bad.
         edit("IncreaseAmount")(p, "500");
         p->findChild<QRadioButton*>("DecreaseCustom")->click();
         edit("DecreaseAmount")(p, "0");
       },
       kWrongDecreaseText},
      {CAdvancedSheet::kMoneyPage, [&](QWidget* p) { edit("StartBalance")(p, "-5"); },
       "Start balance must be a whole number from 0 up."},
      {CAdvancedSheet::kMoneyPage, [&](QWidget* p) { edit("SharesPerUnit")(p, "0"); },
       "Shares/Contracts per unit must be a whole number from 1 up."},
      {CAdvancedSheet::kSimulationPage, [&](QWidget* p) { edit("SampleDays")(p, "five"); },
       "Sample data period must be a whole number of days (-1: all bars)."},
      {CAdvancedSheet::kSimulationPage, [&](QWidget* p) { edit("ReselectDays")(p, "0"); },
       "Auto Selecting must be done every 1 day or more (whole days)."},
      {CAdvancedSheet::kSimulationPage, [&](QWidget* p) { edit("FirstTspc")(p, "12"); },
       "TSPC must be a whole number from 0 to 10."},
      {CAdvancedSheet::kSimulationPage,
       [&](QWidget* p) {
         // Both trade types off is refused as a whole, not field by field.
         Find<QCheckBox>(p, "Long Trades")->setChecked(false);
         Find<QCheckBox>(p, "Short Trades")->setChecked(false);
       },
       kOptNoTradeTypeText},
  };
  // The whole block is copied, but only the three fields the cases touch are compared afterwards.
  const CFormatBlocks blocksBefore = ChartTs().m_format;
  WithFormatDialog([&](CFormatTradeSignalDlg* dlg) {
    for (const auto& c : kCases) {
      // The lambda captures the loop's `c` by reference. This is fine because the sheet it answers
      // is opened and closed by OpenSheet within the same iteration.
      m_user.Then([&](QDialog* dialog) {
        auto* sheet = qobject_cast<CAdvancedSheet*>(dialog);
        ASSERT_NE(sheet, nullptr);
        c.set(sheet->PageWidget(c.page));
        const size_t shown = m_user.texts.size();
        Click(sheet, "OK");
        ASSERT_EQ(m_user.texts.size(), shown + 1) << c.message;
        EXPECT_EQ(m_user.texts.back(), c.message);
        EXPECT_EQ(sheet->Tabs()->currentIndex(), c.page) << "the refusing page comes forward";
        EXPECT_FALSE(sheet->Applied());
        Click(sheet, "Cancel");
      });
      // The rates are checked while money management is on (a page it does not use is not).
      Find<QCheckBox>(dlg, "Enable Money Management")->setChecked(c.page == CAdvancedSheet::kMoneyPage);
      // The sheet is opened on the Order page, so the refusing page must be switched to; the
      // currentIndex check confirms that it was.
      dlg->OpenSheet(CAdvancedSheet::kOrderPage);
    }
    Click(dlg, "Cancel");
  });
  // Cancel after each refusal must leave these fields untouched.
  EXPECT_EQ(ChartTs().m_format.mm.m_rrdAmount, blocksBefore.mm.m_rrdAmount);
  EXPECT_EQ(ChartTs().m_format.hist.m_sampleDays, blocksBefore.hist.m_sampleDays);
  EXPECT_EQ(ChartTs().m_format.hist.m_firstTspc, blocksBefore.hist.m_firstTspc);
}

// In a fresh home (the factory blocks: the trader's own rate of risk increase at 0) with money
// management off, the settings sheet's OK takes the pages: the unused money management page is
// not validated (it once refused every Order Execution setting).
TEST_F(TradeSignalUiTest, SheetOkTakesTheFactoryStateWithMoneyManagementOff) {
  // Money management is switched off before the sheet opens, so its page is not among those
  // validated.
  WithFormatDialog([&](CFormatTradeSignalDlg* dlg) {
    Find<QCheckBox>(dlg, "Enable Money Management")->setChecked(false);
    bool applied = false;
    m_user.Then([&](QDialog* dialog) {
      auto* sheet = qobject_cast<CAdvancedSheet*>(dialog);
      ASSERT_NE(sheet, nullptr);
      const size_t shown = m_user.texts.size();
      Click(sheet, "OK");
      // No new message may appear; streaming the last text shows which refusal came if one did.
      EXPECT_EQ(m_user.texts.size(), shown) << m_user.texts.back();
      applied = sheet->Applied();
    });
    // OpenSheet returns only after the queued handler has clicked OK, so `applied` is final here.
    dlg->OpenSheet(CAdvancedSheet::kOrderPage);
    EXPECT_TRUE(applied);
    Click(dlg, "Cancel");
  });
}

// --- the dialog's own rules ---

TEST_F(TradeSignalUiTest, HalfSizeExitMakesTheContractSizeEvenAndTrailingGatesItsOptions) {
  WithFormatDialog([&](CFormatTradeSignalDlg* dlg) {
    QCheckBox* trailing =
        Find<QCheckBox>(dlg, "% Trailing stop(EBC if ATE or EBC checked, otherwise RT)");
    QCheckBox* half = Find<QCheckBox>(dlg, "Exit 1/2 Position at Trailing stop");
    QCheckBox* ate = Find<QCheckBox>(dlg, "ATE");
    ASSERT_TRUE(trailing && half && ate);
    // The trailing stop and ATE are turned on first, so the half-position option is enabled and
    // can be clicked.
    trailing->setChecked(true);
    ate->setChecked(true);
    // An odd size: clicking the half-size exit raises 3 to 4 and shows the adjustment message.
    dlg->SetLine(kLineContractSize, "3");
    half->click();
    EXPECT_EQ(m_user.texts.back(), kContractAdjustedText);
    EXPECT_EQ(dlg->Lines()[kLineContractSize].m_value, "4");
    // Unchecking the trailing stop disables its dependent options but keeps their check marks.
    trailing->setChecked(false);
    EXPECT_FALSE(half->isEnabled());
    EXPECT_FALSE(ate->isEnabled());
    EXPECT_TRUE(ate->isChecked()) << "the marks stay";
    EXPECT_FALSE(Find<QCheckBox>(dlg, "Auto TSPC/DEV")->isEnabled());
    // Entry at Bar Close disables Scan Deviation.
    Find<QCheckBox>(dlg, "Entry at Bar Close")->setChecked(true);
    EXPECT_FALSE(Find<QPushButton>(dlg, "Scan Deviation")->isEnabled());
    Click(dlg, "OK");
  });
  // These values are read back from the chart's record after OK, not from the dialog.
  EXPECT_EQ(Param(ChartTs(), "ContractSize"), "4");
  EXPECT_EQ(Param(ChartTs(), "ENTERBARCLOSE"), "true");
  // TSMODE is stored as decimal text and tested bit by bit.
  const int32_t mode = std::stoi(Param(ChartTs(), "TSMODE"));
  EXPECT_EQ(mode & 1, 1) << "bit 0 is always set";
  EXPECT_EQ(mode & 0x400, 0x400);
  EXPECT_EQ(mode & 0x20, 0) << "the trailing stop was cleared";
}

TEST_F(TradeSignalUiTest, GlobalModeOffersNoProcedure) {
  m_user.Then([&](QDialog* dialog) {
    CFormatTradeSignalDlg* dlg = AsFormat(dialog);
    ASSERT_NE(dlg, nullptr);
    // With no chart active, the dialog opens under the global caption and every chart-bound
    // procedure is disabled.
    EXPECT_EQ(dlg->windowTitle().toStdString(), kFormatGlobalCaption);
    for (const char* text : {"Mini Report", "Scan TSPC", "Scan Deviation", "Advanced"}) {
      EXPECT_FALSE(Find<QPushButton>(dlg, text)->isEnabled()) << text;
    }
    EXPECT_FALSE(Find<QCheckBox>(dlg, "Enable Order Execution")->isEnabled());
    EXPECT_FALSE(Find<QCheckBox>(dlg, "Enable Money Management")->isEnabled());
    dlg->SetLine(kLineRisk, "9");
    Click(dlg, "OK");
  });
  // No chart in focus: the dialog sets the global formats only.
  m_frame->MdiArea()->setActiveSubWindow(nullptr);
  // The chart's window is hidden as well as deactivated, so the command finds no chart to work on.
  m_chart->parentWidget()->hide();
  const std::string chartRisk = Param(ChartTs(), "RISK");
  m_frame->RunCommand(ID_FORMAT_TRADE_SIGNAL);
  // Both trade-signal kinds in the global defaults take the new TSPC, while the chart's record
  // keeps its own.
  EXPECT_EQ(Param(m_state.indicatorDefaults[kTradeSignalKind], "RISK"), "9");
  EXPECT_EQ(Param(m_state.indicatorDefaults[kSecondTradeSignalKind], "RISK"), "9");
  EXPECT_EQ(Param(ChartTs(), "RISK"), chartRisk);
}

// --- settings reach the chart and come back from a saved workspace ---

TEST_F(TradeSignalUiTest, SettingsReachTheSignalAndSurviveAWorkspace) {
  WithFormatDialog([&](CFormatTradeSignalDlg* dlg) {
    dlg->SetLine(kLineRisk, "7");
    dlg->SetLine(kLineDeviation, "0.3");
    Find<QCheckBox>(dlg, "Green bar(EBC)")->setChecked(true);
    // With money management on, the setting button opens the sheet on its money page, which the
    // handler checks first.
    Find<QCheckBox>(dlg, "Enable Money Management")->setChecked(true);
    m_user.Then([&](QDialog* dialog) {
      auto* sheet = qobject_cast<CAdvancedSheet*>(dialog);
      ASSERT_NE(sheet, nullptr);
      EXPECT_EQ(sheet->Tabs()->currentIndex(), CAdvancedSheet::kMoneyPage);
      QWidget* money = sheet->PageWidget(CAdvancedSheet::kMoneyPage);
      EXPECT_EQ(money->findChild<QLabel*>("MoneyManagementState")->text(), "Enabled");
      Type(money->findChild<QLineEdit*>("StartBalance"), "10000");
      Type(money->findChild<QLineEdit*>("IncreaseAmount"), "1000");
      QWidget* simulation = sheet->PageWidget(CAdvancedSheet::kSimulationPage);
      Type(simulation->findChild<QLineEdit*>("SampleDays"), "7");
      Find<QRadioButton>(simulation, "Best EXP Index")->setChecked(true);
      Click(sheet, "OK");
    });
    // Opens the modal sheet that the handler queued above answers; OK in the format dialog then
    // applies everything to the chart.
    dlg->findChild<QPushButton*>("MoneyManagementSetting")->click();
    Click(dlg, "OK");
  });
  CTradeSignalIndicator* signal = Signal();
  ASSERT_NE(signal, nullptr);
  EXPECT_EQ(signal->m_risk, 7);
  EXPECT_FLOAT_EQ(signal->m_deviation, 0.3f);
  EXPECT_NE(signal->m_tsMode & 0x8, 0);
  EXPECT_EQ(signal->m_format.mm.m_mmEnabled, 1);
  EXPECT_EQ(signal->m_format.mm.m_startBalance, 10000);
  EXPECT_EQ(signal->m_format.mm.m_rriAmount, 1000);
  EXPECT_EQ(signal->m_format.hist.m_sampleDays, 7);
  EXPECT_EQ(signal->m_format.hist.m_scanMode, 2);
  // A result count equal to the bar count shows that the signal was recomputed over every bar.
  EXPECT_EQ(signal->GetResultCount(), m_chart->BarSet()->GetCount()) << "recomputed";
  // Money management figures flow into the application's default block, while the simulation
  // switch does not.
  EXPECT_EQ(m_state.formatBlocks.m_default.mm.m_rriAmount, 1000) << "the default follows";
  EXPECT_EQ(m_state.formatBlocks.m_default.hist.m_histEnabled, 0);

  // The file is saved from workspace 1 and opened into workspace 2, so the chart found in
  // workspace 2 can only have come from the file.
  const std::string path = m_dir.File("ts.aws");
  ASSERT_TRUE(m_frame->SaveWorkspaceFile(1, path));
  ASSERT_TRUE(m_frame->OpenWorkspaceFile(path, 2));
  const std::vector<CAppChartFrame*> reopened = m_frame->ChartsOfWorkspace(2);
  ASSERT_EQ(reopened.size(), 1u);
  const CIndicatorSettings& ts = reopened[0]->Split()->m_indicatorSettings[kTradeSignalKind];
  // The reopened chart builds its indicator after OpenWorkspaceFile returns, so the test polls for
  // it.
  ASSERT_TRUE(WaitFor([&] { return ts.m_indicator != nullptr; }));
  const auto* again = dynamic_cast<const CTradeSignalIndicator*>(ts.m_indicator);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->m_risk, 7);
  EXPECT_FLOAT_EQ(again->m_deviation, 0.3f);
  EXPECT_EQ(again->m_tsMode, signal->m_tsMode);
  EXPECT_EQ(again->m_format.mm.m_startBalance, 10000);
  EXPECT_EQ(again->m_format.mm.m_rriAmount, 1000);
  EXPECT_EQ(again->m_format.mm.m_mmEnabled, 1);
  // The walk-forward settings are not part of a workspace file: a reopened chart takes the
  // application's.
  EXPECT_EQ(again->m_format.hist.m_sampleDays, m_state.formatBlocks.m_default.hist.m_sampleDays);
  EXPECT_EQ(again->m_format.hist.m_histEnabled, 0);
}

// --- the procedures ---

TEST_F(TradeSignalUiTest, StoppedScanLeavesTheChartAsItWas) {
  CTradeSignalIndicator* signal = Signal();
  const int32_t risk = signal->m_risk;
  const float deviation = signal->m_deviation;
  std::vector<float> before;
  // The sum of the first two values of each record serves as a fingerprint of the signal's output,
  // compared after the stopped scan.
  for (const auto& bar : signal->AllRecords()) before.push_back(bar.m_value[0] + bar.m_value[1]);
  const std::vector<CTradeRecord> tradesBefore = signal->Trades();
  // Created before the dialog, so it is already polling when the scan's progress window appears.
  CStopper stopper;
  WithFormatDialog([&](CFormatTradeSignalDlg* dlg) {
    OfferScanTspc(dlg);
    Find<QCheckBox>(dlg, "Best Deviation")->setChecked(true);
    // The handlers are used in order: the first OK answers the Caution prompt and the second
    // accepts Select Scanning Mode's defaults.
    m_user.ThenClick("OK");  // Caution
    m_user.ThenClick("OK");  // Select Scanning Mode
    Click(dlg, "Scan TSPC");
    // A stopped scan reports its cancellation and leaves the dialog's TSPC at the chart's value.
    EXPECT_EQ(dlg->ResultText().toStdString(), kOptCanceledText);
    EXPECT_EQ(dlg->Lines()[kLineRisk].m_value, std::to_string(risk));
    EXPECT_FALSE(dlg->HeatMap()->isVisible());
    Click(dlg, "Cancel");
  });
  EXPECT_TRUE(stopper.Clicked());
  EXPECT_EQ(stopper.Title(), "Scan Progress");
  // captions[0] is the format dialog itself, so a full run shows at least three captions. The
  // printed logs help diagnose a shortfall.
  ASSERT_GE(m_user.captions.size(), 3u)
      << ::testing::PrintToString(m_user.captions) << ::testing::PrintToString(m_user.texts);
  EXPECT_EQ(m_user.captions[1], kCautionCaption);
  EXPECT_EQ(m_user.captions[2], kScanModeCaption);
  // ASSERT rather than EXPECT, so the checks below read the same signal object.
  ASSERT_EQ(Signal(), signal) << "the chart was not made again";
  EXPECT_EQ(signal->m_risk, risk);
  EXPECT_FLOAT_EQ(signal->m_deviation, deviation);
  std::vector<float> after;
  for (const auto& bar : signal->AllRecords()) after.push_back(bar.m_value[0] + bar.m_value[1]);
  EXPECT_EQ(after, before);
  EXPECT_EQ(signal->Trades().size(), tradesBefore.size());
  EXPECT_EQ(m_chart->BarSet()->GetCount(), static_cast<int>(before.size()));
}

TEST_F(TradeSignalUiTest, HeatMapMarksTheChosenCandidate) {
  WithFormatDialog([&](CFormatTradeSignalDlg* dlg) {
    OfferScanTspc(dlg);
    Find<QCheckBox>(dlg, "Best Deviation")->setChecked(true);
    m_user.ThenClick("OK");  // Caution
    // Ticks the partial-scan mode before OK, so the scan covers three TSPC columns instead of the
    // full range.
    m_user.Then([](QDialog* mode) {
      // A partial scan: the current TSPC +/- 1 over every DEVIATION.
      Find<QCheckBox>(mode, "Full DEV Range and TSPC +/-")->setChecked(true);
      Click(mode, "OK");
    });
    Click(dlg, "Scan TSPC");
    const COptimizeResult& result = dlg->LastResult();
    ASSERT_EQ(result.m_status, OptimizeStatus::kDone) << dlg->ResultText().toStdString();
    CScanHeatMap* map = dlg->HeatMap();
    ASSERT_TRUE(map->HasGrid());
    // The three columns are the current TSPC minus 1, the TSPC itself, and plus 1. Rows index
    // m_deviations, one per DEVIATION tried.
    EXPECT_EQ(map->Columns(), 3);
    EXPECT_EQ(map->Rows(), 19);
    // The chosen cell is the first best figure, and it is what the chart and dialog took.
    const std::vector<double>& figures = result.m_grid.m_figures;
    // max_element returns the first of equal maxima in the row-major figures, which is the
    // candidate the scan is expected to choose.
    const int best =
        static_cast<int>(std::max_element(figures.begin(), figures.end()) - figures.begin());
    // Converts the chosen cell back to its row-major index; for example, row 5 and column 2 of 3
    // columns give 5*3+2 = 17.
    EXPECT_EQ(map->ChosenRow() * map->Columns() + map->ChosenColumn(), best);
    EXPECT_EQ(result.m_grid.m_tspcs[static_cast<size_t>(map->ChosenColumn())], result.m_tspc);
    EXPECT_FLOAT_EQ(result.m_grid.m_deviations[static_cast<size_t>(map->ChosenRow())],
                    result.m_deviation);
    EXPECT_EQ(dlg->Lines()[kLineRisk].m_value, std::to_string(result.m_tspc));
    EXPECT_EQ(Signal()->m_risk, result.m_tspc);
    EXPECT_EQ(Param(ChartTs(), "RISK"), std::to_string(result.m_tspc));
    // Hovering a cell shows its figure.
    dlg->resize(900, 900);
    const QRect cell = map->CellRect(best);
    EXPECT_EQ(map->CellAt(cell.center()), best);
    EXPECT_TRUE(map->CellText(best).contains(QString("TSPC=%1").arg(result.m_tspc)));
    // A ToolTip help event sent straight to the map makes it show the cell's tooltip without
    // moving a real pointer.
    QHelpEvent hover(QEvent::ToolTip, cell.center(), map->mapToGlobal(cell.center()));
    QApplication::sendEvent(map, &hover);
    EXPECT_EQ(QToolTip::text(), map->CellText(best));
    Click(dlg, "OK");
  });
}

TEST_F(TradeSignalUiTest, TradingSimulationRunsUnderItsProgressWindow) {
  const struct {
    bool stop;
    int32_t enabledAfter;  // the chart's switch once the simulation ended
  } kCases[] = {{false, 1}, {true, 0}};
  for (const auto& c : kCases) {
    // Only the stopping case gets a stopper; in the other case the pointer stays null and nothing
    // polls.
    std::unique_ptr<CStopper> stopper = c.stop ? std::make_unique<CStopper>() : nullptr;
    WithFormatDialog([&](CFormatTradeSignalDlg* dlg) {
      m_user.Then([](QDialog* dialog) {
        auto* sheet = qobject_cast<CAdvancedSheet*>(dialog);
        ASSERT_NE(sheet, nullptr);
        QWidget* page = sheet->PageWidget(CAdvancedSheet::kSimulationPage);
        Find<QCheckBox>(page, "Auto Launch Trading Simulation")->setChecked(true);
        Click(sheet, "OK");
      });
      // Advanced opens the sheet that the handler above answers, ticking Auto Launch before OK.
      Click(dlg, "Advanced");
      Click(dlg, "OK");
    });
    EXPECT_EQ(ChartTs().m_format.hist.m_histEnabled, c.enabledAfter) << c.stop;
    EXPECT_EQ(m_state.formatBlocks.m_default.hist.m_histEnabled, 0) << "new charts never launch";
    CTradeSignalIndicator* signal = Signal();
    ASSERT_NE(signal, nullptr);
    if (!c.stop) {
      EXPECT_TRUE(signal->HasSnapshots());
    }
    EXPECT_EQ(signal->GetResultCount(), m_chart->BarSet()->GetCount());
    // The title carries the simulation suffix only when the simulation finished.
    EXPECT_EQ(m_chart->windowTitle().contains("(Historical Simulation)"), !c.stop);
    if (stopper) {
      EXPECT_TRUE(stopper->Clicked());
      EXPECT_NE(stopper->Title().find(" Simulation Progress"), std::string::npos);
    }
    // The shared progress window is hidden again after either ending.
    EXPECT_FALSE(ProgramScanProgress().Window()->isVisible());
  }
}

// A chart made with its simulation switched on (a pasted copy of a simulating chart) runs it
// under the progress window as its bars arrive; STOP switches it off for that chart.
TEST_F(TradeSignalUiTest, ChartMadeWithSimulationOnRunsUnderTheProgressWindow) {
  CChartRecord record = NewChartRecord(m_state.indicatorDefaults, m_state.formatBlocks.m_default,
                                       FileChartRequest(std::string(APPTS_SAMPLES) + "/5min.txt"));
  record.m_indicatorSettings[kTradeSignalKind].m_inserted = 1;
  // The simulation switch is on in the record itself, so the chart starts it as soon as its bars
  // arrive.
  record.m_indicatorSettings[kTradeSignalKind].m_format.hist.m_histEnabled = 1;
  // Created before the chart, so it catches the progress window that opens while the chart loads.
  CStopper stopper;
  CAppChartFrame* chart = m_frame->CreateChartWindow(record, true, 2);
  ASSERT_NE(chart, nullptr);
  ASSERT_TRUE(WaitFor([&] { return stopper.Clicked(); }));
  EXPECT_NE(stopper.Title().find(" Simulation Progress"), std::string::npos);
  const CIndicatorSettings& ts = chart->Split()->m_indicatorSettings[kTradeSignalKind];
  // STOP clears the switch in this chart's record after the click, so the test polls for it.
  ASSERT_TRUE(WaitFor([&] { return ts.m_format.hist.m_histEnabled == 0; }))
      << "STOP switched it off for the chart";
  ASSERT_NE(ts.m_indicator, nullptr);
  EXPECT_EQ(ts.m_indicator->GetResultCount(), chart->BarSet()->GetCount());
}

// The chart's signal has the factory TSMODE 2, the dialog writes 1: the two bits that compute
// nothing make no change, so a mini report with the chart's own values neither passes the
// signal again nor makes the chart's indicators again.
TEST_F(TradeSignalUiTest, MiniReportWithTheChartsOwnValuesLeavesItsIndicators) {
  // The chart starts from the factory TSMODE, as the test's premise requires.
  ASSERT_EQ(Param(ChartTs(), "TSMODE"), "2");
  CTradeSignalIndicator* signal = Signal();
  // Counts the chart's Modified signals; none may fire when the mini report only reuses the
  // chart's values.
  QSignalSpy modified(m_chart, &CChildFrame::Modified);
  WithFormatDialog([&](CFormatTradeSignalDlg* dlg) {
    Click(dlg, "Mini Report");
    EXPECT_FALSE(dlg->ResultText().isEmpty());
    Click(dlg, "Cancel");
  });
  EXPECT_EQ(modified.count(), 0);
  EXPECT_EQ(Signal(), signal);
  EXPECT_EQ(Param(ChartTs(), "TSMODE"), "2");
}

TEST_F(TradeSignalUiTest, ProceduresWriteTheirResultsAndTheChartTakesThem) {
  WithFormatDialog([&](CFormatTradeSignalDlg* dlg) {
    dlg->SetLine(kLineRisk, "6");
    Click(dlg, "Mini Report");
    const std::string mini = dlg->ResultText().toStdString();
    // rfind with position 0 checks for a prefix: the report must start with the parameter list,
    // which leads with the TSPC of 6 typed above.
    EXPECT_EQ(
        mini.rfind("Profits for Params = 6, 2.0, 0.0, 3, 5.0, 50.0, 5, 9, 1, 1.0, 0.0\nExits: ", 0),
        0u)
        << mini;
    EXPECT_EQ(Signal()->m_risk, 6) << "the mini report applies the dialog's values";
    EXPECT_EQ(Param(ChartTs(), "RISK"), "6");

    // The range -0.2 to 0.2 in steps of 0.1 gives five deviations: -0.2, -0.1, 0, 0.1 and 0.2.
    dlg->findChild<QLineEdit*>("Start")->setText("-0.2");
    dlg->findChild<QLineEdit*>("End")->setText("0.2");
    dlg->findChild<QLineEdit*>("Step")->setText("0.1");
    Click(dlg, "Scan Deviation");
    const COptimizeResult& result = dlg->LastResult();
    ASSERT_EQ(result.m_status, OptimizeStatus::kDone) << dlg->ResultText().toStdString();
    EXPECT_TRUE(dlg->ResultText().startsWith("Real time Signal Accuracy: "));
    // For example, a record text of "0.1" is shown in the dialog as "0.10".
    EXPECT_EQ(dlg->Lines()[kLineDeviation].m_value, Param(ChartTs(), "DEVIATION") + "0")
        << "the dialog shows two decimals, the record its shortest text";
    EXPECT_FLOAT_EQ(Signal()->m_deviation, result.m_deviation);
    Click(dlg, "Cancel");
  });
  // What the procedures applied stays on the chart after Cancel.
  EXPECT_EQ(Signal()->m_risk, 6);
}

// The short form has no menu command of its own; it is given the chart and the application's
// records directly, as the main window gives them to its dialogs.
class CDirectHost final : public ITsSettingsHost, public ITsChart {
 public:
  // Keeps plain pointers to the state and the chart and owns neither; both must outlive the host.
  CDirectHost(CAppState* state, CAppChartFrame* chart) : m_state(state), m_chart(chart) {}
  // The application records and blocks come straight from the shared state, so the form writes the
  // same defaults that the main window uses.
  CIndicatorSettingsTable& AppRecords() override { return m_state->indicatorDefaults; }
  CAppFormatBlocks& Blocks() override { return m_state->formatBlocks; }
  // Reports itself as the active chart and the only chart of the workspace.
  ITsChart* ActiveChart() override { return this; }
  std::vector<ITsChart*> WorkspaceCharts() override { return {this}; }
  CIndicatorSettingsTable& Records() override { return m_chart->Split()->m_indicatorSettings; }
  CTradeSignalIndicator* Signal() override {
    return dynamic_cast<CTradeSignalIndicator*>(Records()[kTradeSignalKind].m_indicator);
  }
  CBarSet* BarSet() override { return m_chart->BarSet(); }
  // Rebuilding goes through the chart's own indicator application, so the chart's signal is remade
  // as in the main window.
  void RebuildIndicators() override { m_chart->ApplyIndicatorSettings(); }
  void Redraw() override {}
  // Returns references into the chart's split, so the form writes the chart's fields directly.
  int32_t& AutoContractSize() override { return m_chart->Split()->m_contractSize; }
  int32_t& CalcValue() override { return m_chart->Split()->m_calcValue; }
  std::string Title() const override { return m_chart->windowTitle().toStdString(); }
  void MarkModified() override {}
  QWidget* Widget() override { return m_chart; }

 private:
  CAppState* m_state;
  CAppChartFrame* m_chart;
};

TEST_F(TradeSignalUiTest, ShortFormWritesThroughTheFullDialog) {
  CIndicatorSettings& v13 = m_chart->Split()->m_indicatorSettings[kSecondTradeSignalKind];
  const uint32_t buy = ChartTs().m_plots[0].m_colour;
  const uint32_t sell = ChartTs().m_plots[1].m_colour;
  const uint32_t up = v13.m_plots[0].m_colour;
  const uint32_t down = v13.m_plots[1].m_colour;
  // Two distinct colours are needed, or the Reverse Color swap could not be seen.
  ASSERT_NE(buy, sell);
  CDirectHost host(&m_state, m_chart);
  CTradeSignalShortDlg form(&host, &host);
  EXPECT_EQ(form.windowTitle().toStdString(), kShortFormCaption);
  // The short form works through a full dialog that it keeps hidden.
  EXPECT_FALSE(form.Full()->isVisible()) << "the full dialog stays hidden";
  EXPECT_EQ(form.Field(kLineRisk)->text(), QString::fromStdString(Param(ChartTs(), "RISK")));
  // A field is written back as it is left; a bad one refuses OK through the full dialog.
  form.Field(kLineContractSize)->setText("0");
  // setText does not emit editingFinished, so it is emitted here to have the field written back as
  // if the user left it.
  emit form.Field(kLineContractSize)->editingFinished();
  EXPECT_EQ(form.Full()->Lines()[kLineContractSize].m_value, "0");
  Find<QCheckBox>(&form, "Reverse Color")->setChecked(true);
  // The samples swap at once, before OK writes anything to the chart.
  EXPECT_EQ(form.BuySample(), sell);
  EXPECT_EQ(form.SellSample(), buy);
  // The short form's OK runs the full dialog's validation, so the bad size is refused with its
  // message.
  Click(&form, "OK");
  EXPECT_EQ(m_user.texts.back(), "ContractSize must be a whole number from 1 to 100000000.");
  EXPECT_EQ(ChartTs().m_plots[0].m_colour, buy) << "nothing changed";
  // These fields are written without editingFinished; the checks below show that OK takes them
  // anyway.
  form.Field(kLineContractSize)->setText("2");
  form.Field(kLineRisk)->setText("3");
  Find<QCheckBox>(&form, "Entry at Bar Close")->setChecked(true);
  Click(&form, "OK");
  EXPECT_EQ(form.result(), QDialog::Accepted);
  EXPECT_EQ(Param(ChartTs(), "RISK"), "3");
  EXPECT_EQ(Param(ChartTs(), "ContractSize"), "2");
  EXPECT_EQ(Param(ChartTs(), "ENTERBARCLOSE"), "true");
  // Reverse Color swaps the colours of both trade-signal kinds in the chart.
  EXPECT_EQ(ChartTs().m_plots[0].m_colour, sell);
  EXPECT_EQ(ChartTs().m_plots[1].m_colour, buy);
  EXPECT_EQ(v13.m_plots[0].m_colour, down);
  EXPECT_EQ(v13.m_plots[1].m_colour, up);
  EXPECT_EQ(Signal()->m_risk, 3);
}

TEST_F(TradeSignalUiTest, FormatTsPutsTheSignalOnAChartWithTheGlobalFormats) {
  CChartRecord record = NewChartRecord(m_state.indicatorDefaults, m_state.formatBlocks.m_default,
                                       FileChartRequest(std::string(APPTS_SAMPLES) + "/daily.txt"));
  CAppChartFrame* plain = m_frame->CreateChartWindow(record, true, 1);
  ASSERT_NE(plain, nullptr);
  ASSERT_EQ(plain->Split()->m_indicatorSettings[kTradeSignalKind].m_indicator, nullptr);
  // The global first parameter is changed so that the chart's new signal can be traced to the
  // global formats.
  m_state.indicatorDefaults[kTradeSignalKind].m_params[0].SetFromText("8");
  // Cancelled, the dialog still leaves the chart with the trade signal in the global formats.
  m_user.ThenClick("Cancel");
  // The queued Cancel answers the dialog that this command opens.
  m_frame->RunCommand(ID_FORMAT_TS);
  const CIndicatorSettings& ts = plain->Split()->m_indicatorSettings[kTradeSignalKind];
  EXPECT_EQ(ts.m_inserted, 1);
  EXPECT_EQ(plain->Split()->m_indicatorSettings[kSecondTradeSignalKind].m_inserted, 1);
  const auto* signal = dynamic_cast<const CTradeSignalIndicator*>(ts.m_indicator);
  ASSERT_NE(signal, nullptr);
  EXPECT_EQ(signal->m_risk, 8);
  // Inserting the signal marks the chart's workspace as modified.
  EXPECT_TRUE(m_frame->Workspaces().At(1).m_modified);
}

TEST_F(TradeSignalUiTest, CalculatorHandsTheChosenSizeToTheChart) {
  // Money management is enabled for the chart, with a start balance of 10000 and a contract size
  // of 1, as the tree's first line confirms.
  ChartTs().m_format.mm = {1, 10000, 1, 4, 4, 1000, 1000, 0, 0};
  m_frame->RunCommand(ID_MONEY_MANAGEMENT_CALCULATOR);
  auto* calc = m_frame->findChild<CMoneyMgmtCalculator*>();
  ASSERT_NE(calc, nullptr);
  EXPECT_TRUE(calc->isVisible());
  EXPECT_EQ(calc->ChartList()->currentText(), m_chart->windowTitle());
  QTreeWidgetItem* root = calc->Tree()->topLevelItem(0);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->text(0).toStdString(), "Initial Balance 10000, contract size 1");
  QTreeWidgetItem* level = root->child(2);  // three units added: 16000
  EXPECT_EQ(level->text(0).toStdString(), "Maximum Reached Equity is 16000");
  // Picking this entry places its size, 3, in the result field; ">>" then hands it to the chart's
  // contract size.
  calc->ChooseItem(level->child(1));
  EXPECT_EQ(calc->ResultSize()->text(), "3");
  Click(calc, ">>");
  EXPECT_EQ(m_chart->Split()->m_contractSize, 3);
  // Closing the calculator leaves a positive calculated value in the chart's split.
  calc->CloseCalculator();
  EXPECT_GT(m_chart->Split()->m_calcValue, 0);
  EXPECT_FALSE(calc->isVisible());
  // Without money management the chart is not listed.
  ChartTs().m_format.mm.m_mmEnabled = 0;
  // With money management off, the list shows its placeholder text and the tree is left empty.
  m_frame->RunCommand(ID_MONEY_MANAGEMENT_CALCULATOR);
  EXPECT_EQ(calc->ChartList()->currentText().toStdString(), kNoMmChartsText);
  EXPECT_EQ(calc->Tree()->topLevelItemCount(), 0);
  // A chart closed while the calculator shows it is forgotten.
  ChartTs().m_format.mm.m_mmEnabled = 1;
  // Refresh after turning money management back on makes the chart listed and current again.
  calc->Refresh();
  ASSERT_NE(calc->Chart(), nullptr);
  m_chart->CloseWithoutAsking();
  // The chart is deleted after the close, so the test polls until the list forgets it.
  ASSERT_TRUE(WaitFor([&] { return calc->ChartList()->currentText() == kNoMmChartsText; }));
  EXPECT_EQ(calc->Chart(), nullptr);
  // Nulled because the chart is gone and the fixture must not use it again.
  m_chart = nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  // Both the C library's TZ and the program's own zone are set before the application starts, so
  // local times in the tests are computed in New York time.
  setenv("TZ", "America/New_York", 1);
  SetLocalTimeZone("America/New_York");
  QApplication app(argc, argv);
  // These names, together with the setPath call in SetUp, decide where QSettings stores this
  // program's settings.
  QCoreApplication::setOrganizationName("QuenmarkTest");
  QCoreApplication::setApplicationName("VeltrixTsUiTest");
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
