// Bar sets and helpers for the trade signal tests: sets made bar by bar or from a seeded random
// walk, the trade signal attached with chosen parameters, and a search over seeds for a set on
// which a wanted rule fires.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "data/bar.h"
#include "data/barset.h"
#include "data/tests/testsupport.h"
#include "indicators/indicator.h"
#include "indicators/kinds.h"
#include "indicators/primitives.h"
#include "tradesignal/tradesignal.h"
#include "tradesignal/veltrix13.h"

namespace sigtest {

inline constexpr int32_t kFirstDay = 1700000000;

struct COhlc {
  float open;
  float low;
  float high;
  float close;
};

// A random walk with the features the core reacts to: trends that turn, flat bars, gaps and
// occasional large moves.
inline std::vector<COhlc> RandomWalk(uint32_t seed, int count) {
  std::mt19937 rng(seed);
  std::normal_distribution<double> step(0.0, 1.0);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<COhlc> bars;
  double price = 100;
  double drift = 0;
  for (int i = 0; i < count; ++i) {
    if (i % 15 == 0) drift = 0.6 * step(rng);
    const double kind = unit(rng);
    COhlc b;
    if (kind < 0.02) {
      const float flat = static_cast<float>(std::round(price * 4) / 4);
      b = {flat, flat, flat, flat};
    } else {
      double open = price + (kind < 0.08 ? 2 * step(rng) : 0.1 * step(rng));
      double close = open + drift + (kind > 0.98 ? 6 * step(rng) : 0.8 * step(rng));
      open = std::max(open, 5.0);
      close = std::max(close, 5.0);
      const double high = std::max(open, close) + std::fabs(0.5 * step(rng));
      const double low = std::max(1.0, std::min(open, close) - std::fabs(0.5 * step(rng)));
      b = {static_cast<float>(std::round(open * 100) / 100),
           static_cast<float>(std::round(low * 100) / 100),
           static_cast<float>(std::round(high * 100) / 100),
           static_cast<float>(std::round(close * 100) / 100)};
      b.low = std::min({b.low, b.open, b.close});
      b.high = std::max({b.high, b.open, b.close});
    }
    bars.push_back(b);
    price = b.close;
  }
  return bars;
}

// A set of `interval` with one bar per `spacing` seconds from `start`.
inline std::unique_ptr<CBarSet> MakeBars(const std::vector<COhlc>& bars,
                                         BarInterval interval = BarInterval::Daily,
                                         int32_t start = kFirstDay, int32_t spacing = 86400) {
  std::unique_ptr<CBarSet> set = MakeSet(interval, interval == BarInterval::Minutes ? 5 : 1);
  for (size_t i = 0; i < bars.size(); ++i) {
    const COhlc& b = bars[i];
    set->InsertBar(
        MakeBar(b.open, b.low, b.high, b.close, 100, start + spacing * static_cast<int32_t>(i)),
        static_cast<int>(i));
  }
  return set;
}

// Times of 5-minute bars of a 9:30 to 16:00 session, weekdays only, from 2 January 2024 on, in
// the current zone.
inline std::vector<int32_t> SessionTimes(int count) {
  std::vector<int32_t> times;
  for (int day = 0; static_cast<int>(times.size()) < count; ++day) {
    const int32_t midnight = Local(2024, 1, 2 + day);
    const int weekday = (2 + day) % 7;  // 2 January 2024 was a Tuesday
    if (weekday == 6 || weekday == 0) continue;
    for (int slot = 0; slot < 78 && static_cast<int>(times.size()) < count; ++slot) {
      times.push_back(midnight + 9 * 3600 + 1800 + slot * 300);
    }
  }
  return times;
}

inline std::unique_ptr<CBarSet> MakeTimedBars(const std::vector<COhlc>& bars,
                                              const std::vector<int32_t>& times) {
  std::unique_ptr<CBarSet> set = MakeSet(BarInterval::Minutes, 5);
  set->m_session_open = 570;
  set->m_session_close = 960;
  for (size_t i = 0; i < bars.size(); ++i) {
    const COhlc& b = bars[i];
    set->InsertBar(MakeBar(b.open, b.low, b.high, b.close, 100, times[i]), static_cast<int>(i));
  }
  return set;
}

// The factory parameters of `kind` with some values replaced.
inline std::vector<CIndicatorParam> Params(const char* kind,
                                           const std::vector<CIndicatorParam>& changes) {
  std::vector<CIndicatorParam> params = FactoryParameters(kind);
  for (CIndicatorParam& param : params) {
    for (const CIndicatorParam& change : changes) {
      if (change.m_name == param.m_name) param = change;
    }
  }
  return params;
}

template <class Kind>
Kind* Attach(CBarSet& set, const char* kindName, const std::vector<CIndicatorParam>& changes,
             bool alert = false) {
  std::unique_ptr<CIndicator> made = CreateIndicator(kindName, &set, alert);
  Kind* kind = dynamic_cast<Kind*>(made.get());
  if (kind == nullptr) return nullptr;
  for (const CIndicatorParam& param : Params(kindName, changes)) kind->AddParameter(param);
  set.AttachIndicator(std::move(made));
  return kind;
}

inline CTradeSignalIndicator* AttachSignal(CBarSet& set,
                                           const std::vector<CIndicatorParam>& changes,
                                           bool alert = false) {
  return Attach<CTradeSignalIndicator>(set, "VeltrixTS", changes, alert);
}

inline CIndicatorParam Int(const char* key, int32_t value) {
  return CIndicatorParam(key, value);
}
inline CIndicatorParam Float(const char* key, float value) {
  return CIndicatorParam(key, value);
}
inline CIndicatorParam Bool(const char* key, bool value) {
  return CIndicatorParam(key, value);
}
inline CIndicatorParam Mode(uint32_t bits) {
  return CIndicatorParam("TSMODE", static_cast<int32_t>(bits | 0x3));
}

// A seeded random set with the trade signal on it.
struct CSignalSet {
  std::vector<COhlc> ohlc;
  std::unique_ptr<CBarSet> set;
  CTradeSignalIndicator* signal = nullptr;
};

// A daily set, or with `intraday` a 5-minute set of whole sessions.
inline CSignalSet MakeSignalSet(uint32_t seed, int count,
                                const std::vector<CIndicatorParam>& changes,
                                bool intraday = false) {
  CSignalSet s;
  s.ohlc = RandomWalk(seed, count);
  s.set = intraday ? MakeTimedBars(s.ohlc, SessionTimes(count)) : MakeBars(s.ohlc);
  s.signal = AttachSignal(*s.set, changes);
  return s;
}

// The first bar on which `wanted` holds, searching seeds from `firstSeed`; the set is kept in
// `out`. -1 when no seed of the range gives one.
inline int FindBar(uint32_t firstSeed, int seeds, int count,
                   const std::vector<CIndicatorParam>& changes,
                   const std::function<bool(const CTradeSignalIndicator&, int)>& wanted,
                   CSignalSet* out, bool intraday = false) {
  for (uint32_t seed = firstSeed; seed < firstSeed + static_cast<uint32_t>(seeds); ++seed) {
    CSignalSet s = MakeSignalSet(seed, count, changes, intraday);
    for (int i = 0; i < count; ++i) {
      if (wanted(*s.signal, i)) {
        *out = std::move(s);
        return i;
      }
    }
  }
  return -1;
}

// The bar of the trade list's first exit whose codes are `codes`.
inline bool HasExitCode(const CTradeSignalIndicator& ts, int i, const char* code) {
  const CTradeSignalBar& r = ts.Record(i);
  return (r.m_exited || r.m_exit2) && r.ExitCodes() == code;
}

class SignalTestBase : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(PrimitivesBound() || BindPrimitives()); }
};

}  // namespace sigtest
