/*
 * Turns raised alerts into the models the alert windows draw. CAlertRouter reads the time once per
 * alert, puts a new first line on its CAlertLog, fills the first free slot of its CAlertPopupPool,
 * and tells the optional IAlertWindows after each step. Alerts for scan bar sets bypass the log
 * and go to the bar set's scan owner, or are counted as dropped. A pop-up slot stays in use until
 * Release, and GotoChartTarget later checks that the remembered frame still owns the bar set. The
 * sound helpers map pending codes to wave file names and flip the sound mode.
 */
#include "scan/alerts.h"

#include "base/fileio.h"
#include "base/localtime.h"
#include "base/marketclock.h"
#include "base/strprintf.h"
#include "data/barset.h"

// Only the first character is tested, case-sensitively; an empty name counts as intraday and so
// gets the time as well.
bool IsDayIntervalName(const std::string& intervalName) {
  if (intervalName.empty()) return false;
  const char c = intervalName.front();
  return c == 'D' || c == 'M' || c == 'W';
}

std::string AlertTimeText(int32_t time, const std::string& intervalName) {
  return FormatLocalTime(time, IsDayIntervalName(intervalName) ? "%d%b%y" : "%d%b%y %H:%M");
}

// --- the alert log ---

void CAlertLog::Add(const CAlertRecord& alert, int32_t now) {
  CAlertLogLine line;
  line.timeText = AlertTimeText(now, alert.intervalName);
  line.symbol = alert.symbol;
  line.intervalName = alert.intervalName;
  line.alertName = alert.alertName;
  line.priceText = StrPrintf("%6.3f", static_cast<double>(alert.price));
  line.workspaceName = alert.workspaceName;
  line.barSetId = alert.barSetId;
  // Inserting at the front keeps the vector newest first, so row 0 is always the latest alert;
  // each insert shifts every older line.
  m_lines.insert(m_lines.begin(), std::move(line));
}

// For example, with 5 rows before: row 2 gives 2 (the next line moves up into it), and row 4, the
// last, gives 3. With 1 row before, nothing remains, so the result is -1.
int RowAfterDelete(int row, int countBefore) {
  if (row < 0 || row >= countBefore) return -1;
  const int remaining = countBefore - 1;
  if (remaining == 0) return -1;
  return row < remaining ? row : remaining - 1;
}

int CAlertLog::DeleteLine(int row) {
  const int count = Count();
  // The row is checked before erase, which has no bound check. The count is taken before erasing
  // because RowAfterDelete expects the size before the removal.
  if (row < 0 || row >= count) return -1;
  m_lines.erase(m_lines.begin() + row);
  return RowAfterDelete(row, count);
}

std::string CAlertLog::FileText() const {
  std::string text = std::string(kAlertLogFileHeader) + "\r\n";
  text += std::string(kAlertLogFileRuleChars, '-') + "\r\n";
  for (const CAlertLogLine& line : m_lines) {
    // barSetId is not written. Every column, the last included, is followed by a tab.
    for (const std::string* column : {&line.timeText, &line.symbol, &line.intervalName,
                                      &line.alertName, &line.priceText, &line.workspaceName}) {
      text += *column + "\t";
    }
    text += "\r\n";
  }
  return text;
}

bool SaveAlertLog(const CAlertLog& log, const std::string& path) {
  return WriteFileAtomically(path, log.FileText());
}

// --- the pop-ups ---

std::string AlertPopupText(const CAlertRecord& alert, int32_t now) {
  // The pop-up uses a long date for day intervals and only the clock time otherwise, unlike the
  // log's short forms.
  const char* when = IsDayIntervalName(alert.intervalName) ? "- %B %d, %Y" : "- %H:%M";
  return alert.symbol + " " + alert.intervalName + " " + FormatLocalTime(now, when) + "\r\n" +
         alert.alertName + " Alert\r\nWorkspace: " + alert.workspaceName;
}

int CAlertPopupPool::FirstFree() const {
  for (int i = 0; i < kAlertPopupCount; ++i) {
    if (!m_slots[static_cast<size_t>(i)].inUse) return i;
  }
  return -1;
}

