// VeltrixTS, the trade signal (shown as "TradeSignal"): the signal core with its entry prices
// and auto-calibration vote, fed bar by bar into the trade simulation, which keeps a position,
// applies the entry, re-entry and exit rules that TSMODE selects, writes what happened into the
// per-bar records, raises the newest bar's alerts and hands its orders to an order interface.
// BuildTradeList turns the records into the trade list the report works on.
// User-interface thread only, except search copies (MakeSearchCopy), which a search worker
// thread passes and reports over the bars it only reads; the primitives must be bound.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "indicators/indicator.h"
#include "tradesignal/signalcore.h"
#include "tradesignal/traderecord.h"
#include "tradesignal/tradesignalbar.h"

class CTradeSignalIndicator;
class IOptimizerProgress;
struct CNewestBarEvents;
struct CSearchWorkers;

// Where the pass sends its orders: order generation implements it; the default does nothing.
class ITradeSignalOrders {
 public:
  virtual ~ITradeSignalOrders() = default;
  // The quantity an order for the current signal position asks for.
  virtual int32_t OrderQuantity() { return 0; }
  // The quantity currently held through orders.
  virtual int32_t HeldQuantity() { return 0; }
  virtual void OrderBuy(float price, int32_t quantity, bool exit) {}
  virtual void OrderSell(float price, int32_t quantity, bool exit) {}
  // Orders the signal's current position now: opens it, or with `exit` closes what is held.
  // A Filter Chart's entries trade its source chart's signal through this.
  virtual void OrderCurrentPosition(bool exit) {}
  // Switches order execution of the signal on or off (its own settings copy only).
  virtual void SetOrderExecution(bool on) {}
};

// What the chart that shows the trade signal tells it: whether the chart is a Filter Chart
// (its bars are the equity bars of a source chart's trade signal) and that source's signal.
class ITradeSignalChart {
 public:
  virtual ~ITradeSignalChart() = default;
  virtual bool IsFilterChart() const = 0;
  // The source chart's trade signal, or null.
  virtual CTradeSignalIndicator* SourceTradeSignal() const = 0;
};

// The chart's facts as they were when a search copy was refreshed: what its worker reads
// instead of the chart, which belongs to the user-interface thread.
class CFixedChart final : public ITradeSignalChart {
 public:
  bool IsFilterChart() const override { return m_filterChart; }
  CTradeSignalIndicator* SourceTradeSignal() const override { return m_source; }

  bool m_filterChart = false;
  CTradeSignalIndicator* m_source = nullptr;
};

// The process-wide services a trade signal computes with, passed at construction; a null
// member stands for the program's own. A search copy is given them when it is made on the
// user-interface thread, so that its passes on a worker reach no process-wide accessor.
struct CTradeSignalContext {
  const CPrimitiveTable* prims = nullptr;  // null: Prims(), once bound
};

// The report window of the trade signal, as the indicator drives it; the default does nothing.
class ITradeSignalReportWindow {
 public:
  virtual ~ITradeSignalReportWindow() = default;
  virtual void Open(CTradeSignalIndicator& signal) {}
  virtual void Close() {}
  virtual bool IsOpen() const { return false; }
  virtual void Repaint() {}
};

// The passes of Simulate.
enum SimulateMode : int32_t {
  kSimOrdinary = 1,     // the chart's updates; resumes after bar n-2
  kSimCalibration = 2,  // historical simulation: alerts off for its duration
  kSimContinuation = 3,
  kSimSelection = 4,
};

