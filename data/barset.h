// The bar set: the bars of one symbol at one interval, the daily bars that weekly and monthly
// bars are folded from, today's running bar, and the indicators computed over them. Sets are
// registered process-wide by a 16-bit id, which travels through the feed as the request tag.
// User-interface thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/bar.h"
#include "data/datahost.h"

enum class BarInterval : int32_t {
  Minutes = 1,
  Daily = 2,
  Weekly = 3,
  Monthly = 4,
  Ticks = 5,
  File = 6,
};

// Chart settings keep the interval 0-based (0 Minutes ... 5 File, anything else Minutes).
BarInterval IntervalFromChartIndex(int index);

// What a chart or scan asks for.
struct CBarSetRequest {
  std::string symbol;  // ticker symbol, or the path of a bar text file
  BarInterval interval = BarInterval::Minutes;
  int minutes = 5;
  int ticksPerBar = 0;
  int32_t start = 0;  // the set starts at local midnight of this time's date
  int32_t end = 0;
  std::string name;  // the asker's label; not kept
  IBarSetScanOwner* scanOwner = nullptr;
};

// What AddBar did with one bar.
enum class AddBarOutcome : int8_t {
  // The set's first bar: everything before it was cleared.
  First,
  // Appended as the newest bar.
  Appended,
  // Nothing changed: an older daily bar equal to the one of its day, an older bar with no bar
  // of its time to overwrite (live minute bars are never overwritten), or a newer minute bar
  // once live trades build the newest bars (they bring its trades themselves).
  Unchanged,
  // Bars from `index` on are to be recomputed: an older bar was overwritten (a minute bar
  // counts even when its values were equal) or a tick bar was inserted.
  Changed,
};
struct CAddBarResult {
  AddBarOutcome outcome = AddBarOutcome::Unchanged;
  // Changed: the bar overwritten or inserted (for weekly and monthly sets the weekly or
  // monthly bar holding the changed day); -1 otherwise.
  int index = -1;

  static CAddBarResult ChangedAt(int index) { return {AddBarOutcome::Changed, index}; }
  bool IsChange() const { return outcome == AddBarOutcome::Changed; }
  bool operator==(const CAddBarResult&) const = default;
};

// What a live trade or quote (or today's running bar copied in) did to a set.
struct CLiveChange {
  // The bar to recompute and redraw from.
  int fromIndex = 0;
  // This made the first new bar (minute sets) or the first new day (daily, weekly and monthly
  // sets) after the history: the caller fetches the history again, so the bar that was still
  // open when it came gets its final values.
  bool refetchHistory = false;
  bool operator==(const CLiveChange&) const = default;
};

// The 5-minute base bars keep only what rebuilding other minute intervals reads.
struct CBaseBar {
  float open = 0;
  float low = 0;
  float high = 0;
  float close = 0;
  int32_t volume = 0;
  int32_t time = 0;
};

class CBarSet {
 public:
  // Registers the set under a new id and logs its workspace.
  explicit CBarSet(const CBarSetRequest& request);
  CBarSet(const CBarSet&) = delete;
  CBarSet& operator=(const CBarSet&) = delete;
  // Deletes the indicators and bars, leaves the registry, and stops the symbol's live data
  // when this was the last minute or tick set of the symbol.
  ~CBarSet();

  // --- identity ---
  uint16_t GetId() const { return m_id; }
  const std::string& GetSymbol() const { return m_symbol; }
  BarInterval GetInterval() const { return m_interval; }
  int GetIntervalMinutes() const { return m_interval_seconds / 60; }
  std::string GetIntervalName() const;
  std::string GetWorkspaceName() const;
  void SetOwnerFrame(IBarSetOwner* owner) { m_owner_frame = owner; }
  IBarSetOwner* GetOwnerFrame() const { return m_owner_frame; }
  IBarSetScanOwner* GetScanOwner() const { return m_scan_owner; }

  // --- bars (oldest first) ---
  int GetCount() const { return static_cast<int>(m_bars.size()); }
  const CBar& GetBar(int index) const { return m_bars[index]; }
  CBar& GetMutableBar(int index) { return m_bars[index]; }
  const std::vector<CBar>& GetBars() const { return m_bars; }
  const std::vector<CBar>& GetDailyBars() const { return m_daily_bars; }
  const std::vector<CBaseBar>& GetBaseBars() const { return m_base_bars; }
  const std::optional<CBar>& GetLatestUpdateBar() const { return m_latest_update_bar; }

