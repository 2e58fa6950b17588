// The market calendar: the user's list of no-trading days, kept in the "Holidays" file of the
// home folder, and the daily rollover of live bar sets. User-interface thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

inline constexpr const char* kHolidaysFileName = "Holidays";
inline constexpr const char* kRolledOverText = "Rolled Over";

class CNoTradingDays {
 public:
  // Each entry stands for the local date of its time; the time of day does not matter.
  const std::vector<int32_t>& Entries() const { return m_entries; }
  void SetEntries(std::vector<int32_t> entries);

  // Clears the list, then reads one entry per line ("%ld"); a line that is not a number reads
  // as 0. A missing or unreadable file leaves the list empty.
  void Load(const std::string& path);
  // Replaces the list and writes it to `path` (one "%ld\n" line per entry, in list order).
  // False when the file cannot be written; the list is replaced either way.
  bool Save(const std::string& path, std::vector<int32_t> entries);

  // True when `t` lies inside the session window [open, close] (minutes after local midnight;
  // close < open runs across midnight) of a listed day, both ends included.
  bool IsNoTradingDay(int64_t t, int openMinutes, int closeMinutes) const;

 private:
  struct Window {
    int64_t start;
    int64_t end;
  };
  void BuildWindows(int openMinutes, int closeMinutes) const;

  std::vector<int32_t> m_entries;
  // The session windows of the entries for the last session asked about, sorted by start,
  // with the running maximum of their ends, so a test is one binary search.
  mutable std::vector<Window> m_windows;
  mutable std::vector<int64_t> m_maxEnd;
  mutable int m_windowOpen = -1;
  mutable int m_windowClose = -1;
  mutable unsigned m_windowGeneration = 0;
  mutable bool m_windowsValid = false;
};

// The process-wide list that bar filtering uses. User-interface thread only: bars are filtered
// as they are added, on that thread; the search workers read bars already filtered.
CNoTradingDays& NoTradingDays();

// The daily rollover of live bar sets, run by the main window every ten seconds.
class CRolloverCheck {
 public:
  // The last rollover date starts at local midnight of the day of `now`.
  explicit CRolloverCheck(int32_t now, int hour = 0, int minute = 0);
  // Once the local date has moved past the last rollover date and the rollover time of day
  // has come: records today, resets every load-complete bar set and returns true (the main
  // window then shows "Rolled Over").
  bool Check(int32_t now);
  int32_t LastRolloverDate() const { return m_lastDate; }

 private:
  int32_t m_lastDate;
  int m_hour;
  int m_minute;
};
