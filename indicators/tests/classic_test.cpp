/*
 * Tests of the classic indicator kinds, run against in-memory daily or minute bar sets. The tests
 * cover the factory and how parameters are read, small hand-made bar sets whose plots are traced
 * by hand, and long generated histories where sliding sums must equal sums taken directly over
 * each window. They also cover Bollinger alerts caught by a recording sink, and updates after bars
 * are inserted or changed, which must give what a fresh computation gives. The helpers attach
 * indicators the way a chart does (parameters first) and compare each plot bar by bar, with NaN
 * marking bars where the plot is not drawn.
 */
#include "indicators/classic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "data/bar.h"
#include "data/barset.h"
#include "data/tests/testsupport.h"
#include "indicators/indicator.h"
#include "indicators/kinds.h"

namespace {

// NaN cannot equal any computed value, so ExpectPlot tests it with std::isnan and then checks for
// a zero value and a zero draw flag.
constexpr float kOff = std::numeric_limits<float>::quiet_NaN();  // the plot is not drawn
constexpr int32_t kDay = 86400;

// One bar given by its high, low and close; volume defaults to 100 so most tests can leave it out.
struct Hlc {
  float high;
  float low;
  float close;
  int32_t volume = 100;
};

// Bar i falls i days after the first, so bar times rise with the index as the set expects.
int32_t DayTime(int i) {
  return 1704153600 + i * kDay;  // 2024-01-02 and on
}

// The open is set to the close, which the price-type tests rely on ("opens equal to the close").
CBar BarOf(const Hlc& b, int i) {
  return MakeBar(b.close, b.low, b.high, b.close, b.volume, DayTime(i));
}

// Appends the bars in order as daily bars stamped by DayTime, so bar i of the vector is bar i of
// the set.
std::unique_ptr<CBarSet> SetOf(const std::vector<Hlc>& bars) {
  std::unique_ptr<CBarSet> set = MakeSet(BarInterval::Daily);
  for (size_t i = 0; i < bars.size(); ++i) set->AddBar(BarOf(bars[i], static_cast<int>(i)));
  return set;
}

// Bars whose four prices are the close.
std::unique_ptr<CBarSet> ClosesSet(const std::vector<float>& closes) {
  std::unique_ptr<CBarSet> set = MakeSet(BarInterval::Daily);
  for (size_t i = 0; i < closes.size(); ++i) {
    set->AddBar(FlatBar(DayTime(static_cast<int>(i)), closes[i]));
  }
  return set;
}

// The overload of CIndicatorParam chosen here sets the value's type; the indicators read a key
// only when the type matches, as ParametersAreReadByExactKeyAndType shows.
CIndicatorParam Int(const char* key, int32_t value) {
  return CIndicatorParam(key, value);
}
CIndicatorParam Float(const char* key, float value) {
  return CIndicatorParam(key, value);
}

// Makes the indicator of `kind` as a chart does: parameters first, then attached (computed).
CIndicator* Attach(CBarSet& set, const std::string& kind,
                   const std::vector<CIndicatorParam>& params = {}, bool alert = false) {
  // Returns nullptr for an unknown kind, and the caller's ASSERT_NE then stops the test.
  std::unique_ptr<CIndicator> made = CreateIndicator(kind, &set, alert);
  if (!made) return nullptr;
  CIndicator* indicator = made.get();
  // Parameters go in before attaching, because attaching computes the results and a parameter
  // added later would not be used by that pass.
  for (const CIndicatorParam& param : params) indicator->AddParameter(param);
  // Ownership passes to the set; the returned raw pointer stays valid only while the set keeps the
  // indicator.
  set.AttachIndicator(std::move(made));
  return indicator;
}

template <class T>
T* AttachAs(CBarSet& set, const std::string& kind, const std::vector<CIndicatorParam>& params = {},
            bool alert = false) {
  // Yields nullptr both for an unknown kind and for a kind whose object is not a T.
  return dynamic_cast<T*>(Attach(set, kind, params, alert));
}

// Plot k against the expected value of every bar (kOff: not drawn there, and then 0).
void ExpectPlot(const CIndicator& indicator, int k, const std::vector<float>& expected,
                float tolerance = 1e-4f) {
  // ASSERT_* inside this void helper only leaves the helper; the calling test goes on, with the
  // failure recorded.
  ASSERT_EQ(indicator.GetResultCount(), static_cast<int>(expected.size()));
  for (size_t i = 0; i < expected.size(); ++i) {
    const CIndicatorBar* bar = indicator.GetBar(static_cast<int>(i));
    ASSERT_NE(bar, nullptr);
    if (std::isnan(expected[i])) {
      EXPECT_EQ(bar->m_draw[k], 0) << "plot " << k << " bar " << i;
      EXPECT_EQ(bar->m_value[k], 0.0f) << "plot " << k << " bar " << i;
    } else {
      EXPECT_NE(bar->m_draw[k], 0) << "plot " << k << " bar " << i;
      EXPECT_NEAR(bar->m_value[k], expected[i], tolerance) << "plot " << k << " bar " << i;
    }
  }
}

std::vector<float> Repeat(float value, int count) {
  return std::vector<float>(static_cast<size_t>(count), value);
}

// Bars with some movement, the same for every run.
std::vector<Hlc> WanderingBars(int count) {
  std::vector<Hlc> bars;
  // Fixed seed, so every call with the same count gives the same bars.
  uint32_t random = 7;
  float close = 100;
  for (int i = 0; i < count; ++i) {
    // Linear congruential step: the top byte moves the close by -2 to just under +2, other bit
    // fields set the distance of high and low from the close (0 to 15/8) and add 0 to 1023 to a
    // volume of 100.
    random = random * 1664525u + 1013904223u;
    close += static_cast<float>(static_cast<int>(random >> 24) - 128) / 64.0f;
    const float high = close + static_cast<float>(random >> 8 & 15) / 8.0f;
    const float low = close - static_cast<float>(random >> 12 & 15) / 8.0f;
    bars.push_back({high, low, close, 100 + static_cast<int32_t>(random >> 16 & 1023)});
  }
  return bars;
}

// Both indicators show the same plots on every bar.
void ExpectSameResults(const CIndicator& actual, const CIndicator& fresh, const std::string& kind) {
  ASSERT_EQ(actual.GetResultCount(), fresh.GetResultCount()) << kind;
  for (int i = 0; i < fresh.GetResultCount(); ++i) {
    // All four plot slots are compared, drawn or not, and values must match exactly rather than
    // within a tolerance.
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(actual.GetBar(i)->m_draw[k], fresh.GetBar(i)->m_draw[k])
          << kind << " bar " << i << " plot " << k;
      EXPECT_EQ(actual.GetBar(i)->m_value[k], fresh.GetBar(i)->m_value[k])
          << kind << " bar " << i << " plot " << k;
    }
  }
}

// Installs itself as the global alert sink for its lifetime and removes itself in the destructor,
// so one recorder must not outlive another that was made after it.
class CAlertRecorder final : public IAlertSink {
 public:
  // Scan results and live alerts arrive through different methods and are kept apart, so a test
  // can require one list to stay empty.
  CAlertRecorder() { SetAlertSink(this); }
  ~CAlertRecorder() override { SetAlertSink(nullptr); }
  void AddScanResult(const CAlertRecord& alert) override { scans.push_back(alert); }
  void AddAlert(const CAlertRecord& alert) override { alerts.push_back(alert); }
  std::vector<CAlertRecord> alerts;
  std::vector<CAlertRecord> scans;
};

}  // namespace

// --- creation and parameters ---

