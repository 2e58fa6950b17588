// Speed of the feed: a 100,000-bar history answer from a real mdcd over loopback merged into a
// bar set, quote records handled on the user-interface side for 100 symbols, and a live flood
// from a real mdcdm. Run by hand:
//   build/bin/bench_feed [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <atomic>
#include <chrono>
#include <ctime>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/localtime.h"
#include "base/strprintf.h"
#include "base/tests/tempdir.h"
#include "data/barset.h"
#include "feed/inetif.h"
#include "feed/quotes.h"
#include "feed/tests/feedtestsupport.h"

namespace {

constexpr const char* kUser = "bench";
constexpr const char* kPassword = "bench password";

// Counts the records the user-interface side handles.
class CCountingView final : public IFeedView {
 public:
  void BeginFeedRecord() override { ++records; }
  int64_t records = 0;
};

// mdcd, mdcdm and the feed worker, shared by the benchmarks of one run.
struct CBenchServers {
  CTempDir dir;
  int serverPort = FreePort();
  int dmPort = FreePort();
  std::unique_ptr<CServerProcess> mdcd;
  std::unique_ptr<CServerProcess> mdcdm;
  CCountingView view;
  std::unique_ptr<CInetIf> feed;

  bool Start() {
    const std::string accounts = dir.File("mdcd.accounts");
    if (!WriteAccounts(accounts, kUser, kPassword)) return false;
    mdcd = std::make_unique<CServerProcess>(
        ProgramFolder() + "/mdcd",
        std::vector<std::string>{"--listen", StrPrintf("127.0.0.1:%d", serverPort), "--accounts",
                                 accounts});
    mdcdm = std::make_unique<CServerProcess>(
        ProgramFolder() + "/mdcdm",
        std::vector<std::string>{"--server", StrPrintf("127.0.0.1:%d", serverPort), "--listen",
                                 StrPrintf("127.0.0.1:%d", dmPort), "--quote-ms", "10"});
    if (!mdcd->Start(serverPort) || !mdcdm->Start(dmPort)) return false;
    CFeedConfig config;
    config.account.mdcUser = kUser;
    config.account.mdcPassword = kPassword;
    config.serverHost = StrPrintf("127.0.0.1:%d", serverPort);
    config.dmHost = StrPrintf("localhost:%d", dmPort);
    config.logFolder = dir.Path();
    config.startDataManager = false;
    feed = std::make_unique<CInetIf>(config, &view);
    SetDataHost(feed.get());
    return true;
  }
};

CBenchServers* g_servers = nullptr;

int32_t EndOfToday() {
  const LocalFields today = LocalTimeFields(std::time(nullptr));
  return static_cast<int32_t>(*MakeLocalTime(today.year, today.month, today.day, 23, 59, 59));
}

std::unique_ptr<CBarSet> Chart(BarInterval interval, int days, const std::string& symbol) {
  CBarSetRequest request;
  request.symbol = symbol;
  request.interval = interval;
  request.minutes = 5;
  request.start = static_cast<int32_t>(std::time(nullptr) - int64_t{days} * 86400);
  request.end = EndOfToday();
  return g_servers->feed->GetData(request, CChartDataOptions());
}

// Request -> all packets over loopback -> merged into the set, for 100,000 five-minute bars
// (about 1,300 trading days of the model's 78 bars a day).
void BM_HistoryLoad100kFiveMinuteBars(benchmark::State& state) {
  int bars = 0;
  for (auto _ : state) {
    auto set = Chart(BarInterval::Minutes, 1850, "BENCH");
    if (!WaitFor([&] { return set->m_load_complete; }, 60000)) {
      state.SkipWithError("the history did not arrive");
      return;
    }
    bars = set->GetCount();
  }
  state.counters["bars"] = bars;
}
BENCHMARK(BM_HistoryLoad100kFiveMinuteBars)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

// One GENERALLONG record as the data manager sends it, for `symbol` at `time`.
CFeedRecord QuoteRecord(const std::string& symbol, int32_t time, int32_t price) {
  CQuoteRecord q;
  q.presence = QP_LAST | QP_BID | QP_ASK | QP_HIGH | QP_LOW | QP_OPEN | QP_TRADEVOL | QP_TOTALVOL |
               QP_UPDATE_TIME | QP_STATUS;
  q.base = 'M';
  q.last = price;
  q.bid = price - 1;
  q.ask = price + 1;
  q.high = 11000;
  q.low = 9000;
  q.open = 10000;
  q.tradeVol = 100;
  q.totalVol = 1000000;
  q.status = QSOPEN | QSREALTIMETRADEORBIDASK;
  const time_t t = time;
  std::tm tm{};
  gmtime_r(&t, &tm);
  q.year = static_cast<uint16_t>(tm.tm_year + 1900);
  q.month = static_cast<uint8_t>(tm.tm_mon + 1);
  q.day = static_cast<uint8_t>(tm.tm_mday);
  q.hour = static_cast<uint8_t>(tm.tm_hour);
  q.minute = static_cast<uint8_t>(tm.tm_min);
  q.second = static_cast<uint8_t>(tm.tm_sec);
  CFeedRecord record;
  record.type = 19;
  record.symbol = symbol;
  record.payload.resize(kQuoteRecordBytes);
  WriteQuoteRecord(q, record.payload.data());
  return record;
}

// The user-interface side's cost per quote record with 100 symbols subscribed, each with a
// 5-minute and a daily set that have their history: how many records a second it can take.
void BM_QuoteRecordsHundredSymbols(benchmark::State& state) {
  std::vector<std::unique_ptr<CBarSet>> sets;
  std::vector<std::string> symbols;
  for (int i = 0; i < 100; ++i) symbols.push_back(StrPrintf("Q%03d", i));
  for (const std::string& symbol : symbols) {
    sets.push_back(Chart(BarInterval::Minutes, 3, symbol));
    sets.push_back(Chart(BarInterval::Daily, 30, symbol));
  }
  if (!WaitFor(
          [&] {
            for (const auto& set : sets) {
              if (!set->m_load_complete) return false;
            }
            return true;
          },
          60000)) {
    state.SkipWithError("the histories did not arrive");
    return;
  }
  int32_t time = static_cast<int32_t>(std::time(nullptr));
  int n = 0;
  std::vector<CFeedRecord> records;
  for (int i = 0; i < 20000; ++i) {
    records.push_back(QuoteRecord(symbols[i % 100], time + i / 100, 10000 + (i * 7) % 500));
  }
  for (auto _ : state) {
    g_servers->feed->ProcessMDCMessage(records[n % records.size()]);
    ++n;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_QuoteRecordsHundredSymbols)->Unit(benchmark::kMicrosecond)->Iterations(200000);

// The real data manager streaming quotes for 100 symbols as fast as it is allowed (a snapshot
// per symbol every 10 ms): records handled per second, the deepest the message buffer got, and
// the longest single drain of a notice.
void BM_LiveQuoteFloodHundredSymbols(benchmark::State& state) {
  std::vector<std::unique_ptr<CBarSet>> sets;
  for (int i = 0; i < 100; ++i) {
    sets.push_back(Chart(BarInterval::Minutes, 1, StrPrintf("L%03d", i)));
    sets.push_back(Chart(BarInterval::Daily, 5, StrPrintf("L%03d", i)));
  }
  WaitFor(
      [&] {
        for (const auto& set : sets) {
          if (!set->m_load_complete) return false;
        }
        return true;
      },
      60000);
  PumpFor(500);  // the histories' last packets are handled
  g_servers->feed->ResetLongestDrain();
  size_t deepest = 0;
  int64_t handled = 0;
  double seconds = 0;
  for (auto _ : state) {
    const int64_t before = g_servers->view.records;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 3000) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      deepest = std::max(deepest, g_servers->feed->WaitingRecords());
    }
    handled += g_servers->view.records - before;
    seconds += timer.elapsed() / 1000.0;
  }
  state.counters["records_per_s"] = handled / seconds;
  state.counters["deepest_buffer"] = static_cast<double>(deepest);
  state.counters["longest_drain_us"] = static_cast<double>(g_servers->feed->LongestDrainMicros());
}
BENCHMARK(BM_LiveQuoteFloodHundredSymbols)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

