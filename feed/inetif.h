// The user-interface side of the feed: CInetIf queues symbol requests to the feed worker
// (CInetIfThread with its CInetIfWindow), drains the message buffer the worker fills, applies
// bar, history and tick answers and quote records to the bar sets, and hands out new bar sets
// (GetData). It is the bar sets' data host. User-interface thread only, except where noted.
#pragma once

#include <QObject>
#include <QThread>
#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "data/barset.h"
#include "data/datahost.h"
#include "feed/feedconfig.h"
#include "feed/feedtypes.h"
#include "feed/feedview.h"
#include "feed/inetifwindow.h"
#include "feed/lockedqueue.h"
#include "feed/quotes.h"

// The feed thread: runs the event loop of the feed window and keeps its exit code.
class CInetIfThread : public QThread {
  Q_OBJECT
 public:
  using QThread::QThread;
  int ExitCode() const { return m_exitCode.load(); }

 protected:
  void run() override { m_exitCode = exec(); }

 private:
  std::atomic<int> m_exitCode{0};
};

// What a chart's settings tell GetData besides the request.
struct CChartDataOptions {
  bool filterChart = false;      // the chart shows another chart's trade-signal equity
  bool hasFilterSource = false;  // its settings name that source chart
  int sessionOpen = 0;           // trading session, minutes after local midnight
  int sessionClose = 1439;
};

class CInetIf : public QObject, public IDataHost {
  Q_OBJECT
 public:
  // Starts the feed thread, which logs on with `config` and opens the three connections.
  // `view` (not owned, may be null) is the main window.
  explicit CInetIf(const CFeedConfig& config, IFeedView* view = nullptr);
  // Shuts the worker down if that has not been done and waits for its thread to end.
  ~CInetIf() override;

  // --- requests (queued to the feed thread) ---
  void RequestSymbol(const std::string& symbol, BarInterval interval, int minutes, int32_t start,
                     int32_t end, uint16_t barSetId, uint32_t flags) override;
  void StopSymbol(const std::string& symbol) override;
  void RequestQuotesOnly(const std::string& symbol);
  // Logs on again with new account settings (after "Change Password").
  void Reinitialise(const CFeedConfig& config);
  // Closes and reopens the tick-server connection.
  void ResetTicServer();
  // Tells the worker to close its connections and end; does not wait.
  void Shutdown();
  // Waits up to `ms` for the feed thread to end; true when it has.
  bool WaitForWorker(int ms);
  int WorkerExitCode() const { return m_thread->ExitCode(); }

  // --- main window ---
  int CurrentWorkspaceIndex() const override;
  bool GetWorkspaceName(int index, std::string* name) const override;
  void PostBarSetReady(uint16_t barSetId) override;

  // A new bar set for a chart or scan. A bar-text-file chart reads its file; a Filter Chart
  // gets its source's equity bars; any other set is registered and its data requested, and
  // fills as the answers arrive.
  std::unique_ptr<CBarSet> GetData(const CBarSetRequest& request, const CChartDataOptions& chart);

  // The WM_APP_INETIF_MAIN notice from the feed thread.
  void OnInetIfMain(int kind, int value);
  // While held (calls nest), notices wait and no record reaches a bar set: a long procedure
  // reads bar sets from worker threads meanwhile. The last release handles what waited.
  void HoldRecords(bool hold);
  bool RecordsHeld() const { return m_holds > 0; }
  // Handles one drained feed record.
  void ProcessMDCMessage(const CFeedRecord& record);

  // Hands a record over as the feed thread does (any thread): for tools and measurements that
  // stand in for the feed thread.
  void PostFeedRecord(CFeedRecord record);

  // The vendor library's version text, once the worker has started it.
  const std::string& LibraryVersion() const { return m_libraryVersion; }
  // Records waiting in the message buffer (any thread).
  size_t WaitingRecords() const { return m_buffer.Size(); }
  // The pid of a data manager the worker started, or 0 (any thread).
  qint64 StartedDataManagerPid() const { return m_window->StartedDataManagerPid(); }
  // Longest time one notice spent draining, in microseconds (for measurements).
  int64_t LongestDrainMicros() const { return m_longestDrainMicros; }
  void ResetLongestDrain() { m_longestDrainMicros = 0; }

 signals:
  // A symbol request was refused; `barSetId` is the request's bar set and `flags` says which
  // servers refused (REQF_*_REFUSED). Emitted after the user was told.
  void RequestRefused(quint16 barSetId, quint32 flags);
  // A connection's state as the status bar shows it (SERVER_*, CONN_*).
  void ServerStatusChanged(int server, int state);

 private:
  void Queue(std::unique_ptr<CSymbolRequest> request);
  void PostToWindow(int message, int what = 0);
  void DrainBuffer();
  void ShowRequestError(const CFeedRecord& record);
  void OnHistoryResponse(const CFeedRecord& record);
  void OnBarResponse(const CFeedRecord& record);
  void OnTickResponse(const CFeedRecord& record);
  void OnQuoteRecord(const CFeedRecord& record);
  void ShowStatus(const std::string& text);
  // Counts records of the request `tag` that were dropped because no bar may hold them; on the
  // request's last packet logs one line for all of them.
  void CountUnusable(const char* what, uint16_t tag, const std::string& symbol, int dropped,
                     bool last);

  IFeedView* m_view;
  IFeedView m_noView;
  CRequestQueue m_requests;
  CMessageBuffer m_buffer;
  CInetIfThread* m_thread;
  CInetIfWindow* m_window;
  bool m_windowKnown = true;
  uint32_t m_sequence = 0;
  std::string m_libraryVersion;
  CLrtDecoder m_lrt;
  std::map<uint16_t, int> m_unusableRecords;  // by request tag, until its last packet
  int64_t m_longestDrainMicros = 0;
  int m_holds = 0;
  std::vector<std::pair<int, int>> m_heldNotices;  // kind and value, in arrival order
};
