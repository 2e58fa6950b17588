/*
 * Runs the report command: the trade signal's back-test over one bar file, with its summary text
 * on standard output and, when asked, one export and a drawn PDF. During parsing the option
 * callbacks check each value and fill a shared CReportOptions: money-management words against
 * kMoneyManagementWords, then the view, bar range, export pair and step. RunReport then applies
 * the parameters, loads the bars, binds the primitives library, and builds and attaches the
 * signal. A summary-only run comes first; when it finds no trades nothing else is written and the
 * status is still success.
 */
#include "cli/reportcommand.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/fileio.h"
#include "cli/cliargs.h"
#include "cli/cliprogram.h"
#include "cli/reportpdf.h"
#include "data/barset.h"
#include "indicators/kinds.h"
#include "indicators/primitives.h"
#include "tradesignal/signalreport.h"
#include "tradesignal/tradesignal.h"

namespace {

// The kind every step of RunReport names: the factory parameters, the created indicator and its
// kind index.
constexpr const char* kTradeSignalKind = "VeltrixTS";
// What an empty report leaves on standard error.
constexpr const char* kNoTradesText = "No Trades Resulted";

// Each complaint of this command starts with the same prefix, which the tests match as
// "veltrix-cli report: ".
void Complain(const std::string& text) {
  std::fprintf(stderr, "veltrix-cli report: %s\n", text.c_str());
}

// A money-management word by its block key ("MEB" ... "MPR", in their stored order), with the
// values the Money Management page and the switch that enables it let the word take.
struct CMoneyManagementWord {
  // Matched exactly against the --mm key, so "meb" is no word.
  const char* key;
  // A pointer to the block's member, so the single assignment in TakeMoneyManagement serves every
  // word.
  int32_t CMoneyManagementBlock::*word;
  // Inclusive bounds, checked after the value is known to fit int32: MRI=0 and MRD=5 fall outside
  // 1 to 4 and are refused.
  int32_t least;
  int32_t most;
};
// With these as bounds the range check can never refuse, so MMG takes any whole number that fits
// int32.
constexpr int32_t kNoLeast = INT32_MIN;
constexpr int32_t kNoMost = INT32_MAX;
constexpr CMoneyManagementWord kMoneyManagementWords[] = {
    {"MEB", &CMoneyManagementBlock::m_mmEnabled, 0, 1},  // a check box
    {"MSB", &CMoneyManagementBlock::m_startBalance, 0, 2000000000},
    {"MCPU", &CMoneyManagementBlock::m_sharesPerUnit, 1, 100000000},
    {"MRI", &CMoneyManagementBlock::m_rriMode, 1, 4},  // the four radio buttons
    {"MRD", &CMoneyManagementBlock::m_rrdMode, 1, 4},
    {"MFI", &CMoneyManagementBlock::m_rriAmount, -2000000000, 2000000000},
    {"MFD", &CMoneyManagementBlock::m_rrdAmount, -2000000000, 2000000000},
    {"MMG", &CMoneyManagementBlock::m_reserved7, kNoLeast, kNoMost},  // stored only
    {"MPR", &CMoneyManagementBlock::m_equityUsage, 0, 2000000000},
};

// Linear search in table order; nullptr for an unknown key, which TakeMoneyManagement turns into a
// complaint.
const CMoneyManagementWord* FindMoneyManagementWord(const std::string& key) {
  for (const CMoneyManagementWord& entry : kMoneyManagementWords) {
    if (key == entry.key) return &entry;
  }
  return nullptr;
}

// Maps the --export type word to the code the report's export request takes.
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

// Filled by the option callbacks during parsing and read once by RunReport.
struct CReportOptions {
  CCliLoadOptions load;
  std::vector<CCliKeyValue> params;
  CMoneyManagementBlock mm;
  CReportView view;
  // Set only by TakeRange; first and last mean nothing without it.
  bool haveRange = false;
  int32_t first = 0;
  int32_t last = 0;
  // 0 means no export was asked for; otherwise a code from kExportKinds, with exportPath its file
  // or "-".
  int exportType = 0;
  std::string exportPath;
  // Passed to the export request as is; 0 writes every bar.
  int32_t step = 0;
  // Empty means no PDF.
  std::string pdfPath;
};

// "-" appends to standard output, after the summary text already there, and fails unless every
// byte was written and the flush succeeded; any other path goes through WriteFileAtomically.
bool WriteOutput(const std::string& path, const std::string& text) {
  if (path == "-") {
    return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() &&
           std::fflush(stdout) == 0;
  }
  return WriteFileAtomically(path, text);
}

int RunReport(const CReportOptions& options) {
  // Starts from the factory parameters and applies the --param settings in order, so a key given
  // twice keeps its last value; a refused setting is a usage error before the file is read.
  std::vector<CIndicatorParam> params = FactoryParameters(kTradeSignalKind);
  if (const auto refused = ApplyParamSettings(kTradeSignalKind, options.params, &params)) {
    Complain(*refused);
    return kExitUsage;
  }

  CBarFileLoad loaded = LoadCliBars(options.load, "report");
  if (loaded.status != BarFileStatus::Ok) return kExitFailed;  // the loader has said why
  CBarSet& set = *loaded.set;
  // The bar count is known only after loading, so the upper end of --range is checked here: with
  // 780 bars, 0:780 is refused and 0:779 taken. TakeRange already ensures first <= last, so last
  // alone decides.
  if (options.haveRange && options.last >= set.GetCount()) {
    Complain("--range " + std::to_string(options.first) + ":" + std::to_string(options.last) +
             " lies beyond the file's " + std::to_string(set.GetCount()) + " bars");
    return kExitUsage;
  }
  // The trade signal computes through the primitives library; without it nothing can run.
  if (!BindPrimitives()) return kExitFailed;

  // The indicator is created for this set; the cast refuses any kind that is not the trade signal.
  std::unique_ptr<CIndicator> made = CreateIndicator(kTradeSignalKind, &set, false);
  auto* signal = dynamic_cast<CTradeSignalIndicator*>(made.get());
  if (!signal) return kExitFailed;
  // Money management, view and parameters are all set before the signal is attached to the set.
  signal->m_format.mm = options.mm;
  signal->m_view = options.view;
  for (const CIndicatorParam& param : params) signal->AddParameter(param);
  signal->SetKindIndex(FindIndicatorKind(kTradeSignalKind));
  set.AttachIndicator(std::move(made));

  // Every report run puts the --range on the signal first, so the summary and the export run over
  // the same bars.
  auto runReport = [&](const CReportRequest& request) {
    if (options.haveRange) signal->m_range = CReportRange{true, options.first, options.last};
    return RunTradeSignalReport(*signal, request);
  };
  // A summary-only run decides whether there is anything to report; when it is empty the message
  // goes to standard error and status 0 is returned, with standard output empty and no export or
  // PDF written.
  CReportRequest summary;
  summary.m_summaryOnly = true;
  if (runReport(summary).m_empty) {
    std::fprintf(stderr, "%s\n", kNoTradesText);
    return kExitOk;
  }
  // The summary is written and flushed before any export, so an export to "-" follows it on
  // standard output.
  const std::string& text = ReportSummaryText();
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);

