// The signal core shared by Veltrix13 and the trade signal: per bar, the averages, range
// measures, %K oscillator, reflection line, stop candidates, running stops, trailing stops and
// the buy and sell signals, every threshold and stop through the bound primitives. The core
// keeps no state of its own: the caller carries a CSignalCoreState from bar to bar.
// Any thread that owns the bars and records it passes; the primitives must be bound.
#pragma once

#include <cstdint>
#include <vector>

#include "indicators/indicator.h"
#include "indicators/trendseries.h"

struct CBar;
struct CPrimitiveTable;

// "No upper stop yet": the initial upper stop and candidates.
inline constexpr float kNoUpperStop = 1000000.0f;

// The per-bar core record of Veltrix13. Plots: 0 BarUP (the high of a buy bar), 1 BarDN (the
// low of a sell bar), 2 BuyStop (the lower trailing stop while long), 3 SellStop (the upper
// trailing stop while short).
struct CSignalBar : CIndicatorBar {
  float m_fastAvg = 0;
  float m_slowAvg = 0;
  float m_avgRange = 0;
  float m_move3 = 0;
  float m_avgMove3 = 0;
  int32_t m_gapCount = 0;
  int32_t m_surgeCount = 0;
  float m_reflect = 0;
  float m_lowerStop = 0;
  float m_upperStop = 0;
  float m_pctK = 0;
  float m_volatility = 0;
  float m_longTrail = 0;
  float m_shortTrail = 0;
  bool m_overbought = false;
  bool m_oversold = false;
  bool m_short = false;
  bool m_long = false;
};

// The constants of one computation, worked out from the parameters by the primitives.
struct CSignalCoreConfig {
  int32_t risk = 4;          // T
  int32_t s = 3;             // S = T - 1, not below 0
  int32_t slowLength = 30;   // N = 3T + 18
  int32_t window = 9;        // K = 2T + 1
  float upperLevel = 71;     // U = 67 + T
  float lowerLevel = 29;     // L = 33 - T
  float moneyRisk = 2.0f;    // M
  float deviation = 0;       // D
  bool filterChart = false;  // the bars are a trade signal's equity bars
  bool autoCalibration = false;
};
// Works out N, U, L, K and S for T; `m` and `d` are taken as they are.
CSignalCoreConfig MakeSignalCoreConfig(const CPrimitiveTable& p, int32_t risk, float moneyRisk,
                                       float deviation);
// The same through Prims().
CSignalCoreConfig MakeSignalCoreConfig(int32_t risk, float moneyRisk, float deviation);

// The levels of the auto-calibration vote.
inline constexpr int kCalibrationLevels = 7;

// The running state carried from bar to bar.
struct CSignalCoreState {
  bool overbought = false;
  bool oversold = false;
  bool isLong = false;
  bool isShort = false;
  CStopCandidates candidates{0, kNoUpperStop, 0, kNoUpperStop};  // trough, peak, up-, down-cross
  CStopPair stops{0, kNoUpperStop};                              // the running lower and upper
  float buyTrigger = 0;
  float sellTrigger = 0;
  float heldHigh = 0;  // Filter Chart: the %K extremes last saved
  float heldLow = 0;
  // Auto-calibration: per level the oscillator states and flips (bit k is level k), the held
  // extremes and the vote state.
  uint8_t levelOverbought = 0;
  uint8_t levelOversold = 0;
  uint8_t levelUp = 0;
  uint8_t levelDown = 0;
  float levelHeldHigh[kCalibrationLevels] = {};
  float levelHeldLow[kCalibrationLevels] = {};
  int32_t vote = 0;
  float prevDevAdjust = 0;  // the previous bar's deviation adjustment and adjusted stops
  float prevAdjLower = 0;
  float prevAdjUpper = 0;
};

// What the trade signal adds to a core bar: the auto-calibration fields and the entry prices.
struct CSignalExtras {
  uint8_t m_levelOverbought = 0;  // bit k: level k's state after this bar
  uint8_t m_levelOversold = 0;
  uint8_t m_levelUp = 0;
  uint8_t m_levelDown = 0;
  bool m_noSignal = false;  // neither a buy nor a sell fired on this bar
  float m_adjLower = 0;     // the stops adjusted by the previous bar's deviation adjustment
  float m_adjUpper = 0;
  float m_devAdjust = 0;
  float m_buyPrice = 0;  // the prices an entry on this bar is made at
  float m_sellPrice = 0;
};

// What one bar of the core yields besides its record.
struct CSignalStep {
  float highest = 0;  // HH and LL of the bar's %K window
  float lowest = 0;
  bool buy = false;  // the buy (sell) signal fired on this bar
  bool sell = false;
};

// Computes bar j of `bars` into `recs[j]`, steps 1 to 14, and what else the bar yields into
// `*step`. Veltrix13 passes no `extras` and gets its markers drawn; the trade signal passes bar
// j's extras, which are filled, and draws its plots in its simulation. j counts from the first
// bar the computation treats as bar 0; `bars` and `recs` point at that bar. Instantiated for
// CSignalBar and CTradeSignalBar. (The step is written field by field into the caller's CSignalStep
// rather than returned: a returned one packs its two flags into one register through memory,
// and reading that register back stalled every bar.)
template <class Rec>
void SignalCoreStep(const CPrimitiveTable& p, const CSignalCoreConfig& cfg, const CBar* bars,
                    Rec* recs, int j, CSignalCoreState* state, CSignalExtras* extras,
                    CSignalStep* step);

// Steps 1 to 12 of the core depend on neither DEVIATION nor the signal's side: candidates of a
// search that differ only in DEVIATION replay them from a cache made once per TSPC. The cache
// holds, per bar counted from the first bar of the pass, the core record as steps 1 to 12 left
// it and the values of the running state the later steps read.
struct CCoreCacheStep {
  float highest = 0;
  float lowest = 0;
  float buyTrigger = 0;
  float sellTrigger = 0;
};
struct CCoreCache {
  // What the cache was made for; a pass uses it only when all of these match.
  int32_t m_risk = -1;
  float m_moneyRisk = 0;
  bool m_filterChart = false;
  const CBar* m_bars = nullptr;  // the pass's first bar
  std::vector<CSignalBar> m_recs;
  std::vector<CCoreCacheStep> m_steps;
};
// Fills `cache` (not its key) with steps 1 to 12 of bars[0..count-1].
void BuildCoreCache(const CPrimitiveTable& p, const CSignalCoreConfig& cfg, const CBar* bars,
                    int count, CCoreCache* cache);
// SignalCoreStep with steps 1 to 12 of bar j taken from `cache`.
template <class Rec>
void SignalCoreStepCached(const CPrimitiveTable& p, const CSignalCoreConfig& cfg, const CBar* bars,
                          Rec* recs, int j, CSignalCoreState* state, CSignalExtras* extras,
                          const CCoreCache& cache, CSignalStep* step);

// The change prices of the newest bar: the price at which the signal turns to buy (0 while
// long) and to sell (0 while short).
struct CChangePrices {
  float buy = 0;
  float sell = 0;
};
CChangePrices SignalChangePrices(const CPrimitiveTable& p, const CBar& bar, const CSignalStep& step,
                                 const CSignalBar& rec);
