// The autoscan through the real feed: mdcd serving a data folder (and its market model for the
// symbols not on file) and mdcdm on 127.0.0.1, the feed worker, the scan driven from the event
// loop, and the command line run as a process.
#include "scan/feed/feedscansource.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QProcess>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "base/fileio.h"
#include "base/strprintf.h"
#include "base/tests/tempdir.h"
#include "data/tests/testsupport.h"
#include "feed/inetif.h"
#include "feed/tests/feedtestsupport.h"
#include "indicators/kinds.h"
#include "indicators/primitives.h"
#include "scan/feed/tests/scandatafolder.h"
#include "scan/symbollist.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

constexpr const char* kUser = "trader";
constexpr const char* kPassword = "open sesame";
constexpr int kFileSymbols = 55;

// What an alert says, without the bar set it came from.
using CAlertKey = std::tuple<std::string, std::string, std::string, int32_t, float>;

CAlertKey KeyOf(const CScanResult& r) {
  return {r.symbol, r.intervalName, r.alertName, r.time, r.price};
}

class CAlertRecorder final : public IAlertSink {
 public:
  void AddAlert(const CAlertRecord& alert) override { alerts.push_back(alert); }
  std::vector<CAlertRecord> alerts;
};

std::string ListOf(const std::vector<std::string>& symbols) {
  return ScanListOf(symbols, symbols.size());
}

int RegisteredSets() {
  int count = 0;
  ForEachBarSet([&](CBarSet&) { ++count; });
  return count;
}

class FeedAutoscan : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(PrimitivesBound() || BindPrimitives());
    ASSERT_TRUE(WriteAccounts(m_accounts, kUser, kPassword));
    m_symbols = WriteScanDataFolder(m_data, kFileSymbols);
    // Inside the file's range only its bars are served: with its first and last day years
    // apart, the scanned range has no bar at all.
    m_data.Write("GAPPY.txt", "20100104 0000 10 11 9 10 1000\n20300102 0000 10 11 9 10 1000\n");
    ASSERT_TRUE(m_servers.Start());
    m_feed = std::make_unique<CInetIf>(m_servers.Config(kUser, kPassword, m_dir.Path()), &m_view);
    SetDataHost(m_feed.get());
    SetAlertSink(&m_router);
    m_options.lastDate = Local(2024, 12, 2, 12);
    m_options.days = 366;
    m_options.searchThreads = 1;
  }
  void TearDown() override {
    SetAlertSink(nullptr);
    if (m_feed) m_feed->Shutdown();
    m_feed.reset();
    SetDataHost(nullptr);
  }

  // Runs `scan` through the feed from the event loop to its end; `onProgress` may stop it.
  void RunThroughFeed(CAutoscan* scan, CFeedScanSource* source,
                      const std::function<void(CFeedAutoscanRun&, int)>& onProgress = nullptr) {
    CFeedAutoscanRun run(scan, source);
    bool finished = false;
    QObject::connect(&run, &CFeedAutoscanRun::Finished, [&] { finished = true; });
    if (onProgress) {
      QObject::connect(&run, &CFeedAutoscanRun::Progress,
                       [&](int done, int) { onProgress(run, done); });
    }
    run.Start();
    ASSERT_TRUE(WaitFor([&] { return finished; }, 120000));
    EXPECT_FALSE(run.Running());
  }

  // The alerts the indicators of `kinds` give on `symbol`'s bars loaded as a chart through the
  // feed (no scan involved).
  std::vector<CAlertKey> ChartAlerts(const std::string& symbol,
                                     const CIndicatorSettingsTable& kinds) {
    CAlertRecorder recorder;
    SetAlertSink(&recorder);
    const CScanDataRequest range = ScanRequestFor(symbol, m_options);
    CBarSetRequest request;
    request.symbol = symbol;
    request.interval = BarInterval::Daily;
    request.start = range.start;
    request.end = range.end;
    std::unique_ptr<CBarSet> set = m_feed->GetData(request, CChartDataOptions());
    EXPECT_TRUE(WaitFor([&] { return set->m_load_complete; }, 30000)) << symbol;
    CIndicatorSettingsTable table = kinds;
    for (int k = 0; k < kIndicatorKindCount; ++k) {
      if (table[static_cast<size_t>(k)].m_autoscan) {
        MakeIndicatorFromSettings(table[static_cast<size_t>(k)], k, set.get());
      }
    }
    std::vector<CAlertKey> keys;
    for (const CAlertRecord& a : recorder.alerts) {
      keys.emplace_back(symbol, a.intervalName, a.alertName, a.time, a.price);
    }
    set.reset();
    m_feed->StopSymbol(symbol);
    SetAlertSink(&m_router);
    return keys;
  }

  int64_t RecordsDuring(int ms) { return ::RecordsDuring(m_view, ms); }

  CZoneScope m_zone{"America/New_York"};
  CTempDir m_dir;
  CTempDir m_data;
  CRecordingPrompts m_prompts;
  CCountingView m_view;
  CAlertRouter m_router;
  CScanOptions m_options;
  std::vector<std::string> m_symbols;
  std::string m_accounts = m_dir.File("mdcd.accounts");
  CScanServers m_servers{m_data.Path(), m_accounts};
  std::unique_ptr<CInetIf> m_feed;
};

