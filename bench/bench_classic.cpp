// Speed of the classic indicator kinds over a million bars, each with its factory parameters:
// attaching to the set (a record per bar, then the first full computation), a full
// recomputation of an attached indicator, and the reload that clears and refills the records.
// BM_VersusBaseline sets each kind's full recomputation beside the loop a C library would run
// for the same formula over the same closes (running sums in registers, one array of doubles
// per plot), the two timed in turn within one run so that the machine's load touches both
// alike; its counter `ratio` is the kind's time over the baseline's, and `floor_ratio` its time
// over the least that reading the bars and writing the kind's records costs. Run by hand:
//   build/bin/bench_classic [--benchmark_filter=...]
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/prefetch.h"
#include "data/bar.h"
#include "data/barset.h"
#include "indicators/classic.h"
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

// --- The baselines: each kind's formula as a C library writes it ---

// The prices a library is handed: one array of doubles per field.
struct CPriceArrays {
  std::vector<double> low, high, close, volume;
};

const CPriceArrays& Prices() {
  static const CPriceArrays prices = [] {
    CPriceArrays made;
    for (const CBar& bar : DailySet().GetBars()) {
      made.low.push_back(bar.low);
      made.high.push_back(bar.high);
      made.close.push_back(bar.close);
      made.volume.push_back(bar.volume);
    }
    return made;
  }();
  return prices;
}

// The output arrays of a baseline, one per plot, kept between runs as a library's caller would.
struct COutputs {
  std::vector<double> plot[3];
  explicit COutputs(size_t count) {
    for (std::vector<double>& p : plot) p.assign(count, 0.0);
  }
};

void SimpleAverage(const double* x, int count, int n, double* out) {
  double sum = 0;
  for (int i = 0; i < count; ++i) {
    sum += x[i];
    if (i >= n) sum -= x[i - n];
    out[i] = sum / std::min(i + 1, n);
  }
}

void ExponentialAverage(const double* x, int count, int n, double* out) {
  const double k = 2.0 / (n + 1.0);
  double average = x[0];
  for (int i = 0; i < count; ++i) {
    average += k * (x[i] - average);
    out[i] = average;
  }
}

// The lowest low and highest high of the last n bars: the index of each extreme is kept and
// the window is searched again only when that bar leaves it.
template <class Out>
void WindowExtremes(const double* low, const double* high, int count, int n, Out out) {
  int lowAt = 0, highAt = 0;
  for (int i = 0; i < count; ++i) {
    const int first = std::max(i - n + 1, 0);
    if (lowAt < first) {
      lowAt = first;
      for (int j = first + 1; j <= i; ++j) lowAt = low[j] <= low[lowAt] ? j : lowAt;
    } else if (low[i] <= low[lowAt]) {
      lowAt = i;
    }
    if (highAt < first) {
      highAt = first;
      for (int j = first + 1; j <= i; ++j) highAt = high[j] >= high[highAt] ? j : highAt;
    } else if (high[i] >= high[highAt]) {
      highAt = i;
    }
    out(i, low[lowAt], high[highAt]);
  }
}

void BaselineMovingAverage(const CPriceArrays& p, COutputs& o) {
  SimpleAverage(p.close.data(), static_cast<int>(p.close.size()), 10, o.plot[0].data());
}

void BaselineStochastic(const CPriceArrays& p, COutputs& o) {
  const int count = static_cast<int>(p.close.size());
  const double* close = p.close.data();
  double* raw = o.plot[2].data();
  WindowExtremes(p.low.data(), p.high.data(), count, 8, [&](int i, double low, double high) {
    raw[i] = high == low ? 0.0 : 100.0 * (close[i] - low) / (high - low);
  });
  SimpleAverage(raw, count, 3, o.plot[0].data());
  SimpleAverage(o.plot[0].data(), count, 3, o.plot[1].data());
}

void BaselineVolume(const CPriceArrays& p, COutputs& o) {
  std::copy(p.volume.begin(), p.volume.end(), o.plot[0].begin());
}

void BaselineExponentialAverage(const CPriceArrays& p, COutputs& o) {
  ExponentialAverage(p.close.data(), static_cast<int>(p.close.size()), 10, o.plot[0].data());
}

void BaselineMacd(const CPriceArrays& p, COutputs& o) {
  const int count = static_cast<int>(p.close.size());
  const double* close = p.close.data();
  const double fastK = 2.0 / 13.0, slowK = 2.0 / 27.0, signalK = 2.0 / 10.0;
  double fast = close[0], slow = close[0], signal = 0;
  for (int i = 0; i < count; ++i) {
    fast += fastK * (close[i] - fast);
    slow += slowK * (close[i] - slow);
    const double macd = fast - slow;
    signal += signalK * (macd - signal);
    o.plot[0][i] = macd;
    o.plot[1][i] = signal;
  }
}

