// The local-time helpers against the C library they stand in for. The helpers answer most
// questions from a per-thread cache of the last regular day, so the checks walk times in
// several orders (cache hits, misses and day changes) across daylight-saving changes, and
// change the zone between conversions.
#include "base/localtime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/strprintf.h"

namespace {

constexpr const char* kFormats[] = {"%d %b %y %H:%M:%S - ", "%B %d, %Y", "%m/%d/%y %H:%M:%S",
                                    "%Y%m%d %H%M", "%A %a %j %%"};

// Seconds since 1970 of 00:00 UTC of a date.
int64_t UtcDay(int year, unsigned month, unsigned day) {
  const std::chrono::sys_days date{std::chrono::year{year} / std::chrono::month{month} /
                                   std::chrono::day{day}};
  return static_cast<int64_t>(date.time_since_epoch().count()) * 86400;
}

// Every test sets the zones it needs and leaves the process's zone as it found it.
class LocalTimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* tz = std::getenv("TZ")) m_saved = tz;
  }
  void TearDown() override { SetLocalTimeZone(m_saved ? m_saved->c_str() : nullptr); }

  // Without the zone's rules the C library silently falls back to UTC, and every comparison
  // below would pass without testing anything.
  static ::testing::AssertionResult UseZone(const char* tz) {
    if (std::string(tz) != "UTC" &&
        !std::filesystem::exists(std::string("/usr/share/zoneinfo/") + tz)) {
      return ::testing::AssertionFailure() << "zone data for " << tz << " is not installed";
    }
    SetLocalTimeZone(tz);
    return ::testing::AssertionSuccess();
  }

 private:
  std::optional<std::string> m_saved;
};

std::tm LibraryTm(int64_t t) {
  const std::time_t tt = static_cast<std::time_t>(t);
  std::tm tm{};
  localtime_r(&tt, &tm);
  return tm;
}

int64_t LibraryMake(int year, int month, int day, int hour, int minute, int second, int isdst) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  tm.tm_isdst = isdst;
  return static_cast<int64_t>(std::mktime(&tm));
}

bool SameClock(const std::tm& a, const std::tm& b) {
  return a.tm_year == b.tm_year && a.tm_mon == b.tm_mon && a.tm_mday == b.tm_mday &&
         a.tm_hour == b.tm_hour && a.tm_min == b.tm_min && a.tm_sec == b.tm_sec;
}

// The instants the C library may give for a local date and time with daylight saving left to
// it. Inside the hour that the clock repeats, mktime picks one of the two instants depending
// on its own earlier calls, so either is the library's answer; everywhere else there is one.
std::vector<int64_t> LibraryCandidates(int year, int month, int day, int hour, int minute,
                                       int second) {
  std::vector<int64_t> out{LibraryMake(year, month, day, hour, minute, second, -1)};
  const int64_t standard = LibraryMake(year, month, day, hour, minute, second, 0);
  const int64_t summer = LibraryMake(year, month, day, hour, minute, second, 1);
  const std::tm target = LibraryTm(out.front());
  if (standard != summer && SameClock(LibraryTm(standard), target) &&
      SameClock(LibraryTm(summer), target)) {
    out = {standard, summer};
  }
  return out;
}

bool OneOf(int64_t value, const std::vector<int64_t>& candidates) {
  for (const int64_t c : candidates) {
    if (c == value) return true;
  }
  return false;
}

std::string LibraryFormat(int64_t t, const char* format) {
  const std::tm tm = LibraryTm(t);
  char buf[256];
  const size_t n = std::strftime(buf, sizeof buf, format, &tm);
  return std::string(buf, n);
}

