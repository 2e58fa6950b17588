/*
 * Runs the user-interface side of the feed. Each request gets a sequence number and goes into the
 * request queue, and a queued call on the window, which lives in the feed thread, tells the worker
 * to look. The worker pushes feed records into the message buffer; when Push returns true, a
 * queued OnInetIfMain drains the buffer on this thread in slices of about 4 ms. Each record is
 * routed by its kind flags, then by its vendor type. HoldRecords defers notices until its last
 * release. The destructor shuts down, waits for the thread and only then deletes the window.
 */
#include "feed/inetif.h"

#include <QMetaObject>
#include <algorithm>
#include <chrono>

#include "base/log.h"
#include "base/prompts.h"
#include "base/strprintf.h"
#include "data/bartextfile.h"
#include "feed/feedtexts.h"

namespace {

// One notice drains for at most this long, then hands the rest to a fresh notice, so windows
// stay responsive under a flood of quotes.
constexpr auto kDrainBudget = std::chrono::microseconds(4000);

}  // namespace

// m_noView stands in for a null view, so no m_view call below needs a null check.
CInetIf::CInetIf(const CFeedConfig& config, IFeedView* view)
    : m_view(view != nullptr ? view : &m_noView) {
  m_thread = new CInetIfThread(this);
  // This callback runs on the feed thread; the queued call to this object makes OnInetIfMain run
  // on the user-interface thread.
  m_window = new CInetIfWindow(std::make_shared<const CFeedConfig>(config), &m_requests, &m_buffer,
                               [this](int kind, int value) {
                                 QMetaObject::invokeMethod(
                                     this, [this, kind, value] { OnInetIfMain(kind, value); },
                                     Qt::QueuedConnection);
                               });
  // Moved before start(), so Start, connected to started, runs in the feed thread.
  m_window->moveToThread(m_thread);
  connect(m_thread, &QThread::started, m_window, &CInetIfWindow::Start);
  m_thread->start();
}

CInetIf::~CInetIf() {
  Shutdown();
  // No deadline: this blocks until the worker's event loop has ended.
  m_thread->wait();
  // The feed thread has ended: nothing runs in the window any more.
  delete m_window;
}

void CInetIf::Queue(std::unique_ptr<CSymbolRequest> request) {
  // Numbers start at 1 because m_sequence starts at 0 and is pre-incremented. The request is
  // handed to Push either way; the notify is posted only when Push returns true.
  request->sequence = ++m_sequence;
  if (m_requests.Push(std::move(request))) PostToWindow(WM_APP_INETIF_NOTIFY, 2);
}

void CInetIf::PostToWindow(int message, int what) {
  // Once Shutdown has cleared m_windowKnown, every post is dropped, including a second quit.
  if (!m_windowKnown) return;
  CInetIfWindow* window = m_window;
  switch (message) {
    case WM_APP_INETIF_NOTIFY:
      // Given the window as context, so the lambda runs in the feed thread.
      QMetaObject::invokeMethod(
          window, [window, what] { window->OnAppInetIfNotify(what); }, Qt::QueuedConnection);
      break;
    case WM_APP_INETIF_QUIT:
      QMetaObject::invokeMethod(
          window, [window] { window->OnQuit(); }, Qt::QueuedConnection);
      break;
    case WM_APP_RESET_TIC:
      QMetaObject::invokeMethod(
          window, [window] { window->OnResetTic(); }, Qt::QueuedConnection);
      break;
    default:
      break;
  }
}

void CInetIf::RequestSymbol(const std::string& symbol, BarInterval interval, int minutes,
                            int32_t start, int32_t end, uint16_t barSetId, uint32_t flags) {
  auto request = std::make_unique<CSymbolRequest>();
  request->type = REQ_SYMBOL;
  request->symbol = symbol;
  request->interval = interval;
  request->minutes = minutes;
  request->start = start;
  request->end = end;
  request->barSetId = barSetId;
  request->flags = flags;
  Queue(std::move(request));
}

void CInetIf::StopSymbol(const std::string& symbol) {
  auto request = std::make_unique<CSymbolRequest>();
  request->type = REQ_STOP_SYMBOL;
  request->symbol = symbol;
  Queue(std::move(request));
}

void CInetIf::RequestQuotesOnly(const std::string& symbol) {
  auto request = std::make_unique<CSymbolRequest>();
  request->type = REQ_QUOTES_ONLY;
  request->symbol = symbol;
  Queue(std::move(request));
}

void CInetIf::Reinitialise(const CFeedConfig& config) {
  auto request = std::make_unique<CSymbolRequest>();
  request->type = REQ_REINITIALISE;
  request->config = std::make_shared<const CFeedConfig>(config);
  Queue(std::move(request));
}

void CInetIf::ResetTicServer() {
  PostToWindow(WM_APP_RESET_TIC);
}

