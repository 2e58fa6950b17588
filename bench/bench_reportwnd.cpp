// The trade signal's report window and drawn report: opening the window over a million
// 5-minute bars (the report run, its picture and equity figure, and the first paint of the
// view), scrolling it by a page (only the rows in view are drawn), and the drawn report of a
// signal with a few thousand trades written as a PDF (what `report --pdf` does).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <cstdio>
#include <memory>

#include "bench/walkbars.h"
#include "data/barset.h"
#include "indicators/kinds.h"
#include "indicators/primitives.h"
#include "tradesignal/ui/report/reportprint.h"
#include "tradesignal/ui/report/reportwnd.h"
#include "tradesignal/tradesignal.h"

namespace {

constexpr int kBars = 1000000;
// A history of this many bars gives about 5,000 trades with every exit rule.
constexpr int kPdfBars = 80000;

struct CSignalWorld {
  std::unique_ptr<CBarSet> set;
  CTradeSignalIndicator* signal = nullptr;
};

CSignalWorld MakeWorld(int bars) {
  CSignalWorld w;
  w.set = MakeRandomWalkSet(bars);
  std::unique_ptr<CIndicator> made = CreateIndicator("VeltrixTS", w.set.get(), false);
  w.signal = static_cast<CTradeSignalIndicator*>(made.get());
  for (CIndicatorParam param : FactoryParameters("VeltrixTS")) {
    if (param.m_name == "TSMODE") param.m_int = static_cast<int32_t>(kBenchEveryExitRule);
    w.signal->AddParameter(param);
  }
  w.set->AttachIndicator(std::move(made));
  w.signal->UpdateFrom(0);
  return w;
}

CSignalWorld& Million() {
  static CSignalWorld world = MakeWorld(kBars);
  return world;
}

CSignalWorld& PdfWorld() {
  static CSignalWorld world = MakeWorld(kPdfBars);
  return world;
}

void Paint(CReportWnd& window, QImage& image) {
  window.Surface()->viewport()->render(&image);
}

void BM_ReportWindowFirstPaint(benchmark::State& state) {
  CTradeSignalIndicator& signal = *Million().signal;
  QImage image(900, 700, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    CReportWnd window(&signal, nullptr);
    window.resize(900, 700);
    window.Refresh();
    Paint(window, image);
  }
  state.counters["trades"] = static_cast<double>(signal.Trades().size());
}

void BM_ReportWindowScrollPage(benchmark::State& state) {
  CTradeSignalIndicator& signal = *Million().signal;
  CReportWnd window(&signal, nullptr);
  window.resize(900, 700);
  window.Refresh();
  QImage image(900, 700, QImage::Format_ARGB32_Premultiplied);
  const int page = window.Surface()->viewport()->height();
  const int pages = std::max(1, window.PageSize().height() / page);
  int k = 0;
  for (auto _ : state) {
    window.Surface()->ScrollTo(0, (k++ % pages) * page);
    Paint(window, image);
  }
  state.counters["trades"] = static_cast<double>(signal.Trades().size());
  state.counters["texts"] = static_cast<double>(window.Picture().TextCount());
}

void BM_ReportPdf(benchmark::State& state) {
  CTradeSignalIndicator& signal = *PdfWorld().signal;
  const std::string path = "/tmp/bench_reportwnd.pdf";
  int pages = 0;
  for (auto _ : state) {
    pages = WriteTradeSignalReportPdf(signal, path).pages;
  }
  std::remove(path.c_str());
  state.counters["trades"] = static_cast<double>(signal.Trades().size());
  state.counters["pages"] = pages;
}

BENCHMARK(BM_ReportWindowFirstPaint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReportWindowScrollPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReportPdf)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  if (!BindPrimitives()) std::fprintf(stderr, "libsigcalc.so did not bind\n");
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
