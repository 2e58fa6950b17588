#include "tradesignal/report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <thread>

#include "tradesignal/signalreport.h"
#include "tradesignal/tests/reporttestsupport.h"
#include "tradesignal/tests/signalsets.h"

namespace {

// Four alternating trades over ten flat bars: +2 long, -1 short, 0 long, +2 short.
class ReportTest : public ::testing::Test, public CReportFixture {
 protected:
  void FourTrades() {
    Closes({10, 10, 11, 12, 12.5f, 13, 13, 13, 12, 11});
    trades = {Trade(true, 1, 10, 3, 12, 3), Trade(false, 3, 12, 5, 13, 1),
              Trade(true, 5, 13, 7, 13, 2), Trade(false, 7, 13, 9, 11, 4)};
    counts.m_signalEntries = 3;
    counts.m_realTimeBars = 6;
    counts.m_buyHoldMaxDD = 2.5;
  }
};

TEST_F(ReportTest, StatisticsOfAHandComputedList) {
  FourTrades();
  const CReportStats st = Summary().m_stats;
  const CScopeStats& all = st.m_scope[kScopeAll];
  EXPECT_DOUBLE_EQ(all.m_netProfit, 3);
  EXPECT_DOUBLE_EQ(all.m_netGainPct, 30);
  EXPECT_DOUBLE_EQ(all.m_grossProfit, 4);
  EXPECT_DOUBLE_EQ(all.m_grossLoss, -1);
  EXPECT_EQ(all.m_totalTrades, 4);
  EXPECT_EQ(all.m_winningTrades, 3);  // the trade of exactly 0 is a winner
  EXPECT_NEAR(all.m_ratio, 4.0 / 3.0, 1e-12);
  EXPECT_DOUBLE_EQ(all.m_winRate, 75);
  EXPECT_DOUBLE_EQ(all.m_profitFactor, 4);
  EXPECT_NEAR(all.m_index, 4, 1e-9);
  EXPECT_NEAR(all.m_expectancy, 0.75, 1e-9);
  EXPECT_EQ(all.m_consecWins, 2);
  EXPECT_EQ(all.m_consecLosses, 1);
  EXPECT_DOUBLE_EQ(all.m_avgTrade, 0.75);
  EXPECT_EQ(all.m_avgBars, 3);     // 10 / 4 = 2.5 rounds up
  EXPECT_EQ(all.m_avgWinBars, 3);  // 9 / 3
  EXPECT_EQ(all.m_avgLossBars, 1);
  EXPECT_DOUBLE_EQ(all.m_largestWin, 2);
  EXPECT_DOUBLE_EQ(all.m_largestLoss, -1);
  EXPECT_DOUBLE_EQ(all.m_maxDD, 1);
  EXPECT_DOUBLE_EQ(all.m_avgDD, 0.5);
  EXPECT_NEAR(all.m_maxDDPct, 100.0 / 3, 1e-9);

  // Long: +2 and 0, no loss: the 999 values.
  const CScopeStats& lng = st.m_scope[kScopeLong];
  EXPECT_EQ(lng.m_totalTrades, 2);
  EXPECT_DOUBLE_EQ(lng.m_profitFactor, 999);
  EXPECT_DOUBLE_EQ(lng.m_ratio, 999);
  EXPECT_DOUBLE_EQ(lng.m_winRate, 100);
  EXPECT_EQ(lng.m_consecWins, 2);
  EXPECT_DOUBLE_EQ(lng.m_maxDD, 0);
  EXPECT_DOUBLE_EQ(lng.m_avgLoss, 0);
  EXPECT_DOUBLE_EQ(lng.m_largestLoss, 0);

  // Short: -1 then +2; its curve drops to -1 and recovers to +1.
  const CScopeStats& sht = st.m_scope[kScopeShort];
  EXPECT_DOUBLE_EQ(sht.m_netProfit, 1);
  EXPECT_DOUBLE_EQ(sht.m_profitFactor, 2);
  EXPECT_DOUBLE_EQ(sht.m_maxDD, 1);
  EXPECT_DOUBLE_EQ(sht.m_avgDD, 1);

  EXPECT_DOUBLE_EQ(st.m_buyHoldProfit, 1);
  EXPECT_DOUBLE_EQ(st.m_buyHoldPct, 10);
  EXPECT_DOUBLE_EQ(st.m_realTimeAccuracy, 50);

  // Running totals: all, long, short.
  const float cum[4][3] = {{2, 2, 0}, {1, 2, -1}, {1, 2, -1}, {3, 2, 1}};
  for (size_t k = 0; k < 4; ++k) {
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(trades[k].m_cumProfit[i], cum[k][i]) << k;
  }
}

TEST_F(ReportTest, SummaryRecordAndTextExactly) {
  FourTrades();
  Summary();
  const CReportSummary& s = ReportSummary();
  EXPECT_EQ(s.m_symbolText, "SYM");
  EXPECT_EQ(s.m_periodText, " From 03/04/24 to 03/04/24");
  EXPECT_EQ(s.m_totalTrades, 4);
  EXPECT_EQ(s.m_longCount, 2);
  EXPECT_EQ(s.m_shortCount, 2);
  EXPECT_DOUBLE_EQ(s.m_netProfit, 3);
  EXPECT_DOUBLE_EQ(s.m_longMaxDD, 0);
  EXPECT_DOUBLE_EQ(s.m_shortMaxDD, 1);
  EXPECT_EQ(ReportSummaryText(),
            "SYM 5 Minutes  From 03/04/24 to 03/04/24\r\n"
            "Total Profit All Trades \t$ 3.0000\t30.00%\t$ 1.0000  MaxDD\r\n"
            "Total Profit Long\t$ 2.0000\t20.00%\t$ 0.0000  MaxDD\r\n"
            "Total Profit Short\t$ 1.0000\t10.00%\t$ 1.0000  MaxDD\r\n"
            "Buy/Hold Profit \t$ 1.0000\t10.00%\t$ 2.5000  MaxDD\r\n"
            "\r\n"
            "Total Trades\t\t4\r\n"
            "Total Trades Long\t2\r\n"
            "Total Trades Short\t2\r\n"
            "Winning Rate\t\t75.00%\r\n"
            "Winning Rate Long\t100.00%\r\n"
            "Winning Rate Short\t50.00%\r\n"
            "Profit Factor\t\t4.000\r\n"
            "Profit Factor Long\t999.000\r\n"
            "Profit Factor Short\t2.000\r\n"
            "Quenmark/EXP Index\t\t4.000/0.750\r\n"
            "Quenmark/EXP Index Long\t998001.000/999.000\r\n"
            "Quenmark/EXP Index Short\t2.000/0.500\r\n"
            "Real Time Signal Accuracy: 50.0% (3 of 6)\r\n");
}

TEST_F(ReportTest, LossesAreWrittenInParentheses) {
  Closes({10, 10, 9, 8});
  trades = {Trade(true, 1, 10, 3, 8, 2)};
  Summary();
  const std::string& text = ReportSummaryText();
  EXPECT_NE(text.find("Total Profit All Trades \t($ 2.0000)\t(20.00%)\t$ 2.0000  MaxDD\r\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("Profit Factor\t\t0.000\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Quenmark/EXP Index\t\t0.000/(1.000)\r\n"), std::string::npos) << text;
  // A drawdown against a loss is shown negative.
  EXPECT_DOUBLE_EQ(Summary().m_stats.m_scope[kScopeAll].m_maxDDPct, -100);
}

TEST_F(ReportTest, ZeroNetProfitShowsAnUnboundedDrawDownPercentage) {
  // +1 then -1: a drawdown of 1 against no profit at all reads 999 %, not a division by 0.
  Closes({10, 10, 11, 11, 10, 10});
  trades = {Trade(true, 1, 10, 2, 11), Trade(true, 3, 11, 4, 10)};
  CReportStats st = Summary().m_stats;
  EXPECT_DOUBLE_EQ(st.m_scope[kScopeAll].m_netProfit, 0);
  EXPECT_DOUBLE_EQ(st.m_scope[kScopeAll].m_maxDD, 1);
  EXPECT_DOUBLE_EQ(st.m_scope[kScopeAll].m_maxDDPct, 999);
  EXPECT_DOUBLE_EQ(st.m_scope[kScopeAll].m_avgDDPct, 999);
  // No drawdown and no profit: 0 %.
  trades = {Trade(true, 1, 10, 1, 10)};
  st = Summary().m_stats;
  EXPECT_DOUBLE_EQ(st.m_scope[kScopeAll].m_maxDDPct, 0);
  EXPECT_DOUBLE_EQ(st.m_scope[kScopeAll].m_avgDDPct, 0);
}

TEST_F(ReportTest, TradeCostByPointValue) {
  Closes({10, 10, 12});
  struct Case {
    float pointValues, cost;
    int32_t quantity;
    float profit;
  } cases[] = {
      {1.0f, 5, 3, 2 * 3 - 5},          // once per trade whatever the quantity
      {2.0f, 5, 3, 2 * 3 * 2 - 3 * 5},  // per share or contract otherwise
      {50.0f, 0, 2, 2 * 2 * 50},
  };
  for (const Case& c : cases) {
    params.m_pointValues = c.pointValues;
    params.m_costPerTrade = c.cost;
    params.m_contractSize = c.quantity;
    trades = {Trade(true, 1, 10, 2, 12)};
    Summary();
    EXPECT_FLOAT_EQ(trades[0].m_profit, c.profit) << c.pointValues;
    // The equity curve pays the same cost.
    CEquitySeries series;
    ComputeEquity(set->GetBars(), trades, params, 2, CEquityRequest(), &series);
    EXPECT_FLOAT_EQ(series.m_close[2], c.profit) << c.pointValues;
  }
}

TEST_F(ReportTest, HalfSizeSplitCountsAsTwoTrades) {
  // Size 3 under money management splits 1 + 2; both halves win: two wins in a row.
  Closes({10, 10, 11, 12, 13, 13});
  params.m_contractSize = 3;
  CTradeRecord first = Trade(true, 1, 10, 2, 11, 1, "IT");
  CTradeRecord second = Trade(true, 1, 10, 4, 13, 3, "ED");
  first.m_lot = second.m_lot = 2;
  first.m_quantity = 1;
  second.m_quantity = 2;
  trades = {first, second};
  mm.m_mmEnabled = 1;
  mm.m_startBalance = 1000;
  const CReportStats st = Summary().m_stats;
  EXPECT_EQ(st.m_scope[kScopeAll].m_totalTrades, 2);
  EXPECT_EQ(st.m_scope[kScopeAll].m_winningTrades, 2);
  EXPECT_EQ(st.m_scope[kScopeAll].m_consecWins, 2);
  EXPECT_EQ(trades[0].m_quantityMM, 1);
  EXPECT_EQ(trades[1].m_quantityMM, 2);
  EXPECT_FLOAT_EQ(trades[0].m_profitMM, 1);
  EXPECT_FLOAT_EQ(trades[1].m_profitMM, 6);
  EXPECT_DOUBLE_EQ(st.m_scope[kScopeMM].m_netProfit, 7);
  // The pieces share their bars: the curve holds both until the first exits.
  CEquitySeries series;
  ComputeEquity(set->GetBars(), trades, params, 5, CEquityRequest(), &series);
  const std::vector<float> close = {0, 0, 3, 5, 7, 7};
  EXPECT_EQ(series.m_close, close);
}

TEST_F(ReportTest, MoneyManagementSizesTradeByTrade) {
  // 10000 start, a step of 1000, decrease 100 %; a point is worth 100.
  Closes(std::vector<float>(12, 100));
  params.m_pointValues = 100;
  mm.m_mmEnabled = 1;
  mm.m_startBalance = 10000;
  mm.m_rriMode = 4;
  mm.m_rriAmount = 1000;
  mm.m_rrdMode = 1;
  trades = {Trade(true, 1, 100, 2, 110),   // +1000 at size 1: equity 11000
            Trade(true, 3, 100, 4, 110),   // size 2: +2000, equity 13000
            Trade(false, 5, 100, 6, 105),  // size 3: -1500, equity 11500
            Trade(true, 7, 100, 8, 100),   // below 13000: size 2; breaks even
            Trade(true, 9, 100, 10, 100)};
  const CReportStats st = Summary().m_stats;
  const int32_t sizes[] = {1, 2, 3, 2, 2};
  const int32_t levels[] = {10000, 11000, 13000, 13000, 13000};
  const float results[] = {1000, 2000, -1500, 0, 0};
  for (size_t k = 0; k < 5; ++k) {
    EXPECT_EQ(trades[k].m_quantityMM, sizes[k]) << k;
    EXPECT_EQ(trades[k].m_equityLevel, levels[k]) << k;
    EXPECT_FLOAT_EQ(trades[k].m_profitMM, results[k]) << k;
    EXPECT_FLOAT_EQ(trades[k].m_profit, results[k] / sizes[k]) << k;
  }
  EXPECT_FLOAT_EQ(trades[4].m_cumProfitMM[0], 1500);
  EXPECT_DOUBLE_EQ(st.m_scope[kScopeMM].m_netProfit, 1500);
  EXPECT_DOUBLE_EQ(st.m_scope[kScopeMM].m_maxDD, 1500);
  // Without money management the same list is one contract a trade.
  EXPECT_DOUBLE_EQ(st.m_scope[kScopeAll].m_netProfit, 1000 + 1000 - 500);
}

TEST_F(ReportTest, RealTimeSignalAccuracy) {
  Closes({10, 11});
  trades = {Trade(true, 0, 10, 1, 11)};
  struct Case {
    bool enterBarClose;
    int32_t entries, bars;
    double accuracy;
  } cases[] = {{false, 3, 4, 75}, {false, 3, 0, 0}, {true, 3, 9, 100}, {true, 0, 0, 100}};
  for (const Case& c : cases) {
    params.m_enterBarClose = c.enterBarClose;
    counts.m_signalEntries = c.entries;
    counts.m_realTimeBars = c.bars;
    Summary();
    EXPECT_DOUBLE_EQ(ReportSummary().m_realTimeAccuracy, c.accuracy);
  }
}

TEST_F(ReportTest, AnEmptyListLeavesTheSummaryTextAlone) {
  FourTrades();
  Summary();
  const std::string before = ReportSummaryText();
  trades.clear();
  const CReportResult r = Summary();
  EXPECT_TRUE(r.m_empty);
  EXPECT_EQ(ReportSummaryText(), before);
  EXPECT_DOUBLE_EQ(ReportSummary().m_netProfit, 0);
  EXPECT_EQ(ReportSummary().m_periodText, "  ");
}

// --- the equity curve ---

TEST(DrawDowns, OneNewHighThenOneDrawDownAveragesHalf) {
  CEquitySeries s;
  s.m_high = {0, 50, 50, 0};
  s.m_low = {0, 50, -50, 0};
  const CDrawDown dd = DrawDowns(s, 0);
  EXPECT_DOUBLE_EQ(dd.m_max, 100);
  EXPECT_DOUBLE_EQ(dd.m_avg, 50);
  // Two episodes of 100 and 40 between three highs.
  s.m_high = {10, 10, 20, 20, 30};
  s.m_low = {10, -90, 20, -20, 30};
  const CDrawDown two = DrawDowns(s, 0);
  EXPECT_DOUBLE_EQ(two.m_max, 100);
  EXPECT_DOUBLE_EQ(two.m_avg, (100 + 40 + 40) / 4.0);
}

TEST_F(ReportTest, SideCurvesCarryTheirEquityAcrossOtherTrades) {
  FourTrades();
  Summary();
  CEquityRequest longs;
  longs.m_shorts = false;
  CEquitySeries s;
  ComputeEquity(set->GetBars(), trades, params, 9, longs, &s);
  // No drop to 0 on the bars of the short trades.
  EXPECT_EQ(s.m_close, (std::vector<float>{0, 0, 1, 2, 2, 2, 2, 2, 2, 2}));
  EXPECT_EQ(s.m_low, s.m_close);
  CEquityRequest all;
  ComputeEquity(set->GetBars(), trades, params, 9, all, &s);
  EXPECT_EQ(s.m_close, (std::vector<float>{0, 0, 1, 2, 1.5f, 1, 1, 1, 2, 3}));
  // With money management everything stands on the start balance.
  all.m_withMM = true;
  all.m_startBalance = 1000;
  const CDrawDown dd = ComputeEquity(set->GetBars(), trades, params, 9, all, &s);
  EXPECT_FLOAT_EQ(s.m_close.front(), 1000);
  EXPECT_FLOAT_EQ(s.m_close.back(), 1003);
  EXPECT_DOUBLE_EQ(dd.m_max, 1);
}

TEST_F(ReportTest, IntraBarEquityOfARealTimeTrade) {
  // A long bought at the open of bar 1 in real time, its bar closing below the entry; then a
  // bar down to 8 and up to 13; stopped out by ES on bar 3, which rose from 10 to 11.
  AddBar(10, 10, 10, 10);
  AddBar(10, 9, 12, 9.5f);
  AddBar(9.5f, 8, 13, 12);
  AddBar(10, 9, 11, 11);
  CTradeRecord t = Trade(true, 1, 10, 3, 9.5f, 2, "ES");
  t.m_entryRealTime = true;
  trades = {t};
  CEquitySeries s;
  ComputeEquity(set->GetBars(), trades, params, 3, CEquityRequest(), &s);
  // Entry bar: open, low, high from the bar against the entry price.
  EXPECT_FLOAT_EQ(s.m_open[1], 0);
  EXPECT_FLOAT_EQ(s.m_low[1], -1);
  EXPECT_FLOAT_EQ(s.m_high[1], 2);
  EXPECT_FLOAT_EQ(s.m_close[1], -0.5f);
  // Next bar against the previous close.
  EXPECT_FLOAT_EQ(s.m_open[2], -0.5f);
  EXPECT_FLOAT_EQ(s.m_low[2], -2);
  EXPECT_FLOAT_EQ(s.m_high[2], 3);
  EXPECT_FLOAT_EQ(s.m_close[2], 2);
  // ES exit on a rising bar: low at the result, high at the open.
  EXPECT_FLOAT_EQ(s.m_close[3], -0.5f);
  EXPECT_FLOAT_EQ(s.m_low[3], -0.5f);
  EXPECT_FLOAT_EQ(s.m_high[3], 0);
}

TEST_F(ReportTest, BarsInsideATradeAreValuedAgainstThePreviousClose) {
  // Entered at 10 on bar 0, two bars inside the trade, out at the close of bar 3; two
  // contracts at a point value of 2 (4 a point).
  Closes({10});
  AddBar(10.5f, 9, 12, 11);
  AddBar(11, 10, 13, 12.5f);
  Closes({12});
  params.m_contractSize = 2;
  params.m_pointValues = 2;
  struct Case {
    bool isLong;
    float open[2], high[2], low[2], close[2];
  } cases[] = {
      {true, {2, 4}, {8, 12}, {-4, 0}, {4, 10}},
      {false, {-2, -4}, {4, 0}, {-8, -12}, {-4, -10}},
  };
  for (const Case& c : cases) {
    trades = {Trade(c.isLong, 0, 10, 3, 12, 3)};
    CEquitySeries s;
    ComputeEquity(set->GetBars(), trades, params, 3, CEquityRequest(), &s);
    for (int k = 0; k < 2; ++k) {
      EXPECT_FLOAT_EQ(s.m_open[k + 1], c.open[k]) << c.isLong << k;
      EXPECT_FLOAT_EQ(s.m_high[k + 1], c.high[k]) << c.isLong << k;
      EXPECT_FLOAT_EQ(s.m_low[k + 1], c.low[k]) << c.isLong << k;
      EXPECT_FLOAT_EQ(s.m_close[k + 1], c.close[k]) << c.isLong << k;
    }
    EXPECT_FLOAT_EQ(s.m_close[3], c.isLong ? 8 : -8);
  }
}

TEST_F(ReportTest, ExitBarRulesOfTheEquityCurve) {
  // Entered at 10 on a flat bar at the close; the exit bar varies. Values: open, high, low,
  // close equity of the exit bar.
  struct Case {
    const char* name;
    bool isLong;
    float o, l, h, c, exit;
    const char* codes;
    bool exitRealTime;
    float trailing;
    uint32_t tsMode;
    float open, high, low, close;
  } cases[] = {
      {"real-time, no codes", true, 11, 9, 12, 10, 9.5f, "", true, 50, 0, 1, 2, -0.5f, -0.5f},
      {"TR falling bar", true, 11, 9, 12, 10, 10.5f, "TR", false, 50, 0, 1, 2, 0.5f, 0.5f},
      {"TR at 100, rising", true, 10, 9, 12, 11, 10.5f, "TR", false, 100, 0, 0, 0.5f, -1, 0.5f},
      {"TR at 100, falling", true, 11, 9, 12, 10, 10.5f, "TR", false, 100, 0, 1, 0.5f, 1, 0.5f},
      {"TR at the close", true, 11, 9, 12, 10, 10.5f, "TR", false, 50, kTsExitAtClose, 1, 2, -1,
       0.5f},
      {"ES rising", true, 10, 9, 12, 11, 9.5f, "ES", false, 50, 0, 0, 0, -0.5f, -0.5f},
      {"exit at the open", true, 11, 9, 12, 10, 11, "NB", false, 50, 0, 1, 1, 1, 1},
      {"short IC falling", false, 11, 9, 12, 10, 10.5f, "IC", false, 50, 0, -1, -1, -0.5f, -0.5f},
      {"short plain", false, 11, 9, 12, 10, 10.5f, "MA", false, 50, 0, -1, 1, -2, -0.5f},
  };
  for (const Case& c : cases) {
    set = MakeSet(BarInterval::Minutes, 5, "SYM");
    Closes({10});
    AddBar(c.o, c.l, c.h, c.c);
    params.m_trailing = c.trailing;
    params.m_tsMode = c.tsMode;
    CTradeRecord t = Trade(c.isLong, 0, 10, 1, c.exit, 1, c.codes);
    t.m_exitRealTime = c.exitRealTime;
    trades = {t};
    CEquitySeries s;
    ComputeEquity(set->GetBars(), trades, params, 1, CEquityRequest(), &s);
    EXPECT_FLOAT_EQ(s.m_open[1], c.open) << c.name;
    EXPECT_FLOAT_EQ(s.m_high[1], c.high) << c.name;
    EXPECT_FLOAT_EQ(s.m_low[1], c.low) << c.name;
    EXPECT_FLOAT_EQ(s.m_close[1], c.close) << c.name;
  }
}

TEST_F(ReportTest, RealTimeReversalRaisesTheHighOfTheExitBar) {
  // A short closed and a long opened at 10 in real time on bar 1, which closes at 11: the
  // bar's high is that of the new long where it exceeds the short's.
  Closes({10});
  AddBar(9.5f, 9, 12, 11);
  Closes({11});
  CTradeRecord shortTrade = Trade(false, 0, 10, 1, 10, 1, "");
  shortTrade.m_exitRealTime = true;
  CTradeRecord longTrade = Trade(true, 1, 10, 2, 11, 1, "NB");
  longTrade.m_entryRealTime = true;
  trades = {shortTrade, longTrade};
  CEquitySeries s;
  ComputeEquity(set->GetBars(), trades, params, 2, CEquityRequest(), &s);
  // Short on bar 1: open 0.5, high 1, low -2; exits at 10 with 0 (real time, no codes: low 0).
  EXPECT_FLOAT_EQ(s.m_open[1], 0.5f);
  EXPECT_FLOAT_EQ(s.m_high[1], 2);  // the long from 10 to the high of 12
  EXPECT_FLOAT_EQ(s.m_low[1], 0);
  EXPECT_FLOAT_EQ(s.m_close[1], 1);  // the long's close at 11
  EXPECT_FLOAT_EQ(s.m_close[2], 1);
}

TEST_F(ReportTest, AnOpenTradeIsClosedOnTheLastBar) {
  Closes({10, 10, 11, 12});
  CTradeRecord t = Trade(true, 1, 10, 3, 12, 2, "");
  t.m_closeBar = -1;
  trades = {t};
  Summary();
  EXPECT_EQ(trades[0].m_closeBar, 3);
  EXPECT_EQ(trades[0].m_exitCodes, "  ");
  EXPECT_DOUBLE_EQ(ReportSummary().m_netProfit, 2);
}

TEST_F(ReportTest, EquityBarSetGetsEveryBarAndTheReportStops) {
  FourTrades();
  auto equity = MakeSet(BarInterval::Minutes, 5, "EQ");
  CReportRequest request;
  request.m_summaryOnly = true;
  request.m_equityBarSet = equity.get();
  const std::string before = ReportSummaryText();
  const CReportResult r = RunWith(request);
  EXPECT_EQ(r.m_width, 0);
  EXPECT_EQ(r.m_height, 0);
  ASSERT_EQ(equity->GetCount(), set->GetCount());
  const float close[] = {0, 0, 1, 2, 1.5f, 1, 1, 1, 2, 3};
  for (int i = 0; i < equity->GetCount(); ++i) {
    EXPECT_FLOAT_EQ(equity->GetBar(i).close, close[i]) << i;
    EXPECT_EQ(equity->GetBar(i).time, set->GetBar(i).time);
    EXPECT_EQ(equity->GetBar(i).volume, 1);
  }
  EXPECT_EQ(ReportSummaryText(), before);
}

TEST_F(ReportTest, LongViewListEqualsTheLongSide) {
  FourTrades();
  view.m_viewAll = 0;
  view.m_viewLong = 1;
  trades = {trades[0], trades[2]};  // the list holds the viewed side only
  const CReportStats st = Summary().m_stats;
  EXPECT_DOUBLE_EQ(st.m_scope[kScopeAll].m_netProfit, st.m_scope[kScopeLong].m_netProfit);
  EXPECT_EQ(st.m_scope[kScopeAll].m_totalTrades, st.m_scope[kScopeLong].m_totalTrades);
  EXPECT_DOUBLE_EQ(st.m_scope[kScopeAll].m_maxDD, st.m_scope[kScopeLong].m_maxDD);
  EXPECT_EQ(ReportSummary().m_shortCount, 0);
}

// --- what a report compares, field by field ---

template <class... T>
std::vector<double> Doubles(T... values) {
  return {static_cast<double>(values)...};
}

std::vector<double> Fields(const CScopeStats& s) {
  return Doubles(s.m_netProfit, s.m_netGainPct, s.m_maxDD, s.m_avgDD, s.m_maxDDPct, s.m_avgDDPct,
                 s.m_grossProfit, s.m_grossLoss, s.m_totalTrades, s.m_winningTrades,
                 s.m_losingTrades, s.m_avgWin, s.m_avgLoss, s.m_ratio, s.m_winRate,
                 s.m_profitFactor, s.m_index, s.m_expectancy, s.m_consecWins, s.m_consecLosses,
                 s.m_avgTrade, s.m_avgBars, s.m_avgWinBars, s.m_avgLossBars, s.m_largestWin,
                 s.m_largestLoss);
}

std::vector<double> Fields(const CReportStats& st) {
  std::vector<double> v;
  for (const CScopeStats& scope : st.m_scope) {
    const std::vector<double> f = Fields(scope);
    v.insert(v.end(), f.begin(), f.end());
  }
  const std::vector<double> rest =
      Doubles(st.m_firstEntryPrice, st.m_buyHoldProfit, st.m_buyHoldPct, st.m_buyHoldMaxDD,
              st.m_buyHoldDDPct, st.m_realTimeAccuracy);
  v.insert(v.end(), rest.begin(), rest.end());
  return v;
}

std::vector<double> Fields(const CReportSummary& s) {
  std::vector<double> v =
      Doubles(s.m_netProfit, s.m_netGainPct, s.m_longNetProfit, s.m_longNetGainPct,
              s.m_shortNetProfit, s.m_shortNetGainPct, s.m_buyHoldProfit, s.m_buyHoldPct, s.m_maxDD,
              s.m_longMaxDD, s.m_shortMaxDD, s.m_reserved, s.m_totalTrades, s.m_longCount,
              s.m_shortCount, s.m_realTimeAccuracy);
  for (int i = 0; i < 3; ++i) {
    v.insert(v.end(), {s.m_profitFactor[i], s.m_winRate[i], s.m_expIndex[i], s.m_expectancy[i]});
  }
  return v;
}

// What the report writes into a trade.
std::vector<double> Fields(const CTradeRecord& t) {
  std::vector<double> v = Doubles(t.m_profit, t.m_profitMM, t.m_quantityMM, t.m_equityLevel,
                                  t.m_closeBar, t.m_exitCodes.size());
  for (int i = 0; i < 3; ++i) {
    v.push_back(t.m_cumProfit[i]);
    v.push_back(t.m_cumProfitMM[i]);
  }
  return v;
}

void ExpectSameReport(const CReportState& a, const CReportResult& ra, const CReportState& b,
                      const CReportResult& rb) {
  EXPECT_EQ(Fields(a.m_summary), Fields(b.m_summary));
  EXPECT_EQ(a.m_summary.m_symbolText, b.m_summary.m_symbolText);
  EXPECT_EQ(a.m_summary.m_periodText, b.m_summary.m_periodText);
  EXPECT_EQ(a.m_summaryText, b.m_summaryText);
  EXPECT_EQ(ra.m_empty, rb.m_empty);
  EXPECT_EQ(Fields(ra.m_stats), Fields(rb.m_stats));
}

// --- a report over a bar range walks only that range ---

// Random bars and a random trade list over a random range, shaped as the trade list makes
// them: spaced and back-to-back trades, reversals on one bar, half-size splits whose pieces
// share their first bars, exits at the open, real-time entries and exits, trailing and stop
// exits, and a trade still open at the range's end.
class RangeWalkTest : public ReportTest {
 protected:
  int Pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
  static float Quarter(double v) { return static_cast<float>(std::round(v * 4) / 4); }

  void RandomBars(int count) {
    double price = 100;
    std::normal_distribution<double> step(0, 1);
    for (int i = 0; i < count; ++i) {
      if (Pick(0, 19) == 0) {  // a flat bar
        const float c = Quarter(price);
        AddBar(c, c, c, c);
        continue;
      }
      const float open = Quarter(price + 0.5 * step(rng));
      const float close = Quarter(open + 2 * step(rng));
      const float high = std::max(open, close) + Quarter(std::fabs(step(rng)));
      const float low = std::min(open, close) - Quarter(std::fabs(step(rng)));
      AddBar(open, low, high, close);
      price = close;
    }
  }

  float PriceOn(int bar) {
    const CBar& b = set->GetBar(bar);
    const float prices[] = {b.open, b.close, b.low, b.high, b.close};
    return prices[Pick(0, 4)];
  }

  void RandomTrades(int first, int last) {
    static const char* const kCodes[] = {"NB", "TR", "ES", "IC", "ED", "MA", ""};
    trades.clear();
    int bar = first + Pick(0, 3);
    while (bar <= last) {
      const bool isLong = Pick(0, 1) == 1;
      const int exit = bar + Pick(0, 12);
      const int close = std::min(exit, last);
      const bool open = exit >= last && Pick(0, 1) == 1;
      const float entryPrice = Pick(0, 3) == 0 ? set->GetBar(bar).open : set->GetBar(bar).close;
      CTradeRecord t =
          Trade(isLong, bar, entryPrice, close, PriceOn(close), close - bar, kCodes[Pick(0, 6)]);
      t.m_entryRealTime = Pick(0, 2) == 0;
      t.m_exitRealTime = Pick(0, 2) == 0;
      if (open) {
        t.m_closeBar = -1;
        t.m_exitCodes.clear();
        t.m_exitPrice = set->GetBar(last).close;
      }
      if (close > bar && Pick(0, 3) == 0) {
        // A half-size exit: the smaller half leaves first, the rest stays in.
        const int splitBar = Pick(bar + 1, close);
        CTradeRecord piece = t;
        piece.m_closeBar = splitBar;
        piece.m_exitPrice = PriceOn(splitBar);
        piece.m_exitCodes = "IT";
        piece.m_exitRealTime = 0;
        piece.m_quantity = piece.m_quantityMM = params.m_contractSize / 2;
        piece.m_lot = 2;
        t.m_quantity = t.m_quantityMM = params.m_contractSize - piece.m_quantity;
        t.m_lot = 2;
        trades.push_back(piece);
      }
      trades.push_back(t);
      if (open) break;
      bar = close + Pick(0, 3);  // 0: a reversal on the exit bar
    }
  }

  // A new 5-minute set of 40 to 200 random bars, the contract size and a random trade list
  // over a random range of the set, all from `seed`.
  struct CRandomRange {
    int count, first, last;
  };
  CRandomRange RandomRangeWithTrades(uint32_t seed) {
    rng.seed(seed);
    set = MakeSet(BarInterval::Minutes, 5, "SYM");
    const int count = Pick(40, 200);
    RandomBars(count);
    const int first = Pick(0, count / 2);
    const int last = Pick(first + 8, count - 1);
    params.m_contractSize = Pick(2, 4);
    RandomTrades(first, last);
    return {count, first, last};
  }

  std::mt19937 rng;
};

TEST_F(RangeWalkTest, SummaryOverARangeEqualsTheWholeWalk) {
  int walkedShort = 0;
  for (uint32_t seed = 1; seed <= 60; ++seed) {
    SCOPED_TRACE(seed);
    rng.seed(seed);
    set = MakeSet(BarInterval::Minutes, 5, "SYM");
    set->m_interval_seconds = 300;
    const int count = Pick(40, 300);
    RandomBars(count);
    const int first = Pick(0, count / 2);
    const int last = Pick(first + 8, count - 1);
    const bool mmOn = seed % 2 == 0;
    params = CTradeParams();
    params.m_contractSize = Pick(1, 5);
    params.m_pointValues = std::array<float, 3>{1.0f, 2.5f, 50.0f}[Pick(0, 2)];
    params.m_costPerTrade = Pick(0, 1) ? 1.5f : 0;
    params.m_trailing = Pick(0, 1) ? 100.0f : 50.0f;
    params.m_tsMode = Pick(0, 3) == 0 ? kTsExitAtClose : 0;
    mm = CMoneyManagementBlock();
    mm.m_mmEnabled = mmOn ? 1 : 0;
    mm.m_startBalance = Pick(0, 1) ? 10000 : 0;
    mm.m_rriMode = 4;
    mm.m_rriAmount = Pick(1, 20) * 50;
    mm.m_rrdMode = Pick(0, 1) ? 1 : 3;
    counts.m_signalEntries = Pick(0, 9);
    counts.m_realTimeBars = Pick(0, 20);
    counts.m_buyHoldMaxDD = Pick(0, 40) * 0.25;
    RandomTrades(first, last);
    ASSERT_FALSE(trades.empty());
    const std::vector<CTradeRecord> original = trades;

    CReportSource source = Source();
    source.m_first = first;
    source.m_last = last == count - 1 && Pick(0, 1) ? -1 : last;
    // Now and then a range that begins after the first trade: the walk still covers it.
    const bool honest = Pick(0, 4) != 0;
    if (!honest) source.m_first = first + Pick(1, 6);

    CReportRequest summary;
    summary.m_summaryOnly = true;
    CReportState ranged;
    const CReportResult a = RunReport(source, summary, &ranged);
    const std::vector<CTradeRecord> rangedTrades = trades;

    // An equity export walks every bar of the set.
    trades = original;
    std::string sink;
    CReportRequest exporting = summary;
    exporting.m_exportType = kExportEquityLine;
    exporting.m_exportSink = &sink;
    CReportState whole;
    const CReportResult b = RunReport(source, exporting, &whole);
    ASSERT_FALSE(sink.empty());
    ASSERT_EQ(whole.m_series.m_close.size(), static_cast<size_t>(count));

    ExpectSameReport(ranged, a, whole, b);
    ASSERT_EQ(rangedTrades.size(), trades.size());
    for (size_t k = 0; k < trades.size(); ++k) {
      EXPECT_EQ(Fields(rangedTrades[k]), Fields(trades[k])) << k;
      EXPECT_EQ(rangedTrades[k].m_exitCodes, trades[k].m_exitCodes) << k;
    }
    if (honest) {
      // The bars first .. last and the one after it, no more.
      const int walkedLast = std::min(last + 1, count - 1);
      EXPECT_EQ(ranged.m_walked.m_first, first);
      EXPECT_EQ(ranged.m_walked.m_last, walkedLast);
      if (walkedLast - first + 1 < count) ++walkedShort;
    }
  }
  EXPECT_GT(walkedShort, 20);
}

// The curve of every side, with and without money management, over a range equals the whole
// walk's on the bars of the range and gives the same drawdowns.
TEST_F(RangeWalkTest, EquityOverARangeEqualsTheWholeCurve) {
  for (uint32_t seed = 100; seed < 130; ++seed) {
    SCOPED_TRACE(seed);
    const auto [count, first, last] = RandomRangeWithTrades(seed);
    for (int k = 0; k < 6; ++k) {
      CEquityRequest whole;
      whole.m_longs = k % 3 != 2;
      whole.m_shorts = k % 3 != 1;
      whole.m_withMM = k >= 3;
      whole.m_startBalance = whole.m_withMM ? 5000.0f : 0.0f;
      CEquityRequest ranged = whole;
      ranged.m_firstBar = first;
      ranged.m_lastBar = std::min(last + 1, count - 1);
      std::vector<CTradeRecord> a = trades, b = trades;
      CEquitySeries sa, sb;
      const CDrawDown da = ComputeEquity(set->GetBars(), a, params, last, ranged, &sa);
      const CDrawDown db = ComputeEquity(set->GetBars(), b, params, last, whole, &sb);
      EXPECT_EQ(da.m_max, db.m_max) << k;
      EXPECT_EQ(da.m_avg, db.m_avg) << k;
      ASSERT_EQ(sa.m_close.size(), static_cast<size_t>(ranged.m_lastBar - first + 1)) << k;
      for (size_t j = 0; j < sa.m_close.size(); ++j) {
        const size_t bar = j + static_cast<size_t>(first);
        ASSERT_EQ(sa.m_open[j], sb.m_open[bar]) << k << " bar " << bar;
        ASSERT_EQ(sa.m_high[j], sb.m_high[bar]) << k << " bar " << bar;
        ASSERT_EQ(sa.m_low[j], sb.m_low[bar]) << k << " bar " << bar;
        ASSERT_EQ(sa.m_close[j], sb.m_close[bar]) << k << " bar " << bar;
      }
    }
  }
}

// The walk of all trades with the two sides beside it gives each side the drawdowns of its own
// walk, with and without trades split by a half-size exit (a side with one is walked on its
// own), over a range and over the whole set, and closes the open trade as the walks do.
TEST_F(RangeWalkTest, SidesWalkedBesideAllTradesGiveTheDrawDownsOfTheirOwnWalks) {
  int besideBoth = 0;
  for (uint32_t seed = 200; seed < 600; ++seed) {
    SCOPED_TRACE(seed);
    const auto [count, first, last] = RandomRangeWithTrades(seed);
    params.m_costPerTrade = Pick(0, 1) ? 1.5f : 0;
    if (seed % 3 != 0) {
      // No split trades: both sides go beside.
      std::erase_if(trades, [](const CTradeRecord& t) { return t.m_exitCodes == "IT"; });
      for (CTradeRecord& t : trades) t.m_quantity = t.m_quantityMM = params.m_contractSize;
      ++besideBoth;
    }
    CEquityRequest requests[3];
    requests[1].m_shorts = false;
    requests[2].m_longs = false;
    if (seed % 2 == 0) {
      for (CEquityRequest& r : requests) {
        r.m_firstBar = first;
        r.m_lastBar = std::min(last + 1, count - 1);
      }
    }
    std::vector<CTradeRecord> alone = trades;
    CEquitySeries aloneSeries, besideSeries;
    CDrawDown expected[3], got[3];
    for (int k = 0; k < 3; ++k) {
      expected[k] = ComputeEquity(set->GetBars(), alone, params, last, requests[k], &aloneSeries);
    }
    ComputeSideEquities(set->GetBars(), trades, params, last, requests, &besideSeries, got);
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(got[k].m_max, expected[k].m_max) << k;
      EXPECT_EQ(got[k].m_avg, expected[k].m_avg) << k;
    }
    ASSERT_EQ(alone.size(), trades.size());
    for (size_t t = 0; t < trades.size(); ++t) {
      EXPECT_EQ(Fields(alone[t]), Fields(trades[t])) << t;
      EXPECT_EQ(alone[t].m_exitCodes, trades[t].m_exitCodes) << t;
    }
  }
  EXPECT_GT(besideBoth, 200);
}

// A flat bar after an exit can still make a new equity high: the walk takes the bar after the
// range, or a report cut at the exit bar would count one drawdown episode too few.
TEST_F(ReportTest, TheBarAfterTheRangeCountsTowardTheAverageDrawDown) {
  // A long bought at 10 on bar 1: bar 2 dips to -2, bar 3 makes a high of 1 and dips to 0;
  // stopped out by ES at 12 on bar 4, which rises from 11 to 13, so the exit bar's high stays
  // at its open (1) and the close equity of 2 is first reached by the flat bar 5.
  Closes({10, 10});
  AddBar(10, 8, 10, 10);
  AddBar(10, 10, 11, 11);
  AddBar(11, 11, 13, 13);
  Closes({13, 13});
  trades = {Trade(true, 1, 10, 4, 12, 3, "ES")};
  CReportSource source = Source();
  source.m_last = 4;
  CReportRequest summary;
  summary.m_summaryOnly = true;
  CReportState state;
  const CReportStats st = RunReport(source, summary, &state).m_stats;
  EXPECT_EQ(state.m_walked.m_first, 0);  // bars 0 to 5, not bar 6
  EXPECT_EQ(state.m_walked.m_last, 5);
  // Episodes of 2 and 1, the second closed by bar 5: (2 + 1 + 1) / 3, not (2 + 1) / 2.
  EXPECT_DOUBLE_EQ(st.m_scope[kScopeAll].m_maxDD, 2);
  EXPECT_DOUBLE_EQ(st.m_scope[kScopeAll].m_avgDD, 4.0 / 3);
}

// --- report states ---

TEST_F(ReportTest, TwoStatesAndTheProgramsDoNotDisturbEachOther) {
  FourTrades();
  const std::vector<CTradeRecord> four = trades;
  const std::vector<CTradeRecord> one = {Trade(false, 2, 11, 6, 13, 4)};
  CReportRequest summary;
  summary.m_summaryOnly = true;
  auto run = [&](const std::vector<CTradeRecord>& list, CReportState* state) {
    trades = list;
    return RunReport(Source(), summary, state);
  };
  CReportState fourAlone, oneAlone;
  run(four, &fourAlone);
  run(one, &oneAlone);
  ASSERT_NE(fourAlone.m_summaryText, oneAlone.m_summaryText);

  trades = {Trade(true, 1, 10, 3, 12, 3)};
  Summary();
  const std::string programText = ReportSummaryText();
  const std::vector<double> programSummary = Fields(ReportSummary());
  CReportState a, b;
  a.m_lastWidth = 640;
  a.m_lastHeight = 480;
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    run(four, &a);
    EXPECT_EQ(a.m_summaryText, fourAlone.m_summaryText);
    run(one, &b);
    EXPECT_EQ(b.m_summaryText, oneAlone.m_summaryText);
    EXPECT_EQ(Fields(b.m_summary), Fields(oneAlone.m_summary));
    EXPECT_EQ(a.m_summaryText, fourAlone.m_summaryText);
    EXPECT_EQ(Fields(a.m_summary), Fields(fourAlone.m_summary));
    EXPECT_EQ(ReportSummaryText(), programText);
    EXPECT_EQ(Fields(ReportSummary()), programSummary);
  }
  // An empty list returns the size of its own state's last drawing.
  const CReportResult empty = run({}, &a);
  EXPECT_TRUE(empty.m_empty);
  EXPECT_EQ(empty.m_width, 640);
  EXPECT_EQ(empty.m_height, 480);
  EXPECT_EQ(a.m_summaryText, fourAlone.m_summaryText);
  EXPECT_EQ(ReportSummaryText(), programText);
}

TEST_F(ReportTest, TwoThreadsReportIntoTheirOwnStates) {
  FourTrades();
  const std::vector<CTradeRecord> lists[2] = {trades, {Trade(false, 2, 11, 6, 13, 4)}};
  CReportRequest summary;
  summary.m_summaryOnly = true;
  std::string expected[2];
  for (int i = 0; i < 2; ++i) {
    std::vector<CTradeRecord> list = lists[i];
    CReportSource source = Source();
    source.m_trades = &list;
    CReportState state;
    RunReport(source, summary, &state);
    expected[i] = state.m_summaryText;
  }
  int mismatches[2] = {};
  auto work = [&](int i) {
    CReportState state;
    for (int round = 0; round < 300; ++round) {
      std::vector<CTradeRecord> list = lists[i];
      CReportSource source = Source();
      source.m_trades = &list;
      RunReport(source, summary, &state);
      if (state.m_summaryText != expected[i]) ++mismatches[i];
    }
  };
  std::thread first(work, 0);
  std::thread second(work, 1);
  first.join();
  second.join();
  EXPECT_EQ(mismatches[0], 0);
  EXPECT_EQ(mismatches[1], 0);
}

// --- the summary of a trade signal into a state ---

class SignalSummaryTest : public sigtest::SignalTestBase {};

TEST_F(SignalSummaryTest, SummaryIntoAStateEqualsTheProgramsReport) {
  using namespace sigtest;
  CSignalSet s = MakeSignalSet(40, 600, {Mode(kTsVeltrixStop | kTsNthBar), Int("NthBar", 6)});
  CTradeSignalIndicator& ts = *s.signal;
  struct Case {
    bool ranged;
    int32_t first, last;
  } cases[] = {{false, 0, 0}, {true, 150, 420}, {true, 500, 599}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first);
    ts.m_range = CReportRange{c.ranged, c.first, c.last};
    const CReportResult program = BuildSummaryReport(ts);
    ASSERT_FALSE(program.m_empty);
    ts.m_range = CReportRange{c.ranged, c.first, c.last};
    CReportState state;
    const CReportResult own = SummarizeTradeSignal(ts, &state);
    EXPECT_FALSE(ts.m_range.m_set);  // the one-shot range was taken
    EXPECT_EQ(state.m_summaryText, ReportSummaryText());
    EXPECT_EQ(Fields(state.m_summary), Fields(ReportSummary()));
    EXPECT_EQ(Fields(own.m_stats), Fields(program.m_stats));
  }
}