TEST_F(FeedAutoscan, RaisesExactlyTheAlertsOfTheSameBarsFromFilesAndCharts) {
  const CIndicatorSettingsTable kinds =
      AutoscanKindsTable({"Veltrix1", "Bollinger Bands", "VeltrixTS"});
  const std::vector<std::string> modelSymbols = {"ZMA", "ZMB", "ZMC", "ZMD"};
  std::vector<std::string> all = m_symbols;
  all.insert(all.end(), modelSymbols.begin(), modelSymbols.end());
  const int baseline = RegisteredSets();

  CAutoscan scan;
  CFeedScanSource source(m_feed.get());
  ASSERT_TRUE(scan.Start(ListOf(all), kinds, m_options));
  RunThroughFeed(&scan, &source);
  EXPECT_EQ(scan.State(), ScanState::kDone);
  EXPECT_EQ(scan.SetCount(), static_cast<int>(all.size()));
  EXPECT_THAT(scan.Refusals(), IsEmpty());
  EXPECT_THAT(source.Subscribed(), IsEmpty());
  EXPECT_EQ(RegisteredSets(), baseline + scan.SetCount());  // the scan's, none of the source's
  EXPECT_THAT(m_prompts.messages, IsEmpty());

  std::vector<CAlertKey> fromFeedFiles;
  std::vector<CAlertKey> fromFeedModel;
  for (const CScanResult& r : scan.Results()) {
    (r.symbol[0] == 'S' ? fromFeedFiles : fromFeedModel).push_back(KeyOf(r));
  }

  // The file symbols: the same scan over the files themselves.
  CAutoscan fileScan;
  CBarFileScanSource files(m_data.Path());
  ASSERT_TRUE(fileScan.Start(ListOf(m_symbols), kinds, m_options));
  fileScan.Run(files);
  std::vector<CAlertKey> fromFiles;
  for (const CScanResult& r : fileScan.Results()) fromFiles.push_back(KeyOf(r));
  ASSERT_GE(fromFiles.size(), 3u) << "the fixture should make some symbols alert";
  EXPECT_EQ(fromFeedFiles, fromFiles);

  // The model's symbols: the indicators on the same history loaded as charts.
  std::vector<CAlertKey> fromCharts;
  for (const std::string& symbol : modelSymbols) {
    for (const CAlertKey& key : ChartAlerts(symbol, kinds)) fromCharts.push_back(key);
  }
  EXPECT_EQ(fromFeedModel, fromCharts);
}

