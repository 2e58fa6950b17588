// The candidate search behind the scans and the selection step: every candidate is evaluated
// on a worker's own copy of the trade signal over the same read-only bars, and the caller then
// picks the best in candidate order. User-interface thread only (it starts and joins the
// workers; `evaluate` runs on them).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "tradesignal/report.h"

class CTradeSignalIndicator;

// A worker's trade signal and the report state its reports fill.
struct CSearchWorker {
  std::unique_ptr<CTradeSignalIndicator> m_signal;
  CReportState m_report;
};

// Threads kept from batch to batch, so that the many short rounds of a simulation's selections
// do not each pay for starting threads. Run is called by one thread at a time.
class CSearchPool {
 public:
  CSearchPool() = default;
  CSearchPool(const CSearchPool&) = delete;
  CSearchPool& operator=(const CSearchPool&) = delete;
  ~CSearchPool();
  // Runs job(thread, i) for every i < count on `threads` pool threads; the calling thread
  // waits and calls poll(done) every few milliseconds and once at the end. False when poll
  // asked to stop (the threads then take no further index).
  bool Run(int threads, int count, const std::function<bool(int)>& poll,
           const std::function<void(int, int)>& job);

 private:
  void Loop(int thread, uint64_t seen);

  std::mutex m_mutex;
  std::condition_variable m_wake;  // a new batch, or the end
  std::condition_variable m_idle;  // the batch's threads have finished
  std::vector<std::thread> m_threads;
  uint64_t m_generation = 0;
  const std::function<void(int, int)>* m_job = nullptr;
  int m_count = 0;
  int m_active = 0;   // the threads that take part in the batch
  int m_running = 0;  // of those, the ones still at work
  bool m_quit = false;
  std::atomic<int> m_next{0};
  std::atomic<int> m_done{0};
  std::atomic<bool> m_stop{false};
};

// The workers of a search and the threads they run on.
struct CSearchWorkers {
  std::vector<std::unique_ptr<CSearchWorker>> m_workers;
  CSearchPool m_pool;
};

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
