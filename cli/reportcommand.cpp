#include "cli/reportcommand.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "base/fileio.h"
#include "cli/cliargs.h"
#include "data/barset.h"
#include "indicators/kinds.h"
#include "indicators/primitives.h"
#include "tradesignal/signalreport.h"
#include "tradesignal/tradesignal.h"

namespace {

constexpr const char* kTradeSignalKind = "VeltrixTS";
// What an empty report leaves on standard error.
constexpr const char* kNoTradesText = "No Trades Resulted";

void Complain(const std::string& text) {
  std::fprintf(stderr, "veltrix-cli report: %s\n", text.c_str());
}

// The money-management word of a block key ("MEB" ... "MPR", in their stored order).
int32_t* MoneyManagementWord(CMoneyManagementBlock* block, const std::string& key) {
  struct CWordKey {
    const char* key;
    int32_t CMoneyManagementBlock::*word;
  };
  static constexpr CWordKey kWords[] = {
      {"MEB", &CMoneyManagementBlock::m_mmEnabled},
      {"MSB", &CMoneyManagementBlock::m_startBalance},
      {"MCPU", &CMoneyManagementBlock::m_sharesPerUnit},
      {"MRI", &CMoneyManagementBlock::m_rriMode},
      {"MRD", &CMoneyManagementBlock::m_rrdMode},
      {"MFI", &CMoneyManagementBlock::m_rriAmount},
      {"MFD", &CMoneyManagementBlock::m_rrdAmount},
      {"MMG", &CMoneyManagementBlock::m_reserved7},
      {"MPR", &CMoneyManagementBlock::m_equityUsage},
  };
  for (const CWordKey& entry : kWords) {
    if (key == entry.key) return &(block->*entry.word);
  }
  return nullptr;
}

struct CExportKind {
  const char* name;
  int type;
};
constexpr CExportKind kExportKinds[] = {
    {"equity", kExportEquityLine},
    {"trades", kExportTradeByTrade},
    {"summary", kExportAllTradeSummary},
    {"ntz", kExportNtz},
};

struct CReportOptions {
  std::vector<CCliKeyValue> params;
  CMoneyManagementBlock mm;
  CReportView view;
  bool haveRange = false;
  int32_t first = 0;
  int32_t last = 0;
  int exportType = 0;
  std::string exportPath;
  int32_t step = 0;
};

// The command's own options (after the load options were taken); an error text when one is
// malformed or unknown.
std::optional<std::string> ParseReportOptions(const std::vector<std::string>& args,
                                              CReportOptions* options) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const bool twoValues = arg == "--export";
    if (arg != "--param" && arg != "--mm" && arg != "--view" && arg != "--range" &&
        arg != "--export" && arg != "--step") {
      return "unknown argument " + arg;
    }
    if (i + 1 >= args.size() || (twoValues && i + 2 >= args.size())) {
      return arg + (twoValues ? " needs a type and a file" : " needs a value");
    }
    const std::string& value = args[++i];
    if (arg == "--param" || arg == "--mm") {
      const std::optional<CCliKeyValue> setting = SplitKeyValue(value);
      if (!setting) return arg + " needs KEY=VALUE, not " + value;
      if (arg == "--param") {
        options->params.push_back(*setting);
        continue;
      }
      int32_t* word = MoneyManagementWord(&options->mm, setting->key);
      if (!word) return "no money-management word " + setting->key;
      const std::optional<long long> number = ParseCliInteger(setting->value);
      if (!number || *number < INT32_MIN || *number > INT32_MAX) {
        return "--mm " + setting->key + " needs a whole number, not " + setting->value;
      }
      *word = static_cast<int32_t>(*number);
    } else if (arg == "--view") {
      options->view = CReportView{};
      options->view.m_viewAll = value == "all";
      options->view.m_viewLong = value == "long";
      options->view.m_viewShort = value == "short";
      if (value != "all" && value != "long" && value != "short") {
        return "--view takes all, long or short, not " + value;
      }
    } else if (arg == "--range") {
      const size_t colon = value.find(':');
      const std::optional<long long> first =
          colon == std::string::npos ? std::nullopt : ParseCliInteger(value.substr(0, colon));
      const std::optional<long long> last =
          colon == std::string::npos ? std::nullopt : ParseCliInteger(value.substr(colon + 1));
      if (!first || !last || *first < 0 || *last < *first || *last > INT32_MAX) {
        return "--range needs FIRST:LAST bar numbers with FIRST <= LAST, not " + value;
      }
      options->haveRange = true;
      options->first = static_cast<int32_t>(*first);
      options->last = static_cast<int32_t>(*last);
    } else if (arg == "--step") {
      const std::optional<long long> step = ParseCliInteger(value);
      if (!step || *step < 0 || *step > INT32_MAX - 1) {
        return "--step needs a whole number of 0 or more, not " + value;
      }
      options->step = static_cast<int32_t>(*step);
    } else {
      options->exportType = 0;
      for (const CExportKind& kind : kExportKinds) {
        if (value == kind.name) options->exportType = kind.type;
      }
      if (options->exportType == 0) {
        return "--export takes equity, trades, summary or ntz, not " + value;
      }
      options->exportPath = args[++i];
    }
  }
  return std::nullopt;
}

