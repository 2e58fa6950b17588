// Speed and memory of the chart windows under the offscreen platform, on bar text files of a
// seeded random walk written into a temporary folder at start:
//  - opening a file chart of 1,000,000 one-minute bars with the trade signal, a moving average
//    and RSI, from the chart window's creation from its record (what the symbol dialog's OK
//    does) to its first painted frame, and the heap it then holds per bar (the set, the
//    indicator records and the drawn items together);
//  - one live tick into a chart of 1,000,000 bars with the trade signal and three indicators,
//    through the indicators to the repainted panes (a tick inside the newest bar, and one that
//    opens a new bar), and scrolling that chart by one page;
//  - opening a workspace file of ten charts of 100,000 bars each, every one with the trade
//    signal, read with the workspace reader and shown in an MDI area, until all ten have painted
//    their bars: file charts, and feed charts of one-minute bars that the market-data servers
//    (mdcd and mdcdm, started as processes on 127.0.0.1) serve from their own bar files through
//    the feed worker. The servers' clock is put at 23:00 of the files' last day, today, so every
//    chart gets exactly its file's bars whatever the time of day.
// The file read alone is measured too, to tell its share of the opening.
// Run by hand:
//   build/bin/bench_chart [--benchmark_filter=...]
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPixmap>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "base/localtime.h"
#include "base/strprintf.h"
#include "base/tests/tempdir.h"
#include "chart/chartcontext.h"
#include "chart/chartrules.h"
#include "chart/childframe.h"
#include "chart/split.h"
#include "chart/veltrixview.h"
#include "data/bar.h"
#include "data/barset.h"
#include "data/bartextfile.h"
#include "data/tickaggregation.h"
#include "feed/feedconfig.h"
#include "feed/inetif.h"
#include "feed/tests/feedtestsupport.h"
#include "indicators/primitives.h"
#include "workspace/workspacefile.h"

namespace {

constexpr int kMillion = 1000000;
constexpr int kWorkspaceBars = 100000;
constexpr int kWorkspaceCharts = 10;
constexpr int kMovingAverage = 5;
constexpr int kMacd = 9;
constexpr int kRsi = 11;

// --- the bars ---

constexpr int kSessionMinutes = 390;

// One-minute bars of a seeded random walk, 09:30 to 15:59 of each of `days` (local midnights,
// oldest first), the first day starting `skip` minutes into its session.
std::vector<CBar> WalkDays(const std::vector<int64_t>& days, int skip, unsigned seed) {
  std::vector<CBar> bars;
  bars.reserve(days.size() * kSessionMinutes);
  std::mt19937 rng(seed);
  std::normal_distribution<float> step(0.0f, 0.05f);
  float price = 100;
  for (size_t d = 0; d < days.size(); ++d) {
    const int64_t dayOpen = days[d] + 9 * 3600 + 30 * 60;
    for (int minute = d == 0 ? skip : 0; minute < kSessionMinutes; ++minute) {
      const float open = price;
      price = std::max(1.0f, price + step(rng));
      const float high = std::max(open, price) + 0.02f;
      const float low = std::min(open, price) - 0.02f;
      bars.push_back(MakeBar(open, low, high, price, 100 + minute,
                             static_cast<int32_t>(dayOpen + minute * 60)));
    }
  }
  return bars;
}

// The local midnights of the `count` weekdays up to the one at or before `midnight`, oldest
// first.
std::vector<int64_t> WeekdaysUpTo(int64_t midnight, int count) {
  std::vector<int64_t> days;
  for (int64_t noon = midnight + 12 * 3600; static_cast<int>(days.size()) < count; noon -= 86400) {
    const LocalFields fields = LocalTimeFields(noon);
    if (fields.weekday >= 1 && fields.weekday <= 5) days.push_back(LocalMidnight(noon));
  }
  return {days.rbegin(), days.rend()};
}

// `count` one-minute bars on weekdays from Monday 5 January 2015 on (a million bars reach into
// 2025).
std::vector<CBar> WalkBars(int count, unsigned seed) {
  std::vector<int64_t> days;
  const int64_t firstNoon = *MakeLocalTime(2015, 1, 5, 12, 0, 0);
  for (int day = 0; static_cast<int>(days.size()) * kSessionMinutes < count; ++day) {
    if (day % 7 < 5) days.push_back(LocalMidnight(firstNoon + int64_t{day} * 86400));
  }
  std::vector<CBar> bars = WalkDays(days, 0, seed);
  bars.resize(static_cast<size_t>(count));
  return bars;
}

// `count` one-minute bars ending with the session of today (or of the last weekday before it).
std::vector<CBar> WalkBarsUpToToday(int count, unsigned seed, int64_t* firstDay) {
  const int dayCount = (count + kSessionMinutes - 1) / kSessionMinutes;
  const std::vector<int64_t> days = WeekdaysUpTo(LocalMidnight(std::time(nullptr)), dayCount);
  *firstDay = days.front();
  return WalkDays(days, dayCount * kSessionMinutes - count, seed);
}

void WriteBarFile(const std::string& path, const std::vector<CBar>& bars) {
  std::string text = std::string(kBarFileHeader) + "\n";
  text.reserve(bars.size() * 64);
  for (const CBar& bar : bars) {
    AppendBarLine(&text, bar);
    text += '\n';
  }
  std::ofstream(path, std::ios::binary) << text;
}

// --- the charts ---

struct CCharts {
  CChartFormat format;
  CIndicatorSettingsTable table;
  CFormatBlocks blocks;
  CChartContext context;
  std::vector<CChildFrame*> charts;