class CSourceChart final : public ITradeSignalChart {
 public:
  explicit CSourceChart(CTradeSignalIndicator* source) : m_source(source) {}
  bool IsFilterChart() const override { return true; }
  CTradeSignalIndicator* SourceTradeSignal() const override { return m_source; }

 private:
  CTradeSignalIndicator* m_source;
};

// What the source signal's records say about trades.
std::vector<double> RecordFields(const CTradeSignalIndicator& ts) {
  std::vector<double> v;
  for (int i = 0; i < ts.GetBarSet()->GetCount(); ++i) {
    const CTradeSignalBar& r = ts.Record(i);
    const std::vector<double> f =
        Doubles(r.m_position, r.m_entryPrice, r.m_exitPrice, r.m_exitPrice2, r.m_maxFavorable,
                r.m_maxAdverse, r.m_entered, r.m_exited, r.m_exit2, r.m_draw[0], r.m_realTimeSignal,
                r.ExitCodes().size());
    v.insert(v.end(), f.begin(), f.end());
  }
  return v;
}

TEST_F(SignalSummaryTest, AFilterChartsSummaryLeavesItsSourceAsItWas) {
  using namespace sigtest;
  CSignalSet source = MakeSignalSet(120, 500, {Mode(kTsNthBar), Int("NthBar", 12)});
  CSignalSet filter = MakeSignalSet(121, 500, {});
  CSourceChart chart(source.signal);
  filter.signal->SetChart(&chart);
  filter.signal->UpdateFrom(0);
  const std::vector<double> before = RecordFields(*source.signal);

  CReportState state;
  const CReportResult own = SummarizeTradeSignal(*filter.signal, &state);
  ASSERT_FALSE(own.m_empty);
  EXPECT_EQ(RecordFields(*source.signal), before);
  EXPECT_EQ(filter.signal->m_view.m_viewLong, 1);

  // The program's report, which passes the source again afterwards, agrees.
  const CReportResult program = BuildSummaryReport(*filter.signal);
  EXPECT_EQ(state.m_summaryText, ReportSummaryText());
  EXPECT_EQ(Fields(own.m_stats), Fields(program.m_stats));
  EXPECT_EQ(RecordFields(*source.signal), before);
}

}  // namespace
