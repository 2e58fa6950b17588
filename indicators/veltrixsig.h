// Veltrixsig: buy and sell setups as points below and above the bars. It keeps lower and upper
// stops, tests whether the previous bar's low (high) came back to within a volatility band
// around the lower (upper) stop, and combines these band tests with the overbought and
// oversold states into the setups VLXMODE selects. User-interface thread only (or the worker
// that owns the bar set); the primitives must be bound.
#pragma once

#include <cstdint>
#include <string>

#include "indicators/indicator.h"
#include "indicators/trendkind.h"
#include "indicators/trendseries.h"

// Plots: 1 BuyStop (buy setup level, below the bar), 2 SellStop (sell setup level, above it).
struct CVeltrixSigBar : CStopSetupBar {
  float m_buyBand = 0;  // the stops the band tests used, on bars that set them
  float m_sellBand = 0;
  float m_buyTest = 0;  // +1 or -1 from bar 1 on
  float m_sellTest = 0;
  bool m_overbought = false;  // the overbought test passed on this bar
  bool m_oversold = false;
  bool m_buySignal = false;
  bool m_sellSignal = false;
  bool m_short = false;
  bool m_long = false;
  bool m_sellArm = false;
  bool m_buyArm = false;
};

// The running values after a bar.
struct CVeltrixSigState {
  float reflect;  // the last computed reflection line
  CStopCandidates candidates;
  CStopPair steps;
  CStopPair stops;
  CStopPair bands;  // BS and SS
  float bandWidth;  // W, in percent of the stop
  bool overbought;
  bool oversold;
  bool isLong;
  bool isShort;
};

// Keys RISK, MONYRISK, OFFSET and VLXMODE.
class CVeltrixSigIndicator final
    : public CTrendIndicatorOf<CVeltrixSigBar, CVeltrixSigState, CVeltrixSigIndicator> {
 public:
  using CTrendIndicatorOf::CTrendIndicatorOf;

  // Recomputes from `index` when it continues the last pass, else from bar 0.
  void UpdateFrom(int index) override;
};
