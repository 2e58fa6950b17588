// The indicator framework: typed parameters, the per-bar result record, the base class every
// indicator kind derives from, and the alert path. An indicator is attached to one bar set,
// which drives it (OnBarInserted after each inserted bar, UpdateFrom after bar values changed,
// ClearResults before its bars are cleared) and owns it.
// User-interface thread only, except that an indicator over bars no window sees (a calibration
// worker's private set) may be driven from that worker's thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/largealloc.h"
#include "data/datahost.h"
#include "indicators/blocks.h"

class CBarSet;

// Parameter kinds, stored as integers; any other value is no kind.
enum IndParamKind : int32_t {
  INDPARAM_STRING = 1,
  INDPARAM_BOOL = 2,
  INDPARAM_FLOAT = 3,
  INDPARAM_INT = 4,
};

// One named, typed parameter. Only the value field of m_kind is meaningful; the others keep
// whatever they held.
struct CIndicatorParam {
  int32_t m_kind = 0;
  std::string m_text;
  bool m_bool = false;
  float m_float = 0;
  int32_t m_int = 0;
  std::string m_name;  // the key, such as "RISK" or "Length1"

  CIndicatorParam() = default;
  CIndicatorParam(std::string name, std::string text);
  CIndicatorParam(std::string name, bool value);
  CIndicatorParam(std::string name, float value);
  CIndicatorParam(std::string name, int32_t value);

  // "true"/"false", floats with trailing zeros cut to one ("2.0", "0.25"), integers "%d",
  // empty for no kind.
  std::string ToText() const;
  // Never fails: numbers that do not parse become 0, an unknown flag text keeps the flag.
  void SetFromText(const std::string& text);
  // "INDPARAM_STRING" ... "INDPARAM_INT", or empty.
  std::string KindName() const;
};

// The result of one bar: up to four plot values and whether each is drawn. Each kind derives
// its own record with the working fields of its computation; charts and alerts read these.
struct CIndicatorBar {
  float m_value[4] = {0, 0, 0, 0};
  uint8_t m_draw[4] = {0, 0, 0, 0};
};

// Process-wide pending alert sound, set by indicators while they compute and played by the
// program once the data that caused it has been applied.
enum AlertSoundCode : int32_t {
  kAlertSoundNone = 1,
  kAlertSoundUp = 2,
  kAlertSoundDown = 3,
  kAlertSoundSecondUp = 5,
  kAlertSoundSecondDown = 6,
};
void SetPendingAlertSound(int32_t code);
int32_t PendingAlertSound();

// What an alert carries to the alert log, the pop-ups or the scan results.
struct CAlertRecord {
  int32_t time = 0;
  std::string symbol;
  std::string intervalName;
  std::string alertName;  // the indicator's name, a blank and the alert text
  float price = 0;
  std::string workspaceName;
  int32_t workspaceNumber = 0;
  uint16_t barSetId = 0;
};

// Where alerts go: the Alert Center and its pop-ups, or the autoscan's results when the bar
// set belongs to an autoscan. The default sink drops them.
class IAlertSink {
 public:
  virtual ~IAlertSink() = default;
  virtual void AddScanResult(const CAlertRecord& alert) {}
  // Logs the alert and shows a pop-up when one is free.
  virtual void AddAlert(const CAlertRecord& alert) {}
};
// Both user-interface thread only: alerts are raised by the passes that thread runs; the
// search workers' copies of an indicator have their alerts off.
void SetAlertSink(IAlertSink* sink);  // not owned; null restores the default
IAlertSink& AlertSink();

// The base of every indicator kind.
class CIndicator : public IBarSetIndicator {
 public:
  CIndicator(std::string name, CBarSet* barSet);
  ~CIndicator() override = default;
  CIndicator(const CIndicator&) = delete;
  CIndicator& operator=(const CIndicator&) = delete;

  int GetId() const override { return m_id; }
  const std::string& GetName() const override { return m_name; }

  // Copies the parameter values into the kind's typed members (exact keys; a member takes
  // the value only from a parameter of its own type, else 0). Base: nothing.
  virtual void ReadParameters() {}
  // Every kind recomputes everything from bar 0; the trade signal leaves it empty.
  void Recompute() override { UpdateFrom(0); }

  // Appends a copy of `param`, then reads all parameters again.
  void AddParameter(const CIndicatorParam& param);
  // The parameter with key `key`, or null.
  CIndicatorParam* FindParameter(const std::string& key);
  const std::vector<CIndicatorParam>& GetParameters() const { return m_params; }

