/*
 * Implements the feed-backed scan source and the run that drives it. Begin files a bar set owned
 * by the source and arms a single-shot timer. The request then ends in Finish through completion,
 * refusal, server loss or timeout. Finish queues the stored callback tagged with m_generation.
 * Cancel and Begin also bump that counter, so a queued answer of a dropped request is discarded.
 * CFeedAutoscanRun chains requests from each answer's callback until the scan has none left.
 */
#include "scan/feed/feedscansource.h"

#include <QEventLoop>
#include <QMetaObject>

#include "base/log.h"
#include "feed/feedtypes.h"
#include "feed/inetif.h"

namespace {

CScanDataAnswer Refusal(const char* reason) {
  CScanDataAnswer answer;
  answer.refused = true;
  answer.reason = reason;
  return answer;
}

// A chart (a set no scan owns) shows the symbol: its live data is not the scan's to stop.
bool ChartUsesSymbol(const std::string& symbol) {
  bool used = false;
  ForEachBarSet([&](CBarSet& set) {
    if (set.GetScanOwner() == nullptr && set.GetSymbol() == symbol) used = true;
  });
  return used;
}

}  // namespace

CFeedScanSource::CFeedScanSource(CInetIf* feed, QObject* parent) : QObject(parent), m_feed(feed) {
  m_timeout.setSingleShot(true);
  // The timeout marks the server lost only if it was never seen connected. Later Begins then
  // refuse at once instead of each waiting out the timer.
  connect(&m_timeout, &QTimer::timeout, this, [this] {
    if (!m_set) return;
    // Nothing came: the history server is as good as gone for the requests that follow.
    if (!m_histUp) m_histLost = true;
    Finish(Refusal(kFeedScanNoAnswerReason));
  });
  connect(m_feed, &CInetIf::RequestRefused, this, &CFeedScanSource::OnRequestRefused);
  connect(m_feed, &CInetIf::ServerStatusChanged, this, &CFeedScanSource::OnServerStatus);
}

CFeedScanSource::~CFeedScanSource() {
  Cancel();
  StopAll();
}

void CFeedScanSource::Begin(const CScanDataRequest& request, Done done) {
  Cancel();
  ++m_generation;
  m_done = std::move(done);
  if (m_histLost) {
    // The server went away during the scan: the rest of the list is refused at once instead
    // of each symbol waiting out its time.
    Finish(Refusal(kFeedScanServerGoneReason));
    return;
  }
  CBarSetRequest setRequest;
  setRequest.symbol = request.symbol;
  setRequest.interval = BarInterval::Daily;
  setRequest.start = request.start;
  setRequest.end = request.end;
  setRequest.name = "AutoScan";
  setRequest.scanOwner = this;
  // A set, so a symbol asked for twice is recorded once. StopAll and Unsubscribe later use this
  // record to release the symbol.
  m_subscribed.insert(request.symbol);
  m_set = m_feed->GetData(setRequest, CChartDataOptions());
  m_timeout.start(m_timeoutMs);
}

void CFeedScanSource::Cancel() {
  m_timeout.stop();
  m_done = nullptr;
  // Bumping here drops any answer of the old request already queued by OnBarSetComplete or Finish.
  ++m_generation;
  if (!m_set) return;
  const std::string symbol = m_set->GetSymbol();
  m_set.reset();
  Unsubscribe(symbol);
}

CScanDataAnswer CFeedScanSource::Fetch(const CScanDataRequest& request) {
  QEventLoop loop;
  CScanDataAnswer answer;
  bool answered = false;
  Begin(request, [&](const CScanDataAnswer& a) {
    answer = a;
    answered = true;
    loop.quit();
  });
  // The callback captures these locals by reference and runs inside loop.exec, before they go out
  // of scope.
  if (!answered) loop.exec();
  return answer;
}

void CFeedScanSource::StopAll() {
  // Iterates over a copy because the loop erases from m_subscribed.
  const std::set<std::string> symbols = m_subscribed;
  for (const std::string& symbol : symbols) {
    // The symbol of a request still out keeps its subscription until Cancel or Finish handles it.
    if (m_set && m_set->GetSymbol() == symbol) continue;
    m_subscribed.erase(symbol);
    if (!ChartUsesSymbol(symbol)) m_feed->StopSymbol(symbol);
  }
}

