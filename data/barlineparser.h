// The fields of one bar text line and their decoding. Bar files are plain text: date, time,
// open, high, low, close and volume, separated by one character that the file's first line of
// digits reveals. Parsing is locale-independent and never reads past the line. Any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

struct CBarLineFields {
  long date = 0;  // YYYYMMDD, YYMMDD or 1YYMMDD
  long time = 0;  // HHMM or HHMMSS
  float open = 0;
  float high = 0;
  float low = 0;
  float close = 0;
  long volume = 0;
};

// Where the first run of digits of `data` starts and the byte after it, which separates the
// fields. `found` is false when the data has no digit, or nothing follows its first digits.
struct CSeparator {
  bool found = false;
  char separator = ' ';
  size_t start = 0;  // offset of the first digit (the size of `data` when there is none)
};
CSeparator DetectSeparator(std::string_view data);

// Reads the fields in order: date, time, then the four prices, then volume, each preceded by
// the separator. A blank or tab separator (or any other white space) matches any run of white
// space; another character must stand literally. Numbers may be preceded by white space.
// Reading stops at the first field that does not match; fields not reached keep their values.
// Returns the number of fields read.
int ParseBarLine(std::string_view line, char separator, CBarLineFields* fields);

// The local time a line's date and time stand for, after the time rules: a time above 180000
// whose last four digits exceed 60 is midnight; a time below 10000 is HHMM. Empty when the
// month, day, hour, minute or second is out of range, or the time does not fit 32 bits.
std::optional<int32_t> BarLineTime(long date, long time);
