/*
 * Drives the library's tick, history and data-manager connections on the feed thread. Start opens
 * them and arms a single-shot timer, which CheckConnectionStatus re-arms after each round of
 * reopening lost or failed links. The library's I/O thread only calls VendorNotify, which queues
 * OnMdcNotify onto this object's thread. That call drains messages through GetMdcMessages, turns
 * connect and disconnect messages into connection state, and hands everything else to the main
 * window via PostRecord. Symbol requests from the queue are sent by ProcessSymbolRequest or parked
 * per server, then replayed when that server confirms or failed when it refuses the log-on.
 */
#include "feed/inetifwindow.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QProcess>
#include <QStringList>
#include <QThread>
#include <QTimer>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "base/bytecodec.h"
#include "base/marketclock.h"
#include "base/strprintf.h"
#include "feed/feedtexts.h"

namespace {

// This is the starting size of the shared payload buffer; GetMdcMessages grows it whenever the
// library reports a larger message.
inline constexpr int kFirstPayloadBytes = 2048;
inline constexpr const char* kRecordFormatCommand = "101,59,QSCOMMAND_DEFAULT,60,6";
inline constexpr const char* kLoginRefusedText = "Login refused";

// One banner per server is written to the log whenever that server's connection closes.
const char* const kTicBanner =
    "\n******************************** Tic Server Disconnected "
    "*********************************\n";
const char* const kHistBanner =
    "\n******************************** History Server Disconnected "
    "*********************************\n";
const char* const kDmBanner =
    "\n******************************** DM Disconnected "
    "*********************************\n";

// The replay's clock a tick server tells, learnt now; empty when the payload is not one.
std::optional<CReplayClock> ReplayClockOf(const uint8_t* data, int32_t length) {
  // The payload is accepted only when three ints read successfully and nothing is left over. For
  // example, 12 bytes qualify and 16 bytes do not.
  CByteReader in(data, static_cast<size_t>(length));
  int32_t time = 0, speed = 0, end = 0;
  if (!in.I32(&time) || !in.I32(&speed) || !in.I32(&end) || !in.AtEnd()) return std::nullopt;
  CReplayClock clock;
  clock.time = time;
  clock.speed = speed;
  clock.end = end;
  // The clock is stamped with the steady clock at the moment it is learnt.
  clock.learnt = CReplayClock::Steady::now();
  return clock;
}

bool IsDailyBased(BarInterval interval) {
  return interval == BarInterval::Daily || interval == BarInterval::Weekly ||
         interval == BarInterval::Monthly;
}

}  // namespace

// An empty configured host falls back to the library default. With useLocalHost set, "host:9000"
// becomes "localhost:9000". A host with no colon, or with more than one, becomes plain
// "localhost".
std::string TickServerHost(const CFeedConfig& config) {
  std::string host = config.serverHost.empty() ? MDCAPI_DEFAULT_SERVER_HOST : config.serverHost;
  if (!config.account.useLocalHost) return host;
  // Keep a port given with the host; only the host becomes the local one.
  const size_t colon = host.rfind(':');
  const bool hasPort = colon != std::string::npos && host.find(':') == colon;
  return hasPort ? "localhost" + host.substr(colon) : std::string("localhost");
}

CInetIfWindow::CInetIfWindow(std::shared_ptr<const CFeedConfig> config, CRequestQueue* requests,
                             CMessageBuffer* buffer, CPostMainFn postMain)
    : m_config(std::move(config)),
      m_requests(requests),
      m_buffer(buffer),
      m_postMain(std::move(postMain)),
      m_log(m_config->logFolder) {
  setObjectName(QStringLiteral("Veltrix Internet Interface"));
  // Entry i of m_servers gets the tick, history and data-manager settings in that order. The
  // back-pointer lets VendorNotify reach this object from the server's context pointer alone.
  const int servers[3] = {SERVER_TIC, SERVER_HIST, SERVER_DM};
  const int32_t kinds[3] = {MDCAPI_CONN_TIC, MDCAPI_CONN_HIST, MDCAPI_CONN_DM};
  const char* names[3] = {"OpenTicSvrConn", "OpenHistSvrConn", "OpenDMConn"};
  const char* banners[3] = {kTicBanner, kHistBanner, kDmBanner};
  for (int i = 0; i < 3; ++i) {
    m_servers[i].server = servers[i];
    m_servers[i].kind = kinds[i];
    m_servers[i].openName = names[i];
    m_servers[i].banner = banners[i];
    m_servers[i].window = this;
  }
}