void CFeedScanSource::OnBarSetComplete(uint16_t barSetId) {
  if (!m_set || m_set->GetId() != barSetId) return;
  // Called while the feed still works on the set: the bars are taken now (the history only,
  // before today's quote is merged in), the set is let go from the event loop.
  CScanDataAnswer answer;
  if (m_set->GetCount() == 0) {
    answer = Refusal(kScanNoHistoryReason);
  } else {
    answer.bars.reserve(static_cast<size_t>(m_set->GetCount()));
    for (int i = 0; i < m_set->GetCount(); ++i) answer.bars.push_back(CopyBar(m_set->GetBar(i)));
  }
  m_timeout.stop();
  // A Cancel or Begin before the queued call runs changes the generation, so this answer is
  // dropped. Finish, and with it deleting the set, then happens off the feed's call stack.
  const uint64_t generation = m_generation;
  QMetaObject::invokeMethod(
      this,
      [this, generation, answer = std::move(answer)]() mutable {
        if (generation == m_generation) Finish(std::move(answer));
      },
      Qt::QueuedConnection);
}

void CFeedScanSource::OnRequestRefused(quint16 barSetId, quint32 flags) {
  if (!m_set || m_set->GetId() != barSetId || !(flags & REQF_HIST_REFUSED)) return;
  Finish(Refusal(kFeedScanRefusedReason));
}

void CFeedScanSource::OnServerStatus(int server, int state) {
  if (server != SERVER_HIST) return;
  if (state == CONN_CONNECTED) {
    m_histUp = true;
    m_histLost = false;
    return;
  }
  // A close counts only after a connect was seen, so a close reported before the first connection
  // does not mark the server lost.
  if (state != CONN_CLOSED || !m_histUp) return;
  m_histUp = false;
  m_histLost = true;
  LogPrintf("Autoscan: the history server went away");
  if (m_set) Finish(Refusal(kFeedScanServerGoneReason));
}

void CFeedScanSource::Finish(CScanDataAnswer answer) {
  m_timeout.stop();
  if (m_set) {
    const std::string symbol = m_set->GetSymbol();
    m_set.reset();
    if (!m_keepLive) Unsubscribe(symbol);
  }
  // Moving `done` out first makes Busy false, so a Begin issued from inside `done` starts from a
  // clear state.
  Done done = std::move(m_done);
  m_done = nullptr;
  if (!done) return;
  const uint64_t generation = ++m_generation;
  QMetaObject::invokeMethod(
      this,
      [this, generation, done = std::move(done), answer = std::move(answer)] {
        if (generation == m_generation) done(answer);
      },
      Qt::QueuedConnection);
}

void CFeedScanSource::Unsubscribe(const std::string& symbol) {
  // A count of 0 means the symbol is not subscribed by this source or was already released, so
  // StopSymbol is not repeated.
  if (m_subscribed.erase(symbol) == 0) return;
  if (!ChartUsesSymbol(symbol)) m_feed->StopSymbol(symbol);
}

// --- the run ---

CFeedAutoscanRun::CFeedAutoscanRun(CAutoscan* scan, CFeedScanSource* source, QObject* parent)
    : QObject(parent), m_scan(scan), m_source(source) {}

CFeedAutoscanRun::~CFeedAutoscanRun() {
  if (m_running) m_source->Cancel();
}

void CFeedAutoscanRun::Start() {
  m_running = true;
  // Set before the first Begin, because Finish reads it as each answer ends.
  m_source->SetKeepLive(m_scan->KeepsLive());
  RequestNext();
}

void CFeedAutoscanRun::RequestNext() {
  const std::optional<CScanDataRequest> request = m_scan->NextRequest();
  if (!request) {
    End();
    return;
  }
  m_source->Begin(*request, [this](const CScanDataAnswer& answer) {
    if (!m_running) return;
    m_scan->Deliver(answer);
    emit Progress(m_scan->Loaded(), m_scan->Total());
    // A Progress handler may call Stop, hence the second check.
    if (m_running) RequestNext();  // unless stopped meanwhile
  });
}

void CFeedAutoscanRun::Stop() {
  if (!m_running) return;
  m_scan->Stop();
  m_source->Cancel();
  End();
}

void CFeedAutoscanRun::End() {
  m_running = false;
  if (!m_scan->KeepsLive()) m_source->StopAll();
  emit Finished();
}
