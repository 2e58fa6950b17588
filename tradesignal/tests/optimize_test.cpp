// The parameter search: the candidate grids and the order ties are decided in, the selection
// step against a search done by hand, the historical simulation's walk over the days, and the
// scans; every search run on one thread and on several gives the same results.
#include "tradesignal/optimize.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/log.h"
#include "base/strprintf.h"
#include "tradesignal/search.h"
#include "tradesignal/signalreport.h"
#include "tradesignal/tests/signalsets.h"

namespace {

using namespace sigtest;

TEST(OptimizeGrid, DeviationCandidatesStepInSinglePrecision) {
  const std::vector<float> selection = SelectionDeviations();
  const std::vector<float> scan = ScanDeviations();
  ASSERT_EQ(selection.size(), 18u);  // 1.3 stepped in floats lands just above 1.3
  ASSERT_EQ(scan.size(), 19u);
  EXPECT_EQ(selection.front(), -0.5f);
  EXPECT_EQ(selection[5], 0.0f) << "not the stepped -1.5e-8";
  EXPECT_EQ(selection[6], 0.1f);
  EXPECT_EQ(selection.back(), 1.2f);
  EXPECT_EQ(scan.back(), 1.3f);
  for (size_t i = 0; i < selection.size(); ++i) EXPECT_EQ(selection[i], scan[i]);
}

TEST(OptimizeChoice, TiesKeepTheEarlierCandidate) {
  struct {
    std::vector<double> figures;
    int best;
  } cases[] = {
      {{}, -1},
      {{-5}, 0},               // the first sets the best whatever its figure
      {{3, 3, 3}, 0},          // equal figures keep the first
      {{1, 4, 4, 2}, 1},       // a tie later does not replace
      {{-2, -1, -1.5}, 1},     // negatives compare like any figure
      {{0, 0.0000001, 0}, 1},  // strictly greater, however little
  };
  for (const auto& c : cases) EXPECT_EQ(BestCandidate(c.figures), c.best);
}

TEST(OptimizeChoice, DeviationScanPrefersAccuracyThenProfit) {
  struct {
    std::vector<double> accuracy;
    std::vector<double> profit;
    int best;
  } cases[] = {
      {{50, 60, 55}, {900, 10, 2000}, 1},  // accuracy first
      {{60, 60, 60}, {10, 30, 20}, 1},     // equal accuracy: the most profitable
      {{60, 60}, {30, 30}, 0},             // equal both: the earlier
      {{0, 0}, {-20, -10}, 1},             // accuracy 0 still ranks by profit
  };
  for (const auto& c : cases) EXPECT_EQ(BestByAccuracy(c.accuracy, c.profit), c.best);
}

TEST(OptimizeSearchPool, EveryIndexRunsOnceInBatchesOfAnySize) {
  CSearchPool pool;
  // Batches on more, fewer and again more threads than the pool has, some smaller than it.
  const struct {
    int threads;
    int count;
  } batches[] = {{2, 100}, {4, 7}, {1, 50}, {3, 2}, {4, 1000}, {2, 0}};
  for (const auto& batch : batches) {
    std::vector<std::atomic<int>> runs(static_cast<size_t>(batch.count));
    std::atomic<int> wrongThread{0};
    const bool finished = pool.Run(
        batch.threads, batch.count, [](int) { return false; },
        [&](int thread, int i) {
          if (thread < 0 || thread >= batch.threads) ++wrongThread;
          ++runs[static_cast<size_t>(i)];
        });
    EXPECT_TRUE(finished);
    EXPECT_EQ(wrongThread.load(), 0);
    for (const auto& r : runs) ASSERT_EQ(r.load(), 1);
  }
  // A stop asked for while the batch runs ends it early.
  std::atomic<int> ran{0};
  const bool finished = pool.Run(
      2, 100000, [&](int done) { return done > 0; },
      [&](int, int) {
        ++ran;
        std::this_thread::sleep_for(std::chrono::microseconds(50));
      });
  EXPECT_FALSE(finished);
  EXPECT_LT(ran.load(), 100000);
}

TEST(OptimizeCriterion, NamesAndFiguresFollowModeAndTradeTypes) {
  CReportSummary s;
  s.m_netProfit = 1;
  s.m_longNetProfit = 2;
  s.m_shortNetProfit = 3;
  s.m_expIndex[0] = 4;
  s.m_expIndex[1] = 5;
  s.m_expIndex[2] = 6;
  s.m_expectancy[0] = 7;
  s.m_expectancy[1] = 8;
  s.m_expectancy[2] = 9;
  struct {
    int mode;
    bool longs;
    bool shorts;
    double figure;
    const char* name;
  } cases[] = {
      {kScanBestProfit, true, true, 1, "Best Profit (All Trades)"},
      {kScanBestProfit, true, false, 2, "Best Profit(Long Trades Only)"},
      {kScanBestProfit, false, true, 3, "Best Profit(Short Trades Only)"},
      {kScanBestQuenmark, true, true, 4, "Best Quenmark Index (All Trades)"},
      {kScanBestQuenmark, true, false, 5, "est Quenmark Index (Long Trades Only)"},
      {kScanBestExpectancy, false, true, 9, "Best EXP Index (Short Trades Only)"},
  };
  for (const auto& c : cases) {
    const CSelectionCriterion criterion{c.mode, c.longs, c.shorts};
    EXPECT_TRUE(CriterionValid(criterion));
    EXPECT_EQ(CriterionFigure(criterion, s), c.figure) << c.name;
    EXPECT_STREQ(CriterionName(criterion), c.name);
  }
  EXPECT_FALSE(CriterionValid(CSelectionCriterion{kScanBestProfit, false, false}));
}

// Two weeks of 5-minute sessions with the trade signal over them.
class OptimizeTest : public SignalTestBase {
 protected:
  static constexpr int kDays = 10;
  static constexpr int kBarsPerDay = 78;

