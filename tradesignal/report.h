// The trade signal's performance report: prices and sizes the trades of a trade list, builds
// the equity curve and its drawdowns, computes the statistics of all, long and short trades
// with and without money management, and delivers them as the report summary and its text,
// the equity exports, the trade-by-trade and all-trade-summary exports, an equity bar set,
// and a drawing through IReportCanvas. What one line of work keeps from report to report sits
// in a CReportState: the program's reports (user-interface thread) share the process-wide one
// that the optimizer and the scans read; a search worker runs reports into its own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "indicators/blocks.h"
#include "tradesignal/reportcanvas.h"
#include "tradesignal/traderecord.h"

class CBarSet;
struct CBar;

// The last report's results; reset at the start of every report.
struct CReportSummary {
  std::string m_symbolText;
  std::string m_periodText = "  ";
  double m_netProfit = 0;
  double m_netGainPct = 0;
  double m_longNetProfit = 0;
  double m_longNetGainPct = 0;
  double m_shortNetProfit = 0;
  double m_shortNetGainPct = 0;
  double m_buyHoldProfit = 0;
  double m_buyHoldPct = 0;
  double m_maxDD = 0;
  double m_longMaxDD = 0;
  double m_shortMaxDD = 0;
  float m_reserved = 0;           // never written by the report
  double m_profitFactor[3] = {};  // all, long, short
  double m_winRate[3] = {};
  double m_expIndex[3] = {};
  double m_expectancy[3] = {};
  int32_t m_totalTrades = 0;
  int32_t m_longCount = 0;
  int32_t m_shortCount = 0;
  double m_realTimeAccuracy = 0;
};

// The open, high, low and close equity of the walked bars, element 0 the first walked bar.
struct CEquitySeries {
  std::vector<float> m_open, m_high, m_low, m_close;
};

// The bars an equity walk covered, first..last.
struct CWalkedBars {
  int32_t m_first = 0;
  int32_t m_last = -1;
};

// The results one line of work keeps from report to report: the summary, its text, the size of
// the last drawing, the bars the walk of all trades covered, and the equity curve reused so
// long histories are not allocated again. The program's reports use the process-wide one; a
// search worker passes its own.
struct CReportState {
  CReportSummary m_summary;
  std::string m_summaryText;  // of the last summary-only report (CR LF line ends)
  int32_t m_lastWidth = 0;
  int32_t m_lastHeight = 0;
  CWalkedBars m_walked;
  CEquitySeries m_series;
};

// The process-wide state of the program's reports. User-interface thread only: the search
// workers report into their own CReportState, and the search publishes the last candidate's
// summary here after they finished.
CReportState& ProgramReportState();

// The summary and the summary text of the program's last report (ProgramReportState()).
// User-interface thread only.
const CReportSummary& ReportSummary();
const std::string& ReportSummaryText();

// Export types of a report request.
inline constexpr int kExportEquityLine = 1;
inline constexpr int kExportTradeByTrade = 2;
inline constexpr int kExportAllTradeSummary = 3;
inline constexpr int kExportNtz = 4;

// What a report works on. The trades are rewritten: results, sizes, equity levels, running
// totals, and an open trade's close bar and codes.
struct CReportSource {
  const CBarSet* m_barSet = nullptr;
  int32_t m_first = 0;  // the range the trade list was built over
  int32_t m_last = -1;  // -1: the set's last bar
  std::vector<CTradeRecord>* m_trades = nullptr;
  CTradeParams m_params;
  CMoneyManagementBlock m_mm;
  CReportView m_view;
  CTradeListCounts m_counts;
  bool m_filterChart = false;
  int32_t m_selectedTrade = -1;
};

// What a report is asked to do. Equity exports (types 1 and 4) are written by any report that
// gets past its equity curves; the trade-by-trade and all-trade-summary exports (types 2 and
// 3) only by one that is not summary only, with or without a canvas. A caller that wants the
// summary and an export runs the report twice, the second time for the export.
struct CReportRequest {
  bool m_summaryOnly = false;
  IReportCanvas* m_canvas = nullptr;  // draw through it when given
  bool m_printing = false;            // the canvas is a printer: start a document, break pages
  bool m_withTables = true;
  bool m_withTrades = true;
  int m_exportType = 0;  // 0 none, or kExport...
  int m_exportStep = 0;  // equity exports write every (step + 1)-th bar
  std::string* m_exportSink = nullptr;
  CBarSet* m_equityBarSet = nullptr;  // receives the equity curve as bars
  // When drawn with tables: room of this height (device units) left above the performance
  // tables, as wide as they are, for the canvas's DrawFigure; 0 leaves none.
  int32_t m_figureHeight = 0;
};

