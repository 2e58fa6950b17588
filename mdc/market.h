// The data behind mdcd: a folder of bar text files per symbol ("SYMBOL.txt" daily bars,
// "SYMBOL.Nmin.txt" N-minute bars) and, for symbols and days not on file, a deterministic
// market model seeded by symbol and day.
//
// Everything is derived from one list of trades per symbol and day, so the answers agree:
// minute bars aggregate the day's trades, the daily bar aggregates the day's trades (and so its
// minute bars), and live quotes walk the same trades as their times come. A day on file gets
// trades that pass exactly through its bars' open, high, low and close with the bars' volume;
// a day of the model gets a random walk that ends at the model's close for that day. A symbol
// with a bar file has data on the file's days only from its first day to its last (a missing
// day is a holiday); after its last day the model carries on from the file's last close with
// the file's usual daily volume, and before its first day it leads into the file's first
// open, so the series never jumps where the file ends. Trades
// lie in the session 09:30-16:00 local time on weekdays (or inside the slots of minute bars
// on file), never after `now`. Symbols are looked up in upper case. One thread at a time.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "mdc/payloads.h"

namespace mdc {

struct CTrade {
  int32_t time = 0;
  float price = 0;
  int32_t volume = 0;
};

// The first day the model has data for (a Monday); earlier days exist only on file.
inline constexpr int kModelFirstYear = 2000;
// Session of the model, minutes after local midnight.
inline constexpr int kSessionOpenMinute = 9 * 60 + 30;
inline constexpr int kSessionCloseMinute = 16 * 60;
// The most records one request is answered with; the newest are kept.
inline constexpr size_t kMaxAnswerRecords = 1000000;

class CMarketData {
 public:
  // `folder` may be empty: then every symbol comes from the model.
  explicit CMarketData(std::string folder);

  // The trades of `symbol` on the local day that starts at `midnight`, up to `now`.
  std::vector<CTrade> DayTrades(const std::string& symbol, int32_t midnight, int32_t now);

  // Daily bars (time = local midnight) of the days from the date of `start` through `end`.
  std::vector<CHistRecord> DailyBars(const std::string& symbol, int32_t start, int32_t end,
                                     int32_t now);
  // N-minute bars (time = slot start, slots counted from local midnight) whose time lies in
  // [start, end].
  std::vector<CBarRecord> MinuteBars(const std::string& symbol, int32_t start, int32_t end,
                                     int minutes, int32_t now);
  // Trades in [start, end], with a bid/ask record after every tenth trade.
  std::vector<CTickRecord> Ticks(const std::string& symbol, int32_t start, int32_t end,
                                 int32_t now);

  // The minute bars on file for the local day that starts at `midnight`, over every symbol of
  // the folder that has a minute file: the first bar's time and the end of the last bar's slot.
  // Empty when no minute file holds that day.
  struct CFileDaySpan {
    int32_t first = 0;
    int32_t end = 0;
  };
  std::optional<CFileDaySpan> MinuteFileDay(int32_t midnight);
  // The local midnights of the days with minute bars on file, over every symbol, oldest first.
  std::vector<int32_t> MinuteFileDays();

  // The symbol as used for files and the model: upper case.
  static std::string Normalise(const std::string& symbol);
  // True when the symbol may name a file in the data folder (no path characters).
  static bool FileSafe(const std::string& symbol);

 private:
  struct FileBar {
    float open, high, low, close;
    int32_t volume;
    int32_t time;
  };
  struct SymbolFiles {
    bool loaded = false;
    std::map<int32_t, FileBar> daily;                // by local midnight
    int minutes = 0;                                 // of the minute file, 0 when none
    std::map<int32_t, std::vector<FileBar>> minute;  // by local midnight of their day
    // The days the files cover (local midnights), where the model joins them, and the
    // median volume of the last days on file; all 0 without files.
    int32_t firstDay = 0, lastDay = 0;
    float firstOpen = 0, lastClose = 0;
    int64_t usualVolume = 0;
    bool HasRange() const { return firstDay != 0; }
  };
  // The range, joins and usual volume of files just loaded.
  static void MeasureFiles(SymbolFiles& files);
  SymbolFiles& Files(const std::string& symbol);
  // The symbols that have an N-minute file in the folder (those whose name is upper case: the
  // only ones a request can reach).
  std::vector<std::string> MinuteFileSymbols() const;
  // The local midnights of the days from the date of `start` through `end`.
  static std::vector<int32_t> Days(int32_t start, int32_t end);

  std::string m_folder;
  std::map<std::string, SymbolFiles> m_files;
  // Daily bars of days that are over, by symbol and local midnight (a volume of -1 marks a day
  // without trades), so long daily histories are made once. Holds a bounded number of symbols.
  std::map<std::string, std::unordered_map<int32_t, CHistRecord>> m_dailyCache;
};

}  // namespace mdc
