// Speed of the autoscan through the real feed: 500 symbols with one year of daily bars each,
// served by a real mdcd from a data folder over loopback (and a real mdcdm), three indicators
// attached to every symbol; then the same with Auto Select choosing every symbol's TSPC on two
// search workers. Run by hand:
//   build/bin/bench_autoscan [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "base/fileio.h"
#include "base/localtime.h"
#include "base/strprintf.h"
#include "base/tests/tempdir.h"
#include "feed/inetif.h"
#include "feed/tests/feedtestsupport.h"
#include "indicators/kinds.h"
#include "indicators/primitives.h"
#include "scan/alerts.h"
#include "scan/autoscan.h"
#include "scan/feed/feedscansource.h"

namespace {

constexpr const char* kUser = "bench";
constexpr const char* kPassword = "bench password";
constexpr int kSymbols = 500;

// Splits at CR or LF and drops empty pieces, so "a\r\nb" gives {"a", "b"}; a CR LF pair and blank
// lines add nothing.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) end = text.size();
    if (end > start) lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// mdcd serving 500 symbol files (the daily sample's dates, its prices rotated per symbol, so
// every symbol's history differs), mdcdm and the feed worker.
struct CBenchServers {
  // Holds the accounts file and is the feed's log folder.
  CTempDir dir;
  // Holds the 500 symbol files that mdcd serves.
  CTempDir data;
  int serverPort = FreePort();
  int dmPort = FreePort();
  std::unique_ptr<CServerProcess> mdcd;
  std::unique_ptr<CServerProcess> mdcdm;
  std::unique_ptr<CInetIf> feed;
  // The symbol names joined with CR LF; it is the list each scan starts with.
  std::string list;

