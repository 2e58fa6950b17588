// Bollinger bands and the support/resistance levels derived from them.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "data/bar.h"
#include "data/barset.h"
#include "indicators/classic.h"
#include "indicators/classicsupport.h"
#include "indicators/kinds.h"

using classic::PriceField;
using classic::SetPlot;

namespace {

// The window of n bars ending at bar i is looped over afresh at every bar: sliding sums would
// let rounding from long-gone bars into the deviation. Four partial sums keep the additions
// independent of each other; every price is a float, so its double sum does not depend on
// their order in any realistic price range.
double WindowMean(const double* x, int n) {
  double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
  int k = 0;
  for (; k + 4 <= n; k += 4) {
    s0 += x[k];
    s1 += x[k + 1];
    s2 += x[k + 2];
    s3 += x[k + 3];
  }
  for (; k < n; ++k) s0 += x[k];
  return ((s0 + s1) + (s2 + s3)) / n;
}

// The population standard deviation of the window's prices around `mean`.
double WindowDeviation(const double* x, int n, double mean) {
  double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
  int k = 0;
  for (; k + 4 <= n; k += 4) {
    const double d0 = x[k] - mean;
    const double d1 = x[k + 1] - mean;
    const double d2 = x[k + 2] - mean;
    const double d3 = x[k + 3] - mean;
    s0 += d0 * d0;
    s1 += d1 * d1;
    s2 += d2 * d2;
    s3 += d3 * d3;
  }
  for (; k < n; ++k) {
    const double d = x[k] - mean;
    s0 += d * d;
  }
  return std::sqrt(((s0 + s1) + (s2 + s3)) / n);
}

// The prices of one type of the bars that the windows of a run of bars cover, side by side,
// taken a chunk of bars at a time so that they stay in the cache.
class CWindowPrices {
 public:
  static constexpr int kChunk = 4096;

  CWindowPrices(const CBar* bars, int n, float CBar::*price)
      : m_bars(bars), m_n(n), m_price(price) {}
  // Takes the prices of the windows of bars first ... last - 1 (first >= n - 1).
  void Take(int first, int last) {
    m_from = first - m_n + 1;
    m_prices.resize(static_cast<size_t>(last - m_from));
    for (int j = m_from; j < last; ++j) m_prices[j - m_from] = m_bars[j].*m_price;
  }
  // The n prices of the window ending at bar i.
  const double* Window(int i) const { return m_prices.data() + (i - m_n + 1 - m_from); }

