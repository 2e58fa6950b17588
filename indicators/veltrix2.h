// Veltrix2: two stop lines that follow the trend of the 9-bar and the slow moving average, a
// lower stop while the fast average is at or above the slow one and an upper stop while it is
// at or below; the stops only move with the trend. No alerts. User-interface thread only (or
// the worker that owns the bar set); the primitives must be bound.
#pragma once

#include <cstdint>
#include <string>

#include "indicators/indicator.h"
#include "indicators/trendkind.h"
#include "indicators/trendseries.h"

// Plots: 1 BuyStop2 (lower stop), 2 SellStop2 (upper stop).
struct CVeltrix2Bar : CIndicatorBar {
  float m_avgRange = 0;
  float m_move3 = 0;
  float m_avgMove3 = 0;
  float m_fastAvg = 0;
  float m_slowAvg = 0;
  float m_reflect = 0;
  float m_lowerStop = 0;
  float m_upperStop = 0;
  float m_volatility = 0;
};

// The running values after a bar; LX and UX are not used by this kind.
struct CVeltrix2State {
  CStopCandidates candidates;
  CStopPair steps;
  CStopPair stops;
};

class CVeltrix2Indicator final : public CTrendIndicatorOf<CVeltrix2Bar, CVeltrix2State> {
 public:
  using CTrendIndicatorOf::CTrendIndicatorOf;

  // Keys RISK (integer) and MONYRISK (float).
  void ReadParameters() override;
  // Recomputes from `index` when it continues the last pass, else from bar 0.
  void UpdateFrom(int index) override;

  int32_t Risk() const { return m_risk; }
  float MoneyRisk() const { return m_moneyRisk; }

 private:
  int32_t m_risk = 3;
  float m_moneyRisk = 2.0f;
};