void BaselinePercentR(const CPriceArrays& p, COutputs& o) {
  const double* close = p.close.data();
  double* out = o.plot[0].data();
  WindowExtremes(p.low.data(), p.high.data(), static_cast<int>(p.close.size()), 14,
                 [&](int i, double low, double high) {
                   out[i] = high == low ? 0.0 : 100.0 - (high - close[i]) / (high - low) * 100.0;
                 });
}

void BaselineRsi(const CPriceArrays& p, COutputs& o) {
  const int count = static_cast<int>(p.close.size());
  const int n = 14;
  const double* close = p.close.data();
  double* gain = o.plot[1].data();
  double* loss = o.plot[2].data();
  double gains = 0, losses = 0;
  gain[0] = loss[0] = 0;
  o.plot[0][0] = 0;
  for (int i = 1; i < count; ++i) {
    const double change = close[i] - close[i - 1];
    gain[i] = change > 0 ? change : 0.0;
    loss[i] = change > 0 ? 0.0 : -change;
    gains += gain[i];
    losses += loss[i];
    if (i >= n) {
      gains -= gain[i - n];
      losses -= loss[i - n];
    }
    const double sum = gains + losses;
    o.plot[0][i] = sum == 0 ? 0.0 : 100.0 * gains / sum;
  }
}

void BaselineWeightedAverage(const CPriceArrays& p, COutputs& o) {
  const int count = static_cast<int>(p.close.size());
  const int n = 10;
  const double* close = p.close.data();
  const double weights = n * (n + 1) / 2.0;
  double weighted = 0, plain = 0;
  for (int i = 0; i < count; ++i) {
    weighted += n * close[i] - plain;
    plain += close[i] - (i >= n ? close[i - n] : 0.0);
    o.plot[0][i] = weighted / weights;
  }
}

void BaselineBollinger(const CPriceArrays& p, COutputs& o) {
  const int count = static_cast<int>(p.close.size());
  const int n = 20;
  const double* close = p.close.data();
  double sum = 0, squares = 0;
  for (int i = 0; i < count; ++i) {
    sum += close[i];
    squares += close[i] * close[i];
    if (i >= n) {
      sum -= close[i - n];
      squares -= close[i - n] * close[i - n];
    }
    const double mean = sum / n;
    const double deviation = std::sqrt(std::max(squares / n - mean * mean, 0.0));
    o.plot[0][i] = mean - 2 * deviation;
    o.plot[1][i] = mean + 2 * deviation;
    o.plot[2][i] = mean;
  }
}

using Baseline = void (*)(const CPriceArrays&, COutputs&);

// The memory floor of a kind: a pass that reads every bar and writes every record of the
// kind's record type (one plot and its drawn flags), with the same prefetch hints as the kinds
// and no arithmetic. Over a million bars the bars (48 bytes each) and the records do not stay
// in the cache, so no kind can go below it; the baselines read and write 8-byte doubles.
class IRecordFloor {
 public:
  virtual ~IRecordFloor() = default;
  virtual void Run(const CBar* bars, int count) = 0;
};

template <class Rec>
class CRecordFloor final : public IRecordFloor {
 public:
  void Run(const CBar* bars, int count) override {
    m_records.resize(static_cast<size_t>(count));
    Rec* records = m_records.data();
    for (int i = 0; i < count; ++i) {
      FetchAhead(bars, i);
      FetchAheadToWrite(records, i);
      records[i].m_value[0] = bars[i].close;
      records[i].m_draw[0] = 1;
    }
    benchmark::DoNotOptimize(records);
    benchmark::ClobberMemory();
  }

 private:
  std::vector<Rec> m_records;
};

template <class Rec>
std::unique_ptr<IRecordFloor> MakeFloor() {
  return std::make_unique<CRecordFloor<Rec>>();
}

// The floor of a kind of the table (5 ... 13), over the kind's record type.
std::unique_ptr<IRecordFloor> RecordFloorOf(int kindIndex) {
  using Make = std::unique_ptr<IRecordFloor> (*)();
  static const Make kFloors[] = {MakeFloor<CMovingAverageBar>, MakeFloor<CStochasticBar>,
                                 MakeFloor<CIndicatorBar>,     MakeFloor<CExponentialAverageBar>,
                                 MakeFloor<CMacdBar>,          MakeFloor<CPercentRBar>,
                                 MakeFloor<CRsiBar>,           MakeFloor<CIndicatorBar>,
                                 MakeFloor<CBollingerBar>};
  return kFloors[kindIndex - 5]();
}

// The baseline of a kind of the table (5 ... 13), with the kind's factory parameters.
Baseline BaselineOf(int kindIndex) {
  static const Baseline kBaselines[] = {
      BaselineMovingAverage, BaselineStochastic, BaselineVolume, BaselineExponentialAverage,
      BaselineMacd,          BaselinePercentR,   BaselineRsi,    BaselineWeightedAverage,
      BaselineBollinger};
  return kBaselines[kindIndex - 5];
}

