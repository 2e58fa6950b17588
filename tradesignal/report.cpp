// RunReport: the trade list priced, sized and summed into the report's statistics, the
// report summary and its text.
#include "tradesignal/report.h"

#include <algorithm>
#include <cmath>

#include "base/localtime.h"
#include "base/strprintf.h"
#include "data/barset.h"
#include "tradesignal/moneymgmt.h"
#include "tradesignal/reportlayout.h"

namespace {

// Shown in place of a ratio whose divisor is 0 (no loss, no drawdown-free profit).
constexpr double kUnbounded = 999;

// Sums of one scope (all, long or short trades, without or with money management).
struct CAccumulator {
  // Sums of results: grossProfit gets each winner's result and grossLoss each loser's, so
  // grossLoss stays zero or negative and their sum is the net profit.
  double grossProfit = 0;
  double grossLoss = 0;
  int32_t winners = 0;
  int32_t losers = 0;
  int32_t count = 0;
  // bars grows only when Add is told to count bars; winnerBars and loserBars grow for every win or
  // loss.
  int64_t bars = 0;
  int64_t winnerBars = 0;
  int64_t loserBars = 0;
  // Both start at 0 and move only by the sign of a result, so a scope without a negative result
  // reports a largest loss of 0.
  double largestWin = 0;
  double largestLoss = 0;
  int32_t winStreak = 0;
  int32_t loseStreak = 0;
  int32_t maxWinStreak = 0;
  int32_t maxLoseStreak = 0;
  // Ties a streak to the scope's previous trade, so the long scope's streaks skip the short trades
  // between its own.
  int previous = 0;  // 1 the scope's previous trade won, -1 it lost, 0 neither or none
  // The running total of every result added to this scope.
  double cum = 0;

