// The candidate search, the selection step of the historical simulation, and the scans of the
// Format Trade Signal dialog.
#include "tradesignal/optimize.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "base/prompts.h"
#include "base/strprintf.h"
#include "data/barset.h"
#include "tradesignal/search.h"
#include "tradesignal/signalreport.h"
#include "tradesignal/tradesignal.h"

namespace {

// The best value a scan starts from; the first candidate replaces it whatever its figure.
constexpr double kScanStartFigure = -10000000.0;
// The tone of a losing selection.
constexpr int kBeepHz = 200;
// With kBeepHz, the tone SelectParameters gives when the figure of the candidate it chose is below
// zero.
constexpr int kBeepMs = 200;
// Scan Deviation refuses grids larger than this: the scan would run for days.
constexpr size_t kMaxDeviationSteps = 1000000;
// The intervals Best Interval tries, in minutes; the chart's own 5-minute bars come first.
constexpr int kIntervals[] = {5, 10, 15, 20, 25, 30, 40, 50, 60};

// As many values as stepping by 0.1 in single precision gives before passing `limit`, each the
// tenth it stands for: the stepped values drift (the sixth is -1.5e-8, not 0), which would show
// as "-0.0" in the parameters and as a DEVIATION that is not quite the one tried.
std::vector<float> SteppedDeviations(float limit) {
  std::vector<float> values;
  int k = 0;
  // The float sum only decides how many values there are; each pushed value comes from the
  // counter, so k = 0 gives -0.5, k = 5 gives exactly 0 and k = 18 gives 1.3.
  for (float d = -0.5f; d <= limit; d += 0.1f, ++k) {
    values.push_back(static_cast<float>((k - 5) / 10.0));
  }
  return values;
}

// All of 0 to 10 unless partial; a partial window is current plus or minus range clamped to 0..10,
// so current 9 with range 2 gives 7, 8, 9, 10.
std::vector<int32_t> TspcCandidates(bool partial, int32_t current, int32_t range) {
  int32_t low = 0;
  int32_t high = 10;
  if (partial) {
    low = std::clamp(current - range, 0, 10);
    high = std::clamp(current + range, 0, 10);
  }
  std::vector<int32_t> values;
  for (int32_t t = low; t <= high; ++t) values.push_back(t);
  return values;
}

// What one candidate's report left: its summary and text, and whether it had any trade.
struct CCandidateOutcome {
  double m_figure = 0;
  // Stays true until Summarize records whether the report had trades.
  bool m_empty = true;
  CReportSummary m_summary;
  // Filled only when the caller asked to keep text and the report had trades.
  std::string m_text;
};

// The summary-only report of a worker's signal, recorded as a candidate's outcome.
void Summarize(CSearchWorker& worker, CCandidateOutcome* outcome, bool keepText) {
  // Each worker reports into its own state, so candidates running at once do not write one shared
  // state.
  CReportState& state = worker.m_report;
  // Cleared first so text from this worker's previous candidate is never copied when the new
  // report writes none.
  state.m_summaryText.clear();
  const CReportResult result = SummarizeTradeSignal(*worker.m_signal, &state);
  outcome->m_empty = result.m_empty;
  outcome->m_summary = state.m_summary;
  if (keepText && !result.m_empty) outcome->m_text = state.m_summaryText;
}

// Leaves the program's report summary as the last candidate in search order left it.
void PublishLast(const CCandidateOutcome& last) {
  // Only the last candidate in index order is published, not the best, and its text is dropped
  // when it had no trades.
  CReportState& program = ProgramReportState();
  program.m_summary = last.m_summary;
  program.m_summaryText = last.m_empty ? std::string() : last.m_text;
}

// A procedure that does not run: its message is shown and becomes the result's text.
COptimizeResult Refusal(OptimizeStatus status, const char* text) {
  // Every result field but the status and text keeps its default.
  UserPrompts().ShowMessage(text);
  COptimizeResult result;
  result.m_status = status;
  result.m_text = text;
  return result;
}

bool Refused(const CTradeSignalIndicator& signal) {
  // Refused while the historical simulation is enabled or the auto-calibration bit is set in the
  // mode.
  return signal.m_format.hist.m_histEnabled != 0 || (signal.m_tsMode & kTsAutoCalibration) != 0;
}

// Sets TSPC and DEVIATION as the dialog's parameter lines carry them and recomputes the chart.
void ApplyToChart(CTradeSignalIndicator& signal, const std::string& tspc,
                  const std::string& deviation) {
  // The dialog's TSPC is the RISK parameter; an empty text leaves that parameter as it is, which
  // ScanDeviation uses to set DEVIATION alone.
  if (!tspc.empty()) signal.SetParameterText("RISK", tspc);
  if (!deviation.empty()) signal.SetParameterText("DEVIATION", deviation);
  signal.UpdateFrom(0);
}

// The progress window's poll during a scan: `base` candidates were done before this search.
std::function<bool(int)> ScanPoll(IOptimizerProgress* progress, int64_t base, int64_t total) {
  return [progress, base, total](int done) {
    // True means stop; a null progress never stops. Base shifts the count, so the second of three
    // intervals of 44 candidates reports from 44 of 132.
    return progress != nullptr && progress->Update(base + done, total);
  };
}

// The summary text without its first line (the symbol, interval and period).
std::string AfterFirstLine(const std::string& text) {
  // "X 5 minutes\r\nNet..." gives "Net..."; text without a line break gives an empty string.
  const size_t end = text.find("\r\n");
  return end == std::string::npos ? std::string() : text.substr(end + 2);
}

}  // namespace

