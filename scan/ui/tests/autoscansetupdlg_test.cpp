// The autoscan setup dialog through its widgets, and the Run AutoScan command's checks, each
// with its message and the setup dialog opened after it. No scan runs here (the feed tests run
// them).
#include "scan/ui/autoscansetupdlg.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <filesystem>

#include "base/fileio.h"
#include "base/tests/tempdir.h"
#include "gui/msgdlg.h"
#include "gui/tests/scripteduser.h"
#include "indicators/kinds.h"
#include "scan/symbollist.h"
#include "scan/ui/autoscandesk.h"
#include "scan/ui/symbollisteditor.h"

namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The kind's index is looked up by its name once, and SetUp checks that the table holds Bollinger
// Bands at that index, so every test can address the kind through m_kinds[kBollinger].
const int kBollinger = FindIndicatorKind("Bollinger Bands");

// A host that ignores every status and chart call, for runs that are meant to stop at a check or a
// message and never reach a chart.
class CNoChart final : public IAutoscanHost {
 public:
  void ShowScanStatus(const CScanStatus&) override {}
  void OpenAutoscanChart(const CScanDataRequest&) override {}
  bool HasAutoscanChart() const override { return false; }
  void ShowInAutoscanChart(const std::string&, const CAutoSelectResult*) override {}
};

class SetupDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    // The lists folder must exist beforehand, because the dialog saves into it and the first test
    // calls fs::is_empty on it, which throws if the folder is missing.
    fs::create_directories(m_home.Path() + "/lists");
    ASSERT_EQ(m_kinds[kBollinger].m_name, "Bollinger Bands");
  }
  // Opens the dialog; `act` plays the user inside it.
  CAutoscanSetupDlg::Outcome Open(const std::function<void(CAutoscanSetupDlg*)>& act) {
    // The dialog works on the fixture's setup record, kinds table and auto select flag through
    // pointers, so what it stores can be checked after it closes.
    CAutoscanSetupDlg dialog(&m_setup, &m_kinds, &m_autoSelect, m_home.Path());
    // The queued action runs once the dialog is shown modally; the reference capture holds because
    // RunModalDialog returns only after the dialog has closed.
    m_user.Then([&](QDialog* shown) { act(static_cast<CAutoscanSetupDlg*>(shown)); });
    RunModalDialog(&dialog);
    return dialog.Result();
  }

  CTempDir m_home;
  CScriptedUser m_user;
  CAutoscanSetup m_setup = NewAutoscanSetup(1733150000);
  CIndicatorSettingsTable m_kinds = AutoscanKindsTable({"Bollinger Bands"});
  // This starts true so that the second test can see the dialog clear it when it opens.
  bool m_autoSelect = true;
};

TEST_F(SetupDialog, RunAutoscanRefusesAnIncompleteSetupAndStaysOpen) {
  struct Case {
    const char* name;
    bool checked;
    const char* symbols;
    const char* message;
  };
  // Each case breaks exactly one condition; "empty list" holds a space, and the expected message
  // shows that the dialog treats such text as no symbol at all.
  const Case cases[] = {
      {"", true, "IBM", kScanEnterFilenameText},
      {"9lives", true, "IBM", kListStartWithLetterText},
      {"scan", false, "IBM", kScanCheckIndicatorText},
      {"scan", true, "", kScanNeedSymbolText},
      {"scan", true, "empty list", kScanNeedSymbolText},
  };
  // The scripted user accumulates texts and captions across dialogs, so both are cleared for each
  // case.
  for (const Case& c : cases) {
    m_user.texts.clear();
    m_user.captions.clear();
    const auto outcome = Open([&](CAutoscanSetupDlg* dialog) {
      dialog->ListEditor()->SetFileName(c.name);
      dialog->ListEditor()->SymbolBox()->setPlainText(c.symbols);
      dialog->IndicatorLine(kBollinger)->setCheckState(c.checked ? Qt::Checked : Qt::Unchecked);
      Click(dialog, "Run Autoscan");
      // This check runs after the message box for the refusal has been answered, so it shows that
      // the setup dialog is still open.
      EXPECT_TRUE(dialog->isVisible()) << c.message;
    });
    // A refused run still ends as cancelled, never as a run or a save.
    EXPECT_EQ(outcome, CAutoscanSetupDlg::Outcome::kCancelled) << c.message;
    EXPECT_THAT(m_user.captions, ElementsAre(kSetupCaption, kMessageCaption));
    // The empty first text stands for the setup dialog itself, which shows no message text.
    EXPECT_THAT(m_user.texts, ElementsAre("", c.message));
  }
  // Nothing was saved, not even for the cases whose names passed the name checks.
  EXPECT_TRUE(fs::is_empty(m_home.Path() + "/lists"));
  EXPECT_EQ(m_setup.m_listFile, "");  // nothing stored
}

