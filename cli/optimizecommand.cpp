/*
 * Adds four commands that load a bar file, attach the trade-signal kind and run one procedure over
 * it: scan-tspc, scan-deviation, mini-report and histsim. Each command's options live in a shared
 * object filled by parser callbacks. Its Run function builds the parameters and opens the chart
 * through CCommand, then runs the procedure and turns the result into an exit status. During the
 * searches and the simulation, CInterruptWatch turns SIGINT into a global flag that
 * CStderrProgress::Update returns as STOP, while the same progress draws a percentage on a
 * terminal.
 */
#include "cli/optimizecommand.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "base/fileio.h"
#include "base/localtime.h"
#include "base/strprintf.h"
#include "cli/cliargs.h"
#include "cli/cliprogram.h"
#include "data/barset.h"
#include "indicators/kinds.h"
#include "indicators/primitives.h"
#include "tradesignal/optimize.h"
#include "tradesignal/report.h"
#include "tradesignal/signalreport.h"
#include "tradesignal/tradesignal.h"

namespace {

// The factory name of the trade signal: parameters, creation and the kind index all go through it.
constexpr const char* kTradeSignalKind = "VeltrixTS";
// Header of the --bars CSV; FormatHistBars writes these eight fields on every row.
constexpr const char* kBarsHeader = "date,time,tspc,deviation,position,entry,exit,codes\n";

// --- SIGINT as the progress window's STOP button ---

volatile sig_atomic_t g_interrupted = 0;

// Sets the flag and nothing else; the progress reads it on its next Update.
extern "C" void OnInterrupt(int) {
  g_interrupted = 1;
}

// While it lives, SIGINT only raises the flag that the progress reports as STOP; the handler
// the process had before comes back afterwards, so a later Ctrl+C ends the program as usual.
class CInterruptWatch {
 public:
  // The flag is cleared first so a Ctrl+C seen by an earlier watch does not stop this one. The old
  // action is kept for the destructor, and if installing fails nothing is restored later.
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
  // Whether standard error is a terminal is decided once, here.
  CStderrProgress() : m_terminal(isatty(STDERR_FILENO) == 1) {}

