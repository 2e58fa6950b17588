// The autoscan as the trader runs it: the setup dialog filled in and "Run Autoscan" clicked, the
// scan through the real feed (mdcd serving a data folder and mdcdm on 127.0.0.1), the results
// window, Stop, walking the symbols, Auto Select and the portfolio profit test window, checked
// against the command line's figures over the same data.
#include "scan/ui/autoscandesk.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QProcess>
#include <QProgressBar>
#include <QRadioButton>
#include <QTableWidget>
#include <filesystem>
#include <map>
#include <memory>
#include <set>

#include "base/fileio.h"
#include "base/strprintf.h"
#include "base/tests/tempdir.h"
#include "data/tests/testsupport.h"
#include "feed/inetif.h"
#include "feed/tests/feedtestsupport.h"
#include "gui/tests/scripteduser.h"
#include "indicators/kinds.h"
#include "indicators/primitives.h"
#include "scan/feed/feedscansource.h"
#include "scan/feed/tests/scandatafolder.h"
#include "scan/symbollist.h"
#include "scan/ui/autoscansetupdlg.h"
#include "scan/ui/minireport.h"
#include "scan/ui/portfoliotestwnd.h"
#include "scan/ui/scanresultswnd.h"
#include "scan/ui/symbollisteditor.h"

namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr const char* kUser = "scanner";
constexpr const char* kPassword = "scan password";
constexpr const char* kKinds = "Veltrix1,Bollinger Bands,VeltrixTS";

std::string ListOf(const std::vector<std::string>& symbols, size_t count) {
  return ScanListOf(symbols, count, "\n");
}

// The main window's side of the autoscan: the status bar texts and the symbols the autoscan
// chart is asked to show (the chart window itself belongs to the main window's tests).
class CChartRecorder final : public IAutoscanHost {
 public:
  void ShowScanStatus(const CScanStatus& status) override {
    statuses.push_back(status.text);
    progressMax = status.progressMax;
  }
  void OpenAutoscanChart(const CScanDataRequest& first) override {
    shown.push_back("open " + first.symbol);
  }
  bool HasAutoscanChart() const override { return false; }
  void ShowInAutoscanChart(const std::string& symbol, const CAutoSelectResult* chosen) override {
    shown.push_back(chosen ? symbol + StrPrintf(" TSPC %d", chosen->tspc) : symbol);
  }
  void RaiseAutoscanChart() override { shown.push_back("raise"); }
  std::vector<std::string> statuses;
  std::vector<std::string> shown;
  int progressMax = 0;
};

// The user fills the setup dialog and clicks `button`.
CScriptedUser::Action FillSetup(const std::string& name, const std::string& symbols,
                                bool autoSelect, const char* button) {
  return [=](QDialog* dialog) {
    auto* setup = qobject_cast<CAutoscanSetupDlg*>(dialog);
    ASSERT_NE(setup, nullptr);
    setup->ListEditor()->FileNameField()->setText(QString::fromStdString(name));
    setup->ListEditor()->LeaveFileName();
    setup->ListEditor()->SymbolBox()->setPlainText(QString::fromStdString(symbols));
    setup->DailyButton()->click();
    setup->LastDate()->setDate(QDate(2024, 12, 2));
    setup->Duration()->setCurrentIndex(2);  // "1 year"
    setup->AutoSelect()->setChecked(autoSelect);
    Click(setup, button);
  };
}