TEST_F(SetupDialog, OpensOnTheSetupAndStoresItWithOkSave) {
  m_setup.m_listFile = m_home.Path() + "/lists/tech.lst";
  m_setup.m_symbols = "IBM\r\nMSFT";
  m_setup.m_weekly = 1;
  // Together with m_weekly, index 4 opens as "3 years"; the Daily click then switches it to "90
  // days" and the Weekly click to "1 year".
  m_setup.m_durationIndex = 4;
  m_setup.m_realTime = true;
  const auto outcome = Open([&](CAutoscanSetupDlg* d) {
    EXPECT_FALSE(m_autoSelect);  // cleared as the dialog opens
    EXPECT_FALSE(d->AutoSelect()->isChecked());
    EXPECT_EQ(d->ListEditor()->FileName(), m_setup.m_listFile);
    EXPECT_EQ(d->ListEditor()->SymbolText(), "IBM\r\nMSFT");
    EXPECT_TRUE(d->WeeklyButton()->isChecked());
    EXPECT_EQ(d->Duration()->currentText(), "3 years");
    EXPECT_TRUE(d->RealTime()->isChecked());
    EXPECT_EQ(d->Indicators()->count(), kListedKindCount);
    EXPECT_EQ(d->IndicatorLine(kBollinger)->checkState(), Qt::Checked);
    // The label is the kind name padded with 17 spaces, followed by the alert state.
    EXPECT_EQ(d->IndicatorLine(kBollinger)->text().toStdString(),
              std::string("Bollinger Bands") + std::string(17, ' ') + " Alert On");

    // "Daily" and "Weekly" switch the duration.
    d->DailyButton()->click();
    EXPECT_EQ(d->Duration()->currentText(), "90 days");
    d->WeeklyButton()->click();
    EXPECT_EQ(d->Duration()->currentText(), "1 year");

    // A double click flips the alert of a kind that has one and keeps its check mark; the
    // trade signal's carries over to Veltrix13.
    QListWidgetItem* ts = d->IndicatorLine(kTradeSignalKindIndex);
    // The alert state is read first so that the toggle can be checked whichever state the table
    // starts in.
    const bool tsAlert = m_kinds[kTradeSignalKindIndex].m_alert != 0;
    d->ToggleAlert(ts);
    EXPECT_EQ(m_kinds[kTradeSignalKindIndex].m_alert != 0, !tsAlert);
    EXPECT_EQ(m_kinds[kTradeSignal13KindIndex].m_alert, m_kinds[kTradeSignalKindIndex].m_alert);
    EXPECT_THAT(ts->text().toStdString(), ::testing::EndsWith(tsAlert ? "Alert Off" : "Alert On"));
    // The line starts unchecked and the toggle leaves it that way; the next line checks it so that
    // the kind is stored for the autoscan.
    EXPECT_EQ(ts->checkState(), Qt::Unchecked);
    ts->setCheckState(Qt::Checked);

    d->AutoSelect()->setChecked(true);
    // "OK, Save" accepts an empty symbol box, unlike Run Autoscan, and writes the blank list text
    // to the file.
    d->ListEditor()->SymbolBox()->clear();
    Click(d, "OK, Save");
  });
  EXPECT_EQ(outcome, CAutoscanSetupDlg::Outcome::kSaved);
  EXPECT_TRUE(m_autoSelect);
  EXPECT_EQ(m_setup.m_weekly, 1);
  // Index 2 is the weekly "1 year" entry that the last button click selected.
  EXPECT_EQ(m_setup.m_durationIndex, 2);
  EXPECT_EQ(m_setup.m_durationText, "1 year");
  EXPECT_EQ(m_setup.m_symbols, "");
  EXPECT_EQ(ReadWholeFile(m_setup.m_listFile).value_or(""), kBlankListText);
  for (int k : {kTradeSignalKindIndex, kBollinger, kTradeSignal13KindIndex}) {
    EXPECT_EQ(m_kinds[static_cast<size_t>(k)].m_autoscan, 1) << k;
    EXPECT_EQ(m_kinds[static_cast<size_t>(k)].m_inserted, 1) << k;
  }
  // Kind 1 was never checked, so saving leaves it out of the autoscan.
  EXPECT_EQ(m_kinds[1].m_autoscan, 0);
}

