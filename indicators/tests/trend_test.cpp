// The proprietary trend indicators over real bar sets, computing through the primitives library
// that sits beside the test program.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "data/bar.h"
#include "data/barset.h"
#include "data/tests/testsupport.h"
#include "indicators/indicator.h"
#include "indicators/kinds.h"
#include "indicators/primitives.h"
#include "indicators/veltrix1.h"
#include "indicators/veltrix2.h"
#include "indicators/veltrix3.h"
#include "indicators/veltrixsig.h"

namespace {

// Time stamp of bar 0. MakeDailySet adds 86400 for each later index, so bar i sits i days after it
// and times rise with the index.
constexpr int32_t kFirstDay = 1700000000;

// The fields run open, low, high, close, not the usual open, high, low, close order. So a brace
// list such as {100, 99, 110, 109} means open 100, low 99, high 110, close 109. Every bar list in
// this file is written in that order.
struct COhlc {
  float open;
  float low;
  float high;
  float close;
};

// Bar i is inserted at index i with volume 100, so the set's order is the vector's order. Tests
// that rebuild a reference set from the same vector get bars with identical prices and times.
std::unique_ptr<CBarSet> MakeDailySet(const std::vector<COhlc>& bars) {
  std::unique_ptr<CBarSet> set = MakeSet(BarInterval::Daily);
  for (size_t i = 0; i < bars.size(); ++i) {
    const COhlc& b = bars[i];
    set->InsertBar(MakeBar(b.open, b.low, b.high, b.close, 100, kFirstDay + 86400 * int32_t(i)),
                   static_cast<int>(i));
  }
  return set;
}

// A random walk with the features the series react to: flat bars (no range), opening gaps,
// occasional large moves (surges) and repeated prices.
std::vector<COhlc> RandomBars(uint32_t seed, int count) {
  // A fixed seed gives the same bars on every run, so a failing seed printed by a test can be
  // rerun exactly.
  std::mt19937 rng(seed);
  std::normal_distribution<double> step(0.0, 1.0);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<COhlc> bars;
  double price = 100;
  for (int i = 0; i < count; ++i) {
    // One uniform draw picks the bar's feature. Below 0.04 the bar is flat. From 0.04 to 0.12 the
    // open gaps by four normal steps. Above 0.97 the close moves twelve steps, which is a surge.
    // The ranges overlap, so a draw of 0.99 gives a plain open with a surge close.
    const double kind = unit(rng);
    COhlc b;
    if (kind < 0.04) {
      // A flat bar sits on the nearest quarter, which makes repeated prices likely. For example,
      // 100.37 * 4 = 401.48 rounds to 401, and 401 / 4 = 100.25.
      const float flat = static_cast<float>(std::round(price * 4) / 4);
      b = {flat, flat, flat, flat};
    } else {
      double open = price + (kind < 0.12 ? 4 * step(rng) : 0.2 * step(rng));
      double close = open + (kind > 0.97 ? 12 * step(rng) : step(rng));
      // Open and close are kept at 1 or above. The low is floored at 0.5, so it stays at or below
      // min(open, close) and the high stays at or above max(open, close). That gives high >= low
      // on every generated bar.
      if (open < 1) open = 1;
      if (close < 1) close = 1;
      const double high = std::max(open, close) + std::fabs(0.6 * step(rng));
      const double low = std::max(0.5, std::min(open, close) - std::fabs(0.6 * step(rng)));
      b = {float(open), float(low), float(high), float(close)};
    }
    bars.push_back(b);
    // The next bar starts from this close, so gaps and surges carry into the rest of the walk.
    price = b.close;
  }
  return bars;
}

// Creates the kind by its factory name and checks that it is the expected class. The result is
// nullptr when the factory returns nothing or another class, and the unique_ptr then destroys the
// object. Parameters are added before the indicator is handed to the set. Tests read records
// straight after Attach with no UpdateFrom call, so attaching must already fill them. The returned
// pointer is used after ownership moves into the set, so each test keeps the set alive while it
// uses the pointer.
template <class Kind>
Kind* Attach(CBarSet& set, const char* kindName, const std::vector<CIndicatorParam>& params,
             bool alert = false) {
  std::unique_ptr<CIndicator> made = CreateIndicator(kindName, &set, alert);
  Kind* kind = dynamic_cast<Kind*>(made.get());
  if (kind == nullptr) return nullptr;
  for (const CIndicatorParam& param : params) kind->AddParameter(param);
  set.AttachIndicator(std::move(made));
  return kind;
}

// These helpers fix the stored type: Int always builds the int32_t form and Float the float form.
// ParametersTakeExactKeysOfTheirOwnType depends on that difference, for example between
// Float("RISK", 5) and Int("RISK", 5).
CIndicatorParam Int(const char* key, int32_t value) {
  return CIndicatorParam(key, value);
}
CIndicatorParam Float(const char* key, float value) {
  return CIndicatorParam(key, value);
}

// Registers itself as the alert sink when built and clears the sink when destroyed. It must
// therefore be created before an alerting indicator is attached, because alerts are raised during
// that first pass. Alerts and scan results are kept in separate vectors.
class CAlertRecorder final : public IAlertSink {
 public:
  CAlertRecorder() { SetAlertSink(this); }
  ~CAlertRecorder() override { SetAlertSink(nullptr); }
  void AddAlert(const CAlertRecord& alert) override { alerts.push_back(alert); }
  void AddScanResult(const CAlertRecord& alert) override { scanResults.push_back(alert); }
  std::vector<CAlertRecord> alerts;
  std::vector<CAlertRecord> scanResults;
};

// Binds the primitives library only if it is not already bound. An ASSERT failure in SetUp stops
// the test before any indicator is created.
class TrendTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(PrimitivesBound() || BindPrimitives()); }
};

// --- the common series, hand-computed from their definitions -------------------------------

// Range 1 around the close, except a flat bar (5) and a surge bar (10).
std::vector<COhlc> SeriesBars() {
  // Twenty-two closes. Bars 10 to 13 step up about 9 to 10 points over three bars, which is what
  // produces the surges in kSeriesCases.
  const float closes[] = {100, 101, 100.5, 102,   101,   99.5, 101.5, 100, 101, 100.5, 110,
                          110, 110, 110,   110.5, 109.5, 110,  108,   109, 110, 111,   110};
  std::vector<COhlc> bars;
  for (int j = 0; j < 22; ++j) {
    const float c = closes[j];
    // Bar 5 has zero range, and bar 10 has range 110.5 - 100 = 10.5. Every other bar spans close -
    // 0.5 to close + 0.5, a range of 1. So the 10-bar average range is 1 until the odd bars enter
    // it. At bar 10, for example, it is (8 * 1 + 0 + 10.5) / 10 = 1.85.
    if (j == 5) {
      bars.push_back({c, c, c, c});
    } else if (j == 10) {
      bars.push_back({100.5f, 100, 110.5f, c});
    } else {
      bars.push_back({c, c - 0.5f, c + 0.5f, c});
    }
  }
  return bars;
}

// Expected values at one bar. move3 is |close[j] - close[j - 3]|, so at bar 3 it is 102 - 100 = 2,
// and avgMove3 at bar 4 is (2 + 0) / 2 = 1. surgeCount is -1 with no surge remembered. It returns
// to 0 on each surge bar: at bar 11 the move of 9 exceeds 4.6 * 1.85 = 8.51, and at bar 12 the
// move is 9.5. It counts up to 6 by bar 18 and goes back to -1 at bar 19. The fast average at bar
// 9 is 907 / 9 = 100.778, and the slow average is 1007 / 10 = 100.7.
struct CSeriesCase {
  int bar;
  float move3;
  float avgMove3;
  float avgRange;
  float volatility;
  int32_t surgeCount;
  float pctK;
  float fastAvg;
  float slowAvg;
};

