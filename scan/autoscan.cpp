/*
 * Runs an autoscan over a symbol list, one symbol at a time. ScanRequestFor builds each request's
 * date range, a data source answers it (CBarFileScanSource reads bar text files), and Deliver
 * turns the bars into a scan-owned bar set with the chosen indicators attached, whose alerts come
 * back through AddScanResult. NextRequest and Deliver must alternate: m_pending allows one request
 * out, and Deliver recovers its symbol from m_next - 1. CountLoaded counts every loaded or refused
 * symbol and ends the run at the total. The results can be formatted, saved, sorted and walked,
 * and AutoSelectTspc picks the most profitable TSPC, which AutoSelect writes back into the scan's
 * settings.
 */
#include "scan/autoscan.h"

#include <algorithm>

#include "base/fileio.h"
#include "base/localtime.h"
#include "base/log.h"
#include "base/strprintf.h"
#include "data/barlineparser.h"
#include "indicators/kinds.h"
#include "scan/symbollist.h"
#include "tradesignal/search.h"
#include "tradesignal/signalreport.h"
#include "tradesignal/tradesignal.h"

namespace {

// Matched case-insensitively by FindTradeSignal.
constexpr const char* kTradeSignalName = "VeltrixTS";
constexpr int kTspcCandidates = 11;  // TSPC 0 to 10

// Returns the text unchanged unless it holds a comma, quote, CR or LF; otherwise it wraps it in
// quotes and doubles each quote, so a"b becomes "a""b".
std::string CsvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

CScanDataAnswer Refusal(const char* reason) {
  CScanDataAnswer answer;
  answer.refused = true;
  answer.reason = reason;
  return answer;
}

bool SameName(const std::string& a, const char* b) {
  const std::string_view bv(b);
  // The size check comes first so std::equal never reads past the end of bv.
  return a.size() == bv.size() && std::equal(a.begin(), a.end(), bv.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// Returns the first indicator with the trade signal's name that really is a CTradeSignalIndicator;
// a same-named indicator of another type is passed over.
CTradeSignalIndicator* FindTradeSignal(CBarSet& set) {
  for (int i = 0; i < set.GetIndicatorCount(); ++i) {
    IBarSetIndicator* indicator = set.GetIndicator(i);
    if (SameName(indicator->GetName(), kTradeSignalName)) {
      if (auto* signal = dynamic_cast<CTradeSignalIndicator*>(indicator)) return signal;
    }
  }
  return nullptr;
}

}  // namespace

// --- data ---

CScanDataAnswer CBarFileScanSource::Fetch(const CScanDataRequest& request) {
  CScanDataAnswer answer;
  const std::optional<std::string> bytes = ReadWholeFile(m_folder + "/" + request.symbol + ".txt");
  if (!bytes) return Refusal(kScanNoDataFileReason);
  // Read here rather than through a chart's file loader: a damaged file is a refusal in the
  // results, not a message box per symbol.
  const std::string_view text(*bytes);
  // The separator is detected once from the whole text and used for every line.
  const CSeparator separator = DetectSeparator(text);
  size_t start = 0;
  // Splits on CR and on LF separately, so a CR LF pair yields an empty line, which the digit test
  // below skips.
  while (start < text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if (line.find_first_of("0123456789") == std::string_view::npos) continue;  // header, blank
    CBarLineFields fields;
    std::optional<int32_t> time;
    // Only a line with exactly seven fields gets a time; any other line, even one outside the
    // requested range, refuses the whole file, because the check comes before the range test.
    if (ParseBarLine(line, separator.separator, &fields) == 7) {
      time = BarLineTime(fields.date, fields.time);
    }
    if (!time) return Refusal(kScanBadDataFileReason);
    // The range is inclusive at both ends.
    if (*time < request.start || *time > request.end) continue;
    answer.bars.push_back(MakeBar(fields.open, fields.low, fields.high, fields.close,
                                  static_cast<int32_t>(fields.volume), *time));
  }
  return answer;
}

CScanDataRequest ScanRequestFor(const std::string& symbol, const CScanOptions& options) {
  CScanDataRequest request;
  request.symbol = symbol;
  request.interval = options.weekly ? BarInterval::Weekly : BarInterval::Daily;
  // For days = 90 the range runs from midnight of the day 90 days before the last date through
  // 23:59:59 of the last date, 91 calendar days in all.
  request.start = static_cast<int32_t>(
      LocalMidnight(static_cast<int64_t>(options.lastDate) - int64_t{options.days} * 86400));
  request.end = AtLocalTime(options.lastDate, 23, 59, 59);
  return request;
}

// --- results ---

std::string ScanResultLine(const CScanResult& r) {
  // Tab-separated; "%6.3f" pads to six characters, so a price of 1.5 prints as " 1.500".
  return AlertTimeText(r.time, r.intervalName) + "\t" + r.symbol + "\t" + r.intervalName + "\t" +
         r.alertName + "\t" + StrPrintf("%6.3f", static_cast<double>(r.price));
}

std::string ScanResultsFileText(const std::vector<CScanResult>& results) {
  std::string text;
  for (const CScanResult& r : results) text += ScanResultLine(r) + "\r\n";
  return text;
}

std::string ScanResultsCsv(const std::vector<CScanResult>& results) {
  std::string text = "Time/Date,Symbol,Interval,Name,Price\r\n";
  for (const CScanResult& r : results) {
    text += CsvField(AlertTimeText(r.time, r.intervalName)) + "," + CsvField(r.symbol) + "," +
            CsvField(r.intervalName) + "," + CsvField(r.alertName) + "," +
            StrPrintf("%.3f", static_cast<double>(r.price)) + "\r\n";
  }
  return text;
}

bool SaveScanResultsFile(const std::vector<CScanResult>& results, const std::string& path) {
  return WriteFileAtomically(path, ScanResultsFileText(results));
}

bool SaveScanResultsCsv(const std::vector<CScanResult>& results, const std::string& path) {
  return WriteFileAtomically(path, ScanResultsCsv(results));
}

void SortScanResults(std::vector<CScanResult>* results, ScanResultColumn column, bool ascending) {
  auto less = [column](const CScanResult& a, const CScanResult& b) {
    switch (column) {
      case ScanResultColumn::kTime:
        return a.time < b.time;
      case ScanResultColumn::kSymbol:
        return a.symbol < b.symbol;
      case ScanResultColumn::kInterval:
        return a.intervalName < b.intervalName;
      case ScanResultColumn::kName:
        return a.alertName < b.alertName;
      case ScanResultColumn::kPrice:
        return a.price < b.price;
    }
    // Reached only for a column value outside the enum.
    return false;
  };
  if (ascending) {
    std::stable_sort(results->begin(), results->end(), less);
  } else {
    // Descending order swaps the comparator's arguments instead of reversing the sorted vector, so
    // equal rows keep their original order in both directions.
    std::stable_sort(results->begin(), results->end(),
                     [&less](const CScanResult& a, const CScanResult& b) { return less(b, a); });
  }
}

// --- Auto Select ---

CAutoSelectResult AutoSelectTspc(CTradeSignalIndicator& signal, int searchThreads) {
  struct CPass {
    int32_t tsMode;
    const char* format;
  };
  static constexpr CPass kPasses[] = {
      {0, "TSPC=%d\r\n"},
      {4, "TSPC=%d  Nth Bar Optimized On\r\n"},
      {32, "TSPC=%d  Trailing Stop Optimized On\r\n"},
  };
  CAutoSelectResult result;
  // The caller's alert switch is restored before returning on every path, including a stopped
  // search.
  const bool alerts = signal.IsAlertEnabled();
  signal.SetAlertEnabled(false);  // no alerts while candidates are tried

  CSearchWorkers workers;
  // Indexed by candidate TSPC and reused by every pass; each pass's evaluations overwrite the
  // entries before they are read.
  std::vector<CReportSummary> summaries(kTspcCandidates);
  bool seeded = false;
  bool stopped = false;
  double buyHold = 0;
  for (size_t pass = 0; pass < std::size(kPasses) && !stopped; ++pass) {
    // The later passes run only when pass 0 was not good enough: with buy-and-hold 100, a best
    // profit of 130 stops here (130 >= 125), while 120 or any loss goes on. The test is made only
    // before pass 1, so once pass 1 runs, pass 2 follows unless stopped.
    if (pass == 1 && seeded && result.bestProfit >= 0 && !(result.bestProfit < 1.25 * buyHold)) {
      break;
    }
    const std::string mode = StrPrintf("%d", kPasses[pass].tsMode);
    // Runs on a worker's own copy of the signal: candidate i becomes RISK, the pass's mode TSMODE,
    // and the copy is recomputed from bar 0.
    auto evaluate = [&](CSearchWorker& worker, int i) {
      CTradeSignalIndicator& copy = *worker.m_signal;
      copy.SetParameterText("TSMODE", mode);
      copy.SetParameterText("RISK", StrPrintf("%d", i));
      copy.UpdateFrom(0);
      worker.m_report.m_summaryText.clear();
      // Each worker writes only its candidates' elements (an empty report leaves zeros).
      SummarizeTradeSignal(copy, &worker.m_report);
      summaries[static_cast<size_t>(i)] = worker.m_report.m_summary;
    };
    // A false return is taken as a stop: done stays false and the signal's parameters are not
    // changed.
    if (!RunCandidates(
            signal, &workers, kTspcCandidates, searchThreads, [](int) { return false; },
            evaluate)) {
      stopped = true;
      break;
    }
    for (int t = 0; t < kTspcCandidates; ++t) {
      const double profit = summaries[static_cast<size_t>(t)].m_netProfit;
      // Strict greater-than keeps the first of equal profits, so a lower TSPC and an earlier pass
      // win ties; the first candidate seeds the best even when it loses money.
      if (!seeded || profit > result.bestProfit) {
        seeded = true;
        result.bestProfit = profit;
        result.tspc = t;
        result.tsMode = kPasses[pass].tsMode;
        result.text = StrPrintf(kPasses[pass].format, t);
      }
    }
    // Buy-and-hold is read from the last candidate's summary and feeds the check before the next
    // pass.
    buyHold = summaries.back().m_buyHoldProfit;
  }

  // The chosen parameters are put on the caller's signal and summarized once more, so the result's
  // summary describes that signal rather than a worker copy.
  if (!stopped) {
    signal.SetParameterText("RISK", StrPrintf("%d", result.tspc));
    signal.SetParameterText("TSMODE", StrPrintf("%d", result.tsMode));
    signal.UpdateFrom(0);
    CReportState state;
    const CReportResult report = SummarizeTradeSignal(signal, &state);
    result.noTrades = report.m_empty;
    if (!report.m_empty) result.summary = state.m_summary;
    result.done = true;
  }
  signal.SetAlertEnabled(alerts);
  return result;
}

// --- the scan ---

CAutoscan::~CAutoscan() {
  Reset();
}

bool CAutoscan::Start(const std::string& listText, const CIndicatorSettingsTable& kinds,
                      const CScanOptions& options) {
  std::vector<std::string> symbols = ScanSymbols(listText);
  const bool anyKind = std::any_of(kinds.begin(), kinds.end(),
                                   [](const CIndicatorSettings& r) { return r.m_autoscan != 0; });
  // Returns before Reset, so a refused start leaves the previous run's sets untouched.
  if (symbols.empty() || !anyKind) return false;
  Reset();
  m_options = options;
  m_settings = kinds;
  // The copied records point at no indicator, so nothing made by the scan is tied to another
  // chart's indicators.
  for (CIndicatorSettings& record : m_settings) record.m_indicator = nullptr;
  // Snapshot that every symbol's indicators are made from; AutoSelect rewrites only m_settings.
  m_runKinds = m_settings;
  m_symbols = std::move(symbols);
  m_refusals.clear();
  m_next = 0;
  m_pending = false;
  m_state = ScanState::kRunning;
  m_status.text = kScanRequestingText;
  m_status.progressMax = Total();
  m_status.progress = 0;
  LogPrintf("Autoscan: numSymbols: %d", Total());
  return true;
}

std::optional<CScanDataRequest> CAutoscan::NextRequest() {
  if (m_state != ScanState::kRunning || m_pending || m_next >= m_symbols.size()) {
    return std::nullopt;
  }
  m_pending = true;
  // m_next advances past the symbol handed out; Deliver relies on this to find it at m_next - 1.
  return ScanRequestFor(m_symbols[m_next++], m_options);
}

void CAutoscan::Deliver(const CScanDataAnswer& answer) {
  if (!m_pending) return;
  m_pending = false;
  // m_pending is cleared even for a dropped answer, so NextRequest is never blocked by it.
  if (m_state != ScanState::kRunning) return;  // stopped while the answer was on its way
  const CScanDataRequest request = ScanRequestFor(m_symbols[m_next - 1], m_options);
  if (answer.refused || answer.bars.empty()) {
    // An answer without bars counts as a refusal and still advances progress, so the run can reach
    // its total.
    m_refusals.push_back({request.symbol, answer.refused ? answer.reason : kScanNoHistoryReason});
    CountLoaded();
    return;
  }
  CBarSetRequest setRequest;
  setRequest.symbol = request.symbol;
  setRequest.interval = request.interval;
  setRequest.minutes = 0;
  setRequest.start = request.start;
  setRequest.end = request.end;
  setRequest.name = "AutoScan";
  // Registers this scan as the set's IScanAlertOwner.
  setRequest.scanOwner = this;
  auto set = std::make_unique<CBarSet>(setRequest);
  set->ReserveBars(answer.bars.size());
  for (const CBar& bar : answer.bars) {
    // Bars whose time the set does not accept are dropped.
    if (set->AcceptsBarTime(bar.time)) set->AddBar(CopyBar(bar));
  }
  // The set is complete before indicators are attached, so they compute over the whole history.
  set->SetLoadComplete(true);
  CBarSet* raw = set.get();
  m_sets.push_back(std::move(set));
  // The indicators see the complete history at once and alert on its newest bar.
  AttachScanIndicators(raw);
  OnBarSetComplete(raw->GetId());
}

bool CAutoscan::Step(IScanDataSource& source) {
  const std::optional<CScanDataRequest> request = NextRequest();
  if (!request) return false;
  Deliver(source.Fetch(*request));
  // False when no request could be made or when this symbol ended the run.
  return m_state == ScanState::kRunning;
}

void CAutoscan::Run(IScanDataSource& source, const std::function<bool(int, int)>& poll) {
  while (m_state == ScanState::kRunning) {
    // A stop requested by poll makes the following Step find no request and return false.
    if (poll && poll(m_loaded, Total())) Stop();
    if (!Step(source)) break;
  }
}

void CAutoscan::Stop() {
  if (m_state != ScanState::kRunning) return;
  m_state = ScanState::kStopped;
  m_status.text = kScanStoppedText;
  m_status.progress = 0;
}

// Results and refusals survive; only the bar sets, walk position and count are cleared, and a
// running scan becomes stopped.
void CAutoscan::Reset() {
  m_sets.clear();
  m_current = 0;
  m_loaded = 0;
  m_status.progress = 0;
  if (m_state == ScanState::kRunning) m_state = ScanState::kStopped;
}

void CAutoscan::AttachScanIndicators(CBarSet* set) {
  for (int k = 0; k < kIndicatorKindCount; ++k) {
    // A copy per symbol: making an indicator writes back into its record.
    CIndicatorSettings record = m_runKinds[static_cast<size_t>(k)];
    if (record.m_autoscan == 0) continue;
    MakeIndicatorFromSettings(record, k, set);
    // Clears the pointer in the local copy only; m_runKinds never held one.
    record.m_indicator = nullptr;  // the set owns it; the table points at no set's indicator
  }
}

void CAutoscan::OnBarSetComplete(uint16_t barSetId) {
  if (m_state != ScanState::kRunning) return;
  // Counts only while running; the set id is not used.
  CountLoaded();
}

void CAutoscan::CountLoaded() {
  ++m_loaded;
  // With 3 symbols the first count shows "Autoscan: 1 of 3" at progress 1, and the third marks the
  // run done with progress reset to 0.
  if (m_loaded >= Total()) {
    m_state = ScanState::kDone;
    m_status.progress = 0;
    m_status.text = kScanDoneText;
  } else {
    m_status.progress = m_loaded;
    m_status.text = StrPrintf(kScanProgressFormat, m_loaded, Total());
  }
}

void CAutoscan::AddScanResult(const CAlertRecord& alert) {
  CScanResult result;
  result.barSetId = alert.barSetId;
  result.time = alert.time;
  result.symbol = alert.symbol;
  result.intervalName = alert.intervalName;
  result.alertName = alert.alertName;
  result.price = alert.price;
  m_results.push_back(std::move(result));
}

int CAutoscan::DeleteResult(int row) {
  const int count = static_cast<int>(m_results.size());
  if (row < 0 || row >= count) return -1;
  m_results.erase(m_results.begin() + row);
  return RowAfterDelete(row, count);
}

CBarSet* CAutoscan::ResultEntry(int row) {
  if (row < 0 || row >= static_cast<int>(m_results.size())) return nullptr;
  // The row's own set is found by id, then the scan entry with the same symbol is returned and
  // made current.
  const CBarSet* set = FindBarSet(m_results[static_cast<size_t>(row)].barSetId);
  return set ? FindScanSymbol(set->GetSymbol()) : nullptr;
}

int CAutoscan::Next() {
  if (m_sets.empty()) return -1;
  // Wraps both ways: with 3 sets Next goes from 2 to 0, and Previous from 0 to (0 + 3 - 1) % 3 =
  // 2.
  m_current = (m_current + 1) % SetCount();
  return m_current;
}

int CAutoscan::Previous() {
  if (m_sets.empty()) return -1;
  m_current = (m_current + SetCount() - 1) % SetCount();
  return m_current;
}

CBarSet* CAutoscan::FindScanSymbol(const std::string& symbol) {
  for (int i = 0; i < SetCount(); ++i) {
    // Exact, case-sensitive comparison; the first match wins.
    if (Set(i)->GetSymbol() == symbol) {
      m_current = i;
      return Set(i);
    }
  }
  return nullptr;
}

CAutoSelectResult CAutoscan::AutoSelect(int entry) {
  if (entry < 0 || entry >= SetCount()) return CAutoSelectResult{};
  CBarSet& set = *Set(entry);
  CTradeSignalIndicator* signal = FindTradeSignal(set);
  int madeId = -1;
  // The temporary signal has its alert switched off and is removed from the set again after the
  // search.
  if (!signal) {
    // The trade signal was not among the scanned kinds: a silent one, only for the selection.
    CIndicatorSettings record = m_runKinds[kTradeSignalKindIndex];
    record.m_alert = 0;
    CIndicator* made = MakeIndicatorFromSettings(record, kTradeSignalKindIndex, &set);
    signal = dynamic_cast<CTradeSignalIndicator*>(made);
    if (made) madeId = made->GetId();
  }
  CAutoSelectResult result;
  if (signal) result = AutoSelectTspc(*signal, m_options.searchThreads);
  if (madeId >= 0) set.RemoveIndicator(madeId);
  // RISK goes into both trade signal kinds, TSMODE only into the first; m_runKinds stays as it
  // was, so the rest of a running scan uses the original parameters.
  if (result.done) {
    for (int k : {kTradeSignalKindIndex, kTradeSignal13KindIndex}) {
      CIndicatorSettings& record = m_settings[static_cast<size_t>(k)];
      // Bounded by both the record's count and the array size.
      for (int p = 0; p < record.m_paramCount && p < kMaxIndicatorParams; ++p) {
        if (record.m_params[p].m_name == "RISK") {
          record.m_params[p].SetFromText(StrPrintf("%d", result.tspc));
        }
      }
    }
    CIndicatorSettings& ts = m_settings[kTradeSignalKindIndex];
    for (int p = 0; p < ts.m_paramCount && p < kMaxIndicatorParams; ++p) {
      if (ts.m_params[p].m_name == "TSMODE")
        ts.m_params[p].SetFromText(StrPrintf("%d", result.tsMode));
    }
  }
  return result;
}

CIndicatorSettingsTable AutoscanKindsTable(const std::vector<std::string>& kindNames) {
  CIndicatorSettingsTable table;
  // Starts from factory defaults; each known name switches on both autoscan and alerts, and
  // unknown names are skipped.
  InitIndicatorDefaults(table, CFormatBlocks{});
  for (const std::string& name : kindNames) {
    const int kind = FindIndicatorKind(name);
    if (kind < 0) continue;
    CIndicatorSettings& record = table[static_cast<size_t>(kind)];
    record.m_autoscan = 1;
    record.m_alert = 1;
  }
  return table;
}