  CSignalSet Make(uint32_t seed, int days = kDays) {
    return MakeSignalSet(seed, days * kBarsPerDay, {}, true);
  }

  static void Both(CTradeSignalIndicator& signal, int algorithm) {
    CHistSimBlock& h = signal.m_format.hist;
    h.m_scanLong = 1;
    h.m_scanShort = 1;
    h.m_algorithm = algorithm;
  }

  // The criterion's figure of one candidate over first..last, found the slow way on the
  // chart's own signal.
  static double FigureByHand(CTradeSignalIndicator& signal, int tspc, float deviation, int first,
                             int last) {
    signal.SetRiskAndDeviation(tspc, deviation);
    signal.Simulate(kSimSelection, first, last, signal.GetResultCount());
    signal.m_range = CReportRange{true, first, last};
    BuildSummaryReport(signal);
    const CHistSimBlock& h = signal.m_format.hist;
    return CriterionFigure(CSelectionCriterion{h.m_scanMode, h.m_scanLong != 0, h.m_scanShort != 0},
                           ReportSummary());
  }

  CRecordingPrompts m_prompts;
};

TEST_F(OptimizeTest, SelectionPicksTheFirstBestAndFlipsIt) {
  CSignalSet s = Make(11);
  CTradeSignalIndicator& ts = *s.signal;
  Both(ts, 0);
  const int first = 78;
  const int last = 5 * 78 - 1;

  // Every candidate by hand, deviation outer and TSPC inner, ties keeping the first.
  const std::vector<float> deviations = SelectionDeviations();
  std::vector<double> figures;
  for (float d : deviations) {
    for (int t = 0; t <= 10; ++t) figures.push_back(FigureByHand(ts, t, d, first, last));
  }
  const int best = BestCandidate(figures);
  ASSERT_GE(best, 0);

  for (int threads : {1, 2}) {
    ts.SetSearchThreads(threads);
    ts.SetRiskAndDeviation(4, 0);
    ASSERT_TRUE(ts.SelectParameters(first, last));
    EXPECT_EQ(ts.m_risk, 10 - best % 11) << "algorithm 0 flips the chosen TSPC within 10";
    EXPECT_EQ(ts.m_deviation, deviations[static_cast<size_t>(best / 11)]);
    EXPECT_EQ(ts.m_format.hist.m_flipRange, 10);
    EXPECT_EQ(m_prompts.beeps.empty(), figures[static_cast<size_t>(best)] >= 0);
  }
}

TEST_F(OptimizeTest, AlgorithmsSetTheirWordsAndOneForcesDeviationZero) {
  CSignalSet s = Make(12);
  CTradeSignalIndicator& ts = *s.signal;
  struct {
    int algorithm;
    int autoDeviation, autoTspc, flip, fullRange;
  } cases[] = {
      {0, 1, 1, 1, 1},
      {1, 0, 1, 1, 1},
      {2, 1, 1, 0, 0},
      {3, 1, 1, 0, 1},
  };
  for (const auto& c : cases) {
    Both(ts, c.algorithm);
    ts.SetRiskAndDeviation(5, 0.7f);
    ASSERT_TRUE(ts.SelectParameters(0, 4 * 78 - 1));
    const CHistSimBlock& h = ts.m_format.hist;
    EXPECT_EQ(h.m_autoDeviation, c.autoDeviation) << c.algorithm;
    EXPECT_EQ(h.m_autoTspc, c.autoTspc) << c.algorithm;
    EXPECT_EQ(h.m_flipTspc, c.flip) << c.algorithm;
    EXPECT_EQ(h.m_fullTspcRange, c.fullRange) << c.algorithm;
    if (c.algorithm == 1) {
      EXPECT_EQ(ts.m_deviation, 0.0f);
    }
    if (c.algorithm == 2) {
      EXPECT_TRUE(ts.m_risk >= 4 && ts.m_risk <= 6) << ts.m_risk;
    }
  }
}

TEST_F(OptimizeTest, SelectionWithoutTradeTypeChangesNothing) {
  CSignalSet s = Make(13);
  CTradeSignalIndicator& ts = *s.signal;
  ts.m_format.hist.m_algorithm = 0;
  ts.SetRiskAndDeviation(3, 0.2f);
  EXPECT_FALSE(ts.SelectParameters(0, 300));
  EXPECT_EQ(ts.m_risk, 3);
  EXPECT_EQ(ts.m_deviation, 0.2f);
  EXPECT_EQ(ts.m_format.hist.m_autoTspc, 0);
}

// The bars of the walk's marks, and the TSPC of every snapshot.
struct CWalk {
  std::vector<int> marks;
  std::vector<int32_t> tspc;
  std::vector<float> deviation;
  std::vector<std::string> codes;
  std::vector<int32_t> positions;
  std::vector<CTradeRecord> trades;
};

CWalk Walk(CTradeSignalIndicator& ts) {
  CWalk w;
  for (int i = 0; i < ts.GetResultCount(); ++i) {
    const CHistSnapshot* snap = ts.Snapshot(i);
    if (!snap) {
      w.tspc.push_back(-1);
      continue;
    }
    if (snap->m_reselected) w.marks.push_back(i);
    w.tspc.push_back(snap->m_tspc);
    w.deviation.push_back(snap->m_deviation);
    w.codes.push_back(ts.Record(i).ExitCodes());
    w.positions.push_back(ts.Record(i).m_position);
  }
  ts.BuildTradeList(0, ts.GetResultCount() - 1);
  w.trades = ts.Trades();
  return w;
}

void ExpectSameTrades(const std::vector<CTradeRecord>& a, const std::vector<CTradeRecord>& b) {
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].m_entryBar, b[i].m_entryBar);
    EXPECT_EQ(a[i].m_closeBar, b[i].m_closeBar);
    EXPECT_EQ(a[i].m_entryPrice, b[i].m_entryPrice);
    EXPECT_EQ(a[i].m_exitPrice, b[i].m_exitPrice);
    EXPECT_EQ(a[i].m_exitCodes, b[i].m_exitCodes);
    EXPECT_EQ(a[i].m_position, b[i].m_position);
  }
}

