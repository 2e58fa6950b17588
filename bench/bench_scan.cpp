// Speed of the autoscan's own work, without the feed: a scan of 500 symbols with one year of
// daily bars each and three indicators (Veltrix1, Bollinger Bands, the trade signal), served
// from memory, and Auto Select's choice of TSPC for one symbol on the search workers. The feed's
// share is bench_feed's. Run by hand:
//   build/bin/bench_scan [--benchmark_filter=...] [--benchmark_min_time=...]
#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "base/localtime.h"
#include "data/bar.h"
#include "indicators/kinds.h"
#include "indicators/primitives.h"
#include "scan/autoscan.h"

namespace {

constexpr int kSymbols = 500;
constexpr int kDays = 366;

bool Bound() {
  static const bool bound = BindPrimitives();
  return bound;
}

// One year of weekday random-walk bars per symbol, seeded by the symbol's number.
class CMemorySource final : public IScanDataSource {
 public:
  CScanDataAnswer Fetch(const CScanDataRequest& request) override {
    std::vector<CBar>& bars = m_bars[request.symbol];
    if (bars.empty()) {
      std::mt19937 random(static_cast<uint32_t>(std::hash<std::string>{}(request.symbol)));
      std::normal_distribution<float> step(0.0f, 0.012f);
      float close = 50.0f;
      for (int64_t t = LocalMidnight(request.start); t <= request.end; t += 86400) {
        const int weekday = LocalTimeFields(t).weekday;
        if (weekday == 0 || weekday == 6) continue;
        const float open = close;
        close = open * (1.0f + step(random));
        const float high = std::max(open, close) * 1.004f;
        const float low = std::min(open, close) * 0.996f;
        bars.push_back(
            MakeBar(open, low, high, close, 100000, static_cast<int32_t>(LocalMidnight(t))));
      }
    }
    CScanDataAnswer answer;
    answer.bars = bars;
    return answer;
  }

 private:
  std::map<std::string, std::vector<CBar>> m_bars;
};

CIndicatorSettingsTable ThreeKinds() {
  CIndicatorSettingsTable table;
  InitIndicatorDefaults(table, CFormatBlocks{});
  for (const char* name : {"Veltrix1", "Bollinger Bands", "VeltrixTS"}) {
    CIndicatorSettings& record = table[static_cast<size_t>(FindIndicatorKind(name))];
    record.m_autoscan = 1;
    record.m_alert = 1;
  }
  return table;
}

std::string SymbolList() {
  std::string text;
  for (int i = 0; i < kSymbols; ++i) text += "SYM" + std::to_string(i) + "\r\n";
  return text;
}

CScanOptions YearOfDays() {
  CScanOptions options;
  options.days = kDays;
  options.lastDate = 1733000000;  // a fixed "today", so every run asks for the same bars
  return options;
}

// The whole scan: 500 requests, 500 bar sets, three indicators on each.
void BM_Autoscan500(benchmark::State& state) {
  if (!Bound()) {
    state.SkipWithError("primitives library not found");
    return;
  }
  CMemorySource source;
  const CIndicatorSettingsTable kinds = ThreeKinds();
  const std::string list = SymbolList();
  CAutoscan scan;
  for (auto _ : state) {
    scan.Start(list, kinds, YearOfDays());
    scan.Run(source);
    benchmark::DoNotOptimize(scan.Results().size());
    scan.DeleteAllResults();
  }
  state.counters["symbols"] = kSymbols;
}
BENCHMARK(BM_Autoscan500)->Unit(benchmark::kMillisecond);

// Auto Select of one scanned symbol: up to 33 candidates on the search workers.
void BM_AutoSelect(benchmark::State& state) {
  if (!Bound()) {
    state.SkipWithError("primitives library not found");
    return;
  }
  CMemorySource source;
  CAutoscan scan;
  CScanOptions options = YearOfDays();
  options.searchThreads = static_cast<int>(state.range(0));
  scan.Start("SYM1\r\nSYM2\r\nSYM3\r\nSYM4", ThreeKinds(), options);
  scan.Run(source);
  int entry = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(scan.AutoSelect(entry).tspc);
    entry = (entry + 1) % scan.SetCount();
  }
}
BENCHMARK(BM_AutoSelect)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
