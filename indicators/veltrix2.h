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
struct CVeltrix2Bar : CStopTrendBar {};

// The running values after a bar; LX and UX are not used by this kind.
struct CVeltrix2State {
  CStopCandidates candidates;
  CStopPair steps;
  CStopPair stops;
};

// Keys RISK and MONYRISK.
class CVeltrix2Indicator final
    : public CTrendIndicatorOf<CVeltrix2Bar, CVeltrix2State, CVeltrix2Indicator> {
 public:
  using CTrendIndicatorOf::CTrendIndicatorOf;

  // Recomputes from `index` when it continues the last pass, else from bar 0.
  void UpdateFrom(int index) override;
};