// Averages over the last (up to) 10 moves from bar 3 on, 10 ranges, 9 and 27 closes; a surge
// when a move is 4.6 average ranges, remembered six bars; %K over 9 bars, 4 after a surge.
const CSeriesCase kSeriesCases[] = {
    {0, 0, 0, 1, 1, -1, 50, 100, 100},
    {1, 0, 0, 1, 1, -1, 75, 100.5f, 100.5f},
    {3, 2, 2, 1, 1, -1, 83.3333f, 100.875f, 100.875f},
    {4, 0, 1, 1, 1, -1, 50, 100.9f, 100.9f},
    {5, 1, 1, 0.833333f, 1, -1, 0, 100.667f, 100.667f},  // flat: moves stand in
    {6, 0.5f, 0.875f, 0.857143f, 0.857143f, -1, 66.6667f, 100.786f, 100.786f},
    {8, 1.5f, 1, 0.888889f, 0.888889f, -1, 50, 100.722f, 100.722f},
    {9, 1, 1, 0.9f, 0.9f, -1, 33.3333f, 100.778f, 100.7f},
    {10, 10, 2.125f, 1.85f, 1.85f, 0, 95.4545f, 101.778f, 101.545f},
    {12, 9.5f, 3.55f, 1.85f, 1.85f, 0, 95.2381f, 103.722f, 102.846f},
    {13, 0, 3.35f, 1.85f, 1.85f, 1, 95.2381f, 104.722f, 103.357f},
    {14, 0.5f, 3.4f, 1.85f, 1.85f, 2, 66.6667f, 105.944f, 103.833f},  // 4-bar %K window
    {15, 0.5f, 3.35f, 1.95f, 1.95f, 3, 25, 106.833f, 104.188f},
    {18, 0.5f, 3.35f, 1.95f, 1.95f, 6, 50, 109.667f, 104.947f},
    {19, 0, 3.25f, 1.95f, 1.95f, -1, 71.4286f, 109.667f, 105.2f},  // back to 9 bars
    {20, 3, 2.55f, 1, 1, -1, 87.5f, 109.778f, 105.476f},
    {21, 1, 1.75f, 1, 1, -1, 62.5f, 109.778f, 105.682f},
};

// A template, so the same checks apply to any kind's record that has these members.
template <class Bar>
void ExpectRangeSeries(const Bar& r, const CSeriesCase& c) {
  EXPECT_NEAR(r.m_move3, c.move3, 1e-4);
  EXPECT_NEAR(r.m_avgMove3, c.avgMove3, 1e-4);
  EXPECT_NEAR(r.m_avgRange, c.avgRange, 1e-4);
}

// %K and the averages use a looser tolerance than the range series because the expected values are
// rounded to about six figures.
template <class Bar>
void ExpectAllSeries(const Bar& r, const CSeriesCase& c) {
  ExpectRangeSeries(r, c);
  EXPECT_NEAR(r.m_volatility, c.volatility, 1e-4);
  EXPECT_EQ(r.m_surgeCount, c.surgeCount);
  EXPECT_NEAR(r.m_pctK, c.pctK, 1e-3);
  EXPECT_NEAR(r.m_fastAvg, c.fastAvg, 1e-3);
  EXPECT_NEAR(r.m_slowAvg, c.slowAvg, 1e-3);
}

// All four kinds run with RISK 3 on one set and must agree on the series they share. Veltrix1 is
// checked on the range series and surges only. Veltrix2 adds volatility and both averages.
// Veltrix3 and Veltrixsig are checked on every field.
TEST_F(TrendTest, CommonSeriesOfEveryKind) {
  std::unique_ptr<CBarSet> set = MakeDailySet(SeriesBars());
  auto* v1 = Attach<CVeltrix1Indicator>(*set, "Veltrix1", {Int("RISK", 3)});
  auto* v2 = Attach<CVeltrix2Indicator>(*set, "Veltrix2", {Int("RISK", 3)});
  auto* v3 = Attach<CVeltrix3Indicator>(*set, "Veltrix3", {Int("RISK", 3)});
  auto* sig = Attach<CVeltrixSigIndicator>(*set, "Veltrixsig", {Int("RISK", 3)});
  ASSERT_TRUE(v1 && v2 && v3 && sig);
  for (const CSeriesCase& c : kSeriesCases) {
    // Each failure is labelled with the bar it came from.
    SCOPED_TRACE("bar " + std::to_string(c.bar));
    ExpectRangeSeries(v1->Record(c.bar), c);
    EXPECT_EQ(v1->Record(c.bar).m_surgeCount, c.surgeCount);
    ExpectRangeSeries(v2->Record(c.bar), c);
    EXPECT_NEAR(v2->Record(c.bar).m_volatility, c.volatility, 1e-4);
    EXPECT_NEAR(v2->Record(c.bar).m_fastAvg, c.fastAvg, 1e-3);
    EXPECT_NEAR(v2->Record(c.bar).m_slowAvg, c.slowAvg, 1e-3);
    // With T = 3 both the fixed 9-bar window and 2*T + 3 are 9 bars, and N = 27.
    ExpectAllSeries(v3->Record(c.bar), c);
    ExpectAllSeries(sig->Record(c.bar), c);
  }
}

TEST_F(TrendTest, SlowAverageRollsOverItsLength) {
  // T = -4 gives N = 6 (and a %K window of bar j alone for Veltrixsig).
  std::unique_ptr<CBarSet> set = MakeDailySet(SeriesBars());
  // The tested lengths agree with N = 3 * RISK + 18: 27 for RISK 3, 6 for RISK -4 and 0 for RISK
  // -6.
  auto* v2 = Attach<CVeltrix2Indicator>(*set, "Veltrix2", {Int("RISK", -4)});
  ASSERT_NE(v2, nullptr);
  // closes 8..13: 101, 100.5, 110, 110, 110, 110
  EXPECT_NEAR(v2->Record(13).m_slowAvg, (101 + 100.5 + 110 * 4) / 6.0, 1e-3);
  // RISK -6 and below leave no bars to average: the average follows the close.
  std::unique_ptr<CBarSet> set2 = MakeDailySet(SeriesBars());
  // A second, separate set keeps this indicator apart from the one above. It runs with an empty
  // averaging window on every bar.
  auto* flat = Attach<CVeltrix2Indicator>(*set2, "Veltrix2", {Int("RISK", -9)});
  ASSERT_NE(flat, nullptr);
  for (int j = 0; j < set2->GetCount(); ++j) {
    // On every bar the slow average must equal the close and the reflection line must be 0.
    EXPECT_FLOAT_EQ(flat->Record(j).m_slowAvg, set2->GetBar(j).close) << j;
    EXPECT_EQ(flat->Record(j).m_reflect, 0.0f) << j;
  }
}

// --- Veltrix1 --------------------------------------------------------------------------------

TEST_F(TrendTest, Veltrix1PaintsOverboughtStrictlyAboveTheLevel) {
  // Bars 0 to 8 form the whole 9-bar window, with low 100 and high 200. A close of 170.5 gives %K
  // 70.5, which is above the level of 70 and paints at the bar's high of 171. A close of 170 gives
  // exactly 70 and must not paint.
  struct Case {
    float close;
    bool painted;
  } const cases[] = {{170.5f, true}, {170.0f, false}};
  for (const Case& c : cases) {
    // The 9-bar window spans 100 to 200, so %K is the close less 100.
    std::vector<COhlc> bars = {{150, 100, 200, 150}};
    // Seven flat bars at 150 keep %K at 50 on bars 1 to 7, so nothing before bar 8 may paint.
    for (int i = 1; i < 8; ++i) bars.push_back({150, 150, 150, 150});
    bars.push_back({150, 150, 171, c.close});
    std::unique_ptr<CBarSet> set = MakeDailySet(bars);
    auto* v1 = Attach<CVeltrix1Indicator>(*set, "Veltrix1", {Int("RISK", 3)});
    ASSERT_NE(v1, nullptr);
    const CVeltrix1Bar& last = v1->Record(8);
    EXPECT_EQ(last.m_draw[0] != 0, c.painted) << c.close;
    if (c.painted) {
      EXPECT_EQ(last.m_value[0], 171.0f);
    }
    EXPECT_EQ(last.m_overbought, c.painted);
    for (int j = 0; j < 8; ++j) EXPECT_EQ(v1->Record(j).m_draw[0], 0) << j;
  }
}

