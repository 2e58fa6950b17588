/*
 * Runs the sr-distribution command: the Veltrix2 indicator over one bar file, then the list of
 * price levels where its stop held. The option callbacks fill a shared CSrDistributionOptions and
 * refuse out-of-range values as usage errors. RunSrDistribution applies the parameters, loads the
 * bars, binds the primitives library and attaches the indicator to the set. It then passes set,
 * indicator and settings to ComputeSrDistribution, and DistributionText puts the levels under the
 * two slider values and the headings.
 */
#include "cli/srdistcommand.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "base/strprintf.h"
#include "cli/cliargs.h"
#include "cli/cliprogram.h"
#include "data/barset.h"
#include "indicators/kinds.h"
#include "indicators/primitives.h"
#include "tools/srdistribution.h"

namespace {

// Filled while parsing and read once by RunSrDistribution.
struct CSrDistributionOptions {
  CCliLoadOptions load;
  std::vector<CCliKeyValue> params;
  CSrSettings settings;
};

void Complain(const std::string& text) {
  std::fprintf(stderr, "veltrix-cli sr-distribution: %s\n", text.c_str());
}

// What the window shows: the two slider values, the list's headings and its lines.
std::string DistributionText(const CSrSettings& settings, const std::vector<CSrLevel>& levels) {
  // With the defaults the head reads "Bars Back: 50" and "Degree: 1", then the three headings two
  // tabs apart; each level follows on its own line as FormatSrLevel writes it.
  std::string text = StrPrintf("Bars Back: %d\nDegree: %d\n%s\t\t%s\t\t%s\n", settings.barsBack,
                               settings.degree, kSrHeadings[0], kSrHeadings[1], kSrHeadings[2]);
  for (const CSrLevel& level : levels) text += FormatSrLevel(level) + "\n";
  return text;
}

int RunSrDistribution(const CSrDistributionOptions& options) {
  std::vector<CIndicatorParam> params = FactoryParameters(kSrIndicatorName);
  // Parameters are checked against Veltrix2's factory list before the file is read, so a bad key
  // or value is status 2 even when the file cannot be opened.
  if (const auto refused = ApplyParamSettings(kSrIndicatorName, options.params, &params)) {
    Complain(*refused);
    return kExitUsage;
  }
  CBarFileLoad loaded = LoadCliBars(options.load, "sr-distribution");
  if (loaded.status != BarFileStatus::Ok) return kExitFailed;  // the loader has said why
  CBarSet& set = *loaded.set;
  // Veltrix2 computes through the primitives library; without it nothing can run.
  if (!BindPrimitives()) return kExitFailed;

  std::unique_ptr<CIndicator> made = CreateIndicator(kSrIndicatorName, &set, false);
  if (!made) return kExitFailed;
  // The raw pointer is taken before `made` is moved into the set, to reach the indicator
  // afterwards.
  CIndicator* veltrix2 = made.get();
  for (const CIndicatorParam& param : params) veltrix2->AddParameter(param);
  veltrix2->SetKindIndex(FindIndicatorKind(kSrIndicatorName));
  set.AttachIndicator(std::move(made));

  const std::string text =
      DistributionText(options.settings, ComputeSrDistribution(set, *veltrix2, options.settings));
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
  return kExitOk;
}

// A whole number within [low, high] for option `name`.
CCliTake TakeRange(const char* name, int low, int high, int* value) {
  // The callback captures the bounds and the target pointer by value, so it stays usable after
  // this function returns. "--bars-back 49" gives "--bars-back takes a whole number from 50 to
  // 200: 49" and leaves the value unchanged.
  return [=](const std::string& text) -> std::optional<std::string> {
    const std::optional<long long> number = ParseCliInteger(text);
    if (!number || *number < low || *number > high) {
      return StrPrintf("%s takes a whole number from %d to %d: ", name, low, high) + text;
    }
    *value = static_cast<int>(*number);
    return std::nullopt;
  };
}

}  // namespace

void AddSrDistributionCommand(CCliProgram& program) {
  // Shared by every callback and the run lambda, keeping the settings alive until the run.
  auto options = std::make_shared<CSrDistributionOptions>();
  CLI::App& command = program.AddCommand(
      "sr-distribution",
      "Computes Veltrix2 over FILE and lists the price levels where its stop held",
      [options] { return RunSrDistribution(*options); });
  AddLoadOptions(command, &options->load);
  AddParamOption(command, &options->params,
                 "Changes one of Veltrix2's parameters by its key (RISK=4, MONYRISK=1.5); "
                 "repeatable");
  AddValueOption(command, "--by", "price|time",
                 "Orders the levels by price, highest first (default), or by time, latest first",
                 [options](const std::string& value) -> std::optional<std::string> {
                   if (value != "price" && value != "time") {
                     return "--by takes price or time, not " + value;
                   }
                   // Any other word was refused above, so only the two orders reach this line.
                   options->settings.order =
                       value == "price" ? SrOrder::kByPrice : SrOrder::kByTime;
                   return std::nullopt;
                 });
  AddValueOption(
      command, "--bars-back", "N",
      StrPrintf("How many bars before the last one are scanned (%d to %d, default %d)",
                kSrBarsBackMin, kSrBarsBackMax, kSrBarsBackMin),
      TakeRange("--bars-back", kSrBarsBackMin, kSrBarsBackMax, &options->settings.barsBack));
  AddValueOption(command, "--degree", "D",
                 StrPrintf("The least number of bars in a row with the same stop that makes a "
                           "level (%d to %d, default %d)",
                           kSrDegreeMin, kSrDegreeMax, kSrDegreeMin),
                 TakeRange("--degree", kSrDegreeMin, kSrDegreeMax, &options->settings.degree));
}