TEST(ClassicKindsTest, FactoryMakesEachKindUnderItsObjectName) {
  struct Case {
    const char* kind;
    const char* objectName;
    std::function<bool(CIndicator*)> isKind;
  };
  // Each case pairs the kind name given to the factory with the name the object reports, which
  // differs for "Bollinger Bands", and a check of the dynamic type.
  const Case cases[] = {
      {"Moving Average", "Moving Average",
       [](CIndicator* i) { return !!dynamic_cast<CMovingAverage*>(i); }},
      {"Stochastic", "Stochastic", [](CIndicator* i) { return !!dynamic_cast<CStochastic*>(i); }},
      {"Volume", "Volume", [](CIndicator* i) { return !!dynamic_cast<CVolumeIndicator*>(i); }},
      {"Exponential Average", "Exponential Average",
       [](CIndicator* i) { return !!dynamic_cast<CExponentialAverage*>(i); }},
      {"MACD", "MACD", [](CIndicator* i) { return !!dynamic_cast<CMacd*>(i); }},
      {"PercentR", "PercentR", [](CIndicator* i) { return !!dynamic_cast<CPercentR*>(i); }},
      {"RSI", "RSI", [](CIndicator* i) { return !!dynamic_cast<CRsi*>(i); }},
      {"Weighted Average", "Weighted Average",
       [](CIndicator* i) { return !!dynamic_cast<CWeightedAverage*>(i); }},
      {"Bollinger Bands", "Bolinger Bands",
       [](CIndicator* i) { return !!dynamic_cast<CBollingerBands*>(i); }},
      {"Support/Resistance", "Support/Resistance",
       [](CIndicator* i) { return !!dynamic_cast<CSupportResistance*>(i); }},
  };
  // Records any message prompt shown while this object lives; the rejected kinds below are
  // expected to add exactly two.
  CRecordingPrompts prompts;
  std::unique_ptr<CBarSet> set = MakeSet(BarInterval::Daily);
  for (const Case& c : cases) {
    // Objects made straight from the factory have read no parameters yet; the chart supplies them
    // afterwards.
    std::unique_ptr<CIndicator> indicator = CreateIndicator(c.kind, set.get(), true);
    ASSERT_NE(indicator, nullptr) << c.kind;
    EXPECT_EQ(indicator->GetName(), c.objectName);
    EXPECT_TRUE(c.isKind(indicator.get())) << c.kind;
    EXPECT_TRUE(indicator->GetParameters().empty()) << c.kind;
  }
  EXPECT_TRUE(prompts.messages.empty());
  // The object's own name is not accepted as a kind, and kind names are compared case-sensitively;
  // both yield nullptr with an internal-error prompt.
  EXPECT_EQ(CreateIndicator("Bolinger Bands", set.get(), false), nullptr);
  EXPECT_EQ(CreateIndicator("bollinger bands", set.get(), false), nullptr);
  ASSERT_EQ(prompts.messages.size(), 2u);
  EXPECT_EQ(prompts.messages[0], "Internal error:\nUnhandled indicator Bolinger Bands");
}

TEST(ClassicKindsTest, ObjectsThatReadNoParameterUseTheConstructorValues) {
  std::unique_ptr<CBarSet> set = MakeSet(BarInterval::Daily);
  // Built directly, without AddParameter, so the lengths seen come only from the constructor.
  CStochastic stochastic("Stochastic", set.get());
  EXPECT_EQ(stochastic.Params().fastKL, 5);
  EXPECT_EQ(stochastic.Params().fastDL, 3);
  EXPECT_EQ(stochastic.Params().slowKL, 3);
  EXPECT_EQ(CPercentR("PercentR", set.get()).Params().length, 10);
  EXPECT_EQ(CRsi("RSI", set.get()).Params().length, 10);
  EXPECT_EQ(CMacd("MACD", set.get()).Params().slowXA, 26);
  const CBollingerParams bands = CBollingerBands("Bolinger Bands", set.get()).Params();
  EXPECT_EQ(bands.priceType, 3);
  EXPECT_EQ(bands.length, 20);
  EXPECT_EQ(bands.numDevsUp, 2.0f);
  EXPECT_EQ(bands.numDevsDn, -2.0f);
  const CSupportResistanceParams levels =
      CSupportResistance("Support/Resistance", set.get()).Params();
  EXPECT_EQ(levels.numDevsUp, 1.5f);
  EXPECT_EQ(levels.numDevsDn, -1.5f);
  EXPECT_EQ(levels.length, 20);
}

TEST(ClassicKindsTest, ParametersAreReadByExactKeyAndType) {
  std::unique_ptr<CBarSet> set = MakeSet(BarInterval::Daily);
  struct Case {
    const char* what;
    std::vector<CIndicatorParam> params;
    std::function<void(CIndicator&)> check;
  };
  // The cases line up one for one with the kinds array below, so adding a case needs a matching
  // kind.
  const Case cases[] = {
      {"later entries override earlier ones",
       {Int("Length1", 4), Int("Length2", 6), Int("Length1", 7), Int("Type2", 2)},
       [](CIndicator& i) {
         // Length1 is given twice; the later value, 7, wins, while Length2 keeps 6.
         const CMovingAverageParams& p = dynamic_cast<CMovingAverage&>(i).Params();
         EXPECT_EQ(p.length[0], 7);
         EXPECT_EQ(p.length[1], 6);
         EXPECT_EQ(p.type[1], 2);
       }},
      {"a value of another kind gives 0",
       {Float("Length1", 3.0f), CIndicatorParam("Type1", true)},
       [](CIndicator& i) {
         const CMovingAverageParams& p = dynamic_cast<CMovingAverage&>(i).Params();
         // Length1 as a float and Type1 as a bool do not match the integer type these keys are
         // read as, so both read as 0.
         EXPECT_EQ(p.length[0], 0);
         EXPECT_EQ(p.type[0], 0);
       }},
      {"keys are case-sensitive, unknown keys are ignored",
       {Int("length1", 3), Int("Length", 5), Int("LENGTH1", 6)},
       [](CIndicator& i) { EXPECT_EQ(dynamic_cast<CMovingAverage&>(i).Params().length[0], 10); }},
      {"stochastic keys",
       {Int("FastKL", 8), Int("FastDL", 4), Int("SlowKL", 2), Int("BuyZone", 25),
        Int("SellZone", 75)},
       [](CIndicator& i) {
         const CStochasticParams& p = dynamic_cast<CStochastic&>(i).Params();
         EXPECT_EQ(p.fastKL, 8);
         EXPECT_EQ(p.fastDL, 4);
         EXPECT_EQ(p.slowKL, 2);
         EXPECT_EQ(p.buyZone, 25);
         EXPECT_EQ(p.sellZone, 75);
       }},
      {"band multipliers are floats",
       {Float("NumDevsUp", 2.5f), Int("NumDevsDn", -2), Int("PriceType", 0), Int("Length", 9)},
       [](CIndicator& i) {
         const CBollingerParams& p = dynamic_cast<CBollingerBands&>(i).Params();
         EXPECT_EQ(p.numDevsUp, 2.5f);
         // NumDevsDn as an integer is the wrong type for a float key and reads as 0, while the
         // float NumDevsUp is taken.
         EXPECT_EQ(p.numDevsDn, 0.0f);
         EXPECT_EQ(p.priceType, 0);
         EXPECT_EQ(p.length, 9);
       }},
      {"a band length of 0 is read as 1",
       {Int("Length", 0)},
       [](CIndicator& i) { EXPECT_EQ(dynamic_cast<CBollingerBands&>(i).Params().length, 1); }},
      {"a negative band length is read as 1",
       {Int("Length", -4)},
       [](CIndicator& i) { EXPECT_EQ(dynamic_cast<CBollingerBands&>(i).Params().length, 1); }},
      {"a float band length is read as 0, then as 1",
       {Float("Length", 20.0f)},
       [](CIndicator& i) { EXPECT_EQ(dynamic_cast<CBollingerBands&>(i).Params().length, 1); }},
  };
  const char* kinds[] = {"Moving Average",  "Moving Average",  "Moving Average",
                         "Stochastic",      "Bollinger Bands", "Bollinger Bands",
                         "Bollinger Bands", "Bollinger Bands"};
  // Each case gets a fresh indicator from the shared empty set; no bars are needed to read
  // parameters.
  for (size_t c = 0; c < std::size(cases); ++c) {
    SCOPED_TRACE(cases[c].what);
    std::unique_ptr<CIndicator> indicator = CreateIndicator(kinds[c], set.get(), false);
    ASSERT_NE(indicator, nullptr);
    for (const CIndicatorParam& param : cases[c].params) indicator->AddParameter(param);
    cases[c].check(*indicator);
  }
}

