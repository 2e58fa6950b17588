/*
 * Converts one chart view's request between its fixed 344-byte image and its view parameter map,
 * and builds the requests that a new, inserted or reloaded chart starts from. EncodeChartRequest
 * and DecodeChartRequest walk the fields in one shared order, so changing one without the other
 * shifts every later offset. The map writer and reader pair fields by key name, so their order is
 * free. InitialSymbolWindowFormat and InsertSymbolFormat give the dialog's starting values, while
 * FirstDateOfDay and PrepareLoadedRequest adjust dates against a `now` the caller supplies.
 */
#include "chart/record/chartrequest.h"

#include <algorithm>

#include "base/bytecodec.h"
#include "base/localtime.h"
#include "chart/record/parammap.h"

namespace {

// Seconds in a day: the unit of the 14-day default span and the tolerance in PrepareLoadedRequest.
constexpr int64_t kDay = 86400;

}  // namespace

// The field order fixes the layout: two ints (8 bytes), the 52-byte symbol, 21 four-byte values
// (84 bytes) and the 200-byte path make 344 bytes, and the chart identity lands at 8 + 52 + 18 × 4
// = 132.
void EncodeChartRequest(const CChartRequest& r, CByteWriter& out) {
  out.I32(r.m_row);
  out.I32(r.m_column);
  out.FixedText(r.m_symbol, kChartSymbolField);
  out.I32(r.m_minutes);
  out.I32(r.m_ticks);
  out.I32(r.m_lastDate);
  out.I32(r.m_dateMode);
  out.I32(r.m_interval);
  out.I32(r.m_openHour);
  out.I32(r.m_openMinute);
  out.I32(r.m_closeHour);
  out.I32(r.m_closeMinute);
  out.I32(r.m_style);
  out.I32(r.m_firstDate);
  out.U32(r.m_barColour);
  out.I32(r.m_barWeight);
  out.I32(r.m_weightIndex);
  out.I32(r.m_daysBackIndex);
  out.I32(r.m_daysBack);
  out.I32(r.m_scrollPosition);
  out.I32(r.m_autoscan);
  out.I32(r.m_chartId);
  out.I32(r.m_filterChart);
  out.I32(r.m_filterType);
  out.FixedText(r.m_filePath, kChartFilePathField);
}

bool DecodeChartRequest(CByteReader& in, CChartRequest* request) {
  // Every read goes through a 344-byte sub-reader into a local request. Success is decided only by
  // the AtEnd test below, and the caller's request is assigned only after that test passes.
  CByteReader block = in.Block(kChartRequestSize);
  CChartRequest r;
  block.I32(&r.m_row);
  block.I32(&r.m_column);
  block.FixedText(kChartSymbolField, &r.m_symbol);
  block.I32(&r.m_minutes);
  block.I32(&r.m_ticks);
  block.I32(&r.m_lastDate);
  block.I32(&r.m_dateMode);
  block.I32(&r.m_interval);
  block.I32(&r.m_openHour);
  block.I32(&r.m_openMinute);
  block.I32(&r.m_closeHour);
  block.I32(&r.m_closeMinute);
  block.I32(&r.m_style);
  block.I32(&r.m_firstDate);
  block.U32(&r.m_barColour);
  block.I32(&r.m_barWeight);
  block.I32(&r.m_weightIndex);
  block.I32(&r.m_daysBackIndex);
  block.I32(&r.m_daysBack);
  block.I32(&r.m_scrollPosition);
  block.I32(&r.m_autoscan);
  block.I32(&r.m_chartId);
  block.I32(&r.m_filterChart);
  block.I32(&r.m_filterType);
  block.FixedText(kChartFilePathField, &r.m_filePath);
  if (!block.AtEnd()) return false;
  // A field without its terminating zero still holds at most its size minus one characters.
  r.m_symbol.resize(std::min(r.m_symbol.size(), kChartSymbolField - 1));
  r.m_filePath.resize(std::min(r.m_filePath.size(), kChartFilePathField - 1));
  *request = std::move(r);
  return true;
}

