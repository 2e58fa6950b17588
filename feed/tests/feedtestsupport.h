// Helpers for the feed tests: waiting on the event loop, answer payloads in the vendor's
// layouts, a recording main window, and the market-data servers as real processes.
#pragma once

#include <QProcess>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "feed/feedconfig.h"
#include "feed/feedtypes.h"
#include "feed/feedview.h"

// Processes events until `done` holds or `timeoutMs` passed; returns `done()`.
bool WaitFor(const std::function<bool()>& done, int timeoutMs);
// Processes events for `ms`.
void PumpFor(int ms);

struct CTestBar {
  int32_t time;
  double open, high, low, close;
  int32_t volume;
};
struct CTestTick {
  int32_t time;
  int32_t flags;  // bit 0: a trade
  double price;
  int32_t volume;
};

CFeedRecord HistoryRecord(const std::string& symbol, uint16_t tag, bool last,
                          const std::vector<CTestBar>& bars);
CFeedRecord BarRecord(const std::string& symbol, uint16_t tag, bool last,
                      const std::vector<CTestBar>& bars);
CFeedRecord TickRecord(const std::string& symbol, uint16_t tag, bool last,
                       const std::vector<CTestTick>& ticks);

// The main window's side, recorded.
class CRecordingView final : public IFeedView {
 public:
  void SetServerStatus(int server, int state) override;
  void ShowStatusText(const std::string& text) override { statusTexts.push_back(text); }
  std::vector<std::string> statusTexts;
  std::vector<std::pair<int, int>> serverStates;
  int State(int server) const;
};

// A free TCP port on 127.0.0.1 (free when asked; the caller binds it soon after).
int FreePort();

// The folder of the test program, where mdcd and mdcdm are built too.
std::string ProgramFolder();

// One server process, started with its arguments and killed on destruction.
class CServerProcess {
 public:
  CServerProcess(std::string program, std::vector<std::string> arguments);
  ~CServerProcess();
  void AddArguments(const std::vector<std::string>& arguments) {
    m_arguments.insert(m_arguments.end(), arguments.begin(), arguments.end());
  }
  // Starts and waits until it accepts connections on `port`.
  bool Start(int port);
  void Kill();
  bool Running() const;

 private:
  std::string m_program;
  std::vector<std::string> m_arguments;
  std::unique_ptr<QProcess> m_process;
};

// Writes an mdcd accounts file holding `user` with `password`; false when mdcd refused.
bool WriteAccounts(const std::string& path, const std::string& user, const std::string& password);

// mdcd and mdcdm as processes on free ports of 127.0.0.1, for one account, and the feed's
// settings to reach them.
// The feed's settings for servers on 127.0.0.1: the tick and history server at `serverPort`,
// the data manager at `dmPort`, never started by the feed itself.
CFeedConfig LoopbackFeedConfig(const std::string& user, const std::string& password, int serverPort,
                               int dmPort, const std::string& logFolder);

class CLoopbackServers {
 public:
  // `folder` holds the accounts file and the feed's logs.
  CLoopbackServers(std::string folder, std::string user, std::string password);
  // Stores the account and starts mdcd, with `mdcdArguments` besides where it listens and its
  // accounts, then mdcdm on it; false when any of that failed.
  bool Start(const std::vector<std::string>& mdcdArguments);
  // Settings for the feed: these servers, the account, logs in the folder, and no data manager
  // of its own.
  CFeedConfig FeedConfig() const;

 private:
  std::string m_folder;
  std::string m_user;
  std::string m_password;
  int m_serverPort = FreePort();
  int m_dmPort = FreePort();
  std::unique_ptr<CServerProcess> m_mdcd;
  std::unique_ptr<CServerProcess> m_mdcdm;
};

// Waits until `port` on 127.0.0.1 accepts a connection.
bool PortOpen(int port, int timeoutMs);