// On flat bars the window has no range and %K is 0. The cases fit a lower level of 33 - RISK: 30
// at RISK 3, 1 at RISK 32 and 0 at RISK 33. A %K of 0 paints only while it is strictly below that
// level.
TEST_F(TrendTest, Veltrix1FlatWindowIsOversoldWhileTheLevelIsPositive) {
  struct Case {
    int32_t risk;
    bool painted;
  } const cases[] = {{3, true}, {32, true}, {33, false}, {40, false}};
  for (const Case& c : cases) {
    std::unique_ptr<CBarSet> set = MakeDailySet(std::vector<COhlc>(5, {100, 100, 100, 100}));
    auto* v1 = Attach<CVeltrix1Indicator>(*set, "Veltrix1", {Int("RISK", c.risk)});
    ASSERT_NE(v1, nullptr);
    for (int j = 0; j < 5; ++j) {
      const CVeltrix1Bar& r = v1->Record(j);
      EXPECT_EQ(r.m_draw[1] != 0, c.painted) << "RISK " << c.risk << " bar " << j;
      // When painted, the value is the bar's low, 100. When not painted, it is 0.
      EXPECT_EQ(r.m_value[1], c.painted ? 100.0f : 0.0f);
      EXPECT_EQ(r.m_draw[0], 0);
      EXPECT_EQ(r.m_oversold, c.painted);
    }
  }
}

// Down and up bars in turn (a down bar first unless `upFirst`): %K swings between 5 and 95, so
// the states flip on every bar; no surge (moves of 18 against ranges of 11).
std::vector<COhlc> SwingBars(int count, bool upFirst = false) {
  std::vector<COhlc> bars;
  for (int j = 0; j < count; ++j) {
    // A bar is up on odd indices, or on even ones when upFirst is set. Up and down bars both have
    // range 11. Closes three bars apart differ in parity, so every move is 109 - 91 = 18. Over a
    // window spanning 90 to 110, an up close of 109 gives %K 95 and a down close of 91 gives %K 5.
    const bool up = (j % 2 == 1) != upFirst;
    bars.push_back(up ? COhlc{100, 99, 110, 109} : COhlc{100, 90, 101, 91});
  }
  return bars;
}