CInetIfWindow::~CInetIfWindow() {
  // Normally closed by OnQuit on the feed thread; this covers a thread that ended otherwise.
  if (m_initialised) {
    for (CServer& s : m_servers) CloseConnection(s);
    MdcSetLogSink(nullptr, nullptr);
    MdcRelease();
  }
  ClearReplayClock();
}

void CInetIfWindow::Start() {
  // The timer is parented to this object, so Qt deletes it with the object. Being single-shot, the
  // next check is scheduled checkIntervalMs after the previous check has finished.
  m_checkTimer = new QTimer(this);
  m_checkTimer->setSingleShot(true);
  connect(m_checkTimer, &QTimer::timeout, this, &CInetIfWindow::CheckConnectionStatus);
  InitializeMdc();
  m_checkTimer->start(m_config->checkIntervalMs);
  // Requests queued before the feed thread ran need no further notice.
  OnAppInetIfNotify(2);
}

// Called on the library's I/O thread: only post, once per waiting stretch.
void CInetIfWindow::VendorNotify(void* context) {
  // exchange returns the old flag. The first notice after a drain posts a call, and later ones are
  // dropped until OnMdcNotify or OpenConnection clears the flag.
  CServer* s = static_cast<CServer*>(context);
  if (s->noticePending.exchange(true)) return;
  const int server = s->server;
  CInetIfWindow* window = s->window;
  // Only the server number and the window pointer are captured, and the queued call runs on the
  // window's own thread.
  QMetaObject::invokeMethod(
      window, [window, server] { window->OnMdcNotify(server); }, Qt::QueuedConnection);
}

void CInetIfWindow::InitializeMdc() {
  m_log.Printf("CInetIfWindow::initialize_mdc");
  // The sink is installed before MdcInitialize so the library's own start-up lines reach the log.
  // The context pointer is m_log.
  MdcSetLogSink(
      [](void* context, const char* line) {
        static_cast<CFeedLog*>(context)->Write(std::string("mdcapi: ") + line);
      },
      &m_log);
  MdcClientInfo client{};
  std::strncpy(client.name, "Veltrix", sizeof client.name - 1);
  client.number = 1;
  client.month = 10;
  client.day = 31;
  client.year = 1999;
  MdcLibraryInfo library{};
  const int rc = MdcInitialize(kRequiredMdcBuild, &client, &library);
  m_initialised = true;
  if (rc != MDCAPI_SUCCESS) {
    m_log.Printf("MdcInitialize returns %d", rc);
    PostUserMessage(kUnableToInitializeText);
  }
  if (library.build < kRequiredMdcBuild) {
    PostUserMessage(StrPrintf(kBuildRequiredFormat, kRequiredMdcBuild));
  }
  // This forces a terminator before the version is copied as a C string.
  library.version[sizeof library.version - 1] = '\0';
  CFeedRecord version;
  version.kindFlags = AI_BUF_LIBRARY_VERSION;
  version.symbol = library.version;
  PostRecord(std::move(version));

  const CAccountSettings& account = m_config->account;
  if (!account.proxyServer.empty()) {
    // The port defaults to 1080 when it is empty or not positive. For example, "abc" gives atoi 0,
    // so 1080 is used. The proxy is used for the tick and history servers only.
    const int port = account.proxyPort.empty() ? 1080 : std::atoi(account.proxyPort.c_str());
    MdcSetProxy(account.proxyServer.c_str(), port > 0 ? port : 1080, 5, account.proxyUser.c_str(),
                account.proxyPassword.c_str());
  }
  // Resetting refused here lets a reinitialise with new account settings try a server that refused
  // the old ones.
  for (CServer& s : m_servers) {
    s.state = CONN_CLOSED;
    s.refused = false;
  }
  for (CServer& s : m_servers) OpenConnection(s);
}