// Empty when every helper agrees with the C library about `t`; otherwise the first
// difference found.
std::string Disagreement(int64_t t) {
  const std::tm tm = LibraryTm(t);
  const LocalFields f = LocalTimeFields(t);
  const std::string at = StrPrintf("t=%lld (%s %s): ", static_cast<long long>(t),
                                   LibraryFormat(t, "%Y-%m-%d %H:%M:%S").c_str(),
                                   std::getenv("TZ") ? std::getenv("TZ") : "");
  const struct {
    const char* name;
    long got;
    long want;
  } fields[] = {
      {"year", f.year, tm.tm_year + 1900L},
      {"month", f.month, tm.tm_mon + 1L},
      {"day", f.day, tm.tm_mday},
      {"hour", f.hour, tm.tm_hour},
      {"minute", f.minute, tm.tm_min},
      {"second", f.second, tm.tm_sec},
      {"weekday", f.weekday, tm.tm_wday},
      {"yearDay", f.yearDay, tm.tm_yday},
      {"gmtOffset", f.gmtOffset, tm.tm_gmtoff},
  };
  for (const auto& field : fields) {
    if (field.got != field.want) {
      return at +
             StrPrintf("LocalTimeFields %s %ld, library %ld", field.name, field.got, field.want);
    }
  }
  const int sod = tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec;
  if (SecondsOfDay(t) != sod)
    return at + StrPrintf("SecondsOfDay %d, want %d", SecondsOfDay(t), sod);

  const int year = tm.tm_year + 1900;
  const int month = tm.tm_mon + 1;
  const std::vector<int64_t> midnights = LibraryCandidates(year, month, tm.tm_mday, 0, 0, 0);
  if (!OneOf(LocalMidnight(t), midnights)) {
    return at + StrPrintf("LocalMidnight %lld, library %lld",
                          static_cast<long long>(LocalMidnight(t)),
                          static_cast<long long>(midnights.front()));
  }
  // A time's own date and clock give the time back, unless the clock shows it twice.
  std::vector<int64_t> instants =
      LibraryCandidates(year, month, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
  if (instants.size() == 1) instants = {t};
  const std::optional<int64_t> made =
      MakeLocalTime(year, month, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
  if (!made) return at + "MakeLocalTime gave nothing";
  if (!OneOf(*made, instants)) {
    return at + StrPrintf("MakeLocalTime %lld, library %lld", static_cast<long long>(*made),
                          static_cast<long long>(instants.front()));
  }
  for (const char* format : kFormats) {
    const std::string got = FormatLocalTime(t, format);
    const std::string want = LibraryFormat(t, format);
    if (got != want) {
      return at + "FormatLocalTime(\"" + format + "\") \"" + got + "\", library \"" + want + "\"";
    }
  }
  return std::string();
}

// Checks every time in `times`, in order, and reports the first few disagreements.
void ExpectAllAgree(const std::vector<int64_t>& times, const std::string& label) {
  std::vector<std::string> failures;
  for (const int64_t t : times) {
    std::string d = Disagreement(t);
    if (!d.empty()) failures.push_back(std::move(d));
  }
  std::string first;
  for (size_t i = 0; i < failures.size() && i < 5; ++i) first += "\n  " + failures[i];
  EXPECT_TRUE(failures.empty()) << label << ": " << failures.size() << " of " << times.size()
                                << " times disagree:" << first;
}

// The instants in [from, to) where the zone's UTC offset changes, found from the library.
std::vector<int64_t> OffsetChanges(int64_t from, int64_t to) {
  std::vector<int64_t> out;
  for (int64_t t = from; t + 3600 <= to; t += 3600) {
    if (LibraryTm(t).tm_gmtoff == LibraryTm(t + 3600).tm_gmtoff) continue;
    int64_t lo = t;
    int64_t hi = t + 3600;
    while (hi - lo > 1) {
      const int64_t mid = lo + (hi - lo) / 2;
      (LibraryTm(mid).tm_gmtoff == LibraryTm(lo).tm_gmtoff ? lo : hi) = mid;
    }
    out.push_back(hi);
  }
  return out;
}

struct SweepCase {
  const char* zone;
  const char* what;
  int64_t from;
  int64_t to;
  int expectedChanges;  // offset changes the window holds, so a missing zone shows
};

class LocalTimeSweep : public LocalTimeTest, public ::testing::WithParamInterface<SweepCase> {};

// Every 37 minutes and 7 seconds over the window, plus a few seconds either side of every
// offset change and of every local midnight, walked forwards, backwards and alternately
// from both ends.
TEST_P(LocalTimeSweep, AgreesWithCLibrary) {
  const SweepCase& c = GetParam();
  ASSERT_TRUE(UseZone(c.zone));
  const std::vector<int64_t> changes = OffsetChanges(c.from, c.to);
  ASSERT_EQ(static_cast<int>(changes.size()), c.expectedChanges);

  std::vector<int64_t> times;
  for (int64_t t = c.from; t < c.to; t += 37 * 60 + 7) times.push_back(t);
  for (const int64_t change : changes) {
    for (int64_t d = -2; d <= 2; ++d) times.push_back(change + d);
  }
  for (int64_t day = c.from - 86400; day < c.to + 86400; day += 86400) {
    const std::tm tm = LibraryTm(day);
    const int64_t midnight = LibraryMake(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, 0, 0, 0, -1);
    for (int64_t d = -1; d <= 1; ++d) times.push_back(midnight + d);
  }
  std::sort(times.begin(), times.end());

  ExpectAllAgree(times, "forwards");
  ExpectAllAgree(std::vector<int64_t>(times.rbegin(), times.rend()), "backwards");
  std::vector<int64_t> alternating;
  for (size_t i = 0, j = times.size(); i < j; ++i) {
    alternating.push_back(times[i]);
    if (i < --j) alternating.push_back(times[j]);
  }
  ExpectAllAgree(alternating, "alternating");
}

INSTANTIATE_TEST_SUITE_P(
    Zones, LocalTimeSweep,
    ::testing::Values(
        SweepCase{"America/New_York", "SpringForward", UtcDay(2024, 3, 7), UtcDay(2024, 3, 14), 1},
        SweepCase{"America/New_York", "FallBack", UtcDay(2024, 10, 31), UtcDay(2024, 11, 7), 1},
        SweepCase{"America/New_York", "Summer", UtcDay(2024, 6, 28), UtcDay(2024, 7, 3), 0},
        SweepCase{"UTC", "NoChanges", UtcDay(2024, 3, 7), UtcDay(2024, 3, 14), 0},
        SweepCase{"Asia/Tokyo", "NoChanges", UtcDay(2024, 10, 31), UtcDay(2024, 11, 7), 0},
        // Clocks go back from 24:00 to 23:00 in April and skip from 24:00 to 01:00 in
        // September, so one day there has no midnight.
        SweepCase{"America/Santiago", "MidnightFallBack", UtcDay(2024, 4, 4), UtcDay(2024, 4, 10),
                  1},
        SweepCase{"America/Santiago", "MidnightSkipped", UtcDay(2024, 9, 5), UtcDay(2024, 9, 11),
                  1},
        // A half-hour change.
        SweepCase{"Australia/Lord_Howe", "HalfHour", UtcDay(2024, 4, 4), UtcDay(2024, 4, 10), 1},
        // The ends of the program's 32-bit times.
        SweepCase{"America/New_York", "Earliest", INT32_MIN, INT32_MIN + 5 * 86400, 0},
        SweepCase{"America/New_York", "Latest", INT32_MAX - 5 * 86400, INT32_MAX, 0}),
    [](const ::testing::TestParamInfo<SweepCase>& info) {
      std::string zone = info.param.zone;
      for (char& ch : zone) {
        if (ch == '/') ch = '_';
      }
      return zone + "_" + info.param.what;
    });

TEST_F(LocalTimeTest, KnownTimesAroundNewYorkChanges) {
  ASSERT_TRUE(UseZone("America/New_York"));
  const int64_t springChange = UtcDay(2024, 3, 10) + 7 * 3600;  // 02:00 EST becomes 03:00 EDT
  const int64_t fallChange = UtcDay(2024, 11, 3) + 6 * 3600;    // 02:00 EDT becomes 01:00 EST
  const struct {
    int64_t t;
    const char* stamp;
    int secondsOfDay;
    int64_t midnight;
  } cases[] = {
      {springChange - 1, "10 Mar 24 01:59:59 - ", 7199, UtcDay(2024, 3, 10) + 5 * 3600},
      {springChange, "10 Mar 24 03:00:00 - ", 10800, UtcDay(2024, 3, 10) + 5 * 3600},
      {fallChange - 1, "03 Nov 24 01:59:59 - ", 7199, UtcDay(2024, 11, 3) + 4 * 3600},
      {fallChange, "03 Nov 24 01:00:00 - ", 3600, UtcDay(2024, 11, 3) + 4 * 3600},
      {UtcDay(2024, 11, 4) + 5 * 3600, "04 Nov 24 00:00:00 - ", 0, UtcDay(2024, 11, 4) + 5 * 3600},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.t);
    EXPECT_EQ(FormatLocalTime(c.t, "%d %b %y %H:%M:%S - "), c.stamp);
    EXPECT_EQ(SecondsOfDay(c.t), c.secondsOfDay);
    EXPECT_EQ(LocalMidnight(c.t), c.midnight);
  }
  // The skipped 02:30 is read as standard time, which the clock shows as 03:30.
  EXPECT_EQ(MakeLocalTime(2024, 3, 10, 2, 30, 0), springChange + 1800);
  // A 23-hour and a 25-hour day.
  EXPECT_EQ(*MakeLocalTime(2024, 3, 11, 0, 0, 0) - *MakeLocalTime(2024, 3, 10, 0, 0, 0), 23 * 3600);
  EXPECT_EQ(*MakeLocalTime(2024, 11, 4, 0, 0, 0) - *MakeLocalTime(2024, 11, 3, 0, 0, 0), 25 * 3600);
}

TEST_F(LocalTimeTest, FormatsInCLocaleNames) {
  const struct {
    const char* zone;
    int64_t t;
    const char* format;
    const char* text;
  } cases[] = {
      {"America/New_York", UtcDay(2024, 3, 5) + 14 * 3600 + 7 * 60 + 9, "%d %b %y %H:%M:%S - ",
       "05 Mar 24 09:07:09 - "},
      {"America/New_York", UtcDay(2024, 3, 5) + 14 * 3600, "%B %d, %Y", "March 05, 2024"},
      {"America/New_York", UtcDay(2024, 9, 1) + 3 * 3600, "%m/%d/%y %H:%M:%S", "08/31/24 23:00:00"},
      {"Asia/Tokyo", UtcDay(1999, 12, 31) + 15 * 3600, "%B %d, %Y", "January 01, 2000"},
      {"Asia/Tokyo", UtcDay(1999, 12, 31) + 15 * 3600, "%m/%d/%y %H:%M:%S", "01/01/00 00:00:00"},
      {"UTC", INT32_MIN, "%d %b %y %H:%M:%S - ", "13 Dec 01 20:45:52 - "},
      {"UTC", INT32_MAX, "%B %d, %Y", "January 19, 2038"},
      {"UTC", 0, "%A %a %j %%", "Thursday Thu 001 %"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.zone) + " " + c.format);
    ASSERT_TRUE(UseZone(c.zone));
    EXPECT_EQ(FormatLocalTime(c.t, c.format), c.text);
    EXPECT_EQ(LibraryFormat(c.t, c.format), c.text);
  }
}