TEST(ClassicKindsTest, SupportResistanceReadsTheBandKeysAndItsTwoPriceTypes) {
  std::unique_ptr<CBarSet> set = MakeSet(BarInterval::Daily);
  // Length -1 below reads as 1, the same clamp the Bollinger bands apply to a length of 0 or less.
  CSupportResistance levels("Support/Resistance", set.get());
  for (const CIndicatorParam& param :
       {Int("PriceType1", 3), Int("PriceType2", 2), Int("Length", -1), Float("NumDevsUp", 1.0f),
        Float("NumDevsDn", -0.5f)}) {
    levels.AddParameter(param);
  }
  EXPECT_EQ(levels.Params().priceType1, 3);
  EXPECT_EQ(levels.Params().priceType2, 2);
  EXPECT_EQ(levels.Params().length, 1);
  EXPECT_EQ(levels.Params().numDevsUp, 1.0f);
  EXPECT_EQ(levels.Params().numDevsDn, -0.5f);
}

// --- the computations, on hand-made bars ---

TEST(MovingAverageTest, AveragesEachLineOfItsPriceTypeFromItsLength) {
  // Closes 1 2 3 4, highs one above, lows one below, opens equal to the close.
  std::unique_ptr<CBarSet> set = SetOf({{2, 0, 1}, {3, 1, 2}, {4, 2, 3}, {5, 3, 4}});
  CIndicator* ma = Attach(*set, "Moving Average",
                          {Int("Length1", 3), Int("Length2", 2), Int("Type2", 2), Int("Length3", 1),
                           Int("Type3", 3), Int("Length4", 0)});
  ASSERT_NE(ma, nullptr);
  // Three closes fill the window from bar 2: (1+2+3)/3 = 2, then (2+3+4)/3 = 3.
  ExpectPlot(*ma, 0, {kOff, kOff, 2, 3});
  // Highs 2,3,4,5 over two bars: (2+3)/2 = 2.5 at bar 1, then 3.5 and 4.5.
  ExpectPlot(*ma, 1, {kOff, 2.5f, 3.5f, 4.5f});
  // A one-bar window of lows draws from bar 0 with the lows 0,1,2,3.
  ExpectPlot(*ma, 2, {0, 1, 2, 3});
  // A length of 0 leaves the line undrawn on every bar.
  ExpectPlot(*ma, 3, {kOff, kOff, kOff, kOff});
}

TEST(MovingAverageTest, DefaultsDrawOnlyTheFirstLineFromBarNine) {
  std::vector<float> closes;
  for (int i = 0; i < 12; ++i) closes.push_back(static_cast<float>(i));
  std::unique_ptr<CBarSet> set = ClosesSet(closes);
  CIndicator* ma =
      Attach(*set, "Moving Average",
             {Int("Length1", 10), Int("Length2", 0), Int("Length3", 0), Int("Length4", 0),
              Int("Type1", 0), Int("Type2", 0), Int("Type3", 0), Int("Type4", 0)});
  // Closes 0..11 over 10 bars: the first full window ends at bar 9 with mean (0+...+9)/10 = 4.5,
  // and each later bar adds 1.
  std::vector<float> first(9, kOff);
  first.insert(first.end(), {4.5f, 5.5f, 6.5f});
  ExpectPlot(*ma, 0, first);
  for (int k = 1; k < 4; ++k) ExpectPlot(*ma, k, std::vector<float>(12, kOff));
}

// Over a long history every line is still the float nearest the mean of its window: the
// rounding of one bar must not stay in the later averages. Prices near 4000 in steps of 1/256,
// so that the exact sums are whole numbers of 1/256; the pass also restarts between two bars.
TEST(MovingAverageTest, EveryBarOfALongHistoryIsTheNearestFloatToTheWindowMean) {
  // Large enough that rounding which built up bar by bar in a running float sum would show.
  constexpr int kCount = 200000;
  std::unique_ptr<CBarSet> set = MakeSet(BarInterval::Minutes, 1);
  set->ReserveBars(kCount);
  // Integers in 1/256, so the reference sums below are exact in int64.
  std::vector<int64_t> steps(kCount);  // the close in 1/256
  uint32_t random = 5;
  int64_t price = 4000 * 256;
  for (int i = 0; i < kCount; ++i) {
    random = random * 1664525u + 1013904223u;
    // The top byte of the generator moves the price by -128 to +127 steps of 1/256.
    price += static_cast<int>(random >> 24) - 128;
    steps[i] = price;
    set->AddBar(FlatBar(1000000000 + i * 60, static_cast<float>(price / 256.0)));
  }
  const int lengths[] = {1, 10, 20, 200};
  CIndicator* ma = Attach(*set, "Moving Average",
                          {Int("Length1", lengths[0]), Int("Length2", lengths[1]),
                           Int("Length3", lengths[2]), Int("Length4", lengths[3])});
  ASSERT_NE(ma, nullptr);
  // Recomputes from the middle of the history, so the sliding sums must be rebuilt correctly when
  // a pass starts partway.
  ma->UpdateFrom(kCount / 2 + 7);
  for (int k = 0; k < 4; ++k) {
    const int n = lengths[k];
    int64_t sum = 0;
    int mismatches = 0;
    // At most five mismatches are reported per line to keep the output short.
    for (int i = 0; i < kCount && mismatches < 5; ++i) {
      // The exact window sum slides as well: add the new bar, drop the one n bars back once the
      // window is full.
      sum += steps[i] - (i >= n ? steps[i - n] : 0);
      // Bars before the first full window (index n-1) are not compared.
      if (i < n - 1) continue;
      // The mean in double, rounded once to float, is the expected value; the indicator's value
      // must equal it exactly.
      const float expected = static_cast<float>(static_cast<double>(sum) / (256.0 * n));
      if (ma->GetBar(i)->m_value[k] != expected) {
        ++mismatches;
        ADD_FAILURE() << "length " << n << " bar " << i << ": " << ma->GetBar(i)->m_value[k]
                      << " for " << expected;
      }
    }
  }
}