// The alert texts of the pass.
namespace tsalert {
inline constexpr const char* kBuy = "Buy";
inline constexpr const char* kSell = "Sell";
inline constexpr const char* kReenterBuy = "Reenter Buy";
inline constexpr const char* kReenterSell = "Reenter Sell";
inline constexpr const char* kReenterBuyDay = "Reenter Buy (Day Trading)";
inline constexpr const char* kReenterSellDay = "Reenter Sell (Day Trading)";
inline constexpr const char* kExit = "Exit";
inline constexpr const char* kExtremeExit = "extreme Control Exit";
inline constexpr const char* kTrailingExit = "Trailing Exit";
inline constexpr const char* kHalfSizeExit = "Exit Half Size";
inline constexpr const char* kDayTradingExit = "Day Trading Exit";
inline constexpr const char* kBuyProtectionExit = "Buy Protection Exit";
inline constexpr const char* kSellProtectionExit = "Sell Protection Exit";
inline constexpr const char* kEbcBuy = "EBC Buy";
inline constexpr const char* kEbcSell = "EBC Sell";
inline constexpr const char* kEbcExit = "EBC Exit";
}  // namespace tsalert

// The running state of the pass after a bar: the core's and the simulation's.
struct CTradeSignalState {
  CSignalCoreState core;
  int32_t position = 0;  // P
  float entryPrice = 0;
  int32_t barsInTrade = 0;
  int32_t barsSinceExit = 0;
  int32_t entries = 0;
  int32_t realTimeSignals = 0;
  int32_t reentries = 0;
  bool trailed = false;  // a trailing exit occurred in this chain of trades
  float favorable = 0;
  float adverse = 0;
  float protection = 0;   // the reference level of the intra-trade risk control
  float profitLevel = 5;  // the adaptive profit level changes it as the pass goes
  // The adaptive level is worked out only when a trade needs it: the bar whose 51-bar range
  // it comes from (-1 when profitLevel is up to date) and that bar's slow average.
  int32_t adaptiveBar = -1;
  float adaptiveSlowAvg = 0;
};

// The historical simulation's record of one bar: the bar as it was first computed, the TSPC and
// DEVIATION in force then, and whether the parameters were re-selected after it.
struct CHistSnapshot {
  CTradeSignalBar m_bar;
  int32_t m_tspc = 0;
  float m_deviation = 0;
  bool m_reselected = false;
  bool m_valid = false;
};

// The one-shot bar range a caller may set before a report.
struct CReportRange {
  bool m_set = false;
  int32_t m_first = 0;
  int32_t m_last = 0;
};

class CTradeSignalIndicator final : public CIndicatorOf<CTradeSignalBar> {
 public:
  CTradeSignalIndicator(std::string name, CBarSet* barSet, CTradeSignalContext context = {});
  ~CTradeSignalIndicator() override;

  // Reads the keys of the kinds table; a ContractSize of 0 becomes 1 and a PointValues of 0
  // becomes 1.0, written back into the parameter list.
  void ReadParameters() override;
  // The ordinary pass from `index` (resuming when it continues the last one), or the
  // historical simulation while the historical-simulation block switches it on.
  void UpdateFrom(int index) override;
  // The trade signal recomputes only through its passes.
  void Recompute() override {}
  void OpenReport() override;
  void CloseReport() override;
  void BuildReport() override;
  // The next report selects the trade open on (or entered on) bar `index`.
  void SelectTradeAtBar(int index) override;

  // Computes the core and the simulation for bars first..last of a set of `count` bars (the
  // bar set's size in the ordinary pass). Modes 2 to 4 start clean at `first` and treat it as
  // bar 0 of every warm-up limit. A calibration pass returns the bar after which it stopped to
  // re-select the parameters, or kPassStopped when STOP was pressed; every pass returns
  // kPassDone when it reached `last`.
  int Simulate(int mode, int first, int last, int count);
  static constexpr int kPassDone = -1;
  static constexpr int kPassStopped = -2;

  // Rebuilds the trade list from the records of bars first..last (clamped to the set), with
  // the view filter, the counts of the report, and the selection of m_selectBar. On a Filter
  // Chart the list is built from the source chart's trade signal, gated by this one.
  void BuildTradeList(int first, int last, CTradeListCounts* counts = nullptr);
  const std::vector<CTradeRecord>& Trades() const { return m_trades; }
  std::vector<CTradeRecord>& Trades() { return m_trades; }