  // Every call counts the trade and adds to cum. A trade that is neither win nor loss (an unsized
  // trade under money management) changes no streak but sets previous to 0, so W, W, unsized, W
  // gives a longest winning streak of 2, not 3.
  void Add(double result, bool win, bool lose, int32_t barsHeld, bool countBars) {
    ++count;
    cum += result;
    if (countBars) bars += barsHeld;
    if (win) {
      grossProfit += result;
      ++winners;
      winnerBars += barsHeld;
      // The run grows only when the scope's previous trade also won: W, W, L, W gives runs 1, 2,
      // then 1 again.
      winStreak = previous == 1 ? winStreak + 1 : 1;
      maxWinStreak = std::max(maxWinStreak, winStreak);
    } else if (lose) {
      grossLoss += result;
      ++losers;
      loserBars += barsHeld;
      loseStreak = previous == -1 ? loseStreak + 1 : 1;
      maxLoseStreak = std::max(maxLoseStreak, loseStreak);
    }
    // These go by the result's sign, not the win flag: a zero result counts as a win in the plain
    // scopes yet moves neither figure.
    if (result > 0) largestWin = std::max(largestWin, result);
    if (result < 0) largestLoss = std::min(largestLoss, result);
    previous = win ? 1 : (lose ? -1 : 0);
  }
};

// Rounds half up with floor(x + 0.5): 7 bars over 2 trades gives 3.5, so 4. A count of 0 gives 0
// rather than a division.
int32_t RoundedMean(int64_t total, int32_t count) {
  return count ? static_cast<int32_t>(std::floor(static_cast<double>(total) / count + 0.5)) : 0;
}

// A drawdown as a percentage of the profit it was taken for; negative for a loss. A drawdown
// with no profit at all is unbounded and shows as 999 %; no drawdown and no profit shows 0.
double DrawDownPercent(double drawDown, double profit) {
  // 500 of drawdown over a profit of 2000 gives 25; over a loss of 2000 it gives -25.
  if (profit == 0) return drawDown == 0 ? 0 : kUnbounded;
  return drawDown / profit * 100;
}

// n is passed apart from the accumulator, so the all-trade scopes divide by the list's size while
// the sides divide by their own counts.
CScopeStats MakeStats(const CAccumulator& a, int32_t n, double gainBase, CDrawDown dd) {
  CScopeStats s;
  // grossLoss is already negative, so the sum is the net.
  s.m_netProfit = a.grossProfit + a.grossLoss;
  // The gain is a percentage of gainBase; with a base of 0 it is 0 instead of a division by zero.
  s.m_netGainPct = gainBase != 0 ? s.m_netProfit / gainBase * 100 : 0;
  s.m_maxDD = dd.m_max;
  s.m_avgDD = dd.m_avg;
  s.m_maxDDPct = DrawDownPercent(dd.m_max, s.m_netProfit);
  s.m_avgDDPct = DrawDownPercent(dd.m_avg, s.m_netProfit);
  s.m_grossProfit = a.grossProfit;
  s.m_grossLoss = a.grossLoss;
  s.m_totalTrades = n;
  s.m_winningTrades = a.winners;
  s.m_losingTrades = a.losers;
  s.m_avgWin = a.winners ? a.grossProfit / a.winners : 0;
  s.m_avgLoss = a.losers ? a.grossLoss / a.losers : 0;
  // avgLoss is negative, so it is negated: an average win of 300 against an average loss of -150
  // gives 2. No loser gives 999.
  s.m_ratio = s.m_avgLoss == 0 ? kUnbounded : -s.m_avgWin / s.m_avgLoss;
  s.m_winRate = n ? static_cast<double>(a.winners) / n * 100 : 0;
  s.m_profitFactor = a.grossLoss == 0 ? kUnbounded : a.grossProfit / std::fabs(a.grossLoss);
  // Win rate times ratio times profit factor over 100: 60 % with ratio 2 and profit factor 3 gives
  // 3.6.
  s.m_index = s.m_winRate * s.m_ratio * s.m_profitFactor * 0.01;
  // The win rate as a fraction times (ratio + 1), less 1: 60 % and ratio 2 give 3 * 0.6 - 1 = 0.8.
  s.m_expectancy = (s.m_ratio + 1) * s.m_winRate * 0.01 - 1;
  s.m_consecWins = a.maxWinStreak;
  s.m_consecLosses = a.maxLoseStreak;
  s.m_avgTrade = n ? s.m_netProfit / n : 0;
  s.m_avgBars = RoundedMean(a.bars, n);
  s.m_avgWinBars = RoundedMean(a.winnerBars, a.winners);
  s.m_avgLossBars = RoundedMean(a.loserBars, a.losers);
  s.m_largestWin = a.largestWin;
  s.m_largestLoss = a.largestLoss;
  return s;
}

// The result of `quantity` shares or contracts of a trade, after its cost.
float TradeResult(const CTradeRecord& t, int32_t quantity, const CTradeParams& p) {
  // The move in points in the trade's favour, in double: exit minus entry for a long, entry minus
  // exit for a short.
  const double move = t.IsLong() ? static_cast<double>(t.m_exitPrice) - t.m_entryPrice
                                 : static_cast<double>(t.m_entryPrice) - t.m_exitPrice;
  // With a point value of exactly 1 the cost is charged once per trade; otherwise once per share
  // or contract. A 2-point move on 3 contracts at point value 50 and cost 5 gives 300 - 15 = 285;
  // at point value 1 it gives 6 - 5 = 1.
  const double cost =
      p.m_pointValues == 1.0f ? p.m_costPerTrade : static_cast<double>(quantity) * p.m_costPerTrade;
  return static_cast<float>(move * quantity * p.m_pointValues - cost);
}

// Sizes, prices and sums every trade in list order.
void PerTradePass(std::vector<CTradeRecord>& trades, const CReportSource& src,
                  CMoneyAmounts amounts, CAccumulator (&acc)[2][3]) {
  // Each trade keeps its list quantity for the plain result and gets a money-management size for
  // the sized result; both feed the accumulators and the running totals.
  const CTradeParams& p = src.m_params;
  const bool mmOn = src.m_mm.m_mmEnabled != 0;
  CFixedRatioSizer sizer(src.m_mm, p.m_contractSize, amounts);
  // Set after a trade of lot 2 opens a group, so that only the trade right after it can join as
  // the second piece.
  bool secondPiecePending = false;
  int32_t groupSize = 0;
  double groupResult = 0;
  double cum[2][3] = {};
  for (size_t k = 0; k < trades.size(); ++k) {
    CTradeRecord& t = trades[k];
    // trades[k - 1] is read only when the flag is set, which needs a previous trade. A third lot-2
    // trade on the same bar starts a new group, since a second piece leaves the flag cleared.
    const bool secondPiece = secondPiecePending && t.m_lot == 2 &&
                             t.m_entryBar == trades[k - 1].m_entryBar &&
                             t.m_position == trades[k - 1].m_position;
    secondPiecePending = false;
    if (!secondPiece) {
      // The size is decided once per group, from the all-trades money-management running total of
      // the previous trade, which this loop wrote one step earlier.
      groupSize = sizer.Decide(k == 0, k > 0 ? trades[k - 1].m_cumProfitMM[0] : 0.0);
      groupResult = 0;
      secondPiecePending = t.m_lot == 2;
    }
    // Recorded before this trade's result reaches the sizer.
    t.m_equityLevel = sizer.EquityLevel();
    t.m_profit = TradeResult(t, t.m_quantity, p);
    if (mmOn) {
      // The pieces of a split trade share the group's size: the smaller half goes first.
      if (t.m_lot == 2) {
        // A group of 5 splits 2 then 3; a group of 1 splits 0 then 1.
        t.m_quantityMM = secondPiece ? groupSize - groupSize / 2 : groupSize / 2;
      } else {
        t.m_quantityMM = groupSize;
      }
      t.m_profitMM = TradeResult(t, t.m_quantityMM, p);
    } else {
      t.m_quantityMM = t.m_quantity;
      t.m_profitMM = t.m_profit;
    }
    // The sizer sees the group's total so far after each piece, not each piece alone.
    groupResult += t.m_profitMM;
    sizer.GroupResult(groupResult);

    const int side = t.IsLong() ? 1 : 2;
    // The plain scopes count a zero result as a win.
    const bool win = t.m_profit >= 0;
    acc[0][0].Add(t.m_profit, win, !win, t.m_barsHeld, true);
    acc[0][side].Add(t.m_profit, win, !win, t.m_barsHeld, true);
    // An unsized trade (quantity 0) still counts in the money-management scopes but is neither win
    // nor loss and adds no bars.
    const bool sized = t.m_quantityMM != 0;
    const bool winMM = sized && t.m_profitMM >= 0;
    const bool loseMM = sized && t.m_profitMM < 0;
    acc[1][0].Add(t.m_profitMM, winMM, loseMM, t.m_barsHeld, sized);
    acc[1][side].Add(t.m_profitMM, winMM, loseMM, t.m_barsHeld, sized);

    // A trade moves the running totals of "all" and of its own side only.
    for (int mm = 0; mm < 2; ++mm) {
      const double result = mm ? t.m_profitMM : t.m_profit;
      cum[mm][0] += result;
      cum[mm][side] += result;
      // Index 0 holds all trades, 1 longs, 2 shorts; the other side's total is carried over
      // unchanged. A long of +100 then a short of -40 leaves the short with {60, 100, -40}.
      float* out = mm ? t.m_cumProfitMM : t.m_cumProfit;
      out[0] = static_cast<float>(cum[mm][0]);
      out[1] = static_cast<float>(cum[mm][1]);
      out[2] = static_cast<float>(cum[mm][2]);
    }
  }
}

// One tab-separated line: label, money, percent and drawdown, ended by CR LF.
void AppendAmountLine(std::string& text, const char* label, double net, double pct, double dd) {
  text += label;
  text += FormatMoney(net);
  text += "\t";
  text += FormatPercent(pct);
  text += "\t";
  text += FormatSigned("$%7.4f", dd);
  text += "  MaxDD\r\n";
}

// The index and the expectancy as "index/expectancy".
std::string IndexText(double index, double expectancy) {
  return FormatSigned("%5.3f", index) + "/" + FormatSigned("%5.3f", expectancy);
}

std::string SummaryText(const CReportSummary& s, const std::string& intervalText,
                        const CReportStats& stats, const CReportSource& src) {
  // The period text, when set by a report, starts with " From ".
  std::string t = s.m_symbolText + " " + intervalText + " " + s.m_periodText + "\r\n";
  AppendAmountLine(t, "Total Profit All Trades \t", s.m_netProfit, s.m_netGainPct, s.m_maxDD);
  AppendAmountLine(t, "Total Profit Long\t", s.m_longNetProfit, s.m_longNetGainPct, s.m_longMaxDD);
  AppendAmountLine(t, "Total Profit Short\t", s.m_shortNetProfit, s.m_shortNetGainPct,
                   s.m_shortMaxDD);
  AppendAmountLine(t, "Buy/Hold Profit \t", s.m_buyHoldProfit, s.m_buyHoldPct,
                   stats.m_buyHoldMaxDD);
  t += "\r\n";
  t += StrPrintf("Total Trades\t\t%d\r\n", s.m_totalTrades);
  t += StrPrintf("Total Trades Long\t%d\r\n", s.m_longCount);
  t += StrPrintf("Total Trades Short\t%d\r\n", s.m_shortCount);
  t += "Winning Rate\t\t" + FormatPercent(s.m_winRate[0]) + "\r\n";
  t += "Winning Rate Long\t" + FormatPercent(s.m_winRate[1]) + "\r\n";
  t += "Winning Rate Short\t" + FormatPercent(s.m_winRate[2]) + "\r\n";
  t += "Profit Factor\t\t" + FormatSigned("%5.3f", s.m_profitFactor[0]) + "\r\n";
  t += "Profit Factor Long\t" + FormatSigned("%5.3f", s.m_profitFactor[1]) + "\r\n";
  t += "Profit Factor Short\t" + FormatSigned("%5.3f", s.m_profitFactor[2]) + "\r\n";
  t += "Quenmark/EXP Index\t\t" + IndexText(s.m_expIndex[0], s.m_expectancy[0]) + "\r\n";
  t += "Quenmark/EXP Index Long\t" + IndexText(s.m_expIndex[1], s.m_expectancy[1]) + "\r\n";
  t += "Quenmark/EXP Index Short\t" + IndexText(s.m_expIndex[2], s.m_expectancy[2]) + "\r\n";
  t += StrPrintf("Real Time Signal Accuracy: %4.1f%% (%d of %d)\r\n", s.m_realTimeAccuracy,
                 src.m_counts.m_signalEntries, src.m_counts.m_realTimeBars);
  return t;
}

}  // namespace