TEST(StochasticTest, SmoothsRawKOverTheWindow) {
  // The second bar's window high is the first bar's low (8), not its high (12).
  std::unique_ptr<CBarSet> set =
      SetOf({{12, 8, 9}, {11, 9, 10}, {12, 9, 11}, {12, 10, 10}, {13, 11, 13}, {13, 12, 12}});
  // Raw %K over 3 bars, smoothed over 2 into %K (plot 0), which is averaged over 2 into %D (plot
  // 1); plots 2 and 3 carry the two zones.
  auto* stochastic = AttachAs<CStochastic>(*set, "Stochastic",
                                           {Int("FastKL", 3), Int("SlowKL", 2), Int("FastDL", 2),
                                            Int("BuyZone", 25), Int("SellZone", 70)});
  ASSERT_NE(stochastic, nullptr);
  // Raw %K is (close - window low) / (window high - window low) * 100: bar 2 gives (11-8)/(12-8) =
  // 75, bar 3 (10-9)/(12-9) = 33.33.
  const float rawK[] = {0, 66.6667f, 75, 33.3333f, 100, 66.6667f};
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(stochastic->Record(i).m_rawK, rawK[i], 1e-4f) << i;
  EXPECT_EQ(stochastic->Record(1).m_high, 11.0f);
  EXPECT_EQ(stochastic->Record(3).m_low, 9.0f);
  // %K averages two raw values: bar 1 (0 + 66.67)/2 = 33.33, bar 2 (66.67 + 75)/2 = 70.83; bar 0
  // lacks a second value.
  ExpectPlot(*stochastic, 0, {kOff, 33.3333f, 70.8333f, 54.1667f, 66.6667f, 83.3333f});
  // %D averages two %K values and first draws at bar 3: (70.83 + 54.17)/2 = 62.5.
  ExpectPlot(*stochastic, 1, {kOff, kOff, kOff, 62.5f, 60.4167f, 75});
  // The zone plots draw the buy and sell zone values unchanged on every bar, the first bar
  // included.
  ExpectPlot(*stochastic, 2, Repeat(25, 6));
  ExpectPlot(*stochastic, 3, Repeat(70, 6));
}

TEST(StochasticTest, FlatWindowGivesZeroAndTheFirstBarIsZero) {
  std::unique_ptr<CBarSet> set = ClosesSet({5, 5, 5, 5, 5, 5, 5, 5});
  // No parameters, so the constructor lengths 5, 3 and 3 apply.
  auto* stochastic = AttachAs<CStochastic>(*set, "Stochastic");
  ASSERT_NE(stochastic, nullptr);
  // With high equal to low the range is 0; the division is skipped and every stage holds 0, not
  // NaN.
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(stochastic->Record(i).m_rawK, 0.0f) << i;
    EXPECT_EQ(stochastic->Record(i).m_k, 0.0f) << i;
    EXPECT_EQ(stochastic->Record(i).m_d, 0.0f) << i;
  }
  // Constructor lengths: %K drawn from bar 2, %D from bar 5.
  ExpectPlot(*stochastic, 0, {kOff, kOff, 0, 0, 0, 0, 0, 0});
  ExpectPlot(*stochastic, 1, {kOff, kOff, kOff, kOff, kOff, 0, 0, 0});
}

TEST(VolumeTest, ShowsTheVolumeOfEveryBar) {
  std::unique_ptr<CBarSet> set = SetOf({{2, 1, 1, 300}, {2, 1, 1, 0}, {2, 1, 1, 125000}});
  CIndicator* volume = Attach(*set, "Volume");
  // Plot 0 carries each bar's volume, zero included.
  ExpectPlot(*volume, 0, {300, 0, 125000});
  // Only plot 0 is used by this kind.
  ExpectPlot(*volume, 1, {kOff, kOff, kOff});
}

TEST(ExponentialAverageTest, TakesTheCloseUntilTheLengthThenSmooths) {
  std::unique_ptr<CBarSet> set = ClosesSet({1, 2, 3, 4, 5});
  // Length 3, so the smoothing weight is 2/(3+1) = 1/2.
  auto* xma = AttachAs<CExponentialAverage>(*set, "Exponential Average", {Int("Length", 3)});
  ASSERT_NE(xma, nullptr);
  // Bar 2 still equals its close, 3; then (3+4)/2 = 3.5 and (3.5+5)/2 = 4.25.
  ExpectPlot(*xma, 0, {kOff, kOff, 3, 3.5f, 4.25f});
  // Before the length is reached, the running average is the close itself, although nothing is
  // drawn.
  EXPECT_EQ(xma->Record(1).m_average, 2.0f);
}

TEST(MacdTest, SmoothsFastSlowAndSignal) {
  // Fast length 1 follows the close; slow and signal length 3 weigh by one half.
  std::unique_ptr<CBarSet> set = ClosesSet({10, 12, 11, 15, 14, 14});
  CIndicator* macd = Attach(*set, "MACD", {Int("FastXA", 1), Int("SlowXA", 3), Int("MACDMA", 3)});
  // Plot 0 is drawn as 0 on every bar.
  ExpectPlot(*macd, 0, Repeat(0, 6));
  // MACD is the fast minus the slow average; the slow average holds the close up to bar 2 (11) and
  // then halves toward each close: bar 3 slow (11+15)/2 = 13, 15 - 13 = 2; bar 4 slow 13.5, giving
  // 0.5.
  ExpectPlot(*macd, 1, {kOff, kOff, 0, 2, 0.5f, 0.25f});
  // The signal line needs its own length of MACD values on top of the slow length, so it first
  // appears at bar 5.
  ExpectPlot(*macd, 2, {kOff, kOff, kOff, kOff, kOff, 0.53125f});
  ExpectPlot(*macd, 3, Repeat(kOff, 6));
}

TEST(MacdTest, DefaultsDrawMacdFromBar25AndItsAverageFromBar34) {
  std::vector<float> closes;
  // A repeating pattern with period 7, so the averages differ from bar to bar.
  for (int i = 0; i < 40; ++i) closes.push_back(100.0f + static_cast<float>(i % 7));
  std::unique_ptr<CBarSet> set = ClosesSet(closes);
  CIndicator* macd = Attach(*set, "MACD", {Int("FastXA", 12), Int("SlowXA", 26), Int("MACDMA", 9)});
  for (int i = 0; i < 40; ++i) {
    const CIndicatorBar* bar = macd->GetBar(i);
    EXPECT_TRUE(bar->m_draw[0]) << i;
    // MACD draws once the slow length of 26 is reached (bar 25); the signal needs 9 more bars (bar
    // 34).
    EXPECT_EQ(bar->m_draw[1] != 0, i >= 25) << i;
    EXPECT_EQ(bar->m_draw[2] != 0, i >= 34) << i;
  }
}

TEST(StochasticTest, WindowExtremesMatchAScanOfTheWindow) {
  // Passes that start at bar 0 and inside later blocks of the window length.
  const std::vector<Hlc> bars = WanderingBars(300);
  std::unique_ptr<CBarSet> set = SetOf(bars);
  // Lengths 1 and 2 test the degenerate windows; 40 is longer than some of the start points below.
  for (int n : {1, 2, 3, 5, 8, 14, 40}) {
    auto* stochastic = AttachAs<CStochastic>(*set, "Stochastic", {Int("FastKL", n)});
    auto* percentR = AttachAs<CPercentR>(*set, "PercentR", {Int("Length", n)});
    // Start points at 0, at block edges of the window length and one bar past them, and an
    // arbitrary 157, so a pass may begin anywhere in the window's cycle.
    for (int from : {0, 1, n, n + 1, 2 * n - 1, 157}) {
      stochastic->UpdateFrom(from);
      percentR->UpdateFrom(from);
      // From bar n the window lies wholly inside the data, and the brute-force scan over bars
      // i-n+1..i gives the expected extremes.
      for (int i = n; i < 300; ++i) {
        float low = bars[i].low;
        float high = bars[i].high;
        for (int k = i - n + 1; k <= i; ++k) {
          low = std::min(low, bars[k].low);
          high = std::max(high, bars[k].high);
        }
        ASSERT_EQ(stochastic->Record(i).m_low, low)
            << "length " << n << " from " << from << " bar " << i;
        ASSERT_EQ(stochastic->Record(i).m_high, high)
            << "length " << n << " from " << from << " bar " << i;
        ASSERT_EQ(percentR->Record(i).m_low, low)
            << "length " << n << " from " << from << " bar " << i;
        ASSERT_EQ(percentR->Record(i).m_high, high)
            << "length " << n << " from " << from << " bar " << i;
      }
    }
  }
}