  // Inserts at `index` and tells every indicator, in attach order.
  void InsertBar(const CBar& bar, int index);
  // Makes room for `count` bars at once (a file load knows its line count).
  void ReserveBars(size_t count) { m_bars.reserve(count); }
  // Merges one complete bar (history, file or rebuilt).
  CAddBarResult AddBar(const CBar& bar);
  // Daily: appends to the bars; weekly and monthly: appends to the daily bars and folds it in.
  void AddDailyBar(const CBar& bar);
  void ApplyDailyToWeekly(const CBar& daily);
  void ApplyDailyToMonthly(const CBar& daily);
  void RebuildWeekly();
  void RebuildMonthly();
  // Copies today's running bar into the set: bars change from `index` (0 when it became the
  // set's only bar), and a new day after the history asks for the history again.
  CLiveChange ApplyLubToDailyWeeklyMonthly(int index);
  // Rebuilds the bars of a 5-minute set at `minutes` (a multiple of 5) from its base bars.
  void MakeFromBase(int minutes);
  // The filter every history and file bar passes before AddBar: requested range, market
  // calendar, trading-hours window.
  bool AcceptsBarTime(int32_t t) const;

  // --- live ticks and quotes ---
  // Folds one live trade into a minute or tick set and tells the indicators. Out-of-sequence
  // ticks change nothing.
  CLiveChange AddRealTimeTick(int32_t tickTime, int32_t volume, float price, float bid, float ask);
  // Folds one tick of a tick history answer into a tick set, at either end; the answer's end
  // tells the indicators.
  void AddHistoricTick(int32_t tickTime, int32_t volume, float price);
  // Updates today's running bar of a daily, weekly or monthly set from a quote and, once the
  // history is complete, copies it into the set. High, low or open near zero count as missing.
  CLiveChange AddTickToDaily(int32_t quoteTime, float high, float low, float open, float last,
                             int32_t totalVolume, bool sessionOpen);

  // --- life cycle ---
  // Empties the set and asks for its data again.
  void Reset();
  // Marks the history complete; a 5-minute set keeps its bars as the base for other minute
  // intervals. Room reserved for bars that never came, or left over from growing, is given
  // back.
  void SetLoadComplete(bool complete);

  // --- indicators ---
  // Takes ownership; feeds it every existing bar, then UpdateFrom(0).
  void AttachIndicator(std::unique_ptr<IBarSetIndicator> indicator);
  // Deletes the attached indicator with this id; nothing when none has it.
  void RemoveIndicator(int indicatorId);
  IBarSetIndicator* FindIndicator(const std::string& name) const;
  int GetIndicatorCount() const { return static_cast<int>(m_indicators.size()); }
  IBarSetIndicator* GetIndicator(int i) const { return m_indicators[i].get(); }
  void OpenIndicatorReports(const std::string& name);
  void CloseIndicatorReports(const std::string& name);
  void BuildIndicatorReports(const std::string& name);
  void ClearIndicatorResults();
  void RecomputeIndicators();
  void UpdateIndicatorsFrom(int index);
  void NotifyOwner(BarSetNotice notice, int index);

  // --- state other subsystems read and set ---
  int32_t m_interval_seconds = 0;
  int32_t m_base_seconds = 300;
  int32_t m_ticks_per_bar = 0;
  bool m_history_only = false;
  int32_t m_start = 0;
  int32_t m_end = 0;
  bool m_has_history = false;
  bool m_load_complete = false;
  bool m_live_bar_seen = false;
  int32_t m_historic_volume = 0;
  int32_t m_update_volume = 0;
  int32_t m_last_history_time = 0;
  int32_t m_redraw_count = 0;
  int32_t m_session_open = 0;
  int32_t m_session_close = 1439;
  int32_t m_workspace_index = 0;

 private:
  void ApplyDailyToPeriod(const CBar& daily, int32_t (*key)(const CBar&), const char* periodName);
  void RebuildPeriods(void (CBarSet::*apply)(const CBar&));
  CAddBarResult AddMinutesBar(const CBar& bar);
  CAddBarResult AddTicksBar(const CBar& bar);
  CAddBarResult AddDailyBasedBar(const CBar& bar);
  void ForEachNamed(const std::string& name, void (IBarSetIndicator::*op)());

  std::vector<CBar> m_bars;
  std::vector<CBar> m_daily_bars;
  std::vector<CBaseBar> m_base_bars;
  std::optional<CBar> m_latest_update_bar;
  std::vector<std::unique_ptr<IBarSetIndicator>> m_indicators;
  uint16_t m_id = 0;
  std::string m_symbol;
  BarInterval m_interval = BarInterval::Minutes;
  IBarSetScanOwner* m_scan_owner = nullptr;
  IBarSetOwner* m_owner_frame = nullptr;
};

// --- the registry of bar sets --- (user-interface thread only; a search worker reads the bars
// of its chart's set and nothing of the registry)
CBarSet* FindBarSet(uint16_t id);
bool IsSymbolInUse(const std::string& symbol);
bool IsSymbolInUseElsewhere(const std::string& symbol, uint16_t id);
// Visits every registered set by ascending id; sets deleted during the walk are skipped.
void ForEachBarSet(const std::function<void(CBarSet&)>& visit);
// Session rollover: every load-complete set ends today 23:59:59 (the local day of `now`) and
// is reset.
void ResetLiveBarSets(int32_t now);
// Resets every registered set (the no-trading-day list changed, or the feed asked for it).
void ResetAllBarSets();
