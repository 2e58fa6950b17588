// The rules a chart window follows that need no window: the visible range, scrolling and bar
// spacing of a pane, the texts of the status line and the date axis, the checks of the symbol
// format dialog, and how typing a symbol or choosing Daily/Weekly/Monthly changes a request.
// Plain functions over plain data; any thread.
#pragma once

#include <cstdint>
#include <string>

#include "base/localtime.h"
#include "chart/record/chartrequest.h"

struct CBar;

// --- visible range, scrolling, bar spacing ---

// The bars of a pane: n bars, a page of p bars, scrolled back s bars from the newest.
struct CPaneWindow {
  int count = 0;   // n
  int page = 40;   // p
  int offset = 0;  // s
  bool operator==(const CPaneWindow&) const = default;
};
// The indices shown (last < first when none).
int LastVisibleIndex(const CPaneWindow& w);
int FirstVisibleIndex(const CPaneWindow& w);

enum class ScrollCode {
  LineBack,     // Left
  LineForward,  // Right
  PageBack,     // Page Up
  PageForward,  // Page Down
  Oldest,       // Home
  Newest,       // End
  Thumb,        // the scroll bar's thumb at `position`
  EndScroll,
};
// The scroll offset after one step.
int ScrolledOffset(const CPaneWindow& w, ScrollCode code, int position = 0);
// The scroll bar position that shows `w`.
int ScrollBarPosition(const CPaneWindow& w);

inline constexpr int kBarSpacingStep = 20;
inline constexpr int kBarSpacingCtrlStep = 200;
// Fewer, wider bars (false: nothing changed).
bool IncreaseBarSpacing(CPaneWindow* w, bool ctrl);
// More, narrower bars (false: nothing changed).
bool DecreaseBarSpacing(CPaneWindow* w, bool ctrl);

// --- texts ---

// The change of the newest close: "" without a previous close (negative), "+0.0" when equal.
std::string StatusChangeText(double close, double previousClose);
// "  2.50M", "  1.50K", "   999".
std::string StatusVolumeText(int64_t volume);
enum class StatusForm {
  Appended,  // written when bars were appended
  Changed,   // written when the newest bar changed in place
};
std::string StatusLineText(const std::string& symbol, const CBar& bar, double previousClose,
                           StatusForm form);

// The date-axis label of bar `time` for a chart of `interval`: `previousTime` is the time of
// the bar before (0 for the first bar), `spanSeconds` the set's newest minus oldest bar time.
std::string AxisLabel(int32_t interval, int32_t time, int32_t previousTime, bool first,
                      int64_t spanSeconds);

// --- the symbol format dialog's checks ---

enum class SymbolFormatCheck {
  kOk,
  kNoSymbol,
  kBadMinutes,
  kNoFile,
  kFirstDateOutOfRange,
  kBadFilter,
};
inline constexpr const char* kNoSymbolText = "Please Enter a Symbol Name.";
inline constexpr const char* kBadMinutesText = "Minutes Interval Invalid";
inline constexpr const char* kNoFileText = "Please Select a File";
inline constexpr const char* kFirstDateOutOfRangeText = "First Date Out of Range";
inline constexpr const char* kBadFilterText = "Wrong Filter Chart Setting";
// "" for kOk.
const char* SymbolFormatCheckText(SymbolFormatCheck check);
// The longest range of a first-date request that is not a file chart (3653 days).
inline constexpr int64_t kMaxDateSpanSeconds = 315619200;
// First moves the last date to its day at 23:59:59 and the first date to FirstDateOfDay, then
// checks in order and answers the first failure. `filterSourceChosen`/`filterTypeChosen`:
// the dialog's two filter lists have a selection.
SymbolFormatCheck CheckSymbolFormat(CChartRequest* request, bool filterSourceChosen,
                                    bool filterTypeChosen);

// --- typing a symbol, Daily/Weekly/Monthly ---

enum class ChangeSymbolOutcome {
  kNothing,          // empty text, or minutes out of 1-720
  kFilterInterval,   // minutes typed for a Filter Chart
  kFileInterval,     // minutes typed for a file chart
  kIntervalChanged,  // now a minutes chart of the typed minutes
  kSymbolChanged,
};
inline constexpr const char* kFilterIntervalText =
    "You can't change the interval of a filter chart.";
inline constexpr const char* kFileIntervalText =
    "You can't change the interval of a file source chart.";
inline constexpr const char* kAutoscanSymbolText = "You may not change the autoscan symbol.";
// Changes `*request` as typing `text` does; on any refusal the request is left as it was.
ChangeSymbolOutcome ApplyChangeSymbol(CChartRequest* request, const std::string& text,
                                      bool fileFlag, int64_t now);
// The title after only the symbol changed: a file chart gets "  File Source" and no
// order-execution text.
std::string ChangedSymbolTitle(const CChartRequest& request);
// "Import From Text File": the chart becomes a file chart of `path` named after the file, its
// range reaching back 100000 days from `now` so that every bar of the file is read.
inline constexpr int32_t kImportDaysBack = 100000;
void ApplyImportFile(CChartRequest* request, const std::string& path, int64_t now);

enum class ChangeIntervalKind { Daily, Weekly, Monthly };
void ApplyChangeInterval(CChartRequest* request, ChangeIntervalKind kind, int64_t now);
// The title after Daily/Weekly/Monthly: the symbol and the interval text.
std::string ChangedIntervalTitle(const CChartRequest& request);

// The first and last time of the bars a request asks for (a bar file's from market midnight of
// the first date's day).
struct CRequestRange {
  int32_t start = 0;
  int32_t end = 0;
};
CRequestRange RequestRange(const CChartRequest& request);
