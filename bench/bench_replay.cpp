// Practice trading's pace: the sample's 5-minute day (ACME, 26 March 2024) replayed by an
// in-process mdcd at N times real speed, through an in-process mdcdm and libmdcapi to a client
// that decodes every quote record and folds each trade into a 5-minute bar set as a chart does.
// Per replay: the wall time from the subscription to the day's last trade, how far it ran over
// the day's own length at that speed, the backlog (trades due by the replayed clock but not yet
// folded in) at its largest and at the end, the lag of the trades in real milliseconds, and
// the processor time of the whole chain (both servers, the library and the client, idle polling
// included: compare two speeds to tell the cost of a trade from that of the day's length). Run by
// hand, one speed at a time:
//   build/bin/bench_replay --benchmark_filter='BM_ReplayDay/3600'
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <ctime>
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
#include "mdc/mdcdm.h"
#include "mdc/payloads.h"
#include "mdc/replay.h"
#include "mdc/serverlog.h"

using namespace mdc;  // NOLINT: the stand-in measured here

namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr const char* kUser = "bench";
constexpr const char* kPassword = "bench password";
constexpr const char* kSymbol = "ACME";

double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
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
  int Seen() {
    std::lock_guard<std::mutex> lock(mutex);
    return notices;
  }
  void Wait(int seen) {
    std::unique_lock<std::mutex> lock(mutex);
    cv.wait_for(lock, std::chrono::seconds(1), [&] { return notices != seen; });
  }
};

// A server on its own thread, stopped and joined when the object goes.
template <typename TServer>
class CRunning {
 public:
  template <typename TOptions>
  explicit CRunning(const TOptions& options) : m_server(std::make_unique<TServer>(options)) {
    std::string error;
    if (!m_server->Start(&error)) std::fprintf(stderr, "bench_replay: %s\n", error.c_str());
    m_thread = std::thread([this] { m_server->Run(); });
  }
  ~CRunning() {
    m_server->Stop();
    m_thread.join();
  }
  int Port() const { return m_server->Port(); }

 private:
  std::unique_ptr<TServer> m_server;
  std::thread m_thread;
};

int32_t QuoteTime(const MdcQuoteRecord& r) {
  std::tm utc{};
  utc.tm_year = r.year - 1900;
  utc.tm_mon = r.month - 1;
  utc.tm_mday = r.day;
  utc.tm_hour = r.hour;
  utc.tm_min = r.minute;
  utc.tm_sec = r.second;
  return int32_t(timegm(&utc));
}

