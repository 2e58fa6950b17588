// The trade signal over a million 5-minute bars: the ordinary pass with the factory
// parameters and with every exit rule on, each with the summary-only report after it (the
// 150 ms and 300 ms of a live recomputation), the pass over the newest bar after a live change,
// and the bytes of the per-bar record.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "bench/walkbars.h"
#include "data/barset.h"
#include "indicators/kinds.h"
#include "indicators/primitives.h"
#include "tradesignal/signalreport.h"
#include "tradesignal/tradesignal.h"

namespace {

constexpr int kBars = 1000000;

struct CWorld {
  std::unique_ptr<CBarSet> set;
  CTradeSignalIndicator* factory = nullptr;
  CTradeSignalIndicator* everyRule = nullptr;
};

CTradeSignalIndicator* Attach(CBarSet& set, uint32_t tsMode) {
  std::unique_ptr<CIndicator> made = CreateIndicator("VeltrixTS", &set, false);
  auto* ts = static_cast<CTradeSignalIndicator*>(made.get());
  for (CIndicatorParam param : FactoryParameters("VeltrixTS")) {
    if (param.m_name == "TSMODE" && tsMode) param.m_int = static_cast<int32_t>(tsMode);
    ts->AddParameter(param);
  }
  set.AttachIndicator(std::move(made));
  return ts;
}

CWorld& World() {
  static CWorld world = [] {
    CWorld w;
    if (!BindPrimitives()) std::fprintf(stderr, "libsigcalc.so did not bind\n");
    w.set = MakeRandomWalkSet(kBars);
    w.factory = Attach(*w.set, 0);
    w.everyRule = Attach(*w.set, kBenchEveryExitRule);
    return w;
  }();
  return world;
}

void PassAndReport(benchmark::State& state, CTradeSignalIndicator* CWorld::*which, bool report) {
  CWorld& w = World();
  CTradeSignalIndicator& ts = *(w.*which);
  for (auto _ : state) {
    ts.UpdateFrom(0);
    if (report) benchmark::DoNotOptimize(BuildSummaryReport(ts));
  }
  ts.BuildTradeList(0, w.set->GetCount() - 1);
  state.counters["trades"] = static_cast<double>(ts.Trades().size());
  state.counters["bytes_per_bar"] = sizeof(CTradeSignalBar);
}

void BM_PassFactory(benchmark::State& state) {
  PassAndReport(state, &CWorld::factory, false);
}
void BM_PassAndReportFactory(benchmark::State& state) {
  PassAndReport(state, &CWorld::factory, true);
}
// The summary report alone, after one pass: the trade list and the report over the factory
// signal's own trades.
void BM_ReportFactory(benchmark::State& state) {
  CWorld& w = World();
  w.factory->UpdateFrom(0);
  for (auto _ : state) benchmark::DoNotOptimize(BuildSummaryReport(*w.factory));
}
// The trade list alone, the part of the report that reads the pass's records.
void BM_TradeListFactory(benchmark::State& state) {
  CWorld& w = World();
  w.factory->UpdateFrom(0);
  CTradeListCounts counts;
  for (auto _ : state) w.factory->BuildTradeList(0, w.set->GetCount() - 1, &counts);
  benchmark::DoNotOptimize(counts);
}
void BM_PassEveryExitRule(benchmark::State& state) {
  PassAndReport(state, &CWorld::everyRule, false);
}
void BM_PassAndReportEveryExitRule(benchmark::State& state) {
  PassAndReport(state, &CWorld::everyRule, true);
}

// A live change of the newest bar recomputes that bar from the state saved after the bar
// before it.
void BM_NewestBarPass(benchmark::State& state) {
  CWorld& w = World();
  CTradeSignalIndicator& ts = *w.everyRule;
  const int last = w.set->GetCount() - 1;
  ts.UpdateFrom(0);
  CBar& bar = w.set->GetMutableBar(last);
  const float close = bar.close;
  int k = 0;
  for (auto _ : state) {
    bar.close = close + 0.01f * static_cast<float>(k++ % 7);
    ts.UpdateFrom(last);
  }
  bar.close = close;
  state.counters["bytes_per_bar"] = sizeof(CTradeSignalBar);
}

BENCHMARK(BM_PassFactory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PassAndReportFactory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReportFactory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TradeListFactory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PassEveryExitRule)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PassAndReportEveryExitRule)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NewestBarPass)->Unit(benchmark::kMicrosecond);

}  // namespace