// Mode 0 and mode 1 give no setups. Modes 2 and 3 alternate setups from bar 14 on, with each setup
// on the side of the bar's direction. upFirst swaps which indices are buys. The 14-bar cases show
// that nothing appears before bar 14.
TEST_F(TrendTest, Veltrix1SetupsByModeNeverBeforeBar14) {
  struct Case {
    int bars;
    bool upFirst;
    int32_t mode;
    std::vector<int> buys;
    std::vector<int> sells;
  } const cases[] = {
      {14, false, 1, {}, {}},
      {14, false, 2, {}, {}},
      {14, true, 2, {}, {}},
      {14, false, 3, {}, {}},
      // The %K rules wait for a setup of the other side within 7 bars; none comes in mode 1.
      {20, false, 1, {}, {}},
      {20, false, 2, {15, 17, 19}, {14, 16, 18}},
      {20, true, 2, {14, 16, 18}, {15, 17, 19}},
      {20, false, 3, {15, 17, 19}, {14, 16, 18}},
      {20, false, 0, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("bars " + std::to_string(c.bars) + (c.upFirst ? " up first" : "") + " mode " +
                 std::to_string(c.mode));
    std::unique_ptr<CBarSet> set = MakeDailySet(SwingBars(c.bars, c.upFirst));
    auto* v1 =
        Attach<CVeltrix1Indicator>(*set, "Veltrix1", {Int("RISK", 3), Int("VLXMODE", c.mode)});
    ASSERT_NE(v1, nullptr);
    std::vector<int> buys;
    std::vector<int> sells;
    for (int j = 0; j < c.bars; ++j) {
      const CVeltrix1Bar& r = v1->Record(j);
      // Every bar is painted, the states flip every bar.
      const bool up = (j % 2 == 1) != c.upFirst;
      // Up bars are overbought and paint slot 0. Down bars are oversold and paint slot 1.
      EXPECT_EQ(r.m_draw[up ? 0 : 1], 1) << j;
      EXPECT_EQ(r.m_overbought, up) << j;
      if (r.m_draw[2]) {
        buys.push_back(j);
        // The buy marker sits below the low: 99 - 0.5 * 11 = 93.5. The sell marker sits above the
        // high: 101 + 5.5 = 106.5.
        EXPECT_FLOAT_EQ(r.m_value[2], 99 - 0.5f * 11);  // low less half the average range
      }
      if (r.m_draw[3]) {
        sells.push_back(j);
        EXPECT_FLOAT_EQ(r.m_value[3], 101 + 0.5f * 11);
      }
    }
    EXPECT_EQ(buys, c.buys);
    EXPECT_EQ(sells, c.sells);
  }
}

// With T = -20 the levels are U = 47 and D = 53, so the "both levels" rules can fire on their
// own and start the %K rules, whose counters must tie every other setup to one of the other
// side: a sell to a buy on bars s - 6 .. s, a buy to a sell on bars b - 7 .. b - 1.
TEST_F(TrendTest, Veltrix1KRulesFollowTheOtherSideWithinSevenBars) {
  // Counts the setups that could only come from the %K rules, so the test fails if no such tie was
  // ever checked.
  int tied = 0;
  for (uint32_t seed : {51u, 52u, 53u}) {
    std::unique_ptr<CBarSet> set = MakeDailySet(RandomBars(seed, 600));
    auto* v1 = Attach<CVeltrix1Indicator>(*set, "Veltrix1", {Int("RISK", -20), Int("VLXMODE", 1)});
    ASSERT_NE(v1, nullptr);
    std::vector<int> buys;
    std::vector<int> sells;
    for (int j = 0; j < 600; ++j) {
      if (v1->Record(j).m_draw[2]) buys.push_back(j);
      if (v1->Record(j).m_draw[3]) sells.push_back(j);
    }
    const auto within = [](const std::vector<int>& bars, int from, int to) {
      for (int b : bars) {
        if (b >= from && b <= to) return true;
      }
      return false;
    };
    for (int j = 14; j < 600; ++j) {
      const CVeltrix1Bar& r = v1->Record(j);
      // %K over the bar alone (a window of 2*T + 3 < 2 bars), or 4 bars after a surge.
      const int window = r.m_surgeCount > -1 ? 4 : 1;
      double highest = 0;
      double lowest = 1e30;
      for (int i = std::max(0, j - window + 1); i <= j; ++i) {
        highest = std::max<double>(highest, set->GetBar(i).high);
        lowest = std::min<double>(lowest, set->GetBar(i).low);
      }
      const CBar& bar = set->GetBar(j);
      const double k = highest == lowest ? 0 : 100 * (bar.close - lowest) / (highest - lowest);
      // Bars whose %K lies within 1e-3 of a level are skipped. The recomputation here uses
      // doubles, so it could land on the other side of a level from the indicator.
      if (std::fabs(k - 47) < 1e-3 || std::fabs(k - 53) < 1e-3) continue;
      // j starts at 14, so the previous bar always exists.
      const float prevClose = set->GetBar(j - 1).close;
      // A buy that the both-levels rule cannot explain must come from the %K rules. That rule
      // needs 47 <= K <= 53 and a close not below the previous one. Such a buy must have a sell on
      // one of the seven bars before it.
      if (r.m_draw[2] && !(k >= 47 && k <= 53 && bar.close >= prevClose)) {
        EXPECT_TRUE(within(sells, j - 7, j - 1)) << seed << " buy " << j;
        ++tied;
      }
      // The sell side uses strict bounds and a close not above the previous one. An unexplained
      // sell needs a buy on bars j - 6 to j, including the sell's own bar.
      if (r.m_draw[3] && !(k > 47 && k < 53 && bar.close <= prevClose)) {
        EXPECT_TRUE(within(buys, j - 6, j)) << seed << " sell " << j;
        ++tied;
      }
    }
  }
  EXPECT_GT(tied, 0);
}

TEST_F(TrendTest, Veltrix1AlertsOncePerBarAndSetup) {
  // The recorder is built first because attaching with alerts on already raises the bar-15 alert.
  CAlertRecorder recorder;
  SetPendingAlertSound(kAlertSoundNone);
  // Sixteen swing bars starting down make bar 15 an up bar. Under Veltrix1's default mode 2, that
  // bar is a buy setup.
  std::unique_ptr<CBarSet> set = MakeDailySet(SwingBars(16));  // bar 15 is a buy setup
  auto* v1 = Attach<CVeltrix1Indicator>(*set, "Veltrix1", {Int("RISK", 3)}, true);
  ASSERT_NE(v1, nullptr);
  ASSERT_EQ(recorder.alerts.size(), 1u);
  EXPECT_EQ(recorder.alerts[0].alertName, "Veltrix1 Buy Setup");
  // The alert carries the close of bar 15 and that bar's time.
  EXPECT_EQ(recorder.alerts[0].price, 109.0f);
  EXPECT_EQ(recorder.alerts[0].time, set->GetBar(15).time);
  EXPECT_EQ(PendingAlertSound(), kAlertSoundUp);
  EXPECT_TRUE(v1->Record(15).m_buyAlerted);

  // Live changes of the newest bar that keep the setup.
  for (float close : {109.0f, 108.0f, 107.5f}) {
    set->GetMutableBar(15).close = close;
    v1->UpdateFrom(15);
    v1->UpdateFrom(0);
  }
  EXPECT_EQ(recorder.alerts.size(), 1u);
  EXPECT_TRUE(v1->Record(15).m_draw[2]);

  // A new bar with a sell setup.
  SetPendingAlertSound(kAlertSoundNone);
  // A down bar appended at 16 becomes a sell setup. UpdateFrom(15) recomputes bar 15 and the new
  // bar, so the sell alert comes once with the down sound. A later pass over bar 16 alone adds
  // nothing.
  set->InsertBar(MakeBar(100, 90, 101, 91, 100, kFirstDay + 86400 * 16), 16);
  v1->UpdateFrom(15);
  ASSERT_EQ(recorder.alerts.size(), 2u);
  EXPECT_EQ(recorder.alerts[1].alertName, "Veltrix1 Sell Setup");
  EXPECT_EQ(PendingAlertSound(), kAlertSoundDown);
  v1->UpdateFrom(16);
  EXPECT_EQ(recorder.alerts.size(), 2u);
}

TEST_F(TrendTest, DisabledAlertsStaySilent) {
  CAlertRecorder recorder;
  SetPendingAlertSound(kAlertSoundNone);
  std::unique_ptr<CBarSet> set = MakeDailySet(SwingBars(16));
  // With alerts off the setup is still drawn, but no alert, no flag and no sound may appear.
  auto* v1 = Attach<CVeltrix1Indicator>(*set, "Veltrix1", {Int("RISK", 3)}, false);
  ASSERT_NE(v1, nullptr);
  EXPECT_TRUE(v1->Record(15).m_draw[2]);
  EXPECT_TRUE(recorder.alerts.empty());
  EXPECT_FALSE(v1->Record(15).m_buyAlerted);
  EXPECT_EQ(PendingAlertSound(), kAlertSoundNone);
}

// --- Veltrix2 --------------------------------------------------------------------------------

// Six bars on which both averages are equal (fewer than 9 bars) and the reflection line
// (T = 3) is 0, 0, 0, 13, 6, 15: a peak at bar 3 seen on bar 4, a trough at bar 4 on bar 5.
std::vector<COhlc> PivotBars() {
  // Bars in open, low, high, close order. Bar 1's high of 14 and bar 3's rise to close 11 shape
  // the reflection line described above.
  return {{10, 9, 11, 10},  {13, 9, 14, 13}, {10, 9, 11, 10},
          {11, 10, 12, 11}, {10, 9, 11, 10}, {12, 11, 13, 12}};
}

TEST_F(TrendTest, Veltrix2StopsFromPivotsWithEqualAverages) {
  std::unique_ptr<CBarSet> set = MakeDailySet(PivotBars());
  auto* v2 =
      Attach<CVeltrix2Indicator>(*set, "Veltrix2", {Int("RISK", 3), Float("MONYRISK", 2.0f)});
  ASSERT_NE(v2, nullptr);
  // UC = 13 + V4 (0.382 + 0.3) with V4 = 2.6; LC = 6 - V5 (0.382 + 0.3) with V5 = 2.5.
  const float uc = 13 + 2.6f * 0.682f;
  const float lc = 6 - 2.5f * 0.682f;
  struct Case {
    int bar;
    float reflect;
    float lower;
    float upper;
    bool drawLower;
    bool drawUpper;
  } const cases[] = {
      {0, 0, 0, 1e9f, false, false},  // never drawn at the initial 1 000 000 000
      {1, 0, 0, 1e9f, false, false}, {2, 0, 0, 1e9f, false, false}, {3, 13, 0, 1e9f, false, false},
      {4, 6, 0, uc, false, true},    {5, 15, lc, uc, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("bar " + std::to_string(c.bar));
    const CVeltrix2Bar& r = v2->Record(c.bar);
    // With fewer than 9 bars both averages are equal on every bar, so each bar is taken as both
    // trends at once.
    EXPECT_EQ(r.m_fastAvg, r.m_slowAvg);
    EXPECT_FLOAT_EQ(r.m_reflect, c.reflect);
    EXPECT_NEAR(r.m_lowerStop, c.lower, 1e-4);
    EXPECT_NEAR(r.m_upperStop, c.upper, 1e-3);
    EXPECT_EQ(r.m_draw[0] != 0, c.drawLower);
    EXPECT_EQ(r.m_draw[1] != 0, c.drawUpper);
    if (c.drawLower) {
      EXPECT_NEAR(r.m_value[0], c.lower, 1e-4);
    }
    if (c.drawUpper) {
      EXPECT_NEAR(r.m_value[1], c.upper, 1e-3);
    }
  }
  // Bar 4's volatility is the V4 used in the upper stop.
  EXPECT_FLOAT_EQ(v2->Record(4).m_volatility, 2.6f);
}

TEST_F(TrendTest, Veltrix2FlatMarketDrawsNothing) {
  // Forty flat bars under the default parameters. The stops must stay at their initial values, 0
  // and 1e9, and never be drawn.
  std::unique_ptr<CBarSet> set = MakeDailySet(std::vector<COhlc>(40, {50, 50, 50, 50}));
  auto* v2 = Attach<CVeltrix2Indicator>(*set, "Veltrix2", {});
  ASSERT_NE(v2, nullptr);
  for (int j = 0; j < 40; ++j) {
    const CVeltrix2Bar& r = v2->Record(j);
    EXPECT_EQ(r.m_lowerStop, 0.0f) << j;
    EXPECT_EQ(r.m_upperStop, 1e9f) << j;
    EXPECT_EQ(r.m_draw[0] + r.m_draw[1], 0) << j;
    EXPECT_EQ(r.m_volatility, 0.0f) << j;  // no range: the (zero) moves stand in
  }
}

// Under default parameters, the lower stop must never fall while the fast average is at or above
// the slow one on two bars in a row. The upper stop must never rise while the fast average is at
// or below it. When the averages are equal, both rules apply.
TEST_F(TrendTest, Veltrix2LowerStopHoldsInAnUptrend) {
  for (uint32_t seed : {3u, 4u, 5u}) {
    std::unique_ptr<CBarSet> set = MakeDailySet(RandomBars(seed, 400));
    auto* v2 = Attach<CVeltrix2Indicator>(*set, "Veltrix2", {});
    ASSERT_NE(v2, nullptr);
    int drawn = 0;
    for (int j = 1; j < 400; ++j) {
      const CVeltrix2Bar& r = v2->Record(j);
      const CVeltrix2Bar& p = v2->Record(j - 1);
      if (r.m_fastAvg >= r.m_slowAvg && p.m_fastAvg >= p.m_slowAvg) {
        EXPECT_GE(r.m_lowerStop, p.m_lowerStop) << seed << " bar " << j;
      }
      if (r.m_fastAvg <= r.m_slowAvg && p.m_fastAvg <= p.m_slowAvg) {
        EXPECT_LE(r.m_upperStop, p.m_upperStop) << seed << " bar " << j;
      }
      if (r.m_draw[1]) {
        // A drawn upper stop must have left its initial 1e9.
        EXPECT_LT(r.m_value[1], 1e9f);
      }
      drawn += r.m_draw[0] + r.m_draw[1];
    }
    // Each seed must draw at least one stop, so the checks above do not pass on an idle indicator.
    EXPECT_GT(drawn, 0) << seed;
  }
}

// --- Veltrix3 --------------------------------------------------------------------------------

// With T = 10 the money-risk step never runs and the reflection line is 0: %K crosses 70 on
// bar 1 (LX = 11 - V), stays above on bar 2 and falls to 8.3 on bar 3 (UX = 13.8 + V), whose
// close breaks below the lower stop.
std::vector<COhlc> BreakoutBars() {
  // On bar 3 the window is all four bars, from low 8 to high 14, so %K = 100 * (8.5 - 8) / 6 =
  // 8.33. That is checked below as m_pctK.
  return {{11, 10, 12, 11}, {11, 11, 13, 12.8f}, {12.8f, 12, 14, 13.8f}, {11, 8, 11, 8.5f}};
}

TEST_F(TrendTest, Veltrix3StopsAndBreakoutsByMode) {
  // Each mode gets its own recorder and set, so alerts and sound state do not carry between modes.
  for (int32_t mode : {1, 0, 2}) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    CAlertRecorder recorder;
    SetPendingAlertSound(kAlertSoundNone);
    std::unique_ptr<CBarSet> set = MakeDailySet(BreakoutBars());
    auto* v3 = Attach<CVeltrix3Indicator>(
        *set, "Veltrix3", {Int("RISK", 10), Float("MONYRISK", 1.5f), Int("VLXMODE", mode)}, true);
    ASSERT_NE(v3, nullptr);
    struct Case {
      int bar;
      float lower;
      float upper;
      bool drawLower;
      bool drawUpper;
    } const cases[] = {
        {0, 0, 1e6f, false, false},
        {1, 9, 1e6f, true, false},
        {2, 9, 1e6f, true, false},  // held while %K stays above 70
        {3, 9, 13.8f + 2.25f, false, true},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE("bar " + std::to_string(c.bar));
      const CVeltrix3Bar& r = v3->Record(c.bar);
      EXPECT_NEAR(r.m_lowerStop, c.lower, 1e-4);
      EXPECT_NEAR(r.m_upperStop, c.upper, 1e-3);
      EXPECT_EQ(r.m_draw[0] != 0, c.drawLower);
      EXPECT_EQ(r.m_draw[1] != 0, c.drawUpper);
      if (c.drawLower) {
        EXPECT_NEAR(r.m_value[0], c.lower, 1e-4);
      }
      if (c.drawUpper) {
        EXPECT_NEAR(r.m_value[1], c.upper, 1e-3);
      }
      // Slot 2, the buy breakout, never paints on these bars.
      EXPECT_EQ(r.m_draw[2], 0);
    }
    const CVeltrix3Bar& last = v3->Record(3);
    EXPECT_NEAR(last.m_pctK, 100 * 0.5 / 6, 1e-3);
    // Bar 3 closes at 8.5, below the lower stop of 9. Only mode 1 marks this as a sell breakout at
    // the stop and raises one alert with the down sound. Modes 0 and 2 stay silent.
    if (mode == 1) {
      EXPECT_EQ(last.m_draw[3], 1);
      EXPECT_NEAR(last.m_value[3], 9, 1e-4);
      ASSERT_EQ(recorder.alerts.size(), 1u);
      EXPECT_EQ(recorder.alerts[0].alertName, "Veltrix3 Sell Setup");
      EXPECT_EQ(recorder.alerts[0].price, 8.5f);
      EXPECT_EQ(PendingAlertSound(), kAlertSoundDown);
      EXPECT_TRUE(last.m_sellAlerted);
    } else {
      EXPECT_EQ(last.m_draw[3], 0);
      EXPECT_TRUE(recorder.alerts.empty());
      EXPECT_EQ(PendingAlertSound(), kAlertSoundNone);
    }
  }
}

TEST_F(TrendTest, Veltrix3OnlyModeOneMarksBreakouts) {
  int breakouts = 0;
  for (uint32_t seed : {11u, 12u, 13u}) {
    std::vector<COhlc> bars = RandomBars(seed, 500);
    std::unique_ptr<CBarSet> set = MakeDailySet(bars);
    // Both indicators use the default RISK on the same bars, so only the mode differs between
    // them.
    auto* one = Attach<CVeltrix3Indicator>(*set, "Veltrix3", {Int("VLXMODE", 1)});
    auto* other = Attach<CVeltrix3Indicator>(*set, "Veltrix3", {Int("VLXMODE", 3)});
    ASSERT_TRUE(one && other);
    bool seenState = false;
    for (int j = 0; j < 500; ++j) {
      const CVeltrix3Bar& a = one->Record(j);
      const CVeltrix3Bar& b = other->Record(j);
      // Breakouts are counted across seeds, so the test fails if mode 1 never marks one.
      breakouts += a.m_draw[2] + a.m_draw[3];
      // No state before the first overbought (K > 70) or oversold (K < 30) bar: no stop drawn.
      if (a.m_pctK > 70 || a.m_pctK < 30) seenState = true;
      if (!seenState) {
        EXPECT_EQ(a.m_draw[0] + a.m_draw[1], 0) << j;
      }
      // While %K stays extreme the stop on that side does not give ground.
      if (j > 0 && a.m_pctK > 70 && one->Record(j - 1).m_pctK > 70) {
        EXPECT_GE(a.m_lowerStop, one->Record(j - 1).m_lowerStop) << j;
      }
      if (j > 0 && a.m_pctK < 30 && one->Record(j - 1).m_pctK < 30) {
        EXPECT_LE(a.m_upperStop, one->Record(j - 1).m_upperStop) << j;
      }
      EXPECT_EQ(b.m_draw[2] + b.m_draw[3], 0) << j;
      // The stops do not depend on the mode.
      EXPECT_EQ(a.m_lowerStop, b.m_lowerStop) << j;
      EXPECT_EQ(a.m_upperStop, b.m_upperStop) << j;
      EXPECT_EQ(a.m_draw[0], b.m_draw[0]) << j;
      EXPECT_EQ(a.m_draw[1], b.m_draw[1]) << j;
    }
  }
  EXPECT_GT(breakouts, 0);
}

// --- Veltrixsig ------------------------------------------------------------------------------

TEST_F(TrendTest, VeltrixSigModesSelectTheSetupKinds) {
  // Fresh buys and sells are signals absent on the two bars before. Flips are a long record right
  // after a short one, or the reverse. Mode 1 marks fresh setups on both sides, mode 2 marks fresh
  // buys only, mode 3 fresh sells only and mode 4 flips. Modes 0, 8 and -1 mark nothing.
  struct Case {
    int32_t mode;
    bool freshBuys;
    bool freshSells;
    bool flips;
  } const cases[] = {
      {0, false, false, false},  {1, true, true, false},  {2, true, false, false},
      {3, false, true, false},   {4, false, false, true}, {8, false, false, false},
      {-1, false, false, false},
  };
  int fresh = 0;
  int flips = 0;
  for (uint32_t seed : {21u, 22u, 23u}) {
    std::unique_ptr<CBarSet> set = MakeDailySet(RandomBars(seed, 600));
    for (const Case& c : cases) {
      SCOPED_TRACE("seed " + std::to_string(seed) + " mode " + std::to_string(c.mode));
      // Every case attaches one more indicator to the same set. The pointer stays valid because
      // the set lives for the whole seed loop.
      auto* sig = Attach<CVeltrixSigIndicator>(*set, "Veltrixsig", {Int("VLXMODE", c.mode)});
      ASSERT_NE(sig, nullptr);
      for (int j = 0; j < 600; ++j) {
        const CVeltrixSigBar& r = sig->Record(j);
        // j > 1 keeps both look-backs inside the set.
        const bool freshBuy = j > 1 && r.m_buySignal && !sig->Record(j - 1).m_buySignal &&
                              !sig->Record(j - 2).m_buySignal;
        const bool freshSell = j > 1 && r.m_sellSignal && !sig->Record(j - 1).m_sellSignal &&
                               !sig->Record(j - 2).m_sellSignal;
        const bool flipBuy = j > 0 && r.m_long && sig->Record(j - 1).m_short;
        const bool flipSell = j > 0 && r.m_short && sig->Record(j - 1).m_long;
        fresh += freshBuy + freshSell;
        flips += flipBuy + flipSell;
        const bool buy = (c.freshBuys && freshBuy) || (c.flips && flipBuy);
        const bool sell = (c.freshSells && freshSell) || (c.flips && flipSell);
        // ASSERT stops this case at the first mismatch, so a wrong mode does not report 600 bars.
        ASSERT_EQ(r.m_draw[0] != 0, buy) << j;
        ASSERT_EQ(r.m_draw[1] != 0, sell) << j;
        if (buy) {
          // Markers sit half a volatility below the low or above the high, as in Veltrix1's
          // setups.
          EXPECT_FLOAT_EQ(r.m_value[0], set->GetBar(j).low - 0.5f * r.m_volatility);
        }
        if (sell) {
          EXPECT_FLOAT_EQ(r.m_value[1], set->GetBar(j).high + 0.5f * r.m_volatility);
        }
        EXPECT_FALSE(r.m_buyArm || r.m_sellArm) << j;  // only the state flips arm
      }
    }
  }
  EXPECT_GT(fresh, 0);
  EXPECT_GT(flips, 0);
}

TEST_F(TrendTest, VeltrixSigRecordFlagsAndBandTests) {
  for (float offset : {1.0f, 0.0f}) {
    std::vector<COhlc> bars = RandomBars(31, 500);
    std::unique_ptr<CBarSet> set = MakeDailySet(bars);
    // The same 500 bars run twice. With OFFSET 1 the bands have width. With OFFSET 0 they shrink
    // to a single price.
    auto* sig = Attach<CVeltrixSigIndicator>(
        *set, "Veltrixsig", {Int("RISK", 3), Float("MONYRISK", 1.5f), Float("OFFSET", offset)});
    ASSERT_NE(sig, nullptr);
    float buyBand = 0;
    float sellBand = 1e6f;
    int passes = 0;
    bool stateWithoutFlag = false;
    bool overbought = false;
    for (int j = 0; j < 500; ++j) {
      const CVeltrixSigBar& r = sig->Record(j);
      const CBar& bar = set->GetBar(j);
      // The flags say whether the test passed on this bar.
      EXPECT_EQ(r.m_overbought, r.m_pctK > 70 && bar.high >= bar.low) << j;
      EXPECT_EQ(r.m_oversold, r.m_pctK < 30 && bar.high >= bar.low) << j;
      if (r.m_overbought) overbought = true;
      if (r.m_oversold) overbought = false;
      // The overbought state is remembered until an oversold bar. The test requires a bar in that
      // state without the flag, which shows the flags are set per bar.
      if (overbought && !r.m_overbought) stateWithoutFlag = true;
      // A band value of 0 means no new band, and the last non-zero value stays. The sell band
      // starts at 1e6, matching the initial upper stop.
      if (r.m_buyBand != 0) buyBand = r.m_buyBand;
      if (r.m_sellBand != 0) sellBand = r.m_sellBand;
      if (j == 0) {
        EXPECT_EQ(r.m_buyTest, 0.0f);
        EXPECT_EQ(r.m_lowerStop, 0.0f);
        EXPECT_EQ(r.m_upperStop, 1e6f);
        continue;
      }
      const CVeltrixSigBar& p = sig->Record(j - 1);
      const CBar& prevBar = set->GetBar(j - 1);
      // The two factors of 100 cancel, so w = offset * volatility / close. For example, offset 1,
      // volatility 2 and close 100 give w = 0.02, and a band at 50 then covers 49 to 51.
      const double w = offset * 100.0 * r.m_volatility / bar.close / 100.0;
      const bool inBuyBand = (1 - w) * buyBand <= prevBar.low && prevBar.low <= (1 + w) * buyBand;
      const bool inSellBand =
          (1 - w) * sellBand <= prevBar.high && prevBar.high <= (1 + w) * sellBand;
      const double buyEdge = std::min(std::fabs(prevBar.low - (1 - w) * buyBand),
                                      std::fabs(prevBar.low - (1 + w) * buyBand));
      const double sellEdge = std::min(std::fabs(prevBar.high - (1 - w) * sellBand),
                                       std::fabs(prevBar.high - (1 + w) * sellBand));
      // Lows within 1e-3 of a band edge are skipped, because float rounding could put them on
      // either side.
      if (buyEdge > 1e-3) {
        // The buy test passes when the previous low lies in the band, the close does not fall and
        // the band has not dropped below the previous record's band. Otherwise it is -1. The sell
        // side mirrors this with the high and a close that does not rise.
        const bool expect = inBuyBand && bar.close >= prevBar.close && buyBand >= p.m_buyBand;
        EXPECT_EQ(r.m_buyTest, expect ? 1.0f : -1.0f) << j;
      }
      if (sellEdge > 1e-3) {
        const bool expect = inSellBand && bar.close <= prevBar.close && sellBand >= p.m_sellBand;
        EXPECT_EQ(r.m_sellTest, expect ? 1.0f : -1.0f) << j;
      }
      passes += (r.m_buyTest == 1.0f) + (r.m_sellTest == 1.0f);
      // A buy signal needs an overbought bar and a passed buy test on this bar or the one before.
      EXPECT_EQ(r.m_buySignal, r.m_overbought && (r.m_buyTest == 1 || p.m_buyTest == 1)) << j;
      EXPECT_EQ(r.m_sellSignal, r.m_oversold && (r.m_sellTest == 1 || p.m_sellTest == 1)) << j;
    }
    EXPECT_TRUE(stateWithoutFlag);
    // With no band width only an exact touch passes.
    if (offset == 0.0f) {
      // A zero-width band is one price, so only a previous low exactly equal to the band would
      // pass. On these bars none does.
      EXPECT_EQ(passes, 0);
    } else {
      EXPECT_GT(passes, 0);
    }
  }
}

TEST_F(TrendTest, VeltrixSigStateFlipsArmTheOtherSide) {
  int arms = 0;
  for (uint32_t seed : {41u, 42u, 43u}) {
    std::unique_ptr<CBarSet> set = MakeDailySet(RandomBars(seed, 600));
    // Mode 7 and mode 5 run on the same bars. The arm checks use mode 5, and mode 7 must mark at
    // least everything mode 5 marks.
    auto* all = Attach<CVeltrixSigIndicator>(*set, "Veltrixsig", {Int("VLXMODE", 7)});
    auto* flipsOnly = Attach<CVeltrixSigIndicator>(*set, "Veltrixsig", {Int("VLXMODE", 5)});
    ASSERT_TRUE(all && flipsOnly);
    for (int j = 1; j < 600; ++j) {
      const CVeltrixSigBar& r = flipsOnly->Record(j);
      const CVeltrixSigBar& p = flipsOnly->Record(j - 1);
      EXPECT_FALSE(r.m_buyArm && r.m_sellArm);
      if (r.m_buyArm) {
        ++arms;
        // A buy arm needs the previous record short and not overbought, and it draws the buy
        // marker. The sell arm mirrors this.
        EXPECT_TRUE(p.m_short && !p.m_overbought) << j;
        EXPECT_TRUE(r.m_draw[0]) << j;
      }
      if (r.m_sellArm) {
        ++arms;
        EXPECT_TRUE(p.m_long && !p.m_oversold) << j;
        EXPECT_TRUE(r.m_draw[1]) << j;
      }
      // Mode 7 marks everything mode 5 marks.
      if (r.m_draw[0]) {
        EXPECT_TRUE(all->Record(j).m_draw[0]) << j;
      }
      if (r.m_draw[1]) {
        EXPECT_TRUE(all->Record(j).m_draw[1]) << j;
      }
      EXPECT_EQ(r.m_buyArm, all->Record(j).m_buyArm) << j;
    }
  }
  EXPECT_GT(arms, 0);
}

// --- every kind: parameters, records, resumption ---------------------------------------------

TEST_F(TrendTest, ParametersTakeExactKeysOfTheirOwnType) {
  // A single set gathers all the indicators attached below. The cases only read parameters, so
  // four swing bars are enough.
  std::unique_ptr<CBarSet> set = MakeDailySet(SwingBars(4));
  struct Case {
    std::vector<CIndicatorParam> params;
    int32_t risk;
    float moneyRisk;
    float offset;
    int32_t mode;
  } const cases[] = {
      {{}, 3, 1.5f, 1.0f, 7},
      {{Int("RISK", 5), Float("MONYRISK", 2.5f), Float("OFFSET", 0.5f), Int("VLXMODE", 2)},
       5,
       2.5f,
       0.5f,
       2},
      {{Float("RISK", 5.0f), Int("MONYRISK", 2), CIndicatorParam("OFFSET", true),
        CIndicatorParam("VLXMODE", std::string("2"))},
       0,
       0.0f,
       0.0f,
       0},
      {{Int("RISK", 5), Int("RISK", 7), Float("OFFSET", 2.0f), Int("OFFSET", 1)}, 7, 1.5f, 0.0f, 7},
      {{Int("risk", 5), Int("Risk", 6), Int("RISK ", 8), Float("MONYRISK", 3)}, 3, 3.0f, 1.0f, 7},
  };
  // Default: sig reads RISK 3, MONYRISK 1.5, OFFSET 1 and VLXMODE 7. Keys given with the wrong
  // type read as 0, not as the default. For a repeated key the last one wins, so RISK 5 then 7
  // gives 7, and OFFSET 2.0 then an int 1 gives 0. Keys that differ in case or have a trailing
  // space are ignored.
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE("case " + std::to_string(i));
    const Case& c = cases[i];
    auto* sig = Attach<CVeltrixSigIndicator>(*set, "Veltrixsig", c.params);
    auto* v3 = Attach<CVeltrix3Indicator>(*set, "Veltrix3", c.params);
    auto* v2 = Attach<CVeltrix2Indicator>(*set, "Veltrix2", c.params);
    auto* v1 = Attach<CVeltrix1Indicator>(*set, "Veltrix1", c.params);
    ASSERT_TRUE(sig && v3 && v2 && v1);
    EXPECT_EQ(sig->Risk(), c.risk);
    EXPECT_EQ(sig->MoneyRisk(), c.moneyRisk);
    EXPECT_EQ(sig->Offset(), c.offset);
    EXPECT_EQ(sig->Mode(), c.mode);
    EXPECT_EQ(v3->Risk(), c.risk);
    EXPECT_EQ(v3->MoneyRisk(), c.moneyRisk);
    EXPECT_EQ(v2->Risk(), c.risk);
    EXPECT_EQ(v1->Risk(), c.risk);
  }
  // The factory defaults of the kinds stand until a parameter says otherwise.
  auto* v1 = Attach<CVeltrix1Indicator>(*set, "Veltrix1", {});
  auto* v2 = Attach<CVeltrix2Indicator>(*set, "Veltrix2", {});
  auto* v3 = Attach<CVeltrix3Indicator>(*set, "Veltrix3", {});
  // Defaults differ by kind. Veltrix1's mode is 2, Veltrix2's MONYRISK is 2.0, and Veltrix3's mode
  // is 1 with MONYRISK 1.5.
  EXPECT_EQ(v1->Mode(), 2);
  EXPECT_EQ(v2->MoneyRisk(), 2.0f);
  EXPECT_EQ(v3->Mode(), 1);
  EXPECT_EQ(v3->MoneyRisk(), 1.5f);
}

