// Veltrix1: paints overbought and oversold bars from the %K oscillator and marks buy and sell
// setups (the %K setups, the state-flip setups or both, by VLXMODE). User-interface thread only
// (or the worker that owns the bar set); the primitives must be bound.
#pragma once

#include <cstdint>
#include <string>

#include "indicators/indicator.h"
#include "indicators/trendkind.h"

// Plots: 1 BarUp (the high of an overbought bar), 2 BarDN (the low of an oversold bar),
// 3 STCBuy (buy setup level), 4 STCSell (sell setup level).
struct CVeltrix1Bar : CTrendBar {
  int32_t m_surgeCount = 0;
  bool m_overbought = false;  // the states after this bar
  bool m_oversold = false;
  bool m_buyArm = false;
  bool m_sellArm = false;
  bool m_buyAlerted = false;
  bool m_sellAlerted = false;
};

// The running values after a bar.
struct CVeltrix1State {
  bool overbought;
  bool oversold;
  int32_t barsSinceBuy;   // c1
  int32_t barsSinceSell;  // c2
};

// Keys RISK and VLXMODE.
class CVeltrix1Indicator final
    : public CTrendIndicatorOf<CVeltrix1Bar, CVeltrix1State, CVeltrix1Indicator> {
 public:
  using CTrendIndicatorOf::CTrendIndicatorOf;

  // Recomputes from `index` when it continues the last pass, else from bar 0.
  void UpdateFrom(int index) override;
};
