// Builds without Qt have no feed: the command does not exist there.
#include "cli/cliargs.h"
#include "cli/feedcommand.h"

bool HasFeedCommand() {
  return false;
}

int RunFeedCommand(const char*, std::vector<std::string>) {
  return kExitUsage;
}