TEST_F(SetupDialog, TheRunCommandChecksTheSetupAndOpensTheDialogAfterItsMessage) {
  QWidget main;
  CNoChart chart;
  // The feed factory returns nullptr, so a setup that passes every check ends at the no-feed
  // message and no dialog opens.
  CAutoscanDesk desk(
      &chart, &m_kinds, [] { return nullptr; }, m_home.Path(), &main);
  const std::string list = m_home.Write("lists/ok.lst", "IBM\r\n");
  struct Case {
    std::string file;
    std::string symbols;
    bool anyKind;
    std::vector<std::string> shown;  // messages and dialog captions in order
  };
  // After each failed check the setup dialog opens; a blank file name opens it with no message,
  // and the last case passes every check, so it shows only the feed message.
  const std::vector<Case> cases = {
      {"", "IBM", true, {kSetupCaption}},
      {"9lives", "IBM", true, {kScanIllegalNameText, kSetupCaption}},
      {m_home.File("lists/scan.txt"), "IBM", true, {kScanIllegalExtensionText, kSetupCaption}},
      {list, "IBM", false, {kScanSetupIndicatorsText, kSetupCaption}},
      {m_home.File("lists/absent.lst"), "IBM", true, {kScanCannotOpenListText, kSetupCaption}},
      {list, "", true, {kScanSetupListText, kSetupCaption}},
      {list, "IBM", true, {kScanNoFeedText}},
  };
  for (const Case& c : cases) {
    desk.SetupRecord().m_listFile = c.file;
    desk.SetupRecord().m_symbols = c.symbols;
    m_kinds[kBollinger].m_autoscan = c.anyKind ? 1 : 0;
    m_user.texts.clear();
    m_user.captions.clear();
    desk.Run();
    std::vector<std::string> shown;
    // Captions and texts line up by index; a setup dialog entry is kept as its caption and a
    // message box entry as its text.
    for (size_t i = 0; i < m_user.captions.size(); ++i) {
      shown.push_back(m_user.captions[i] == kSetupCaption ? m_user.captions[i] : m_user.texts[i]);
    }
    EXPECT_EQ(shown, c.shown) << c.file;
  }
  // A name without an extension is looked for as a list file.
  desk.SetupRecord().m_listFile = m_home.File("lists/ok");
  // The name without an extension resolves to ok.lst, which exists, so the record ends up holding
  // that file's full path.
  desk.Run();
  EXPECT_EQ(desk.SetupRecord().m_listFile, list);
  // Nothing to walk, no mini report without Auto Select.
  desk.Next();
  desk.Previous();
  m_user.texts.clear();
  desk.ShowMiniReportCommand();
  EXPECT_THAT(m_user.texts, ElementsAre(kMiniReportNeedsAutoSelectText));
}

}  // namespace