void CInetIfWindow::CleanupMdc() {
  m_log.Printf("CInetIfWindow::cleanup_mdc");
  for (CServer& s : m_servers) CloseConnection(s);
  MdcSetLogSink(nullptr, nullptr);
  MdcRelease();
  m_initialised = false;
}

std::string CInetIfWindow::HostFor(const CServer& s) const {
  return s.server == SERVER_DM ? m_config->dmHost : TickServerHost(*m_config);
}

void CInetIfWindow::OpenConnection(CServer& s) {
  const CAccountSettings& account = m_config->account;
  const bool proxy = !account.proxyServer.empty() && s.server != SERVER_DM;
  const std::string host = HostFor(s);
  MdcHandle handle = 0;
  // The flag is cleared before opening so the first notice on the new handle is posted. &s stays
  // valid because servers live in the fixed m_servers array.
  s.noticePending = false;
  const int rc = MdcOpenConnection(
      host.c_str(), account.mdcUser.c_str(), account.mdcPassword.c_str(), s.kind, &handle, 0,
      &CInetIfWindow::VendorNotify, &s, proxy ? MDCAPI_OPEN_PROXY : MDCAPI_OPEN_DIRECT);
  if (rc == MDCAPI_SUCCESS) {
    s.handle = handle;
    s.state = CONN_OPENED;
    m_log.Printf("%s returns MDCAPI_SUCCESS", s.openName);
  } else {
    s.handle = 0;
    s.state = CONN_CLOSED;
    m_log.Printf("%s failed, status: %d", s.openName, rc);
  }
}

void CInetIfWindow::CloseConnection(CServer& s) {
  // A second call finds the handle at 0 and only resets the state.
  if (s.handle != 0) MdcCloseConnection(s.handle);
  s.handle = 0;
  s.state = CONN_CLOSED;
}

void CInetIfWindow::OnMdcNotify(int server) {
  // Server numbers outside the tick to data-manager range are ignored.
  if (m_closing || server < SERVER_TIC || server > SERVER_DM) return;
  CServer& s = Server(server);
  // The flag is cleared before draining, so a notice that arrives mid-drain posts another pass
  // instead of being lost.
  s.noticePending = false;
  const int before = s.state;
  GetMdcMessages(s);
  if (server == SERVER_DM) {
    OnMDCDMNotify(before);
  } else {
    OnServerNotify(s, before);
  }
  // The status bar follows the connection as it changes, not only at the next check.
  if (!m_closing) ReportState(s);
}

void CInetIfWindow::OnServerNotify(CServer& s, int before) {
  const int server = s.server;
  // The step from opened to connected is the confirmation: requests parked for this server are
  // sent now.
  if (before == CONN_OPENED && s.state == CONN_CONNECTED) {
    if (server == SERVER_TIC) m_log.Printf("Tick server connection confirmed");
    ReplayParked(s);
  }
  // A server that was already closed before the drain takes no close handling.
  if (before == CONN_CLOSED) return;
  if (s.state == CONN_CLOSED) {
    m_log.Write(s.banner);
    ReportState(s);
    // A refused server fails its parked requests and is not reopened. CheckServer also skips it
    // until settings change.
    if (s.refused) {
      FailParked(s);
    } else if (server == SERVER_TIC && before == CONN_CONNECTED) {
      // A lost tick server is reopened at once; a failed attempt waits for the check, so a
      // server that is down is not called in a tight loop. History always waits for the check.
      OpenConnection(s);
    }
  }
}

