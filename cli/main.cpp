// veltrix-cli: the engine without windows, for batch work, scripts and tests.
#include "base/prompts.h"
#include "cli/autoscancommand.h"
#include "cli/barscommand.h"
#include "cli/cliargs.h"
#include "cli/cliprogram.h"
#include "cli/feedcommand.h"
#include "cli/indicatorcommand.h"
#include "cli/optimizecommand.h"
#include "cli/reportcommand.h"
#include "cli/srdistcommand.h"
#include "cli/workspacecommand.h"

namespace {

// The commands, in the order the help lists them. A new command is its file with its
// registration function, one line here and its source in CMakeLists.txt.
constexpr void (*kCommands[])(CCliProgram&) = {
    AddBarsCommand,          AddIndicatorCommand,      AddReportCommand,   AddScanTspcCommand,
    AddScanDeviationCommand, AddMiniReportCommand,     AddHistSimCommand,  AddFeedCommand,
    AddWorkspaceCommand,     AddSrDistributionCommand, AddAutoscanCommand, AddPortfolioCommand,
};

}  // namespace

int main(int argc, char** argv) {
  CCliProgram program;
  for (const auto add : kCommands) add(program);
  CStderrPrompts prompts;
  SetUserPrompts(&prompts);
  const int status = program.Run(argc, argv);
  SetUserPrompts(nullptr);
  return status;
}