void CInetIf::Shutdown() {
  if (!m_windowKnown) return;
  LogPrintf("Posting WM_APP_INETIF_QUIT");
  PostToWindow(WM_APP_INETIF_QUIT);
  // Cleared only after the post, because PostToWindow checks this flag and would otherwise drop
  // the quit. The destructor's second call then returns at once.
  m_windowKnown = false;
  LogPrintf("CInetIf::Shutdown complete");
}

bool CInetIf::WaitForWorker(int ms) {
  return m_thread->wait(QDeadlineTimer(ms));
}

int CInetIf::CurrentWorkspaceIndex() const {
  return m_view->CurrentWorkspaceIndex();
}

bool CInetIf::GetWorkspaceName(int index, std::string* name) const {
  return m_view->GetWorkspaceName(index, name);
}

void CInetIf::PostBarSetReady(uint16_t barSetId) {
  QMetaObject::invokeMethod(
      this, [this, barSetId] { OnInetIfMain(INETIF_BS_CALLBACK, barSetId); }, Qt::QueuedConnection);
}

std::unique_ptr<CBarSet> CInetIf::GetData(const CBarSetRequest& request,
                                          const CChartDataOptions& chart) {
  // A bar-text-file chart is read from its file here, and nothing is sent to the feed.
  if (request.interval == BarInterval::File && !chart.filterChart) {
    CBarFileLoad load = LoadBarTextFile(request, chart.sessionOpen, chart.sessionClose);
    return std::move(load.set);
  }
  // A Filter Chart with a source and no scan owner gets no feed request; a File interval becomes
  // Ticks in the copy.
  if (chart.filterChart && chart.hasFilterSource && request.scanOwner == nullptr) {
    CBarSetRequest filter = request;
    if (filter.interval == BarInterval::File) filter.interval = BarInterval::Ticks;
    auto set = std::make_unique<CBarSet>(filter);
    set->m_session_open = chart.sessionOpen;
    set->m_session_close = chart.sessionClose;
    // The equity bars come from the source chart's trade signal once the chart frame links the
    // two; the set starts complete and empty.
    set->SetLoadComplete(true);
    // Queued, so it is handled after GetData returns; OnInetIfMain only notifies a set that by
    // then has an owner frame.
    PostBarSetReady(set->GetId());
    return set;
  }
  auto set = std::make_unique<CBarSet>(request);
  set->m_session_open = chart.sessionOpen;
  set->m_session_close = chart.sessionClose;
  LogPrintf("GetData: for %s, BarSet Id: %d", set->GetSymbol().c_str(), set->GetId());
  // The bar set's id goes out as the request tag, which is how the answers find their set.
  RequestSymbol(set->GetSymbol(), set->GetInterval(), set->GetIntervalMinutes(), set->m_start,
                set->m_end, set->GetId(), 0);
  return set;
}

void CInetIf::PostFeedRecord(CFeedRecord record) {
  // Any thread may call this; the drain notice is queued only when Push returns true.
  if (m_buffer.Push(std::move(record))) {
    QMetaObject::invokeMethod(
        this, [this] { OnInetIfMain(INETIF_BUFFER_WAITING, 0); }, Qt::QueuedConnection);
  }
}

void CInetIf::HoldRecords(bool hold) {
  if (hold) {
    ++m_holds;
    return;
  }
  // A release without a hold is ignored. Example: hold, hold, release leaves m_holds at 1 and
  // still held; the next release brings it to 0 and replays what waited.
  if (m_holds == 0 || --m_holds > 0) return;
  std::vector<std::pair<int, int>> waiting;
  // Swapped out before queueing, so the list is empty for the next hold.
  waiting.swap(m_heldNotices);
  for (const auto& [kind, value] : waiting) {
    QMetaObject::invokeMethod(
        this, [this, kind, value] { OnInetIfMain(kind, value); }, Qt::QueuedConnection);
  }
}

void CInetIf::OnInetIfMain(int kind, int value) {
  if (m_holds > 0) {
    // One drain notice waiting is enough: it drains the whole buffer.
    const std::pair<int, int> notice{kind, value};
    // Equal kind and value are kept once. Two drain notices (kind 2, value 0) become one, while
    // bar-set notices for different ids all stay.
    if (std::find(m_heldNotices.begin(), m_heldNotices.end(), notice) == m_heldNotices.end()) {
      m_heldNotices.push_back(notice);
    }
    return;
  }
  switch (kind) {
    case INETIF_BUFFER_WAITING:
      DrainBuffer();
      break;
    case INETIF_BS_CALLBACK:
      if (CBarSet* set = FindBarSet(static_cast<uint16_t>(value))) {
        if (set->GetOwnerFrame() != nullptr) {
          // Reset comes before NewBars, so the owner starts over before it takes the bars.
          set->NotifyOwner(BarSetNotice::Reset, 0);
          set->NotifyOwner(BarSetNotice::NewBars, 0);
        }
      }
      break;
    case INETIF_RESET_ALL:
      ResetAllBarSets();
      break;
    default:
      break;
  }
}

