// One bar of a bar set. A plain record: bars are kept by value in contiguous arrays and copied
// freely. Any thread (a bar belongs to whoever holds it).
#pragma once

#include <cstdint>

struct CBar {
  float open = 0;
  float low = 0;
  float high = 0;
  float close = 0;
  int32_t volume = 0;
  float bid = 0;     // last non-zero bid seen, 0 if none
  float ask = 0;     // last non-zero ask seen, 0 if none
  int32_t time = 0;  // the bar's time stamp: slot start, day, week or month key
  int32_t firstTickTime = 0;
  int32_t lastTickTime = 0;
  int32_t tickCount = 0;
  // Local day of month (1-31) and month (1-12) of `time`, fixed when the bar is made; one byte
  // each keeps a bar at 48 bytes, which matters at a million bars.
  int8_t day = 0;
  int8_t month = 0;
  bool realTime = false;  // made from live ticks or from the latest update bar
};

// A bar from a record (history, file or rebuilt): one tick, not real-time; high and low are
// widened to take in the open and the close.
CBar MakeBar(float open, float low, float high, float close, int32_t volume, int32_t time,
             float bid = 0, float ask = 0);

// A bar from a live tick: as MakeBar, with first and last tick time set to the tick's time and
// `time` to the bar's slot.
CBar MakeTickBar(float open, float low, float high, float close, int32_t volume, int32_t barTime,
                 int32_t tickTime, float bid, float ask);

// A copy of `bar` whose day and month are taken again from its time.
CBar CopyBar(const CBar& bar);

// Folds one tick into the bar. A tick in the same second as the last one moves high, low,
// volume and count but not the close.
void UpdateWithTick(CBar& bar, int32_t tickTime, int32_t volume, float price, float bid, float ask);

// Local midnight of the Saturday on or before the bar's date.
int32_t WeekKey(const CBar& bar);
// Local midnight of the first day of the bar's month.
int32_t MonthKey(const CBar& bar);
