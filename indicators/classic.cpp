#include "indicators/classic.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "data/bar.h"
#include "data/barset.h"
#include "indicators/classicsupport.h"
#include "indicators/kinds.h"

using classic::ClearDrawn;
using classic::CPlotValue;
using classic::From;
using classic::PriceField;
using classic::RunningAverage;
using classic::SetDrawn;
using classic::SetPlot;
using classic::SetPlots;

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

  struct CExtremes {
    float low;
    float high;
  };

  // Moves the window on to end at bar i, the bar after the previous one, and gives its
  // extremes. They come back by value, so that a caller's loop keeps them in registers.
  CExtremes Advance(int i) {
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
    if (m_block == 0 || offset == m_n - 1) return {m_headLow, m_headHigh};
    return {std::min(m_headLow, m_tailLows[offset + 1]),
            std::max(m_headHigh, m_tailHighs[offset + 1])};
  }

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
  std::vector<float> m_tailLows;
  std::vector<float> m_tailHighs;
};

// `value` when `keep` holds, else 0, chosen by a mask instead of a branch: where prices go up
// and down at random, a branch guesses wrong at every other bar, and the compiler makes one
// of a plain `keep ? value : 0`.
inline float KeepIf(bool keep, float value) {
  return std::bit_cast<float>(std::bit_cast<uint32_t>(value) & (0u - uint32_t{keep}));
}

// Whether a gain or loss (a float that is 0 or more, never a NaN) is above 0, read from its
// bits: 0 is the only such float whose bits are all clear. Read from the bits, the count does
// not share the comparison that chose the value, which would make that choice a branch again.
inline int Positive(float changeOrZero) {
  return std::bit_cast<uint32_t>(changeOrZero) != 0;
}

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

namespace {

// The sum of a price over the window of n bars ending at bar i (bars 0 ... i while i < n).
// Four partial sums, so that the additions do not wait for each other; prices are floats, so
// the order does not change an exact sum.
double WindowSum(const CBar* bars, int i, int n, float CBar::*price) {
  double partial[4] = {0, 0, 0, 0};
  int j = std::max(i - n + 1, 0);
  for (; j + 4 <= i + 1; j += 4) {
    for (int k = 0; k < 4; ++k) partial[k] += bars[j + k].*price;
  }
  for (; j <= i; ++j) partial[0] += bars[j].*price;
  return (partial[0] + partial[1]) + (partial[2] + partial[3]);
}

// Bars between the fresh sums of a line (or its length, if longer).
constexpr int kAnchorEvery = 4096;

// The moving average's lines over bars start ... end - 1, for one set of lines that are on
// (bit k of kLines: line k has a positive length). Every record gets all four plots and
// averages, 0 where a line is off, so that a line switched off leaves nothing behind.
//
// A line is the mean of its window: the sum of the prices over the window, divided by the
// bars in it. The sum slides in double, one price in and one out per bar. Prices are floats,
// so that sum is exact for any realistic price range and the average is the float nearest
// the true mean. An average carried from bar to bar in float instead keeps every bar's
// rounding in all the later ones: a 20-bar line over a million bars near 4000 wanders 0.27
// away from the mean. The sums are still taken afresh every few thousand bars, so that a
// freak price cannot leave rounding behind for long once it has left the window, on the same
// bars whatever bar a pass starts at; the first bar visited takes them too, so a pass needs
// nothing from the records before it.
//
// Each line's sum stays in a local from bar to bar. Made once per set of lines, so that the
// loop over the lines unrolls into straight code with no test of a line's length per bar.
template <unsigned kLines>
void AverageLines(const CBar* bars, CMovingAverageBar* records, int start, int end,
                  float CBar::*const* prices, const int* lengths) {
  double sums[4] = {0, 0, 0, 0};
  int untilAnchor[4] = {0, 0, 0, 0};  // bars until a line's sum is taken afresh
  for (int i = start; i < end; ++i) {
    FetchAhead(bars, i);
    FetchAheadToWrite(records, i);
    CMovingAverageBar& r = records[i];
    uint32_t drawn = 0;
#pragma GCC unroll 4
    for (int k = 0; k < 4; ++k) {
      if (!(kLines >> k & 1)) {
        r.m_average[k] = 0;
        r.m_value[k] = 0;
        continue;
      }
      const int n = lengths[k];
      if (untilAnchor[k] == 0) {
        sums[k] = WindowSum(bars, i, n, prices[k]);
        // The next fresh sum falls on a multiple of the period, wherever the pass began.
        const int period = std::max(n, kAnchorEvery);
        untilAnchor[k] = period - i % period;
      } else {
        const double dropped = i >= n ? bars[i - n].*prices[k] : 0.0;
        sums[k] += bars[i].*prices[k] - dropped;
      }
      --untilAnchor[k];
      const double count = i < n ? i + 1.0 : static_cast<double>(n);
      const float average = static_cast<float>(sums[k] / count);
      r.m_average[k] = average;
      const bool on = i >= n - 1;
      r.m_value[k] = on ? average : 0.0f;
      drawn |= uint32_t{on} << (8 * k);
    }
    SetDrawn(r, drawn);
  }
}

template <unsigned... kLines>
constexpr auto AverageLinesTable(std::integer_sequence<unsigned, kLines...>) {
  return std::array{&AverageLines<kLines>...};
}

}  // namespace