TEST_F(OptimizeTest, HistoricalSimulationReselectsAtEachDayEndAfterTheSample) {
  CSignalSet s = Make(21);
  CTradeSignalIndicator& ts = *s.signal;
  Both(ts, 0);
  ts.m_format.hist.m_histEnabled = 1;
  ts.SetSearchThreads(1);
  ts.UpdateFrom(0);
  const CWalk w = Walk(ts);

  // Five-day windows re-selecting daily: the ends of days 5 to 9; the last day has no next bar.
  const std::vector<int> expected{5 * 78 - 1, 6 * 78 - 1, 7 * 78 - 1, 8 * 78 - 1, 9 * 78 - 1};
  EXPECT_EQ(w.marks, expected);
  for (int i = 0; i < 5 * 78; ++i) ASSERT_EQ(w.tspc[static_cast<size_t>(i)], 4) << i;
  for (int mark : expected) {
    EXPECT_EQ(w.codes[static_cast<size_t>(mark)].find("ED"), std::string::npos);
    const int32_t p = w.positions[static_cast<size_t>(mark)];
    EXPECT_TRUE(p == 10 || p == -10) << "position " << p << " at " << mark;
  }
  for (size_t i = 5 * 78; i < w.tspc.size(); ++i) {
    EXPECT_GE(w.tspc[i], 0);
    EXPECT_LE(w.tspc[i], 10);
  }
  EXPECT_EQ(ts.FindParameter("RISK")->m_int, w.tspc.back());
  EXPECT_EQ(ts.HistWindowStart(), 5 * 78);
  // The trade list follows the records as the simulation left them, not those of its passes.
  std::set<int32_t> entered, listed;
  for (int i = 0; i < ts.GetResultCount(); ++i) {
    if (ts.Record(i).m_entered) entered.insert(i);
  }
  for (const CTradeRecord& t : w.trades) listed.insert(t.m_entryBar);
  EXPECT_EQ(listed, entered);

  // Any number of worker threads walks the same way.
  CSignalSet again = Make(21);
  Both(*again.signal, 0);
  again.signal->m_format.hist.m_histEnabled = 1;
  again.signal->SetSearchThreads(2);
  again.signal->UpdateFrom(0);
  const CWalk w2 = Walk(*again.signal);
  EXPECT_EQ(w2.marks, w.marks);
  EXPECT_EQ(w2.tspc, w.tspc);
  EXPECT_EQ(w2.deviation, w.deviation);
  EXPECT_EQ(w2.codes, w.codes);
  ExpectSameTrades(w2.trades, w.trades);
}