TEST_F(FeedAutoscan, StopLeavesNoSymbolSubscribedAndRealTimeKeepsThemUntilStopAll) {
  const CIndicatorSettingsTable kinds = AutoscanKindsTable({"Bollinger Bands"});
  CFeedScanSource source(m_feed.get());
  {
    CAutoscan scan;
    ASSERT_TRUE(scan.Start(ListOf(m_symbols), kinds, m_options));
    RunThroughFeed(&scan, &source, [](CFeedAutoscanRun& run, int done) {
      if (done == 5) run.Stop();
    });
    EXPECT_EQ(scan.State(), ScanState::kStopped);
    EXPECT_EQ(scan.SetCount(), 5);  // the sets loaded so far stay for the walk
    EXPECT_THAT(source.Subscribed(), IsEmpty());
    EXPECT_FALSE(source.Busy());
    EXPECT_EQ(RecordsDuring(600), 0) << "a stopped scan still receives quotes";
  }

  // Real-Time: the scanned symbols stay live, and quotes keep coming until they are let go.
  CScanOptions realTime = m_options;
  realTime.keepLive = true;
  CAutoscan scan;
  ASSERT_TRUE(scan.Start("S00\r\nS01\r\nS02", kinds, realTime));
  RunThroughFeed(&scan, &source);
  EXPECT_EQ(scan.State(), ScanState::kDone);
  EXPECT_EQ(source.Subscribed(), (std::set<std::string>{"S00", "S01", "S02"}));
  EXPECT_GT(RecordsDuring(600), 0);
  scan.Reset();
  source.StopAll();
  EXPECT_THAT(source.Subscribed(), IsEmpty());
  EXPECT_EQ(RecordsDuring(600), 0);
}

// The data manager connects only after the scan: the subscriptions that waited for it went
// with each symbol's stop, so none of them is made once it is there.
TEST_F(FeedAutoscan, AStopBeforeTheDataManagerConnectsLeavesNothingSubscribed) {
  m_servers.mdcdm.Kill();
  CAutoscan scan;
  CFeedScanSource source(m_feed.get());
  ASSERT_TRUE(scan.Start("S00\r\nS01\r\nS02", AutoscanKindsTable({"Veltrix1"}), m_options));
  RunThroughFeed(&scan, &source);
  EXPECT_EQ(scan.SetCount(), 3);
  EXPECT_NE(m_view.states[SERVER_DM], CONN_CONNECTED);
  ASSERT_TRUE(m_servers.mdcdm.Start(m_servers.dmPort));
  ASSERT_TRUE(WaitFor([&] { return m_view.states[SERVER_DM] == CONN_CONNECTED; }, 15000));
  EXPECT_EQ(RecordsDuring(600), 0) << "a stopped symbol was subscribed after all";
}

TEST_F(FeedAutoscan, ARefusedSymbolIsReportedAndTheScanGoesOn) {
  const std::string tooLong(300, 'Q');  // longer than a request may name
  CAutoscan scan;
  CFeedScanSource source(m_feed.get());
  ASSERT_TRUE(scan.Start("S00\r\n" + tooLong + "\r\nGAPPY\r\nS01", AutoscanKindsTable({"Veltrix1"}),
                         m_options));
  RunThroughFeed(&scan, &source);
  EXPECT_EQ(scan.State(), ScanState::kDone);
  EXPECT_EQ(scan.Status().text, kScanDoneText);
  ASSERT_EQ(scan.SetCount(), 2);
  EXPECT_EQ(scan.Set(0)->GetSymbol(), "S00");
  EXPECT_EQ(scan.Set(1)->GetSymbol(), "S01");
  ASSERT_EQ(scan.Refusals().size(), 2u);
  EXPECT_EQ(scan.Refusals()[0].symbol, tooLong);
  EXPECT_EQ(scan.Refusals()[0].reason, kFeedScanRefusedReason);
  EXPECT_EQ(scan.Refusals()[1].symbol, "GAPPY");
  EXPECT_EQ(scan.Refusals()[1].reason, kScanNoHistoryReason);
  EXPECT_THAT(source.Subscribed(), IsEmpty());
}

