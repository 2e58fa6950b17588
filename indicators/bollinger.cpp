// Bollinger bands and the support/resistance levels derived from them.
#include <algorithm>
#include <cmath>
#include <memory>

#include "data/bar.h"
#include "data/barset.h"
#include "indicators/classic.h"
#include "indicators/classicsupport.h"
#include "indicators/kinds.h"

using classic::ClearDrawn;
using classic::PriceField;
using classic::ReadFloat;
using classic::ReadInt;
using classic::SetPlot;

namespace {

// The window of n bars ending at bar i is looped over afresh at every bar: sliding sums would
// let rounding from long-gone bars into the deviation. Four partial sums keep the additions
// independent of each other; every price is a float, so its double sum does not depend on
// their order in any realistic price range.
double WindowMean(const CBar* bars, int first, int n, float CBar::*price) {
  double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
  const CBar* bar = bars + first;
  int k = 0;
  for (; k + 4 <= n; k += 4) {
    s0 += bar[k].*price;
    s1 += bar[k + 1].*price;
    s2 += bar[k + 2].*price;
    s3 += bar[k + 3].*price;
  }
  for (; k < n; ++k) s0 += bar[k].*price;
  return ((s0 + s1) + (s2 + s3)) / n;
}

// The population standard deviation of the prices of the window around `mean`.
double WindowDeviation(const CBar* bars, int first, int n, float CBar::*price, double mean) {
  double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
  const CBar* bar = bars + first;
  int k = 0;
  for (; k + 4 <= n; k += 4) {
    const double d0 = bar[k].*price - mean;
    const double d1 = bar[k + 1].*price - mean;
    const double d2 = bar[k + 2].*price - mean;
    const double d3 = bar[k + 3].*price - mean;
    s0 += d0 * d0;
    s1 += d1 * d1;
    s2 += d2 * d2;
    s3 += d3 * d3;
  }
  for (; k < n; ++k) {
    const double d = bar[k].*price - mean;
    s0 += d * d;
  }
  return std::sqrt(((s0 + s1) + (s2 + s3)) / n);
}

// Reads the band parameters shared by both kinds.
void ReadBandParameter(const CIndicatorParam& param, CBollingerParams* p) {
  ReadInt(param, "PriceType", &p->priceType);
  ReadInt(param, "Length", &p->length);
  ReadFloat(param, "NumDevsUp", &p->numDevsUp);
  ReadFloat(param, "NumDevsDn", &p->numDevsDn);
  ReadInt(param, "Displace", &p->displace);
}

// Bands before the first full window are not computed; they hold 0.
void ClearBands(CBollingerBar& r) {
  r.m_mean = 0;
  r.m_deviation = 0;
  r.m_lower = 0;
  r.m_upper = 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

void CBollingerBands::ReadParameters() {
  for (const CIndicatorParam& param : m_params) ReadBandParameter(param, &m_p);
  // A window needs at least one bar.
  if (m_p.length <= 0) m_p.length = 1;
}

void CBollingerBands::UpdateFrom(int index) {
  const int start = std::max(index, 0);
  const int end = PassEnd();
  if (start >= end) return;
  const int n = std::max(m_p.length, 1);
  float CBar::*price = PriceField(m_p.priceType);
  const CBar* bars = m_barSet->GetBars().data();
  const int newest = m_barSet->GetCount() - 1;
  for (int i = start; i < end; ++i) {
    CBollingerBar& r = m_bars[i];
    ClearDrawn(r);
    const bool drawn = i >= n - 1;
    if (drawn) {
      const double mean = WindowMean(bars, i - n + 1, n, price);
      const double deviation = WindowDeviation(bars, i - n + 1, n, price, mean);
      r.m_mean = static_cast<float>(mean);
      r.m_deviation = static_cast<float>(deviation);
      r.m_lower = r.m_mean + m_p.numDevsDn * r.m_deviation;
      r.m_upper = r.m_mean + m_p.numDevsUp * r.m_deviation;
    } else {
      ClearBands(r);
    }
    SetPlot(r, 0, drawn, r.m_lower);
    SetPlot(r, 1, drawn, r.m_upper);
    SetPlot(r, 2, drawn, r.m_mean);
    SetPlot(r, 3, false, 0);
    if (i == newest && m_alertEnabled) AlertNewestBar(i);
  }
}

void CBollingerBands::AlertNewestBar(int i) {
  // A crossing needs bands on the bar before: the first bar with bands has nothing to cross.
  if (i < std::max(m_p.length, 1)) return;
  float CBar::*price = PriceField(m_p.priceType);
  const CBar& bar = m_barSet->GetBar(i);
  const float previousPrice = m_barSet->GetBar(i - 1).*price;
  const float currentPrice = bar.*price;
  const CBollingerBar& prev = m_bars[i - 1];
  CBollingerBar& r = m_bars[i];
  if (previousPrice > prev.m_upper && !(currentPrice > r.m_upper) && !r.m_alertedUpper) {
    RaiseAlert(bar.time, bar.close, kUpperBandAlertText);
    SetPendingAlertSound(kAlertSoundDown);
    r.m_alertedUpper = true;
  }
  if (previousPrice < prev.m_lower && currentPrice >= r.m_lower && !r.m_alertedLower) {
    RaiseAlert(bar.time, bar.close, kLowerBandAlertText);
    SetPendingAlertSound(kAlertSoundUp);
    r.m_alertedLower = true;
  }
}

// ---------------------------------------------------------------------------------------------

void CSupportResistance::ReadParameters() {
  for (const CIndicatorParam& param : m_params) {
    ReadBandParameter(param, &m_p);
    ReadInt(param, "PriceType1", &m_p.priceType1);
    ReadInt(param, "PriceType2", &m_p.priceType2);
  }
  if (m_p.length <= 0) m_p.length = 1;
}

void CSupportResistance::UpdateFrom(int index) {
  const int start = std::max(index, 0);
  const int end = PassEnd();
  if (start >= end) return;
  const int n = std::max(m_p.length, 1);
  float CBar::*price1 = PriceField(m_p.priceType1);
  float CBar::*price2 = PriceField(m_p.priceType2);
  const CBar* bars = m_barSet->GetBars().data();
  for (int i = start; i < end; ++i) {
    CSupportResistanceBar& r = m_bars[i];
    ClearDrawn(r);
    if (i == 0) {
      r.m_supportActive = false;
      r.m_resistanceActive = false;
      r.m_support = 0;
      r.m_resistance = 0;
    } else {
      const CSupportResistanceBar& prev = m_bars[i - 1];
      r.m_supportActive = prev.m_supportActive;
      r.m_resistanceActive = prev.m_resistanceActive;
      r.m_support = prev.m_support;
      r.m_resistance = prev.m_resistance;
    }
    if (i >= n - 1) {
      const double mean = WindowMean(bars, i - n + 1, n, price1);
      const double deviation1 = WindowDeviation(bars, i - n + 1, n, price1, mean);
      const double deviation2 = WindowDeviation(bars, i - n + 1, n, price2, mean);
      r.m_mean = static_cast<float>(mean);
      r.m_deviation = static_cast<float>(deviation1);
      r.m_lower = r.m_mean + m_p.numDevsDn * r.m_deviation;
      r.m_upper = r.m_mean + m_p.numDevsUp * static_cast<float>(deviation2);
    } else {
      ClearBands(r);
    }
    // A turn needs bands on the bar before as well as on this one.
    if (i >= n) {
      const CSupportResistanceBar& prev = m_bars[i - 1];
      const float previousPrice = bars[i - 1].*price1;
      const float currentPrice = bars[i].*price1;
      if (previousPrice > prev.m_upper && currentPrice < r.m_upper) {
        r.m_resistanceActive = true;
        r.m_supportActive = false;
        r.m_resistance = bars[i].high;
      }
      if (previousPrice < prev.m_lower && currentPrice > r.m_lower) {
        r.m_supportActive = true;
        r.m_resistanceActive = false;
        r.m_support = bars[i].low;
      }
    }
    SetPlot(r, 0, r.m_supportActive, r.m_support);
    SetPlot(r, 1, r.m_resistanceActive, r.m_resistance);
    SetPlot(r, 2, false, 0);
    SetPlot(r, 3, false, 0);
  }
}

// ---------------------------------------------------------------------------------------------

std::unique_ptr<CIndicator> MakeBollingerBands(std::string name, CBarSet* barSet) {
  return std::make_unique<CBollingerBands>(std::move(name), barSet);
}
std::unique_ptr<CIndicator> MakeSupportResistance(std::string name, CBarSet* barSet) {
  return std::make_unique<CSupportResistance>(std::move(name), barSet);
}