class AutoscanDesk : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(PrimitivesBound() || BindPrimitives());
    ASSERT_TRUE(WriteAccounts(m_accounts, kUser, kPassword));
    m_symbols = WriteScanDataFolder(m_data, 40);
    // Inside the file's range only its bars are served: the scanned year has none.
    m_data.Write("GAPPY.txt", "20100104 0000 10 11 9 10 1000\n20300102 0000 10 11 9 10 1000\n");
    fs::create_directories(m_home.Path() + "/lists");
    ASSERT_TRUE(m_servers.Start());
    m_feed = std::make_unique<CInetIf>(m_servers.Config(kUser, kPassword, m_home.Path()), &m_view);
    SetDataHost(m_feed.get());
    SetAlertSink(&m_router);
    m_desk = std::make_unique<CAutoscanDesk>(
        &m_host, &m_kinds, [this] { return m_feed.get(); }, m_home.Path(), &m_main);
  }
  void TearDown() override {
    m_desk.reset();
    SetAlertSink(nullptr);
    if (m_feed) m_feed->Shutdown();
    m_feed.reset();
    SetDataHost(nullptr);
  }

  void WaitForScanEnd() {
    ASSERT_TRUE(WaitFor([&] { return !m_desk->Running(); }, 120000));
  }
  // veltrix-cli over the data folder the server serves, for the same list and range.
  std::vector<std::string> Cli(const char* command, const std::string& listFile) {
    QProcess cli;
    cli.start(SCANUI_CLI, {command, QString::fromStdString(listFile), "--data",
                           QString::fromStdString(m_data.Path()), "--last-date", "20241202",
                           "--days", "366", "--kinds", kKinds});
    EXPECT_TRUE(cli.waitForFinished(120000));
    EXPECT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
    return SplitLines(cli.readAllStandardOutput().toStdString());
  }
  std::vector<std::string> TableLines(QTableWidget* table) {
    std::vector<std::string> lines;
    for (int row = 0; row < table->rowCount(); ++row) {
      QStringList cells;
      for (int c = 0; c < table->columnCount(); ++c) cells << table->item(row, c)->text();
      lines.push_back(cells.join('\t').toStdString());
    }
    return lines;
  }

  CZoneScope m_zone{"America/New_York"};
  CTempDir m_home;
  CTempDir m_data;
  CScriptedUser m_user;
  CCountingView m_view;
  CAlertRouter m_router;
  CChartRecorder m_host;
  CIndicatorSettingsTable m_kinds =
      AutoscanKindsTable({"Veltrix1", "Bollinger Bands", "VeltrixTS"});
  QWidget m_main;
  std::vector<std::string> m_symbols;
  std::string m_accounts = m_home.File("mdcd.accounts");
  CScanServers m_servers{m_data.Path(), m_accounts};
  std::unique_ptr<CInetIf> m_feed;
  std::unique_ptr<CAutoscanDesk> m_desk;
};

TEST_F(AutoscanDesk, AScanFromTheSetupDialogFillsTheResultsWindowAndStopLetsEverySymbolGo) {
  const std::string list = ListOf(m_symbols, 12) + "GAPPY\n";
  m_user.Then(FillSetup("scan", list, false, "Run Autoscan"));
  m_desk->Setup();
  EXPECT_THAT(m_user.captions, ElementsAre(kSetupCaption));
  EXPECT_TRUE(m_desk->Running());
  WaitForScanEnd();

  CAutoscan& scan = m_desk->Scan();
  EXPECT_EQ(scan.State(), ScanState::kDone);
  EXPECT_EQ(scan.SetCount(), 12);
  EXPECT_EQ(m_host.statuses.back(), kScanDoneText);
  EXPECT_EQ(m_host.progressMax, 13);
  EXPECT_EQ(m_host.shown.front(), "open S00");
  const std::string listFile = m_home.Path() + "/lists/scan.lst";
  EXPECT_EQ(m_desk->SetupRecord().m_listFile, listFile);
  std::string written = list;
  for (size_t at = written.find('\n'); at != std::string::npos; at = written.find('\n', at + 2)) {
    written.insert(at, "\r");
  }
  EXPECT_EQ(ReadWholeFile(listFile).value_or(""), written);
  EXPECT_EQ(m_router.Log().Count(), 0) << "scan alerts went to the Alert Center";

  // The results window: the alerts the command line finds on the same bars, and the refusal.
  m_desk->ShowResults();
  CScanResultsWnd* results = m_desk->ResultsWindow();
  EXPECT_TRUE(results->isVisible());
  std::vector<std::string> cli = Cli("autoscan", listFile);
  std::vector<std::string> cliRows;
  for (const std::string& line : cli) {
    if (line.rfind("refused:", 0) != 0 && line.rfind("Scanned:", 0) != 0) cliRows.push_back(line);
  }
  ASSERT_GE(cliRows.size(), 3u) << "the fixture should make some symbols alert";
  EXPECT_EQ(TableLines(results->Table()), cliRows);
  ASSERT_EQ(results->Refusals()->count(), 1);
  EXPECT_THAT(results->Refusals()->item(0)->text().toStdString(), ::testing::StartsWith("GAPPY"));

  // Sorted by symbol, descending on a second click; exported as CSV.
  results->SortBy(1);
  results->SortBy(1);
  EXPECT_GE(results->Table()->item(0, 1)->text(),
            results->Table()->item(results->Table()->rowCount() - 1, 1)->text());
  ASSERT_TRUE(results->SaveCsvTo(m_home.File("results.csv")));
  EXPECT_EQ(ReadWholeFile(m_home.File("results.csv")).value_or(""), ScanResultsCsv(scan.Results()));
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QString::fromStdString(m_home.File("results.pdf")));
  ASSERT_TRUE(results->PrintTo(&printer));
  EXPECT_EQ(ReadWholeFile(m_home.File("results.pdf")).value_or("").substr(0, 5), "%PDF-");

  // Walking the symbols: previous from the first is the last.
  m_host.shown.clear();
  m_desk->Previous();
  m_desk->Next();
  m_desk->Next();
  EXPECT_THAT(m_host.shown, ElementsAre("S11", "S00", "S01"));
  // "Goto Symbol Chart" raises the chart on the selected line's symbol.
  m_host.shown.clear();
  results->Table()->selectRow(1);
  Click(results, kGotoSymbolChartText);
  const std::string lineSymbol = results->Table()->item(1, 1)->text().toStdString();
  EXPECT_THAT(m_host.shown, ElementsAre("raise", lineSymbol));
  EXPECT_EQ(scan.Set(scan.Current())->GetSymbol(), lineSymbol);

  // A second run over more symbols, stopped after five: the sets loaded so far stay for the
  // walk, no symbol stays subscribed and no quote comes any more.
  m_desk->SetupRecord().m_symbols = ListOf(m_symbols, 40);
  m_desk->Run();
  ASSERT_TRUE(WaitFor([&] { return scan.Loaded() >= 5; }, 60000));
  m_desk->Stop();
  WaitForScanEnd();
  EXPECT_EQ(scan.State(), ScanState::kStopped);
  EXPECT_GE(scan.SetCount(), 5);
  EXPECT_LT(scan.SetCount(), 40);
  EXPECT_THAT(m_desk->Source()->Subscribed(), IsEmpty());
  EXPECT_EQ(RecordsDuring(m_view, 600), 0) << "a stopped scan still receives quotes";
  // The first run's results stay until deleted.
  EXPECT_GE(scan.Results().size(), cliRows.size());

  // Real-Time keeps the scanned symbols live until the autoscan chart closes.
  m_desk->SetupRecord().m_realTime = true;
  m_desk->SetupRecord().m_symbols = ListOf(m_symbols, 3);
  m_desk->Run();
  WaitForScanEnd();
  EXPECT_EQ(m_desk->Source()->Subscribed(), (std::set<std::string>{"S00", "S01", "S02"}));
  EXPECT_GT(RecordsDuring(m_view, 600), 0);
  m_desk->OnChartClosed();
  EXPECT_EQ(scan.SetCount(), 0);
  EXPECT_THAT(m_desk->Source()->Subscribed(), IsEmpty());
  EXPECT_EQ(RecordsDuring(m_view, 600), 0);
}