  // A second run, with tables and trades, fills `exported` through m_exportSink for the one export
  // type asked for, thinned by the step.
  if (options.exportType != 0) {
    std::string exported;
    CReportRequest request;
    request.m_withTables = true;
    request.m_withTrades = true;
    request.m_exportType = options.exportType;
    request.m_exportStep = options.step;
    request.m_exportSink = &exported;
    runReport(request);
    // A write failure gives status 1 after the summary has already been printed.
    if (!WriteOutput(options.exportPath, exported)) {
      Complain("cannot write " + options.exportPath);
      return kExitFailed;
    }
  }
  // The PDF comes last, after any export; WriteReportPdf returns the reason text when it fails.
  if (!options.pdfPath.empty()) {
    if (options.haveRange) signal->m_range = CReportRange{true, options.first, options.last};
    if (const auto failed = WriteReportPdf(*signal, options.pdfPath)) {
      Complain(*failed);
      return kExitFailed;
    }
  }
  return kExitOk;
}

// --mm KEY=VALUE: one money-management word, a whole number.
std::optional<std::string> TakeMoneyManagement(const std::string& text,
                                               CMoneyManagementBlock* block) {
  // Refuses in order: no '=', an unknown word, not a whole number or outside int32, then outside
  // the word's bounds. MSB=99999999999 fails the int32 test; MSB=-100 fails the least bound of 0.
  const std::optional<CCliKeyValue> setting = SplitKeyValue(text);
  if (!setting) return "--mm needs KEY=VALUE, not " + text;
  const CMoneyManagementWord* word = FindMoneyManagementWord(setting->key);
  if (!word) return "no money-management word " + setting->key;
  const std::optional<long long> number = ParseCliInteger(setting->value);
  if (!number || *number < INT32_MIN || *number > INT32_MAX) {
    return "--mm " + setting->key + " needs a whole number, not " + setting->value;
  }
  if (*number < word->least || *number > word->most) {
    return "--mm " + setting->key + " takes a whole number from " + std::to_string(word->least) +
           " to " + std::to_string(word->most) + ", not " + setting->value;
  }
  // Stored only after every check passed, so a refused --mm leaves the block as it was.
  block->*(word->word) = static_cast<int32_t>(*number);
  return std::nullopt;
}

std::optional<std::string> TakeView(const std::string& value, CReportView* view) {
  // Only these exact lower-case words are accepted.
  if (value != "all" && value != "long" && value != "short") {
    return "--view takes all, long or short, not " + value;
  }
  *view = CReportView{};
  // The reset above leaves exactly one of the three flags set, whatever an earlier --view set, so
  // the last --view given wins.
  view->m_viewAll = value == "all";
  view->m_viewLong = value == "long";
  view->m_viewShort = value == "short";
  return std::nullopt;
}