TEST_F(OptimizeTest, SamplePeriodLongerThanTheHistoryIsOneWindowWithoutReselection) {
  CSignalSet s = Make(22, 4);
  CTradeSignalIndicator& ts = *s.signal;
  Both(ts, 0);
  ts.m_format.hist.m_histEnabled = 1;
  ts.m_format.hist.m_firstTspc = 6;
  ts.m_format.hist.m_firstDeviation = 0.3f;
  ts.UpdateFrom(0);
  const CWalk w = Walk(ts);
  EXPECT_TRUE(w.marks.empty());
  for (int32_t t : w.tspc) ASSERT_EQ(t, 6);
  for (float d : w.deviation) ASSERT_EQ(d, 0.3f);
  EXPECT_EQ(ts.HistWindowStart(), 0);

  // Without the simulation the same parameters give the same bars.
  CSignalSet plain = MakeSignalSet(22, 4 * 78, {Int("RISK", 6), Float("DEVIATION", 0.3f)}, true);
  for (int i = 0; i < 4 * 78; ++i) {
    ASSERT_EQ(plain.signal->Record(i).m_position, ts.Record(i).m_position) << i;
  }
}

// Stops after a given number of progress calls.
class CStopAfter final : public IOptimizerProgress {
 public:
  explicit CStopAfter(int calls) : m_left(calls) {}
  void Open(const std::string& title) override { m_title = title; }
  bool Update(int64_t, int64_t) override { return --m_left < 0; }
  void Close() override { m_closed = true; }
  std::string m_title;
  bool m_closed = false;

 private:
  int m_left;
};