// Rounds up to a multiple of 4. For example, 42 becomes (42 + 3) / 4 * 4 = 44.
constexpr size_t Aligned(size_t bytes) {
  return (bytes + 3) / 4 * 4;
}

TEST_F(TrendTest, RecordsHoldOnlyTheirFields) {
  // The base record holds four values and four flags; then each kind's 4-byte series and
  // one-byte flags.
  EXPECT_LE(sizeof(CVeltrix1Bar), Aligned(20 + 4 * 4 + 6));
  EXPECT_LE(sizeof(CVeltrix2Bar), Aligned(20 + 9 * 4));
  EXPECT_LE(sizeof(CVeltrix3Bar), Aligned(20 + 11 * 4 + 2));
  EXPECT_LE(sizeof(CVeltrixSigBar), Aligned(20 + 15 * 4 + 10));
}

// What every kind is tested with: a kind name and parameter lists to run it under.
struct CKindRun {
  const char* kind;
  std::vector<CIndicatorParam> params;
};

// Each kind runs under two parameter sets, the second with a different RISK.
// LiveUpdatesMatchAFullPass prints params[0].m_int as the RISK, so every list starts with an int
// RISK.
std::vector<CKindRun> KindRuns() {
  return {
      {"Veltrix1", {Int("RISK", 3), Int("VLXMODE", 3)}},
      {"Veltrix1", {Int("RISK", 0), Int("VLXMODE", 1)}},
      {"Veltrix2", {Int("RISK", 3), Float("MONYRISK", 2.0f)}},
      {"Veltrix2", {Int("RISK", 1), Float("MONYRISK", 0.5f)}},
      {"Veltrix3", {Int("RISK", 3), Float("MONYRISK", 1.5f), Int("VLXMODE", 1)}},
      {"Veltrix3", {Int("RISK", 8), Float("MONYRISK", 3.0f), Int("VLXMODE", 1)}},
      {"Veltrixsig", {Int("RISK", 3), Float("MONYRISK", 1.5f), Float("OFFSET", 1.0f)}},
      {"Veltrixsig", {Int("RISK", 1), Float("MONYRISK", 1.0f), Float("OFFSET", 3.0f)}},
  };
}

