/*
 * Window-free computations for a chart. They cover where a pane's page sits among its bars and how
 * scroll keys, the thumb and bar spacing move it, the status-line and date-axis texts, and the
 * symbol format dialog's validation. They also cover the edits that typing a symbol, importing a
 * file or choosing Daily/Weekly/Monthly make to a chart request, and the time range a request
 * reads. Offsets count back from the newest bar, so offset 0 shows the newest page.
 */
#include "chart/chartrules.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "base/localtime.h"
#include "base/strprintf.h"
#include "data/bar.h"

// --- visible range, scrolling, bar spacing ---

int LastVisibleIndex(const CPaneWindow& w) {
  // With 100 bars and offset 10 the last shown index is 89. An offset of at least the count makes
  // it negative, and no bar shows.
  return w.count - w.offset - 1;
}

int FirstVisibleIndex(const CPaneWindow& w) {
  // This is clamped at 0. With 100 bars, page 40 and offset 70, the last index is 29 and the first
  // is 0, not -10.
  return std::max(0, LastVisibleIndex(w) - w.page + 1);
}

int ScrolledOffset(const CPaneWindow& w, ScrollCode code, int position) {
  const int n = w.count;
  const int p = w.page;
  const int s = w.offset;
  switch (code) {
    case ScrollCode::LineBack:
      // The offset moves one bar back only while the page still fits before the oldest bar. With
      // n=100 and p=40, s=59 gives 39 < 40 and becomes 60. At s=60, 39 < 39 fails and the offset
      // stays.
      return p - 1 < n - s - 1 ? s + 1 : s;
    case ScrollCode::LineForward:
      return s > 0 ? s - 1 : s;
    case ScrollCode::PageBack:
      // Moves a page back but never beyond n-1, where only index 0 is shown. The outer max keeps
      // an empty set at 0.
      return std::max(0, std::min(s + p, n - 1));
    case ScrollCode::PageForward:
      return std::max(s - p, 0);
    case ScrollCode::Oldest:
      // With n=100 and p=40 this gives 61, which puts the last index at 38 and the first at 0. A
      // set shorter than a page gives 0.
      return std::max(n - p + 1, 0);
    case ScrollCode::Newest:
      return 0;
    case ScrollCode::Thumb:
      // The thumb position counts from the oldest end, mirroring ScrollBarPosition. With n=100 and
      // p=40, position 10 gives offset 50, and offset 50 gives back position 10.
      return std::max(0, n - p - position);
    case ScrollCode::EndScroll:
      break;
  }
  // EndScroll and any other value keep the current offset.
  return s;
}

int ScrollBarPosition(const CPaneWindow& w) {
  // Offsets that reach past the oldest page give 0 instead of a negative position.
  return std::max(0, w.count - w.offset - w.page);
}

bool IncreaseBarSpacing(CPaneWindow* w, bool ctrl) {
  // Below 3 bars the page is already at its narrowest. Returning false lets callers skip
  // redrawing.
  if (w->page < 3) return false;
  const int step = ctrl ? kBarSpacingCtrlStep : kBarSpacingStep;
  // The page never drops below 2 bars. With step 20, page 15 goes to 2 and page 30 goes to 10.
  w->page = w->page - step < 3 ? 2 : w->page - step;
  return true;
}

bool DecreaseBarSpacing(CPaneWindow* w, bool ctrl) {
  // A page already as long as the set cannot take more bars.
  if (w->page >= w->count) return false;
  const int step = ctrl ? kBarSpacingCtrlStep : kBarSpacingStep;
  // The page is capped at the count: page 90 with count 100 goes to 100, not 110.
  w->page = std::min(w->page + step, w->count);
  // Keep the page full: when it would reach past the oldest bar, show the oldest page.
  if (LastVisibleIndex(*w) - w->page < 0) w->offset = std::max(0, w->count - w->page);
  return true;
}

// --- texts ---

std::string StatusChangeText(double close, double previousClose) {
  // A negative previous close stands for none.
  if (previousClose < 0) return std::string();
  const double change = close - previousClose;
  // Closes up to 10 in absolute value get four decimals: 1.2345 after 1.2300 gives "+0.0045".
  // Larger closes get two: 50 after 49.5 gives "+0.50".
  const bool small = std::fabs(close) <= 10;
  if (change > 0) return StrPrintf(small ? "+%.4f" : "+%.2f", change);
  // The sign is written by the format, so the magnitude is printed after a literal "-".
  if (change < 0) return StrPrintf(small ? "-%.4f" : "-%.2f", -change);
  return "+0.0";
}

