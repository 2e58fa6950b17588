#include "cli/barscommand.h"

#include <cstdio>

#include "cli/cliargs.h"

int RunBarsCommand(std::vector<std::string> args) {
  CCliLoadOptions options;
  if (const auto error = TakeLoadOptions(&args, &options)) {
    std::fprintf(stderr, "veltrix-cli bars: %s\n", error->c_str());
    return kExitUsage;
  }
  std::string exportPath;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--export") {
      if (i + 1 >= args.size()) {
        std::fprintf(stderr, "veltrix-cli bars: --export needs a value\n");
        return kExitUsage;
      }
      exportPath = args[++i];
    } else {
      std::fprintf(stderr, "veltrix-cli bars: unknown argument %s\n", args[i].c_str());
      return kExitUsage;
    }
  }

  const CBarFileLoad load = LoadCliBars(options);
  const CBarSet& set = *load.set;
  std::printf("Interval: %s\nBars: %d\n", set.GetIntervalName().c_str(), set.GetCount());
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