  CCharts() {
    InitIndicatorDefaults(table, blocks);
    context.format = &format;
    context.indicatorDefaults = &table;
    context.defaultBlocks = &blocks;
    context.workspaceCharts = [this](const CChildFrame*) { return charts; };
  }
  CChartRecord Record(const CChartRequest& request, std::initializer_list<int> kinds) const {
    CChartRecord record = NewChartRecord(table, blocks, request);
    record.m_indicatorSettings[kTradeSignalKind].m_inserted = 1;
    for (int kind : kinds) record.m_indicatorSettings[kind].m_inserted = 1;
    record.m_lastVisiblePane = LowestPaneInUse(record.m_indicatorSettings);
    return record;
  }
};

CCharts& Charts() {
  static CCharts charts;
  return charts;
}

CChartRequest FileRequest(const std::string& path) {
  CChartRequest r = InitialSymbolWindowFormat(std::time(nullptr)).request;
  r.m_interval = static_cast<int32_t>(ChartInterval::File);
  r.m_filePath = path;
  r.m_symbol = path.substr(path.rfind('/') + 1);
  r.m_dateMode = static_cast<int32_t>(ChartDateMode::FirstDate);
  r.m_firstDate = static_cast<int32_t>(*MakeLocalTime(2010, 1, 1, 5, 0, 0));
  r.m_lastDate = static_cast<int32_t>(std::time(nullptr) + 86400);
  r.m_style = static_cast<int32_t>(ChartStyle::Candlestick);
  return r;
}

// Counts the paint events of the chart panes it watches.
class CPaintCounter : public QObject {
 public:
  void Watch(CChildFrame* frame) {
    for (int pane = 0; pane < kChartPanes; ++pane) frame->View(pane)->installEventFilter(this);
  }
  int Count() const { return m_count; }
  bool Painted(const QObject* view) const { return m_painted.count(view) != 0; }
  void Reset() {
    m_count = 0;
    m_painted.clear();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      ++m_count;
      m_painted.insert(watched);
    }
    return false;
  }

 private:
  int m_count = 0;
  std::set<const QObject*> m_painted;
};

// Bytes the heap hands out now, mapped blocks included.
size_t HeapInUse() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

// Where chart `k` of a workspace of ten goes: five across, two down in a 2000 × 1000 area, so
// every chart is in view.
CWindowPlacement Placement(int k) {
  CWindowPlacement placement;
  placement.left = (k % 5) * 400;
  placement.top = (k / 5) * 500;
  placement.right = placement.left + 400;
  placement.bottom = placement.top + 500;
  return placement;
}

struct CFiles {
  CTempDir dir;
  std::string million;
  std::vector<std::string> workspaceCharts;
  std::string workspace;
};

CFiles& Files() {
  static CFiles* files = [] {
    auto* f = new CFiles;
    f->million = f->dir.File("walk1m.txt");
    WriteBarFile(f->million, WalkBars(kMillion, 7));
    CWorkspaceFile workspace;
    workspace.name = "bench";
    for (int k = 0; k < kWorkspaceCharts; ++k) {
      const std::string path = f->dir.File("walk100k-" + std::to_string(k) + ".txt");
      WriteBarFile(path, WalkBars(kWorkspaceBars, 100 + k));
      f->workspaceCharts.push_back(path);
      CChartRequest request = FileRequest(path);
      request.m_chartId = 100 + k;
      workspace.charts.push_back({Placement(k), Charts().Record(request, {})});
    }
    f->workspace = f->dir.File("bench.aws");
    if (WriteWorkspaceFile(f->workspace, workspace) != WorkspaceWriteStatus::kOk) {
      std::fprintf(stderr, "the workspace file could not be written\n");
    }
    return f;
  }();
  return *files;
}