// Texts are cut to their field size minus one here as well, so a map and a binary image of the
// same request read back equal. The two dates and the identity are written through Long but read
// back through Int, which holds them to 32 bits.
void WriteChartRequestMap(const CChartRequest& r, CParamMapWriter& out) {
  out.Int("ROW", r.m_row);
  out.Int("COL", r.m_column);
  out.Text("SMB", std::string_view(r.m_symbol).substr(0, kChartSymbolField - 1));
  out.Int("IM", r.m_minutes);
  out.Int("TBC", r.m_ticks);
  out.Long("LD", r.m_lastDate);
  out.Int("FDR", r.m_dateMode);
  out.Int("OH", r.m_openHour);
  out.Int("OM", r.m_openMinute);
  out.Int("CH", r.m_closeHour);
  out.Int("CM", r.m_closeMinute);
  out.Int("MR", r.m_interval);
  out.Int("HR", r.m_style);
  out.Long("FD", r.m_firstDate);
  // The colour's bits travel as a signed number: 0x00FF00 is written as 65280, and the reader
  // casts it back to unsigned.
  out.Int("CS", int32_t(r.m_barColour));
  out.Int("LS", r.m_barWeight);
  out.Int("LSI", r.m_weightIndex);
  out.Int("DBI", r.m_daysBackIndex);
  out.Int("DB", r.m_daysBack);
  out.Int("CP", r.m_scrollPosition);
  out.Text("FP", std::string_view(r.m_filePath).substr(0, kChartFilePathField - 1));
  out.Int("AS", r.m_autoscan);
  out.Int("IFT", r.m_filterChart);
  out.Long("ID", r.m_chartId);
  out.Int("FTP", r.m_filterType);
}

void ReadChartRequestMap(const CParamMap& map, CChartRequest* r) {
  map.Int("ROW", &r->m_row);
  map.Int("COL", &r->m_column);
  map.Text("SMB", &r->m_symbol, kChartSymbolField);
  map.Int("IM", &r->m_minutes);
  map.Int("TBC", &r->m_ticks);
  map.Int("LD", &r->m_lastDate);
  map.Int("FDR", &r->m_dateMode);
  map.Int("OH", &r->m_openHour);
  map.Int("OM", &r->m_openMinute);
  map.Int("CH", &r->m_closeHour);
  map.Int("CM", &r->m_closeMinute);
  map.Int("MR", &r->m_interval);
  map.Int("HR", &r->m_style);
  map.Int("FD", &r->m_firstDate);
  // A signed temporary, seeded with the current colour, receives the value, so a missing "CS" key
  // leaves the field unchanged.
  int32_t colour = int32_t(r->m_barColour);
  if (map.Int("CS", &colour)) r->m_barColour = uint32_t(colour);
  map.Int("LS", &r->m_barWeight);
  map.Int("LSI", &r->m_weightIndex);
  map.Int("DBI", &r->m_daysBackIndex);
  map.Int("DB", &r->m_daysBack);
  map.Int("CP", &r->m_scrollPosition);
  map.Text("FP", &r->m_filePath, kChartFilePathField);
  map.Int("AS", &r->m_autoscan);
  map.Int("IFT", &r->m_filterChart);
  map.Int("ID", &r->m_chartId);
  map.Int("FTP", &r->m_filterType);
}

const char* ChartIntervalName(int32_t interval) {
  static constexpr const char* kNames[] = {"Minutes", "Daily", "Weekly",
                                           "Monthly", "Ticks", "File"};
  // Indexes follow ChartInterval: 5 gives "File", while 6 or -1 give an empty text instead of
  // reading outside the table.
  return interval >= 0 && interval < 6 ? kNames[interval] : "";
}

