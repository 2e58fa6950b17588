// Bar text files read as plain bars, without a bar set: the walk over a file's lines that every
// reader of these files shares, and a reader that hands back a file's bars as values for code
// that keeps no registered set, applies no session and shows no message (the market-data
// stand-in). Any thread.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "data/bar.h"
#include "data/barlineparser.h"

// Longest line (line end included) that is read in one piece; a longer line is read on as
// further lines.
inline constexpr size_t kBarLineBufferChars = 999;

enum class BarFileStatus {
  Ok,
  CannotOpen,  // the file could not be opened or read
  BadLine,     // a line with an invalid date or time ended the read
};

// Walks the lines of bar file content as a line reader with a 1000-character buffer returns
// them, starting at the first digit of the content. Lines shorter than five characters (line
// end included) are skipped; `onLine(t, fields)` gets every other line's time and fields.
// Stops at the first line with an invalid date or time.
template <typename OnLine>
BarFileStatus ForEachBarLine(std::string_view bytes, OnLine&& onLine) {
  const CSeparator separator = DetectSeparator(bytes);
  size_t pos = separator.start;
  while (pos < bytes.size()) {
    const size_t room = std::min(kBarLineBufferChars, bytes.size() - pos);
    const char* begin = bytes.data() + pos;
    const void* eol = std::memchr(begin, '\n', room);
    const size_t length = eol ? static_cast<const char*>(eol) - begin + 1 : room;
    pos += length;
    // A NUL byte ends the line as far as its text goes.
    std::string_view line(begin, length);
    line = line.substr(0, line.find('\0'));
    if (line.size() < 5) continue;
    CBarLineFields fields;
    ParseBarLine(line, separator.separator, &fields);
    const std::optional<int32_t> t = BarLineTime(fields.date, fields.time);
    if (!t) return BarFileStatus::BadLine;
    onLine(*t, fields);
  }
  return BarFileStatus::Ok;
}

// The bar of a line at time `t`, its volume kept to 32 bits.
CBar BarFromLine(int32_t t, const CBarLineFields& fields);

struct CBarFileBars {
  std::vector<CBar> bars;  // in the file's order; those before a bad line when there is one
  BarFileStatus status = BarFileStatus::Ok;
};
// Every bar of the file at `path` (or of `bytes`), as the file has them.
CBarFileBars ReadBarFileBars(const std::string& path);
CBarFileBars ReadBarBytesBars(std::string_view bytes);
