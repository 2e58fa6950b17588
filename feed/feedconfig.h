// What the feed worker needs to log on and to find its servers. A plain record, copied into the
// feed thread at start-up and with every re-initialise request.
#pragma once

#include <string>
#include <vector>

#include "feed/accountsettings.h"

struct CFeedConfig {
  CAccountSettings account;
  // Tick and history server: "host" or "host:port". Empty means the vendor's default server
  // host; the account's "Send Through Local Host" setting replaces the host by "localhost".
  std::string serverHost;
  // The local data manager, "localhost" or "localhost:port".
  std::string dmHost = "localhost";
  // Folder of the feed log files.
  std::string logFolder = ".";
  // Start the data manager program when its connection cannot be made.
  bool startDataManager = true;
  // The data manager program; empty means "mdcdm" in the program's own folder.
  std::string dmProgram;
  std::vector<std::string> dmArguments;
  // Period of the connection check.
  int checkIntervalMs = 2000;
};

// The host the tick and history connections open to.
std::string TickServerHost(const CFeedConfig& config);