std::optional<std::string> TakeRange(const std::string& value, CReportOptions* options) {
  // Splits at the first colon; without one both ends stay empty and the value is refused, as
  // "--range 5" is. "9:3" is refused because LAST < FIRST, and a negative FIRST is refused.
  const size_t colon = value.find(':');
  const std::optional<long long> first =
      colon == std::string::npos ? std::nullopt : ParseCliInteger(value.substr(0, colon));
  const std::optional<long long> last =
      colon == std::string::npos ? std::nullopt : ParseCliInteger(value.substr(colon + 1));
  // Bounding LAST by INT32_MAX, together with FIRST <= LAST, keeps both within int32 for the casts
  // below.
  if (!first || !last || *first < 0 || *last < *first || *last > INT32_MAX) {
    return "--range needs FIRST:LAST bar numbers with FIRST <= LAST, not " + value;
  }
  options->haveRange = true;
  options->first = static_cast<int32_t>(*first);
  options->last = static_cast<int32_t>(*last);
  return std::nullopt;
}

std::optional<std::string> TakeStep(const std::string& value, int32_t* step) {
  const std::optional<long long> number = ParseCliInteger(value);
  // The upper bound keeps N+1, the stride the help text names, within int32; -1 is refused.
  if (!number || *number < 0 || *number > INT32_MAX - 1) {
    return "--step needs a whole number of 0 or more, not " + value;
  }
  *step = static_cast<int32_t>(*number);
  return std::nullopt;
}

// --export TYPE OUT: the values of every --export given, in pairs; the last pair counts.
void TakeExport(const std::vector<std::string>& values, CReportOptions* options) {
  // With TakeAll the values of every --export arrive together, two per occurrence; "--export
  // trades" alone gives one and is refused. For "--export ntz - --export trades -" the values are
  // ntz, -, trades, - and the last pair, trades and -, is used.
  if (values.size() % 2 != 0) throw CLI::ValidationError("--export needs a type and a file");
  const std::string& type = values[values.size() - 2];
  // 0 stands for no export here and in RunReport, so a type word missing from kExportKinds ends at
  // 0 and is refused.
  options->exportType = 0;
  for (const CExportKind& kind : kExportKinds) {
    if (type == kind.name) options->exportType = kind.type;
  }
  if (options->exportType == 0) {
    throw CLI::ValidationError("--export takes equity, trades, summary or ntz, not " + type);
  }
  options->exportPath = values.back();
}

}  // namespace

void AddReportCommand(CCliProgram& program) {
  // Shared by every callback and by the run lambda, so the parsed values outlive this function and
  // reach RunReport.
  auto options = std::make_shared<CReportOptions>();
  CLI::App& command = program.AddCommand(
      "report", "Back-tests the trade signal over FILE and prints its report summary text",
      [options] { return RunReport(*options); });
  AddLoadOptions(command, &options->load);
  AddParamOption(command, &options->params,
                 "Changes a trade signal parameter by its key (TSMODE=514); repeatable");
  AddRepeatedOption(
      command, "--mm", "KEY=VALUE",
      "Sets a money-management word (MEB MSB MCPU MRI MRD MFI MFD MMG MPR) to a "
      "whole number; repeatable",
      [options](const std::string& value) { return TakeMoneyManagement(value, &options->mm); });
  AddValueOption(command, "--view", "all|long|short",
                 "Reports only long or only short trades (default all)",
                 [options](const std::string& value) { return TakeView(value, &options->view); });
  AddValueOption(command, "--range", "FIRST:LAST",
                 "Limits the report to bars FIRST to LAST, counted from 0",
                 [options](const std::string& value) { return TakeRange(value, options.get()); });
  // Declared directly with CLI11 because one occurrence carries two words; TakeExport reports its
  // faults by throwing CLI::ValidationError instead of returning a message.
  command
      .add_option_function<std::vector<std::string>>(
          "--export",
          [options](const std::vector<std::string>& values) { TakeExport(values, options.get()); },
          "Then writes one of the report's exports to OUT (- for standard output)")
      ->type_name("equity|trades|summary|ntz OUT")
      // Up to the two words of one export per occurrence; TakeExport refuses an odd count.
      ->expected(1, 2)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  AddValueOption(command, "--pdf", "OUT.pdf",
                 "Then draws the report (equity curve, tables and trades, with page breaks) "
                 "into the PDF file OUT.pdf",
                 [options](const std::string& value) -> std::optional<std::string> {
                   // An empty value is refused here because an empty pdfPath would mean no PDF.
                   if (value.empty()) return std::string("--pdf needs a file name");
                   options->pdfPath = value;
                   return std::nullopt;
                 });
  AddValueOption(command, "--step", "N", "Writes only every (N+1)-th bar of the equity exports",
                 [options](const std::string& value) { return TakeStep(value, &options->step); });
}
