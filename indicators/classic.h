// The classic indicator kinds: moving, exponential and weighted averages, stochastic, volume,
// MACD, %R, RSI, Bollinger bands and the support/resistance levels derived from the bands.
// They compute straight from the bars, without the primitives library, and keep no running
// state between passes: UpdateFrom(index) recomputes bars index ... last from the bars and the
// per-bar records alone (a negative index is 0), first clearing the four drawn flags of every
// bar it visits. A plot that is not drawn on a bar has the value 0 there.
// Lengths are integer parameters; a kind whose lengths are not positive draws nothing.
// Same thread rules as every indicator (indicators/indicator.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/barset.h"
#include "indicators/indicator.h"
#include "indicators/kinds.h"

// --- Moving Average: up to four simple averages (MA1 ... MA4) ---

struct CMovingAverageParams {
  int32_t length[4] = {10, 0, 0, 0};  // Length1 ... Length4; a line of length <= 0 is off
  int32_t type[4] = {0, 0, 0, 0};     // Type1 ... Type4: price types
};
struct CMovingAverageBar : CIndicatorBar {
  float m_average[4] = {0, 0, 0, 0};
};
class CMovingAverage final
    : public CBoundIndicatorOf<CMovingAverageBar, CMovingAverageParams, CMovingAverage> {
 public:
  using CBoundIndicatorOf::CBoundIndicatorOf;
  void UpdateFrom(int index) override;
};

// --- Stochastic: SlowK, SlowD, BuyZone, SellZone ---

struct CStochasticParams {
  int32_t fastKL = 5;  // the high/low window
  int32_t fastDL = 3;  // %D smoothing
  int32_t slowKL = 3;  // %K smoothing
  int32_t buyZone = 20;
  int32_t sellZone = 80;
};
struct CStochasticBar : CIndicatorBar {
  float m_rawK = 0;
  float m_k = 0;
  float m_d = 0;
  float m_low = 0;
  float m_high = 0;
};
class CStochastic final : public CBoundIndicatorOf<CStochasticBar, CStochasticParams, CStochastic> {
 public:
  using CBoundIndicatorOf::CBoundIndicatorOf;
  void UpdateFrom(int index) override;
};

// --- Volume: the bar's volume ---

class CVolumeIndicator final : public CIndicatorOf<CIndicatorBar> {
 public:
  using CIndicatorOf::CIndicatorOf;
  void UpdateFrom(int index) override;
};

// --- Exponential Average: XMA of the close ---

struct CExponentialAverageParams {
  int32_t length = 10;
};
struct CExponentialAverageBar : CIndicatorBar {
  float m_average = 0;
};
class CExponentialAverage final
    : public CBoundIndicatorOf<CExponentialAverageBar, CExponentialAverageParams,
                               CExponentialAverage> {
 public:
  using CBoundIndicatorOf::CBoundIndicatorOf;
  void UpdateFrom(int index) override;
};

// --- MACD: Zero Ref, MACD, MACDAvg ---

struct CMacdParams {
  int32_t fastXA = 12;
  int32_t slowXA = 26;
  int32_t macdMA = 9;
};
struct CMacdBar : CIndicatorBar {
  float m_fast = 0;
  float m_slow = 0;
  float m_signal = 0;
};
class CMacd final : public CBoundIndicatorOf<CMacdBar, CMacdParams, CMacd> {
 public:
  using CBoundIndicatorOf::CBoundIndicatorOf;
  void UpdateFrom(int index) override;
};

// The parameters of the oscillators drawn between a buy and a sell zone (%R, RSI).
struct CZoneOscillatorParams {
  int32_t length = 10;
  int32_t buyZone = 20;
  int32_t sellZone = 80;
};

// --- PercentR: %R, BuyZone, SellZone. A flat window (high = low) gives %R 0. ---

struct CPercentRBar : CIndicatorBar {
  float m_low = 0;
  float m_high = 0;
};
class CPercentR final : public CBoundIndicatorOf<CPercentRBar, CZoneOscillatorParams, CPercentR> {
 public:
  using CBoundIndicatorOf::CBoundIndicatorOf;
  void UpdateFrom(int index) override;
};

// --- RSI: RSI, BuyZone, SellZone ---

struct CRsiBar : CIndicatorBar {
  float m_gain = 0;
  float m_loss = 0;
  float m_averageGain = 0;
  float m_averageLoss = 0;
};
class CRsi final : public CBoundIndicatorOf<CRsiBar, CZoneOscillatorParams, CRsi> {
 public:
  using CBoundIndicatorOf::CBoundIndicatorOf;
  void UpdateFrom(int index) override;
};

// --- Weighted Average: WMA of the close, weights n ... 1 from the newest bar back ---

struct CWeightedAverageParams {
  int32_t length = 10;
};
class CWeightedAverage final
    : public CBoundIndicatorOf<CIndicatorBar, CWeightedAverageParams, CWeightedAverage> {
 public:
  using CBoundIndicatorOf::CBoundIndicatorOf;
  void UpdateFrom(int index) override;
};

// --- Bollinger Bands: LowerBand, UpperBand, MidLine; alerts on the newest bar ---

inline constexpr const char* kUpperBandAlertText = "Price Crossing Under Upper Price Band";
inline constexpr const char* kLowerBandAlertText = "Price Crossing Over Lower Price Band";

struct CBollingerParams {
  int32_t priceType = 3;
  int32_t length = 20;  // a length <= 0 is read as 1
  float numDevsUp = 2.0f;
  float numDevsDn = -2.0f;
  int32_t displace = 0;  // kept with the settings; does not enter the computation
};
struct CBollingerBar : CIndicatorBar {
  float m_mean = 0;
  float m_deviation = 0;
  float m_lower = 0;
  float m_upper = 0;
  // This bar has raised its crossing alert: under the upper band, over the lower band.
  bool m_alertedUpper = false;
  bool m_alertedLower = false;
};
class CBollingerBands final
    : public CBoundIndicatorOf<CBollingerBar, CBollingerParams, CBollingerBands> {
 public:
  using CBoundIndicatorOf::CBoundIndicatorOf;
  // Also raises the crossing alerts of the set's newest bar, each at most once per bar.
  void UpdateFrom(int index) override;

 private:
  void AfterParametersRead() override;
  void AlertNewestBar(int i);
};

// --- Support/Resistance: levels where the price turns back into the bands ---
// The mean and lower band come from the type-1 price, the upper band from the deviation of
// the type-2 price around that mean. A fall back under the upper band makes the bar's high
// the active resistance; a rise back over the lower band makes its low the active support.

struct CSupportResistanceParams : CBollingerParams {
  CSupportResistanceParams() {
    numDevsUp = 1.5f;
    numDevsDn = -1.5f;
  }
  int32_t priceType1 = 0;
  int32_t priceType2 = 0;
};
struct CSupportResistanceBar : CBollingerBar {
  bool m_supportActive = false;
  bool m_resistanceActive = false;
  float m_support = 0;
  float m_resistance = 0;
};
class CSupportResistance final
    : public CBoundIndicatorOf<CSupportResistanceBar, CSupportResistanceParams,
                               CSupportResistance> {
 public:
  using CBoundIndicatorOf::CBoundIndicatorOf;
  void UpdateFrom(int index) override;

 private:
  void AfterParametersRead() override;
};
