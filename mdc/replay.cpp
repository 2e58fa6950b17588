/*
 * Turns a YYYYMMDD argument into a local midnight, then finds that day's span in the minute files
 * and sets the replay's first and last clock moments around the session. CServerClock answers Now
 * from steady-clock ticks that the caller passes in. A replay clock holds at the day's start until
 * Begin and waits out the lead. It then advances speed seconds per real second and stops at the
 * day's end. A clock that is no replay reads wall time plus an offset, sped up from a fixed origin
 * when speed is above 1.
 */
#include "mdc/replay.h"

#include <algorithm>
#include <climits>
#include <ctime>

#include "base/localtime.h"
#include "base/strprintf.h"

namespace mdc {

namespace {

// Days listed one by one in a message; more are given as a range.
constexpr size_t kListedDays = 8;

// Lists up to kListedDays dates one by one; with more, only the first and last and a count, so
// nine days give "first to last (9 days)".
std::string DaysOnFileText(const std::vector<int32_t>& days) {
  if (days.empty()) return "there are no minute bars on file";
  std::string text = "minute bars on file: ";
  if (days.size() > kListedDays) {
    return text + DateText(days.front()) + " to " + DateText(days.back()) + " (" +
           std::to_string(days.size()) + " days)";
  }
  for (size_t i = 0; i < days.size(); ++i) text += (i ? ", " : "") + DateText(days[i]);
  return text;
}

}  // namespace

std::optional<int32_t> ParseReplayDate(const std::string& text) {
  if (text.size() != 8 ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  const int key = std::stoi(text);
  const int year = key / 10000, month = key / 100 % 100, day = key % 100;
  if (year < 1900 || month < 1 || month > 12 || day < 1 || day > 31) return std::nullopt;
  // Noon rather than midnight is converted, so the time lies well inside the local day.
  const std::optional<int64_t> noon = MakeLocalTime(year, month, day, 12, 0, 0);
  if (!noon) return std::nullopt;
  // mktime carries 31 April into May: such a date is no date.
  const LocalFields f = LocalTimeFields(*noon);
  if (f.year != year || f.month != month || f.day != day) return std::nullopt;
  const int64_t midnight = LocalMidnight(*noon);
  // Keeps two days of seconds free below the int32 top, so later sums such as midnight + 43200 in
  // ResolveReplayDay stay in range.
  if (midnight < INT32_MIN || midnight > INT32_MAX - 2 * 86400) return std::nullopt;
  return int32_t(midnight);
}

std::string DateText(int32_t t) {
  const LocalFields f = LocalTimeFields(t);
  return StrPrintf("%04d-%02d-%02d", f.year, f.month, f.day);
}

CReplayDayResult ResolveReplayDay(CMarketData& market, const std::string& folder,
                                  int32_t midnight) {
  CReplayDayResult result;
  if (folder.empty()) {
    result.status = ReplayDayStatus::NoDataFolder;
    result.message = "a replay plays the bars of a data folder: give it with --data";
    return result;
  }
  const std::optional<CMarketData::CFileDaySpan> span = market.MinuteFileDay(midnight);
  if (!span) {
    result.status = ReplayDayStatus::NotOnFile;
    result.message = "no minute bars on file for " + DateText(midnight) + " in " + folder + "; " +
                     DaysOnFileText(market.MinuteFileDays());
    return result;
  }
  // The model's symbols trade in the session; symbols on file from their first bar to the end
  // of their last one.
  const LocalFields f = LocalTimeFields(int64_t(midnight) + 43200);
  // The session's minute of the day splits into hour and minute of that day; if a conversion
  // fails, the file span alone decides that bound.
  const auto open =
      MakeLocalTime(f.year, f.month, f.day, kSessionOpenMinute / 60, kSessionOpenMinute % 60, 0);
  const auto close =
      MakeLocalTime(f.year, f.month, f.day, kSessionCloseMinute / 60, kSessionCloseMinute % 60, 0);
  result.day.midnight = midnight;
  // If the first bar and the open are both 09:30, start is 09:29:59, one second before; the end is
  // the later of the last bar's end and the close.
  result.day.start = std::min(span->first, open ? int32_t(*open) : span->first) - 1;
  result.day.end = std::max(span->end, close ? int32_t(*close) : span->end);
  return result;
}

CServerClock::CServerClock(int32_t offset, int speed, int64_t originTime, Clock::time_point origin)
    : m_offset(offset), m_speed(std::max(1, speed)), m_originTime(originTime), m_origin(origin) {}

CServerClock::CServerClock(const CReplayDay& day, int speed, std::chrono::milliseconds lead)
    : m_speed(std::max(1, speed)), m_replay(day), m_lead(lead) {}

bool CServerClock::Begin(Clock::time_point tick) {
  if (!m_replay || m_begun) return false;
  m_begun = true;
  m_runFrom = tick + m_lead;
  return true;
}

int32_t CServerClock::Now(Clock::time_point tick) const {
  if (m_replay) {
    // Before Begin and during the lead the clock holds at start.
    if (!m_begun || tick <= m_runFrom) return m_replay->start;
    const int64_t ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(tick - m_runFrom).count();
    // With speed 10, 2500 ms past m_runFrom gives start + 25; the cap keeps a finished day at end.
    const int64_t now = int64_t(m_replay->start) + ms * m_speed / 1000;
    return int32_t(std::min<int64_t>(now, m_replay->end));
  }
  // At speed 1 the wall clock itself is read and tick is unused.
  if (m_speed == 1) return int32_t(int64_t(std::time(nullptr)) + m_offset);
  const int64_t ms = std::chrono::duration_cast<std::chrono::milliseconds>(tick - m_origin).count();
  return int32_t(m_originTime + m_offset + ms * m_speed / 1000);
}

bool CServerClock::Finished(Clock::time_point tick) const {
  return m_replay && Now(tick) >= m_replay->end;
}

int CServerClock::RunningSpeed(Clock::time_point tick) const {
  if (!m_replay || !m_begun || tick <= m_runFrom || Finished(tick)) return 0;
  return m_speed;
}

}  // namespace mdc
