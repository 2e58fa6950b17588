// A bar set for the trade signal benchmarks: `count` 5-minute bars of a seeded random walk
// (steps of 0.25 standard deviation, a 0.1 wick on each side, never below 1). The same seed
// gives the same bars, so the figures of different programs are comparable.
#pragma once

#include <algorithm>
#include <memory>
#include <random>

#include "data/barset.h"
#include "tradesignal/traderecord.h"

// TSMODE with every exit and re-entry rule on: the trade signal's busiest pass.
inline constexpr uint32_t kBenchEveryExitRule =
    kTsNthBar | kTsGreenBar | kTsBreakEven | kTsTrailing | kTsVeltrixStop | kTsMovingAverage |
    kTsIntelligentNth | kTsDayTrading | kTsHalfSize | kTsAdaptiveProfit | kTsReEnter |
    kTsIntraTradeRisk | kTsExtremeRisk | 0x3;

// The request of the benchmarks' 5-minute sets: symbol "BENCH", every time of 2001 to 2033.
inline CBarSetRequest BenchSetRequest() {
  CBarSetRequest request;
  request.symbol = "BENCH";
  request.minutes = 5;
  request.start = 1000000000;
  request.end = 2000000000;
  return request;
}

inline std::unique_ptr<CBarSet> MakeRandomWalkSet(int count, unsigned seed = 7) {
  auto set = std::make_unique<CBarSet>(BenchSetRequest());
  set->ReserveBars(count);
  std::mt19937 rng(seed);
  std::normal_distribution<float> step(0.0f, 0.25f);
  float price = 100;
  for (int i = 0; i < count; ++i) {
    const float open = price;
    price = std::max(1.0f, price + step(rng));
    const float high = std::max(open, price) + 0.1f;
    const float low = std::min(open, price) - 0.1f;
    set->AddBar(MakeBar(open, low, high, price, 100, 1000000000 + i * 300));
  }
  return set;
}
