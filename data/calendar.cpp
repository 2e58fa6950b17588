/*
 * Keeps the user's no-trading days as times, one per local date, loads and saves them as one
 * decimal number per line, and answers whether a time falls inside a listed day's session. That
 * answer comes from a cached list of session windows, sorted by start with a running maximum of
 * their ends, which is rebuilt whenever the entries, the session minutes or the local time zone
 * generation change. A separate check runs the daily rollover, resetting live bar sets once per
 * new local date after the rollover time of day.
 */
#include "data/calendar.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "base/fileio.h"
#include "base/localtime.h"
#include "base/strprintf.h"
#include "data/barset.h"

// Dropping the cache makes the next IsNoTradingDay rebuild the windows from the new entries.
void CNoTradingDays::SetEntries(std::vector<int32_t> entries) {
  m_entries = std::move(entries);
  m_windowsValid = false;
}

void CNoTradingDays::Load(const std::string& path) {
  std::vector<int32_t> entries;
  if (const std::optional<std::string> text = ReadWholeFile(path)) {
    size_t pos = 0;
    while (pos < text->size()) {
      size_t eol = text->find('\n', pos);
      // A last line with no line end is still read; an empty line in the middle reads as an entry
      // of 0.
      if (eol == std::string::npos) eol = text->size();
      const std::string line = text->substr(pos, eol - pos);
      long value = std::strtol(line.c_str(), nullptr, 10);
      // strtol returns a long, so an out-of-range line such as 99999999999 is held at INT32_MAX
      // before the narrowing cast.
      value = std::clamp<long>(value, INT32_MIN, INT32_MAX);
      entries.push_back(static_cast<int32_t>(value));
      pos = eol + 1;
    }
  }
  SetEntries(std::move(entries));
}

bool CNoTradingDays::Save(const std::string& path, std::vector<int32_t> entries) {
  SetEntries(std::move(entries));
  std::string text;
  // Written with %ld after a cast to long, so Load's strtol reads each entry back unchanged.
  for (const int32_t entry : m_entries) text += StrPrintf("%ld\n", static_cast<long>(entry));
  return WriteFileAtomically(path, text);
}

void CNoTradingDays::BuildWindows(int openMinutes, int closeMinutes) const {
  m_windows.clear();
  m_windows.reserve(m_entries.size());
  for (const int32_t entry : m_entries) {
    const LocalFields d = LocalTimeFields(entry);
    const std::optional<int64_t> s =
        MakeLocalTime(d.year, d.month, d.day, openMinutes / 60, openMinutes % 60, 0);
    std::optional<int64_t> e =
        MakeLocalTime(d.year, d.month, d.day, closeMinutes / 60, closeMinutes % 60, 0);
    // An entry whose session start or end cannot be made into a local time gets no window.
    if (!s || !e) continue;
    // A session that runs across midnight ends the next day: open 1080 and close 1020 give 18:00
    // on the listed day to 17:00 after it, 86400 seconds being added to the end.
    if (closeMinutes < openMinutes) *e += 86400;
    m_windows.push_back({*s, *e});
  }
  std::sort(m_windows.begin(), m_windows.end(),
            [](const Window& a, const Window& b) { return a.start < b.start; });
  // m_maxEnd[i] is the latest end among windows 0..i, which lets the backward scan in
  // IsNoTradingDay stop early.
  m_maxEnd.resize(m_windows.size());
  int64_t maxEnd = INT64_MIN;
  for (size_t i = 0; i < m_windows.size(); ++i) {
    maxEnd = std::max(maxEnd, m_windows[i].end);
    m_maxEnd[i] = maxEnd;
  }
  m_windowOpen = openMinutes;
  m_windowClose = closeMinutes;
  m_windowGeneration = LocalTimeZoneGeneration();
  m_windowsValid = true;
}

bool CNoTradingDays::IsNoTradingDay(int64_t t, int openMinutes, int closeMinutes) const {
  // An empty list needs no windows, so nothing is built.
  if (m_entries.empty()) return false;
  // A change of time zone shifts every local window, so the generation is compared as well as the
  // session.
  if (!m_windowsValid || openMinutes != m_windowOpen || closeMinutes != m_windowClose ||
      m_windowGeneration != LocalTimeZoneGeneration()) {
    BuildWindows(openMinutes, closeMinutes);
  }
  // The last window starting at or before t, then back while an earlier one may still reach t.
  auto it = std::upper_bound(m_windows.begin(), m_windows.end(), t,
                             [](int64_t value, const Window& w) { return value < w.start; });
  // Once m_maxEnd[i] is below t, no window at or before i can reach t. Example: windows [10,20]
  // and [15,16] with t = 18 start at index 1, whose end 16 misses, then index 0, whose end 20
  // reaches t.
  for (ptrdiff_t i = (it - m_windows.begin()) - 1; i >= 0 && m_maxEnd[i] >= t; --i) {
    if (m_windows[i].end >= t) return true;
  }
  return false;
}

CNoTradingDays& NoTradingDays() {
  // Built on the first call and kept for the life of the process.
  static CNoTradingDays days;
  return days;
}

CRolloverCheck::CRolloverCheck(int32_t now, int hour, int minute)
    : m_lastDate(static_cast<int32_t>(LocalMidnight(now))), m_hour(hour), m_minute(minute) {}

bool CRolloverCheck::Check(int32_t now) {
  const int64_t today = LocalMidnight(now);
  // The same date, or an earlier one after the clock moved back, never rolls over.
  if (today <= m_lastDate) return false;
  // Compared as a time of day: a rollover set for 01:30 is due at 02:10 as well.
  const LocalFields f = LocalTimeFields(now);
  // Before the rollover time nothing is recorded, so a later check on the same day can still fire.
  if (f.hour * 60 + f.minute < m_hour * 60 + m_minute) return false;
  // Today is recorded before the reset, so each date rolls over once.
  m_lastDate = static_cast<int32_t>(today);
  ResetLiveBarSets(now);
  return true;
}
