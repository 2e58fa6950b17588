// The autoscan's history through the real feed. CFeedScanSource asks the feed for one symbol's
// daily history at a time (a weekly scan folds the days into weeks itself): it files a bar set
// of its own with the feed, which fills it as the history packets arrive, and hands the bars
// over once the last packet is in, or a refusal with its reason (the server had no history for
// the symbol, refused the request, went away, or did not answer in time). Its bar set is
// deleted as soon as the answer is out, so no set of the source outlives its answer.
//
// Every symbol asked for is subscribed at the data manager as well (the feed always adds the
// symbol's live quotes to a history request). Unless the scan keeps its symbols live
// ("Real-Time"), a symbol is unsubscribed as soon as its answer is out; StopAll unsubscribes
// whatever is still subscribed, except symbols a chart uses.
//
// CFeedAutoscanRun drives a CAutoscan with such a source from the event loop: one request out
// at a time, each answer delivered as it arrives, so the window stays responsive and Stop takes
// effect at once.
//
// Threads: user-interface thread only (the feed's answers arrive there as queued calls).
#pragma once

#include <QObject>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "data/barset.h"
#include "data/datahost.h"
#include "scan/autoscan.h"

class CInetIf;

inline constexpr const char* kFeedScanRefusedReason = "refused by the history server";
inline constexpr const char* kFeedScanServerGoneReason = "history server gone";
inline constexpr const char* kFeedScanNoAnswerReason = "no answer from the history server";
inline constexpr int kFeedScanDefaultTimeoutMs = 30000;

class CFeedScanSource final : public QObject, public IScanDataSource, public IBarSetScanOwner {
  Q_OBJECT
 public:
  using Done = std::function<void(const CScanDataAnswer& answer)>;

  // `feed` (not owned) must outlive the source.
  explicit CFeedScanSource(CInetIf* feed, QObject* parent = nullptr);
  // Cancels a request still out and unsubscribes every symbol still subscribed.
  ~CFeedScanSource() override;

  // Symbols stay subscribed after their answer (the scan's "Real-Time").
  void SetKeepLive(bool keepLive) { m_keepLive = keepLive; }
  // How long one request may wait for its last packet before it is refused.
  void SetTimeoutMs(int ms) { m_timeoutMs = ms; }

  // Asks for the daily history of `request` (its interval is not looked at). `done` is called
  // exactly once, later, from the event loop (never from inside Begin), unless Cancel comes
  // first. One request at a time: a Begin while one is out cancels that one.
  void Begin(const CScanDataRequest& request, Done done);
  bool Busy() const { return m_set != nullptr || m_done != nullptr; }
  // Drops the request still out: its bar set is deleted and its symbol unsubscribed; its `done`
  // is not called.
  void Cancel();
  // Begin, then waits in a local event loop for the answer.
  CScanDataAnswer Fetch(const CScanDataRequest& request) override;

  // Unsubscribes every symbol this source subscribed, except one a chart (a bar set no scan
  // owns) uses.
  void StopAll();
  // Symbols subscribed by this source and not yet unsubscribed.
  const std::set<std::string>& Subscribed() const { return m_subscribed; }

  // IBarSetScanOwner, for the source's own bar set.
  bool KeepsLive() const override { return m_keepLive; }
  void OnBarSetComplete(uint16_t barSetId) override;

 private:
  void OnRequestRefused(quint16 barSetId, quint32 flags);
  void OnServerStatus(int server, int state);
  // Ends the request out with `answer`: its set deleted, its symbol unsubscribed unless kept
  // live, and `done` called from the event loop.
  void Finish(CScanDataAnswer answer);
  void Unsubscribe(const std::string& symbol);

  CInetIf* m_feed;
  std::unique_ptr<CBarSet> m_set;  // the set of the request out
  Done m_done;
  uint64_t m_generation = 0;  // of the request out; a late queued answer of an older one is dropped
  QTimer m_timeout;
  int m_timeoutMs = kFeedScanDefaultTimeoutMs;
  bool m_keepLive = false;
  bool m_histUp = false;    // the history connection has been seen connected
  bool m_histLost = false;  // and has gone since (or a request found no answer)
  std::set<std::string> m_subscribed;
};

class CFeedAutoscanRun final : public QObject {
  Q_OBJECT
 public:
  // Neither is owned; both must outlive the run.
  CFeedAutoscanRun(CAutoscan* scan, CFeedScanSource* source, QObject* parent = nullptr);
  // A run still going drops its request out (the scan is left as it is).
  ~CFeedAutoscanRun() override;

  // Walks a scan already started (CAutoscan::Start) to its end. The source keeps the symbols
  // live when the scan's options say so.
  void Start();
  // Stops the scan: the request out is dropped and, unless the scan keeps its symbols live,
  // every symbol is unsubscribed. Finished follows.
  void Stop();
  bool Running() const { return m_running; }

 signals:
  // After each answer: symbols answered so far and the total.
  void Progress(int done, int total);
  // The scan has ended (done or stopped); the symbols are unsubscribed unless kept live.
  void Finished();

 private:
  void RequestNext();
  void End();

  CAutoscan* m_scan;
  CFeedScanSource* m_source;
  bool m_running = false;
};