// Like Attach, but returns the base class pointer and always turns alerts off. The raw pointer is
// taken before ownership moves into the set.
CIndicator* AttachKind(CBarSet& set, const CKindRun& run) {
  std::unique_ptr<CIndicator> made = CreateIndicator(run.kind, &set, false);
  CIndicator* raw = made.get();
  if (raw == nullptr) return nullptr;
  for (const CIndicatorParam& param : run.params) raw->AddParameter(param);
  set.AttachIndicator(std::move(made));
  return raw;
}

// The raw bytes of one record, whatever the kind.
std::string RecordBytes(const CIndicator& ind, int index) {
  // The record is copied whole, padding included, so two passes must leave identical bytes. For a
  // kind not listed here the result is empty.
  if (auto* k = dynamic_cast<const CVeltrix1Indicator*>(&ind)) {
    return std::string(reinterpret_cast<const char*>(&k->Record(index)), sizeof(CVeltrix1Bar));
  }
  if (auto* k = dynamic_cast<const CVeltrix2Indicator*>(&ind)) {
    return std::string(reinterpret_cast<const char*>(&k->Record(index)), sizeof(CVeltrix2Bar));
  }
  if (auto* k = dynamic_cast<const CVeltrix3Indicator*>(&ind)) {
    return std::string(reinterpret_cast<const char*>(&k->Record(index)), sizeof(CVeltrix3Bar));
  }
  if (auto* k = dynamic_cast<const CVeltrixSigIndicator*>(&ind)) {
    return std::string(reinterpret_cast<const char*>(&k->Record(index)), sizeof(CVeltrixSigBar));
  }
  return std::string();
}