bool CriterionValid(const CSelectionCriterion& criterion) {
  return criterion.m_long || criterion.m_short;
}

double CriterionFigure(const CSelectionCriterion& criterion, const CReportSummary& s) {
  // Scope 0 is both directions, 1 long only, 2 short only; neither set also yields 2, which
  // CriterionValid rejects beforehand.
  const int scope = criterion.m_long && criterion.m_short ? 0 : criterion.m_long ? 1 : 2;
  switch (criterion.m_scanMode) {
    case kScanBestQuenmark:
      return s.m_expIndex[scope];
    case kScanBestExpectancy:
      return s.m_expectancy[scope];
    default:
      return scope == 0 ? s.m_netProfit : scope == 1 ? s.m_longNetProfit : s.m_shortNetProfit;
  }
}

const char* CriterionName(const CSelectionCriterion& criterion) {
  static const char* const kNames[3][3] = {
      {"Best Profit (All Trades)", "Best Profit(Long Trades Only)",
       "Best Profit(Short Trades Only)"},
      {"Best Quenmark Index (All Trades)", "est Quenmark Index (Long Trades Only)",
       "est Quenmark Index (Short Trades Only)"},
      {"Best EXP Index (All Trades)", "Best EXP Index (Long Trades Only)",
       "Best EXP Index (Short Trades Only)"},
  };
  const int scope = criterion.m_long && criterion.m_short ? 0 : criterion.m_long ? 1 : 2;
  // Clamping keeps any scan mode inside the table: below 0 takes the first row, above 2 the last.
  const int mode = std::clamp(criterion.m_scanMode, 0, 2);
  return kNames[mode][scope];
}

std::vector<float> SelectionDeviations() {
  return SteppedDeviations(1.3f);
}

std::vector<float> ScanDeviations() {
  return SteppedDeviations(1.31f);
}

// First index of the largest figure, so ties keep the earliest: {3, 5, 5} gives 1. Empty input
// gives -1.
int BestCandidate(const std::vector<double>& figures) {
  int best = -1;
  for (size_t i = 0; i < figures.size(); ++i) {
    if (best < 0 || figures[i] > figures[static_cast<size_t>(best)]) best = static_cast<int>(i);
  }
  return best;
}

// Highest accuracy wins, ties going to the larger profit; since accuracy starts at 0, accuracies
// {0.6, 0.6, 0.5} with profits {100, 300, 900} give 1, and all-negative accuracies give -1.
int BestByAccuracy(const std::vector<double>& accuracies, const std::vector<double>& profits) {
  double bestAccuracy = 0;
  double bestProfit = kScanStartFigure;
  int best = -1;
  for (size_t i = 0; i < accuracies.size() && i < profits.size(); ++i) {
    if (accuracies[i] > bestAccuracy ||
        (accuracies[i] == bestAccuracy && profits[i] > bestProfit)) {
      bestAccuracy = accuracies[i];
      bestProfit = profits[i];
      best = static_cast<int>(i);
    }
  }
  return best;
}

