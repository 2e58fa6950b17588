// What the autoscan feed tests share. The data folder they serve with mdcd: the daily sample's
// dates under the symbols S00, S01, ..., each symbol's prices rotated by 3 bars, so the newest bars
// differ and some symbols alert; and the list text of symbols.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/tests/tempdir.h"
#include "feed/feedconfig.h"
#include "feed/feedview.h"
#include "feed/tests/feedtestsupport.h"

// Writes SYMBOL.txt for `count` symbols into `dir`; returns the symbols in order.
std::vector<std::string> WriteScanDataFolder(const CTempDir& dir, int count);
// The lines of `text` split at LF.
std::vector<std::string> SplitLines(const std::string& text);
// The first `count` symbols as a list text, each followed by `lineEnd`.
std::string ScanListOf(const std::vector<std::string>& symbols, size_t count,
                       const char* lineEnd = "\r\n");

// mdcd serving a data folder (with the accounts of `accountsFile`) and mdcdm, on free ports of
// 127.0.0.1, as the scan feed tests run them; both are killed with the object.
class CScanServers {
 public:
  CScanServers(const std::string& dataFolder, const std::string& accountsFile);
  // Starts both and waits until they accept connections.
  bool Start();
  // The feed set-up that reaches them as `user`, its log in `logFolder`.
  CFeedConfig Config(const std::string& user, const std::string& password,
                     const std::string& logFolder) const;

  int serverPort;
  int dmPort;
  CServerProcess mdcd;
  CServerProcess mdcdm;
};

// The main window as the feed sees it: the connection states and the feed records handled.
class CCountingView final : public IFeedView {
 public:
  void SetServerStatus(int server, int state) override { states[server] = state; }
  void BeginFeedRecord() override { ++records; }
  std::map<int, int> states;
  int64_t records = 0;
};
// The records the feed hands over during `ms`, after the ones still under way have settled.
int64_t RecordsDuring(const CCountingView& view, int ms);