void CInetIfWindow::GetMdcMessages(CServer& s) {
  if (m_payload.size() < kFirstPayloadBytes) m_payload.resize(kFirstPayloadBytes);
  // The loop runs until the library has no message or an error ends it. handle 0 stops it at once
  // for a closed server.
  while (s.handle != 0) {
    int32_t type = 0;
    int32_t tag = 0;
    char symbol[MDCAPI_MAX_SYMBOL + 1];
    int32_t symbolLength = sizeof symbol;
    int32_t dataLength = static_cast<int32_t>(m_payload.size());
    const int rc = MdcGetMessageEx(s.handle, &type, &tag, symbol, &symbolLength, m_payload.data(),
                                   &dataLength);
    // On a too-small buffer, the buffer is resized to the reported length and the same message is
    // fetched again. For example, a 5000-byte message into a 2048-byte buffer grows it to 5000. A
    // too-small error without a larger length falls through to the error log.
    if (rc == MDCAPI_ERR_BUFFER_TOO_SMALL && dataLength > static_cast<int32_t>(m_payload.size())) {
      m_payload.resize(static_cast<size_t>(dataLength));
      continue;
    }
    if (rc == MDCAPI_ERR_NO_MESSAGE) break;
    if (rc != MDCAPI_SUCCESS) {
      m_log.Printf("GetMdcMessages: MdcGetMessageEx returns %d", rc);
      break;
    }
    // The length is clamped to [0, buffer size] so the copies below never read past the buffer.
    dataLength = std::max<int32_t>(0, std::min<int32_t>(dataLength, m_payload.size()));
    if (type == MDCAPI_NOTIFY_CONNECTED) {
      s.state = CONN_CONNECTED;
      // A server of the present tells no clock; one that replays a day tells it right after
      // this, on the same connection.
      if (s.server == SERVER_TIC) ClearReplayClock();
      if (s.server == SERVER_DM) {
        // Decided here, not after the drain: the data manager's "Good" may follow its
        // confirmation in the same batch of messages.
        if (m_dmConfirmedBefore) {
          m_log.Printf("OnMDCDMNotify: setting m_DMResetRequired");
          m_DMResetRequired = true;
        }
      }
    } else if (type == MDCAPI_NOTIFY_SERVER_CLOCK) {
      if (s.server == SERVER_TIC) LearnReplayClock(dataLength);
    } else if (type == MDCAPI_NOTIFY_DISCONNECTED) {
      const std::string reason(reinterpret_cast<const char*>(m_payload.data()),
                               static_cast<size_t>(dataLength));
      if (reason.find(kLoginRefusedText) != std::string::npos) {
        // A wrong user name or password stays wrong until the settings change: trying again
        // would only hammer the server (and may lock the account).
        m_log.Printf("%s: log-on refused by the server; check the user name and password",
                     s.openName);
        s.refused = true;
      }
      s.state = CONN_CLOSED;
    } else {
      CFeedRecord record;
      record.type = type;
      record.tag = tag;
      // This forces a terminator in case the library filled the whole symbol array.
      symbol[sizeof symbol - 1] = '\0';
      record.symbol = symbol;
      record.payload.assign(m_payload.begin(), m_payload.begin() + dataLength);
      ProcessMDCMessage(std::move(record));
    }
  }
}

void CInetIfWindow::LearnReplayClock(int32_t length) {
  const std::optional<CReplayClock> clock = ReplayClockOf(m_payload.data(), length);
  if (!clock) {
    m_log.Printf("GetMdcMessages: server clock of %d bytes ignored", length);
    return;
  }
  m_log.Printf("GetMdcMessages: the server replays a day: its clock %lld, speed %d, stops at %lld",
               static_cast<long long>(clock->time), clock->speed,
               static_cast<long long>(clock->end));
  SetReplayClock(*clock);
}

