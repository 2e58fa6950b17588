#include "cli/optimizecommand.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>

#include "base/fileio.h"
#include "base/localtime.h"
#include "base/strprintf.h"
#include "cli/cliargs.h"
#include "data/barset.h"
#include "indicators/kinds.h"
#include "indicators/primitives.h"
#include "tradesignal/optimize.h"
#include "tradesignal/report.h"
#include "tradesignal/signalreport.h"
#include "tradesignal/tradesignal.h"

namespace {

constexpr const char* kTradeSignalKind = "VeltrixTS";
constexpr const char* kBarsHeader = "date,time,tspc,deviation,position,entry,exit,codes\n";

// --- SIGINT as the progress window's STOP button ---

volatile sig_atomic_t g_interrupted = 0;

extern "C" void OnInterrupt(int) {
  g_interrupted = 1;
}

// While it lives, SIGINT only raises the flag that the progress reports as STOP; the handler
// the process had before comes back afterwards, so a later Ctrl+C ends the program as usual.
class CInterruptWatch {
 public:
  CInterruptWatch() {
    g_interrupted = 0;
    struct sigaction action = {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    m_installed = sigaction(SIGINT, &action, &m_previous) == 0;
  }
  ~CInterruptWatch() {
    if (m_installed) sigaction(SIGINT, &m_previous, nullptr);
  }
  CInterruptWatch(const CInterruptWatch&) = delete;
  CInterruptWatch& operator=(const CInterruptWatch&) = delete;

 private:
  struct sigaction m_previous = {};
  bool m_installed = false;
};

// The progress window on standard error: "\rScan Progress 37%" while a terminal watches, nothing
// when standard error goes to a file or pipe, whose reader wants only the real messages.
class CStderrProgress final : public IOptimizerProgress {
 public:
  CStderrProgress() : m_terminal(isatty(STDERR_FILENO) == 1) {}

  void Open(const std::string& title) override {
    m_title = title;
    m_shown = -1;
  }
  bool Update(int64_t done, int64_t total) override {
    if (m_terminal && total > 0) {
      const int percent = static_cast<int>(std::clamp<int64_t>(done * 100 / total, 0, 100));
      if (percent != m_shown) {
        std::fprintf(stderr, "\r%s %d%%", m_title.c_str(), percent);
        std::fflush(stderr);
        m_shown = percent;
      }
    }
    return g_interrupted != 0;
  }
  void Close() override {
    if (m_terminal && m_shown >= 0) std::fputs("\n", stderr);
    m_shown = -1;
  }