// --- opening a file chart of a million bars ---

void BM_OpenMillionBarFileChart(benchmark::State& state) {
  CCharts& charts = Charts();
  const CChartRecord record = charts.Record(FileRequest(Files().million), {kMovingAverage, kRsi});
  double bytesPerBar = 0;
  int bars = 0;
  for (auto _ : state) {
    const size_t before = HeapInUse();
    auto frame = std::make_unique<CChildFrame>(charts.context, record, false);
    frame->resize(1200, 800);
    frame->show();
    const QPixmap first = frame->grab();
    state.PauseTiming();
    bars = frame->BarSet() != nullptr ? frame->BarSet()->GetCount() : 0;
    bytesPerBar = static_cast<double>(HeapInUse() - before) / std::max(1, bars);
    frame.reset();
    QApplication::processEvents();
    state.ResumeTiming();
  }
  state.counters["bars"] = bars;
  state.counters["bytes/bar"] = bytesPerBar;
}

// The part of the opening that reads the file into a bar set, for comparison.
void BM_ReadMillionBarFile(benchmark::State& state) {
  CChartRequest request = FileRequest(Files().million);
  const CRequestRange range = RequestRange(request);
  CBarSetRequest setRequest;
  setRequest.interval = IntervalFromChartIndex(request.m_interval);
  setRequest.minutes = request.m_minutes;
  setRequest.start = range.start;
  setRequest.end = range.end;
  setRequest.name = request.m_symbol;
  setRequest.symbol = request.m_filePath;
  int bars = 0;
  for (auto _ : state) {
    CBarFileLoad load = LoadBarTextFile(setRequest, request.m_openHour * 60 + request.m_openMinute,
                                        request.m_closeHour * 60 + request.m_closeMinute);
    bars = load.set != nullptr ? load.set->GetCount() : 0;
    state.PauseTiming();
    load.set.reset();
    state.ResumeTiming();
  }
  state.counters["bars"] = bars;
}

// --- the live chart ---

// A feed chart of a million one-minute bars whose data host answers nothing: the benchmark
// plays the feed's part, filling the history and then sending ticks.
struct CLiveChart {
  std::unique_ptr<CChildFrame> frame;
  CPaintCounter paints;
  CBar newest;
  std::string symbol = "ZZBENCH";
};

CLiveChart& Live() {
  static CLiveChart* live = [] {
    auto* l = new CLiveChart;
    CCharts& charts = Charts();
    const int64_t now = std::time(nullptr);
    CChartRequest request = InitialSymbolWindowFormat(now).request;
    request.m_symbol = l->symbol;
    request.m_minutes = 1;
    request.m_style = static_cast<int32_t>(ChartStyle::Candlestick);
    request.m_lastDate = AtLocalTime(now, 23, 59, 59);
    request.m_firstDate = static_cast<int32_t>(*MakeLocalTime(2014, 1, 1, 5, 0, 0));
    l->frame = std::make_unique<CChildFrame>(
        charts.context, charts.Record(request, {kMovingAverage, kMacd, kRsi}), false);
    l->frame->resize(1200, 800);
    CBarSet* set = l->frame->BarSet();
    const std::vector<CBar> bars = WalkBars(kMillion, 11);
    set->ReserveBars(kMillion);
    for (const CBar& bar : bars) set->AddBar(bar);
    set->UpdateIndicatorsFrom(0);
    set->m_has_history = true;
    set->SetLoadComplete(true);
    set->NotifyOwner(BarSetNotice::NewBars, 3);
    l->newest = bars.back();
    l->frame->show();
    l->paints.Watch(l->frame.get());
    l->frame->grab();
    QApplication::processEvents();
    return l;
  }();
  return *live;
}

void BM_LiveTickMillionBars(benchmark::State& state) {
  CLiveChart& live = Live();
  CBarSet* set = live.frame->BarSet();
  int step = 0;
  live.paints.Reset();
  for (auto _ : state) {
    // Within the newest bar, inside its high and low, so every tick changes the close only.
    const float price = live.newest.close + ((++step % 2) != 0 ? 0.01f : -0.01f);
    DistributeRealTimeTick(live.symbol, live.newest.time + 10 + step % 40, 1, price, 0, 0);
    QApplication::processEvents();
  }
  state.counters["bars"] = set->GetCount();
  state.counters["panes painted/tick"] =
      static_cast<double>(live.paints.Count()) / std::max<int64_t>(1, state.iterations());
}