TEST(PercentRTest, PlacesTheCloseInTheWindow) {
  std::unique_ptr<CBarSet> set =
      SetOf({{12, 8, 9}, {11, 9, 10}, {12, 9, 11}, {12, 10, 10}, {13, 11, 13}, {13, 12, 12}});
  auto* percentR = AttachAs<CPercentR>(*set, "PercentR", {Int("Length", 3)});
  ASSERT_NE(percentR, nullptr);
  // Same bars and length as the stochastic test, so the values equal its raw %K: (11-8)/(12-8) =
  // 75 at bar 2.
  ExpectPlot(*percentR, 0, {kOff, kOff, 75, 33.3333f, 100, 66.6667f});
  // Plots 1 and 2 draw the constant levels 20 and 80 on every bar.
  ExpectPlot(*percentR, 1, Repeat(20, 6));
  ExpectPlot(*percentR, 2, Repeat(80, 6));
  // Before the first full window the range grows bar by bar from the first low.
  EXPECT_EQ(percentR->Record(1).m_low, 8.0f);
  EXPECT_EQ(percentR->Record(1).m_high, 11.0f);
}

TEST(PercentRTest, WindowWithoutRangeGivesZero) {
  struct Case {
    std::vector<float> closes;
    std::vector<float> expected;
  };
  // Flat bars, so high = low = close. Second case: bar 4's window 7,7,7 has no range and gives 0.
  // Third case: bars 2-4 close at the window low (0), and bar 5, closing 8 over 7,7,8, gives
  // (8-7)/(8-7) = 100.
  const Case cases[] = {
      {{5, 5, 5, 5}, {kOff, kOff, 0, 0}},
      {{5, 6, 7, 7, 7}, {kOff, kOff, 100, 100, 0}},
      {{9, 8, 7, 7, 7, 8}, {kOff, kOff, 0, 0, 0, 100}},
  };
  for (const Case& c : cases) {
    std::unique_ptr<CBarSet> set = ClosesSet(c.closes);
    CIndicator* percentR = Attach(*set, "PercentR", {Int("Length", 3)});
    ExpectPlot(*percentR, 0, c.expected);
  }
}

TEST(RsiTest, AveragesGainsAndLosses) {
  std::unique_ptr<CBarSet> set = ClosesSet({10, 11, 10.5f, 12, 12, 11});
  auto* rsi = AttachAs<CRsi>(*set, "RSI", {Int("Length", 3)});
  ASSERT_NE(rsi, nullptr);
  // Changes 0, +1, -0.5 at bar 2 give gains 1 and losses 0.5 over three bars: 1/(1+0.5) * 100 =
  // 66.67. Bar 3 (+1, -0.5, +1.5) gives 2.5/3 = 83.33.
  ExpectPlot(*rsi, 0, {kOff, kOff, 66.6667f, 83.3333f, 75, 60});
  ExpectPlot(*rsi, 1, Repeat(20, 6));
  ExpectPlot(*rsi, 2, Repeat(80, 6));
  // An unchanged close is neither gain nor loss.
  EXPECT_EQ(rsi->Record(4).m_gain, 0.0f);
  EXPECT_EQ(rsi->Record(4).m_loss, 0.0f);
  // Losses over bars 3-5 are 0, 0 and 1, so their three-bar mean is 1/3.
  EXPECT_NEAR(rsi->Record(5).m_averageLoss, 1.0f / 3, 1e-6f);
}

TEST(RsiTest, ConstantClosesGiveZero) {
  std::unique_ptr<CBarSet> set = ClosesSet(Repeat(42, 16));
  // Length 14 first draws at bar 13; with no gain and no loss the value is 0 rather than a
  // division by zero.
  CIndicator* rsi = Attach(*set, "RSI", {Int("Length", 14)});
  std::vector<float> expected(13, kOff);
  expected.insert(expected.end(), {0, 0, 0});
  ExpectPlot(*rsi, 0, expected);
}

TEST(RsiTest, FlatStretchesAfterMovesGiveZeroAndTheRangeHolds) {
  // Moves and flat stretches take turns every 25 bars. Once a window holds no change, both
  // averages are exactly 0 (a running average would keep rounding left by the moves, and
  // the ratio of two such residues can lie anywhere).
  std::vector<float> closes;
  // Fixed seed so the walk is the same on every run; steps are fractions of 0.37/64 that will not
  // add up to round values.
  uint32_t random = 1;
  float close = 1000;
  for (int i = 0; i < 400; ++i) {
    random = random * 1664525u + 1013904223u;
    if ((i / 25) % 2 == 0) {
      // Only even blocks of 25 bars move; odd blocks repeat the last close.
      close += static_cast<float>(static_cast<int>(random >> 20 & 255) - 128) / 64.0f * 0.37f;
    }
    closes.push_back(close);
  }
  std::unique_ptr<CBarSet> set = ClosesSet(closes);
  // Each length attaches one more indicator to the same set; the earlier ones stay attached.
  for (int n = 2; n <= 21; ++n) {
    CIndicator* rsi = Attach(*set, "RSI", {Int("Length", n)});
    for (int i = n - 1; i < 400; ++i) {
      const float value = rsi->GetBar(i)->m_value[0];
      ASSERT_GE(value, 0.0f) << "length " << n << " bar " << i;
      ASSERT_LE(value, 100.0f) << "length " << n << " bar " << i;
      // In an odd block with i % 25 >= n, every change in the n-bar window lies inside the flat
      // block, so every change in the window is 0.
      const bool flatWindow = (i / 25) % 2 == 1 && i % 25 >= n;
      if (flatWindow) {
        ASSERT_EQ(value, 0.0f) << "length " << n << " bar " << i;
      }
    }
  }
}

TEST(WeightedAverageTest, WeighsTheNewestBarMost) {
  std::unique_ptr<CBarSet> set = ClosesSet({1, 2, 4, 8});
  CIndicator* wma = Attach(*set, "Weighted Average", {Int("Length", 3)});
  // Weights 3,2,1 from the newest: (3*4 + 2*2 + 1*1)/6 = 17/6, then (3*8 + 2*4 + 1*2)/6 = 34/6.
  ExpectPlot(*wma, 0, {kOff, kOff, 17.0f / 6, 34.0f / 6});
}

TEST(WeightedAverageTest, SlidingSumsMatchTheDirectSumOnEveryBar) {
  const std::vector<Hlc> bars = WanderingBars(500);
  std::unique_ptr<CBarSet> set = SetOf(bars);
  for (int n : {1, 2, 7, 10, 31}) {
    CIndicator* wma = Attach(*set, "Weighted Average", {Int("Length", n)});
    // Restarting at bar 250 forces the sums to be rebuilt in the middle of the history.
    wma->UpdateFrom(250);  // a pass that starts between two fresh sums
    for (int i = n - 1; i < 500; ++i) {
      double weighted = 0;
      // The direct weighted sum in double, the newest bar with weight n down to the oldest with 1.
      for (int k = 0; k < n; ++k) weighted += (n - k) * static_cast<double>(bars[i - k].close);
      const float expected = static_cast<float>(weighted / (n * (n + 1) / 2.0));
      // Exact equality: the sliding sums must land on the same float as a single rounding of the
      // exact mean.
      ASSERT_EQ(wma->GetBar(i)->m_value[0], expected) << "length " << n << " bar " << i;
    }
  }
}

