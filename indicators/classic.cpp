#include "indicators/classic.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "data/bar.h"
#include "data/barset.h"
#include "indicators/classicsupport.h"
#include "indicators/kinds.h"

using classic::ClearDrawn;
using classic::From;
using classic::PriceField;
using classic::RunningAverage;
using classic::SetPlot;

namespace {

// The lowest low and highest high of the window of n bars ending at bar i (of bars 0 ... i
// while i < n), in amortised constant time per bar and without data-dependent branches.
// Bars are grouped in blocks of n from bar 0. A window ending inside a block is the head of
// that block up to bar i plus the tail of the block before it: its extremes are those of
// the head (kept as the bars come) and of that tail (from the block's suffix extremes,
// taken once when the next block begins).
class CWindowExtremes {
 public:
  // n >= 1; the bars are then advanced through one by one from `first` on.
  CWindowExtremes(const CBar* bars, int n, int first)
      : m_bars(bars), m_n(n), m_block(first / n), m_offset(first % n - 1) {
    if (m_offset < 0) {
      // The first Advance starts a block itself.
      m_offset = n - 1;
      --m_block;
      return;
    }
    if (m_block > 0) TakeSuffixes(m_block - 1);
    const int blockStart = first - (m_offset + 1);
    m_headLow = bars[blockStart].low;
    m_headHigh = bars[blockStart].high;
    for (int j = blockStart + 1; j < first; ++j) AddToHead(bars[j]);
  }

  // Moves the window on to end at bar i, the bar after the previous one.
  void Advance(int i) {
    if (++m_offset == m_n) {
      m_offset = 0;
      ++m_block;
      if (m_block > 0) TakeSuffixes(m_block - 1);
      m_headLow = m_bars[i].low;
      m_headHigh = m_bars[i].high;
    } else {
      AddToHead(m_bars[i]);
    }
    const int offset = m_offset;
    if (m_block == 0 || offset == m_n - 1) {
      m_low = m_headLow;
      m_high = m_headHigh;
    } else {
      m_low = std::min(m_headLow, m_tailLows[offset + 1]);
      m_high = std::max(m_headHigh, m_tailHighs[offset + 1]);
    }
  }
  float Low() const { return m_low; }
  float High() const { return m_high; }

 private:
  void AddToHead(const CBar& bar) {
    m_headLow = std::min(m_headLow, bar.low);
    m_headHigh = std::max(m_headHigh, bar.high);
  }
  // The extremes of every tail of block `block`: entry k covers its bars k ... n - 1.
  void TakeSuffixes(int block) {
    m_tailLows.resize(static_cast<size_t>(m_n));
    m_tailHighs.resize(static_cast<size_t>(m_n));
    const CBar* bars = m_bars + static_cast<size_t>(block) * static_cast<size_t>(m_n);
    float low = bars[m_n - 1].low;
    float high = bars[m_n - 1].high;
    for (int k = m_n - 1; k >= 0; --k) {
      low = std::min(low, bars[k].low);
      high = std::max(high, bars[k].high);
      m_tailLows[k] = low;
      m_tailHighs[k] = high;
    }
  }

