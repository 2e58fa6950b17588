/*
 * Adds the indicator command, which loads a bar file, attaches one indicator kind with its factory
 * parameters changed by --param, and writes every bar with the kind's plot values as CSV on
 * standard output. RunIndicator resolves the kind name, builds the parameters, loads bars, then
 * creates and configures the indicator before handing it to the bar set. It keeps a raw pointer to
 * read each bar's results afterwards. PlotColumns chooses which plot slots become columns.
 */
#include "cli/indicatorcommand.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "base/localtime.h"
#include "base/strprintf.h"
#include "cli/cliargs.h"
#include "cli/cliprogram.h"
#include "data/barset.h"
#include "indicators/kinds.h"
#include "indicators/primitives.h"

namespace {

struct CPlotColumn {
  int plot;
  std::string name;
};

// The plots a kind draws, by their factory names.
std::vector<CPlotColumn> PlotColumns(int kindIndex) {
  std::vector<CPlotColumn> columns;
  // Without a kind entry, two fixed columns are written: slot 0 as Support and slot 1 as
  // Resistance.
  if (kindIndex < 0) return {{0, "Support"}, {1, "Resistance"}};
  const CIndicatorKind& kind = IndicatorKind(kindIndex);
  // A slot without a name gets no column, so a kind naming slots 0 and 2 gets two columns that
  // still read slots 0 and 2.
  for (int k = 0; k < 4; ++k) {
    if (kind.plots[k].name) columns.push_back({k, kind.plots[k].name});
  }
  return columns;
}

std::string FormatCell(float value) {
  // Nine significant digits print any float so it reads back to the same value; 1.5f prints as
  // 1.5, without trailing zeros.
  return StrPrintf("%.9g", static_cast<double>(value));
}

struct CIndicatorOptions {
  CCliLoadOptions load;
  std::string kindName;
  std::vector<CCliKeyValue> settings;
};

void Complain(const std::string& text) {
  std::fprintf(stderr, "veltrix-cli indicator: %s\n", text.c_str());
}

int RunIndicator(const CIndicatorOptions& options) {
  // The name as the kinds spell it, whatever the case it was typed in.
  const std::string kindName = KindNameIgnoringCase(options.kindName, true);
  if (kindName.empty()) {
    Complain(UnknownKindText(options.kindName, true));
    return kExitUsage;
  }
  // The kind's factory parameters, each changed by the --param of its key.
  const int kindIndex = FindIndicatorKind(kindName);
  std::vector<CIndicatorParam> params = FactoryParameters(kindName);
  if (const auto refused = ApplyParamSettings(kindName, options.settings, &params)) {
    Complain(*refused);
    return kExitUsage;
  }
  CBarFileLoad load = LoadCliBars(options.load, "indicator");
  // Only an unopenable file stops here; other loads that are not Ok still print what was read and
  // return kExitFailed at the end.
  if (load.status == BarFileStatus::CannotOpen) return kExitFailed;
  CBarSet& set = *load.set;
  std::unique_ptr<CIndicator> indicator = CreateIndicator(kindName, &set, false);
  if (!indicator) return kExitUsage;
  // The proprietary kinds compute through the primitives library; without it nothing can run.
  if (!BindPrimitives()) return kExitFailed;
  for (const CIndicatorParam& param : params) indicator->AddParameter(param);
  if (kindIndex >= 0) indicator->SetKindIndex(kindIndex);
  CIndicator* ind = indicator.get();
  set.AttachIndicator(std::move(indicator));

  const std::vector<CPlotColumn> columns = PlotColumns(kindIndex);
  std::string out = "date,time,open,high,low,close,volume";
  for (const CPlotColumn& column : columns) out += "," + column.name;
  out += "\n";
  std::fwrite(out.data(), 1, out.size(), stdout);
  for (int i = 0; i < set.GetCount(); ++i) {
    const CBar& bar = set.GetBar(i);
    out = FormatLocalTime(bar.time, "%Y%m%d,%H%M%S");
    out += "," + FormatCell(bar.open) + "," + FormatCell(bar.high) + "," + FormatCell(bar.low) +
           "," + FormatCell(bar.close) + StrPrintf(",%d", bar.volume);
    const CIndicatorBar* result = ind->GetBar(i);
    for (const CPlotColumn& column : columns) {
      out += ",";
      // An empty cell stands for a bar without a result or with that plot not drawn, so every row
      // keeps the header's column count.
      if (result && result->m_draw[column.plot]) out += FormatCell(result->m_value[column.plot]);
    }
    out += "\n";
    std::fwrite(out.data(), 1, out.size(), stdout);
  }
  std::fflush(stdout);
  return load.status == BarFileStatus::Ok ? kExitOk : kExitFailed;
}

}  // namespace

void AddIndicatorCommand(CCliProgram& program) {
  auto options = std::make_shared<CIndicatorOptions>();
  CLI::App& command = program.AddCommand(
      "indicator", "Computes one indicator kind over FILE and prints its plots as CSV",
      [options] { return RunIndicator(*options); });
  AddLoadOptions(command, &options->load);
  command
      .add_option("--kind", options->kindName,
                  "The indicator kind by its name, blanks included (\"Moving Average\")")
      ->type_name("NAME")
      ->required();
  AddParamOption(command, &options->settings,
                 "Changes one of the kind's parameters by its key (Length1=20); repeatable");
}