 private:
  bool m_terminal;
  std::string m_title;
  int m_shown = -1;
};

// --- options ---

struct COptionKind {
  const char* name;
  bool takesValue;
};
struct COption {
  std::string name;
  std::string value;
};

// Splits the command's own options (after the load options were taken) by `kinds`; an error
// text for an unknown option or a missing value.
std::optional<std::string> SplitOptions(const std::vector<std::string>& args,
                                        std::initializer_list<COptionKind> kinds,
                                        std::vector<COption>* options) {
  for (size_t i = 0; i < args.size(); ++i) {
    const auto kind = std::find_if(kinds.begin(), kinds.end(),
                                   [&](const COptionKind& s) { return args[i] == s.name; });
    if (kind == kinds.end()) return "unknown argument " + args[i];
    COption option{args[i], std::string()};
    if (kind->takesValue) {
      if (i + 1 >= args.size()) return args[i] + " needs a value";
      option.value = args[++i];
    }
    options->push_back(std::move(option));
  }
  return std::nullopt;
}

// What every one of these commands takes besides the file.
struct CCommonOptions {
  std::vector<CCliKeyValue> params;
  int threads = 0;
};

// Takes --param and --threads; false when `option` is neither. An error text in `error`.
bool TakeCommonOption(const COption& option, CCommonOptions* common, std::string* error) {
  if (option.name == "--param") {
    const std::optional<CCliKeyValue> setting = SplitKeyValue(option.value);
    if (!setting) {
      *error = "--param needs KEY=VALUE, not " + option.value;
    } else {
      common->params.push_back(*setting);
    }
    return true;
  }
  if (option.name == "--threads") {
    const std::optional<long long> threads = ParseCliInteger(option.value);
    if (!threads || *threads < 0 || *threads > 1024) {
      *error = "--threads needs a number of worker threads from 0 (one per core) to 1024, not " +
               option.value;
    } else {
      common->threads = static_cast<int>(*threads);
    }
    return true;
  }
  return false;
}

// The historical-simulation words --hist may set, by their field names.
struct CHistKey {
  const char* key;
  int32_t CHistSimBlock::*word;  // null for the one float word
  int32_t min;
  int32_t max;
};
constexpr CHistKey kHistKeys[] = {
    {"sampleDays", &CHistSimBlock::m_sampleDays, INT32_MIN, INT32_MAX},
    {"reselectDays", &CHistSimBlock::m_reselectDays, 0, INT32_MAX},
    {"firstTspc", &CHistSimBlock::m_firstTspc, 0, 10},
    {"algorithm", &CHistSimBlock::m_algorithm, 0, 4},
    {"firstDeviation", nullptr, 0, 0},
    {"scanMode", &CHistSimBlock::m_scanMode, kScanBestProfit, kScanBestExpectancy},
    {"autoDeviation", &CHistSimBlock::m_autoDeviation, 0, 1},
    {"autoTspc", &CHistSimBlock::m_autoTspc, 0, 1},
    {"flipTspc", &CHistSimBlock::m_flipTspc, 0, 1},
    {"flipRange", &CHistSimBlock::m_flipRange, 0, INT32_MAX},
    {"tspcRange", &CHistSimBlock::m_tspcRange, 0, 10},
    {"fullTspcRange", &CHistSimBlock::m_fullTspcRange, 0, 1},
    {"scanShort", &CHistSimBlock::m_scanShort, 0, 1},
    {"scanLong", &CHistSimBlock::m_scanLong, 0, 1},
};

std::optional<std::string> SetHistWord(const std::string& text, CHistSimBlock* block) {
  const std::optional<CCliKeyValue> setting = SplitKeyValue(text);
  if (!setting) return "--hist needs KEY=VALUE, not " + text;
  const auto entry = std::find_if(std::begin(kHistKeys), std::end(kHistKeys),
                                  [&](const CHistKey& k) { return setting->key == k.key; });
  if (entry == std::end(kHistKeys)) return "no historical-simulation word " + setting->key;
  if (entry->word == nullptr) {
    const std::optional<float> value = ParseCliFloat(setting->value);
    if (!value) return "--hist " + setting->key + " needs a number, not " + setting->value;
    block->m_firstDeviation = *value;
    return std::nullopt;
  }
  const std::optional<long long> value = ParseCliInteger(setting->value);
  if (!value || *value < entry->min || *value > entry->max) {
    return StrPrintf("--hist %s needs a whole number from %d to %d, not %s", entry->key, entry->min,
                     entry->max, setting->value.c_str());
  }
  block->*(entry->word) = static_cast<int32_t>(*value);
  return std::nullopt;
}

// Takes one of Scan TSPC's own options into the request; an error text when its value is bad.
std::string TakeScanTspcOption(const COption& option, CScanTspcRequest* request, bool* onlyLong,
                               bool* onlyShort) {
  if (option.name == "--best-deviation") {
    request->m_bestDeviation = true;
  } else if (option.name == "--best-interval") {
    request->m_bestInterval = true;
  } else if (option.name == "--long") {
    *onlyLong = true;
  } else if (option.name == "--short") {
    *onlyShort = true;
  } else if (option.name == "--mode") {
    static constexpr struct {
      const char* word;
      int32_t mode;
    } kModes[] = {
        {"profit", kScanBestProfit}, {"quenmark", kScanBestQuenmark}, {"exp", kScanBestExpectancy}};
    const auto mode = std::find_if(std::begin(kModes), std::end(kModes),
                                   [&](const auto& m) { return option.value == m.word; });
    if (mode == std::end(kModes))
      return "--mode takes profit, quenmark or exp, not " + option.value;
    request->m_criterion.m_scanMode = mode->mode;
  } else {
    const std::optional<long long> range = ParseCliInteger(option.value);
    if (!range || *range < 1 || *range > 5) {
      return "--partial needs a TSPC range from 1 to 5, not " + option.value;
    }
    request->m_partialRange = static_cast<int32_t>(*range);
  }
  return std::string();
}

// --- the chart ---

// A bar file with the trade signal attached.
struct CSignalChart {
  std::unique_ptr<CBarSet> set;
  CTradeSignalIndicator* signal = nullptr;
};

class CCommand {
 public:
  explicit CCommand(const char* name) : m_name(name) {}

