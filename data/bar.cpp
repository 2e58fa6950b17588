/*
 * Builds and updates bars. MakeBar passes the bar time as the tick time to MakeTickBar, which sets
 * the day and month and widens high and low to cover the open and close. UpdateWithTick folds in
 * later ticks. WeekKey and MonthKey step back whole days from local midnight, then let
 * CorrectToMidnight undo any daylight-saving hour.
 */
#include "data/bar.h"

#include "base/localtime.h"

namespace {

void SetDayMonth(CBar& bar) {
  const LocalFields f = LocalTimeFields(bar.time);
  bar.day = static_cast<int8_t>(f.day);
  bar.month = static_cast<int8_t>(f.month);
}

// Moves a key computed by whole days back onto local midnight when a daylight-saving change
// lies between it and the bar's date.
int32_t CorrectToMidnight(int64_t key) {
  const int hour = LocalTimeFields(key).hour;
  if (hour == 23) key += 3600;
  if (hour == 1) key -= 3600;
  return static_cast<int32_t>(key);
}

}  // namespace

CBar MakeBar(float open, float low, float high, float close, int32_t volume, int32_t time,
             float bid, float ask) {
  return MakeTickBar(open, low, high, close, volume, time, time, bid, ask);
}

CBar MakeTickBar(float open, float low, float high, float close, int32_t volume, int32_t barTime,
                 int32_t tickTime, float bid, float ask) {
  CBar bar;
  bar.open = open;
  bar.low = low;
  bar.high = high;
  bar.close = close;
  bar.volume = volume;
  bar.bid = bid;
  bar.ask = ask;
  bar.time = barTime;
  bar.firstTickTime = tickTime;
  bar.lastTickTime = tickTime;
  bar.tickCount = 1;
  bar.realTime = false;
  SetDayMonth(bar);
  // For example, open 10, low 11, high 12 and close 9 end up with low 9 (from the close) and high
  // 12.
  if (close > bar.high) bar.high = close;
  if (open > bar.high) bar.high = open;
  if (close < bar.low) bar.low = close;
  if (open < bar.low) bar.low = open;
  return bar;
}

CBar CopyBar(const CBar& bar) {
  CBar copy = bar;
  SetDayMonth(copy);
  return copy;
}

void UpdateWithTick(CBar& bar, int32_t tickTime, int32_t volume, float price, float bid,
                    float ask) {
  if (price > bar.high) bar.high = price;
  if (price < bar.low) bar.low = price;
  // A tick earlier than the first tick becomes the open, and a tick later than the last becomes
  // the close. A tick at exactly either time changes neither.
  if (tickTime < bar.firstTickTime) {
    bar.firstTickTime = tickTime;
    bar.open = price;
  }
  if (tickTime > bar.lastTickTime) {
    bar.lastTickTime = tickTime;
    bar.close = price;
    // A zero bid or ask keeps the previous quote.
    if (ask != 0) bar.ask = ask;
    if (bid != 0) bar.bid = bid;
  }
  // A trade without a size still counts as one traded unit.
  bar.volume += volume != 0 ? volume : 1;
  bar.tickCount += 1;
}

int32_t WeekKey(const CBar& bar) {
  const int64_t midnight = LocalMidnight(bar.time);
  const int weekday = LocalTimeFields(midnight).weekday;
  // If weekday counts from Sunday as 0, (weekday + 1) % 7 is the number of days back to Saturday.
  // A Saturday (6) steps back 0 days and a Wednesday (3) steps back 4.
  return CorrectToMidnight(midnight - static_cast<int64_t>((weekday + 1) % 7) * 86400);
}

int32_t MonthKey(const CBar& bar) {
  const int64_t midnight = LocalMidnight(bar.time);
  const int day = LocalTimeFields(midnight).day;
  // For example, the 15th steps back 14 days to the 1st.
  return CorrectToMidnight(midnight - static_cast<int64_t>(day - 1) * 86400);
}