int SearchThreads(int threads) {
  // A positive count is taken as given; otherwise the core count, or 1 when the library cannot
  // tell.
  if (threads > 0) return threads;
  const unsigned cores = std::thread::hardware_concurrency();
  return cores == 0 ? 1 : static_cast<int>(cores);
}

CSearchPool::~CSearchPool() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Setting quit under the mutex before notifying makes each Loop return once it waits again, so
    // the joins below finish.
    m_quit = true;
  }
  m_wake.notify_all();
  for (std::thread& thread : m_threads) thread.join();
}

void CSearchPool::Loop(int thread, uint64_t seen) {
  std::unique_lock<std::mutex> lock(m_mutex);
  for (;;) {
    // A thread wakes for each new generation Run starts and carries the generation it last saw.
    m_wake.wait(lock, [&] { return m_quit || m_generation != seen; });
    if (m_quit) return;
    seen = m_generation;
    // Threads beyond the batch's active count skip it without touching m_running, which Run set to
    // that count only.
    if (thread >= m_active) continue;  // a smaller batch than the pool
    // The job is referenced, not copied; Run keeps it alive by waiting until m_running reaches 0.
    const std::function<void(int, int)>& job = *m_job;
    const int count = m_count;
    lock.unlock();
    while (!m_stop.load(std::memory_order_relaxed)) {
      // The shared counter hands each index to one thread; the stop flag is checked only between
      // candidates, so a started candidate runs to its end.
      const int i = m_next.fetch_add(1);
      if (i >= count) break;
      job(thread, i);
      m_done.fetch_add(1);
    }
    lock.lock();
    // The last thread to finish wakes Run.
    if (--m_running == 0) m_idle.notify_all();
  }
}

bool CSearchPool::Run(int threads, int count, const std::function<bool(int)>& poll,
                      const std::function<void(int, int)>& job) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // A thread started now has seen every batch so far.
    while (static_cast<int>(m_threads.size()) < threads) {
      const int index = static_cast<int>(m_threads.size());
      // The pool only grows; a later, smaller batch leaves the extra threads idle.
      m_threads.emplace_back(&CSearchPool::Loop, this, index, m_generation);
    }
    m_job = &job;
    m_count = count;
    m_active = threads;
    m_running = threads;
    m_next.store(0);
    m_done.store(0);
    m_stop.store(false);
    // Raising the generation is what releases the threads, after every batch field is set under
    // the lock.
    ++m_generation;
  }
  m_wake.notify_all();
  bool stopped = false;
  std::unique_lock<std::mutex> lock(m_mutex);
  while (m_running > 0) {
    // Waking every 40 ms lets the poll repaint and cancel while threads run.
    m_idle.wait_for(lock, std::chrono::milliseconds(40));
    // After a stop, polling ends and Run only waits for the running threads to drain.
    if (stopped || m_running == 0) continue;
    lock.unlock();
    // The poll runs unlocked with the candidates done so far; true sets the stop flag.
    if (poll(m_done.load())) {
      stopped = true;
      m_stop.store(true);
    }
    lock.lock();
  }
  lock.unlock();
  // True only when no poll asked to stop, including a final one with the full count.
  return !stopped && !poll(count);
}

bool RunCandidates(const CTradeSignalIndicator& signal, CSearchWorkers* workers, int count,
                   int threads, const std::function<bool(int)>& poll,
                   const std::function<void(CSearchWorker&, int)>& evaluate) {
  // With no candidates nothing runs and nothing polls.
  if (count <= 0) return true;
  const int n = std::min(SearchThreads(threads), count);
  std::vector<std::unique_ptr<CSearchWorker>>& pool = workers->m_workers;
  // Workers are created once and kept in workers; the first n copies are refreshed from the signal
  // before every batch.
  while (static_cast<int>(pool.size()) < n) {
    auto worker = std::make_unique<CSearchWorker>();
    worker->m_signal = signal.MakeSearchCopy();
    pool.push_back(std::move(worker));
  }
  for (int w = 0; w < n; ++w) signal.RefreshSearchCopy(*pool[static_cast<size_t>(w)]->m_signal);

  // One worker runs on the calling thread only when the caller asked for that; otherwise even
  // a single candidate goes to a pool thread, so the caller keeps polling (and its window
  // keeps repainting) while it runs.
  if (SearchThreads(threads) == 1) {
    CSearchWorker& worker = *pool.front();
    for (int i = 0; i < count; ++i) {
      // Polls before each candidate with the count done, so a stop lands between candidates.
      if (poll(i)) return false;
      evaluate(worker, i);
    }
    return !poll(count);
  }
  // Thread index equals worker index and n never exceeds the pool size, so no two threads share a
  // worker.
  return workers->m_pool.Run(
      n, count, poll, [&](int thread, int i) { evaluate(*pool[static_cast<size_t>(thread)], i); });
}