// Out-of-range fields are normalised as mktime does; each is asked twice, the second answer
// coming from the cache of the date just resolved.
TEST_F(LocalTimeTest, MakeLocalTimeNormalisesLikeMktime) {
  ASSERT_TRUE(UseZone("America/New_York"));
  const struct {
    int year, month, day, hour, minute, second;
  } cases[] = {
      {2024, 1, 15, 12, 0, 0}, {2024, 13, 1, 0, 0, 0},        {2024, 0, 1, 0, 0, 0},
      {2024, 2, 30, 12, 0, 0}, {2024, 3, 1, 12, 0, 0},        {2024, 3, 0, 12, 0, 0},
      {2024, 1, 1, 24, 0, 0},  {2024, 1, 1, -1, 0, 0},        {2024, 1, 1, 0, -1, 0},
      {2024, 1, 1, 0, 0, 60},  {2024, 1, 1, 0, 0, 3 * 86400}, {2024, 3, 9, 26, 30, 0},
      {2024, 3, 10, 2, 30, 0}, {2024, 3, 10, 12, 0, 0},       {2024, 11, 2, 25, 30, 0},
      {2024, 11, 3, 1, 30, 0}, {2024, 11, 3, 12, 0, 0},       {2024, 11, 4, 1, 30, 0},
      {1901, 12, 14, 0, 0, 0}, {2038, 1, 18, 23, 59, 59},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(
        StrPrintf("%d-%d-%d %d:%d:%d", c.year, c.month, c.day, c.hour, c.minute, c.second));
    for (int round = 0; round < 2; ++round) {
      const std::optional<int64_t> made =
          MakeLocalTime(c.year, c.month, c.day, c.hour, c.minute, c.second);
      ASSERT_TRUE(made);
      EXPECT_TRUE(
          OneOf(*made, LibraryCandidates(c.year, c.month, c.day, c.hour, c.minute, c.second)))
          << *made;
    }
  }
}