// Records of `ind` equal, byte for byte, to a fresh indicator's full pass over `bars`.
void ExpectSameAsFullPass(const CIndicator& ind, const CKindRun& run,
                          const std::vector<COhlc>& bars, const std::string& what) {
  // The reference is built from scratch on a new set holding the same prices. Its records come
  // only from the pass made when it is attached.
  std::unique_ptr<CBarSet> fresh = MakeDailySet(bars);
  CIndicator* reference = AttachKind(*fresh, run);
  ASSERT_NE(reference, nullptr);
  ASSERT_EQ(ind.GetResultCount(), reference->GetResultCount()) << what;
  int differing = 0;
  for (int j = 0; j < reference->GetResultCount(); ++j) {
    if (RecordBytes(ind, j) != RecordBytes(*reference, j)) {
      // Only the first three differing records are reported, and the total then fails once.
      if (++differing <= 3) ADD_FAILURE() << what << ": record " << j << " differs";
    }
  }
  EXPECT_EQ(differing, 0) << what;
}

// Changes prices in place and keeps time and volume. The indicator is not told, so callers follow
// with UpdateFrom.
void SetBar(CBarSet& set, int index, const COhlc& b) {
  CBar& bar = set.GetMutableBar(index);
  bar.open = b.open;
  bar.low = b.low;
  bar.high = b.high;
  bar.close = b.close;
}