  bool Start() {
    const std::optional<std::string> sample = ReadWholeFile(VELTRIX_SAMPLES_DIR "/daily.txt");
    std::vector<std::string> lines = SplitLines(sample.value_or(""));
    // At least a header and one bar line are needed.
    if (lines.size() < 2) return false;
    // Drops the header so that only bar lines are rotated.
    lines.erase(lines.begin());
    for (int i = 0; i < kSymbols; ++i) {
      const std::string symbol = StrPrintf("B%03d", i);
      std::string text;
      for (size_t l = 0; l < lines.size(); ++l) {
        text += lines[l].substr(0, 13) +
                lines[(l + static_cast<size_t>(i)) % lines.size()].substr(13) + "\n";
      }
      data.Write(symbol + ".txt", text);
      list += symbol + "\r\n";
    }
    const std::string accounts = dir.File("mdcd.accounts");
    if (!WriteAccounts(accounts, kUser, kPassword)) return false;
    mdcd = std::make_unique<CServerProcess>(
        ProgramFolder() + "/mdcd",
        std::vector<std::string>{"--data", data.Path(), "--listen",
                                 StrPrintf("127.0.0.1:%d", serverPort), "--accounts", accounts});
    mdcdm = std::make_unique<CServerProcess>(
        ProgramFolder() + "/mdcdm",
        std::vector<std::string>{"--server", StrPrintf("127.0.0.1:%d", serverPort), "--listen",
                                 StrPrintf("127.0.0.1:%d", dmPort)});
    // Short-circuit: mdcdm starts only if mdcd did, and either failure makes Start return false.
    if (!mdcd->Start(serverPort) || !mdcdm->Start(dmPort)) return false;
    CFeedConfig config;
    config.account.mdcUser = kUser;
    config.account.mdcPassword = kPassword;
    config.serverHost = StrPrintf("127.0.0.1:%d", serverPort);
    config.dmHost = StrPrintf("localhost:%d", dmPort);
    config.logFolder = dir.Path();
    // mdcdm is already started above.
    config.startDataManager = false;
    feed = std::make_unique<CInetIf>(config);
    // Registers the feed as the data host; main clears this before destroying the feed.
    SetDataHost(feed.get());
    return true;
  }
};

// Set by main to its local servers before any benchmark runs.
CBenchServers* g_servers = nullptr;

CIndicatorSettingsTable ThreeKinds() {
  CIndicatorSettingsTable table;
  InitIndicatorDefaults(table, CFormatBlocks{});
  for (const char* name : {"Veltrix1", "Bollinger Bands", "VeltrixTS"}) {
    // Each of the three kinds is marked for autoscan and alerts on top of the defaults.
    CIndicatorSettings& record = table[static_cast<size_t>(FindIndicatorKind(name))];
    record.m_autoscan = 1;
    record.m_alert = 1;
  }
  return table;
}

// One scan of the 500 symbols through the feed, from Start to Finished.
void ScanThroughFeed(CAutoscan* scan, CFeedScanSource* source, const CScanOptions& options) {
  scan->Start(g_servers->list, ThreeKinds(), options);
  // The connection is made before Start so a Finished raised inside Start still reaches the loop.
  CFeedAutoscanRun run(scan, source);
  QEventLoop loop;
  QObject::connect(&run, &CFeedAutoscanRun::Finished, &loop, &QEventLoop::quit);
  run.Start();
  // A quit that arrives before exec does not end a later exec, so the loop is entered only while
  // the run is still going.
  if (run.Running()) loop.exec();
}

CScanOptions OneYear(int searchThreads) {
  CScanOptions options;
  // A year of bars ending at noon local time on 2024-12-02.
  options.lastDate = static_cast<int32_t>(*MakeLocalTime(2024, 12, 2, 12, 0, 0));
  options.days = 366;
  options.searchThreads = searchThreads;
  return options;
}

void Report(benchmark::State& state, const CAutoscan& scan) {
  int bars = 0;
  // Totals the bars of every scanned set.
  for (int i = 0; i < scan.SetCount(); ++i) bars += scan.Set(i)->GetCount();
  state.counters["symbols"] = scan.SetCount();
  state.counters["refused"] = static_cast<double>(scan.Refusals().size());
  state.counters["bars"] = bars;
  state.counters["alerts"] = static_cast<double>(scan.Results().size());
}

void BM_AutoscanFeed500(benchmark::State& state) {
  CAlertRouter router;
  // The router receives the scan's alerts; it is removed before it goes out of scope.
  SetAlertSink(&router);
  CAutoscan scan;
  CFeedScanSource source(g_servers->feed.get());
  for (auto _ : state) {
    // Clears the previous round's results so the alerts counter reflects a single scan.
    scan.DeleteAllResults();
    ScanThroughFeed(&scan, &source, OneYear(2));
  }
  Report(state, scan);
  scan.Reset();
  SetAlertSink(nullptr);
}
// A single iteration measured in wall time, because the work is spread over servers and worker
// threads.
BENCHMARK(BM_AutoscanFeed500)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// The scan and Auto Select of every scanned symbol (up to 33 candidates each on two workers).
void BM_AutoscanFeed500AutoSelect(benchmark::State& state) {
  CAlertRouter router;
  SetAlertSink(&router);
  CAutoscan scan;
  CFeedScanSource source(g_servers->feed.get());
  int chosen = 0;
  double selectMs = 0;
  for (auto _ : state) {
    CScanOptions options = OneYear(2);
    options.autoSelect = true;
    ScanThroughFeed(&scan, &source, options);
    // Only the AutoSelect loop is timed here, so select_ms leaves out the scan.
    const auto begin = std::chrono::steady_clock::now();
    // Counts the symbols whose Auto Select reports done.
    for (int i = 0; i < scan.SetCount(); ++i) chosen += scan.AutoSelect(i).done ? 1 : 0;
    selectMs +=
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
  }
  Report(state, scan);
  state.counters["chosen"] = chosen;
  // The share of the selection in the time (the rest is the scan itself).
  state.counters["select_ms"] = selectMs;
  scan.Reset();
  SetAlertSink(nullptr);
}
BENCHMARK(BM_AutoscanFeed500AutoSelect)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  // The QCoreApplication must exist before any QEventLoop runs in the scans.
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  // Without the bound primitives no indicator could be computed, so the run stops here.
  if (!BindPrimitives()) {
    std::fprintf(stderr, "bench_autoscan: the indicator primitives could not be bound\n");
    return 1;
  }
  CBenchServers servers;
  g_servers = &servers;
  if (!servers.Start()) {
    std::fprintf(stderr, "bench_autoscan: mdcd or mdcdm could not be started\n");
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  // The data host is cleared before the feed it points to is destroyed; the servers go when main
  // returns.
  SetDataHost(nullptr);
  servers.feed.reset();
  benchmark::Shutdown();
  return 0;
}
