// The summary-only report over a million 5-minute bars and 20,000 trades: the figure that,
// with the trade signal's pass, has to fit the 150 ms of a live recomputation. And the same
// report over a window of a few hundred bars inside that history, as the historical
// simulation runs it thousands of times, into a search worker's own report state. And
// `veltrix-cli report` over 200,000 five-minute bars as a whole process, from start to exit.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/fileio.h"
#include "bench/walkbars.h"
#include "data/barset.h"
#include "data/bartextfile.h"
#include "tradesignal/report.h"

namespace {

constexpr int kBars = 1000000;
constexpr int kTrades = 20000;

struct CWorld {
  std::unique_ptr<CBarSet> set;
  std::vector<CTradeRecord> trades;
};

CWorld& World() {
  static CWorld world = [] {
    CWorld w;
    w.set = MakeRandomWalkSet(kBars);
    // Back-to-back reversals every 50 bars, a few split by a half-size exit.
    const int span = kBars / kTrades;
    for (int k = 0; k < kTrades; ++k) {
      const int entry = k * span, exit = std::min(entry + span, kBars - 1);
      CTradeRecord t;
      t.m_position = k % 2 ? -2 : 2;
      t.m_entryBar = t.m_openBar = entry;
      t.m_entryTime = w.set->GetBar(entry).time;
      t.m_entryPrice = w.set->GetBar(entry).close;
      t.m_entryRealTime = k % 3 == 0;
      t.m_closeBar = exit;
      t.m_exitTime = w.set->GetBar(exit).time;
      t.m_exitPrice = w.set->GetBar(exit).close;
      t.m_exitCodes = k % 4 == 0 ? "TR" : "";
      t.m_exitRealTime = true;
      t.m_quantity = t.m_quantityMM = 1;
      t.m_barsHeld = t.m_barsHeld2 = exit - entry;
      w.trades.push_back(t);
    }
    return w;
  }();
  return world;
}

void RunSummary(benchmark::State& state, bool withMM) {
  CWorld& w = World();
  CReportSource source;
  source.m_barSet = w.set.get();
  source.m_trades = &w.trades;
  source.m_mm.m_mmEnabled = withMM ? 1 : 0;
  source.m_mm.m_startBalance = 100000;
  source.m_counts.m_signalEntries = kTrades;
  source.m_counts.m_realTimeBars = kTrades * 2;
  CReportRequest request;
  request.m_summaryOnly = true;
  for (auto _ : state) {
    benchmark::DoNotOptimize(RunReport(source, request).m_stats.m_scope[0].m_netProfit);
  }
}

void BM_SummaryReport(benchmark::State& state) {
  RunSummary(state, false);
}
void BM_SummaryReportWithMoneyManagement(benchmark::State& state) {
  RunSummary(state, true);
}

// A window of 400 bars at 3/4 of the history, with the trades that lie inside it.
void RunWindow(benchmark::State& state, bool withMM) {
  CWorld& w = World();
  constexpr int kFirst = kBars / 4 * 3;
  constexpr int kLast = kFirst + 399;
  std::vector<CTradeRecord> window;
  for (const CTradeRecord& t : w.trades) {
    if (t.m_entryBar >= kFirst && t.m_closeBar <= kLast) window.push_back(t);
  }
  CReportSource source;
  source.m_barSet = w.set.get();
  source.m_first = kFirst;
  source.m_last = kLast;
  source.m_trades = &window;
  source.m_mm.m_mmEnabled = withMM ? 1 : 0;
  source.m_mm.m_startBalance = 100000;
  CReportRequest request;
  request.m_summaryOnly = true;
  CReportState reportState;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        RunReport(source, request, &reportState).m_stats.m_scope[0].m_netProfit);
  }
  state.counters["trades"] = static_cast<double>(window.size());
}

void BM_SummaryReportOverAWindow(benchmark::State& state) {
  RunWindow(state, false);
}
void BM_SummaryReportOverAWindowWithMoneyManagement(benchmark::State& state) {
  RunWindow(state, true);
}

// Runs `arguments` with its output thrown away; its exit status, or -1 when it did not run.
int RunQuietly(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// The whole process: start, read the bar file, the trade signal's pass, the report, the text
// out, exit. Wall time, as a user waits for it.
void BM_CliReportProcess(benchmark::State& state) {
  // veltrix-cli is built beside this program.
  const std::string cli = RunningProgramFolder() + "/veltrix-cli";
  const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                     ("veltrix-bench-report-" + std::to_string(getpid()) + ".txt");
  if (!WriteBarExport(file.string(), *MakeRandomWalkSet(200000))) {
    return state.SkipWithError("cannot write the bar file");
  }
  for (auto _ : state) {
    if (RunQuietly({cli, "report", file.string()}) != 0) {
      state.SkipWithError("veltrix-cli report failed");
      break;
    }
  }
  std::filesystem::remove(file);
}

BENCHMARK(BM_SummaryReport)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SummaryReportWithMoneyManagement)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SummaryReportOverAWindow)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SummaryReportOverAWindowWithMoneyManagement)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CliReportProcess)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
