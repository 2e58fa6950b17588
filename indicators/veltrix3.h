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
struct CVeltrix3Bar : CStopSetupBar {};

// The running values after a bar.
struct CVeltrix3State {
  float reflect;  // the last computed reflection line
  CStopCandidates candidates;
  CStopPair steps;
  CStopPair stops;
  bool overbought;
  bool oversold;
};

// Keys RISK, MONYRISK and VLXMODE.
class CVeltrix3Indicator final
    : public CTrendIndicatorOf<CVeltrix3Bar, CVeltrix3State, CVeltrix3Indicator> {
 public:
  using CTrendIndicatorOf::CTrendIndicatorOf;

  // Recomputes from `index` when it continues the last pass, else from bar 0.
  void UpdateFrom(int index) override;
};
