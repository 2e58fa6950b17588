// Speed of the proprietary trend indicators: a full computation over a million daily bars
// (reported per bar) and the recomputation of the newest bar after a live change (reported per
// update, at 10 000 and at 1 000 000 bars). Run by hand:
//   build/bin/bench_trend [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "data/bar.h"
#include "data/barset.h"
#include "indicators/indicator.h"
#include "indicators/kinds.h"
#include "indicators/primitives.h"

namespace {

constexpr int kMillion = 1000000;

bool Bound() {
  static const bool bound = BindPrimitives();
  return bound;
}

// A daily set of `count` random-walk bars, made once per size and kept until the process ends
// (never destroyed: the bar set registry may be gone by then).
CBarSet& DailySet(int count) {
  static auto* sets = new std::map<int, std::unique_ptr<CBarSet>>;
  std::unique_ptr<CBarSet>& set = (*sets)[count];
  if (!set) {
    CBarSetRequest request;
    request.symbol = "BENCH";
    request.interval = BarInterval::Daily;
    request.start = INT32_MIN + 2 * 86400;
    request.end = INT32_MAX;
    set = std::make_unique<CBarSet>(request);
    set->ReserveBars(static_cast<size_t>(count));
    std::mt19937 rng(12345);
    std::normal_distribution<double> step(0.0, 1.0);
    double price = 1000;
    for (int i = 0; i < count; ++i) {
      const double open = std::max(1.0, price + 0.3 * step(rng));
      const double close = std::max(1.0, open + step(rng));
      const double high = std::max(open, close) + std::fabs(0.5 * step(rng));
      const double low = std::max(0.5, std::min(open, close) - std::fabs(0.5 * step(rng)));
      set->InsertBar(
          MakeBar(float(open), float(low), float(high), float(close), 1000, 86400 * (i - count)),
          i);
      price = close;
    }
  }
  return *set;
}

// The kinds with their factory parameters.
std::unique_ptr<CIndicator> MakeKind(const char* kind, CBarSet& set) {
  std::unique_ptr<CIndicator> ind = CreateIndicator(kind, &set, false);
  const std::string name = kind;
  ind->AddParameter(CIndicatorParam("RISK", int32_t{3}));
  if (name == "Veltrix1") {
    ind->AddParameter(CIndicatorParam("VLXMODE", int32_t{2}));
  } else if (name == "Veltrix2") {
    ind->AddParameter(CIndicatorParam("MONYRISK", 2.0f));
  } else if (name == "Veltrix3") {
    ind->AddParameter(CIndicatorParam("MONYRISK", 1.5f));
    ind->AddParameter(CIndicatorParam("VLXMODE", int32_t{1}));
  } else {
    ind->AddParameter(CIndicatorParam("MONYRISK", 1.5f));
    ind->AddParameter(CIndicatorParam("OFFSET", 1.0f));
    ind->AddParameter(CIndicatorParam("VLXMODE", int32_t{7}));
  }
  return ind;
}

const char* const kKinds[] = {"Veltrix1", "Veltrix2", "Veltrix3", "Veltrixsig"};

// Attaching a new indicator to a million bars: its records are made and every bar computed.
void BM_Attach(benchmark::State& state) {
  if (!Bound()) return state.SkipWithError("the primitives library is not beside the program");
  const char* kind = kKinds[state.range(0)];
  CBarSet& set = DailySet(kMillion);
  for (auto _ : state) {
    std::unique_ptr<CIndicator> ind = MakeKind(kind, set);
    const int id = ind->GetId();
    set.AttachIndicator(std::move(ind));
    state.PauseTiming();
    set.RemoveIndicator(id);
    state.ResumeTiming();
  }
  state.SetLabel(kind);
  state.counters["per_bar"] = benchmark::Counter(
      kMillion, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Attach)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// A full pass of an attached indicator over a million bars.
void BM_FullPass(benchmark::State& state) {
  if (!Bound()) return state.SkipWithError("the primitives library is not beside the program");
  const char* kind = kKinds[state.range(0)];
  CBarSet& set = DailySet(kMillion);
  std::unique_ptr<CIndicator> made = MakeKind(kind, set);
  CIndicator* ind = made.get();
  set.AttachIndicator(std::move(made));
  for (auto _ : state) {
    ind->UpdateFrom(0);
    benchmark::DoNotOptimize(ind->GetBar(kMillion - 1));
  }
  set.RemoveIndicator(ind->GetId());
  state.SetLabel(kind);
  state.counters["per_bar"] = benchmark::Counter(
      kMillion, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FullPass)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// The eighteen primitive calls Veltrixsig makes on every bar, alone: the same exports with the
// bar's own prices (and fixed stand-ins for the indicator's running values), none of the
// kind's logic between them and nothing stored. What a full pass costs beyond this is the
// kind's own work per bar.
void BM_VeltrixsigCallsAlone(benchmark::State& state) {
  if (!Bound()) return state.SkipWithError("the primitives library is not beside the program");
  const CPrimitiveTable& p = Prims();
  const CBarSet& set = DailySet(kMillion);
  const CBar* bars = set.GetBars().data();
  for (auto _ : state) {
    float sink = 0;
    for (int j = 3; j < kMillion; ++j) {
      const CBar& bar = bars[j];
      const CBar& prev = bars[j - 1];
      const float v = bar.high - bar.low;
      const float k = p.KOVERAT(bar.low - v, bar.high + v, bar.high, bar.low, bar.close, 50, 25);
      sink += static_cast<float>(p.KOVEMAS101(k, 3, 17, 25, 0, bar.high, bar.low));
      sink += static_cast<float>(p.KOVEMAS102(k, 3, 17, 25, 0, bar.low, bar.high));
      const float j0 = p.KOVEJES(bar.high, bar.low, prev.high, prev.low, bars[j - 3].high,
                                 bars[j - 3].low, 15, bars[j - 3].close, 9);
      sink += static_cast<float>(p.KOVECM07(j0, j0, j0, j0, 0.382f, prev.low, v, 3, prev.low));
      sink += static_cast<float>(p.KOVECM08(j0, j0, j0, j0, 0.382f, prev.high, v, 3, prev.high));
      sink += static_cast<float>(p.KOVECON131(v, k, 50, 3, bar.low, 70));
      sink += static_cast<float>(
          p.KOVECON132(bar.open, prev.close, v, 25, 20, k, 50, 3, bar.low, 16, 24));
      sink += static_cast<float>(p.KOVECON141(v, k, 50, 3, bar.high, 30));
      sink += static_cast<float>(
          p.KOVECON142(bar.open, prev.close, v, 25, 20, k, 50, 3, bar.high, 16, 24));
      const float lower =
          p.KOVEBS105(bar.low, bar.high, bar.close, 0.191f, v, v, bar.low - v, bar.low - v);
      const float upper =
          p.KOVESS105(bar.high, bar.low, bar.close, 0.191f, v, v, bar.high + v, bar.high + v);
      sink += p.KOVEBS0(bar.low, bar.high, bar.close, 5, 50, lower, 3, v, 1.5f);
      sink += p.KOVESS0(bar.high, bar.low, bar.close, 5, 50, upper, 3, v, 1.5f);
      sink += p.KOVECM111(lower, lower, 50, 5, k, 50, 3, bar.low);
      sink += p.KOVECM121(upper, upper, 50, 5, k, 50, 3, bar.high);
      sink += static_cast<float>(
          p.KOVESIG102(prev.low, 50, lower, lower, bar.close, 25, 26, 25, prev.close, 1));
      sink += static_cast<float>(
          p.KOVESIG103(prev.high, 50, upper, upper, bar.close, 25, 26, 25, prev.close, 1));
    }
    benchmark::DoNotOptimize(sink);
  }
  state.counters["per_bar"] = benchmark::Counter(
      kMillion, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_VeltrixsigCallsAlone)->Unit(benchmark::kMillisecond);

// A live tick changes the newest bar, which is computed again from the saved running state.
void BM_LiveNewestBar(benchmark::State& state) {
  if (!Bound()) return state.SkipWithError("the primitives library is not beside the program");
  const char* kind = kKinds[state.range(0)];
  const int count = static_cast<int>(state.range(1));
  CBarSet& set = DailySet(count);
  std::unique_ptr<CIndicator> made = MakeKind(kind, set);
  CIndicator* ind = made.get();
  set.AttachIndicator(std::move(made));
  CBar& newest = set.GetMutableBar(count - 1);
  const CBar original = newest;
  float tick = 0;
  for (auto _ : state) {
    tick = tick > 1 ? 0 : tick + 0.25f;
    newest.close = original.close + tick;
    newest.high = std::max(original.high, newest.close);
    ind->UpdateFrom(count - 1);
    benchmark::DoNotOptimize(ind->GetBar(count - 1));
  }
  newest = original;
  set.RemoveIndicator(ind->GetId());
  state.SetLabel(std::string(kind) + " " + std::to_string(count) + " bars");
}
BENCHMARK(BM_LiveNewestBar)
    ->ArgsProduct({{0, 1, 2, 3}, {10000, kMillion}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