// The statistics of one scope: all trades, long, short, all trades under money management.
struct CScopeStats {
  double m_netProfit = 0;
  double m_netGainPct = 0;
  double m_maxDD = 0;
  double m_avgDD = 0;
  double m_maxDDPct = 0;  // of the net profit; negative when the net profit is
  double m_avgDDPct = 0;
  double m_grossProfit = 0;
  double m_grossLoss = 0;
  int32_t m_totalTrades = 0;
  int32_t m_winningTrades = 0;
  int32_t m_losingTrades = 0;
  double m_avgWin = 0;
  double m_avgLoss = 0;
  double m_ratio = 0;  // avg win / avg loss
  double m_winRate = 0;
  double m_profitFactor = 0;
  double m_index = 0;
  double m_expectancy = 0;
  int32_t m_consecWins = 0;
  int32_t m_consecLosses = 0;
  double m_avgTrade = 0;
  int32_t m_avgBars = 0;
  int32_t m_avgWinBars = 0;
  int32_t m_avgLossBars = 0;
  double m_largestWin = 0;
  double m_largestLoss = 0;
};

inline constexpr int kScopeAll = 0;
inline constexpr int kScopeLong = 1;
inline constexpr int kScopeShort = 2;
inline constexpr int kScopeMM = 3;

struct CReportStats {
  CScopeStats m_scope[4];
  double m_firstEntryPrice = 0;
  double m_buyHoldProfit = 0;
  double m_buyHoldPct = 0;
  double m_buyHoldMaxDD = 0;
  double m_buyHoldDDPct = 0;
  double m_realTimeAccuracy = 0;
};

// A remembered row of the drawn trade-by-trade table.
struct CReportRowRect {
  int32_t m_trade = 0;
  CReportRect m_rect;
};

struct CReportResult {
  bool m_empty = false;  // no trade: nothing drawn or written after the equity exports
  int32_t m_width = 0;   // the drawn size, or the previous drawing's for an empty report
  int32_t m_height = 0;
  int32_t m_selectedRowY = -1;
  CReportStats m_stats;
  std::vector<CReportRowRect> m_rows;
};

// Without a bar set nothing is computed. With an empty trade list the equity curves (and their
// exports, and the equity bar set) are made, then the report stops: nothing is drawn, the
// summary text is left as it was and the previous drawing's size is returned. The summary,
// its text, the drawn size and the equity curve go to `state` (null: kept nowhere): any thread
// that owns the state and the source's trades, while no thread writes the bars.
CReportResult RunReport(const CReportSource& source, const CReportRequest& request,
                        CReportState* state);
// The same into ProgramReportState(). User-interface thread only.
CReportResult RunReport(const CReportSource& source, const CReportRequest& request);

// --- the equity curve ---

struct CEquityRequest {
  // The bars walked: m_firstBar..m_lastBar (-1: the set's last bar), widened to cover every
  // trade of the requested sides and the bar after its close, and the whole set when anything
  // is exported or an equity bar set is filled. Bars before the first trade and after the bar
  // that follows the last one are flat and change no drawdown, so a report over a range walks
  // only that range.
  int32_t m_firstBar = 0;
  int32_t m_lastBar = -1;
  bool m_longs = true;
  bool m_shorts = true;
  bool m_withMM = false;
  float m_startBalance = 0;  // added to every value with money management
  int m_step = 0;
  std::string* m_equityLine = nullptr;
  std::string* m_ntz = nullptr;
  CBarSet* m_equityBarSet = nullptr;
};

struct CDrawDown {
  double m_max = 0;
  double m_avg = 0;
};

// Walks the requested bars of `bars` with the trades of the requested sides, fills `series`
// (element 0 the first walked bar), writes the requested exports and bars, and returns the
// drawdowns, which are those of the whole set. A trade still open is closed on bar
// `openCloseBar` (its codes become two blanks when empty). Any thread that owns `trades` and
// `series`.
CDrawDown ComputeEquity(const std::vector<CBar>& bars, std::vector<CTradeRecord>& trades,
                        const CTradeParams& params, int32_t openCloseBar,
                        const CEquityRequest& request, CEquitySeries* series);

// The curves of three requests in one walk over the trades, as ComputeEquity would make them
// one after the other: the first (all trades), and each of the two others (one side each)
// beside it when only its drawdowns are wanted (no money management, no exports, no equity
// bars, no trade split by a half-size exit); a side that needs more is walked after, into
// `series`. The first goes into `series` when it has exports or equity bars to write, money
// management, or a trade split by a half-size exit; otherwise only its drawdowns are kept and
// `series` is left empty. Fills drawDowns[0..2] and, when given, `walked` with the bars the
// first walk covered. Any thread that owns `trades` and `series`.
void ComputeSideEquities(const std::vector<CBar>& bars, std::vector<CTradeRecord>& trades,
                         const CTradeParams& params, int32_t openCloseBar,
                         const CEquityRequest requests[3], CEquitySeries* series,
                         CDrawDown drawDowns[3], CWalkedBars* walked = nullptr);

// The drawdowns of an equity series: peak and trough start at `start`.
CDrawDown DrawDowns(const CEquitySeries& series, double start);
