// Speed of the classic indicator kinds over a million bars, each with its factory parameters:
// attaching to the set (a record per bar, then the first full computation), a full
// recomputation of an attached indicator, and the reload that clears and refills the records. Run
// by hand:
//   build/bin/bench_classic [--benchmark_filter=...]
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>
#include <string>

#include "data/bar.h"
#include "data/barset.h"
#include "indicators/indicator.h"
#include "indicators/kinds.h"

namespace {

constexpr int kMillion = 1000000;

// A daily set of a million bars filled through AddBar. A million calendar days do not fit in
// 32-bit times, so the bars are a minute apart; the kinds read only prices and volumes.
CBarSet& DailySet() {
  static const std::unique_ptr<CBarSet> set = [] {
    CBarSetRequest request;
    request.symbol = "ESH3";
    request.interval = BarInterval::Daily;
    request.start = INT32_MIN + 2 * 86400;
    request.end = INT32_MAX;
    auto made = std::make_unique<CBarSet>(request);
    made->ReserveBars(kMillion);
    uint32_t random = 1;
    double price = 4000.0;
    const int32_t first = 946684800;  // 2000-01-01
    for (int i = 0; i < kMillion; ++i) {
      random = random * 1664525u + 1013904223u;
      const double open = price;
      const double close = open + (static_cast<int>(random >> 24) - 128) / 256.0;
      const double high = std::max(open, close) + (random >> 8 & 15) / 16.0;
      const double low = std::min(open, close) - (random >> 12 & 15) / 16.0;
      made->AddBar(MakeBar(static_cast<float>(open), static_cast<float>(low),
                           static_cast<float>(high), static_cast<float>(close),
                           1 + static_cast<int>(random >> 16 & 4095), first + i * 60));
      price = close;
    }
    made->SetLoadComplete(true);
    return made;
  }();
  return *set;
}

// The indicator of a kind (a table index, or -1 for support/resistance) with its factory
// parameters, not yet attached.
std::unique_ptr<CIndicator> MakeKind(int kindIndex, CBarSet& set) {
  if (kindIndex < 0) return CreateIndicator(kSupportResistanceName, &set, false);
  const CIndicatorKind& kind = IndicatorKind(kindIndex);
  std::unique_ptr<CIndicator> indicator = CreateIndicator(kind.name, &set, false);
  for (int p = 0; p < kind.paramCount; ++p) {
    const CParamDefault& value = kind.params[p];
    if (value.kind == INDPARAM_FLOAT) {
      indicator->AddParameter(CIndicatorParam(value.key, static_cast<float>(value.value)));
    } else {
      indicator->AddParameter(CIndicatorParam(value.key, static_cast<int32_t>(value.value)));
    }
  }
  return indicator;
}

long MinorFaults() {
  struct rusage usage;
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

std::string KindLabel(int kindIndex) {
  return kindIndex < 0 ? kSupportResistanceName : IndicatorKind(kindIndex).name;
}

// Attaching: one record per bar, then the computation of every bar.
// Records of 32 MiB and more come as fresh pages from the system at every attach (the
// allocator returns them when the indicator goes); faults_per_bar shows how many page faults
// the attach took, which on a virtual machine can cost more than the computation.
void BM_Attach(benchmark::State& state) {
  const int kindIndex = static_cast<int>(state.range(0));
  CBarSet& set = DailySet();
  state.SetLabel(KindLabel(kindIndex));
  long faults = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<CIndicator> indicator = MakeKind(kindIndex, set);
    const int id = indicator->GetId();
    const long before = MinorFaults();
    state.ResumeTiming();
    set.AttachIndicator(std::move(indicator));
    state.PauseTiming();
    faults += MinorFaults() - before;
    set.RemoveIndicator(id);
    state.ResumeTiming();
  }
  state.counters["faults_per_bar"] =
      static_cast<double>(faults) / (static_cast<double>(state.iterations()) * set.GetCount());
  state.SetItemsProcessed(state.iterations() * set.GetCount());
  state.counters["ns_per_bar"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * set.GetCount(),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// A full recomputation (UpdateFrom(0)) of an attached indicator.
void BM_UpdateFromZero(benchmark::State& state) {
  const int kindIndex = static_cast<int>(state.range(0));
  CBarSet& set = DailySet();
  state.SetLabel(KindLabel(kindIndex));
  std::unique_ptr<CIndicator> made = MakeKind(kindIndex, set);
  CIndicator* indicator = made.get();
  const int id = indicator->GetId();
  set.AttachIndicator(std::move(made));
  for (auto _ : state) indicator->UpdateFrom(0);
  set.RemoveIndicator(id);
  state.SetItemsProcessed(state.iterations() * set.GetCount());
  state.counters["ns_per_bar"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * set.GetCount(),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The reload after a history refresh: the set clears the results and feeds every bar again,
// then the full computation; the records keep their memory, so this is the per-bar work of
// attaching without the cost of fresh pages.
void BM_Reload(benchmark::State& state) {
  const int kindIndex = static_cast<int>(state.range(0));
  CBarSet& set = DailySet();
  state.SetLabel(KindLabel(kindIndex));
  std::unique_ptr<CIndicator> made = MakeKind(kindIndex, set);
  const int id = made->GetId();
  set.AttachIndicator(std::move(made));
  for (auto _ : state) {
    set.ClearIndicatorResults();
    set.RecomputeIndicators();
  }
  set.RemoveIndicator(id);
  state.SetItemsProcessed(state.iterations() * set.GetCount());
  state.counters["ns_per_bar"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * set.GetCount(),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The classic kinds 5 to 13 of the table, and support/resistance (-1).
void ClassicKinds(benchmark::internal::Benchmark* b) {
  b->ArgName("kind");
  for (int kind = 5; kind <= 13; ++kind) b->Arg(kind);
  b->Arg(-1);
  b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_Attach)->Apply(ClassicKinds);
BENCHMARK(BM_UpdateFromZero)->Apply(ClassicKinds);
BENCHMARK(BM_Reload)->Apply(ClassicKinds);

}  // namespace