std::string StatusVolumeText(int64_t volume) {
  // The comparisons are strict: exactly 1000000 prints as "1000.00K", and exactly 1000 prints as a
  // plain number.
  if (volume > 1000000) return StrPrintf("%6.2fM", static_cast<double>(volume) * 1e-6);
  if (volume > 1000) return StrPrintf("%6.2fK", static_cast<double>(volume) * 1e-3);
  return StrPrintf("%6.2d", static_cast<int>(volume));
}

std::string StatusLineText(const std::string& symbol, const CBar& bar, double previousClose,
                           StatusForm form) {
  // A bar stamped exactly at the start of its day gets the bare date. Any other time gets the same
  // date followed by a space.
  const std::string date =
      FormatLocalTime(bar.time, SecondsOfDay(bar.time) == 0 ? "%m/%d/%Y" : "%m/%d/%Y ");
  const std::string change = StatusChangeText(bar.close, previousClose);
  const std::string volume = StatusVolumeText(bar.volume);
  // This is the complement of StatusChangeText's threshold, so the change and the prices use the
  // same number of decimals.
  const bool wide = std::fabs(bar.close) > 10;
  const char* format;
  // The two forms differ only in punctuation: Appended puts a period after the close and two
  // spaces before V.
  if (form == StatusForm::Appended) {
    format = wide ? "%s %s %s C %.2f. H %.2f, L %.2f, O %.2f,  V %s"
                  : "%s %s %s C %.4f. H %.4f, L %.4f, O %.4f,  V %s";
  } else {
    format = wide ? "%s %s %s C %.2f, H %.2f, L %.2f, O %.2f, V %s"
                  : "%s %s %s C %.4f, H %.4f, L %.4f, O %.4f, V %s";
  }
  return StrPrintf(format, symbol.c_str(), date.c_str(), change.c_str(), bar.close, bar.high,
                   bar.low, bar.open, volume.c_str());
}

std::string AxisLabel(int32_t interval, int32_t time, int32_t previousTime, bool first,
                      int64_t spanSeconds) {
  // Two-digit year: 2024 gives 24, printed as "/24".
  const int year = LocalTimeFields(time).year % 100;
  switch (ChartInterval(interval)) {
    case ChartInterval::Daily:
      // Daily labels carry the year only when the set spans more than 365 days.
      if (spanSeconds > 365 * 86400LL) {
        return FormatLocalTime(time, " %m/%d") + StrPrintf("/%02d", year) + " ";
      }
      return FormatLocalTime(time, " %m/%d") + " ";
    case ChartInterval::Weekly:
      return FormatLocalTime(time, " %m/%d") + StrPrintf("/%02d ", year);
    case ChartInterval::Monthly:
      return FormatLocalTime(time, " %m") + StrPrintf("/%02d ", year);
    case ChartInterval::File:
      // In file charts, the first label has the full date and time. A bar a day or more after the
      // previous one gets the date alone, and any other bar gets the day and time.
      if (first) return FormatLocalTime(time, "%m/%d/%y %H:%M");
      // The difference is computed in 64 bits so it cannot overflow 32-bit times.
      if (static_cast<int64_t>(time) - previousTime >= 86400) {
        return FormatLocalTime(time, "%m/%d/%y");
      }
      return FormatLocalTime(time, "%d/%H:%M");
    case ChartInterval::Minutes:
    case ChartInterval::Ticks:
    default:
      return FormatLocalTime(time, " %d/%H:%M ");
  }
}

// --- the symbol format dialog's checks ---

const char* SymbolFormatCheckText(SymbolFormatCheck check) {
  switch (check) {
    case SymbolFormatCheck::kOk:
      return "";
    case SymbolFormatCheck::kNoSymbol:
      return kNoSymbolText;
    case SymbolFormatCheck::kBadMinutes:
      return kBadMinutesText;
    case SymbolFormatCheck::kNoFile:
      return kNoFileText;
    case SymbolFormatCheck::kFirstDateOutOfRange:
      return kFirstDateOutOfRangeText;
    case SymbolFormatCheck::kBadFilter:
      return kBadFilterText;
  }
  // This covers a value outside the listed enumerators.
  return "";
}