  // The result of bar `index`, or null outside the bar set.
  virtual const CIndicatorBar* GetBar(int index) const = 0;
  virtual int GetResultCount() const = 0;

  // The report hooks beside OpenReport, CloseReport and BuildReport: the trade whose bar is
  // `index` is the one the next report selects. Only the trade signal does anything.
  virtual void SelectTradeAtBar(int index) {}

  // Reports an alert of this indicator on a bar (does nothing unless alerts are enabled).
  void RaiseAlert(int32_t time, float price, const std::string& text);

  CBarSet* GetBarSet() const { return m_barSet; }
  int GetKindIndex() const { return m_kindIndex; }
  void SetKindIndex(int index) { m_kindIndex = index; }
  bool IsAlertEnabled() const { return m_alertEnabled; }
  void SetAlertEnabled(bool on) { m_alertEnabled = on; }
  void SetName(std::string name) { m_name = std::move(name); }

  CFormatBlocks m_format;
  OrderExecSettings m_orderExec;

 protected:
  // The number of bars a pass may visit: the bar set's bars that have a result record.
  int PassEnd() const;
  int BarSetCount() const;

  std::vector<CIndicatorParam> m_params;
  std::string m_name;
  CBarSet* m_barSet;
  int m_id;
  int m_kindIndex = -1;
  bool m_alertEnabled = false;
};

// The per-bar records of a kind, stored contiguously as values of the kind's own record type.
template <class Bar>
class CIndicatorOf : public CIndicator {
 public:
  using CIndicator::CIndicator;
  using Records = std::vector<Bar, CLargeAllocator<Bar>>;

  // A new record with all fields zero at `index`; later records move up by one. When a set
  // feeds its bars to an indicator without records (attaching, or refilling after the set was
  // cleared), room for all of them is made at once.
  void OnBarInserted(int index) override {
    if (index < 0) return;
    const size_t at = static_cast<size_t>(index);
    if (m_bars.empty() && m_barSet) m_bars.reserve(static_cast<size_t>(BarSetCount()));
    if (at == m_bars.size()) {
      m_bars.emplace_back();
    } else if (at > m_bars.size()) {
      m_bars.resize(at + 1);
    } else {
      m_bars.insert(m_bars.begin() + index, Bar{});
    }
    OnRecordsMoved(index);
  }
  void ClearResults() override {
    m_bars.clear();
    OnRecordsMoved(0);
  }
  const CIndicatorBar* GetBar(int index) const override {
    return index >= 0 && index < PassEnd() ? &m_bars[index] : nullptr;
  }
  int GetResultCount() const override { return static_cast<int>(m_bars.size()); }
  const Bar& Record(int index) const { return m_bars[index]; }
  const Records& AllRecords() const { return m_bars; }

 protected:
  // Called when records from `index` on were inserted or removed; kinds that keep a resume
  // point forget it when it is no longer valid.
  virtual void OnRecordsMoved(int index) {}

  Records m_bars;
};

// The running state a proprietary kind saves after the second-to-last bar of a pass, so that
// a live change of the newest bar recomputes one bar instead of the whole set.
template <class State>
struct CResumePoint {
  int index = -1;  // the bar the state was saved after; -1 when none
  State state{};

  // The bar a pass asked to start at `from` really starts at: `from` when the saved state
  // continues there (and `*running` takes it), else 0 with `*running` = `initial`.
  int Begin(int from, const State& initial, State* running) const {
    if (from > 0 && from == index + 1) {
      *running = state;
      return from;
    }
    *running = initial;
    return 0;
  }
  // Saves `running` when bar `j` is the second-to-last of `count` bars.
  void AfterBar(int j, int count, const State& running) {
    if (j == count - 2) {
      index = j;
      state = running;
    }
  }
  void Forget(int fromIndex) {
    if (fromIndex <= index) index = -1;
  }
};

// How every kind reads its parameters: a member takes a parameter's value only when the key
// matches exactly (case-sensitive); a value of another kind gives 0 (false).
inline void TakeParam(const CIndicatorParam& param, int32_t* member) {
  *member = param.m_kind == INDPARAM_INT ? param.m_int : 0;
}
inline void TakeParam(const CIndicatorParam& param, float* member) {
  *member = param.m_kind == INDPARAM_FLOAT ? param.m_float : 0.0f;
}
inline void TakeParam(const CIndicatorParam& param, bool* member) {
  *member = param.m_kind == INDPARAM_BOOL && param.m_bool;
}
template <class T>
void ReadParam(const CIndicatorParam& param, const char* key, T* member) {
  if (param.m_name == key) TakeParam(param, member);
}