bool WriteOutput(const std::string& path, const std::string& text) {
  if (path == "-") {
    return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() &&
           std::fflush(stdout) == 0;
  }
  return WriteFileAtomically(path, text);
}

}  // namespace

int RunReportCommand(std::vector<std::string> args) {
  CCliLoadOptions load;
  if (const auto error = TakeLoadOptions(&args, &load)) {
    Complain(*error);
    return kExitUsage;
  }
  CReportOptions options;
  if (const auto error = ParseReportOptions(args, &options)) {
    Complain(*error);
    return kExitUsage;
  }
  std::vector<CIndicatorParam> params = FactoryParameters(kTradeSignalKind);
  if (const auto refused = ApplyParamSettings(kTradeSignalKind, options.params, &params)) {
    Complain(*refused);
    return kExitUsage;
  }

  CBarFileLoad loaded = LoadCliBars(load);
  if (loaded.status != BarFileStatus::Ok) return kExitFailed;  // the loader has said why
  CBarSet& set = *loaded.set;
  if (options.haveRange && options.last >= set.GetCount()) {
    Complain("--range " + std::to_string(options.first) + ":" + std::to_string(options.last) +
             " lies beyond the file's " + std::to_string(set.GetCount()) + " bars");
    return kExitUsage;
  }
  // The trade signal computes through the primitives library; without it nothing can run.
  if (!BindPrimitives()) return kExitFailed;

  std::unique_ptr<CIndicator> made = CreateIndicator(kTradeSignalKind, &set, false);
  auto* signal = dynamic_cast<CTradeSignalIndicator*>(made.get());
  if (!signal) return kExitFailed;
  signal->m_format.mm = options.mm;
  signal->m_view = options.view;
  for (const CIndicatorParam& param : params) signal->AddParameter(param);
  signal->SetKindIndex(FindIndicatorKind(kTradeSignalKind));
  set.AttachIndicator(std::move(made));

  auto runReport = [&](const CReportRequest& request) {
    if (options.haveRange) signal->m_range = CReportRange{true, options.first, options.last};
    return RunTradeSignalReport(*signal, request);
  };
  CReportRequest summary;
  summary.m_summaryOnly = true;
  if (runReport(summary).m_empty) {
    std::fprintf(stderr, "%s\n", kNoTradesText);
    return kExitOk;
  }
  const std::string& text = ReportSummaryText();
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);

  if (options.exportType == 0) return kExitOk;
  std::string exported;
  CReportRequest request;
  request.m_withTables = true;
  request.m_withTrades = true;
  request.m_exportType = options.exportType;
  request.m_exportStep = options.step;
  request.m_exportSink = &exported;
  runReport(request);
  if (!WriteOutput(options.exportPath, exported)) {
    Complain("cannot write " + options.exportPath);
    return kExitFailed;
  }
  return kExitOk;
}
