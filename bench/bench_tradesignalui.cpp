// How responsive the program stays while a trade signal search runs under its progress window:
// Scan TSPC with Best Deviation and Scan Deviation over 100,000 5-minute bars, with a 10 ms
// timer standing for the window's repaints. "longest_gap_ms" is the longest time between two
// turns of the event loop during the whole procedure, the chart's final recompute included
// (the window should repaint within 100 ms). Run under QT_QPA_PLATFORM=offscreen.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <memory>

#include "bench/walkbars.h"
#include "data/barset.h"
#include "indicators/kinds.h"
#include "indicators/primitives.h"
#include "tradesignal/optimize.h"
#include "tradesignal/tradesignal.h"
#include "tradesignal/ui/optimizedlg.h"

namespace {

CTradeSignalIndicator* Attach(CBarSet& set) {
  std::unique_ptr<CIndicator> made = CreateIndicator("VeltrixTS", &set, false);
  auto* ts = static_cast<CTradeSignalIndicator*>(made.get());
  for (const CIndicatorParam& param : FactoryParameters("VeltrixTS")) ts->AddParameter(param);
  set.AttachIndicator(std::move(made));
  return ts;
}

// The longest gap between the firings of a 10 ms timer while `procedure` runs.
template <class Procedure>
double LongestGapMs(Procedure procedure) {
  QElapsedTimer clock;
  qint64 last = 0;
  qint64 longest = 0;
  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, [&] {
    const qint64 now = clock.elapsed();
    longest = std::max(longest, now - last);
    last = now;
  });
  tick.start(10);
  clock.start();
  procedure();
  longest = std::max(longest, clock.elapsed() - last);
  return static_cast<double>(longest);
}

CTradeSignalIndicator* Signal() {
  if (!BindPrimitives()) std::fprintf(stderr, "libsigcalc.so did not bind\n");
  static std::unique_ptr<CBarSet> set = MakeRandomWalkSet(100000);
  static CTradeSignalIndicator* ts = Attach(*set);
  return ts;
}

void BM_ScanTspcUnderProgressWindow(benchmark::State& state) {
  CTradeSignalIndicator* ts = Signal();
  CScanTspcRequest request;
  request.m_bestDeviation = true;
  request.m_search.m_progress = &ProgramScanProgress();
  double gap = 0;
  for (auto _ : state) {
    gap = std::max(gap, LongestGapMs([&] { benchmark::DoNotOptimize(ScanTspc(*ts, request)); }));
  }
  state.counters["longest_gap_ms"] = gap;
}
BENCHMARK(BM_ScanTspcUnderProgressWindow)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ScanDeviationUnderProgressWindow(benchmark::State& state) {
  CTradeSignalIndicator* ts = Signal();
  CSearchOptions search;
  search.m_progress = &ProgramScanProgress();
  double gap = 0;
  for (auto _ : state) {
    gap = std::max(gap, LongestGapMs([&] {
                     benchmark::DoNotOptimize(ScanDeviation(*ts, -0.5f, 1.3f, 0.1f, search));
                   }));
  }
  state.counters["longest_gap_ms"] = gap;
}
BENCHMARK(BM_ScanDeviationUnderProgressWindow)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