const char* ChartStyleName(int32_t style) {
  return style >= 0 && style < int32_t(kChartStyleNames.size()) ? kChartStyleNames[style] : "";
}

// Fields not set here (row, column, scroll position, autoscan, identity and filter type) keep the
// zeros of a default request. Example: now = 1710000000 gives a first date of 1710000000 − 14 ×
// 86400 = 1708790400.
CSymbolWindowFormat InitialSymbolWindowFormat(int64_t now) {
  CSymbolWindowFormat format;
  CChartRequest& r = format.request;
  r.m_symbol.clear();
  r.m_minutes = 5;
  r.m_ticks = 500;
  r.m_lastDate = int32_t(now);
  r.m_dateMode = int32_t(ChartDateMode::FirstDate);
  r.m_interval = int32_t(ChartInterval::Minutes);
  r.m_style = int32_t(ChartStyle::OhlcBar);
  r.m_firstDate = int32_t(now - 14 * kDay);
  r.m_openHour = 0;
  r.m_openMinute = 0;
  r.m_closeHour = 23;
  r.m_closeMinute = 59;
  r.m_filePath.clear();
  r.m_filterChart = 0;
  r.m_barColour = 0x00FF00;
  r.m_barWeight = 2;
  r.m_weightIndex = 1;
  r.m_daysBackIndex = 0;
  // 90 days, the first entry of the days-back list, which matches days-back index 0 below.
  r.m_daysBack = kDaysBackList[0].days;
  format.colourIndex = 0;
  return format;
}

// Everything else from the last format stays, including the symbol, style, first date, bar colour
// and colour index. The session is copied from kDefaultSession with no zone conversion, so it
// reads 09:30–16:00 in any market zone.
CSymbolWindowFormat InsertSymbolFormat(const CSymbolWindowFormat& last, int64_t now) {
  CSymbolWindowFormat format = last;
  CChartRequest& r = format.request;
  r.m_lastDate = int32_t(now);
  r.m_interval = int32_t(ChartInterval::Minutes);
  r.m_filterType = 0;
  r.m_filterChart = 0;
  r.m_chartId = 0;
  const CSessionTimes session = kDefaultSession;
  r.m_openHour = session.openHour;
  r.m_openMinute = session.openMinute;
  r.m_closeHour = session.closeHour;
  r.m_closeMinute = session.closeMinute;
  return format;
}

int32_t FirstDateOfDay(const CChartRequest& request, int64_t date) {
  // A file's bars of its first day start at midnight (a daily file's at 00:00 itself), while
  // the feed's history of a day starts with the session.
  const bool fileBars = request.m_interval == static_cast<int32_t>(ChartInterval::File) &&
                        request.m_filterChart == 0;
  // A Filter Chart over a file takes the 05:00 branch, because only m_filterChart == 0 selects
  // midnight.
  return fileBars ? AtLocalTime(date, 0, 0, 0) : AtLocalTime(date, 5, 0, 0);
}

// Example: a stored last date ten days before now with a 14-day span gives first = now − 14 days,
// then last = today at 23:59:59. A stored last date within 86400 s either side of now keeps the
// stored first date. The span is taken in 64 bits and clamped before it is narrowed to int32.
void PrepareLoadedRequest(CChartRequest* r, int64_t now) {
  if (r->m_interval != int32_t(ChartInterval::File)) {
    const int64_t storedLast = r->m_lastDate;
    const int64_t storedFirst = r->m_firstDate;
    if (storedLast - now > kDay || now - storedLast > kDay) {
      r->m_firstDate =
          int32_t(std::clamp<int64_t>(now - (storedLast - storedFirst), INT32_MIN, INT32_MAX));
    }
    r->m_lastDate = AtLocalTime(now, 23, 59, 59);
  }
  // These two are cleared for every interval, file charts included.
  r->m_scrollPosition = 0;
  r->m_autoscan = 0;
}
