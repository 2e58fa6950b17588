// The autoscan without its windows: the walk over a list of symbols, one step per symbol (ask
// the data source for the symbol's daily or weekly history, fill a new scan-owned bar set,
// attach the indicators chosen for autoscan, which report their alerts on the newest bar into
// the results), the results rows with their text lines, CSV export and results file, the walk
// through the scanned symbols and Auto Select, which chooses each symbol's TSPC with the
// candidate search of the trade signal.
//
// Threads: user-interface thread only, like the bar sets it owns. The program asks for one
// symbol at a time (NextRequest), passes the request to the feed and applies its answer when it
// arrives (Deliver), so the window stays responsive and Stop takes effect at once; the command
// line and the tests call Run over a source that answers at once. Auto Select's candidates are
// evaluated on the search workers, which it starts and joins itself.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/barset.h"
#include "indicators/settings.h"
#include "scan/alerts.h"
#include "tradesignal/report.h"

// --- the data the scan asks for ---

struct CScanDataRequest {
  std::string symbol;
  BarInterval interval = BarInterval::Daily;  // Daily or Weekly
  int32_t start = 0;                          // local midnight of the first day
  int32_t end = 0;                            // 23:59:59 of the last day
};

// The history records of the symbol (daily bars, oldest first; a weekly set folds them into
// weeks), or a refusal with its reason as the server or file gave it.
struct CScanDataAnswer {
  bool refused = false;
  std::string reason;
  std::vector<CBar> bars;
};

// Where the scan's history comes from: the feed in the program, bar files in tests and in the
// command line's file mode. Called on the scan's thread; may block until the answer is there.
class IScanDataSource {
 public:
  virtual ~IScanDataSource() = default;
  virtual CScanDataAnswer Fetch(const CScanDataRequest& request) = 0;
};

// Serves SYMBOL.txt (daily bar text files) from a folder, the layout a market-data server's
// data folder has: the bars inside the requested range. A missing or unreadable file, or one
// with a line that is not a bar (lines without digits, such as the header, are skipped), is
// refused.
class CBarFileScanSource final : public IScanDataSource {
 public:
  explicit CBarFileScanSource(std::string folder) : m_folder(std::move(folder)) {}
  CScanDataAnswer Fetch(const CScanDataRequest& request) override;

 private:
  std::string m_folder;
};
inline constexpr const char* kScanNoDataFileReason = "no data file";
inline constexpr const char* kScanBadDataFileReason = "data file cannot be read to its end";
// An answer without a bar in the requested range (the server or file has no history there) is
// recorded as a refusal with this reason: a set without bars has nothing to show or alert on.
inline constexpr const char* kScanNoHistoryReason = "no history data";

// --- the set-up of a run ---

struct CScanDuration {
  const char* text;
  int days;
};
inline constexpr int kScanDurationCount = 7;
inline constexpr CScanDuration kScanDurations[kScanDurationCount] = {
    {"90 days", 90},   {"180 days", 180}, {"1 year", 366},    {"2 years", 731},
    {"3 years", 1096}, {"5 years", 1827}, {"10 years", 3653},
};
// The duration rows "Daily" and "Weekly" switch to.
inline constexpr int kScanDailyDurationIndex = 0;
inline constexpr int kScanWeeklyDurationIndex = 2;

struct CScanOptions {
  bool weekly = false;
  int days = 90;
  int32_t lastDate = 0;  // any time on the last day wanted ("Last Date", normally today)
  bool keepLive = false;
  bool autoSelect = false;
  int searchThreads = 0;  // Auto Select's workers: 0 one per core
};

// The requested range: the chosen number of days ending on the last date, from local midnight
// of (lastDate - days) to 23:59:59 of lastDate's day. Counting back from the last date rather
// than from today keeps a scan of an earlier last date from asking for an empty range.
CScanDataRequest ScanRequestFor(const std::string& symbol, const CScanOptions& options);

