// Local calendar time. Every calendar field in the program comes from the machine's local
// time zone with the C library's daylight-saving rules; these helpers are the one place that
// converts. They keep a per-thread cache of the last day converted, so long runs of bars of one
// day cost a few integer operations each. Change the zone only through SetLocalTimeZone, which
// also tells the caches. Any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

struct LocalFields {
  int year = 1970;
  int month = 1;  // 1-12
  int day = 1;    // 1-31
  int hour = 0;
  int minute = 0;
  int second = 0;
  int weekday = 4;  // 0 = Sunday
  int yearDay = 0;  // 0-365
  long gmtOffset = 0;
};

LocalFields LocalTimeFields(int64_t t);

// Sets the TZ variable (null: unset it), makes the C library read it again and drops the
// cached days of every thread. For tests and start-up, before other threads convert times.
void SetLocalTimeZone(const char* tz);
// Changes with every SetLocalTimeZone, so caches of local times can tell they are stale.
unsigned LocalTimeZoneGeneration();

// The time of a local date and time of day, as mktime with daylight saving left to the
// library; out-of-range fields are normalised the way mktime does. Empty when the C library
// cannot represent it.
std::optional<int64_t> MakeLocalTime(int year, int month, int day, int hour, int minute,
                                     int second);

// Local midnight of the date of `t`.
int64_t LocalMidnight(int64_t t);

// Seconds since local midnight by the clock: hour * 3600 + minute * 60 + second.
int SecondsOfDay(int64_t t);

// The local time of `t` formatted with the strftime codes %Y %y %m %d %H %M %S %j %B %b %A %a
// and %%, with English month and day names whatever the locale (other codes are copied as they
// stand).
std::string FormatLocalTime(int64_t t, const char* format);

// The given clock time on the local date of `t`, as the program's 32-bit time (daylight saving
// left to the library, so 23:59:59 is the day's last second on 23- and 25-hour days too); `t`
// itself where that time cannot be represented.
int32_t AtLocalTime(int64_t t, int hour, int minute, int second);

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar (month 1-12), whatever
// the time zone: calendar arithmetic that must not depend on the machine's zone rules.
int64_t DaysFromCivil(int64_t year, int month, int day);

// True when `t` fits the program's signed 32-bit times.
inline bool FitsTime32(int64_t t) {
  return t >= INT32_MIN && t <= INT32_MAX;
}