bool RunGrid(const CTradeSignalIndicator& signal, CSearchWorkers* workers,
             const std::vector<int32_t>& tspcs, int deviations, int first, int last, int threads,
             const std::function<bool(int)>& poll,
             const std::function<void(CSearchWorker&, int)>& evaluate) {
  // Candidate i is deviation i / tspcCount with TSPC i % tspcCount.
  const int tspcCount = static_cast<int>(tspcs.size());
  if (tspcCount == 0 || deviations <= 0) return true;
  std::vector<CCoreCache> caches(static_cast<size_t>(std::min(SearchThreads(threads), tspcCount)));
  const int perRound = static_cast<int>(caches.size());
  int done = 0;
  // TSPC values go in rounds of up to one per thread: each round builds one core cache per TSPC,
  // then runs every deviation against those caches. With 11 TSPCs and 4 threads, rounds start at
  // 0, 4 and 8, the last holding 3.
  for (int round = 0; round < tspcCount; round += perRound) {
    const int inRound = std::min(perRound, tspcCount - round);
    auto build = [&](CSearchWorker& worker, int k) {
      worker.m_signal->BuildCoreCache(tspcs[static_cast<size_t>(round + k)], first, last,
                                      &caches[static_cast<size_t>(k)]);
    };
    // The cache build reports no progress: its poll repeats the count done before the round.
    const int before = done;
    if (!RunCandidates(
            signal, workers, inRound, threads, [&](int) { return poll(before); }, build)) {
      return false;
    }
    auto run = [&](CSearchWorker& worker, int k) {
      const int t = k % inRound;
      // In the round at 4 with 4 TSPCs out of 11, k = 5 gives t = 1 and candidate 1 * 11 + 4 + 1 =
      // 16: TSPC index 5 with deviation index 1.
      const int candidate = (k / inRound) * tspcCount + round + t;
      worker.m_signal->UseCoreCache(&caches[static_cast<size_t>(t)]);
      evaluate(worker, candidate);
      // Detached after each candidate so no copy keeps a pointer into caches, which end with this
      // call.
      worker.m_signal->UseCoreCache(nullptr);
    };
    if (!RunCandidates(
            signal, workers, inRound * deviations, threads,
            [&](int finished) { return poll(before + finished); }, run)) {
      return false;
    }
    // Counts candidates evaluated across rounds, for the next round's progress.
    done += inRound * deviations;
  }
  return true;
}

// --- the selection step ---