TEST_F(FeedAutoscan, AServerGoneMidScanRefusesTheRestAndTheScanEnds) {
  CAutoscan scan;
  CFeedScanSource source(m_feed.get());
  source.SetTimeoutMs(3000);
  ASSERT_TRUE(scan.Start(ListOf(m_symbols), AutoscanKindsTable({"Veltrix1"}), m_options));
  RunThroughFeed(&scan, &source, [this](CFeedAutoscanRun&, int done) {
    if (done == 3) m_servers.mdcd.Kill();
  });
  EXPECT_EQ(scan.State(), ScanState::kDone);
  EXPECT_EQ(scan.SetCount(), 3);
  ASSERT_EQ(scan.Refusals().size(), m_symbols.size() - 3);
  for (const CScanRefusal& refusal : scan.Refusals()) {
    // The request the library turned away before the feed heard of the lost connection is
    // refused by the server; the rest without asking.
    EXPECT_TRUE(refusal.reason == kFeedScanServerGoneReason ||
                refusal.reason == kFeedScanRefusedReason ||
                refusal.reason == kFeedScanNoAnswerReason)
        << refusal.symbol << ": " << refusal.reason;
  }
  EXPECT_EQ(scan.Refusals().back().reason, kFeedScanServerGoneReason);
}

TEST_F(FeedAutoscan, RepeatedScansLeaveNoBarSetOrSubscriptionBehind) {
  const CIndicatorSettingsTable kinds = AutoscanKindsTable({"Veltrix1", "VeltrixTS"});
  const int baseline = RegisteredSets();
  CAutoscan scan;
  CFeedScanSource source(m_feed.get());
  std::vector<size_t> alerts;
  for (int run = 0; run < 3; ++run) {
    ASSERT_TRUE(scan.Start(ListOf(m_symbols), kinds, m_options));  // deletes the last run's sets
    RunThroughFeed(&scan, &source);
    EXPECT_EQ(RegisteredSets(), baseline + kFileSymbols);
    alerts.push_back(scan.Results().size());
    scan.DeleteAllResults();
    EXPECT_THAT(source.Subscribed(), IsEmpty());
  }
  scan.Reset();
  EXPECT_EQ(RegisteredSets(), baseline);
  EXPECT_THAT(alerts, ElementsAre(alerts[0], alerts[0], alerts[0]));
}

// --- the command line ---

