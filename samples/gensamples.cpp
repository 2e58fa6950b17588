// Writes the sample bar text files into the folder given on the command line: a daily file and
// a 5-minute file in the export format, and a 5-minute file with a header of words and comma
// separated fields. The prices are a deterministic random walk, so the files never change.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

namespace {

// A small linear congruential generator: the same numbers on every machine.
class CWalk {
 public:
  // The seed and the starting price fully decide every number the walk produces.
  explicit CWalk(uint64_t seed, double price) : m_state(seed), m_price(price) {}
  double Uniform() {
    // The unsigned multiply and add wrap modulo 2^64, which is defined behaviour, so the sequence
    // is the same on every platform.
    m_state = m_state * 6364136223846793005ULL + 1442695040888963407ULL;
    // Shifting right by 11 leaves 53 bits; dividing by 2^53 gives a value in [0, 1).
    return static_cast<double>(m_state >> 11) / 9007199254740992.0;
  }
  double Step(double scale) {
    // The factor lies in [1 - scale/2, 1 + scale/2). For example, with scale 0.02 and Uniform
    // 0.75, the price is multiplied by 1.005.
    m_price *= 1.0 + (Uniform() - 0.5) * scale;
    return m_price;
  }

 private:
  uint64_t m_state;
  double m_price;
};

struct Bar {
  double open, high, low, close;
  long volume;
};

// Each bar takes exactly five draws, in this order: open, close, high, low, volume. Reordering
// them changes every later bar in the file. High is never below open or close, and low never above
// them.
Bar MakeBar(CWalk& walk, double scale, long baseVolume) {
  Bar bar{};
  bar.open = walk.Step(scale * 0.2);
  bar.close = walk.Step(scale);
  bar.high = std::max(bar.open, bar.close) * (1.0 + walk.Uniform() * scale * 0.5);
  bar.low = std::min(bar.open, bar.close) * (1.0 - walk.Uniform() * scale * 0.5);
  // Volume lies in [baseVolume, 2*baseVolume). For example, 800000 with a draw of 0.5 gives
  // 1200000.
  bar.volume = baseVolume + static_cast<long>(walk.Uniform() * baseVolume);
  return bar;
}

bool IsWeekday(std::chrono::sys_days day) {
  // In c_encoding, 0 is Sunday and 6 is Saturday.
  const unsigned wd = std::chrono::weekday(day).c_encoding();
  return wd != 0 && wd != 6;
}

std::string DateText(std::chrono::sys_days day) {
  const std::chrono::year_month_day ymd(day);
  char buf[16];
  // Writes YYYYMMDD; 16 bytes hold the 8 digits and the terminator.
  std::snprintf(buf, sizeof buf, "%04d%02u%02u", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
  return buf;
}

void WriteExportLine(std::FILE* f, const std::string& date, int hhmm, const Bar& b) {
  std::fprintf(f, "%s %04d %9.3f %9.3f %9.3f %9.3f %9ld\r\n", date.c_str(), hhmm, b.open, b.high,
               b.low, b.close, b.volume);
}

const char* const kHeader = "Date     Time     Open      High      Low       Close      Volume\r\n";

bool WriteDaily(const std::string& folder) {
  std::FILE* f = std::fopen((folder + "/daily.txt").c_str(), "wb");
  if (!f) return false;
  std::fputs(kHeader, f);
  CWalk walk(20240102, 100.0);
  std::chrono::sys_days day = std::chrono::year_month_day(
      std::chrono::year(2023), std::chrono::January, std::chrono::day(3));
  // The day advances in the loop header, so `continue` on a weekend still moves to the next day.
  // Only written weekdays count toward the 500.
  for (int written = 0; written < 500; day += std::chrono::days(1)) {
    if (!IsWeekday(day)) continue;
    // Daily bars print time 0, shown as "0000".
    WriteExportLine(f, DateText(day), 0, MakeBar(walk, 0.02, 800000));
    ++written;
  }
  return std::fclose(f) == 0;
}

bool WriteFiveMinute(const std::string& folder, const std::string& name, bool commas) {
  std::FILE* f = std::fopen((folder + "/" + name).c_str(), "wb");
  if (!f) return false;
  if (commas) {
    std::fputs("Date,Time,Open,High,Low,Close,Volume\n", f);
  } else {
    std::fputs(kHeader, f);
  }
  // Different seeds and start prices make the two 5-minute files hold different walks.
  CWalk walk(commas ? 77 : 55, commas ? 4500.0 : 250.0);
  std::chrono::sys_days day =
      std::chrono::year_month_day(std::chrono::year(2024), std::chrono::March, std::chrono::day(4));
  for (int days = 0; days < 10; day += std::chrono::days(1)) {
    if (!IsWeekday(day)) continue;
    const std::string date = DateText(day);
    // Runs from 9:30 up to 15:55: (960 - 570) / 5 = 78 bars per weekday.
    for (int minute = 9 * 60 + 30; minute < 16 * 60; minute += 5) {
      const Bar b = MakeBar(walk, 0.002, 2000);
      // Minute 575 gives 9*100 + 35 = 935, printed as "0935".
      const int hhmm = minute / 60 * 100 + minute % 60;
      if (commas) {
        std::fprintf(f, "%s,%04d,%.2f,%.2f,%.2f,%.2f,%ld\n", date.c_str(), hhmm, b.open, b.high,
                     b.low, b.close, b.volume);
      } else {
        WriteExportLine(f, date, hhmm, b);
      }
    }
    ++days;
  }
  return std::fclose(f) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: veltrix-gensamples FOLDER\n");
    return 2;
  }
  const std::string folder = argv[1];
  // The && chain stops at the first failure, so later files are not written.
  const bool ok = WriteDaily(folder) && WriteFiveMinute(folder, "5min.txt", false) &&
                  WriteFiveMinute(folder, "5min_comma.txt", true);
  if (!ok) std::fprintf(stderr, "veltrix-gensamples: cannot write into %s\n", folder.c_str());
  return ok ? 0 : 1;
}
