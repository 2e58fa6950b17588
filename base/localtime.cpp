/*
 * Turns epoch seconds into local calendar fields and back through the C library, and keeps the
 * market zone the program runs in. Each thread caches one regular day for LocalTimeFields and the
 * last date resolved by MakeLocalTime, so repeated times of the same day skip localtime_r and
 * mktime. SetLocalTimeZone changes TZ, calls tzset and then bumps a shared generation; Cache()
 * compares it and drops that thread's entries. UseMarketTimeZone checks a name, switches TZ, and
 * records the name under a mutex and in an environment variable.
 */
#include "base/localtime.h"

#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <string>

namespace {

// Starts at 1 while each thread's cache starts at 0, so the first Cache() call on any thread
// clears its cache.
std::atomic<unsigned> g_zoneGeneration{1};

// One regular day (24 hours by the clock, one UTC offset throughout) of the zone of
// `generation`, and the last date that MakeLocalTime resolved.
struct DayCache {
  unsigned generation = 0;
  bool valid = false;
  int64_t start = 0;  // local midnight
  LocalFields midnight;

  // The date MakeLocalTime last resolved and its midnight; makeRegular says whether that midnight
  // starts the cached regular day, the only case where hour, minute and second may simply be added
  // to it.
  bool makeValid = false;
  int makeYear = 0, makeMonth = 0, makeDay = 0;
  int64_t makeMidnight = 0;
  bool makeRegular = false;
};

// One cache per thread, so reading and filling it needs no lock.
thread_local DayCache t_cache;

// Drops the cache when the zone changed since it was filled.
DayCache& Cache() {
  DayCache& c = t_cache;
  const unsigned generation = g_zoneGeneration.load(std::memory_order_acquire);
  if (c.generation != generation) {
    c.valid = false;
    c.makeValid = false;
    c.generation = generation;
  }
  return c;
}

LocalFields FromTm(const std::tm& tm) {
  LocalFields f;
  f.year = tm.tm_year + 1900;
  f.month = tm.tm_mon + 1;
  f.day = tm.tm_mday;
  f.hour = tm.tm_hour;
  f.minute = tm.tm_min;
  f.second = tm.tm_sec;
  f.weekday = tm.tm_wday;
  f.yearDay = tm.tm_yday;
  f.gmtOffset = tm.tm_gmtoff;
  return f;
}

LocalFields SystemLocalTime(int64_t t) {
  const std::time_t tt = static_cast<std::time_t>(t);
  std::tm tm{};
  localtime_r(&tt, &tm);
  return FromTm(tm);
}

bool SameDate(const LocalFields& a, const LocalFields& b) {
  return a.year == b.year && a.month == b.month && a.day == b.day;
}

const char* const kMonthNames[12] = {"January",   "February", "March",    "April",
                                     "May",       "June",     "July",     "August",
                                     "September", "October",  "November", "December"};
const char* const kDayNames[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                  "Thursday", "Friday", "Saturday"};

void AppendNumber(std::string& out, long value, int width) {
  char buf[24];
  int n = 0;
  const bool negative = value < 0;
  // 0UL - value takes the magnitude in unsigned arithmetic, so the most negative long is never
  // negated as a signed value.
  unsigned long v = negative ? 0UL - static_cast<unsigned long>(value) : value;
  do {
    buf[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  if (negative) out.push_back('-');
  // Width counts digits only: -5 with width 2 gives "-05".
  for (int i = n; i < width; ++i) out.push_back('0');
  while (n > 0) out.push_back(buf[--n]);
}

// The TZ variable the program started with (empty optional: unset), read before the program
// changes it for the first time.
const std::optional<std::string>& MachineZone() {
  // Filled on the first call only; SetLocalTimeZone makes that call before its first setenv, so
  // this is the TZ of start-up.
  static const std::optional<std::string> zone = []() -> std::optional<std::string> {
    const char* tz = std::getenv("TZ");
    if (tz == nullptr) return std::nullopt;
    return std::string(tz);
  }();
  return zone;
}

// The market zone's name. Reached through a function, so that programs may choose the zone
// while they start (the tests do it before main).
struct MarketZoneState {
  std::mutex mutex;
  std::string zone = kDefaultMarketZone;
};
MarketZoneState& MarketZone() {
  static MarketZoneState state;
  return state;
}

// Zone names are paths below the zone database: letters, digits and "/_-+", no "." parts, so a
// name cannot reach outside it.
bool IsZoneNameShape(const std::string& zone) {
  // "America/New_York" passes; any '.' fails (so no ".." part), as do a leading or trailing slash,
  // "//", and names over 64 characters.
  if (zone.empty() || zone.size() > 64 || zone.front() == '/' || zone.back() == '/') return false;
  for (const char c : zone) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                    c == '/' || c == '_' || c == '-' || c == '+';
    if (!ok) return false;
  }
  return zone.find("//") == std::string::npos;
}

}  // namespace

bool IsKnownTimeZone(const std::string& zone) {
  // The special name needs no file in the zone database.
  if (zone == kThisComputerZone) return true;
  if (!IsZoneNameShape(zone)) return false;
  const char* dir = std::getenv("TZDIR");
  // An empty TZDIR counts as unset.
  const std::string path = std::string(dir != nullptr && *dir != 0 ? dir : "/usr/share/zoneinfo") +
                           "/" + zone;
  struct stat st {};
  // stat follows links, so a linked zone file counts, but a folder such as "America" does not.
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string UnknownZoneText(const std::string& zone) {
  return "Unknown market time zone \"" + zone +
         "\": give a zone of the time zone database such as America/New_York, or \"" +
         kThisComputerZone + "\" for this computer's zone.";
}

MarketZoneStatus UseMarketTimeZone(const std::string& zone) {
  if (!IsKnownTimeZone(zone)) return MarketZoneStatus::kUnknownZone;
  if (zone == kThisComputerZone) {
    // Goes back to the start-up TZ, or unsets TZ when it was unset at start.
    const std::optional<std::string>& machine = MachineZone();
    SetLocalTimeZone(machine ? machine->c_str() : nullptr);
  } else {
    SetLocalTimeZone(zone.c_str());
  }
  // A later ChosenMarketZone with an empty option then returns this name.
  setenv(kMarketZoneVariable, zone.c_str(), 1);
  MarketZoneState& state = MarketZone();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.zone = zone;
  return MarketZoneStatus::kOk;
}

std::string ChosenMarketZone(const std::string& option) {
  // The option wins, then the environment variable when non-empty, then the default.
  if (!option.empty()) return option;
  const char* env = std::getenv(kMarketZoneVariable);
  if (env != nullptr && *env != 0) return env;
  return kDefaultMarketZone;
}

std::string MarketTimeZoneName() {
  MarketZoneState& state = MarketZone();
  std::lock_guard<std::mutex> lock(state.mutex);
  return state.zone;
}

void SetLocalTimeZone(const char* tz) {
  MachineZone();  // remembered before the first change
  if (tz != nullptr) {
    setenv("TZ", tz, 1);
  } else {
    unsetenv("TZ");
  }
  // tzset runs before the generation rises, so a thread that sees the new generation and refills
  // its cache already gets the new zone.
  tzset();
  g_zoneGeneration.fetch_add(1, std::memory_order_acq_rel);
}

unsigned LocalTimeZoneGeneration() {
  return g_zoneGeneration.load(std::memory_order_acquire);
}

LocalFields LocalTimeFields(int64_t t) {
  DayCache& c = Cache();
  // A hit fills in the clock from the seconds since midnight: start + 45296 gives 12:34:56 with
  // the date and offset of the cached midnight.
  if (c.valid && t >= c.start && t < c.start + 86400) {
    LocalFields f = c.midnight;
    const int sod = static_cast<int>(t - c.start);
    f.hour = sod / 3600;
    f.minute = sod / 60 % 60;
    f.second = sod % 60;
    return f;
  }
  const LocalFields f = SystemLocalTime(t);
  // Assumes the offset did not change since midnight; the checks below reject the day if it did.
  const int64_t start = t - (f.hour * 3600 + f.minute * 60 + f.second);
  const LocalFields first = SystemLocalTime(start);
  const LocalFields last = SystemLocalTime(start + 86399);
  // A day whose first and last seconds read 00:00:00 and 23:59:59 on the same date at one offset
  // is 86400 seconds long; a day with an offset change fails this, is never cached, and every time
  // on it goes to the system.
  const bool regular = SameDate(first, f) && SameDate(last, f) && first.hour == 0 &&
                       first.minute == 0 && first.second == 0 && last.hour == 23 &&
                       last.minute == 59 && last.second == 59 && first.gmtOffset == f.gmtOffset &&
                       last.gmtOffset == f.gmtOffset;
  if (regular) {
    c.valid = true;
    c.start = start;
    c.midnight = first;
  }
  return f;
}

std::optional<int64_t> MakeLocalTime(int year, int month, int day, int hour, int minute,
                                     int second) {
  // Far outside any time the program keeps; also keeps year - 1900 from overflowing.
  if (year < -1000000 || year > 1000000) return std::nullopt;
  DayCache& c = Cache();
  const bool inDay =
      hour >= 0 && hour < 24 && minute >= 0 && minute < 60 && second >= 0 && second < 60;
  // The fast path needs the same date as the last call and a regular day.
  if (inDay && c.makeValid && c.makeRegular && c.makeYear == year && c.makeMonth == month &&
      c.makeDay == day) {
    return c.makeMidnight + hour * 3600 + minute * 60 + second;
  }
  auto mk = [&](int h, int m, int s) -> std::optional<int64_t> {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = h;
    tm.tm_min = m;
    tm.tm_sec = s;
    tm.tm_isdst = -1;
    errno = 0;
    const std::time_t r = std::mktime(&tm);
    // -1 is also a valid result, one second before the epoch, so it counts as failure only when
    // mktime set errno.
    if (r == static_cast<std::time_t>(-1) && errno != 0) return std::nullopt;
    return static_cast<int64_t>(r);
  };
  // Out-of-range fields go straight to mktime, which normalises them (hour 25 becomes 01 of the
  // next day), and the cache is left untouched.
  if (!inDay) return mk(hour, minute, second);
  const std::optional<int64_t> midnight = mk(0, 0, 0);
  if (!midnight) return std::nullopt;
  // A day is regular when its midnight starts a cached regular day.
  LocalTimeFields(*midnight);
  c.makeValid = true;
  c.makeYear = year;
  c.makeMonth = month;
  c.makeDay = day;
  c.makeMidnight = *midnight;
  // The day is regular only if that call cached a day starting exactly at this midnight.
  c.makeRegular = c.valid && c.start == *midnight;
  if (c.makeRegular) return *midnight + hour * 3600 + minute * 60 + second;
  // On an irregular day each time is resolved by mktime itself, with tm_isdst -1 letting it choose
  // the offset.
  return mk(hour, minute, second);
}

int64_t LocalMidnight(int64_t t) {
  const LocalFields f = LocalTimeFields(t);
  const std::optional<int64_t> m = MakeLocalTime(f.year, f.month, f.day, 0, 0, 0);
  // When mktime fails, midnight is taken as t minus the clock time, ignoring any offset change
  // that day.
  return m ? *m : t - (f.hour * 3600 + f.minute * 60 + f.second);
}

int SecondsOfDay(int64_t t) {
  const LocalFields f = LocalTimeFields(t);
  return f.hour * 3600 + f.minute * 60 + f.second;
}

std::string FormatLocalTime(int64_t t, const char* format) {
  const LocalFields f = LocalTimeFields(t);
  std::string out;
  for (const char* p = format; *p != '\0'; ++p) {
    // A lone '%' at the end of the format is copied as it is.
    if (*p != '%' || p[1] == '\0') {
      out.push_back(*p);
      continue;
    }
    switch (*++p) {
      case 'Y':
        AppendNumber(out, f.year, 1);
        break;
      case 'y':
        // Also handles negative years: -5 gives "95".
        AppendNumber(out, ((f.year % 100) + 100) % 100, 2);
        break;
      case 'm':
        AppendNumber(out, f.month, 2);
        break;
      case 'd':
        AppendNumber(out, f.day, 2);
        break;
      case 'H':
        AppendNumber(out, f.hour, 2);
        break;
      case 'M':
        AppendNumber(out, f.minute, 2);
        break;
      case 'S':
        AppendNumber(out, f.second, 2);
        break;
      case 'j':
        // yearDay counts from 0, so 1 January prints "001".
        AppendNumber(out, f.yearDay + 1, 3);
        break;
      case 'B':
        out += kMonthNames[f.month - 1];
        break;
      case 'b':
        out.append(kMonthNames[f.month - 1], 3);
        break;
      case 'A':
        out += kDayNames[f.weekday];
        break;
      case 'a':
        out.append(kDayNames[f.weekday], 3);
        break;
      case '%':
        out.push_back('%');
        break;
      default:
        // An unknown conversion is kept with its percent sign: "%Q" stays "%Q".
        out.push_back('%');
        out.push_back(*p);
        break;
    }
  }
  return out;
}

// Days from 1970-01-01 in the proleptic Gregorian calendar, counting years from March so the leap
// day ends the year. For 1970-01-01: y 1969, era 4, yoe 369, doy 306, doe 135080, and 4 × 146097 +
// 135080 − 719468 = 0.
int64_t DaysFromCivil(int64_t y, int m, int d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

int32_t AtLocalTime(int64_t t, int hour, int minute, int second) {
  const LocalFields f = LocalTimeFields(t);
  const std::optional<int64_t> at = MakeLocalTime(f.year, f.month, f.day, hour, minute, second);
  // Falls back to t itself when the time on that date cannot be made or fails FitsTime32.
  return static_cast<int32_t>(at && FitsTime32(*at) ? *at : t);
}
