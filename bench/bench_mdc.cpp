// Speed of a large minute-bar answer over loopback: 100,000 5-minute bars of one symbol asked
// of an in-process mdcd through libmdcapi, from the request until the last packet has been
// copied out, and the same with every bar merged into a bar set as the feed does. Also the
// server-side cost of making the bars from the market model. Run by hand:
//   build/bin/bench_mdc
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/localtime.h"
#include "data/bar.h"
#include "data/barset.h"
#include "mdc/accounts.h"
#include "mdc/market.h"
#include "mdc/mdcapi.h"
#include "mdc/mdcd.h"
#include "mdc/payloads.h"
#include "mdc/serverlog.h"

using namespace mdc;  // NOLINT: the stand-in measured here

namespace {

constexpr const char* kUser = "bench";
constexpr const char* kPassword = "bench password";
constexpr size_t kBars = 100000;

// The range of the answer: 100,000 5-minute session bars (78 a day) ending on this day.
int32_t RangeEnd() {
  return int32_t(*MakeLocalTime(2024, 6, 28, 23, 59, 0));
}
// The time of the 100,000th newest of the bars from five years before the end.
int32_t RangeStart() {
  static const int32_t start = [] {
    CMarketData market("");
    const auto bars =
        market.MinuteBars("BENCH", RangeEnd() - 5 * 366 * 86400, RangeEnd(), 5, RangeEnd());
    return bars.size() >= kBars ? bars[bars.size() - kBars].time : 0;
  }();
  return start;
}

struct Waiter {
  std::mutex mutex;
  std::condition_variable cv;
  int notices = 0;
  static void Notify(void* context) {
    auto* self = static_cast<Waiter*>(context);
    std::lock_guard<std::mutex> lock(self->mutex);
    ++self->notices;
    self->cv.notify_all();
  }
  void Wait(int seen) {
    std::unique_lock<std::mutex> lock(mutex);
    cv.wait(lock, [&] { return notices != seen; });
  }
  int Seen() {
    std::lock_guard<std::mutex> lock(mutex);
    return notices;
  }
};

// An mdcd on its own thread with one account, and a tick-server connection to it.
class CBenchSetup {
 public:
  CBenchSetup() {
    SetServerLogSink([](const std::string&) {});
    char pattern[] = "/tmp/veltrix-bench-mdc-XXXXXX";
    m_folder = mkdtemp(pattern);
    std::string error;
    CAccounts::AddAccount(m_folder + "/accounts", kUser, kPassword, &error);
    CMdcdOptions options;
    options.port = 0;
    options.accountsFile = m_folder + "/accounts";
    m_server = std::make_unique<CMdcServer>(options);
    m_server->Start(&error);
    m_thread = std::thread([this] { m_server->Run(); });
    MdcInitialize(75, nullptr, nullptr);
    const std::string host = "127.0.0.1:" + std::to_string(m_server->Port());
    MdcOpenConnection(host.c_str(), kUser, kPassword, MDCAPI_CONN_TIC, &m_handle, 0,
                      &Waiter::Notify, &m_waiter, MDCAPI_OPEN_DIRECT);
    Drain([](int32_t type, const uint8_t*, int32_t) { return type == MDCAPI_NOTIFY_CONNECTED; });
  }
  ~CBenchSetup() {
    MdcCloseConnection(m_handle);
    m_server->Stop();
    m_thread.join();
    std::filesystem::remove_all(m_folder);
  }
  MdcHandle Handle() const { return m_handle; }

  // Copies messages out until `done` says so; the buffer grows when the library asks.
  template <typename F>
  void Drain(F done) {
    while (true) {
      const int seen = m_waiter.Seen();
      while (true) {
        int32_t type, tag, symbolLength = 255, length = int32_t(m_buffer.size());
        char symbol[256];
        const int rc =
            MdcGetMessageEx(m_handle, &type, &tag, symbol, &symbolLength, m_buffer.data(), &length);
        if (rc == MDCAPI_ERR_BUFFER_TOO_SMALL) {
          m_buffer.resize(size_t(length));
          continue;
        }
        if (rc != MDCAPI_SUCCESS) break;
        if (done(type, m_buffer.data(), length)) return;
      }
      m_waiter.Wait(seen);
    }
  }

 private:
  std::string m_folder;
  std::unique_ptr<CMdcServer> m_server;
  std::thread m_thread;
  Waiter m_waiter;
  MdcHandle m_handle = 0;
  std::vector<uint8_t> m_buffer = std::vector<uint8_t>(2048);
};

void UseNewYorkTime() {
  setenv("TZ", "America/New_York", 1);
  tzset();
}

CBenchSetup& Setup() {
  UseNewYorkTime();
  static CBenchSetup setup;
  return setup;
}

float Rounded(double price) {
  return float(int64_t(float(price) * 10000.0f + 0.5f)) * 0.0001f;
}

void Request(benchmark::State& state, bool merge) {
  CBenchSetup& setup = Setup();
  size_t bars = 0;
  for (auto _ : state) {
    bars = 0;
    std::unique_ptr<CBarSet> set;
    if (merge) {
      CBarSetRequest request;
      request.symbol = "BENCH";
      request.interval = BarInterval::Minutes;
      request.minutes = 5;
      request.start = RangeStart();
      request.end = RangeEnd();
      set = std::make_unique<CBarSet>(request);
    }
    MdcRequestBarData(setup.Handle(), "BENCH", RangeStart(), RangeEnd(), 5, 0, 1);
    setup.Drain([&](int32_t type, const uint8_t* data, int32_t length) {
      if (type != MDCAPI_NOTIFY_BAR_RESPONSE) return false;
      const CAnswerHeader h = ReadAnswerHeader(type, data);
      for (int i = 0; merge && i < h.count; ++i) {
        const CBarRecord r = ReadBarRecord(data, size_t(i));
        if (set->AcceptsBarTime(r.time)) {
          set->AddBar(MakeBar(Rounded(r.open), Rounded(r.low), Rounded(r.high), Rounded(r.close),
                              r.volume, r.time));
        }
      }
      bars += size_t(h.count);
      return h.last != 0;
    });
    if (merge) {
      set->SetLoadComplete(true);
      bars = size_t(set->GetCount());
    }
  }
  state.counters["bars"] = double(bars);
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(bars));
}

void BM_Request100k5MinBars(benchmark::State& state) {
  Request(state, false);
}
void BM_Request100k5MinBarsAndMerge(benchmark::State& state) {
  Request(state, true);
}

// The server's share: the model's trades and their 5-minute bars.
void BM_ModelMinuteBars(benchmark::State& state) {
  UseNewYorkTime();
  CMarketData market("");
  size_t bars = 0;
  for (auto _ : state) {
    bars = market.MinuteBars("BENCH", RangeStart(), RangeEnd(), 5, RangeEnd()).size();
    benchmark::DoNotOptimize(bars);
  }
  state.counters["bars"] = double(bars);
}

// A daily chart of everything there is: history from 1970 to the range's end.
void BM_ModelDailyHistory(benchmark::State& state) {
  UseNewYorkTime();
  CMarketData market("");
  size_t days = 0;
  for (auto _ : state) {
    days = market.DailyBars("BENCH", 0, RangeEnd(), RangeEnd()).size();
    benchmark::DoNotOptimize(days);
  }
  state.counters["days"] = double(days);
}

}  // namespace

BENCHMARK(BM_Request100k5MinBars)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Request100k5MinBarsAndMerge)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ModelMinuteBars)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModelDailyHistory)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
