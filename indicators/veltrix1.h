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
struct CVeltrix1Bar : CIndicatorBar {
  float m_avgRange = 0;
  float m_move3 = 0;
  float m_avgMove3 = 0;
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

class CVeltrix1Indicator final : public CTrendIndicatorOf<CVeltrix1Bar, CVeltrix1State> {
 public:
  using CTrendIndicatorOf::CTrendIndicatorOf;

  // Keys RISK and VLXMODE (integers).
  void ReadParameters() override;
  // Recomputes from `index` when it continues the last pass, else from bar 0.
  void UpdateFrom(int index) override;

  int32_t Risk() const { return m_risk; }
  int32_t Mode() const { return m_mode; }

 private:
  int32_t m_risk = 3;
  int32_t m_mode = 2;
};