// 20,000 quote records a second across 100 symbols (each with a 5-minute and a daily set),
// handed over the way the feed thread hands them: records handled per second, the deepest the
// message buffer got, and the longest single drain of a notice.
void BM_QuoteStream20kPerSecondHundredSymbols(benchmark::State& state) {
  std::vector<std::unique_ptr<CBarSet>> sets;
  std::vector<std::string> symbols;
  for (int i = 0; i < 100; ++i) symbols.push_back(StrPrintf("S%03d", i));
  for (const std::string& symbol : symbols) {
    sets.push_back(Chart(BarInterval::Minutes, 3, symbol));
    sets.push_back(Chart(BarInterval::Daily, 30, symbol));
  }
  WaitFor(
      [&] {
        for (const auto& set : sets) {
          if (!set->m_load_complete) return false;
        }
        return true;
      },
      60000);
  for (const std::string& symbol : symbols) g_servers->feed->StopSymbol(symbol);
  PumpFor(500);
  g_servers->feed->ResetLongestDrain();
  size_t deepest = 0;
  int64_t handled = 0;
  double seconds = 0;
  for (auto _ : state) {
    const int64_t before = g_servers->view.records;
    std::atomic<bool> done{false};
    const int32_t start = static_cast<int32_t>(std::time(nullptr));
    std::thread producer([&] {
      // 20 records every millisecond for three seconds.
      auto next = std::chrono::steady_clock::now();
      for (int ms = 0; ms < 3000; ++ms) {
        for (int i = 0; i < 20; ++i) {
          const int n = ms * 20 + i;
          g_servers->feed->PostFeedRecord(
              QuoteRecord(symbols[n % 100], start + ms / 1000, 10000 + (n * 7) % 500));
        }
        next += std::chrono::milliseconds(1);
        std::this_thread::sleep_until(next);
      }
      done = true;
    });
    QElapsedTimer timer;
    timer.start();
    while (!done || g_servers->feed->WaitingRecords() > 0) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      deepest = std::max(deepest, g_servers->feed->WaitingRecords());
    }
    producer.join();
    handled += g_servers->view.records - before;
    seconds += timer.elapsed() / 1000.0;
  }
  state.counters["records_per_s"] = handled / seconds;
  state.counters["deepest_buffer"] = static_cast<double>(deepest);
  state.counters["longest_drain_us"] = static_cast<double>(g_servers->feed->LongestDrainMicros());
}
BENCHMARK(BM_QuoteStream20kPerSecondHundredSymbols)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  CBenchServers servers;
  g_servers = &servers;
  if (!servers.Start()) {
    std::fprintf(stderr, "bench_feed: mdcd or mdcdm could not be started\n");
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  SetDataHost(nullptr);
  servers.feed.reset();
  benchmark::Shutdown();
  return 0;
}
