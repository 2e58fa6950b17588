/*
 * Tests CPortfolioTest. It walks every scan entry once through an evaluator callback and sums the
 * eight report values of each entry. The walk starts just after the current entry and wraps
 * around. The tests also cover the start checks, which are made in order, and how a report summary
 * maps to portfolio values. CFixtureEvaluator answers from fixed rows and records the order in
 * which entries were asked for.
 */
#include "scan/portfolio.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tradesignal/report.h"

namespace {

// A portfolio of four trade signals: the report values each symbol's chosen parameters give.
const std::vector<CPortfolioValues> kFixture = {
    {100.5f, 80.25f, 20.25f, 50.0f, 10.0f, 8.0f, 5.0f, 7.0f},
    {-40.0f, -10.0f, -30.0f, 12.5f, 60.0f, 20.0f, 45.0f, 9.0f},
    {0.0f, 0.0f, 0.0f, -3.0f, 0.0f, 0.0f, 0.0f, 0.0f},  // no trades: zeros but buy-and-hold
    {15.125f, 15.125f, 0.0f, 30.0f, 2.0f, 2.0f, 0.0f, 1.0f},
};

// Evaluates from the fixture and keeps the order the entries were visited in.
struct CFixtureEvaluator {
  // Entry indices in the order the test asked for them.
  std::vector<int> visited;
  // The lambda captures this, so the evaluator must outlive every Step of the test that uses it.
  CPortfolioTest::Evaluate Function() {
    return [this](int entry) {
      visited.push_back(entry);
      return kFixture[static_cast<size_t>(entry)];
    };
  }
};

TEST(PortfolioTest, SumsEveryEntryOnceStartingAfterTheCurrent) {
  CFixtureEvaluator evaluator;
  CPortfolioTest test;
  // Four entries with current 1 start at index 2, and the walk goes 2, 3, 0, 1.
  test.Start(4, 1, evaluator.Function());
  EXPECT_EQ(test.StartIndex(), 2);
  EXPECT_EQ(test.MiniReportText(), kPortfolioWaitText);
  int steps = 0;
  while (test.Step() == PortfolioState::kRunning) ++steps;
  EXPECT_EQ(steps, 3);
  EXPECT_EQ(test.State(), PortfolioState::kFinished);
  EXPECT_EQ(evaluator.visited, (std::vector<int>{2, 3, 0, 1}));
  EXPECT_EQ(test.Current(), 2);  // back at the start
  EXPECT_EQ(test.Progress(), 4);

  const CPortfolioValues& sums = test.Sums();
  // Totals: 100.5 - 40 + 0 + 15.125 = 75.625; long 80.25 - 10 + 0 + 15.125 = 85.375; short 20.25 -
  // 30 + 0 + 0 = -9.75; buy-and-hold 50 + 12.5 - 3 + 30 = 89.5; slot 7 is 7 + 9 + 0 + 1 = 17.
  EXPECT_FLOAT_EQ(sums[kPortfolioTotal], 75.625f);
  EXPECT_FLOAT_EQ(sums[kPortfolioLong], 85.375f);
  EXPECT_FLOAT_EQ(sums[kPortfolioShort], -9.75f);
  EXPECT_FLOAT_EQ(sums[kPortfolioBuyHold], 89.5f);
  EXPECT_FLOAT_EQ(sums[7], 17.0f);
  // Values are shown with three decimals after a tab and "$". The buy-and-hold label differs in
  // form from the others and carries a blank before its CRLF.
  EXPECT_EQ(test.MiniReportText(),
            "Total Portfolio Profit= \t$   75.625\r\nPortfolio Profit Long= \t$   85.375\r\n"
            "Portfolio Profit Short= \t$   -9.750\r\nPortfolio BuyHold Profit = \t$   89.500 \r\n");
}

TEST(PortfolioTest, OneSymbolShowsItsTotalsAfterTheFirstStep) {
  CFixtureEvaluator evaluator;
  CPortfolioTest test;
  test.Start(1, 0, evaluator.Function());
  EXPECT_EQ(test.Step(), PortfolioState::kFinished);
  EXPECT_EQ(evaluator.visited, (std::vector<int>{0}));
  EXPECT_EQ(test.Sums(), kFixture[0]);
}

TEST(PortfolioTest, CancellingShowsNoTotals) {
  CFixtureEvaluator evaluator;
  CPortfolioTest test;
  // Current entry 3 of 4 makes the walk wrap to entry 0 first.
  test.Start(4, 3, evaluator.Function());
  test.Step();
  test.Step();
  // By the time Cancel is called, entries 0, 1 and 2 have been evaluated. Cancelling replaces the
  // totals with the cancelled text.
  test.Cancel();
  EXPECT_EQ(test.State(), PortfolioState::kCancelled);
  EXPECT_EQ(test.MiniReportText(), kPortfolioCancelledText);
  EXPECT_EQ(test.Step(), PortfolioState::kCancelled);  // a late timer does nothing
  EXPECT_EQ(evaluator.visited, (std::vector<int>{0, 1, 2}));
}

// Auto Select is checked first, then whether a scan has entries, then whether every symbol is
// loaded (2 of 3 is still loading). Only kOk has an empty message.
TEST(PortfolioTest, StartChecksInOrder) {
  const struct {
    bool autoSelect;
    int entries, loaded, total;
    PortfolioStartCheck check;
    const char* message;
  } cases[] = {
      {false, 0, 0, 0, PortfolioStartCheck::kNoAutoSelect, kPortfolioNoAutoSelectText},
      {true, 0, 0, 0, PortfolioStartCheck::kNoScan, kPortfolioNoScanText},
      {true, 3, 2, 3, PortfolioStartCheck::kStillLoading, kPortfolioStillLoadingText},
      {true, 3, 3, 3, PortfolioStartCheck::kOk, ""},
  };
  for (const auto& c : cases) {
    const PortfolioStartCheck check =
        CheckPortfolioStart(c.autoSelect, c.entries, c.loaded, c.total);
    EXPECT_EQ(check, c.check);
    EXPECT_STREQ(PortfolioStartMessage(check), c.message);
  }
}

TEST(PortfolioTest, ValuesComeFromTheReportSummary) {
  CReportSummary summary;
  summary.m_netProfit = 12.5;
  summary.m_longNetProfit = 20;
  summary.m_shortNetProfit = -7.5;
  summary.m_buyHoldProfit = 3;
  summary.m_maxDD = 4;
  summary.m_longMaxDD = 2;
  summary.m_shortMaxDD = 1;
  summary.m_totalTrades = 6;
  // The summary's eight fields fill the value slots in this order, narrowed from double to float.
  EXPECT_EQ(PortfolioValuesOf(summary),
            (CPortfolioValues{12.5f, 20.0f, -7.5f, 3.0f, 4.0f, 2.0f, 1.0f, 6.0f}));
}

}  // namespace
