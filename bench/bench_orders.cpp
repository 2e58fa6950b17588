// Order execution on live ticks: ten 5-minute charts with the trade signal (entries at bar
// close, the n-th bar exit), each with its order generator, all feeding the main window's order
// desk, which hands every order to the paper-trading client (real files in a scratch home).
// Each tick goes to all ten charts in turn, as ten charts of one symbol get it, so an order of
// the last chart waits for the other nine.
//
//   BM_TickToMakeOrder: one tick to all ten charts per iteration; the counters give, over the
//     orders made, the time from the tick's arrival to the order's hand-over to the client
//     (taken as the desk starts the order sound, just before MakeOrder): mean and worst, in
//     milliseconds, of every order and of the first order of each tick (which waits for the
//     ten charts only, not for the client's and the log's disk work of earlier orders).
//   BM_PaperMakeOrder: the paper client's MakeOrder alone.
//   BM_ReplayedDay: one trading day (78 five-minute bars, 20 ticks a bar) on one chart with its
//     signal, generator, desk and paper client: the seconds of work the day costs, against the
//     390 s it lasts when replayed at 60 times real speed.
//
// Run by hand: build/bin/bench_orders (the orders go through the desk synchronously; in the
// program one queued call more separates the signal from the desk).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/fileio.h"
#include "base/localtime.h"
#include "base/prompts.h"
#include "data/barset.h"
#include "indicators/kinds.h"
#include "indicators/primitives.h"
#include "orders/orderclient.h"
#include "orders/orderdesk.h"
#include "orders/ordergen.h"
#include "tradesignal/traderecord.h"
#include "tradesignal/tradesignal.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kCharts = 10;
constexpr int kHistoryBars = 2000;
constexpr int kTicksPerBar = 20;

// The market's time for the generators' trading-hours check: the latest tick's.
int32_t g_marketNow = 0;
int32_t MarketNow() {
  return g_marketNow;
}

// Start times of 5-minute bars of 9:30-16:00 sessions on weekdays from 6 January 2025 on.
std::vector<int32_t> SessionBarTimes(int count) {
  std::vector<int32_t> times;
  for (int day = 0; static_cast<int>(times.size()) < count; ++day) {
    const int32_t midnight = static_cast<int32_t>(*MakeLocalTime(2025, 1, 6 + day, 0, 0, 0));
    if (day % 7 >= 5) continue;  // 6 January 2025 was a Monday
    for (int slot = 0; slot < 78 && static_cast<int>(times.size()) < count; ++slot) {
      times.push_back(midnight + 9 * 3600 + 1800 + slot * 300);
    }
  }
  return times;
}

struct CTick {
  int32_t time;
  float price;
};

// A random walk of ticks, `kTicksPerBar` evenly inside each bar.
std::vector<CTick> WalkTicks(const std::vector<int32_t>& bars, unsigned seed) {
  std::mt19937 rng(seed);
  std::normal_distribution<float> step(0.0f, 0.12f);
  std::vector<CTick> ticks;
  ticks.reserve(bars.size() * kTicksPerBar);
  float price = 100;
  for (int32_t start : bars) {
    for (int k = 0; k < kTicksPerBar; ++k) {
      price = std::max(1.0f, price + step(rng));
      ticks.push_back({start + k * (300 / kTicksPerBar), std::round(price * 100) / 100});
    }
  }
  return ticks;
}

class CSilentPrompts final : public IUserPrompts {
 public:
  void ShowMessage(const std::string&) override {}
  int Ask(const std::string&, const std::vector<std::string>&) override { return 0; }
};

// The main window's desk as the benchmark sees it: the moment each order is about to go to
// its client.
class CTimedDeskView final : public IOrderDeskView {
 public:
  void PlayOrderSound() override { handedOver.push_back(Clock::now()); }
  std::vector<Clock::time_point> handedOver;
};

// The desk and the paper client in a scratch home; orders reach the desk synchronously.
struct CDesk : IOrderPoster {
  CDesk() {
    char folder[] = "/tmp/bench_orders.XXXXXX";
    home = mkdtemp(folder);
    setenv("VELTRIX_HOME", home.c_str(), 1);
    clients.LoadOrderClients({RunningProgramFolder() + "/plugins"}, prompts);
    if (clients.FindOrderClient("Paper Trading") == nullptr) {
      std::fprintf(stderr, "the paper-trading client did not load from %s/plugins\n",
                   RunningProgramFolder().c_str());
    }
    desk = std::make_unique<COrderDesk>(clients, prompts, view, home, MarketNow);
  }
  ~CDesk() override {
    desk.reset();
    clients.UnloadOrderClients();
    std::error_code error;
    std::filesystem::remove_all(home, error);
  }
  void PostOrder(std::unique_ptr<COrder> order) override { desk->OnNewOrder(std::move(order)); }