// A tick in the next minute: the chart gains a bar (every iteration one more).
void BM_LiveNewBarMillionBars(benchmark::State& state) {
  CLiveChart& live = Live();
  CBarSet* set = live.frame->BarSet();
  live.paints.Reset();
  for (auto _ : state) {
    const CBar last = set->GetBar(set->GetCount() - 1);
    DistributeRealTimeTick(live.symbol, last.time + 60 + 5, 1, last.close + 0.01f, 0, 0);
    QApplication::processEvents();
  }
  live.newest = set->GetBar(set->GetCount() - 1);
  state.counters["bars"] = set->GetCount();
  state.counters["panes painted/tick"] =
      static_cast<double>(live.paints.Count()) / std::max<int64_t>(1, state.iterations());
}

void BM_ScrollOnePageMillionBars(benchmark::State& state) {
  CLiveChart& live = Live();
  CChildFrame* frame = live.frame.get();
  // From some pages back, so both directions have room.
  for (int k = 0; k < 4; ++k) frame->ScrollAll(ScrollCode::PageBack);
  QApplication::processEvents();
  live.paints.Reset();
  bool back = true;
  for (auto _ : state) {
    frame->ScrollAll(back ? ScrollCode::PageBack : ScrollCode::PageForward);
    back = !back;
    QApplication::processEvents();
  }
  frame->ScrollAll(ScrollCode::Newest);
  QApplication::processEvents();
  state.counters["panes painted/scroll"] =
      static_cast<double>(live.paints.Count()) / std::max<int64_t>(1, state.iterations());
  state.counters["bars/page"] = frame->View(0)->Window().page;
}

// --- opening a workspace of ten charts ---

// Tells which charts have painted their price pane with every bar loaded.
class CDrawnWatcher : public QObject {
 public:
  explicit CDrawnWatcher(int bars) : m_bars(bars) {}
  void Watch(CChildFrame* frame) {
    m_frames[frame->View(0)] = frame;
    frame->View(0)->installEventFilter(this);
  }
  bool AllDrawn() const { return m_drawn.size() == m_frames.size(); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Paint) return false;
    // Painting only reads prepared items: a chart whose items hold all its bars paints them.
    const CChildFrame* frame = m_frames.at(watched);
    const CBarSet* set = frame->BarSet();
    if (set != nullptr && set->m_load_complete && set->GetCount() == m_bars &&
        frame->View(0)->ItemCount() == m_bars) {
      m_drawn.insert(frame);
    }
    return false;
  }

 private:
  int m_bars;
  std::map<const QObject*, const CChildFrame*> m_frames;
  std::set<const CChildFrame*> m_drawn;
};