// A negative value is written by its magnitude in parentheses: -12.5 with "$%7.4f" gives
// "($12.5000)".
std::string FormatSigned(const char* format, double value) {
  if (value < 0) return "(" + StrPrintf(format, -value) + ")";
  // -0.0 compares equal to 0, and the assignment makes it +0 so the format prints no minus sign.
  if (value == 0) value = 0;  // a negative zero is written as 0, without a sign
  return StrPrintf(format, value);
}

std::string FormatMoney(double value) {
  return FormatSigned("$%7.4f", value);
}

std::string FormatPercent(double value) {
  return FormatSigned("%3.2f%%", value);
}

std::string FormatTradeTime(int32_t t, BarInterval interval) {
  // Minute and tick charts show the time of day as well; other intervals show the date alone.
  const bool intraday = interval == BarInterval::Minutes || interval == BarInterval::Ticks;
  return FormatLocalTime(t, intraday ? "%m/%d/%y %H:%M" : "%m/%d/%y");
}

CReportState& ProgramReportState() {
  // A function-local static, made on the first call.
  static CReportState state;
  return state;
}

const CReportSummary& ReportSummary() {
  return ProgramReportState().m_summary;
}

const std::string& ReportSummaryText() {
  return ProgramReportState().m_summaryText;
}

