/*
 * Answers MarketNow from the replay clock while one is set, otherwise from MachineNow, which calls
 * a function installed by a test or else std::time. The replay clock sits in a heap object behind
 * a mutex and is copied out whole. At then runs on the copy without the lock, and the
 * machine-clock pointer is atomic.
 */
#include "base/marketclock.h"

#include <algorithm>
#include <atomic>
#include <ctime>
#include <mutex>

namespace {

int64_t SystemClock() {
  return static_cast<int64_t>(std::time(nullptr));
}

std::atomic<MachineClockFn> g_machineClock{nullptr};

struct CReplayState {
  std::mutex mutex;
  std::optional<CReplayClock> clock;
};

// Never destroyed: a thread may still ask for the time while the process exits.
CReplayState& Replay() {
  static CReplayState* state = new CReplayState;
  return *state;
}

}  // namespace

int64_t CReplayClock::At(Steady::time_point tick) const {
  // An end before time makes stop equal time, so the clock stays frozen there.
  const int64_t stop = std::max(time, end);
  if (speed <= 0 || tick <= learnt) return std::min(time, stop);
  const int64_t ms = std::chrono::duration_cast<std::chrono::milliseconds>(tick - learnt).count();
  // Example: time 1000, speed 60 and a tick 2500 ms after learnt give 1000 + 2500*60/1000 = 1150,
  // capped at stop. The division truncates.
  return std::min(time + ms * speed / 1000, stop);
}

int64_t MachineNow() {
  const MachineClockFn clock = g_machineClock.load();
  return clock != nullptr ? clock() : SystemClock();
}

void SetMachineClock(MachineClockFn clock) {
  g_machineClock.store(clock);
}

void SetReplayClock(const CReplayClock& clock) {
  CReplayState& state = Replay();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.clock = clock;
}

void ClearReplayClock() {
  CReplayState& state = Replay();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.clock.reset();
}

std::optional<CReplayClock> CurrentReplayClock() {
  CReplayState& state = Replay();
  std::lock_guard<std::mutex> lock(state.mutex);
  return state.clock;
}

int64_t MarketNow() {
  // The copy is taken under the lock and evaluated after the lock is released.
  if (const std::optional<CReplayClock> replay = CurrentReplayClock()) {
    return replay->At(CReplayClock::Steady::now());
  }
  return MachineNow();
}
