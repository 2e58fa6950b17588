// The feed side: CInetIfWindow lives on the feed thread and alone calls the vendor library. It
// keeps the three connections (tick server, history server, data manager) with their states,
// supervises them every two seconds, turns symbol requests into vendor requests (parking those
// whose server is not connected and replaying them when it confirms), and hands every vendor
// message to the user-interface thread through the message buffer. Feed thread only, except
// the constructor (any thread, before the feed thread starts).
#pragma once

#include <QObject>
#include <array>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "feed/feedconfig.h"
#include "feed/feedlog.h"
#include "feed/feedtypes.h"
#include "feed/lockedqueue.h"
#include "mdc/mdcapi.h"

class QTimer;

using CRequestQueue = CLockedQueue<std::unique_ptr<CSymbolRequest>>;
using CMessageBuffer = CLockedQueue<CFeedRecord>;
// Posts the WM_APP_INETIF_MAIN notice (kind, value) to the user-interface thread.
using CPostMainFn = std::function<void(int kind, int value)>;

class CInetIfWindow : public QObject {
  Q_OBJECT
 public:
  CInetIfWindow(std::shared_ptr<const CFeedConfig> config, CRequestQueue* requests,
                CMessageBuffer* buffer, CPostMainFn postMain);
  ~CInetIfWindow() override;

  // The pid of the data manager this window started, or 0.
  qint64 StartedDataManagerPid() const { return m_dmPid.load(); }

 public slots:
  // The feed thread's start-up: logs on and opens the three connections, arms the check.
  void Start();
  // WM_APP_INETIF_NOTIFY: requests wait in the queue (other first parameters are ignored).
  void OnAppInetIfNotify(int what);
  // WM_APP_MDC_TIC / _HIST / _DM: vendor messages wait on the connection of `server`.
  void OnMdcNotify(int server);
  // WM_APP_RESET_TIC: close and reopen the tick-server connection.
  void OnResetTic();
  // WM_APP_INETIF_QUIT: close the connections and end the feed thread's loop.
  void OnQuit();

 private:
  struct CServer {
    int server = 0;  // SERVER_TIC, SERVER_HIST, SERVER_DM
    int32_t kind = 0;
    const char* openName = "";
    const char* banner = "";
    MdcHandle handle = 0;
    int state = CONN_CLOSED;
    int reported = -1;
    // The last log-on was refused: no new attempt until re-initialised.
    bool refused = false;
    // Parked requests by sequence number.
    std::map<uint32_t, std::shared_ptr<CSymbolRequest>> pending;
    // A notice for this connection is on its way; the vendor's further calls add nothing.
    std::atomic<bool> noticePending{false};
    CInetIfWindow* window = nullptr;
  };

  static void VendorNotify(void* context);
  CServer& Server(int server) { return m_servers[server - 1]; }

  void InitializeMdc();
  void CleanupMdc();
  void OpenConnection(CServer& s);
  void CloseConnection(CServer& s);
  void GetMdcMessages(CServer& s);
  // The tick server replays a day: the market clock follows its clock (payload in m_payload).
  void LearnReplayClock(int32_t length);
  void OnServerNotify(CServer& s, int before);
  void OnMDCDMNotify(int before);
  void ReplayParked(CServer& s);
  void FailParked(CServer& s);
  void ProcessMDCMessage(CFeedRecord record);
  void ProcessSymbolRequest(const std::shared_ptr<CSymbolRequest>& request);
  void ProcessSymbolStop(const CSymbolRequest& request);
  void Park(CServer& s, const std::shared_ptr<CSymbolRequest>& request, uint32_t flags);
  void PostRequestError(const CSymbolRequest& request);
  void PostRecord(CFeedRecord record);
  void PostUserMessage(const std::string& text);
  void CheckConnectionStatus();
  void CheckServer(CServer& s);
  void ReportState(CServer& s);
  bool QueryReception(CServer& s, int32_t* reception, int32_t* mode);
  void StartDM();
  std::string HostFor(const CServer& s) const;

  std::shared_ptr<const CFeedConfig> m_config;
  CRequestQueue* m_requests;
  CMessageBuffer* m_buffer;
  CPostMainFn m_postMain;
  CFeedLog m_log;
  std::array<CServer, 3> m_servers;
  QTimer* m_checkTimer = nullptr;
  std::vector<uint8_t> m_payload;  // grows only when the library asks for more
  bool m_DMResetRequired = false;
  bool m_dmConfirmedBefore = false;
  bool m_closing = false;
  bool m_startedDM = false;
  bool m_initialised = false;
  std::atomic<qint64> m_dmPid{0};
};
