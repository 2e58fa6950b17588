// The parameter search: Scan TSPC with Best Deviation (11 TSPC x 19 DEVIATION = 209 candidates)
// over 100,000 5-minute bars on one and on two worker threads (at most 2 s, and the two threads
// at least 1.8 times faster), and the historical simulation with the factory block and both
// trade types over a year of 5-minute sessions, about 20,000 bars (at most 10 s).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>
#include <memory>
#include <random>

#include "bench/walkbars.h"
#include "data/barset.h"
#include "indicators/kinds.h"
#include "indicators/primitives.h"
#include "tradesignal/optimize.h"
#include "tradesignal/tradesignal.h"

namespace {

CTradeSignalIndicator* Attach(CBarSet& set, const CHistSimBlock& hist) {
  std::unique_ptr<CIndicator> made = CreateIndicator("VeltrixTS", &set, false);
  auto* ts = static_cast<CTradeSignalIndicator*>(made.get());
  for (const CIndicatorParam& param : FactoryParameters("VeltrixTS")) ts->AddParameter(param);
  ts->m_format.hist = hist;
  set.AttachIndicator(std::move(made));
  return ts;
}

// 78 bars of 9:30 to 16:00 on each weekday of 2024, a seeded random walk.
std::unique_ptr<CBarSet> MakeSessionYear() {
  auto set = std::make_unique<CBarSet>(BenchSetRequest());
  set->m_session_open = 570;
  set->m_session_close = 960;
  std::mt19937 rng(7);
  std::normal_distribution<float> step(0.0f, 0.25f);
  float price = 100;
  for (int day = 0; day < 366; ++day) {
    std::tm tm{};
    tm.tm_year = 124;
    tm.tm_mon = 0;
    tm.tm_mday = 1 + day;
    tm.tm_hour = 9;
    tm.tm_min = 30;
    tm.tm_isdst = -1;
    const std::time_t open = std::mktime(&tm);
    if (tm.tm_wday == 0 || tm.tm_wday == 6) continue;
    for (int slot = 0; slot < 78; ++slot) {
      const float first = price;
      price = std::max(1.0f, price + step(rng));
      set->AddBar(MakeBar(first, std::min(first, price) - 0.1f, std::max(first, price) + 0.1f,
                          price, 100, static_cast<int32_t>(open) + slot * 300));
    }
  }
  return set;
}

void BM_ScanTspcBestDeviation(benchmark::State& state) {
  if (!BindPrimitives()) std::fprintf(stderr, "libsigcalc.so did not bind\n");
  static std::unique_ptr<CBarSet> set = MakeRandomWalkSet(100000);
  static CTradeSignalIndicator* ts = Attach(*set, CHistSimBlock{});
  CScanTspcRequest request;
  request.m_bestDeviation = true;
  request.m_search.m_threads = static_cast<int>(state.range(0));
  for (auto _ : state) {
    const COptimizeResult result = ScanTspc(*ts, request);
    benchmark::DoNotOptimize(result.m_figure);
  }
  state.counters["candidates"] = 11 * 19;
}
BENCHMARK(BM_ScanTspcBestDeviation)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_HistoricalSimulationYear(benchmark::State& state) {
  if (!BindPrimitives()) std::fprintf(stderr, "libsigcalc.so did not bind\n");
  static std::unique_ptr<CBarSet> set = MakeSessionYear();
  CHistSimBlock hist;  // the factory block: 5-day windows re-selected daily, algorithm 0
  hist.m_histEnabled = 1;
  hist.m_scanLong = 1;
  hist.m_scanShort = 1;
  static CTradeSignalIndicator* ts = Attach(*set, CHistSimBlock{});
  ts->SetSearchThreads(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    ts->m_format.hist = hist;
    ts->UpdateFrom(0);
    benchmark::DoNotOptimize(ts->HistWindowStart());
  }
  state.counters["bars"] = set->GetCount();
}
BENCHMARK(BM_HistoricalSimulationYear)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace
