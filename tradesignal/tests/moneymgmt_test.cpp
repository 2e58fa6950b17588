#include "tradesignal/moneymgmt.h"

#include <gtest/gtest.h>

namespace {

CMoneyManagementBlock Block(int32_t start, int32_t increase, int32_t rrdMode = 1,
                            int32_t decrease = 0) {
  CMoneyManagementBlock b;
  b.m_mmEnabled = 1;
  b.m_startBalance = start;
  b.m_sharesPerUnit = 1;
  b.m_rriMode = 4;
  b.m_rriAmount = increase;
  b.m_rrdMode = rrdMode;
  b.m_rrdAmount = decrease;
  return b;
}

TEST(MoneyAmounts, IncreaseAndDecreaseFollowTheirModes) {
  struct Case {
    int32_t rri, rrd;
    float up, down;
  } cases[] = {
      {1, 1, 300, 300}, {2, 2, 450, 337.5f}, {3, 3, 900, 450}, {4, 4, 250, 70},
      {3, 1, 900, 900}, {0, 3, 0, 0},        {5, 3, 0, 0},     {3, 9, 900, 0},
  };
  for (const Case& c : cases) {
    CMoneyManagementBlock b;
    b.m_rriMode = c.rri;
    b.m_rrdMode = c.rrd;
    b.m_rriAmount = 250;
    b.m_rrdAmount = 70;
    const CMoneyAmounts a = DeriveMoneyAmounts(b, 900.0);
    EXPECT_FLOAT_EQ(a.m_increase, c.up) << c.rri << "/" << c.rrd;
    EXPECT_FLOAT_EQ(a.m_decrease, c.down) << c.rri << "/" << c.rrd;
  }
}

// Drives the sizer trade by trade: each step is the result of the trade just made and the
// size expected for the next one.
struct Step {
  double result;
  int32_t size;
};

std::vector<int32_t> Sizes(CFixedRatioSizer& sizer, const std::vector<Step>& steps) {
  std::vector<int32_t> sizes;
  double cum = 0;
  sizes.push_back(sizer.Decide(true, 0));
  for (const Step& s : steps) {
    cum += s.result;
    sizer.GroupResult(s.result);
    sizes.push_back(sizer.Decide(false, cum));
  }
  return sizes;
}

std::vector<int32_t> Expected(const std::vector<Step>& steps) {
  std::vector<int32_t> sizes{1};
  for (const Step& s : steps) sizes.push_back(s.size);
  return sizes;
}

TEST(FixedRatioSizer, UnitsAreAddedAtTheGrowingLevels) {
  // 10000 start, 1000 per step: size 2 at 11000, 3 at 13000, 4 at 16000.
  CFixedRatioSizer sizer(Block(10000, 1000), 1, {1000, 1000});
  const std::vector<Step> steps = {{999, 1}, {1, 2}, {1999, 2}, {1, 3}, {2999, 3}, {1, 4}, {0, 4}};
  EXPECT_EQ(Sizes(sizer, steps), Expected(steps));
  EXPECT_EQ(sizer.EquityLevel(), 16000);
  EXPECT_EQ(sizer.UnitsAdded(), 3);
}

TEST(FixedRatioSizer, DecreaseLevelsAndRecovery) {
  // From size 4 (level 16000) with a decrease of 1000: 3 below 16000, 2 below 13000, 1 below
  // 11000; then a winner back at 16000 restores size 4 at once, as the units were kept.
  CFixedRatioSizer sizer(Block(10000, 1000), 1, {1000, 1000});
  const std::vector<Step> steps = {{6000, 4},  {-1, 3}, {-2999, 3}, {-1, 2},
                                   {-1999, 2}, {-1, 1}, {5001, 4}};
  EXPECT_EQ(Sizes(sizer, steps), Expected(steps));
  EXPECT_EQ(sizer.EquityLevel(), 16000);
}

TEST(FixedRatioSizer, NeverGrowsAfterALoss) {
  CFixedRatioSizer sizer(Block(10000, 1000), 1, {1000, 1000});
  EXPECT_EQ(sizer.Decide(true, 0), 1);
  sizer.GroupResult(5000);
  EXPECT_EQ(sizer.Decide(false, 5000), 3);  // level 13000
  // A losing group, though the equity (19000) is above the levels of sizes 4 and 5.
  sizer.GroupResult(-1);
  EXPECT_EQ(sizer.Decide(false, 9000), 3);
  EXPECT_EQ(sizer.EquityLevel(), 13000);
  // The next winner catches up with every level reached.
  sizer.GroupResult(1);
  EXPECT_EQ(sizer.Decide(false, 9000), 4);
  EXPECT_EQ(sizer.EquityLevel(), 16000);
}

TEST(FixedRatioSizer, ZeroAmountsAndSwitchedOff) {
  // No increase amount: never more than the contract size.
  CFixedRatioSizer flat(Block(10000, 0), 2, {0, 0});
  EXPECT_EQ(Sizes(flat, {{100000, 2}, {5, 2}}), (std::vector<int32_t>{2, 2, 2}));
  // No decrease amount: one unit comes off whenever the equity is below the level.
  CFixedRatioSizer one(Block(10000, 1000), 1, {1000, 0});
  EXPECT_EQ(Sizes(one, {{6000, 4}, {-5999, 3}})[2], 3);
  // Money management off: the contract size whatever the equity.
  CMoneyManagementBlock off = Block(10000, 1000);
  off.m_mmEnabled = 0;
  CFixedRatioSizer offSizer(off, 5, {1000, 1000});
  EXPECT_EQ(Sizes(offSizer, {{50000, 5}}), (std::vector<int32_t>{5, 5}));
  EXPECT_EQ(offSizer.EquityLevel(), 10000);
}

TEST(FixedRatioSizer, FirstTradeAlwaysAtContractSize) {
  CFixedRatioSizer sizer(Block(10000, 1000), 3, {1000, 1000});
  EXPECT_EQ(sizer.Decide(true, 99999), 3);
  EXPECT_EQ(sizer.EquityLevel(), 10000);
}

TEST(ReserveCalculator, SixtyRowsWithThresholdsAndNegativeReserve) {
  CMoneyManagementBlock b = Block(10000, 1000);
  b.m_sharesPerUnit = 100;
  b.m_equityUsage = 50;
  const std::vector<CReserveRow> rows = ReserveCalculatorRows(b, 100);
  ASSERT_EQ(rows.size(), 60u);
  // i, size, usage, gap, threshold, reserve, negative
  struct Expect {
    int i;
    int32_t size, usage;
    int64_t gap, threshold, reserve;
    bool negative;
  } expected[] = {
      {0, 100, 5000, 0, 10000, 5000, false},
      {1, 200, 10000, 1000, 11000, 1000, false},
      {2, 300, 15000, 2000, 13000, -2000, true},
      {59, 6000, 300000, 59000, 10000 + 1000LL * 59 * 60 / 2, 1780000 - 300000, false},
  };
  for (const Expect& e : expected) {
    const CReserveRow& r = rows[static_cast<size_t>(e.i)];
    EXPECT_EQ(r.m_unit, e.i);
    EXPECT_EQ(r.m_size, e.size) << e.i;
    EXPECT_EQ(r.m_usage, e.usage) << e.i;
    EXPECT_EQ(r.m_gap, e.gap) << e.i;
    EXPECT_EQ(r.m_threshold, e.threshold) << e.i;
    EXPECT_EQ(r.m_reserve, e.reserve) << e.i;
    EXPECT_EQ(r.m_negative, e.negative) << e.i;
  }
}

TEST(CalculatorProgression, TextsOfTheTree) {
  CMoneyManagementBlock b = Block(10000, 1000, 4, 1000);
  const CProgressionItem root = CalculatorProgression(b, 1);
  EXPECT_EQ(root.m_text, "Initial Balance 10000, contract size 1");
  ASSERT_EQ(root.m_children.size(), 100u);
  EXPECT_EQ(root.m_children[0].m_text, "Maximum Reached Equity is 11000");
  const CProgressionItem& third = root.m_children[2];
  EXPECT_EQ(third.m_text, "Maximum Reached Equity is 16000");
  std::vector<std::string> texts;
  for (const CProgressionItem& item : third.m_children) texts.push_back(item.m_text);
  // The same levels the sizing rule uses from size 4 with a decrease of 1000.
  EXPECT_EQ(texts, (std::vector<std::string>{"Trade 4 if current equity is above 16000",
                                             "Trade 3 if current equity is above 13000",
                                             "Trade 2 if current equity is above 11000",
                                             "Trade 1 else case"}));
  EXPECT_EQ(root.m_children[99].m_text, "Maximum Reached Equity is 5060000");
  EXPECT_EQ(root.m_children[99].m_children.size(), 101u);

  // A decrease of half the increase; sizes grow by the shares per unit.
  b.m_rrdMode = 3;
  b.m_sharesPerUnit = 10;
  const CProgressionItem half = CalculatorProgression(b, 5);
  EXPECT_EQ(half.m_text, "Initial Balance 10000, contract size 5");
  const auto& items = half.m_children[1].m_children;
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].m_text, "Trade 25 if current equity is above 13000");
  EXPECT_EQ(items[1].m_text, "Trade 15 if current equity is above 12000");
  EXPECT_EQ(items[2].m_text, "Trade 5 else case");
}

TEST(CalculatorProgression, SizeOfAClickedItem) {
  EXPECT_EQ(ProgressionItemSize("Trade 4 if current equity is above 16000"), 4);
  EXPECT_EQ(ProgressionItemSize("Trade 1 else case"), 1);
  EXPECT_EQ(ProgressionItemSize("Maximum Reached Equity is 16000"), -1);
  EXPECT_EQ(ProgressionItemSize("Initial Balance 10000, contract size 1"), -1);
  EXPECT_EQ(ProgressionItemSize("trade x"), -1);
}

}  // namespace