// The per-thread caches hold a day of the zone they were filled in; a zone change must make
// the next conversion of a time of that same day use the new zone.
TEST_F(LocalTimeTest, CachesFollowZoneChange) {
  const int64_t t = UtcDay(2024, 6, 1) + 16 * 3600;  // 12:00 in New York, 01:00 next day in Tokyo
  const struct {
    const char* zone;
    int hour;
    int64_t noonOfJuneFirst;
  } steps[] = {
      {"America/New_York", 12, t},
      {"Asia/Tokyo", 1, UtcDay(2024, 6, 1) + 3 * 3600},
      {"UTC", 16, UtcDay(2024, 6, 1) + 12 * 3600},
      {"America/New_York", 12, t},
  };
  unsigned generation = LocalTimeZoneGeneration();
  for (const auto& s : steps) {
    SCOPED_TRACE(s.zone);
    ASSERT_TRUE(UseZone(s.zone));
    EXPECT_NE(LocalTimeZoneGeneration(), generation);
    generation = LocalTimeZoneGeneration();
    // Twice each: the first fills the caches, the second is served from them.
    for (int round = 0; round < 2; ++round) {
      EXPECT_EQ(LocalTimeFields(t + round * 60).hour, s.hour);
      EXPECT_EQ(MakeLocalTime(2024, 6, 1, 12, 0, 0), s.noonOfJuneFirst);
      EXPECT_EQ(Disagreement(t + round * 60), "");
    }
  }
}

