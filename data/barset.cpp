/*
 * Keeps one symbol's bars in ascending time order and merges incoming bars by interval. AddBar
 * sends history, file and rebuilt bars to a minute, tick or daily-based merge. Weekly and monthly
 * sets keep the days in m_daily_bars and fold each one into the period bar of its key.
 * ApplyLubToDailyWeeklyMonthly copies today's running bar in, and the base bars a 5-minute set
 * copies at SetLoadComplete let MakeFromBase rebuild longer minute intervals. Bars are added
 * through InsertBar so attached indicators see each one, and rebuilds and resets clear indicator
 * results before emptying the bars. The constructor registers the set for its id and the
 * destructor unregisters it.
 */
#include "data/barset.h"

#include <algorithm>
#include <climits>

#include "base/localtime.h"
#include "base/log.h"
#include "base/marketclock.h"
#include "base/strprintf.h"
#include "data/barsetregistry.h"
#include "data/bartextfile.h"
#include "data/calendar.h"

namespace {

// Grows by a quarter instead of doubling: a million-bar set then carries at most a quarter of
// spare room, while appends stay amortised constant.
template <typename T>
void InsertGrowing(std::vector<T>& v, size_t index, const T& value) {
  // Growth example: a full vector of capacity 400 reserves 400 + 100 + 64 = 564; an empty one with
  // capacity 0 gets 64.
  if (v.size() == v.capacity()) v.reserve(v.capacity() + v.capacity() / 4 + 64);
  // Any index at or past the end appends, so callers may pass the current count.
  if (index >= v.size()) {
    v.push_back(value);
  } else {
    v.insert(v.begin() + static_cast<std::ptrdiff_t>(index), value);
  }
}

// Time and the realTime flag are not compared, only the five values a history bar can correct.
bool SamePricesAndVolume(const CBar& a, const CBar& b) {
  return a.volume == b.volume && a.open == b.open && a.low == b.low && a.high == b.high &&
         a.close == b.close;
}

void CopyPricesAndVolume(CBar& to, const CBar& from) {
  to.open = from.open;
  to.low = from.low;
  to.high = from.high;
  to.close = from.close;
  to.volume = from.volume;
}

// Volume sums of weekly and monthly bars stay in 32 bits; a sum past the range sticks at the
// largest value instead of turning negative.
int32_t AddVolumes(int32_t a, int32_t b) {
  // The sum is taken in 64 bits, so 2,000,000,000 + 2,000,000,000 gives INT32_MAX rather than
  // wrapping.
  const int64_t sum = static_cast<int64_t>(a) + b;
  return static_cast<int32_t>(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
}

// Times past the 32-bit range are pinned to its ends, for example a minutes count whose seconds
// overflow.
int32_t ClampTime(int64_t t) {
  return static_cast<int32_t>(std::clamp<int64_t>(t, INT32_MIN, INT32_MAX));
}

// The first bar at `time` in a series kept in ascending time order.
std::vector<CBar>::iterator FirstAtTime(std::vector<CBar>& series, int32_t time) {
  // Needs the series sorted by ascending time; returns end() when every bar is earlier than
  // `time`.
  return std::lower_bound(series.begin(), series.end(), time,
                          [](const CBar& bar, int32_t t) { return bar.time < t; });
}

}  // namespace

BarInterval IntervalFromChartIndex(int index) {
  // Chart index 0 gives Minutes (1) and 5 gives File (6); -1 or 6 falls back to Minutes.
  return index >= 0 && index <= 5 ? static_cast<BarInterval>(index + 1) : BarInterval::Minutes;
}

// The minutes are multiplied in 64 bits and clamped, and the start is moved back to local midnight
// of its date.
CBarSet::CBarSet(const CBarSetRequest& request)
    : m_interval_seconds(ClampTime(static_cast<int64_t>(request.minutes) * 60)),
      m_ticks_per_bar(request.ticksPerBar),
      m_start(ClampTime(LocalMidnight(request.start))),
      m_end(request.end),
      m_symbol(request.symbol),
      m_interval(request.interval),
      m_scan_owner(request.scanOwner) {
  // The id comes from the registry before anything else, so it is ready as the request tag.
  m_id = RegisterBarSet(this);
  // A set whose end is before today's local midnight can receive no bars from today.
  m_history_only = request.end < LocalMidnight(MarketNow());
  m_workspace_index = DataHost().CurrentWorkspaceIndex();
  LogPrintf("Bar set workspace Index: %s --- %d", m_symbol.c_str(), m_workspace_index);
}

CBarSet::~CBarSet() {
  // Indicators go first, while the bars they describe still exist.
  m_indicators.clear();
  m_bars.clear();
  m_daily_bars.clear();
  m_base_bars.clear();
  m_latest_update_bar.reset();
  // Unregistering first means IsSymbolInUse no longer counts this set. Any other set of the
  // symbol, of any interval, keeps the live data running.
  UnregisterBarSet(m_id);
  if ((m_interval == BarInterval::Minutes || m_interval == BarInterval::Ticks) &&
      !IsSymbolInUse(m_symbol)) {
    DataHost().StopSymbol(m_symbol);
  }
}

std::string CBarSet::GetIntervalName() const {
  switch (m_interval) {
    case BarInterval::Minutes:
      return StrPrintf("%d Minutes", m_interval_seconds / 60);
    case BarInterval::Daily:
      return "Daily";
    case BarInterval::Weekly:
      return "Weekly";
    case BarInterval::Monthly:
      return "Monthly";
    case BarInterval::Ticks:
      return StrPrintf("%d-Tick Bars", m_ticks_per_bar);
    case BarInterval::File:
      return "File";
  }
  // Reached only for a value outside the enum.
  return std::string();
}

std::string CBarSet::GetWorkspaceName() const {
  std::string name;
  // Returns an empty string when the host has no such workspace, and "Workspace N" when the
  // workspace has no name.
  if (!DataHost().GetWorkspaceName(m_workspace_index, &name)) return std::string();
  return name.empty() ? StrPrintf("Workspace %d", m_workspace_index) : name;
}

void CBarSet::InsertBar(const CBar& bar, int index) {
  // A negative index inserts at the front.
  InsertGrowing(m_bars, static_cast<size_t>(std::max(index, 0)), bar);
  for (const auto& indicator : m_indicators) indicator->OnBarInserted(index);
}

CAddBarResult CBarSet::AddBar(const CBar& bar) {
  switch (m_interval) {
    case BarInterval::Minutes:
      return AddMinutesBar(bar);
    case BarInterval::Ticks:
      return AddTicksBar(bar);
    case BarInterval::Daily:
    case BarInterval::Weekly:
    case BarInterval::Monthly:
      return AddDailyBasedBar(bar);
    case BarInterval::File:
      break;
  }
  // File sets take no bars here and report Unchanged.
  return {AddBarOutcome::Unchanged};
}

CAddBarResult CBarSet::AddMinutesBar(const CBar& bar) {
  // The first bar ever accepted replaces whatever was left and switches the set into merging mode.
  if (!m_has_history) {
    ClearIndicatorResults();
    m_bars.clear();
    InsertBar(bar, 0);
    m_has_history = true;
    return {AddBarOutcome::First};
  }
  if (m_bars.empty() || bar.time > m_bars.back().time) {
    // From the first live bar on, live trades build every bar. A history answer can reach past
    // the newest of them (it is answered as of the server's moment, while trades up to that
    // moment are still on their way); appending its bar would push the live bar's later trades
    // out of sequence and count the trades it holds twice.
    if (m_live_bar_seen) return {AddBarOutcome::Unchanged};
    InsertBar(bar, GetCount());
    return {AddBarOutcome::Appended};
  }
  // Bars made from live ticks are never matched, so history never overwrites them.
  for (auto it = FirstAtTime(m_bars, bar.time); it != m_bars.end() && it->time == bar.time; ++it) {
    if (it->realTime) continue;
    if (!SamePricesAndVolume(*it, bar)) CopyPricesAndVolume(*it, bar);
    return CAddBarResult::ChangedAt(static_cast<int>(it - m_bars.begin()));
  }
  // Reached when no bar has this time or only live bars do; the older bar is dropped.
  return {AddBarOutcome::Unchanged};
}

CAddBarResult CBarSet::AddTicksBar(const CBar& bar) {
  int index = GetCount();
  while (index > 0 && bar.time < m_bars[index - 1].time) --index;
  InsertBar(bar, index);
  return CAddBarResult::ChangedAt(index);
}

CAddBarResult CBarSet::AddDailyBasedBar(const CBar& bar) {
  // Same first-bar rule as minute sets, but the daily store is emptied too.
  if (!m_has_history) {
    ClearIndicatorResults();
    m_bars.clear();
    m_daily_bars.clear();
    AddDailyBar(bar);
    m_has_history = true;
    return {AddBarOutcome::First};
  }
  // Daily sets compare against their own bars; weekly and monthly sets compare against the stored
  // days.
  std::vector<CBar>& reference = m_interval == BarInterval::Daily ? m_bars : m_daily_bars;
  if (reference.empty() || bar.time > reference.back().time) {
    AddDailyBar(bar);
    return {AddBarOutcome::Appended};
  }
  const auto it = FirstAtTime(reference, bar.time);
  // An older day with no stored day of the same time is dropped.
  if (it == reference.end() || it->time != bar.time) return {AddBarOutcome::Unchanged};
  if (SamePricesAndVolume(*it, bar)) return {AddBarOutcome::Unchanged};
  CopyPricesAndVolume(*it, bar);
  const int dailyIndex = static_cast<int>(it - reference.begin());
  if (m_interval == BarInterval::Daily) return CAddBarResult::ChangedAt(dailyIndex);
  // The weekly or monthly bar itself is refolded by the caller (RebuildWeekly/Monthly).
  const int32_t key = m_interval == BarInterval::Weekly ? WeekKey(*it) : MonthKey(*it);
  for (int i = GetCount() - 1; i >= 0; --i) {
    if (m_bars[i].time == key) return CAddBarResult::ChangedAt(i);
  }
  return CAddBarResult::ChangedAt(dailyIndex);
}

void CBarSet::AddDailyBar(const CBar& bar) {
  // Minute, tick and file sets have no daily path, so the bar is ignored.
  switch (m_interval) {
    case BarInterval::Daily:
      InsertBar(bar, GetCount());
      break;
    case BarInterval::Weekly:
      InsertGrowing(m_daily_bars, m_daily_bars.size(), bar);
      ApplyDailyToWeekly(bar);
      break;
    case BarInterval::Monthly:
      InsertGrowing(m_daily_bars, m_daily_bars.size(), bar);
      ApplyDailyToMonthly(bar);
      break;
    default:
      break;
  }
}

void CBarSet::ApplyDailyToWeekly(const CBar& daily) {
  ApplyDailyToPeriod(daily, &WeekKey, "weekly");
}

void CBarSet::ApplyDailyToMonthly(const CBar& daily) {
  ApplyDailyToPeriod(daily, &MonthKey, "monthly");
}

void CBarSet::ApplyDailyToPeriod(const CBar& daily, int32_t (*key)(const CBar&),
                                 const char* periodName) {
  // The scan stops at the newest period whose key is not above k, or at index 0. s is -1 when
  // there are no bars.
  const int32_t k = key(daily);
  int s = GetCount() - 1;
  while (s > 0 && key(m_bars[s]) > k) --s;
  const int32_t r = s >= 0 ? key(m_bars[s]) : 0;
  // Three cases follow. k equal to r merges into bar s. k below r can only happen at s = 0,
  // meaning a day older than the oldest period, which is logged and dropped. k above r starts a
  // new period after bar s.
  if (!m_bars.empty() && k <= r) {
    if (k != r) {
      LogPrintf("*************** daily bar %s not applied to any %s bar for %s",
                FormatLocalTime(daily.time, "%m/%d/%y %H:%M:%S").c_str(), periodName,
                m_symbol.c_str());
      return;
    }
    CBar& period = m_bars[s];
    // period.time holds the key, so a day earlier than it replaces the open and a later day
    // replaces the close; a day at exactly the key time changes neither.
    if (daily.time < period.time) period.open = daily.open;
    if (daily.time > period.time) period.close = daily.close;
    period.high = std::max(period.high, daily.high);
    period.low = std::min(period.low, daily.low);
    // A live day's volume replaces the running figure rather than adding to it, and history days
    // accumulate. For example, history 1000 + 2000 plus a live 500 gives 3500, and a later live
    // 700 gives 3700.
    if (daily.realTime) {
      m_update_volume = daily.volume;
    } else {
      m_historic_volume = AddVolumes(m_historic_volume, daily.volume);
      m_last_history_time = daily.time;
    }
    period.volume = AddVolumes(m_update_volume, m_historic_volume);
    return;
  }
  // The new period starts as a copy of the day, stamped with the key as its time.
  CBar period = daily;
  period.time = k;
  period = CopyBar(period);
  // A new period restarts both volume accumulators from this day alone.
  if (daily.realTime) {
    m_historic_volume = 0;
    m_update_volume = daily.volume;
  } else {
    m_update_volume = 0;
    m_historic_volume = daily.volume;
    m_last_history_time = daily.time;
  }
  // Inserting at s + 1 keeps periods ordered by key. With keys 100 and 200, a day keyed 150 has s
  // = 0 and goes to index 1; with no bars it goes to index 0.
  InsertBar(period, s + 1);
}

// The days are refolded oldest first into empty period bars. Today's running bar is then
// reapplied, since it is not among the stored days.
void CBarSet::RebuildPeriods(void (CBarSet::*apply)(const CBar&)) {
  ClearIndicatorResults();
  m_bars.clear();
  for (const CBar& daily : m_daily_bars) (this->*apply)(daily);
  ApplyLubToDailyWeeklyMonthly(-1);
}

void CBarSet::RebuildWeekly() {
  RebuildPeriods(&CBarSet::ApplyDailyToWeekly);
}

void CBarSet::RebuildMonthly() {
  RebuildPeriods(&CBarSet::ApplyDailyToMonthly);
}

CLiveChange CBarSet::ApplyLubToDailyWeeklyMonthly(int index) {
  CLiveChange change{index};
  if (!m_latest_update_bar) return change;
  // Works on a copy flagged as live, so ApplyDailyToPeriod treats its volume as the running
  // figure.
  CBar lub = *m_latest_update_bar;
  lub.realTime = true;
  // With no bars the running bar becomes the set's only bar, and its volume is the whole update
  // volume.
  if (m_bars.empty()) {
    AddDailyBar(lub);
    m_historic_volume = 0;
    m_update_volume = lub.volume;
    return CLiveChange{0};
  }
  const std::vector<CBar>& reference = m_interval == BarInterval::Daily ? m_bars : m_daily_bars;
  // A weekly or monthly set with period bars but no stored days has nothing to compare the day
  // against.
  if (reference.empty()) return change;
  const int32_t c = reference.back().time;
  const int32_t d = lub.time;
  // A new day: the previous running volume moves into the history total before the new day is
  // folded in. A refetch is asked for only once history exists and no live bar has been seen yet.
  if (c < d) {
    change.refetchHistory = m_has_history && !m_live_bar_seen;
    m_historic_volume = AddVolumes(m_historic_volume, m_update_volume);
    AddDailyBar(lub);
  } else if (c == d) {
    CBar& last = m_bars.back();
    last.low = std::min(last.low, lub.low);
    last.high = std::max(last.high, lub.high);
    last.close = lub.close;
    if (m_interval == BarInterval::Daily) {
      last.volume = lub.volume;
    } else {
      m_update_volume = lub.volume;
      if (lub.time > m_last_history_time) {
        last.volume = AddVolumes(m_update_volume, m_historic_volume);
      }
    }
  } else {
    // A running bar older than the newest day is logged and changes nothing.
    LogPrintf(
        "ApplyLubToDailyWeeklyMonthly: tick out of sequence: %s, tick time %d, latest bar "
        "time %d",
        m_symbol.c_str(), d, c);
  }
  return change;
}

void CBarSet::MakeFromBase(int minutes) {
  if (m_interval != BarInterval::Minutes) return;
  const int64_t seconds = static_cast<int64_t>(minutes) * 60;
  // Only targets that are whole multiples of the base are built. With a 300-second base, 15
  // minutes (900) is accepted, while 12 (720) and 3 (180) are refused.
  if (seconds < m_base_seconds || m_base_seconds <= 0 || seconds % m_base_seconds != 0) return;
  m_interval_seconds = static_cast<int32_t>(seconds);
  ClearIndicatorResults();
  m_bars.clear();
  // Rebuilt slots are counted from 05:00 local time.
  for (const CBaseBar& base : m_base_bars) {
    const int s = SecondsOfDay(base.time);
    // Example with 15 minutes: a base bar at 09:35 (s = 34500) gives slot (34500 − 18000) / 900 =
    // 18 and a start of 05:00 + 16200 s = 09:30. A bar at 02:00 is counted from the previous day's
    // 05:00 and keeps 02:00.
    const int64_t slot = (s >= 18000 ? s - 18000 : s + 68400) / seconds;
    const int64_t slotStart =
        LocalMidnight(base.time) + 18000 - (s < 18000 ? 86400 : 0) + slot * seconds;
    // Base bars in the same slot merge into the newest bar. A slot earlier than the newest bar is
    // logged and skipped.
    if (!m_bars.empty() && slotStart <= m_bars.back().time) {
      CBar& last = m_bars.back();
      if (slotStart == last.time) {
        last.low = std::min(last.low, base.low);
        last.high = std::max(last.high, base.high);
        last.close = base.close;
        last.volume = AddVolumes(last.volume, base.volume);
      } else {
        LogPrintf("CBarSet::MakeFromBase, out of sequence %s %d %d", m_symbol.c_str(),
                  static_cast<int>(slotStart), last.time);
      }
      continue;
    }
    InsertBar(
        MakeBar(base.open, base.low, base.high, base.close, base.volume, ClampTime(slotStart)),
        GetCount());
  }
}

bool CBarSet::AcceptsBarTime(int32_t t) const {
  // Both ends of the range are inclusive.
  if (t < m_start || t > m_end) return false;
  if (NoTradingDays().IsNoTradingDay(t, m_session_open, m_session_close)) return false;
  if (m_interval == BarInterval::Daily || m_interval == BarInterval::Weekly ||
      m_interval == BarInterval::Monthly) {
    return true;
  }
  const LocalFields f = LocalTimeFields(t);
  const int m = f.hour * 60 + f.minute;
  const int o = m_session_open;
  const int c = m_session_close;
  // s is the earliest minute accepted before the session opens: open minus the bar length plus
  // one. With open 570, close 960 and 5-minute bars, s = 566 and minutes 566 to 959 pass. With
  // open 0, s = −4 wraps to 1436 ≤ 1439, so every minute passes.
  int s = o - m_interval_seconds / 60 + 1;
  if (s < 0) {
    s += 1440;
    if (s <= c) return true;
  }
  // A session that crosses midnight accepts from s through the wrap up to the close.
  if (o > c) return s <= c || m >= s || m < c;
  if (s >= c) return m >= s || m < c;
  return s <= m && m < c;
}

void CBarSet::Reset() {
  // The running bar and both volume accumulators go too, so the next load starts from nothing.
  ClearIndicatorResults();
  m_bars.clear();
  m_daily_bars.clear();
  m_base_bars.clear();
  m_has_history = false;
  m_load_complete = false;
  m_live_bar_seen = false;
  m_latest_update_bar.reset();
  m_historic_volume = 0;
  m_update_volume = 0;
  // The reset notice goes out before the reread, so the owner clears its view before new bars are
  // reported.
  if (m_owner_frame != nullptr && m_owner_frame->ReadsBarTextFile()) {
    // The feed cannot serve a file: read it again under the current calendar and range.
    NotifyOwner(BarSetNotice::Reset, 0);
    if (ReloadBarTextFile(*this) == BarFileStatus::Ok && !m_bars.empty()) {
      UpdateIndicatorsFrom(0);
      NotifyOwner(BarSetNotice::NewBars, 0);
    }
    return;
  }
  // A filter chart's set is emptied but requests nothing and sends no notice.
  if (m_owner_frame != nullptr && m_owner_frame->IsFilterChart()) return;
  // m_id travels as the request tag, so the answer finds this set through FindBarSet.
  DataHost().RequestSymbol(m_symbol, m_interval, GetIntervalMinutes(), m_start, m_end, m_id, 0);
  NotifyOwner(BarSetNotice::Reset, 0);
}

void CBarSet::SetLoadComplete(bool complete) {
  m_load_complete = complete;
  // Shrinks only when the spare room is over an eighth plus 64. For example, 1000 bars with
  // capacity 1200 exceeds 1189 and shrinks; capacity 1150 stays.
  if (m_bars.capacity() > m_bars.size() + m_bars.size() / 8 + 64) m_bars.shrink_to_fit();
  // Only a set at the base interval copies its bars, replacing any earlier base bars.
  if (m_interval == BarInterval::Minutes && m_interval_seconds == m_base_seconds) {
    m_base_bars.clear();
    m_base_bars.reserve(m_bars.size());
    for (const CBar& bar : m_bars) {
      m_base_bars.push_back({bar.open, bar.low, bar.high, bar.close, bar.volume, bar.time});
    }
  }
}

void CBarSet::AttachIndicator(std::unique_ptr<IBarSetIndicator> indicator) {
  // The raw pointer is taken before the move, since the unique_ptr is empty afterwards.
  IBarSetIndicator* ind = indicator.get();
  m_indicators.push_back(std::move(indicator));
  if (m_bars.empty()) return;
  // The new indicator is replayed every existing bar as an insertion, as if it had been attached
  // from the start.
  for (int i = 0; i < GetCount(); ++i) ind->OnBarInserted(i);
  ind->UpdateFrom(0);
}

void CBarSet::RemoveIndicator(int indicatorId) {
  const auto it =
      std::find_if(m_indicators.begin(), m_indicators.end(),
                   [indicatorId](const auto& ind) { return ind->GetId() == indicatorId; });
  // Only the first indicator with the id is removed.
  if (it != m_indicators.end()) m_indicators.erase(it);
}

IBarSetIndicator* CBarSet::FindIndicator(const std::string& name) const {
  for (const auto& ind : m_indicators) {
    // Returns the first indicator with the name, in attach order.
    if (ind->GetName() == name) return ind.get();
  }
  return nullptr;
}

void CBarSet::ForEachNamed(const std::string& name, void (IBarSetIndicator::*op)()) {
  for (const auto& ind : m_indicators) {
    // Acts on every indicator with the name, not just the first.
    if (ind->GetName() == name) (ind.get()->*op)();
  }
}

void CBarSet::OpenIndicatorReports(const std::string& name) {
  ForEachNamed(name, &IBarSetIndicator::OpenReport);
}

void CBarSet::CloseIndicatorReports(const std::string& name) {
  ForEachNamed(name, &IBarSetIndicator::CloseReport);
}

void CBarSet::BuildIndicatorReports(const std::string& name) {
  ForEachNamed(name, &IBarSetIndicator::BuildReport);
}

void CBarSet::ClearIndicatorResults() {
  for (const auto& ind : m_indicators) ind->ClearResults();
}

void CBarSet::RecomputeIndicators() {
  for (const auto& ind : m_indicators) {
    // Results are not cleared here, so callers that need a fresh start call ClearIndicatorResults
    // first.
    for (int i = 0; i < GetCount(); ++i) ind->OnBarInserted(i);
    ind->UpdateFrom(0);
  }
}

void CBarSet::UpdateIndicatorsFrom(int index) {
  for (const auto& ind : m_indicators) ind->UpdateFrom(index);
}

void CBarSet::NotifyOwner(BarSetNotice notice, int index) {
  // Without an owner frame the notice is dropped.
  if (m_owner_frame != nullptr) m_owner_frame->OnBarSetNotify(notice, index);
}