TEST_F(OptimizeTest, StopEndsTheSimulationAndSwitchesItOff) {
  CSignalSet s = Make(23);
  CTradeSignalIndicator& ts = *s.signal;
  Both(ts, 0);
  CStopAfter stop(50);
  ts.SetProgress(&stop);
  ts.m_format.hist.m_histEnabled = 1;
  ts.UpdateFrom(0);
  EXPECT_EQ(ts.m_format.hist.m_histEnabled, 0);
  EXPECT_EQ(stop.m_title, "SYM Simulation Progress");
  EXPECT_TRUE(stop.m_closed);
  EXPECT_TRUE(ts.HasSnapshots());
}

TEST_F(OptimizeTest, StoppedScanLeavesTheChartAsItWas) {
  CSignalSet s = Make(25, 6);
  CTradeSignalIndicator& ts = *s.signal;
  s.set->SetLoadComplete(true);
  ts.SetParameterText("DEVIATION", "0.125");
  for (int threads : {1, 2}) {
    CStopAfter stop(3);
    CScanTspcRequest request;
    request.m_bestDeviation = true;
    request.m_bestInterval = true;
    request.m_search = CSearchOptions{threads, &stop};
    const COptimizeResult result = ScanTspc(ts, request);
    EXPECT_EQ(result.m_status, OptimizeStatus::kCanceled);
    EXPECT_EQ(result.m_text, kOptCanceledText);
    EXPECT_EQ(stop.m_title, "Scan Progress");
    EXPECT_TRUE(stop.m_closed);
    EXPECT_EQ(ts.FindParameter("RISK")->m_int, 4);
    EXPECT_EQ(ts.m_deviation, 0.125f);
    EXPECT_EQ(s.set->GetIntervalMinutes(), 5) << "the chart is back at its own bars";
    EXPECT_EQ(s.set->GetCount(), 6 * 78);
  }
}

TEST_F(OptimizeTest, LiveUpdateContinuesFromTheLastWindow) {
  CSignalSet s = Make(24);
  CTradeSignalIndicator& ts = *s.signal;
  Both(ts, 3);
  ts.m_format.hist.m_histEnabled = 1;
  ts.UpdateFrom(0);
  const CWalk before = Walk(ts);
  // A new bar arrives: only it is computed, with the parameters in force, and nothing before it
  // changes.
  const int n = ts.GetResultCount();
  const CBar& last = s.set->GetBars().back();
  s.set->InsertBar(
      MakeBar(last.close, last.close - 1, last.close + 1, last.close + 0.5f, 100, last.time + 300),
      n);
  ts.UpdateFrom(n);
  ASSERT_NE(ts.Snapshot(n), nullptr);
  EXPECT_EQ(ts.Snapshot(n)->m_tspc, before.tspc.back());
  EXPECT_FALSE(ts.Snapshot(n)->m_reselected);
  for (int i = 0; i < n; ++i) {
    ASSERT_EQ(ts.Record(i).m_position, before.positions[static_cast<size_t>(i)]) << i;
  }
}

TEST_F(OptimizeTest, ScansAreRefusedUnderSimulationOrAutoCalibration) {
  CSignalSet s = Make(31, 2);
  CTradeSignalIndicator& ts = *s.signal;
  ts.m_format.hist.m_histEnabled = 1;
  EXPECT_EQ(ScanTspc(ts, CScanTspcRequest{}).m_status, OptimizeStatus::kRefused);
  ts.m_format.hist.m_histEnabled = 0;
  ts.SetParameterText("TSMODE", std::to_string(0x3 | kTsAutoCalibration));
  EXPECT_EQ(ScanDeviation(ts, 0, 1, 0.1f, {}).m_status, OptimizeStatus::kRefused);
  ASSERT_EQ(m_prompts.messages.size(), 2u);
  EXPECT_EQ(m_prompts.messages[0], kOptRefusedText);
}

