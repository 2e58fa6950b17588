// Bollinger bands and the support/resistance levels derived from them.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "data/bar.h"
#include "data/barset.h"
#include "indicators/classic.h"
#include "indicators/classicsupport.h"
#include "indicators/kinds.h"

using classic::CPlotValue;
using classic::PriceField;
using classic::SetPlot;
using classic::SetPlots;

namespace {

// The two-pass sums over the window of n bars ending at bar i, the values the bands are made
// of (a sliding sum left alone would let rounding from long-gone bars into the deviation;
// CSlidingWindow below keeps to these values). Four partial sums keep the additions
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

// The mean and population standard deviation of the windows of n prices ending at bar after
// bar, both as floats, equal to those of the two-pass sums over each window (WindowMean and
// WindowDeviation) rounded to float.
//
// The sum of the prices slides: one price comes in and one drops out per bar. Prices are
// floats, so that sum is exact in double, as the two-pass one is; every addition is checked,
// and a window whose sum has lost a bit is summed over again. The sum of squares slides too,
// taken against a reference price K so that the squares stay small; its rounding is bounded,
// and when the interval that bound allows around the deviation does not round to one float,
// the window is summed over again with the two passes. Every n bars, or every 64 for shorter
// lengths, (and at the first bar) both sums are taken afresh with a new K, so rounding
// cannot build up.
class CSlidingWindow {
 public:
  static constexpr int kShortestPeriod = 64;

  struct CMoments {
    float mean;
    float deviation;
  };

  CSlidingWindow(const CBar* bars, int n, float CBar::*price)
      : m_bars(bars),
        m_n(n),
        m_inverseN(1.0 / n),
        m_period(std::max(n, kShortestPeriod)),
        m_slack(64.0 * (double(m_period) + 8) * std::numeric_limits<double>::epsilon()),
        m_price(price) {}

  // The window ending at bar i: the bar after the previous call's, or any bar >= n - 1 on the
  // first call.
  CMoments Advance(int i) {
    if (m_untilAnchor == 0) {
      Anchor(i);
    } else {
      const double in = m_bars[i].*m_price;
      const double out = m_bars[i - m_n].*m_price;
      m_total = AddExactly(AddExactly(m_total, in), -out);
      m_exact = m_exact && in > 0;
      const double dIn = in - m_k;
      const double dOut = out - m_k;
      m_squares += dIn * dIn - dOut * dOut;
      m_largestSquares = std::max(m_largestSquares, m_squares);
    }
    --m_untilAnchor;
    if (!m_exact) return TwoPass(i);
    // The two-pass mean, to the bit: the same exact sum over the same n.
    const double mean = m_total / m_n;
    const double offset = mean - m_k;
    const double variance = m_squares * m_inverseN - offset * offset;
    // A bound of the rounding of the variance: since the anchor at most n steps have each
    // added a few roundings of terms no larger than the largest sum of squares seen since
    // then. Generous by a factor of several.
    const double varianceError = m_slack * m_largestSquares * m_inverseN;
    if (variance > 4.0 * varianceError) {
      const double deviation = std::sqrt(variance);
      // sqrt(v + e) - sqrt(v) <= sqrt(v) * e / (2v); twice that, and the root's own rounding.
      constexpr double kEps = std::numeric_limits<double>::epsilon();
      const double deviationError = deviation * (varianceError / variance + 4.0 * kEps);
      if (RoundsToOneFloat(deviation, deviationError)) {
        return {static_cast<float>(mean), static_cast<float>(deviation)};
      }
    }
    return TwoPass(i);
  }

 private:
  // Every value within `error` of x rounds to the float x rounds to.
  static bool RoundsToOneFloat(double x, double error) {
    return static_cast<float>(x - error) == static_cast<float>(x + error);
  }

  // sum + x, noting whether it was rounded (the exact error of a double sum, two-sum style).
  double AddExactly(double sum, double x) {
    const double s = sum + x;
    const double xPart = s - sum;
    const double error = (sum - (s - xPart)) + (x - xPart);
    m_exact = m_exact && error == 0;
    return s;
  }

  void Anchor(int i) {
    m_k = m_bars[i].*m_price;
    m_exact = true;
    m_total = 0;
    m_squares = 0;
    for (int j = i - m_n + 1; j <= i; ++j) {
      const double price = m_bars[j].*m_price;
      m_total = AddExactly(m_total, price);
      m_exact = m_exact && price > 0;
      const double d = price - m_k;
      m_squares += d * d;
    }
    m_largestSquares = m_squares;
    m_untilAnchor = m_period;
  }

  CMoments TwoPass(int i) {
    // Room for a window only once one is summed: a length may be far beyond the bars there are.
    m_window.resize(static_cast<size_t>(m_n));
    for (int k = 0; k < m_n; ++k) m_window[k] = m_bars[i - m_n + 1 + k].*m_price;
    const double mean = WindowMean(m_window.data(), m_n);
    return {static_cast<float>(mean),
            static_cast<float>(WindowDeviation(m_window.data(), m_n, mean))};
  }

  const CBar* m_bars;
  int m_n;
  double m_inverseN;
  // Bars between fresh sums: the length, or more for short lengths, whose fresh sums would
  // otherwise cost more than the bars between them.
  int m_period;
  double m_slack;  // the relative rounding the sum of squares can gather between anchors
  float CBar::*m_price;
  std::vector<double> m_window;  // the prices of a window summed with the two passes
  int m_untilAnchor = 0;         // bars until the sums are taken afresh
  // The sum of the prices has lost nothing since the anchor (and every price was positive,
  // so that any order of adding them, the two-pass one too, is exact as well).
  bool m_exact = false;
  double m_total = 0;           // of the prices over the window
  double m_k = 0;               // the reference price
  double m_squares = 0;         // of (price - K)^2 over the window
  double m_largestSquares = 0;  // the largest m_squares since the anchor
};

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
  CSlidingWindow window(bars, n, PriceField(m_p.priceType));
  CBollingerBar* records = m_bars.data();
  for (int i = firstBands; i < end; ++i) {
    FetchAhead(bars, i);
    FetchAheadToWrite(records, i);
    const CSlidingWindow::CMoments moments = window.Advance(i);
    CBollingerBar& r = records[i];
    r.m_mean = moments.mean;
    r.m_deviation = moments.deviation;
    r.m_lower = moments.mean + down * moments.deviation;
    r.m_upper = moments.mean + up * moments.deviation;
    SetPlots(r, CPlotValue{true, r.m_lower}, CPlotValue{true, r.m_upper},
             CPlotValue{true, r.m_mean});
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