bool CTradeSignalIndicator::SelectParameters(int first, int last) {
  CHistSimBlock& h = m_format.hist;
  const CSelectionCriterion criterion{h.m_scanMode, h.m_scanLong != 0, h.m_scanShort != 0};
  if (!CriterionValid(criterion)) return false;
  // PassEnd bounds the range; last is clamped to its final bar, and an empty or reversed range
  // returns false before anything changes.
  const int count = PassEnd();
  last = std::min(last, count - 1);
  if (first < 0 || first > last) return false;

  // Algorithms 0 to 3 overwrite the block's own search words, so the change stays in the format;
  // any other value keeps the user's settings.
  switch (h.m_algorithm) {
    case 0:  // both, full TSPC range, then flip within 10
    case 1:  // TSPC only with DEVIATION 0, full range, flip within 10
      h.m_autoDeviation = h.m_algorithm == 0 ? 1 : 0;
      h.m_autoTspc = 1;
      h.m_fullTspcRange = 1;
      h.m_flipTspc = 1;
      h.m_flipRange = 10;
      break;
    case 2:  // both, TSPC within +/- 1, no flip
      h.m_autoDeviation = 1;
      h.m_autoTspc = 1;
      h.m_fullTspcRange = 0;
      h.m_tspcRange = 1;
      h.m_flipTspc = 0;
      break;
    case 3:  // both, full ranges, no flip
      h.m_autoDeviation = 1;
      h.m_autoTspc = 1;
      h.m_fullTspcRange = 1;
      h.m_flipTspc = 0;
      break;
    default:  // as the user set the words
      break;
  }

  // A partial TSPC range centers on the current risk.
  const std::vector<int32_t> tspcs =
      h.m_autoTspc ? TspcCandidates(h.m_fullTspcRange == 0, m_risk, h.m_tspcRange)
                   : std::vector<int32_t>{m_risk};
  const std::vector<float> deviations =
      h.m_autoDeviation ? SelectionDeviations() : std::vector<float>{0.0f};

  // Alerts stay off while the copies simulate and are restored on both the cancel path and the
  // normal end.
  const bool alertsWere = m_alertEnabled;
  m_alertEnabled = false;
  CReportState& program = ProgramReportState();
  program.m_summary.m_netProfit = 0;
  program.m_summaryText.clear();

  // Deviation outer, TSPC inner: the order ties are decided in.
  const int candidates = static_cast<int>(tspcs.size() * deviations.size());
  std::vector<CCandidateOutcome> outcomes(static_cast<size_t>(candidates));
  auto evaluate = [&](CSearchWorker& worker, int i) {
    CTradeSignalIndicator& copy = *worker.m_signal;
    const size_t at = static_cast<size_t>(i);
    // With 11 TSPCs, candidate 16 tries TSPC index 5 with deviation index 1.
    copy.SetRiskAndDeviation(tspcs[at % tspcs.size()], deviations[at / tspcs.size()]);
    copy.Simulate(kSimSelection, first, last, count);
    copy.m_range = CReportRange{true, first, last};
    CCandidateOutcome& outcome = outcomes[at];
    // Only the last candidate keeps its text, since only it is published.
    Summarize(worker, &outcome, i == candidates - 1);
    outcome.m_figure = CriterionFigure(criterion, outcome.m_summary);
  };
  IOptimizerProgress* progress = m_progress;
  const int64_t bar = last;
  // Progress shows bar last + 1 of count, the pass's position, not the candidates done.
  auto poll = [progress, bar, count](int) {
    return progress != nullptr && progress->Update(bar + 1, count);
  };
  if (!m_searchWorkers) m_searchWorkers = std::make_unique<CSearchWorkers>();
  if (!RunGrid(*this, m_searchWorkers.get(), tspcs, static_cast<int>(deviations.size()), first,
               last, m_searchThreads, poll, evaluate)) {
    // On cancel the indicator keeps its parameters, and the selection is marked stopped.
    m_alertEnabled = alertsWere;
    m_histStopped = true;
    if (!m_histRunning) m_searchWorkers.reset();
    return false;
  }

  std::vector<double> figures;
  figures.reserve(outcomes.size());
  for (const CCandidateOutcome& outcome : outcomes) figures.push_back(outcome.m_figure);
  const size_t best = static_cast<size_t>(BestCandidate(figures));
  PublishLast(outcomes.back());

  int32_t tspc = tspcs[best % tspcs.size()];
  // Flipping mirrors the TSPC within the range: range 10 turns 3 into 7; max keeps the result at 0
  // or above.
  if (h.m_flipTspc) tspc = std::max(h.m_flipRange - tspc, 0);
  SetRiskAndDeviation(tspc, deviations[best / tspcs.size()]);
  // The chosen values are simulated on this indicator itself so its trades match them.
  Simulate(kSimSelection, first, last, count);
  // The historical simulation selects again and again with the same workers; a selection on
  // its own gives their memory back.
  if (!m_histRunning) m_searchWorkers.reset();
  m_alertEnabled = alertsWere;
  if (figures[best] < 0) UserPrompts().Beep(kBeepHz, kBeepMs);
  return true;
}

// --- the scans ---