// Opens the workspace file `path` into an MDI area as the program does, until every chart has
// painted all its bars (`bars` each), and closes it again, once per iteration.
void OpenWorkspace(benchmark::State& state, const std::string& path, int bars) {
  CCharts& charts = Charts();
  const CChartRecord blank = NewChartRecord(charts.table, charts.blocks, CChartRequest());
  int opened = 0;
  for (auto _ : state) {
    auto area = std::make_unique<QMdiArea>();
    area->resize(2000, 1000);
    area->show();
    CDrawnWatcher drawn(bars);
    const CWorkspaceRead read = ReadWorkspaceFile(path, blank);
    if (!read.Ok()) {
      state.SkipWithError(read.detail.c_str());
      break;
    }
    std::vector<CChildFrame*> frames;
    for (const CWorkspaceChart& chart : read.workspace.charts) {
      auto* frame = new CChildFrame(charts.context, chart.record, true);
      QMdiSubWindow* window = area->addSubWindow(frame);
      const CWindowPlacement& p = chart.placement;
      window->setGeometry(p.left, p.top, p.right - p.left, p.bottom - p.top);
      drawn.Watch(frame);
      window->show();
      frames.push_back(frame);
    }
    QElapsedTimer waited;
    waited.start();
    while (!drawn.AllDrawn() && waited.elapsed() < 60000) {
      QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    state.PauseTiming();
    opened = static_cast<int>(frames.size());
    if (!drawn.AllDrawn()) state.SkipWithError("not every chart was drawn within a minute");
    for (CChildFrame* frame : frames) {
      if (!frame->HasTradeSignal() || frame->BarSet()->GetCount() != bars) {
        state.SkipWithError("a chart lacks its trade signal or its bars");
      }
    }
    // The frames go with their windows, without the close confirmation.
    area.reset();
    QApplication::processEvents();
    state.ResumeTiming();
  }
  state.counters["charts"] = opened;
}

void BM_OpenWorkspaceTenCharts(benchmark::State& state) {
  OpenWorkspace(state, Files().workspace, kWorkspaceBars);
}

// The market-data servers with ten symbols of one-minute bar files, the feed worker logged on to
// them, and a workspace of ten feed charts of those symbols.
struct CFeedCharts {
  CTempDir dir;
  CLoopbackServers servers{dir.Path(), "bench", "bench password"};
  CRecordingView view;
  std::unique_ptr<CInetIf> feed;
  std::vector<std::string> symbols;
  std::string workspace;
  std::string error;
};

CFeedCharts& FeedCharts() {
  static CFeedCharts* feed = [] {
    auto* f = new CFeedCharts;
    const std::string data = f->dir.File("data");
    std::filesystem::create_directory(data);
    CWorkspaceFile workspace;
    workspace.name = "feed bench";
    const int64_t now = std::time(nullptr);
    int64_t firstDay = 0;
    for (int k = 0; k < kWorkspaceCharts; ++k) {
      const std::string symbol = "ZWALK" + std::to_string(k);
      f->symbols.push_back(symbol);
      WriteBarFile(data + "/" + symbol + ".1min.txt",
                   WalkBarsUpToToday(kWorkspaceBars, 200 + k, &firstDay));
      CChartRequest request = InitialSymbolWindowFormat(now).request;
      request.m_symbol = symbol;
      request.m_interval = static_cast<int32_t>(ChartInterval::Minutes);
      request.m_minutes = 1;
      request.m_dateMode = static_cast<int32_t>(ChartDateMode::FirstDate);
      request.m_firstDate = static_cast<int32_t>(firstDay);
      request.m_lastDate = AtLocalTime(now, 23, 59, 59);
      request.m_style = static_cast<int32_t>(ChartStyle::Candlestick);
      request.m_chartId = 200 + k;
      workspace.charts.push_back({Placement(k), Charts().Record(request, {})});
    }
    f->workspace = f->dir.File("feed.aws");
    if (WriteWorkspaceFile(f->workspace, workspace) != WorkspaceWriteStatus::kOk) {
      f->error = "the workspace file could not be written";
      return f;
    }
    // After today's session, so every bar on file is in the past for the servers.
    const int64_t evening = AtLocalTime(now, 23, 0, 0);
    if (!f->servers.Start({"--data", data, "--clock-offset", std::to_string(evening - now)})) {
      f->error = "mdcd or mdcdm did not start";
      return f;
    }
    const CFeedConfig config = f->servers.FeedConfig();
    f->feed = std::make_unique<CInetIf>(config, &f->view);
    SetDataHost(f->feed.get());
    const bool connected = WaitFor(
        [f] {
          return f->view.State(SERVER_TIC) == CONN_CONNECTED &&
                 f->view.State(SERVER_HIST) == CONN_CONNECTED &&
                 f->view.State(SERVER_DM) == CONN_CONNECTED;
        },
        15000);
    if (!connected) {
      f->error = "the feed did not connect to mdcd and mdcdm";
      return f;
    }
    // mdcd reads a symbol's file at its first request; a vendor's server has its data at hand.
    // One request per symbol before the measuring, so it measures the program, not that read.
    for (const std::string& symbol : f->symbols) {
      CBarSetRequest request;
      request.symbol = symbol;
      request.interval = BarInterval::Minutes;
      request.minutes = 1;
      request.start = static_cast<int32_t>(now);
      request.end = AtLocalTime(now, 23, 59, 59);
      auto set = f->feed->GetData(request, CChartDataOptions());
      if (!WaitFor([&] { return set->m_load_complete; }, 30000)) {
        f->error = "mdcd did not answer " + symbol;
      }
    }
    return f;
  }();
  return *feed;
}

void BM_OpenWorkspaceTenFeedCharts(benchmark::State& state) {
  CFeedCharts& feed = FeedCharts();
  if (!feed.error.empty()) {
    state.SkipWithError(feed.error.c_str());
    return;
  }
  OpenWorkspace(state, feed.workspace, kWorkspaceBars);
}

}  // namespace

BENCHMARK(BM_OpenMillionBarFileChart)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_ReadMillionBarFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_LiveTickMillionBars)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LiveNewBarMillionBars)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ScrollOnePageMillionBars)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenWorkspaceTenCharts)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_OpenWorkspaceTenFeedCharts)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(3);

int main(int argc, char** argv) {
  setenv("TZ", "America/New_York", 1);
  SetLocalTimeZone("America/New_York");
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  if (!BindPrimitives()) std::fprintf(stderr, "libsigcalc.so did not bind\n");
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  Files();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