void CInetIf::DrainBuffer() {
  const auto begin = std::chrono::steady_clock::now();
  while (std::optional<CFeedRecord> record = m_buffer.Pop()) {
    m_view->BeginFeedRecord();
    ProcessMDCMessage(*record);
    m_view->EndFeedRecord();
    // Checked after each record, so every notice handles at least one record, and a slow record
    // can overrun the budget.
    if (std::chrono::steady_clock::now() - begin > kDrainBudget) {
      // More may wait: continue in a fresh notice after the events queued meanwhile.
      QMetaObject::invokeMethod(
          this, [this] { OnInetIfMain(INETIF_BUFFER_WAITING, 0); }, Qt::QueuedConnection);
      break;
    }
  }
  const int64_t micros = std::chrono::duration_cast<std::chrono::microseconds>(
                             std::chrono::steady_clock::now() - begin)
                             .count();
  // Keeps the maximum until ResetLongestDrain; the time includes the record that ran past the
  // budget.
  if (micros > m_longestDrainMicros) m_longestDrainMicros = micros;
}

void CInetIf::ShowStatus(const std::string& text) {
  m_view->ShowStatusText(text);
}

void CInetIf::ShowRequestError(const CFeedRecord& record) {
  // The server lines come in a fixed order: history, tick, data manager. Example: the history and
  // data-manager bits give "History Server" then "Data Manager".
  std::string text = kRequestedSymbolText + record.symbol + kMdcErrorText;
  if (record.kindFlags & REQF_HIST_REFUSED) text += kHistoryServerLine;
  if (record.kindFlags & REQF_TIC_REFUSED) text += kTickServerLine;
  if (record.kindFlags & REQF_DM_REFUSED) text += kDataManagerLine;
  text += kResubmitText;
  UserPrompts().ShowMessage(text);
}

void CInetIf::ProcessMDCMessage(const CFeedRecord& record) {
  // The three special kinds must match exactly; any other value with bit 0x1 set is a refusal, and
  // only the rest go by vendor type.
  if (record.kindFlags == AI_BUF_SERVER_STATUS) {
    m_view->SetServerStatus(record.server, record.state);
    emit ServerStatusChanged(record.server, record.state);
    return;
  }
  if (record.kindFlags == AI_BUF_USER_MESSAGE) {
    UserPrompts().ShowMessage(record.symbol);
    return;
  }
  if (record.kindFlags == AI_BUF_LIBRARY_VERSION) {
    m_libraryVersion = record.symbol;
    return;
  }
  if (record.kindFlags & REQF_REFUSED) {
    ShowRequestError(record);
    // The tag is cut to 16 bits, the width of a bar-set id; the signal is emitted after the
    // message has been shown.
    emit RequestRefused(static_cast<quint16>(record.tag), record.kindFlags);
    return;
  }
  switch (record.type) {
    case MDCAPI_NOTIFY_HIST_RESPONSE:
      OnHistoryResponse(record);
      break;
    case MDCAPI_NOTIFY_BAR_RESPONSE:
      OnBarResponse(record);
      break;
    case MDCAPI_NOTIFY_TIC_RESPONSE_EX:
      OnTickResponse(record);
      break;
    case MDCAPI_DM_GENERALLONG:
    case MDCAPI_DM_INTERNATIONALLONG:
    case MDCAPI_DM_LRT:
      OnQuoteRecord(record);
      break;
    // These types are dropped without a log line; unknown types are logged.
    case 20:
    case 21:
    case 22:
    case 24:
    case 25:
    case 26:
    case MDCAPI_DM_MESSAGE:
    case 35:
      break;
    default:
      LogPrintf("ProcessMDCMessage: unhandled iType: %d", record.type);
      break;
  }
}

void CInetIf::OnQuoteRecord(const CFeedRecord& record) {
  CQuoteRecord quote;
  if (record.type == MDCAPI_DM_LRT) {
    // LRT records go to the m_lrt decoder with their symbol; a failed decode drops the record
    // without a log line.
    if (!m_lrt.Decode(record.payload.data(), record.payload.size(), record.symbol, &quote)) return;
    HandleLrt(record.symbol, quote);
    return;
  }
  if (!ReadQuoteRecord(record.payload.data(), record.payload.size(), &quote)) {
    LogPrintf("ProcessMDCMessage: quote record of %zu bytes for %s is too short, dropped",
              record.payload.size(), EscapeControls(record.symbol).c_str());
    return;
  }
  // Only the general and international types reach this line, because LRT has returned above.
  if (record.type == MDCAPI_DM_GENERALLONG) {
    HandleGeneralLong(record.symbol, quote);
  } else {
    HandleInternationalLong(record.symbol, quote);
  }
}
