// The info panel's text for one bar (within 2 ms): a 100,000-bar 5-minute chart with the trade
// signal (every exit rule on, so it writes its level texts), Veltrix13 and the classic kinds
// inserted, read at an older bar and at the newest one (which adds the change prices), and the
// text turned into the HTML the panel shows.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "bench/walkbars.h"
#include "chart/info/infotext.h"
#include "chart/info/rtfhtml.h"
#include "data/barset.h"
#include "indicators/kinds.h"
#include "indicators/primitives.h"
#include "indicators/settings.h"
#include "tradesignal/tradesignal.h"

namespace {

constexpr int kBars = 100000;

struct CChart {
  std::unique_ptr<CBarSet> set;
  CIndicatorSettingsTable settings;
};

CChart& Chart() {
  static CChart* chart = [] {
    auto* made = new CChart;
    if (!BindPrimitives()) std::fprintf(stderr, "the primitives library did not load\n");
    made->set = MakeRandomWalkSet(kBars);
    InitIndicatorDefaults(made->settings, CFormatBlocks{});
    made->settings[kTradeSignalKindIndex].m_params[kTsModeParamIndex].m_int =
        static_cast<int32_t>(kBenchEveryExitRule);
    for (const int kind : {0, 1, 2, 5, 6, 7, 9, 11, 13, 14}) {
      made->settings[kind].m_inserted = 1;
      MakeIndicatorFromSettings(made->settings[kind], kind, made->set.get());
    }
    return made;
  }();
  return *chart;
}

void BM_InfoTextOlderBar(benchmark::State& state) {
  CChart& chart = Chart();
  const CInfoChart info{"BENCH", chart.set.get(), &chart.settings};
  size_t bytes = 0;
  for (auto _ : state) {
    const std::string text = BuildInfoText(info, kBars / 2);
    bytes = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_InfoTextOlderBar)->Unit(benchmark::kMicrosecond);

void BM_InfoTextNewestBar(benchmark::State& state) {
  CChart& chart = Chart();
  const CInfoChart info{"BENCH", chart.set.get(), &chart.settings};
  for (auto _ : state) {
    const std::string text = BuildInfoText(info, kBars - 1);
    benchmark::DoNotOptimize(text.data());
  }
}
BENCHMARK(BM_InfoTextNewestBar)->Unit(benchmark::kMicrosecond);

// What the panel does on a click: the text and its HTML form.
void BM_InfoTextAsHtml(benchmark::State& state) {
  CChart& chart = Chart();
  const CInfoChart info{"ZBM4", chart.set.get(), &chart.settings};
  for (auto _ : state) {
    const std::string html = RtfToHtml(BuildInfoText(info, kBars - 1));
    benchmark::DoNotOptimize(html.data());
  }
}
BENCHMARK(BM_InfoTextAsHtml)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