void CInetIfWindow::OnMDCDMNotify(int before) {
  CServer& dm = Server(SERVER_DM);
  if (before == CONN_OPENED && dm.state == CONN_CONNECTED) {
    int32_t reception = 0;
    int32_t mode = 0;
    if (QueryReception(dm, &reception, &mode) && reception != MDCAPI_RECEPTION_CONNECTED) {
      m_log.Printf("CheckConnectionStatus: m_DMConn not connected");
      CloseConnection(dm);
      if (!m_startedDM) StartDM();
      return;
    }
    m_dmConfirmedBefore = true;
    if (mode != 0 && mode != 255) m_log.Printf("OnMDCDMNotify: m_DMConn iReceptionState: %d", mode);
    if (MdcAddDMSymbol(dm.handle, kRecordFormatCommand, 0) == MDCAPI_SUCCESS) {
      m_log.Printf("OpenDMConn::OpenDMConn FMTLRT OK");
    } else {
      m_log.Printf("OpenDMConn::OpenDMConn FMTLRT failed");
    }
    m_log.Printf("DM connection confirmed");
    ReplayParked(dm);
  }
  if (before == CONN_CLOSED) return;
  if (dm.state == CONN_CLOSED) {
    m_log.Write(dm.banner);
    if (dm.refused) {
      FailParked(dm);
    } else if (before == CONN_OPENED && !m_dmConfirmedBefore && !m_startedDM) {
      // The data manager never answered: it is not running. Start it; the check reconnects.
      StartDM();
    }
  }
}

void CInetIfWindow::ReplayParked(CServer& s) {
  // The parked map is swapped out first. A request that parks again during the replay, because
  // another server is still down, then lands in a fresh map rather than the one being iterated.
  std::map<uint32_t, std::shared_ptr<CSymbolRequest>> parked;
  parked.swap(s.pending);
  for (auto& [sequence, request] : parked) {
    ProcessSymbolRequest(request);
    if (request->flags & REQF_REFUSED) PostRequestError(*request);
  }
}

// The server refused our log-on: what waits for it cannot be served. The user is told, as for
// a refused request, instead of waiting for a connection that will not come.
void CInetIfWindow::FailParked(CServer& s) {
  std::map<uint32_t, std::shared_ptr<CSymbolRequest>> parked;
  parked.swap(s.pending);
  const uint32_t bit = s.server == SERVER_TIC    ? REQF_TIC_REFUSED
                       : s.server == SERVER_HIST ? REQF_HIST_REFUSED
                                                 : REQF_DM_REFUSED;
  for (auto& [sequence, request] : parked) {
    // The low byte of the flags is cleared as ProcessSymbolRequest does, then the general refused
    // bit and this server's own bit are set.
    request->flags = (request->flags & ~0xffu) | REQF_REFUSED | bit;
    // The request has failed as a whole: it waits nowhere else, so the user hears of it once.
    for (CServer& other : m_servers) other.pending.erase(sequence);
    PostRequestError(*request);
  }
}

void CInetIfWindow::Park(CServer& s, const std::shared_ptr<CSymbolRequest>& request,
                         uint32_t flags) {
  // A refused server does not park anything. Its bits are set on the request, and the caller posts
  // the error after ProcessSymbolRequest returns.
  if (s.refused) {
    // The server refused our log-on: nothing will bring this request through until the account
    // settings change.
    request->flags |= REQF_REFUSED | (s.server == SERVER_TIC    ? REQF_TIC_REFUSED
                                      : s.server == SERVER_HIST ? REQF_HIST_REFUSED
                                                                : REQF_DM_REFUSED);
    return;
  }
  // The map is keyed by sequence, so a request parked again on the same server keeps a single
  // entry.
  s.pending[request->sequence] = request;
  request->flags |= flags;
}

