/*
 * Implements the bars command. Registration creates one options struct that the parser fills and
 * the run lambda reads once parsing succeeds. RunBars loads FILE through LoadCliBars and prints
 * the interval and bar count. It then either streams the bar lines to standard output without the
 * export header, or writes the full export to OUT.
 */
#include "cli/barscommand.h"

#include <cstdio>
#include <memory>
#include <string>

#include "cli/cliargs.h"
#include "cli/cliprogram.h"

namespace {

struct CBarsOptions {
  CCliLoadOptions load;
  std::string exportPath;
};

int RunBars(const CBarsOptions& options) {
  const std::string& exportPath = options.exportPath;
  const CBarFileLoad load = LoadCliBars(options.load, "bars");
  if (load.status == BarFileStatus::CannotOpen) return kExitFailed;
  const CBarSet& set = *load.set;
  std::printf("Interval: %s\nBars: %d\n", set.GetIntervalName().c_str(), set.GetCount());
  // A load that read the file only in part still prints its bars, but the command exits with
  // kExitFailed.
  int status = load.status == BarFileStatus::Ok ? kExitOk : kExitFailed;
  if (exportPath.empty()) {
    const std::string text = FormatBarExport(set, "\n");
    // The header belongs to the export file; standard output gets the bar lines only.
    const size_t firstBar = text.find('\n') + 1;
    std::fwrite(text.data() + firstBar, 1, text.size() - firstBar, stdout);
  } else if (!WriteBarExport(exportPath, set)) {
    std::fprintf(stderr, "veltrix-cli bars: cannot write %s\n", exportPath.c_str());
    status = kExitFailed;
  }
  std::fflush(stdout);
  return status;
}

}  // namespace

void AddBarsCommand(CCliProgram& program) {
  // The shared_ptr is captured by the run lambda, which keeps the struct alive after this function
  // returns, since the options bound below write into it during the later parse.
  auto options = std::make_shared<CBarsOptions>();
  CLI::App& command = program.AddCommand(
      "bars", "Loads FILE as a new file chart does and prints its interval, bar count and bars",
      [options] { return RunBars(*options); });
  AddLoadOptions(command, &options->load);
  command
      .add_option("--export", options->exportPath,
                  "Writes the bars to OUT in the export format instead of printing them")
      ->type_name("OUT");
}