TEST_F(LocalTimeTest, OtherThreadsCachesFollowZoneChange) {
  ASSERT_TRUE(UseZone("America/New_York"));
  const int64_t t = UtcDay(2024, 6, 1) + 16 * 3600;
  std::promise<void> filled;
  std::promise<void> zoneChanged;
  std::future<void> changedSignal = zoneChanged.get_future();
  struct Seen {
    int hourBefore = -1, hourAfter = -1;
    std::optional<int64_t> noonBefore, noonAfter;
    std::string after;
  } seen;
  std::thread worker([&] {
    seen.hourBefore = LocalTimeFields(t).hour;
    seen.noonBefore = MakeLocalTime(2024, 6, 1, 12, 0, 0);
    filled.set_value();
    changedSignal.wait();
    seen.hourAfter = LocalTimeFields(t + 60).hour;
    seen.noonAfter = MakeLocalTime(2024, 6, 1, 12, 0, 0);
    seen.after = Disagreement(t + 120);
  });
  filled.get_future().wait();
  SetLocalTimeZone("Asia/Tokyo");
  zoneChanged.set_value();
  worker.join();
  EXPECT_EQ(seen.hourBefore, 12);
  EXPECT_EQ(seen.noonBefore, t);
  EXPECT_EQ(seen.hourAfter, 1);
  EXPECT_EQ(seen.noonAfter, UtcDay(2024, 6, 1) + 3 * 3600);
  EXPECT_EQ(seen.after, "");
}

}  // namespace