void BM_ReplayDay(benchmark::State& state) {
  setenv("TZ", "America/New_York", 1);
  tzset();
  SetServerLogSink([](const std::string&) {});
  MdcInitialize(75, nullptr, nullptr);
  const int speed = int(state.range(0));
  const std::string samples = VELTRIX_SAMPLES_MDC;
  char pattern[] = "/tmp/veltrix-bench-replay-XXXXXX";
  const std::string folder = mkdtemp(pattern);
  std::string error;
  CAccounts::AddAccount(folder + "/accounts", kUser, kPassword, &error);

  CMarketData market(samples);
  const int32_t midnight = int32_t(*MakeLocalTime(2024, 3, 26, 0, 0, 0));
  const CReplayDayResult day = ResolveReplayDay(market, samples, midnight);
  if (day.status != ReplayDayStatus::Ok) {
    state.SkipWithError(day.message.c_str());
    return;
  }
  std::vector<int32_t> due;  // the day's trade times, in order
  for (const CTrade& t : market.DayTrades(kSymbol, midnight, INT32_MAX)) due.push_back(t.time);

  double wallSeconds = 0, overSeconds = 0, cpuSeconds = 0, maxLagMs = 0, endLagMs = 0;
  size_t maxBacklog = 0, endBacklog = 0, trades = 0;
  for (auto _ : state) {
    CMdcdOptions options;
    options.port = 0;
    options.accountsFile = folder + "/accounts";
    options.dataFolder = samples;
    options.replay = day.day;
    options.clockSpeed = speed;
    options.replayLead = std::chrono::milliseconds(0);
    CRunning<CMdcServer> server(options);
    CMdcdmOptions dmOptions;
    dmOptions.serverPort = server.Port();
    dmOptions.port = 0;
    CRunning<CDataManager> manager(dmOptions);

    Waiter waiter;
    MdcHandle handle = 0;
    const std::string host = "127.0.0.1:" + std::to_string(manager.Port());
    MdcOpenConnection(host.c_str(), kUser, kPassword, MDCAPI_CONN_DM, &handle, 0, &Waiter::Notify,
                      &waiter, MDCAPI_OPEN_DIRECT);
    CBarSetRequest request;
    request.symbol = kSymbol;
    request.interval = BarInterval::Minutes;
    request.minutes = 5;
    request.start = midnight;
    request.end = midnight + 86399;
    CBarSet chart(request);
    std::vector<uint8_t> buffer(2048);
    bool added = false;
    SteadyClock::time_point begun;
    trades = 0;
    maxBacklog = 0;
    maxLagMs = 0;
    const double cpu0 = CpuSeconds();
    while (trades < due.size()) {
      const int seen = waiter.Seen();
      while (trades < due.size()) {
        int32_t type = 0, tag = 0, symbolLength = 255, length = int32_t(buffer.size());
        char symbol[256];
        const int rc =
            MdcGetMessageEx(handle, &type, &tag, symbol, &symbolLength, buffer.data(), &length);
        if (rc == MDCAPI_ERR_BUFFER_TOO_SMALL) {
          buffer.resize(size_t(length));
          continue;
        }
        if (rc != MDCAPI_SUCCESS) break;
        if (type == MDCAPI_DM_MESSAGE && !added) {
          // Confirmed: the day starts with this subscription.
          MdcAddDMSymbol(handle, kSymbol, 1);
          added = true;
          begun = SteadyClock::now();
          continue;
        }
        MdcQuoteRecord r;
        if (type != MDCAPI_DM_GENERALLONG ||
            !DecodeQuoteRecord(buffer.data(), size_t(length), &r) ||
            !(r.statusBits & QSREALTIMETRADEORBIDASK)) {
          continue;
        }
        const int32_t time = QuoteTime(r);
        chart.AddRealTimeTick(time, r.tradeVol, float(DecodeDecimalPrice(r.last, r.base)), 0, 0);
        ++trades;
        // What the replayed clock says now, and how many trades it has made due by then.
        const double real = std::chrono::duration<double>(SteadyClock::now() - begun).count();
        const double replayed = double(day.day.start) + real * speed;
        const size_t dueNow =
            size_t(std::upper_bound(due.begin(), due.end(), int32_t(replayed)) - due.begin());
        const size_t backlog = dueNow > trades ? dueNow - trades : 0;
        const double lagMs = std::max(0.0, (replayed - double(time)) * 1000.0 / speed);
        maxBacklog = std::max(maxBacklog, backlog);
        maxLagMs = std::max(maxLagMs, lagMs);
        if (trades == due.size()) {
          endBacklog = backlog;
          endLagMs = lagMs;
        }
      }
      if (trades < due.size()) waiter.Wait(seen);
    }
    wallSeconds = std::chrono::duration<double>(SteadyClock::now() - begun).count();
    const double ideal = double(due.back() - day.day.start) / speed;
    overSeconds = wallSeconds - ideal;
    cpuSeconds = CpuSeconds() - cpu0;
    MdcCloseConnection(handle);
    if (chart.GetCount() != 78) state.SkipWithError("the chart did not get the day's 78 bars");
  }
  state.counters["trades"] = double(trades);
  state.counters["wall_s"] = wallSeconds;
  state.counters["over_s"] = overSeconds;
  state.counters["max_backlog"] = double(maxBacklog);
  state.counters["end_backlog"] = double(endBacklog);
  state.counters["max_lag_ms"] = maxLagMs;
  state.counters["end_lag_ms"] = endLagMs;
  state.counters["cpu_s"] = cpuSeconds;
  std::filesystem::remove_all(folder);
  SetServerLogSink(nullptr);
}

}  // namespace

// 3600: the day in about 6.5 seconds; 600: in 39 seconds; 60 (6.5 minutes) by hand only.
BENCHMARK(BM_ReplayDay)
    ->Arg(3600)
    ->Arg(600)
    ->Arg(60)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

BENCHMARK_MAIN();