void CInetIfWindow::ProcessSymbolRequest(const std::shared_ptr<CSymbolRequest>& request) {
  CSymbolRequest& r = *request;
  const char* symbol = r.symbol.c_str();
  m_log.Printf("ProcessSymbolRequest: %s", symbol);
  // Each pass clears the low byte of the flags before recomputing which servers it waits on or was
  // refused by.
  r.flags &= ~0xffu;
  CServer& tic = Server(SERVER_TIC);
  CServer& hist = Server(SERVER_HIST);
  CServer& dm = Server(SERVER_DM);
  // What was sent already is never sent again, whichever server's replay brings the request
  // back: one answer per request.
  if (r.interval == BarInterval::Minutes || r.interval == BarInterval::Ticks) {
    if (!(r.flags & REQF_HISTORY_REQUESTED)) {
      if (tic.state == CONN_CONNECTED) {
        int rc;
        if (r.interval == BarInterval::Minutes) {
          rc = MdcRequestBarData(tic.handle, symbol, r.start, r.end, r.minutes, 0, r.barSetId);
          m_log.Printf("ProcessSymbolRequest: Request sent: %s", symbol);
          if (rc != MDCAPI_SUCCESS) {
            m_log.Printf("ProcessSymbolRequest: MdcRequestBarData returns iRet: %d for %s", rc,
                         symbol);
          }
        } else {
          rc = MdcRequestTicDataEx(tic.handle, symbol, r.start, r.end, 0, r.barSetId);
          if (rc != MDCAPI_SUCCESS) {
            m_log.Printf("ProcessSymbolRequest: MdcRequestTicDataEx returns iRet: %d for %s", rc,
                         symbol);
          }
        }
        // A failed send marks the request refused for the tick server; the caller then posts the
        // error.
        r.flags |= rc == MDCAPI_SUCCESS ? REQF_HISTORY_REQUESTED : REQF_REFUSED | REQF_TIC_REFUSED;
      } else {
        Park(tic, request, REQF_PARKED | REQF_PARKED_TIC);
      }
    }
    if (!(r.flags & REQF_DM_SYMBOL_ADDED)) {
      if (dm.state == CONN_CONNECTED) {
        const int rc = MdcAddDMSymbol(dm.handle, symbol, 1);
        if (rc != MDCAPI_SUCCESS) {
          m_log.Printf("ProcessSymbolRequest: MdcAddDMSymbol returns iRet: %d for %s", rc, symbol);
          r.flags |= REQF_REFUSED | REQF_DM_REFUSED;
        } else {
          r.flags |= REQF_DM_SYMBOL_ADDED;
        }
      } else {
        Park(dm, request, REQF_PARKED | REQF_PARKED_DM);
      }
    }
  } else if (IsDailyBased(r.interval)) {
    // Quotes-only requests carry REQF_NO_HISTORY, so they only subscribe on the data manager.
    if (!(r.flags & REQF_NO_HISTORY) && !(r.flags & REQF_HISTORY_REQUESTED)) {
      if (hist.state == CONN_CONNECTED) {
        const int rc = MdcRequestHistData(hist.handle, symbol, r.start, r.end, 0, 0, 1, r.barSetId);
        if (rc != MDCAPI_SUCCESS) {
          m_log.Printf("ProcessSymbolRequest: MdcRequestHistData returns iRet: %d for %s", rc,
                       symbol);
          r.flags |= REQF_REFUSED | REQF_HIST_REFUSED;
        } else {
          r.flags |= REQF_HISTORY_REQUESTED;
        }
      } else {
        Park(hist, request, REQF_PARKED | REQF_PARKED_HIST);
      }
    }
    if (!(r.flags & REQF_DM_SYMBOL_ADDED)) {
      if (dm.state == CONN_CONNECTED) {
        const int rc = MdcAddDMSymbol(dm.handle, symbol, 1);
        if (rc != MDCAPI_SUCCESS) {
          m_log.Printf("ProcessSymbolRequest: (DWM) MdcAddDMSymbol (2) returns iRet: %d for %s", rc,
                       symbol);
          r.flags |= REQF_REFUSED | REQF_DM_REFUSED;
        } else {
          r.flags |= REQF_DM_SYMBOL_ADDED;
        }
      } else {
        Park(dm, request, REQF_PARKED | REQF_PARKED_DM);
      }
    }
  }
  m_log.Printf("ProcessSymbolRequest: Out : %s", symbol);
}

