/*
 * Adds the autoscan and portfolio commands to the command-line program. Each command keeps one
 * shared options struct that the parser's option callbacks fill, and hands a copy to RunScan when
 * it runs. RunScan checks the symbol list, fills unset scan options with defaults, scans over a
 * folder of bar files or through the feed inside a console event loop, and then passes the
 * finished scan to the command's report callback. autoscan prints alerts, chosen trade signals and
 * refusals, while portfolio runs a profit test over the scanned sets.
 */
#include "cli/autoscancommand.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/fileio.h"
#include "base/marketclock.h"
#include "base/strprintf.h"
#include "cli/cliargs.h"
#include "cli/cliprogram.h"
#include "cli/serveroptions.h"
#include "feed/inetif.h"
#include "indicators/kinds.h"
#include "indicators/primitives.h"
#include "scan/alerts.h"
#include "scan/autoscan.h"
#include "scan/feed/feedscansource.h"
#include "scan/portfolio.h"
#include "scan/symbollist.h"

namespace {

// Used when --kinds is not given; RunScan parses it with ParseKinds at run time.
constexpr const char* kDefaultKinds = "Veltrix1,Bollinger Bands,VeltrixTS";
// What a scan that read no symbol's bars leaves on standard error, after its refusals.
constexpr const char* kAllRefusedFormat = "veltrix-cli %s: every symbol was refused\n";
constexpr const char* kListNotTextFormat = "veltrix-cli %s: %s does not hold text\n";

// Held in a shared_ptr so that the option callbacks and the command's run lambda all see the same
// values that parsing fills.
struct CAutoscanCliOptions {
  std::string listFile;
  bool weekly = false;
  std::optional<int> days;
  std::optional<int32_t> lastDate;
  std::vector<std::string> kinds;
  bool autoSelect = false;
  int threads = 0;
  // Kept in seconds for the --timeout option; ScanThroughFeed multiplies it by 1000 again.
  int timeoutSeconds = kFeedScanDefaultTimeoutMs / 1000;
  std::string dataFolder;
  CCliServerOptions feed;
};

// Strips spaces and tabs at both ends, so "  ab \t" becomes "ab"; a blank string gives an empty
// result.
std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// NAME,NAME,...: kind names of the indicator table; the complaint about the first unknown one.
std::optional<std::string> ParseKinds(const std::string& text, std::vector<std::string>* kinds) {
  kinds->clear();
  size_t start = 0;
  // The `<=` makes the loop run once more after a trailing comma, looking up an empty name. For
  // "A,B": "A" is taken from 0..1, "B" from 2..3, then start is 4 and the loop ends.
  while (start <= text.size()) {
    size_t end = text.find(',', start);
    if (end == std::string::npos) end = text.size();
    const std::string given = Trimmed(text.substr(start, end - start));
    const std::string name = KindNameIgnoringCase(given, false);
    // Stops at the first unknown name, leaving `kinds` holding only the names accepted before it.
    if (name.empty()) return UnknownKindText(given, false);
    kinds->push_back(name);
    start = end + 1;
  }
  return std::nullopt;
}

// Drops every carriage return, so CRLF text comes out with bare LF line ends.
std::string LinesOf(std::string text) {
  std::string out;
  for (char c : text) {
    if (c != '\r') out += c;
  }
  return out;
}

// Runs the scan over the feed in a console event loop; false when the feed could not be set up.
bool ScanThroughFeed(const char* command, const CAutoscanCliOptions& options, CAutoscan* scan,
                     const std::function<void()>& report) {
  const std::optional<CFeedConfig> config = ConsoleFeedConfig(command, options.feed);
  if (!config) return false;
  std::string address;
  if (const std::optional<std::string> failure = ServerConnectFailure(*config, &address)) {
    std::fprintf(stderr, kServerConnectFailedFormat, command, address.c_str(), failure->c_str());
    return false;
  }
  {
    // The nested scopes fix the teardown order: the run and source are destroyed before the feed
    // shuts down, and the data host is cleared only after the feed's worker has been waited for.
    CInetIf feed(*config);
    SetDataHost(&feed);
    {
      CFeedScanSource source(&feed);
      source.SetTimeoutMs(options.timeoutSeconds * 1000);
      CFeedAutoscanRun run(scan, &source);
      QEventLoop loop;
      QObject::connect(&run, &CFeedAutoscanRun::Finished, &loop, &QEventLoop::quit);
      run.Start();
      // When Start has already finished, Finished was emitted before exec, so exec would wait
      // forever; it is skipped.
      if (run.Running()) loop.exec();
      // Runs before Reset, so the report reads the scan's sets as the run left them.
      report();
      scan->Reset();
      source.StopAll();
    }
    feed.Shutdown();
    feed.WaitForWorker(5000);
    SetDataHost(nullptr);
  }
  return true;
}

// Reads the list, runs the scan (through the feed, or over the data folder) and calls `report`
// with the finished scan, whose sets still exist then.
int RunScan(const char* programPath, const char* command, CAutoscanCliOptions options,
            const std::function<void(CAutoscan&)>& report) {
  const CListRead list = ReadSymbolListFile(options.listFile);
  // The list is checked in order: it must open, hold text and name at least one symbol. Each
  // failure prints its own message and exits as failed before any binding or scanning.
  if (list.status == ListReadStatus::kCannotOpen) {
    std::fprintf(stderr, "veltrix-cli %s: cannot read %s\n", command, options.listFile.c_str());
    return kExitFailed;
  }
  // A list is text: the bytes of another kind of file would read as symbols of junk.
  if (CheckListText(list.text) == ListTextCheck::kNotText) {
    std::fprintf(stderr, kListNotTextFormat, command, options.listFile.c_str());
    return kExitFailed;
  }
  if (ScanSymbols(list.text).empty()) {
    std::fprintf(stderr, "veltrix-cli %s: %s holds no symbol\n", command, options.listFile.c_str());
    return kExitFailed;
  }
  if (!BindPrimitives()) return kExitFailed;
  // RunScan's options are a copy, so filling the default kinds here leaves the command's stored
  // options unchanged.
  if (options.kinds.empty()) ParseKinds(kDefaultKinds, &options.kinds);

  CScanOptions scanOptions;
  scanOptions.weekly = options.weekly;
  // Without --days, the look-back comes from the duration table's daily or weekly entry.
  scanOptions.days = options.days.value_or(
      kScanDurations[options.weekly ? kScanWeeklyDurationIndex : kScanDailyDurationIndex].days);
  scanOptions.lastDate = options.lastDate.value_or(static_cast<int32_t>(MarketNow()));
  scanOptions.autoSelect = options.autoSelect;
  scanOptions.searchThreads = options.threads;

  CAlertRouter router;
  // The router receives alerts for the whole life of the scan; the sink is cleared only after the
  // scan's scope has ended.
  SetAlertSink(&router);
  int status = kExitOk;
  {
    CAutoscan scan;
    scan.Start(list.text, AutoscanKindsTable(options.kinds), scanOptions);
    const auto reportScan = [&] {
      report(scan);
      // Fails the run when refusals reach the symbol count, e.g. 5 symbols with 5 refusals. The
      // Total() > 0 test keeps a scan that counted no symbols from matching, since 0 >= 0.
      if (scan.Total() > 0 && static_cast<int>(scan.Refusals().size()) >= scan.Total()) {
        std::fprintf(stderr, kAllRefusedFormat, command);
        status = kExitFailed;
      }
    };
    if (!options.dataFolder.empty()) {
      CBarFileScanSource source(options.dataFolder);
      scan.Run(source);
      reportScan();
    } else {
      // QCoreApplication keeps argc and argv by reference, so both live in this scope for as long
      // as the app does; argv ends with a null entry.
      int argc = 1;
      char* argv[] = {const_cast<char*>(programPath), nullptr};
      QCoreApplication app(argc, argv);
      if (!ScanThroughFeed(command, options, &scan, reportScan)) status = kExitFailed;
    }
  }
  SetAlertSink(nullptr);
  return status;
}

void PrintRefusalsAndCount(const CAutoscan& scan) {
  for (const CScanRefusal& refusal : scan.Refusals()) {
    std::printf("refused: %s %s\n", refusal.symbol.c_str(), refusal.reason.c_str());
  }
  std::printf("Scanned: %d symbols, %zu alerts\n", scan.Total(), scan.Results().size());
}

void PrintAutoscan(CAutoscan& scan, bool autoSelect) {
  std::vector<std::string> chosen;
  // The chosen lines are built first and printed after the alert lines. A set with no finished
  // selection reads "no trade signal"; otherwise only the first line of the trimmed text is kept.
  if (autoSelect) {
    for (int i = 0; i < scan.SetCount(); ++i) {
      const CAutoSelectResult result = scan.AutoSelect(i);
      const std::string text = result.done ? Trimmed(LinesOf(result.text)) : "no trade signal";
      chosen.push_back("chosen: " + scan.Set(i)->GetSymbol() + " " +
                       text.substr(0, text.find('\n')));
    }
  }
  for (const CScanResult& result : scan.Results()) {
    std::printf("%s\n", ScanResultLine(result).c_str());
  }
  for (const std::string& line : chosen) std::printf("%s\n", line.c_str());
  PrintRefusalsAndCount(scan);
}

int PrintPortfolio(CAutoscan& scan) {
  // The start check runs before any test. On failure it prints the check's message and the
  // refusals and returns failed without testing.
  const PortfolioStartCheck check =
      CheckPortfolioStart(true, scan.SetCount(), scan.Loaded(), scan.Total());
  if (check != PortfolioStartCheck::kOk) {
    std::fprintf(stderr, "veltrix-cli portfolio: %s\n",
                 Trimmed(LinesOf(PortfolioStartMessage(check))).c_str());
    PrintRefusalsAndCount(scan);
    return kExitFailed;
  }
  const CPortfolioTest::Evaluate evaluate = AutoscanPortfolioEvaluator(scan);
  CPortfolioTest test;
  // The evaluator prints one tab-separated line per entry and returns the values it computed to
  // the test.
  test.Start(scan.SetCount(), scan.Current(), [&](int entry) {
    const CPortfolioValues v = evaluate(entry);
    std::printf("%s\ttotal %.3f\tlong %.3f\tshort %.3f\tbuy&hold %.3f\ttrades %.0f\n",
                scan.Set(entry)->GetSymbol().c_str(), static_cast<double>(v[kPortfolioTotal]),
                static_cast<double>(v[kPortfolioLong]), static_cast<double>(v[kPortfolioShort]),
                static_cast<double>(v[kPortfolioBuyHold]),
                static_cast<double>(v[kPortfolioTrades]));
    return v;
  });
  // Step is called until the test leaves the running state; the mini report is read only after
  // that.
  while (test.Step() == PortfolioState::kRunning) {
  }
  std::printf("%s", LinesOf(test.MiniReportText()).c_str());
  PrintRefusalsAndCount(scan);
  return kExitOk;
}

std::optional<std::string> TakePositive(const std::string& value, int* out, const char* what) {
  const std::optional<long long> n = ParseCliInteger(value);
  // Accepts 1 through 100000. Zero, negatives, larger numbers and non-numbers give "bad <what>
  // <value>", which the option callbacks return as their complaint.
  if (!n || *n <= 0 || *n > 100000) return std::string("bad ") + what + " " + value;
  *out = static_cast<int>(*n);
  return std::nullopt;
}

void AddScanOptions(CLI::App& command, const std::shared_ptr<CAutoscanCliOptions>& options) {
  command.add_option("LISTFILE", options->listFile, "The symbol list file (one symbol a line)")
      ->required()
      ->type_name("");
  AddSwitchOption(command, "--weekly", &options->weekly, "Weekly bars instead of daily");
  AddValueOption(command, "--days", "N", "Looks back N days (default 90, weekly 366)",
                 [options](const std::string& value) -> std::optional<std::string> {
                   int days = 0;
                   if (auto bad = TakePositive(value, &days, "number of days")) return bad;
                   options->days = days;
                   return std::nullopt;
                 });
  AddValueOption(command, "--last-date", "YYYYMMDD", "The last day scanned (default today)",
                 [options](const std::string& value) -> std::optional<std::string> {
                   options->lastDate = ParseCliDate(value);
                   if (!options->lastDate) return "bad date " + value;
                   return std::nullopt;
                 });
  AddValueOption(
      command, "--kinds", "NAME,...",
      std::string("The indicator kinds attached (default ") + kDefaultKinds + ")",
      [options](const std::string& value) { return ParseKinds(value, &options->kinds); });
  AddValueOption(command, "--threads", "N", "Auto Select's search workers (default one per core)",
                 [options](const std::string& value) {
                   return TakePositive(value, &options->threads, "number of threads");
                 });
  AddValueOption(command, "--timeout", "SECONDS",
                 "Refuses a symbol whose history takes longer (default 30)",
                 [options](const std::string& value) {
                   return TakePositive(value, &options->timeoutSeconds, "number of seconds");
                 });
  command
      .add_option("--data", options->dataFolder,
                  "Reads SYMBOL.txt daily bar files from DIR instead of the feed")
      ->type_name("DIR");
  AddServerOptions(command, &options->feed);
}

}  // namespace