CReportResult RunReport(const CReportSource& src, const CReportRequest& request) {
  return RunReport(src, request, &ProgramReportState());
}

CReportResult RunReport(const CReportSource& src, const CReportRequest& request,
                        CReportState* state) {
  CReportResult result;
  // Returns before the summary is reset, so the state keeps the previous report's results.
  if (!src.m_barSet) {
    result.m_empty = true;
    return result;
  }
  CReportState scratch;  // a caller that keeps nothing still gets the result
  if (!state) state = &scratch;
  std::vector<CTradeRecord> none;
  // A null trade list is walked as an empty one.
  std::vector<CTradeRecord>& trades = src.m_trades ? *src.m_trades : none;
  const CBarSet& set = *src.m_barSet;
  const std::vector<CBar>& bars = set.GetBars();
  const int32_t count = static_cast<int32_t>(bars.size());
  // -1 or a bar beyond the set picks the last bar: 100 bars with m_last 250 give 99. An empty set
  // gives -1.
  const int32_t last = src.m_last < 0 || src.m_last >= count ? count - 1 : src.m_last;
  const CTradeParams& p = src.m_params;
  const bool mmOn = src.m_mm.m_mmEnabled != 0;
  const float startBalance = static_cast<float>(src.m_mm.m_startBalance);
  CReportView view = src.m_view;
  if (src.m_filterChart) view.m_viewLong = 1;

  CReportSummary& s = state->m_summary;
  // Reset before any walk, so an empty or equity-bar-set report leaves a summary holding only the
  // symbol.
  s = CReportSummary();
  s.m_symbolText = set.GetSymbol();

  // Equity without money management. Equity exports come from here unless money management
  // prices them (then from the pass further down).
  std::string* equityLine =
      request.m_exportType == kExportEquityLine ? request.m_exportSink : nullptr;
  std::string* ntz = request.m_exportType == kExportNtz ? request.m_exportSink : nullptr;
  // A report that only sums walks only the bars of its range: the list was built over them, so
  // every trade lies in it, and the bars around it are flat. One that writes the curve out
  // walks the whole set.
  const bool rangeWalk = request.m_summaryOnly && !equityLine && !ntz && !request.m_equityBarSet;
  // First and last clamped into the set: a range of 20..50 walks bars 20..51, the bar after the
  // last close included; otherwise 0..-1 asks for the whole set.
  const int32_t walkFirst = rangeWalk ? std::clamp(src.m_first, 0, std::max(last, 0)) : 0;
  const int32_t walkLast = rangeWalk ? std::min(last + 1, count - 1) : -1;
  // Kept from report to report: the four arrays of a long history are not made again.
  CEquitySeries& series = state->m_series;
  auto equityRequest = [&](bool longs, bool shorts, bool withMM, bool exports, CBarSet* barSet) {
    CEquityRequest er;
    er.m_firstBar = walkFirst;
    er.m_lastBar = walkLast;
    er.m_longs = longs;
    er.m_shorts = shorts;
    er.m_withMM = withMM;
    er.m_startBalance = startBalance;
    er.m_step = request.m_exportStep;
    er.m_equityLine = exports ? equityLine : nullptr;
    er.m_ntz = exports ? ntz : nullptr;
    er.m_equityBarSet = barSet;
    return er;
  };
  auto equity = [&](bool longs, bool shorts, bool withMM, bool exports, CBarSet* barSet) {
    return ComputeEquity(bars, trades, p, last,
                         equityRequest(longs, shorts, withMM, exports, barSet), &series);
  };
  // Without money management the plain curves write the equity exports; with it the sized curves
  // further down do.
  const bool plainExports = !mmOn;
  CDrawDown dd[4];
  // Fills the equity bar set and returns at once: no statistics are computed and the summary stays
  // reset.
  if (request.m_equityBarSet) {
    equity(true, true, false, plainExports && (view.m_viewAll || src.m_filterChart), nullptr);
    equity(true, true, false, false, request.m_equityBarSet);
    return result;
  }
  // All trades, the longs and the shorts, in one walk.
  const CEquityRequest scopes[3] = {
      equityRequest(true, true, false, plainExports && (view.m_viewAll || src.m_filterChart),
                    nullptr),
      equityRequest(true, false, false, plainExports && view.m_viewLong && !src.m_filterChart,
                    nullptr),
      equityRequest(false, true, false, plainExports && view.m_viewShort && !src.m_filterChart,
                    nullptr)};
  // The drawdowns come back indexed by scope, so these constants must match the order of scopes[].
  static_assert(kScopeAll == 0 && kScopeLong == 1 && kScopeShort == 2);
  ComputeSideEquities(bars, trades, p, last, scopes, &series, dd, &state->m_walked);

  CReportStats& stats = result.m_stats;
  // Entering on the bar's close counts as 100 %; otherwise 45 signal entries over 60 real-time
  // bars give 75 %.
  stats.m_realTimeAccuracy =
      p.m_enterBarClose ? 100.0
      : src.m_counts.m_realTimeBars > 0
          ? static_cast<double>(src.m_counts.m_signalEntries) / src.m_counts.m_realTimeBars * 100
          : 0.0;

  if (trades.empty()) {
    result.m_empty = true;
    // An empty report returns the last drawing's size and leaves the summary text untouched.
    result.m_width = state->m_lastWidth;
    result.m_height = state->m_lastHeight;
    return result;
  }

  // Needs the all-trade maximum drawdown, so it must follow the side walk above.
  const CMoneyAmounts amounts = DeriveMoneyAmounts(src.m_mm, dd[kScopeAll].m_max);
  CAccumulator acc[2][3];
  // Writes each trade's sized result before the money-management curve is walked below.
  PerTradePass(trades, src, amounts, acc);
  s.m_netProfit = acc[0][0].grossProfit + acc[0][0].grossLoss;

  if (mmOn) {
    // Only the all-trades sized curve gives a drawdown; kScopeMM is read by the statistics below.
    dd[kScopeMM] = equity(true, true, true, view.m_viewAll || src.m_filterChart, nullptr);
    // No table shows the drawdowns of one side under money management: those curves are
    // walked only for an equity export.
    const bool exporting = equityLine || ntz;
    if (exporting && view.m_viewLong && !src.m_filterChart)
      equity(true, false, true, true, nullptr);
    if (exporting && view.m_viewShort && !src.m_filterChart)
      equity(false, true, true, true, nullptr);
  }

  // Statistics.
  const double base = static_cast<double>(p.m_contractSize) * p.m_pointValues;
  stats.m_firstEntryPrice = trades.front().m_entryPrice;
  const double gainBase = base * stats.m_firstEntryPrice;
  const int32_t listCount = static_cast<int32_t>(trades.size());
  stats.m_scope[kScopeAll] = MakeStats(acc[0][0], listCount, gainBase, dd[kScopeAll]);
  stats.m_scope[kScopeLong] = MakeStats(acc[0][1], acc[0][1].count, gainBase, dd[kScopeLong]);
  stats.m_scope[kScopeShort] = MakeStats(acc[0][2], acc[0][2].count, gainBase, dd[kScopeShort]);
  stats.m_scope[kScopeMM] = MakeStats(acc[1][0], listCount, gainBase, dd[kScopeMM]);
  // Buy and hold runs from the first entry to the close of the last bar.
  const double lastClose = last >= 0 ? bars[static_cast<size_t>(last)].close : 0.0;
  stats.m_buyHoldProfit = (lastClose - stats.m_firstEntryPrice) * base;
  stats.m_buyHoldPct = gainBase != 0 ? stats.m_buyHoldProfit / gainBase * 100 : 0;
  stats.m_buyHoldMaxDD = src.m_counts.m_buyHoldMaxDD;
  stats.m_buyHoldDDPct = DrawDownPercent(stats.m_buyHoldMaxDD, stats.m_buyHoldProfit);

  // The summary.
  const CScopeStats* scope = stats.m_scope;
  s.m_netProfit = scope[kScopeAll].m_netProfit;
  s.m_netGainPct = scope[kScopeAll].m_netGainPct;
  s.m_longNetProfit = scope[kScopeLong].m_netProfit;
  s.m_longNetGainPct = scope[kScopeLong].m_netGainPct;
  s.m_shortNetProfit = scope[kScopeShort].m_netProfit;
  s.m_shortNetGainPct = scope[kScopeShort].m_netGainPct;
  s.m_buyHoldProfit = stats.m_buyHoldProfit;
  s.m_buyHoldPct = stats.m_buyHoldPct;
  s.m_maxDD = scope[kScopeAll].m_maxDD;
  s.m_longMaxDD = scope[kScopeLong].m_maxDD;
  s.m_shortMaxDD = scope[kScopeShort].m_maxDD;
  for (int i = 0; i < 3; ++i) {
    s.m_profitFactor[i] = scope[i].m_profitFactor;
    s.m_winRate[i] = scope[i].m_winRate;
    s.m_expIndex[i] = scope[i].m_index;
    s.m_expectancy[i] = scope[i].m_expectancy;
  }
  s.m_totalTrades = listCount;
  s.m_longCount = acc[0][1].count;
  s.m_shortCount = acc[0][2].count;
  s.m_realTimeAccuracy = stats.m_realTimeAccuracy;
  // The dates of the first entry and the last exit.
  s.m_periodText = " From " + FormatLocalTime(trades.front().m_entryTime, "%m/%d/%y") + " to " +
                   FormatLocalTime(trades.back().m_exitTime, "%m/%d/%y");

  // A summary-only report ends here, after its text: nothing is drawn and no trade export is
  // written.
  if (request.m_summaryOnly) {
    state->m_summaryText = SummaryText(s, set.GetIntervalName(), stats, src);
    return result;
  }

  CReportContext context{src,
                         request,
                         trades,
                         stats,
                         view,
                         mmOn,
                         set.GetSymbol(),
                         set.GetIntervalName(),
                         set.GetInterval()};
  DrawReportAndExports(context, &result);
  // The size is remembered only for a drawn report, so an empty one later returns it.
  if (request.m_canvas) {
    state->m_lastWidth = result.m_width;
    state->m_lastHeight = result.m_height;
  }
  return result;
}
