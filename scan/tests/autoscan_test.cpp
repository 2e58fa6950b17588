/*
 * Tests the autoscan, which fetches each listed symbol's bars from a data source and attaches the
 * chosen indicator kinds. Their alerts become scan results rather than Alert Center lines, and the
 * scan owns and frees the bar sets it makes. The fixture binds the indicator primitives, installs
 * a router as the alert sink, and sets the last date, a 731-day span and one search thread. A run
 * begins with Start, which fails without symbols or kinds, then proceeds by Run, Step or
 * NextRequest and Deliver pairs. A new Start or Reset destroys the previous run's sets but leaves
 * results. Also checks weekly and earlier-date ranges, Auto Select, portfolio sums and result
 * text, sorting and deletion.
 */
#include "scan/autoscan.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "base/fileio.h"
#include "base/strprintf.h"
#include "base/tests/tempdir.h"
#include "data/bartextfile.h"
#include "data/tests/testsupport.h"
#include "indicators/kinds.h"
#include "indicators/primitives.h"
#include "scan/portfolio.h"
#include "tradesignal/signalreport.h"
#include "tradesignal/tradesignal.h"

namespace {

// What an alert says, without the bar set it came from.
using CAlertKey = std::tuple<std::string, std::string, std::string, int32_t, float>;

// Comparing keys rather than records leaves out barSetId, which differs between the chart loads
// and the scan's own sets.
CAlertKey KeyOf(const std::string& symbol, const std::string& interval, const std::string& name,
                int32_t time, float price) {
  return {symbol, interval, name, time, price};
}

// Keeps every alert the global sink receives, so chart loads can be compared with the scan.
class CAlertRecorder final : public IAlertSink {
 public:
  void AddAlert(const CAlertRecord& alert) override { alerts.push_back(alert); }
  std::vector<CAlertRecord> alerts;
};

// The daily sample's lines (header first).
std::vector<std::string> SampleLines() {
  // If the sample cannot be read the loop never runs and no lines are returned.
  const std::optional<std::string> text = ReadWholeFile(VELTRIX_SAMPLES_DIR "/daily.txt");
  std::vector<std::string> lines;
  size_t start = 0;
  while (text && start < text->size()) {
    const size_t end = text->find('\n', start);
    // Each line keeps its '\n', so joining lines rebuilds the file text.
    lines.push_back(text->substr(start, end - start + 1));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

// A data folder of `count` symbols S00, S01, ...: the daily sample ending 0, 3, 6, ... bars
// early, so their newest bars differ and some of them alert.
std::vector<std::string> WriteDataFolder(const CTempDir& dir, int count) {
  const std::vector<std::string> lines = SampleLines();
  std::vector<std::string> symbols;
  for (int i = 0; i < count; ++i) {
    const std::string symbol = StrPrintf("S%02d", i);
    std::string text;
    for (size_t l = 0; l + static_cast<size_t>(3 * i) < lines.size(); ++l) text += lines[l];
    dir.Write(symbol + ".txt", text);
    symbols.push_back(symbol);
  }
  return symbols;
}

class Autoscan : public ::testing::Test {
 protected:
  void SetUp() override {
    // Binds the primitives only if no earlier test did.
    ASSERT_TRUE(PrimitivesBound() || BindPrimitives());
    SetAlertSink(&m_router);
    // Noon on 3 December, so the scanned range ends on that date.
    m_options.lastDate = Local(2024, 12, 3, 12);
    m_options.days = 731;
    m_options.searchThreads = 1;
  }
  void TearDown() override { SetAlertSink(nullptr); }

  // Symbols joined by CRLF, the list text Start parses.
  std::string ListOf(const std::vector<std::string>& symbols) {
    std::string text;
    for (const std::string& s : symbols) text += s + "\r\n";
    return text;
  }

  CZoneScope m_zone{"America/New_York"};
  CAlertRouter m_router;
  CScanOptions m_options;
  CTempDir m_data;
};

TEST_F(Autoscan, RaisesExactlyTheAlertsTheIndicatorsGiveOnTheSameBars) {
  const std::vector<std::string> symbols = WriteDataFolder(m_data, 24);
  const CIndicatorSettingsTable kinds =
      AutoscanKindsTable({"Veltrix1", "Bollinger Bands", "VeltrixTS"});

  // The same files opened as charts, with the same indicators attached.
  std::vector<CAlertKey> expected;
  {
    CAlertRecorder recorder;
    SetAlertSink(&recorder);
    // Only start and end are used, so the symbol given is a placeholder.
    const CScanDataRequest range = ScanRequestFor("X", m_options);
    for (const std::string& symbol : symbols) {
      CBarSetRequest request;
      request.symbol = m_data.File(symbol + ".txt");
      request.interval = BarInterval::File;
      request.start = range.start;
      request.end = range.end;
      CBarFileLoad load = LoadBarTextFile(request, 0, 1439);
      ASSERT_EQ(load.status, BarFileStatus::Ok);
      CIndicatorSettingsTable table = kinds;
      for (int k = 0; k < kIndicatorKindCount; ++k) {
        // Only kinds with m_autoscan set are attached; their alerts reach the recorder while the
        // indicator is built.
        if (table[k].m_autoscan) MakeIndicatorFromSettings(table[k], k, load.set.get());
      }
      // Alerts are collected per symbol in order, then cleared so the next symbol starts empty.
      for (const CAlertRecord& a : recorder.alerts) {
        expected.push_back(KeyOf(symbol, a.intervalName, a.alertName, a.time, a.price));
      }
      recorder.alerts.clear();
    }
    // Restores the router before the scan runs, so scan alerts take the router path.
    SetAlertSink(&m_router);
  }
  // Without some alerts the equality below would prove nothing.
  ASSERT_GE(expected.size(), 3u) << "the fixture should make some symbols alert";

  CAutoscan scan;
  CBarFileScanSource source(m_data.Path());
  ASSERT_TRUE(scan.Start(ListOf(symbols), kinds, m_options));
  scan.Run(source);
  EXPECT_EQ(scan.State(), ScanState::kDone);
  EXPECT_EQ(scan.Status().text, kScanDoneText);
  EXPECT_EQ(scan.SetCount(), static_cast<int>(symbols.size()));

  std::vector<CAlertKey> got;
  for (const CScanResult& r : scan.Results()) {
    got.push_back(KeyOf(r.symbol, r.intervalName, r.alertName, r.time, r.price));
    // Every result's barSetId still resolves to a live set of the same symbol.
    EXPECT_EQ(FindBarSet(r.barSetId)->GetSymbol(), r.symbol);
  }
  // The same alerts in the same order as the chart loads gave.
  EXPECT_EQ(got, expected);
  EXPECT_EQ(m_router.Log().Count(), 0);  // nothing reached the Alert Center
  EXPECT_EQ(m_router.Popups().InUseCount(), 0);

  // "Goto Symbol Chart" walks to the result's symbol; after the next run the old rows lead nowhere.
  const int last = static_cast<int>(scan.Results().size()) - 1;
  // ResultEntry returns the result's set and makes it the current entry.
  CBarSet* entry = scan.ResultEntry(last);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->GetSymbol(), scan.Results()[last].symbol);
  EXPECT_EQ(scan.Set(scan.Current()), entry);
  // A new Start frees the old sets, so the previous run's result rows lead to nullptr.
  ASSERT_TRUE(scan.Start("S00", kinds, m_options));
  EXPECT_EQ(scan.ResultEntry(last), nullptr);
}

TEST_F(Autoscan, ARefusedSymbolIsReportedAndTheScanGoesOn) {
  WriteDataFolder(m_data, 2);
  // The second line's date is malformed, so the file is refused as bad data.
  m_data.Write("BAD.txt", "20240102 0000 1 2 0.5 1.5 100\n2024xx03 0000 1 2 0.5 1.5 100\n");
  CAutoscan scan;
  CBarFileScanSource source(m_data.Path());
  ASSERT_TRUE(
      scan.Start("s00\r\nnope\r\n bad \r\n\r\ns01", AutoscanKindsTable({"Veltrix1"}), m_options));
  EXPECT_EQ(scan.Symbols(), (std::vector<std::string>{"S00", "NOPE", "BAD", "S01"}));
  std::vector<std::string> statuses;
  while (scan.Step(source)) statuses.push_back(scan.Status().text);
  statuses.push_back(scan.Status().text);
  EXPECT_EQ(statuses, (std::vector<std::string>{"Autoscan: 1 of 4", "Autoscan: 2 of 4",
                                                "Autoscan: 3 of 4", "Autoscan: done"}));
  // Refusals follow list order and make no set, so S01 is set 1.
  ASSERT_EQ(scan.Refusals().size(), 2u);
  EXPECT_EQ(scan.Refusals()[0].symbol, "NOPE");
  EXPECT_EQ(scan.Refusals()[0].reason, kScanNoDataFileReason);
  EXPECT_EQ(scan.Refusals()[1].symbol, "BAD");
  EXPECT_EQ(scan.Refusals()[1].reason, kScanBadDataFileReason);
  EXPECT_EQ(scan.SetCount(), 2);
  EXPECT_EQ(scan.Set(1)->GetSymbol(), "S01");
}

TEST_F(Autoscan, ASymbolWithoutBarsInTheRangeIsRefusedAndMakesNoSet) {
  WriteDataFolder(m_data, 1);
  // OLD's bars fall before the range and HEADER has none; both are refused for lack of history.
  m_data.Write("OLD.txt", "20100104 0000 1 2 0.5 1.5 100\n20100105 0000 1 2 0.5 1.5 100\n");
  m_data.Write("HEADER.txt", "Date Time Open High Low Close Volume\r\n");
  CAutoscan scan;
  CBarFileScanSource source(m_data.Path());
  ASSERT_TRUE(scan.Start("OLD\r\nS00\r\nHEADER", AutoscanKindsTable({"Veltrix1"}), m_options));
  scan.Run(source);
  EXPECT_EQ(scan.State(), ScanState::kDone);
  ASSERT_EQ(scan.SetCount(), 1);
  EXPECT_EQ(scan.Set(0)->GetSymbol(), "S00");
  ASSERT_EQ(scan.Refusals().size(), 2u);
  EXPECT_EQ(scan.Refusals()[0].symbol, "OLD");
  EXPECT_EQ(scan.Refusals()[0].reason, kScanNoHistoryReason);
  EXPECT_EQ(scan.Refusals()[1].symbol, "HEADER");
  EXPECT_EQ(scan.Refusals()[1].reason, kScanNoHistoryReason);
}

// Serves from files and presses Stop after `stopAfter` answers.
class CStoppingSource final : public IScanDataSource {
 public:
  // Stop is pressed during the stopAfter-th fetch, before its answer is returned, so the scan
  // receives an answer after stopping.
  CStoppingSource(const std::string& folder, CAutoscan* scan, int stopAfter)
      : m_files(folder), m_scan(scan), m_stopAfter(stopAfter) {}
  CScanDataAnswer Fetch(const CScanDataRequest& request) override {
    ++fetched;
    if (fetched == m_stopAfter) m_scan->Stop();
    return m_files.Fetch(request);
  }
  int fetched = 0;

 private:
  CBarFileScanSource m_files;
  CAutoscan* m_scan;
  int m_stopAfter;
};

TEST_F(Autoscan, StopDropsTheAnswerOnItsWayAndAsksForNothingMore) {
  const std::vector<std::string> symbols = WriteDataFolder(m_data, 6);
  CAutoscan scan;
  CStoppingSource source(m_data.Path(), &scan, 2);
  ASSERT_TRUE(scan.Start(ListOf(symbols), AutoscanKindsTable({"Bollinger Bands"}), m_options));
  scan.Run(source);
  EXPECT_EQ(scan.State(), ScanState::kStopped);
  EXPECT_EQ(scan.Status().text, kScanStoppedText);
  EXPECT_EQ(source.fetched, 2);
  // Only S00 has a set: S01's answer arrived after Stop and was dropped.
  ASSERT_EQ(scan.SetCount(), 1);  // the answer that came after Stop made no set
  EXPECT_FALSE(scan.NextRequest());
  // Ids kept to check that the next Start destroys these sets.
  const std::vector<uint16_t> ids = {scan.Set(0)->GetId()};

  // A new run starts clean; the old sets are gone, the results stay.
  const size_t results = scan.Results().size();
  CBarFileScanSource files(m_data.Path());
  ASSERT_TRUE(scan.Start("S05", AutoscanKindsTable({"Bollinger Bands"}), m_options));
  for (uint16_t id : ids) EXPECT_EQ(FindBarSet(id), nullptr);
  scan.Run(files);
  EXPECT_EQ(scan.State(), ScanState::kDone);
  // The new run does not clear the earlier results.
  EXPECT_GE(scan.Results().size(), results);
  const uint16_t last = scan.Set(0)->GetId();
  // Reset destroys the current sets and empties the set count.
  scan.Reset();
  EXPECT_EQ(FindBarSet(last), nullptr);
  EXPECT_EQ(scan.SetCount(), 0);
}

TEST_F(Autoscan, RepeatedScansLeaveNoSetBehind) {
  const std::vector<std::string> symbols = WriteDataFolder(m_data, 5);
  // Counts every bar set in the global registry.
  auto registered = [] {
    int count = 0;
    ForEachBarSet([&count](CBarSet&) { ++count; });
    return count;
  };
  const int before = registered();
  CAutoscan scan;
  CBarFileScanSource source(m_data.Path());
  for (int run = 0; run < 3; ++run) {
    ASSERT_TRUE(
        scan.Start(ListOf(symbols), AutoscanKindsTable({"Veltrix1", "VeltrixTS"}), m_options));
    scan.Run(source);
    // Each run's five sets replace the previous run's, so the count stays at before + 5 instead of
    // growing.
    EXPECT_EQ(registered(), before + 5) << run;
  }
  scan.Reset();
  EXPECT_EQ(registered(), before);
}

TEST_F(Autoscan, AnswersCanComeLater) {
  const std::vector<std::string> symbols = WriteDataFolder(m_data, 2);
  CAutoscan scan;
  CBarFileScanSource files(m_data.Path());
  ASSERT_TRUE(scan.Start(ListOf(symbols), AutoscanKindsTable({"Veltrix1"}), m_options));
  const std::optional<CScanDataRequest> first = scan.NextRequest();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->symbol, "S00");
  // Only one request is outstanding; a second comes only after Deliver.
  EXPECT_FALSE(scan.NextRequest());  // one request at a time
  EXPECT_EQ(scan.Status().text, kScanRequestingText);
  scan.Deliver(files.Fetch(*first));
  EXPECT_EQ(scan.Status().text, "Autoscan: 1 of 2");
  const std::optional<CScanDataRequest> second = scan.NextRequest();
  ASSERT_TRUE(second);
  EXPECT_EQ(second->symbol, "S01");
  scan.Deliver(files.Fetch(*second));
  EXPECT_EQ(scan.State(), ScanState::kDone);
  EXPECT_FALSE(scan.NextRequest());
  // An answer arriving after the scan is done is ignored.
  scan.Deliver(files.Fetch(*second));  // a stray answer changes nothing
  EXPECT_EQ(scan.SetCount(), 2);
}

TEST_F(Autoscan, APollCanStopTheRun) {
  const std::vector<std::string> symbols = WriteDataFolder(m_data, 4);
  CAutoscan scan;
  CBarFileScanSource source(m_data.Path());
  ASSERT_TRUE(scan.Start(ListOf(symbols), AutoscanKindsTable({"Veltrix1"}), m_options));
  // The poll gets progress after each symbol; returning true once one is done stops the run.
  scan.Run(source, [](int done, int total) { return done == 1; });
  EXPECT_EQ(scan.State(), ScanState::kStopped);
  EXPECT_EQ(scan.SetCount(), 1);
}

TEST_F(Autoscan, RefusesToStartWithoutSymbolsOrKinds) {
  CAutoscan scan;
  // A list of blank lines counts as no symbols; both refusals leave the scan idle, so Step does
  // nothing.
  EXPECT_FALSE(scan.Start(" \r\n\r\n", AutoscanKindsTable({"Veltrix1"}), m_options));
  EXPECT_FALSE(scan.Start("IBM", AutoscanKindsTable({}), m_options));
  EXPECT_EQ(scan.State(), ScanState::kIdle);
  CBarFileScanSource source(m_data.Path());
  EXPECT_FALSE(scan.Step(source));
}

TEST_F(Autoscan, WeeklyScansAskForWeeksOverTheChosenDays) {
  WriteDataFolder(m_data, 1);
  m_options.weekly = true;
  // The weekly duration's day count; 3 December 2024 back to 3 December 2023 is 366 days, spanning
  // the leap day.
  m_options.days = kScanDurations[kScanWeeklyDurationIndex].days;
  const CScanDataRequest request = ScanRequestFor("S00", m_options);
  EXPECT_EQ(request.interval, BarInterval::Weekly);
  EXPECT_EQ(request.start, Local(2023, 12, 3));  // 366 days before, at local midnight
  // The range ends at the last second of the last date.
  EXPECT_EQ(request.end, Local(2024, 12, 3, 23, 59, 59));

  CAutoscan scan;
  CBarFileScanSource source(m_data.Path());
  ASSERT_TRUE(scan.Start("S00", AutoscanKindsTable({"Veltrix1"}), m_options));
  scan.Run(source);
  ASSERT_EQ(scan.SetCount(), 1);
  EXPECT_EQ(scan.Set(0)->GetIntervalName(), "Weekly");
  // Each weekly bar's time equals its week key.
  EXPECT_EQ(scan.Set(0)->GetBar(0).time, WeekKey(scan.Set(0)->GetBar(0)));
  // Roughly a year of weeks.
  EXPECT_GT(scan.Set(0)->GetCount(), 40);
  EXPECT_LT(scan.Set(0)->GetCount(), 55);
}

TEST_F(Autoscan, AnEarlierLastDateScansTheDaysBeforeIt) {
  WriteDataFolder(m_data, 1);
  // 28 June at 9:00 back 90 days reaches 30 March, the earliest bar allowed.
  m_options.lastDate = Local(2024, 6, 28, 9);
  m_options.days = 90;
  CAutoscan scan;
  CBarFileScanSource source(m_data.Path());
  ASSERT_TRUE(scan.Start("S00", AutoscanKindsTable({"Veltrix1"}), m_options));
  scan.Run(source);
  ASSERT_EQ(scan.SetCount(), 1);
  const CBarSet& set = *scan.Set(0);
  ASSERT_GT(set.GetCount(), 50);
  EXPECT_GE(set.GetBar(0).time, Local(2024, 3, 30));
  // The newest bar is the last date at midnight.
  EXPECT_EQ(set.GetBar(set.GetCount() - 1).time, Local(2024, 6, 28));
}

TEST_F(Autoscan, ThePortfolioTestSumsTheChosenReportsOfEverySymbol) {
  const std::vector<std::string> symbols = WriteDataFolder(m_data, 3);
  CAutoscan scan;
  CBarFileScanSource source(m_data.Path());
  ASSERT_TRUE(scan.Start(ListOf(symbols), AutoscanKindsTable({"Veltrix1"}), m_options));
  scan.Run(source);
  ASSERT_EQ(CheckPortfolioStart(true, scan.SetCount(), scan.Loaded(), scan.Total()),
            PortfolioStartCheck::kOk);

  // Expected sums: each entry's AutoSelect summary values added field by field.
  CPortfolioValues expected{};
  for (int entry = 0; entry < scan.SetCount(); ++entry) {
    const CAutoSelectResult chosen = scan.AutoSelect(entry);
    ASSERT_TRUE(chosen.done);
    const CPortfolioValues values = PortfolioValuesOf(chosen.summary);
    for (size_t i = 0; i < values.size(); ++i) expected[i] += values[i];
  }
  CPortfolioTest test;
  test.Start(scan.SetCount(), scan.Current(), AutoscanPortfolioEvaluator(scan));
  // Steps until the test leaves the running state.
  while (test.Step() == PortfolioState::kRunning) {
  }
  EXPECT_EQ(test.State(), PortfolioState::kFinished);
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_FLOAT_EQ(test.Sums()[i], expected[i]) << i;
  // A nonzero buy-and-hold sum shows the symbols' data was used.
  EXPECT_NE(test.Sums()[kPortfolioBuyHold], 0.0f);
}

TEST_F(Autoscan, NextAndPreviousWrapAndFindSetsTheCurrentEntry) {
  const std::vector<std::string> symbols = WriteDataFolder(m_data, 3);
  CAutoscan scan;
  // With no sets there is no entry to move to.
  EXPECT_EQ(scan.Next(), -1);
  CBarFileScanSource source(m_data.Path());
  ASSERT_TRUE(scan.Start(ListOf(symbols), AutoscanKindsTable({"Veltrix1"}), m_options));
  scan.Run(source);
  EXPECT_EQ(scan.Current(), 0);
  // Previous from the first entry wraps to the last, index 2 of three.
  EXPECT_EQ(scan.Previous(), 2);  // before the first comes the last
  EXPECT_EQ(scan.Next(), 0);      // after the last comes the first
  EXPECT_EQ(scan.Next(), 1);
  ASSERT_NE(scan.FindScanSymbol("S02"), nullptr);
  // FindScanSymbol makes the found set current.
  EXPECT_EQ(scan.Current(), 2);
  EXPECT_EQ(scan.FindScanSymbol("s02"), nullptr);  // exact text
}

// The workstation shows each symbol as it arrives and, with Auto Select, chooses its TSPC and
// TSMODE there, in the middle of the run. The symbols after it are scanned with the settings
// the run started with: the rows equal those of a run that chose nothing (as the command line
// chooses after the scan). Every symbol after the first once took the first one's choice.
TEST_F(Autoscan, AutoSelectDuringTheRunLeavesTheOtherSymbolsScansAlone) {
  const std::vector<std::string> symbols = WriteDataFolder(m_data, 8);
  const CIndicatorSettingsTable kinds = AutoscanKindsTable({"VeltrixTS", "Veltrix13"});
  auto rows = [](const CAutoscan& scan) {
    std::vector<std::string> lines;
    for (const CScanResult& r : scan.Results()) lines.push_back(ScanResultLine(r));
    return lines;
  };
  CBarFileScanSource source(m_data.Path());
  CAutoscan plain;
  ASSERT_TRUE(plain.Start(ListOf(symbols), kinds, m_options));
  plain.Run(source);
  ASSERT_FALSE(plain.Results().empty());

  CAutoscan choosing;
  ASSERT_TRUE(choosing.Start(ListOf(symbols), kinds, m_options));
  int chosen = 0;
  while (choosing.Step(source)) {
    // Auto Select on the set just added, in the middle of the run.
    const CAutoSelectResult result = choosing.AutoSelect(choosing.SetCount() - 1);
    // Counts choices that differ from TSPC 4 and TSMODE 2.
    chosen += result.done && (result.tspc != 4 || result.tsMode != 2) ? 1 : 0;
  }
  ASSERT_GT(chosen, 0) << "some symbol should choose other settings than the defaults";
  // Identical rows show the choice changed no other symbol's scan.
  EXPECT_EQ(rows(choosing), rows(plain));
}

TEST_F(Autoscan, AutoSelectChoosesTheMostProfitableTspc) {
  WriteDataFolder(m_data, 1);
  CAutoscan scan;
  CBarFileScanSource source(m_data.Path());
  ASSERT_TRUE(scan.Start("S00", AutoscanKindsTable({"VeltrixTS"}), m_options));
  scan.Run(source);
  ASSERT_EQ(scan.SetCount(), 1);
  const size_t alertsBefore = scan.Results().size();

  // Pass 1 by hand: TSMODE 0, TSPC 0 to 10, the first of equal profits kept.
  auto* signal = dynamic_cast<CTradeSignalIndicator*>(scan.Set(0)->FindIndicator("VeltrixTS"));
  ASSERT_NE(signal, nullptr);
  double best = 0;
  int bestTspc = -1;
  double buyHold = 0;
  for (int t = 0; t <= 10; ++t) {
    signal->SetParameterText("TSMODE", "0");
    signal->SetParameterText("RISK", std::to_string(t));
    // Alerts are off while trying, so no results are added; they are switched back on below.
    signal->SetAlertEnabled(false);
    signal->UpdateFrom(0);
    CReportState state;
    SummarizeTradeSignal(*signal, &state);
    // The strict > keeps the first of equal profits; buyHold comes from the last pass.
    if (bestTspc < 0 || state.m_summary.m_netProfit > best) {
      best = state.m_summary.m_netProfit;
      bestTspc = t;
    }
    buyHold = state.m_summary.m_buyHoldProfit;
  }
  signal->SetAlertEnabled(true);

  const CAutoSelectResult chosen = scan.AutoSelect(0);
  ASSERT_TRUE(chosen.done);
  EXPECT_GE(chosen.bestProfit, best);
  // Pass 1 decides only when its best profit is non-negative and at least 1.25 times buy and hold;
  // otherwise the mode may be any of the three shown.
  if (best >= 0 && best >= 1.25 * buyHold) {
    EXPECT_EQ(chosen.tspc, bestTspc);
    EXPECT_EQ(chosen.tsMode, 0);
    EXPECT_EQ(chosen.text, StrPrintf("TSPC=%d\r\n", bestTspc));
  } else {
    EXPECT_TRUE(chosen.tsMode == 0 || chosen.tsMode == 4 || chosen.tsMode == 32);
  }
  // The indicator is left with the chosen settings.
  EXPECT_EQ(signal->m_risk, chosen.tspc);
  EXPECT_EQ(signal->m_tsMode, chosen.tsMode);
  EXPECT_DOUBLE_EQ(chosen.summary.m_netProfit, chosen.bestProfit);
  EXPECT_TRUE(signal->IsAlertEnabled());
  EXPECT_EQ(scan.Results().size(), alertsBefore);  // no alerts while trying
  // The scan's own records keep the choice.
  const CIndicatorSettings& record = scan.Settings()[kTradeSignalKindIndex];
  // The scan's settings record keeps the chosen TSPC as its RISK parameter.
  EXPECT_EQ(record.m_params[0].m_name, "RISK");
  EXPECT_EQ(record.m_params[0].m_int, chosen.tspc);
}

TEST(ScanResults, LinesCsvAndFileText) {
  CZoneScope zone("America/New_York");
  // Fields: bar set id, time, symbol, interval, alert name and price.
  std::vector<CScanResult> rows = {
      {1, Local(2024, 3, 5), "IBM", "Daily", "Veltrix1 Buy Setup", 123.4567f},
      {2, Local(2024, 3, 5, 10, 35), "MSFT", "5 Minutes", "Bollinger Bands Cross, \"upper\"", 3.5f},
      {3, Local(2024, 3, 1), "AAPL", "Weekly", "VeltrixTS Sell", 99.0f},
  };
  // A daily row shows the date only, and the price is rounded and padded, as 3.5 gives " 3.500".
  EXPECT_EQ(ScanResultLine(rows[0]), "05Mar24\tIBM\tDaily\tVeltrix1 Buy Setup\t123.457");
  EXPECT_EQ(ScanResultLine(rows[1]),
            "05Mar24 10:35\tMSFT\t5 Minutes\tBollinger Bands Cross, \"upper\"\t 3.500");
  EXPECT_EQ(ScanResultsFileText({rows[0]}), "05Mar24\tIBM\tDaily\tVeltrix1 Buy Setup\t123.457\r\n");
  // CSV prices are unpadded; a field with a comma or quote is quoted, with inner quotes doubled.
  EXPECT_EQ(ScanResultsCsv({rows[0], rows[1]}),
            "Time/Date,Symbol,Interval,Name,Price\r\n"
            "05Mar24,IBM,Daily,Veltrix1 Buy Setup,123.457\r\n"
            "05Mar24 10:35,MSFT,5 Minutes,\"Bollinger Bands Cross, \"\"upper\"\"\",3.500\r\n");

  CTempDir dir;
  ASSERT_TRUE(SaveScanResultsCsv(rows, dir.File("scan.csv")));
  EXPECT_EQ(FileText(dir.File("scan.csv")), ScanResultsCsv(rows));
  ASSERT_TRUE(SaveScanResultsFile(rows, dir.File(kScanResultsFileName)));
  EXPECT_EQ(FileText(dir.File(kScanResultsFileName)), ScanResultsFileText(rows));
  EXPECT_FALSE(SaveScanResultsCsv(rows, dir.File("missing/scan.csv")));

  const struct {
    ScanResultColumn column;
    bool ascending;
    std::vector<uint16_t> order;
  } sorts[] = {
      {ScanResultColumn::kSymbol, true, {3, 1, 2}},   {ScanResultColumn::kTime, true, {3, 1, 2}},
      {ScanResultColumn::kTime, false, {2, 1, 3}},    {ScanResultColumn::kPrice, false, {1, 3, 2}},
      {ScanResultColumn::kInterval, true, {2, 1, 3}}, {ScanResultColumn::kName, true, {2, 1, 3}},
  };
  for (const auto& s : sorts) {
    std::vector<CScanResult> sorted = rows;
    SortScanResults(&sorted, s.column, s.ascending);
    std::vector<uint16_t> order;
    for (const CScanResult& r : sorted) order.push_back(r.barSetId);
    EXPECT_EQ(order, s.order) << static_cast<int>(s.column) << s.ascending;
  }
}

TEST(ScanResults, DeleteLineSelectsTheSamePositionOrTheNewLast) {
  CAutoscan scan;
  for (int i = 0; i < 5; ++i) {
    CAlertRecord alert;
    alert.barSetId = static_cast<uint16_t>(i);
    scan.AddScanResult(alert);
  }
  // Deleting index 4 of five selects the new last, index 3.
  EXPECT_EQ(scan.DeleteResult(4), 3);  // the last of five: the new last
  EXPECT_EQ(scan.DeleteResult(1), 1);
  EXPECT_EQ(scan.Results().size(), 3u);
  // Ids 0, 2 and 3 remain, so index 1 holds id 2.
  EXPECT_EQ(scan.Results()[1].barSetId, 2);
  scan.DeleteAllResults();
  scan.AddScanResult(CAlertRecord{});
  // Deleting the only result leaves nothing to select.
  EXPECT_EQ(scan.DeleteResult(0), -1);  // the only line: nothing selected
}

}  // namespace