  const CBar* m_bars;
  int m_n;
  int m_block;   // the block of the bar the window ends at
  int m_offset;  // that bar's place in its block
  float m_headLow = 0;
  float m_headHigh = 0;
  float m_low = 0;
  float m_high = 0;
  std::vector<float> m_tailLows;
  std::vector<float> m_tailHighs;
};

// Bars start ... end - 1 with every plot undrawn: what a kind shows when its lengths leave
// nothing to compute.
template <class Records>
void DrawNothing(Records& records, int start, int end) {
  for (int i = start; i < end; ++i) {
    for (int k = 0; k < 4; ++k) SetPlot(records[i], k, false, 0);
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------

void CMovingAverage::UpdateFrom(int index) {
  const int start = std::max(index, 0);
  const int end = PassEnd();
  if (start >= end) return;
  const CBar* bars = m_barSet->GetBars().data();
  float CBar::*prices[4];
  for (int k = 0; k < 4; ++k) prices[k] = PriceField(m_p.type[k]);
  for (int i = start; i < end; ++i) {
    CMovingAverageBar& r = m_bars[i];
    ClearDrawn(r);
    for (int k = 0; k < 4; ++k) {
      const int n = m_p.length[k];
      if (n <= 0) {
        r.m_average[k] = 0;
        SetPlot(r, k, false, 0);
        continue;
      }
      const float previous = i > 0 ? m_bars[i - 1].m_average[k] : 0.0f;
      const float dropped = i >= n ? bars[i - n].*prices[k] : 0.0f;
      r.m_average[k] = RunningAverage(i, n, previous, bars[i].*prices[k], dropped);
      SetPlot(r, k, i >= n - 1, r.m_average[k]);
    }
  }
}

// ---------------------------------------------------------------------------------------------

void CStochastic::UpdateFrom(int index) {
  const int start = std::max(index, 0);
  const int end = PassEnd();
  if (start >= end) return;
  const int n = m_p.fastKL;
  const int s = m_p.slowKL;
  const int d = m_p.fastDL;
  if (n <= 0 || s <= 0 || d <= 0) {
    DrawNothing(m_bars, start, end);
    return;
  }
  const CBar* bars = m_barSet->GetBars().data();
  CWindowExtremes window(bars, n, start);
  const float buyZone = static_cast<float>(m_p.buyZone);
  const float sellZone = static_cast<float>(m_p.sellZone);
  const int64_t slowKFrom = int64_t{s} - 1;
  const int64_t slowDFrom = int64_t{d} + s - 1;
  for (int i = start; i < end; ++i) {
    window.Advance(i);
    CStochasticBar& r = m_bars[i];
    const CBar& bar = bars[i];
    ClearDrawn(r);
    if (i == 0) {
      // Both ends at the first low, so that the first raw %K is 0.
      r.m_low = bar.low;
      r.m_high = bar.low;
    } else if (i < n) {
      r.m_low = std::min(bar.low, m_bars[i - 1].m_low);
      r.m_high = std::max(bar.high, m_bars[i - 1].m_high);
    } else {
      r.m_low = window.Low();
      r.m_high = window.High();
    }
    r.m_rawK = r.m_high == r.m_low ? 0.0f : 100.0f * (bar.close - r.m_low) / (r.m_high - r.m_low);
    if (i == 0) {
      r.m_k = 0;
      r.m_d = 0;
    } else {
      r.m_k = RunningAverage(i, s, m_bars[i - 1].m_k, r.m_rawK, i >= s ? m_bars[i - s].m_rawK : 0);
      r.m_d = RunningAverage(i, d, m_bars[i - 1].m_d, r.m_k, i >= d ? m_bars[i - d].m_k : 0);
    }
    SetPlot(r, 0, From(i, slowKFrom), r.m_k);
    SetPlot(r, 1, From(i, slowDFrom), r.m_d);
    SetPlot(r, 2, true, buyZone);
    SetPlot(r, 3, true, sellZone);
  }
}

// ---------------------------------------------------------------------------------------------

void CVolumeIndicator::UpdateFrom(int index) {
  const int start = std::max(index, 0);
  const int end = PassEnd();
  if (start >= end) return;
  const CBar* bars = m_barSet->GetBars().data();
  for (int i = start; i < end; ++i) {
    CIndicatorBar& r = m_bars[i];
    SetPlot(r, 0, true, static_cast<float>(bars[i].volume));
    for (int k = 1; k < 4; ++k) SetPlot(r, k, false, 0);
  }
}

// ---------------------------------------------------------------------------------------------

void CExponentialAverage::UpdateFrom(int index) {
  const int start = std::max(index, 0);
  const int end = PassEnd();
  if (start >= end) return;
  const int n = m_p.length;
  if (n <= 0) {
    DrawNothing(m_bars, start, end);
    return;
  }
  const float a = static_cast<float>(2.0 / (n + 1.0));
  const CBar* bars = m_barSet->GetBars().data();
  for (int i = start; i < end; ++i) {
    CExponentialAverageBar& r = m_bars[i];
    const float close = bars[i].close;
    // The first n bars take the close itself; smoothing starts after them.
    r.m_average = i < n ? close : (1.0f - a) * m_bars[i - 1].m_average + a * close;
    ClearDrawn(r);
    SetPlot(r, 0, i >= n - 1, r.m_average);
    for (int k = 1; k < 4; ++k) SetPlot(r, k, false, 0);
  }
}

// ---------------------------------------------------------------------------------------------

void CMacd::UpdateFrom(int index) {
  const int start = std::max(index, 0);
  const int end = PassEnd();
  if (start >= end) return;
  const int f = m_p.fastXA;
  const int s = m_p.slowXA;
  const int m = m_p.macdMA;
  if (f <= 0 || s <= 0 || m <= 0) {
    DrawNothing(m_bars, start, end);
    return;
  }
  const float fastWeight = static_cast<float>(2.0 / (f + 1.0));
  const float slowWeight = static_cast<float>(2.0 / (s + 1.0));
  const float signalWeight = static_cast<float>(2.0 / (m + 1.0));
  const int64_t macdFrom = int64_t{std::max(f, s)} - 1;
  const int64_t signalFrom = int64_t{std::max(f, s)} + m - 1;
  const CBar* bars = m_barSet->GetBars().data();
  for (int i = start; i < end; ++i) {
    CMacdBar& r = m_bars[i];
    const float close = bars[i].close;
    float macd;
    if (i == 0) {
      r.m_fast = close;
      r.m_slow = close;
      macd = 0;
      r.m_signal = 0;
    } else {
      const CMacdBar& prev = m_bars[i - 1];
      r.m_fast = (1.0f - fastWeight) * prev.m_fast + fastWeight * close;
      r.m_slow = (1.0f - slowWeight) * prev.m_slow + slowWeight * close;
      macd = r.m_fast - r.m_slow;
      r.m_signal = (1.0f - signalWeight) * prev.m_signal + signalWeight * macd;
    }
    ClearDrawn(r);
    SetPlot(r, 0, true, 0);
    SetPlot(r, 1, From(i, macdFrom), macd);
    SetPlot(r, 2, From(i, signalFrom), r.m_signal);
    SetPlot(r, 3, false, 0);
  }
}

// ---------------------------------------------------------------------------------------------

void CPercentR::UpdateFrom(int index) {
  const int start = std::max(index, 0);
  const int end = PassEnd();
  if (start >= end) return;
  const int n = m_p.length;
  if (n <= 0) {
    DrawNothing(m_bars, start, end);
    return;
  }
  const CBar* bars = m_barSet->GetBars().data();
  CWindowExtremes window(bars, n, start);
  const float buyZone = static_cast<float>(m_p.buyZone);
  const float sellZone = static_cast<float>(m_p.sellZone);
  for (int i = start; i < end; ++i) {
    window.Advance(i);
    CPercentRBar& r = m_bars[i];
    const CBar& bar = bars[i];
    if (i == 0) {
      r.m_low = bar.low;
      r.m_high = bar.low;
    } else if (i < n - 1) {
      r.m_low = std::min(bar.low, m_bars[i - 1].m_low);
      r.m_high = std::max(bar.high, m_bars[i - 1].m_high);
    } else {
      r.m_low = window.Low();
      r.m_high = window.High();
    }
    // A window without range has no position in it: 0, as the stochastic's raw %K.
    const float range = r.m_high - r.m_low;
    const float percentR = range == 0 ? 0.0f : 100.0f - (r.m_high - bar.close) / range * 100.0f;
    ClearDrawn(r);
    SetPlot(r, 0, i >= n - 1, percentR);
    SetPlot(r, 1, true, buyZone);
    SetPlot(r, 2, true, sellZone);
    SetPlot(r, 3, false, 0);
  }
}

// ---------------------------------------------------------------------------------------------

void CRsi::UpdateFrom(int index) {
  const int start = std::max(index, 0);
  const int end = PassEnd();
  if (start >= end) return;
  const int n = m_p.length;
  if (n <= 0) {
    DrawNothing(m_bars, start, end);
    return;
  }
  const CBar* bars = m_barSet->GetBars().data();
  const float buyZone = static_cast<float>(m_p.buyZone);
  const float sellZone = static_cast<float>(m_p.sellZone);
  // The running averages leave rounding behind when a move drops out of the window; once
  // the window holds no gain (or no loss) at all that residue, of either sign, would be all
  // the ratio is made of. The bars with a gain and with a loss in the window are counted, an
  // average with nothing to average is 0, and an average is never below 0. The counts start
  // as those of the window of the bar before the first one visited.
  int gains = 0;
  int losses = 0;
  for (int j = std::max(start - n, 1); j < start; ++j) {
    gains += m_bars[j].m_gain > 0;
    losses += m_bars[j].m_loss > 0;
  }
  for (int i = start; i < end; ++i) {
    CRsiBar& r = m_bars[i];
    if (i == 0) {
      r.m_gain = 0;
      r.m_loss = 0;
      r.m_averageGain = 0;
      r.m_averageLoss = 0;
    } else {
      const float close = bars[i].close;
      const float previousClose = bars[i - 1].close;
      r.m_gain = close > previousClose ? close - previousClose : 0.0f;
      r.m_loss = previousClose >= close ? previousClose - close : 0.0f;
      gains += r.m_gain > 0;
      losses += r.m_loss > 0;
      const CRsiBar& prev = m_bars[i - 1];
      const bool full = i >= n;
      if (full && i - n >= 1) {
        gains -= m_bars[i - n].m_gain > 0;
        losses -= m_bars[i - n].m_loss > 0;
      }
      const float averageGain =
          RunningAverage(i, n, prev.m_averageGain, r.m_gain, full ? m_bars[i - n].m_gain : 0);
      const float averageLoss =
          RunningAverage(i, n, prev.m_averageLoss, r.m_loss, full ? m_bars[i - n].m_loss : 0);
      r.m_averageGain = gains > 0 ? std::max(averageGain, 0.0f) : 0.0f;
      r.m_averageLoss = losses > 0 ? std::max(averageLoss, 0.0f) : 0.0f;
    }
    const float sum = r.m_averageGain + r.m_averageLoss;
    const float rsi = sum == 0 ? 0.0f : std::min(100.0f * r.m_averageGain / sum, 100.0f);
    ClearDrawn(r);
    SetPlot(r, 0, i >= n - 1, rsi);
    SetPlot(r, 1, true, buyZone);
    SetPlot(r, 2, true, sellZone);
    SetPlot(r, 3, false, 0);
  }
}

// ---------------------------------------------------------------------------------------------

void CWeightedAverage::UpdateFrom(int index) {
  const int start = std::max(index, 0);
  const int end = PassEnd();
  if (start >= end) return;
  const int n = m_p.length;
  if (n <= 0) {
    DrawNothing(m_bars, start, end);
    return;
  }
  const CBar* bars = m_barSet->GetBars().data();
  const double weights = static_cast<double>(n) * (n + 1.0) / 2.0;
  // The weighted sum (weights n ... 1 from the newest bar back) and the plain sum of the
  // window slide in constant time per bar. Prices are floats, so both sums are exact in
  // double for any realistic price range; they are still taken afresh every n bars, so that
  // a freak price cannot leave rounding behind once it has left the window.
  double weighted = 0;
  double plain = 0;
  bool anchored = false;
  for (int i = start; i < end; ++i) {
    CIndicatorBar& r = m_bars[i];
    ClearDrawn(r);
    for (int k = 1; k < 4; ++k) SetPlot(r, k, false, 0);
    if (i < n - 1) {
      SetPlot(r, 0, false, 0);
      continue;
    }
    if (!anchored || (i - (n - 1)) % n == 0) {
      weighted = 0;
      plain = 0;
      for (int k = 0; k < n; ++k) {
        const double close = bars[i - k].close;
        weighted += (n - k) * close;
        plain += close;
      }
      anchored = true;
    } else {
      const double close = bars[i].close;
      weighted += n * close - plain;
      plain += close - bars[i - n].close;
    }
    SetPlot(r, 0, true, static_cast<float>(weighted / weights));
  }
}
