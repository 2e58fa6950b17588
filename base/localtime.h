// Market calendar time. Every calendar field in the program (bar dates, sessions, day, week and
// month keys, holidays, the date axis, exports and reports) is taken in one zone, the market's:
// America/New_York unless the user chooses another. The market zone is made the process's zone
// once at start-up (UseMarketTimeZone), so the C library's daylight-saving rules of that zone
// apply and results do not depend on the zone the machine is set to. These helpers are the one
// place that converts. They keep a per-thread cache of the last day converted, so long runs of
// bars of one day cost a few integer operations each. Change the zone only through
// UseMarketTimeZone or SetLocalTimeZone, which also tell the caches. Any thread.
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

// The zone of the market's calendar when the user chooses none.
inline constexpr const char* kDefaultMarketZone = "America/New_York";
// The choice that keeps the machine's own zone, for a user whose files are stamped in the time
// of the computer they were written on.
inline constexpr const char* kThisComputerZone = "local";
// The environment variable that chooses the market zone (an IANA name or kThisComputerZone);
// programs started by the program inherit the zone through it.
inline constexpr const char* kMarketZoneVariable = "VELTRIX_MARKET_TZ";

enum class MarketZoneStatus {
  kOk,
  kUnknownZone,  // not a zone of the system's zone database; nothing changed
};
// Makes `zone` the market zone and the process's zone: an IANA name such as "Europe/Berlin"
// (looked up in the system's zone database, $TZDIR or /usr/share/zoneinfo), or
// kThisComputerZone for the zone the machine had when the program started. Also sets
// kMarketZoneVariable, so the programs this one starts keep the same calendar. At start-up,
// before other threads convert times.
MarketZoneStatus UseMarketTimeZone(const std::string& zone);
// The zone a program uses: `option` (a command-line choice) when not empty, else the
// environment's kMarketZoneVariable when set, else kDefaultMarketZone.
std::string ChosenMarketZone(const std::string& option);
// The market zone in force: what UseMarketTimeZone was last given (kDefaultMarketZone before).
std::string MarketTimeZoneName();
// True for a name of the system's zone database (and for kThisComputerZone).
bool IsKnownTimeZone(const std::string& zone);
// The text that refuses an unknown zone, naming it.
std::string UnknownZoneText(const std::string& zone);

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
