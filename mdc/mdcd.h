// mdcd: the tick server (connection kind 2) and the history server (kind 4) on one TCP port.
// It checks each log-on against the accounts file, answers bar, tick and history requests in
// packets of the vendor's layouts (the last one flagged), and streams live trades and quote
// snapshots to data managers that subscribe symbols. All work runs on the thread that calls
// Run; Stop may be called from any thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "mdc/accounts.h"
#include "mdc/market.h"
#include "mdc/replay.h"
#include "mdc/serverloop.h"

namespace mdc {

struct CMdcdOptions {
  std::string dataFolder;  // bar text files; empty: the market model only
  // Empty: the loopback address of each family the machine has.
  std::string listenHost;
  int port = 27500;  // 0 picks a free port
  std::string accountsFile;
  // A refused log-on is answered only after this long, which slows down password guessing.
  int refusalDelayMs = 1000;
  // Seconds added to the clock, so a test can place "now" inside or outside the session.
  int32_t clockOffset = 0;
  // How many times faster than real time the clock runs from the start (a fast mode for
  // tests: live trades come that much sooner); with a replay, the replayed day's speed.
  int clockSpeed = 1;
  // A replayed day (replay.h) instead of the real clock; `clockOffset` is then not used.
  std::optional<CReplayDay> replay;
  // How long after the first live subscription the replayed day starts to run.
  std::chrono::milliseconds replayLead{1000};
  // Records per answer packet.
  size_t packetRecords = 1000;
  // A connection that has not logged on after this long is dropped.
  std::chrono::milliseconds logonTimeout = CServerLoop::kDefaultLogonTimeout;
};

class CMdcServer : public IServerHandler {
 public:
  explicit CMdcServer(CMdcdOptions options);
  // Loads the accounts and binds the port. False with `error` set when the port cannot be
  // bound; an unreadable accounts file is logged and refuses every log-on.
  bool Start(std::string* error);
  int Port() const { return m_loop.Port(); }
  void Run();
  // The server's clock now: real time, or the replayed moment.
  int32_t Now() const;
  void Stop() { m_loop.Stop(); }

  void OnAccepted(ConnId id) override;
  void OnFrame(ConnId id, uint16_t type, const uint8_t* body, size_t size) override;
  void OnClosed(ConnId id) override;
  void OnTimer() override;

 private:
  using Clock = std::chrono::steady_clock;
  // The day state a quote snapshot tells.
  struct DayState {
    int32_t time = 0;  // of the last trade
    float open = 0, high = 0, low = 0, last = 0, prev = 0;
    int32_t lastVolume = 0;
    int64_t totalVolume = 0;
    int32_t trades = 0;
  };
  struct Live {
    std::string symbol;
    int snapshotMs = 2000;
    Clock::time_point nextSnapshot;
    int32_t today = 0;           // local midnight the trades belong to
    std::vector<CTrade> trades;  // today's, the whole day
    size_t next = 0;             // trades[0, next) have been sent
    DayState todayState;         // of trades[0, next)
    DayState previousDay;        // the last trading day before today, complete
  };
  struct Session {
    int32_t kind = 0;
    bool loggedOn = false;
    bool refusing = false;
    Clock::time_point refuseAt;
    std::string user;
    std::map<std::string, Live> live;
  };

  void Logon(ConnId id, Session& s, const uint8_t* body, size_t size);
  void Answer(ConnId id, uint16_t type, const uint8_t* body, size_t size);
  void SendPackets(ConnId id, int32_t type, const std::string& symbol, int32_t tag, int32_t start,
                   int32_t end, int minutes, size_t count, const void* records);
  void LiveAdd(ConnId id, Session& s, const uint8_t* body, size_t size);
  void RollDay(Live& live, int32_t now);
  void SendQuote(ConnId id, const Live& live, bool trade, int32_t now);
  void Drop(ConnId id, const std::string& why);
  // A replay's clock as the tick-server clients learn it.
  void SendClock(ConnId id, Clock::time_point tick);
  // Tells every tick-server client when the replay's clock starts or stops running.
  void BroadcastClockChange(Clock::time_point tick);

  CMdcdOptions m_options;
  CServerClock m_clock;
  bool m_replayEndLogged = false;
  int m_clockSpeedTold = 0;  // the running speed the clients were last told
  CServerLoop m_loop;
  CAccounts m_accounts;
  CMarketData m_market;
  std::map<ConnId, Session> m_sessions;
};

}  // namespace mdc