COptimizeResult ScanTspc(CTradeSignalIndicator& signal, const CScanTspcRequest& request) {
  COptimizeResult result;
  if (Refused(signal)) return Refusal(OptimizeStatus::kRefused, kOptRefusedText);
  if (!CriterionValid(request.m_criterion)) {
    return Refusal(OptimizeStatus::kNoTradeType, kOptNoTradeTypeText);
  }
  CBarSet& set = *signal.GetBarSet();
  // Without Best Interval only the chart's current interval is tried.
  std::vector<int> intervals{set.GetIntervalMinutes()};
  if (request.m_bestInterval) {
    if (set.GetInterval() != BarInterval::Minutes || set.GetIntervalMinutes() != 5 ||
        set.GetBaseBars().empty()) {
      return Refusal(OptimizeStatus::kNotFiveMinutes, kOptNotFiveMinutesText);
    }
    // Answer 0 is Yes; any other answer returns declined with no message.
    if (UserPrompts().Ask(kOptIntervalQuestion, {"Yes", "No"}) != 0) {
      result.m_status = OptimizeStatus::kDeclined;
      return result;
    }
    intervals.assign(std::begin(kIntervals), std::end(kIntervals));
  }
  const std::vector<float> deviations =
      request.m_bestDeviation ? ScanDeviations() : std::vector<float>{signal.m_deviation};
  const std::vector<int32_t> tspcs =
      TspcCandidates(request.m_partialRange > 0, signal.m_risk, request.m_partialRange);
  std::vector<std::string> tspcTexts;
  std::vector<std::string> deviationTexts;
  // Texts are made once and shared: workers set them as parameters and the chart later gets the
  // same text, so tried and applied values match. -0.5 becomes "-0.50".
  for (int32_t t : tspcs) tspcTexts.push_back(StrPrintf("%d", t));
  for (float d : deviations) deviationTexts.push_back(StrPrintf("%.2f", static_cast<double>(d)));

  IOptimizerProgress* progress = request.m_search.m_progress;
  if (progress) progress->Open("Scan Progress");
  const int perInterval = static_cast<int>(tspcs.size() * deviations.size());
  const int64_t total = static_cast<int64_t>(perInterval) * static_cast<int64_t>(intervals.size());
  CSearchWorkers workers;
  std::vector<CCandidateOutcome> outcomes(static_cast<size_t>(perInterval));
  double bestFigure = kScanStartFigure;
  bool seeded = false;
  // True while the best is still the very first candidate tried; it picks the shorter report line.
  bool seedIsBest = true;
  size_t bestTspc = 0;
  size_t bestDeviation = 0;
  int bestInterval = intervals.front();
  std::string bestSummary;
  bool bestEmpty = true;
  bool stopped = false;
  CCandidateOutcome lastOutcome;

  for (size_t iv = 0; iv < intervals.size() && !stopped; ++iv) {
    if (request.m_bestInterval) {
      // The bars are rebuilt and the signal recomputed before RunGrid refreshes the worker copies
      // from it.
      set.MakeFromBase(intervals[iv]);
      signal.UpdateFrom(0);
    }
    auto evaluate = [&](CSearchWorker& worker, int i) {
      CTradeSignalIndicator& copy = *worker.m_signal;
      const size_t at = static_cast<size_t>(i);
      copy.SetParameterText("RISK", tspcTexts[at % tspcs.size()]);
      copy.SetParameterText("DEVIATION", deviationTexts[at / tspcs.size()]);
      copy.UpdateFrom(0);
      CCandidateOutcome& outcome = outcomes[at];
      // Cleared because Summarize leaves text untouched for an empty report, and outcomes are
      // reused across intervals.
      outcome.m_text.clear();
      Summarize(worker, &outcome, true);
      outcome.m_figure = CriterionFigure(request.m_criterion, outcome.m_summary);
    };
    const int64_t base = static_cast<int64_t>(iv) * perInterval;
    if (!RunGrid(signal, &workers, tspcs, static_cast<int>(deviations.size()), 0,
                 set.GetCount() - 1, request.m_search.m_threads, ScanPoll(progress, base, total),
                 evaluate)) {
      stopped = true;
      break;
    }
    bool bestHere = false;
    for (size_t i = 0; i < outcomes.size(); ++i) {
      const CCandidateOutcome& outcome = outcomes[i];
      const bool seed = !seeded;
      // Strictly greater: ties keep the earlier candidate and earlier interval, and the very first
      // candidate always seeds the best whatever its figure.
      if (seed || outcome.m_figure > bestFigure) {
        bestHere = true;
        result.m_grid.m_chosen = static_cast<int>(i);
        seeded = true;
        seedIsBest = seed;
        bestFigure = outcome.m_figure;
        bestTspc = i % tspcs.size();
        bestDeviation = i / tspcs.size();
        bestInterval = intervals[iv];
        bestEmpty = outcome.m_empty;
        bestSummary = outcome.m_text;
      }
    }
    // The grid is replaced only for the interval holding the new best, so m_chosen always indexes
    // into the grid kept.
    if (bestHere) {
      result.m_grid.m_figures.clear();
      result.m_grid.m_empty.clear();
      for (const CCandidateOutcome& outcome : outcomes) {
        result.m_grid.m_figures.push_back(outcome.m_figure);
        result.m_grid.m_empty.push_back(outcome.m_empty ? 1 : 0);
      }
    }
    // The last interval to finish gives the published summary.
    lastOutcome = outcomes.back();
  }
  if (request.m_bestInterval) {
    // Whatever happened, the chart goes back to its own 5-minute bars.
    set.MakeFromBase(5);
    signal.UpdateFrom(0);
  }
  if (progress) progress->Close();
  // A cancel returns before the chart parameters or the program summary change.
  if (stopped) {
    result.m_status = OptimizeStatus::kCanceled;
    result.m_text = kOptCanceledText;
    return result;
  }
  PublishLast(lastOutcome);

  const char* name = CriterionName(request.m_criterion);
  std::string text;
  if (request.m_bestInterval) {
    // A seed best comes from the first interval, which is 5 minutes whenever Best Interval gets
    // this far.
    text = seedIsBest ? StrPrintf("%s TSPC=%s  Best Interval = 5 minutes\r\n", name,
                                  tspcTexts[bestTspc].c_str())
                      : StrPrintf("%s TSPC=%s  Best Interval = %d minutes\r\n", name,
                                  tspcTexts[bestTspc].c_str(), bestInterval);
    if (bestEmpty) {
      text += std::string(kOptNoTradesText) + "\r\n";
    } else {
      // The symbol and winning interval replace the summary's first line.
      text += set.GetSymbol() + StrPrintf(" %d minutes", bestInterval) + "\r\n" +
              AfterFirstLine(bestSummary);
    }
    text += "Chart remains at 5 minute interval. ";
    if (bestInterval != 5) {
      text += StrPrintf(
          "TradeSignal on chart optimized for\r\n%d minute interval. Please change chart to %d "
          "minute interval.\r\n",
          bestInterval, bestInterval);
    }
  } else {
    // A seed best leaves the deviation out of the line.
    text = seedIsBest ? StrPrintf("%s TSPC=%s \r\n", name, tspcTexts[bestTspc].c_str())
                      : StrPrintf("%s TSPC=%s  Deviatin=%s\r\n", name, tspcTexts[bestTspc].c_str(),
                                  deviationTexts[bestDeviation].c_str());
    text += bestEmpty ? std::string(kOptNoTradesText) + "\r\n" : bestSummary;
  }

  // Both texts of the winner are applied; the result then reads TSPC and deviation back from the
  // signal.
  ApplyToChart(signal, tspcTexts[bestTspc], deviationTexts[bestDeviation]);
  result.m_grid.m_tspcs = tspcs;
  result.m_grid.m_deviations = deviations;
  result.m_text = text;
  result.m_tspc = signal.m_risk;
  result.m_deviation = signal.m_deviation;
  result.m_interval = bestInterval;
  result.m_figure = bestFigure;
  return result;
}