TEST_F(TrendTest, LiveUpdatesMatchAFullPass) {
  for (const CKindRun& run : KindRuns()) {
    for (uint32_t seed : {1u, 2u, 3u, 4u}) {
      const std::string what = std::string(run.kind) + " seed " + std::to_string(seed) + " RISK " +
                               std::to_string(run.params[0].m_int);
      SCOPED_TRACE(what);
      // 302 bars are drawn, and the last two are held back to append later. The first 300 bars go
      // into the set.
      std::vector<COhlc> bars = RandomBars(seed, 302);
      const std::vector<COhlc> extra(bars.end() - 2, bars.end());
      bars.resize(300);
      std::unique_ptr<CBarSet> set = MakeDailySet(bars);
      CIndicator* ind = AttachKind(*set, run);
      ASSERT_NE(ind, nullptr);

      // A new bar: the previous newest bar and the new one are computed again.
      bars.push_back(extra[0]);
      set->InsertBar(MakeBar(extra[0].open, extra[0].low, extra[0].high, extra[0].close, 100,
                             kFirstDay + 86400 * 300),
                     300);
      // Starting from bar 299 recomputes the previous newest bar and the new bar 300.
      ind->UpdateFrom(299);
      ExpectSameAsFullPass(*ind, run, bars, "appended");

      // Live changes of the newest bar.
      for (int k = 0; k < 3; ++k) {
        COhlc& b = bars.back();
        // k = 0 raises the close by 0.75. k = 1 drops it to the low. k = 2 raises it again by
        // 0.75. The high is lifted whenever the close passes it, so high >= close holds.
        b.close = k == 1 ? b.low : b.close + 0.75f;
        b.high = std::max(b.high, b.close);
        SetBar(*set, 300, b);
        ind->UpdateFrom(300);
        ExpectSameAsFullPass(*ind, run, bars, "changed " + std::to_string(k));
      }

      // Another new bar, then a full pass of the same indicator over unchanged bars.
      bars.push_back(extra[1]);
      set->InsertBar(MakeBar(extra[1].open, extra[1].low, extra[1].high, extra[1].close, 100,
                             kFirstDay + 86400 * 301),
                     301);
      ind->UpdateFrom(300);
      ExpectSameAsFullPass(*ind, run, bars, "appended again");
      // A pass from 0 over unchanged bars must reproduce the resumed results byte for byte.
      ind->UpdateFrom(0);
      ExpectSameAsFullPass(*ind, run, bars, "full pass");
    }
  }
}

TEST_F(TrendTest, OnlyTheSavedBarResumes) {
  for (const CKindRun& run : KindRuns()) {
    SCOPED_TRACE(run.kind);
    std::vector<COhlc> bars = RandomBars(7, 200);
    std::unique_ptr<CBarSet> set = MakeDailySet(bars);
    CIndicator* ind = AttachKind(*set, run);
    ASSERT_NE(ind, nullptr);

    // A resumed pass does not revisit history: a change of an old bar that nobody reported
    // leaves the old records alone.
    const std::string before = RecordBytes(*ind, 150);
    SetBar(*set, 150, {1, 1, 1000, 999});
    ind->UpdateFrom(199);
    EXPECT_EQ(RecordBytes(*ind, 150), before);
    SetBar(*set, 150, bars[150]);

    // Any other start is a full pass: a bar changed in the middle, reported from the
    // second-to-last bar.
    bars[180].close = bars[180].high;
    SetBar(*set, 180, bars[180]);
    // 198 is not the saved point, so the whole set is recomputed and bar 180's change appears.
    ind->UpdateFrom(198);
    ExpectSameAsFullPass(*ind, run, bars, "restart");

    // New parameters: the saved state belongs to the old ones.
    ind->AddParameter(Int("RISK", 5));
    ind->UpdateFrom(199);
    CKindRun changed = run;
    changed.params.push_back(Int("RISK", 5));
    ExpectSameAsFullPass(*ind, changed, bars, "parameters");

    // A bar inserted in the middle moves the saved point away.
    std::unique_ptr<CBarSet> shifted = MakeDailySet(bars);
    CIndicator* moved = AttachKind(*shifted, run);
    ASSERT_NE(moved, nullptr);
    const COhlc extra = {bars[50].close, bars[50].close - 2, bars[50].close + 3,
                         bars[50].close + 2};
    shifted->InsertBar(MakeBar(extra.open, extra.low, extra.high, extra.close, 100, kFirstDay), 50);
    bars.insert(bars.begin() + 50, extra);
    moved->UpdateFrom(199);
    ExpectSameAsFullPass(*moved, run, bars, "inserted");
  }
}

TEST_F(TrendTest, EmptyAndTinySets) {
  for (const CKindRun& run : KindRuns()) {
    SCOPED_TRACE(run.kind);
    std::unique_ptr<CBarSet> set = MakeSet(BarInterval::Daily);
    CIndicator* ind = AttachKind(*set, run);
    ASSERT_NE(ind, nullptr);
    // On an empty set, passes from 0 or from 5 must leave no results.
    ind->UpdateFrom(0);
    ind->UpdateFrom(5);
    EXPECT_EQ(ind->GetResultCount(), 0);
    for (int n = 1; n <= 4; ++n) {
      // Bars are added one at a time, each in open, low, high, close order. After each pass from
      // the newest index, 1 to 4 bars must match a fresh indicator.
      set->InsertBar(MakeBar(10, 9, 11, 10.5f, 100, kFirstDay + 86400 * n), n - 1);
      ind->UpdateFrom(n - 1);
      ExpectSameAsFullPass(*ind, run, std::vector<COhlc>(n, {10, 9, 11, 10.5f}),
                           std::to_string(n) + " bars");
    }
  }
}

}  // namespace
