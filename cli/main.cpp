// veltrix-cli: the engine without windows, for batch work, scripts and tests.
#include <cstdio>
#include <string>
#include <vector>

#include "base/prompts.h"
#include "cli/barscommand.h"
#include "cli/cliargs.h"
#include "cli/feedcommand.h"
#include "cli/indicatorcommand.h"
#include "cli/reportcommand.h"

namespace {

void PrintUsage() {
  std::fprintf(
      stderr,
      "usage: veltrix-cli COMMAND ...\n"
      "  bars FILE [--from YYYYMMDD] [--to YYYYMMDD] [--session HHMM-HHMM]\n"
      "            [--minutes N] [--export OUT]\n"
      "  indicator FILE --kind NAME [--param KEY=VALUE]... [--from YYYYMMDD]\n"
      "            [--to YYYYMMDD] [--session HHMM-HHMM]\n"
      "  report FILE [--param KEY=VALUE]... [--mm KEY=VALUE]... [--view all|long|short]\n"
      "            [--range FIRST:LAST] [--export equity|trades|summary|ntz OUT] [--step N]\n");
  if (HasFeedCommand()) {
    std::fprintf(stderr,
                 "  feed SYMBOL [--interval daily|weekly|monthly|Nmin|Nticks] [--days N]\n"
                 "              [--server HOST:PORT] [--user U] [--password-file F]\n"
                 "              [--live SECONDS]\n");
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    PrintUsage();
    return kExitUsage;
  }
  CStderrPrompts prompts;
  SetUserPrompts(&prompts);
  const std::string command = argv[1];
  std::vector<std::string> args(argv + 2, argv + argc);
  int status = kExitUsage;
  if (command == "bars") {
    status = RunBarsCommand(std::move(args));
  } else if (command == "indicator") {
    status = RunIndicatorCommand(std::move(args));
  } else if (command == "report") {
    status = RunReportCommand(std::move(args));
  } else if (command == "feed" && HasFeedCommand()) {
    status = RunFeedCommand(argv[0], std::move(args));
  } else {
    std::fprintf(stderr, "veltrix-cli: unknown command %s\n", command.c_str());
    PrintUsage();
  }
  SetUserPrompts(nullptr);
  return status;
}
