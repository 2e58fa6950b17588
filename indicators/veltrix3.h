// Veltrix3: a lower stop drawn while the market is in its overbought state and an upper stop
// while it is oversold, held in place while %K stays extreme, and breakouts through the
// opposite stop (VLXMODE 1 only). User-interface thread only (or the worker that owns the bar
// set); the primitives must be bound.
#pragma once

#include <cstdint>
#include <string>

#include "indicators/indicator.h"
#include "indicators/trendkind.h"
#include "indicators/trendseries.h"

// Plots: 1 BuyStop3 (lower stop), 2 SellStop3 (upper stop), 3 BOBuy (breakout above the upper
// stop), 4 BOSell (breakout below the lower stop).
struct CVeltrix3Bar : CIndicatorBar {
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
  bool m_buyAlerted = false;
  bool m_sellAlerted = false;
};

// The running values after a bar.
struct CVeltrix3State {
  float reflect;  // the last computed reflection line
  CStopCandidates candidates;
  CStopPair steps;
  CStopPair stops;
  bool overbought;
  bool oversold;
};

class CVeltrix3Indicator final : public CTrendIndicatorOf<CVeltrix3Bar, CVeltrix3State> {
 public:
  using CTrendIndicatorOf::CTrendIndicatorOf;

  // Keys RISK (integer), MONYRISK (float) and VLXMODE (integer).
  void ReadParameters() override;
  // Recomputes from `index` when it continues the last pass, else from bar 0.
  void UpdateFrom(int index) override;

  int32_t Risk() const { return m_risk; }
  float MoneyRisk() const { return m_moneyRisk; }
  int32_t Mode() const { return m_mode; }

 private:
  int32_t m_risk = 3;
  float m_moneyRisk = 1.5f;
  int32_t m_mode = 1;
};