// A fresh installation's kinds table (factory records) with the named kinds chosen for autoscan
// and their alerts on; names that are no kind are passed over.
CIndicatorSettingsTable AutoscanKindsTable(const std::vector<std::string>& kindNames);

// --- results ---

// One line of the results: what AddScanResult received.
struct CScanResult {
  uint16_t barSetId = 0;
  int32_t time = 0;  // the bar's time
  std::string symbol;
  std::string intervalName;
  std::string alertName;  // the indicator's name, a blank and the alert text
  float price = 0;
};

// A symbol the data source refused, with its reason.
struct CScanRefusal {
  std::string symbol;
  std::string reason;
};

// "time\tsymbol\tinterval\talert name\tprice" (time as AlertTimeText, price "%6.3f").
std::string ScanResultLine(const CScanResult& result);
// The "Save As File" text: every line followed by CR LF.
std::string ScanResultsFileText(const std::vector<CScanResult>& results);
inline constexpr const char* kScanResultsFileName = "scan_results.txt";
// CSV: a header "Time/Date,Symbol,Interval,Name,Price" and one row per result, fields quoted
// where they hold a comma, quote or line break; CR LF line ends.
std::string ScanResultsCsv(const std::vector<CScanResult>& results);
// Both written atomically; false (an existing file left as it was) on failure.
bool SaveScanResultsFile(const std::vector<CScanResult>& results, const std::string& path);
bool SaveScanResultsCsv(const std::vector<CScanResult>& results, const std::string& path);

// The columns of the results list and a stable sort by one of them (equal rows keep their order).
enum class ScanResultColumn { kTime, kSymbol, kInterval, kName, kPrice };
void SortScanResults(std::vector<CScanResult>* results, ScanResultColumn column, bool ascending);

inline constexpr const char* kScanResultsCaption = "View Scan Results";
inline constexpr const char* kScanRequestingText = "Autoscan: requesting ....";
inline constexpr const char* kScanProgressFormat = "Autoscan: %d of %d";
inline constexpr const char* kScanDoneText = "Autoscan: done";
inline constexpr const char* kScanStoppedText = "Autoscan: stopped";

// --- Auto Select ---

// What the parameter selection chose for a symbol, and the report of the chosen parameters.
struct CAutoSelectResult {
  bool done = false;  // false: no trade signal could be made, or the search was stopped
  int32_t tspc = 0;
  int32_t tsMode = 0;  // 0, 4 (Nth Bar) or 32 (Trailing Stop)
  double bestProfit = 0;
  std::string text;        // the mini report's text
  CReportSummary summary;  // of the chosen parameters (zeros when they give no trade)
  bool noTrades = true;
};
inline constexpr const char* kMiniReportCaption = "Optimized TSPC Autoscan Mini Report";

// Chooses TSPC 0..10 of `signal` by total profit in up to three passes: TSMODE 0 first, and
// when the best profit is negative or below 1.25 times the buy-and-hold profit, TSMODE 4 (Nth
// Bar) and TSMODE 32 (Trailing Stop) improving the same best. The signal is left at the chosen
// TSPC and TSMODE; its alerts are off while candidates are tried.
class CTradeSignalIndicator;
CAutoSelectResult AutoSelectTspc(CTradeSignalIndicator& signal, int searchThreads);

// --- the scan ---

enum class ScanState { kIdle, kRunning, kDone, kStopped };

// The status bar while the scan runs: the text and the progress bar's range and position.
struct CScanStatus {
  std::string text;
  int progressMax = 0;
  int progress = 0;
};

class CAutoscan final : public IScanAlertOwner {
 public:
  CAutoscan() = default;
  ~CAutoscan() override;
  CAutoscan(const CAutoscan&) = delete;
  CAutoscan& operator=(const CAutoscan&) = delete;