  std::string home;
  CSilentPrompts prompts;
  CTimedDeskView view;
  COrderClientMap clients;
  std::unique_ptr<COrderDesk> desk;
};

class CChartBlock final : public IOrderChart {
 public:
  OrderExecSettings* StoredOrderExec() override { return &stored; }
  int32_t MoneyManagementContractSize() const override { return 0; }
  OrderExecSettings stored;
};

// One chart: its set with the history, the trade signal, the generator posting to the desk.
struct CChart {
  CChart(const std::vector<CTick>& history, CDesk& desk) {
    CBarSetRequest request;
    request.symbol = "BENCH";
    request.minutes = 5;
    request.start = 1000000000;
    request.end = 2000000000;
    set = std::make_unique<CBarSet>(request);
    set->m_session_open = 570;
    set->m_session_close = 960;
    for (size_t i = 0; i < history.size(); i += kTicksPerBar) {
      float high = history[i].price;
      float low = high;
      for (int k = 0; k < kTicksPerBar; ++k) {
        high = std::max(high, history[i + k].price);
        low = std::min(low, history[i + k].price);
      }
      set->AddBar(MakeBar(history[i].price, low, high, history[i + kTicksPerBar - 1].price, 100,
                          history[i].time));
    }
    set->SetLoadComplete(true);
    std::unique_ptr<CIndicator> made = CreateIndicator("VeltrixTS", set.get(), false);
    signal = static_cast<CTradeSignalIndicator*>(made.get());
    for (CIndicatorParam param : FactoryParameters("VeltrixTS")) {
      if (param.m_name == "TSMODE") param.m_int = static_cast<int32_t>(kTsNthBar | 0x3);
      if (param.m_name == "ENTERBARCLOSE") param.m_bool = true;
      if (param.m_name == "ContractSize") param.m_int = 100;
      signal->AddParameter(param);
    }
    OrderExecSettings& oe = signal->m_orderExec;
    oe.m_enabled = 1;
    oe.m_flags = kOrderFullAuto | kOrderAllTrades;
    oe.m_longTrades = 1;
    oe.m_shortTrades = 1;
    oe.m_buySlippage = 0.05f;
    oe.m_sellSlippage = 0.05f;
    std::snprintf(oe.m_clientName, sizeof oe.m_clientName, "Paper Trading");
    std::snprintf(oe.m_account, sizeof oe.m_account, "BENCH");
    chart.stored = oe;
    set->AttachIndicator(std::move(made));
    host = std::make_unique<CTradeSignalOrderHost>(*signal, &chart);
    generator = std::make_unique<COrderGenerator>(*host, desk, MarketNow);
    signal->SetOrders(generator.get());
  }

  std::unique_ptr<CBarSet> set;
  CTradeSignalIndicator* signal = nullptr;
  CChartBlock chart;
  std::unique_ptr<CTradeSignalOrderHost> host;
  std::unique_ptr<COrderGenerator> generator;
};

void BindOnce() {
  static const bool bound = PrimitivesBound() || BindPrimitives();
  if (!bound) std::fprintf(stderr, "libsigcalc.so did not bind\n");
}

