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
struct CVeltrixSigBar : CIndicatorBar {
  float m_avgRange = 0;
  float m_move3 = 0;
  float m_avgMove3 = 0;
  int32_t m_surgeCount = 0;
  float m_fastAvg = 0;
  float m_slowAvg = 0;
  float m_reflect = 0;
  float m_lowerStop = 0;
  float m_upperStop = 0;
  float m_volatility = 0;
  float m_pctK = 0;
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
  bool m_buyAlerted = false;
  bool m_sellAlerted = false;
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

class CVeltrixSigIndicator final : public CTrendIndicatorOf<CVeltrixSigBar, CVeltrixSigState> {
 public:
  using CTrendIndicatorOf::CTrendIndicatorOf;

  // Keys RISK (integer), MONYRISK (float), OFFSET (float) and VLXMODE (integer).
  void ReadParameters() override;
  // Recomputes from `index` when it continues the last pass, else from bar 0.
  void UpdateFrom(int index) override;

  int32_t Risk() const { return m_risk; }
  float MoneyRisk() const { return m_moneyRisk; }
  float Offset() const { return m_offset; }
  int32_t Mode() const { return m_mode; }

 private:
  int32_t m_risk = 3;
  float m_moneyRisk = 1.5f;
  float m_offset = 1.0f;
  int32_t m_mode = 7;
};