// The least any kind pays for its input alone: reading the close of every bar, with the same
// prefetch hints, and writing nothing. The bars are 48 bytes each, six times the one double a
// baseline reads per bar, so for the cheapest formulas this alone can exceed the baseline.
float ReadBars(const CBar* bars, int count) {
  float sum = 0;
  for (int i = 0; i < count; ++i) {
    FetchAhead(bars, i);
    sum += bars[i].close;
  }
  return sum;
}

// This thread's processor time in nanoseconds: on a machine shared with other work, time spent
// waiting for a core is left out of both sides of a ratio.
double ThreadNs() {
  timespec now;
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e9 + static_cast<double>(now.tv_nsec);
}

// A kind's full recomputation, its baseline and its memory floor, one after the other in every
// iteration, each timed by the thread's processor time; ns_per_bar is the kind's,
// baseline_ns_per_bar the library loop's, floor_ns_per_bar the floor's, read_ns_per_bar that of
// reading the bars alone; ratio is the kind over the baseline, floor_ratio the kind over its
// floor. The indicator is made but not yet attached.
void CompareWithBaseline(benchmark::State& state, std::unique_ptr<CIndicator> made,
                         Baseline baseline, IRecordFloor& floor) {
  CBarSet& set = DailySet();
  const CPriceArrays& prices = Prices();
  CIndicator* indicator = made.get();
  const int id = indicator->GetId();
  set.AttachIndicator(std::move(made));
  COutputs outputs(prices.close.size());
  floor.Run(set.GetBars().data(), set.GetCount());  // its records are made before timing
  double kindNs = 0, baselineNs = 0, floorNs = 0, readNs = 0;
  for (auto _ : state) {
    const double t0 = ThreadNs();
    indicator->UpdateFrom(0);
    const double t1 = ThreadNs();
    baseline(prices, outputs);
    benchmark::DoNotOptimize(outputs.plot[0].data());
    benchmark::ClobberMemory();
    const double t2 = ThreadNs();
    floor.Run(set.GetBars().data(), set.GetCount());
    const double t3 = ThreadNs();
    benchmark::DoNotOptimize(ReadBars(set.GetBars().data(), set.GetCount()));
    kindNs += t1 - t0;
    baselineNs += t2 - t1;
    floorNs += t3 - t2;
    readNs += ThreadNs() - t3;
  }
  set.RemoveIndicator(id);
  const double bars = static_cast<double>(state.iterations()) * set.GetCount();
  state.counters["ns_per_bar"] = kindNs / bars;
  state.counters["baseline_ns_per_bar"] = baselineNs / bars;
  state.counters["floor_ns_per_bar"] = floorNs / bars;
  state.counters["read_ns_per_bar"] = readNs / bars;
  state.counters["ratio"] = kindNs / baselineNs;
  state.counters["floor_ratio"] = kindNs / floorNs;
}

// Each classic kind of the table with its factory parameters.
void BM_VersusBaseline(benchmark::State& state) {
  const int kindIndex = static_cast<int>(state.range(0));
  state.SetLabel(KindLabel(kindIndex));
  const std::unique_ptr<IRecordFloor> floor = RecordFloorOf(kindIndex);
  CompareWithBaseline(state, MakeKind(kindIndex, DailySet()), BaselineOf(kindIndex), *floor);
}

// The moving average with four lines, 10, 20, 50 and 200 bars of the close, against four calls
// of the library's simple average.
void BaselineFourAverages(const CPriceArrays& p, COutputs& o) {
  const int count = static_cast<int>(p.close.size());
  SimpleAverage(p.close.data(), count, 10, o.plot[0].data());
  SimpleAverage(p.close.data(), count, 20, o.plot[1].data());
  SimpleAverage(p.close.data(), count, 50, o.plot[2].data());
  SimpleAverage(p.close.data(), count, 200, o.plot[0].data());
}

void BM_FourMovingAveragesVersusBaseline(benchmark::State& state) {
  std::unique_ptr<CIndicator> ma = CreateIndicator("Moving Average", &DailySet(), false);
  const std::pair<const char*, int32_t> lengths[] = {
      {"Length1", 10}, {"Length2", 20}, {"Length3", 50}, {"Length4", 200}};
  for (const auto& [key, length] : lengths) ma->AddParameter(CIndicatorParam(key, length));
  state.SetLabel("Moving Average 10/20/50/200");
  CRecordFloor<CMovingAverageBar> floor;
  CompareWithBaseline(state, std::move(ma), BaselineFourAverages, floor);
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
BENCHMARK(BM_VersusBaseline)->ArgName("kind")->DenseRange(5, 13)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FourMovingAveragesVersusBaseline)->Unit(benchmark::kMillisecond);

}  // namespace
