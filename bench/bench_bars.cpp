// Speed and memory of the bar data model at a million bars: reading and writing bar text
// files, appending the newest bar, and the heap each bar costs. Run by hand:
//   build/bin/bench_bars [--benchmark_filter=...]
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "base/fileio.h"
#include "base/localtime.h"
#include "data/bar.h"
#include "data/barset.h"
#include "data/bartextfile.h"

namespace {

constexpr int kMillion = 1000000;

// The scratch folder of this run, made on first use and removed by main.
const std::string& ScratchFolder() {
  static const std::string path = [] {
    char pattern[] = "/tmp/veltrix-bench-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    return made != nullptr ? std::string(made) : std::string("/tmp");
  }();
  return path;
}

// A bar text file of a million one-minute bars in the export's form: the header, then every
// minute of every day from 2023-01-02 on (the clock's minutes, so the file runs through
// daylight-saving changes as a recorder would write it), CR LF line ends.
const std::string& MinuteBarFile() {
  static const std::string path = [] {
    using namespace std::chrono;
    std::string text;
    text.reserve(static_cast<size_t>(kMillion) * 70 + 128);
    text += kBarFileHeader;
    text += "\r\n";
    sys_days day = sys_days{year{2023} / January / 2};
    uint32_t random = 1;
    double price = 4000.0;
    char line[160];
    for (int i = 0; i < kMillion; ++i) {
      const int minute = i % 1440;
      if (i > 0 && minute == 0) day += days{1};
      const year_month_day date{day};
      random = random * 1664525u + 1013904223u;
      const double open = price;
      const double close = open + (static_cast<int>(random >> 24) - 128) / 256.0;
      const double high = std::max(open, close) + (random >> 8 & 15) / 16.0;
      const double low = std::min(open, close) - (random >> 12 & 15) / 16.0;
      const int volume = 1 + static_cast<int>(random >> 16 & 4095);
      const int n =
          std::snprintf(line, sizeof line, "%04d%02u%02u %02d%02d %9.3f %9.3f %9.3f %9.3f %9d\r\n",
                        static_cast<int>(date.year()), unsigned(date.month()), unsigned(date.day()),
                        minute / 60, minute % 60, open, high, low, close, volume);
      text.append(line, static_cast<size_t>(n));
      price = close;
    }
    const std::string file = ScratchFolder() + "/bars_1min.txt";
    if (!WriteFileAtomically(file, text)) std::fprintf(stderr, "cannot write %s\n", file.c_str());
    return file;
  }();
  return path;
}

CBarSetRequest FileRequest() {
  CBarSetRequest request;
  request.symbol = MinuteBarFile();
  request.interval = BarInterval::File;
  request.minutes = 1;
  request.start = INT32_MIN + 2 * 86400;
  request.end = INT32_MAX;
  return request;
}

// The file loaded once, for the benchmarks that need a loaded set; released by main.
std::unique_ptr<CBarSet> g_loadedSet;

const CBarSet* LoadedSet() {
  if (!g_loadedSet) {
    CBarFileLoad load = LoadBarTextFile(FileRequest(), 0, 1439);
    if (load.status == BarFileStatus::Ok) g_loadedSet = std::move(load.set);
  }
  return g_loadedSet.get();
}

// A Minutes set of `count` history bars `minutes` apart, filled through AddBar as the feed's
// history answer fills it.
std::unique_ptr<CBarSet> MinutesSet(int minutes, int count) {
  const int32_t first = static_cast<int32_t>(*MakeLocalTime(2023, 1, 2, 0, 0, 0));
  CBarSetRequest request;
  request.symbol = "ESH3";
  request.interval = BarInterval::Minutes;
  request.minutes = minutes;
  request.start = first;
  request.end = INT32_MAX;
  auto set = std::make_unique<CBarSet>(request);
  for (int i = 0; i < count; ++i) {
    const float price = 4000.0f + static_cast<float>(i % 1000) * 0.25f;
    set->AddBar(
        MakeBar(price, price - 1, price + 1, price + 0.5f, 100 + i % 50, first + i * minutes * 60));
  }
  return set;
}

// Heap in use: small blocks from the arena plus the large blocks malloc maps on their own
// (a million-bar array is one of those, and uordblks alone does not count it).
size_t HeapInUse() {
  const struct mallinfo2 info = ::mallinfo2();
  return info.uordblks + info.hblkhd;
}

// Reading a 1,000,000-line one-minute bar text file into a new bar set (per line).
void BM_LoadBarTextFile(benchmark::State& state) {
  const CBarSetRequest request = FileRequest();
  int bars = 0;
  for (auto _ : state) {
    CBarFileLoad load = LoadBarTextFile(request, 0, 1439);
    if (load.status != BarFileStatus::Ok || load.linesCounted != kMillion) {
      state.SkipWithError("the bar file did not load");
      break;
    }
    bars = load.set->GetCount();
    state.PauseTiming();
    load.set.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kMillion);
  state.SetBytesProcessed(state.iterations() *
                          static_cast<int64_t>(std::filesystem::file_size(request.symbol)));
  state.counters["bars"] = bars;
}
BENCHMARK(BM_LoadBarTextFile)->Unit(benchmark::kMillisecond);

// Writing the export file (header and one CR LF line per bar) of the loaded million-line file.
void BM_WriteBarExport(benchmark::State& state) {
  const CBarSet* set = LoadedSet();
  if (set == nullptr) {
    state.SkipWithError("the bar file did not load");
    return;
  }
  const std::string path = ScratchFolder() + "/export.txt";
  for (auto _ : state) {
    if (!WriteBarExport(path, *set)) {
      state.SkipWithError("the export was not written");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * set->GetCount());
  state.SetBytesProcessed(state.iterations() *
                          static_cast<int64_t>(std::filesystem::file_size(path)));
  state.counters["bars"] = set->GetCount();
}
BENCHMARK(BM_WriteBarExport)->Unit(benchmark::kMillisecond);

// Appending one newest bar (60 s after the last) to a one-minute set that already holds N
// bars. Each round starts from N bars and appends until the set holds 2N, so the time per
// append is amortised over the same relative growth at every N: flat across N means
// constant time. With reuse:1 the rounds refill the same set, whose array then already has
// room, so no append reallocates.
void BM_AppendNewestBar(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const bool reuse = state.range(1) != 0;
  const std::unique_ptr<CBarSet> start = MinutesSet(1, n);
  std::unique_ptr<CBarSet> set;
  if (reuse) {
    // Grown to 2N once, untimed, so every timed append finds room.
    set = MinutesSet(1, 2 * n);
  }
  CBar next;
  int rounds = 0;
  for (auto _ : state) {
    if (!set || set->GetCount() >= 2 * n || rounds == 0) {
      state.PauseTiming();
      if (reuse) {
        set->Reset();
        for (const CBar& bar : start->GetBars()) set->AddBar(bar);
      } else {
        set.reset();
        set = MinutesSet(1, n);
      }
      next = set->GetBars().back();
      ++rounds;
      state.ResumeTiming();
    }
    next.time += 60;
    if (set->AddBar(next).outcome != AddBarOutcome::Appended) {
      state.SkipWithError("the bar was not appended");
      break;
    }
  }
  state.counters["rounds"] = rounds;
}
BENCHMARK(BM_AppendNewestBar)
    ->ArgNames({"bars", "reuse"})
    ->Args({10000, 0})
    ->Args({100000, 0})
    ->Args({1000000, 0})
    ->Args({10000, 1})
    ->Args({100000, 1})
    ->Args({1000000, 1});

// Heap bytes per bar of a million-bar Minutes set built with AddBar and marked complete:
// minutes:1 a one-minute set; minutes:5 a five-minute set, which on completion also keeps
// the compact base copy that other minute intervals are rebuilt from.
void BM_MemoryPerBar(benchmark::State& state) {
  const int minutes = static_cast<int>(state.range(0));
  double bytesPerBar = 0;
  for (auto _ : state) {
    const size_t before = HeapInUse();
    std::unique_ptr<CBarSet> set = MinutesSet(minutes, kMillion);
    set->SetLoadComplete(true);
    const size_t after = HeapInUse();
    bytesPerBar = static_cast<double>(after - before) / set->GetCount();
    state.PauseTiming();
    set.reset();
    state.ResumeTiming();
  }
  state.counters["bytes_per_bar"] = bytesPerBar;
  state.counters["sizeof_CBar"] = sizeof(CBar);
  state.counters["sizeof_CBaseBar"] = sizeof(CBaseBar);
}
BENCHMARK(BM_MemoryPerBar)
    ->ArgName("minutes")
    ->Arg(1)
    ->Arg(5)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Bar files hold local times; a zone with daylight saving makes the load convert through
  // the clock changes as it does for most users.
  SetLocalTimeZone("America/New_York");
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  g_loadedSet.reset();
  if (ScratchFolder() != "/tmp") {
    std::error_code ec;
    std::filesystem::remove_all(ScratchFolder(), ec);
  }
  return 0;
}