  // Starts a run over the symbols of `listText` (ScanSymbols) with the indicators of `kinds`
  // whose m_autoscan is set (their current parameters and alert switch are copied; the scan's
  // own table is what Auto Select writes into). The previous run's sets are deleted first;
  // its results stay. False, and nothing started, when the list has no symbol or no kind is
  // chosen.
  bool Start(const std::string& listText, const CIndicatorSettingsTable& kinds,
             const CScanOptions& options);
  // The request of the next symbol; empty once the run has ended or while an answer is due.
  std::optional<CScanDataRequest> NextRequest();
  // Applies the answer to the last request: a refusal (or an answer without bars) is recorded;
  // bars fill a new scan bar set, the chosen indicators are attached to it and alert on its
  // newest bar. An answer that comes after Stop is dropped.
  void Deliver(const CScanDataAnswer& answer);
  // NextRequest, the source's answer and Deliver. False once the run has ended.
  bool Step(IScanDataSource& source);
  // Steps to the end; `poll(done, total)` is called before each symbol and stops the run by
  // returning true.
  void Run(IScanDataSource& source, const std::function<bool(int, int)>& poll = nullptr);
  // Stop: no further symbol is asked for and an answer still due is dropped; the sets loaded so
  // far stay for the walk.
  void Stop();
  // ResetScan: deletes every scan bar set (the autoscan chart closed, or a new run).
  void Reset();

  ScanState State() const { return m_state; }
  const CScanStatus& Status() const { return m_status; }
  const std::vector<std::string>& Symbols() const { return m_symbols; }
  int Total() const { return static_cast<int>(m_symbols.size()); }
  int Loaded() const { return m_loaded; }

  // --- the results window ---
  const std::vector<CScanResult>& Results() const { return m_results; }
  std::vector<CScanResult>& MutableResults() { return m_results; }
  const std::vector<CScanRefusal>& Refusals() const { return m_refusals; }
  // "Goto Symbol Chart": the scan entry of result `row`, found by its bar set's symbol (it becomes
  // the current entry); null when the set is gone or belongs to an earlier run.
  CBarSet* ResultEntry(int row);
  // "Delete Line": the row to select afterwards (-1 when none remains).
  int DeleteResult(int row);
  void DeleteAllResults() { m_results.clear(); }

  // --- walking the scanned symbols ---
  int SetCount() const { return static_cast<int>(m_sets.size()); }
  CBarSet* Set(int entry) const { return m_sets[static_cast<size_t>(entry)].get(); }
  int Current() const { return m_current; }
  // "Next" / "Previous" with wrap-around; -1 when there are no entries.
  int Next();
  int Previous();
  // The first entry whose symbol equals `symbol` exactly (it becomes current), or null.
  CBarSet* FindScanSymbol(const std::string& symbol);
  // Auto Select on `entry`: chooses its TSPC; the scan's trade signal records take the chosen
  // RISK and TSMODE.
  CAutoSelectResult AutoSelect(int entry);
  const CIndicatorSettingsTable& Settings() const { return m_settings; }

  // IScanAlertOwner
  bool KeepsLive() const override { return m_options.keepLive; }
  void OnBarSetComplete(uint16_t barSetId) override;
  void AddScanResult(const CAlertRecord& alert) override;

 private:
  void AttachScanIndicators(CBarSet* set);
  void CountLoaded();

  CScanOptions m_options;
  CIndicatorSettingsTable m_settings;
  // The kinds as the run started: every symbol's indicators are made from these, so an Auto
  // Select during the run (which rewrites m_settings) leaves the other symbols' scans alone.
  CIndicatorSettingsTable m_runKinds;
  std::vector<std::string> m_symbols;
  size_t m_next = 0;  // the next symbol to request
  std::vector<std::unique_ptr<CBarSet>> m_sets;
  std::vector<CScanResult> m_results;
  std::vector<CScanRefusal> m_refusals;
  int m_current = 0;
  int m_loaded = 0;
  bool m_pending = false;  // a request is out and its answer not yet delivered
  ScanState m_state = ScanState::kIdle;
  CScanStatus m_status;
};