  // The current values, the adaptive profit level included.
  CTradeParams Params() const;

  // The derived tables, indexed by T = 0..14: N, U and L.
  int32_t SlowLengthTable(int t) const { return m_slowLengths[t]; }
  float UpperLevelTable(int t) const { return m_upperLevels[t]; }
  float LowerLevelTable(int t) const { return m_lowerLevels[t]; }

  // The newest bar's signal change prices and the open trade's result of the newest bar.
  float BuyChangePrice() const { return m_changePrices.buy; }
  float SellChangePrice() const { return m_changePrices.sell; }
  float LastBarProfit() const { return m_lastBarProfit; }

  void SetOrders(ITradeSignalOrders* orders) { m_orders = orders; }  // not owned; null: none
  void SetChart(ITradeSignalChart* chart) { m_chart = chart; }       // not owned
  void SetReportWindow(ITradeSignalReportWindow* window) { m_reportWindow = window; }
  ITradeSignalOrders* Orders() const { return m_orders; }
  // The market's clock, seconds since the epoch (null: MarketNow, so a replayed day ends at
  // the replay's close). The pass reads it only for the end-of-day exit on the newest bar, as
  // the local time of day.
  using Clock = int64_t (*)();
  void SetClock(Clock clock) { m_clock = clock; }
  bool IsFilterChart() const;

  // --- the parameter search and the historical simulation ---
  // Where searches and the historical simulation show progress and take STOP (not owned).
  void SetProgress(IOptimizerProgress* progress) { m_progress = progress; }
  IOptimizerProgress* Progress() const { return m_progress; }
  // Worker threads of a search: 0 one per core, 1 the calling thread only.
  void SetSearchThreads(int threads) { m_searchThreads = threads; }
  int SearchThreads() const { return m_searchThreads; }
  // The selection step over bars first..last: the historical-simulation block's criterion and
  // algorithm choose TSPC and DEVIATION among the candidates, the indicator takes them and
  // passes over first..last once more. False when the block names no trade type (nothing
  // changes) or STOP was pressed.
  bool SelectParameters(int first, int last);
  // The historical simulation's record of bar `index`, or null when the bar has none.
  const CHistSnapshot* Snapshot(int index) const;
  bool HasSnapshots() const { return m_histLast >= 0; }
  // The first bar of the last window, -1 before any simulation.
  int HistWindowStart() const { return m_histWindowStart; }
  // Steps 1 to 12 of the core for TSPC `risk` over bars first..last, for passes over the same
  // bars that differ only in DEVIATION. A pass uses the cache given to UseCoreCache (not owned)
  // only when it starts clean at the cache's first bar with the cache's TSPC.
  void BuildCoreCache(int32_t risk, int first, int last, CCoreCache* cache) const;
  void UseCoreCache(const CCoreCache* cache) { m_coreCache = cache; }
  // Sets TSPC and DEVIATION for the next pass without touching the parameter list.
  void SetRiskAndDeviation(int32_t risk, float deviation);
  // A copy that no bar set drives: same bars (read only), settings, records for every bar,
  // the primitive table this indicator uses, the chart's facts and the clock's reading as they
  // are now, and no alerts, orders or report window. What a search worker computes with:
  // its passes and summary reports touch no process-wide service (no alert sink, prompts,
  // log, data host or report state). Made and refreshed on the user-interface thread, while
  // no worker runs.
  std::unique_ptr<CTradeSignalIndicator> MakeSearchCopy() const;
  // Brings a search copy up to this indicator's settings, TSPC and DEVIATION, bar count, chart
  // facts and clock reading.
  void RefreshSearchCopy(CTradeSignalIndicator& copy) const;
  // Sets a parameter of the list from its text (as the settings dialog applies a line) and
  // reads the parameters again; false when the list has no such key.
  bool SetParameterText(const std::string& key, const std::string& text);
  // The source chart's trade signal when the chart is a Filter Chart that has one, else null.
  CTradeSignalIndicator* FilterSource() const;

