// mdcdm: the local data manager. Programs connect to it on localhost (connection kind 1) and
// add symbols; it streams quote records for them: GENERALLONG (19) or, for symbols with an
// exchange suffix ("BMW.DE"), INTERNATIONALLONG (23) for every trade and every snapshot, and
// an LRT record (28) with every snapshot. It logs on to mdcd with each client's own user name
// and password (which it keeps in memory only) and gets the quotes from there; a client's
// log-on is confirmed once mdcd has accepted it. When mdcd is lost the client's status turns
// to reconnect mode (MDCAPI_MODE_RECONNECT) while the data manager keeps trying; every
// (re)connection to mdcd is followed by the "Good" message (type 29). All work runs on the
// thread that calls Run; Stop may be called from any thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "mdc/serverloop.h"
#include "mdc/wire.h"

namespace mdc {

struct CMdcdmOptions {
  std::string serverHost = "127.0.0.1";
  int serverPort = 27500;
  // Empty: the loopback address of each family the machine has, so that "localhost" reaches the
  // data manager whichever address the name resolves to first.
  std::string listenHost;
  int port = 27501;    // 0 picks a free port
  int quoteMs = 2000;  // snapshot cadence per symbol
  int retryMs = 1000;  // between attempts to reach mdcd
  // A client that has not logged on after this long is dropped.
  std::chrono::milliseconds logonTimeout = CServerLoop::kDefaultLogonTimeout;
};

class CDataManager : public IServerHandler {
 public:
  explicit CDataManager(CMdcdmOptions options);
  bool Start(std::string* error);
  int Port() const { return m_loop.Port(); }
  void Run();
  void Stop() { m_loop.Stop(); }

  void OnAccepted(ConnId id) override;
  void OnConnected(ConnId id, bool ok) override;
  void OnFrame(ConnId id, uint16_t type, const uint8_t* body, size_t size) override;
  void OnClosed(ConnId id) override;
  void OnTimer() override;

 private:
  using Clock = std::chrono::steady_clock;
  struct Client {
    bool loggedOn = false;   // the client sent its log-on
    bool confirmed = false;  // and it was confirmed
    std::string user;
    std::string password;
    ConnId upstream = 0;
    bool upstreamUp = false;
    bool retryPending = false;
    Clock::time_point retryAt;
    int32_t mode = 0;
    std::set<std::string> symbols;
  };

  void ClientFrame(ConnId id, Client& c, uint16_t type, const uint8_t* body, size_t size);
  void UpstreamFrame(ConnId up, ConnId clientId, Client& c, uint16_t type, const uint8_t* body,
                     size_t size);
  void StartUpstream(ConnId clientId, Client& c);
  void UpstreamLost(ConnId clientId, Client& c);
  void SendQuoteRecords(ConnId clientId, const CLiveQuote& q);
  void SendMessage(ConnId clientId, int32_t type, const std::string& symbol,
                   const std::vector<uint8_t>& payload);
  void SendStatus(ConnId clientId, Client& c, int32_t mode);
  void DropClient(ConnId id, const std::string& why);

  CMdcdmOptions m_options;
  CServerLoop m_loop;
  std::map<ConnId, Client> m_clients;
  std::map<ConnId, ConnId> m_upstreamClient;  // upstream connection -> its client
};

// The quote record (type 19 or 23 layout) and the LRT record of a live quote.
std::vector<uint8_t> QuoteRecordOf(const CLiveQuote& q);
std::vector<uint8_t> LrtRecordOf(const CLiveQuote& q);
// True for symbols quoted as INTERNATIONALLONG: those with an exchange suffix.
bool IsInternational(const std::string& symbol);

}  // namespace mdc