SymbolFormatCheck CheckSymbolFormat(CChartRequest* request, bool filterSourceChosen,
                                    bool filterTypeChosen) {
  const bool file = request->m_interval == static_cast<int32_t>(ChartInterval::File);
  // The dates are adjusted before any check and stay adjusted even when a check fails.
  request->m_lastDate = AtLocalTime(request->m_lastDate, 23, 59, 59);
  request->m_firstDate = FirstDateOfDay(*request, request->m_firstDate);
  if (request->m_symbol.empty()) return SymbolFormatCheck::kNoSymbol;
  if (request->m_interval == static_cast<int32_t>(ChartInterval::Minutes) &&
      (request->m_minutes < 1 || request->m_minutes > 720)) {
    return SymbolFormatCheck::kBadMinutes;
  }
  // A file-interval Filter Chart needs no path of its own, since its bars come from its source.
  if (file && request->m_filePath.empty() && request->m_filterChart == 0) {
    return SymbolFormatCheck::kNoFile;
  }
  // A file chart reads from its first date in either date mode.
  if (request->m_dateMode == static_cast<int32_t>(ChartDateMode::FirstDate) || file) {
    const int64_t span = static_cast<int64_t>(request->m_lastDate) - request->m_firstDate;
    // A file chart may span any length but not run backwards. A first date after the last date
    // fails in both date modes.
    if ((span > kMaxDateSpanSeconds && !file) || request->m_firstDate > request->m_lastDate) {
      return SymbolFormatCheck::kFirstDateOutOfRange;
    }
  }
  // This is checked last, so an empty symbol is reported before a filter problem.
  if (request->m_filterChart != 0 && (!filterSourceChosen || !filterTypeChosen)) {
    return SymbolFormatCheck::kBadFilter;
  }
  return SymbolFormatCheck::kOk;
}

// --- typing a symbol, Daily/Weekly/Monthly ---

ChangeSymbolOutcome ApplyChangeSymbol(CChartRequest* request, const std::string& text,
                                      bool fileFlag, int64_t now) {
  if (text.empty()) return ChangeSymbolOutcome::kNothing;
  const bool file = request->m_interval == static_cast<int32_t>(ChartInterval::File);
  // A leading digit, unless the text names a file, reads as minutes. "15abc" gives 15 because
  // strtol stops at the first non-digit.
  if (std::isdigit(static_cast<unsigned char>(text[0])) && !fileFlag) {
    const long minutes = std::strtol(text.c_str(), nullptr, 10);
    if (minutes < 1 || minutes > 720) return ChangeSymbolOutcome::kNothing;
    // Filter and file charts refuse before any field is written, which keeps the promise that a
    // refusal leaves the request unchanged.
    if (request->m_filterChart != 0) return ChangeSymbolOutcome::kFilterInterval;
    if (file) return ChangeSymbolOutcome::kFileInterval;
    request->m_interval = static_cast<int32_t>(ChartInterval::Minutes);
    request->m_minutes = static_cast<int32_t>(minutes);
    request->m_dateMode = static_cast<int32_t>(ChartDateMode::FirstDate);
    // 1209600 seconds is 14 days, so the first date goes two weeks back while m_daysBack is set to
    // 10.
    request->m_firstDate = static_cast<int32_t>(now - 1209600);
    request->m_daysBack = 10;
    return ChangeSymbolOutcome::kIntervalChanged;
  }
  std::string symbol = text;
  for (char& c : symbol) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (fileFlag) {
    request->m_interval = static_cast<int32_t>(ChartInterval::File);
    request->m_filePath = text;
  } else if (file) {
    // A file chart given a plain symbol turns back into a minutes chart and keeps its stored
    // minutes.
    request->m_interval = static_cast<int32_t>(ChartInterval::Minutes);
  }
  request->m_symbol = fileFlag ? text : symbol;
  // Any symbol change ends the Filter Chart link.
  request->m_filterChart = 0;
  return ChangeSymbolOutcome::kSymbolChanged;
}

