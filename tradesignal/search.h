// The candidate search behind the scans and the selection step: every candidate is evaluated
// on a worker's own copy of the trade signal over the same read-only bars, and the caller then
// picks the best in candidate order. User-interface thread only (it starts and joins the
// workers; `evaluate` runs on them).
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "tradesignal/report.h"

class CTradeSignalIndicator;

// A worker's trade signal and the report state its reports fill.
struct CSearchWorker {
  std::unique_ptr<CTradeSignalIndicator> m_signal;
  CReportState m_report;
};
using CSearchWorkers = std::vector<std::unique_ptr<CSearchWorker>>;

// Evaluates candidates 0..count-1 with `evaluate(worker, index)` on SearchThreads(threads)
// workers (on the calling thread for one), each refreshed from `signal` first. `poll(done)` is
// called on the calling thread between candidates or every few milliseconds with the number of
// candidates finished; it returns true to stop. False when stopped (results are then partial).
bool RunCandidates(const CTradeSignalIndicator& signal, CSearchWorkers* workers, int count,
                   int threads, const std::function<bool(int)>& poll,
                   const std::function<void(CSearchWorker&, int)>& evaluate);

// A grid of candidates whose index is deviation * tspcs.size() + the TSPC's index, over passes
// that start clean at bar `first` and end at `last`. The grid runs in rounds of as many TSPC
// values as there are workers: first steps 1 to 12 of the core for each TSPC of the round (they
// do not depend on DEVIATION), then every candidate of the round with its worker's signal
// reading them from that TSPC's cache. Same contract as RunCandidates otherwise.
bool RunGrid(const CTradeSignalIndicator& signal, CSearchWorkers* workers,
             const std::vector<int32_t>& tspcs, int deviations, int first, int last, int threads,
             const std::function<bool(int)>& poll,
             const std::function<void(CSearchWorker&, int)>& evaluate);