TEST(BollingerTest, BandsAroundTheMeanOfTheWindow) {
  std::unique_ptr<CBarSet> set = ClosesSet({1, 2, 3, 6});
  auto* bands =
      AttachAs<CBollingerBands>(*set, "Bollinger Bands",
                                {Int("PriceType", 0), Int("Length", 3), Float("NumDevsUp", 2.0f),
                                 Float("NumDevsDn", -2.0f), Int("Displace", 5)});
  ASSERT_NE(bands, nullptr);
  // Plot 0 is the lower band: bar 2 has mean 2 and population deviation sqrt(2/3) = 0.8165, so 2 -
  // 2*0.8165 = 0.367.
  ExpectPlot(*bands, 0, {kOff, kOff, 0.367007f, 0.267320f});
  // Plot 1 is the upper band: 2 + 1.633 = 3.633 at bar 2, and 3.667 + 2*1.6997 = 7.066 at bar 3.
  ExpectPlot(*bands, 1, {kOff, kOff, 3.632993f, 7.066013f});
  // Plot 2 is the window mean: 2, then (2+3+6)/3 = 3.667.
  ExpectPlot(*bands, 2, {kOff, kOff, 2, 3.666667f});
  ExpectPlot(*bands, 3, Repeat(kOff, 4));
  // Bar 3's squared deviations from 3.667 sum to 8.667; sqrt(8.667/3) = 1.6997.
  EXPECT_NEAR(bands->Record(3).m_deviation, 1.699673f, 1e-5f);
}

// `value` is the float nearest to `exact`, give or take 1e-9 of it where two floats are
// almost as near.
static bool NearestFloat(float value, long double exact) {
  // Slack relative to the exact value, for results that lie almost halfway between two floats.
  const long double tolerance = 1e-9L * std::abs(exact);
  // The allowed error is the distance of the correctly rounded float from the exact value, plus
  // that slack.
  return std::abs(value - exact) <= std::abs(static_cast<float>(exact) - exact) + tolerance;
}

// The bands slide their sums from bar to bar; on a million-bar walk every mean and deviation is
// still the one the two sums over the whole window give, rounded to float. The walks cover a
// price near 4000 in steps of 1/256, a price near 1 in small steps, and stretches where the
// price stands still (a deviation of exactly 0).
TEST(BollingerTest, SlidingSumsGiveTheWindowSumsOnAMillionBars) {
  // A million bars per walk, so rounding left in a running sum from bar to bar would build up and
  // show.
  constexpr int kCount = 1000000;
  struct Walk {
    const char* name;
    double start;
    double step;
    int flatEvery;  // every so many bars a stretch of 40 bars stands still; 0 for none
  };
  for (const Walk& walk : {Walk{"near 4000", 4000, 1 / 256.0, 0}, Walk{"near 1", 1, 1e-4, 0},
                           Walk{"with flat stretches", 250, 0.01, 5000}}) {
    SCOPED_TRACE(walk.name);
    std::unique_ptr<CBarSet> set = MakeSet(BarInterval::Minutes, 1);
    set->ReserveBars(kCount);
    std::vector<float> closes(kCount);
    uint32_t random = 11;
    double price = walk.start;
    for (int i = 0; i < kCount; ++i) {
      random = random * 1664525u + 1013904223u;
      // A stretch of 40 standing bars at the start of every flatEvery bars (the first walk bars
      // included); in those stretches the deviation must come out as exactly 0.
      const bool flat = walk.flatEvery > 0 && i % walk.flatEvery < 40;
      if (!flat)
        price = std::max(price + (static_cast<int>(random >> 24) - 128) * walk.step, walk.step);
      closes[i] = static_cast<float>(price);
      set->AddBar(FlatBar(1000000000 + i * 60, closes[i]));
    }
    for (int n : {20, 7}) {
      auto* bands = AttachAs<CBollingerBands>(*set, "Bollinger Bands", {Int("Length", n)});
      ASSERT_NE(bands, nullptr);
      int mismatches = 0;
      for (int i = n - 1; i < kCount && mismatches < 5; ++i) {
        long double sum = 0;
        // The reference sums are taken in long double over the floats the set actually holds.
        for (int k = i - n + 1; k <= i; ++k) sum += closes[k];
        const long double mean = sum / n;
        long double squares = 0;
        for (int k = i - n + 1; k <= i; ++k) squares += (closes[k] - mean) * (closes[k] - mean);
        // Population deviation (divided by n), as the bands use.
        const long double deviation = std::sqrt(squares / n);
        const CBollingerBar& r = bands->Record(i);
        // Both the mean and the deviation must be the nearest float to the exact values.
        if (!NearestFloat(r.m_mean, mean) || !NearestFloat(r.m_deviation, deviation)) {
          ++mismatches;
          ADD_FAILURE() << "length " << n << " bar " << i << ": mean " << r.m_mean << " for "
                        << static_cast<double>(mean) << ", deviation " << r.m_deviation << " for "
                        << static_cast<double>(deviation);
        }
      }
      // Removes the indicator before the next length, so each pass works on a set holding a single
      // indicator.
      set->RemoveIndicator(bands->GetId());
    }
  }
}

TEST(BollingerTest, PriceTypeChoosesThePriceOfTheWindow) {
  struct Case {
    int priceType;
    float mean;
  };
  // Open = close 10, 12; highs 13, 15; lows 7, 9.
  for (const Case& c : {Case{0, 11}, Case{1, 11}, Case{2, 14}, Case{3, 8}, Case{7, 11}}) {
    // Closes 10 and 12 (opens equal), highs 13 and 15, lows 7 and 9; types 0, 1 and 7 all give
    // mean 11, type 2 gives the highs' 14, type 3 the lows' 8.
    std::unique_ptr<CBarSet> set = SetOf({{13, 7, 10}, {15, 9, 12}});
    CIndicator* bands =
        Attach(*set, "Bollinger Bands", {Int("PriceType", c.priceType), Int("Length", 2)});
    ExpectPlot(*bands, 2, {kOff, c.mean});
    // Two values one apart have population deviation 1, and the default multiplier 2 puts the
    // upper band at mean + 2.
    ExpectPlot(*bands, 1, {kOff, c.mean + 2});  // deviation 1, two deviations up
  }
}

TEST(BollingerTest, ConstantPriceGivesThreeEqualLines) {
  // Default parameters: a length of 20, so the first full window ends at bar 19.
  std::unique_ptr<CBarSet> set = ClosesSet(Repeat(1234.5678f, 25));
  auto* bands = AttachAs<CBollingerBands>(*set, "Bollinger Bands");
  ASSERT_NE(bands, nullptr);
  std::vector<float> expected(19, kOff);
  expected.insert(expected.end(), 6, 1234.5678f);
  // Tolerance 0: the lower band, the upper band and the mean must all equal the price exactly,
  // because the deviation is exactly 0.
  for (int k = 0; k < 3; ++k) ExpectPlot(*bands, k, expected, 0);
  EXPECT_EQ(bands->Record(24).m_deviation, 0.0f);
}

TEST(BollingerTest, LengthOfZeroIsOneBar) {
  std::unique_ptr<CBarSet> set = ClosesSet({3, 4, 5});
  CIndicator* bands = Attach(*set, "Bollinger Bands", {Int("Length", 0)});
  // Length 0 is read as 1: each window is one bar, the deviation is 0 and the lower band (plot 0)
  // and upper band (plot 1) equal the close.
  ExpectPlot(*bands, 0, {3, 4, 5});
  ExpectPlot(*bands, 1, {3, 4, 5});
}