bool CAlertPopupPool::Fill(int slot, const CAlertRecord& alert, int32_t now) {
  const CBarSet* set = FindBarSet(alert.barSetId);
  // When the bar set is gone the slot is left untouched: old text, previous in-use state.
  if (!set) return false;
  CAlertPopupSlot& s = Slot(slot);
  s.barSetId = alert.barSetId;
  // The frame is captured now so that GotoChartTarget can tell if the bar set later belongs to
  // another frame.
  s.frame = set->GetOwnerFrame();
  s.workspaceNumber = alert.workspaceNumber;
  s.inUse = true;
  s.text = AlertPopupText(alert, now);
  return true;
}

void CAlertPopupPool::Release(int slot) {
  // Out-of-range slots are ignored rather than indexed.
  if (slot < 0 || slot >= kAlertPopupCount) return;
  Slot(slot).inUse = false;
}

int CAlertPopupPool::InUseCount() const {
  int n = 0;
  for (const CAlertPopupSlot& s : m_slots) n += s.inUse ? 1 : 0;
  return n;
}

CGotoChart GotoChartTarget(const CAlertPopupSlot& slot) {
  CGotoChart target;
  const CBarSet* set = FindBarSet(slot.barSetId);
  // All three conditions must hold; otherwise the default target with go false is returned.
  if (!set || !set->GetOwnerFrame() || set->GetOwnerFrame() != slot.frame) return target;
  target.go = true;
  target.frame = slot.frame;
  target.workspaceNumber = slot.workspaceNumber;
  return target;
}

// --- sounds ---

const char* AlertSoundFileName(int32_t code) {
  switch (code) {
    case kAlertSoundUp:
      return "up.wav";
    case kAlertSoundDown:
      return "dn.wav";
    case kAlertSoundSecondUp:
      return "dup.wav";
    case kAlertSoundSecondDown:
      return "ddn.wav";
    default:
      // Unknown codes map to an empty name, so SoundToPlay returns an empty string and nothing
      // plays.
      return "";
  }
}

std::string SoundToPlay(int32_t pendingCode, AlertSoundMode mode, AlertSoundMoment moment) {
  if (mode != AlertSoundMode::kOn) return std::string();
  // After a dialog, only the up and down codes play; the second-up and second-down codes stay
  // silent.
  if (moment == AlertSoundMoment::kAfterDialog && pendingCode != kAlertSoundUp &&
      pendingCode != kAlertSoundDown) {
    return std::string();
  }
  return AlertSoundFileName(pendingCode);
}

CSoundToggle ToggleAlertSound(AlertSoundMode current) {
  CSoundToggle toggle;
  if (current == AlertSoundMode::kOn) {
    toggle.mode = AlertSoundMode::kOff;
    toggle.message = kSoundNowOffText;
  } else {
    toggle.mode = AlertSoundMode::kOn;
    toggle.message = kSoundNowOnText;
    toggle.playUpFirst = true;
  }
  return toggle;
}

// --- the routing ---

CAlertRouter::CAlertRouter(Clock clock) : m_clock(std::move(clock)) {}

int32_t CAlertRouter::Now() const {
  // A null clock falls back to the market clock; tests pass a fixed clock to get repeatable times.
  return m_clock ? m_clock() : static_cast<int32_t>(MarketNow());
}

void CAlertRouter::AddScanResult(const CAlertRecord& alert) {
  const CBarSet* set = FindBarSet(alert.barSetId);
  // The dynamic_cast yields null when the scan owner is not an IScanAlertOwner, which is counted
  // the same as a missing bar set.
  auto* owner = set ? dynamic_cast<IScanAlertOwner*>(set->GetScanOwner()) : nullptr;
  if (!owner) {
    ++m_droppedScanAlerts;
    return;
  }
  owner->AddScanResult(alert);
}

void CAlertRouter::AddAlert(const CAlertRecord& alert) {
  const int32_t now = Now();
  // The same `now` stamps both the log line and the pop-up text.
  m_log.Add(alert, now);
  if (m_windows) m_windows->OnLogChanged();
  const int slot = m_popups.FirstFree();
  if (slot < 0) return;  // all 20 shown: logged only
  m_popups.Fill(slot, alert, now);
  // ShowPopup is called even when Fill failed; the slot then shows its old text, as IAlertWindows
  // describes.
  if (m_windows) m_windows->ShowPopup(slot);
}