TEST_F(OptimizeTest, ScanTspcLeavesTheChartAtTheBestAndAgreesAcrossThreads) {
  std::string texts[2];
  for (int run = 0; run < 2; ++run) {
    CSignalSet s = Make(32, 4);
    CTradeSignalIndicator& ts = *s.signal;
    CScanTspcRequest request;
    request.m_bestDeviation = true;
    request.m_partialRange = 2;
    request.m_search.m_threads = run + 1;
    const COptimizeResult result = ScanTspc(ts, request);
    ASSERT_EQ(result.m_status, OptimizeStatus::kDone);
    texts[run] = result.m_text;
    EXPECT_EQ(ts.m_risk, result.m_tspc);
    EXPECT_EQ(ts.FindParameter("RISK")->m_int, result.m_tspc);
    EXPECT_TRUE(result.m_tspc >= 3 && result.m_tspc <= 7);
    // The chart's own report at the chosen values gives the figure the scan chose by.
    BuildSummaryReport(ts);
    EXPECT_EQ(ReportSummary().m_netProfit, result.m_figure);
    EXPECT_EQ(result.m_text.rfind("Best Profit (All Trades) TSPC=", 0), 0u) << result.m_text;
  }
  EXPECT_EQ(texts[0], texts[1]);
}

TEST_F(OptimizeTest, BestIntervalTriesTheIntervalsAndReturnsToFiveMinutes) {
  CSignalSet s = Make(33, 6);
  CTradeSignalIndicator& ts = *s.signal;
  s.set->SetLoadComplete(true);  // the 5-minute bars become the base
  const int bars = s.set->GetCount();
  CScanTspcRequest request;
  request.m_bestInterval = true;
  request.m_partialRange = 1;
  const COptimizeResult result = ScanTspc(ts, request);
  ASSERT_EQ(result.m_status, OptimizeStatus::kDone) << result.m_text;
  EXPECT_EQ(s.set->GetCount(), bars);
  EXPECT_EQ(s.set->GetIntervalMinutes(), 5);
  EXPECT_NE(result.m_text.find("Chart remains at 5 minute interval. "), std::string::npos);
  EXPECT_NE(result.m_text.find(StrPrintf("Best Interval = %d minutes", result.m_interval)),
            std::string::npos);
  ASSERT_EQ(m_prompts.messages.size(), 1u);
  EXPECT_EQ(m_prompts.messages[0], kOptIntervalQuestion);

  // A daily chart cannot.
  CSignalSet daily = MakeSignalSet(33, 100, {});
  EXPECT_EQ(ScanTspc(*daily.signal, request).m_status, OptimizeStatus::kNotFiveMinutes);
}

TEST_F(OptimizeTest, ScanDeviationAndMiniReportTexts) {
  CSignalSet s = Make(34, 4);
  CTradeSignalIndicator& ts = *s.signal;
  const COptimizeResult scan = ScanDeviation(ts, -0.2f, 0.3f, 0.1f, CSearchOptions{2, nullptr});
  ASSERT_EQ(scan.m_status, OptimizeStatus::kDone);
  EXPECT_EQ(scan.m_text.rfind("Real time Signal Accuracy: ", 0), 0u) << scan.m_text;
  EXPECT_NE(scan.m_text.find(StrPrintf("Optimized DEVIATION = %2.2f  \r\n",
                                       static_cast<double>(ts.m_deviation))),
            std::string::npos);
  EXPECT_EQ(ScanDeviation(ts, 0, 1, 0, {}).m_status, OptimizeStatus::kBadRange);

  ts.SetParameterText("TSMODE", std::to_string(0x3 | kTsNthBar | kTsTrailing | kTsExtremeRisk));
  const COptimizeResult mini = MiniReport(ts);
  EXPECT_EQ(mini.m_text.rfind("Profits for Params = 4, 2.0, ", 0), 0u) << mini.m_text;
  EXPECT_NE(
      mini.m_text.find("\r\nExits: Nth Bar, Trailing Stop, Extreme Intra-Bar Risk Control\r\n"),
      std::string::npos)
      << mini.m_text;
}

// The threads that reached something, noted under a lock so that the test can tell them apart
// in an ordinary build too.
class CThreadNotes {
 public:
  void Note() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_threads.insert(std::this_thread::get_id());
  }
  std::set<std::thread::id> Threads() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_threads;
  }

 private:
  mutable std::mutex m_mutex;
  std::set<std::thread::id> m_threads;
};