void AddAutoscanCommand(CCliProgram& program) {
  auto options = std::make_shared<CAutoscanCliOptions>();
  CLI::App& command = program.AddCommand(
      "autoscan", "Scans a symbol list through the feed and prints the alerts",
      [options, &program] {
        return RunScan(program.ProgramPath(), "autoscan", *options,
                       [&](CAutoscan& scan) { PrintAutoscan(scan, options->autoSelect); });
      });
  AddScanOptions(command, options);
  AddSwitchOption(command, "--auto-select", &options->autoSelect,
                  "Chooses each symbol's TSPC and prints it");
}

void AddPortfolioCommand(CCliProgram& program) {
  auto options = std::make_shared<CAutoscanCliOptions>();
  // portfolio always auto-selects, and no --auto-select switch is added for it.
  options->autoSelect = true;
  CLI::App& command = program.AddCommand(
      "portfolio", "Scans a symbol list with Auto Select and prints the portfolio profit test",
      [options, &program] {
        int status = kExitOk;
        const int scanStatus = RunScan(program.ProgramPath(), "portfolio", *options,
                                       [&](CAutoscan& scan) { status = PrintPortfolio(scan); });
        // A failed scan status wins over the report's status. For example, when every symbol was
        // refused the command fails even if PrintPortfolio returned kExitOk.
        return scanStatus != kExitOk ? scanStatus : status;
      });
  AddScanOptions(command, options);
}
