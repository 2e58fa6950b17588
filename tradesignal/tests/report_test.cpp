#include "tradesignal/report.h"

#include <gtest/gtest.h>

#include "tradesignal/tests/reporttestsupport.h"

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

}  // namespace