void ApplyImportFile(CChartRequest* request, const std::string& path, int64_t now) {
  request->m_daysBack = kImportDaysBack;
  request->m_lastDate = static_cast<int32_t>(now);
  // A file chart reads from its first date; 100000 days back lies before any 32-bit time.
  const int64_t first = now - int64_t{kImportDaysBack} * 86400;
  // 100000 days is 8.64e9 seconds, beyond the 32-bit range. The clamp makes the first date
  // INT32_MIN for any now that fits in 32 bits, and the cast cannot wrap.
  request->m_firstDate = static_cast<int32_t>(std::max<int64_t>(first, INT32_MIN));
  request->m_filePath = path;
  request->m_interval = static_cast<int32_t>(ChartInterval::File);
  const size_t slash = path.find_last_of('/');
  // "/data/es.txt" gives "es.txt". A path without a slash is used whole.
  request->m_symbol = slash == std::string::npos ? path : path.substr(slash + 1);
  request->m_filterChart = 0;
}

static std::string IntervalTitleText(const CChartRequest& request) {
  switch (ChartInterval(request.m_interval)) {
    case ChartInterval::Minutes:
      return StrPrintf(" %d Minute Interval", request.m_minutes);
    case ChartInterval::Daily:
      return " Daily";
    case ChartInterval::Weekly:
      return " Weekly";
    case ChartInterval::Monthly:
      return " Monthly";
    case ChartInterval::Ticks:
      return StrPrintf(" %d-Tick Bars", request.m_ticks);
    case ChartInterval::File:
      return "  File Source";
  }
  // An interval value outside the listed ones gives no text.
  return std::string();
}

std::string ChangedSymbolTitle(const CChartRequest& request) {
  std::string title = request.m_symbol + IntervalTitleText(request);
  if (request.m_autoscan != 0) title += " (Autoscan)";
  return title;
}

void ApplyChangeInterval(CChartRequest* request, ChangeIntervalKind kind, int64_t now) {
  struct CStep {
    ChartInterval interval;
    int years;
    int daysBack;
    int daysBackIndex;
  };
  static constexpr CStep kSteps[] = {
      {ChartInterval::Daily, 1, 365, 2},
      {ChartInterval::Weekly, 3, 1095, 4},
      {ChartInterval::Monthly, 10, 3650, 6},
  };
  // The array is indexed by the enum's value, so its rows must stay in the order Daily, Weekly,
  // Monthly.
  const CStep& step = kSteps[static_cast<int>(kind)];
  request->m_dateMode = static_cast<int32_t>(ChartDateMode::DaysBack);
  request->m_interval = static_cast<int32_t>(step.interval);
  request->m_lastDate = AtLocalTime(now, 23, 59, 59);
  const LocalFields f = LocalTimeFields(now);
  request->m_firstDate = static_cast<int32_t>(
      MakeLocalTime(f.year - step.years, f.month, f.day, 5, 0, 0).value_or(now));
  request->m_daysBack = step.daysBack;
  request->m_daysBackIndex = step.daysBackIndex;
}

std::string ChangedIntervalTitle(const CChartRequest& request) {
  return request.m_symbol + IntervalTitleText(request);
}

CRequestRange RequestRange(const CChartRequest& request) {
  CRequestRange range;
  range.end = request.m_lastDate;
  if (request.m_dateMode == static_cast<int32_t>(ChartDateMode::DaysBack) &&
      request.m_interval != static_cast<int32_t>(ChartInterval::File)) {
    // The product is computed in 64 bits, then narrowed. For example, 10 days back from the last
    // date gives last - 864000.
    range.start = static_cast<int32_t>(static_cast<int64_t>(request.m_lastDate) -
                                       static_cast<int64_t>(request.m_daysBack) * 86400);
  } else if (request.m_interval == static_cast<int32_t>(ChartInterval::File) &&
             request.m_filterChart == 0) {
    // A file is read from the midnight of its first day, also for a workspace that stored
    // another time of that day (saved on a machine in another zone, or before file charts
    // started at midnight), so the file's first bar is never cut.
    range.start = FirstDateOfDay(request, request.m_firstDate);
  } else {
    // First-date requests and Filter Charts over files use the stored first date as it is.
    range.start = request.m_firstDate;
  }
  return range;
}