 private:
  const CBar* m_bars;
  int m_n;
  float CBar::*m_price;
  int m_from = 0;
  std::vector<double> m_prices;
};

// Bands before the first full window are not computed; they hold 0.
void ClearBands(CBollingerBar& r) {
  r.m_mean = 0;
  r.m_deviation = 0;
  r.m_lower = 0;
  r.m_upper = 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

void CBollingerBands::AfterParametersRead() {
  // A window needs at least one bar.
  if (m_p.length <= 0) m_p.length = 1;
}

void CBollingerBands::UpdateFrom(int index) {
  const int start = std::max(index, 0);
  const int end = PassEnd();
  if (start >= end) return;
  const int n = std::max(m_p.length, 1);
  const CBar* bars = m_barSet->GetBars().data();
  const int newest = m_barSet->GetCount() - 1;
  // Bars before the first full window have no bands.
  const int firstBands = static_cast<int>(std::min<int64_t>(std::max(start, n - 1), end));
  for (int i = start; i < firstBands; ++i) {
    CBollingerBar& r = m_bars[i];
    ClearBands(r);
    for (int k = 0; k < 4; ++k) SetPlot(r, k, false, 0);
  }
  const float up = m_p.numDevsUp;
  const float down = m_p.numDevsDn;
  CWindowPrices prices(bars, n, PriceField(m_p.priceType));
  for (int chunk = firstBands; chunk < end; chunk += std::min(end - chunk, CWindowPrices::kChunk)) {
    const int chunkEnd = chunk + std::min(end - chunk, CWindowPrices::kChunk);
    prices.Take(chunk, chunkEnd);
    for (int i = chunk; i < chunkEnd; ++i) {
      CBollingerBar& r = m_bars[i];
      const double* window = prices.Window(i);
      const double mean = WindowMean(window, n);
      r.m_mean = static_cast<float>(mean);
      r.m_deviation = static_cast<float>(WindowDeviation(window, n, mean));
      r.m_lower = r.m_mean + down * r.m_deviation;
      r.m_upper = r.m_mean + up * r.m_deviation;
      SetPlot(r, 0, true, r.m_lower);
      SetPlot(r, 1, true, r.m_upper);
      SetPlot(r, 2, true, r.m_mean);
      SetPlot(r, 3, false, 0);
    }
  }
  if (newest < end && newest >= start && m_alertEnabled) AlertNewestBar(newest);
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

void CSupportResistance::AfterParametersRead() {
  if (m_p.length <= 0) m_p.length = 1;
}

void CSupportResistance::UpdateFrom(int index) {
  const int start = std::max(index, 0);
  const int end = PassEnd();
  if (start >= end) return;
  const int n = std::max(m_p.length, 1);
  const float up = m_p.numDevsUp;
  const float down = m_p.numDevsDn;
  const CBar* bars = m_barSet->GetBars().data();
  float CBar::*price1 = PriceField(m_p.priceType1);
  // With one price for both bands the second deviation is the first.
  const bool onePrice = PriceField(m_p.priceType2) == price1;
  CWindowPrices prices1(bars, n, price1);
  CWindowPrices prices2(bars, n, PriceField(m_p.priceType2));
  // The levels and their flags carry over from the bar before (none before bar 0).
  CSupportResistanceBar carried;
  if (start > 0) carried = m_bars[start - 1];
  for (int chunk = start; chunk < end; chunk += std::min(end - chunk, CWindowPrices::kChunk)) {
    const int chunkEnd = chunk + std::min(end - chunk, CWindowPrices::kChunk);
    // The bands of the chunk first: the turns of each bar then find them ready.
    const int firstBands = static_cast<int>(std::min<int64_t>(std::max(chunk, n - 1), chunkEnd));
    for (int i = chunk; i < firstBands; ++i) ClearBands(m_bars[i]);
    if (firstBands < chunkEnd) {
      prices1.Take(firstBands, chunkEnd);
      if (!onePrice) prices2.Take(firstBands, chunkEnd);
    }
    for (int i = firstBands; i < chunkEnd; ++i) {
      CSupportResistanceBar& r = m_bars[i];
      const double mean = WindowMean(prices1.Window(i), n);
      r.m_mean = static_cast<float>(mean);
      r.m_deviation = static_cast<float>(WindowDeviation(prices1.Window(i), n, mean));
      const float deviation2 =
          onePrice ? r.m_deviation
                   : static_cast<float>(WindowDeviation(prices2.Window(i), n, mean));
      r.m_lower = r.m_mean + down * r.m_deviation;
      r.m_upper = r.m_mean + up * deviation2;
    }
    for (int i = chunk; i < chunkEnd; ++i) {
      CSupportResistanceBar& r = m_bars[i];
      // A turn needs bands on the bar before as well as on this one.
      if (i >= n) {
        const float previousPrice = bars[i - 1].*price1;
        const float currentPrice = bars[i].*price1;
        if (previousPrice > carried.m_upper && currentPrice < r.m_upper) {
          carried.m_resistanceActive = true;
          carried.m_supportActive = false;
          carried.m_resistance = bars[i].high;
        }
        if (previousPrice < carried.m_lower && currentPrice > r.m_lower) {
          carried.m_supportActive = true;
          carried.m_resistanceActive = false;
          carried.m_support = bars[i].low;
        }
      }
      r.m_supportActive = carried.m_supportActive;
      r.m_resistanceActive = carried.m_resistanceActive;
      r.m_support = carried.m_support;
      r.m_resistance = carried.m_resistance;
      carried.m_upper = r.m_upper;
      carried.m_lower = r.m_lower;
      SetPlot(r, 0, r.m_supportActive, r.m_support);
      SetPlot(r, 1, r.m_resistanceActive, r.m_resistance);
      SetPlot(r, 2, false, 0);
      SetPlot(r, 3, false, 0);
    }
  }
}