  // Report state, read and set by the report.
  CReportView m_view;
  int32_t m_selectBar = -1;
  int32_t m_selectedTrade = -1;
  CReportRange m_range;

  // The parameters as read.
  int32_t m_risk = 5;
  float m_monyRisk = 2.0f;
  float m_deviation = 0;
  int32_t m_tsMode = 0;
  bool m_enterBarClose = false;
  int32_t m_nthBar = 3;
  float m_profitLevel = 5.0f;  // the indicator's level, which the adaptive rule changes
  float m_trailing = 50.0f;
  int32_t m_exitMa1 = 5;
  int32_t m_exitMa2 = 9;
  int32_t m_contractSize = 1;
  float m_pointValues = 1.0f;
  float m_costPerTrade = 0;

 protected:
  void OnRecordsMoved(int index) override;

 private:
  bool Has(uint32_t bit) const { return (static_cast<uint32_t>(m_tsMode) & bit) != 0; }
  void FillTables();
  // The primitive table of the context, or the process-wide one; null while none is bound.
  const CPrimitiveTable* Primitives() const;
  CSignalCoreConfig CoreConfig(const CPrimitiveTable& p) const;
  // The newest bar's alerts and orders in the passes that act on it.
  void RaiseNewestBarAlerts(const CNewestBarEvents& x);
  void PlaceNewestBarOrders(const CNewestBarEvents& x);
  void BuildFilterTradeList(CTradeSignalIndicator& source, int first, int last,
                            CTradeListCounts* counts);

  void RunHistSim(int index);
  bool IsReselectionBar(int a) const;
  void StoreSnapshot(int a, bool reselected);
  void RestoreFromSnapshots();
  // Keeps one snapshot slot per record after records moved; `create` makes the slots.
  void ResizeSnapshots(int index, bool create);

  std::vector<CTradeRecord> m_trades;
  // Per bar, the ListEvents of its record, written by the passes with the record: most bars
  // have none, and the trade list then reads one byte of them instead of their records. The
  // bytes of bars 0 .. m_eventsKnown - 1 are those of the records; the others are not read.
  std::vector<uint8_t> m_events;
  int m_eventsKnown = 0;
  CTradeSignalContext m_context;
  CFixedChart m_fixedChart;  // a search copy's chart
  CResumePoint<CTradeSignalState> m_resume;
  float m_paramProfitLevel = 5.0f;  // ProfitLevel as the parameter list holds it
  int32_t m_slowLengths[15] = {};
  float m_upperLevels[15] = {};
  float m_lowerLevels[15] = {};
  bool m_tablesFilled = false;
  CChangePrices m_changePrices;
  float m_lastBarProfit = 0;
  Clock m_clock = nullptr;
  int64_t m_fixedNow = -1;  // a search copy's clock reading, taken when refreshed; -1: none
  ITradeSignalOrders* m_orders = nullptr;
  ITradeSignalChart* m_chart = nullptr;
  ITradeSignalReportWindow* m_reportWindow = nullptr;

  // The parameter search and the historical simulation.
  IOptimizerProgress* m_progress = nullptr;
  int m_searchThreads = 0;
  const CCoreCache* m_coreCache = nullptr;
  std::unique_ptr<CSearchWorkers> m_searchWorkers;
  std::vector<CHistSnapshot, CLargeAllocator<CHistSnapshot>> m_snapshots;
  std::vector<int32_t> m_dayIndex;  // per bar: the calendar day changes before it
  int m_histLast = -1;              // the last bar with a snapshot
  int m_histWindowStart = -1;
  int m_histLastMark = -1;  // the last bar with the re-selection mark
  bool m_histRunning = false;
  int m_histPending = -1;  // the lowest bar an update asked for while the simulation ran
  bool m_histStopped = false;
};