COptimizeResult ScanDeviation(CTradeSignalIndicator& signal, float start, float end, float step,
                              const CSearchOptions& search) {
  COptimizeResult result;
  if (Refused(signal)) return Refusal(OptimizeStatus::kRefused, kOptRefusedText);
  std::vector<float> values;
  // Steps outside 0.000001..10 leave the list empty and the range refused. Start 0, end 1, step
  // 0.25 gives 0, 0.25, 0.5, 0.75, 1; a step too small to change a large float ends the list.
  if (step >= 0.000001f && step <= 10.0f) {
    for (float d = start; d <= end && values.size() <= kMaxDeviationSteps; d += step) {
      values.push_back(d);
      if (d + step == d) break;  // the step no longer moves the value
    }
  }
  // The loop can add one value beyond the limit, which is how an oversized grid is detected.
  if (values.empty() || values.size() > kMaxDeviationSteps) {
    return Refusal(OptimizeStatus::kBadRange, kOptBadStepText);
  }
  std::vector<std::string> texts;
  texts.reserve(values.size());
  for (float d : values) texts.push_back(StrPrintf("%2.2f", static_cast<double>(d)));

  IOptimizerProgress* progress = search.m_progress;
  if (progress) progress->Open("Scan Progress");
  const int count = static_cast<int>(values.size());
  std::vector<double> profits(values.size());
  std::vector<double> accuracies(values.size());
  auto evaluate = [&](CSearchWorker& worker, int i) {
    CTradeSignalIndicator& copy = *worker.m_signal;
    copy.SetParameterText("DEVIATION", texts[static_cast<size_t>(i)]);
    copy.UpdateFrom(0);
    CCandidateOutcome outcome;
    Summarize(worker, &outcome, false);
    profits[static_cast<size_t>(i)] = outcome.m_summary.m_netProfit;
    accuracies[static_cast<size_t>(i)] = outcome.m_summary.m_realTimeAccuracy;
  };
  CSearchWorkers workers;
  // One TSPC, the current risk, so a single cache build serves all deviations.
  const bool finished =
      RunGrid(signal, &workers, {signal.m_risk}, count, 0, signal.GetBarSet()->GetCount() - 1,
              search.m_threads, ScanPoll(progress, 0, count), evaluate);
  if (progress) progress->Close();
  if (!finished) {
    result.m_status = OptimizeStatus::kCanceled;
    result.m_text = kOptCanceledText;
    return result;
  }

  // With no candidate found, the first value is applied and 0 accuracy reported.
  const int found = BestByAccuracy(accuracies, profits);
  const size_t best = found < 0 ? 0 : static_cast<size_t>(found);
  const double bestAccuracy = found < 0 ? 0.0 : accuracies[best];

  ApplyToChart(signal, std::string(), texts[best]);
  // The report is built from the chart signal after the deviation is applied, so the text
  // describes it.
  const CReportResult report = BuildSummaryReport(signal);
  result.m_text = StrPrintf("Real time Signal Accuracy: %3.1f%%  \r\n", bestAccuracy) +
                  "Optimized DEVIATION = " + texts[best] + "  \r\n" +
                  (report.m_empty ? std::string(kOptNoTradesText) + "\r\n" : ReportSummaryText());
  result.m_deviation = signal.m_deviation;
  result.m_tspc = signal.m_risk;
  result.m_figure = bestAccuracy;
  return result;
}

