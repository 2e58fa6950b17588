// Practice trading: mdcd replays one day of the bars on file as if it were today.
//
// During a replay the server's clock is the replayed day's clock, and everything a client sees
// follows it: bar, tick and history answers reach up to the replayed moment (the day's bars
// already passed come as history, the bar under way as far as it has come), live trades and
// quotes are the day's trades as their times come, and days after the replayed one do not exist
// yet. So a chart built from history and live trades ends the day with exactly the bars of the
// file.
//
// The clock stands one second before the day's first trade until the first symbol is subscribed
// for live quotes (a trader starts the server, then the program, then opens a chart, and the day
// waits for them); after a short lead, in which the program's history request for that chart is
// answered, it runs at N times real speed from there. At the day's end (the session close, or
// the end of the last bar on file if that is later) it stops and stays.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "mdc/market.h"

namespace mdc {

// The day a replay plays.
struct CReplayDay {
  int32_t midnight = 0;  // local midnight of the day
  int32_t start = 0;     // the clock's first moment: a second before the first trade
  int32_t end = 0;       // where the clock stops
};

// The local midnight of a YYYYMMDD date, or empty when `text` is not one (eight digits of a real
// calendar date).
std::optional<int32_t> ParseReplayDate(const std::string& text);

// What became of asking to replay a day.
enum class ReplayDayStatus {
  Ok,
  NoDataFolder,  // there is no folder of bar files to replay from
  NotOnFile,     // no minute file holds the day
};
struct CReplayDayResult {
  ReplayDayStatus status = ReplayDayStatus::Ok;
  CReplayDay day;       // when Ok
  std::string message;  // otherwise: what is wrong and which days could be replayed
};

// The replay of the day that starts at `midnight` from the minute files of `market`'s folder
// (named `folder` in messages).
CReplayDayResult ResolveReplayDay(CMarketData& market, const std::string& folder, int32_t midnight);

// The text of a date: YYYY-MM-DD of the local day of `t`.
std::string DateText(int32_t t);

// mdcd's clock: the real one (shifted and sped up for tests), or a replayed day's. Times of the
// steady clock are passed in, so its answers can be checked without waiting. One thread.
class CServerClock {
 public:
  using Clock = std::chrono::steady_clock;

  // Real time plus `offset` seconds, running `speed` times faster from `origin` (real seconds
  // `originTime`) when speed is above 1.
  CServerClock(int32_t offset, int speed, int64_t originTime, Clock::time_point origin);
  // A replay of `day` at `speed` times real speed; it runs `lead` after Begin.
  CServerClock(const CReplayDay& day, int speed, std::chrono::milliseconds lead);

  // Seconds since 1970 at the steady clock's `tick`.
  int32_t Now(Clock::time_point tick) const;
  // A replay's first live subscription at `tick`: the day runs from `lead` later. True when this
  // started it (false for a clock that is no replay or has started before).
  bool Begin(Clock::time_point tick);

  bool IsReplay() const { return m_replay.has_value(); }
  bool Begun() const { return m_begun; }
  // A replay that has reached its day's end at `tick`.
  bool Finished(Clock::time_point tick) const;
  // How fast a replay's clock runs at `tick`, in replayed seconds per real second: its speed
  // while the day runs, 0 while it waits, during the lead and from the day's end on (and for a
  // clock that is no replay).
  int RunningSpeed(Clock::time_point tick) const;
  const std::optional<CReplayDay>& Replay() const { return m_replay; }
  int Speed() const { return m_speed; }

 private:
  int32_t m_offset = 0;
  int m_speed = 1;
  int64_t m_originTime = 0;
  Clock::time_point m_origin;
  std::optional<CReplayDay> m_replay;
  std::chrono::milliseconds m_lead{0};
  bool m_begun = false;
  Clock::time_point m_runFrom;  // when the replayed day starts to run
};

}  // namespace mdc