class BollingerAlertTest : public ::testing::Test {
 protected:
  // The pending sound is process-wide state; it is cleared on entry and on exit so no test sees a
  // sound left by another.
  BollingerAlertTest() { SetPendingAlertSound(kAlertSoundNone); }
  ~BollingerAlertTest() override { SetPendingAlertSound(kAlertSoundNone); }

  // Bands of three closes, one deviation either side; bars appended one by one as the feed
  // does, each followed by the update of the new bar.
  CBollingerBands* Start(const std::vector<float>& closes, bool alert = true) {
    // Bars already present are computed during attach and do not alert; only bars added through
    // Append can.
    m_set = ClosesSet(closes);
    return AttachAs<CBollingerBands>(*m_set, "Bollinger Bands",
                                     {Int("PriceType", 0), Int("Length", 3),
                                      Float("NumDevsUp", 1.0f), Float("NumDevsDn", -1.0f)},
                                     alert);
  }
  void Append(float close) {
    const int index = m_set->GetCount();
    m_set->AddBar(FlatBar(DayTime(index), close));
    // Updates from the new bar only, as the feed does after each appended bar.
    m_set->UpdateIndicatorsFrom(index);
  }

  CAlertRecorder m_recorder;
  std::unique_ptr<CBarSet> m_set;
};

TEST_F(BollingerAlertTest, FallBackUnderTheUpperBandAlertsOncePerBar) {
  // Bar 3's window 10,10,13 has mean 11 and deviation sqrt(2) = 1.414, so 13 is above the upper
  // band of 12.41.
  CBollingerBands* bands = Start({10, 10, 10, 13});
  EXPECT_TRUE(m_recorder.alerts.empty());
  // Bar 4's window 10,13,11 has mean 11.33 and deviation 1.247, an upper band of 12.58; a close of
  // 11 has fallen under it.
  Append(11);
  ASSERT_EQ(m_recorder.alerts.size(), 1u);
  const CAlertRecord& alert = m_recorder.alerts[0];
  EXPECT_EQ(alert.alertName, "Bolinger Bands Price Crossing Under Upper Price Band");
  EXPECT_EQ(alert.time, DayTime(4));
  EXPECT_EQ(alert.price, 11.0f);
  // The symbol comes from the set built by the test support.
  EXPECT_EQ(alert.symbol, "SYM");
  EXPECT_EQ(PendingAlertSound(), kAlertSoundDown);
  EXPECT_TRUE(bands->Record(4).m_alertedUpper);
  // The same bar updated again, or everything recomputed: no second alert.
  m_set->UpdateIndicatorsFrom(4);
  m_set->GetMutableBar(4).close = 10.5f;
  m_set->UpdateIndicatorsFrom(4);
  bands->Recompute();
  EXPECT_EQ(m_recorder.alerts.size(), 1u);
  EXPECT_TRUE(m_recorder.scans.empty());
}

TEST_F(BollingerAlertTest, RiseBackOverTheLowerBandAlertsWithTheUpSound) {
  // Bar 3's window 10,10,7 has mean 9 and a lower band of 9 - 1.414 = 7.59, with the close 7 below
  // it.
  Start({10, 10, 10, 7});
  // Bar 4's window 10,7,9 has a lower band of 8.667 - 1.247 = 7.42; a close of 9 is back above it.
  Append(9);
  ASSERT_EQ(m_recorder.alerts.size(), 1u);
  EXPECT_EQ(m_recorder.alerts[0].alertName, "Bolinger Bands Price Crossing Over Lower Price Band");
  EXPECT_EQ(m_recorder.alerts[0].price, 9.0f);
  EXPECT_EQ(PendingAlertSound(), kAlertSoundUp);
}

TEST_F(BollingerAlertTest, OnlyTheNewestBarAlerts) {
  // The crossing on bar 4 is history by the time the indicator is attached.
  Start({10, 10, 10, 13, 11, 11});
  EXPECT_TRUE(m_recorder.alerts.empty());
  EXPECT_EQ(PendingAlertSound(), kAlertSoundNone);
}

TEST_F(BollingerAlertTest, DisabledAlertsStaySilent) {
  // The last argument to Start turns alerts off, so the crossing is still computed but nothing is
  // sent, no sound is set and no flag is stored.
  CBollingerBands* bands = Start({10, 10, 10, 13}, false);
  Append(11);
  EXPECT_TRUE(m_recorder.alerts.empty());
  EXPECT_EQ(PendingAlertSound(), kAlertSoundNone);
  EXPECT_FALSE(bands->Record(4).m_alertedUpper);
}

TEST_F(BollingerAlertTest, TheFirstBarWithBandsHasNothingToCross) {
  // The bar before it has no bands to have been above or below.
  Start({10, 10});
  Append(9);
  EXPECT_TRUE(m_recorder.alerts.empty());
}

TEST(SupportResistanceTest, TurnsBackIntoTheBandsSetTheLevels) {
  // Highs half a point above the close, lows half a point below.
  std::vector<Hlc> bars;
  // Closes that rise above the bands at bar 3, fall back at bar 4, drop below at bar 5 and return
  // at bar 6.
  for (float close : {10, 10, 10, 13, 11, 8, 10, 10})
    bars.push_back({close + 0.5f, close - 0.5f, close});
  std::unique_ptr<CBarSet> set = SetOf(bars);
  auto* levels = AttachAs<CSupportResistance>(
      *set, "Support/Resistance",
      {Int("Length", 3), Float("NumDevsUp", 1.0f), Float("NumDevsDn", -1.0f), Int("PriceType1", 0),
       Int("PriceType2", 0)});
  ASSERT_NE(levels, nullptr);
  // Bar 4 falls back under the upper band: resistance at its high. Bar 6 rises back over the
  // lower band: support at its low, and the resistance ends.
  ExpectPlot(*levels, 0, {kOff, kOff, kOff, kOff, kOff, kOff, 9.5f, 9.5f});
  // Plot 1 is the resistance level, set at bar 4's high of 11.5 and drawn until support is set.
  ExpectPlot(*levels, 1, {kOff, kOff, kOff, kOff, 11.5f, 11.5f, kOff, kOff});
  EXPECT_TRUE(levels->Record(7).m_supportActive);
  EXPECT_FALSE(levels->Record(7).m_resistanceActive);
}

TEST(SupportResistanceTest, UpperBandTakesTheSecondPriceAroundTheFirstMean) {
  std::unique_ptr<CBarSet> set = SetOf({{2, 1, 1}, {5, 3, 3}});
  auto* levels = AttachAs<CSupportResistance>(
      *set, "Support/Resistance", {Int("Length", 2), Int("PriceType1", 0), Int("PriceType2", 2)});
  ASSERT_NE(levels, nullptr);
  const CSupportResistanceBar& bar = levels->Record(1);
  EXPECT_NEAR(bar.m_mean, 2.0f, 1e-6f);
  // The lower band uses the closes (type 0): mean 2 and deviation 1 give 2 - 1.5 = 0.5.
  EXPECT_NEAR(bar.m_lower, 2.0f - 1.5f * 1.0f, 1e-5f);
  // The upper band measures the highs 2 and 5 around the closes' mean of 2: squared distances 0
  // and 9 average 4.5, so the upper band is 2 + 1.5*sqrt(4.5).
  EXPECT_NEAR(bar.m_upper, 2.0f + 1.5f * std::sqrt(4.5f), 1e-5f);
}