void BM_TickToMakeOrder(benchmark::State& state) {
  BindOnce();
  const int liveBars = static_cast<int>(state.max_iterations / kTicksPerBar) + 1;
  const std::vector<int32_t> times = SessionBarTimes(kHistoryBars + liveBars);
  CDesk desk;
  std::vector<std::vector<CTick>> ticks;
  std::vector<std::unique_ptr<CChart>> charts;
  for (int c = 0; c < kCharts; ++c) {
    ticks.push_back(WalkTicks(times, 100 + c));
    const std::vector<CTick> history(ticks[c].begin(),
                                     ticks[c].begin() + kHistoryBars * kTicksPerBar);
    charts.push_back(std::make_unique<CChart>(history, desk));
  }
  size_t next = static_cast<size_t>(kHistoryBars) * kTicksPerBar;
  double sumMs = 0;
  double worstMs = 0;
  size_t orders = 0;
  // The first order of a tick waits for the charts only; a later one also for the client and
  // the disk work of the orders before it.
  double firstSumMs = 0;
  double firstWorstMs = 0;
  size_t ordering = 0;
  for (auto _ : state) {
    const Clock::time_point arrived = Clock::now();
    desk.view.handedOver.clear();
    for (int c = 0; c < kCharts; ++c) {
      const CTick& tick = ticks[c][next];
      g_marketNow = tick.time;
      charts[c]->set->AddRealTimeTick(tick.time, 100, tick.price, tick.price - 0.01f,
                                      tick.price + 0.01f);
    }
    const Clock::time_point done = Clock::now();
    for (const Clock::time_point at : desk.view.handedOver) {
      const double ms = std::chrono::duration<double, std::milli>(at - arrived).count();
      sumMs += ms;
      worstMs = std::max(worstMs, ms);
      if (at == desk.view.handedOver.front()) {
        firstSumMs += ms;
        firstWorstMs = std::max(firstWorstMs, ms);
        ++ordering;
      }
      ++orders;
    }
    state.SetIterationTime(std::chrono::duration<double>(done - arrived).count());
    ++next;
  }
  state.counters["orders"] = static_cast<double>(orders);
  state.counters["tick_to_order_mean_ms"] = orders > 0 ? sumMs / static_cast<double>(orders) : 0;
  state.counters["tick_to_order_worst_ms"] = worstMs;
  state.counters["ordering_ticks"] = static_cast<double>(ordering);
  state.counters["first_order_mean_ms"] =
      ordering > 0 ? firstSumMs / static_cast<double>(ordering) : 0;
  state.counters["first_order_worst_ms"] = firstWorstMs;
}
BENCHMARK(BM_TickToMakeOrder)
    ->UseManualTime()
    ->Iterations(40 * kTicksPerBar)
    ->Unit(benchmark::kMicrosecond);

void BM_ReplayedDay(benchmark::State& state) {
  BindOnce();
  constexpr int kDayBars = 78;
  const std::vector<int32_t> times = SessionBarTimes(kHistoryBars + kDayBars);
  const std::vector<CTick> ticks = WalkTicks(times, 7);
  const std::vector<CTick> history(ticks.begin(), ticks.begin() + kHistoryBars * kTicksPerBar);
  size_t orders = 0;
  double worstTickMs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto desk = std::make_unique<CDesk>();
    auto chart = std::make_unique<CChart>(history, *desk);
    state.ResumeTiming();
    for (size_t i = history.size(); i < ticks.size(); ++i) {
      const Clock::time_point start = Clock::now();
      g_marketNow = ticks[i].time;
      chart->set->AddRealTimeTick(ticks[i].time, 100, ticks[i].price, ticks[i].price - 0.01f,
                                  ticks[i].price + 0.01f);
      worstTickMs = std::max(
          worstTickMs, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    state.PauseTiming();
    orders += desk->desk->Placed().size();
    chart.reset();
    desk.reset();
    state.ResumeTiming();
  }
  state.counters["orders_per_day"] =
      static_cast<double>(orders) / static_cast<double>(state.iterations());
  state.counters["worst_tick_ms"] = worstTickMs;
  // The day lasts 78 * 300 s / 60 = 390 s when replayed at speed 60.
  state.counters["replay_speed60_s"] = 390;
}
BENCHMARK(BM_ReplayedDay)->Unit(benchmark::kMillisecond)->Iterations(3);

// The paper-trading client's own MakeOrder (the order line appended, the ledger rewritten and
// synced): what an order of the same tick waits for behind the one before it.
void BM_PaperMakeOrder(benchmark::State& state) {
  CDesk desk;
  const COrderClient* paper = desk.clients.FindOrderClient("Paper Trading");
  if (paper == nullptr) {
    state.SkipWithError("no paper-trading client");
    return;
  }
  bool buy = true;
  for (auto _ : state) {
    paper->MakeOrder("BENCH", buy ? ODEX_SIDE_BUY : ODEX_SIDE_SELL, 100, ODEX_TYPE_MARKET, 100.5f,
                     ODEX_MODE_FULL_AUTO, "BENCH");
    buy = !buy;
  }
}
BENCHMARK(BM_PaperMakeOrder)->Unit(benchmark::kMicrosecond)->Iterations(200);

}  // namespace

BENCHMARK_MAIN();
