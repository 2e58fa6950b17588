// Tests that run "at another time": while the scope lives the machine's clock reads `at` at the
// scope's start and runs on in real time from there; the replay's clock is cleared on the way in
// and out, so no test inherits another's market clock.
#pragma once

#include <atomic>
#include <cstdint>
#include <ctime>

#include "base/marketclock.h"

class CMachineClockScope {
 public:
  explicit CMachineClockScope(int64_t at) {
    Offset().store(at - static_cast<int64_t>(std::time(nullptr)));
    SetMachineClock([] { return static_cast<int64_t>(std::time(nullptr)) + Offset().load(); });
    ClearReplayClock();
  }
  ~CMachineClockScope() {
    SetMachineClock(nullptr);
    ClearReplayClock();
  }
  CMachineClockScope(const CMachineClockScope&) = delete;
  CMachineClockScope& operator=(const CMachineClockScope&) = delete;

 private:
  static std::atomic<int64_t>& Offset() {
    static std::atomic<int64_t> offset{0};
    return offset;
  }
};