  void Complain(const std::string& text) const {
    std::fprintf(stderr, "veltrix-cli %s: %s\n", m_name, text.c_str());
  }

  // Takes the load options and then the command's own options by `kinds` out of `args`; false
  // after a complaint.
  bool TakeArguments(std::vector<std::string>* args, std::initializer_list<COptionKind> kinds,
                     CCliLoadOptions* load, std::vector<COption>* options) const {
    std::optional<std::string> error = TakeLoadOptions(args, load);
    if (!error) error = SplitOptions(*args, kinds, options);
    if (error) Complain(*error);
    return !error;
  }

  // The trade signal's parameters with the --param settings; empty after a complaint.
  std::optional<std::vector<CIndicatorParam>> Parameters(const CCommonOptions& common) const {
    std::vector<CIndicatorParam> params = FactoryParameters(kTradeSignalKind);
    if (const auto refused = ApplyParamSettings(kTradeSignalKind, common.params, &params)) {
      Complain(*refused);
      return std::nullopt;
    }
    return params;
  }

  // Loads the file and attaches the trade signal with `params`, the historical-simulation
  // block, the progress and the worker count (attaching runs the historical simulation when
  // the block switches it on). The exit status of a failure, which the loader or the binding
  // has already explained.
  std::optional<int> Open(const CCliLoadOptions& load, const std::vector<CIndicatorParam>& params,
                          const CHistSimBlock& hist, int threads, IOptimizerProgress* progress,
                          CSignalChart* chart) const {
    CBarFileLoad loaded = LoadCliBars(load);
    if (loaded.status != BarFileStatus::Ok) return kExitFailed;
    // The trade signal computes through the primitives library; without it nothing can run.
    if (!BindPrimitives()) return kExitFailed;
    chart->set = std::move(loaded.set);
    std::unique_ptr<CIndicator> made = CreateIndicator(kTradeSignalKind, chart->set.get(), false);
    chart->signal = dynamic_cast<CTradeSignalIndicator*>(made.get());
    if (!chart->signal) return kExitFailed;
    chart->signal->m_format.hist = hist;
    chart->signal->SetProgress(progress);
    chart->signal->SetSearchThreads(threads);
    for (const CIndicatorParam& param : params) chart->signal->AddParameter(param);
    chart->signal->SetKindIndex(FindIndicatorKind(kTradeSignalKind));
    chart->set->AttachIndicator(std::move(made));
    return std::nullopt;
  }

