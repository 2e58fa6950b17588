// veltrix-cli: the engine without windows, for batch work, scripts and tests.
#include <cstdio>
#include <string>
#include <vector>

#include "base/prompts.h"
#include "cli/barscommand.h"
#include "cli/cliargs.h"
#include "cli/feedcommand.h"
#include "cli/indicatorcommand.h"
#include "cli/optimizecommand.h"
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
      "            [--range FIRST:LAST] [--export equity|trades|summary|ntz OUT] [--step N]\n"
      "  scan-tspc FILE [--best-deviation] [--best-interval] [--mode profit|quenmark|exp]\n"
      "            [--long] [--short] [--partial N] [--threads N] [--param KEY=VALUE]...\n"
      "  scan-deviation FILE --start S --end E --step D [--threads N]\n"
      "            [--param KEY=VALUE]...\n"
      "  mini-report FILE [--param KEY=VALUE]...\n"
      "  histsim FILE [--hist KEY=VALUE]... [--threads N] [--param KEY=VALUE]...\n"
      "            [--bars OUT]\n");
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
  } else if (command == "scan-tspc") {
    status = RunScanTspcCommand(std::move(args));
  } else if (command == "scan-deviation") {
    status = RunScanDeviationCommand(std::move(args));
  } else if (command == "mini-report") {
    status = RunMiniReportCommand(std::move(args));
  } else if (command == "histsim") {
    status = RunHistSimCommand(std::move(args));
  } else if (command == "feed" && HasFeedCommand()) {
    status = RunFeedCommand(argv[0], std::move(args));
  } else {
    std::fprintf(stderr, "veltrix-cli: unknown command %s\n", command.c_str());
    PrintUsage();
  }
  SetUserPrompts(nullptr);
  return status;
}