namespace {

class AtLocalTimeTest : public LocalTimeTest {};

// A clock time on a day of 23 or 25 hours is that day's, not a fixed offset from midnight.
TEST_F(AtLocalTimeTest, ClockTimesOnDaysWhoseLengthChanges) {
  ASSERT_TRUE(UseZone("America/New_York"));
  const struct {
    int64_t t;
    int hour, minute, second;
    int64_t expected;
  } cases[] = {
      // 23-hour day: 23:59:59 EDT is 03:59:59 UTC the next day.
      {UtcDay(2024, 3, 10) + 17 * 3600, 23, 59, 59, UtcDay(2024, 3, 11) + 3 * 3600 + 3599},
      // 25-hour day: 23:59:59 EST is 04:59:59 UTC the next day.
      {UtcDay(2024, 11, 3) + 17 * 3600, 23, 59, 59, UtcDay(2024, 11, 4) + 4 * 3600 + 3599},
      // An ordinary winter day at 05:00.
      {UtcDay(2024, 1, 15) + 20 * 3600, 5, 0, 0, UtcDay(2024, 1, 15) + 10 * 3600},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AtLocalTime(c.t, c.hour, c.minute, c.second), c.expected) << c.t;
  }
}

}  // namespace

namespace {

// The market zone: names of the zone database are taken and become the zone of every calendar
// field; anything else (a typo, a path out of the database, a fixed-offset string the C library
// would silently read as UTC) is refused and changes nothing.
TEST_F(LocalTimeTest, MarketZoneTakesDatabaseNamesAndRefusesTheRest) {
  const std::string before = MarketTimeZoneName();
  struct Case {
    const char* zone;
    MarketZoneStatus status;
    long januaryOffset;  // of 15 Jan 2024 12:00 UTC, when taken
  };
  const Case cases[] = {
      {"America/New_York", MarketZoneStatus::kOk, -5 * 3600},
      {"Asia/Kolkata", MarketZoneStatus::kOk, 5 * 3600 + 1800},
      {"Australia/Adelaide", MarketZoneStatus::kOk, 10 * 3600 + 1800},
      {"UTC", MarketZoneStatus::kOk, 0},
      {"Mars/Olympus", MarketZoneStatus::kUnknownZone, 0},
      {"", MarketZoneStatus::kUnknownZone, 0},
      {"../../../etc/passwd", MarketZoneStatus::kUnknownZone, 0},
      {"/usr/share/zoneinfo/UTC", MarketZoneStatus::kUnknownZone, 0},
      {"America", MarketZoneStatus::kUnknownZone, 0},  // a folder of the database
      {"XYZ-3", MarketZoneStatus::kUnknownZone, 0},
  };
  const int64_t t = UtcDay(2024, 1, 15) + 12 * 3600;
  for (const Case& c : cases) {
    ASSERT_EQ(UseMarketTimeZone("America/Chicago"), MarketZoneStatus::kOk);
    EXPECT_EQ(UseMarketTimeZone(c.zone), c.status) << c.zone;
    const bool taken = c.status == MarketZoneStatus::kOk;
    EXPECT_EQ(MarketTimeZoneName(), taken ? c.zone : "America/Chicago") << c.zone;
    EXPECT_EQ(LocalTimeFields(t).gmtOffset, taken ? c.januaryOffset : -6 * 3600) << c.zone;
    EXPECT_STREQ(std::getenv(kMarketZoneVariable), taken ? c.zone : "America/Chicago") << c.zone;
    EXPECT_EQ(IsKnownTimeZone(c.zone), taken) << c.zone;
  }
  EXPECT_TRUE(IsKnownTimeZone(kThisComputerZone));
  EXPECT_EQ(UseMarketTimeZone(before), MarketZoneStatus::kOk);
}

TEST(MarketZone, TheOptionWinsOverTheEnvironmentWhichWinsOverTheDefault) {
  const char* saved = std::getenv(kMarketZoneVariable);
  const std::string restore = saved != nullptr ? saved : "";
  setenv(kMarketZoneVariable, "Europe/Berlin", 1);
  EXPECT_EQ(ChosenMarketZone("Asia/Tokyo"), "Asia/Tokyo");
  EXPECT_EQ(ChosenMarketZone(""), "Europe/Berlin");
  unsetenv(kMarketZoneVariable);
  EXPECT_EQ(ChosenMarketZone(""), kDefaultMarketZone);
  if (!restore.empty()) setenv(kMarketZoneVariable, restore.c_str(), 1);
}

}  // namespace