struct CCliRun {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Runs veltrix-cli in `folder`, where its feed keeps its log files.
CCliRun RunCli(const std::string& folder, const std::vector<std::string>& arguments) {
  QProcess process;
  process.setWorkingDirectory(QString::fromStdString(folder));
  QStringList list;
  for (const std::string& a : arguments) list << QString::fromStdString(a);
  process.start(QString::fromStdString(ProgramFolder() + "/veltrix-cli"), list);
  CCliRun run;
  if (!process.waitForFinished(120000)) return run;
  run.exitCode = process.exitCode();
  run.out = process.readAllStandardOutput().toStdString();
  run.err = process.readAllStandardError().toStdString();
  return run;
}

class FeedAutoscanCli : public FeedAutoscan {
 protected:
  std::vector<std::string> Args(const std::string& command, const std::string& list) {
    m_dir.Write("password", std::string(kPassword) + "\n");
    return {command,           list,
            "--last-date",     "20241202",
            "--days",          "366",
            "--threads",       "1",
            "--server",        StrPrintf("127.0.0.1:%d", m_servers.serverPort),
            "--user",          kUser,
            "--password-file", m_dir.File("password")};
  }
};

TEST_F(FeedAutoscanCli, PrintsTheSameRowsAsTheFilesAndEndsWithTheCount) {
  const std::string list = m_dir.Write("scan.lst", ListOf(m_symbols) + "GAPPY\r\n");
  for (const bool weekly : {false, true}) {
    SCOPED_TRACE(weekly ? "weekly" : "daily");
    std::vector<std::string> args = Args("autoscan", list);
    if (weekly) args.push_back("--weekly");
    const CCliRun feed = RunCli(m_dir.Path(), args);
    ASSERT_EQ(feed.exitCode, 0) << feed.err;
    args.insert(args.end(), {"--data", m_data.Path()});
    const CCliRun files = RunCli(m_dir.Path(), args);
    ASSERT_EQ(files.exitCode, 0) << files.err;

    const std::vector<std::string> lines = SplitLines(feed.out);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines.back(),
              StrPrintf("Scanned: %d symbols, %zu alerts", kFileSymbols + 1, lines.size() - 2));
    EXPECT_EQ(lines[lines.size() - 2], std::string("refused: GAPPY ") + kScanNoHistoryReason);
    EXPECT_THAT(lines.front(), HasSubstr(weekly ? "\tWeekly\t" : "\tDaily\t"));
    // The same rows, refusal and count as the files themselves give.
    EXPECT_EQ(feed.out, files.out);
  }
}

TEST_F(FeedAutoscanCli, AutoSelectAndPortfolioPrintTheirFigures) {
  const std::string list = m_dir.Write("three.lst", "s00\r\n s01 \r\nS02\r\n");
  std::vector<std::string> args = Args("autoscan", list);
  args.push_back("--auto-select");
  const CCliRun scan = RunCli(m_dir.Path(), args);
  ASSERT_EQ(scan.exitCode, 0) << scan.err;
  EXPECT_THAT(scan.out, HasSubstr("chosen: S00 TSPC="));
  EXPECT_THAT(scan.out, HasSubstr("chosen: S02 TSPC="));

  const CCliRun portfolio = RunCli(m_dir.Path(), Args("portfolio", list));
  ASSERT_EQ(portfolio.exitCode, 0) << portfolio.err;
  EXPECT_THAT(portfolio.out, HasSubstr("Total Portfolio Profit= \t$"));
  EXPECT_THAT(portfolio.out, HasSubstr("Portfolio BuyHold Profit = \t$"));
  EXPECT_THAT(portfolio.out, HasSubstr("Scanned: 3 symbols, "));
}

// A list file that is not text is refused as the list window refuses it, rather than read as
// a list of junk symbols; so are a missing and a blank one.
TEST_F(FeedAutoscanCli, ListFilesThatHoldNoListAreRefused) {
  // Binary junk around two symbols: NULs, control bytes, bytes above 127, no final line end.
  std::string junk("\x00\x01\xff\xfe\r\nS00\r\n\x7f\x80\x81\t \r\n\r\n", 19);
  junk += "s01";

  struct CBadList {
    const char* name;
    std::string content;  // empty name: not written at all
    const char* complaint;
  };
  const CBadList cases[] = {
      {"missing.lst", "", "cannot read"},
      {"blank.lst", " \r\n\t\r\n", "holds no symbol"},
      {"junk.lst", junk, "does not hold text"},
      {"latin1.lst", "S00\r\nCAF\xc9\r\n", "does not hold text"},
  };
  for (const CBadList& c : cases) {
    const std::string path =
        c.content.empty() ? m_dir.File(c.name) : m_dir.Write(c.name, c.content);
    const CCliRun bad = RunCli(m_dir.Path(), Args("autoscan", path));
    EXPECT_EQ(bad.exitCode, 1) << c.name;
    EXPECT_THAT(bad.err, HasSubstr(c.complaint)) << c.name;
    EXPECT_THAT(bad.out, IsEmpty()) << c.name;
  }
}

}  // namespace