 private:
  const char* m_name;
};

bool WriteOutput(const std::string& path, const std::string& text) {
  if (path == "-") {
    return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() &&
           std::fflush(stdout) == 0;
  }
  return WriteFileAtomically(path, text);
}

void PrintText(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

// A finished procedure: its text on standard output; a stopped one says so. A refusal was
// already shown through the prompts.
int FinishProcedure(const COptimizeResult& result) {
  switch (result.m_status) {
    case OptimizeStatus::kDone:
      PrintText(result.m_text);
      return kExitOk;
    case OptimizeStatus::kCanceled:
      std::fprintf(stderr, "%s\n", kOptCanceledText);
      return kExitFailed;
    default:
      return kExitFailed;
  }
}

// One line per bar of the walk-forward run: what was in force there and what the bar did.
std::string FormatHistBars(const CBarSet& set, const CTradeSignalIndicator& signal) {
  std::string out = kBarsHeader;
  const int count = std::min(set.GetCount(), signal.GetResultCount());
  out.reserve(out.size() + static_cast<size_t>(count) * 48);
  for (int i = 0; i < count; ++i) {
    const int32_t time = set.GetBar(i).time;
    out += FormatLocalTime(time, "%Y%m%d,%H%M,");
    if (const CHistSnapshot* snapshot = signal.Snapshot(i)) {
      out += StrPrintf("%d,%.2f,", snapshot->m_tspc, snapshot->m_deviation);
    } else {
      out += ",,";
    }
    const CTradeSignalBar& bar = signal.Record(i);
    out += StrPrintf("%d,", bar.m_position);
    if (bar.m_entered) out += StrPrintf("%.4f", bar.m_entryPrice);
    out += ',';
    if (bar.m_exit2) {
      out += StrPrintf("%.4f", bar.m_exitPrice2);
    } else if (bar.m_exited) {
      out += StrPrintf("%.4f", bar.m_exitPrice);
    }
    out += ',';
    out += bar.ExitCodes();
    out += '\n';
  }
  return out;
}

}  // namespace

int RunScanTspcCommand(std::vector<std::string> args) {
  const CCommand command("scan-tspc");
  CCliLoadOptions load;
  std::vector<COption> options;
  if (!command.TakeArguments(&args,
                             {{"--best-deviation", false},
                              {"--best-interval", false},
                              {"--mode", true},
                              {"--long", false},
                              {"--short", false},
                              {"--partial", true},
                              {"--threads", true},
                              {"--param", true}},
                             &load, &options))
    return kExitUsage;
  CCommonOptions common;
  CScanTspcRequest request;
  bool onlyLong = false;
  bool onlyShort = false;
  for (const COption& option : options) {
    std::string error;
    if (!TakeCommonOption(option, &common, &error)) {
      error = TakeScanTspcOption(option, &request, &onlyLong, &onlyShort);
    }
    if (!error.empty()) {
      command.Complain(error);
      return kExitUsage;
    }
  }
  // Naming neither trade type means both, as the dialog starts with both checked.
  if (onlyLong || onlyShort) {
    request.m_criterion.m_long = onlyLong;
    request.m_criterion.m_short = onlyShort;
  }
  const auto params = command.Parameters(common);
  if (!params) return kExitUsage;

  CStderrProgress progress;
  request.m_search.m_threads = common.threads;
  request.m_search.m_progress = &progress;
  CSignalChart chart;
  if (const auto failed =
          command.Open(load, *params, CHistSimBlock{}, common.threads, &progress, &chart)) {
    return *failed;
  }
  COptimizeResult result;
  {
    const CInterruptWatch watch;
    result = ScanTspc(*chart.signal, request);
  }
  return FinishProcedure(result);
}

int RunScanDeviationCommand(std::vector<std::string> args) {
  const CCommand command("scan-deviation");
  CCliLoadOptions load;
  std::vector<COption> options;
  if (!command.TakeArguments(&args,
                             {{"--start", true},
                              {"--end", true},
                              {"--step", true},
                              {"--threads", true},
                              {"--param", true}},
                             &load, &options))
    return kExitUsage;
  CCommonOptions common;
  std::optional<float> start;
  std::optional<float> end;
  std::optional<float> step;
  for (const COption& option : options) {
    std::string error;
    if (!TakeCommonOption(option, &common, &error)) {
      std::optional<float>& field = option.name == "--start" ? start
                                    : option.name == "--end" ? end
                                                             : step;
      field = ParseCliFloat(option.value);
      if (!field) error = option.name + " needs a number, not " + option.value;
    }
    if (!error.empty()) {
      command.Complain(error);
      return kExitUsage;
    }
  }
  if (!start || !end || !step) {
    command.Complain("--start, --end and --step are all needed");
    return kExitUsage;
  }
  if (!(*step >= 0.000001f && *step <= 10.0f)) {
    command.Complain(kOptBadStepText);
    return kExitUsage;
  }
  if (*end < *start) {
    command.Complain("--end lies below --start, so there is no DEVIATION to try");
    return kExitUsage;
  }
  const auto params = command.Parameters(common);
  if (!params) return kExitUsage;

  CStderrProgress progress;
  CSignalChart chart;
  if (const auto failed =
          command.Open(load, *params, CHistSimBlock{}, common.threads, &progress, &chart)) {
    return *failed;
  }
  CSearchOptions search;
  search.m_threads = common.threads;
  search.m_progress = &progress;
  COptimizeResult result;
  {
    const CInterruptWatch watch;
    result = ScanDeviation(*chart.signal, *start, *end, *step, search);
  }
  return FinishProcedure(result);
}

int RunMiniReportCommand(std::vector<std::string> args) {
  const CCommand command("mini-report");
  CCliLoadOptions load;
  std::vector<COption> options;
  if (!command.TakeArguments(&args, {{"--param", true}}, &load, &options)) return kExitUsage;
  CCommonOptions common;
  for (const COption& option : options) {
    std::string error;
    TakeCommonOption(option, &common, &error);
    if (!error.empty()) {
      command.Complain(error);
      return kExitUsage;
    }
  }
  const auto params = command.Parameters(common);
  if (!params) return kExitUsage;
  CSignalChart chart;
  if (const auto failed =
          command.Open(load, *params, CHistSimBlock{}, common.threads, nullptr, &chart)) {
    return *failed;
  }
  return FinishProcedure(MiniReport(*chart.signal));
}

int RunHistSimCommand(std::vector<std::string> args) {
  const CCommand command("histsim");
  CCliLoadOptions load;
  std::vector<COption> options;
  if (!command.TakeArguments(
          &args, {{"--hist", true}, {"--threads", true}, {"--param", true}, {"--bars", true}},
          &load, &options))
    return kExitUsage;
  CCommonOptions common;
  CHistSimBlock hist;
  std::string barsPath;
  for (const COption& option : options) {
    std::string error;
    if (TakeCommonOption(option, &common, &error)) {
      // --param or --threads
    } else if (option.name == "--hist") {
      if (const auto bad = SetHistWord(option.value, &hist)) error = *bad;
    } else {
      barsPath = option.value;
    }
    if (!error.empty()) {
      command.Complain(error);
      return kExitUsage;
    }
  }
  const auto params = command.Parameters(common);
  if (!params) return kExitUsage;

  hist.m_histEnabled = 1;
  CStderrProgress progress;
  CSignalChart chart;
  {
    // Attaching the trade signal runs the simulation.
    const CInterruptWatch watch;
    if (const auto failed = command.Open(load, *params, hist, common.threads, &progress, &chart)) {
      return *failed;
    }
  }
  // STOP switches the simulation off; what it reached is still reported.
  const bool stopped = chart.signal->m_format.hist.m_histEnabled == 0;
  int status = stopped ? kExitFailed : kExitOk;
  if (BuildSummaryReport(*chart.signal).m_empty) {
    std::fprintf(stderr, "%s\n", kOptNoTradesText);
  } else {
    PrintText(ReportSummaryText());
  }
  if (!barsPath.empty() && !WriteOutput(barsPath, FormatHistBars(*chart.set, *chart.signal))) {
    command.Complain("cannot write " + barsPath);
    status = kExitFailed;
  }
  if (stopped) std::fprintf(stderr, "%s\n", kOptCanceledText);
  return status;
}
