// The market clock: the one answer to "what time is it in the market". Normally that is the
// machine's clock. While the feed is connected to a server that replays a past day, it is the
// replayed day's clock instead, so order hours, the end-of-day rule, the feed's "today" and the
// orders' stamps follow the replay whatever the wall clock says. The window caption and the
// logs keep the machine's clock (MachineNow).
//
// Threads: every function may be called from any thread. The replay's clock is kept behind one
// mutex, held only to copy it in or out; the machine-clock function is an atomic pointer.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

// Seconds since 1970: the replay's clock while one is set, otherwise MachineNow().
int64_t MarketNow();

// Seconds since 1970 by the machine's clock: std::time unless a test has put another clock in.
int64_t MachineNow();

// Replaces the machine's clock (null restores std::time), so a test can run "on a Sunday
// evening". The function is called on any thread that asks for the time.
using MachineClockFn = int64_t (*)();
void SetMachineClock(MachineClockFn clock);

// A replay's clock as the server last told it: at the steady-clock instant `learnt` it showed
// `time`, and from there it runs `speed` replayed seconds per real second until it reaches
// `end`, where it stops and stays.
struct CReplayClock {
  using Steady = std::chrono::steady_clock;

  int64_t time = 0;
  int speed = 0;  // 0 while the clock stands (before the day starts to run, after its end)
  int64_t end = 0;
  Steady::time_point learnt;

  // The replay's clock at the steady clock's `tick`: never before `time` (an earlier tick reads
  // `time`), never past `end` (nor past `time` when `end` lies before it).
  int64_t At(Steady::time_point tick) const;
};

// From now on MarketNow follows `clock` (the feed calls this whenever the server tells its
// replay's clock).
void SetReplayClock(const CReplayClock& clock);
// MarketNow follows the machine's clock again (the feed calls this when it connects to a
// server, before the server can tell of a replay, and when it shuts down).
void ClearReplayClock();
// The replay's clock MarketNow follows, or empty when it follows the machine's.
std::optional<CReplayClock> CurrentReplayClock();
