// The candidate search behind the scans and the selection step: every candidate is evaluated
// on a worker's own copy of the trade signal over the same read-only bars, and the caller then
// picks the best in candidate order. User-interface thread only (it starts and joins the
// workers; `evaluate` runs on them).
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "tradesignal/reportstate_shim.h"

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