  void Open(const std::string& title) override {
    m_title = title;
    m_shown = -1;
  }
  // The line is redrawn only when the percentage changes, so even a million steps draw it at most
  // 101 times; 370 done of 1000 gives 37%. A total of 0 draws nothing. Returning true asks the
  // caller to stop, which happens once SIGINT has raised the flag.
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
  // The newline follows only if a percentage was drawn, so later messages start on a fresh line.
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

// What every one of these commands takes: the file with its load options and the trade signal's
// parameters; the searches also their worker count.
struct CSignalOptions {
  CCliLoadOptions load;
  std::vector<CCliKeyValue> params;
  int threads = 0;
};

// A non-number or a value outside 0 to 1024 gives the error text and leaves threads unchanged.
std::optional<std::string> TakeThreads(const std::string& value, int* threads) {
  const std::optional<long long> number = ParseCliInteger(value);
  if (!number || *number < 0 || *number > 1024) {
    return "--threads needs a number of worker threads from 0 (one per core) to 1024, not " + value;
  }
  *threads = static_cast<int>(*number);
  return std::nullopt;
}

void AddSignalOptions(CLI::App& command, CSignalOptions* options) {
  AddLoadOptions(command, &options->load);
  AddParamOption(command, &options->params,
                 "Changes a trade signal parameter by its key, as report does; repeatable");
}

void AddThreadsOption(CLI::App& command, CSignalOptions* options) {
  AddValueOption(
      command, "--threads", "N",
      "Worker threads of the search, 0 to 1024 (default 0: one per core)",
      [options](const std::string& value) { return TakeThreads(value, &options->threads); });
}

// The historical-simulation words --hist may set, by their field names.
struct CHistKey {
  const char* key;
  int32_t CHistSimBlock::*word;  // null for the one float word
  int32_t min;
  int32_t max;
};
// sampleDays accepts any int32, the on/off words only 0 or 1, tspcRange 0 to 10, so tspcRange=12
// is refused. firstDeviation's null member pointer sends it to the float path, where its bounds
// are not read.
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

// --hist KEY=VALUE: one word of the historical-simulation block.
std::optional<std::string> SetHistWord(const std::string& text, CHistSimBlock* block) {
  // Keys match exactly and with case; an integer word is range-checked before the member pointer
  // writes it, so a refused value leaves the block unchanged.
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
  // Example: algorithm=7 fails the 0 to 4 bound and gives "--hist algorithm needs a whole number
  // from 0 to 4, not 7".
  if (!value || *value < entry->min || *value > entry->max) {
    return StrPrintf("--hist %s needs a whole number from %d to %d, not %s", entry->key, entry->min,
                     entry->max, setting->value.c_str());
  }
  block->*(entry->word) = static_cast<int32_t>(*value);
  return std::nullopt;
}

// Takes one of Scan TSPC's own options into the request; an error text when its value is bad.

std::optional<std::string> TakeScanMode(const std::string& value, CScanTspcRequest* request) {
  static constexpr struct {
    const char* word;
    int32_t mode;
  } kModes[] = {
      {"profit", kScanBestProfit}, {"quenmark", kScanBestQuenmark}, {"exp", kScanBestExpectancy}};
  // The word must match exactly: "exp" selects kScanBestExpectancy, while "Exp" or anything else
  // is refused.
  const auto mode = std::find_if(std::begin(kModes), std::end(kModes),
                                 [&](const auto& m) { return value == m.word; });
  if (mode == std::end(kModes)) return "--mode takes profit, quenmark or exp, not " + value;
  request->m_criterion.m_scanMode = mode->mode;
  return std::nullopt;
}

std::optional<std::string> TakePartialRange(const std::string& value, CScanTspcRequest* request) {
  const std::optional<long long> range = ParseCliInteger(value);
  // --partial 3 sets a range of 3; 0 and 6 are refused.
  if (!range || *range < 1 || *range > 5) {
    return "--partial needs a TSPC range from 1 to 5, not " + value;
  }
  request->m_partialRange = static_cast<int32_t>(*range);
  return std::nullopt;
}

// --start, --end and --step of Scan Deviation: a finite number each.
std::optional<std::string> TakeDeviationBound(const std::string& name, const std::string& value,
                                              std::optional<float>* bound) {
  *bound = ParseCliFloat(value);
  // The field now holds the parse result, empty when parsing failed, in which case the error text
  // is returned.
  if (!*bound) return name + " needs a number, not " + value;
  return std::nullopt;
}

struct CScanTspcOptions {
  CSignalOptions signal;
  CScanTspcRequest request;
  // Both false keeps the request's own long and short choice.
  bool onlyLong = false;
  bool onlyShort = false;
};

struct CScanDeviationOptions {
  CSignalOptions signal;
  // All three are required options and are read without a check in RunScanDeviation.
  std::optional<float> start;
  std::optional<float> end;
  std::optional<float> step;
};

struct CHistSimOptions {
  CSignalOptions signal;
  CHistSimBlock hist;
  // Empty means no bars CSV is written.
  std::string barsPath;
};

// --- the chart ---

// A bar file with the trade signal attached.
struct CSignalChart {
  std::unique_ptr<CBarSet> set;
  // Points at the indicator that the set owns once Open has attached it; null until then.
  CTradeSignalIndicator* signal = nullptr;
};

class CCommand {
 public:
  explicit CCommand(const char* name) : m_name(name) {}

  void Complain(const std::string& text) const {
    std::fprintf(stderr, "veltrix-cli %s: %s\n", m_name, text.c_str());
  }

