// The signal core through Veltrix13 and the trade signal, computing through the primitives
// library beside the test program.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "tradesignal/signalcore.h"
#include "tradesignal/tests/signalsets.h"

namespace {

using namespace sigtest;

class SignalCoreTest : public SignalTestBase {};

// N = 3T + 18, U = 67 + T, L = 33 - T, filled at construction.
TEST_F(SignalCoreTest, DerivedTablesFollowTheSensitivity) {
  auto set = MakeBars(RandomWalk(1, 20));
  CTradeSignalIndicator* ts = AttachSignal(*set, {});
  ASSERT_NE(ts, nullptr);
  for (int t = 0; t < 15; ++t) {
    EXPECT_EQ(ts->SlowLengthTable(t), 3 * t + 18) << t;
    EXPECT_FLOAT_EQ(ts->UpperLevelTable(t), 67.0f + t) << t;
    EXPECT_FLOAT_EQ(ts->LowerLevelTable(t), 33.0f - t) << t;
  }
  const CSignalCoreConfig cfg = MakeSignalCoreConfig(0, 2, 0);
  EXPECT_EQ(cfg.s, 0);
  EXPECT_EQ(cfg.window, 1);
  EXPECT_EQ(MakeSignalCoreConfig(4, 2, 0).s, 3);
  EXPECT_EQ(MakeSignalCoreConfig(4, 2, 0).window, 9);
}

// With T = 0 and T = 1 the reflection line of a bar reflects the bar itself: L when the close
// is in the upper half, H otherwise.
TEST_F(SignalCoreTest, LowSensitivityReflectsTheBarItself) {
  for (int32_t t : {0, 1}) {
    auto set = MakeBars(RandomWalk(7, 60));
    auto* v13 = Attach<CVeltrix13Indicator>(*set, "Veltrix13", {Int("RISK", t)});
    ASSERT_NE(v13, nullptr);
    for (int i = 1; i < set->GetCount(); ++i) {
      const CBar& b = set->GetBar(i);
      const float expected = b.close >= (b.high + b.low) / 2 ? b.low : b.high;
      EXPECT_FLOAT_EQ(v13->Record(i).m_reflect, expected) << "T " << t << " bar " << i;
    }
    EXPECT_EQ(v13->Record(0).m_reflect, 0.0f);
  }
}

// A window of equal prices gives %K 0 (oversold while 33 - S > 0); a bar without range takes
// the three-bar move average as its volatility.
TEST_F(SignalCoreTest, FlatBarsKeepTheSeriesFinite) {
  std::vector<COhlc> bars = RandomWalk(3, 30);
  for (int i = 30; i < 45; ++i) bars.push_back({50, 50, 50, 50});
  auto set = MakeBars(bars);
  auto* v13 = Attach<CVeltrix13Indicator>(*set, "Veltrix13", {});
  for (int i = 40; i < 45; ++i) {
    const CSignalBar& r = v13->Record(i);
    EXPECT_EQ(r.m_pctK, 0.0f) << i;
    EXPECT_TRUE(r.m_oversold) << i;
    EXPECT_FALSE(r.m_overbought) << i;
    EXPECT_FLOAT_EQ(r.m_volatility, r.m_avgMove3) << i;
    EXPECT_TRUE(std::isfinite(r.m_lowerStop) && std::isfinite(r.m_upperStop)) << i;
  }
  const CSignalBar& flat = v13->Record(31);
  EXPECT_FLOAT_EQ(flat.m_volatility, flat.m_avgMove3);
  EXPECT_NE(flat.m_volatility, flat.m_avgRange);
}

// The invariants of every bar: no signal on bars 0 and 1, an open beyond a trailing stop moves
// it to the open, the stop lines and markers drawn exactly as the states say.
TEST_F(SignalCoreTest, Veltrix13DrawsTheCore) {
  for (uint32_t seed = 10; seed < 14; ++seed) {
    auto set = MakeBars(RandomWalk(seed, 400));
    auto* v13 = Attach<CVeltrix13Indicator>(*set, "Veltrix13", {Float("DEVIATION", 0.5f)});
    int buys = 0;
    int sells = 0;
    for (int i = 0; i < set->GetCount(); ++i) {
      const CSignalBar& r = v13->Record(i);
      const CBar& b = set->GetBar(i);
      if (i < 2) {
        EXPECT_FALSE(r.m_draw[0] || r.m_draw[1]) << i;
      }
      const float longLevel = (1.0f - 0.5f / 100.0f) * r.m_lowerStop;
      if (b.open <= longLevel && !(i > 0 && v13->Record(i - 1).m_long)) {
        EXPECT_EQ(r.m_longTrail, b.open) << i;
      }
      if (r.m_draw[0]) {
        ++buys;
        EXPECT_EQ(r.m_value[0], b.high);
        EXPECT_TRUE(r.m_long && r.m_overbought);
      }
      if (r.m_draw[1]) {
        ++sells;
        EXPECT_EQ(r.m_value[1], b.low);
        EXPECT_TRUE(r.m_short && r.m_oversold);
      }
      EXPECT_FALSE(r.m_long && r.m_short);
      EXPECT_EQ(r.m_draw[2] != 0, r.m_long && r.m_longTrail > 0 && b.high >= r.m_longTrail) << i;
      EXPECT_EQ(r.m_draw[3] != 0,
                r.m_short && r.m_shortTrail < kNoUpperStop && b.low <= r.m_shortTrail)
          << i;
      if (i > 0 && v13->Record(i - 1).m_long && r.m_long) {
        EXPECT_GE(r.m_longTrail, v13->Record(i - 1).m_longTrail) << i;
      }
    }
    EXPECT_GT(buys, 0) << seed;
    EXPECT_GT(sells, 0) << seed;
  }
}

// The trade signal computes the same core: its states and stops equal Veltrix13's.
TEST_F(SignalCoreTest, TradeSignalSharesTheCore) {
  auto set = MakeBars(RandomWalk(21, 500));
  auto* v13 = Attach<CVeltrix13Indicator>(*set, "Veltrix13", {Int("RISK", 3)});
  CTradeSignalIndicator* ts = AttachSignal(*set, {Int("RISK", 3)});
  for (int i = 0; i < set->GetCount(); ++i) {
    const CSignalBar& a = v13->Record(i);
    const CTradeSignalBar& b = ts->Record(i);
    ASSERT_EQ(a.m_long, b.m_long) << i;
    ASSERT_EQ(a.m_short, b.m_short) << i;
    ASSERT_EQ(a.m_longTrail, b.m_longTrail) << i;
    ASSERT_EQ(a.m_shortTrail, b.m_shortTrail) << i;
    ASSERT_EQ(a.m_pctK, b.m_pctK) << i;
    EXPECT_EQ(b.m_signal.m_noSignal, !(a.m_draw[0] || a.m_draw[1])) << i;
  }
}

// A live change of the newest bar recomputes it from the state saved after the bar before;
// the result equals a computation from bar 0.
TEST_F(SignalCoreTest, Veltrix13ResumesAtTheNewestBar) {
  std::vector<COhlc> bars = RandomWalk(5, 300);
  auto set = MakeBars(bars);
  auto* v13 = Attach<CVeltrix13Indicator>(*set, "Veltrix13", {});
  std::mt19937 rng(9);
  std::uniform_real_distribution<float> move(-3, 3);
  const int last = set->GetCount() - 1;
  for (int round = 0; round < 20; ++round) {
    CBar& b = set->GetMutableBar(last);
    b.close += move(rng);
    b.high = std::max(b.high, b.close);
    b.low = std::min(b.low, b.close);
    set->UpdateIndicatorsFrom(last);
    std::vector<CSignalBar> live(v13->AllRecords().begin(), v13->AllRecords().end());
    v13->UpdateFrom(0);
    for (int i = 0; i <= last; ++i) {
      ASSERT_EQ(std::memcmp(&live[i], &v13->Record(i), sizeof(CSignalBar)), 0)
          << "round " << round << " bar " << i;
    }
  }
}

// On a Filter Chart a window without range keeps the extremes last seen instead of giving 0.
TEST_F(SignalCoreTest, FilterChartHoldsTheWindowExtremes) {
  struct CFilter final : ITradeSignalChart {
    bool IsFilterChart() const override { return true; }
    CTradeSignalIndicator* SourceTradeSignal() const override { return nullptr; }
  } filter;
  std::vector<COhlc> bars;
  for (int i = 0; i < 40; ++i) bars.push_back({80, 75, 85, i % 2 ? 84.0f : 76.0f});
  for (int i = 0; i < 12; ++i) bars.push_back({80, 80, 80, 80});
  auto set = MakeBars(bars);
  CTradeSignalIndicator* ts = AttachSignal(*set, {});
  ts->SetChart(&filter);
  ts->UpdateFrom(0);
  const int last = set->GetCount() - 1;
  // The window of the last bar holds only flat bars: its %K is taken against the held range.
  EXPECT_FLOAT_EQ(ts->Record(last).m_pctK, 50.0f);
  ts->SetChart(nullptr);
  ts->UpdateFrom(0);
  EXPECT_EQ(ts->Record(last).m_pctK, 0.0f);
}

// Auto-calibration: no signal before relative bar 14, signals after it, and the stops
// adjusted by the previous bar's deviation adjustment.
TEST_F(SignalCoreTest, AutoCalibrationVotes) {
  auto set = MakeBars(RandomWalk(12, 600));
  CTradeSignalIndicator* ts = AttachSignal(*set, {Mode(kTsAutoCalibration)});
  int signals = 0;
  for (int i = 0; i < set->GetCount(); ++i) {
    const CTradeSignalBar& r = ts->Record(i);
    if (i <= 13) {
      EXPECT_TRUE(r.m_signal.m_noSignal) << i;
    }
    if (!r.m_signal.m_noSignal) ++signals;
    const float a = r.m_signal.m_devAdjust;
    EXPECT_TRUE(a == -0.2f || a == 0.2f || a == 0.0f);
    if (i > 0) {
      const float prev = ts->Record(i - 1).m_signal.m_devAdjust;
      EXPECT_FLOAT_EQ(r.m_signal.m_adjLower, (1.0f - prev / 100.0f) * r.m_lowerStop);
      EXPECT_FLOAT_EQ(r.m_signal.m_adjUpper, (1.0f + prev / 100.0f) * r.m_upperStop);
    }
  }
  EXPECT_GT(signals, 0);
}

// The change prices of the newest bar: the buy price is 0 while long, the sell price 0 while
// short, and otherwise never below (above) the trailing stop.
TEST_F(SignalCoreTest, ChangePricesOfTheNewestBar) {
  int checked = 0;
  for (uint32_t seed = 30; seed < 60 && checked < 4; ++seed) {
    auto set = MakeBars(RandomWalk(seed, 120));
    CTradeSignalIndicator* ts = AttachSignal(*set, {});
    const CTradeSignalBar& r = ts->Record(set->GetCount() - 1);
    if (r.m_long) {
      EXPECT_EQ(ts->BuyChangePrice(), 0.0f);
      EXPECT_LE(ts->SellChangePrice(), r.m_longTrail);
      EXPECT_GT(ts->SellChangePrice(), 0.0f);
      ++checked;
    } else if (r.m_short) {
      EXPECT_EQ(ts->SellChangePrice(), 0.0f);
      EXPECT_GE(ts->BuyChangePrice(), r.m_shortTrail);
      ++checked;
    }
  }
  EXPECT_GT(checked, 0);
}

// A saved chart with ContractSize 0 (or PointValues 0) reads 1 and is rewritten to 1.
TEST_F(SignalCoreTest, ZeroSizeAndPointValueAreReplaced) {
  auto set = MakeBars(RandomWalk(2, 30));
  CTradeSignalIndicator* ts =
      AttachSignal(*set, {Int("ContractSize", 0), Float("PointValues", 0.0f)});
  EXPECT_EQ(ts->m_contractSize, 1);
  EXPECT_EQ(ts->m_pointValues, 1.0f);
  EXPECT_EQ(ts->FindParameter("ContractSize")->ToText(), "1");
  EXPECT_EQ(ts->FindParameter("PointValues")->ToText(), "1.0");
  EXPECT_EQ(ts->Params().m_contractSize, 1);
}

// The parameters as the report reads them, and the constructor values before any are read.
TEST_F(SignalCoreTest, ParamsReportTheCurrentValues) {
  auto set = MakeBars(RandomWalk(2, 30));
  CTradeSignalIndicator bare("VeltrixTS", set.get());
  EXPECT_EQ(bare.Params().m_risk, 5);
  EXPECT_EQ(bare.Params().m_tsMode, 0u);
  CTradeSignalIndicator* ts = AttachSignal(*set, {Int("NthBar", 7), Float("Trailing", 40)});
  const CTradeParams p = ts->Params();
  EXPECT_EQ(p.m_risk, 4);
  EXPECT_EQ(p.m_tsMode, 2u);
  EXPECT_EQ(p.m_nthBar, 7);
  EXPECT_EQ(p.m_trailing, 40.0f);
  EXPECT_EQ(p.m_profitLevel, 5.0f);
}

}  // namespace