COptimizeResult MiniReport(CTradeSignalIndicator& signal) {
  static const struct {
    uint32_t bit;
    const char* name;
  } kExits[] = {
      {kTsNthBar, "Nth Bar, "},
      {kTsGreenBar, "Green Bar, "},
      {kTsBreakEven, "Break Even, "},
      {kTsTrailing, "Trailing Stop, "},
      {kTsVeltrixStop, "Veltrix Stops, "},
      {kTsMovingAverage, "Moving Average, "},
      {kTsIntelligentNth, "Intelligent Nth Bar, "},
      {kTsDayTrading, "Exit End of Day, "},
      {kTsHalfSize, "Intelligent Exit, "},
      {kTsIntraTradeRisk, "Intra-trade Risk Control Exit and Re-enter, "},
      {kTsExtremeRisk, "Extreme Intra-Bar Risk Control, "},
  };
  std::string lines;
  for (const CIndicatorParam& param : signal.GetParameters()) {
    // TSMODE and ENTERBARCLOSE stay out of the list; the exits below spell out the mode bits.
    if (param.m_name == "TSMODE" || param.m_name == "ENTERBARCLOSE") continue;
    if (!lines.empty()) lines += ", ";
    lines += param.ToText();
  }
  std::string exits;
  const uint32_t mode = static_cast<uint32_t>(signal.m_tsMode);
  for (const auto& exit : kExits) {
    if (mode & exit.bit) exits += exit.name;
  }
  // Drops the trailing ", " of the last exit name.
  if (exits.size() >= 2) exits.resize(exits.size() - 2);

  // Recomputed from bar 0 so the report follows the current parameters.
  signal.UpdateFrom(0);
  const CReportResult report = BuildSummaryReport(signal);
  COptimizeResult result;
  result.m_text = "Profits for Params = " + lines + "\r\nExits: " + exits + "\r\n" +
                  (report.m_empty ? std::string(kOptNoTradesText) : ReportSummaryText());
  result.m_tspc = signal.m_risk;
  result.m_deviation = signal.m_deviation;
  return result;
}