void CInetIfWindow::ProcessSymbolStop(const CSymbolRequest& request) {
  m_log.Printf("ProcessSymbolStop: %s", request.symbol.c_str());
  CServer& dm = Server(SERVER_DM);
  // A subscription still waiting for the data manager goes with the stop: replayed once the
  // data manager connects, it would leave the symbol live with nobody asking for it.
  for (auto it = dm.pending.begin(); it != dm.pending.end();) {
    // This matches by symbol, so it removes waiting subscriptions from every request for that
    // symbol, not only the stopped one.
    it = it->second->symbol == request.symbol ? dm.pending.erase(it) : std::next(it);
  }
  if (dm.state == CONN_CONNECTED) MdcRemoveDMSymbol(dm.handle, request.symbol.c_str());
}

void CInetIfWindow::OnAppInetIfNotify(int what) {
  // Only notice 2 is handled. Each call drains the whole queue, so one notice covers every request
  // pushed before it.
  if (what != 2 || m_closing) return;
  while (std::optional<std::unique_ptr<CSymbolRequest>> item = m_requests->Pop()) {
    std::shared_ptr<CSymbolRequest> request(std::move(*item));
    switch (request->type) {
      case REQ_SYMBOL:
        ProcessSymbolRequest(request);
        if (request->flags & REQF_REFUSED) PostRequestError(*request);
        break;
      case REQ_STOP_SYMBOL:
        ProcessSymbolStop(*request);
        break;
      case REQ_REINITIALISE:
        CleanupMdc();
        // A request without a config reinitialises with the current one.
        if (request->config) m_config = request->config;
        InitializeMdc();
        break;
      case REQ_QUOTES_ONLY:
        request->interval = BarInterval::Daily;
        request->flags |= REQF_NO_HISTORY;
        ProcessSymbolRequest(request);
        break;
      default:
        m_log.Printf("CInetIfWindow::OnAppInetIfNotify: hit default case, quitting");
        OnQuit();
        // An unknown request type shuts the feed down and ends the thread's event loop with code
        // 5.
        QThread::currentThread()->exit(5);
        return;
    }
  }
}

void CInetIfWindow::PostRequestError(const CSymbolRequest& request) {
  m_log.Printf("Posting error INETIF_BUFFER_WAITING to main window for %s:",
               request.symbol.c_str());
  CFeedRecord record;
  // The request's flags travel as kindFlags, so the main window can tell which server refused the
  // request.
  record.kindFlags = request.flags;
  record.symbol = request.symbol.substr(0, MDCAPI_MAX_SYMBOL);
  record.tag = request.barSetId;
  PostRecord(std::move(record));
}

void CInetIfWindow::PostUserMessage(const std::string& text) {
  CFeedRecord record;
  record.kindFlags = AI_BUF_USER_MESSAGE;
  record.symbol = text;
  PostRecord(std::move(record));
}

void CInetIfWindow::PostRecord(CFeedRecord record) {
  // The main window is signalled only when Push returns true.
  if (m_buffer->Push(std::move(record))) m_postMain(INETIF_BUFFER_WAITING, 0);
}

void CInetIfWindow::ProcessMDCMessage(CFeedRecord record) {
  // After a data-manager reconnect, every record is checked. The first data-manager message whose
  // symbol starts with the good text triggers one reset of all sets and clears the flag. The
  // record itself is posted either way.
  if (m_DMResetRequired) {
    m_log.Printf("ProcessMDCMessage: m_DMResetRequired (%d)", record.type);
    if (record.type == MDCAPI_DM_MESSAGE) {
      m_log.Printf("iType == MDCAPI_DM_MESSAGE (%s)", record.symbol.c_str());
      if (record.symbol.rfind(MDCAPI_DM_GOOD_TEXT, 0) == 0) {
        m_log.Printf("ProcessMDCMessage: calling NotifyDMRestart");
        m_postMain(INETIF_RESET_ALL, 0);
        m_DMResetRequired = false;
      }
    }
  }
  PostRecord(std::move(record));
}

bool CInetIfWindow::QueryReception(CServer& s, int32_t* reception, int32_t* mode) {
  int32_t status[MDCAPI_STATUS_INTS] = {};
  // false is returned when there is no handle or the status call fails; callers then leave the
  // connection as it is.
  if (s.handle == 0 || MdcGetConnectionStatus(s.handle, status) != MDCAPI_SUCCESS) return false;
  *reception = status[MDCAPI_STATUS_RECEPTION_STATE];
  *mode = status[MDCAPI_STATUS_MODE];
  return true;
}

