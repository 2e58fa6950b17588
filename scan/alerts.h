// Where the indicators' alerts go once RaiseAlert has made them: the alert log of the Alert
// Center (newest first, in memory only, saved as a text file on request), the pool of 20 alert
// pop-ups, the scan results of the autoscan that owns the alert's bar set, and the sound file
// the pending alert sound names. The Qt windows draw and play what these models hold.
// User-interface thread only (alerts are raised while indicators compute on that thread).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "data/datahost.h"
#include "indicators/indicator.h"

// --- time texts ---

// Day intervals ("Daily", "Weekly", "Monthly": names beginning with D, W or M) print dates only.
bool IsDayIntervalName(const std::string& intervalName);
// "%d%b%y" for day intervals, else "%d%b%y %H:%M" (the log's and the scan results' time column).
std::string AlertTimeText(int32_t time, const std::string& intervalName);

// --- the alert log ---

inline constexpr const char* kAlertCenterCaption = "Veltrix Alerts";
inline constexpr int kAlertLogColumns = 6;
inline constexpr const char* kAlertLogColumnTitles[kAlertLogColumns] = {
    "Date/Time", "Symbol", "Interval", "Name", "Price", "Workspace"};
inline constexpr int kAlertLogColumnWidths[kAlertLogColumns] = {100, 100, 50, 100, 100, 100};
// The margin the list keeps inside the window on every side.
inline constexpr int kAlertLogMargin = 14;
// The saved file's header and rule lines (each followed by CR LF).
inline constexpr const char* kAlertLogFileHeader =
    "Time/Date\tSymbol\tInterval\tName\tPrice\tWorkspace";
inline constexpr size_t kAlertLogFileRuleChars = 94;

// One line of the log, as its six columns show it.
struct CAlertLogLine {
  std::string timeText;
  std::string symbol;
  std::string intervalName;
  std::string alertName;
  std::string priceText;  // "%6.3f"
  std::string workspaceName;
  uint16_t barSetId = 0;
};

class CAlertLog {
 public:
  // Inserts the alert as the new first line; `now` is the moment of the alert (the log shows
  // when it came, not the bar's time).
  void Add(const CAlertRecord& alert, int32_t now);
  int Count() const { return static_cast<int>(m_lines.size()); }
  const CAlertLogLine& Line(int row) const { return m_lines[static_cast<size_t>(row)]; }
  // "Delete line": removes `row` and returns the row to select afterwards: the same position,
  // the new last row when the removed one was last, -1 when the log is empty (or `row` is not a
  // row, which removes nothing).
  int DeleteLine(int row);
  void DeleteAll() { m_lines.clear(); }
  // The "Save As" file: header, rule of 94 "-", then every line in list order, each column
  // followed by a tab; CR LF after each line.
  std::string FileText() const;

 private:
  std::vector<CAlertLogLine> m_lines;  // newest first
};

// "Save As": writes FileText atomically; false (and an existing file left as it was) on failure.
bool SaveAlertLog(const CAlertLog& log, const std::string& path);

// The row to select after removing `row` from a list that had `countBefore` rows (the rule the
// Alert Center and the scan results share); -1 when none remains.
int RowAfterDelete(int row, int countBefore);

// --- the pop-ups ---

inline constexpr int kAlertPopupCount = 20;
inline constexpr const char* kAlertPopupCaption = "Veltrix Alert";

// The text of a pop-up: "SYMBOL INTERVAL - Month dd, yyyy" (or "- HH:MM" for intraday), the
// alert name and " Alert", and "Workspace: " and the workspace name, lines joined by CR LF.
std::string AlertPopupText(const CAlertRecord& alert, int32_t now);

// What a pop-up remembers while it is shown.
struct CAlertPopupSlot {
  bool inUse = false;
  uint16_t barSetId = 0;
  IBarSetOwner* frame = nullptr;  // the chart frame of the bar set when the alert came
  int32_t workspaceNumber = 0;
  std::string text;
};

