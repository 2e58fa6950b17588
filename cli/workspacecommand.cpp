/*
 * Registers the "workspace" command and runs it. A shared options object is bound to the FILE
 * argument and the --write option, and the command's callback passes it to RunWorkspace once
 * parsing has filled it. RunWorkspace reads the file, prints its description, and writes a copy
 * only when an output path was given.
 */
#include "cli/workspacecommand.h"

#include <cstdio>
#include <memory>
#include <string>

#include "chart/record/chartrecord.h"
#include "chart/record/chartrequest.h"
#include "cli/cliargs.h"
#include "cli/cliprogram.h"
#include "indicators/kinds.h"
#include "indicators/settings.h"
#include "workspace/workspacefile.h"

namespace {

struct CWorkspaceOptions {
  std::string path;
  std::string writePath;
};

// Returns kExitFailed when the read or the write fails. The description is printed and flushed
// before any write, so it still appears when the write fails.
int RunWorkspace(const CWorkspaceOptions& options) {
  // Keys a chart record lacks keep what a new chart holds: the factory indicator records.
  CIndicatorSettingsTable table;
  InitIndicatorDefaults(table, CFormatBlocks{});
  // The new chart record built from the default table is the template that the reader fills in
  // from each chart in the file.
  const CWorkspaceRead read =
      ReadWorkspaceFile(options.path, NewChartRecord(table, CFormatBlocks{}, CChartRequest{}));
  if (!read.Ok()) {
    std::fprintf(stderr, "%s\n", read.MessageText());
    return kExitFailed;
  }
  std::fputs(DescribeWorkspace(read.workspace).c_str(), stdout);
  std::fflush(stdout);
  // An empty writePath means --write was not given, so nothing is written.
  if (!options.writePath.empty() &&
      WriteWorkspaceFile(options.writePath, read.workspace) != WorkspaceWriteStatus::kOk) {
    std::fprintf(stderr, "veltrix-cli workspace: cannot write %s\n", options.writePath.c_str());
    return kExitFailed;
  }
  return kExitOk;
}

}  // namespace

void AddWorkspaceCommand(CCliProgram& program) {
  // The options are held by a shared pointer so that the callback and the option bindings point at
  // one object that outlives this function.
  auto options = std::make_shared<CWorkspaceOptions>();
  CLI::App& command = program.AddCommand(
      "workspace", "Reads a workspace file as the program opens one and prints its charts",
      [options] { return RunWorkspace(*options); });
  command.add_option("FILE", options->path, "The workspace file (.aws)")->required();
  command
      .add_option("--write", options->writePath,
                  "Writes the workspace back to OUT through the program's own writer")
      ->type_name("OUT.aws");
}