void CInetIfWindow::CheckServer(CServer& s) {
  // A connected server whose reception has dropped is reopened. The data manager is also reopened
  // when its mode asks for a reconnect. An opened server that is still waiting is left alone.
  if (s.state == CONN_CONNECTED) {
    int32_t reception = 0;
    int32_t mode = 0;
    if (QueryReception(s, &reception, &mode)) {
      if (reception != MDCAPI_RECEPTION_CONNECTED) {
        if (s.server == SERVER_DM) m_log.Printf("CheckConnectionStatus: m_DMConn not connected");
        CloseConnection(s);
        OpenConnection(s);
      } else if (s.server == SERVER_DM && mode == MDCAPI_MODE_RECONNECT) {
        m_log.Printf("CheckConnectionStatus: m_DMConn iReceptionState: %d", mode);
        CloseConnection(s);
        OpenConnection(s);
      }
    }
  } else if (s.state == CONN_CLOSED && !s.refused) {
    OpenConnection(s);
  }
  ReportState(s);
}

void CInetIfWindow::ReportState(CServer& s) {
  if (s.state == s.reported) return;
  s.reported = s.state;
  m_log.Printf("Posting AI_BUF_SERVER_STATUS  %d to main window for server %d", s.state, s.server);
  CFeedRecord record;
  record.kindFlags = AI_BUF_SERVER_STATUS;
  record.server = s.server;
  record.state = s.state;
  PostRecord(std::move(record));
}

void CInetIfWindow::CheckConnectionStatus() {
  if (m_closing) return;
  // Checks run for history, tick and data manager in turn, and then the timer is re-armed for the
  // next round.
  CheckServer(Server(SERVER_HIST));
  CheckServer(Server(SERVER_TIC));
  CheckServer(Server(SERVER_DM));
  m_checkTimer->start(m_config->checkIntervalMs);
}

void CInetIfWindow::StartDM() {
  m_log.Printf("CInetIfWindow::StartDM");
  // The flag is set before the config check, so the checks on m_startedDM stop any further attempt
  // even when starting is disabled.
  m_startedDM = true;
  if (!m_config->startDataManager) return;
  QString program = QString::fromStdString(m_config->dmProgram);
  // With no program configured, a program in the application's own directory is started.
  if (program.isEmpty()) program = QCoreApplication::applicationDirPath() + "/mdcdm";
  QStringList arguments;
  for (const std::string& argument : m_config->dmArguments) {
    arguments << QString::fromStdString(argument);
  }
  qint64 pid = 0;
  if (QProcess::startDetached(program, arguments, QString(), &pid)) {
    m_dmPid = pid;
  } else {
    m_log.Printf("CInetIfWindow::StartDM: %s could not be started", program.toStdString().c_str());
  }
}

void CInetIfWindow::OnResetTic() {
  if (m_closing) return;
  CServer& tic = Server(SERVER_TIC);
  CloseConnection(tic);
  OpenConnection(tic);
}

void CInetIfWindow::OnQuit() {
  // Repeat calls do nothing. Setting m_closing also makes queued OnMdcNotify, OnResetTic and timer
  // calls return at once.
  if (m_closing) return;
  m_log.Printf("closing down");
  for (CServer& s : m_servers) {
    if (s.state == CONN_OPENED || s.state == CONN_CONNECTED) CloseConnection(s);
  }
  m_closing = true;
  if (m_checkTimer != nullptr) m_checkTimer->stop();
  if (m_initialised) {
    for (CServer& s : m_servers) CloseConnection(s);
    MdcSetLogSink(nullptr, nullptr);
    MdcRelease();
    m_initialised = false;
  }
  // Without a feed no replay goes on: the market's time is the machine's again.
  ClearReplayClock();
  m_log.Close();
  // Leaving the event loop ends the feed thread once this call returns.
  QThread::currentThread()->quit();
}