// --- updates of the set ---

namespace {

struct KindCase {
  const char* kind;
  std::vector<CIndicatorParam> params;
};

// One case per kind, with lengths short enough for a 60-bar history to exercise every plot, and
// price types other than the close where the kind has them.
std::vector<KindCase> EveryKindWithShortLengths() {
  return {
      {"Moving Average",
       {Int("Length1", 5), Int("Length2", 3), Int("Type2", 2), Int("Length3", 7), Int("Type3", 3),
        Int("Length4", 1), Int("Type4", 1)}},
      {"Stochastic", {Int("FastKL", 6), Int("SlowKL", 3), Int("FastDL", 4)}},
      {"Volume", {}},
      {"Exponential Average", {Int("Length", 4)}},
      {"MACD", {Int("FastXA", 4), Int("SlowXA", 9), Int("MACDMA", 3)}},
      {"PercentR", {Int("Length", 7)}},
      {"RSI", {Int("Length", 5)}},
      {"Weighted Average", {Int("Length", 6)}},
      {"Bollinger Bands", {Int("Length", 8), Int("PriceType", 1)}},
      {"Support/Resistance",
       {Int("Length", 6), Int("PriceType1", 3), Int("PriceType2", 2), Float("NumDevsUp", 0.5f),
        Float("NumDevsDn", -0.5f)}},
  };
}

}  // namespace

TEST(ClassicUpdateTest, InsertedAndChangedBarsGiveWhatAFreshComputationGives) {
  const std::vector<Hlc> bars = WanderingBars(60);
  // The bars the set will hold after the insertion and before the newest bar changes.
  std::vector<Hlc> withoutBar30 = bars;
  withoutBar30.erase(withoutBar30.begin() + 30);
  for (const KindCase& c : EveryKindWithShortLengths()) {
    SCOPED_TRACE(c.kind);
    // Bar 30 arrives late and goes into the middle; then the newest bar changes.
    std::unique_ptr<CBarSet> live = MakeSet(BarInterval::Daily);
    for (int i = 0; i < 60; ++i) {
      // Bar 30 is left out, so bars 31-59 at first hold indexes one lower than in the end.
      if (i != 30) live->AddBar(BarOf(bars[i], i));
    }
    CIndicator* updated = Attach(*live, c.kind, c.params);
    ASSERT_NE(updated, nullptr);
    // Inserting shifts the later bars up; the indicator must then recompute from the insertion
    // point so its records line up again.
    live->InsertBar(BarOf(bars[30], 30), 30);
    live->UpdateIndicatorsFrom(30);
    std::vector<Hlc> finalBars = bars;
    // The newest bar changes, as a live bar does while it is still open; only bar 59 is
    // recomputed.
    finalBars[59].close += 0.75f;
    finalBars[59].high += 1.0f;
    live->GetMutableBar(59) = BarOf(finalBars[59], 59);
    live->UpdateIndicatorsFrom(59);

    // A set built with the final bars from the start, computed in a single pass, as the reference.
    std::unique_ptr<CBarSet> reference = SetOf(finalBars);
    CIndicator* fresh = Attach(*reference, c.kind, c.params);
    ExpectSameResults(*updated, *fresh, c.kind);

    // A negative index recomputes everything; an index past the end touches nothing.
    updated->UpdateFrom(-5);
    updated->UpdateFrom(60);
    ExpectSameResults(*updated, *fresh, c.kind);
  }
}

TEST(ClassicUpdateTest, BarsWithoutARecordAreNotTouched) {
  // An indicator that has been told of only the first five of eight bars.
  std::unique_ptr<CBarSet> set = SetOf(WanderingBars(8));
  CRecordingPrompts prompts;
  for (const KindCase& c : EveryKindWithShortLengths()) {
    SCOPED_TRACE(c.kind);
    std::unique_ptr<CIndicator> indicator = CreateIndicator(c.kind, set.get(), true);
    for (const CIndicatorParam& param : c.params) indicator->AddParameter(param);
    // Each call adds one result record for that bar index, so five records exist.
    for (int i = 0; i < 5; ++i) indicator->OnBarInserted(i);
    // The pass stops at the last record instead of reaching bar 7 of the set.
    indicator->UpdateFrom(0);
    EXPECT_EQ(indicator->GetResultCount(), 5);
    // An index without a record yields nullptr, not a record.
    EXPECT_EQ(indicator->GetBar(5), nullptr);
  }
}

TEST(ClassicUpdateTest, LengthsThatLeaveNothingToComputeDrawNothing) {
  struct Case {
    const char* kind;
    std::vector<CIndicatorParam> params;
  };
  // Zero, negative, float-typed and oversized lengths, each expected to leave every plot of the
  // indicator undrawn.
  const Case cases[] = {
      {"Moving Average", {Int("Length1", 0)}},
      {"Moving Average", {Int("Length1", -3)}},
      {"Moving Average", {Int("Length1", INT32_MAX)}},
      {"Stochastic", {Int("FastKL", 0)}},
      {"Stochastic", {Int("SlowKL", -1)}},
      {"Stochastic", {Int("FastDL", INT32_MIN)}},
      {"Exponential Average", {Int("Length", 0)}},
      {"Exponential Average", {Float("Length", 5.0f)}},
      {"MACD", {Int("FastXA", -1)}},
      {"MACD", {Int("MACDMA", 0)}},
      {"PercentR", {Int("Length", -2)}},
      {"RSI", {Int("Length", 0)}},
      {"Weighted Average", {Int("Length", 0)}},
      {"Weighted Average", {Int("Length", INT32_MAX)}},
  };
  std::unique_ptr<CBarSet> set = SetOf(WanderingBars(12));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    CIndicator* indicator = Attach(*set, c.kind, c.params);
    ASSERT_NE(indicator, nullptr);
    for (int i = 0; i < 12; ++i) {
      // No plot of these kinds is drawn, including zone and level plots where the kind has them.
      for (int k = 0; k < 4; ++k) EXPECT_EQ(indicator->GetBar(i)->m_draw[k], 0) << i << " " << k;
    }
  }
}

TEST(ClassicUpdateTest, LongLengthsWaitForEnoughBars) {
  struct Case {
    const char* kind;
    std::vector<CIndicatorParam> params;
    // Only this plot is checked; the other plots of the kind may still be drawn.
    int plot;  // the plot that never has enough bars
  };
  // INT32_MAX lengths can never be reached by 12 bars, so the plot must wait rather than compute
  // with a wrapped or clamped length.
  const Case cases[] = {
      {"Stochastic", {Int("FastDL", INT32_MAX)}, 1},
      {"Stochastic", {Int("FastKL", INT32_MAX), Int("FastDL", INT32_MAX)}, 1},
      {"MACD", {Int("SlowXA", INT32_MAX)}, 1},
      {"MACD", {Int("MACDMA", INT32_MAX)}, 2},
      {"PercentR", {Int("Length", INT32_MAX)}, 0},
      {"RSI", {Int("Length", INT32_MAX)}, 0},
      {"Bollinger Bands", {Int("Length", INT32_MAX)}, 2},
      {"Support/Resistance", {Int("Length", INT32_MAX)}, 0},
  };
  std::unique_ptr<CBarSet> set = SetOf(WanderingBars(12));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    // Alerts are on, so the alert path also runs while the bands and levels stay undrawn.
    CIndicator* indicator = Attach(*set, c.kind, c.params, true);
    ASSERT_NE(indicator, nullptr);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(indicator->GetBar(i)->m_draw[c.plot], 0) << i;
  }
}
