// The chart request: what one chart view asks for (symbol, interval, date range, trading
// session, style, Filter Chart), its fixed 344-byte layout, its view parameter map, the
// defaults of a new chart and the rules a request read back from a file goes through.
// Plain data and pure functions; any thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

class CByteReader;
class CByteWriter;
class CParamMap;
class CParamMapWriter;

// The interval as a chart keeps it (0-based; the bar set's interval kind is this plus one).
enum class ChartInterval : int32_t {
  Minutes = 0,
  Daily = 1,
  Weekly = 2,
  Monthly = 3,
  Ticks = 4,
  File = 5,
};

enum class ChartStyle : int32_t {
  OhlcBar = 0,
  Candlestick = 1,
  LineOnClose = 2,
};

// Whether the range starts at the first date or reaches back "days back" days.
enum class ChartDateMode : int32_t {
  FirstDate = 0,
  DaysBack = 1,
};

inline constexpr size_t kChartRequestSize = 344;
inline constexpr size_t kChartSymbolField = 52;     // holds at most 51 characters
inline constexpr size_t kChartFilePathField = 200;  // holds at most 199 characters

// Fields hold raw stored values (an interval or style a newer program wrote stays as it is);
// the enums above name the values this program knows. A default-constructed request is the
// cleared one a view starts from before it reads its record: every field zero or empty. A new
// chart's request comes from InitialSymbolWindowFormat instead.
struct CChartRequest {
  int32_t m_row = 0;     // pane 0-3 of the view that owns the request
  int32_t m_column = 0;  // always 0
  std::string m_symbol;  // upper case; a file chart's file name without its folder
  int32_t m_minutes = 0;
  int32_t m_ticks = 0;
  int32_t m_lastDate = 0;  // end of the range, 23:59:59 local
  int32_t m_dateMode = 0;
  int32_t m_interval = 0;
  int32_t m_openHour = 0;
  int32_t m_openMinute = 0;
  int32_t m_closeHour = 0;
  int32_t m_closeMinute = 0;
  int32_t m_style = 0;
  int32_t m_firstDate = 0;   // start of the range, 05:00:00 local
  uint32_t m_barColour = 0;  // RGB, red in the low byte
  int32_t m_barWeight = 0;
  int32_t m_weightIndex = 0;
  int32_t m_daysBackIndex = 0;
  int32_t m_daysBack = 0;
  int32_t m_scrollPosition = 0;  // bars scrolled back from the newest
  int32_t m_autoscan = 0;        // opened by the autoscan
  // The chart identity ("ID"): a Filter Chart holds its source chart's, every other chart its
  // own. It stands where the running program keeps the reference to the source chart, so the
  // 344-byte image carries it at offset 132.
  int32_t m_chartId = 0;
  int32_t m_filterChart = 0;
  int32_t m_filterType = 0;  // 0 "NTZ", the only filter type
  std::string m_filePath;    // full path of a file chart's bar text file

  bool operator==(const CChartRequest&) const = default;
};

// The 344-byte image, field by field. Texts longer than their field are cut to the field
// size minus one.
void EncodeChartRequest(const CChartRequest& request, CByteWriter& out);
// Reads 344 bytes; false (and `*request` untouched) when the reader has fewer.
bool DecodeChartRequest(CByteReader& in, CChartRequest* request);

// The view parameter map ("ROW" ... "FTP").
void WriteChartRequestMap(const CChartRequest& request, CParamMapWriter& out);
// Keys that are missing leave their fields alone; texts are cut to their fields.
void ReadChartRequestMap(const CParamMap& map, CChartRequest* request);

// The days-back list: the text shown and its number of days.
struct CDaysBackEntry {
  const char* text;
  int32_t days;
};
inline constexpr std::array<CDaysBackEntry, 7> kDaysBackList = {{
    {"90 days", 90},
    {"180 days", 180},
    {"1 year", 365},
    {"2 years", 730},
    {"3 years", 1095},
    {"5 years", 1825},
    {"10 years", 3650},
}};

inline constexpr std::array<const char*, 3> kChartStyleNames = {"OHLC Bar", "Candlestick",
                                                                "Line On Close"};
// "Minutes", "Daily", "Weekly", "Monthly", "Ticks", "File"; "" for a value this program
// does not know.
const char* ChartIntervalName(int32_t interval);
// "OHLC Bar", "Candlestick", "Line On Close", or "".
const char* ChartStyleName(int32_t style);

// The values last accepted in the chart dialog, from which every new chart takes its request.
struct CSymbolWindowFormat {
  CChartRequest request;
  int32_t colourIndex = 0;  // position of the bar colour in the colour list
};
// What the program starts with: 5-minute bars ending now, starting 14 days back, session
// 00:00-23:59, green bars of weight 2, days back "90 days".
CSymbolWindowFormat InitialSymbolWindowFormat(int64_t now);

// What "Insert Symbol" starts from: the last symbol window format with the last date set to
// now, the interval to Minutes, no Filter Chart (type, flag and source cleared) and the
// exchange session of kDefaultSession.
CSymbolWindowFormat InsertSymbolFormat(const CSymbolWindowFormat& last, int64_t now);

// A trading session as market hours and minutes.
struct CSessionTimes {
  int32_t openHour = 0;
  int32_t openMinute = 0;
  int32_t closeHour = 0;
  int32_t closeMinute = 0;
  bool operator==(const CSessionTimes&) const = default;
};
// The session offered for a new feed chart: the exchange's regular hours, 09:30 to 16:00 in
// market time (the market zone is New York's unless the user chose another).
inline constexpr CSessionTimes kDefaultSession{9, 30, 16, 0};
// The session offered for a file chart: the whole day, so every bar of the file is in.
inline constexpr CSessionTimes kWholeDaySession{0, 0, 23, 59};

// The first date of a request whose first day is that of `date`: market midnight for a chart of
// a bar file, so the file's first bar is in, else 05:00:00.
int32_t FirstDateOfDay(const CChartRequest& request, int64_t date);

// A request read from a workspace file or a copied chart, made ready to be asked for: the last
// date becomes today at 23:59:59 and, when the stored last date lay more than a day from now,
// the first date moves with it keeping the span; a file chart keeps both stored dates. The
// scroll position and the autoscan flag become 0.
void PrepareLoadedRequest(CChartRequest* request, int64_t now);
