// Fuzz target for the bar text reader: any bytes must load, scan and export without a crash,
// a leak or a read past the data.
#include <cstdint>
#include <string>
#include <string_view>

#include "base/localtime.h"
#include "data/barlineparser.h"
#include "data/bartextfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool zoneSet = [] {
    // A zone with daylight saving, so the clock changes are exercised too.
    SetLocalTimeZone("America/New_York");
    return true;
  }();
  (void)zoneSet;
  // Copied so that a read past the end is caught by the sanitizers.
  const std::string copy(reinterpret_cast<const char*>(data), size);
  const std::string_view bytes(copy);

  // The first two bytes pick the trading session, so the hours filter varies too.
  const int open = size > 0 ? (data[0] * 7) % 1440 : 0;
  const int close = size > 1 ? (data[1] * 11) % 1440 : 1439;

  CBarSetRequest request;
  request.symbol = "fuzz.txt";
  request.interval = BarInterval::File;
  request.minutes = size > 2 ? 1 + data[2] % 60 : 5;
  request.start = INT32_MIN + 2 * 86400;
  request.end = INT32_MAX;
  CBarFileLoad load = LoadBarTextBytes(bytes, request, open, close);
  const std::string text = FormatBarExport(*load.set, "\r\n");
  // What the export wrote must read back.
  LoadBarTextBytes(text, request, 0, 1439);

  CDateRangeFields fields;
  ScanBarBytesDateRange(bytes, size % 2 == 0, &fields);

  CBarLineFields line;
  ParseBarLine(bytes, size > 3 ? static_cast<char>(data[3]) : ',', &line);
  BarLineTime(line.date, line.time);
  return 0;
}