void CMovingAverage::UpdateFrom(int index) {
  const int start = std::max(index, 0);
  const int end = PassEnd();
  if (start >= end) return;
  float CBar::*prices[4];
  int lengths[4];
  unsigned lines = 0;
  for (int k = 0; k < 4; ++k) {
    prices[k] = PriceField(m_p.type[k]);
    lengths[k] = std::max(m_p.length[k], 0);
    if (lengths[k] > 0) lines |= 1u << k;
  }
  static constexpr auto kKernels = AverageLinesTable(std::make_integer_sequence<unsigned, 16>{});
  kKernels[lines](m_barSet->GetBars().data(), m_bars.data(), start, end, prices, lengths);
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
    FetchAhead(bars, i);
    FetchAheadToWrite(m_bars.data(), i);
    const CWindowExtremes::CExtremes extremes = window.Advance(i);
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
      r.m_low = extremes.low;
      r.m_high = extremes.high;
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
  CIndicatorBar* records = m_bars.data();
  for (int i = start; i < end; ++i) {
    FetchAhead(bars, i);
    FetchAheadToWrite(records, i);
    // Plots 1 to 3 are never drawn and their records hold 0 from the start.
    SetPlots(records[i], CPlotValue{true, static_cast<float>(bars[i].volume)});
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
  const float keep = 1.0f - a;  // the weight of the average so far
  const CBar* bars = m_barSet->GetBars().data();
  // The average stays in a local from bar to bar (see the moving average). Plots 1 to 3 are
  // never drawn and their records hold 0 from the start.
  CExponentialAverageBar* records = m_bars.data();
  float average = start > 0 ? records[start - 1].m_average : 0.0f;
  for (int i = start; i < end; ++i) {
    FetchAhead(bars, i);
    FetchAheadToWrite(records, i);
    CExponentialAverageBar& r = records[i];
    const float close = bars[i].close;
    // The first n bars take the close itself; smoothing starts after them.
    average = i < n ? close : keep * average + a * close;
    r.m_average = average;
    SetPlots(r, CPlotValue{i >= n - 1, average});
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
  // The weights of the averages so far.
  const float fastKeep = 1.0f - fastWeight;
  const float slowKeep = 1.0f - slowWeight;
  const float signalKeep = 1.0f - signalWeight;
  const int64_t macdFrom = int64_t{std::max(f, s)} - 1;
  const int64_t signalFrom = int64_t{std::max(f, s)} + m - 1;
  const CBar* bars = m_barSet->GetBars().data();
  CMacdBar* records = m_bars.data();
  // The three averages stay in locals from bar to bar (see the moving average).
  float fast = 0, slow = 0, signal = 0;
  if (start > 0) {
    const CMacdBar& prev = records[start - 1];
    fast = prev.m_fast;
    slow = prev.m_slow;
    signal = prev.m_signal;
  }
  for (int i = start; i < end; ++i) {
    FetchAhead(bars, i);
    FetchAheadToWrite(records, i);
    CMacdBar& r = records[i];
    const float close = bars[i].close;
    float macd;
    if (i == 0) {
      fast = close;
      slow = close;
      macd = 0;
      signal = 0;
    } else {
      fast = fastKeep * fast + fastWeight * close;
      slow = slowKeep * slow + slowWeight * close;
      macd = fast - slow;
      signal = signalKeep * signal + signalWeight * macd;
    }
    r.m_fast = fast;
    r.m_slow = slow;
    r.m_signal = signal;
    SetPlots(r, CPlotValue{true, 0}, CPlotValue{From(i, macdFrom), macd},
             CPlotValue{From(i, signalFrom), signal});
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
  // The window's extremes stay in locals from bar to bar: read back from the record just
  // stored, every bar would wait for that store.
  CPercentRBar* records = m_bars.data();
  float low = start > 0 ? records[start - 1].m_low : 0.0f;
  float high = start > 0 ? records[start - 1].m_high : 0.0f;
  for (int i = start; i < end; ++i) {
    FetchAhead(bars, i);
    FetchAheadToWrite(records, i);
    const CWindowExtremes::CExtremes extremes = window.Advance(i);
    const CBar& bar = bars[i];
    if (i == 0) {
      low = bar.low;
      high = bar.low;
    } else if (i < n - 1) {
      low = std::min(bar.low, low);
      high = std::max(bar.high, high);
    } else {
      low = extremes.low;
      high = extremes.high;
    }
    // A window without range has no position in it: 0, as the stochastic's raw %K.
    const float range = high - low;
    const float percentR = range == 0 ? 0.0f : 100.0f - (high - bar.close) / range * 100.0f;
    CPercentRBar& r = records[i];
    r.m_low = low;
    r.m_high = high;
    SetPlots(r, CPlotValue{i >= n - 1, percentR}, CPlotValue{true, buyZone},
             CPlotValue{true, sellZone});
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
  // The averages and the previous close stay in locals from bar to bar (see the moving
  // average). A gain or loss is chosen without a branch: on a market that goes up and down at
  // random, a branch would guess wrong at every other bar.
  CRsiBar* records = m_bars.data();
  float averageGain = start > 0 ? records[start - 1].m_averageGain : 0.0f;
  float averageLoss = start > 0 ? records[start - 1].m_averageLoss : 0.0f;
  float previousClose = start > 0 ? bars[start - 1].close : 0.0f;
  for (int i = start; i < end; ++i) {
    CRsiBar& r = records[i];
    FetchAhead(bars, i);
    FetchAheadToWrite(records, i);
    const float close = bars[i].close;
    if (i == 0) {
      r.m_gain = 0;
      r.m_loss = 0;
      averageGain = 0;
      averageLoss = 0;
    } else {
      const float gain = KeepIf(close > previousClose, close - previousClose);
      const float loss = KeepIf(previousClose >= close, previousClose - close);
      r.m_gain = gain;
      r.m_loss = loss;
      gains += Positive(gain);
      losses += Positive(loss);
      float droppedGain = 0;
      float droppedLoss = 0;
      if (i >= n) {
        droppedGain = records[i - n].m_gain;
        droppedLoss = records[i - n].m_loss;
        if (i - n >= 1) {
          gains -= droppedGain > 0;
          losses -= droppedLoss > 0;
        }
      }
      const float nextGain = RunningAverage(i, n, averageGain, gain, droppedGain);
      const float nextLoss = RunningAverage(i, n, averageLoss, loss, droppedLoss);
      averageGain = gains > 0 ? std::max(nextGain, 0.0f) : 0.0f;
      averageLoss = losses > 0 ? std::max(nextLoss, 0.0f) : 0.0f;
    }
    previousClose = close;
    r.m_averageGain = averageGain;
    r.m_averageLoss = averageLoss;
    const float sum = averageGain + averageLoss;
    const float rsi = sum == 0 ? 0.0f : std::min(100.0f * averageGain / sum, 100.0f);
    SetPlots(r, CPlotValue{i >= n - 1, rsi}, CPlotValue{true, buyZone}, CPlotValue{true, sellZone});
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
  // double for any realistic price range; they are still taken afresh every few thousand
  // bars (as the moving average's), so that a freak price cannot leave rounding behind for
  // long once it has left the window.
  const int period = std::max(n, kAnchorEvery);
  double weighted = 0;
  double plain = 0;
  // Bars left until the sums are taken afresh; the first bar visited takes them.
  int untilAnchor = 0;
  CIndicatorBar* records = m_bars.data();
  for (int i = start; i < end; ++i) {
    FetchAhead(bars, i);
    FetchAheadToWrite(records, i);
    CIndicatorBar& r = records[i];
    if (i < n - 1) {
      SetPlots(r, CPlotValue{false, 0});
      continue;
    }
    // Fresh sums fall on bars n - 1, n - 1 + period, ... and on the first bar visited.
    if (untilAnchor == 0) {
      weighted = 0;
      plain = 0;
      for (int k = 0; k < n; ++k) {
        const double close = bars[i - k].close;
        weighted += (n - k) * close;
        plain += close;
      }
      untilAnchor = period - (i - (n - 1)) % period;
    } else {
      const double close = bars[i].close;
      weighted += n * close - plain;
      plain += close - bars[i - n].close;
    }
    --untilAnchor;
    SetPlots(r, CPlotValue{true, static_cast<float>(weighted / weights)});
  }
}
