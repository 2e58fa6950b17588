// Parameter optimization of the trade signal: the selection criterion, the candidate grids,
// the search that evaluates candidates on worker threads and picks the best exactly as one
// after another would (a later candidate wins only with a strictly greater figure), and the
// three procedures of the Format Trade Signal dialog: Scan TSPC, Scan Deviation and the Mini
// Report. The historical simulation lives in the indicator (tradesignal.h) and uses the same
// search. User-interface thread only: the procedures start and join their own workers, and the
// chart's bar set must not change until they return (the progress window defers market data).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tradesignal/report.h"

class CTradeSignalIndicator;

// What a long procedure shows while it runs and how the user stops it. The program's progress
// window implements it; the command line prints to standard error and stops on SIGINT. Called
// on the thread that runs the procedure.
class IOptimizerProgress {
 public:
  virtual ~IOptimizerProgress() = default;
  // The progress window opens with this title ("Scan Progress", "ES Simulation Progress").
  virtual void Open(const std::string& title) {}
  // `done` of `total` steps; the window pumps messages here. True once STOP was pressed.
  virtual bool Update(int64_t done, int64_t total) { return false; }
  virtual void Close() {}
};

// The figure a search maximizes.
enum ScanMode : int32_t {
  kScanBestProfit = 0,     // net profit
  kScanBestQuenmark = 1,   // the Quenmark index
  kScanBestExpectancy = 2  // the EXP index (expectancy)
};

struct CSelectionCriterion {
  int32_t m_scanMode = kScanBestProfit;
  bool m_long = true;
  bool m_short = true;
};
// A criterion needs at least one trade type.
bool CriterionValid(const CSelectionCriterion& criterion);
// The figure of all, long or short trades the criterion reads from a report summary.
double CriterionFigure(const CSelectionCriterion& criterion, const CReportSummary& summary);
// "Best Profit (All Trades)" ... as the scan results name them.
const char* CriterionName(const CSelectionCriterion& criterion);

// DEVIATION candidates from -0.5 by 0.1, as many as stepping in single precision gives: the
// selection step's while the value does not exceed 1.3 (18 values, as the stepped value passes
// 1.3 just before it), Scan TSPC's up to 1.31 (19 values). Each value is the tenth it stands for.
std::vector<float> SelectionDeviations();
std::vector<float> ScanDeviations();

// The index of the best figure: the first sets it, a later one replaces it only when strictly
// greater, so ties keep the earlier candidate. -1 for none.
int BestCandidate(const std::vector<double>& figures);

// Scan Deviation's choice: the highest accuracy, and among equal accuracies the highest
// profit, the earlier on equal profit. -1 when no candidate beats accuracy 0 with a profit
// above -10,000,000.
int BestByAccuracy(const std::vector<double>& accuracies, const std::vector<double>& profits);

// How a search runs: worker threads (0: one per core; 1: on the calling thread) and the
// progress window, if any.
struct CSearchOptions {
  int m_threads = 0;
  IOptimizerProgress* m_progress = nullptr;
};
// The worker count `threads` stands for.
int SearchThreads(int threads);

enum class OptimizeStatus {
  kDone,
  kRefused,         // historical simulation or auto calibration is on
  kNoTradeType,     // neither long nor short trades were chosen
  kNotFiveMinutes,  // Best Interval needs a 5-minute chart
  kDeclined,        // the user declined the Best Interval question
  kBadRange,        // Scan Deviation: a step outside 0.000001 .. 10
  kCanceled,        // STOP
};

// The texts the procedures show.
inline constexpr const char* kOptRefusedText =
    "You may not request this service with Historical Simulation or Auto Calibration Enabled";
inline constexpr const char* kOptNoTradeTypeText = "One of Trade Types Must Be Checked.";
inline constexpr const char* kOptNotFiveMinutesText =
    "You must have a 5 minute chart in focus in order to optimize intervals";
inline constexpr const char* kOptIntervalQuestion =
    "Profit check at 5, 10, 15, 20, 25, 30, 40, 50, & 60 mins.Results skewed to 5 if contract "
    "size, cost & pt. value not set. Proceed & wait?";
inline constexpr const char* kOptBadStepText = "Step must lie between 0.000001 and 10.";
inline constexpr const char* kOptCanceledText = "Procedure canceled";
inline constexpr const char* kOptNoTradesText = "No Trades Resulted";

// The figures of a Scan TSPC pass over its TSPC x DEVIATION grid: figure [d * tspcs + t] of
// candidate (tspcs[t], deviations[d]), in the interval pass that holds the chosen candidate.
struct CScanGrid {
  std::vector<int32_t> m_tspcs;
  std::vector<float> m_deviations;
  std::vector<double> m_figures;
  std::vector<uint8_t> m_empty;  // per candidate: its report had no trade
  int m_chosen = -1;             // the index of the chosen candidate
};

// What a procedure ends with: the status, the result box's text (or the message shown for a
// refusal), and the values it left the chart's trade signal at.
struct COptimizeResult {
  OptimizeStatus m_status = OptimizeStatus::kDone;
  std::string m_text;
  int32_t m_tspc = 0;
  float m_deviation = 0;
  int32_t m_interval = 0;  // Best Interval: the best interval in minutes
  double m_figure = 0;     // the best figure (Scan Deviation: the best accuracy)
  CScanGrid m_grid;        // Scan TSPC: every candidate's figure
};

struct CScanTspcRequest {
  bool m_bestDeviation = false;
  bool m_bestInterval = false;
  CSelectionCriterion m_criterion;
  int32_t m_partialRange = 0;  // 0: TSPC 0 to 10; 1 to 5: the current TSPC +/- this range
  CSearchOptions m_search;
};

// Scan TSPC over the chart's trade signal. Refusals and the Best Interval question go through
// the user prompts; the chart's trade signal is left at the best values (unchanged when the
// scan is refused, declined or stopped).
COptimizeResult ScanTspc(CTradeSignalIndicator& signal, const CScanTspcRequest& request);

// Scan Deviation from `start` by `step` while not above `end`: the best Real Time Signal
// Accuracy, the most profitable among equal accuracies.
COptimizeResult ScanDeviation(CTradeSignalIndicator& signal, float start, float end, float step,
                              const CSearchOptions& search);

// One report of the current parameters, headed by the parameters and the exit rules.
COptimizeResult MiniReport(CTradeSignalIndicator& signal);
