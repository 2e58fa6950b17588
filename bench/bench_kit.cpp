// Speed of the chart kit: repainting a 1600 × 900 pane (an offscreen image) whose graph holds
// 1,000,000 bars and three line plots, with 2,000 candles visible and with every bar visible;
// also a scroll step (a new visible range, so the pane is prepared again) before each repaint.
// Run by hand:
//   build/bin/bench_kit [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <memory>
#include <random>

#include "chart/kit/graph.h"

namespace {

constexpr int kBars = 1000000;
constexpr int kWidth = 1600;
constexpr int kHeight = 900;

QGuiApplication& App() {
  static int argc = 1;
  static char name[] = "bench_kit";
  static char* argv[] = {name, nullptr};
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static QGuiApplication app(argc, argv);
  return app;
}

// A random-walk price pane: series 0–3 high, low, open, close (labels on the highs), series
// 4–6 three moving averages, drawn as candles and three lines.
struct CPane {
  CKitGraph graph;
  CKitDisplay* candles = nullptr;

  CPane() {
    std::mt19937 random(7);
    std::normal_distribution<float> step(0.0f, 0.5f);
    CKitSeries* s[7];
    for (int k = 0; k < 7; ++k) {
      s[k] = &graph.Series(k);
      s[k]->Reserve(kBars);
    }
    CKitItem item;
    item.colour = QColor(0, 255, 0);
    float close = 100;
    float avg[3] = {close, close, close};
    const float alpha[3] = {2.0f / 11, 2.0f / 31, 2.0f / 101};
    const QColor lineColour[3] = {Qt::yellow, Qt::cyan, Qt::magenta};
    for (int i = 0; i < kBars; ++i) {
      const float open = close;
      close = std::max(1.0f, open + step(random));
      const float high = std::max(open, close) + std::fabs(step(random)) * 0.5f;
      const float low = std::min(open, close) - std::fabs(step(random)) * 0.5f;
      item.label = i % 1000 == 0 ? " 15/09:30 " : "";
      item.value = high;
      s[0]->Append(item);
      item.label.clear();
      item.value = low;
      s[1]->Append(item);
      item.value = open;
      s[2]->Append(item);
      item.value = close;
      s[3]->Append(item);
      for (int k = 0; k < 3; ++k) {
        avg[k] += alpha[k] * (close - avg[k]);
        CKitItem line;
        line.value = avg[k];
        line.colour = lineColour[k];
        s[4 + k]->Append(line);
      }
    }
    candles = graph.Add(std::make_unique<CKitDisplay>(CKitChartType::kCandles));
    candles->SetSeries({0, 1, 2, 3});
    for (int k = 0; k < 3; ++k) {
      auto line = std::make_unique<CKitDisplay>(CKitChartType::kLine);
      line->SetSeries({4 + k});
      graph.AddDisplay(std::move(line));
    }
  }
};

CPane& Pane() {
  App();
  static CPane pane;
  return pane;
}

void Repaint(benchmark::State& state, int visible, bool scroll) {
  CPane& pane = Pane();
  QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
  int last = kBars - 1;
  pane.graph.SetVisibleRange(last - visible + 1, last);
  {
    QPainter painter(&image);
    pane.graph.Draw(painter, QRectF(0, 0, kWidth, kHeight));
  }
  for (auto _ : state) {
    if (scroll) {
      // One bar back and forth, so every step is a new range over the same number of bars.
      last = last == kBars - 1 ? kBars - 2 : kBars - 1;
      pane.graph.SetVisibleRange(std::max(0, last - visible + 1), last);
    }
    QPainter painter(&image);
    pane.graph.Draw(painter, QRectF(0, 0, kWidth, kHeight));
  }
  state.SetLabel(std::to_string(visible) + " bars visible");
}

void BM_Repaint2000Candles(benchmark::State& state) {
  Repaint(state, 2000, false);
}
void BM_RepaintAllBars(benchmark::State& state) {
  Repaint(state, kBars, false);
}
void BM_Scroll2000Candles(benchmark::State& state) {
  Repaint(state, 2000, true);
}
void BM_ScrollAllBars(benchmark::State& state) {
  Repaint(state, kBars, true);
}

}  // namespace

BENCHMARK(BM_Repaint2000Candles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RepaintAllBars)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Scroll2000Candles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrollAllBars)->Unit(benchmark::kMillisecond);