// Where the program's alerts go, as the Alert Center takes them: each is logged. The count is a
// plain integer, so that a second thread here is a race ThreadSanitizer reports.
class CLoggingAlertSink final : public IAlertSink {
 public:
  CLoggingAlertSink() { SetAlertSink(this); }
  ~CLoggingAlertSink() override { SetAlertSink(nullptr); }
  void AddScanResult(const CAlertRecord& alert) override { Take(alert); }
  void AddAlert(const CAlertRecord& alert) override { Take(alert); }

  int m_alerts = 0;
  CThreadNotes m_notes;

 private:
  void Take(const CAlertRecord& alert) {
    m_notes.Note();
    ++m_alerts;
    LogPrintf("Alert: %s at %.4f", alert.alertName.c_str(), static_cast<double>(alert.price));
  }
};

// The chart of the trade signal, which belongs to the user-interface thread.
class CNotingChart final : public ITradeSignalChart {
 public:
  bool IsFilterChart() const override {
    m_notes.Note();
    return false;
  }
  CTradeSignalIndicator* SourceTradeSignal() const override {
    m_notes.Note();
    return nullptr;
  }
  mutable CThreadNotes m_notes;
};

int64_t MinuteBeforeTheClose() {
  return Local(2024, 1, 2, 15, 59);  // the sets' sessions close at 16:00
}

// The search workers pass and report copies of the chart's trade signal and reach none of the
// program's services: with alerts on and day trading by the clock a minute before the close,
// every candidate ends its newest bar with an exit that would raise an alert (logged by the
// sink), yet scans and the selection step on two threads leave every alert, log line and chart
// question to the calling thread.
TEST_F(OptimizeTest, SearchWorkersRaiseNoAlertsAndAskTheChartNothing) {
  const std::string logPath = testing::TempDir() + "veltrix_search_alerts.log";
  ASSERT_TRUE(ProgramLog().Open(logPath));
  CLoggingAlertSink sink;
  CNotingChart chart;
  std::unique_ptr<CBarSet> set;
  CTradeSignalIndicator* ts = nullptr;
  for (uint32_t seed = 3500; seed < 3540 && sink.m_alerts == 0; ++seed) {
    const int bars = 4 * kBarsPerDay - 10;  // the newest bar is inside a session
    set = MakeTimedBars(RandomWalk(seed, bars), SessionTimes(bars));
    ts = AttachSignal(*set, {Mode(kTsDayTrading)}, true);
    ts->SetChart(&chart);
    ts->SetClock(MinuteBeforeTheClose);
    ts->UpdateFrom(0);
  }
  ASSERT_GT(sink.m_alerts, 0) << "no set ends in a position";
  ASSERT_TRUE(ts->Record(set->GetCount() - 1).HasExitCode(kExitEndOfDay));

  CScanTspcRequest request;
  request.m_bestDeviation = true;
  request.m_partialRange = 1;
  request.m_search.m_threads = 2;
  EXPECT_EQ(ScanTspc(*ts, request).m_status, OptimizeStatus::kDone);
  EXPECT_EQ(ScanDeviation(*ts, -0.2f, 0.2f, 0.1f, CSearchOptions{2, nullptr}).m_status,
            OptimizeStatus::kDone);
  Both(*ts, 2);
  ts->SetSearchThreads(2);
  EXPECT_TRUE(ts->SelectParameters(0, set->GetCount() - 1));
  ProgramLog().Close();

  const std::set<std::thread::id> here = {std::this_thread::get_id()};
  EXPECT_EQ(sink.m_notes.Threads(), here);
  EXPECT_EQ(chart.m_notes.Threads(), here);
  std::ifstream log(logPath);
  int alertLines = 0;
  for (std::string line; std::getline(log, line);) {
    if (line.find(" - Alert: VeltrixTS ") != std::string::npos) ++alertLines;
  }
  EXPECT_EQ(alertLines, sink.m_alerts);
  std::remove(logPath.c_str());
}

}  // namespace