  // The trade signal's parameters with the --param settings; empty after a complaint.
  std::optional<std::vector<CIndicatorParam>> Parameters(const CSignalOptions& options) const {
    std::vector<CIndicatorParam> params = FactoryParameters(kTradeSignalKind);
    if (const auto refused = ApplyParamSettings(kTradeSignalKind, options.params, &params)) {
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
    // Any status other than Ok fails here; LoadCliBars has already explained why.
    CBarFileLoad loaded = LoadCliBars(load, m_name);
    if (loaded.status != BarFileStatus::Ok) return kExitFailed;
    // The trade signal computes through the primitives library; without it nothing can run.
    if (!BindPrimitives()) return kExitFailed;
    chart->set = std::move(loaded.set);
    // Block, progress, worker count, parameters and kind index all go onto the signal before
    // AttachIndicator, because attaching may already run the simulation with them.
    std::unique_ptr<CIndicator> made = CreateIndicator(kTradeSignalKind, chart->set.get(), false);
    chart->signal = dynamic_cast<CTradeSignalIndicator*>(made.get());
    // If the made indicator is not a CTradeSignalIndicator, made is destroyed on return and the
    // command fails.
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
  // "-" means standard output, which counts as written only if every byte went out and the flush
  // succeeded; any other path is written through WriteFileAtomically.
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
  // Only kDone prints and exits with kExitOk; a cancel shows the cancel text, and every other
  // status exits with kExitFailed without a further message.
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
  // Rows stop at the shorter of the bar count and the result count; about 48 bytes are reserved
  // per row so the text rarely grows.
  const int count = std::min(set.GetCount(), signal.GetResultCount());
  out.reserve(out.size() + static_cast<size_t>(count) * 48);
  for (int i = 0; i < count; ++i) {
    const int32_t time = set.GetBar(i).time;
    out += FormatLocalTime(time, "%Y%m%d,%H%M,");
    // A bar without a snapshot leaves tspc and deviation empty but keeps both commas, so each row
    // keeps its eight fields.
    if (const CHistSnapshot* snapshot = signal.Snapshot(i)) {
      out += StrPrintf("%d,%.2f,", snapshot->m_tspc, snapshot->m_deviation);
    } else {
      out += ",,";
    }
    const CTradeSignalBar& bar = signal.Record(i);
    out += StrPrintf("%d,", bar.m_position);
    if (bar.m_entered) out += StrPrintf("%.4f", bar.m_entryPrice);
    out += ',';
    // When both exit flags are set the second exit's price is written; with neither, the field
    // stays empty.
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

// --- the commands ---

int RunScanTspc(const CScanTspcOptions& options) {
  const CCommand command("scan-tspc");
  CScanTspcRequest request = options.request;
  // Naming neither trade type means both, as the dialog starts with both checked.
  if (options.onlyLong || options.onlyShort) {
    request.m_criterion.m_long = options.onlyLong;
    request.m_criterion.m_short = options.onlyShort;
  }
  const auto params = command.Parameters(options.signal);
  if (!params) return kExitUsage;

  const int threads = options.signal.threads;
  CStderrProgress progress;
  // Worker count and progress go into the search request here and, through Open, onto the signal
  // as well.
  request.m_search.m_threads = threads;
  request.m_search.m_progress = &progress;
  CSignalChart chart;
  if (const auto failed =
          command.Open(options.signal.load, *params, CHistSimBlock{}, threads, &progress, &chart)) {
    return *failed;
  }
  COptimizeResult result;
  {
    // SIGINT stops the scan only while this watch lives; the earlier handler is back before the
    // result is printed.
    const CInterruptWatch watch;
    result = ScanTspc(*chart.signal, request);
  }
  return FinishProcedure(result);
}

int RunScanDeviation(const CScanDeviationOptions& options) {
  const CCommand command("scan-deviation");
  const float start = *options.start;
  const float end = *options.end;
  const float step = *options.step;
  // The negated test also refuses a NaN step, which fails every comparison; 0.0000005 lies below
  // the minimum and is refused as well.
  if (!(step >= 0.000001f && step <= 10.0f)) {
    command.Complain(kOptBadStepText);
    return kExitUsage;
  }
  // An end equal to start passes this check.
  if (end < start) {
    command.Complain("--end lies below --start, so there is no DEVIATION to try");
    return kExitUsage;
  }
  const auto params = command.Parameters(options.signal);
  if (!params) return kExitUsage;

  const int threads = options.signal.threads;
  CStderrProgress progress;
  CSignalChart chart;
  if (const auto failed =
          command.Open(options.signal.load, *params, CHistSimBlock{}, threads, &progress, &chart)) {
    return *failed;
  }
  CSearchOptions search;
  search.m_threads = threads;
  search.m_progress = &progress;
  COptimizeResult result;
  {
    const CInterruptWatch watch;
    result = ScanDeviation(*chart.signal, start, end, step, search);
  }
  return FinishProcedure(result);
}

int RunMiniReport(const CSignalOptions& options) {
  const CCommand command("mini-report");
  const auto params = command.Parameters(options);
  if (!params) return kExitUsage;
  CSignalChart chart;
  if (const auto failed =
          command.Open(options.load, *params, CHistSimBlock{}, options.threads, nullptr, &chart)) {
    return *failed;
  }
  return FinishProcedure(MiniReport(*chart.signal));
}

int RunHistSim(const CHistSimOptions& options) {
  const CCommand command("histsim");
  const auto params = command.Parameters(options.signal);
  if (!params) return kExitUsage;

  CHistSimBlock hist = options.hist;
  // The simulation is switched on whatever --hist set.
  hist.m_histEnabled = 1;
  CStderrProgress progress;
  CSignalChart chart;
  {
    // Attaching the trade signal runs the simulation.
    const CInterruptWatch watch;
    // A Ctrl+C during Open reaches the progress as STOP; the watch ends right after, so a Ctrl+C
    // while printing ends the program as usual.
    if (const auto failed = command.Open(options.signal.load, *params, hist, options.signal.threads,
                                         &progress, &chart)) {
      return *failed;
    }
  }
  // STOP switches the simulation off; what it reached is still reported.
  const bool stopped = chart.signal->m_format.hist.m_histEnabled == 0;
  // A stopped run still prints the summary and writes the bars CSV, but exits with kExitFailed,
  // and the cancel text comes last on standard error.
  int status = stopped ? kExitFailed : kExitOk;
  if (BuildSummaryReport(*chart.signal).m_empty) {
    std::fprintf(stderr, "%s\n", kOptNoTradesText);
  } else {
    PrintText(ReportSummaryText());
  }
  const std::string& barsPath = options.barsPath;
  // Written after the summary, so with "-" the CSV follows the summary text on standard output.
  if (!barsPath.empty() && !WriteOutput(barsPath, FormatHistBars(*chart.set, *chart.signal))) {
    command.Complain("cannot write " + barsPath);
    status = kExitFailed;
  }
  if (stopped) std::fprintf(stderr, "%s\n", kOptCanceledText);
  return status;
}

}  // namespace

void AddScanTspcCommand(CCliProgram& program) {
  auto options = std::make_shared<CScanTspcOptions>();
  CLI::App& command =
      program.AddCommand("scan-tspc", "Searches the TSPC (and more) that does best over FILE",
                         [options] { return RunScanTspc(*options); });
  AddSignalOptions(command, &options->signal);
  AddSwitchOption(command, "--best-deviation", &options->request.m_bestDeviation,
                  "Also tries DEVIATION from -0.5 to 1.3 in steps of 0.1");
  AddSwitchOption(command, "--best-interval", &options->request.m_bestInterval,
                  "Also tries 5 to 60 minutes built from a 5-minute file");
  AddValueOption(
      command, "--mode", "profit|quenmark|exp", "The figure maximized (default profit)",
      [options](const std::string& value) { return TakeScanMode(value, &options->request); });
  AddSwitchOption(command, "--long", &options->onlyLong,
                  "Counts long trades only (with --short, or neither: both)");
  AddSwitchOption(command, "--short", &options->onlyShort, "Counts short trades only");
  AddValueOption(
      command, "--partial", "N", "Tries only the current RISK +- N (1 to 5)",
      [options](const std::string& value) { return TakePartialRange(value, &options->request); });
  AddThreadsOption(command, &options->signal);
}

void AddScanDeviationCommand(CCliProgram& program) {
  auto options = std::make_shared<CScanDeviationOptions>();
  CLI::App& command = program.AddCommand(
      "scan-deviation", "Searches the DEVIATION with the best Real Time Signal Accuracy over FILE",
      [options] { return RunScanDeviation(*options); });
  AddSignalOptions(command, &options->signal);
  // Each row ties an option to a member pointer of the options, so the three bounds share one
  // registration loop.
  const struct {
    const char* name;
    const char* valueName;
    const char* description;
    std::optional<float> CScanDeviationOptions::*bound;
  } kBounds[] = {
      {"--start", "S", "The first DEVIATION tried", &CScanDeviationOptions::start},
      {"--end", "E", "The last DEVIATION tried at most (not below S)", &CScanDeviationOptions::end},
      {"--step", "D", "The step from one DEVIATION to the next (0.000001 to 10)",
       &CScanDeviationOptions::step},
  };
  for (const auto& bound : kBounds) {
    const std::string name = bound.name;
    // field points into the shared options, which the run callback's captured copy of options
    // keeps alive.
    std::optional<float>* field = &(options.get()->*bound.bound);
    AddValueOption(
        command, name, bound.valueName, bound.description,
        [name, field](const std::string& value) { return TakeDeviationBound(name, value, field); })
        ->required();
  }
  AddThreadsOption(command, &options->signal);
}

void AddMiniReportCommand(CCliProgram& program) {
  auto options = std::make_shared<CSignalOptions>();
  CLI::App& command =
      program.AddCommand("mini-report", "Prints the trade signal's mini report over FILE",
                         [options] { return RunMiniReport(*options); });
  AddSignalOptions(command, options.get());
}

void AddHistSimCommand(CCliProgram& program) {
  auto options = std::make_shared<CHistSimOptions>();
  CLI::App& command =
      program.AddCommand("histsim", "Runs the walk-forward historical simulation over FILE",
                         [options] { return RunHistSim(*options); });
  AddSignalOptions(command, &options->signal);
  // Each --hist value is applied by SetHistWord, so one refused word reports its own error text.
  AddRepeatedOption(
      command, "--hist", "KEY=VALUE",
      "Changes a word of the simulation's block (sampleDays=3); repeatable",
      [options](const std::string& value) { return SetHistWord(value, &options->hist); });
  AddThreadsOption(command, &options->signal);
  command
      .add_option("--bars", options->barsPath,
                  "Also writes a CSV of every bar to OUT (- for standard output, after the text)")
      ->type_name("OUT");
}