// The 20 pop-ups made at start-up: an alert takes the first one not in use; with all in use the
// alert is only logged.
class CAlertPopupPool {
 public:
  // The first slot not in use, or -1 when all are.
  int FirstFree() const;
  // Fills `slot` for `alert` and marks it in use. When the alert's bar set no longer exists the
  // pop-up is shown as it was (its old text) and stays free; false then.
  bool Fill(int slot, const CAlertRecord& alert, int32_t now);
  // "Close" and "Goto Chart" give the pop-up back.
  void Release(int slot);
  CAlertPopupSlot& Slot(int slot) { return m_slots[static_cast<size_t>(slot)]; }
  const CAlertPopupSlot& Slot(int slot) const { return m_slots[static_cast<size_t>(slot)]; }
  int InUseCount() const;

 private:
  std::array<CAlertPopupSlot, kAlertPopupCount> m_slots;
};

// What "Goto Chart" does once the pop-up is hidden: nothing when the bar set is gone or its chart
// frame is no longer the one the pop-up remembered; otherwise switch to the workspace (1 to 8)
// and bring the frame to the top.
struct CGotoChart {
  bool go = false;
  IBarSetOwner* frame = nullptr;
  int32_t workspaceNumber = 0;
};
CGotoChart GotoChartTarget(const CAlertPopupSlot& slot);

// --- sounds ---

enum class AlertSoundMode : int32_t { kOn = 1, kOff = 2 };

// The wave file of a pending alert sound code ("up.wav", "dn.wav", "dup.wav", "ddn.wav"), or ""
// for "no sound" and any other value.
const char* AlertSoundFileName(int32_t code);
inline constexpr const char* kOrderSoundFileName = "order.wav";
// The folder beside the program that holds the wave files.
inline constexpr const char* kSoundFolderName = "sounds";

// The file to play once a feed response has been applied ("" for none): the pending code's file
// while sounds are on. After the insert or format dialogs only codes 2 and 3 play.
enum class AlertSoundMoment { kAfterResponse, kAfterDialog };
std::string SoundToPlay(int32_t pendingCode, AlertSoundMode mode, AlertSoundMoment moment);

inline constexpr const char* kSoundNowOffText = "Alert sound is now off.";
inline constexpr const char* kSoundNowOnText = "Alert sound is now on.";

// "Music Alert": the mode after the toggle, its message, and whether "up.wav" is played to its
// end before the message (only when sounds come back on).
struct CSoundToggle {
  AlertSoundMode mode = AlertSoundMode::kOn;
  const char* message = "";
  bool playUpFirst = false;
};
CSoundToggle ToggleAlertSound(AlertSoundMode current);

// --- the routing ---

// An autoscan as the alert routing sees it: the owner of scan bar sets that takes their alerts.
class IScanAlertOwner : public IBarSetScanOwner {
 public:
  virtual void AddScanResult(const CAlertRecord& alert) = 0;
};

// The Alert Center window and the pop-up windows, as the routing drives them; the Qt windows
// implement it. The default shows nothing.
class IAlertWindows {
 public:
  virtual ~IAlertWindows() = default;
  // A new first line of the log (the Alert Center redraws).
  virtual void OnLogChanged() {}
  // Pop-up `slot` of the pool is to be shown with its slot's text (when the alert's bar set was
  // already gone, the slot kept its previous text and stays free).
  virtual void ShowPopup(int slot) {}
};

// The program's alert sink: alerts of scan-owned bar sets go to their autoscan (and nowhere
// else); every other alert is logged and gets a pop-up while one is free. Install it with
// SetAlertSink.
class CAlertRouter final : public IAlertSink {
 public:
  using Clock = std::function<int32_t()>;
  // `clock` gives the market's current time (MarketNow when null).
  explicit CAlertRouter(Clock clock = nullptr);

  void AddScanResult(const CAlertRecord& alert) override;
  void AddAlert(const CAlertRecord& alert) override;

  void SetWindows(IAlertWindows* windows) { m_windows = windows; }  // not owned; null: none
  CAlertLog& Log() { return m_log; }
  CAlertPopupPool& Popups() { return m_popups; }
  // Alerts of scan bar sets whose owner is not an autoscan, or whose set is gone, are dropped;
  // counted for the log and the tests.
  int DroppedScanAlerts() const { return m_droppedScanAlerts; }

 private:
  int32_t Now() const;

  Clock m_clock;
  CAlertLog m_log;
  CAlertPopupPool m_popups;
  IAlertWindows* m_windows = nullptr;
  int m_droppedScanAlerts = 0;
};
