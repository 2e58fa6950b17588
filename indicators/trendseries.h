// The per-bar series the proprietary trend indicators (Veltrix1, Veltrix2, Veltrix3, Veltrixsig)
// are built from: averages of the bar range and of three-bar moves, the volatility unit, the
// surge counter, the %K oscillator with its adaptive window, the fast and slow averages, the
// reflection line and the stop candidates and steps. Every threshold test and stop formula
// goes through the bound primitives, so the primitives must be bound before any of these runs.
//
// Each function computes one bar from the bar prices and the values the caller kept of earlier
// bars; none keeps state. The per-bar functions are defined inline in trendseries-inl.h and
// take the bound primitive table. Prices and series are single-precision, as the bars are. Any
// thread that owns the bars it passes.
#pragma once

#include <cstdint>

struct CBar;
struct CPrimitiveTable;
class CIndicator;

// The range part of one bar: the three-bar close move, its average over up to 10 bars, the
// average range over up to 10 bars and the volatility unit.
struct CRangeSeries {
  float move3 = 0;
  float avgMove3 = 0;
  float avgRange = 0;
  float volatility = 0;
};
// `prevAvgMove3`/`prevAvgRange` are bar j-1's averages (unused at j = 0), `move3TenBack` is
// bar j-10's move (used from j = 13 on).
inline CRangeSeries NextRangeSeries(const CBar* bars, int j, float prevAvgMove3, float prevAvgRange,
                                    float move3TenBack);

// Bars since the last large three-bar move (remembered for six bars), or -1.
// The highest high and lowest low of the `window` bars that end at bar j (cut at bar 0).
struct CHighLow {
  float high;
  float low;
};
inline CHighLow WindowHighLow(const CBar* bars, int j, int window);

inline int32_t NextSurgeCount(int j, float move3, float avgRange, int32_t prevSurgeCount);

// The %K base window 2*T + 3 of Veltrix1 and Veltrixsig, worked out by the primitives.
float PctKBaseWindow(int32_t risk);
// The %K of bar j over its window: 4 bars after a surge, else `baseWindow` bars (a window
// below 2 bars is bar j alone; never before bar 0).
inline float NextPctK(const CPrimitiveTable& p, const CBar* bars, int j, int32_t surgeCount,
                      float baseWindow);

// K > 67 + T (overbought) and K < 33 - T (oversold) for a bar with high >= low.
inline bool OverboughtTest(const CPrimitiveTable& p, float pctK, int32_t risk, const CBar& bar);
inline bool OversoldTest(const CPrimitiveTable& p, float pctK, int32_t risk, const CBar& bar);

// The 9-bar average close.
inline float NextFastAvg(const CBar* bars, int j, float prevFastAvg);
// The length N = 3*T + 18 of the slow average, worked out by the primitives; `rounded` adds
// 0.5 before the conversion. Never below one bar.
int32_t SlowAvgLength(int32_t risk, bool rounded);
// The N-bar average close.
inline float NextSlowAvg(const CBar* bars, int j, float prevSlowAvg, int32_t length);

// The reflection line of bar j, when the bar has one (j > 0 and j >= T >= 0).
inline bool NextReflect(const CPrimitiveTable& p, const CBar* bars, int j, int32_t risk,
                        float* reflect);

// The stop candidates: pivot candidates LC/UC from the reflection line, %K cross candidates
// LX/UX. Each keeps its level until a bar replaces it; each kind sets its own initial levels.
struct CStopCandidates {
  float lower;       // LC
  float upper;       // UC
  float crossLower;  // LX
  float crossUpper;  // UX
};
// Pivots of the reflection line, for j > 2: `j0` is the running line, `j1`..`j3` the stored
// lines of bars j-1 .. j-3.
inline void UpdatePivotCandidates(const CPrimitiveTable& p, const CBar* bars, int j, float j0,
                                  float j1, float j2, float j3, float volatility, int32_t risk,
                                  CStopCandidates* candidates);
// %K crossings of 70 and 30 (an opening gap of 1.618 units counts as a crossing), for j > 0.
inline void UpdateCrossCandidates(const CPrimitiveTable& p, const CBar* bars, int j,
                                  float volatility, float pctK, float prevPctK, int32_t risk,
                                  CStopCandidates* candidates);

// The lower and upper stops of a kind while it walks the bars.
struct CStopPair {
  float lower;
  float upper;
};
// The step stops: a stop moves to 2*(1 - f) units beyond the price when the price has left it
// further than that. `stops` are the running stops, `prevStops` bar j-1's stored ones.
inline CStopPair StepStops(const CPrimitiveTable& p, const CBar& bar, float f, float volatility,
                           float prevVolatility, const CStopPair& stops,
                           const CStopPair& prevStops);
// The money-risk stops with the constant n: a stop moves to (70*M*V + 6*T) / (50 + n) beyond
// the price when the price has left the step stop by more than M*V.
inline CStopPair MoneyRiskStops(const CPrimitiveTable& p, const CBar& bar, float n,
                                const CStopPair& steps, int32_t risk, float volatility,
                                float moneyRisk);

// The texts of the setup alerts.
inline constexpr const char* kBuySetupText = "Buy Setup";
inline constexpr const char* kSellSetupText = "Sell Setup";

// A setup on the newest bar: when the indicator's alert is enabled and `*alerted` (the bar's
// flag for this kind of setup) is clear, raises the alert at the bar's time and close, sets the
// pending alert sound and sets the flag, so a bar updated many times alerts once.
void RaiseSetupAlert(CIndicator& indicator, const CBar& bar, const char* text, int32_t sound,
                     bool* alerted);
