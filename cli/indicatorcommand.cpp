#include "cli/indicatorcommand.h"

#include <cstdio>
#include <memory>
#include <string>

#include "base/localtime.h"
#include "base/strprintf.h"
#include "cli/cliargs.h"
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
  if (kindIndex < 0) return {{0, "Support"}, {1, "Resistance"}};
  const CIndicatorKind& kind = IndicatorKind(kindIndex);
  for (int k = 0; k < 4; ++k) {
    if (kind.plots[k].name) columns.push_back({k, kind.plots[k].name});
  }
  return columns;
}

std::string FormatCell(float value) {
  return StrPrintf("%.9g", static_cast<double>(value));
}

}  // namespace

int RunIndicatorCommand(std::vector<std::string> args) {
  CCliLoadOptions options;
  if (const auto error = TakeLoadOptions(&args, &options)) {
    std::fprintf(stderr, "veltrix-cli indicator: %s\n", error->c_str());
    return kExitUsage;
  }
  std::string kindName;
  bool haveKind = false;
  std::vector<CCliKeyValue> settings;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg != "--kind" && arg != "--param") {
      std::fprintf(stderr, "veltrix-cli indicator: unknown argument %s\n", arg.c_str());
      return kExitUsage;
    }
    if (i + 1 >= args.size()) {
      std::fprintf(stderr, "veltrix-cli indicator: %s needs a value\n", arg.c_str());
      return kExitUsage;
    }
    const std::string& value = args[++i];
    if (arg == "--kind") {
      kindName = value;
      haveKind = true;
      continue;
    }
    const std::optional<CCliKeyValue> setting = SplitKeyValue(value);
    if (!setting) {
      std::fprintf(stderr, "veltrix-cli indicator: --param needs KEY=VALUE, not %s\n",
                   value.c_str());
      return kExitUsage;
    }
    settings.push_back(*setting);
  }
  if (!haveKind) {
    std::fprintf(stderr, "veltrix-cli indicator: --kind NAME is required\n");
    return kExitUsage;
  }
  CBarFileLoad load = LoadCliBars(options);
  CBarSet& set = *load.set;
  std::unique_ptr<CIndicator> indicator = CreateIndicator(kindName, &set, false);
  if (!indicator) return kExitUsage;  // the factory has reported the unknown kind

  // The kind's factory parameters, each changed by the --param of its key.
  const int kindIndex = FindIndicatorKind(kindName);
  std::vector<CIndicatorParam> params = FactoryParameters(kindName);
  if (const auto refused = ApplyParamSettings(kindName, settings, &params)) {
    std::fprintf(stderr, "veltrix-cli indicator: %s\n", refused->c_str());
    return kExitUsage;
  }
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
      if (result && result->m_draw[column.plot]) out += FormatCell(result->m_value[column.plot]);
    }
    out += "\n";
    std::fwrite(out.data(), 1, out.size(), stdout);
  }
  std::fflush(stdout);
  return load.status == BarFileStatus::Ok ? kExitOk : kExitFailed;
}