TEST_F(AutoscanDesk, ThePortfolioWindowShowsTheCommandLinesFigures) {
  // Without Auto Select the test refuses, and so does the mini report.
  m_desk->StartPortfolioTest();
  m_desk->ShowMiniReportCommand();
  EXPECT_THAT(m_user.texts,
              ElementsAre(kPortfolioNoAutoSelectText, kMiniReportNeedsAutoSelectText));

  m_user.Then(FillSetup("folio", ListOf(m_symbols, 5), true, "Run Autoscan"));
  m_desk->Setup();
  ASSERT_TRUE(m_desk->AutoSelect());
  WaitForScanEnd();
  ASSERT_NE(m_desk->MiniReport(), nullptr);
  EXPECT_TRUE(m_desk->MiniReport()->isVisible());
  EXPECT_THAT(m_desk->MiniReport()->Text().toStdString(), ::testing::StartsWith("TSPC="));

  CPortfolioTestWnd* window = m_desk->PortfolioWindow();
  window->SetStepMs(5);
  m_desk->StartPortfolioTest();
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->Progress()->maximum(), 5);
  ASSERT_TRUE(WaitFor([&] { return !window->Running(); }, 120000));
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(window->Test().State(), PortfolioState::kFinished);
  EXPECT_EQ(window->PositionText(), "5");  // every symbol evaluated once

  std::vector<std::string> totals;
  for (const std::string& line : Cli("portfolio", m_home.Path() + "/lists/folio.lst")) {
    if (line.find("Portfolio") != std::string::npos) totals.push_back(line);
  }
  ASSERT_EQ(totals.size(), 4u);
  std::string expected;
  for (const std::string& line : totals) expected += line + "\n";
  EXPECT_EQ(m_desk->MiniReport()->Text().toStdString(), expected);

  // Cancelled after the first step: the cancel text and no totals.
  window->SetStepMs(60000);
  m_desk->StartPortfolioTest();
  Click(window, kPortfolioCancelButton);
  EXPECT_EQ(window->Test().State(), PortfolioState::kCancelled);
  EXPECT_EQ(m_desk->MiniReport()->Text().toStdString(), kPortfolioCancelledText);
}

}  // namespace
